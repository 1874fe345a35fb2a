// The deliverable's registration and class factory in Wine's real COM and DirectShow.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <strmif.h>
#include <uuids.h>

#include <cstring>
#include <string>
#include <vector>

#include <mfapi.h>
#include <mfidl.h>

#include "dshow/ComPtr.h"
#include "WinSupport.h"
#include "support/Com.h"

namespace {

using support::DeliverablePath;
using support::Library;
using support::Variant;

// The device name of the deliverable this run tests.
const wchar_t* const kFriendlyName = support::TestedDeliverable().friendlyName;
const wchar_t kFilterClsid[] = L"{B6BF98CF-C455-44F4-9559-873C13C1F81E}";
const CLSID kCaptureFilter = {0xB6BF98CF, 0xC455, 0x44F4, {0x95, 0x59, 0x87, 0x3C, 0x13, 0xC1, 0xF8, 0x1E}};

struct Device {
    std::wstring friendlyName;
    std::wstring clsid;
    std::vector<BYTE> filterData;
};

std::wstring ReadText(IPropertyBag* bag, const wchar_t* name) {
    Variant v;
    v.value.vt = VT_BSTR;
    if (FAILED(bag->Read(name, &v.value, nullptr)) || v.value.vt != VT_BSTR) return L"";
    return v.value.bstrVal ? v.value.bstrVal : L"";
}

std::vector<BYTE> ReadBytes(IPropertyBag* bag, const wchar_t* name) {
    Variant v;
    v.value.vt = VT_ARRAY | VT_UI1;
    std::vector<BYTE> bytes;
    if (FAILED(bag->Read(name, &v.value, nullptr)) || v.value.vt != (VT_ARRAY | VT_UI1)) return bytes;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(v.value.parray, &data))) {
        ULONG size = v.value.parray->rgsabound[0].cElements;
        bytes.assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + size);
        SafeArrayUnaccessData(v.value.parray);
    }
    return bytes;
}

// What the system device enumerator lists in the video input device category.
std::vector<Device> VideoInputDevices() {
    std::vector<Device> devices;
    ComPtr<ICreateDevEnum> enumerator;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                enumerator.ReleaseAndGetVoidAddress()))) {
        ADD_FAILURE() << "no system device enumerator";
        return devices;
    }
    ComPtr<IEnumMoniker> monikers;
    if (enumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0) != S_OK) {
        return devices;  // S_FALSE: the category is empty
    }
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress()))) continue;
        devices.push_back({ReadText(bag.Get(), L"FriendlyName"), ReadText(bag.Get(), L"CLSID"),
                           ReadBytes(bag.Get(), L"FilterData")});
    }
    return devices;
}

std::vector<Device> DevicesNamed(const wchar_t* name) {
    std::vector<Device> ours;
    for (Device& d : VideoInputDevices()) {
        if (d.friendlyName == name) ours.push_back(d);
    }
    return ours;
}

std::vector<Device> OurDevices() { return DevicesNamed(kFriendlyName); }

// A value of HKCR\CLSID\{filter}\InprocServer32 (name null: the default); false when absent.
bool ReadServerValue(const wchar_t* name, std::wstring* value) {
    std::wstring key = std::wstring(L"CLSID\\") + kFilterClsid + L"\\InprocServer32";
    WCHAR data[MAX_PATH * 2] = {};
    DWORD size = sizeof data - sizeof(WCHAR);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS) {
        return false;
    }
    *value = data;
    return true;
}

std::wstring ClassText(const CLSID& clsid) {
    WCHAR text[64] = {};
    StringFromGUID2(clsid, text, 64);
    return text;
}

// A value of the media source class's InprocServer32 key under the machine's classes;
// false when absent.
bool ReadMediaSourceServerValue(const support::DeliverableUnderTest& deliverable, const wchar_t* name,
                                std::wstring* value) {
    const std::wstring key =
        L"SOFTWARE\\Classes\\CLSID\\" + ClassText(deliverable.mediaSource) + L"\\InprocServer32";
    WCHAR data[MAX_PATH * 2] = {};
    DWORD size = sizeof data - sizeof(WCHAR);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return false;
    *value = data;
    return true;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

DWORD Regsvr32(const std::wstring& options) {
    // From a 32-bit process this is the 32-bit regsvr32, the one a 32-bit DLL needs.
    WCHAR system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return moduletest::Run(std::wstring(system) + L"\\regsvr32.exe", options + L" \"" + DeliverablePath() + L"\"");
}

DWORD LittleEndian32(const std::vector<BYTE>& bytes, size_t offset) {
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

class Registration : public ::testing::Test {
protected:
    using Simple = HRESULT(STDAPICALLTYPE*)();
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

    void SetUp() override {
        ASSERT_TRUE(com.Ok());
        ASSERT_NE(library.Get(), nullptr) << "the deliverable did not load: " << GetLastError();
        registerServer = library.Entry<Simple>("DllRegisterServer");
        unregisterServer = library.Entry<Simple>("DllUnregisterServer");
        canUnloadNow = library.Entry<Simple>("DllCanUnloadNow");
        getClassObject = library.Entry<GetClassObject>("DllGetClassObject");
        ASSERT_TRUE(registerServer && unregisterServer && canUnloadNow && getClassObject);
    }
    void TearDown() override {
        if (unregisterServer) unregisterServer();  // leave the prefix as we found it
    }

    // Loaded before COM starts and freed after it ends.
    Library library{DeliverablePath()};
    support::ComApartment com{COINIT_APARTMENTTHREADED};
    Simple registerServer = nullptr;
    Simple unregisterServer = nullptr;
    Simple canUnloadNow = nullptr;
    GetClassObject getClassObject = nullptr;
};

TEST_F(Registration, Regsvr32TwiceListsOneVideoInputDevice) {
    ASSERT_EQ(Regsvr32(L"/s"), 0u);
    ASSERT_EQ(Regsvr32(L"/s"), 0u);

    std::vector<Device> ours = OurDevices();
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].clsid, kFilterClsid);
    // The mapper's record: version 2 layout, then merit, then the pin count.
    ASSERT_GE(ours[0].filterData.size(), 12u);
    EXPECT_EQ(LittleEndian32(ours[0].filterData, 4), 0x200000u);
    EXPECT_EQ(LittleEndian32(ours[0].filterData, 8), 1u);

    std::wstring threading, server;
    ASSERT_TRUE(ReadServerValue(L"ThreadingModel", &threading));
    EXPECT_EQ(threading, L"Both");
    ASSERT_TRUE(ReadServerValue(nullptr, &server));
    EXPECT_EQ(CompareStringOrdinal(server.c_str(), -1, DeliverablePath().c_str(), -1, TRUE), CSTR_EQUAL)
        << "InprocServer32 " << std::string(server.begin(), server.end());

    ASSERT_EQ(Regsvr32(L"/u /s"), 0u);
    EXPECT_TRUE(OurDevices().empty());
    EXPECT_FALSE(ReadServerValue(L"ThreadingModel", &threading));
}

// The deliverable's media source: a class of its own on the machine, an in-process server
// for any apartment, gone again after unregistration; the factory makes a source of it.
TEST_F(Registration, MediaSourceClassIsRegisteredForTheMachineAndRemoved) {
    const support::DeliverableUnderTest& deliverable = support::TestedDeliverable();
    std::wstring threading, server;
    ASSERT_EQ(Regsvr32(L"/s"), 0u);
    ASSERT_TRUE(ReadMediaSourceServerValue(deliverable, L"ThreadingModel", &threading));
    EXPECT_EQ(threading, L"Both");
    ASSERT_TRUE(ReadMediaSourceServerValue(deliverable, nullptr, &server));
    EXPECT_TRUE(SamePath(server, DeliverablePath())) << std::string(server.begin(), server.end());

    ASSERT_EQ(S_OK, MFStartup(MF_VERSION, MFSTARTUP_FULL));
    {
        ComPtr<IMFMediaSource> source;
        ASSERT_EQ(S_OK, CoCreateInstance(deliverable.mediaSource, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IMFMediaSource),
                                         source.ReleaseAndGetVoidAddress()));
        EXPECT_EQ(canUnloadNow(), S_FALSE);
        EXPECT_EQ(S_OK, source->Shutdown());
    }
    MFShutdown();
    EXPECT_EQ(canUnloadNow(), S_OK);

    ASSERT_EQ(Regsvr32(L"/u /s"), 0u);
    EXPECT_FALSE(ReadMediaSourceServerValue(deliverable, L"ThreadingModel", &threading));
    EXPECT_FALSE(ReadMediaSourceServerValue(deliverable, nullptr, &server));
}

TEST_F(Registration, DirectRegistrationMatchesRegsvr32) {
    ASSERT_EQ(registerServer(), S_OK);
    ASSERT_EQ(registerServer(), S_OK);
    EXPECT_EQ(OurDevices().size(), 1u);
    EXPECT_EQ(unregisterServer(), S_OK);
    EXPECT_TRUE(OurDevices().empty());
}

TEST_F(Registration, UnregisteringWhatWasNeverRegisteredFails) {
    unregisterServer();
    HRESULT hr = unregisterServer();
    EXPECT_TRUE(FAILED(hr));
    // The kit reports the class key it could not remove.
    EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(OurDevices().empty());
}

TEST_F(Registration, UnregisterPassesTheMappersFailureBackUnchanged) {
    ASSERT_EQ(registerServer(), S_OK);
    // Take the device entry away behind the module's back, and see what the mapper
    // says about removing it once more.
    ComPtr<IFilterMapper2> mapper;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               mapper.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_EQ(mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, kFriendlyName, kCaptureFilter), S_OK);
    HRESULT expected = mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, kFriendlyName, kCaptureFilter);
    ASSERT_TRUE(FAILED(expected));

    EXPECT_EQ(unregisterServer(), expected);
}

TEST_F(Registration, FactoryKeepsTheModuleLoadedWhileItLives) {
    EXPECT_EQ(canUnloadNow(), S_OK);
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(kCaptureFilter, IID_IClassFactory, factory.ReleaseAndGetVoidAddress()), S_OK);
        EXPECT_EQ(canUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(canUnloadNow(), S_OK);

    ComPtr<IClassFactory> none;
    const CLSID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(getClassObject(unknown, IID_IClassFactory, none.ReleaseAndGetVoidAddress()), CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(Registration, FactoryCreatesTheCaptureFilter) {
    ComPtr<IBaseFilter> filter;
    {
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(kCaptureFilter, IID_IClassFactory, factory.ReleaseAndGetVoidAddress()), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()), S_OK);
    }
    CLSID clsid = {};
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, kCaptureFilter));
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    filter.Reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// The export directory of the loaded deliverable names exactly the five entry points,
// undecorated.
TEST_F(Registration, ExportsExactlyTheFiveEntryPoints) {
    auto base = reinterpret_cast<const BYTE*>(library.Get());
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> found;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) found.emplace_back(reinterpret_cast<const char*>(base + names[i]));
    EXPECT_EQ(found, (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllMain", "DllRegisterServer",
                                               "DllUnregisterServer"}));
    EXPECT_EQ(exports->NumberOfFunctions, 5u);
}

// What a device enumeration reads back: the category entry named by the friendly name,
// and its one pin as the mapper keeps it (an output, neither rendered nor zero or many
// instances, one video type with any subtype). The mapper's record has no pin names.
TEST_F(Registration, DeviceEntryDescribesOneOutputVideoPin) {
    ASSERT_EQ(registerServer(), S_OK);

    const std::wstring instance = std::wstring(L"CLSID\\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Instance\\") + kFriendlyName;
    WCHAR text[MAX_PATH] = {};
    DWORD size = sizeof text - sizeof(WCHAR);
    ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, instance.c_str(), L"FriendlyName", RRF_RT_REG_SZ, nullptr, text, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, kFriendlyName);
    size = sizeof text - sizeof(WCHAR);
    ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, instance.c_str(), L"CLSID", RRF_RT_REG_SZ, nullptr, text, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(text, kFilterClsid);
    std::vector<BYTE> data(4096);
    DWORD dataSize = static_cast<DWORD>(data.size());
    ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, instance.c_str(), L"FilterData", RRF_RT_REG_BINARY, nullptr, data.data(),
                           &dataSize),
              ERROR_SUCCESS);
    data.resize(dataSize);

    // The mapper's record: a 16-byte head (version, merit, pins, reserved), then per pin
    // a tag, flags, instances (the mapper's own count), type count, medium count and category
    // flag, then per type a
    // tag, a reserved word and the offsets of its major and minor type in the record.
    std::string dump;
    for (BYTE b : data) {
        char hex[4];
        snprintf(hex, sizeof hex, "%02x ", b);
        dump += hex;
    }
    SCOPED_TRACE(dump);
    ASSERT_GE(data.size(), 16u + 24u + 16u);
    EXPECT_EQ(LittleEndian32(data, 0), 2u);
    EXPECT_EQ(LittleEndian32(data, 4), 0x200000u);
    ASSERT_EQ(LittleEndian32(data, 8), 1u);
    EXPECT_EQ(LittleEndian32(data, 20), static_cast<DWORD>(REG_PINFLAG_B_OUTPUT));  // no renderer, zero or many
    ASSERT_EQ(LittleEndian32(data, 28), 1u);  // media types
    EXPECT_EQ(LittleEndian32(data, 32), 0u);  // mediums
    EXPECT_EQ(LittleEndian32(data, 36), 0u);  // no pin category
    auto guidAt = [&](DWORD offset, GUID* guid) {
        if (offset == 0 || offset + sizeof(GUID) > data.size()) return false;
        std::memcpy(guid, data.data() + offset, sizeof(GUID));
        return true;
    };
    GUID major = GUID_NULL, minor = GUID_NULL;
    ASSERT_TRUE(guidAt(LittleEndian32(data, 48), &major));
    EXPECT_TRUE(IsEqualGUID(major, MEDIATYPE_Video));
    const DWORD minorOffset = LittleEndian32(data, 52);
    EXPECT_TRUE(minorOffset == 0 || (guidAt(minorOffset, &minor) && IsEqualGUID(minor, GUID_NULL)));
}

}  // namespace

// Both deliverables sit in one folder and register one filter class each under their own
// device name: registering both lists both, and taking one away leaves the other's entry
// (the class itself then points at whichever registered last, as on any machine).
TEST(Coexistence, BothDeliverablesRegisterSideBySide) {
    support::ComApartment com{COINIT_APARTMENTTHREADED};
    ASSERT_TRUE(com.Ok());
    const support::DeliverableUnderTest* both[] = {&support::NX7FilterUnderTest(), &support::VantorelUnderTest()};
    for (const auto* deliverable : both) {
        Library library{support::DeliverablePath(*deliverable)};
        ASSERT_NE(library.Get(), nullptr) << "not loaded: " << GetLastError();
        ASSERT_EQ(library.Call("DllRegisterServer"), S_OK);
    }
    for (const auto* deliverable : both) {
        std::vector<Device> listed = DevicesNamed(deliverable->friendlyName);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].clsid, kFilterClsid);
        // Unlike the filter, each media source is a class of its own, served by its own DLL.
        std::wstring server;
        ASSERT_TRUE(ReadMediaSourceServerValue(*deliverable, nullptr, &server));
        EXPECT_TRUE(SamePath(server, support::DeliverablePath(*deliverable)));
    }
    EXPECT_FALSE(IsEqualCLSID(support::NX7FilterUnderTest().mediaSource, support::VantorelUnderTest().mediaSource));
    {
        Library library{support::DeliverablePath(support::NX7FilterUnderTest())};
        ASSERT_EQ(library.Call("DllUnregisterServer"), S_OK);
    }
    EXPECT_TRUE(DevicesNamed(support::NX7FilterUnderTest().friendlyName).empty());
    EXPECT_EQ(DevicesNamed(support::VantorelUnderTest().friendlyName).size(), 1u);
    std::wstring server;
    EXPECT_FALSE(ReadMediaSourceServerValue(support::NX7FilterUnderTest(), nullptr, &server));
    ASSERT_TRUE(ReadMediaSourceServerValue(support::VantorelUnderTest(), nullptr, &server));
    EXPECT_TRUE(SamePath(server, support::DeliverablePath(support::VantorelUnderTest())));
    Library library{support::DeliverablePath(support::VantorelUnderTest())};
    library.Call("DllUnregisterServer");
}

// camtool virtualcam: a deliverable's Media Foundation media source as a system camera
// of Windows 11, which lists only cameras with a media source in its own camera stack.
// MFCreateVirtualCamera is looked up at run time: Windows 10 has no such export, and
// camtool must still start there.
#include "camtool/Commands.h"
#include "camtool/ComSupport.h"
#include "filter/engine/DeliverableProfile.h"

#include <mfapi.h>
#include <mfidl.h>
#include <mfobjects.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace camtool {
namespace {

// The deliverables of the package; each one's media source class comes from its profile,
// as the DLL registers it.
struct Deliverable {
    const DeliverableProfile& (*profile)();
    const wchar_t* friendlyName;

    const char* Name() const { return profile().name; }
    std::wstring MediaSourceClass() const {
        GUID id;
        static_assert(sizeof id == sizeof(ClassId), "a class id has a GUID's layout");
        std::memcpy(&id, &profile().mediaSourceClass, sizeof id);
        wchar_t text[40] = {};
        return StringFromGUID2(id, text, 40) ? text : L"";
    }
};

const Deliverable kDeliverables[] = {
    {NX7FilterProfile, L"Vantorel Camera (Praxo)"},
    {VantorelProfile, L"Vantorel Camera (Strata)"},
};

// mfvirtualcamera.h's declarations, which this tool's headers lack; the values and the
// method order are the documented ones.
enum VirtualCameraType { kSoftwareCameraSource = 0 };
enum VirtualCameraLifetime { kLifetimeSession = 0, kLifetimeSystem = 1 };
enum VirtualCameraAccess { kAccessCurrentUser = 0, kAccessAllUsers = 1 };

struct IVirtualCamera : IMFAttributes {
    virtual HRESULT STDMETHODCALLTYPE AddDeviceSourceInfo(LPCWSTR deviceSourceInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddProperty(const void* key, ULONG type, const BYTE* data, ULONG size) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddRegistryEntry(LPCWSTR name, LPCWSTR subkey, DWORD type, const BYTE* data,
                                                       ULONG size) = 0;
    virtual HRESULT STDMETHODCALLTYPE Start(IMFAsyncCallback* callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Remove() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMediaSource(IMFMediaSource** source) = 0;
    virtual HRESULT STDMETHODCALLTYPE SendCameraProperty(REFGUID set, ULONG id, ULONG flags, void* payload,
                                                         ULONG payloadLength, void* data, ULONG dataLength,
                                                         ULONG* written) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateSyncEvent(REFGUID set, ULONG id, ULONG flags, HANDLE event,
                                                      IUnknown** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateSyncSemaphore(REFGUID set, ULONG id, ULONG flags, HANDLE semaphore,
                                                          LONG adjustment, IUnknown** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE Shutdown() = 0;
};

using CreateVirtualCamera = HRESULT(WINAPI*)(VirtualCameraType, VirtualCameraLifetime, VirtualCameraAccess,
                                             LPCWSTR friendlyName, LPCWSTR sourceId, const GUID* categories,
                                             ULONG categoryCount, IVirtualCamera** camera);

class Library {
public:
    explicit Library(const wchar_t* name) : m_Module(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
    ~Library() {
        if (m_Module) FreeLibrary(m_Module);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    FARPROC Find(const char* name) const { return m_Module ? GetProcAddress(m_Module, name) : nullptr; }

private:
    HMODULE m_Module;
};

class MediaFoundation {
public:
    MediaFoundation() { Check(MFStartup(MF_VERSION, MFSTARTUP_LITE), "MFStartup"); }
    ~MediaFoundation() { MFShutdown(); }
    MediaFoundation(const MediaFoundation&) = delete;
    MediaFoundation& operator=(const MediaFoundation&) = delete;
};

bool SameName(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

// The options accept only the deliverables' names.
std::vector<const Deliverable*> Chosen(const Options& o) {
    std::vector<const Deliverable*> chosen;
    for (const Deliverable& d : kDeliverables)
        if (o.deliverable.empty() || SameName(o.deliverable, d.Name())) chosen.push_back(&d);
    return chosen;
}

// Whether this machine has the deliverable's media source class: only the installed filter's
// DLL registers one, and a system camera over a class nobody registered would be listed and
// never start.
bool Registered(const Deliverable& d) {
    const std::wstring key = L"CLSID\\" + d.MediaSourceClass() + L"\\InprocServer32";
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// What add may make a system camera of: the chosen deliverables whose media source is
// registered; none is a failure that names what to install.
std::vector<const Deliverable*> Addable(const std::vector<const Deliverable*>& chosen) {
    std::vector<const Deliverable*> addable;
    for (const Deliverable* d : chosen)
        if (Registered(*d)) addable.push_back(d);
    if (!addable.empty()) return addable;
    if (chosen.size() == 1)
        throw ToolError(std::string("virtualcam: ") + chosen.front()->Name() + "'s media source is not registered (install.cmd " +
                        chosen.front()->Name() + " first); nothing was changed");
    throw ToolError("virtualcam: no deliverable's media source is registered (install.cmd NAME first); nothing was changed");
}

// The Media Foundation video capture devices' friendly names.
std::vector<std::wstring> CaptureDeviceNames() {
    ComPtr<IMFAttributes> query;
    Check(MFCreateAttributes(&query, 1), "MFCreateAttributes");
    Check(query->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID),
          "IMFAttributes::SetGUID");
    IMFActivate** devices = nullptr;
    UINT32 count = 0;
    Check(MFEnumDeviceSources(query.Get(), &devices, &count), "MFEnumDeviceSources");
    std::vector<ComPtr<IMFActivate>> owned;
    for (UINT32 i = 0; i < count; ++i) {
        owned.emplace_back();
        owned.back().Attach(devices[i]);
    }
    CoTaskMemFree(devices);
    std::vector<std::wstring> names;
    for (const ComPtr<IMFActivate>& device : owned) {
        WCHAR* name = nullptr;
        UINT32 length = 0;
        if (FAILED(device->GetAllocatedString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, &name, &length))) continue;
        names.emplace_back(name, length);
        CoTaskMemFree(name);
    }
    return names;
}

} // namespace

void VirtualCamera(const Options& o) {
    const std::vector<const Deliverable*> chosen =
        o.virtualCamAction == VirtualCamAction::Add ? Addable(Chosen(o)) : Chosen(o);
    const Library sensorGroup(L"mfsensorgroup.dll");
    // Through void*: FARPROC names no signature of its own.
    const auto create =
        reinterpret_cast<CreateVirtualCamera>(reinterpret_cast<void*>(sensorGroup.Find("MFCreateVirtualCamera")));
    if (!create)
        throw ToolError("virtualcam: this Windows has no MFCreateVirtualCamera (mfsensorgroup.dll, Windows 11); "
                        "nothing was changed");
    const MediaFoundation mf;

    if (o.virtualCamAction == VirtualCamAction::List) {
        const std::vector<std::wstring> names = CaptureDeviceNames();
        for (const Deliverable* d : chosen) {
            bool found = false;
            for (const std::wstring& name : names) {
                if (name.compare(0, std::wcslen(d->friendlyName), d->friendlyName) != 0) continue;
                std::printf("%s: %s\n", d->Name(), Utf8(name.c_str()).c_str());
                found = true;
            }
            if (!found) std::printf("%s: no system camera\n", d->Name());
        }
        return;
    }

    for (const Deliverable* d : chosen) {
        ComPtr<IVirtualCamera> camera;
        Check(create(kSoftwareCameraSource, kLifetimeSystem, kAccessAllUsers, d->friendlyName, d->MediaSourceClass().c_str(),
                     nullptr, 0, &camera),
              "MFCreateVirtualCamera");
        if (o.virtualCamAction == VirtualCamAction::Add) {
            const HRESULT hr = camera->Start(nullptr);
            camera->Shutdown();
            Check(hr, "IMFVirtualCamera::Start");
            std::printf("%s: added as a system camera\n", d->Name());
        } else {
            const HRESULT hr = camera->Remove();
            camera->Shutdown();
            Check(hr, "IMFVirtualCamera::Remove");
            std::printf("%s: removed\n", d->Name());
        }
    }
}

} // namespace camtool

// The class table, class factories, unload counting, aggregation and registration.
#include <string>

#include <gtest/gtest.h>
#include <dshow.h>

#include "FailingAllocation.h"
#include "TestSource.h"
#include "dshow/ComPtr.h"
#include "dshow/Factory.h"
#include "platform/StringTable.h"

namespace {

// *phr holds S_OK before the object is built and is not touched again here, so a failure in Create
// can show only in the returned pointer or as an exception.
CUnknown* CreateTestSource(LPUNKNOWN outer, HRESULT* phr) {
    *phr = S_OK;
    return TestSource::Create(outer);
}

// Gives both signs of failure, a null pointer and an error code. CreationFailureIsReported expects
// that same code to come out of CreateInstance.
CUnknown* CreateNothing(LPUNKNOWN, HRESULT* phr) {
    *phr = E_OUTOFMEMORY;
    return nullptr;
}

// {6A1C2F40-8E55-4B1D-9C1A-1F0D33A4B002}
constexpr GUID CLSID_Failing = {0x6a1c2f40, 0x8e55, 0x4b1d, {0x9c, 0x1a, 0x1f, 0x0d, 0x33, 0xa4, 0xb0, 0x02}};

// A writable array, because the pin name field of AMOVIESETUP_PIN is a non-const LPWSTR that a
// string literal does not convert to.
WCHAR g_PinName[] = L"Output";
// The setup structures point at one another instead of holding copies, so each has static storage
// and is defined before the one that takes its address.
const AMOVIESETUP_MEDIATYPE kSetupTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}};
// The four flags stand for rendered, output, zero allowed and many allowed, which makes this a
// plain output pin.
const AMOVIESETUP_PIN kSetupPins[] = {{g_PinName, FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kSetupTypes}};
// MERIT_DO_NOT_USE keeps automatic graph building from picking this filter while it is registered.
const AMOVIESETUP_FILTER kSetupFilter = {&CLSID_TestSource, L"Kit Test Source", MERIT_DO_NOT_USE, 1, kSetupPins};

}  // namespace

// Stands outside the unnamed namespace to have external linkage, so other translation units can
// reach the table by name. The second entry has no filter setup data, yet the registration test
// still expects a server key for it.
CFactoryTemplate g_Templates[] = {
    {L"Kit Test Source", &CLSID_TestSource, CreateTestSource, nullptr, &kSetupFilter},
    {L"Kit Failing Class", &CLSID_Failing, CreateNothing, nullptr, nullptr},
};
// Derived from the array, here 2, so a new entry needs no second edit.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

namespace {

// Pairs COM startup and shutdown around each test. The tests keep their interface pointers in
// locals, which are released when the body returns and so before CoUninitialize.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override { CoUninitialize(); }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. Callers pass a
    // class listed in g_Templates and use the result without a null check.
    ComPtr<IClassFactory> Factory(REFCLSID clsid) {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(S_OK, KitDllGetClassObject(clsid, IID_IClassFactory, factory.ReleaseAndGetVoidAddress()));
        return factory;
    }
};

TEST_F(FactoryTest, UnknownClassesAreNotAvailable) {
    // Starts non-null so that the later null check proves the failing call cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, KitDllGetClassObject(CLSID_FilterGraph, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    // The class is known here, but what is being requested is its factory, which is no
    // IBaseFilter.
    EXPECT_EQ(E_NOINTERFACE, KitDllGetClassObject(CLSID_TestSource, IID_IBaseFilter, &out));
}

TEST_F(FactoryTest, UnloadWaitsForObjectsFactoriesAndLocks) {
    // Needs a clean start: an object or lock left by an earlier test in the process would fail
    // here.
    ASSERT_EQ(S_OK, KitDllCanUnloadNow());
    ComPtr<IClassFactory> factory = Factory(CLSID_TestSource);
    EXPECT_EQ(S_FALSE, KitDllCanUnloadNow());

    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()));
    ComPtr<IMediaFilter> mediaFilter;
    EXPECT_EQ(S_OK, filter.As(&mediaFilter));
    ComPtr<IAMovieSetup> setup;
    EXPECT_EQ(S_OK, filter.As(&setup));
    ComPtr<IGraphBuilder> notOurs;
    // The object made for this request has to be destroyed again when the interface is refused. If
    // it leaked, the last unload check below would still see S_FALSE.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IGraphBuilder, notOurs.ReleaseAndGetVoidAddress()));

    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    factory.Reset();
    mediaFilter.Reset();
    setup.Reset();
    filter.Reset();
    // Each interface pointer is gone by now, so the lock alone holds off unloading.
    EXPECT_EQ(S_FALSE, KitDllCanUnloadNow());
    // The lock was taken through a factory that is gone; unlocking goes through another.
    Factory(CLSID_TestSource)->LockServer(FALSE);
    EXPECT_EQ(S_OK, KitDllCanUnloadNow());
}

TEST_F(FactoryTest, CreationFailureIsReported) {
    ComPtr<IUnknown> object;
    EXPECT_EQ(E_OUTOFMEMORY, Factory(CLSID_Failing)->CreateInstance(nullptr, IID_IUnknown,
                                                                      object.ReleaseAndGetVoidAddress()));
    EXPECT_EQ(nullptr, object.Get());
}

// An outer object that aggregates the test source and counts its own references.
class Outer : public IUnknown {
public:
    // Answers IUnknown with itself, so the aggregate has one identity, hides IPersist, and passes
    // other requests to the inner object.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        if (IsEqualIID(riid, IID_IPersist)) {
            *ppv = nullptr;
            return E_NOINTERFACE;  // the outer object hides one of the inner's interfaces
        }
        return inner->QueryInterface(riid, ppv);
    }
    // The counts are only recorded: the object sits on the test's stack, so reaching zero deletes
    // nothing.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    ULONG refs = 1;
    // The inner object's own IUnknown, whose references do not show in refs. A pointer that
    // counted on the outer object would make it keep itself alive.
    ComPtr<IUnknown> inner;
};

TEST_F(FactoryTest, AggregatedObjectForwardsToItsOuter) {
    ComPtr<IClassFactory> factory = Factory(CLSID_TestSource);
    Outer outer;
    ComPtr<IBaseFilter> refused;
    // An aggregated object may be created only through IID_IUnknown, because the outer object
    // needs the inner's private IUnknown to control it.
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              factory->CreateInstance(&outer, IID_IBaseFilter, refused.ReleaseAndGetVoidAddress()));

    ASSERT_EQ(S_OK, factory->CreateInstance(&outer, IID_IUnknown, outer.inner.ReleaseAndGetVoidAddress()));
    // The inner object must not hold a reference on its outer, or the two would form a cycle.
    EXPECT_EQ(1u, outer.refs);
    {
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(S_OK, outer.QueryInterface(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()));
        // Obtained from the inner object, counted on the outer one.
        EXPECT_EQ(2u, outer.refs);

        ComPtr<IUnknown> identity;
        ASSERT_EQ(S_OK, filter->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddress()));
        // The request went through an inner interface, yet the answer is the outer object, as
        // COM's identity rule demands.
        EXPECT_EQ(static_cast<IUnknown*>(&outer), identity.Get());
        ComPtr<IPersist> hidden;
        EXPECT_EQ(E_NOINTERFACE, filter.As(&hidden));

        // Pins count on the filter, so on the outer object too.
        ComPtr<IPin> pin;
        ASSERT_EQ(S_OK, filter->FindPin(L"~Capture", pin.ReleaseAndGetAddressOf()));
        // One initial reference plus filter, identity and pin make 4. The refused IPersist request
        // added none.
        EXPECT_EQ(4u, outer.refs);
    }
    EXPECT_EQ(1u, outer.refs);
    LONG before = CBaseObject::ObjectsActive();
    outer.inner.Reset();
    // Asks for a drop and not an exact figure, since the inner object's pins may go with it.
    EXPECT_LT(CBaseObject::ObjectsActive(), before);
}

// A null name reads the key's default value. An absent, non-string or too long value yields the
// marker text, so a failed comparison shows it. The size passed is in bytes, not characters.
std::wstring ReadValue(const std::wstring& key, const WCHAR* name) {
    WCHAR value[MAX_PATH] = {};
    DWORD bytes = sizeof(value);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS)
        return L"<missing>";
    return value;
}

bool KeyExists(const std::wstring& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

// The text with braces takes 38 characters and a terminator, 39 in all, so it fits the 40.
std::wstring Text(const GUID& guid) {
    WCHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

TEST_F(FactoryTest, RegistrationWritesAndRemovesServersAndFilter) {
    platform::UseModule(GetModuleHandleW(nullptr));
    WCHAR exePath[MAX_PATH] = {};
    // The test program plays the part of the server module, so its own path is what InprocServer32
    // should hold.
    GetModuleFileNameW(nullptr, exePath, MAX_PATH);
    const std::wstring classKey = L"CLSID\\" + Text(CLSID_TestSource);
    const std::wstring serverKey = classKey + L"\\InprocServer32";
    const std::wstring filterKey =
        L"CLSID\\" + Text(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" + Text(CLSID_TestSource);

    // Twice: registering again replaces, it does not fail.
    ASSERT_EQ(S_OK, AMovieDllRegisterServer2(TRUE));
    ASSERT_EQ(S_OK, AMovieDllRegisterServer2(TRUE));
    EXPECT_EQ(L"Kit Test Source", ReadValue(classKey, nullptr));
    EXPECT_EQ(std::wstring(exePath), ReadValue(serverKey, nullptr));
    EXPECT_EQ(L"Both", ReadValue(serverKey, L"ThreadingModel"));
    EXPECT_TRUE(KeyExists(L"CLSID\\" + Text(CLSID_Failing) + L"\\InprocServer32"));
    EXPECT_TRUE(KeyExists(filterKey));
    EXPECT_EQ(L"Kit Test Source", ReadValue(filterKey, L"FriendlyName"));

    ASSERT_EQ(S_OK, AMovieDllRegisterServer2(FALSE));
    // A registry key cannot outlive its parent, so this covers InprocServer32 as well.
    EXPECT_FALSE(KeyExists(classKey));
    EXPECT_FALSE(KeyExists(L"CLSID\\" + Text(CLSID_Failing)));
    EXPECT_FALSE(KeyExists(filterKey));

    // Unlike registering twice, removing what is already gone is reported as a failure.
    EXPECT_TRUE(FAILED(AMovieDllRegisterServer2(FALSE)));
}

TEST_F(FactoryTest, RefusedAllocationsAnswerOutOfMemory) {
    // Each allocation on the way refused in turn: the factory, the source, its pins.
    for (int n = 0;; ++n) {
        // If the path makes k allocations, passes 0 to k-1 each refuse one and pass k refuses
        // none, which ends the loop. The limit stops a run that never gets there.
        ASSERT_LT(n, 1000) << "the allocations never ran out";
        SCOPED_TRACE(n);
        const LONG before = CBaseObject::ObjectsActive();
        ComPtr<IClassFactory> factory;
        ComPtr<IBaseFilter> filter;
        HRESULT got = E_FAIL, made = E_FAIL;
        bool refused = false;
        {
            // Lives just around the calls under test, so allocations made by gtest's checks below
            // are neither counted nor refused.
            FailingAllocation fail(n);
            got = KitDllGetClassObject(CLSID_TestSource, IID_IClassFactory, factory.ReleaseAndGetVoidAddress());
            if (got == S_OK) made = factory->CreateInstance(nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
            refused = fail.Refused();
        }
        if (!refused) {
            EXPECT_EQ(got, S_OK);
            EXPECT_EQ(made, S_OK);
            break;
        }
        // The refusal can hit either call or be absorbed, so S_OK is accepted too, but no other
        // error code is.
        EXPECT_TRUE(got == S_OK || got == E_OUTOFMEMORY) << std::hex << got;
        if (got == S_OK) {
            EXPECT_TRUE(made == S_OK || made == E_OUTOFMEMORY) << std::hex << made;
        }
        // Result and pointer must agree: no object with a failure, no null with a success.
        EXPECT_EQ(static_cast<bool>(filter), made == S_OK);
        filter.Reset();
        factory.Reset();
        // Both pointers were released first, so a higher count means a half-built object was left
        // behind.
        EXPECT_EQ(CBaseObject::ObjectsActive(), before);
    }
}

}  // namespace

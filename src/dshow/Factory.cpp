/*
 * Turns the module's g_Templates table into COM class objects and answers the DLL-level questions
 * about loading and unloading. A request for a class finds its table entry and wraps it in a
 * factory, whose CreateInstance then calls the entry's creation function. Live objects and server
 * locks are counted separately, and both must be zero before the module may unload.
 */
#include "dshow/Factory.h"

#include "dshow/ComBoundary.h"
#include "platform/StringTable.h"

namespace {

volatile LONG g_ServerLocks = 0;

class CClassFactory : public IClassFactory, public CBaseObject {
public:
    explicit CClassFactory(const CFactoryTemplate* entry) : CBaseObject(NAME("Class factory")), m_pTemplate(entry) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            return GetInterface(static_cast<IClassFactory*>(this), ppv);
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG count = InterlockedDecrement(&m_cRef);
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

    STDMETHODIMP CreateInstance(LPUNKNOWN outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // An aggregated object can only hand its inner unknown to its outer object.
        if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        return ComBoundary([&]() -> HRESULT {
            // The creation function reports through both its return value and hr, so an object can
            // come back along with a failure; the query is then skipped and the release below
            // disposes of it.
            HRESULT hr = S_OK;
            CUnknown* object = m_pTemplate->CreateInstance(outer, &hr);
            if (!object) return FAILED(hr) ? hr : E_OUTOFMEMORY;
            // The creation reference keeps the object alive across a failed query,
            // which then deletes it through its own count.
            object->NonDelegatingAddRef();
            // The non-delegating calls act on the object's own count and interfaces, even when an
            // outer object is present. On success the query adds the caller's reference, so the
            // count goes 1, 2, 1; on failure it goes 1, 0.
            if (SUCCEEDED(hr)) hr = object->NonDelegatingQueryInterface(riid, ppv);
            object->NonDelegatingRelease();
            return hr;
        });
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) {
            InterlockedIncrement(&g_ServerLocks);
        } else {
            InterlockedDecrement(&g_ServerLocks);
        }
        return S_OK;
    }

private:
    volatile LONG m_cRef = 1;
    const CFactoryTemplate* m_pTemplate;
};

void RunInitRoutines(BOOL loading) {
    for (int i = 0; i < g_cTemplates; ++i) {
        if (g_Templates[i].m_lpfnInit) g_Templates[i].m_lpfnInit(loading, g_Templates[i].m_ClsID);
    }
}

}  // namespace

HRESULT KitDllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Checked before the factory exists, because its pointer is returned directly without a query,
    // and that pointer serves for both of these interfaces.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        if (!g_Templates[i].IsClassID(clsid)) continue;
        return ComBoundary([&]() -> HRESULT {
            // Constructed with the one reference handed to the caller.
            *ppv = static_cast<IClassFactory*>(new CClassFactory(&g_Templates[i]));
            return S_OK;
        });
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT KitDllCanUnloadNow() { return (CBaseObject::ObjectsActive() == 0 && g_ServerLocks == 0) ? S_OK : S_FALSE; }

LONG KitServerLocks() { return g_ServerLocks; }

BOOL KitDllEntryPoint(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // Recorded first, so that init routines already find the module instance in place.
        platform::UseModule(instance);
        RunInitRoutines(TRUE);
        break;
    case DLL_PROCESS_DETACH:
        RunInitRoutines(FALSE);
        break;
    default:
        break;
    }
    return TRUE;
}

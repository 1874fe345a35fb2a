/*
 * Counts live objects across the module and gives each CUnknown its own reference count, which
 * starts at zero, so the creator must take the first reference.
 */
#include "dshow/Unknown.h"

namespace {
volatile LONG g_ObjectsActive = 0;
}

CBaseObject::CBaseObject(LPCTSTR name) : m_pObjectName(name) { InterlockedIncrement(&g_ObjectsActive); }

CBaseObject::~CBaseObject() { InterlockedDecrement(&g_ObjectsActive); }

LONG CBaseObject::ObjectsActive() { return g_ObjectsActive; }

// outer is kept without AddRef, because a counted reference back to the owner would form a cycle.
CUnknown::CUnknown(LPCTSTR name, LPUNKNOWN outer, HRESULT* /*phr*/)
    : CBaseObject(name),
      m_pUnknown(outer ? outer : reinterpret_cast<LPUNKNOWN>(static_cast<INonDelegatingUnknown*>(this))) {}

CUnknown::~CUnknown() = default;

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
        // AddRef through this pointer lands in NonDelegatingAddRef, so the reference counts on
        // m_cRef even when aggregated.
        return GetInterface(reinterpret_cast<LPUNKNOWN>(static_cast<INonDelegatingUnknown*>(this)), ppv);
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        // A destructor that hands out and drops a reference to itself must not
        // come back here and delete twice.
        m_cRef = 1;
        delete this;
        return 0;
    }
    // Uses the local result: once decremented, another thread's release may already have deleted
    // the object.
    return static_cast<ULONG>(count);
}

HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = pUnk;
    // pUnk must not be null here.
    pUnk->AddRef();
    return S_OK;
}

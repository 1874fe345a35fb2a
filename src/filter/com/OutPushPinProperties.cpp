#include "filter/com/OutPushPin.h"

#include <cstring>

#include <uuids.h>

#include "filter/com/PinParts.h"

using namespace pin_parts;

// ---- IKsPropertySet -------------------------------------------------------------------

STDMETHODIMP OutPushPin::Set(REFGUID guidPropSet, DWORD, LPVOID, DWORD, LPVOID, DWORD) {
    Trace("OutPushPin::Set", "Set");
    if (guidPropSet == PIN_CATEGORY_CAPTURE || guidPropSet == PIN_CATEGORY_PREVIEW) return E_NOTIMPL;
    return E_PROP_SET_UNSUPPORTED;
}

STDMETHODIMP OutPushPin::Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID, DWORD, LPVOID pPropData, DWORD cbPropData,
                             DWORD* pcbReturned) {
    Trace("OutPushPin::Get", "Get");
    if (guidPropSet != AMPROPSETID_Pin) {
        platform::DebugOutput("Get---------------1");
        return E_PROP_SET_UNSUPPORTED;
    }
    if (dwPropID != AMPROPERTY_PIN_CATEGORY) {
        platform::DebugOutput("Get---------------2");
        return E_PROP_ID_UNSUPPORTED;
    }
    if (!pPropData && !pcbReturned) {
        platform::DebugOutput("Get---------------3");
        return E_POINTER;
    }
    if (pcbReturned) *pcbReturned = sizeof(GUID);
    if (!pPropData) {
        platform::DebugOutput("Get---------------4");
        return S_OK;
    }
    if (cbPropData < sizeof(GUID)) {
        platform::DebugOutput("Get---------------5");
        return E_UNEXPECTED;
    }
    std::memcpy(pPropData, &m_Category, sizeof(GUID));
    Trace(nullptr, "Get---------------6");
    return S_OK;
}

STDMETHODIMP OutPushPin::QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) {
    Trace(" OutPushPin::QuerySupported", "QuerySupported");
    if (pTypeSupport) *pTypeSupport = 0;
    if (guidPropSet != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
    if (dwPropID != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (pTypeSupport) *pTypeSupport = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// ---- IAMDroppedFrames -----------------------------------------------------------------

STDMETHODIMP OutPushPin::GetNumDropped(LONG* plDropped) {
    Trace("OutPushPin::GetNumDropped", "GetNumDropped");
    if (!plDropped) return E_POINTER;
    *plDropped = 0;
    return S_OK;
}

STDMETHODIMP OutPushPin::GetNumNotDropped(LONG* plNotDropped) {
    Trace("OutPushPin::GetNumNotDropped", "GetNumNotDropped");
    if (!plNotDropped) return E_POINTER;
    *plNotDropped = 0;
    return S_OK;
}

STDMETHODIMP OutPushPin::GetDroppedInfo(LONG, LONG*, LONG* plNumCopied) {
    Trace("OutPushPin::GetDroppedInfo", "GetDroppedInfo");
    if (!plNumCopied) return E_POINTER;
    *plNumCopied = 0;
    return S_OK;
}

STDMETHODIMP OutPushPin::GetAverageFrameSize(LONG* plAverageSize) {
    Trace("OutPushPin::GetAverageFrameSize", "GetAverageFrameSize");
    if (!plAverageSize) return E_POINTER;
    platform::AutoLock type(m_TypeLock);
    *plAverageSize = static_cast<LONG>(m_mt.lSampleSize);
    return S_OK;
}

/*
 * Gives the pin its COM face: it answers interface queries, names its property page and passes
 * configuration records between a host and the camera engine. Init must supply the camera first,
 * since until then both configuration calls fail. A record that is set goes to the engine and then
 * through GetMediaType, so that the pin's current type follows the camera.
 */
#include "filter/com/OutPushPin.h"

#include <uuids.h>

#include "dshow/ComBoundary.h"
#include "filter/com/CaptureFilter.h"
#include "filter/com/ClassIds.h"
#include "filter/com/PinParts.h"
#include "filter/engine/CameraEngine.h"

using namespace pin_parts;

OutPushPin::OutPushPin(CaptureFilter* filter, HRESULT* phr, LPCWSTR pinName)
    : CSourceStream(nullptr, phr, filter, pinName),
      m_Category(PIN_CATEGORY_CAPTURE),
      m_PinName(pinName),
      m_pOwner(filter) {
    TraceQualifiedOnly("OutPushPin::OutPushPin");
}

OutPushPin::~OutPushPin() {
    TraceQualifiedOnly("OutPushPin::~OutPushPin");
}

// Each cast selects the base whose method table the caller will use, and GetInterface adds the
// reference the caller must release. Identifiers not matched here go on to the base class.
STDMETHODIMP OutPushPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    Trace("OutPushPin::NonDelegatingQueryInterface", "NonDelegatingQueryInterface");
    if (!ppv) return E_POINTER;
    if (riid == IID_IAMStreamConfig) {
        TraceQualifiedOnly("IAMStreamConfig");
        return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    }
    if (riid == IID_IKsPropertySet) {
        TraceQualifiedOnly("IKsPropertySet");
        return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    }
    if (riid == IID_IAMDroppedFrames) {
        TraceQualifiedOnly("IAMDroppedFrames");
        return GetInterface(static_cast<IAMDroppedFrames*>(this), ppv);
    }
    if (riid == IID_ISpecifyPropertyPages) {
        TraceQualifiedOnly("+PIN_ISpecifyPropertyPages");
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    }
    if (riid == IID_IConfigure) {
        TraceQualifiedOnly("+IConfigure");
        return GetInterface(static_cast<IConfigure*>(this), ppv);
    }
    // The preview pin streams throughout and stamps no times to control it by.
    if (riid == IID_IAMStreamControl && m_Category == PIN_CATEGORY_CAPTURE) {
        TraceQualifiedOnly("IAMStreamControl");
        return GetInterface(static_cast<IAMStreamControl*>(this), ppv);
    }
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

// The constructor leaves the category at capture and the camera null; this call replaces both. The
// category then decides whether stream control and the format page are offered.
void OutPushPin::Init(int, CameraEngine* camera, const GUID& category) {
    Trace("OutPushPin::Init", "Init");
    m_Category = category;
    m_Camera = camera;
    m_CameraNaming = SharedCamera::Name(camera);
}

// ---- ISpecifyPropertyPages ------------------------------------------------------------

STDMETHODIMP OutPushPin::GetPages(CAUUID* pPages) {
    Trace("OutPushPin::GetPages", "GetPages");
    if (!pPages) return E_POINTER;
    // The list is emptied first, so the preview pin's answer and a failed allocation both leave a
    // valid list of no pages. On success the caller frees the array with CoTaskMemFree.
    pPages->cElems = 0;
    pPages->pElems = nullptr;
    if (m_Category != PIN_CATEGORY_CAPTURE) return S_OK;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) return E_OUTOFMEMORY;
    pPages->cElems = 1;
    pPages->pElems[0] = CLSID_FormatPage;
    return S_OK;
}

// ---- IConfigure -----------------------------------------------------------------------

STDMETHODIMP OutPushPin::GetConfig(CameraConfig* pConfig) {
    return ComBoundary([&]() -> HRESULT {
        Trace("OutPushPin::GetConfig", "GetConfig");
        if (!pConfig || !m_Camera) return E_FAIL;
        return m_Camera->GetConfig(pConfig) ? S_OK : E_FAIL;
    });
}

STDMETHODIMP OutPushPin::SetConfig(CameraConfig* pConfig) {
    return ComBoundary([&]() -> HRESULT {
        Trace("OutPushPin::SetConfig", "SetConfig");
        // The engine returns 0 for a record it did not take, and the type is then left alone.
        // Afterwards only S_OK from GetMediaType counts: VFW_S_NO_MORE_ITEMS is a success code
        // too, but it means that no type was chosen, so it becomes E_FAIL.
        if (!pConfig || !m_Camera || m_Camera->SetConfig(pConfig) == 0) return E_FAIL;
        // GetMediaType makes the type it chooses the current one; no copy is needed here.
        return GetMediaType(0, nullptr) == S_OK ? S_OK : E_FAIL;
    });
}

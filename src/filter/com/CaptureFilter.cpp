#include "filter/com/CaptureFilter.h"

#include <new>

#include <uuids.h>

#include "dshow/ComBoundary.h"
#include "filter/com/ClassIds.h"
#include "filter/engine/DeliverableProfile.h"
#include "filter/engine/IConfigure.h"
#include "filter/com/OutPushPin.h"
#include "platform/Debug.h"

CUnknown* CaptureFilter::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    CaptureFilter* filter = nullptr;
    // The engine and the pins allocate as they are built; a failure there unwinds the
    // whole filter.
    const HRESULT hr = ComBoundary([&]() -> HRESULT {
        // The reference count owns the object from here; the class factory takes the first one.
        filter = new CaptureFilter(outer, phr);
        return S_OK;
    });
    if (phr) *phr = hr;
    return filter;
}

CaptureFilter::CaptureFilter(LPUNKNOWN outer, HRESULT* phr) : CSource(nullptr, outer, CLSID_CaptureFilter, phr) {
    if (ActiveProfile().qualifiedMessages) platform::DebugOutput("-----------------------------------------RELEASE");
    // A pin that cannot be created leaves the filter with fewer pins; the creator is not told.
    CreatePin(L"~Capture", PIN_CATEGORY_CAPTURE);
    if (m_Pins.size() == 1) CreatePin(L"Preview", PIN_CATEGORY_PREVIEW);
}

void CaptureFilter::CreatePin(LPCWSTR name, const GUID& category) {
    // Out of memory anywhere here leaves the filter without this pin.
    ComBoundary([&]() -> HRESULT {
        HRESULT hr = S_OK;
        auto pin = std::make_unique<OutPushPin>(this, &hr, name);
        pin->Init(0, m_Camera.get(), category);
        if (pin->SetupPin() == E_OUTOFMEMORY) return E_OUTOFMEMORY;
        m_Pins.push_back(std::move(pin));
        return S_OK;
    });
}

CaptureFilter::~CaptureFilter() {
    // A host may release a filter that still runs: the streaming threads call into the
    // pins and the engine, so they end before either goes.
    Stop();
    // First to last; each pin's destructor takes it out of CSource's array as well.
    for (std::unique_ptr<OutPushPin>& pin : m_Pins) pin.reset();
    m_Camera.reset();
}

OutPushPin* CaptureFilter::OwnPin(int index) const {
    if (index < 0 || index >= OwnPinCount()) return nullptr;
    return m_Pins[static_cast<size_t>(index)].get();
}

STDMETHODIMP CaptureFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_CaptureFilterMarker) return GetInterface(&m_Marker, ppv);
    if (riid == IID_IAMFilterMiscFlags) return GetInterface(&m_MiscFlags, ppv);
    if (riid == IID_ISpecifyPropertyPages) return GetInterface(&m_Pages, ppv);
    if (riid == IID_IOverlayNotify) return GetInterface(&m_OverlayNotify, ppv);
    if (riid == IID_IAMVideoProcAmp) return GetInterface(m_StandardControls.VideoProcAmp(), ppv);
    if (riid == IID_IAMCameraControl) return GetInterface(m_StandardControls.CameraControl(), ppv);
    if (riid == IID_IConfigure) {
        *ppv = nullptr;
        if (m_Pins.empty()) return E_NOINTERFACE;
        return m_Pins.front()->NonDelegatingQueryInterface(riid, ppv);
    }
    return CSource::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CaptureFilter::GetClassID(CLSID* pClsID) {
    if (!pClsID) return E_POINTER;
    *pClsID = CLSID_CaptureFilter;
    return S_OK;
}

STDMETHODIMP CaptureFilter::Pages::GetPages(CAUUID* pPages) {
    if (!pPages) return E_POINTER;
    pPages->cElems = 0;
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) return E_OUTOFMEMORY;
    pPages->cElems = 1;
    pPages->pElems[0] = CLSID_CameraSettingsPage;
    return S_OK;
}

STDMETHODIMP_(ULONG) CaptureFilter::MiscFlags::GetMiscFlags() { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }

STDMETHODIMP CaptureFilter::OverlayNotify::OnPaletteChange(DWORD, const PALETTEENTRY*) { return S_OK; }
STDMETHODIMP CaptureFilter::OverlayNotify::OnClipChange(const RECT*, const RECT*, const RGNDATA*) { return S_OK; }
STDMETHODIMP CaptureFilter::OverlayNotify::OnColorKeyChange(const COLORKEY*) { return S_OK; }
STDMETHODIMP CaptureFilter::OverlayNotify::OnPositionChange(const RECT*, const RECT*) { return S_OK; }

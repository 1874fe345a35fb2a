#include "filter/com/StandardControls.h"

#include <vfwmsgs.h>

#include "dshow/ComBoundary.h"
#include "dshow/Unknown.h"
#include "filter/engine/StandardProperties.h"

using camera_controls::Property;
using camera_controls::Range;
using camera_controls::Result;

namespace {

HRESULT ResultCode(Result result) {
    switch (result) {
    case Result::Ok: return S_OK;
    case Result::Unsupported: return E_PROP_ID_UNSUPPORTED;
    case Result::InvalidArgument: return E_INVALIDARG;
    case Result::Failed: return E_FAIL;
    }
    return E_FAIL;
}

namespace ids = camera_controls::standard_id;
static_assert(ids::kBrightness == VideoProcAmp_Brightness && ids::kContrast == VideoProcAmp_Contrast &&
              ids::kSaturation == VideoProcAmp_Saturation && ids::kSharpness == VideoProcAmp_Sharpness &&
              ids::kGamma == VideoProcAmp_Gamma && ids::kWhiteBalance == VideoProcAmp_WhiteBalance &&
              ids::kGain == VideoProcAmp_Gain && ids::kExposure == CameraControl_Exposure,
              "the standard ids are the interfaces' own");

bool ProcAmpProperty(LONG id, Property* property) {
    return camera_controls::StandardProperty(camera_controls::StandardSet::VideoProcAmp, id, *property);
}

bool CameraProperty(LONG id, Property* property) {
    return camera_controls::StandardProperty(camera_controls::StandardSet::CameraControl, id, *property);
}

}  // namespace

StandardControls::StandardControls(CUnknown* owner) : m_Owner(owner) {}

StandardControls::~StandardControls() = default;

template <class Interface>
STDMETHODIMP StandardControls::Forwarding<Interface>::QueryInterface(REFIID riid, void** ppv) {
    return m_Owner->m_Owner->GetOwner()->QueryInterface(riid, ppv);
}

template <class Interface>
STDMETHODIMP_(ULONG) StandardControls::Forwarding<Interface>::AddRef() {
    return m_Owner->m_Owner->GetOwner()->AddRef();
}

template <class Interface>
STDMETHODIMP_(ULONG) StandardControls::Forwarding<Interface>::Release() {
    return m_Owner->m_Owner->GetOwner()->Release();
}

HRESULT StandardControls::GetRange(bool known, Property property, LONG* pMin, LONG* pMax, LONG* pStep, LONG* pDefault,
                                   LONG* pCapsFlags) {
    if (!pMin || !pMax || !pStep || !pDefault || !pCapsFlags) return E_POINTER;
    if (!known || !m_Controls) return E_PROP_ID_UNSUPPORTED;
    return ComBoundary([&]() -> HRESULT {
        Range range;
        const Result result = m_Controls->GetRange(property, range);
        if (result != Result::Ok) return ResultCode(result);
        *pMin = range.minimum;
        *pMax = range.maximum;
        *pStep = range.step;
        *pDefault = range.defaultValue;
        *pCapsFlags = range.flags;
        return S_OK;
    });
}

HRESULT StandardControls::Set(bool known, Property property, LONG value, LONG flags) {
    if (!known || !m_Controls) return E_PROP_ID_UNSUPPORTED;
    return ComBoundary([&]() -> HRESULT { return ResultCode(m_Controls->Set(property, value, flags)); });
}

HRESULT StandardControls::Get(bool known, Property property, LONG* pValue, LONG* pFlags) {
    if (!pValue || !pFlags) return E_POINTER;
    if (!known || !m_Controls) return E_PROP_ID_UNSUPPORTED;
    return ComBoundary([&]() -> HRESULT {
        long value = 0, flags = 0;
        const Result result = m_Controls->Get(property, value, flags);
        if (result != Result::Ok) return ResultCode(result);
        *pValue = value;
        *pFlags = flags;
        return S_OK;
    });
}

STDMETHODIMP StandardControls::ProcAmp::GetRange(LONG id, LONG* pMin, LONG* pMax, LONG* pStep, LONG* pDefault,
                                                 LONG* pCapsFlags) {
    Property property{};
    const bool known = ProcAmpProperty(id, &property);
    return m_Owner->GetRange(known, property, pMin, pMax, pStep, pDefault, pCapsFlags);
}

STDMETHODIMP StandardControls::ProcAmp::Set(LONG id, LONG value, LONG flags) {
    Property property{};
    const bool known = ProcAmpProperty(id, &property);
    return m_Owner->Set(known, property, value, flags);
}

STDMETHODIMP StandardControls::ProcAmp::Get(LONG id, LONG* pValue, LONG* pFlags) {
    Property property{};
    const bool known = ProcAmpProperty(id, &property);
    return m_Owner->Get(known, property, pValue, pFlags);
}

STDMETHODIMP StandardControls::Camera::GetRange(LONG id, LONG* pMin, LONG* pMax, LONG* pStep, LONG* pDefault,
                                                LONG* pCapsFlags) {
    Property property{};
    const bool known = CameraProperty(id, &property);
    return m_Owner->GetRange(known, property, pMin, pMax, pStep, pDefault, pCapsFlags);
}

STDMETHODIMP StandardControls::Camera::Set(LONG id, LONG value, LONG flags) {
    Property property{};
    const bool known = CameraProperty(id, &property);
    return m_Owner->Set(known, property, value, flags);
}

STDMETHODIMP StandardControls::Camera::Get(LONG id, LONG* pValue, LONG* pFlags) {
    Property property{};
    const bool known = CameraProperty(id, &property);
    return m_Owner->Get(known, property, pValue, pFlags);
}

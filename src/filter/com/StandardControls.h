#pragma once
// The filter's IAMVideoProcAmp and IAMCameraControl, over the build's camera controls.
// Both interfaces act on the filter's identity: their IUnknown is the filter's.
#include <memory>

#include <windows.h>
#include <strmif.h>

#include "filter/engine/CameraControls.h"

class CUnknown;

class StandardControls {
public:
    // `owner` is the object whose outer unknown both interfaces answer for; it outlives them.
    explicit StandardControls(CUnknown* owner);
    ~StandardControls();
    StandardControls(const StandardControls&) = delete;
    StandardControls& operator=(const StandardControls&) = delete;

    IAMVideoProcAmp* VideoProcAmp() { return &m_ProcAmp; }
    IAMCameraControl* CameraControl() { return &m_CameraControl; }

private:
    template <class Interface>
    struct Forwarding : Interface {
        explicit Forwarding(StandardControls* owner) : m_Owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;
        StandardControls* m_Owner;
    };
    struct ProcAmp : Forwarding<IAMVideoProcAmp> {
        using Forwarding::Forwarding;
        STDMETHODIMP GetRange(LONG Property, LONG* pMin, LONG* pMax, LONG* pSteppingDelta, LONG* pDefault,
                              LONG* pCapsFlags) override;
        STDMETHODIMP Set(LONG Property, LONG lValue, LONG Flags) override;
        STDMETHODIMP Get(LONG Property, LONG* lValue, LONG* Flags) override;
    };
    struct Camera : Forwarding<IAMCameraControl> {
        using Forwarding::Forwarding;
        STDMETHODIMP GetRange(LONG Property, LONG* pMin, LONG* pMax, LONG* pSteppingDelta, LONG* pDefault,
                              LONG* pCapsFlags) override;
        STDMETHODIMP Set(LONG Property, LONG lValue, LONG Flags) override;
        STDMETHODIMP Get(LONG Property, LONG* lValue, LONG* Flags) override;
    };

    HRESULT GetRange(bool known, camera_controls::Property property, LONG* pMin, LONG* pMax, LONG* pStep,
                     LONG* pDefault, LONG* pCapsFlags);
    HRESULT Set(bool known, camera_controls::Property property, LONG value, LONG flags);
    HRESULT Get(bool known, camera_controls::Property property, LONG* pValue, LONG* pFlags);

    CUnknown* m_Owner;
    ProcAmp m_ProcAmp{this};
    Camera m_CameraControl{this};
    std::unique_ptr<camera_controls::CameraControls> m_Controls = MakeCameraControls();
};

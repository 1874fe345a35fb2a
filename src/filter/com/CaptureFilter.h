#pragma once
// The capture source filter: owns the camera engine and the two output pins that stream
// from it, and answers the filter-level interfaces.
// Before the kit's headers: <dshow.h> brings strsafe.h, which renames the wide printf
// functions that <string> needs.
#include <string>
#include <memory>
#include <vector>

#include <windows.h>
#include <strmif.h>
#include <ocidl.h>

#include "dshow/Filter.h"
#include "filter/engine/CameraEngine.h"
#include "filter/com/StandardControls.h"
#include "filter/sharpen/FrameSharpener.h"

class OutPushPin;

class CaptureFilter : public CSource {
public:
    // The class table's creation function.
    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    CaptureFilter(LPUNKNOWN outer, HRESULT* phr);
    ~CaptureFilter() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // The filter's own pins in creation order (also the order of CSource's array).
    int OwnPinCount() const { return static_cast<int>(m_Pins.size()); }
    OutPushPin* OwnPin(int index) const;
    CameraEngine* Camera() const { return m_Camera.get(); }
    // The one sharpening of each of the engine's frames, shared by the pins' streams.
    FrameSharpener& Sharpener() { return m_Sharpener; }

private:
    // An interface object whose IUnknown acts on the filter.
    template <class Interface>
    struct Forwarding : Interface {
        explicit Forwarding(CaptureFilter* owner) : m_Owner(owner) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            return m_Owner->GetOwner()->QueryInterface(riid, ppv);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return m_Owner->GetOwner()->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_Owner->GetOwner()->Release(); }
        CaptureFilter* m_Owner;
    };

    // Carries no methods; only the query for its identifier is answered.
    struct Marker : Forwarding<IUnknown> {
        using Forwarding::Forwarding;
    };
    struct Pages : Forwarding<ISpecifyPropertyPages> {
        using Forwarding::Forwarding;
        STDMETHODIMP GetPages(CAUUID* pPages) override;
    };
    struct MiscFlags : Forwarding<IAMFilterMiscFlags> {
        using Forwarding::Forwarding;
        STDMETHODIMP_(ULONG) GetMiscFlags() override;
    };
    // Accepts every notification and ignores it.
    struct OverlayNotify : Forwarding<IOverlayNotify> {
        using Forwarding::Forwarding;
        STDMETHODIMP OnPaletteChange(DWORD dwColors, const PALETTEENTRY* pPalette) override;
        STDMETHODIMP OnClipChange(const RECT* pSourceRect, const RECT* pDestinationRect,
                                  const RGNDATA* pRgnData) override;
        STDMETHODIMP OnColorKeyChange(const COLORKEY* pColorKey) override;
        STDMETHODIMP OnPositionChange(const RECT* pSourceRect, const RECT* pDestinationRect) override;
    };

    void CreatePin(LPCWSTR name, const GUID& category);

    // Destroyed in reverse: the camera before the pin list, after the pins (which the
    // destructor deletes first), the sharpening after both, and everything before CSource.
    Marker m_Marker{this};
    Pages m_Pages{this};
    MiscFlags m_MiscFlags{this};
    OverlayNotify m_OverlayNotify{this};
    FrameSharpener m_Sharpener;
    std::vector<std::unique_ptr<OutPushPin>> m_Pins;
    std::unique_ptr<CameraEngine> m_Camera = MakeCameraEngine();
    StandardControls m_StandardControls{this};  // holds a share of the camera of its own
};

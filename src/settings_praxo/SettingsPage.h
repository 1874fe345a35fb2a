#pragma once
// The camera-settings property page: the page's own operations (connect, activate,
// deactivate, apply, dirty marking) and the panel it creates inside itself, where
// every control acts on the camera at once.
//
// How the COM shell drives it:
//   OnConnect(pUnk)          query IConfigure; OnConnect(link or null); return the query's result
//                            (E_POINTER for a null pUnk, after OnConnect(nullptr)).
//   OnDisconnect             OnDisconnect().
//   page WM_INITDIALOG       create the panel (template 103) with a Win32Controls over it, then
//                            Activate(controls, panel window rect, page client rect); store the
//                            page in the panel's user data; send the panel WM_INITDIALOG, which
//                            calls Panel()->OnInitDialog(); move the panel to ScrollRect() and show it.
//   page WM_SIZE             Resize(page client rect); the scroll bar shown when it answers true;
//                            the panel moved to ScrollRect(). The frame sizes the page only after
//                            WM_INITDIALOG, so only then is the scrolling decided from the real size.
//   panel WM_NOTIFY          Panel()->OnNotify(idFrom, code)      (answer TRUE)
//   panel WM_COMMAND         Panel()->OnCommand(LOWORD, HIWORD)   (answer TRUE)
//   panel WM_VSCROLL         Panel()->OnVScroll(LOWORD, HIWORD)
//   OnDeactivate             OnDeactivate() before the window goes (the panel is dropped).
//   OnApplyChanges           OnApplyChanges().
//   dirty callback           set m_bDirty, and OnStatusChange(PROPPAGESTATUS_DIRTY) when there is a site.
#include <functional>
#include <memory>

#include "filter/CameraConfig.h"
#include "platform/Controls.h"
#include "settings_praxo/CameraPanel.h"
#include "settings_praxo/ConfigureLink.h"

namespace settings_praxo {

// Paint notifications this soon after activation come from the panel's first painting,
// not from the user.
constexpr uint32_t kDirtyGraceMs = 1000;

class SettingsPanel final : public CameraPanel {
public:
    SettingsPanel(platform::Controls& controls, CameraDevice& device, PanelClock& clock,
                  std::function<void()> setPageDirty, uint32_t activateTick, const platform::Rect& dialogRect,
                  const platform::Rect& scrollRect);

    // The panel's WM_INITDIALOG, once it knows its page.
    void OnInitDialog() { SetToDlg(); }
    // Fills the panel from the camera (the record is not consulted).
    void SetToDlg() override;
    void GetFromDlg(CameraConfig& config);
    void CameraFreshRange();
    void CameraEnableWindow();
    void OnVScroll(int request, int trackPosition);
    // The page has been sized anew: the panel shows this much of itself. The contents move
    // by an amount that depends on the visible height, so they go back to the top first.
    void SetScrollRect(const platform::Rect& scrollRect);

protected:
    void Load() override;
    void Default() override;
    void AfterCommand(int id) override;
    void CommandSeen(int id, int code) override;
    void SliderApplied() override;

private:
    std::function<void()> m_SetPageDirty;
    uint32_t m_ActivateTick;
    platform::Rect m_rcDlg;
    platform::Rect m_rcScroll;
    int m_ContentOffset = 0;  // how far the contents are moved, in pixels
};

class SettingsPage {
public:
    // markDirty: the shell's side of SetPageDirty (m_bDirty and the page site).
    SettingsPage(CameraDevice& device, PanelClock& clock, std::function<void()> markDirty);
    ~SettingsPage();
    SettingsPage(const SettingsPage&) = delete;
    SettingsPage& operator=(const SettingsPage&) = delete;

    // link: the connected object's IConfigure, null when it has none.
    void OnConnect(std::unique_ptr<ConfigureLink> link);
    void OnDisconnect();
    // The panel window exists; panelRect is its window rectangle, pageClient the page's
    // client rectangle. The panel is filled by its own WM_INITDIALOG.
    SettingsPanel& Activate(platform::Controls& panel, const platform::Rect& panelRect,
                            const platform::Rect& pageClient);
    // The frame has sized the page (activation, or a move later): what the panel shows
    // follows the page's real client area, scrolled back to the top first. True when the
    // panel is taller than that, so it needs its scroll bar.
    bool Resize(const platform::Rect& pageClient);
    bool NeedsScrolling() const { return m_Panel && m_rcDlg.Height() > m_rcScroll.Height(); }
    void OnDeactivate();
    void OnApplyChanges();
    void SetPageDirty();

    SettingsPanel* Panel() { return m_Panel.get(); }
    // Where the shell puts the panel: the page's client area less the frame's margins.
    const platform::Rect& ScrollRect() const { return m_rcScroll; }
    bool Connected() const { return m_Configure != nullptr; }

    CameraConfig m_Config;

private:
    CameraDevice& m_Device;
    PanelClock& m_Clock;
    std::function<void()> m_MarkDirty;
    std::unique_ptr<ConfigureLink> m_Configure;
    platform::Rect m_rcScroll;
    platform::Rect m_rcDlg;
    uint32_t m_dwActivateTick = 0;
    std::unique_ptr<SettingsPanel> m_Panel;
    // The team the radios showed when the panel went: a frame may apply a page it has
    // already left.
    int m_TeamAtDeactivation = 0;
};

}  // namespace settings_praxo

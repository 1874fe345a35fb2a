#pragma once
// The camera-settings property page: the page's own operations (connect, activate,
// deactivate, apply, dirty marking) and the panel it creates inside itself, where
// every control acts on the camera at once.
//
// The shared page object (filter/PropertyPage) drives it through SettingsPageLogic.
#include <functional>
#include <memory>

#include "filter/CameraConfig.h"
#include "filter/ConfigureLink.h"
#include "filter/SettingsPageLogic.h"
#include "platform/Controls.h"
#include "settings_praxo/CameraPanel.h"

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

class SettingsPage final : public SettingsPageLogic {
public:
    // markDirty: the shell's side of SetPageDirty (m_bDirty and the page site).
    SettingsPage(CameraDevice& device, PanelClock& clock, std::function<void()> markDirty);
    ~SettingsPage() override;
    SettingsPage(const SettingsPage&) = delete;
    SettingsPage& operator=(const SettingsPage&) = delete;

    // link: the connected object's IConfigure, null when it has none.
    void OnConnect(std::unique_ptr<ConfigureLink> link) override;
    void OnDisconnect() override;
    // The panel window exists; panelRect is its window rectangle, pageClient the page's
    // client rectangle. The panel is filled by its own WM_INITDIALOG.
    void Activate(platform::Controls& panel, const platform::Rect& panelRect,
                  const platform::Rect& pageClient) override;
    void OnInitDialog() override;
    void OnVScroll(int request, int trackPosition) override;
    // The frame has sized the page (activation, or a move later): what the panel shows
    // follows the page's real client area, scrolled back to the top first. True when the
    // panel is taller than that, so it needs its scroll bar.
    bool Resize(const platform::Rect& pageClient) override;
    bool NeedsScrolling() const { return m_Panel && m_rcDlg.Height() > m_rcScroll.Height(); }
    void OnDeactivate() override;
    void OnApplyChanges() override;
    void SetPageDirty();

    SettingsPanel* Panel() override { return m_Panel.get(); }
    // Where the shell puts the panel: the page's client area less the frame's margins.
    const platform::Rect& ScrollRect() const override { return m_rcScroll; }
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

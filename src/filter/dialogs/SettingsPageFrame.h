#pragma once
// The settings page's own operations, shared by both builds: connecting to the pin's
// IConfigure, activation with its grace period, the vertical scrolling of the panel,
// deactivation, Apply and dirty marking. What the panel shows and does is the build's
// own SettingsPanelLogic, made by the frame at each activation.
#include <cstdint>
#include <functional>
#include <memory>

#include "filter/engine/CameraConfig.h"
#include "filter/engine/ConfigureLink.h"
#include "filter/dialogs/PanelClock.h"
#include "filter/dialogs/SettingsPageLogic.h"
#include "platform/Controls.h"

// Paint notifications this soon after activation come from the panel's first painting,
// not from the user.
constexpr uint32_t kDirtyGraceMs = 1000;

// How a panel tells its page that the user changed something.
class PageDirtying {
public:
    virtual ~PageDirtying() = default;
    // Every command the panel receives.
    virtual void SetPageDirty() = 0;
    // A slider the panel applied: dirty only once the grace after activation has passed.
    virtual void SliderApplied() = 0;
};

// One build's panel inside the page.
class SettingsPanelLogic {
public:
    virtual ~SettingsPanelLogic() = default;
    // Where the panel's WM_NOTIFY and WM_COMMAND go.
    virtual platform::ControlEvents& Events() = 0;
    // The panel's WM_INITDIALOG, once it knows its page: fills it (the page's record is
    // what the build's SetToDlg is given).
    virtual void OnInitDialog() = 0;
    virtual void GetFromDlg(CameraConfig& config) = 0;
    // The first team radio checked, in the order A..D; 0 when none is.
    virtual int TeamIndex() const = 0;
};

class SettingsPageFrame : public SettingsPageLogic, public PageDirtying {
public:
    // Makes the build's panel over the panel window's controls; `record` is the page's
    // m_Config, which lives as long as the page.
    using PanelMaker = std::function<std::unique_ptr<SettingsPanelLogic>(platform::Controls& controls,
                                                                         CameraConfig& record, PageDirtying& dirtying)>;
    // saveTeam: the build's CameraDevice::SaveTeam. markDirty: the shell's side of
    // SetPageDirty (m_bDirty and the page site).
    SettingsPageFrame(PanelClock& clock, std::function<void(int team)> saveTeam, PanelMaker makePanel,
                      std::function<void()> markDirty);
    ~SettingsPageFrame() override;
    SettingsPageFrame(const SettingsPageFrame&) = delete;
    SettingsPageFrame& operator=(const SettingsPageFrame&) = delete;

    void OnConnect(std::unique_ptr<ConfigureLink> link) override;
    void OnDisconnect() override;
    void Activate(platform::Controls& panel, const platform::Rect& panelRect,
                  const platform::Rect& pageClient) override;
    void OnInitDialog() override;
    platform::ControlEvents* Panel() override;
    void OnVScroll(int request, int trackPosition) override;
    // The frame has sized the page (activation, or a move later): what the panel shows
    // follows the page's real client area, scrolled back to the top first.
    bool Resize(const platform::Rect& pageClient) override;
    const platform::Rect& ScrollRect() const override { return m_rcScroll; }
    void OnDeactivate() override;
    void OnApplyChanges() override;

    void SetPageDirty() override;
    bool NeedsScrolling() const { return m_Panel && m_rcDlg.Height() > m_rcScroll.Height(); }
    bool Connected() const { return m_Configure != nullptr; }
    // The build's panel while the page is active.
    SettingsPanelLogic* PanelLogic() const { return m_Panel.get(); }

    CameraConfig m_Config;

    void SliderApplied() override;

private:

    PanelClock& m_Clock;
    std::function<void(int)> m_SaveTeam;
    PanelMaker m_MakePanel;
    std::function<void()> m_MarkDirty;
    std::unique_ptr<ConfigureLink> m_Configure;
    platform::Controls* m_Controls = nullptr;  // the panel window's, while there is a panel
    platform::Rect m_rcScroll;
    platform::Rect m_rcDlg;
    uint32_t m_dwActivateTick = 0;
    int m_ContentOffset = 0;  // how far the panel's contents are moved, in pixels
    std::unique_ptr<SettingsPanelLogic> m_Panel;
    // The team the radios showed when the panel went: a frame may apply a page it has
    // already left.
    int m_TeamAtDeactivation = 0;
};

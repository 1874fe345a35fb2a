#pragma once
// The camera-settings property page: the page's own operations (connect, activate,
// deactivate, apply, dirty marking) and the panel it creates inside itself, where
// every control acts on the camera at once.
//
// The shared page object (filter/PropertyPage) drives it through the shared frame.
#include <functional>
#include <memory>

#include "filter/engine/CameraConfig.h"
#include "filter/engine/ConfigureLink.h"
#include "filter/dialogs/SettingsPageFrame.h"
#include "platform/Controls.h"
#include "settings_praxo/CameraPanel.h"

namespace settings_praxo {

class SettingsPanel final : public CameraPanel, public SettingsPanelLogic {
public:
    SettingsPanel(platform::Controls& controls, CameraDevice& device, PanelClock& clock, PageDirtying& dirtying);

    platform::ControlEvents& Events() override { return *this; }
    // The panel's WM_INITDIALOG, once it knows its page.
    void OnInitDialog() override { SetToDlg(); }
    // Fills the panel from the camera (the record is not consulted).
    void SetToDlg() override;
    void GetFromDlg(CameraConfig& config) override;
    int TeamIndex() const override { return CameraPanel::TeamIndex(); }
    void CameraFreshRange();
    void CameraEnableWindow();

protected:
    void Load() override;
    void Default() override;
    void AfterCommand(int id) override;
    void CommandSeen(int id, int code) override;
    void SliderApplied() override;

private:
    PageDirtying& m_Dirtying;
};

// The page over this build's adapter and panel.
class SettingsPage final : public SettingsPageFrame {
public:
    // markDirty: the shell's side of SetPageDirty (m_bDirty and the page site).
    SettingsPage(CameraDevice& device, PanelClock& clock, std::function<void()> markDirty);

    SettingsPanel* Panel() override { return static_cast<SettingsPanel*>(PanelLogic()); }
};

}  // namespace settings_praxo

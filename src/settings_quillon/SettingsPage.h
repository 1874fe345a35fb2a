#pragma once
// The legacy build's settings panel inside the shared settings page: filled from the
// page's record and the camera, every control acting on the camera at once, commands
// and (after the grace period) sliders marking the page dirty.
#include <functional>
#include <memory>

#include "filter/engine/CameraConfig.h"
#include "filter/dialogs/SettingsPageFrame.h"
#include "settings_quillon/QuillonPanel.h"

namespace settings_quillon {

class SettingsPanel final : public QuillonPanel, public SettingsPanelLogic {
public:
    // record: the page's m_Config, which "Default" changes and fills the panel from.
    SettingsPanel(platform::Controls& controls, CameraDevice& device, PanelClock& clock, CameraConfig& record,
                  PageDirtying& dirtying);

    platform::ControlEvents& Events() override { return *this; }
    void OnInitDialog() override { SetToDlg(m_Record); }
    // The fifteen steps, in order.
    void SetToDlg(const CameraConfig& r);
    void GetFromDlg(CameraConfig& config) override;
    int TeamIndex() const override { return QuillonPanel::TeamIndex(); }

protected:
    void SliderApplied() override;
    void CommandSeen(int id) override;
    void Command(int id) override;

private:
    void Default();

    CameraConfig& m_Record;
    PageDirtying& m_Dirtying;
};

class SettingsPage final : public SettingsPageFrame {
public:
    // markDirty: the shell's side of SetPageDirty (m_bDirty and the page site).
    SettingsPage(CameraDevice& device, PanelClock& clock, std::function<void()> markDirty);

    SettingsPanel* Panel() override { return static_cast<SettingsPanel*>(PanelLogic()); }
};

}  // namespace settings_quillon

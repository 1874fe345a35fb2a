/*
 * Moves settings between a CameraConfig record, the panel's controls and the camera. Opening the
 * panel and "Default" both run SetToDlg, which fills the controls in a fixed order; GetFromDlg
 * goes the other way, but takes exposure and team from the device. Events arrive through
 * QuillonPanel, whose hooks are overridden here to mark the page dirty. SettingsPage gives its
 * frame the callbacks that save a team and create the panel.
 */
#include "settings_quillon/SettingsPage.h"

#include <utility>

#include "backend_quillon/CameraDevice.h"
#include "filter/engine/ExposureScale.h"
#include "settings_quillon/SettingsIds.h"

namespace settings_quillon {

SettingsPanel::SettingsPanel(platform::Controls& controls, CameraDevice& device, PanelClock& clock,
                             CameraConfig& record, PageDirtying& dirtying)
    : QuillonPanel(controls, device, clock), m_Record(record), m_Dirtying(dirtying) {}

void SettingsPanel::SliderApplied() { m_Dirtying.SliderApplied(); }

void SettingsPanel::CommandSeen(int) { m_Dirtying.SetPageDirty(); }

void SettingsPanel::Command(int id) {
    if (id == IDQ_DEFAULT)
        Default();
    else
        QuillonPanel::Command(id);
}

void SettingsPanel::SetToDlg(const CameraConfig& r) {
    platform::Controls& c = m_Controls;
    CameraDevice& d = m_Device;
    const bool autoExposure = r.m_AutoExposure != 0;
    FillExposureControls(r);

    // The range goes before the position, since a trackbar keeps its position inside its range:
    // with an old range of 0 to 100, a value of 150 placed first would end at 100.
    SetRangeFromCamera(IDQ_GAMMA);
    PlaceSlider(IDQ_GAMMA, r.m_Gamma);
    SetRangeFromCamera(IDQ_CONTRAST);
    PlaceSlider(IDQ_CONTRAST, r.m_Contrast);

    PlaceBlackLevel(r.m_BlackLevel);

    // The 300-class runs its first resolution at the "Normal" clock only.
    if (Model().modelClass == models::ModelClass::Class300) {
        // At any other resolution this step only enables "High"; the radio itself is chosen by the
        // ShowSpeedOfRecord call after the team radios.
        if (d.GetResolution() != 0) {
            c.Enable(IDQ_SPEED_HIGH, true);
        } else {
            c.Enable(IDQ_SPEED_HIGH, false);
            d.SetPixelclock(Speeds().normal);
            c.CheckRadioButton(IDQ_SPEED_NORMAL, IDQ_SPEED_HIGH, IDQ_SPEED_NORMAL);
        }
    } else {
        ShowSpeedOfRecord(r.m_Speed);
    }

    ShowFlip(d.GetFlip());

    // The feature is probed by resuming the device, so every fill really issues that call; only
    // the kNoFeature answer disables the button.
    c.Enable(IDQ_RESTART, d.ResumeDevice() != kNoFeature);

    unsigned char flatField = 0;
    d.GetFlatfieldState(&flatField);
    c.SetCheck(IDQ_FLAT_FIELD, flatField != 0);

    CheckTeam(d.GetTeamIndex());
    // The team radios' range holds "AE Enable" and the frame-speed radios: set them again.
    c.SetCheck(IDQ_AE_ENABLE, autoExposure);
    ShowSpeedOfRecord(r.m_Speed);
    c.SetCheck(IDQ_AE_ENABLE, autoExposure);

    unsigned char mono = 0;
    // Without a monochrome switch the fill ends here, so steps that such a camera needs too must
    // stay above this test.
    if (d.GetMonochrome(&mono) == kNoFeature) {
        EnableColourControls(false);
        return;
    }
    EnableColourControls(true);
    c.SetCheck(IDQ_MONO, mono != 0);
    SetRangeFromCamera(IDQ_RED_GAIN);
    PlaceSlider(IDQ_RED_GAIN, r.m_RGain);
    PlaceSlider(IDQ_GREEN_GAIN, r.m_GGain);
    PlaceSlider(IDQ_BLUE_GAIN, r.m_BGain);
    SetRangeFromCamera(IDQ_SATURATION);
    PlaceSlider(IDQ_SATURATION, r.m_Saturation);

    const bool locks = Product().locksWhiteBalance;
    c.Enable(IDQ_LOCK_WHITE_BALANCE, locks);
    c.Enable(IDQ_WHITE_BALANCE, !locks);
    int state = 0;
    // State 1 means unlocked and disables the gain sliders; any other value, including the initial
    // 0 if the query writes nothing, counts as locked. This has to follow
    // EnableColourControls(true), which would enable the sliders again.
    d.GetWhiteBalanceState(&state, d.Name());
    const bool locked = state != 1;
    c.SetCheck(IDQ_LOCK_WHITE_BALANCE, locked);
    EnableAll({IDQ_RED_GAIN, IDQ_GREEN_GAIN, IDQ_BLUE_GAIN}, locked);
}

void SettingsPanel::GetFromDlg(CameraConfig& config) {
    const platform::Controls& c = m_Controls;
    config.m_AutoExposure = c.IsChecked(IDQ_AE_ENABLE) ? 1 : 0;
    config.m_Target = c.GetPos(IDQ_TARGET);
    config.m_Gain = static_cast<uint16_t>(c.GetPos(IDQ_GAIN));
    // The slider's position counts steps from the range's minimum, not milliseconds, so the
    // exposure is read from the device.
    config.m_Exposure = TruncateToInt(m_Device.GetExposure());
    config.m_Gamma = c.GetPos(IDQ_GAMMA);
    config.m_Contrast = c.GetPos(IDQ_CONTRAST);
    config.m_BlackLevel = c.GetPos(IDQ_BLACK_LEVEL);
    config.m_Speed = c.IsChecked(IDQ_SPEED_NORMAL) ? 1 : 0;
    config.m_VFlip = c.IsChecked(IDQ_VFLIP) ? 1 : 0;
    config.m_HFlip = c.IsChecked(IDQ_HFLIP) ? 1 : 0;
    config.m_RGain = c.GetPos(IDQ_RED_GAIN);
    config.m_GGain = c.GetPos(IDQ_GREEN_GAIN);
    config.m_BGain = c.GetPos(IDQ_BLUE_GAIN);
    config.m_Saturation = c.GetPos(IDQ_SATURATION);
    config.m_Mono = c.IsChecked(IDQ_MONO) ? 1 : 0;
    config.m_Team = m_Device.GetTeamIndex();
}

// The record takes the defaults and the panel is filled from it; the sliders placed
// there apply their values to the camera when they paint.
void SettingsPanel::Default() {
    CameraDevice& d = m_Device;
    CameraConfig& r = m_Record;
    r.m_AutoExposure = 1;
    r.m_Target = 100;
    d.SetAETarget(100);
    d.SetAutoExposure(1);

    r.m_Exposure = 40;
    r.m_Contrast = 128;
    r.m_Gamma = 100;
    r.m_Speed = 1;

    // Channel gains and black level are not reset: SetToDlg places them again from the values the
    // record already holds.
    const models::ProductDefaults defaults = Product().defaults;
    r.m_Target = defaults.target;
    r.m_Gain = static_cast<uint16_t>(defaults.gain);
    r.m_Contrast = defaults.contrast;
    r.m_Saturation = defaults.saturation;
    r.m_Gamma = defaults.gamma;
    r.m_AutoExposure = 1;
    r.m_Speed = 1;
    d.SetAETarget(defaults.target);
    d.SetAutoExposure(1);

    SetToDlg(r);
}

SettingsPage::SettingsPage(CameraDevice& device, PanelClock& clock, std::function<void()> markDirty)
    : SettingsPageFrame(
          clock, [&device](int team) { device.SaveTeam(team); },
          [&device, &clock](platform::Controls& controls, CameraConfig& record, PageDirtying& dirtying) {
              // SettingsPage::Panel() casts the frame's logic to SettingsPanel without a check, so
              // this factory must create exactly that type. The lambdas hold device and clock by
              // reference; both must outlive them.
              return std::unique_ptr<SettingsPanelLogic>(
                  std::make_unique<SettingsPanel>(controls, device, clock, record, dirtying));
          },
          std::move(markDirty)) {}

}  // namespace settings_quillon

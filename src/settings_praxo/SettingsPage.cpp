/*
 * Connects the settings panel's controls with the camera adapter and the configuration record.
 * SetToDlg refreshes ranges and capability flags, derives from them what is enabled or visible,
 * and only then places values. Load and Default push a stored team or the defaults to the camera
 * and the controls together, while GetFromDlg collects the record. Commands mark the page dirty,
 * and those that can change availability run the enabling step again. SettingsPage supplies the
 * surrounding frame with the team-saving call and the panel factory.
 */
#include "settings_praxo/SettingsPage.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "backend_praxo/CameraDevice.h"
#include "platform/Debug.h"
#include "filter/engine/ExposureScale.h"
#include "settings_praxo/SettingsIds.h"

namespace settings_praxo {

SettingsPanel::SettingsPanel(platform::Controls& controls, CameraDevice& device, PanelClock& clock,
                             PageDirtying& dirtying)
    : CameraPanel(controls, device, clock, kSettingsPanelProfile), m_Dirtying(dirtying) {}

// The id and the notification code are ignored: whichever command is reported here, the page
// becomes dirty.
void SettingsPanel::CommandSeen(int, int) { m_Dirtying.SetPageDirty(); }

void SettingsPanel::SliderApplied() { m_Dirtying.SliderApplied(); }

void SettingsPanel::AfterCommand(int id) {
    // These commands can change auto exposure or white balance, on which the enabled state of
    // other controls depends. Load and Default do not update that state themselves and rely on
    // this call.
    if (id == IDC_AE_ENABLE || id == IDC_TEAM_LOAD || id == IDC_DEFAULT || id == IDC_WB_AUTO) CameraEnableWindow();
}

void SettingsPanel::SetToDlg() {
    platform::DebugOutput("PropertyPage::SetToDlg");
    CameraDevice& d = m_Device;
    platform::Controls& c = m_Controls;
    // The order matters: CameraEnableWindow reads the flags refreshed here, and the sliders need
    // their ranges before they are given positions.
    CameraFreshRange();
    CameraEnableWindow();

    // Only an exact 1 ticks these boxes, so any other reading shows as off. Automatic white
    // balance is the exception, being state 2.
    c.SetCheck(IDC_MONOCHROME, d.GetMonochrome() == 1);
    c.SetCheck(IDC_HFLIP, d.GetHFlip() == 1);
    c.SetCheck(IDC_VFLIP, d.GetVFlip() == 1);
    c.SetCheck(IDC_WB_AUTO, d.GetWhiteBalanceState() == 2);

    ShowSpeed(d.GetPixelclock());

    int gain = d.GetAnaloggain();
    if (GainIsSlider())
        PlaceSlider(IDC_GAIN, gain);
    else
        ShowGainMode(gain);

    PlaceSlider(IDC_GAMMA, d.GetGamma());
    PlaceSlider(IDC_CONTRAST, d.GetContrast());
    PlaceSlider(IDC_BLACK_LEVEL, d.GetBlacklevel());
    PlaceSlider(IDC_TARGET, d.GetAETarget());
    PlaceExposure(d.GetExposure());

    d.GetChannelGain();
    PlaceChannelGainsFromCamera();

    PlaceSlider(IDC_SATURATION, d.GetSaturation());
    PlaceSlider(IDC_SHARPNESS, d.GetSharpness());

    c.SetCheck(IDC_AE_ENABLE, d.GetAutoExposure() == 1);
    // Starts as true, so the box stays clear if LoadSetRes leaves the variable untouched. The box
    // shows the inverse: false ticks it.
    bool setRes = true;
    d.LoadSetRes(&setRes);
    c.SetCheck(IDC_NOT_SET_RESOLUTION, !setRes);
}

// Ranges are set even for features the camera lacks; CameraEnableWindow disables those controls
// afterwards. Current values are not placed here.
void SettingsPanel::CameraFreshRange() {
    platform::DebugOutput("PropertyPage::CameraFreshRange");
    CameraDevice& d = m_Device;
    d.GetPixelclockCount();

    SetExposureRange();

    d.GetAnaloggainRange();
    SetRange(IDC_GAIN, d.m_GainRange);
    d.GetAETargetRange();
    SetRange(IDC_TARGET, d.m_AETargetRange);
    d.GetGammaRange();
    SetRange(IDC_GAMMA, d.m_GammaRange);
    d.GetContrastRange();
    SetRange(IDC_CONTRAST, d.m_ContrastRange);
    d.GetBlacklevelRange();
    SetRange(IDC_BLACK_LEVEL, d.m_BlacklevelRange);
    d.GetSharpnessRange();
    SetRange(IDC_SHARPNESS, d.m_SharpnessRange);
    d.GetSaturationRange();
    SetRange(IDC_SATURATION, d.m_SaturationRange);

    d.GetChannelGainRange();
    SetChannelGainRanges();

    // These three have no slider range to set; they refresh the capability flags that
    // CameraEnableWindow tests.
    d.QueryWhiteBalance();
    d.QueryMonochrome();
    d.QueryFlatfield();
}

// Can be run again after any change, since it works from the stored flags and from fresh reads of
// auto exposure, flat field and white balance state. It queries no ranges.
void SettingsPanel::CameraEnableWindow() {
    platform::DebugOutput("PropertyPage::CameraEnableWindow");
    CameraDevice& d = m_Device;
    platform::Controls& c = m_Controls;

    EnableAll({IDC_SPEED_FIRST, IDC_SPEED_SECOND}, d.m_HighNormalSpeed != 0);
    // Names run opposite to the buttons: index 0 labels the second button and index 1 the first.
    // With only the mains-frequency kind, the names are set but the buttons stay disabled.
    if (d.m_HighNormalSpeed || d.m_MainsFrequencySpeed) {
        // Each name lives in the adapter's slot only until the next query.
        c.SetText(IDC_SPEED_SECOND, d.GetPixelclockName(0));
        c.SetText(IDC_SPEED_FIRST, d.GetPixelclockName(1));
    }

    // Any non-zero reading counts as on and locks the whole manual exposure group.
    bool autoExposure = d.GetAutoExposure() != 0;
    EnableAll({IDC_EXPOSURE_MIN, IDC_EXPOSURE_SEC, IDC_EXPOSURE_MS, IDC_EXPOSURE_US, IDC_UNIT_MIN, IDC_UNIT_SEC,
               IDC_UNIT_MS, IDC_UNIT_US, IDC_EXPOSURE_SET, IDC_TIME_CAPTION, IDC_EXPOSURE},
              !autoExposure);

    // The gain slider group and the three mode buttons are never shown together. As a slider, gain
    // is also locked while auto exposure is on.
    for (int id : {IDC_GAIN, IDC_GAIN_VALUE, IDC_GAIN_CAPTION}) {
        c.Show(id, !d.m_GainIsMode);
        if (!d.m_GainIsMode) c.Enable(id, !autoExposure);
    }
    for (int id : {IDC_GAIN_HIGH, IDC_GAIN_LOW, IDC_GAIN_HDR}) c.Show(id, d.m_GainIsMode != 0);

    c.Enable(IDC_AE_ENABLE, d.m_HasAutoExposure != 0);
    // The reverse of the exposure group: a target is only adjustable while auto exposure is on.
    EnableAll({IDC_TARGET_CAPTION, IDC_TARGET, IDC_TARGET_VALUE}, autoExposure && d.m_HasAETarget);
    EnableAll({IDC_GAMMA, IDC_GAMMA_VALUE, IDC_GAMMA_CAPTION}, d.m_HasGamma != 0);
    EnableAll({IDC_CONTRAST, IDC_CONTRAST_CAPTION, IDC_CONTRAST_VALUE}, d.m_HasContrast != 0);
    EnableAll({IDC_BLACK_LEVEL_CAPTION, IDC_BLACK_LEVEL, IDC_BLACK_LEVEL_VALUE}, d.m_HasBlacklevel != 0);
    c.Enable(IDC_FLAT_FIELD_CALC, d.m_HasFlatfield != 0);
    // The state is read only if the feature exists, and only state 1 makes the correction box
    // available.
    c.Enable(IDC_FLAT_FIELD, d.m_HasFlatfield && d.GetFlatfieldState() == 1);

    // One-push takes precedence if both flags are set. With neither, both controls are disabled
    // but their visibility is left as it was.
    if (d.m_HasOnePushWhiteBalanceOnly) {
        c.Show(IDC_WB_ONE_PUSH, true);
        c.Show(IDC_WB_AUTO, false);
    } else if (d.m_HasAutoWhiteBalance) {
        c.Show(IDC_WB_ONE_PUSH, false);
        c.Show(IDC_WB_AUTO, true);
    } else {
        c.Enable(IDC_WB_ONE_PUSH, false);
        c.Enable(IDC_WB_AUTO, false);
    }

    EnableAll({IDC_SATURATION, IDC_SATURATION_VALUE, IDC_SATURATION_CAPTION}, d.m_HasSaturation != 0);
    // In state 2 the camera balances the channels itself, so manual gains are locked.
    bool channels = d.m_HasChannelGain && d.GetWhiteBalanceState() != 2;
    EnableAll({IDC_RED_GAIN, IDC_RED_VALUE, IDC_RED_CAPTION, IDC_GREEN_GAIN, IDC_GREEN_VALUE, IDC_GREEN_CAPTION,
               IDC_BLUE_GAIN, IDC_BLUE_VALUE, IDC_BLUE_CAPTION},
              channels);
    EnableAll({IDC_SHARPNESS, IDC_SHARPNESS_CAPTION, IDC_SHARPNESS_VALUE}, d.m_HasSharpness != 0);
    c.Enable(IDC_MONOCHROME, d.m_HasMonochrome != 0);
}

// Most values come from the controls, but exposure and team come from the adapter.
void SettingsPanel::GetFromDlg(CameraConfig& config) {
    platform::DebugOutput("PropertyPage::GetFromDlg");
    platform::Controls& c = m_Controls;
    config.m_AutoExposure = c.IsChecked(IDC_AE_ENABLE) ? 1 : 0;
    config.m_Target = c.GetPos(IDC_TARGET);
    // The record keeps 16 bits, so a position of 65536 would be stored as 0.
    config.m_Gain = static_cast<uint16_t>(c.GetPos(IDC_GAIN));
    // Whole units only: an exposure of 33.7 is recorded as 33.
    config.m_Exposure = TruncateToInt(m_Device.GetExposure());
    config.m_Gamma = c.GetPos(IDC_GAMMA);
    config.m_Contrast = c.GetPos(IDC_CONTRAST);
    config.m_BlackLevel = c.GetPos(IDC_BLACK_LEVEL);
    // The first button is recorded as 1, the same index Default pairs it with.
    config.m_Speed = c.IsChecked(IDC_SPEED_FIRST) ? 1 : 0;
    config.m_VFlip = c.IsChecked(IDC_VFLIP) ? 1 : 0;
    config.m_HFlip = c.IsChecked(IDC_HFLIP) ? 1 : 0;
    config.m_RGain = c.GetPos(IDC_RED_GAIN);
    config.m_GGain = c.GetPos(IDC_GREEN_GAIN);
    config.m_BGain = c.GetPos(IDC_BLUE_GAIN);
    config.m_Saturation = c.GetPos(IDC_SATURATION);
    // The pin's dialog has a "Mono" box under this id; the panel does not, so this reads 0.
    config.m_Mono = c.IsChecked(IDC_PIN_MONO) ? 1 : 0;
    config.m_Team = m_Device.GetTeamIndex();
}

void SettingsPanel::Load() {
    CameraDevice& d = m_Device;
    platform::Controls& c = m_Controls;
    LoadCheckedTeam();
    ShowSpeed(d.GetPixelclock());

    // Exposure, gain and channel gains are captured before auto exposure is written and before the
    // pause. The values restored below are therefore the loaded ones, not ones that auto exposure
    // has moved in the meantime.
    double e = d.GetExposure();
    int gain = d.GetAnaloggain();
    d.GetChannelGain();
    int red = TruncateToInt(d.m_ChannelGain[0]);
    int green = TruncateToInt(d.m_ChannelGain[1]);
    int blue = TruncateToInt(d.m_ChannelGain[2]);
    int autoExposure = d.GetAutoExposure();
    d.SetAutoExposure(autoExposure);
    c.SetCheck(IDC_AE_ENABLE, autoExposure == 1);

    // Gives the camera time to react to the auto exposure write before exposure and gain are sent.
    m_Clock.Sleep(kAutoExposureSettleMs);

    // One below first, so the camera takes the value even when it already holds it.
    WriteExposureFields(e);
    PlaceExposure(e);
    d.SetExposure(static_cast<float>(e - 1));
    d.SetExposure(static_cast<float>(e));

    if (GainIsSlider()) {
        PlaceSlider(IDC_GAIN, gain);
        // The same nudge as for exposure: a gain of 200 goes out as 199 and then, after the
        // branches, as 200. The mode branch skips it, because one less would be a different mode
        // rather than a nearby level.
        d.SetAnaloggain(gain - 1);
    } else {
        gain = d.GetAnaloggain();
        ShowGainMode(gain);
    }
    d.SetAnaloggain(gain);

    PlaceSlider(IDC_TARGET, d.GetAETarget());
    PlaceSlider(IDC_GAMMA, d.GetGamma());
    PlaceSlider(IDC_CONTRAST, d.GetContrast());

    int h = d.GetHFlip();
    c.SetCheck(IDC_HFLIP, h == 1);
    d.SetHFlip(h);
    int v = d.GetVFlip();
    c.SetCheck(IDC_VFLIP, v == 1);
    d.SetVFlip(v);

    PlaceSlider(IDC_BLACK_LEVEL, d.GetBlacklevel());
    PlaceSlider(IDC_SHARPNESS, d.GetSharpness());

    int w = d.GetWhiteBalanceState();
    if (d.m_HasAutoWhiteBalance) {
        d.SetWhiteBalanceState(w);
        c.SetCheck(IDC_WB_AUTO, w == 2);
    }

    // Uses the gains captured at the top, again sent one lower first: 128 on each channel goes out
    // as 127 and then 128.
    PlaceChannelGains(red, green, blue);
    d.SetChannelGain(red - 1, green - 1, blue - 1);
    d.SetChannelGain(red, green, blue);

    PlaceSlider(IDC_SATURATION, d.GetSaturation());

    int mono = d.GetMonochrome();
    c.SetCheck(IDC_MONOCHROME, mono == 1);
    d.SetMonochrome(mono);
}

// The target, gamma, contrast, black level, sharpness and saturation reach the camera
// through their sliders' paint notifications.
void SettingsPanel::Default() {
    CameraDevice& d = m_Device;
    platform::Controls& c = m_Controls;
    if (d.GetPixelclockCount() > 1) {
        // The second button stands for pixel clock index 0, matching the order in which
        // CameraEnableWindow assigns the names.
        c.CheckRadioButton(IDC_SPEED_FIRST, IDC_SPEED_SECOND, IDC_SPEED_SECOND);
        d.SetPixelclock(0);
    }
    if (d.m_HasAutoExposure) {
        c.SetCheck(IDC_AE_ENABLE, true);
        d.SetAutoExposure(1);
    } else {
        // Without auto exposure, the default comes from the range; the fields then show what the
        // camera reports back.
        double exposure = d.m_ExposureRange.defaultValue;
        PlaceExposure(exposure);
        d.SetExposure(static_cast<float>(exposure));
        WriteExposureFields(d.GetExposure());
    }

    m_Clock.Sleep(kAutoExposureSettleMs);

    // Gain is sent explicitly in both branches, after the pause, so the auto exposure change has
    // had time to take effect.
    if (d.m_GainIsMode) {
        d.SetAnaloggain(0);
        ShowGainMode(0);
    } else {
        int gain = TruncateToInt(d.m_GainRange.defaultValue);
        PlaceSlider(IDC_GAIN, gain);
        d.SetAnaloggain(gain);
    }

    PlaceSlider(IDC_TARGET, TruncateToInt(d.m_AETargetRange.defaultValue));
    PlaceSlider(IDC_GAMMA, TruncateToInt(d.m_GammaRange.defaultValue));
    PlaceSlider(IDC_CONTRAST, TruncateToInt(d.m_ContrastRange.defaultValue));

    d.SetHFlip(0);
    c.SetCheck(IDC_HFLIP, false);
    d.SetVFlip(0);
    c.SetCheck(IDC_VFLIP, false);

    PlaceSlider(IDC_BLACK_LEVEL, TruncateToInt(d.m_BlacklevelRange.defaultValue));

    d.SetFlatfieldState(0);
    c.SetCheck(IDC_FLAT_FIELD, false);
    c.SetText(IDC_FLAT_FIELD_RESULT, " ");

    PlaceSlider(IDC_SHARPNESS, TruncateToInt(d.m_SharpnessRange.defaultValue));

    // Automatic balance is preferred, a one-push run is the fallback, and a camera with neither
    // keeps its balance.
    if (d.m_HasAutoWhiteBalance) {
        c.SetCheck(IDC_WB_AUTO, true);
        d.SetWhiteBalanceState(2);
    } else if (d.m_HasOnePushWhiteBalanceOnly) {
        WaitForOnePushWhiteBalance();
    }

    // Read after the balance step, so the sliders show the gains it produced.
    d.GetChannelGain();
    PlaceChannelGainsFromCamera();

    PlaceSlider(IDC_SATURATION, TruncateToInt(d.m_SaturationRange.defaultValue));

    d.SetMonochrome(0);
    c.SetCheck(IDC_MONOCHROME, false);
}

// ---- The page ----

SettingsPage::SettingsPage(CameraDevice& device, PanelClock& clock, std::function<void()> markDirty)
    : SettingsPageFrame(
          clock, [&device](int team) { device.SaveTeam(team); },
          [&device, &clock](platform::Controls& controls, CameraConfig&,
                            PageDirtying& dirtying) -> std::unique_ptr<SettingsPanelLogic> {
              // Runs for each panel the frame creates. The lambda holds the device and clock by
              // reference, so both must outlive the page.
              return std::make_unique<SettingsPanel>(controls, device, clock, dirtying);
          },
          std::move(markDirty)) {}

}  // namespace settings_praxo

/*
 * Moves settings between the camera adapter and the pin dialog's controls. SetToDlg queries each
 * range or capability, which the adapter keeps in its own members, then enables the matching
 * controls and places their values. Load and Default reuse those stored ranges without querying
 * them again, so a fill has to come first. SetToDlgBeforeHandle runs the same fill with no real
 * controls behind it. AfterCommand only adjusts which controls are enabled once a command has been
 * handled.
 */
#include "settings_praxo/PinDialog.h"

#include "backend_praxo/CameraDevice.h"
#include "platform/Debug.h"
#include "filter/engine/ExposureScale.h"
#include "settings_praxo/SettingsIds.h"

namespace settings_praxo {

PinDialog::PinDialog(platform::Controls& controls, CameraDevice& device, PanelClock& clock)
    : CameraPanel(controls, device, clock, kPinDialogProfile) {}

// Runs the whole fill on a second PinDialog that shares this one's device and clock but has
// NullControls, so what the queries store in the adapter remains for later. It is not purely a
// read: when gain is a mode, the fill also writes the gain back to the camera.
void PinDialog::SetToDlgBeforeHandle() {
    platform::NullControls none;
    PinDialog unseen(none, m_Device, m_Clock);
    unseen.SetToDlg();
}

// Within each block the order is query, range, position. The range comes first because a Win32
// trackbar limits its position to the range it has at that moment.
void PinDialog::SetToDlg() {
    platform::DebugOutput("OutPushPin::SetToDlg");
    CameraDevice& d = m_Device;
    platform::Controls& c = m_Controls;

    // The read also tells whether the camera has auto exposure at all.
    int autoExposure = d.GetAutoExposure();
    c.Enable(IDC_AE_ENABLE, d.m_HasAutoExposure != 0);
    if (d.m_HasAutoExposure) c.SetCheck(IDC_AE_ENABLE, autoExposure != 0);

    d.GetAETargetRange();
    if (d.m_HasAETarget) {
        // Follows the check box rather than the value read, so the box has to be set before this
        // point.
        EnableAll({IDC_TARGET, IDC_TARGET_VALUE}, c.IsChecked(IDC_AE_ENABLE));
        SetRange(IDC_TARGET, d.m_AETargetRange);
        PlaceSlider(IDC_TARGET, d.GetAETarget());
    } else {
        EnableAll({IDC_TARGET, IDC_TARGET_VALUE}, false);
    }

    SetExposureRange();
    PlaceExposure(d.GetExposure());
    // A camera without auto exposure keeps the slider usable whatever the read returned; otherwise
    // only a reading of 0 enables it.
    c.Enable(IDC_EXPOSURE, !d.m_HasAutoExposure || autoExposure == 0);

    d.GetAnaloggainRange();
    if (GainIsSlider()) {
        EnableAll({IDC_GAIN, IDC_GAIN_VALUE}, true);
        EnableAll({IDC_GAIN_HIGH, IDC_GAIN_LOW, IDC_GAIN_HDR}, false);
        SetRange(IDC_GAIN, d.m_GainRange);
        PlaceSlider(IDC_GAIN, d.GetAnaloggain());
    } else {
        EnableAll({IDC_GAIN, IDC_GAIN_VALUE}, false);
        EnableAll({IDC_GAIN_HIGH, IDC_GAIN_LOW, IDC_GAIN_HDR}, true);
        // Gain modes have no slider to send them, so the value read is shown and written straight
        // back.
        int gain = d.GetAnaloggain();
        ShowGainMode(gain);
        d.SetAnaloggain(gain);
    }

    d.GetGammaRange();
    SetRange(IDC_GAMMA, d.m_GammaRange);
    PlaceSlider(IDC_GAMMA, d.GetGamma());
    c.Enable(IDC_GAMMA, true);

    d.GetContrastRange();
    EnableAll({IDC_CONTRAST, IDC_CONTRAST_VALUE}, d.m_HasContrast != 0);
    if (d.m_HasContrast) {
        SetRange(IDC_CONTRAST, d.m_ContrastRange);
        PlaceSlider(IDC_CONTRAST, d.GetContrast());
    }

    // With a single pixel clock there is nothing to choose, so both buttons are disabled and the
    // current clock is not shown.
    if (d.GetPixelclockCount() == 1) {
        EnableAll({IDC_SPEED_FIRST, IDC_SPEED_SECOND}, false);
    } else {
        EnableAll({IDC_SPEED_FIRST, IDC_SPEED_SECOND}, true);
        ShowSpeed(d.GetPixelclock());
    }

    c.SetCheck(IDC_HFLIP, d.GetHFlip() != 0);
    c.SetCheck(IDC_VFLIP, d.GetVFlip() != 0);

    d.GetBlacklevelRange();
    EnableAll({IDC_BLACK_LEVEL, IDC_BLACK_LEVEL_VALUE}, d.m_HasBlacklevel != 0);
    if (d.m_HasBlacklevel) {
        SetRange(IDC_BLACK_LEVEL, d.m_BlacklevelRange);
        PlaceSlider(IDC_BLACK_LEVEL, d.GetBlacklevel());
    }

    d.QueryFlatfield();
    // Each fill starts with the correction box disabled; only the calculate button depends on the
    // capability.
    c.Enable(IDC_FLAT_FIELD, false);
    if (d.m_HasFlatfield) c.Enable(IDC_FLAT_FIELD_CALC, true);

    d.GetSharpnessRange();
    EnableAll({IDC_PIN_STRENGTH, IDC_SHARPNESS, IDC_PIN_SHARPNESS_VALUE}, d.m_HasSharpness != 0);
    if (d.m_HasSharpness) {
        SetRange(IDC_SHARPNESS, d.m_SharpnessRange);
        PlaceSlider(IDC_SHARPNESS, d.GetSharpness());
    }

    d.QueryWhiteBalance();
    // Read once and used twice: to pick the white balance controls here and to decide below
    // whether the channel gains may be edited. State 2 ticks the automatic box. State 0 offers
    // that box unticked on the continuous-balance product and the one-push button on others. A
    // state of 1 matches no branch and leaves both controls as they were.
    int w = d.GetWhiteBalanceState();
    if (!d.m_HasOnePushWhiteBalanceOnly) {
        EnableAll({IDC_WB_ONE_PUSH, IDC_WB_AUTO}, false);
    } else if (w == 2) {
        c.Enable(IDC_WB_ONE_PUSH, false);
        c.Enable(IDC_WB_AUTO, true);
        c.SetCheck(IDC_WB_AUTO, true);
    } else if (w == 0 && d.DeviceProduct() == kContinuousBalanceProduct) {
        c.Enable(IDC_WB_ONE_PUSH, false);
        c.Enable(IDC_WB_AUTO, true);
        c.SetCheck(IDC_WB_AUTO, false);
    } else if (w == 0) {
        c.Enable(IDC_WB_ONE_PUSH, true);
        c.Enable(IDC_WB_AUTO, false);
    }

    d.GetChannelGainRange();
    // State 2 locks the channel sliders, but they are still given ranges and positions below, so
    // they show the current gains.
    EnableChannelControls(d.m_HasChannelGain && w != 2);
    if (d.m_HasChannelGain) {
        d.GetChannelGain();
        SetChannelGainRanges();
        PlaceChannelGainsFromCamera();
    }

    d.GetSaturationRange();
    EnableAll({IDC_SATURATION, IDC_SATURATION_VALUE}, d.m_HasSaturation != 0);
    if (d.m_HasSaturation) {
        SetRange(IDC_SATURATION, d.m_SaturationRange);
        PlaceSlider(IDC_SATURATION, d.GetSaturation());
    }
}

// The template pairs "AE Enable" with the exposure slider only; the resolution box that
// shares the panel's monochrome id has nothing to do with exposure and is left alone.
void PinDialog::AfterCommand(int id) {
    if (id == IDC_AE_ENABLE) {
        // Target and exposure are opposites: ticking the box frees the target, if the camera has
        // one, and locks the exposure slider.
        bool on = m_Controls.IsChecked(IDC_AE_ENABLE);
        EnableAll({IDC_TARGET, IDC_TARGET_VALUE}, on && m_Device.m_HasAETarget);
        m_Controls.Enable(IDC_EXPOSURE, !on);
    } else if (id == IDC_WB_AUTO) {
        EnableChannelControls(!m_Controls.IsChecked(IDC_WB_AUTO));
    }
}

void PinDialog::Load() {
    CameraDevice& d = m_Device;
    platform::Controls& c = m_Controls;
    // Has to come first, because everything below reads the adapter to show what the chosen team
    // holds.
    LoadCheckedTeam();

    int autoExposure = d.GetAutoExposure();
    if (autoExposure != 0 && d.m_HasAutoExposure) {
        c.SetCheck(IDC_AE_ENABLE, true);
        d.SetAutoExposure(autoExposure);
    } else {
        c.SetCheck(IDC_AE_ENABLE, false);
        // Exposure is shown and written back only when auto exposure is off; with it on, the
        // fields and slider are left alone.
        double e = d.GetExposure();
        WriteExposureFields(e);
        PlaceExposure(e);
        d.SetExposure(static_cast<float>(e));
    }

    if (d.m_HasAETarget) PlaceSlider(IDC_TARGET, d.GetAETarget());

    // The slider sends its own value when it repaints, so only the mode branch calls
    // SetAnaloggain.
    if (GainIsSlider()) {
        PlaceSlider(IDC_GAIN, d.GetAnaloggain());
    } else {
        int gain = d.GetAnaloggain();
        ShowGainMode(gain);
        d.SetAnaloggain(gain);
    }

    PlaceSlider(IDC_GAMMA, d.GetGamma());
    if (d.m_HasContrast) PlaceSlider(IDC_CONTRAST, d.GetContrast());

    int speed = d.GetPixelclock();
    if (d.GetPixelclockCount() > 1) {
        ShowSpeed(speed);
        d.SetPixelclock(speed);
    }

    // Both flips are read before either is written, so the second reading cannot be affected by
    // the first write.
    int h = d.GetHFlip();
    int v = d.GetVFlip();
    c.SetCheck(IDC_HFLIP, h != 0);
    c.SetCheck(IDC_VFLIP, v != 0);
    d.SetHFlip(h);
    d.SetVFlip(v);

    if (d.m_HasBlacklevel) PlaceSlider(IDC_BLACK_LEVEL, d.GetBlacklevel());
    if (d.m_HasSharpness) PlaceSlider(IDC_SHARPNESS, d.GetSharpness());

    int w = d.GetWhiteBalanceState();
    if (d.m_HasOnePushWhiteBalanceOnly) {
        // State 2 is written back on every product that gets here. Any other state is written back
        // only on the continuous-balance product, so a 0 there also clears the box.
        if (w == 2) {
            d.SetWhiteBalanceState(2);
            c.SetCheck(IDC_WB_AUTO, true);
            EnableChannelControls(false);
        } else if (d.DeviceProduct() == kContinuousBalanceProduct) {
            d.SetWhiteBalanceState(w);
            c.SetCheck(IDC_WB_AUTO, false);
        }
    }

    if (d.m_HasChannelGain) {
        d.GetChannelGain();
        PlaceChannelGainsFromCamera();
    }
    if (d.m_HasSaturation) PlaceSlider(IDC_SATURATION, d.GetSaturation());
}

// Sliders placed here reach the camera through their paint notifications.
void PinDialog::Default() {
    CameraDevice& d = m_Device;
    platform::Controls& c = m_Controls;
    if (d.m_HasAutoExposure) {
        c.SetCheck(IDC_AE_ENABLE, true);
        c.Enable(IDC_EXPOSURE, false);
        d.SetAutoExposure(1);
    } else {
        double exposure = d.m_ExposureRange.defaultValue;
        PlaceExposure(exposure);
        d.SetExposure(static_cast<float>(exposure));
        // The fields are filled from a fresh read, so they show the exposure the camera reports
        // rather than the one requested.
        WriteExposureFields(d.GetExposure());
    }

    // Slider positions are whole numbers, so the fraction of a default is dropped: 10.9 is placed
    // as 10.
    if (d.m_HasAETarget) PlaceSlider(IDC_TARGET, TruncateToInt(d.m_AETargetRange.defaultValue));

    if (GainIsSlider()) {
        PlaceSlider(IDC_GAIN, TruncateToInt(d.m_GainRange.defaultValue));
    } else {
        d.SetAnaloggain(0);
        ShowGainMode(0);
    }

    PlaceSlider(IDC_GAMMA, TruncateToInt(d.m_GammaRange.defaultValue));
    if (d.m_HasContrast) PlaceSlider(IDC_CONTRAST, TruncateToInt(d.m_ContrastRange.defaultValue));

    if (d.GetPixelclockCount() > 1) {
        // The first button stands for pixel clock index 1, hence the 1 sent on the next line.
        c.CheckRadioButton(IDC_SPEED_FIRST, IDC_SPEED_SECOND, IDC_SPEED_FIRST);
        d.SetPixelclock(1);
    }

    d.SetHFlip(0);
    d.SetVFlip(0);
    c.SetCheck(IDC_HFLIP, false);
    c.SetCheck(IDC_VFLIP, false);

    if (d.m_HasBlacklevel) PlaceSlider(IDC_BLACK_LEVEL, TruncateToInt(d.m_BlacklevelRange.defaultValue));

    d.SetFlatfieldState(0);
    c.Enable(IDC_FLAT_FIELD, false);
    if (d.m_HasFlatfield) c.Enable(IDC_FLAT_FIELD_CALC, true);
    c.SetCheck(IDC_FLAT_FIELD, false);
    c.SetText(IDC_FLAT_FIELD_RESULT, " ");

    if (d.m_HasSharpness) PlaceSlider(IDC_SHARPNESS, TruncateToInt(d.m_SharpnessRange.defaultValue));

    if (d.m_HasOnePushWhiteBalanceOnly) {
        // The continuous-balance product defaults to automatic balance, which locks the channel
        // sliders. Other products run a one-push balance instead.
        if (d.DeviceProduct() == kContinuousBalanceProduct) {
            c.SetCheck(IDC_WB_AUTO, true);
            d.SetWhiteBalanceState(2);
            EnableChannelControls(false);
        } else {
            WaitForOnePushWhiteBalance();
        }
    }

    if (d.m_HasChannelGain) {
        // Read after the white balance step, so the sliders show the gains that step left behind.
        d.GetChannelGain();
        PlaceChannelGainsFromCamera();
    }
    if (d.m_HasSaturation) PlaceSlider(IDC_SATURATION, TruncateToInt(d.m_SaturationRange.defaultValue));
}

}  // namespace settings_praxo

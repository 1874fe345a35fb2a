/*
 * Describes the settings panel, the pin dialog and the format page as lists of control entries,
 * from which tests build in-memory dialogs. Each function returns a new list that the caller owns,
 * so changes one test makes cannot reach another. A row gives id, kind and starting text, then
 * optionally whether the control is enabled and shown, its radio group and one last flag; values
 * left off take their defaults. The kind aliases and group numbers are shared by all three lists.
 * The settings logic then changes these starting states when it fills a dialog.
 */
#include "Layouts.h"

#include "settings_praxo/SettingsIds.h"

using platform::ControlKind;
using platform::ControlEntry;

namespace {

// Short names keep each row on one line. Group boxes and combos are rare enough here to be written
// out in full.
constexpr ControlKind L = ControlKind::Label;
constexpr ControlKind B = ControlKind::Button;
constexpr ControlKind C = ControlKind::CheckBox;
constexpr ControlKind R = ControlKind::RadioButton;
constexpr ControlKind E = ControlKind::Edit;
constexpr ControlKind S = ControlKind::Slider;

// Numbers start at 1 because 0 stands for no group, as in the rows for the edits. Radios with the
// same number exclude each other when the user clicks. A number needs to be unique only within one
// dialog, so the panel and the pin dialog can reuse the same ones.
enum { kGainModes = 1, kSpeeds = 2, kTeams = 3, kFixedSizes = 4 };

}  // namespace

// The value labels start with template text such as "1.0", which stays visible until the sliders
// first paint. A test that reads a label between opening and painting therefore sees this text and
// not a camera value.
std::vector<ControlEntry> SettingsPanelLayout() {
    // Values are positional, so a row that needs a late one must spell out those before it: the
    // minute, second and millisecond edits pass enabled, shown and group 0 just to reach the last
    // flag. The microsecond edit leaves that flag off. The exposure slider starts disabled but
    // shown.
    return {
        {IDC_AE_ENABLE, C, "AE Enable"},
        {IDC_DEFAULT, B, "Default"},
        {IDC_TARGET_CAPTION, L, "Target"},
        {IDC_TARGET, S, ""},
        {IDC_TARGET_VALUE, L, "1.0"},
        {IDC_TIME_CAPTION, L, "Time"},
        {IDC_EXPOSURE, S, "", false},
        {IDC_EXPOSURE_MIN, E, "", true, true, 0, true},
        {IDC_UNIT_MIN, L, "m"},
        {IDC_EXPOSURE_SEC, E, "", true, true, 0, true},
        {IDC_UNIT_SEC, L, "s"},
        {IDC_EXPOSURE_MS, E, "", true, true, 0, true},
        {IDC_UNIT_MS, L, "ms"},
        {IDC_EXPOSURE_US, E, ""},
        {IDC_UNIT_US, L, "us"},
        {IDC_EXPOSURE_SET, B, "Set"},
        {IDC_GAIN_CAPTION, L, "Gain(db)"},
        {IDC_GAIN, S, ""},
        {IDC_GAIN_VALUE, L, "1.0"},
        {IDC_GAIN_HIGH, R, "HightGain", true, true, kGainModes},
        {IDC_GAIN_LOW, R, "LowGain", true, true, kGainModes},
        {IDC_GAIN_HDR, R, "HDR", true, true, kGainModes},
        {IDC_GAMMA_CAPTION, L, "Gamma"},
        {IDC_GAMMA, S, ""},
        {IDC_GAMMA_VALUE, L, "1.0"},
        {IDC_CONTRAST_CAPTION, L, "Contrast"},
        {IDC_CONTRAST, S, ""},
        {IDC_CONTRAST_VALUE, L, "1.0"},
        {IDC_SPEED_FIRST, R, "Normal", true, true, kSpeeds},
        {IDC_SPEED_SECOND, R, "High", true, true, kSpeeds},
        {IDC_HFLIP, C, "H Flip"},
        {IDC_VFLIP, C, "V Flip"},
        {IDC_BLACK_LEVEL_CAPTION, L, "Black Level"},
        {IDC_BLACK_LEVEL, S, ""},
        {IDC_BLACK_LEVEL_VALUE, L, "1.0"},
        {IDC_FLAT_FIELD, C, "Flat Field"},
        {IDC_FLAT_FIELD_CALC, B, "Calculation FF"},
        {IDC_FLAT_FIELD_RESULT, L, ""},
        {IDC_COLOR_GROUP, ControlKind::GroupBox, "Color"},
        {IDC_WB_ONE_PUSH, B, "White Balance"},
        {IDC_WB_AUTO, C, "Auto White Balance"},
        {IDC_MONOCHROME, C, "Monochrome"},
        {IDC_RED_CAPTION, L, "R Gain"},
        {IDC_RED_GAIN, S, ""},
        {IDC_RED_VALUE, L, "1.0"},
        {IDC_GREEN_CAPTION, L, "G Gain"},
        {IDC_GREEN_GAIN, S, ""},
        {IDC_GREEN_VALUE, L, "1.0"},
        {IDC_BLUE_CAPTION, L, "B Gain"},
        {IDC_BLUE_GAIN, S, ""},
        {IDC_BLUE_VALUE, L, "1.0"},
        {IDC_SATURATION_CAPTION, L, "Saturation"},
        {IDC_SATURATION, S, ""},
        {IDC_SATURATION_VALUE, L, "1.2"},
        {IDC_SHARPNESS_CAPTION, L, "Sharpen"},
        {IDC_SHARPNESS, S, ""},
        {IDC_SHARPNESS_VALUE, L, "1.0"},
        {IDC_TEAM_A, R, "A", true, true, kTeams},
        {IDC_TEAM_B, R, "B", true, true, kTeams},
        {IDC_TEAM_C, R, "C", true, true, kTeams},
        {IDC_TEAM_D, R, "D", true, true, kTeams},
        {IDC_TEAM_SAVE, B, "Save"},
        {IDC_TEAM_LOAD, B, "Load"},
        {IDC_NOT_SET_RESOLUTION, C, "Not Set Resolution Next Time"},
    };
}

// Many ids are the same as on the settings panel, so code that goes by id can work on either
// dialog. Some controls have pin ids of their own, among them teams C and D, the sharpness value
// and the saturation caption. Several captions and the time unit labels have no row here, so code
// shared by both dialogs must cope with ids that are absent.
std::vector<ControlEntry> PinDialogLayout() {
    // Strength, Mono, the white balance status and Restart start enabled but hidden, so showing
    // them is enough to make them usable. Ids 1 and 2 are the standard Win32 OK and Cancel; they
    // start both hidden and disabled. The second speed radio reads "Low" here and "High" on the
    // panel.
    return {
        {IDC_AE_ENABLE, C, "AE Enable"},
        {IDC_DEFAULT, B, "Default"},
        {IDC_TARGET, S, ""},
        {IDC_TARGET_VALUE, L, "1.0"},
        {IDC_EXPOSURE, S, "", false},
        {IDC_EXPOSURE_MIN, E, "", true, true, 0, true},
        {IDC_EXPOSURE_SEC, E, "", true, true, 0, true},
        {IDC_EXPOSURE_MS, E, "", true, true, 0, true},
        {IDC_EXPOSURE_US, E, ""},
        {IDC_EXPOSURE_SET, B, "Set"},
        {IDC_GAIN, S, ""},
        {IDC_GAIN_VALUE, L, "1.0"},
        {IDC_GAIN_HIGH, R, "HightGain", true, true, kGainModes},
        {IDC_GAIN_LOW, R, "LowGain", true, true, kGainModes},
        {IDC_GAIN_HDR, R, "HDR", true, true, kGainModes},
        {IDC_GAMMA, S, ""},
        {IDC_GAMMA_VALUE, L, "1.0"},
        {IDC_CONTRAST, S, ""},
        {IDC_CONTRAST_VALUE, L, "1.0"},
        {IDC_SPEED_FIRST, R, "Normal", true, true, kSpeeds},
        {IDC_SPEED_SECOND, R, "Low", true, true, kSpeeds},
        {IDC_HFLIP, C, "H Flip"},
        {IDC_VFLIP, C, "V Flip"},
        {IDC_PIN_BLACK_LEVEL_CAPTION, L, "Black Level"},
        {IDC_BLACK_LEVEL, S, ""},
        {IDC_BLACK_LEVEL_VALUE, L, "1.0"},
        {IDC_FLAT_FIELD, C, "Flat Field"},
        {IDC_FLAT_FIELD_CALC, B, "Calculation FF"},
        {IDC_FLAT_FIELD_RESULT, L, ""},
        {IDC_PIN_STRENGTH, C, "Strength", true, false},
        {IDC_SHARPNESS, S, ""},
        {IDC_PIN_SHARPNESS_VALUE, L, "0"},
        {IDC_COLOR_GROUP, ControlKind::GroupBox, "Color"},
        {IDC_WB_ONE_PUSH, B, "White Balance"},
        {IDC_WB_AUTO, C, "Auto White Balance"},
        {IDC_PIN_MONO, C, "Mono", true, false},
        {IDC_RED_CAPTION, L, "R Gain"},
        {IDC_RED_GAIN, S, ""},
        {IDC_RED_VALUE, L, "1.0"},
        {IDC_GREEN_CAPTION, L, "G Gain"},
        {IDC_GREEN_GAIN, S, ""},
        {IDC_GREEN_VALUE, L, "1.0"},
        {IDC_BLUE_CAPTION, L, "B Gain"},
        {IDC_BLUE_GAIN, S, ""},
        {IDC_BLUE_VALUE, L, "1.0"},
        {IDC_PIN_SATURATION_CAPTION, L, "Saturation"},
        {IDC_SATURATION, S, ""},
        {IDC_SATURATION_VALUE, L, "1.2"},
        {IDC_TEAM_A, R, "A", true, true, kTeams},
        {IDC_TEAM_B, R, "B", true, true, kTeams},
        {IDC_PIN_TEAM_C, R, "C", true, true, kTeams},
        {IDC_PIN_TEAM_D, R, "D", true, true, kTeams},
        {IDC_TEAM_LOAD, B, "Load"},
        {IDC_TEAM_SAVE, B, "Save"},
        {IDC_PIN_NOT_SET_RESOLUTION, C, "Not set resolution next time"},
        {IDC_WB_STATUS, L, "", true, false},
        {1, B, "OK", false, false},
        {2, B, "Cancel", false, false},
        {IDC_PIN_RESTART, B, "Restart", true, false},
    };
}

// The list starts empty and is filled from the camera's resolutions. The three fixed sizes form
// one radio group but start disabled and hidden, and the page test expects the first to be still
// hidden after the dialog is set up.
std::vector<ControlEntry> FormatPageLayout() {
    return {
        {IDC_FORMAT_RESOLUTION, ControlKind::Combo, ""},
        {IDC_FORMAT_1360, R, "1360 X 1024", false, false, kFixedSizes},
        {IDC_FORMAT_680, R, "680 X 512", false, false, kFixedSizes},
        {IDC_FORMAT_340, R, "340 X 250", false, false, kFixedSizes},
    };
}

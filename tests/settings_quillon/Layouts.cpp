/*
 * Builds two tables of dialog controls, one row per control, which tests hand to in-memory
 * controls in place of a real window. Each function returns a new vector by value from a fixed
 * list, so a caller may change its copy without touching another test's. A row gives the control's
 * identifier, kind and starting text, and adds further values only where it needs them; it carries
 * no size or position. The tables share no rows in code, so a change to a control that stands in
 * both has to be made twice.
 */
#include "Layouts.h"

#include "settings_quillon/SettingsIds.h"

using platform::ControlEntry;
using platform::ControlKind;

namespace {

// One-letter names keep each table row on one line, and the unnamed namespace keeps such short
// names from clashing with those of other source files.
constexpr ControlKind L = ControlKind::Label;
constexpr ControlKind G = ControlKind::GroupBox;
constexpr ControlKind B = ControlKind::Button;
constexpr ControlKind C = ControlKind::CheckBox;
constexpr ControlKind R = ControlKind::RadioButton;
constexpr ControlKind E = ControlKind::Edit;
constexpr ControlKind S = ControlKind::Slider;

// Group numbers for the radio buttons, given as the sixth value of a row. They start at 1 because
// 0 in that place is what the exposure edits pass, and the speeds and teams need different numbers
// to stay two separate sets.
enum { kSpeeds = 1, kTeams = 2 };

}  // namespace

std::vector<ControlEntry> QuillonPanelLayout() {
    // The values of a row go by position, so a later one can be given only after all those before
    // it: the exposure edits write out true, true and 0 just to reach their seventh value. The
    // texts are the ones from before the panel is painted; the gain label's "1.0", for example,
    // becomes "9.51" with the slider at 100.
    return {
        {IDQ_AE_ENABLE, C, "AE Enable"},
        {IDQ_DEFAULT, B, "Default"},
        {IDQ_TARGET, S, ""},
        {IDQ_TARGET_VALUE, L, "1.0"},
        {IDQ_EXPOSURE_MIN, E, "", true, true, 0, true},
        {IDQ_EXPOSURE_SEC, E, "", true, true, 0, true},
        {IDQ_EXPOSURE_MS, E, "", true, true, 0, true},
        {IDQ_EXPOSURE_SET, B, "Set"},
        {IDQ_EXPOSURE, S, "", false},
        {IDQ_RESTART, B, "Restart"},
        {IDQ_GAIN, S, ""},
        {IDQ_GAIN_VALUE, L, "1.0"},
        {IDQ_GAMMA, S, ""},
        {IDQ_CONTRAST, S, ""},
        {IDQ_GAMMA_VALUE, L, "1.0"},
        {IDQ_CONTRAST_VALUE, L, "1.0"},
        {IDQ_SPEED_NORMAL, R, "Normal", true, true, kSpeeds},
        {IDQ_SPEED_HIGH, R, "High", true, true, kSpeeds},
        {IDQ_HFLIP, C, "H Flip"},
        {IDQ_VFLIP, C, "V Flip"},
        {IDQ_BLACK_LEVEL_CAPTION, L, "Black Level"},
        {IDQ_BLACK_LEVEL, S, ""},
        {IDQ_BLACK_LEVEL_VALUE, L, "1.0"},
        {IDQ_FLAT_FIELD, C, "Flat Field"},
        {IDQ_FLAT_FIELD_CALC, B, "Calculation FF"},
        {IDQ_FLAT_FIELD_RESULT, L, ""},
        {IDQ_WB_RESULT, L, "", true, false},
        {IDQ_COLOR_GROUP, G, "Color"},
        {IDQ_WHITE_BALANCE, B, "White Balance"},
        {IDQ_LOCK_WHITE_BALANCE, C, "Lock WhiteBalance"},
        {IDQ_RED_CAPTION, L, "R Gain"},
        {IDQ_GREEN_CAPTION, L, "G Gain"},
        {IDQ_BLUE_CAPTION, L, "B Gain"},
        {IDQ_RED_GAIN, S, ""},
        {IDQ_GREEN_GAIN, S, ""},
        {IDQ_BLUE_GAIN, S, ""},
        {IDQ_RED_VALUE, L, "1.0"},
        {IDQ_GREEN_VALUE, L, "1.0"},
        {IDQ_BLUE_VALUE, L, "1.0"},
        {IDQ_MONO, C, "Mono"},
        {IDQ_SATURATION_CAPTION, L, "Saturation"},
        {IDQ_SATURATION, S, ""},
        {IDQ_SATURATION_VALUE, L, "1.2"},
        {IDQ_TEAM_A, R, "A", true, true, kTeams},
        {IDQ_TEAM_B, R, "B", true, true, kTeams},
        {IDQ_TEAM_C, R, "C", true, true, kTeams},
        {IDQ_TEAM_D, R, "D", true, true, kTeams},
        {IDQ_TEAM_LOAD, B, "Load"},
        {IDQ_TEAM_SAVE, B, "Save"},
    };
}

// Holds every control of the panel and adds the sharpening box, slider and value, the resolution
// box and two buttons. The order differs too: here each colour channel's caption, slider and value
// stand together, while the panel lists three captions, then three sliders, then three values.
std::vector<ControlEntry> QuillonPinDialogLayout() {
    return {
        {IDQ_AE_ENABLE, C, "AE Enable"},
        {IDQ_DEFAULT, B, "Default"},
        {IDQ_TARGET, S, ""},
        {IDQ_TARGET_VALUE, L, "1.0"},
        {IDQ_EXPOSURE_MIN, E, "", true, true, 0, true},
        {IDQ_EXPOSURE_SEC, E, "", true, true, 0, true},
        {IDQ_EXPOSURE_MS, E, "", true, true, 0, true},
        {IDQ_EXPOSURE_SET, B, "Set"},
        {IDQ_EXPOSURE, S, "", false},
        {IDQ_RESTART, B, "Restart"},
        {IDQ_GAIN, S, ""},
        {IDQ_GAIN_VALUE, L, "1.0"},
        {IDQ_GAMMA, S, ""},
        {IDQ_GAMMA_VALUE, L, "1.0"},
        {IDQ_CONTRAST, S, ""},
        {IDQ_CONTRAST_VALUE, L, "1.0"},
        {IDQ_SPEED_NORMAL, R, "Normal", true, true, kSpeeds},
        {IDQ_SPEED_HIGH, R, "High", true, true, kSpeeds},
        {IDQ_HFLIP, C, "H Flip"},
        {IDQ_VFLIP, C, "V Flip"},
        {IDQ_BLACK_LEVEL_CAPTION, L, "Black Level"},
        {IDQ_BLACK_LEVEL, S, ""},
        {IDQ_BLACK_LEVEL_VALUE, L, "1.0"},
        {IDQ_FLAT_FIELD, C, "Flat Field"},
        {IDQ_FLAT_FIELD_CALC, B, "Calculation FF"},
        {IDQ_FLAT_FIELD_RESULT, L, ""},
        {IDQ_WB_RESULT, L, "", true, false},
        {IDQ_SHARPEN_ON, C, "Strength"},
        {IDQ_SHARPEN, S, ""},
        {IDQ_SHARPEN_VALUE, L, "0"},
        {IDQ_COLOR_GROUP, G, "Color"},
        {IDQ_WHITE_BALANCE, B, "White Balance"},
        {IDQ_LOCK_WHITE_BALANCE, C, "Lock WhiteBalance"},
        {IDQ_RED_CAPTION, L, "R Gain"},
        {IDQ_RED_GAIN, S, ""},
        {IDQ_RED_VALUE, L, "1.0"},
        {IDQ_GREEN_CAPTION, L, "G Gain"},
        {IDQ_GREEN_GAIN, S, ""},
        {IDQ_GREEN_VALUE, L, "1.0"},
        {IDQ_BLUE_CAPTION, L, "B Gain"},
        {IDQ_BLUE_GAIN, S, ""},
        {IDQ_BLUE_VALUE, L, "1.0"},
        {IDQ_MONO, C, "Mono"},
        {IDQ_SATURATION_CAPTION, L, "Saturation"},
        {IDQ_SATURATION, S, ""},
        {IDQ_SATURATION_VALUE, L, "1.2"},
        {IDQ_TEAM_A, R, "A", true, true, kTeams},
        {IDQ_TEAM_B, R, "B", true, true, kTeams},
        {IDQ_TEAM_C, R, "C", true, true, kTeams},
        {IDQ_TEAM_D, R, "D", true, true, kTeams},
        {IDQ_TEAM_LOAD, B, "Load"},
        {IDQ_TEAM_SAVE, B, "Save"},
        {IDQ_NOT_SET_RESOLUTION, C, "Not set resolution next time"},
        {1, B, "OK", false, false},
        {2, B, "Cancel", false, false},
    };
}

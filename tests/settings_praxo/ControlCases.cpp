/*
 * Describes how dialog controls must behave as a table of scenarios, plays a scenario on a dialog
 * and judges the result. PerformActions runs a row's steps in order: some go through
 * platform::Controls, as program code would, while Type and Click go through ControlHand, as a
 * user would. That difference decides which notifications a row expects. The caller opens the
 * row's dialog, records each command as an (id, code) pair while the steps run, and then hands the
 * record to CheckOutcome together with the same controls.
 */
#include "ControlCases.h"

#include <sstream>

#include "settings_praxo/SettingsIds.h"

namespace {

using platform::kCommandClicked;
using platform::kCommandEditChange;
using platform::kCommandEditKillFocus;
using platform::kCommandEditSetFocus;
using platform::kCommandEditUpdate;

constexpr int kPanel = IDD_SETTINGS_PANEL;
constexpr int kFormat = IDD_FORMAT_PAGE;

}  // namespace

// Each row gives its name, dialog, actions, expected commands in order, ids that must end checked,
// ids that must end unchecked, and final texts. An action holds step, id, text and a number whose
// meaning depends on the step. The table is built on the first call and lives until the program
// ends, so callers may keep the reference.
const std::vector<ControlCase>& ControlCases() {
    // Typing yields one focus notice, one update/change pair for emptying the box and one pair for
    // each accepted character. So "12" gives three pairs, "4x" in a digits-only box gives two
    // because the x is refused, and an empty text still gives one.
    static const std::vector<ControlCase> cases = {
        {"an edit set from code sends EN_UPDATE then EN_CHANGE",
         kPanel,
         {{ControlStep::SetText, IDC_EXPOSURE_MS, "20", 0}},
         {{IDC_EXPOSURE_MS, kCommandEditUpdate}, {IDC_EXPOSURE_MS, kCommandEditChange}},
         {},
         {},
         {{IDC_EXPOSURE_MS, "20"}}},
        {"the same text again notifies again",
         kPanel,
         {{ControlStep::SetText, IDC_EXPOSURE_US, "7", 0}, {ControlStep::SetText, IDC_EXPOSURE_US, "7", 0}},
         {{IDC_EXPOSURE_US, kCommandEditUpdate},
          {IDC_EXPOSURE_US, kCommandEditChange},
          {IDC_EXPOSURE_US, kCommandEditUpdate},
          {IDC_EXPOSURE_US, kCommandEditChange}},
         {},
         {},
         {{IDC_EXPOSURE_US, "7"}}},
        {"a label set from code sends nothing",
         kPanel,
         {{ControlStep::SetText, IDC_GAMMA_VALUE, "150", 0}, {ControlStep::SetText, IDC_FLAT_FIELD_RESULT, "failed!", 0}},
         {},
         {},
         {},
         {{IDC_GAMMA_VALUE, "150"}, {IDC_FLAT_FIELD_RESULT, "failed!"}}},
        {"typing takes the focus, empties the box and reports each character",
         kPanel,
         {{ControlStep::SetText, IDC_EXPOSURE_SEC, "9", 0}, {ControlStep::Type, IDC_EXPOSURE_SEC, "12", 0}},
         {{IDC_EXPOSURE_SEC, kCommandEditUpdate},
          {IDC_EXPOSURE_SEC, kCommandEditChange},
          {IDC_EXPOSURE_SEC, kCommandEditSetFocus},
          {IDC_EXPOSURE_SEC, kCommandEditUpdate},
          {IDC_EXPOSURE_SEC, kCommandEditChange},
          {IDC_EXPOSURE_SEC, kCommandEditUpdate},
          {IDC_EXPOSURE_SEC, kCommandEditChange},
          {IDC_EXPOSURE_SEC, kCommandEditUpdate},
          {IDC_EXPOSURE_SEC, kCommandEditChange}},
         {},
         {},
         {{IDC_EXPOSURE_SEC, "12"}}},
        {"a digits-only box refuses letters",
         kPanel,
         {{ControlStep::Type, IDC_EXPOSURE_MIN, "4x", 0}},
         {{IDC_EXPOSURE_MIN, kCommandEditSetFocus},
          {IDC_EXPOSURE_MIN, kCommandEditUpdate},
          {IDC_EXPOSURE_MIN, kCommandEditChange},
          {IDC_EXPOSURE_MIN, kCommandEditUpdate},
          {IDC_EXPOSURE_MIN, kCommandEditChange}},
         {},
         {},
         {{IDC_EXPOSURE_MIN, "4"}}},
        {"moving to another box and then to a button reports the focus leaving",
         kPanel,
         {{ControlStep::Type, IDC_EXPOSURE_MS, "", 0},
          {ControlStep::Type, IDC_EXPOSURE_US, "", 0},
          {ControlStep::Click, IDC_EXPOSURE_SET, "", 0}},
         {{IDC_EXPOSURE_MS, kCommandEditSetFocus},
          {IDC_EXPOSURE_MS, kCommandEditUpdate},
          {IDC_EXPOSURE_MS, kCommandEditChange},
          {IDC_EXPOSURE_MS, kCommandEditKillFocus},
          {IDC_EXPOSURE_US, kCommandEditSetFocus},
          {IDC_EXPOSURE_US, kCommandEditUpdate},
          {IDC_EXPOSURE_US, kCommandEditChange},
          {IDC_EXPOSURE_US, kCommandEditKillFocus},
          {IDC_EXPOSURE_SET, kCommandClicked}},
         {},
         {},
         {}},
        {"a click on a box toggles it and reports BN_CLICKED",
         kPanel,
         {{ControlStep::Click, IDC_HFLIP, "", 0}, {ControlStep::Click, IDC_VFLIP, "", 0},
          {ControlStep::Click, IDC_VFLIP, "", 0}},
         {{IDC_HFLIP, kCommandClicked}, {IDC_VFLIP, kCommandClicked}, {IDC_VFLIP, kCommandClicked}},
         {IDC_HFLIP},
         {IDC_VFLIP},
         {}},
        {"a click on a team radio unchecks the others of its group",
         kPanel,
         {{ControlStep::Click, IDC_TEAM_B, "", 0}, {ControlStep::Click, IDC_TEAM_D, "", 0}},
         {{IDC_TEAM_B, kCommandClicked}, {IDC_TEAM_D, kCommandClicked}},
         {IDC_TEAM_D},
         {IDC_TEAM_A, IDC_TEAM_B, IDC_TEAM_C},
         {}},
        {"checks and trackbars placed from code send no command",
         kPanel,
         {{ControlStep::SetCheck, IDC_MONOCHROME, "", 1},
          {ControlStep::CheckRadio, IDC_SPEED_FIRST, "", IDC_SPEED_SECOND},
          {ControlStep::SetPos, IDC_GAMMA, "", 40}},
         {},
         {IDC_MONOCHROME, IDC_SPEED_SECOND},
         {IDC_SPEED_FIRST},
         {}},
        {"CheckRadioButton clears a check box inside its range",
         kPanel,
         {{ControlStep::SetCheck, IDC_MONOCHROME, "", 1},
          {ControlStep::CheckRadio, IDC_MONOCHROME, "", IDC_RED_VALUE}},
         {},
         {},
         {IDC_MONOCHROME},
         {}},
        {"a list filled and selected from code sends no command",
         kFormat,
         {{ControlStep::FillList, IDC_FORMAT_RESOLUTION, "640X480", 0}},
         {},
         {},
         {},
         {}},
    };
    return cases;
}

// Steps build on each other, for instance when a focus left in one box is reported as lost by the
// next step, so they must run in table order on one dialog.
void PerformActions(const ControlCase& c, platform::Controls& controls, ControlHand& hand) {
    for (const ControlAction& a : c.actions) {
        switch (a.step) {
        case ControlStep::SetText: controls.SetText(a.id, a.text); break;
        case ControlStep::SetCheck: controls.SetCheck(a.id, a.value != 0); break;
        // The number serves as both the end of the range and the control to check, so everything
        // from a.id up to it is cleared and the last one is chosen. A range starting at
        // IDC_MONOCHROME therefore clears that box.
        case ControlStep::CheckRadio: controls.CheckRadioButton(a.id, a.value, a.value); break;
        case ControlStep::SetPos: controls.SetPos(a.id, a.value, true); break;
        case ControlStep::FillList:
            // Emptying the list first leaves exactly one entry, which is what CheckOutcome counts
            // on; the only valid selection is then 0.
            controls.ResetList(a.id);
            controls.InsertString(a.id, 0, a.text);
            controls.SetSelection(a.id, a.value);
            break;
        case ControlStep::Type: hand.Type(a.id, a.text); break;
        case ControlStep::Click: hand.Click(a.id); break;
        }
    }
}

// Returns an empty string when all expectations hold. Otherwise it collects every mismatch, one
// per line, instead of stopping at the first.
std::string CheckOutcome(const ControlCase& c, const platform::Controls& controls,
                         const std::vector<std::pair<int, int>>& heard) {
    std::ostringstream failures;
    // Compares order, number and repeats, so a row with no expected commands fails as soon as a
    // single one is heard.
    if (heard != c.commands) {
        failures << "commands heard:";
        // Ids are printed in decimal and codes in hex; the switch back to dec is needed because
        // the stream keeps its base for the next id.
        for (const auto& h : heard) failures << " (" << h.first << ", 0x" << std::hex << h.second << std::dec << ")";
        failures << "; wanted:";
        for (const auto& h : c.commands) failures << " (" << h.first << ", 0x" << std::hex << h.second << std::dec << ")";
        failures << "\n";
    }
    // Only listed ids are looked at, so a row has to name each box or radio button whose state
    // matters to it.
    for (int id : c.checked)
        if (!controls.IsChecked(id)) failures << id << " is not checked\n";
    for (int id : c.unchecked)
        if (controls.IsChecked(id)) failures << id << " is checked\n";
    for (const auto& t : c.texts) {
        // A control's text is read into 64 bytes, so an expected text in the table must stay below
        // that length to match.
        char text[64];
        controls.GetText(t.first, text, sizeof text);
        if (t.second != text) failures << t.first << " holds \"" << text << "\", wanted \"" << t.second << "\"\n";
    }
    // Only rows for the format page fill lists, so list contents are checked for that dialog
    // alone, using the actions themselves as the expectation.
    if (c.dialog == IDD_FORMAT_PAGE) {
        for (const ControlAction& a : c.actions)
            if (a.step == ControlStep::FillList && (controls.GetCount(a.id) != 1 || controls.GetSelection(a.id) != a.value))
                failures << "list " << a.id << " holds " << controls.GetCount(a.id) << " entries, selection "
                         << controls.GetSelection(a.id) << "\n";
    }
    return failures.str();
}

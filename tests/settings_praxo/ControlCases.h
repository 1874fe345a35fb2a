#pragma once
// One table of what a dialog's parent hears when code or the user touches its controls.
// The native tests run it over MemoryControls; the Wine tests run the same table over
// Win32Controls on the real templates, so the in-memory model cannot drift from Windows.
#include <string>
#include <utility>
#include <vector>

#include "platform/Controls.h"

enum class ControlStep {
    SetText,       // code: Controls::SetText(id, text)
    SetCheck,      // code: Controls::SetCheck(id, value != 0)
    CheckRadio,    // code: Controls::CheckRadioButton(id, value, value): range id..value, checks value
    SetPos,        // code: Controls::SetPos(id, value, redraw)
    FillList,      // code: ResetList, InsertString(id, 0, text), SetSelection(id, value)
    Type,          // the user types text into the edit
    Click,         // the user clicks the button, box or radio
};

struct ControlAction {
    ControlStep step;
    int id;
    const char* text;
    int value;
};

// What the user's hand does on a dialog; each runner has its own.
class ControlHand {
public:
    virtual ~ControlHand() = default;
    virtual void Click(int id) = 0;
    virtual void Type(int id, const char* text) = 0;
};

struct ControlCase {
    const char* name;
    int dialog;  // template number: 103 (settings panel) or 104 (format page)
    std::vector<ControlAction> actions;
    // WM_COMMAND as (control, notification code), in order.
    std::vector<std::pair<int, int>> commands;
    // Checked after the actions: controls that must be checked / unchecked.
    std::vector<int> checked;
    std::vector<int> unchecked;
    // Controls and the text they must then hold.
    std::vector<std::pair<int, std::string>> texts;
};

const std::vector<ControlCase>& ControlCases();

// Runs one case's actions over the controls; the hand plays the user.
void PerformActions(const ControlCase& c, platform::Controls& controls, ControlHand& hand);

// Compares what was heard and what the controls hold with the case; the failures as text,
// empty when all holds.
std::string CheckOutcome(const ControlCase& c, const platform::Controls& controls,
                         const std::vector<std::pair<int, int>>& heard);

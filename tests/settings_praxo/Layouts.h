#pragma once
// The dialog templates as control lists, for building in-memory dialogs.
#include <vector>

#include "support/MemoryControls.h"

std::vector<platform::ControlEntry> SettingsPanelLayout();  // template 103
std::vector<platform::ControlEntry> PinDialogLayout();      // template 110
std::vector<platform::ControlEntry> FormatPageLayout();     // template 104

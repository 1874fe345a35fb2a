#pragma once
// The dialog templates as control lists, for building in-memory dialogs.
#include <vector>

#include "platform/MemoryControls.h"

std::vector<platform::ControlSpec> SettingsPanelLayout();  // template 103
std::vector<platform::ControlSpec> PinDialogLayout();      // template 110
std::vector<platform::ControlSpec> FormatPageLayout();     // template 104

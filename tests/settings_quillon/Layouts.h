#pragma once
// The legacy build's dialog templates as control lists, for building in-memory dialogs.
// Only controls with an identifier of their own are listed.
#include <vector>

#include "support/MemoryControls.h"

std::vector<platform::ControlEntry> QuillonPanelLayout();      // the settings panel, template 103
std::vector<platform::ControlEntry> QuillonPinDialogLayout();  // "Camera setting", template 110

#pragma once
// This build's settings panel for the shared settings property page.
#ifdef _WIN32
#include "filter/dialogs/SettingsPageHook.h"

namespace settings_quillon {

// Panel template 103 and the page logic over the legacy camera adapter.
const SettingsPageHook& QuillonSettingsPageHook();

}  // namespace settings_quillon
#endif

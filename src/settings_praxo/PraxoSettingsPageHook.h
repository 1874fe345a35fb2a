#pragma once
// This build's settings panel for the shared settings property page.
#ifdef _WIN32
#include "filter/dialogs/SettingsPageHook.h"

namespace settings_praxo {

// Panel template 103 and the page logic over this build's camera adapter.
const SettingsPageHook& PraxoSettingsPageHook();

}  // namespace settings_praxo
#endif

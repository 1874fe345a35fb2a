#pragma once
// Module-wide values read from the string table. The entry point refreshes them at
// every call; everyone else reads them without a lock, they never change after that.
#include <string>

namespace platform {

constexpr int kFriendlyNameLength = 100;

// Reads the interactive switch (string 7) and the friendly name (string 3).
void LoadModuleValues();
int InteractiveSwitch();
const wchar_t* FriendlyName();

// Application-data folder + string 5; ends with a backslash.
std::string SettingsFolder();
// Application-data folder + string 5 + string 6, nothing added between them.
std::string SettingsFilePath();

}  // namespace platform

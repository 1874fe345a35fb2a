#pragma once
// The per-user settings file where a host's user has it, for programs that do not carry
// the module's strings. DshowConfig.ini and the configuration record outlive the
// process, so every test starts from a known "SetRes" and no saved record.
#include <string>

namespace support {

std::string SettingsIniPath();
// Leaves an INI holding only "SetRes" (setRes < 0: no INI file at all), and no saved
// configuration record.
void PrepareSettings(int setRes);

}  // namespace support

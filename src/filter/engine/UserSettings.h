#pragma once
// The per-user settings file (DshowConfig.ini) and its "SetRes" switch, as both builds
// keep them.
#include <string>

namespace user_settings {

// The file's path; its folder is made first, so that a write lands.
std::string File();
// Section "p", key "SetRes": whether the start-up "Setting" dialog is asked (default on).
bool ReadSetRes();
void WriteSetRes(bool on);

}  // namespace user_settings

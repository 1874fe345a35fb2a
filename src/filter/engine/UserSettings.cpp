/*
 * Keeps one on/off switch in a profile file; a read asks for the path too, so it also creates the
 * folder.
 */
#include "filter/engine/UserSettings.h"

#include "platform/Folders.h"
#include "platform/ModuleValues.h"
#include "platform/Profile.h"

namespace user_settings {

std::string File() {
    platform::CreateFolder(platform::SettingsFolder());
    return platform::SettingsFilePath();
}

// Any non-zero integer reads as on.
bool ReadSetRes() { return platform::ProfileGetInt("p", "SetRes", 1, File()) != 0; }

void WriteSetRes(bool on) { platform::ProfileWriteString("p", "SetRes", on ? "1" : "0", File()); }

}  // namespace user_settings

/*
 * Keeps two string-table values in globals and builds the settings paths from two other strings.
 * Until LoadModuleValues has run, the switch reads 0 and the friendly name is empty; the path
 * functions need no such call, since they load their strings afresh each time.
 */
#include "platform/ModuleValues.h"

#include <cstdlib>

#include "platform/Folders.h"
#include "platform/StringTable.h"

namespace platform {
namespace {

int g_InteractiveSwitch = 0;
wchar_t g_FriendlyName[kFriendlyNameLength] = {0};

std::string Text(int id) {
    char text[260];
    LoadText(id, text, sizeof text);
    return text;
}

}  // namespace

void LoadModuleValues() {
    char interactive[10];
    LoadText(7, interactive, sizeof interactive);
    // Text that does not start with a number counts as 0.
    g_InteractiveSwitch = std::atoi(interactive);
    LoadText(3, g_FriendlyName, kFriendlyNameLength);
}

int InteractiveSwitch() { return g_InteractiveSwitch; }
const wchar_t* FriendlyName() { return g_FriendlyName; }

std::string SettingsFolder() { return AppDataFolder() + Text(5); }
std::string SettingsFilePath() { return SettingsFolder() + Text(6); }

}  // namespace platform

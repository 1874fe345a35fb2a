#include "support/UserSettings.h"

#include <windows.h>
#include <shlobj.h>

#include <fstream>

#include "support/ModuleFiles.h"

namespace support {

std::string SettingsIniPath() {
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return std::string();
    return std::string(path) + "\\PlugIn Configue\\DshowConfig.ini";
}

void PrepareSettings(int setRes) {
    const std::string ini = SettingsIniPath();
    DeleteFileA(ini.c_str());
    if (setRes >= 0) {
        // Written past the profile functions: a whole new file with a new time, which the
        // profile cache of this process (the filter's reads among them) then reloads,
        // instead of merging what an earlier test left into it.
        CreateDirectoryA(ini.substr(0, ini.find_last_of('\\')).c_str(), nullptr);
        std::ofstream out(ini, std::ios::binary | std::ios::trunc);
        out << "[p]\r\nSetRes=" << (setRes ? 1 : 0) << "\r\n";
    }
    RemoveSavedConfiguration();
}

}  // namespace support

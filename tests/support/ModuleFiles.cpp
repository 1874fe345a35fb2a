/*
 * Reads, replaces and deletes the module's settings file and saved configuration, turning the
 * paths the platform functions give into local ones for the standard file calls.
 */
#include "support/ModuleFiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/Folders.h"
#include "platform/ModuleValues.h"

namespace support {
namespace {

std::string LocalIniPath() { return platform::LocalPath(platform::SettingsFilePath()); }

}  // namespace

std::string ReadIni() {
    std::ifstream in(LocalIniPath(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteIni(const std::string& text) {
    // Must come before the open: an ofstream creates a missing file but not its folder.
    platform::CreateFolder(platform::SettingsFolder());
    std::ofstream out(LocalIniPath(), std::ios::binary | std::ios::trunc);
    out << text;
}

void RemoveIni() { std::remove(LocalIniPath().c_str()); }

void RemoveSavedConfiguration() {
    std::remove(platform::LocalPath(platform::TempFolder() + "Strata-V Camera.config").c_str());
}

}  // namespace support

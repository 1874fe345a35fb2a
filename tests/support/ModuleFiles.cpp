#include "support/ModuleFiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/Folders.h"
#include "platform/ModuleValues.h"

namespace support {
namespace {

std::string LocalIniPath() { return platform::LocalPath(platform::SettingsFilePath()); }

std::string SavedConfigurationPath() { return platform::LocalPath(platform::TempFolder() + "Strata-V Camera.config"); }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

}  // namespace

std::string ReadIni() { return ReadAll(LocalIniPath()); }

void WriteIni(const std::string& text) {
    // Must come before the open: an ofstream creates a missing file but not its folder.
    platform::CreateFolder(platform::SettingsFolder());
    std::ofstream out(LocalIniPath(), std::ios::binary | std::ios::trunc);
    out << text;
}

void RemoveIni() { std::remove(LocalIniPath().c_str()); }

void RemoveSavedConfiguration() { std::remove(SavedConfigurationPath().c_str()); }

std::string ReadSavedConfiguration() { return ReadAll(SavedConfigurationPath()); }

}  // namespace support

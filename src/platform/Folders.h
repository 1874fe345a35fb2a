#pragma once
// Well-known folders. Paths are built Windows-style (backslashes); natively the
// backslashes act as separators wherever a path reaches the file system.
#include <string>

namespace platform {

// The temporary folder, ending with a separator; empty when unavailable.
std::string TempFolder();
// The per-user application-data folder without a trailing separator
// (natively $XDG_CONFIG_HOME or ~/.config); empty when unavailable.
std::string AppDataFolder();
// Creates one folder; an existing folder counts as success.
bool CreateFolder(const std::string& path);
// The path as the file system wants it (natively: backslashes become slashes).
std::string LocalPath(const std::string& path);

}  // namespace platform

/*
 * Answers the folder queries through the ANSI Win32 and shell calls; paths already have the
 * system's form, so LocalPath changes nothing.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/Folders.h"

namespace platform {

std::string TempFolder() {
    char path[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof path, path);
    // When the buffer is too small the call returns the size it needs, not a copied length.
    if (length == 0 || length >= sizeof path) return std::string();
    return std::string(path, length);
}

std::string AppDataFolder() {
    char path[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) return std::string();
    return path;
}

bool CreateFolder(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string LocalPath(const std::string& path) { return path; }

}  // namespace platform

/*
 * Derives the folders from environment variables, with fallbacks, and creates directories through
 * stat and mkdir. Backslashes become slashes before CreateFolder touches the file system.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Folders.h"

namespace platform {

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir) ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

std::string AppDataFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return config;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::string();
    return std::string(home) + "/.config";
}

// Parents are created too: unlike a Windows profile, ~/.config may not exist yet.
bool CreateFolder(const std::string& path) {
    std::string local = LocalPath(path);
    while (local.size() > 1 && local.back() == '/') local.pop_back();
    // Each prefix that ends at a separator or at the end is created in turn: "/a/b" gives "/a" at
    // 2 and "/a/b" at 4. Starting at 1 skips the root's slash.
    for (std::size_t at = 1; at <= local.size(); ++at) {
        if (at != local.size() && local[at] != '/') continue;
        std::string part = local.substr(0, at);
        struct stat info;
        if (stat(part.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return false;
            continue;
        }
        // EEXIST is accepted because another process may create the folder between stat and mkdir.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    // An empty path never enters the loop and is reported as failure.
    return !local.empty();
}

std::string LocalPath(const std::string& path) {
    std::string local = path;
    for (char& c : local)
        if (c == '\\') c = '/';
    return local;
}

}  // namespace platform

#include "support/Module.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Folders.h"
#include "platform/ModuleValues.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace support {
namespace {

#ifndef _WIN32
// Removes the private folders when the test program ends.
struct PrivateRoot {
    std::string path;
    ~PrivateRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Must run before anything reads a folder: the module reads the environment lazily.
std::string MakePrivateRoot() {
    std::string root = MakePrivateFolders();
    if (root.empty()) std::abort();
    return root;
}
#endif

}  // namespace

#ifndef _WIN32
std::string MakePrivateFolders() {
    std::string pattern = platform::TempFolder() + "test-module-XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    const std::string config = pattern + "/config";
    const std::string temp = pattern + "/tmp";
    platform::CreateFolder(config);
    platform::CreateFolder(temp);
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    return pattern;
}
#endif

void PrepareModule(void (*useNativeStrings)()) {
#ifndef _WIN32
    static const PrivateRoot root{MakePrivateRoot()};
    useNativeStrings();
#else
    (void)useNativeStrings;
#endif
    platform::LoadModuleValues();
}

}  // namespace support

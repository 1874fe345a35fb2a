#pragma once
// What the fuzz targets share: folders of the process's own for the settings and the
// temporary files, and a property check that stops the run.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Folders.h"

namespace fuzz {

// HOME, the configuration folder and TMPDIR under NAME.PID in the temporary folder
// (TMPDIR, else /tmp), removed at exit, so parallel runs never share a settings file or
// a record.
class PrivateFolders {
public:
    explicit PrivateFolders(const char* name)
        : m_Root(platform::TempFolder() + std::string(name) + "." + std::to_string(getpid())) {
        platform::CreateFolder(m_Root + "/tmp");
        platform::CreateFolder(m_Root + "/config");
        setenv("HOME", m_Root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_Root + "/config").c_str(), 1);
        setenv("TMPDIR", (m_Root + "/tmp").c_str(), 1);
    }
    ~PrivateFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    const std::string& Root() const { return m_Root; }

private:
    std::string m_Root;
};

// A violated property: libFuzzer keeps the input that made it.
inline void Check(const char* target, bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

}  // namespace fuzz

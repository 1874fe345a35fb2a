#include "module/HostProcessRule.h"

#include <cstddef>

namespace module {
namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Executable names on Windows compare case-insensitively; the three names we look
// for are plain ASCII, so anything else can never match them anyway.
bool SameName(const std::string& name, const char* wanted) {
    std::size_t i = 0;
    for (; i < name.size() && wanted[i]; ++i) {
        if (AsciiLower(name[i]) != AsciiLower(wanted[i])) return false;
    }
    return i == name.size() && !wanted[i];
}

}  // namespace

bool HostProcessAllowed(const std::vector<std::string>& names) {
    // Position 0 stands for "not found": the idle process always takes it.
    int n = 0;
    int amcap = 0;
    int browser = 0;
    int skype = 0;
    for (const std::string& name : names) {
        if (SameName(name, "AMCap.exe")) amcap = n;
        if (SameName(name, "360se.exe")) browser = n;
        if (SameName(name, "Skype.exe")) {
            // Skype does not take a place of its own, so a capture tool started right
            // after it shares its position and still counts as "not earlier".
            skype = n;
            continue;
        }
        ++n;
    }
    if (skype == 0 && browser == 0) return true;
    if (amcap == 0) return false;
    if (browser != 0) return browser <= amcap;
    return skype <= amcap;
}

}  // namespace module

/*
 * Passes the profile calls on to the ANSI Win32 private-profile functions, which do the parsing,
 * the defaults and the file access.
 */
#include <windows.h>

#include "platform/Profile.h"

namespace platform {

int ProfileGetInt(const char* section, const char* key, int defaultValue, const std::string& file) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, file.c_str()));
}

std::size_t ProfileGetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                             std::size_t size, const std::string& file) {
    // Answers 0 without calling Windows, as there is no room even for a terminator.
    if (!buffer || size == 0) return 0;
    return GetPrivateProfileStringA(section, key, defaultValue, buffer, static_cast<DWORD>(size), file.c_str());
}

bool ProfileWriteString(const char* section, const char* key, const char* value, const std::string& file) {
    // Windows removes the key when the value is null, and the whole section when the key is null.
    return WritePrivateProfileStringA(section, key, value, file.c_str()) != 0;
}

}  // namespace platform

#pragma once
// INI files with the observable behaviour of the Windows private-profile functions:
// case-insensitive section and key names, defaults for a missing file, section or key,
// integer reads that parse leading digits, writes that create file and section and
// replace a key in place.
#include <cstddef>
#include <string>

namespace platform {

int ProfileGetInt(const char* section, const char* key, int defaultValue, const std::string& file);
// Copies at most size-1 characters and a terminator; returns the characters copied.
std::size_t ProfileGetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                             std::size_t size, const std::string& file);
bool ProfileWriteString(const char* section, const char* key, const char* value, const std::string& file);

}  // namespace platform

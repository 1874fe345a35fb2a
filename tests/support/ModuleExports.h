#pragma once
// What a loaded DLL exports, read from its own export directory.
#include <windows.h>

#include <set>
#include <string>

namespace support {

// Every name in the module's export directory.
std::set<std::string> ExportedNames(HMODULE module);

}  // namespace support

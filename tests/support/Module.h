#pragma once
// The module as its entry point would leave it, for test programs that link its code.
#include <string>

namespace support {

// Natively: points HOME, XDG_CONFIG_HOME and TMPDIR into a private folder (removed when
// the program ends) and selects the strings; under Wine the prefix's folders are already
// private and the strings are the program's own STRINGTABLE, so only the module values
// are read. Safe to call many times; the folders are made by the first call.
void PrepareModule(void (*useNativeStrings)());

#ifndef _WIN32
// What PrepareModule's first call does to the folders: makes a fresh folder in the
// temporary folder (TMPDIR, else /tmp) with "config" and "tmp" in it, and points HOME,
// XDG_CONFIG_HOME and TMPDIR there. Returns its path; empty (and nothing changed) when
// it cannot be made. The caller removes it.
std::string MakePrivateFolders();
#endif

}  // namespace support

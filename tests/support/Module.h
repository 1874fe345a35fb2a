#pragma once
// The module as its entry point would leave it, for test programs that link its code.

namespace support {

// Natively: points HOME, XDG_CONFIG_HOME and TMPDIR into a private folder (removed when
// the program ends) and selects the strings; under Wine the prefix's folders are already
// private and the strings are the program's own STRINGTABLE, so only the module values
// are read. Safe to call many times; the folders are made by the first call.
void PrepareModule(void (*useNativeStrings)());

}  // namespace support

#pragma once
// The module's string resources. On Windows they come from the module's STRINGTABLE;
// natively the deliverable's table is compiled in and selected with UseStringTable.
#include <cstddef>

namespace platform {

struct StringEntry {
    int id;
    const char* text;
};

// Windows: the module whose resources are loaded (an HINSTANCE). Natively unused.
void UseModule(void* instance);
void* ModuleInstance();
// Natively: the table LoadText reads. On Windows unused.
void UseStringTable(const StringEntry* entries, std::size_t count);

// Copies the text into the buffer, cut to size-1 characters plus terminator.
// Returns the characters copied; 0 (and an empty buffer) when the id is unknown.
int LoadText(int id, char* buffer, int size);
int LoadText(int id, wchar_t* buffer, int size);

}  // namespace platform

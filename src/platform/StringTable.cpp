/*
 * Copies strings by id into caller buffers, from module resources on Windows and from a registered
 * table elsewhere. The source is held in globals without a lock, so it should be set before other
 * threads load text. The table is kept by pointer, not copied, and must stay alive while it is in
 * use.
 */
#include "platform/StringTable.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

void* g_Instance = nullptr;
const StringEntry* g_Entries = nullptr;
std::size_t g_Count = 0;

#ifndef _WIN32
const char* FindText(int id) {
    // With duplicate ids the first entry wins.
    for (std::size_t i = 0; i < g_Count; ++i)
        if (g_Entries[i].id == id) return g_Entries[i].text;
    return nullptr;
}

template <typename Char>
int CopyText(int id, Char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const char* text = FindText(id);
    int n = 0;
    // Going through unsigned char keeps bytes above 127 from turning into negative values when
    // they are widened to wchar_t.
    if (text)
        for (; text[n] && n < size - 1; ++n) buffer[n] = static_cast<Char>(static_cast<unsigned char>(text[n]));
    buffer[n] = 0;
    return n;
}
#endif

}  // namespace

void UseModule(void* instance) { g_Instance = instance; }
void* ModuleInstance() { return g_Instance; }

void UseStringTable(const StringEntry* entries, std::size_t count) {
    g_Entries = entries;
    g_Count = count;
}

#ifdef _WIN32
static HINSTANCE Instance() {
    // Without UseModule the strings come from the executable of the process, so a DLL has to
    // register itself first to get its own.
    return g_Instance ? static_cast<HINSTANCE>(g_Instance) : GetModuleHandleA(nullptr);
}

int LoadText(int id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    return LoadStringA(Instance(), static_cast<UINT>(id), buffer, size);
}

int LoadText(int id, wchar_t* buffer, int size) {
    // A size of 0 must not reach LoadStringW: it would then store a pointer to the resource in the
    // buffer instead of copying text.
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    return LoadStringW(Instance(), static_cast<UINT>(id), buffer, size);
}
#else
int LoadText(int id, char* buffer, int size) { return CopyText(id, buffer, size); }
int LoadText(int id, wchar_t* buffer, int size) { return CopyText(id, buffer, size); }
#endif

}  // namespace platform

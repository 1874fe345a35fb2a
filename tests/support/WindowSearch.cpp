/*
 * Finds windows through the Win32 enumeration functions and reads their text. Each search passes a
 * small struct through the callback's LPARAM, which carries the wanted value in and the result
 * back out.
 */
#include "support/WindowSearch.h"

namespace support {
namespace {

struct WindowSearch {
    const wchar_t* title;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTitled(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // The process check comes first, so only this process's windows have their text read.
    // WindowText cuts at 255 characters, so a longer title can't match.
    if (process == GetCurrentProcessId() && WindowText(window) == search->title) search->found.push_back(window);
    return TRUE;
}

struct FoundControl {
    int id;
    HWND window;
};

BOOL CALLBACK MatchControl(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<FoundControl*>(data);
    if (GetDlgCtrlID(window) != found->id) return TRUE;
    found->window = window;
    // FALSE ends the enumeration, which keeps the first match; with no match, the window stays
    // null as FindControl set it.
    return FALSE;
}

}  // namespace

bool WindowsCanBeCreated() {
    HWND probe = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (probe) DestroyWindow(probe);
    return probe != nullptr;
}

std::vector<HWND> WindowsTitled(const wchar_t* title) {
    WindowSearch search{title, {}};
    EnumWindows(CollectTitled, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// InternalGetWindowText sends no message, so a window whose thread is blocked cannot
// stall the watcher.
std::wstring WindowText(HWND window) {
    WCHAR text[256] = {};
    int length = InternalGetWindowText(window, text, static_cast<int>(sizeof text / sizeof text[0]));
    return std::wstring(text, length > 0 ? static_cast<size_t>(length) : 0);
}

HWND FindControl(HWND root, int id) {
    FoundControl found = {id, nullptr};
    if (root) EnumChildWindows(root, MatchControl, reinterpret_cast<LPARAM>(&found));
    return found.window;
}

std::string TextOf(HWND window) {
    char text[256] = {};
    // Unlike WindowText, this sends a message to a window of the same process, so it waits for
    // that window's thread. A null window gives an empty string.
    if (window) GetWindowTextA(window, text, sizeof text);
    return text;
}

}  // namespace support

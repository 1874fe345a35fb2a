#pragma once
// Finding the windows the filter puts up, and reading them.
#include <windows.h>

#include <string>
#include <vector>

namespace support {

// False in a Wine prefix without a window driver, where tests of real windows skip.
bool WindowsCanBeCreated();

// Top-level windows of this process whose title is exactly `title`.
std::vector<HWND> WindowsTitled(const wchar_t* title);
// The title, read without sending the window a message.
std::wstring WindowText(HWND window);

// The first window below root (any depth) with this control id.
HWND FindControl(HWND root, int id);
std::string TextOf(HWND window);

}  // namespace support

#pragma once
// A window this code created and must destroy (a page's panel, the pin-hosted dialog, the
// device-watch window), destroyed on the thread that owns it.
#ifdef _WIN32
#include <windows.h>

class OwnedWindow {
public:
    OwnedWindow() = default;
    explicit OwnedWindow(HWND window) : m_Window(window) {}
    ~OwnedWindow() { Reset(); }
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;

    HWND Get() const { return m_Window; }
    explicit operator bool() const { return m_Window != nullptr; }
    void Reset(HWND window = nullptr) {
        HWND old = m_Window;
        m_Window = window;
        if (old && IsWindow(old)) DestroyWindow(old);
    }

private:
    HWND m_Window = nullptr;
};

#endif

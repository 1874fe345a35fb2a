#include "platform/DeviceWatch.h"

#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/OwnedWindow.h"
#include "platform/StringTable.h"
#include "platform/Thread.h"

namespace platform {
namespace device_watch {
namespace {

constexpr int kWatchTemplate = 107;

std::mutex g_Mutex;  // serialises Start and End
Thread g_Thread;
std::atomic<HWND> g_Window{nullptr};
std::atomic<bool> g_StopRequested{false};
std::atomic<bool> g_Running{false};

INT_PTR CALLBACK DeviceWatchProc(HWND, UINT message, WPARAM event, LPARAM) {
    switch (message) {
    case WM_DEVICECHANGE: {
        // The event is named and nothing more: a camera that goes is noticed by the
        // acquisition itself.
        char text[32];
        std::snprintf(text, sizeof text, "changeDevice:%x", static_cast<unsigned>(event));
        return TRUE;
    }
    case WM_NOTIFY:
    case WM_INITDIALOG:
        return TRUE;
    default:
        return FALSE;
    }
}

void RunMessageLoop() {
    MSG message;
    while (!g_StopRequested) {
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) break;
        if (got == -1) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The window is ended and destroyed on its own thread; End only asks for it.
void DeviceWatchThread() {
    HINSTANCE module = static_cast<HINSTANCE>(ModuleInstance());
    const OwnedWindow window(CreateDialogParamA(module, MAKEINTRESOURCEA(kWatchTemplate), nullptr, DeviceWatchProc, 0));
    if (window) {
        ShowWindow(window.Get(), SW_HIDE);
        g_Window = window.Get();
        RunMessageLoop();
        g_Window = nullptr;
        EndDialog(window.Get(), 1);
    }
    g_Running = false;
}

}  // namespace

void Start() {
    std::lock_guard<std::mutex> hold(g_Mutex);
    if (g_Running) return;
    g_Thread.Join();
    g_StopRequested = false;
    g_Running = true;
    if (!g_Thread.Start(DeviceWatchThread)) g_Running = false;
}

// The stop request is published before the window is read: either the thread sees
// it before it waits, or the posted message wakes it.
void End() {
    std::lock_guard<std::mutex> hold(g_Mutex);
    g_StopRequested = true;
    if (HWND window = g_Window) PostMessageA(window, WM_NULL, 0, 0);
    g_Thread.Join();
}

bool Running() { return g_Running; }

}  // namespace device_watch
}  // namespace platform

#else

namespace platform {
namespace device_watch {

void Start() {}
void End() {}
bool Running() { return false; }

}  // namespace device_watch
}  // namespace platform

#endif

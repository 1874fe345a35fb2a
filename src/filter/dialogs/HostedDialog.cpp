#include "filter/dialogs/HostedDialog.h"

#include <algorithm>

#include "dshow/ComBoundary.h"
#include "filter/dialogs/PinDialogHook.h"
#include "filter/dialogs/SettingDialog.h"
#include "filter/engine/DeliverableProfile.h"
#include "platform/Debug.h"
#include "platform/OwnedWindow.h"
#include "platform/StringTable.h"
#include "resources/resource.h"

namespace {

// Without a build's settings code the dialog only has to exist.
INT_PTR CALLBACK PlaceholderProc(HWND, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE:
        // Only the end of streaming ends this dialog, so that Test_Thread and the handle agree.
        return TRUE;
    default:
        return FALSE;
    }
}

const PinDialogHook* g_PinDialogHook = nullptr;

// The shown dialog opens at the top right of the work area of the monitor it would appear
// on, whole and clear of the taskbar (its template puts it at the screen's corner, under
// whatever the host opens there).
void PlaceInWorkArea(HWND dialog) {
    RECT window;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetWindowRect(dialog, &window) ||
        !GetMonitorInfoA(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return;
    RECT area = monitor.rcWork;
    // The primary monitor's work area is the desktop's own setting; not every system keeps
    // the monitor's copy of it current.
    if (monitor.dwFlags & MONITORINFOF_PRIMARY) SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    const LONG left = std::max(area.left, area.right - (window.right - window.left));
    SetWindowPos(dialog, nullptr, left, area.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TraceQualifiedOnly(const char* text) {
    if (ActiveProfile().qualifiedMessages) platform::DebugOutput(text);
}

}  // namespace

void InstallPinDialogHook(const PinDialogHook* hook) { g_PinDialogHook = hook; }

HostedDialog::~HostedDialog() {
    HostedDialogSlot::Instance().EndIfHeldBy(m_Ticket);
    m_Thread.Join();
}

void HostedDialog::Start(void* owner, bool waitUntilShown, const std::function<void()>& prepare) {
    m_Ticket = HostedDialogSlot::Instance().Claim();
    if (!m_Ticket) return;
    // The previous period's thread has seen its dialog end; it must not signal this one.
    m_Thread.Join();
    m_Started.Reset();
    bool started = false;
    // Out of memory here is a dialog thread that did not start.
    ComBoundary([&]() -> HRESULT {
        if (prepare) prepare();
        started = m_Thread.Start([this, owner] {
            ComBoundary([this, owner]() -> HRESULT {
                Test_Thread(this, owner);
                return S_OK;
            });
        });
        return S_OK;
    });
    if (!started) {
        HostedDialogSlot::Instance().Vacate(m_Ticket);
        return;
    }
    // Test_Thread signals this start's own event on every path, so the wait always ends.
    if (waitUntilShown) m_Started.Wait();
}

bool HostedDialog::EndIfHeld() {
    const HostedDialogSlot::Ticket ticket = m_Ticket;
    return ticket && HostedDialogSlot::Instance().EndIfHeldBy(ticket);
}

void HostedDialog::Test_Thread(HostedDialog* run, void* owner) {
    TraceQualifiedOnly("OutPushPin::Test_Thread");
    HostedDialogSlot& slot = HostedDialogSlot::Instance();
    // Read once: the pin's next claim may replace it while this thread is still ending.
    const HostedDialogSlot::Ticket ticket = run->m_Ticket;
    // However this thread ends (no window, the loop's end, WM_QUIT, an exception), its
    // claim goes and the pin waiting for the start wakes.
    struct Finally {
        HostedDialogSlot& slot;
        HostedDialogSlot::Ticket ticket;
        platform::Event& started;
        ~Finally() {
            slot.Vacate(ticket);
            started.Set();
        }
    } finally{slot, ticket, run->m_Started};
    if (!slot.HeldBy(ticket)) return;

    const DLGPROC procedure = g_PinDialogHook ? g_PinDialogHook->procedure : PlaceholderProc;
    HWND dialog = CreateDialogParamA(static_cast<HINSTANCE>(platform::ModuleInstance()),
                                     MAKEINTRESOURCEA(IDD_CAMERA_SETTING), nullptr, procedure,
                                     reinterpret_cast<LPARAM>(owner));
    if (!dialog) return;
    // Windows go with the thread that created them: this one's, on every way out.
    const OwnedWindow window(dialog);
    // Streaming may have ended while the window was being made.
    if (!slot.Opened(ticket, dialog)) return;
    SetToDlg(dialog, &SettingDialog::Record());
    if (ActiveProfile().showPinDialog) {
        PlaceInWorkArea(dialog);
        ShowWindow(dialog, SW_SHOW);
    }
    run->m_Started.Set();

    MSG msg;
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0 || !slot.Shows(ticket, dialog)) break;
        if (got == -1) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (!ActiveProfile().qualifiedMessages) platform::DebugOutput("\n^^^^^^=========^^^^^^^^\n");
}

void HostedDialog::SetToDlg(HWND dialog, CameraConfig* config) {
    // The build's fill writes this method's trace itself.
    if (g_PinDialogHook) {
        g_PinDialogHook->setToDlg(dialog, config);
        return;
    }
    TraceQualifiedOnly("OutPushPin::SetToDlg");
}

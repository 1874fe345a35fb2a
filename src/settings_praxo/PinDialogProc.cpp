#include "settings_praxo/PinDialogProc.h"

#include <memory>
#include <new>

#include <commctrl.h>

#include "backend_praxo/CameraDevice.h"
#include "platform/Debug.h"
#include "platform/Win32Controls.h"
#include "filter/dialogs/PanelClock.h"
#include "settings_praxo/PinDialog.h"
#include "settings_praxo/SettingsIds.h"
#include "resources/resource.h"

// The pin creates the template by the filter's name for it; this procedure drives the
// controls by ours.
static_assert(IDD_PIN_SETTINGS == IDD_CAMERA_SETTING, "the pin's dialog template");

namespace settings_praxo {
namespace {

// What one dialog window carries in its user data, freed when the window goes.
struct PinDialogWindow {
    explicit PinDialogWindow(HWND dialog)
        : controls(dialog), logic(controls, *CameraDevice::Instance(), SystemPanelClock()) {}
    platform::Win32Controls controls;
    PinDialog logic;
};

PinDialogWindow* Attached(HWND dialog) {
    return reinterpret_cast<PinDialogWindow*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

}  // namespace

INT_PTR CALLBACK PinDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    PinDialogWindow* window = Attached(dialog);
    switch (message) {
    case WM_INITDIALOG: {
        platform::NullControls none;
        PinDialog(none, *CameraDevice::Instance(), SystemPanelClock()).SetToDlgBeforeHandle();
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!window || !header) return FALSE;
        window->logic.OnNotify(static_cast<int>(header->idFrom), static_cast<int>(header->code));
        return TRUE;
    }
    case WM_COMMAND:
        if (!window) return FALSE;
        window->logic.OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NCDESTROY:
        SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
        delete window;
        return FALSE;
    default:
        return FALSE;
    }
}

void PinSetToDlg(HWND dialog, CameraConfig*) {
    if (!dialog) return;
    PinDialogWindow* window = Attached(dialog);
    if (!window) {
        std::unique_ptr<PinDialogWindow> made(new (std::nothrow) PinDialogWindow(dialog));
        if (!made) {
            platform::DebugOutput("OutPushPin::SetToDlg: out of memory");
            return;
        }
        window = made.get();
        SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made.release()));
    }
    window->logic.SetToDlg();
}

const PinDialogHook& PraxoPinDialogHook() {
    static const PinDialogHook hook = {PinDialogProcedure, PinSetToDlg};
    return hook;
}

}  // namespace settings_praxo

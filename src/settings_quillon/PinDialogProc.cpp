#include "settings_quillon/PinDialogProc.h"

#include <memory>
#include <new>

#include <commctrl.h>

#include "backend_quillon/CameraDevice.h"
#include "filter/dialogs/SettingDialog.h"
#include "filter/dialogs/PanelClock.h"
#include "platform/Debug.h"
#include "platform/Win32Controls.h"
#include "settings_quillon/PinDialog.h"

namespace settings_quillon {
namespace {

// What one dialog window carries in its user data, freed when the window goes.
struct PinDialogWindow {
    PinDialogWindow(HWND dialog, CameraConfig& record)
        : controls(dialog), logic(controls, CameraDevice::Instance(), SystemPanelClock(), record) {}
    platform::Win32Controls controls;
    PinDialog logic;
};

PinDialogWindow* Attached(HWND dialog) {
    return reinterpret_cast<PinDialogWindow*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

// The trackbar's WM_HSCROLL names the control by its window, not by its id.
int ScrollingControl(LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    return control ? GetDlgCtrlID(control) : 0;
}

}  // namespace

INT_PTR CALLBACK PinDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    PinDialogWindow* window = Attached(dialog);
    switch (message) {
    case WM_INITDIALOG: {
        // The dialog thread has not stored the handle yet: the fill's camera calls and its
        // changes to the record happen, no control is touched.
        platform::NullControls none;
        PinDialog(none, CameraDevice::Instance(), SystemPanelClock(), SettingDialog::Record()).SetToDlg();
        return TRUE;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!window || !header) return FALSE;
        window->logic.OnNotify(static_cast<int>(header->idFrom), static_cast<int>(header->code));
        return TRUE;
    }
    case WM_HSCROLL: {
        const int id = ScrollingControl(lParam);
        if (!window || id == 0) return FALSE;
        window->logic.OnNotify(id, LOWORD(wParam));
        return TRUE;
    }
    case WM_COMMAND:
        if (!window) return FALSE;
        window->logic.OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NCDESTROY: {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
        std::unique_ptr<PinDialogWindow> gone(window);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

void PinSetToDlg(HWND dialog, CameraConfig* config) {
    if (!dialog) return;
    PinDialogWindow* window = Attached(dialog);
    if (!window) {
        std::unique_ptr<PinDialogWindow> made(new (std::nothrow) PinDialogWindow(dialog, config ? *config : SettingDialog::Record()));
        if (!made) {
            platform::DebugOutput("SetToDlg: out of memory");
            return;
        }
        window = made.get();
        SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made.release()));
    }
    window->logic.SetToDlg();
}

const PinDialogHook& QuillonPinDialogHook() {
    static const PinDialogHook hook = {PinDialogProcedure, PinSetToDlg};
    return hook;
}

}  // namespace settings_quillon

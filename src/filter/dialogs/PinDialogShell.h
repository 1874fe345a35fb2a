#pragma once
// The window of a build's pin-hosted settings dialog: the dialog procedure and the fill
// that the pin's dialog thread calls (the filter's pin-dialog hook), over the build's
// dialog logic. The window owns what it carries in its user data from the fill until it
// is destroyed.
//
// Window is what one dialog carries: made from (HWND, CameraConfig& shared record) with a
// member `logic` that answers OnNotify(id, code), OnCommand(id, code) and SetToDlg(); its
// static FillBeforeHandle(CameraConfig&) runs the fill's camera calls at WM_INITDIALOG,
// while the dialog is not known yet; its static kTakesScrolls says whether a slider the
// user moves reports to the logic through WM_HSCROLL as well as through its repaints.
#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <new>

#include "filter/dialogs/PinDialogHook.h"
#include "filter/dialogs/SettingDialog.h"
#include "platform/Debug.h"

template <class Window>
class PinDialogShell {
public:
    static const PinDialogHook& Hook() {
        static const PinDialogHook hook = {Procedure, SetToDlg};
        return hook;
    }

    static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        Window* window = Attached(dialog);
        switch (message) {
        case WM_INITDIALOG:
            Window::FillBeforeHandle(SettingDialog::Record());
            return TRUE;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (!window || !header) return FALSE;
            window->logic.OnNotify(static_cast<int>(header->idFrom), static_cast<int>(header->code));
            return TRUE;
        }
        case WM_HSCROLL: {
            // A trackbar names itself by its window. Every move ends with TB_ENDTRACK (a
            // key, a click, a drag let go), so the slider is applied once per move; the
            // reports before it would apply the same position again.
            HWND control = reinterpret_cast<HWND>(lParam);
            const int id = control ? GetDlgCtrlID(control) : 0;
            if (!Window::kTakesScrolls || !window || id == 0) return FALSE;
            if (LOWORD(wParam) == TB_ENDTRACK) window->logic.OnNotify(id, LOWORD(wParam));
            return TRUE;
        }
        case WM_COMMAND:
            if (!window) return FALSE;
            window->logic.OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NCDESTROY: {
            SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
            const std::unique_ptr<Window> gone(window);
            return FALSE;
        }
        default:
            return FALSE;
        }
    }

    // Attaches the logic over `config` (the shared dialog record when none is given) to the
    // created dialog and fills the controls.
    static void SetToDlg(HWND dialog, CameraConfig* config) {
        if (!dialog) return;
        Window* window = Attached(dialog);
        if (!window) {
            std::unique_ptr<Window> made(new (std::nothrow) Window(dialog, config ? *config : SettingDialog::Record()));
            if (!made) {
                platform::DebugOutput("OutPushPin::SetToDlg: out of memory");
                return;
            }
            window = made.get();
            SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made.release()));
        }
        window->logic.SetToDlg();
    }

private:
    static Window* Attached(HWND dialog) {
        return reinterpret_cast<Window*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    }
};
#endif

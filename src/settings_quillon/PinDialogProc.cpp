#include "settings_quillon/PinDialogProc.h"

#include <commctrl.h>

#include "platform/Win32Controls.h"
#include "resources/resource.h"
#include "settings_quillon/SettingsIds.h"
#include "settings_quillon/SharpenControls.h"

namespace settings_quillon {
namespace {

// The sharpening slider's events arrive as WM_NOTIFY (repaints) and, while the user
// drags or keys it, as WM_HSCROLL from the control itself.
int ScrollingControl(LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    return control ? GetDlgCtrlID(control) : 0;
}

}  // namespace

INT_PTR CALLBACK PinDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header) return FALSE;
        platform::Win32Controls controls(dialog);
        SharpenControls(controls).OnNotify(static_cast<int>(header->idFrom), static_cast<int>(header->code));
        return TRUE;
    }
    case WM_HSCROLL: {
        platform::Win32Controls controls(dialog);
        return SharpenControls(controls).OnNotify(ScrollingControl(lParam), LOWORD(wParam)) ? TRUE : FALSE;
    }
    case WM_COMMAND: {
        platform::Win32Controls controls(dialog);
        SharpenControls(controls).OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// The sharpening slider starts at 0: once it paints, frames are sharpened with strength 0
// until it is moved.
void PinSetToDlg(HWND dialog, CameraConfig*) {
    if (!dialog) return;
    SendDlgItemMessageA(dialog, IDQ_SHARPEN, TBM_SETPOS, TRUE, 0);
}

const PinDialogHook& QuillonPinDialogHook() {
    static const PinDialogHook hook = {PinDialogProcedure, PinSetToDlg};
    return hook;
}

}  // namespace settings_quillon

#include "settings_quillon/PinDialogProc.h"

#include "backend_quillon/CameraDevice.h"
#include "filter/dialogs/PanelClock.h"
#include "filter/dialogs/PinDialogShell.h"
#include "platform/Win32Controls.h"
#include "settings_quillon/PinDialog.h"

namespace settings_quillon {
namespace {

// What one dialog window carries.
struct PinDialogWindow {
    // A slider moved without a repaint (dragged, keyed) reaches the logic only this way.
    static constexpr bool kTakesScrolls = true;

    PinDialogWindow(HWND dialog, CameraConfig& record)
        : controls(dialog), logic(controls, CameraDevice::Instance(), SystemPanelClock(), record) {}
    // The fill's camera calls and its changes to the record happen; no control is touched.
    static void FillBeforeHandle(CameraConfig& record) {
        platform::NullControls none;
        PinDialog(none, CameraDevice::Instance(), SystemPanelClock(), record).SetToDlg();
    }

    platform::Win32Controls controls;
    PinDialog logic;
};

using Shell = PinDialogShell<PinDialogWindow>;

}  // namespace

INT_PTR CALLBACK PinDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return Shell::Procedure(dialog, message, wParam, lParam);
}

void PinSetToDlg(HWND dialog, CameraConfig* config) { Shell::SetToDlg(dialog, config); }

const PinDialogHook& QuillonPinDialogHook() { return Shell::Hook(); }

}  // namespace settings_quillon

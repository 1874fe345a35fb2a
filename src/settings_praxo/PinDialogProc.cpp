#include "settings_praxo/PinDialogProc.h"

#include "backend_praxo/CameraDevice.h"
#include "filter/dialogs/PanelClock.h"
#include "filter/dialogs/PinDialogShell.h"
#include "platform/Win32Controls.h"
#include "resources/resource.h"
#include "settings_praxo/PinDialog.h"
#include "settings_praxo/SettingsIds.h"

// The pin creates the template by the filter's name for it; this procedure drives the
// controls by ours.
static_assert(IDD_PIN_SETTINGS == IDD_CAMERA_SETTING, "the pin's dialog template");

namespace settings_praxo {
namespace {

// What one dialog window carries. The dialog reads the camera, not the record.
struct PinDialogWindow {
    // Its sliders report through their repaints.
    static constexpr bool kTakesScrolls = false;

    PinDialogWindow(HWND dialog, CameraConfig&)
        : controls(dialog), logic(controls, *CameraDevice::Instance(), SystemPanelClock()) {}
    // Only the camera calls: the module-wide handle is not stored yet.
    static void FillBeforeHandle(CameraConfig&) {
        platform::NullControls none;
        PinDialog(none, *CameraDevice::Instance(), SystemPanelClock()).SetToDlgBeforeHandle();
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

const PinDialogHook& PraxoPinDialogHook() { return Shell::Hook(); }

}  // namespace settings_praxo

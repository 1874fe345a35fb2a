#pragma once
// The pin-hosted "Camera setting" dialog over template 110: the dialog procedure and the
// fill that the pin's dialog thread calls, packed as the filter's pin-dialog hook.
#ifdef _WIN32
#include <windows.h>

#include "filter/dialogs/PinDialogHook.h"

namespace settings_praxo {

// WM_INITDIALOG makes the fill's camera calls only (the dialog is not known yet);
// WM_NOTIFY and WM_COMMAND go to the dialog's logic once PinSetToDlg has attached it.
INT_PTR CALLBACK PinDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Attaches the logic to the created dialog (the window owns it from then on) and fills
// the controls from the camera; the record is not consulted.
void PinSetToDlg(HWND dialog, CameraConfig* config);

// The two above, for InstallPinDialogHook.
const PinDialogHook& PraxoPinDialogHook();

}  // namespace settings_praxo
#endif

#pragma once
// The Vantorel pin-hosted "Camera setting" dialog over template 110: its procedure and
// the fill the pin's dialog thread calls, packed as the filter's pin-dialog hook.
#ifdef _WIN32
#include <windows.h>

#include "filter/dialogs/PinDialogHook.h"

namespace settings_quillon {

// WM_INITDIALOG runs the fill's camera calls and record changes only (the dialog is not
// known yet); WM_NOTIFY, the sliders' WM_HSCROLL and WM_COMMAND go to the dialog's logic
// once PinSetToDlg has attached it.
INT_PTR CALLBACK PinDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Attaches the logic over the shared dialog record to the created dialog (the window owns
// it from then on) and fills the controls.
void PinSetToDlg(HWND dialog, CameraConfig* config);

// The two above, for InstallPinDialogHook.
const PinDialogHook& QuillonPinDialogHook();

}  // namespace settings_quillon
#endif

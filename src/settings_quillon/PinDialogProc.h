#pragma once
// The Vantorel pin-hosted "Camera setting" dialog over template 110: its procedure and
// the fill the pin's dialog thread calls, packed as the filter's pin-dialog hook.
#ifdef _WIN32
#include <windows.h>

#include "filter/PinDialogHook.h"

namespace settings_quillon {

INT_PTR CALLBACK PinDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void PinSetToDlg(HWND dialog, CameraConfig* config);

const PinDialogHook& QuillonPinDialogHook();

}  // namespace settings_quillon
#endif

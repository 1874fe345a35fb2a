#pragma once
// How the pin-hosted settings dialog gets the behaviour of the build it is linked into:
// the filter creates the dialog and runs its thread, the build's settings code supplies
// what the dialog does. The module installs the hook at load, so the filter never links
// against the settings code and tests of the filter alone keep a dialog that only exists.
#ifdef _WIN32
#include <windows.h>

class CameraConfig;

struct PinDialogHook {
    // The dialog procedure of the pin's dialog template.
    DLGPROC procedure;
    // OutPushPin::SetToDlg's work: fills the created dialog (the record is the shared
    // dialog record).
    void (*setToDlg)(HWND dialog, CameraConfig* config);
};

// Null puts back the placeholder that only keeps the dialog alive. The hook must outlive
// every pin-hosted dialog; it is set before any pin exists.
void InstallPinDialogHook(const PinDialogHook* hook);
#endif

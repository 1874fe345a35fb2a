#pragma once
// The pin's own settings dialog, "Camera setting": the panel's actions with the pin's
// profile, and its own fill, load and default procedures. No page, no record, no dirty
// marking, no scrolling.
//
// How the dialog thread drives it:
//   WM_INITDIALOG        SetToDlgBeforeHandle(): the module-wide handle is not stored yet,
//                        so only the camera calls are made.
//   after creation       SetToDlg() with a Win32Controls over the dialog, then hide it.
//   WM_NOTIFY            OnNotify(idFrom, code);  WM_COMMAND  OnCommand(LOWORD, HIWORD).
#include "settings_praxo/CameraPanel.h"

namespace settings_praxo {

// The product whose one-push white balance is replaced by continuous balance.
constexpr int kContinuousBalanceProduct = 0xEC03;

class PinDialog final : public CameraPanel {
public:
    PinDialog(platform::Controls& controls, CameraDevice& device, PanelClock& clock);

    void SetToDlg() override;
    void SetToDlgBeforeHandle();

protected:
    void Load() override;
    void Default() override;
    void AfterCommand(int id) override;
};

}  // namespace settings_praxo

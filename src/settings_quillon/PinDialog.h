#pragma once
// The pin's own "Camera setting" dialog of the legacy build: the panel's actions, filled
// from the shared dialog record with the product's gamma, contrast and saturation, plus
// the sharpening controls and "Not set resolution next time". No page, no dirty marking,
// no scrolling.
//
// How the dialog thread drives it:
//   WM_INITDIALOG        SetToDlg over controls that are not there yet (the module-wide
//                        handle is not stored): only the camera calls and the record's
//                        changes happen.
//   after creation       SetToDlg() over the dialog's controls.
//   WM_NOTIFY, WM_HSCROLL  OnNotify(control, code);  WM_COMMAND  OnCommand(LOWORD, HIWORD).
#include "filter/engine/CameraConfig.h"
#include "settings_quillon/QuillonPanel.h"
#include "settings_quillon/SharpenControls.h"

namespace settings_quillon {

class PinDialog final : public QuillonPanel {
public:
    // record: the shared dialog record, which the fill and "Default" change.
    PinDialog(platform::Controls& controls, CameraDevice& device, PanelClock& clock, CameraConfig& record);

    // OutPushPin::SetToDlg: the seventeen steps, in order.
    void SetToDlg();
    void OnNotify(int id, int code) override;

protected:
    void Command(int id) override;

private:
    // SetToDlg's white-balance lock step for the lock products.
    void ShowWhiteBalanceLock();
    // The commands that differ from the panel's.
    void AutoExposureToggled();
    void FrameSpeedClicked(int id);
    void NotSetResolutionClicked();
    void Default();

    CameraConfig& m_Record;
    SharpenControls m_Sharpen;
};

}  // namespace settings_quillon

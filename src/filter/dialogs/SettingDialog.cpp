/*
 * Runs a modal dialog that fills two combo boxes from the current camera device and, on OK, copies
 * the selected positions into a process-wide record. The resolution then goes to the device and
 * the whole record to the shared camera. The pending flag is only stored here; callers decide when
 * to read or change it.
 */
#include "filter/dialogs/SettingDialog.h"

#include <windows.h>

#include "filter/dialogs/SharedCamera.h"
#include "filter/engine/CameraEngine.h"
#include "filter/engine/DeliverableProfile.h"
#include "platform/StringTable.h"
#include "resources/resource.h"

namespace {

CameraConfig g_Record;
// Starts set, so the dialog may be shown before anyone has called SetPending.
bool g_Pending = true;

INT_PTR CALLBACK SettingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        CameraDeviceAccess& device = CurrentCameraDevice();
        HWND cameras = GetDlgItem(dialog, IDC_SETTING_CAMERA);
        HWND resolutions = GetDlgItem(dialog, IDC_SETTING_RESOLUTION);
        SendMessageA(cameras, CB_RESETCONTENT, 0, 0);
        SendMessageA(resolutions, CB_RESETCONTENT, 0, 0);
        const bool attached = device.DeviceCount() >= 1;
        if (attached) {
            for (int i = 0; i < device.DeviceCount(); ++i)
                SendMessageA(cameras, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(device.DeviceName(i)));
            // An index past the end of the list leaves the combo box with nothing selected.
            SendMessageA(cameras, CB_SETCURSEL, static_cast<WPARAM>(g_Record.m_Camera), 0);
        }
        // When the profile follows the record, the resolution list stays empty without a camera
        // and opens on the recorded resolution. Otherwise it is filled even without a camera and
        // opens on the device's current resolution.
        const bool followsRecord = ActiveProfile().settingDialogFollowsRecord;
        if (attached || !followsRecord) {
            const int count = device.GetResolutionCount();
            for (int i = 0; i < count; ++i)
                SendMessageA(resolutions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(device.GetResItemName(i)));
            const int selected = followsRecord ? g_Record.m_Format.m_Resolution : device.GetResolution();
            SendMessageA(resolutions, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
        }
        return TRUE;
    }
    case WM_COMMAND:
        // Only OK closes it: the user has to settle on a camera and a resolution.
        if (LOWORD(wParam) == IDOK) {
            HWND cameras = GetDlgItem(dialog, IDC_SETTING_CAMERA);
            // With no camera listed, OK still closes the dialog but leaves the record, the device
            // and the shared camera as they were.
            if (SendMessageA(cameras, CB_GETCOUNT, 0, 0) > 0) {
                // The list position serves as the camera index, which holds only while the combo
                // box keeps the order in which the names were added.
                g_Record.m_Camera = static_cast<int32_t>(SendMessageA(cameras, CB_GETCURSEL, 0, 0));
                g_Record.m_Format.m_Resolution =
                    static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_SETTING_RESOLUTION, CB_GETCURSEL, 0, 0));
                CurrentCameraDevice().SetResolution(g_Record.m_Format.m_Resolution);
                SharedCamera::SetConfig(&g_Record);
            }
            EndDialog(dialog, 1);
        }
        // Escape arrives as IDCANCEL and ends here as handled, so the dialog stays open.
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

CameraConfig& SettingDialog::Record() { return g_Record; }
bool SettingDialog::Pending() { return g_Pending; }
void SettingDialog::SetPending(bool pending) { g_Pending = pending; }

void SettingDialog::Show() {
    DialogBoxParamA(static_cast<HINSTANCE>(platform::ModuleInstance()), MAKEINTRESOURCEA(IDD_SETTING), nullptr,
                    SettingDialogProc, 0);
}

#pragma once
// The format page: the camera's resolutions in a drop-down list, the record's resolution
// preselected, and on Apply the record with the chosen resolution handed back through
// IConfigure.
//
// How the COM shell drives it:
//   OnConnect(pUnk)    query IConfigure; OnConnect(link or null); return the query's result.
//   OnDisconnect       OnDisconnect().
//   OnReceiveMessage   WM_INITDIALOG: OnInitDialog(Win32Controls over the page), UpdateWindow;
//                      WM_COMMAND: OnCommand(LOWORD, HIWORD); then the base class's answer.
//   OnApplyChanges     OnApplyChanges(controls); answer S_OK whatever SetConfig answered.
#include <functional>
#include <memory>

#include "filter/engine/CameraConfig.h"
#include "filter/engine/ConfigureLink.h"
#include "platform/Controls.h"

class CameraDeviceAccess;

// The portable part of the COM class FormatPage; either build's adapter supplies the list.
class FormatPageLogic {
public:
    // markDirty: the shell's side of SetPageDirty (m_bDirty and the page site).
    FormatPageLogic(CameraDeviceAccess& device, std::function<void()> markDirty);

    void OnConnect(std::unique_ptr<ConfigureLink> link);
    void OnDisconnect();
    void OnInitDialog(platform::Controls& page);
    // Every command of the page, the list's own notifications included, marks it dirty.
    void OnCommand(int id, int code);
    void OnApplyChanges(platform::Controls& page);

    void SetToDlg(platform::Controls& page, CameraConfig& config);
    void GetFromDlg(platform::Controls& page, CameraConfig& config);
    void SetPageDirty();

    bool Connected() const { return m_Configure != nullptr; }

    CameraConfig m_Config;

private:
    CameraDeviceAccess& m_Device;
    std::function<void()> m_MarkDirty;
    std::unique_ptr<ConfigureLink> m_Configure;
};

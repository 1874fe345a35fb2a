#include "filter/dialogs/FormatPageLogic.h"

#include <utility>

#include "filter/engine/CameraEngine.h"
#include "filter/dialogs/PageIds.h"
#include "filter/engine/DeliverableProfile.h"

FormatPageLogic::FormatPageLogic(CameraDeviceAccess& device, std::function<void()> markDirty)
    : m_Device(device), m_MarkDirty(std::move(markDirty)) {}

void FormatPageLogic::OnConnect(std::unique_ptr<ConfigureLink> link) {
    TraceMethod("FormatPageLogic::OnConnect");
    m_Configure = std::move(link);
    if (m_Configure) m_Configure->GetConfig(&m_Config);
}

void FormatPageLogic::OnDisconnect() {
    TraceMethod("FormatPageLogic::OnDisconnect");
    m_Configure.reset();
}

void FormatPageLogic::OnInitDialog(platform::Controls& page) {
    if (m_Configure) m_Configure->GetConfig(&m_Config);
    SetToDlg(page, m_Config);
}

void FormatPageLogic::OnCommand(int, int) { SetPageDirty(); }

void FormatPageLogic::OnApplyChanges(platform::Controls& page) {
    TraceMethod("FormatPageLogic::OnApplyChanges");
    GetFromDlg(page, m_Config);
    if (m_Configure) m_Configure->SetConfig(&m_Config);
}

void FormatPageLogic::SetToDlg(platform::Controls& page, CameraConfig& config) {
    TraceMethod("FormatPageLogic::SetToDlg");
    page.ResetList(IDC_FORMAT_RESOLUTION);
    int count = m_Device.GetResolutionCount();
    for (int i = 0; i < count; ++i) page.InsertString(IDC_FORMAT_RESOLUTION, i, m_Device.GetResItemName(i));
    if (config.m_Format.m_Resolution >= count || config.m_Format.m_Resolution < 0) config.m_Format.m_Resolution = 0;
    page.SetSelection(IDC_FORMAT_RESOLUTION, config.m_Format.m_Resolution);
}

void FormatPageLogic::GetFromDlg(platform::Controls& page, CameraConfig& config) {
    TraceMethod("FormatPageLogic::GetFromDlg");
    config.m_Format.m_Resolution = page.GetSelection(IDC_FORMAT_RESOLUTION);
}

void FormatPageLogic::SetPageDirty() {
    TraceMethod("FormatPageLogic::SetPageDirty");
    if (m_MarkDirty) m_MarkDirty();
}

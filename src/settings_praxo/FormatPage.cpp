/*
 * Carries one resolution index between a combo box and the configuration behind the connected
 * link. The configuration is read on connect and again when the dialog opens, held in m_Config,
 * and sent back only on apply; a command in between just marks the page dirty.
 */
#include "settings_praxo/FormatPage.h"

#include <utility>

#include "filter/CameraEngine.h"
#include "platform/Debug.h"
#include "settings_praxo/SettingsIds.h"

namespace settings_praxo {

FormatPage::FormatPage(CameraDeviceAccess& device, std::function<void()> markDirty)
    : m_Device(device), m_MarkDirty(std::move(markDirty)) {}

void FormatPage::OnConnect(std::unique_ptr<ConfigureLink> link) {
    platform::DebugOutput("FormatPage::OnConnect");
    m_Configure = std::move(link);
    // A null link is accepted, and m_Config then keeps what it held.
    if (m_Configure) m_Configure->GetConfig(&m_Config);
}

void FormatPage::OnDisconnect() {
    platform::DebugOutput("FormatPage::OnDisconnect");
    m_Configure.reset();
}

void FormatPage::OnInitDialog(platform::Controls& page) {
    // Read again because the configuration may have changed since the page was connected.
    if (m_Configure) m_Configure->GetConfig(&m_Config);
    SetToDlg(page, m_Config);
}

void FormatPage::OnCommand(int, int) { SetPageDirty(); }

void FormatPage::OnApplyChanges(platform::Controls& page) {
    platform::DebugOutput("FormatPage::OnApplyChanges");
    GetFromDlg(page, m_Config);
    if (m_Configure) m_Configure->SetConfig(&m_Config);
}

void FormatPage::SetToDlg(platform::Controls& page, CameraConfig& config) {
    platform::DebugOutput("FormatPage::SetToDlg");
    page.ResetList(IDC_FORMAT_RESOLUTION);
    int count = m_Device.GetResolutionCount();
    for (int i = 0; i < count; ++i) page.InsertString(IDC_FORMAT_RESOLUTION, i, m_Device.GetResItemName(i));
    // The list must be filled first, as its count is the bound. With 3 entries a stored index of 5
    // becomes 0, and the correction is written into the caller's configuration too.
    if (config.m_Format.m_Resolution >= count || config.m_Format.m_Resolution < 0) config.m_Format.m_Resolution = 0;
    page.SetSelection(IDC_FORMAT_RESOLUTION, config.m_Format.m_Resolution);
}

void FormatPage::GetFromDlg(platform::Controls& page, CameraConfig& config) {
    platform::DebugOutput("FormatPage::GetFromDlg");
    config.m_Format.m_Resolution = page.GetSelection(IDC_FORMAT_RESOLUTION);
}

void FormatPage::SetPageDirty() {
    platform::DebugOutput("FormatPage::SetPageDirty");
    if (m_MarkDirty) m_MarkDirty();
}

}  // namespace settings_praxo

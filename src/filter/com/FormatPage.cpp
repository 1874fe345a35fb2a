/*
 * Connects a property page's COM life cycle to the logic object that holds the edited record.
 * Connecting wraps the object's IConfigure in a link for the logic, dialog messages reach the
 * logic through the window's controls, and Apply sends the record back. m_Controls exists from
 * WM_INITDIALOG to OnDeactivate, and its presence decides whether Apply reads the list or sends
 * the record already stored.
 */
#include "filter/com/FormatPage.h"

#include <new>

#include <commctrl.h>

#include "filter/engine/CameraEngine.h"
#include "filter/com/ComConfigureLink.h"
#include "filter/dialogs/PageIds.h"
#include "filter/engine/DeliverableProfile.h"

namespace {

constexpr int kTitleString = 2;  // "Format"

}  // namespace

CUnknown* FormatPage::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    auto* page = new (std::nothrow) FormatPage(outer);
    if (!page && phr) *phr = E_OUTOFMEMORY;
    return page;
}

FormatPage::FormatPage(LPUNKNOWN outer) : CBasePropertyPage(nullptr, outer, IDD_FORMAT_PAGE, kTitleString) {
    InitCommonControls();
}

FormatPage::~FormatPage() = default;

FormatPageLogic& FormatPage::Logic() {
    if (!m_Logic)
        m_Logic = std::make_unique<FormatPageLogic>(CurrentCameraDevice(), [this] { SetPageDirty(); });
    return *m_Logic;
}

HRESULT FormatPage::OnConnect(IUnknown* pUnknown) {
    if (!pUnknown) {
        TraceMethod("FormatPage::OnConnect");
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    auto link = QueryConfigure(pUnknown, m_pConfigure, &hr);
    // The logic is connected even when the query failed; it then gets a null link, and the query's
    // error is still returned.
    Logic().OnConnect(std::move(link));
    return hr;
}

HRESULT FormatPage::OnDisconnect() {
    if (m_Logic) {
        m_Logic->OnDisconnect();
        // With no window up the record is dropped, so the next connection starts with a fresh one;
        // while the window lives its messages still need this object.
        if (!m_Controls) m_Logic.reset();
    } else {
        TraceMethod("FormatPage::OnDisconnect");
    }
    m_pConfigure.Reset();
    return S_OK;
}

// A frame may apply a page after it has left it (another tab is showing): the choice is
// read while the list still exists, so that Apply hands on what the user picked.
HRESULT FormatPage::OnDeactivate() {
    if (m_Controls) Logic().GetFromDlg(*m_Controls, Logic().m_Config);
    m_Controls.reset();
    return S_OK;
}

HRESULT FormatPage::OnApplyChanges() {
    FormatPageLogic& logic = Logic();
    if (m_Controls) {
        logic.OnApplyChanges(*m_Controls);
    } else {
        TraceMethod("FormatPage::OnApplyChanges");
        // The window is gone, so the record that OnDeactivate filled goes straight to the
        // connected object.
        if (m_pConfigure) m_pConfigure->SetConfig(&logic.m_Config);
    }
    return S_OK;
}

HRESULT FormatPage::SetPageDirty() {
    m_bDirty = TRUE;
    if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
    return S_OK;
}

INT_PTR FormatPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    TraceMethod("FormatPage::OnReceiveMessage");
    switch (uMsg) {
    case WM_INITDIALOG:
        // The controls must exist before OnInitDialog, which works on the page's list through
        // them.
        m_Controls = std::make_unique<platform::Win32Controls>(hwnd);
        Logic().OnInitDialog(*m_Controls);
        UpdateWindow(hwnd);
        break;
    case WM_COMMAND:
        Logic().OnCommand(LOWORD(wParam), HIWORD(wParam));
        break;
    default:
        break;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

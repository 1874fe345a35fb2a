#include "filter/com/PropertyPage.h"

#include <new>

#include <commctrl.h>

#include "filter/com/ComConfigureLink.h"
#include "filter/dialogs/PageIds.h"
#include "filter/dialogs/SettingsPageHook.h"
#include "filter/engine/DeliverableProfile.h"
#include "platform/Debug.h"
#include "platform/StringTable.h"

namespace {

constexpr int kTitleString = 1;  // "Camera Set"
constexpr int kScrollRange = 100;

// Set at module load, before any page exists; read on the pages' threads.
const SettingsPageHook* g_SettingsPageHook = nullptr;

platform::Rect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

void InstallSettingsPageHook(const SettingsPageHook* hook) { g_SettingsPageHook = hook; }

CUnknown* PropertyPage::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    auto* page = new (std::nothrow) PropertyPage(outer);
    if (!page && phr) *phr = E_OUTOFMEMORY;
    return page;
}

PropertyPage::PropertyPage(LPUNKNOWN outer)
    : CBasePropertyPage(nullptr, outer, IDD_SETTINGS_PAGE, kTitleString) {
    InitCommonControls();
}

PropertyPage::~PropertyPage() { DropPanel(); }

SettingsPageLogic* PropertyPage::Logic() {
    if (!m_Logic && g_SettingsPageHook) m_Logic = g_SettingsPageHook->create([this] { SetPageDirty(); });
    return m_Logic.get();
}

HRESULT PropertyPage::OnConnect(IUnknown* pUnknown) {
    if (!pUnknown) {
        if (SettingsPageLogic* logic = Logic()) logic->OnConnect(nullptr);
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    auto link = QueryConfigure(pUnknown, m_pConfigure, &hr);
    if (SettingsPageLogic* logic = Logic()) logic->OnConnect(std::move(link));
    return hr;
}

HRESULT PropertyPage::OnDisconnect() {
    if (m_Logic) {
        m_Logic->OnDisconnect();
        // The next connection may be to another object, with the adapter of its own engine.
        if (!m_myDlg) m_Logic.reset();
    } else {
        TraceMethod("PropertyPage::OnDisconnect");
    }
    m_pConfigure.Reset();
    return S_OK;
}

HRESULT PropertyPage::OnActivate() { return S_OK; }

HRESULT PropertyPage::OnDeactivate() {
    if (SettingsPageLogic* logic = Logic()) logic->OnDeactivate();
    DropPanel();
    return S_OK;
}

HRESULT PropertyPage::OnApplyChanges() {
    if (SettingsPageLogic* logic = Logic()) logic->OnApplyChanges();
    return S_OK;
}

HRESULT PropertyPage::SetPageDirty() {
    m_bDirty = TRUE;
    if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
    return S_OK;
}

INT_PTR PropertyPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    TraceMethod("PropertyPage::OnReceiveMessage");
    if (uMsg == WM_INITDIALOG && hwnd == m_hwnd) CreatePanel(hwnd);
    if (uMsg == WM_SIZE && hwnd == m_hwnd) LayOutPanel();
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

void PropertyPage::CreatePanel(HWND page) {
    DropPanel();
    SettingsPageLogic* logic = Logic();
    if (!logic) return;
    HWND panel = CreateDialogParamA(static_cast<HINSTANCE>(platform::ModuleInstance()),
                                    MAKEINTRESOURCEA(g_SettingsPageHook->panelTemplate), page, PanelProc, 0);
    if (!panel) {
        platform::DebugOutput("PropertyPage: the settings panel could not be created");
        return;
    }
    m_myDlg.Reset(panel);
    m_PanelControls = std::make_unique<platform::Win32Controls>(panel);

    RECT panelRect = {}, pageClient = {};
    GetWindowRect(panel, &panelRect);
    GetClientRect(page, &pageClient);
    logic->Activate(*m_PanelControls, ToRect(panelRect), ToRect(pageClient));

    // Until now the panel's procedure has ignored everything, its first WM_INITDIALOG
    // included; this one fills it.
    SetWindowLongPtrA(panel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageA(panel, WM_INITDIALOG, 0, 0);

    LayOutPanel();
    ShowWindow(panel, SW_SHOW);
}

// The page still has its template's size at WM_INITDIALOG; the frame sizes it after, and
// may make it smaller than the panel. Each size decides afresh.
void PropertyPage::LayOutPanel() {
    HWND panel = m_myDlg.Get();
    if (!panel || !m_Logic || !m_Logic->Panel()) return;
    RECT pageClient = {};
    GetClientRect(m_hwnd, &pageClient);
    bool scrolls = m_Logic->Resize(ToRect(pageClient));
    // The scrolling reaches the panel's lower part only when it is taller than the page
    // leaves visible; only then is a scroll bar worth its width.
    ShowScrollBar(panel, SB_VERT, scrolls ? TRUE : FALSE);
    if (scrolls) {
        SetScrollRange(panel, SB_VERT, 0, kScrollRange, TRUE);
        SetScrollPos(panel, SB_VERT, 0, TRUE);
    }
    const platform::Rect& visible = m_Logic->ScrollRect();
    MoveWindow(panel, 0, 0, visible.Width(), visible.Height(), TRUE);
}

void PropertyPage::DropPanel() {
    // The panel's procedure must not reach this page while the window goes.
    if (m_myDlg) SetWindowLongPtrA(m_myDlg.Get(), GWLP_USERDATA, 0);
    m_myDlg.Reset();
    m_PanelControls.reset();
}

INT_PTR CALLBACK PropertyPage::PanelProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* page = reinterpret_cast<PropertyPage*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!page) return TRUE;
    SettingsPageLogic* logic = page->m_Logic.get();
    platform::ControlEvents* panel = logic ? logic->Panel() : nullptr;
    if (!panel) return FALSE;
    switch (uMsg) {
    case WM_INITDIALOG:
        logic->OnInitDialog();
        return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header) panel->OnNotify(static_cast<int>(header->idFrom), static_cast<int>(header->code));
        return TRUE;
    }
    case WM_COMMAND:
        panel->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_VSCROLL:
        logic->OnVScroll(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

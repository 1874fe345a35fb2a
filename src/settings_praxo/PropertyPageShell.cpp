/*
 * Hosts the settings panel as a child dialog of the property page and connects COM calls and
 * window messages to the SettingsPage logic. Connecting hands the logic its link. The page's
 * WM_INITDIALOG creates, fills and sizes the panel, after which PanelProc passes controls'
 * messages on through the page pointer in the panel's user data. Deactivating tells the logic
 * first and then drops the window. The logic is created on demand and can outlast a panel, but not
 * a disconnect made without one.
 */
#include "settings_praxo/PropertyPageShell.h"

#include <new>

#include <commctrl.h>

#include "backend_praxo/CameraDevice.h"
#include "platform/Debug.h"
#include "platform/StringTable.h"
#include "settings_praxo/ComConfigureLink.h"
#include "settings_praxo/PanelClock.h"
#include "settings_praxo/SettingsIds.h"

namespace {

constexpr int kTitleString = 1;  // "Camera Set"
constexpr int kScrollRange = 100;

platform::Rect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

CUnknown* PropertyPage::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    auto* page = new (std::nothrow) PropertyPage(outer);
    if (!page && phr) *phr = E_OUTOFMEMORY;
    return page;
}

// The common control classes are registered here, before a dialog template that uses them can be
// created.
PropertyPage::PropertyPage(LPUNKNOWN outer)
    : CBasePropertyPage(nullptr, outer, IDD_SETTINGS_PAGE, kTitleString) {
    InitCommonControls();
}

PropertyPage::~PropertyPage() { DropPanel(); }

settings_praxo::SettingsPage& PropertyPage::Logic() {
    if (!m_Logic)
        m_Logic = std::make_unique<settings_praxo::SettingsPage>(*CameraDevice::Instance(), settings_praxo::SystemClock(),
                                                                 [this] { SetPageDirty(); });
    return *m_Logic;
}

HRESULT PropertyPage::OnConnect(IUnknown* pUnknown) {
    if (!pUnknown) {
        // The logic is told of the missing object too, so it does not keep an earlier link.
        Logic().OnConnect(nullptr);
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    auto link = settings_praxo::QueryConfigure(pUnknown, m_pConfigure, &hr);
    // The link is handed over whatever hr holds; the caller learns of a failure from the return
    // value.
    Logic().OnConnect(std::move(link));
    return hr;
}

HRESULT PropertyPage::OnDisconnect() {
    // Tests m_Logic directly, because Logic() would create a page object just to disconnect it.
    // While a panel window still exists the logic is kept, since PanelProc works through it.
    if (m_Logic) {
        m_Logic->OnDisconnect();
        // The next connection may be to another object, with the adapter of its own engine.
        if (!m_myDlg) m_Logic.reset();
    } else {
        platform::DebugOutput("PropertyPage::OnDisconnect");
    }
    m_pConfigure.Reset();
    return S_OK;
}

HRESULT PropertyPage::OnActivate() { return S_OK; }

HRESULT PropertyPage::OnDeactivate() {
    // Must come before DropPanel, while the panel's window and controls still exist.
    Logic().OnDeactivate();
    DropPanel();
    return S_OK;
}

HRESULT PropertyPage::OnApplyChanges() {
    Logic().OnApplyChanges();
    return S_OK;
}

HRESULT PropertyPage::SetPageDirty() {
    m_bDirty = TRUE;
    if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
    return S_OK;
}

INT_PTR PropertyPage::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    platform::DebugOutput("PropertyPage::OnReceiveMessage");
    // The panel is created before the base class handles the message, and only for the page's own
    // window.
    if (uMsg == WM_INITDIALOG && hwnd == m_hwnd) CreatePanel(hwnd);
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

void PropertyPage::CreatePanel(HWND page) {
    // A repeated initialisation replaces the old panel instead of leaving two inside the page.
    DropPanel();
    HWND panel = CreateDialogParamA(static_cast<HINSTANCE>(platform::ModuleInstance()),
                                    MAKEINTRESOURCEA(IDD_SETTINGS_PANEL), page, PanelProc, 0);
    if (!panel) {
        platform::DebugOutput("PropertyPage: the settings panel could not be created");
        return;
    }
    m_myDlg.Reset(panel);
    m_PanelControls = std::make_unique<platform::Win32Controls>(panel);

    // Measured before MoveWindow below shrinks or stretches the panel, so this is the template's
    // full size. The rectangle is in screen coordinates, and the scroll test below uses only its
    // height.
    RECT panelRect = {}, pageClient = {};
    GetWindowRect(panel, &panelRect);
    GetClientRect(page, &pageClient);
    settings_praxo::SettingsPage& logic = Logic();
    // Activate has to precede the user data and the message below, because PanelProc does nothing
    // useful until the logic has a panel.
    logic.Activate(*m_PanelControls, ToRect(panelRect), ToRect(pageClient));

    // Until now the panel's procedure has ignored everything, its first WM_INITDIALOG
    // included; this one fills it.
    SetWindowLongPtrA(panel, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageA(panel, WM_INITDIALOG, 0, 0);

    const platform::Rect& visible = logic.ScrollRect();
    // The scrolling reaches the panel's lower part only when it is taller than the
    // page leaves visible; only then is a scroll bar worth its width.
    if (panelRect.bottom - panelRect.top > visible.Height()) {
        ShowScrollBar(panel, SB_VERT, TRUE);
        // The range is 0 to 100 whatever the height in pixels. With 400 visible, a panel 600 high
        // gets the bar and one exactly 400 high does not.
        SetScrollRange(panel, SB_VERT, 0, kScrollRange, TRUE);
    }
    MoveWindow(panel, 0, 0, visible.Width(), visible.Height(), TRUE);
    ShowWindow(panel, SW_SHOW);
}

// May be called with no panel, as on first creation. The window goes before the controls object
// that was built over its handle.
void PropertyPage::DropPanel() {
    // The panel's procedure must not reach this page while the window goes.
    if (m_myDlg) SetWindowLongPtrA(m_myDlg.Get(), GWLP_USERDATA, 0);
    m_myDlg.Reset();
    m_PanelControls.reset();
}

INT_PTR CALLBACK PropertyPage::PanelProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* page = reinterpret_cast<PropertyPage*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!page) return TRUE;
    settings_praxo::SettingsPanel* panel = page->m_Logic ? page->m_Logic->Panel() : nullptr;
    // FALSE leaves the message to the default dialog handling when the logic has no panel.
    if (!panel) return FALSE;
    switch (uMsg) {
    case WM_INITDIALOG:
        panel->OnInitDialog();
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
        // The low word is the scroll code and the high word the thumb position, which Windows
        // supplies only with the thumb codes.
        panel->OnVScroll(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

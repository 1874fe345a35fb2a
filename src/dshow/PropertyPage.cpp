/*
 * Hosts a resource dialog as a COM property page. A host sets a site, passes one object through
 * SetObjects, activates and shows the page, and later applies or deactivates it. Activate creates
 * the dialog with the page's address as its parameter; DialogProc stores that address in the
 * window and forwards messages to OnReceiveMessage, where a derived page does its work. A non-null
 * m_hwnd marks the page as active, and m_bObjectSet keeps OnConnect and OnDisconnect paired.
 */
#include "dshow/PropertyPage.h"

#include <cstring>
#include <cwchar>

#include <objbase.h>

#include "platform/StringTable.h"

namespace {

HINSTANCE Module() { return static_cast<HINSTANCE>(platform::ModuleInstance()); }

// Owns a window for the duration of a measurement.
class ScopedWindow {
public:
    explicit ScopedWindow(HWND hwnd) : m_hwnd(hwnd) {}
    ~ScopedWindow() {
        if (m_hwnd) DestroyWindow(m_hwnd);
    }
    ScopedWindow(const ScopedWindow&) = delete;
    ScopedWindow& operator=(const ScopedWindow&) = delete;
    HWND Get() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

INT_PTR CALLBACK MeasureProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

CBasePropertyPage::CBasePropertyPage(LPCTSTR objectName, LPUNKNOWN outer, int dialogId, int titleId)
    : CUnknown(objectName, outer), m_DialogId(dialogId), m_TitleId(titleId) {}

CBasePropertyPage::~CBasePropertyPage() {
    // Covers a host that drops the page without Deactivate. The derived part is already gone by
    // now, so messages sent during destruction reach the base OnReceiveMessage.
    if (m_hwnd) DestroyWindow(m_hwnd);
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IPropertyPage)) return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND /*hwnd*/, UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return FALSE;
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CBasePropertyPage* page = nullptr;
    if (uMsg == WM_INITDIALOG) {
        page = reinterpret_cast<CBasePropertyPage*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        // Known before the derived class sees its first message.
        if (page) page->m_hwnd = page->m_Dlg = hwnd;
    } else {
        page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    // Messages such as WM_SETFONT can arrive before WM_INITDIALOG, when no page pointer is stored
    // yet; they get default handling.
    if (!page) return FALSE;
    return page->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* pPageSite) {
    if (pPageSite) {
        if (m_pPageSite) return E_UNEXPECTED;
        m_pPageSite = pPageSite;
    } else {
        if (!m_pPageSite) return E_UNEXPECTED;
        m_pPageSite.Reset();
    }
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND hWndParent, LPCRECT pRect, BOOL /*fModal*/) {
    if (!pRect) return E_POINTER;
    if (m_hwnd) return E_UNEXPECTED;
    HWND dialog = CreateDialogParamW(Module(), MAKEINTRESOURCEW(m_DialogId), hWndParent, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    if (!dialog) return E_OUTOFMEMORY;
    m_hwnd = m_Dlg = dialog;
    HRESULT hr = OnActivate();
    if (FAILED(hr)) {
        // m_hwnd is cleared after DestroyWindow, so handlers of the closing messages can still use
        // it.
        DestroyWindow(dialog);
        m_hwnd = m_Dlg = nullptr;
        return hr;
    }
    Move(pRect);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
    if (!m_hwnd) return E_UNEXPECTED;
    // A failing hook does not keep the window alive; its result is handed back after the cleanup.
    HRESULT hr = OnDeactivate();
    DestroyWindow(m_hwnd);
    m_hwnd = m_Dlg = nullptr;
    return hr;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo) {
    if (!pPageInfo) return E_POINTER;
    WCHAR title[256] = {};
    platform::LoadText(m_TitleId, title, 256);
    // Bytes with the terminator: a five-letter title takes (5 + 1) * 2 = 12. The host frees the
    // copy with CoTaskMemFree.
    size_t bytes = (std::wcslen(title) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, title, bytes);

    // The template's own size in dialog units, converted by the system for its font:
    // create it hidden (no page procedure, so no page code runs) and measure.
    SIZE size = {0, 0};
    ScopedWindow probe(CreateDialogParamW(Module(), MAKEINTRESOURCEW(m_DialogId), GetDesktopWindow(), MeasureProc, 0));
    // If the dialog cannot be created, the size stays 0 by 0 and the call still succeeds.
    // Otherwise left 100 and right 420 give a width of 320.
    if (probe.Get()) {
        RECT rect = {};
        GetWindowRect(probe.Get(), &rect);
        size.cx = rect.right - rect.left;
        size.cy = rect.bottom - rect.top;
    }

    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = copy;
    pPageInfo->size = size;
    pPageInfo->pszDocString = nullptr;
    pPageInfo->pszHelpFile = nullptr;
    pPageInfo->dwHelpContext = 0;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
    if (cObjects == 0) {
        if (!m_bObjectSet) return S_OK;
        m_bObjectSet = false;
        return OnDisconnect();
    }
    if (cObjects != 1) return E_UNEXPECTED;
    if (!ppUnk || !ppUnk[0]) return E_POINTER;
    // A new object without a zero-count call in between first disconnects the old one, ignoring
    // that result. The flag then follows OnConnect, so a failed connect is not matched by a later
    // OnDisconnect.
    if (m_bObjectSet) {
        OnDisconnect();
        m_bObjectSet = false;
    }
    HRESULT hr = OnConnect(ppUnk[0]);
    m_bObjectSet = SUCCEEDED(hr);
    return hr;
}

STDMETHODIMP CBasePropertyPage::Show(UINT nCmdShow) {
    if (!m_hwnd) return E_UNEXPECTED;
    if (nCmdShow != SW_SHOW && nCmdShow != SW_SHOWNORMAL && nCmdShow != SW_HIDE) return E_INVALIDARG;
    ShowWindow(m_hwnd, nCmdShow);
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT pRect) {
    if (!pRect) return E_POINTER;
    if (!m_hwnd) return E_UNEXPECTED;
    // MoveWindow wants a size, not a second corner: {10, 20, 210, 120} becomes 200 by 100 at (10,
    // 20).
    MoveWindow(m_hwnd, pRect->left, pRect->top, pRect->right - pRect->left, pRect->bottom - pRect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::IsPageDirty() { return m_bDirty ? S_OK : S_FALSE; }

STDMETHODIMP CBasePropertyPage::Apply() {
    if (!m_bObjectSet || !m_pPageSite) return E_UNEXPECTED;
    if (!m_bDirty) return S_OK;
    HRESULT hr = OnApplyChanges();
    // The flag survives a failure, so the host can apply again. This class just clears it; setting
    // it on an edit is left to the derived page.
    if (SUCCEEDED(hr)) m_bDirty = FALSE;
    return hr;
}

STDMETHODIMP CBasePropertyPage::Help(LPCOLESTR /*pszHelpDir*/) { return E_NOTIMPL; }

STDMETHODIMP CBasePropertyPage::TranslateAccelerator(MSG* pMsg) {
    if (!pMsg) return E_POINTER;
    if (!m_hwnd) return S_FALSE;
    // IsDialogMessageW has already processed a message it accepts, so S_OK tells the host not to
    // dispatch it again.
    return IsDialogMessageW(m_hwnd, pMsg) ? S_OK : S_FALSE;
}

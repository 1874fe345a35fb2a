#pragma once
// IPropertyPage over a dialog template in the module's resources.
#include <windows.h>
#include <ocidl.h>

#include "dshow/ComPtr.h"
#include "dshow/Unknown.h"

class CBasePropertyPage : public CUnknown, public IPropertyPage {
public:
    // dialogId: the page's dialog template (a child-style template); titleId: the string
    // resource of its tab title. Both come from platform::ModuleInstance().
    CBasePropertyPage(LPCTSTR objectName, LPUNKNOWN outer, int dialogId, int titleId);
    ~CBasePropertyPage() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Hooks. OnConnect gets the one object of SetObjects; its failure fails SetObjects.
    virtual HRESULT OnConnect(IUnknown* pUnknown) { (void)pUnknown; return S_OK; }
    virtual HRESULT OnDisconnect() { return S_OK; }
    // After the dialog exists (and WM_INITDIALOG has run); before it is destroyed.
    virtual HRESULT OnActivate() { return S_OK; }
    virtual HRESULT OnDeactivate() { return S_OK; }
    // Apply when dirty; success clears m_bDirty.
    virtual HRESULT OnApplyChanges() { return S_OK; }
    // The dialog procedure's body; the answer is the dialog procedure's result
    // (FALSE: default handling).
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // IPropertyPage
    STDMETHODIMP SetPageSite(IPropertyPageSite* pPageSite) override;
    // Creates the dialog as a child of hWndParent at pRect (hidden until Show).
    STDMETHODIMP Activate(HWND hWndParent, LPCRECT pRect, BOOL fModal) override;
    STDMETHODIMP Deactivate() override;
    // Title from the string table; size in pixels of the dialog template.
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* pPageInfo) override;
    // One object: OnConnect. Zero: OnDisconnect. More: E_UNEXPECTED.
    STDMETHODIMP SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
    STDMETHODIMP Show(UINT nCmdShow) override;
    STDMETHODIMP Move(LPCRECT pRect) override;
    STDMETHODIMP IsPageDirty() override;
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR pszHelpDir) override;
    STDMETHODIMP TranslateAccelerator(MSG* pMsg) override;

protected:
    HWND m_hwnd = nullptr;  // the page's dialog while active
    HWND m_Dlg = nullptr;   // the same window (both names are in use)
    ComPtr<IPropertyPageSite> m_pPageSite;
    BOOL m_bDirty = FALSE;
    bool m_bObjectSet = false;
    int m_DialogId;
    int m_TitleId;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
};

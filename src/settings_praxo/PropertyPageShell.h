#pragma once
// The camera-settings property page as a COM object: an empty page (template 102) that
// creates the settings panel (template 103) inside itself on activation and hands the
// panel's messages to the portable SettingsPage logic.
#ifdef _WIN32
#include <memory>

#include <windows.h>

#include "dshow/ComPtr.h"
#include "dshow/PropertyPage.h"
#include "filter/IConfigure.h"
#include "platform/Win32Controls.h"
#include "settings_praxo/OwnedWindow.h"
#include "settings_praxo/SettingsPage.h"

class PropertyPage final : public CBasePropertyPage {
public:
    // The class table's creation function.
    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    explicit PropertyPage(LPUNKNOWN outer);
    ~PropertyPage() override;

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    HRESULT SetPageDirty();
    // The panel, while the page is active (for tests and the frame's keyboard handling).
    HWND Panel() const { return m_myDlg.Get(); }

private:
    static INT_PTR CALLBACK PanelProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void CreatePanel(HWND page);
    void DropPanel();
    settings_praxo::SettingsPage& Logic();

    ComPtr<IConfigure> m_pConfigure;
    settings_praxo::OwnedWindow m_myDlg;
    std::unique_ptr<platform::Win32Controls> m_PanelControls;
    // Keeps m_Config, m_rcScroll, m_rcDlg and m_dwActivateTick. Made on first use rather
    // than with the page: the camera adapter it holds on to is the one of the object the
    // page is connected to, and an engine going away replaces that adapter.
    std::unique_ptr<settings_praxo::SettingsPage> m_Logic;
};
#endif

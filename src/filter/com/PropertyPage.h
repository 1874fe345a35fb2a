#pragma once
// The camera-settings property page as a COM object: an empty page (template 102) that
// creates the build's settings panel inside itself on activation and hands the panel's
// messages to the build's SettingsPageLogic (installed through SettingsPageHook).
#ifdef _WIN32
#include <memory>

#include <windows.h>

#include "dshow/ComPtr.h"
#include "dshow/PropertyPage.h"
#include "filter/engine/IConfigure.h"
#include "platform/OwnedWindow.h"
#include "filter/dialogs/SettingsPageLogic.h"
#include "platform/Win32Controls.h"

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
    // The panel fills what the page's real size leaves, with a scroll bar when it is taller.
    void LayOutPanel();
    void DropPanel();
    // Null when no build installed its settings logic.
    SettingsPageLogic* Logic();

    ComPtr<IConfigure> m_pConfigure;
    OwnedWindow m_myDlg;
    std::unique_ptr<platform::Win32Controls> m_PanelControls;
    // Keeps m_Config, m_rcScroll, m_rcDlg and m_dwActivateTick. Made on first use rather
    // than with the page: the camera adapter it holds on to is the one of the object the
    // page is connected to, and an engine going away replaces that adapter.
    std::unique_ptr<SettingsPageLogic> m_Logic;
};
#endif

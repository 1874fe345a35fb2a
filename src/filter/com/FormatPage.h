#pragma once
// The format property page as a COM object over template 104; the portable FormatPage
// logic (FormatPageLogic) fills and reads its resolution list.
#ifdef _WIN32
#include <memory>

#include <windows.h>

#include "dshow/ComPtr.h"
#include "dshow/PropertyPage.h"
#include "filter/dialogs/FormatPageLogic.h"
#include "filter/engine/IConfigure.h"
#include "platform/Win32Controls.h"

class FormatPage final : public CBasePropertyPage {
public:
    // The class table's creation function.
    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr);

    explicit FormatPage(LPUNKNOWN outer);
    ~FormatPage() override;

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnDisconnect() override;
    HRESULT OnDeactivate() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    HRESULT SetPageDirty();

private:
    FormatPageLogic& Logic();

    ComPtr<IConfigure> m_pConfigure;
    // Over the page's own window while it is active.
    std::unique_ptr<platform::Win32Controls> m_Controls;
    // Holds the page's record; made on first use, for the same reason as the settings page.
    std::unique_ptr<FormatPageLogic> m_Logic;
};
#endif

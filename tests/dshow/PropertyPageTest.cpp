// A page on the kit over a dialog template of this test program (page.rc).
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <ocidl.h>

#include "dshow/ComPtr.h"
#include "dshow/PropertyPage.h"
#include "platform/StringTable.h"

namespace {

// These three numbers must agree with the resource ids in page.rc.
constexpr int kDialog = 201;
constexpr int kEdit = 2011;
constexpr int kTitle = 202;

// Logs each call from the base class in order, so the test can compare the whole sequence at the
// end.
class TestPage : public CBasePropertyPage {
public:
    TestPage() : CBasePropertyPage(NAME("test page"), nullptr, kDialog, kTitle) {}

    HRESULT OnConnect(IUnknown* pUnknown) override {
        calls.push_back("connect");
        return pUnknown ? S_OK : E_POINTER;
    }
    HRESULT OnDisconnect() override {
        calls.push_back("disconnect");
        return S_OK;
    }
    HRESULT OnActivate() override {
        // Looks up the edit control to show whether the dialog and its controls already exist when
        // the page is activated.
        calls.push_back(GetDlgItem(m_hwnd, kEdit) ? "activate with controls" : "activate without controls");
        return S_OK;
    }
    HRESULT OnDeactivate() override {
        calls.push_back("deactivate");
        return S_OK;
    }
    HRESULT OnApplyChanges() override {
        calls.push_back("apply");
        return S_OK;
    }
    INT_PTR OnReceiveMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_INITDIALOG) calls.push_back("init");
        // An edit control reports a change in the high word of wParam. The dirty flag is set
        // before the site is told, so a site that asks the page at once gets the right answer.
        if (msg == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
            m_bDirty = TRUE;
            if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
        }
        return CBasePropertyPage::OnReceiveMessage(hwnd, msg, wParam, lParam);
    }
    HWND Window() const { return m_hwnd; }

    std::vector<std::string> calls;
};

// Records status changes for the test. It lives on the stack, so its reference counts are
// constants and QueryInterface takes no reference.
class Site : public IPropertyPageSite {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPropertyPageSite)) {
            *ppv = static_cast<IPropertyPageSite*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnStatusChange(DWORD flags) override {
        statusChanges.push_back(flags);
        return S_OK;
    }
    STDMETHODIMP GetLocaleID(LCID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
    std::vector<DWORD> statusChanges;
};

TEST(PropertyPage, LifecycleOverTheDialogTemplate) {
    // This executable holds the dialog template and the title string, so it is named before the
    // page is asked for either.
    platform::UseModule(GetModuleHandleW(nullptr));
    TestPage* raw = new TestPage();  // owned by its reference count through page
    ComPtr<IPropertyPage> page(static_cast<IPropertyPage*>(raw));

    PROPPAGEINFO info = {};
    ASSERT_EQ(S_OK, page->GetPageInfo(&info));
    // The wstring makes the comparison go by text and not by pointer.
    EXPECT_EQ(std::wstring(L"Test Page"), info.pszTitle);
    EXPECT_GT(info.size.cx, info.size.cy);  // 160 x 80 dialog units
    EXPECT_GT(info.size.cy, 0);
    // The title belongs to the caller and comes from the COM task allocator.
    CoTaskMemFree(info.pszTitle);
    EXPECT_TRUE(raw->calls.empty());  // measuring runs no page code

    Site site;
    ASSERT_EQ(S_OK, page->SetPageSite(&site));
    // A page keeps one site at a time. It has to be cleared with null, as near the end, before
    // another is set.
    EXPECT_EQ(E_UNEXPECTED, page->SetPageSite(&site));
    // Any non-null IUnknown will do, since OnConnect looks at nothing else.
    IUnknown* object = &site;
    ASSERT_EQ(S_OK, page->SetObjects(1, &object));
    // Before Activate there is no window to show.
    EXPECT_EQ(E_UNEXPECTED, page->Show(SW_SHOW));

    HWND parent = CreateWindowExW(0, L"STATIC", L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    RECT rect = {5, 6, 205, 106};
    ASSERT_EQ(S_OK, page->Activate(parent, &rect, FALSE));
    ASSERT_NE(nullptr, raw->Window());
    EXPECT_EQ(parent, GetParent(raw->Window()));
    EXPECT_EQ(S_OK, page->Show(SW_SHOW));
    EXPECT_EQ(S_FALSE, page->IsPageDirty());

    // The edit control sends EN_CHANGE to its parent during this call, so the page is already
    // dirty on the next line and no message loop is needed.
    SetDlgItemTextW(raw->Window(), kEdit, L"changed");
    EXPECT_EQ(S_OK, page->IsPageDirty());
    ASSERT_FALSE(site.statusChanges.empty());
    EXPECT_EQ(static_cast<DWORD>(PROPPAGESTATUS_DIRTY), site.statusChanges.back());
    EXPECT_EQ(S_OK, page->Apply());
    EXPECT_EQ(S_FALSE, page->IsPageDirty());
    EXPECT_EQ(S_OK, page->Apply());  // nothing to apply: no second OnApplyChanges

    EXPECT_EQ(S_OK, page->Deactivate());
    // Deactivate destroys the dialog and clears the handle, which is why a second call is refused.
    EXPECT_EQ(nullptr, raw->Window());
    EXPECT_EQ(E_UNEXPECTED, page->Deactivate());
    // Passing no objects is what disconnects the page, giving the last entry in the log.
    ASSERT_EQ(S_OK, page->SetObjects(0, nullptr));
    EXPECT_EQ(S_OK, page->SetPageSite(nullptr));
    EXPECT_EQ(E_NOTIMPL, page->Help(nullptr));
    DestroyWindow(parent);

    // A single apply although Apply ran twice, and the refused calls left no entry. The init entry
    // comes before activate because the dialog is created first.
    const std::vector<std::string> expected = {"connect", "init", "activate with controls", "apply", "deactivate",
                                               "disconnect"};
    EXPECT_EQ(expected, raw->calls);
}

}  // namespace

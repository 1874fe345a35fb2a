// The control model over real Win32 controls behaves as the settings logic expects.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "platform/Win32Controls.h"

namespace {

struct Heard {
    std::vector<int> editChanges;  // control ids
    std::vector<int> customDraws;
};
Heard* g_Heard = nullptr;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_Heard && message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) g_Heard->editChanges.push_back(LOWORD(wParam));
    if (g_Heard && message == WM_NOTIFY) {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == static_cast<UINT>(NM_CUSTOMDRAW)) g_Heard->customDraws.push_back(static_cast<int>(header->idFrom));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A parent window with one control of each kind the panels use; destroyed with the fixture.
class Win32Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_BAR_CLASSES};
        InitCommonControlsEx(&init);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SettingsControlsTestParent";
        RegisterClassA(&wc);
        g_Heard = &heard;
        parent = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
        Child("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 1005);
        Child("BUTTON", BS_AUTOCHECKBOX, 1006);
        Child("BUTTON", BS_AUTORADIOBUTTON, 1011);
        Child("EDIT", ES_NUMBER, 1046);
        Child("STATIC", 0, 1035);
        Child(TRACKBAR_CLASSA, TBS_HORZ | TBS_NOTICKS, 1007);
        Child("COMBOBOX", CBS_DROPDOWNLIST, 1042);
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
        g_Heard = nullptr;
    }
    void Child(const char* cls, DWORD style, int id) {
        HWND child = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                     nullptr);
        ASSERT_NE(child, nullptr) << cls;
    }

    Heard heard;
    HWND parent = nullptr;
};

TEST_F(Win32Dialog, CheckRadioButtonClearsCheckBoxesInTheRangeToo) {
    platform::Win32Controls ui(parent);
    ui.SetCheck(1006, true);
    ui.SetCheck(1005, true);
    ui.CheckRadioButton(1005, 1011, 1011);
    EXPECT_FALSE(ui.IsChecked(1005));
    EXPECT_FALSE(ui.IsChecked(1006));
    EXPECT_TRUE(ui.IsChecked(1011));
}

TEST_F(Win32Dialog, EditTextFromCodeSendsEnChange) {
    platform::Win32Controls ui(parent);
    ui.SetText(1046, "42");
    ui.SetText(1035, "label");
    EXPECT_EQ(heard.editChanges, std::vector<int>{1046});
    char text[3];
    EXPECT_EQ(ui.GetText(1035, text, sizeof text), 2u);
    EXPECT_STREQ(text, "la");
}

TEST_F(Win32Dialog, TrackbarKeepsItsPositionInRangeAndNotifiesWhenPainted) {
    platform::Win32Controls ui(parent);
    ui.SetRangeMax(1007, 50, true);
    ui.SetRangeMin(1007, 10, true);
    ui.SetPos(1007, 99, true);
    EXPECT_EQ(ui.GetPos(1007), 50);
    EXPECT_EQ(ui.GetRangeMin(1007), 10);
    EXPECT_EQ(ui.GetRangeMax(1007), 50);
    heard.customDraws.clear();
    ShowWindow(parent, SW_SHOW);
    UpdateWindow(parent);
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_FALSE(heard.customDraws.empty());
    for (int id : heard.customDraws) EXPECT_EQ(id, 1007);
}

TEST_F(Win32Dialog, ComboListAndMissingControls) {
    platform::Win32Controls ui(parent);
    EXPECT_EQ(ui.InsertString(1042, 0, "640X480"), 0);
    EXPECT_EQ(ui.InsertString(1042, 0, "1280X720"), 0);
    EXPECT_EQ(ui.GetCount(1042), 2);
    ui.SetSelection(1042, 1);
    EXPECT_EQ(ui.GetSelection(1042), 1);
    ui.SetSelection(1042, -1);
    EXPECT_EQ(ui.GetSelection(1042), -1);
    ui.ResetList(1042);
    EXPECT_EQ(ui.GetCount(1042), 0);
    // A control the dialog lacks reads as empty and ignores changes.
    ui.SetText(1049, "WB Failed");
    EXPECT_EQ(ui.GetPos(9999), 0);
    EXPECT_FALSE(ui.IsChecked(9999));
    EXPECT_EQ(ui.GetSelection(9999), -1);
}

}  // namespace

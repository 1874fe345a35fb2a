// The control model over real Win32 controls behaves as the settings logic expects.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ControlCases.h"
#include "Layouts.h"
#include "platform/Win32Controls.h"
#include "settings_praxo/SettingsIds.h"

namespace {

struct Heard {
    std::vector<int> editChanges;  // control ids
    std::vector<int> customDraws;
};
// A window procedure is a plain function with no access to the fixture, so it reaches the current
// test's record through this pointer. Null means nothing is recorded.
Heard* g_Heard = nullptr;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (g_Heard && message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) g_Heard->editChanges.push_back(LOWORD(wParam));
    if (g_Heard && message == WM_NOTIFY) {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        // Notification codes such as NM_CUSTOMDRAW are negative numbers, while the header's code
        // field is unsigned, hence the cast.
        if (header->code == static_cast<UINT>(NM_CUSTOMDRAW)) g_Heard->customDraws.push_back(static_cast<int>(header->idFrom));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A parent window with one control of each kind the panels use; destroyed with the fixture.
class Win32Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The trackbar's window class comes from the common controls library and has to be
        // registered before one can be created.
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_BAR_CLASSES};
        InitCommonControlsEx(&init);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SettingsControlsTestParent";
        // The class outlives a single test, so later registrations in the same process fail and
        // the first one goes on being used.
        RegisterClassA(&wc);
        g_Heard = &heard;
        parent = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ASSERT_NE(parent, nullptr);
        Child("BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 1005);
        // The check box's id lies between those of the two radios, which is what the radio range
        // test relies on.
        Child("BUTTON", BS_AUTOCHECKBOX, 1006);
        Child("BUTTON", BS_AUTORADIOBUTTON, 1011);
        Child("EDIT", ES_NUMBER, 1046);
        Child("STATIC", 0, 1035);
        Child(TRACKBAR_CLASSA, TBS_HORZ | TBS_NOTICKS, 1007);
        Child("COMBOBOX", CBS_DROPDOWNLIST, 1042);
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
        // The pointer leads into the fixture, so it must not remain set after the fixture is gone.
        g_Heard = nullptr;
    }
    void Child(const char* cls, DWORD style, int id) {
        // For a child window the menu argument carries the control id.
        HWND child = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                     nullptr);
        // A failed ASSERT leaves only this function, so SetUp goes on with the remaining children.
        // The recorded failure then keeps the test body from running.
        ASSERT_NE(child, nullptr) << cls;
    }

    Heard heard;
    HWND parent = nullptr;
};

// The range 1005 to 1011 goes by id and not by kind: the check box 1006 loses its check although
// it isn't a radio.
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
    // Only the edit box reports a change made by code; setting the static label sends nothing.
    EXPECT_EQ(heard.editChanges, std::vector<int>{1046});
    // Room for two characters and the terminator, so "label" is cut to "la" and the returned
    // length is 2.
    char text[3];
    EXPECT_EQ(ui.GetText(1035, text, sizeof text), 2u);
    EXPECT_STREQ(text, "la");
}

TEST_F(Win32Dialog, TrackbarKeepsItsPositionInRangeAndNotifiesWhenPainted) {
    platform::Win32Controls ui(parent);
    ui.SetRangeMax(1007, 50, true);
    ui.SetRangeMin(1007, 10, true);
    ui.SetPos(1007, 99, true);
    // The requested 99 lies above the range of 10 to 50 and is held at its upper end.
    EXPECT_EQ(ui.GetPos(1007), 50);
    EXPECT_EQ(ui.GetRangeMin(1007), 10);
    EXPECT_EQ(ui.GetRangeMax(1007), 50);
    // Drops anything heard while the range and position were being set, so that what follows comes
    // from painting.
    heard.customDraws.clear();
    ShowWindow(parent, SW_SHOW);
    UpdateWindow(parent);
    // RDW_UPDATENOW paints before the call returns, so the test needs no message loop.
    RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_FALSE(heard.customDraws.empty());
    for (int id : heard.customDraws) EXPECT_EQ(id, 1007);
}

TEST_F(Win32Dialog, ComboListAndMissingControls) {
    platform::Win32Controls ui(parent);
    EXPECT_EQ(ui.InsertString(1042, 0, "640X480"), 0);
    // Inserting at 0 again pushes the first entry down, so the list holds 1280X720 and then
    // 640X480.
    EXPECT_EQ(ui.InsertString(1042, 0, "1280X720"), 0);
    EXPECT_EQ(ui.GetCount(1042), 2);
    ui.SetSelection(1042, 1);
    EXPECT_EQ(ui.GetSelection(1042), 1);
    // An index of -1 clears the selection and is also what is read back when nothing is selected.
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

// ---- The real templates, compiled into this program ----

std::vector<std::pair<int, int>>* g_Commands = nullptr;

INT_PTR CALLBACK TemplateProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && g_Commands) {
        // The low word is the control id, the high word the notification code.
        g_Commands->emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    return FALSE;  // WM_INITDIALOG too: the focus stays where the case puts it
}

// A template created from this program's resources inside a visible host window.
class TemplateDialog {
public:
    explicit TemplateDialog(int id) {
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_BAR_CLASSES};
        InitCommonControlsEx(&init);
        m_Host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 900, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        // This gives null if the template can't be created; the tests check Get() before using the
        // dialog.
        m_Dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), m_Host, TemplateProc, 0);
        if (m_Dialog) ShowWindow(m_Dialog, SW_SHOW);
        SetForegroundWindow(m_Host);
    }
    ~TemplateDialog() {
        // The dialog goes first, because destroying the host would take the dialog with it and
        // leave this handle stale.
        if (m_Dialog) DestroyWindow(m_Dialog);
        if (m_Host) DestroyWindow(m_Host);
    }
    // A copy would destroy the same two windows a second time.
    TemplateDialog(const TemplateDialog&) = delete;
    TemplateDialog& operator=(const TemplateDialog&) = delete;
    HWND Get() const { return m_Dialog; }

private:
    HWND m_Host = nullptr;
    HWND m_Dialog = nullptr;
};

// The hand of tests/settings_shell: a click is BM_CLICK; typing puts the focus into the
// box, empties it and sends one WM_CHAR per character.
struct Win32Hand final : ControlHand {
    explicit Win32Hand(HWND dialog) : dialog(dialog) {}
    // SendMessage returns only after the click is handled, so its commands are already recorded
    // when the next action starts.
    void Click(int id) override { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
    void Type(int id, const char* text) override {
        HWND edit = GetDlgItem(dialog, id);
        SetFocus(edit);
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        // Characters go through the edit box's own input handling, so a digits-only box can refuse
        // them, which setting the text would bypass.
        for (const char* c = text; *c; ++c) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(*c), 0);
    }
    HWND dialog;
};

// Runs the shared control cases against real windows and compares the outcome and the commands
// heard with what each case expects.
TEST(RealControls, SendWhatTheInMemoryModelSends) {
    for (const ControlCase& c : ControlCases()) {
        SCOPED_TRACE(c.name);
        TemplateDialog dialog(c.dialog);
        ASSERT_NE(dialog.Get(), nullptr);
        // Messages left from creating the dialog are handled before recording starts, so they
        // aren't counted as results of the actions.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        std::vector<std::pair<int, int>> heard;
        g_Commands = &heard;
        platform::Win32Controls ui(dialog.Get());
        Win32Hand hand(dialog.Get());
        PerformActions(c, ui, hand);
        // Recording stops before the list and the dialog are destroyed, so no late command is
        // written into a dead list.
        g_Commands = nullptr;
        EXPECT_EQ(CheckOutcome(c, ui, heard), "");
    }
}

// The in-memory layouts the native tests build their dialogs from, against the children
// the compiled templates really create.
platform::ControlKind KindOf(HWND child) {
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    LONG style = GetWindowLongA(child, GWL_STYLE);
    std::string name(cls);
    // Class names come back in the case they were registered with, so they are lowered before
    // comparing.
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == "edit") return platform::ControlKind::Edit;
    if (name == "combobox") return platform::ControlKind::Combo;
    if (name == "msctls_trackbar32") return platform::ControlKind::Slider;
    if (name == "button") {
        // Button types are numbers within the mask, not separate flags. BS_GROUPBOX is 7, which
        // contains the bits of both BS_AUTOCHECKBOX, 3, and BS_RADIOBUTTON, 4, so testing single
        // bits would confuse them.
        switch (style & BS_TYPEMASK) {
        case BS_GROUPBOX: return platform::ControlKind::GroupBox;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX: return platform::ControlKind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return platform::ControlKind::RadioButton;
        default: return platform::ControlKind::Button;
        }
    }
    // Every class not matched above, static text included, counts as a label.
    return platform::ControlKind::Label;
}

struct RealChild {
    int id;
    platform::ControlKind kind;
    std::string text;
    bool enabled, shown, digitsOnly;
    int group;  // counts WS_GROUP marks in template order
};

std::vector<RealChild> RealChildren(HWND dialog) {
    std::vector<RealChild> children;
    int group = 0;
    // Siblings are walked in window order, which for a new dialog is the order of its template.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        LONG style = GetWindowLongA(child, GWL_STYLE);
        // Counting before the child is stored puts the marked control itself in the new group.
        // Children ahead of the first mark are in group 0.
        if (style & WS_GROUP) ++group;
        char text[128] = {};
        GetWindowTextA(child, text, sizeof text);
        platform::ControlKind kind = KindOf(child);
        // A combo's window text is its current selection and not template text, so it is left
        // empty for the comparison.
        children.push_back({GetDlgCtrlID(child), kind, kind == platform::ControlKind::Combo ? "" : text,
                            (style & WS_DISABLED) == 0, (style & WS_VISIBLE) != 0,
                            kind == platform::ControlKind::Edit && (style & ES_NUMBER) != 0, group});
    }
    return children;
}

TEST(RealControls, TemplatesHaveTheChildrenOfTheInMemoryLayouts) {
    struct Case {
        int dialog;
        std::vector<platform::ControlEntry> layout;
    };
    const Case cases[] = {
        {IDD_SETTINGS_PANEL, SettingsPanelLayout()},
        {IDD_FORMAT_PAGE, FormatPageLayout()},
        {IDD_PIN_SETTINGS, PinDialogLayout()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        TemplateDialog dialog(c.dialog);
        ASSERT_NE(dialog.Get(), nullptr);
        std::vector<RealChild> real = RealChildren(dialog.Get());
        // Differences are collected and reported together, so one run shows all that a layout has
        // wrong.
        std::ostringstream failures;
        std::vector<int> realOrder, layoutOrder;
        // Children with the id -1, which can also read back as 0xFFFF, can't be addressed
        // individually and are kept out of the order.
        for (const RealChild& r : real)
            if (r.id != -1 && r.id != 0xFFFF) realOrder.push_back(r.id);
        for (const platform::ControlEntry& e : c.layout) {
            layoutOrder.push_back(e.id);
            const RealChild* found = nullptr;
            for (const RealChild& r : real)
                if (r.id == e.id) found = &r;
            if (!found) {
                failures << e.id << ": not in the template\n";
                continue;
            }
            if (found->kind != e.kind) failures << e.id << ": kind differs\n";
            if (found->text != e.text) failures << e.id << ": text \"" << found->text << "\" in the template\n";
            if (found->enabled != e.enabled) failures << e.id << ": enabled " << found->enabled << " in the template\n";
            if (found->shown != e.shown) failures << e.id << ": shown " << found->shown << " in the template\n";
            if (found->digitsOnly != e.digitsOnly) failures << e.id << ": digits only " << found->digitsOnly << " in the template\n";
        }
        // Radios group alike: the same in-memory group exactly when the same template group.
        for (const platform::ControlEntry& a : c.layout)
            for (const platform::ControlEntry& b : c.layout) {
                if (a.kind != platform::ControlKind::RadioButton || b.kind != platform::ControlKind::RadioButton) continue;
                int ga = -1, gb = -1;
                for (const RealChild& r : real) {
                    if (r.id == a.id) ga = r.group;
                    if (r.id == b.id) gb = r.group;
                }
                // Group 0 in a layout means no group. Each radio is also paired with itself, so
                // one that is left in group 0 is reported as well.
                if ((a.group == b.group && a.group != 0) != (ga == gb))
                    failures << a.id << " and " << b.id << ": radio groups differ\n";
            }
        // Template order is paint order: the layout lists the addressed children in it.
        EXPECT_EQ(layoutOrder, realOrder);
        EXPECT_EQ(failures.str(), "");
    }
}

}  // namespace

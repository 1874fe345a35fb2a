// Vantorel.dll's dialog templates, compiled into this program: their frames, the real
// children they create against the in-memory layouts the native tests build dialogs from,
// and a layout a user can read (nothing clipped or overlapping, the pin dialog on a small
// screen).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Layouts.h"
#include "filter/dialogs/PageIds.h"
#include "resources/resource.h"
#include "settings_quillon/SettingsIds.h"

namespace {

using platform::ControlEntry;
using platform::ControlKind;

// ---- the templates' own header ----

struct TemplateHeader {
    DWORD style = 0;
    int items = -1;
    int cx = 0, cy = 0;
    std::wstring title;
    int pointSize = 0;
    std::wstring face;
};

// Skips a sz_Or_Ord field, returning its string (empty for an ordinal).
const WORD* Field(const WORD* p, std::wstring* text) {
    // 0xFFFF announces an ordinal in the next word, so two words are skipped and text is left
    // untouched. Otherwise the field is a zero-terminated string: an absent menu is a single zero
    // word and moves p by one, while "ab" moves it by three.
    if (*p == 0xFFFF) return p + 2;
    std::wstring s;
    while (*p) s.push_back(static_cast<wchar_t>(*p++));
    if (text) *text = s;
    return p + 1;
}

// Reads the DLGTEMPLATEEX header of template `id` from this program's resources.
bool ReadHeader(int id, TemplateHeader* out) {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    if (!found) return false;
    HGLOBAL loaded = LoadResource(nullptr, found);
    const WORD* p = static_cast<const WORD*>(LockResource(loaded));
    if (!p || p[0] != 1 || p[1] != 0xFFFF) return false;  // not an extended template
    const BYTE* bytes = reinterpret_cast<const BYTE*>(p);
    // The fixed part of the header is read by byte offset: version, signature, help id and
    // extended style fill bytes 0 to 11, then come style at 12, item count at 16, x and y at 18
    // and 20, width at 22 and height at 24. The variable-length fields start at 26 and have to be
    // walked in order, since each one's position depends on the length of those before it.
    std::memcpy(&out->style, bytes + 12, sizeof out->style);
    out->items = *reinterpret_cast<const WORD*>(bytes + 16);
    out->cx = *reinterpret_cast<const short*>(bytes + 22);
    out->cy = *reinterpret_cast<const short*>(bytes + 24);
    const WORD* q = reinterpret_cast<const WORD*>(bytes + 26);
    q = Field(q, nullptr);  // menu
    q = Field(q, nullptr);  // class
    q = Field(q, &out->title);
    // The font fields exist only with this style bit. Without it pointSize stays 0 and face stays
    // empty, which the frame test reports as a mismatch.
    if (out->style & DS_SETFONT) {
        out->pointSize = q[0];
        q += 3;  // point size, weight, italic + charset
        Field(q, &out->face);
    }
    return true;
}

// Compares the raw resource headers without creating a window. Every bit in set must be present
// and every bit in clear absent, while other style bits are left open. The sizes are in dialog
// units, not pixels.
TEST(VantorelTemplates, FramesAreThoseTheDialogsAreBuiltOn) {
    struct Case {
        int id;
        DWORD set, clear;
        int items;  // -1: not checked here
        int cx, cy;
        const wchar_t* title;
    };
    const Case cases[] = {
        {IDD_SETTINGS_PAGE, WS_CHILD, WS_POPUP | WS_VSCROLL | WS_CAPTION, 0, 210, 421, L""},
        {IDD_SETTINGS_PANEL, WS_CHILD, WS_POPUP | WS_VSCROLL | WS_HSCROLL | WS_CAPTION | WS_VISIBLE, -1, 210, 354, L""},
        {IDD_CAMERA_SETTING, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_CHILD | WS_VISIBLE, -1, 214, 407,
         L"Camera setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TemplateHeader header;
        // A failed ASSERT leaves the whole test, so the cases after a missing template are not
        // looked at.
        ASSERT_TRUE(ReadHeader(c.id, &header));
        EXPECT_EQ(header.style & c.set, c.set);
        EXPECT_EQ(header.style & c.clear, 0u);
        if (c.items >= 0) {
            EXPECT_EQ(header.items, c.items);
        }
        EXPECT_EQ(header.cx, c.cx);
        EXPECT_EQ(header.cy, c.cy);
        EXPECT_EQ(header.title, c.title);
        EXPECT_EQ(header.pointSize, 8);
        EXPECT_EQ(header.face, L"MS Sans Serif");
    }
}

// ---- the children the templates really create ----

INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// A template created inside a visible host window; both destroyed with it.
class TemplateDialog {
public:
    explicit TemplateDialog(int id) {
        // Registers the trackbar class; a template holding a slider cannot be created while that
        // class is unknown.
        INITCOMMONCONTROLSEX init = {sizeof init, ICC_BAR_CLASSES};
        InitCommonControlsEx(&init);
        // The host serves as parent for the panel, which is a WS_CHILD template, and as owner for
        // the pop-up pin dialog.
        m_Host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 900, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        m_Dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), m_Host, QuietProc, 0);
        // Both templates lack WS_VISIBLE, so the dialog has to be shown explicitly. A failed
        // creation leaves m_Dialog null, which the tests check through Get.
        if (m_Dialog) ShowWindow(m_Dialog, SW_SHOW);
    }
    ~TemplateDialog() {
        // The dialog goes first: destroying the host would take the dialog with it and leave
        // m_Dialog a stale handle.
        if (m_Dialog) DestroyWindow(m_Dialog);
        if (m_Host) DestroyWindow(m_Host);
    }
    TemplateDialog(const TemplateDialog&) = delete;
    TemplateDialog& operator=(const TemplateDialog&) = delete;
    HWND Get() const { return m_Dialog; }

private:
    HWND m_Host = nullptr;
    HWND m_Dialog = nullptr;
};

// Maps a window's class, and for buttons its style, to the kind used by the in-memory layouts. The
// class name is lowered first because Windows may report it as "Button" or "Edit". Classes not
// listed here, static text among them, come out as Label.
ControlKind KindOf(HWND child) {
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    std::string name(cls);
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (name == "edit") return ControlKind::Edit;
    if (name == "combobox") return ControlKind::Combo;
    if (name == "msctls_trackbar32") return ControlKind::Slider;
    if (name != "button") return ControlKind::Label;
    // The button type is a number in the low style bits, not a set of flags, so it is masked and
    // compared whole: BS_AUTOCHECKBOX is 3 and BS_GROUPBOX is 7, which contains the bits of 3.
    switch (GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) {
    case BS_GROUPBOX: return ControlKind::GroupBox;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return ControlKind::CheckBox;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
    default: return ControlKind::Button;
    }
}

// A snapshot of one child window. The handle is good only while the TemplateDialog it was read
// from lives.
struct RealChild {
    HWND window;
    int id;
    ControlKind kind;
    std::string text;
    LONG style;
    bool enabled, shown, digitsOnly;
    int group;  // counts WS_GROUP marks in template order
};

std::vector<RealChild> RealChildren(HWND dialog) {
    std::vector<RealChild> children;
    int group = 0;
    // The dialog manager creates the children in template order and this walk returns them in that
    // order, which the order comparison and the group counting rely on.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        // Counted before the child is stored, so a control carrying the mark belongs to the group
        // it opens. Marks on the first and fourth of five children give groups 1, 1, 1, 2, 2.
        if (style & WS_GROUP) ++group;
        char text[128] = {};
        GetWindowTextA(child, text, sizeof text);
        const ControlKind kind = KindOf(child);
        // Enabled and shown come from the child's own style bits, whatever the state of its
        // parents. ES_NUMBER is tested for edits only, because other classes give the same bit
        // another meaning.
        children.push_back({child, GetDlgCtrlID(child), kind, text, style, (style & WS_DISABLED) == 0,
                            (style & WS_VISIBLE) != 0, kind == ControlKind::Edit && (style & ES_NUMBER) != 0, group});
    }
    return children;
}

// Decorative controls may share the id -1, which can also read back as 0xFFFF, so such ids cannot
// pick out one child.
bool Addressed(int id) { return id != -1 && id != 0xFFFF && id != 0; }

// Returns the first match, or null. The pointer refers into the vector passed in and lasts no
// longer than its elements.
const RealChild* Find(const std::vector<RealChild>& real, int id) {
    for (const RealChild& r : real)
        if (r.id == id) return &r;
    return nullptr;
}

// One template with the in-memory layout it has to match; the tests that loop over LayoutCases
// take their dialogs from here.
struct LayoutCase {
    int dialog;
    std::vector<ControlEntry> layout;
};

std::vector<LayoutCase> LayoutCases() {
    return {{IDD_SETTINGS_PANEL, QuillonPanelLayout()}, {IDD_CAMERA_SETTING, QuillonPinDialogLayout()}};
}

// Differences are gathered in a stream and compared with an empty string at the end, so one run
// lists them together. Layout entries are looked up in the template; a template child that the
// layout lacks shows up in the order comparison instead.
TEST(VantorelTemplates, HaveTheChildrenOfTheInMemoryLayouts) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.dialog);
        TemplateDialog dialog(c.dialog);
        ASSERT_NE(dialog.Get(), nullptr);
        const std::vector<RealChild> real = RealChildren(dialog.Get());
        std::ostringstream failures;
        std::vector<int> realOrder, layoutOrder;
        for (const RealChild& r : real)
            if (Addressed(r.id)) realOrder.push_back(r.id);
        for (const ControlEntry& e : c.layout) {
            layoutOrder.push_back(e.id);
            const RealChild* found = Find(real, e.id);
            if (!found) {
                failures << e.id << ": not in the template\n";
                continue;
            }
            if (found->kind != e.kind) failures << e.id << ": kind differs\n";
            if (found->text != e.text) failures << e.id << ": text \"" << found->text << "\" in the template\n";
            if (found->enabled != e.enabled) failures << e.id << ": enabled " << found->enabled << " in the template\n";
            if (found->shown != e.shown) failures << e.id << ": shown " << found->shown << " in the template\n";
            if (found->digitsOnly != e.digitsOnly)
                failures << e.id << ": digits only " << found->digitsOnly << " in the template\n";
        }
        // Radios group alike: the same in-memory group exactly when the same template group.
        for (const ControlEntry& a : c.layout)
            for (const ControlEntry& b : c.layout) {
                // Only the sameness of groups is compared, not their numbers: layout groups 1, 1,
                // 2 match template groups 3, 3, 5. Group 0 in the layout means ungrouped. Since a
                // radio is also paired with itself, one left in group 0 is reported as a
                // difference.
                if (a.kind != ControlKind::RadioButton || b.kind != ControlKind::RadioButton) continue;
                const RealChild* ra = Find(real, a.id);
                const RealChild* rb = Find(real, b.id);
                if (!ra || !rb) continue;
                if ((a.group == b.group && a.group != 0) != (ra->group == rb->group))
                    failures << a.id << " and " << b.id << ": radio groups differ\n";
            }
        // Template order is paint order (the sliders apply their values as they paint): the
        // layout lists every addressed child, and in that order.
        EXPECT_EQ(layoutOrder, realOrder);
        EXPECT_EQ(failures.str(), "");
    }
}

// What the layouts cannot say: how the controls look.
TEST(VantorelTemplates, ControlsHaveTheirStyles) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.dialog);
        TemplateDialog dialog(c.dialog);
        ASSERT_NE(dialog.Get(), nullptr);
        for (const RealChild& r : RealChildren(dialog.Get())) {
            if (r.kind == ControlKind::Slider) {
                // Horizontal is the absence of TBS_VERT, not a bit of its own, so the check is for
                // zero.
                EXPECT_EQ(r.style & TBS_VERT, 0) << r.id << ": not horizontal";
                EXPECT_NE(r.style & TBS_NOTICKS, 0) << r.id << ": has ticks";
            }
            if (r.id == IDQ_FLAT_FIELD_RESULT) {
                EXPECT_EQ(r.style & SS_TYPEMASK, SS_CENTER);
            }
        }
        // The team radios read A to D from left to right, and none is checked.
        const int teams[] = {IDQ_TEAM_A, IDQ_TEAM_B, IDQ_TEAM_C, IDQ_TEAM_D};
        // The lowest LONG lets the first radio pass wherever the window stands on the screen. The
        // comparison is strict, so two radios with the same left edge fail.
        LONG previous = LONG_MIN;
        for (int id : teams) {
            HWND radio = GetDlgItem(dialog.Get(), id);
            ASSERT_NE(radio, nullptr);
            RECT rect;
            GetWindowRect(radio, &rect);
            EXPECT_GT(rect.left, previous) << id;
            previous = rect.left;
            EXPECT_EQ(SendMessageA(radio, BM_GETCHECK, 0, 0), BST_UNCHECKED) << id;
        }
    }
}

// ---- what the user sees ----

RECT ClientRectOf(HWND child, HWND dialog) {
    RECT rect;
    GetWindowRect(child, &rect);
    // A null source window means screen coordinates. Mapping two points converts both corners of
    // the rectangle in one call.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Shared edges count as inside, so a control may reach right up to the border of the dialog or of
// its frame.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Room the control leaves for its text, in pixels.
LONG TextRoom(const RealChild& r, LONG width) {
    // Check boxes and radios lose the width of the mark plus 4 pixels: with a 13-pixel mark, a
    // control 80 pixels wide leaves 63 for its text. Labels, edits, sliders and combos count their
    // full width.
    switch (r.kind) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: return width - GetSystemMetrics(SM_CXMENUCHECK) - 4;
    case ControlKind::Button: return width - 6;
    case ControlKind::GroupBox: return width - 12;
    default: return width;
    }
}

TEST(VantorelTemplates, NothingIsClippedOrOverlapping) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.dialog);
        TemplateDialog dialog(c.dialog);
        ASSERT_NE(dialog.Get(), nullptr);
        RECT client;
        GetClientRect(dialog.Get(), &client);
        // Hidden children are neither measured nor compared, so one may share its place with a
        // visible control.
        std::vector<RealChild> shown;
        for (const RealChild& r : RealChildren(dialog.Get()))
            if (r.shown) shown.push_back(r);
        std::ostringstream failures;
        for (const RealChild& r : shown) {
            const RECT rect = ClientRectOf(r.window, dialog.Get());
            const std::string name = r.text.empty() ? std::to_string(r.id) : "\"" + r.text + "\"";
            if (!Inside(rect, client)) failures << name << ": outside the dialog\n";
            if (!r.text.empty()) {
                HDC dc = GetDC(r.window);
                // A fresh device context holds the system font, so the control's own font must be
                // selected or the measured extent would belong to other text. The old font goes
                // back in before the context is released.
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(r.window, WM_GETFONT, 0, 0)));
                SIZE extent = {};
                // Measures the text as one unbroken line, with an & prefix counted as a character.
                // A label that relies on wrapping is therefore reported as clipped.
                GetTextExtentPoint32A(dc, r.text.c_str(), static_cast<int>(r.text.size()), &extent);
                SelectObject(dc, old);
                ReleaseDC(r.window, dc);
                if (extent.cx > TextRoom(r, rect.right - rect.left)) failures << name << ": text clipped\n";
                if (r.kind != ControlKind::GroupBox && extent.cy > rect.bottom - rect.top)
                    failures << name << ": text taller than the control\n";
            }
            for (const RealChild& other : shown) {
                if (other.window == r.window) continue;
                const RECT o = ClientRectOf(other.window, dialog.Get());
                RECT common;
                // Touching is not overlapping: a control ending at x = 100 and another starting at
                // 100 have an empty intersection and are skipped.
                if (!IntersectRect(&common, &rect, &o)) continue;
                if (r.window > other.window) continue;  // each pair once
                const std::string otherName = other.text.empty() ? std::to_string(other.id) : other.text;
                // With a frame from 0 to 100, a control from 10 to 90 passes and one from 90 to
                // 110 is reported as crossing. Frames nested whole inside one another pass as
                // well.
                if (r.kind == ControlKind::GroupBox || other.kind == ControlKind::GroupBox) {
                    // A frame holds a control whole or not at all.
                    if (!Inside(rect, o) && !Inside(o, rect)) failures << name << " crosses " << otherName << "\n";
                } else {
                    failures << name << " overlaps " << otherName << "\n";
                }
            }
        }
        EXPECT_EQ(failures.str(), "");
    }
}

// The shown dialog opens whole on a 1366 x 768 screen with a 40-pixel taskbar.
TEST(VantorelTemplates, PinDialogFitsASmallScreen) {
    TemplateDialog dialog(IDD_CAMERA_SETTING);
    ASSERT_NE(dialog.Get(), nullptr);
    // The window rectangle includes the caption and borders, which a client rectangle would leave
    // out; its height may be at most 728 pixels.
    RECT rect;
    ASSERT_TRUE(GetWindowRect(dialog.Get(), &rect));
    EXPECT_LE(rect.right - rect.left, 1366);
    EXPECT_LE(rect.bottom - rect.top, 768 - 40);
    // Printed on success too, so the remaining room can be read from the test output.
    std::printf("pin dialog: %ld x %ld pixels\n", rect.right - rect.left, rect.bottom - rect.top);
}

}  // namespace

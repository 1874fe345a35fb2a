#pragma once
// The control model a settings dialog's logic is written against: one object per dialog,
// every control named by its dialog identifier. Win32Controls sits over a real dialog,
// the tests' MemoryControls keeps the same behaviour in memory. Operations on
// an identifier the dialog does not have do nothing and read as empty, as on Windows.
#include <cstddef>

namespace platform {

// Notification and command codes with their Win32 values, so portable code can compare.
constexpr int kNotifyCustomDraw = -12;       // NM_CUSTOMDRAW: a trackbar repaints
constexpr int kNotifyReleasedCapture = -16;  // NM_RELEASEDCAPTURE: the user let go of a thumb
constexpr int kCommandClicked = 0;           // BN_CLICKED
constexpr int kCommandSelectionChange = 1;   // CBN_SELCHANGE
// An edit's text changes: EN_UPDATE before it is shown, then EN_CHANGE. Focus moving
// in and out of an edit sends EN_SETFOCUS and EN_KILLFOCUS.
constexpr int kCommandEditSetFocus = 0x0100;   // EN_SETFOCUS
constexpr int kCommandEditKillFocus = 0x0200;  // EN_KILLFOCUS
constexpr int kCommandEditChange = 0x0300;     // EN_CHANGE
constexpr int kCommandEditUpdate = 0x0400;     // EN_UPDATE

// WM_VSCROLL request codes (SB_...).
constexpr int kScrollLineUp = 0;
constexpr int kScrollLineDown = 1;
constexpr int kScrollThumbPosition = 4;
constexpr int kScrollThumbTrack = 5;

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Where a dialog's notifications go: WM_NOTIFY (control, code) and WM_COMMAND
// (control in the low half, code in the high half).
class ControlEvents {
public:
    virtual ~ControlEvents() = default;
    virtual void OnNotify(int id, int code) = 0;
    virtual void OnCommand(int id, int code) = 0;
};

class Controls {
public:
    virtual ~Controls() = default;

    // Check boxes and radio buttons. CheckRadioButton clears the check mark of every
    // control whose identifier lies in [first, last], whatever its kind, then checks id.
    virtual bool IsChecked(int id) const = 0;
    virtual void SetCheck(int id, bool checked) = 0;
    virtual void CheckRadioButton(int first, int last, int id) = 0;

    // Any control.
    virtual void Enable(int id, bool enabled) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void Show(int id, bool shown) = 0;
    virtual bool IsShown(int id) const = 0;
    // Setting an edit control's text from code sends EN_UPDATE and then EN_CHANGE, as each
    // of a user's keystrokes does; a label's text sends nothing.
    virtual void SetText(int id, const char* text) = 0;
    // Copies at most size-1 characters and a terminator; returns the characters copied.
    virtual std::size_t GetText(int id, char* buffer, std::size_t size) const = 0;

    // Trackbars. The position is kept inside the range. A trackbar sends NM_CUSTOMDRAW
    // whenever it repaints, which placing it with redraw asks for.
    virtual void SetRangeMin(int id, int minimum, bool redraw) = 0;
    virtual void SetRangeMax(int id, int maximum, bool redraw) = 0;
    virtual int GetRangeMin(int id) const = 0;
    virtual int GetRangeMax(int id) const = 0;
    virtual void SetPos(int id, int position, bool redraw) = 0;
    virtual int GetPos(int id) const = 0;
    virtual void SetPageSize(int id, int size) = 0;

    // Combo-box lists. Indexes from 0; -1 is "no selection".
    virtual void ResetList(int id) = 0;
    virtual int AddString(int id, const char* text) = 0;
    virtual int InsertString(int id, int index, const char* text) = 0;
    virtual int GetCount(int id) const = 0;
    virtual void SetSelection(int id, int index) = 0;
    virtual int GetSelection(int id) const = 0;

    // The dialog's own vertical scroll position, and moving its contents by dy pixels
    // inside clip.
    virtual int GetScrollPos() const = 0;
    virtual void SetScrollPos(int position) = 0;
    virtual void ScrollContents(int dy, const Rect& clip) = 0;
};

// A dialog that is not there yet: every change goes nowhere and every read is empty.
class NullControls final : public Controls {
public:
    bool IsChecked(int) const override { return false; }
    void SetCheck(int, bool) override {}
    void CheckRadioButton(int, int, int) override {}
    void Enable(int, bool) override {}
    bool IsEnabled(int) const override { return false; }
    void Show(int, bool) override {}
    bool IsShown(int) const override { return false; }
    void SetText(int, const char*) override {}
    std::size_t GetText(int, char* buffer, std::size_t size) const override {
        if (buffer && size) buffer[0] = '\0';
        return 0;
    }
    void SetRangeMin(int, int, bool) override {}
    void SetRangeMax(int, int, bool) override {}
    int GetRangeMin(int) const override { return 0; }
    int GetRangeMax(int) const override { return 0; }
    void SetPos(int, int, bool) override {}
    int GetPos(int) const override { return 0; }
    void SetPageSize(int, int) override {}
    void ResetList(int) override {}
    int AddString(int, const char*) override { return -1; }
    int InsertString(int, int, const char*) override { return -1; }
    int GetCount(int) const override { return 0; }
    void SetSelection(int, int) override {}
    int GetSelection(int) const override { return -1; }
    int GetScrollPos() const override { return 0; }
    void SetScrollPos(int) override {}
    void ScrollContents(int, const Rect&) override {}
};

}  // namespace platform

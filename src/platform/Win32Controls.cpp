/*
 * Carries out the control operations on a live Win32 dialog, finding each control by its id in
 * m_Dialog. Check marks and text use the dialog functions, while trackbars and combo boxes are
 * driven by messages. These are sent, not posted, so a notification that a control sends its
 * parent meanwhile is handled before the call returns. Operations on a missing control do nothing,
 * and queries answer 0, false or -1.
 */
#include "platform/Win32Controls.h"

#include <commctrl.h>

namespace platform {

// A missing control answers 0, like SendDlgItemMessage does.
LRESULT Win32Controls::Send(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
    HWND item = Item(id);
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

// The indeterminate state of a three-state box counts as not checked.
bool Win32Controls::IsChecked(int id) const { return IsDlgButtonChecked(m_Dialog, id) == BST_CHECKED; }

void Win32Controls::SetCheck(int id, bool checked) {
    CheckDlgButton(m_Dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// The leading :: picks the Win32 function; without it the name would mean this method.
void Win32Controls::CheckRadioButton(int first, int last, int id) { ::CheckRadioButton(m_Dialog, first, last, id); }

void Win32Controls::Enable(int id, bool enabled) {
    if (HWND item = Item(id)) EnableWindow(item, enabled ? TRUE : FALSE);
}

bool Win32Controls::IsEnabled(int id) const {
    HWND item = Item(id);
    return item && IsWindowEnabled(item);
}

void Win32Controls::Show(int id, bool shown) {
    if (HWND item = Item(id)) ShowWindow(item, shown ? SW_SHOW : SW_HIDE);
}

bool Win32Controls::IsShown(int id) const {
    HWND item = Item(id);
    // Reads the control's own style bit. IsWindowVisible would also demand visible parents and so
    // answer false for every control while the dialog is hidden.
    return item && (GetWindowLongA(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Win32Controls::SetText(int id, const char* text) { SetDlgItemTextA(m_Dialog, id, text ? text : ""); }

std::size_t Win32Controls::GetText(int id, char* buffer, std::size_t size) const {
    if (!buffer || size == 0) return 0;
    // Leaves an empty string for the caller if the control is missing or has no text.
    buffer[0] = '\0';
    // The Win32 call takes an int, so a larger size is capped before it could turn negative.
    int limit = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    UINT copied = GetDlgItemTextA(m_Dialog, id, buffer, limit);
    buffer[size - 1] = '\0';
    return copied;
}

void Win32Controls::SetRangeMin(int id, int minimum, bool redraw) {
    Send(id, TBM_SETRANGEMIN, redraw ? TRUE : FALSE, minimum);
}

void Win32Controls::SetRangeMax(int id, int maximum, bool redraw) {
    Send(id, TBM_SETRANGEMAX, redraw ? TRUE : FALSE, maximum);
}

int Win32Controls::GetRangeMin(int id) const { return static_cast<int>(Send(id, TBM_GETRANGEMIN, 0, 0)); }
int Win32Controls::GetRangeMax(int id) const { return static_cast<int>(Send(id, TBM_GETRANGEMAX, 0, 0)); }

// The trackbar clamps the position to its current range, so set the range first: 150 on a range of
// 0 to 100 ends up as 100.
void Win32Controls::SetPos(int id, int position, bool redraw) { Send(id, TBM_SETPOS, redraw ? TRUE : FALSE, position); }
int Win32Controls::GetPos(int id) const { return static_cast<int>(Send(id, TBM_GETPOS, 0, 0)); }
void Win32Controls::SetPageSize(int id, int size) { Send(id, TBM_SETPAGESIZE, 0, size); }

void Win32Controls::ResetList(int id) { Send(id, CB_RESETCONTENT, 0, 0); }

int Win32Controls::AddString(int id, const char* text) {
    HWND item = Item(id);
    // Send would answer 0 for a missing control, which here reads as the index of the first item;
    // hence the separate check and -1.
    if (!item) return -1;
    return static_cast<int>(SendMessageA(item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

// An index of -1 appends at the end. Unlike AddString, this does not sort the list, even in a
// combo box with the CBS_SORT style.
int Win32Controls::InsertString(int id, int index, const char* text) {
    HWND item = Item(id);
    if (!item) return -1;
    return static_cast<int>(
        SendMessageA(item, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text ? text : "")));
}

int Win32Controls::GetCount(int id) const {
    HWND item = Item(id);
    if (!item) return 0;
    LRESULT count = SendMessageA(item, CB_GETCOUNT, 0, 0);
    // CB_ERR is -1, so it is turned into 0 to keep a count from being negative.
    return count == CB_ERR ? 0 : static_cast<int>(count);
}

// An index of -1 clears the selection.
void Win32Controls::SetSelection(int id, int index) { Send(id, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

int Win32Controls::GetSelection(int id) const {
    HWND item = Item(id);
    if (!item) return -1;
    LRESULT selection = SendMessageA(item, CB_GETCURSEL, 0, 0);
    return selection == CB_ERR ? -1 : static_cast<int>(selection);
}

int Win32Controls::GetScrollPos() const { return ::GetScrollPos(m_Dialog, SB_VERT); }
// Moves only the scroll bar's thumb; the contents move through ScrollContents.
void Win32Controls::SetScrollPos(int position) { ::SetScrollPos(m_Dialog, SB_VERT, position, TRUE); }

void Win32Controls::ScrollContents(int dy, const Rect& clip) {
    RECT r = {clip.left, clip.top, clip.right, clip.bottom};
    // The null rectangle scrolls the whole client area and moves the child controls with it, while
    // the clip limits what is redrawn. A positive dy moves the contents down.
    ScrollWindow(m_Dialog, 0, dy, nullptr, &r);
}

}  // namespace platform

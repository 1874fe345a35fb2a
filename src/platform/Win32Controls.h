#pragma once
// The control model over a real dialog: trackbars, buttons, edits and combo boxes
// addressed through their dialog identifiers. The dialog's procedure forwards its
// WM_NOTIFY and WM_COMMAND to the logic itself; this class only reads and writes.
#ifdef _WIN32

#include <windows.h>

#include "platform/Controls.h"

namespace platform {

class Win32Controls final : public Controls {
public:
    // The dialog window is not owned: it belongs to its creator.
    explicit Win32Controls(HWND dialog) : m_Dialog(dialog) {}

    HWND Dialog() const { return m_Dialog; }

    bool IsChecked(int id) const override;
    void SetCheck(int id, bool checked) override;
    void CheckRadioButton(int first, int last, int id) override;
    void Enable(int id, bool enabled) override;
    bool IsEnabled(int id) const override;
    void Show(int id, bool shown) override;
    bool IsShown(int id) const override;
    void SetText(int id, const char* text) override;
    std::size_t GetText(int id, char* buffer, std::size_t size) const override;
    void SetRangeMin(int id, int minimum, bool redraw) override;
    void SetRangeMax(int id, int maximum, bool redraw) override;
    int GetRangeMin(int id) const override;
    int GetRangeMax(int id) const override;
    void SetPos(int id, int position, bool redraw) override;
    int GetPos(int id) const override;
    void SetPageSize(int id, int size) override;
    void ResetList(int id) override;
    int AddString(int id, const char* text) override;
    int InsertString(int id, int index, const char* text) override;
    int GetCount(int id) const override;
    void SetSelection(int id, int index) override;
    int GetSelection(int id) const override;
    int GetScrollPos() const override;
    void SetScrollPos(int position) override;
    void ScrollContents(int dy, const Rect& clip) override;

private:
    HWND Item(int id) const { return GetDlgItem(m_Dialog, id); }
    LRESULT Send(int id, UINT message, WPARAM wParam, LPARAM lParam) const;

    HWND m_Dialog;
};

}  // namespace platform

#endif  // _WIN32

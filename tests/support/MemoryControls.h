#pragma once
// A dialog in memory with the behaviour the settings logic relies on from Win32: a
// trackbar notifies its parent whenever it repaints (Paint() is the window "painting"),
// CheckRadioButton clears its whole identifier range, an edit whose text is set from
// code sends EN_UPDATE and EN_CHANGE. The test side also plays the user: clicks, typing,
// dragging, with the keyboard focus following the hand as it does on a real dialog.
#include <string>
#include <utility>
#include <vector>

#include "platform/Controls.h"

namespace platform {

enum class ControlKind { Label, GroupBox, Button, CheckBox, RadioButton, Edit, Slider, Combo };

// One control as a dialog template declares it. Radio buttons with the same non-zero
// group uncheck each other when the user clicks one (auto radio buttons).
struct ControlEntry {
    int id = 0;
    ControlKind kind = ControlKind::Label;
    const char* text = "";
    bool enabled = true;
    bool shown = true;
    int group = 0;
    bool digitsOnly = false;  // an edit that refuses other characters (ES_NUMBER)
};

class MemoryControls final : public Controls {
public:
    MemoryControls() = default;
    explicit MemoryControls(const std::vector<ControlEntry>& layout);
    MemoryControls(const MemoryControls&) = delete;
    MemoryControls& operator=(const MemoryControls&) = delete;

    void Add(const ControlEntry& entry);
    // Where notifications go; null drops them.
    void SetEvents(ControlEvents* events) { m_Events = events; }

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
    int GetScrollPos() const override { return m_ScrollPos; }
    void SetScrollPos(int position) override { m_ScrollPos = position; }
    void ScrollContents(int dy, const Rect& clip) override;

    // The window paints: every shown trackbar that needs it repaints, in template order,
    // and sends NM_CUSTOMDRAW. The first paint repaints them all.
    void Paint();
    // The user's actions; disabled or hidden controls ignore them. A click gives the
    // button the focus; typing gives the edit the focus, empties it and enters one
    // character at a time (EN_UPDATE and EN_CHANGE for each one the edit takes).
    void Click(int id);
    void Type(int id, const char* text);
    void Drag(int id, int position);
    void Select(int id, int index);

    bool Exists(int id) const { return Find(id) != nullptr; }
    std::string Text(int id) const;
    // Every text set from code, oldest first, also for controls the dialog lacks.
    std::vector<std::string> TextHistory(int id) const;
    std::vector<std::string> Items(int id) const;
    int PageSize(int id) const;
    // The sum of every ScrollContents, and the clip of the last one.
    int ContentOffset() const { return m_ContentOffset; }
    Rect LastClip() const { return m_LastClip; }

private:
    struct Control {
        ControlEntry entry;
        std::string text;
        bool enabled = true;
        bool shown = true;
        bool checked = false;
        bool needsPaint = true;
        int minimum = 0;
        int maximum = 100;
        int position = 0;
        int pageSize = 20;
        std::vector<std::string> items;
        int selection = -1;
    };

    Control* Find(int id);
    const Control* Find(int id) const;
    Control* Find(int id, ControlKind kind);
    const Control* Find(int id, ControlKind kind) const;
    static void Clamp(Control& slider);
    void Notify(int id, int code);
    void Command(int id, int code);
    void MoveFocus(int id);
    void ReplaceText(Control& control, const std::string& text);

    std::vector<Control> m_Controls;
    std::vector<std::pair<int, std::string>> m_TextHistory;
    ControlEvents* m_Events = nullptr;
    int m_Focus = 0;
    int m_ScrollPos = 0;
    int m_ContentOffset = 0;
    Rect m_LastClip;
};

}  // namespace platform

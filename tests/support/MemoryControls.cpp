#include "support/MemoryControls.h"

#include <cstring>

namespace platform {

MemoryControls::MemoryControls(const std::vector<ControlEntry>& layout) {
    for (const ControlEntry& entry : layout) Add(entry);
}

void MemoryControls::Add(const ControlEntry& entry) {
    Control control;
    control.entry = entry;
    control.text = entry.text ? entry.text : "";
    control.enabled = entry.enabled;
    control.shown = entry.shown;
    m_Controls.push_back(control);
}

MemoryControls::Control* MemoryControls::Find(int id) {
    for (Control& control : m_Controls)
        if (control.entry.id == id) return &control;
    return nullptr;
}

const MemoryControls::Control* MemoryControls::Find(int id) const {
    for (const Control& control : m_Controls)
        if (control.entry.id == id) return &control;
    return nullptr;
}

MemoryControls::Control* MemoryControls::Find(int id, ControlKind kind) {
    Control* control = Find(id);
    return control && control->entry.kind == kind ? control : nullptr;
}

const MemoryControls::Control* MemoryControls::Find(int id, ControlKind kind) const {
    const Control* control = Find(id);
    return control && control->entry.kind == kind ? control : nullptr;
}

static bool Checkable(ControlKind kind) { return kind == ControlKind::CheckBox || kind == ControlKind::RadioButton; }

bool MemoryControls::IsChecked(int id) const {
    const Control* control = Find(id);
    return control && control->checked;
}

void MemoryControls::SetCheck(int id, bool checked) {
    Control* control = Find(id);
    if (control && Checkable(control->entry.kind)) control->checked = checked;
}

// Like Win32: every control in the range hears "unchecked", not only the radio group.
void MemoryControls::CheckRadioButton(int first, int last, int id) {
    for (Control& control : m_Controls)
        if (control.entry.id >= first && control.entry.id <= last && Checkable(control.entry.kind))
            control.checked = control.entry.id == id;
}

void MemoryControls::Enable(int id, bool enabled) {
    Control* control = Find(id);
    if (!control) return;
    if (control->enabled != enabled) control->needsPaint = true;
    control->enabled = enabled;
}

bool MemoryControls::IsEnabled(int id) const {
    const Control* control = Find(id);
    return control && control->enabled;
}

void MemoryControls::Show(int id, bool shown) {
    Control* control = Find(id);
    if (!control) return;
    if (shown && !control->shown) control->needsPaint = true;
    control->shown = shown;
}

bool MemoryControls::IsShown(int id) const {
    const Control* control = Find(id);
    return control && control->shown;
}

void MemoryControls::SetText(int id, const char* text) {
    m_TextHistory.emplace_back(id, text ? text : "");
    Control* control = Find(id);
    if (control) ReplaceText(*control, text ? text : "");
}

// The handlers of the notifications may read the text, so it is in place first.
void MemoryControls::ReplaceText(Control& control, const std::string& text) {
    int id = control.entry.id;
    bool edit = control.entry.kind == ControlKind::Edit;
    control.text = text;
    if (!edit) return;
    Command(id, kCommandEditUpdate);
    Command(id, kCommandEditChange);
}

std::size_t MemoryControls::GetText(int id, char* buffer, std::size_t size) const {
    if (!buffer || size == 0) return 0;
    const Control* control = Find(id);
    std::size_t length = control ? control->text.size() : 0;
    if (length > size - 1) length = size - 1;
    if (length) std::memcpy(buffer, control->text.data(), length);
    buffer[length] = '\0';
    return length;
}

std::string MemoryControls::Text(int id) const {
    const Control* control = Find(id);
    return control ? control->text : std::string();
}

std::vector<std::string> MemoryControls::TextHistory(int id) const {
    std::vector<std::string> texts;
    for (const auto& entry : m_TextHistory)
        if (entry.first == id) texts.push_back(entry.second);
    return texts;
}

void MemoryControls::Clamp(Control& slider) {
    if (slider.position < slider.minimum) slider.position = slider.minimum;
    if (slider.position > slider.maximum) slider.position = slider.maximum;
}

void MemoryControls::SetRangeMin(int id, int minimum, bool redraw) {
    Control* slider = Find(id, ControlKind::Slider);
    if (!slider) return;
    slider->minimum = minimum;
    if (slider->position < minimum) slider->position = minimum;
    if (redraw) slider->needsPaint = true;
}

void MemoryControls::SetRangeMax(int id, int maximum, bool redraw) {
    Control* slider = Find(id, ControlKind::Slider);
    if (!slider) return;
    slider->maximum = maximum;
    if (slider->position > maximum) slider->position = maximum;
    if (redraw) slider->needsPaint = true;
}

int MemoryControls::GetRangeMin(int id) const {
    const Control* slider = Find(id, ControlKind::Slider);
    return slider ? slider->minimum : 0;
}

int MemoryControls::GetRangeMax(int id) const {
    const Control* slider = Find(id, ControlKind::Slider);
    return slider ? slider->maximum : 0;
}

void MemoryControls::SetPos(int id, int position, bool redraw) {
    Control* slider = Find(id, ControlKind::Slider);
    if (!slider) return;
    slider->position = position;
    Clamp(*slider);
    if (redraw) slider->needsPaint = true;
}

int MemoryControls::GetPos(int id) const {
    const Control* slider = Find(id, ControlKind::Slider);
    return slider ? slider->position : 0;
}

void MemoryControls::SetPageSize(int id, int size) {
    if (Control* slider = Find(id, ControlKind::Slider)) slider->pageSize = size;
}

int MemoryControls::PageSize(int id) const {
    const Control* slider = Find(id, ControlKind::Slider);
    return slider ? slider->pageSize : 0;
}

void MemoryControls::ResetList(int id) {
    Control* combo = Find(id, ControlKind::Combo);
    if (!combo) return;
    combo->items.clear();
    combo->selection = -1;
}

int MemoryControls::AddString(int id, const char* text) {
    Control* combo = Find(id, ControlKind::Combo);
    if (!combo) return -1;
    combo->items.emplace_back(text ? text : "");
    return static_cast<int>(combo->items.size()) - 1;
}

// -1 appends, like CB_INSERTSTRING; an index past the end is refused.
int MemoryControls::InsertString(int id, int index, const char* text) {
    Control* combo = Find(id, ControlKind::Combo);
    if (!combo) return -1;
    int count = static_cast<int>(combo->items.size());
    if (index == -1) index = count;
    if (index < 0 || index > count) return -1;
    combo->items.insert(combo->items.begin() + index, text ? text : "");
    if (combo->selection >= index) ++combo->selection;
    return index;
}

int MemoryControls::GetCount(int id) const {
    const Control* combo = Find(id, ControlKind::Combo);
    return combo ? static_cast<int>(combo->items.size()) : 0;
}

// An index outside the list clears the selection, as CB_SETCURSEL does.
void MemoryControls::SetSelection(int id, int index) {
    Control* combo = Find(id, ControlKind::Combo);
    if (!combo) return;
    combo->selection = index >= 0 && index < static_cast<int>(combo->items.size()) ? index : -1;
}

int MemoryControls::GetSelection(int id) const {
    const Control* combo = Find(id, ControlKind::Combo);
    return combo ? combo->selection : -1;
}

std::vector<std::string> MemoryControls::Items(int id) const {
    const Control* combo = Find(id, ControlKind::Combo);
    return combo ? combo->items : std::vector<std::string>();
}

void MemoryControls::ScrollContents(int dy, const Rect& clip) {
    m_ContentOffset += dy;
    m_LastClip = clip;
}

void MemoryControls::Notify(int id, int code) {
    if (m_Events) m_Events->OnNotify(id, code);
}

void MemoryControls::Command(int id, int code) {
    if (m_Events) m_Events->OnCommand(id, code);
}

// By index: a handler may place other sliders while the loop runs.
void MemoryControls::Paint() {
    for (std::size_t i = 0; i < m_Controls.size(); ++i) {
        Control& control = m_Controls[i];
        if (control.entry.kind != ControlKind::Slider || !control.shown || !control.needsPaint) continue;
        control.needsPaint = false;
        Notify(control.entry.id, kNotifyCustomDraw);
    }
}

// Only edits report the focus: buttons do so only with BS_NOTIFY, which no template uses.
void MemoryControls::MoveFocus(int id) {
    if (m_Focus == id) return;
    int old = m_Focus;
    m_Focus = id;
    const Control* previous = Find(old, ControlKind::Edit);
    if (previous) Command(old, kCommandEditKillFocus);
    if (Find(id, ControlKind::Edit)) Command(id, kCommandEditSetFocus);
}

void MemoryControls::Click(int id) {
    Control* control = Find(id);
    if (!control || !control->enabled || !control->shown) return;
    ControlKind kind = control->entry.kind;
    if (kind == ControlKind::Button || kind == ControlKind::CheckBox || kind == ControlKind::RadioButton) {
        MoveFocus(id);
        control = Find(id);
    }
    if (control->entry.kind == ControlKind::CheckBox) {
        control->checked = !control->checked;
    } else if (control->entry.kind == ControlKind::RadioButton) {
        int group = control->entry.group;
        for (Control& other : m_Controls)
            if (other.entry.kind == ControlKind::RadioButton && group != 0 && other.entry.group == group)
                other.checked = false;
        control->checked = true;
    }
    Command(id, kCommandClicked);
}

void MemoryControls::Type(int id, const char* text) {
    Control* control = Find(id, ControlKind::Edit);
    if (!control || !control->enabled || !control->shown) return;
    MoveFocus(id);
    ReplaceText(*Find(id), "");
    for (const char* c = text ? text : ""; *c; ++c) {
        if (Find(id)->entry.digitsOnly && (*c < '0' || *c > '9')) continue;
        Control& edit = *Find(id);
        ReplaceText(edit, edit.text + *c);
    }
}

void MemoryControls::Drag(int id, int position) {
    Control* slider = Find(id, ControlKind::Slider);
    if (!slider || !slider->enabled || !slider->shown) return;
    slider->position = position;
    Clamp(*slider);
    slider->needsPaint = false;
    Notify(id, kNotifyCustomDraw);
}

void MemoryControls::Select(int id, int index) {
    Control* combo = Find(id, ControlKind::Combo);
    if (!combo || !combo->enabled || !combo->shown) return;
    SetSelection(id, index);
    Command(id, kCommandSelectionChange);
}

}  // namespace platform

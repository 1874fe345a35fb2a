// The in-memory dialog keeps the Win32 behaviour the settings logic relies on.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ControlCases.h"
#include "Layouts.h"
#include "support/MemoryControls.h"
#include "settings_praxo/SettingsIds.h"

using platform::ControlKind;

namespace {

// Notifications and commands go into two lists, each in order of arrival, so a test can compare
// one kind exactly. The order between a notification and a command is not kept.
struct Recorder final : platform::ControlEvents {
    void OnNotify(int id, int code) override { notes.emplace_back(id, code); }
    void OnCommand(int id, int code) override { commands.emplace_back(id, code); }
    std::vector<std::pair<int, int>> notes, commands;
};


TEST(MemoryControls, CheckRadioButtonClearsEveryCheckInTheRange) {
    Recorder r;
    // The check box sits between the two radios by id. It is cleared because the call works on the
    // id range 10 to 12, whatever kind of control it finds there.
    platform::MemoryControls ui({{10, ControlKind::RadioButton}, {11, ControlKind::CheckBox}, {12, ControlKind::RadioButton}});
    ui.SetCheck(11, true);
    ui.SetCheck(10, true);
    ui.CheckRadioButton(10, 12, 12);
    EXPECT_FALSE(ui.IsChecked(10));
    EXPECT_FALSE(ui.IsChecked(11));
    EXPECT_TRUE(ui.IsChecked(12));
}

TEST(MemoryControls, EditsSetFromCodeSendEnUpdateThenEnChangeLabelsDoNot) {
    Recorder r;
    platform::MemoryControls ui({{30, ControlKind::Edit}, {31, ControlKind::Label}});
    ui.SetEvents(&r);
    ui.SetText(30, "12");
    ui.SetText(31, "x");
    // The vectors compare in order, so swapping the two codes fails, and so would any command from
    // label 31.
    std::vector<std::pair<int, int>> want = {{30, platform::kCommandEditUpdate}, {30, platform::kCommandEditChange}};
    EXPECT_EQ(r.commands, want);
}

TEST(MemoryControls, SlidersNotifyWhenTheyRepaint) {
    Recorder r;
    // The last two flags of slider 21 are enabled and shown. It is hidden, so it must not notify
    // even on the first paint.
    platform::MemoryControls ui({{20, ControlKind::Slider}, {21, ControlKind::Slider, "", true, false}});
    ui.SetEvents(&r);
    ui.Paint();  // first paint: every shown slider
    ui.Paint();  // nothing asked for a repaint since
    // Without redraw the position changes but no repaint is requested, so the next Paint stays
    // silent. The two expected notes come from the first paint and from the move to 6.
    ui.SetPos(20, 5, false);
    ui.Paint();
    ui.SetPos(20, 6, true);
    ui.Paint();
    std::vector<std::pair<int, int>> want = {{20, platform::kNotifyCustomDraw}, {20, platform::kNotifyCustomDraw}};
    EXPECT_EQ(r.notes, want);
}

TEST(MemoryControls, SliderPositionStaysInItsRange) {
    platform::MemoryControls ui({{20, ControlKind::Slider}});
    ui.SetRangeMax(20, 50, true);
    ui.SetRangeMin(20, 10, true);
    ui.SetPos(20, 99, true);
    EXPECT_EQ(ui.GetPos(20), 50);
    ui.SetPos(20, -3, true);
    EXPECT_EQ(ui.GetPos(20), 10);
    // Raising the minimum above the current 10 pulls the position up to 30 without a SetPos call.
    ui.SetRangeMin(20, 30, true);
    EXPECT_EQ(ui.GetPos(20), 30);
}

TEST(MemoryControls, UserClicksFollowAutoButtonsAndSkipDisabledControls) {
    Recorder r;
    // Radios 10 and 12 share group 1, so clicking 12 clears 10. Box 11 lies between them by id but
    // has no group, and toggles alone.
    platform::MemoryControls ui({{10, ControlKind::RadioButton, "A", true, true, 1},
                                 {11, ControlKind::CheckBox},
                                 {12, ControlKind::RadioButton, "B", true, true, 1}});
    ui.SetEvents(&r);
    ui.Click(10);
    ui.Click(12);
    ui.Click(11);
    EXPECT_FALSE(ui.IsChecked(10));
    EXPECT_TRUE(ui.IsChecked(12));
    EXPECT_TRUE(ui.IsChecked(11));
    ui.Enable(11, false);
    ui.Click(11);
    EXPECT_TRUE(ui.IsChecked(11));
    // Three clicks landed. The fourth, on the disabled box, neither toggles it nor sends a
    // command.
    EXPECT_EQ(r.commands.size(), 3u);
}

TEST(MemoryControls, TextsAreCutToTheBuffer) {
    platform::MemoryControls ui({{31, ControlKind::Label, "Calculation FF"}});
    char small[5];
    // Five bytes hold four characters and the terminator. The result counts the characters copied,
    // not the 14 in the label.
    EXPECT_EQ(ui.GetText(31, small, sizeof small), 4u);
    EXPECT_STREQ(small, "Calc");
    char any[8];
    // An unknown id gives 0 and still terminates the buffer.
    EXPECT_EQ(ui.GetText(99, any, sizeof any), 0u);
    EXPECT_STREQ(any, "");
}

TEST(MemoryControls, ComboSelectionOutsideTheListClearsIt) {
    platform::MemoryControls ui({{40, ControlKind::Combo}});
    ui.InsertString(40, 0, "b");
    // Inserting at 0 again pushes "b" to index 1.
    ui.InsertString(40, 0, "a");
    ui.SetSelection(40, 1);
    EXPECT_EQ(ui.GetSelection(40), 1);
    ui.SetSelection(40, 5);
    EXPECT_EQ(ui.GetSelection(40), -1);
    EXPECT_EQ(ui.Items(40), (std::vector<std::string>{"a", "b"}));
}

}  // namespace

// The table the Wine tests also run over the real templates.
namespace {

// Keeps only a reference, so the controls must outlive the hand.
struct MemoryHand final : ControlHand {
    explicit MemoryHand(platform::MemoryControls& ui) : ui(ui) {}
    void Click(int id) override { ui.Click(id); }
    void Type(int id, const char* text) override { ui.Type(id, text); }
    platform::MemoryControls& ui;
};

TEST(MemoryControls, SendWhatTheRealControlsSend) {
    for (const ControlCase& c : ControlCases()) {
        SCOPED_TRACE(c.name);
        platform::MemoryControls ui(c.dialog == IDD_FORMAT_PAGE ? FormatPageLayout() : SettingsPanelLayout());
        Recorder r;
        ui.SetEvents(&r);
        MemoryHand hand(ui);
        PerformActions(c, ui, hand);
        EXPECT_EQ(CheckOutcome(c, ui, r.commands), "");
        // Slider notifications come from Paint, which is not called here, so the table needs to
        // compare commands only.
        EXPECT_TRUE(r.notes.empty());
    }
}

}  // namespace

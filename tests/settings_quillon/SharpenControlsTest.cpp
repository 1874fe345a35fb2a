// The pin dialog's sharpening controls over the in-memory dialog: what the user does to
// the switch and the slider is what FillBuffer reads.
#include <gtest/gtest.h>

#include "filter/sharpen/SharpenSwitch.h"
#include "support/MemoryControls.h"
#include "settings_quillon/SettingsIds.h"
#include "settings_quillon/SharpenControls.h"

namespace {

using platform::ControlKind;

// The fixture is its own event sink: the in-memory dialog reports to it and it forwards to the
// logic under test. The two globals outlive a test, so they are set on the way in and on the way
// out.
class SharpenDialog : public ::testing::Test, public platform::ControlEvents {
protected:
    SharpenDialog()
        : controls({{IDQ_SHARPEN_ON, ControlKind::CheckBox, "Strength"},
                    {IDQ_SHARPEN, ControlKind::Slider},
                    {IDQ_SHARPEN_VALUE, ControlKind::Label, "0"},
                    {IDQ_GAMMA, ControlKind::Slider}}),
          logic(controls) {
        g_SharpenFrames = 0;
        // Starting above zero lets the first-paint test tell a strength of 0 that was written from
        // one that was merely left there.
        g_SharpenStrength = 0.1f;
        controls.SetEvents(this);
    }
    ~SharpenDialog() override {
        g_SharpenFrames = 0;
        g_SharpenStrength = 0.1f;
    }
    void OnNotify(int id, int code) override { logic.OnNotify(id, code); }
    void OnCommand(int id, int code) override { logic.OnCommand(id, code); }

    // Declared before logic, which is constructed with it and is therefore destroyed first.
    platform::MemoryControls controls;
    settings_quillon::SharpenControls logic;
};

TEST_F(SharpenDialog, TheSwitchFollowsItsCheckBox) {
    controls.Click(IDQ_SHARPEN_ON);
    EXPECT_EQ(g_SharpenFrames.load(), 1);
    controls.Click(IDQ_SHARPEN_ON);
    EXPECT_EQ(g_SharpenFrames.load(), 0);
}

TEST_F(SharpenDialog, FirstPaintSetsTheStrengthOfPositionZero) {
    controls.Paint();
    EXPECT_EQ(g_SharpenStrength.load(), 0.0f);
    EXPECT_EQ(controls.Text(IDQ_SHARPEN_VALUE), "0.00");
}

// The strength is a tenth of the slider position: 25 gives 2.5 and 100 gives 10, with the label
// showing two decimals.
TEST_F(SharpenDialog, PositionTwentyFiveIsStrengthTwoPointFive) {
    controls.Drag(IDQ_SHARPEN, 25);
    EXPECT_FLOAT_EQ(g_SharpenStrength.load(), 2.5f);
    EXPECT_EQ(controls.Text(IDQ_SHARPEN_VALUE), "2.50");
    controls.Drag(IDQ_SHARPEN, 100);
    EXPECT_FLOAT_EQ(g_SharpenStrength.load(), 10.0f);
    EXPECT_EQ(controls.Text(IDQ_SHARPEN_VALUE), "10.00");
}

TEST_F(SharpenDialog, OtherControlsLeaveSharpeningAlone) {
    controls.Drag(IDQ_GAMMA, 70);
    EXPECT_EQ(g_SharpenStrength.load(), 0.1f);
    EXPECT_EQ(g_SharpenFrames.load(), 0);
    // The label still reads its initial "0"; a sharpening update would have written two decimals,
    // as in "0.00".
    EXPECT_EQ(controls.Text(IDQ_SHARPEN_VALUE), "0");
}

}  // namespace

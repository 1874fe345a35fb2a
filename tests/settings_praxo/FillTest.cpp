// Filling the settings panel from the camera: ranges, enabling, labels, and that
// opening the page leaves the camera as it was.
#include <gtest/gtest.h>

#include <vector>

#include "PageRig.h"
#include "filter/engine/ExposureScale.h"
#include "settings_praxo/SettingsIds.h"


namespace {

// Opens the settings panel over a simulated camera and checks what its controls show. The text
// lines given to PageRig change the built-in camera, further state is set on the device, and Open
// then creates the panel and fills it. Paint is a separate step after that: it brings the value
// labels and exposure edits up to date and lets the sliders write to the camera, so tests read
// positions before it and texts after it. The two ExposureScale tests leave the panel out and
// check the conversions from milliseconds to slider steps and to microseconds.
struct Enabled {
    int id;
    bool enabled;
};

// One camera and the controls to look at once the panel is filled from it. A control missing from
// want is simply not checked.
struct FillCase {
    const char* name;
    const char* lines;
    std::vector<Enabled> want;
};

// The simulated camera has every feature unless a line takes it away, so each optional one is
// switched off by name. Exposure and gain are not among them. A single frame speed counts as no
// choice, which greys out both speed radios.
const char* const kNothingOptional =
    "auto_exposure = no\n"
    "ae_target = none\n"
    "gamma = none\n"
    "contrast = none\n"
    "black_level = none\n"
    "sharpness = none\n"
    "saturation = none\n"
    "channel_gain = none\n"
    "flat_field = no\n"
    "monochrome = no\n"
    "white_balance = none\n"
    "speeds = Normal\n";

TEST(SettingsFill, EnablesControlsFromTheCamerasCapabilities) {
    // The target slider is expected off in both cases for different reasons: in the first the
    // camera has a target but auto exposure is off, in the second it has no target at all.
    // Exposure stays enabled in both, since it is not an optional feature.
    const FillCase cases[] = {
        {"every feature, auto exposure off", "",
         {{IDC_AE_ENABLE, true}, {IDC_TARGET, false}, {IDC_TARGET_VALUE, false}, {IDC_EXPOSURE, true},
          {IDC_EXPOSURE_SET, true}, {IDC_GAIN, true}, {IDC_GAMMA, true}, {IDC_CONTRAST, true},
          {IDC_BLACK_LEVEL, true}, {IDC_FLAT_FIELD_CALC, true}, {IDC_FLAT_FIELD, false}, {IDC_SATURATION, true},
          {IDC_RED_GAIN, true}, {IDC_BLUE_CAPTION, true}, {IDC_SHARPNESS, true}, {IDC_MONOCHROME, true},
          {IDC_SPEED_FIRST, true}, {IDC_SPEED_SECOND, true}}},
        {"nothing optional", kNothingOptional,
         {{IDC_AE_ENABLE, false}, {IDC_TARGET, false}, {IDC_EXPOSURE, true}, {IDC_EXPOSURE_MIN, true},
          {IDC_GAMMA, false}, {IDC_GAMMA_CAPTION, false}, {IDC_CONTRAST_VALUE, false}, {IDC_BLACK_LEVEL, false},
          {IDC_FLAT_FIELD_CALC, false}, {IDC_FLAT_FIELD, false}, {IDC_SATURATION, false}, {IDC_RED_GAIN, false},
          {IDC_GREEN_VALUE, false}, {IDC_SHARPNESS, false}, {IDC_MONOCHROME, false}, {IDC_WB_ONE_PUSH, false},
          {IDC_WB_AUTO, false}, {IDC_SPEED_FIRST, false}, {IDC_SPEED_SECOND, false}}},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig(c.lines);
        rig.Open();
        for (const Enabled& e : c.want) EXPECT_EQ(rig.ui.IsEnabled(e.id), e.enabled) << "control " << e.id;
    }
}

TEST(SettingsFill, AutoExposureOnEnablesTheTargetAndLocksExposureAndGain) {
    PageRig rig;
    // Set on the device before Open, because the fill is what reads it.
    rig.device.SetAutoExposure(1);
    rig.Open();
    EXPECT_TRUE(rig.ui.IsChecked(IDC_AE_ENABLE));
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_TARGET));
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_TARGET_CAPTION));
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_EXPOSURE));
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_EXPOSURE_US));
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_GAIN));
    // Locked is not hidden: with auto exposure on the gain slider stays in view, greyed out. Only
    // the gain range decides whether it is shown.
    EXPECT_TRUE(rig.ui.IsShown(IDC_GAIN));
}

TEST(SettingsFill, PlacesSlidersAndChecksFromTheCamera) {
    PageRig rig;
    rig.device.SetHFlip(1);
    rig.device.SetMonochrome(1);
    rig.device.SetGamma(150);
    // Three different values, so that a slider filled from the wrong channel shows up.
    rig.device.SetChannelGain(50, 60, 70);
    rig.device.SetPixelclock(1);
    rig.Open();
    EXPECT_TRUE(rig.ui.IsChecked(IDC_HFLIP));
    EXPECT_FALSE(rig.ui.IsChecked(IDC_VFLIP));
    EXPECT_TRUE(rig.ui.IsChecked(IDC_MONOCHROME));
    EXPECT_TRUE(rig.ui.IsChecked(IDC_SPEED_FIRST));
    EXPECT_FALSE(rig.ui.IsChecked(IDC_SPEED_SECOND));
    EXPECT_EQ(rig.ui.GetPos(IDC_GAMMA), 150);
    EXPECT_EQ(rig.ui.GetRangeMin(IDC_GAMMA), 10);
    EXPECT_EQ(rig.ui.GetRangeMax(IDC_GAMMA), 300);
    EXPECT_EQ(rig.ui.GetPos(IDC_RED_GAIN), 50);
    EXPECT_EQ(rig.ui.GetPos(IDC_GREEN_GAIN), 60);
    EXPECT_EQ(rig.ui.GetPos(IDC_BLUE_GAIN), 70);
    // Positions count exposure steps from zero, not from the shortest exposure: 0.1 to 1000 ms in
    // steps of 0.1 ms gives 1 to 10000, so the lowest position is 1.
    EXPECT_EQ(rig.ui.GetRangeMax(IDC_EXPOSURE), 10000);
    EXPECT_EQ(rig.ui.GetRangeMin(IDC_EXPOSURE), 1);
    EXPECT_FALSE(rig.ui.IsChecked(IDC_NOT_SET_RESOLUTION));
    // Labels and exposure edits wait for the sliders to paint.
    EXPECT_EQ(rig.ui.Text(IDC_GAMMA_VALUE), "1.0");
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_MS), "");
    // Until this call the gamma label still reads 1.0 although its slider already stands at 150.
    rig.ui.Paint();
    EXPECT_EQ(rig.ui.Text(IDC_GAMMA_VALUE), "150");
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_MS), "20");
}

TEST(SettingsFill, GainIsASliderFromSixUpAndModeRadiosBelow) {
    struct Case {
        const char* gain;
        bool slider;
        int checkedMode;  // 0 when none
    };
    // The second number, the top of the gain range, decides between slider and radios: 5.9 still
    // gives radios, 6 gives the slider. The last number picks the radio: 0 is HDR, 1 is high and 2
    // is low.
    const Case cases[] = {
        {"gain = 0 2 1 0\n", false, IDC_GAIN_HDR},
        {"gain = 0 5.9 1 1\n", false, IDC_GAIN_HIGH},
        {"gain = 0 5 1 2\n", false, IDC_GAIN_LOW},
        {"gain = 0 6 1 1\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        PageRig rig(c.gain);
        rig.OpenAndPaint();
        for (int id : {IDC_GAIN, IDC_GAIN_VALUE, IDC_GAIN_CAPTION}) EXPECT_EQ(rig.ui.IsShown(id), c.slider);
        for (int id : {IDC_GAIN_HIGH, IDC_GAIN_LOW, IDC_GAIN_HDR}) {
            EXPECT_EQ(rig.ui.IsShown(id), !c.slider);
            // In the slider case checkedMode is 0, which matches none of the three ids, so no
            // radio may be checked.
            EXPECT_EQ(rig.ui.IsChecked(id), id == c.checkedMode);
        }
        // A slider movement reaches the camera only when gain is a slider.
        rig.ui.SetPos(IDC_GAIN, 4, true);
        // The notification is handed straight to the panel, so it arrives even where the slider is
        // hidden. With radios, the missing camera call is therefore the panel's own decision.
        // OpenAndPaint has cleared the log, so only this movement is counted.
        rig.page.Panel()->OnNotify(IDC_GAIN, platform::kNotifyCustomDraw);
        EXPECT_EQ(CallsStartingWith("PRAXO_Prop_SetValue 0 ").size(), c.slider ? 1u : 0u);
    }
}

TEST(SettingsFill, FrameSpeedRadiosFollowTheCamerasOptions) {
    struct Case {
        const char* speeds;
        bool enabled;
        const char* first;
        const char* second;
    };
    // Radios are labelled by the name of the speed, not by the camera's order: "High, Normal"
    // still puts Normal first. The 50HZ and 60HZ pair changes the labels but leaves the radios
    // disabled, and names the panel does not know leave both the labels and the disabled state as
    // for a single speed.
    const Case cases[] = {
        {"speeds = Normal\n", false, "Normal", "High"},
        {"speeds = High, Normal\n", true, "Normal", "High"},
        {"speeds = 50HZ, 60HZ\n", false, "60HZ", "50HZ"},
        {"speeds = Slow, Fast\n", false, "Normal", "High"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speeds);
        PageRig rig(c.speeds);
        rig.Open();
        EXPECT_EQ(rig.ui.IsEnabled(IDC_SPEED_FIRST), c.enabled);
        EXPECT_EQ(rig.ui.IsEnabled(IDC_SPEED_SECOND), c.enabled);
        EXPECT_EQ(rig.ui.Text(IDC_SPEED_FIRST), c.first);
        EXPECT_EQ(rig.ui.Text(IDC_SPEED_SECOND), c.second);
    }
}

TEST(SettingsFill, WhiteBalanceShowsOnePushButtonOrContinuousBox) {
    struct Case {
        const char* balance;
        bool buttonShown, boxShown, enabled;
    };
    // A camera with one kind of white balance hides the control of the other kind. With none,
    // neither is hidden and both are greyed out.
    const Case cases[] = {
        {"white_balance = onepush\n", true, false, true},
        {"white_balance = continuous\n", false, true, true},
        {"white_balance = none\n", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        PageRig rig(c.balance);
        rig.Open();
        EXPECT_EQ(rig.ui.IsShown(IDC_WB_ONE_PUSH), c.buttonShown);
        EXPECT_EQ(rig.ui.IsShown(IDC_WB_AUTO), c.boxShown);
        EXPECT_EQ(rig.ui.IsEnabled(IDC_WB_ONE_PUSH), c.enabled);
        EXPECT_EQ(rig.ui.IsEnabled(IDC_WB_AUTO), c.enabled);
    }
}

TEST(SettingsFill, ContinuousWhiteBalanceDisablesTheChannelGains) {
    PageRig rig;
    rig.device.SetWhiteBalanceState(2);
    rig.Open();
    EXPECT_TRUE(rig.ui.IsChecked(IDC_WB_AUTO));
    // Sliders, value labels and captions are mixed here, because the whole row of a channel has to
    // go grey and not only its slider.
    for (int id : {IDC_RED_GAIN, IDC_RED_VALUE, IDC_RED_CAPTION, IDC_GREEN_GAIN, IDC_BLUE_GAIN, IDC_BLUE_VALUE})
        EXPECT_FALSE(rig.ui.IsEnabled(id)) << id;
}

TEST(SettingsFill, StoredSetResZeroChecksNotSetResolution) {
    PageRig rig;
    // The box says the opposite of the stored value: false checks it. With nothing stored, as in a
    // fresh world without an INI file, it stays clear.
    rig.device.SaveSetRes(false);
    rig.Open();
    EXPECT_TRUE(rig.ui.IsChecked(IDC_NOT_SET_RESOLUTION));
}

// A whole number of steps lands on that position, also after a trip through float.
TEST(ExposureScale, StepsAndMicrosecondsSurviveBinaryRounding) {
    struct Case {
        double milliseconds, step;
        int steps, micros;
    };
    // A part of a step is cut off, not rounded: 19.96 ms is 199.6 steps and gives 199, while the
    // microseconds keep it as 19960. 8.03 held as a float lies about 2.7e-7 below 8.03, so plain
    // truncation would give 802 steps and 8029 microseconds. A step of zero gives position 0
    // instead of a division by zero, and the microseconds do not depend on the step.
    const Case cases[] = {
        {20.0, 0.1, 200, 20000},
        {8.03, 0.01, 803, 8030},
        {static_cast<double>(8.03f), 0.01, 803, 8030},
        {4.3, 0.1, 43, 4300},
        {20.05, 0.1, 200, 20050},
        {19.96, 0.1, 199, 19960},
        {1000.0, 0.1, 10000, 1000000},
        {5.0, 0.0, 0, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        EXPECT_EQ(ExposureSteps(c.milliseconds, c.step), c.steps);
        EXPECT_EQ(ExposureMicroseconds(c.milliseconds), c.micros);
    }
    // Turning a position back into milliseconds is a binary product that need not equal the
    // literal 8.03, yet it must come out as 8030.
    EXPECT_EQ(ExposureMicroseconds(803 * 0.01), 8030);
}

// The snap is absolute: within a millionth of a whole number counts as it, further off
// truncates, however large the value.
TEST(ExposureScale, WholeNumberToleranceIsAbsolute) {
    struct Case {
        double milliseconds, step;
        int steps, micros;
    };
    // The tolerance applies to the result, in steps or microseconds, and not to the milliseconds.
    // For 0.49999999 ms the quotient is 4999.9999 steps and 499.99999 microseconds, short by 1e-4
    // and 1e-5, so both are truncated.
    const Case cases[] = {
        {999.9996, 0.1, 9999, 999999},         // half a second and more: still truncated
        {499.9996, 0.1, 4999, 499999},
        {60000.0 - 4e-4, 1.0, 59999, 59999999},
        {2.0000000004, 0.1, 20, 2000},         // 4e-9 over a whole step
        {1999.9999999995, 1.0, 2000, 2000000},  // 5e-7 under: counts as whole
        {1999.999998, 1.0, 1999, 1999999},      // 2e-6 under: truncated
        {0.5000000005, 0.0001, 5000, 500},
        {0.49999999, 0.0001, 4999, 499},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        EXPECT_EQ(ExposureSteps(c.milliseconds, c.step), c.steps);
        EXPECT_EQ(ExposureMicroseconds(c.milliseconds), c.micros);
    }
}

TEST(SettingsFill, OpeningAndPaintingLeavesTheCameraAsItWas) {
    // Painting writes the slider's position back as an exposure. If 8.03 ms landed on step 802,
    // merely opening the page would change the camera to 8.02 ms.
    const char* const exposures[] = {
        "exposure = 0.1 1000 0.1 20\n",
        "exposure = 0.01 1000 0.01 8.03\n",
        "exposure = 0.1 1000 0.1 4.3\n",
    };
    for (const char* exposure : exposures) {
        SCOPED_TRACE(exposure);
        PageRig rig(exposure);
        // Taken after the adapter has opened the camera and before the page exists, so differences
        // can only come from the page.
        std::vector<double> before = AllSettings();
        rig.Open();
        rig.ui.Paint();
        std::vector<double> after = AllSettings();
        // Has to stop the test on a mismatch, as the loop below indexes after by the size of
        // before.
        ASSERT_EQ(after.size(), before.size());
        // The adapter writes exposure as a float, so a value it cannot hold exactly
        // comes back as the nearest float.
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-5) << "setting " << i;
        // Entry 10 of the snapshot is used as the exposure in milliseconds. The expected position
        // comes from the value before opening, so a drift cannot hide in both sides.
        EXPECT_EQ(rig.ui.GetPos(IDC_EXPOSURE), ExposureSteps(before[10], rig.device.m_ExposureRange.step));
        EXPECT_EQ(rig.dirty, 0);
    }
}

TEST(SettingsFill, ExposureTwentyMillisecondsIsPositionTwoHundred) {
    PageRig rig;
    rig.Open();
    // 20 ms in steps of 0.1 ms is position 200.
    EXPECT_EQ(rig.ui.GetPos(IDC_EXPOSURE), 200);
    rig.ui.Paint();
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_MIN), "0");
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_SEC), "0");
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_MS), "20");
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_US), "0");
    // The paint has written position 200 back as 200 * 0.1 ms. A float holds 20 exactly, so no
    // tolerance for the float is needed here.
    EXPECT_DOUBLE_EQ(Property(1), 20.0);
}

}  // namespace

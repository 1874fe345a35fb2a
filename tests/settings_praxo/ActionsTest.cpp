// What the settings panel does when its sliders notify and its controls are pressed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageRig.h"
#include "praxo/praxo_sim.h"
#include "settings_praxo/SettingsIds.h"

using settings_praxo::kBusyWaitLimitMs;

namespace {

TEST(SettingsSliders, EachSliderWritesItsLabelAndSetsTheCamera) {
    struct Case {
        int slider, position, label;
        const char* text;
        int property, channel;
        // What the camera must hold afterwards. It differs from the position only for exposure,
        // whose slider counts tenths of a millisecond: 655 means 65.5 ms, of which the label shows
        // the whole 65.
        double value;
    };
    const Case cases[] = {
        {IDC_TARGET, 150, IDC_TARGET_VALUE, "150", 2, 0, 150},  // with auto exposure on
        {IDC_GAIN, 5, IDC_GAIN_VALUE, "5", 0, 0, 5},
        {IDC_EXPOSURE, 655, IDC_EXPOSURE_MS, "65", 1, 0, 65.5},
        {IDC_SATURATION, 150, IDC_SATURATION_VALUE, "150", 13, 0, 150},
        {IDC_CONTRAST, 50, IDC_CONTRAST_VALUE, "50", 9, 0, 50},
        {IDC_GAMMA, 200, IDC_GAMMA_VALUE, "200", 8, 0, 200},
        {IDC_BLACK_LEVEL, 7, IDC_BLACK_LEVEL_VALUE, "7", 3, 0, 7},
        {IDC_SHARPNESS, 40, IDC_SHARPNESS_VALUE, "40", 5, 0, 40},
        {IDC_RED_GAIN, 90, IDC_RED_VALUE, "90", 12, 1, 90},
        {IDC_GREEN_GAIN, 70, IDC_GREEN_VALUE, "70", 12, 2, 70},
        {IDC_BLUE_GAIN, 30, IDC_BLUE_VALUE, "30", 12, 3, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        // A new rig for each case keeps one slider's change from showing up in the next.
        PageRig rig;
        // The target slider is usable only with auto exposure, gain and exposure only without.
        if (c.slider == IDC_TARGET) rig.device.SetAutoExposure(1);
        rig.OpenAndPaint();
        rig.ui.Drag(c.slider, c.position);
        EXPECT_EQ(rig.ui.Text(c.label), c.text);
        EXPECT_NEAR(Property(c.property, c.channel), c.value, 1e-5);
    }
}

TEST(SettingsSliders, ExposureSliderFillsAllFourTimeBoxes) {
    // The second number is the longest exposure in ms; it must exceed one minute here for the
    // minutes box to be used.
    PageRig rig("exposure = 0.1 200000 0.1 20\n");
    rig.OpenAndPaint();
    // 61234.5 ms splits into 1 min (60000), 1 s (1000), 234 ms and a rest of 0.5 ms, shown as 500
    // us.
    rig.ui.Drag(IDC_EXPOSURE, 612345);  // 61234.5 ms
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_MIN), "1");
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_SEC), "1");
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_MS), "234");
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_US), "500");
    // Neighbouring float values are about 0.004 apart at this size, hence a wider tolerance than
    // for the other sliders.
    EXPECT_NEAR(Property(1), 61234.5, 1e-2);
}

TEST(SettingsSliders, OneChannelSliderSetsAllThreeGainsAndLabels) {
    PageRig rig;
    rig.OpenAndPaint();
    // A marker: if the red label were left alone when green moves, it would still read "x" instead
    // of 64.
    rig.ui.SetText(IDC_RED_VALUE, "x");
    rig.ui.Drag(IDC_GREEN_GAIN, 70);
    // One call for each channel although a single slider moved. The space after 12 keeps longer
    // property numbers from matching.
    EXPECT_EQ(CallsStartingWith("PRAXO_Prop_SetValue 12 ").size(), 3u);
    EXPECT_EQ(rig.ui.Text(IDC_RED_VALUE), "64");
    EXPECT_EQ(rig.ui.Text(IDC_GREEN_VALUE), "70");
}

TEST(SettingsDirty, PaintNotificationsInTheFirstSecondDoNotMarkThePage) {
    PageRig rig;
    // Opened and painted in separate steps, with no time passing, so the page is still in its
    // first second. The other tests expect marks right after OpenAndPaint, so that helper has to
    // leave this period behind.
    rig.Open();
    rig.ui.Paint();
    EXPECT_EQ(rig.dirty, 0);  // the exposure boxes were written too, sending EN_CHANGE
    // The limit itself still counts as quiet: a change at exactly 1000 ms leaves the page
    // unmarked, one at 1001 ms marks it.
    rig.clock.Advance(1000);
    rig.ui.Drag(IDC_GAMMA, 120);
    EXPECT_EQ(rig.dirty, 0);
    EXPECT_DOUBLE_EQ(Property(8), 120);  // applied all the same
    rig.clock.Advance(1);
    rig.ui.Drag(IDC_GAMMA, 121);
    EXPECT_EQ(rig.dirty, 1);
}

TEST(SettingsDirty, TypingAnExposureMarksThePageButAppliesNothing) {
    PageRig rig;
    rig.OpenAndPaint();
    rig.ui.Type(IDC_EXPOSURE_MS, "35");
    EXPECT_GE(rig.dirty, 1);  // once for each notification the box sends
    // Typing only edits the text; the camera is set when the Set button is clicked, as the typed
    // exposure test shows.
    EXPECT_TRUE(CallsStartingWith("PRAXO_Prop_SetValue").empty());
}

TEST(SettingsDirty, EveryCommandMarksThePageFirst) {
    PageRig rig;
    rig.OpenAndPaint();
    rig.page.Panel()->OnCommand(4321, 0);
    rig.page.Panel()->OnCommand(IDC_HFLIP, 5);  // not a click: nothing else
    // Both commands count, so marking depends neither on the control id nor on the notification
    // code. The empty log below shows that neither went on to the camera.
    EXPECT_EQ(rig.dirty, 2);
    EXPECT_TRUE(CallLog().empty());
}

TEST(SettingsCommands, ButtonsAndBoxesReachTheCamera) {
    struct Case {
        // Configures the simulated camera before the page opens. The gain rows need it for their
        // mode buttons, and the HDR row differs from the other two in its last number.
        const char* lines;
        int control;
        const char* call;
    };
    const Case cases[] = {
        {"", IDC_HFLIP, "PRAXO_Capa_SetValue 4 1"},
        {"", IDC_VFLIP, "PRAXO_Capa_SetValue 5 1"},
        {"", IDC_SPEED_FIRST, "PRAXO_Capa_SetValue 1 1"},
        {"", IDC_SPEED_SECOND, "PRAXO_Capa_SetValue 1 0"},
        {"", IDC_MONOCHROME, "PRAXO_Capa_SetValue 20 1"},
        {"", IDC_AE_ENABLE, "PRAXO_Capa_SetValue 3 1"},
        {"", IDC_WB_AUTO, "PRAXO_Capa_SetValue 6 2"},
        {"gain = 0 2 1 0\n", IDC_GAIN_HIGH, "PRAXO_Prop_SetValue 0 1 0"},
        {"gain = 0 2 1 0\n", IDC_GAIN_LOW, "PRAXO_Prop_SetValue 0 2 0"},
        {"gain = 0 2 1 1\n", IDC_GAIN_HDR, "PRAXO_Prop_SetValue 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        PageRig rig(c.lines);
        rig.OpenAndPaint();
        rig.ui.Click(c.control);
        // FindCall returns a position in the log, negative when the call is absent, so other calls
        // may surround the expected one.
        EXPECT_GE(FindCall(CallLog(), c.call), 0);
        // Exactly one mark for one click, even where the handler goes on to update other controls.
        EXPECT_EQ(rig.dirty, 1);
    }
}

TEST(SettingsCommands, NotSetResolutionWritesTheInverseOfTheBox) {
    PageRig rig;
    rig.OpenAndPaint();
    // The box says "not set" while the file stores "set", so checking it writes 0 and unchecking
    // it writes 1.
    rig.ui.Click(IDC_NOT_SET_RESOLUTION);
    EXPECT_NE(ReadIni().find("SetRes=0"), std::string::npos) << ReadIni();
    rig.ui.Click(IDC_NOT_SET_RESOLUTION);
    EXPECT_NE(ReadIni().find("SetRes=1"), std::string::npos) << ReadIni();
}

TEST(SettingsCommands, AutoExposureOffRefillsExposureAndEnablesIt) {
    PageRig rig;
    rig.device.SetAutoExposure(1);
    rig.OpenAndPaint();
    // Changes the camera behind the page's back: exposure and gain are set with auto exposure off,
    // then it is switched on again. The page now shows old values, so the checks below pass only
    // if the click reads them anew.
    rig.device.SetAutoExposure(0);
    rig.device.SetExposure(125.0f);
    rig.device.SetAnaloggain(9);
    rig.device.SetAutoExposure(1);
    rig.ui.Click(IDC_AE_ENABLE);
    EXPECT_EQ(Capability(3), 0);
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_MS), "125");
    // 125 ms in slider steps of 0.1 ms.
    EXPECT_EQ(rig.ui.GetPos(IDC_EXPOSURE), 1250);
    EXPECT_EQ(rig.ui.GetPos(IDC_GAIN), 9);
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_EXPOSURE));
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_GAIN));
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_TARGET));
}

TEST(SettingsCommands, UncheckingContinuousBalanceRereadsTheGains) {
    PageRig rig;
    // State 2 is the continuous balance, the same value that the check box writes in the table
    // above.
    rig.device.SetWhiteBalanceState(2);
    rig.OpenAndPaint();
    rig.ui.Click(IDC_WB_AUTO);
    EXPECT_EQ(Capability(6), 0);
    // 56 and 78 are the gains the simulated balance arrives at, as in the one-push test; the
    // sliders must take them from the camera.
    EXPECT_EQ(rig.ui.GetPos(IDC_RED_GAIN), 56);
    EXPECT_EQ(rig.ui.GetPos(IDC_BLUE_GAIN), 78);
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_RED_GAIN));
}

TEST(SettingsTypedExposure, AppliesATotalWithinTheMaximum) {
    struct Case {
        const char *minutes, *seconds, *millis, *micros;
        double want;
        int position;
    };
    // The total is ((minutes * 60) + seconds) * 1000 + millis + micros / 1000. Exactly 1000 ms is
    // accepted, while one microsecond more, 1000.001, is not; 16 min 40 s makes 1000000 ms.
    const Case cases[] = {
        {"0", "0", "5", "0", 5.0, 50},
        {"", "1", "2", "300", 1002.3, 10023},  // above 1000 ms: kept
        {"x", "0", "7", "", 7.0, 70},          // no number reads as 0
        {"0", "0", "1000", "0", 1000.0, 10000},
        {"0", "0", "1000", "1", 20.0, 200},
        {"16", "40", "0", "0", 20.0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        PageRig rig("exposure = 0.1 1000 0.1 20\n");
        rig.OpenAndPaint();
        rig.ui.SetText(IDC_EXPOSURE_MIN, c.minutes);
        rig.ui.SetText(IDC_EXPOSURE_SEC, c.seconds);
        rig.ui.SetText(IDC_EXPOSURE_MS, c.millis);
        rig.ui.SetText(IDC_EXPOSURE_US, c.micros);
        rig.ui.Click(IDC_EXPOSURE_SET);
        // A total above the configured maximum of 1000 ms must end at 20 ms, slider position 200,
        // so the row adding up to 1002.3 is checked against these values too.
        double want = c.want > 1000.0 ? 20.0 : c.want;
        EXPECT_NEAR(Property(1), want, 1e-4);
        EXPECT_EQ(rig.ui.GetPos(IDC_EXPOSURE), c.want > 1000.0 ? 200 : c.position);
        EXPECT_TRUE(rig.ui.IsEnabled(IDC_EXPOSURE_SET));
    }
}

TEST(SettingsWhiteBalance, OnePushBalancesAndPlacesTheGains) {
    PageRig rig("white_balance = onepush\n");
    rig.OpenAndPaint();
    rig.ui.Click(IDC_WB_ONE_PUSH);
    // The history keeps each text written: the message appears first and is then blanked with a
    // single space.
    EXPECT_EQ(rig.ui.TextHistory(IDC_WB_STATUS), (std::vector<std::string>{"WB Succeed!", " "}));
    EXPECT_EQ(Property(12, 1), 56);
    EXPECT_EQ(Property(12, 3), 78);
    EXPECT_EQ(rig.ui.GetPos(IDC_RED_GAIN), 56);
    EXPECT_EQ(rig.ui.GetPos(IDC_GREEN_GAIN), 64);
    EXPECT_EQ(rig.ui.GetPos(IDC_BLUE_GAIN), 78);
    std::vector<std::string> log = CallLog();
    int start = FindCall(log, "PRAXO_Capa_SetValue 6 1");
    ASSERT_GE(start, 0);
    // Searching from the start call proves the order: the gains are written back only after the
    // balance was started. Logged arguments run property, value, channel, so "12 56 1" is a red
    // gain of 56.
    EXPECT_GT(FindCall(log, "PRAXO_Prop_SetValue 12 56 1", start), start);
    for (const auto& pause : rig.clock.m_Pauses) EXPECT_EQ(pause.first, settings_praxo::kWhiteBalancePollMs);
    // Without this, the loop above would also pass if the panel had never paused between polls.
    EXPECT_FALSE(rig.clock.m_Pauses.empty());
}

TEST(SettingsWhiteBalance, FailuresEndTheWaitWithWbFailed) {
    struct Case {
        const char* name;
        const char* fault;
        int status;
        // Rows with a fault keep the normal bound, so the error has to end the wait. A bound of 0
        // makes the panel give up while the camera is still busy.
        uint32_t limit;
    };
    const Case cases[] = {
        {"cannot start", "PRAXO_Capa_SetValue", -4, kBusyWaitLimitMs},
        {"state unreadable", "PRAXO_Capa_GetValue", -6, kBusyWaitLimitMs},
        {"camera stays busy past the bound", nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig("white_balance = onepush\n");
        settings_praxo::SettingsPanel& panel = rig.OpenAndPaint();
        panel.SetBusyWaitLimit(c.limit);
        // Set only after the page is open, so that opening it does not meet the fault.
        if (c.fault) PraxoSim_SetFault(c.fault, c.status, 0, -1);
        rig.ui.Click(IDC_WB_ONE_PUSH);
        // Cleared before the checks, since the fault lives in the simulator and would reach later
        // camera calls.
        PraxoSim_SetFault(nullptr, 0, 0, 0);
        EXPECT_EQ(rig.ui.TextHistory(IDC_WB_STATUS), (std::vector<std::string>{"WB Failed", " "}));
        // A failed balance must not write gains; the red slider therefore stays at 64.
        EXPECT_TRUE(CallsStartingWith("PRAXO_Prop_SetValue 12").empty());
        EXPECT_EQ(rig.ui.GetPos(IDC_RED_GAIN), 64);
    }
}

TEST(SettingsFlatField, SuccessfulCalculationSwitchesTheCorrectionOn) {
    PageRig rig;
    rig.OpenAndPaint();
    rig.ui.Click(IDC_FLAT_FIELD_CALC);
    EXPECT_EQ(rig.ui.Text(IDC_FLAT_FIELD_RESULT), "succeed!");
    EXPECT_TRUE(rig.ui.IsChecked(IDC_FLAT_FIELD));
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_FLAT_FIELD));
    // The two controls take turns: while the correction is on, only its box can be used, and after
    // unchecking only the button.
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_FLAT_FIELD_CALC));
    EXPECT_EQ(Capability(15), 3);
    // Unlike the white balance, this wait polls the camera without pausing.
    EXPECT_TRUE(rig.clock.m_Pauses.empty());

    // Unchecking switches it off and waits for the next calculation.
    rig.ui.Click(IDC_FLAT_FIELD);
    EXPECT_EQ(Capability(15), 0);
    EXPECT_EQ(rig.ui.Text(IDC_FLAT_FIELD_RESULT), "  ");
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_FLAT_FIELD_CALC));
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_FLAT_FIELD));
}

TEST(SettingsFlatField, FailuresShowFailed) {
    struct Case {
        const char* name;
        const char* fault;
        // How many calls of the faulty function succeed before the fault starts.
        int skip;
        uint32_t limit;
        bool computes;  // the second step was started
    };
    const Case cases[] = {
        {"cannot start", "PRAXO_Capa_SetValue", 0, kBusyWaitLimitMs, false},
        {"reference stays busy past the bound", nullptr, 0, 0, false},
        // The reference takes four reads; the fifth, in the calculation, fails and reads 0.
        {"calculation read fails", "PRAXO_Capa_GetValue", 4, kBusyWaitLimitMs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig;
        settings_praxo::SettingsPanel& panel = rig.OpenAndPaint();
        panel.SetBusyWaitLimit(c.limit);
        if (c.fault) PraxoSim_SetFault(c.fault, -4, c.skip, -1);
        rig.ui.Click(IDC_FLAT_FIELD_CALC);
        PraxoSim_SetFault(nullptr, 0, 0, 0);
        EXPECT_EQ(rig.ui.Text(IDC_FLAT_FIELD_RESULT), "failed!");
        EXPECT_FALSE(rig.ui.IsChecked(IDC_FLAT_FIELD));
        // The button stays usable after a failure, so the calculation can be tried again.
        EXPECT_TRUE(rig.ui.IsEnabled(IDC_FLAT_FIELD_CALC));
        EXPECT_EQ(FindCall(CallLog(), "PRAXO_Capa_SetValue 15 2") >= 0, c.computes);
    }
}

TEST(SettingsFlatField, CheckedBoxMeansNothingToCalculate) {
    PageRig rig;
    rig.OpenAndPaint();
    // Setting the check from code sends no command, so the handler must look at the box itself
    // when the button is clicked.
    rig.ui.SetCheck(IDC_FLAT_FIELD, true);
    rig.ui.Click(IDC_FLAT_FIELD_CALC);
    EXPECT_TRUE(CallLog().empty());
}

}  // namespace

// What the legacy settings panel's sliders and commands do to the simulated camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelRig.h"
#include "backend_quillon/quillon_api.h"
#include "quillon/quillon_sim.h"
#include "settings_quillon/SettingsIds.h"
#include "support/ModuleFiles.h"

namespace {

// An open, painted panel with auto exposure off, so every slider takes the hand.
struct ManualRig : PanelRig {
    // Auto exposure is cleared in the page's record before the panel opens, because opening sets
    // up the panel from that record. After construction the call log is empty, which lets tests
    // look at it without clearing it first.
    explicit ManualRig(const std::string& lines = "model = PVM500\n") : PanelRig(lines) {
        page.m_Config.m_AutoExposure = 0;
        OpenAndPaint();
    }
};

TEST(PanelSliders, WriteTheirLabelsAndSetTheCamera) {
    struct Case {
        int id;
        int position;
        int label;
        const char* text;
        const char* setting;
        const char* call;
    };
    // The camera gets the bare slider position, while some labels show another scale: gamma 150
    // reads 1.50, and gain reads 6.00 at position 0 and 9.51 at 100.
    const Case cases[] = {
        {IDQ_TARGET, 120, IDQ_TARGET_VALUE, "120", "AETarget", "SetAETarget 120"},
        {IDQ_GAIN, 100, IDQ_GAIN_VALUE, "9.51", "Analoggain", "SetAnaloggain 100"},
        {IDQ_GAIN, 0, IDQ_GAIN_VALUE, "6.00", "Analoggain", "SetAnaloggain 0"},
        {IDQ_GAMMA, 150, IDQ_GAMMA_VALUE, "1.50", "Gamma", "SetGamma 150"},
        {IDQ_CONTRAST, 77, IDQ_CONTRAST_VALUE, "77", "Contrast", "SetContrast 77"},
        {IDQ_BLACK_LEVEL, 12, IDQ_BLACK_LEVEL_VALUE, "12", "Blacklevel", "SetBlacklevel 12"},
        {IDQ_SATURATION, 90, IDQ_SATURATION_VALUE, "90", "Saturation", "SetSaturation 90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ManualRig rig;
        if (c.id == IDQ_TARGET) rig.ui.Click(IDQ_AE_ENABLE);  // the target slider needs auto exposure
        // Drops what the click on auto exposure sent, so that a call from there cannot pass for
        // the slider's.
        ClearCallLog();
        rig.ui.Drag(c.id, c.position);
        EXPECT_EQ(rig.ui.Text(c.label), c.text);
        EXPECT_EQ(Setting(c.setting), c.position);
        EXPECT_GE(FindCall(CallLog(), c.call), 0);
    }
}

TEST(PanelSliders, AnyChannelGainSetsAllThree) {
    for (int id : {IDQ_RED_GAIN, IDQ_GREEN_GAIN, IDQ_BLUE_GAIN}) {
        SCOPED_TRACE(id);
        ManualRig rig;
        // Gives the channels three different positions first, so swapped channels in the camera
        // call would be noticed. The fourth drag then moves only the channel under test.
        rig.ui.Drag(IDQ_RED_GAIN, 96);
        rig.ui.Drag(IDQ_GREEN_GAIN, 64);
        rig.ui.Drag(IDQ_BLUE_GAIN, 32);
        rig.ui.Drag(id, id == IDQ_RED_GAIN ? 128 : id == IDQ_GREEN_GAIN ? 16 : 8);
        const int red = rig.ui.GetPos(IDQ_RED_GAIN), green = rig.ui.GetPos(IDQ_GREEN_GAIN),
                  blue = rig.ui.GetPos(IDQ_BLUE_GAIN);
        const std::vector<std::string> calls = CallsTo("SetChannelGain");
        // The log must hold a call before back() may be used on it.
        ASSERT_FALSE(calls.empty());
        // The call takes blue first and red last. With red dragged to 128 it reads "SetChannelGain
        // 32 64 128".
        EXPECT_EQ(calls.back(), "SetChannelGain " + std::to_string(blue) + " " + std::to_string(green) + " " +
                                    std::to_string(red));
        char text[16];
        // A position of 64 stands for a gain of 1.00, so 128 reads 2.00 and 16 reads 0.25.
        std::snprintf(text, sizeof text, "%.2f", red / 64.0);
        EXPECT_EQ(rig.ui.Text(IDQ_RED_VALUE), text);
        std::snprintf(text, sizeof text, "%.2f", green / 64.0);
        EXPECT_EQ(rig.ui.Text(IDQ_GREEN_VALUE), text);
        std::snprintf(text, sizeof text, "%.2f", blue / 64.0);
        EXPECT_EQ(rig.ui.Text(IDQ_BLUE_VALUE), text);
        EXPECT_EQ(Setting("ChannelGainR"), red);
        EXPECT_EQ(Setting("ChannelGainB"), blue);
    }
}

// The slider's exposure stays just short of the next step; the edits show it in whole
// milliseconds.
TEST(PanelSliders, ExposureSetsTheCameraAndTheEdits) {
    struct Case {
        const char* exposure;
        int position;
        double wantMs;
        const char *minutes, *seconds, *milliseconds;
    };
    // The exposure is the shortest one plus position times step, plus almost one more step.
    // Position 499 gives 0.1 + 49.9 + 0.099999 = 50.099999 ms, shown as 50. Position 123455 with a
    // step of 1 gives 123456.999999 ms, shown as 2 min, 3 s and 456 ms. At position 0 the 0.199999
    // ms are less than a whole millisecond, so the edits show 0.
    const Case cases[] = {
        {"0.1 2000 0.1 40", 499, 50.099999, "0", "0", "50"},
        {"0.1 2000 0.1 40", 0, 0.199999, "0", "0", "0"},
        {"0.1 100000 0.1 40", 750000, 75000.199999, "1", "15", "0"},
        {"1 200000 1 40", 123455, 123456.999999, "2", "3", "456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ManualRig rig(std::string("exposure = ") + c.exposure + "\n");
        rig.ui.Drag(IDQ_EXPOSURE, c.position);
        // The camera takes the exposure as a float, whose spacing near 75000 is about 0.008 ms.
        // The tolerance therefore grows with the value.
        EXPECT_NEAR(Setting("Exposure"), c.wantMs, 1e-3 + c.wantMs * 1e-7);
        EXPECT_EQ(rig.ui.Text(IDQ_EXPOSURE_MIN), c.minutes);
        EXPECT_EQ(rig.ui.Text(IDQ_EXPOSURE_SEC), c.seconds);
        EXPECT_EQ(rig.ui.Text(IDQ_EXPOSURE_MS), c.milliseconds);
    }
}

TEST(PanelCommands, ActOnTheCamera) {
    struct Case {
        const char* name;
        std::string lines;
        int id;
        // Calls that must appear in the log in this order; others may stand between them. For the
        // flips the read has to come first, since both share one number: 1 is horizontal and 2 is
        // vertical. Switching horizontal on at 2 must give 3, or the vertical flip would be lost.
        std::vector<std::string> calls;
    };
    // The clock index for a speed depends on the model: Normal is 3 in the 1000 class, 2 in the
    // 500 class and 1 for the 300 class and other cameras, and High is one lower each time.
    // "PVM500.A.B" and "VividarII.500" contain 500 but are expected to count as other cameras, so
    // a plain search for the digits would not do.
    const std::vector<Case> cases = {
        {"Restart", "", IDQ_RESTART, {"ResetDevice"}},
        {"1000-class Normal", "model = PVM1000\n", IDQ_SPEED_NORMAL, {"SetPixelclock 3"}},
        {"1000-class High", "model = KELDA-N1000\n", IDQ_SPEED_HIGH, {"SetPixelclock 2"}},
        {"500-class Normal", "model = KELDA-N500\n", IDQ_SPEED_NORMAL, {"SetPixelclock 2"}},
        {"500-class High", "model = PVM500\n", IDQ_SPEED_HIGH, {"SetPixelclock 1"}},
        {"300-class Normal", "model = PVM300\nresolution = 1\n", IDQ_SPEED_NORMAL, {"SetPixelclock 1"}},
        {"300-class High", "model = PVM300\nresolution = 1\n", IDQ_SPEED_HIGH, {"SetPixelclock 0"}},
        {"other Normal", "name = PVM500.A.B\n", IDQ_SPEED_NORMAL, {"SetPixelclock 1"}},
        {"other High", "model = VividarII.500\n", IDQ_SPEED_HIGH, {"SetPixelclock 0"}},
        {"H Flip on", "flip = 2\n", IDQ_HFLIP, {"GetFlip", "SetFlip 3"}},
        {"H Flip off", "flip = 3\n", IDQ_HFLIP, {"GetFlip", "SetFlip 2"}},
        {"V Flip on", "flip = 1\n", IDQ_VFLIP, {"GetFlip", "SetFlip 3"}},
        {"V Flip off", "flip = 2\n", IDQ_VFLIP, {"GetFlip", "SetFlip 0"}},
        {"Mono on", "", IDQ_MONO, {"SetMonochrome 1"}},
        {"Flat Field on", "", IDQ_FLAT_FIELD, {"SetFlatfieldState 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualRig rig(c.lines);
        rig.ui.Click(c.id);
        const std::vector<std::string> log = CallLog();
        int at = 0;
        for (const std::string& call : c.calls) {
            // The search goes on from the line just found, not from the one after it. A case that
            // lists the same call twice in a row would match one line twice.
            at = FindCall(log, call, at);
            EXPECT_GE(at, 0) << call;
            // -1 is no position from which the next search could start.
            if (at < 0) break;
        }
    }
}

TEST(PanelCommands, SwitchesFollowTheirBoxesBothWays) {
    ManualRig rig;
    rig.ui.Click(IDQ_MONO);
    rig.ui.Click(IDQ_FLAT_FIELD);
    EXPECT_EQ(Setting("Monochrome"), 1);
    EXPECT_EQ(Setting("FlatfieldState"), 1);
    // The second click has to send 0; the table above covers only switching on.
    rig.ui.Click(IDQ_MONO);
    rig.ui.Click(IDQ_FLAT_FIELD);
    EXPECT_EQ(Setting("Monochrome"), 0);
    EXPECT_EQ(Setting("FlatfieldState"), 0);
}

TEST(PanelCommands, AutoExposureSwitchesTheManualControls) {
    ManualRig rig;
    rig.ui.Click(IDQ_AE_ENABLE);
    EXPECT_EQ(Setting("AutoExposure"), 1);
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_TARGET));
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_TARGET_VALUE));
    EXPECT_FALSE(rig.ui.IsEnabled(IDQ_EXPOSURE));
    EXPECT_FALSE(rig.ui.IsEnabled(IDQ_RESTART));

    // Auto exposure moved the camera; switching it off shows where it left it.
    ::SetExposure(45.0f, rig.device.Name());
    ::SetAnaloggain(99, rig.device.Name());
    ClearCallLog();
    rig.ui.Click(IDQ_AE_ENABLE);
    EXPECT_EQ(Setting("AutoExposure"), 0);
    EXPECT_FALSE(rig.ui.IsEnabled(IDQ_TARGET));
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_EXPOSURE));
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_RESTART));
    EXPECT_EQ(rig.ui.GetPos(IDQ_GAIN), 99);
    // Here position 0 is the shortest exposure, 0.1 ms, so 45 ms lies 449 steps above it.
    EXPECT_EQ(rig.ui.GetPos(IDQ_EXPOSURE), 449);  // (45 - 0.1) / 0.1, whole
    const std::vector<std::string> log = CallLog();
    // Auto exposure has to be off before the gain is read, or the camera could still move it after
    // the reading.
    EXPECT_LT(FindCall(log, "SetAutoExposure 0"), FindCall(log, "GetAnaloggain"));
}

TEST(PanelCommands, OnlyClicksAct) {
    ManualRig rig;
    rig.dirty = 0;
    // A click arrives with code 0; these are other notifications a control can send with the same
    // id.
    for (int code : {1, platform::kCommandEditSetFocus, platform::kCommandEditChange}) {
        rig.page.Panel()->OnCommand(IDQ_RESTART, code);
        rig.page.Panel()->OnCommand(IDQ_TEAM_SAVE, code);
    }
    EXPECT_TRUE(CallsTo("ResetDevice").empty());
    EXPECT_EQ(support::ReadIni().find("index"), std::string::npos);
    // Three codes for two controls: a command marks the page dirty even when its code makes the
    // panel do nothing else.
    EXPECT_EQ(rig.dirty, 6);
    rig.page.Panel()->OnCommand(4711, 0);  // no such control: nothing but the dirty mark
    EXPECT_TRUE(CallLog().empty());
    EXPECT_EQ(rig.dirty, 7);
}

TEST(PanelCommands, SaveWritesTheSelectedTeam) {
    ManualRig rig;
    rig.ui.Click(IDQ_TEAM_C);
    rig.ui.Click(IDQ_TEAM_SAVE);
    const std::string ini = support::ReadIni();
    EXPECT_NE(ini.find("[PVM500_p]"), std::string::npos) << ini;
    // Teams are numbered from 0, so team C is 2. The section ending in _p keeps the chosen number,
    // and the team's own section carries that number in its name.
    EXPECT_NE(ini.find("index=2"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[PVM500_2]"), std::string::npos) << ini;
}

TEST(PanelCommands, FlatFieldCalculationReportsItsResult) {
    {
        ManualRig rig;  // not acquiring: no frame to calculate from
        rig.ui.Click(IDQ_FLAT_FIELD_CALC);
        EXPECT_EQ(rig.ui.Text(IDQ_FLAT_FIELD_RESULT), "fail!");
    }
    {
        ManualRig rig;
        // The calculation works on a frame, so the camera has to be acquiring before the click.
        ASSERT_TRUE(AcquireFrame(rig.world));
        rig.ui.Click(IDQ_FLAT_FIELD_CALC);
        EXPECT_EQ(rig.ui.Text(IDQ_FLAT_FIELD_RESULT), "succeed!");
        // A successful calculation also switches the correction on, without a click on its box.
        EXPECT_EQ(Setting("FlatfieldState"), 1);
    }
}

// The simulator's balance at the default channel-gain range: blue 80, green 64, red 53.
TEST(PanelWhiteBalance, SecondCalculationFor10498AfterThePause) {
    ManualRig rig("model = KELDA-N130\n");
    ASSERT_TRUE(AcquireFrame(rig.world));
    rig.ui.Click(IDQ_WHITE_BALANCE);
    const std::vector<std::string> log = CallLog();
    // "raw" marks a calculation that is given a frame and "null" one without. Each search starts
    // at the line found before it, which ties the order to frame, second calculation, then reading
    // the gains.
    const int first = FindCall(log, "CalcWhiteBalance raw 0");
    const int second = FindCall(log, "CalcWhiteBalance null 0", first);
    const int gains = FindCall(log, "GetChannelGain", second);
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    ASSERT_GT(gains, second);
    ASSERT_EQ(rig.clock.m_Pauses.size(), 1u);
    EXPECT_EQ(rig.clock.m_Pauses[0].first, 200u);
    // The second part of a pause is the length of the call log at that moment. Longer than the
    // index of the first calculation means that call was already logged; no longer than the index
    // of the second means that one was not.
    EXPECT_GT(rig.clock.m_Pauses[0].second, std::size_t(first));
    EXPECT_LE(rig.clock.m_Pauses[0].second, std::size_t(second));
    EXPECT_EQ(rig.ui.Text(IDQ_WB_RESULT), "wb succeed!");
    // The sliders have to follow the gains the camera calculated, which the page learns only by
    // reading them back after the second calculation.
    EXPECT_EQ(rig.ui.GetPos(IDQ_RED_GAIN), 53);
    EXPECT_EQ(rig.ui.GetPos(IDQ_GREEN_GAIN), 64);
    EXPECT_EQ(rig.ui.GetPos(IDQ_BLUE_GAIN), 80);
}

TEST(PanelWhiteBalance, OtherProductsCalculateOnce) {
    ManualRig rig("model = KELDA-N120\n");
    // The events are taken off while the button is enabled by hand, so nothing this might send
    // reaches the panel. The click below then runs the handler as usual.
    rig.ui.SetEvents(nullptr);
    rig.ui.Enable(IDQ_WHITE_BALANCE, true);  // a lock product greys it out; the handler is the same
    rig.ui.SetEvents(rig.page.Panel());
    ASSERT_TRUE(AcquireFrame(rig.world));
    rig.ui.Click(IDQ_WHITE_BALANCE);
    EXPECT_EQ(CallsTo("CalcWhiteBalance").size(), 1u);
    // The pause comes after the first calculation for these products too; only the second
    // calculation is special to the other one.
    EXPECT_EQ(rig.clock.m_Pauses.size(), 1u);
    EXPECT_EQ(rig.ui.Text(IDQ_WB_RESULT), "wb succeed!");
}

TEST(PanelWhiteBalance, FailuresSayWbFail) {
    {
        ManualRig rig;  // not acquiring
        rig.ui.Click(IDQ_WHITE_BALANCE);
        EXPECT_EQ(rig.ui.Text(IDQ_WB_RESULT), "wb fail!");
        // Without a frame the handler stops early: it neither waits nor reads gains that have not
        // changed.
        EXPECT_TRUE(rig.clock.m_Pauses.empty());
        EXPECT_TRUE(CallsTo("GetChannelGain").empty());
    }
    {
        ManualRig rig;
        ASSERT_TRUE(AcquireFrame(rig.world));
        // A frame is there this time, but the calculation itself reports an error. That must also
        // end the handler before the pause.
        QuillonSim_SetFault("CalcWhiteBalance", 5, 0, -1);
        rig.ui.Click(IDQ_WHITE_BALANCE);
        EXPECT_EQ(rig.ui.Text(IDQ_WB_RESULT), "wb fail!");
        EXPECT_TRUE(rig.clock.m_Pauses.empty());
    }
}

TEST(PanelWhiteBalance, LockKeepsTheGainsAndUnlockBalances) {
    ManualRig rig("model = KELDA-N120\n");
    ASSERT_TRUE(AcquireFrame(rig.world));
    // An unchecked lock means the camera balances by itself, and so the channel gains are greyed
    // out.
    EXPECT_FALSE(rig.ui.IsChecked(IDQ_LOCK_WHITE_BALANCE));
    EXPECT_FALSE(rig.ui.IsEnabled(IDQ_RED_GAIN));

    rig.ui.Click(IDQ_LOCK_WHITE_BALANCE);  // lock
    // Locking calculates without a frame, and the comparison of the whole list shows that no
    // balance from a frame goes with it.
    EXPECT_EQ(CallsTo("CalcWhiteBalance"), std::vector<std::string>{"CalcWhiteBalance null 0"});
    // Starts at a value other than the expected 0, so a call that writes nothing is noticed.
    int state = -1;
    rig.device.GetWhiteBalanceState(&state, rig.device.Name());
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_RED_GAIN));
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_BLUE_GAIN));

    ClearCallLog();
    rig.ui.Click(IDQ_LOCK_WHITE_BALANCE);  // unlock: balance from a frame
    EXPECT_EQ(CallsTo("CalcWhiteBalance"), std::vector<std::string>{"CalcWhiteBalance raw 0"});
    EXPECT_FALSE(CallsTo("GetChannelGain").empty());
    EXPECT_FALSE(rig.ui.IsEnabled(IDQ_RED_GAIN));
    EXPECT_FALSE(rig.ui.IsEnabled(IDQ_GREEN_GAIN));
    // The camera has chosen new gains, and the greyed sliders must still show them.
    EXPECT_EQ(rig.ui.GetPos(IDQ_RED_GAIN), 53);
    EXPECT_EQ(rig.ui.Text(IDQ_WB_RESULT), "wb succeed!");
    EXPECT_TRUE(rig.clock.m_Pauses.empty());  // the page reads the gains at once
}

TEST(PanelWhiteBalance, LockedCameraOpensChecked) {
    // A plain PanelRig, because the camera has to be locked before the panel opens; ManualRig
    // would already have opened it.
    PanelRig rig("model = KELDA-N131\n");
    ASSERT_TRUE(AcquireFrame(rig.world));
    // The calculation without a frame is the call that locks, the same one the box makes.
    ASSERT_EQ(rig.device.CalcWhiteBalance(nullptr, 0), 0);
    rig.Open();
    EXPECT_TRUE(rig.ui.IsChecked(IDQ_LOCK_WHITE_BALANCE));
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_RED_GAIN));
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_GREEN_GAIN));
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_BLUE_GAIN));
}

TEST(PanelWhiteBalance, UnlockFailureSaysWbFail) {
    ManualRig rig("model = KELDA-N120\n");
    // The first click locks and needs no frame. The second unlocks, which does need one, and there
    // is none.
    rig.ui.Click(IDQ_LOCK_WHITE_BALANCE);
    rig.ui.Click(IDQ_LOCK_WHITE_BALANCE);  // not acquiring
    EXPECT_EQ(rig.ui.Text(IDQ_WB_RESULT), "wb fail!");
}

// Typed exposure: minutes, seconds and milliseconds.
struct Typed {
    const char *minutes, *seconds, *milliseconds;
};

void TypeExposure(PanelRig& rig, const Typed& t) {
    rig.ui.Type(IDQ_EXPOSURE_MIN, t.minutes);
    rig.ui.Type(IDQ_EXPOSURE_SEC, t.seconds);
    rig.ui.Type(IDQ_EXPOSURE_MS, t.milliseconds);
    // Typing may cause calls of its own; clearing here leaves only those of the Set button.
    ClearCallLog();
    rig.ui.Click(IDQ_EXPOSURE_SET);
}

TEST(PanelTypedExposure, AppliesAWholeTime) {
    ManualRig rig("exposure = 0.1 200000 0.1 40\n");
    TypeExposure(rig, {"1", "2", "50"});
    // 1 min, 2 s and 50 ms make 60000 + 2000 + 50 = 62050 ms. The exposure is set twice, and since
    // the camera reads back what was asked, the second call repeats the first value.
    EXPECT_EQ(CallsTo("SetExposure"), (std::vector<std::string>{"SetExposure 62050", "SetExposure 62050"}));
    EXPECT_NEAR(Setting("Exposure"), 62050, 1e-3);
    // (62050 - 0.1) / 0.1, counted from the shortest exposure.
    EXPECT_EQ(rig.ui.GetPos(IDQ_EXPOSURE), 620499);
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_EXPOSURE_SET));
}

TEST(PanelTypedExposure, AboveTheRangeNothingIsApplied) {
    // The range ends at 2000 ms, so 2001 ms is refused whether typed as milliseconds or as 2 s and
    // 1 ms. 71582 min, 47 s and 336 ms make 4294967336 ms, which is 2 to the 32nd plus 40. The
    // last entry, 40 behind a long run of zeros, is expected to be refused as well.
    const Typed cases[] = {
        {"0", "0", "2001"},
        {"0", "2", "1"},
        {"1", "0", "0"},
        // 32-bit arithmetic would wrap these into the range (to 40 ms).
        {"71582", "47", "336"},
        {"0", "0", "4294967336"},
        {"99999999999999999999999999", "0", "0"},
        {"0", "0", "00000000000000000000000000000000000000000000000000000000000000000000000040"},
    };
    for (const Typed& t : cases) {
        SCOPED_TRACE(std::string(t.minutes) + ":" + t.seconds + ":" + t.milliseconds);
        ManualRig rig;
        const int before = rig.ui.GetPos(IDQ_EXPOSURE);
        TypeExposure(rig, t);
        EXPECT_TRUE(CallsTo("SetExposure").empty());
        EXPECT_EQ(rig.ui.GetPos(IDQ_EXPOSURE), before);
        // The refusal must not leave the button greyed out, or no second attempt could be made.
        EXPECT_TRUE(rig.ui.IsEnabled(IDQ_EXPOSURE_SET));
    }
}

// The camera settles below what was asked: a lower whole millisecond gets one step more;
// a reading below only by the float's rounding is the time asked for.
TEST(PanelTypedExposure, ACameraThatSettlesLowerGetsOneStepMore) {
    struct Case {
        const char* settle;
        const char* second;
        int position;
    };
    // Asked for 50 ms, a camera settling 0.5 lower reads 49.5, a whole 49, so 50 + 0.1 ms is sent
    // and the slider goes to (50.1 - 0.1) / 0.1 = 500. At 1.5 lower it is still a single step
    // more. A reading of 49.999997 counts as 50, so 50 is sent again and the slider stays at 499.
    // The position follows the time sent, not the one the camera settles on.
    const Case cases[] = {
        {"-0.5", "SetExposure 50.1", 500},
        {"-1.5", "SetExposure 50.1", 500},
        {"-0.000003", "SetExposure 50", 499},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settle);
        ManualRig rig(std::string("exposure_settle = ") + c.settle + "\n");
        TypeExposure(rig, {"0", "0", "50"});
        const std::vector<std::string> log = CallLog();
        const int first = FindCall(log, "SetExposure 50");
        const int read = FindCall(log, "GetExposure", first);
        // Searching from the reading onwards keeps the two calls apart where both say "SetExposure
        // 50".
        const int second = FindCall(log, c.second, read);
        EXPECT_GE(first, 0);
        EXPECT_GT(read, first);
        EXPECT_GT(second, read);
        EXPECT_EQ(CallsTo("SetExposure").size(), 2u);
        EXPECT_EQ(rig.ui.GetPos(IDQ_EXPOSURE), c.position);
    }
}

// The camera is asked while "Set" is greyed out, so a second click cannot start another.
class EnableLog final : public ForwardingControls {
public:
    using ForwardingControls::ForwardingControls;
    // Notes the length of the call log at each change of the Set button, which places the change
    // among the camera calls. Other controls are passed on without a note.
    void Enable(int id, bool on) override {
        if (id == IDQ_EXPOSURE_SET) changes.emplace_back(on, CallLog().size());
        ForwardingControls::Enable(id, on);
    }
    std::vector<std::pair<bool, std::size_t>> changes;  // with the call-log length then
};

TEST(PanelTypedExposure, SetIsDisabledWhileTheCameraIsAsked) {
    CameraWorld world(Camera());
    FakeClock clock;
    platform::MemoryControls memory(QuillonPanelLayout());
    // The page writes through this wrapper, while clicks and typing come from the in-memory dialog
    // beneath it. That is why the page is built by hand here instead of with ManualRig.
    EnableLog ui(memory);
    settings_quillon::SettingsPage page(world.Device(), clock, [] {});
    page.m_Config.m_AutoExposure = 0;
    page.Activate(ui, {0, 0, 414, 708}, {0, 0, 420, 842});
    memory.SetEvents(page.Panel());
    page.Panel()->OnInitDialog();
    memory.Paint();
    memory.Type(IDQ_EXPOSURE_MS, "50");
    ClearCallLog();
    // Opening the panel may have set the button as well; only the changes made by the click are
    // wanted.
    ui.changes.clear();
    memory.Click(IDQ_EXPOSURE_SET);
    const std::vector<std::string> log = CallLog();
    int last = -1;
    for (int i = 0; i < static_cast<int>(log.size()); ++i)
        if (log[i].rfind("SetExposure", 0) == 0) last = i;
    ASSERT_EQ(ui.changes.size(), 2u);
    EXPECT_FALSE(ui.changes[0].first);
    // The log was cleared before the click, so a length of 0 means the button was greyed out
    // before the first camera call.
    EXPECT_EQ(ui.changes[0].second, 0u);
    EXPECT_TRUE(ui.changes[1].first);
    // Longer than the index of the last SetExposure, so the button comes back only after that
    // call.
    EXPECT_GT(ui.changes[1].second, std::size_t(last));
    // The page is declared after the dialog and so is destroyed first; without this the dialog
    // would be left pointing at a panel that is gone.
    memory.SetEvents(nullptr);
}

}  // namespace

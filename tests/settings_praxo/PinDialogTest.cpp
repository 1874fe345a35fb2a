// Where the pin's own settings dialog differs from the page's panel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "PageRig.h"
#include "platform/Lock.h"
#include "settings_praxo/SettingsIds.h"

namespace {

// Each case gets a fresh rig whose log is cleared after the first paint, so the expected call can
// only come from the click.
TEST(PinDialog, CommandsThatDifferFromThePanel) {
    struct Case {
        int control;
        const char* call;
    };
    const Case cases[] = {
        {IDC_SPEED_FIRST, "PRAXO_Capa_SetValue 1 1"},
        {IDC_SPEED_SECOND, "PRAXO_Capa_SetValue 1 2"},
        {IDC_HFLIP, "PRAXO_Capa_SetValue 4 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        PinRig rig;
        rig.OpenAndPaint();
        rig.ui.Click(c.control);
        EXPECT_GE(FindCall(CallLog(), c.call), 0);
    }
}

TEST(PinDialog, TeamRadiosCAndDSwapIdentifiers) {
    PinRig rig;
    rig.OpenAndPaint();
    // The dialog must map its own id to the team, not the panel's. Saving is what shows which team
    // the radio selected, since the profile name appears in the log.
    rig.ui.Click(IDC_PIN_TEAM_C);
    EXPECT_EQ(IDC_PIN_TEAM_C, 1021);
    rig.ui.Click(IDC_TEAM_SAVE);
    EXPECT_GE(FindCall(CallLog(), "PRAXO_File_SaveProfiles PARAMETER_TEAM_C"), 0);
}

TEST(PinDialog, ItsId1037IsTheResolutionSwitchNotMonochrome) {
    PinRig rig;
    rig.OpenAndPaint();
    rig.ui.Click(IDC_PIN_NOT_SET_RESOLUTION);
    // CameraWorld removes the INI file when the rig is built, so this entry was written during the
    // test. The file's text is printed if the entry is absent.
    EXPECT_NE(ReadIni().find("SetRes=0"), std::string::npos) << ReadIni();
    EXPECT_TRUE(CallsStartingWith("PRAXO_Capa_SetValue 20").empty());
}

TEST(PinDialog, SliderLabelsOfItsOwn) {
    PinRig rig;
    rig.OpenAndPaint();
    rig.ui.Drag(IDC_SHARPNESS, 40);
    EXPECT_EQ(rig.ui.Text(IDC_PIN_SHARPNESS_VALUE), "40");
    // A marker text: if dragging green also rewrote the red label, the x would be gone.
    rig.ui.SetText(IDC_RED_VALUE, "x");
    rig.ui.Drag(IDC_GREEN_GAIN, 70);
    EXPECT_EQ(rig.ui.Text(IDC_RED_VALUE), "x");
    EXPECT_EQ(rig.ui.Text(IDC_GREEN_VALUE), "70");
    // Channel 2 takes the new gain while channel 1 keeps 64, so the drag sends its own channel's
    // value alone.
    EXPECT_EQ(Property(12, 2), 70);
    EXPECT_EQ(Property(12, 1), 64);
}

// The first fill runs before the controls can be reached: it makes its camera calls but leaves
// checks and ranges alone. The second fill does both.
TEST(PinDialog, FillBeforeTheHandleIsKnownCallsTheCameraOnly) {
    PinRig rig("gain = 0 2 1 1\n");
    rig.dialog.SetToDlgBeforeHandle();
    EXPECT_EQ(CallsStartingWith("PRAXO_Prop_SetValue 0 1 0").size(), 1u);
    EXPECT_FALSE(rig.ui.IsChecked(IDC_GAIN_HIGH));
    EXPECT_EQ(rig.ui.GetRangeMax(IDC_GAMMA), 100);  // the template's range, untouched
    rig.dialog.SetToDlg();
    // The log isn't cleared between the fills, so the count goes from one to two.
    EXPECT_EQ(CallsStartingWith("PRAXO_Prop_SetValue 0 1 0").size(), 2u);
    EXPECT_TRUE(rig.ui.IsChecked(IDC_GAIN_HIGH));
    // With gain modes the slider is disabled and the mode radios are used in its place.
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_GAIN));
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_GAIN_HDR));
}

// What the camera supports decides what is enabled: a single speed disables both speed radios, and
// one-push balance enables its button.
TEST(PinDialog, FillEnablesFromTheCamera) {
    PinRig rig("speeds = Normal\nwhite_balance = onepush\nproduct = 0x1234\n");
    rig.dialog.SetToDlg();
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_SPEED_FIRST));
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_SPEED_SECOND));
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_WB_ONE_PUSH));
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_WB_AUTO));
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_FLAT_FIELD));
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_FLAT_FIELD_CALC));
    // The slider counts exposure steps: 20 ms in steps of 0.1 ms is position 200.
    EXPECT_EQ(rig.ui.GetPos(IDC_EXPOSURE), 200);
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_EXPOSURE));
}

TEST(PinDialog, SingleFrameSpeedIsLeftAloneByLoadAndDefault) {
    PinRig rig("speeds = Normal\n");
    rig.OpenAndPaint();
    rig.ui.Click(IDC_TEAM_LOAD);
    rig.ui.Click(IDC_DEFAULT);
    EXPECT_TRUE(CallsStartingWith("PRAXO_Capa_SetValue 1 ").empty());
}

// Among one-push cameras the product id decides what Default does. 0xEC03 gets value 2, a checked
// auto box and disabled channel sliders; the other product gets value 1 and keeps the sliders
// usable.
TEST(PinDialog, DefaultOnProductEc03SwitchesToContinuousBalance) {
    struct Case {
        const char* product;
        const char* call;
        const char* notCalled;
        bool continuous;
    };
    const Case cases[] = {
        {"product = 0xEC03\n", "PRAXO_Capa_SetValue 6 2", "PRAXO_Capa_SetValue 6 1", true},
        {"product = 0x1234\n", "PRAXO_Capa_SetValue 6 1", "PRAXO_Capa_SetValue 6 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        PinRig rig(std::string("white_balance = onepush\n") + c.product);
        rig.OpenAndPaint();
        rig.ui.Click(IDC_DEFAULT);
        EXPECT_GE(FindCall(CallLog(), c.call), 0);
        // FindCall gives -1 for an absent line. Without this check, sending both values would pass
        // too.
        EXPECT_LT(FindCall(CallLog(), c.notCalled), 0);
        EXPECT_EQ(rig.ui.IsChecked(IDC_WB_AUTO), c.continuous);
        EXPECT_EQ(rig.ui.IsEnabled(IDC_RED_GAIN), !c.continuous);
    }
}

TEST(PinDialog, AutoWhiteBalanceBoxTogglesTheChannelControls) {
    PinRig rig("white_balance = onepush\n");
    rig.OpenAndPaint();
    // The camera description keeps product 0xEC03 here. With a disabled box the clicks below would
    // prove nothing.
    ASSERT_TRUE(rig.ui.IsEnabled(IDC_WB_AUTO));
    rig.ui.Click(IDC_WB_AUTO);
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_GREEN_GAIN));
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_BLUE_VALUE));
    rig.ui.Click(IDC_WB_AUTO);
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_GREEN_GAIN));
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_BLUE_VALUE));
}

// Auto exposure swaps two controls: the target is usable while it is on, the exposure while it is
// off. The resolution box must stay enabled throughout.
TEST(PinDialog, AutoExposureTogglesTargetAndExposureOnly) {
    PinRig rig;
    rig.OpenAndPaint();
    rig.ui.Click(IDC_AE_ENABLE);
    EXPECT_EQ(Capability(3), 1);
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_TARGET));
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_EXPOSURE));
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_PIN_NOT_SET_RESOLUTION));
    rig.ui.Click(IDC_AE_ENABLE);
    EXPECT_EQ(Capability(3), 0);
    EXPECT_FALSE(rig.ui.IsEnabled(IDC_TARGET));
    EXPECT_TRUE(rig.ui.IsEnabled(IDC_EXPOSURE));
    EXPECT_EQ(rig.ui.Text(IDC_EXPOSURE_MS), "20");
}

// Another thread takes the team lock over and over while loads run: whenever it holds
// it, the log shows either no load begun or the whole stop, load and restart done.
TEST(PinDialog, LoadHoldsTheTeamLockAroundTheCaptureToggles) {
    PinRig rig;
    rig.OpenAndPaint();
    rig.ui.Click(IDC_TEAM_B);

    std::atomic<bool> done{false};
    std::atomic<int> looks{0}, midway{0};
    // The probe copies and judges the log while holding the lock, so no load can move on between
    // the two.
    std::thread probe([&] {
        while (!done) {
            {
                platform::AutoLock team(rig.device.m_TeamLock);
                std::vector<std::string> log = CallLog();
                int start = FindCall(log, "PRAXO_Cap_Start 0");
                if (start >= 0) {
                    int load = FindCall(log, "PRAXO_File_LoadProfiles PARAMETER_TEAM_B", start);
                    // A load that has begun must already show its profile read and the stop after
                    // it. If either is absent, the lock was released partway.
                    if (load < 0 || FindCall(log, "PRAXO_Cap_Stop", load) < 0) ++midway;
                }
                ++looks;
            }
            // The sleep comes after the lock's scope has ended, which gives the loading thread a
            // chance to take it.
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    for (int i = 0; i < 50; ++i) {
        {
            // Clearing under the lock keeps the log from changing under the probe. The lock is
            // released again before the click, because the load has to take it by itself.
            platform::AutoLock team(rig.device.m_TeamLock);
            ClearCallLog();
        }
        rig.ui.Click(IDC_TEAM_LOAD);
    }
    done = true;
    // The counters are final only once the probe has ended.
    probe.join();

    // If the probe had never looked, a midway count of zero would mean nothing.
    EXPECT_GT(looks, 0);
    EXPECT_EQ(midway, 0) << "the team lock was free in the middle of a load";
    // The log was cleared before each load, so it holds the last one only.
    std::vector<std::string> log = CallLog();
    int start = FindCall(log, "PRAXO_Cap_Start 0");
    int load = FindCall(log, "PRAXO_File_LoadProfiles PARAMETER_TEAM_B", start);
    EXPECT_GE(start, 0);
    EXPECT_GT(load, start);
    EXPECT_GT(FindCall(log, "PRAXO_Cap_Stop", load), load);
    EXPECT_EQ(rig.device.m_Running, 0);
    // Unlike the panel's load, this one makes no settling pause.
    EXPECT_TRUE(rig.clock.m_Pauses.empty());
}

TEST(PinDialog, OnePushBalanceReportsInItsHiddenLabel) {
    PinRig rig("white_balance = onepush\nproduct = 0x1234\n");
    rig.OpenAndPaint();
    rig.ui.Click(IDC_WB_ONE_PUSH);
    // The history shows the message was set and then replaced by a blank, which the final text
    // alone couldn't tell.
    EXPECT_EQ(rig.ui.TextHistory(IDC_WB_STATUS), (std::vector<std::string>{"WB Succeed!", " "}));
    EXPECT_EQ(rig.ui.Text(IDC_WB_STATUS), " ");
}

}  // namespace

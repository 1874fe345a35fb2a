// The page's own operations, and the panel's team load, defaults and scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageRig.h"
#include "settings_praxo/SettingsIds.h"

namespace {

// Index of each line in turn, each searched after the one before.
std::vector<int> InOrder(const std::vector<std::string>& log, const std::vector<std::string>& lines) {
    // The result has one entry per wanted line. A line that isn't found adds -1 and leaves the
    // start where it was, so the lines after it are still looked for. For a log of A, B, A and
    // wanted lines A, X, A the result is 0, -1, 2.
    std::vector<int> at;
    int from = 0;
    for (const std::string& line : lines) {
        int i = FindCall(log, line, from);
        at.push_back(i);
        // Starting one past the hit makes repeated lines match separate calls and makes the found
        // positions strictly increasing.
        if (i >= 0) from = i + 1;
    }
    return at;
}

// Only presence needs checking here, because InOrder can't return a position that lies before an
// earlier hit.
void ExpectAllFound(const std::vector<int>& positions) {
    for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_GE(positions[i], 0) << "line " << i << " missing";
}

// Team B is saved with the horizontal flip on, then the flip is switched off. The checked box and
// the capability value 1 at the end can therefore only come from loading the profile.
TEST(SettingsLoad, WithoutAStreamStartsCaptureLoadsTheTeamAndStopsAgain) {
    PageRig rig;
    rig.OpenAndPaint();
    rig.device.SetHFlip(1);
    rig.ui.Click(IDC_TEAM_B);
    rig.ui.Click(IDC_TEAM_SAVE);
    EXPECT_GE(FindCall(CallLog(), "PRAXO_File_SaveProfiles PARAMETER_TEAM_B"), 0);
    rig.device.SetHFlip(0);
    // The load takes a different path when a stream is running, so the test stops here unless
    // capture is off.
    ASSERT_EQ(rig.device.m_Running, 0);
    ClearCallLog();

    rig.ui.Click(IDC_TEAM_LOAD);

    std::vector<std::string> log = CallLog();
    // Loading needs a running capture, so an idle camera is started, loaded and stopped before the
    // loaded values are applied one by one.
    std::vector<int> at = InOrder(log, {"PRAXO_Cap_Start 0", "PRAXO_File_LoadProfiles PARAMETER_TEAM_B",
                                        "PRAXO_Buf_AbortWait", "PRAXO_Cap_Stop", "PRAXO_Buf_Release",
                                        "PRAXO_Capa_SetValue 3 0", "PRAXO_Prop_SetValue 1 19 0",
                                        "PRAXO_Prop_SetValue 1 20 0", "PRAXO_Capa_SetValue 4 1",
                                        "PRAXO_Prop_SetValue 12 63 1", "PRAXO_Prop_SetValue 12 64 1"});
    ExpectAllFound(at);
    EXPECT_EQ(rig.device.m_Running, 0);
    // The 200 ms pause comes after auto exposure is set and before the exposure is.
    ASSERT_EQ(rig.clock.m_Pauses.size(), 1u);
    EXPECT_EQ(rig.clock.m_Pauses[0].first, settings_praxo::kAutoExposureSettleMs);
    // The second member of a pause is the length of the call log when it began. A length greater
    // than at[5] means that call was already logged; a length of at most at[6] means the next one
    // was not.
    EXPECT_GT(static_cast<int>(rig.clock.m_Pauses[0].second), at[5]);
    EXPECT_LE(static_cast<int>(rig.clock.m_Pauses[0].second), at[6]);
    EXPECT_TRUE(rig.ui.IsChecked(IDC_HFLIP));
    EXPECT_EQ(Capability(4), 1);
}

// With capture already running the order is reversed: the stream stops before the profile is read
// and starts again after it, so the device is still running at the end.
TEST(SettingsLoad, WithAStreamStopsAndRestartsIt) {
    PageRig rig;
    rig.OpenAndPaint();
    rig.device.ToggleCapture();
    ASSERT_EQ(rig.device.m_Running, 1);
    ClearCallLog();
    rig.ui.Click(IDC_TEAM_LOAD);  // no radio: team A
    ExpectAllFound(InOrder(CallLog(), {"PRAXO_Buf_AbortWait", "PRAXO_Cap_Stop",
                                       "PRAXO_File_LoadProfiles PARAMETER_TEAM_A", "PRAXO_Cap_Start 0"}));
    EXPECT_EQ(rig.device.m_Running, 1);
    // The device is running here, so this toggle stops it before the rig is torn down.
    rig.device.ToggleCapture();
}

// Default works in two steps. The click sends the capabilities straight away and moves the
// sliders; the slider values reach the camera only when the sliders paint.
TEST(SettingsDefault, RestoresDefaultsInOrderAndLetsSlidersApplyTheRest) {
    PageRig rig;
    // The settings are moved away from their defaults before the panel opens, so that each
    // restored value is a visible change, such as gamma 150 going back to 100.
    rig.device.SetGamma(150);
    rig.device.SetContrast(20);
    rig.device.SetAETarget(200);
    rig.device.SetHFlip(1);
    rig.device.SetMonochrome(1);
    rig.device.SetPixelclock(1);
    rig.OpenAndPaint();

    rig.ui.Click(IDC_DEFAULT);

    std::vector<int> at = InOrder(CallLog(), {"PRAXO_Capa_SetValue 1 0", "PRAXO_Capa_SetValue 3 1",
                                              "PRAXO_Capa_SetValue 4 0", "PRAXO_Capa_SetValue 5 0",
                                              "PRAXO_Capa_SetValue 15 0", "PRAXO_Capa_SetValue 6 2",
                                              "PRAXO_Capa_SetValue 20 0"});
    ExpectAllFound(at);
    ASSERT_EQ(rig.clock.m_Pauses.size(), 1u);
    // The pause has to fall after auto exposure is switched on, at[1], and before the flip is
    // reset, at[2].
    EXPECT_GT(static_cast<int>(rig.clock.m_Pauses[0].second), at[1]);
    EXPECT_LE(static_cast<int>(rig.clock.m_Pauses[0].second), at[2]);
    EXPECT_TRUE(rig.ui.IsChecked(IDC_SPEED_SECOND));
    EXPECT_TRUE(rig.ui.IsChecked(IDC_AE_ENABLE));
    EXPECT_TRUE(rig.ui.IsChecked(IDC_WB_AUTO));
    EXPECT_FALSE(rig.ui.IsChecked(IDC_MONOCHROME));
    EXPECT_EQ(Property(8), 150);  // not yet: the gamma slider has not painted

    // Painting makes the sliders report their new positions, and that is what sends gamma and the
    // other slider values to the camera.
    rig.ui.Paint();
    EXPECT_EQ(Property(8), 100);
    EXPECT_EQ(Property(9), 100);
    EXPECT_EQ(Property(2), 120);
    EXPECT_EQ(rig.ui.Text(IDC_GAMMA_VALUE), "100");
}

// When the camera offers a single speed, neither Default nor Load may send capability 1. Both
// clicks share one log, so a call from either would show.
TEST(SettingsDefault, SingleFrameSpeedIsLeftAlone) {
    PageRig rig("speeds = Normal\n");
    rig.OpenAndPaint();
    rig.ui.Click(IDC_DEFAULT);
    rig.ui.Click(IDC_TEAM_LOAD);
    // The space that ends the prefix keeps capabilities 15 and 1x in general out of the match.
    EXPECT_TRUE(CallsStartingWith("PRAXO_Capa_SetValue 1 ").empty());
}

// On a camera with gain modes the default is a mode and not a slider position: the high gain radio
// is checked on opening, and Default moves the check to HDR and sets property 0 to 0.
TEST(SettingsDefault, GainModeCameraGoesToHdr) {
    PageRig rig("gain = 0 2 1 1\n");
    rig.OpenAndPaint();
    EXPECT_TRUE(rig.ui.IsChecked(IDC_GAIN_HIGH));
    rig.ui.Click(IDC_DEFAULT);
    EXPECT_TRUE(rig.ui.IsChecked(IDC_GAIN_HDR));
    EXPECT_FALSE(rig.ui.IsChecked(IDC_GAIN_HIGH));
    EXPECT_EQ(Property(0), 0);
}

// Apply does two separate things: it saves the camera's profile under the checked team, and it
// sends one record, read from the open panel, through the link. With no radio checked the team is
// A.
TEST(SettingsPage, ApplySavesTheSelectedTeamAndPushesThePanelsRecord) {
    struct Case {
        int radio;  // 0: none checked
        const char* team;
    };
    const Case cases[] = {{0, "PARAMETER_TEAM_A"}, {IDC_TEAM_C, "PARAMETER_TEAM_C"}, {IDC_TEAM_D, "PARAMETER_TEAM_D"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.team);
        PageRig rig;
        // Both settings are on in the camera, but only the vertical flip arrives in the record as
        // 1.
        rig.device.SetMonochrome(1);
        rig.device.SetVFlip(1);
        ConfigureRecord record;
        rig.page.OnConnect(std::make_unique<RecordingLink>(record));
        rig.OpenAndPaint();
        if (c.radio) rig.ui.Click(c.radio);
        rig.page.OnApplyChanges();
        EXPECT_GE(FindCall(CallLog(), std::string("PRAXO_File_SaveProfiles ") + c.team), 0);
        ASSERT_EQ(record.sets.size(), 1u);
        const CameraConfig& sent = record.sets[0];
        EXPECT_EQ(sent.m_Gamma, 100);
        EXPECT_EQ(sent.m_Exposure, 20);
        EXPECT_EQ(sent.m_RGain, 64);
        EXPECT_EQ(sent.m_Target, 120);
        EXPECT_EQ(sent.m_Gain, 1);
        EXPECT_EQ(sent.m_VFlip, 1);
        EXPECT_EQ(sent.m_Speed, 0);
        EXPECT_EQ(sent.m_AutoExposure, 0);
        EXPECT_EQ(sent.m_Mono, 0);  // the panel has no "Mono" box
        EXPECT_EQ(sent.m_Team, -1);
    }
}

// The record is fetched once on connecting. Leaving the page sends that same record back without
// reading the controls.
TEST(SettingsPage, ConnectFetchesTheRecordAndDeactivationReturnsItUnread) {
    PageRig rig;
    ConfigureRecord record;
    // A value the panel would not show by itself, so that 77 in the returned record proves it is
    // the fetched one.
    record.handedOut.m_Gamma = 77;
    rig.page.OnConnect(std::make_unique<RecordingLink>(record));
    EXPECT_EQ(record.gets, 1);
    EXPECT_EQ(rig.page.m_Config.m_Gamma, 77);
    rig.OpenAndPaint();
    // The click changes the panel but must leave the returned record's flip at 0.
    rig.ui.Click(IDC_HFLIP);
    rig.page.OnDeactivate();
    ASSERT_EQ(record.sets.size(), 1u);
    EXPECT_EQ(record.sets[0].m_Gamma, 77);
    EXPECT_EQ(record.sets[0].m_HFlip, 0);
    EXPECT_EQ(rig.page.Panel(), nullptr);
    rig.page.OnDisconnect();
    EXPECT_FALSE(rig.page.Connected());
}

// A frame may apply a page after leaving it: the team is the one shown when it left.
TEST(SettingsPage, ApplyAfterDeactivationSavesTheTeamCheckedThen) {
    struct Case {
        int radio;  // 0: none checked
        const char* team;
    };
    const Case cases[] = {{IDC_TEAM_B, "PARAMETER_TEAM_B"}, {IDC_TEAM_D, "PARAMETER_TEAM_D"}, {0, "PARAMETER_TEAM_A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.team);
        PageRig rig;
        ConfigureRecord record;
        rig.page.OnConnect(std::make_unique<RecordingLink>(record));
        rig.OpenAndPaint();
        if (c.radio) rig.ui.Click(c.radio);
        rig.page.OnDeactivate();
        // Clearing here leaves only what Apply logs, and the comparison with the whole list also
        // rules out a second save.
        ClearCallLog();
        rig.page.OnApplyChanges();
        EXPECT_EQ(CallsStartingWith("PRAXO_File_SaveProfiles"),
                  std::vector<std::string>{std::string("PRAXO_File_SaveProfiles ") + c.team});
        // One record went out on deactivation and one on applying.
        EXPECT_EQ(record.sets.size(), 2u);
    }
}

// A null link stands for an object without the configure interface. The camera commands and the
// profile save must not depend on it, and neither may leaving the page.
TEST(SettingsPage, WithoutConfigureThePanelStillWorks) {
    PageRig rig;
    rig.page.OnConnect(nullptr);
    rig.OpenAndPaint();
    rig.ui.Click(IDC_HFLIP);
    EXPECT_EQ(Capability(4), 1);
    rig.page.OnApplyChanges();
    EXPECT_GE(FindCall(CallLog(), "PRAXO_File_SaveProfiles PARAMETER_TEAM_A"), 0);
    rig.page.OnDeactivate();
}

TEST(SettingsPage, ActivationSizesThePanelToThePageLessItsMargins) {
    PageRig rig;
    rig.Open();
    // The page is 420 by 978; 6 off the width and 50 off the height give 414 by 928.
    platform::Rect scroll = rig.page.ScrollRect();
    EXPECT_EQ(scroll.Width(), 414);
    EXPECT_EQ(scroll.Height(), 928);
}

TEST(SettingsScroll, RequestsMoveTheContents) {
    struct Case {
        // Offsets truncate toward zero: 95 to 100 is -5 * 470 / 100 = -23.5, which becomes -23.
        // That case and the one from 5 also show the position held within 0 to 100.
        int start, request, track, wantPos, wantOffset;
    };
    // Panel 1000 high in a 550-high view: (p - q) * 470 / 100 pixels.
    const Case cases[] = {
        {0, platform::kScrollLineDown, 0, 10, -47},
        {95, platform::kScrollLineDown, 0, 100, -23},
        {5, platform::kScrollLineUp, 0, 0, 23},
        {0, platform::kScrollThumbTrack, 55, 55, -258},
        {40, platform::kScrollThumbPosition, 70, 40, 0},
        {40, 3, 0, 40, 0},  // page down: ignored
        {40, 8, 0, 40, 0},  // end scroll: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        PageRig rig;
        rig.page.Activate(rig.ui, {0, 0, 400, 1000}, {0, 0, 406, 600});
        // This moves the bar but not the contents, so the expected offset counts only the movement
        // caused by the request.
        rig.ui.SetScrollPos(c.start);
        rig.page.OnVScroll(c.request, c.track);
        EXPECT_EQ(rig.ui.GetScrollPos(), c.wantPos);
        EXPECT_EQ(rig.ui.ContentOffset(), c.wantOffset);
    }
}

// The frame sizes the page after the panel exists: the page's real size decides.
TEST(SettingsScroll, ThePagesRealSizeDecidesAndTheLowestControlsComeIntoView) {
    PageRig rig;
    rig.Open();  // panel 894 high, template page 978
    // The view is 978 - 50 = 928 high, more than the panel's 894.
    EXPECT_FALSE(rig.page.NeedsScrolling());

    // A frame with less room: 600 high leaves 550 visible.
    EXPECT_TRUE(rig.page.Resize({0, 0, 420, 600}));
    EXPECT_EQ(rig.page.ScrollRect().Height(), 550);
    // Each request moves the bar by 10, so ten of them go from 0 to the end at 100.
    for (int i = 0; i < 10; ++i) rig.page.OnVScroll(platform::kScrollLineDown, 0);
    EXPECT_EQ(rig.ui.GetScrollPos(), 100);
    // At the end the panel's bottom (Save, Load and the resolution box) is inside the view.
    EXPECT_LE(894 + rig.ui.ContentOffset(), 550);
    // Each step is 364 * 10 / 100, truncated to 36, so the contents move 360 in total and the
    // panel's bottom ends at 534.
    EXPECT_EQ(rig.ui.ContentOffset(), -10 * ((894 - 550 + 20) * 10 / 100));
    EXPECT_EQ(rig.ui.LastClip().Height(), 550);

    // Sized back: the contents return to the top before the view grows.
    EXPECT_FALSE(rig.page.Resize({0, 0, 420, 978}));
    // Without this reset a view that no longer scrolls would keep its contents shifted, with no
    // bar to bring them back.
    EXPECT_EQ(rig.ui.GetScrollPos(), 0);
    EXPECT_EQ(rig.ui.ContentOffset(), 0);
    EXPECT_EQ(rig.page.ScrollRect().Height(), 928);
}

}  // namespace

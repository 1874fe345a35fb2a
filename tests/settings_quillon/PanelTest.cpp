// The legacy settings page as a whole: "Load" and "Default", dirty marking, and what
// Apply saves and hands on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PanelRig.h"
#include "backend_quillon/quillon_api.h"
#include "quillon/quillon_sim.h"
#include "settings_quillon/SettingsIds.h"
#include "support/ModuleFiles.h"

namespace {

// The calls of `wanted`, each after the one before it, from `from` on.
void ExpectInOrder(const std::vector<std::string>& log, const std::vector<std::string>& wanted, int from = 0) {
    // `at` moves one past each match, so a call listed twice in `wanted` needs two entries in the
    // log, while other calls in between are ignored. With matches at 4 and 9, the searches start
    // at `from`, then 5, then 10.
    int at = from;
    for (const std::string& call : wanted) {
        const int found = FindCall(log, call, at);
        EXPECT_GE(found, 0) << call << " after entry " << at;
        // A missing call leaves no position to go on from, so the check stops here instead of
        // reporting the later calls against the wrong start.
        if (found < 0) return;
        at = found + 1;
    }
}

// The values go straight into the camera, are saved as a team and then wiped by the reset, so they
// can only reach the controls through the "Load" button.
TEST(PanelLoad, ShowsTheLoadedTeam) {
    PanelRig rig("model = PVM500\n");
    const char* name = rig.device.Name();
    ::SetAutoExposure(0, name);
    ::SetAETarget(150, name);
    ::SetExposure(45.0f, name);
    ::SetAnaloggain(80, name);
    ::SetGamma(120, name);
    ::SetContrast(90, name);
    ::SetFlip(3, name);
    ::SetBlacklevel(20, name);
    ::SetFlatfieldState(1, name);
    ::SetChannelGain(70, 60, 50, name);
    ::SetMonochrome(1, name);
    ::SetSaturation(77, name);
    ::SetPixelclock(1, name);
    // Team numbers count from 0, so 1 is the team behind radio B. The save has to succeed before
    // the reset, or there would be nothing to load.
    ASSERT_EQ(rig.device.SaveTeam(1), 1);
    ::ResetDevice(name);

    // The team holds pixel clock 1, which is "High" on this class. Starting on the other radio
    // proves that loading moves it.
    rig.page.m_Config.m_Speed = 2;  // "Normal" on a 500-class camera
    rig.OpenAndPaint();
    rig.ui.Click(IDQ_TEAM_B);
    // Only the calls made by "Load" may count; opening and painting read the same settings.
    ClearCallLog();
    rig.ui.Click(IDQ_TEAM_LOAD);
    const std::vector<std::string> log = CallLog();
    // The search for the read-backs starts here, because a getter called before the team is
    // complete in the camera would show old values.
    const int loaded = FindCall(log, "SetMonochrome 1");  // the last of the team's own calls
    ASSERT_GE(loaded, 0);
    ExpectInOrder(log,
                  {"GetPixelclock", "GetAutoExposure", "GetAETarget", "GetExposure", "GetExposureRange",
                   "GetAnaloggain", "GetGamma", "GetContrast", "GetFlip", "GetBlacklevel", "GetBlacklevelRange",
                   "GetFlatfieldState", "GetChannelGain", "GetMonochrome", "GetSaturation"},
                  loaded);

    EXPECT_TRUE(rig.ui.IsChecked(IDQ_SPEED_HIGH));
    EXPECT_FALSE(rig.ui.IsChecked(IDQ_SPEED_NORMAL));
    EXPECT_FALSE(rig.ui.IsChecked(IDQ_AE_ENABLE));
    EXPECT_TRUE(rig.ui.IsEnabled(IDQ_EXPOSURE));
    EXPECT_EQ(rig.ui.GetPos(IDQ_TARGET), 150);
    EXPECT_EQ(rig.ui.Text(IDQ_EXPOSURE_MS), "45");
    // The slider starts at 0.1 ms and moves in steps of 0.1 ms: (45 - 0.1) / 0.1 = 449.
    EXPECT_EQ(rig.ui.GetPos(IDQ_EXPOSURE), 449);
    EXPECT_EQ(rig.ui.GetPos(IDQ_GAIN), 80);
    EXPECT_EQ(rig.ui.GetPos(IDQ_GAMMA), 120);
    EXPECT_EQ(rig.ui.GetPos(IDQ_CONTRAST), 90);
    // Flip 3 stands for both directions together, so both boxes must be checked.
    EXPECT_TRUE(rig.ui.IsChecked(IDQ_HFLIP));
    EXPECT_TRUE(rig.ui.IsChecked(IDQ_VFLIP));
    EXPECT_EQ(rig.ui.GetPos(IDQ_BLACK_LEVEL), 20);
    EXPECT_TRUE(rig.ui.IsChecked(IDQ_FLAT_FIELD));
    // The camera call takes its gains as blue, green, red, so 70, 60, 50 comes back here as red
    // 50, green 60 and blue 70.
    EXPECT_EQ(rig.ui.GetPos(IDQ_RED_GAIN), 50);
    EXPECT_EQ(rig.ui.GetPos(IDQ_GREEN_GAIN), 60);
    EXPECT_EQ(rig.ui.GetPos(IDQ_BLUE_GAIN), 70);
    EXPECT_TRUE(rig.ui.IsChecked(IDQ_MONO));
    EXPECT_EQ(rig.ui.GetPos(IDQ_SATURATION), 77);

    // Painting applies the placed sliders: the camera keeps the team's values.
    rig.ui.Paint();
    EXPECT_EQ(Setting("Gamma"), 120);
    EXPECT_EQ(Setting("ChannelGainR"), 50);
}

// The pixel clock after loading picks the radio by class; on the 1000- and 500-class
// a value of neither radio leaves them as they were.
TEST(PanelLoad, FrameSpeedRadioByClass) {
    struct Case {
        const char* lines;
        int recordSpeed;  // what the fill showed
        int clock;        // what the camera reports after loading
        bool normal;
    };
    // Where the reported clock belongs to a radio, the record starts on the opposite one. The
    // KELDA rows report a clock of neither radio, so the expected radio is the one the record
    // chose. On the other classes 1 means "Normal" and the remaining values tried here mean
    // "High".
    const Case cases[] = {
        {"model = PVM1000\n", 2, 3, true},     {"model = PVM1000\n", 3, 2, false},
        {"model = KELDA-N1000\n", 3, 0, true}, {"model = KELDA-N1000\n", 2, 1, false},
        {"model = PVM500\n", 1, 2, true},      {"model = PVM500\n", 2, 1, false},
        {"model = KELDA-N500\n", 2, 3, true},  {"model = KELDA-N500\n", 1, 0, false},
        {"model = PVM300\n", 0, 1, true},      {"model = PVM300\nresolution = 1\n", 1, 2, false},
        {"model = VividarII.500\n", 0, 1, true}, {"model = VividarII.500\n", 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lines) + " clock " + std::to_string(c.clock));
        PanelRig rig(c.lines);
        rig.page.m_Config.m_Speed = c.recordSpeed;
        rig.OpenAndPaint();
        // Set only after opening, so the fill still follows the record and the forced clock is
        // first met when the team is loaded.
        QuillonSim_SetFault("GetPixelclock", c.clock, 0, -1);
        rig.ui.Click(IDQ_TEAM_LOAD);
        EXPECT_EQ(rig.ui.IsChecked(IDQ_SPEED_NORMAL), c.normal);
        // Both radios are checked, since a wrong choice could also leave none or two of them set.
        EXPECT_EQ(rig.ui.IsChecked(IDQ_SPEED_HIGH), !c.normal);
    }
}

TEST(PanelDefault, RestoresTheProductsDefaults) {
    struct Case {
        const char* lines;
        int target, gain, contrast, saturation, gamma;
    };
    // KELDA-N120 differs from the other small models only in its saturation, 28 instead of 8.
    // PVM500 stands for the models without special defaults.
    const Case cases[] = {
        {"model = PVM500\n", 110, 30, 128, 100, 100},
        {"model = PVM120\n", 9, 30, 8, 8, 28},
        {"model = PVM130\n", 9, 30, 8, 8, 28},
        {"model = PVM131\n", 9, 30, 8, 8, 28},
        {"model = KELDA-N130\n", 9, 30, 8, 8, 28},
        {"model = KELDA-N131\n", 9, 30, 8, 8, 28},
        {"model = KELDA-N120\n", 9, 30, 8, 28, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        PanelRig rig(c.lines);
        CameraConfig& r = rig.page.m_Config;
        // None of these five values equals the default expected below, so a field that "Default"
        // skips is noticed.
        r.m_AutoExposure = 0;
        r.m_Speed = 0;
        r.m_Exposure = 7;
        r.m_Target = 50;
        r.m_Gamma = 40;
        rig.OpenAndPaint();
        rig.ui.Click(IDQ_DEFAULT);
        const std::vector<std::string> log = CallLog();
        const std::string target = "SetAETarget " + std::to_string(c.target);
        // A general target of 100 goes out first, then the product is asked for and its own target
        // replaces it. Auto exposure is switched on both times, and the list demands two separate
        // entries. The range reads at the end come from the panel being filled again.
        ExpectInOrder(log, {"SetAETarget 100", "SetAutoExposure 1", "DeviceProduct", target, "SetAutoExposure 1",
                            "GetAETargetRange", "GetAnaloggainRange", "GetExposureRange", "GetGammaRange"});
        EXPECT_EQ(r.m_AutoExposure, 1);
        EXPECT_EQ(r.m_Target, c.target);
        EXPECT_EQ(r.m_Gain, c.gain);
        EXPECT_EQ(r.m_Contrast, c.contrast);
        EXPECT_EQ(r.m_Saturation, c.saturation);
        EXPECT_EQ(r.m_Gamma, c.gamma);
        // Exposure 40 and speed 1 are the same for each model here, so they are not in the table.
        EXPECT_EQ(r.m_Exposure, 40);
        EXPECT_EQ(r.m_Speed, 1);
        EXPECT_TRUE(rig.ui.IsChecked(IDQ_AE_ENABLE));

        // The panel shows the defaults, and painting applies them.
        rig.ui.Paint();
        // From here on the values are read from the camera rather than the record, which shows
        // that the sliders passed them on.
        EXPECT_EQ(Setting("AETarget"), c.target);
        EXPECT_EQ(Setting("Analoggain"), c.gain);
        EXPECT_EQ(Setting("Contrast"), c.contrast);
        EXPECT_EQ(Setting("Saturation"), c.saturation);
        EXPECT_EQ(Setting("Gamma"), c.gamma);
        EXPECT_EQ(Setting("AutoExposure"), 1);
    }
}

TEST(PanelDirty, NotFromOpeningAndPaintingWithinTheGrace) {
    PanelRig rig;
    rig.page.m_Config.m_AutoExposure = 0;
    rig.Open();
    // Exactly 1000 is still inside the grace; the next test shows that 1001 is outside.
    rig.clock.Advance(1000);
    rig.ui.Paint();
    EXPECT_EQ(rig.dirty, 0);
    EXPECT_EQ(rig.ui.Text(IDQ_EXPOSURE_MS), "40");  // the exposure edits were written
}

// Opening and painting happen at the clock's starting value, so the advances below measure the
// grace directly. It holds back slider moves only.
TEST(PanelDirty, SlidersAfterTheGraceAndEveryCommand) {
    PanelRig rig;
    rig.page.m_Config.m_AutoExposure = 0;
    rig.OpenAndPaint();
    rig.clock.Advance(1000);
    rig.ui.Drag(IDQ_GAMMA, 70);
    EXPECT_EQ(rig.dirty, 0);
    // One more step makes 1001, and the same kind of drag now counts.
    rig.clock.Advance(1);
    rig.ui.Drag(IDQ_GAMMA, 71);
    EXPECT_EQ(rig.dirty, 1);

    // This rig's clock is never advanced, so everything done to it falls within the grace.
    PanelRig early;
    early.OpenAndPaint();
    early.ui.Click(IDQ_HFLIP);  // clicks count at once
    EXPECT_EQ(early.dirty, 1);
    early.ui.Type(IDQ_EXPOSURE_MS, "5");  // so does what the user types
    // Typing may send several notifications, so only growth is checked, not an exact count.
    EXPECT_GT(early.dirty, 1);
}

// The exposure slider writes the edits; whatever they send about it is the panel's own
// doing. Once the grace is over the slider marks the page dirty, the edits never.
TEST(PanelDirty, NeverFromEditsTheExposureSliderWrites) {
    PanelRig rig;
    rig.page.m_Config.m_AutoExposure = 0;
    rig.OpenAndPaint();
    rig.clock.Advance(5000);
    rig.ui.Drag(IDQ_EXPOSURE, 250);
    // Position 250 at 0.1 ms a step is about 25 ms, and the edit shows a whole number.
    EXPECT_EQ(rig.ui.Text(IDQ_EXPOSURE_MS), "25");
    // Exactly one mark, from the drag itself; a second would have come from the edits being
    // written.
    EXPECT_EQ(rig.dirty, 1);
}

// A control model whose edits send more than EN_UPDATE and EN_CHANGE when written, a
// code 0 among them: none of it may reach the panel's commands.
class ChattyEdits final : public ForwardingControls {
public:
    using ForwardingControls::ForwardingControls;
    // Stays null until the test has a panel to point it at, and until then text is simply
    // forwarded. The pointer is not owned.
    platform::ControlEvents* events = nullptr;

    // The text is stored first and the extra codes follow before the call returns, so they reach
    // the panel while it is still busy writing its own edits.
    void SetText(int id, const char* text) override {
        ForwardingControls::SetText(id, text);
        if (events && (id == IDQ_EXPOSURE_MIN || id == IDQ_EXPOSURE_SEC || id == IDQ_EXPOSURE_MS))
            for (int code : {0x0501, 0x0100, 0}) events->OnCommand(id, code);
    }
};

// Built by hand instead of with PanelRig, because the page must write through the chatty wrapper
// while painting and dragging go to the dialog underneath.
TEST(PanelDirty, NeverFromEditsWhateverTheySend) {
    CameraWorld world(Camera());
    FakeClock clock;
    platform::MemoryControls memory(QuillonPanelLayout());
    ChattyEdits ui(memory);
    int dirty = 0;
    settings_quillon::SettingsPage page(world.Device(), clock, [&dirty] { ++dirty; });
    page.m_Config.m_AutoExposure = 0;
    page.Activate(ui, {0, 0, 414, 708}, {0, 0, 420, 842});
    settings_quillon::SettingsPanel& panel = *page.Panel();
    // Both event pointers are set before the fill, so the edits written during initialisation are
    // covered as well as those written by the drag.
    memory.SetEvents(&panel);
    ui.events = &panel;
    panel.OnInitDialog();
    memory.Paint();
    EXPECT_EQ(dirty, 0);
    clock.Advance(5000);
    memory.Drag(IDQ_EXPOSURE, 250);
    EXPECT_EQ(dirty, 1);
    // The page is declared last and destroyed first, so the dialog has to let go of the panel
    // beforehand.
    memory.SetEvents(nullptr);
}

TEST(PanelApply, SavesTheSelectedTeamAndHandsTheRecordOn) {
    PanelRig rig;
    ConfigureRecord link;
    link.handedOut.m_AutoExposure = 0;
    // Connecting comes before opening, so the panel is filled from the record the page holds after
    // the connection.
    rig.page.OnConnect(std::make_unique<RecordingLink>(link));
    rig.OpenAndPaint();
    rig.ui.Click(IDQ_TEAM_D);
    rig.ui.Drag(IDQ_GAMMA, 123);
    rig.page.OnApplyChanges();
    // The stored index counts from 0, so team D is 3.
    EXPECT_NE(support::ReadIni().find("index=3"), std::string::npos) << support::ReadIni();
    ASSERT_FALSE(link.sets.empty());
    // The last record handed over is the one that matters; earlier ones may exist.
    EXPECT_EQ(link.sets.back().m_Gamma, 123);
    EXPECT_EQ(link.sets.back().m_Team, 3);
}

// Team C is clicked before the page is deactivated and applied afterwards, so the selection has to
// survive without the panel being active.
TEST(PanelApply, AfterDeactivationSavesTheTeamSelectedThen) {
    PanelRig rig;
    rig.OpenAndPaint();
    rig.ui.Click(IDQ_TEAM_C);
    rig.Deactivate();
    rig.page.OnApplyChanges();
    const std::string ini = support::ReadIni();
    EXPECT_NE(ini.find("index=2"), std::string::npos) << ini;
    // The section name joins the model and the team index, here PVM500 and 2.
    EXPECT_NE(ini.find("[PVM500_2]"), std::string::npos) << ini;
}

TEST(PanelApply, NoTeamCheckedSavesTeamA) {
    PanelRig rig;  // no index stored: no radio checked
    rig.OpenAndPaint();
    for (int id : {IDQ_TEAM_A, IDQ_TEAM_B, IDQ_TEAM_C, IDQ_TEAM_D}) EXPECT_FALSE(rig.ui.IsChecked(id));
    // No radio gives an index, so Apply has to fall back to 0 instead of storing a "none" value.
    rig.page.OnApplyChanges();
    EXPECT_NE(support::ReadIni().find("index=0"), std::string::npos) << support::ReadIni();
}

}  // namespace

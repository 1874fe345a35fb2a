// Where the pin's "Camera setting" dialog differs from the settings page's panel, over
// the in-memory template 110 and the simulated camera.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Layouts.h"
#include "SettingsSupport.h"
#include "backend_quillon/CCamera.h"
#include "filter/sharpen/SharpenSwitch.h"
#include "support/MemoryControls.h"
#include "quillon/quillon_sim.h"
#include "settings_quillon/PinDialog.h"
#include "settings_quillon/SettingsIds.h"
#include "support/ModuleFiles.h"

namespace {

using settings_quillon::PinDialog;

// One dialog over one camera; module-wide values as a fresh module has them.
struct PinRig {
    // The dialog works on the rig's own record, not on a copy: tests change `record` after
    // construction and the next fill sees it. The module values are reset last, once the camera
    // and dialog are built.
    explicit PinRig(const std::string& lines = "")
        : world(Camera(lines)), ui(QuillonPinDialogLayout()), dialog(ui, world.Device(), clock, record) {
        ui.SetEvents(&dialog);
        ResetModuleValues();
    }
    // The sharpening values and the resolution switch outlive a rig, so they are put back for
    // whichever test runs next.
    ~PinRig() { ResetModuleValues(); }
    // The controls point at this rig's dialog, and a copied rig would still send its events to the
    // first one.
    PinRig(const PinRig&) = delete;
    PinRig& operator=(const PinRig&) = delete;

    static void ResetModuleValues() {
        g_SharpenFrames = 0;
        // Not zero on purpose of the tests: the sharpening test sees the first paint change it to
        // 0.
        g_SharpenStrength = 0.1f;
        CCamera::KeepSetRes(true);
    }
    // Acquisition with a raw frame ready for a balance.
    bool Acquire() { return world.Acquire() && WaitForBalanceFrame(); }
    // What the dialog thread does: fill, then the window paints.
    void Open() {
        // Filling only places the sliders; it is the paint that makes them apply their values to
        // the camera. Tests that want the fill alone call SetToDlg themselves.
        dialog.SetToDlg();
        ui.Paint();
    }
    // Gives the camera's exposure as text for comparing with a logged call. Six significant digits
    // hide the float's rounding, so 33.3f becomes "33.3" and not 33.299999.
    std::string Exposure() {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(world.Device().GetExposure()));
        return text;
    }

    // The order of these members matters. The dialog comes last because it is built from the four
    // before it, and it is destroyed first, while they still exist.
    CameraWorld world;
    FakeClock clock;
    CameraConfig record;
    platform::MemoryControls ui;
    PinDialog dialog;
};

// Puts one call on each line, for the messages of failed checks.
std::string Lines(const std::vector<std::string>& log) {
    std::string text;
    for (const std::string& line : log) text += line + "\n";
    return text;
}

TEST(PinDialogFill, TeamRadioShowsAForNoTeamAndKeepsSpeedAndAutoExposure) {
    struct Case {
        const char* ini;  // empty: no team saved yet (-1)
        int checkedTeam;
    };
    const Case cases[] = {
        {"", IDQ_TEAM_A},
        {"[PVM500_p]\nindex=-1\n", IDQ_TEAM_A},
        {"[PVM500_p]\nindex=7\n", IDQ_TEAM_A},
        {"[PVM500_p]\nindex=0\n", IDQ_TEAM_A},
        {"[PVM500_p]\nindex=1\n", IDQ_TEAM_B},
        {"[PVM500_p]\nindex=2\n", IDQ_TEAM_C},
        {"[PVM500_p]\nindex=3\n", IDQ_TEAM_D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        PinRig rig("model = PVM500\n");
        // The file is written after the dialog is built and before it is filled, so the index must
        // be read at the time of the fill. The empty case writes nothing at all, which is
        // different from a stored -1.
        if (*c.ini) support::WriteIni(c.ini);
        rig.record.m_AutoExposure = 1;
        rig.record.m_Speed = 1;  // 500-class: "High"
        rig.dialog.SetToDlg();
        // All four radios are compared, so a second checked radio fails just as a missing one
        // does.
        for (int team : {IDQ_TEAM_A, IDQ_TEAM_B, IDQ_TEAM_C, IDQ_TEAM_D})
            EXPECT_EQ(rig.ui.IsChecked(team), team == c.checkedTeam) << team;
        EXPECT_TRUE(rig.ui.IsChecked(IDQ_AE_ENABLE));
        EXPECT_TRUE(rig.ui.IsChecked(IDQ_SPEED_HIGH));
        EXPECT_FALSE(rig.ui.IsChecked(IDQ_SPEED_NORMAL));
    }
}

TEST(PinDialogFill, FrameSpeedRadioFromTheRecordByClassWithoutTouchingTheCamera) {
    struct Case {
        const char* model;
        int speed;
        int radio;
    };
    // The same number means different things by class: 1 is "High" on the 500-class but "Normal"
    // on the PVM300 and VividarII.500. The 1000-class uses 2 for "High" and 3 for "Normal".
    const Case cases[] = {
        {"PVM1000", 2, IDQ_SPEED_HIGH}, {"PVM1000", 3, IDQ_SPEED_NORMAL},
        {"PVM500", 2, IDQ_SPEED_NORMAL}, {"KELDA-N500", 1, IDQ_SPEED_HIGH},
        // The page's rule for the 300-class at resolution 0 is not the dialog's.
        {"PVM300", 1, IDQ_SPEED_NORMAL}, {"PVM300", 0, IDQ_SPEED_HIGH},
        {"VividarII.500", 1, IDQ_SPEED_NORMAL}, {"VividarII.500", 2, IDQ_SPEED_HIGH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.speed));
        // Resolution 0 is given to each model, so that the PVM300 rows meet the condition under
        // which the page has its own rule.
        PinRig rig(std::string("model = ") + c.model + "\nresolution = 0\n");
        rig.record.m_Speed = c.speed;
        rig.Open();
        EXPECT_TRUE(rig.ui.IsChecked(c.radio));
        EXPECT_FALSE(rig.ui.IsChecked(c.radio == IDQ_SPEED_HIGH ? IDQ_SPEED_NORMAL : IDQ_SPEED_HIGH));
        EXPECT_TRUE(rig.ui.IsEnabled(IDQ_SPEED_HIGH));
        // Even after painting, no pixel clock may have been set: choosing the radio is display
        // only, and the camera changes on a click.
        EXPECT_TRUE(CallsTo("SetPixelclock").empty()) << Lines(CallLog());
    }
}

TEST(PinDialogFill, ProductDefaultsReplaceTheRecordsPictureSettings) {
    struct Case {
        const char* model;
        int gamma;
        int contrast;
        int saturation;
    };
    // Only KELDA-N120 keeps saturation at 28 among the special products. The last two rows show
    // the general defaults.
    const Case cases[] = {
        {"KELDA-N120", 28, 8, 28},  // 10497
        {"KELDA-N130", 28, 8, 8},   // 10498
        {"KELDA-N131", 28, 8, 8},   // 10753
        {"PVM120", 28, 8, 8},       // 30084
        {"PVM130", 28, 8, 8},       // 30085
        {"PVM131", 28, 8, 8},       // 30088
        {"PVM500", 100, 128, 100},
        {"Fleetscan", 100, 128, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        PinRig rig(std::string("model = ") + c.model + "\n");
        // 50, 40 and 30 appear nowhere in the table, so a value left over from the record cannot
        // pass for a default.
        rig.record.m_Gamma = 50;
        rig.record.m_Contrast = 40;
        rig.record.m_Saturation = 30;
        rig.Open();
        // The fill writes the defaults into the record itself, not just into the sliders, so the
        // caller's earlier picture settings are gone afterwards.
        EXPECT_EQ(rig.record.m_Gamma, c.gamma);
        EXPECT_EQ(rig.record.m_Contrast, c.contrast);
        EXPECT_EQ(rig.record.m_Saturation, c.saturation);
        EXPECT_EQ(rig.ui.GetPos(IDQ_GAMMA), c.gamma);
        EXPECT_EQ(rig.ui.GetPos(IDQ_CONTRAST), c.contrast);
        EXPECT_EQ(rig.ui.GetPos(IDQ_SATURATION), c.saturation);
        // Painting applies them.
        EXPECT_EQ(Setting("Gamma"), c.gamma);
        EXPECT_EQ(Setting("Contrast"), c.contrast);
        EXPECT_EQ(Setting("Saturation"), c.saturation);
    }
}

TEST(PinDialogFill, ColourAndImageControlsByModel) {
    // These controls go grey together when the fill finds no monochrome switch. The monochrome box
    // is not among them and has its own column.
    const int colour[] = {IDQ_WHITE_BALANCE, IDQ_RED_GAIN,     IDQ_GREEN_GAIN,    IDQ_BLUE_GAIN,
                          IDQ_SATURATION,    IDQ_COLOR_GROUP,  IDQ_RED_CAPTION,   IDQ_GREEN_CAPTION,
                          IDQ_BLUE_CAPTION,  IDQ_SATURATION_CAPTION};
    const int image[] = {IDQ_GAMMA, IDQ_GAMMA_VALUE, IDQ_CONTRAST, IDQ_CONTRAST_VALUE, IDQ_TARGET, IDQ_TARGET_VALUE};
    struct Case {
        const char* lines;
        bool colourEnabled;
        bool imageEnabled;
        bool monoEnabled;
        bool monoChecked;
        bool resolutionBoxFilled;  // the fill went on to its last step
    };
    // The two Fleetscan rows expect the same result, so what the camera says about a monochrome
    // switch must not matter for that model.
    const Case cases[] = {
        {"model = PVM500\n", true, true, true, true, true},
        // No monochrome switch, but the dialog has its own rules for the model.
        {"model = Fleetscan\n", true, false, false, false, true},
        {"model = Fleetscan\nmonochrome = yes\n", true, false, false, false, true},
        // No monochrome switch: the colour controls go grey and the fill ends there.
        {"model = Monoline\n", false, true, false, false, false},
        {"model = PVM500\nmonochrome = no\n", false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        PinRig rig(c.lines);
        // The camera is already monochrome, so an unchecked box below means the fill never showed
        // the state, not that the state was off.
        rig.world.Device().SetMonochrome(1);
        // Storing false makes the box appear checked, but only if the fill gets as far as its last
        // step. An unchecked box therefore reveals a fill that ended early.
        CCamera::SaveSetRes(false);
        rig.Open();
        for (int id : colour) EXPECT_EQ(rig.ui.IsEnabled(id), c.colourEnabled) << id;
        for (int id : image) EXPECT_EQ(rig.ui.IsEnabled(id), c.imageEnabled) << id;
        EXPECT_EQ(rig.ui.IsEnabled(IDQ_MONO), c.monoEnabled);
        EXPECT_EQ(rig.ui.IsChecked(IDQ_MONO), c.monoChecked);
        EXPECT_EQ(rig.ui.IsChecked(IDQ_NOT_SET_RESOLUTION), c.resolutionBoxFilled);
    }
}

TEST(PinDialogFill, WhiteBalanceLockByProductAndState) {
    struct Case {
        const char* model;
        bool lockedBefore;
        bool lockEnabled;
        bool lockChecked;
        bool gainsEnabled;
    };
    // KELDA-N120 and KELDA-N131 have the lock, the others the plain balance button. With the lock
    // the gains are open only while it is held, and without it they are open at once.
    const Case cases[] = {
        {"KELDA-N120", false, true, false, false},
        {"KELDA-N131", false, true, false, false},
        {"KELDA-N131", true, true, true, true},
        {"KELDA-N130", false, false, false, true},
        {"PVM500", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.lockedBefore ? " locked" : ""));
        PinRig rig(std::string("model = ") + c.model + "\n");
        // Balancing and locking need a frame, so acquisition has to run before either is tried.
        ASSERT_TRUE(rig.Acquire());
        // A call without an image is what the lock click also sends, so the camera starts this
        // case locked.
        if (c.lockedBefore) rig.world.Device().CalcWhiteBalance(nullptr, 0);
        rig.Open();
        EXPECT_EQ(rig.ui.IsEnabled(IDQ_LOCK_WHITE_BALANCE), c.lockEnabled);
        // The lock and the balance button exclude each other: exactly one of them is usable on any
        // model here.
        EXPECT_EQ(rig.ui.IsEnabled(IDQ_WHITE_BALANCE), !c.lockEnabled);
        EXPECT_EQ(rig.ui.IsChecked(IDQ_LOCK_WHITE_BALANCE), c.lockChecked);
        for (int id : {IDQ_RED_GAIN, IDQ_GREEN_GAIN, IDQ_BLUE_GAIN})
            EXPECT_EQ(rig.ui.IsEnabled(id), c.gainsEnabled) << id;
    }
}

TEST(PinDialogFill, NotSetResolutionBoxShowsTheStoredSwitch) {
    // Both values are tried, since a box that is never touched would satisfy one of them. The box
    // says "not set", so it shows the opposite of the stored switch.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        PinRig rig;
        CCamera::SaveSetRes(stored);
        rig.Open();
        EXPECT_EQ(rig.ui.IsChecked(IDQ_NOT_SET_RESOLUTION), !stored);
    }
}

// Product 30084 balances whenever the dialog is filled, and waits 300 ms before it reads
// the gains back.
TEST(PinDialogFill, Product30084BalancesAndPausesBeforeReadingTheGains) {
    struct Case {
        const char* model;
        bool fails;
        const char* result;  // "": no balance at all
    };
    const Case cases[] = {
        {"PVM120", false, "wb succeed!"},
        {"PVM120", true, "wb fail!"},
        {"PVM130", false, ""},
        {"PVM500", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.fails ? " failing" : ""));
        PinRig rig(std::string("model = ") + c.model + "\n");
        ASSERT_TRUE(rig.Acquire());
        // Set after the acquisition and before the fill, so that the fill's own balance is the one
        // that fails.
        if (c.fails) QuillonSim_SetFault("CalcWhiteBalance", 5, 0, -1);
        // Filled without painting, so the positions checked below come from the fill and no slider
        // has yet sent its value to the camera.
        rig.dialog.SetToDlg();
        const std::vector<std::string> log = CallLog();
        // "raw" marks a balance over the frame, as opposed to the "null" call that locks.
        const int balance = FindCall(log, "CalcWhiteBalance raw 0");
        EXPECT_EQ(rig.ui.Text(IDQ_WB_RESULT), c.result);
        // For the other products it is not enough that the result text is empty: neither a balance
        // nor a pause may have happened.
        if (!*c.result) {
            EXPECT_TRUE(CallsTo("CalcWhiteBalance").empty());
            EXPECT_TRUE(rig.clock.m_Pauses.empty());
            continue;
        }
        ASSERT_GE(balance, 0) << Lines(log);
        // After a failed balance there are no new gains to wait for, so the dialog must not pause.
        if (c.fails) {
            EXPECT_TRUE(rig.clock.m_Pauses.empty());
            continue;
        }
        ASSERT_EQ(rig.clock.m_Pauses.size(), 1u);
        EXPECT_EQ(rig.clock.m_Pauses[0].first, 300u);
        // The second value of a pause is a position in the call log. With the balance at entry 10
        // and the pause noted at 11, calls made after the pause have entries from 11 on.
        const int pausedAt = static_cast<int>(rig.clock.m_Pauses[0].second);
        EXPECT_GT(pausedAt, balance);
        // The search begins at the balance, so it finds the first read after it. If that read lies
        // at or beyond the pause, none can have slipped in between, where the gains might still be
        // the old ones.
        EXPECT_GE(FindCall(log, "GetChannelGain", balance), pausedAt) << "no gains after the pause\n" << Lines(log);
        // The simulator's balance under the warm lamp: blue 80, green 64, red 53.
        EXPECT_EQ(rig.ui.GetPos(IDQ_RED_GAIN), 53);
        EXPECT_EQ(rig.ui.GetPos(IDQ_GREEN_GAIN), 64);
        EXPECT_EQ(rig.ui.GetPos(IDQ_BLUE_GAIN), 80);
    }
}

// At WM_INITDIALOG the controls are not there yet: the camera calls and the record's
// changes happen all the same.
TEST(PinDialogFill, BeforeTheControlsExistTheCameraAndRecordStillChange) {
    // This model brings together everything the fill does apart from the controls: a balance, a
    // pause, reading the gains and replacing the record's picture settings.
    PinRig rig("model = PVM120\n");
    ASSERT_TRUE(rig.Acquire());
    platform::NullControls none;
    // A second dialog over the same camera, clock and record. The rig's own dialog is never filled
    // here, so the calls and changes come from this one.
    PinDialog early(none, rig.world.Device(), rig.clock, rig.record);
    rig.record.m_Gamma = 50;
    CCamera::SaveSetRes(false);
    early.SetToDlg();
    const std::vector<std::string> log = CallLog();
    const int balance = FindCall(log, "CalcWhiteBalance raw 0");
    ASSERT_GE(balance, 0) << Lines(log);
    ASSERT_EQ(rig.clock.m_Pauses.size(), 1u);
    EXPECT_EQ(rig.clock.m_Pauses[0].first, 300u);
    // Searching from the pause onwards shows that the gains are read back even though there is no
    // slider to put them in.
    EXPECT_GE(FindCall(log, "GetChannelGain", static_cast<int>(rig.clock.m_Pauses[0].second)), 0) << Lines(log);
    EXPECT_EQ(rig.record.m_Gamma, 28);
    // Nothing was placed, so nothing applied a slider.
    EXPECT_TRUE(CallsTo("SetGamma").empty());
    // The gains were read but must not be sent back, because that is the work of a painted slider.
    EXPECT_TRUE(CallsTo("SetChannelGain").empty());
}

TEST(PinDialogCommands, AutoExposureSwitch) {
    struct Case {
        const char* model;
        bool targetEnabledWhenOn;
    };
    const Case cases[] = {{"PVM500", true}, {"Fleetscan", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        PinRig rig(std::string("model = ") + c.model + "\n");
        rig.record.m_AutoExposure = 1;
        rig.record.m_Gain = 50;
        rig.Open();
        ASSERT_TRUE(rig.ui.IsChecked(IDQ_AE_ENABLE));
        // Gain and exposure are changed behind the dialog's back. The slider still stands at 50,
        // which makes it visible whether switching auto exposure off reads the gain again.
        rig.world.Device().SetAnaloggain(77);
        rig.world.Device().SetExposure(20.0f);
        ClearCallLog();

        rig.ui.Click(IDQ_AE_ENABLE);  // off
        EXPECT_GE(FindCall(CallLog(), "SetAutoExposure 0"), 0);
        EXPECT_EQ(rig.ui.GetPos(IDQ_GAIN), 50) << "the dialog does not refresh the gain";
        EXPECT_TRUE(CallsTo("GetAnaloggain").empty());
        // Exposure, unlike gain, is read from the camera at this point, so the slider moves to the
        // 20 ms set above.
        EXPECT_EQ(rig.ui.GetPos(IDQ_EXPOSURE), 199);  // (20 - 0.1) / 0.1
        for (int id : {IDQ_EXPOSURE, IDQ_NOT_SET_RESOLUTION, IDQ_RESTART}) EXPECT_TRUE(rig.ui.IsEnabled(id)) << id;
        // Target and exposure take turns: the target only has a meaning while the camera is
        // choosing the exposure, so it goes grey now.
        for (int id : {IDQ_TARGET, IDQ_TARGET_VALUE}) EXPECT_FALSE(rig.ui.IsEnabled(id)) << id;

        rig.ui.Click(IDQ_AE_ENABLE);  // on
        EXPECT_GE(FindCall(CallLog(), "SetAutoExposure 1"), 0);
        for (int id : {IDQ_EXPOSURE, IDQ_NOT_SET_RESOLUTION, IDQ_RESTART}) EXPECT_FALSE(rig.ui.IsEnabled(id)) << id;
        // Fleetscan keeps its target controls grey in both states, while the rest of the switch
        // works as on other models.
        for (int id : {IDQ_TARGET, IDQ_TARGET_VALUE}) EXPECT_EQ(rig.ui.IsEnabled(id), c.targetEnabledWhenOn) << id;
    }
}

TEST(PinDialogCommands, FrameSpeedRadios) {
    struct Case {
        const char* model;
        int radio;
        int pixelclock;
        bool keepsExposure;
    };
    // Only VividarII.500 keeps its exposure over a change of clock; VividarII.200 uses the same
    // clock for "High" but does not.
    const Case cases[] = {
        {"VividarII.500", IDQ_SPEED_NORMAL, 1, true},
        {"VividarII.500", IDQ_SPEED_HIGH, 0, true},
        {"VividarII.200", IDQ_SPEED_HIGH, 0, false},
        {"PVM500", IDQ_SPEED_NORMAL, 2, false},
        {"PVM500", IDQ_SPEED_HIGH, 1, false},
        {"PVM1000", IDQ_SPEED_NORMAL, 3, false},
        {"PVM1000", IDQ_SPEED_HIGH, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.pixelclock));
        PinRig rig(std::string("model = ") + c.model + "\n");
        rig.record.m_Speed = c.radio == IDQ_SPEED_NORMAL ? 0 : 1;  // start on the other radio
        rig.Open();
        rig.world.Device().SetExposure(33.3f);
        // Read before the log is cleared, both to keep this call out of the log and to compare
        // with the value the camera really holds, whatever it made of 33.3.
        const std::string exposure = rig.Exposure();
        ClearCallLog();
        rig.ui.Click(c.radio);
        const std::vector<std::string> log = CallLog();
        const std::string clock = "SetPixelclock " + std::to_string(c.pixelclock);
        // For these models the whole log must be the single clock call, so any extra read or write
        // of the exposure fails the test.
        if (!c.keepsExposure) {
            EXPECT_EQ(log, std::vector<std::string>{clock});
            continue;
        }
        // The adapter's SetExposure asks the camera a thing or two of its own.
        const int read = FindCall(log, "GetExposure");
        const int changed = FindCall(log, clock);
        const int written = FindCall(log, "SetExposure " + exposure);
        // The read has to be the very first call, because after the clock has changed the old
        // exposure could no longer be relied on. The same value is then written back behind the
        // clock.
        EXPECT_EQ(read, 0) << Lines(log);
        EXPECT_GT(changed, read) << Lines(log);
        EXPECT_GT(written, changed) << Lines(log);
        EXPECT_EQ(CallsTo("SetPixelclock").size(), 1u);
        // One write only: the exposure is restored once, after the change, and not also before it.
        EXPECT_EQ(CallsTo("SetExposure").size(), 1u);
    }
}

TEST(PinDialogCommands, TypedExposureMovesTheSliderExceptOnFleetscan) {
    struct Case {
        const char* model;
        bool moves;
    };
    const Case cases[] = {{"PVM500", true}, {"Fleetscan", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        PinRig rig(std::string("model = ") + c.model + "\n");
        rig.Open();
        // Remembered because the Fleetscan slider must stay exactly where it was, wherever opening
        // put it.
        const int before = rig.ui.GetPos(IDQ_EXPOSURE);
        rig.ui.Type(IDQ_EXPOSURE_MIN, "0");
        rig.ui.Type(IDQ_EXPOSURE_SEC, "1");
        rig.ui.Type(IDQ_EXPOSURE_MS, "0");
        // Typing is left out of the log, so the exposure call below must come from the "Set"
        // button.
        ClearCallLog();
        rig.ui.Click(IDQ_EXPOSURE_SET);
        EXPECT_GE(FindCall(CallLog(), "SetExposure 1000"), 0) << Lines(CallLog());
        // The camera gets 0 min 1 s 0 ms as 1000 ms on both models. Only the slider's following
        // differs.
        EXPECT_EQ(Setting("Exposure"), 1000.0);
        EXPECT_EQ(rig.ui.GetPos(IDQ_EXPOSURE), c.moves ? 9999 : before);  // (1000 - 0.1) / 0.1
        EXPECT_TRUE(rig.ui.IsEnabled(IDQ_EXPOSURE_SET));
    }
}

TEST(PinDialogCommands, NotSetResolutionWritesTheFileAndTheModuleValue) {
    PinRig rig;
    CCamera engine;  // made before the click: a new engine takes the file's value
    rig.Open();
    // The rig starts with resolution setting switched on, so the box is empty and the first click
    // means "do not set".
    ASSERT_FALSE(rig.ui.IsChecked(IDQ_NOT_SET_RESOLUTION));
    rig.ui.Click(IDQ_NOT_SET_RESOLUTION);
    EXPECT_NE(support::ReadIni().find("SetRes=0"), std::string::npos) << support::ReadIni();
    // Three places have to agree after each click: the text of the file, the value read back from
    // it, and the module value seen by an engine that already existed. The box has the opposite
    // sense, so checked goes with SetRes=0.
    EXPECT_FALSE(CCamera::StoredSetRes());
    EXPECT_FALSE(engine.KeptSetRes());
    rig.ui.Click(IDQ_NOT_SET_RESOLUTION);
    EXPECT_NE(support::ReadIni().find("SetRes=1"), std::string::npos) << support::ReadIni();
    EXPECT_TRUE(CCamera::StoredSetRes());
    EXPECT_TRUE(engine.KeptSetRes());
}

TEST(PinDialogCommands, Sharpening) {
    PinRig rig;
    rig.Open();
    EXPECT_EQ(g_SharpenStrength.load(), 0.0f) << "the first paint takes position 0";
    EXPECT_EQ(rig.ui.Text(IDQ_SHARPEN_VALUE), "0.00");
    EXPECT_EQ(rig.ui.GetRangeMin(IDQ_SHARPEN), 0);
    EXPECT_EQ(rig.ui.GetRangeMax(IDQ_SHARPEN), 100);
    rig.ui.Drag(IDQ_SHARPEN, 25);
    // Each position is worth 0.1, so 25 gives 2.5 and the full range of 100 positions ends at 10.
    EXPECT_FLOAT_EQ(g_SharpenStrength.load(), 2.5f);
    EXPECT_EQ(rig.ui.Text(IDQ_SHARPEN_VALUE), "2.50");
    // Moving the slider sets only the strength; sharpening itself stays off until its own box is
    // clicked.
    EXPECT_EQ(g_SharpenFrames.load(), 0);
    rig.ui.Click(IDQ_SHARPEN_ON);
    EXPECT_EQ(g_SharpenFrames.load(), 1);
    rig.ui.Click(IDQ_SHARPEN_ON);
    EXPECT_EQ(g_SharpenFrames.load(), 0);
}

TEST(PinDialogCommands, LockWhiteBalancePausesBeforeReadingTheGains) {
    PinRig rig("model = KELDA-N120\n");
    ASSERT_TRUE(rig.Acquire());
    rig.Open();
    ASSERT_FALSE(rig.ui.IsChecked(IDQ_LOCK_WHITE_BALANCE));
    rig.ui.Click(IDQ_LOCK_WHITE_BALANCE);  // lock
    // The first click only locks: the call carries no image, there is nothing to wait for, and the
    // gains become adjustable.
    EXPECT_GE(FindCall(CallLog(), "CalcWhiteBalance null 0"), 0);
    EXPECT_TRUE(rig.clock.m_Pauses.empty());
    for (int id : {IDQ_RED_GAIN, IDQ_GREEN_GAIN, IDQ_BLUE_GAIN}) EXPECT_TRUE(rig.ui.IsEnabled(id)) << id;

    // The log restarts here, so the positions of the balance, the pause and the reads below all
    // belong to the second click.
    ClearCallLog();
    rig.ui.Click(IDQ_LOCK_WHITE_BALANCE);  // balance and unlock
    const std::vector<std::string> log = CallLog();
    const int balance = FindCall(log, "CalcWhiteBalance raw 0");
    ASSERT_GE(balance, 0) << Lines(log);
    ASSERT_EQ(rig.clock.m_Pauses.size(), 1u);
    // Shorter than the 300 ms that the fill waits for product 30084. The locking click left no
    // pause, so this one belongs to the unlock.
    EXPECT_EQ(rig.clock.m_Pauses[0].first, 200u);
    const int pausedAt = static_cast<int>(rig.clock.m_Pauses[0].second);
    EXPECT_GT(pausedAt, balance);
    // As in the fill, the first read after the balance must not come before the pause.
    EXPECT_GE(FindCall(log, "GetChannelGain", balance), pausedAt) << "no gains after the pause\n" << Lines(log);
    EXPECT_EQ(rig.ui.Text(IDQ_WB_RESULT), "wb succeed!");
    // Unlocking closes the gains again, the state this product had when the dialog was opened.
    for (int id : {IDQ_RED_GAIN, IDQ_GREEN_GAIN, IDQ_BLUE_GAIN}) EXPECT_FALSE(rig.ui.IsEnabled(id)) << id;
}

TEST(PinDialogCommands, DefaultBalancesSetsTheRecordAndFillsAgain) {
    struct Case {
        const char* model;
        bool balances;
        int target;
        int contrast;
        int saturation;
        int gamma;
    };
    // PVM500 appears twice to show that a failed balance changes nothing but the gains and the
    // result text: the other defaults are the same.
    const Case cases[] = {
        {"PVM500", true, 110, 128, 100, 100},
        {"PVM500", false, 110, 128, 100, 100},
        {"KELDA-N120", true, 9, 8, 28, 28},
        {"KELDA-N130", true, 9, 8, 8, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.balances ? "" : " failing"));
        PinRig rig(std::string("model = ") + c.model + "\n");
        ASSERT_TRUE(rig.Acquire());
        rig.record.m_AutoExposure = 0;
        rig.record.m_Speed = 0;
        rig.record.m_Gain = 99;
        rig.record.m_Target = 50;
        rig.Open();
        // Put in after opening, so neither the fill nor the first paint can replace them before
        // the click. They tell apart gains that were kept from gains that were read.
        rig.record.m_RGain = 11;
        rig.record.m_GGain = 12;
        rig.record.m_BGain = 13;
        // Set after opening as well, so it is the balance of the "Default" click that fails.
        if (!c.balances) QuillonSim_SetFault("CalcWhiteBalance", 5, 0, -1);
        ClearCallLog();
        rig.ui.Click(IDQ_DEFAULT);

        const std::vector<std::string> log = CallLog();
        const std::string target = std::to_string(c.target);
        const int balance = FindCall(log, "CalcWhiteBalance raw 0");
        ASSERT_GE(balance, 0) << Lines(log);
        int at = balance;
        std::vector<std::string> order = {"DeviceProduct", "SetAETarget " + target, "SetAutoExposure 1",
                                          "GetAETargetRange"};
        // Only a successful balance is followed by a read of the gains, and that read comes before
        // the product is asked for. After a failure the sequence starts at DeviceProduct.
        if (c.balances) order.insert(order.begin(), "GetChannelGain");
        for (const std::string& call : order) {
            const int next = FindCall(log, call, at + 1);
            EXPECT_GT(next, at) << call << "\n" << Lines(log);
            // A call that is missing leaves `at` alone, so the remaining calls are still checked
            // from the last one found.
            if (next > at) at = next;
        }
        EXPECT_EQ(rig.ui.Text(IDQ_WB_RESULT), c.balances ? "wb succeed!" : "wb fail!");

        const CameraConfig& r = rig.record;
        EXPECT_EQ(r.m_AutoExposure, 1);
        EXPECT_EQ(r.m_Target, c.target);
        EXPECT_EQ(r.m_Gain, 30);
        EXPECT_EQ(r.m_Contrast, c.contrast);
        EXPECT_EQ(r.m_Saturation, c.saturation);
        EXPECT_EQ(r.m_Gamma, c.gamma);
        // Speed was 0 before the click, so this too was written by "Default".
        EXPECT_EQ(r.m_Speed, 1);
        if (c.balances) {
            // The simulated lamp's gains have reached the record: red 53, green 64, blue 80. When
            // the balance fails, the record keeps 11, 12 and 13.
            EXPECT_EQ(r.m_RGain, 53);
            EXPECT_EQ(r.m_GGain, 64);
            EXPECT_EQ(r.m_BGain, 80);
        } else {
            EXPECT_EQ(r.m_RGain, 11);
            EXPECT_EQ(r.m_GGain, 12);
            EXPECT_EQ(r.m_BGain, 13);
        }
        // The fill that follows shows the new record and applies it through the sliders.
        EXPECT_TRUE(rig.ui.IsChecked(IDQ_AE_ENABLE));
        EXPECT_EQ(rig.ui.GetPos(IDQ_TARGET), c.target);
        EXPECT_EQ(rig.ui.GetPos(IDQ_GAIN), 30);
        EXPECT_EQ(Setting("AETarget"), c.target);
        EXPECT_EQ(Setting("AutoExposure"), 1);
        // "Default" reads the gains without waiting, unlike the unlock click. None of these models
        // is product 30084, so the fill that follows adds no pause either.
        EXPECT_TRUE(rig.clock.m_Pauses.empty());
    }
}

}  // namespace

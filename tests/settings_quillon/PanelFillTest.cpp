// Filling the legacy settings panel from the page's record and the camera: model
// classes, features a camera lacks, white-balance products, teams, exposure positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelRig.h"
#include "settings_quillon/SettingsIds.h"
#include "support/ModuleFiles.h"

namespace {

struct Check {
    int id;
    bool checked;
};
struct Enabled {
    int id;
    bool enabled;
};
struct Shown {
    int id;
    bool shown;
};

// One way of opening the panel: the camera's description and the stored state going in, and the
// controls and calls expected afterwards. A list left empty checks nothing, so a row names only
// what it is about.
struct FillCase {
    const char* name = "";
    std::string lines;
    int speed = 1;            // the record's m_Speed
    int autoExposure = 1;     // the record's m_AutoExposure
    std::string ini;          // DshowConfig.ini before opening
    bool monoOn = false;      // the camera's monochrome before opening
    std::vector<Check> checks;
    std::vector<Enabled> enabled;
    std::vector<Shown> shown;
    std::vector<std::string> calls;   // in the fill's log, in this order
    std::vector<std::string> absent;  // nowhere in the fill's log
};

// The controls that depend on the camera's monochrome switch. Without it all of them are disabled;
// with it all are enabled except the lock box, which also needs a product that can lock.
const int kColour[] = {IDQ_WHITE_BALANCE, IDQ_RED_GAIN,      IDQ_GREEN_GAIN,    IDQ_BLUE_GAIN,
                       IDQ_SATURATION,    IDQ_MONO,          IDQ_COLOR_GROUP,   IDQ_RED_CAPTION,
                       IDQ_GREEN_CAPTION, IDQ_BLUE_CAPTION,  IDQ_SATURATION_CAPTION, IDQ_LOCK_WHITE_BALANCE};

// Sets the fields that most rows need, and the caller adds its expectations. The name is stored as
// a pointer, so pass a string literal or other text that outlives the case.
FillCase Case(const char* name, const std::string& lines, int speed = 1, int autoExposure = 1) {
    FillCase c;
    c.name = name;
    c.lines = lines;
    c.speed = speed;
    c.autoExposure = autoExposure;
    return c;
}

FillCase SpeedCase(const char* name, const std::string& lines, int speed, bool normal) {
    FillCase c = Case(name, lines, speed);
    // Both buttons are checked, so a fill that selects neither or both fails as well.
    c.checks = {{IDQ_SPEED_NORMAL, normal}, {IDQ_SPEED_HIGH, !normal}};
    return c;
}

// The number in m_Speed has no meaning without the model class: 2 is High in the 1000 class,
// Normal in the 500 class and High again for other models. The class comes from the model or name,
// and two more dotted parts after a 500-class name take the camera out of that class.
std::vector<FillCase> Cases() {
    std::vector<FillCase> cases;
    // Frame speed by class: the record keeps the radio, read per class.
    cases.push_back(SpeedCase("1000-class, speed 2 is High", "model = PVM1000\n", 2, false));
    cases.push_back(SpeedCase("1000-class, speed 3 is Normal", "model = KELDA-N1000\n", 3, true));
    cases.push_back(SpeedCase("500-class, speed 2 is Normal", "model = PVM500\n", 2, true));
    cases.push_back(SpeedCase("500-class, speed 1 is High", "model = KELDA-N500\n", 1, false));
    cases.push_back(SpeedCase("two more dotted parts on a 500-class name: other, speed 2 is High",
                              "name = PVM500.X.0A1B\n", 2, false));
    cases.push_back(SpeedCase("two more dotted parts on a 500-class name: other, speed 1 is Normal",
                              "name = PVM500.X.0A1B\n", 1, true));
    cases.push_back(SpeedCase("other, speed 0 is High", "model = VividarII.500\n", 0, false));
    {
        // At resolution 0 this class has only its normal speed, so the fill sets pixel clock 1
        // itself, after reading the resolution and before the flip.
        FillCase c = SpeedCase("300-class at resolution 0: clock 1, High disabled", "model = PVM300\n", 1, true);
        c.enabled = {{IDQ_SPEED_HIGH, false}};
        c.calls = {"GetResolution", "SetPixelclock 1", "GetFlip"};
        cases.push_back(c);
    }
    {
        FillCase c = SpeedCase("300-class above resolution 0: High enabled, clock untouched",
                               "model = KELDA-N300\nresolution = 1\n", 0, false);
        c.enabled = {{IDQ_SPEED_HIGH, true}};
        c.calls = {"GetResolution", "GetFlip"};
        // Without this line a stray clock change between the two listed calls would go unnoticed.
        c.absent = {"SetPixelclock 1"};
        cases.push_back(c);
    }
    // Features present and absent.
    {
        FillCase c = Case("black level present", "model = PVM500\n");
        // The slider, its caption and its value have to appear or vanish together; a feature the
        // camera lacks is hidden here, while the colour controls are only disabled.
        c.shown = {{IDQ_BLACK_LEVEL, true}, {IDQ_BLACK_LEVEL_CAPTION, true}, {IDQ_BLACK_LEVEL_VALUE, true}};
        cases.push_back(c);
    }
    {
        FillCase c = Case("no black level", "model = PVM120\n");
        c.shown = {{IDQ_BLACK_LEVEL, false}, {IDQ_BLACK_LEVEL_CAPTION, false}, {IDQ_BLACK_LEVEL_VALUE, false}};
        cases.push_back(c);
    }
    {
        // Without a monochrome switch the fill stops before the white balance.
        FillCase c = Case("no monochrome switch", "model = Fleetscan\n");
        for (int id : kColour) c.enabled.push_back({id, false});
        c.enabled.push_back({IDQ_RESTART, false});  // no resume either
        c.absent = {"GetChannelGainRange", "GetSaturationRange", "DeviceProduct", "GetWhiteBalanceState"};
        cases.push_back(c);
    }
    {
        // This product can't lock, so its box is disabled, yet it is still checked, because the
        // box follows the camera's state and not the feature.
        FillCase c = Case("monochrome switch, no lock", "model = PVM500\n");
        for (int id : kColour) c.enabled.push_back({id, id != IDQ_LOCK_WHITE_BALANCE});
        c.enabled.push_back({IDQ_RESTART, true});     // resumes, although auto exposure is on
        c.checks = {{IDQ_LOCK_WHITE_BALANCE, true}};  // state 0: not balancing
        c.calls = {"GetMonochrome", "GetChannelGainRange", "GetSaturationRange", "DeviceProduct",
                   "GetWhiteBalanceState"};
        cases.push_back(c);
    }
    {
        FillCase c = Case("mono on", "model = PVM500\n");
        c.monoOn = true;
        c.checks = {{IDQ_MONO, true}};
        cases.push_back(c);
    }
    const char* const lockCameras[][2] = {{"white-balance lock 10497, balancing", "model = KELDA-N120\n"},
                                          {"white-balance lock 10753, balancing", "model = KELDA-N131\n"}};
    // While a locking camera balances by itself, the manual button and the gain sliders are
    // disabled and only the lock box can be used.
    for (const auto& camera : lockCameras) {
        FillCase c = Case(camera[0], camera[1]);
        c.enabled = {{IDQ_LOCK_WHITE_BALANCE, true}, {IDQ_WHITE_BALANCE, false}, {IDQ_RED_GAIN, false},
                     {IDQ_GREEN_GAIN, false}, {IDQ_BLUE_GAIN, false}};
        c.checks = {{IDQ_LOCK_WHITE_BALANCE, false}};
        cases.push_back(c);
    }
    {
        FillCase c = Case("small sensor without lock", "model = KELDA-N130\n");
        c.enabled = {{IDQ_LOCK_WHITE_BALANCE, false}, {IDQ_WHITE_BALANCE, true}, {IDQ_RED_GAIN, true}};
        cases.push_back(c);
    }
    // Teams: the radio of the stored index, and "AE Enable" and the speed set again.
    static const char* const teamNames[] = {"team -1", "team 0", "team 1", "team 2", "team 3"};
    // The stored index picks the radio button: 0 is A and 3 is D. With -1 no i equals team, so all
    // four must stay clear. The names start at -1, hence the + 1.
    for (int team = -1; team <= 3; ++team) {
        FillCase c = Case(teamNames[team + 1], "model = PVM500\n", 2);
        c.ini = "[PVM500_p]\nindex=" + std::to_string(team) + "\n";
        const int radios[] = {IDQ_TEAM_A, IDQ_TEAM_B, IDQ_TEAM_C, IDQ_TEAM_D};
        for (int i = 0; i < 4; ++i) c.checks.push_back({radios[i], i == team});
        c.checks.push_back({IDQ_AE_ENABLE, true});
        // Speed 2 is Normal on this 500-class camera.
        c.checks.push_back({IDQ_SPEED_NORMAL, true});
        cases.push_back(c);
    }
    {
        FillCase c = Case("auto exposure off", "model = PVM500\n", 2, 0);
        c.checks = {{IDQ_AE_ENABLE, false}};
        c.enabled = {{IDQ_TARGET, false}, {IDQ_TARGET_VALUE, false}, {IDQ_EXPOSURE, true}, {IDQ_RESTART, true}};
        cases.push_back(c);
    }
    {
        FillCase c = Case("auto exposure on", "model = PVM500\n", 2, 1);
        c.checks = {{IDQ_AE_ENABLE, true}};
        c.enabled = {{IDQ_TARGET, true}, {IDQ_TARGET_VALUE, true}, {IDQ_EXPOSURE, false}};
        cases.push_back(c);
    }
    static const char* const flipNames[] = {"flip 0", "flip 1", "flip 2", "flip 3"};
    // Bit 0 is the horizontal flip and bit 1 the vertical one, so 2 checks only V Flip and 3
    // checks both.
    for (int flip = 0; flip <= 3; ++flip) {
        FillCase c = Case(flipNames[flip], "model = PVM500\nflip = " + std::to_string(flip) + "\n");
        c.checks = {{IDQ_HFLIP, (flip & 1) != 0}, {IDQ_VFLIP, (flip & 2) != 0}};
        cases.push_back(c);
    }
    return cases;
}

TEST(PanelFill, FollowsTheRecordAndTheCamera) {
    for (const FillCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        PanelRig rig(c.lines);
        // The ini file, the camera and the record must all be ready before Open, since the fill
        // takes its values from them.
        if (!c.ini.empty()) support::WriteIni(c.ini);
        if (c.monoOn) rig.device.SetMonochrome(1);
        rig.page.m_Config.m_Speed = c.speed;
        rig.page.m_Config.m_AutoExposure = c.autoExposure;
        rig.Open();
        const std::vector<std::string> log = CallLog();
        for (const Check& k : c.checks) EXPECT_EQ(rig.ui.IsChecked(k.id), k.checked) << "control " << k.id;
        for (const Enabled& e : c.enabled) EXPECT_EQ(rig.ui.IsEnabled(e.id), e.enabled) << "control " << e.id;
        for (const Shown& s : c.shown) EXPECT_EQ(rig.ui.IsShown(s.id), s.shown) << "control " << s.id;
        int at = 0;
        for (const std::string& call : c.calls) {
            const int found = FindCall(log, call, at);
            EXPECT_GE(found, 0) << call;
            // After a miss the search goes on from the last hit, so one missing call doesn't hide
            // whether the later ones are there.
            if (found >= 0) at = found;
        }
        for (const std::string& call : c.absent) EXPECT_EQ(FindCall(log, call), -1) << call;
    }
}

TEST(PanelFill, SlidersTakeTheRecordInsideTheCamerasRanges) {
    PanelRig rig("model = PVM500\n");
    // A reference to the page's own record, so the values below are the ones that the panel opens
    // with.
    CameraConfig& r = rig.page.m_Config;
    r.m_Target = 120;
    r.m_Gain = 77;
    r.m_Gamma = 150;
    r.m_Contrast = 60;
    r.m_BlackLevel = 12;
    r.m_RGain = 70;
    r.m_GGain = 64;
    r.m_BGain = 90;
    // The range ends at 255, so the slider is expected to stop there.
    r.m_Saturation = 300;  // above the camera's maximum
    rig.Open();
    struct Want {
        int id, minimum, maximum, position;
    };
    const Want want[] = {
        {IDQ_TARGET, 16, 220, 120},     {IDQ_GAIN, 0, 255, 77},      {IDQ_GAMMA, 10, 300, 150},
        {IDQ_CONTRAST, 0, 255, 60},     {IDQ_BLACK_LEVEL, 0, 255, 12}, {IDQ_RED_GAIN, 0, 255, 70},
        {IDQ_GREEN_GAIN, 0, 255, 64},   {IDQ_BLUE_GAIN, 0, 255, 90}, {IDQ_SATURATION, 0, 255, 255},
    };
    for (const Want& w : want) {
        EXPECT_EQ(rig.ui.GetRangeMin(w.id), w.minimum) << w.id;
        EXPECT_EQ(rig.ui.GetRangeMax(w.id), w.maximum) << w.id;
        EXPECT_EQ(rig.ui.GetPos(w.id), w.position) << w.id;
    }
    // One query for the three channel gains.
    EXPECT_EQ(CallsTo("GetChannelGainRange").size(), 1u);
}

// The slider counts steps above the minimum, and a whole number of steps must stay
// whole although the camera's minimum and step come as floats (0.1 is 0.100000001).
TEST(PanelFill, ExposurePositionsKeepWholeSteps) {
    // The maximum is (max - min) / step and the position (start - min) / step: with 0.1, 2000, 0.1
    // and 40 these are 19999 and 399. A start of 40.05 gives 399.5 and so 400.
    struct Case {
        const char* exposure;  // the camera's "min max step start"
        int maximum;
        int position;
    };
    // Float errors go both ways. With 0.05, 0.05 and 0.3 the quotient comes out as about
    // 5.00000015, which plain rounding up would turn into 6. With 0.1 and 2000 it is about
    // 19998.9997, which cutting off would turn into 19998.
    const Case cases[] = {
        {"0.1 2000 0.1 40", 19999, 399},
        {"0.1 2000 0.1 20", 19999, 199},
        {"0.1 2000 0.1 40.05", 19999, 400},  // part of a step rounds up
        {"0.1 2000 0.1 0.1", 19999, 0},
        {"0.1 2000 0.1 2000", 19999, 19999},
        {"0.05 1000 0.05 0.3", 19999, 5},
        {"1 60000 1 1234", 59999, 1233},
        {"0.02 100 0.02 33.34", 4999, 1666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exposure);
        PanelRig rig(std::string("exposure = ") + c.exposure + "\n");
        rig.Open();
        EXPECT_EQ(rig.ui.GetRangeMin(IDQ_EXPOSURE), 0);
        EXPECT_EQ(rig.ui.GetRangeMax(IDQ_EXPOSURE), c.maximum);
        EXPECT_EQ(rig.ui.GetPos(IDQ_EXPOSURE), c.position);
    }
}

// Opening and painting applies the shown values to the camera, the labels follow,
// and the exposure edits show the slider's exposure in whole milliseconds.
TEST(PanelFill, FirstPaintAppliesTheShownValues) {
    PanelRig rig("model = PVM500\n");
    rig.page.m_Config.m_Target = 120;
    rig.page.m_Config.m_Gain = 100;
    rig.page.m_Config.m_Gamma = 150;
    rig.Open();
    ClearCallLog();
    // Opening only fills the controls; it takes the first paint to write the labels and edits and
    // to send the values.
    rig.ui.Paint();
    EXPECT_EQ(Setting("AETarget"), 120);
    EXPECT_EQ(Setting("Analoggain"), 100);
    EXPECT_EQ(Setting("Gamma"), 150);
    EXPECT_EQ(rig.ui.Text(IDQ_TARGET_VALUE), "120");
    EXPECT_EQ(rig.ui.Text(IDQ_GAIN_VALUE), "9.51");
    EXPECT_EQ(rig.ui.Text(IDQ_GAMMA_VALUE), "1.50");
    EXPECT_EQ(rig.ui.Text(IDQ_EXPOSURE_MIN), "0");
    EXPECT_EQ(rig.ui.Text(IDQ_EXPOSURE_SEC), "0");
    EXPECT_EQ(rig.ui.Text(IDQ_EXPOSURE_MS), "40");
    // The camera starts at 40, which is position 399, and painting sends that slider's time: 0.1 +
    // 400 * 0.1, less a tiny amount, so about 40.1. The edits still show whole milliseconds, 40.
    EXPECT_NEAR(Setting("Exposure"), 40.1, 1e-4);
}

// Changes some controls by hand and leaves others as the fill set them, then reads all of them
// back into a separate record.
TEST(PanelRecord, GetFromDlgReadsThePanel) {
    PanelRig rig("model = PVM500\n");
    support::WriteIni("[PVM500_p]\nindex=2\n");
    rig.page.m_Config.m_AutoExposure = 0;
    rig.page.m_Config.m_Speed = 1;  // "High" on a 500-class camera
    rig.OpenAndPaint();
    rig.ui.Click(IDQ_MONO);
    rig.ui.Click(IDQ_HFLIP);
    rig.ui.Drag(IDQ_GAMMA, 123);
    CameraConfig out;
    // Cleared first, so the 1 expected below can only come from the panel.
    out.m_Mono = 0;
    rig.page.Panel()->GetFromDlg(out);
    EXPECT_EQ(out.m_AutoExposure, 0);
    EXPECT_EQ(out.m_Gamma, 123);
    // The result is the chosen button, not the number the record came with: High reads back as 0,
    // although the 500 class opened with 1 for it.
    EXPECT_EQ(out.m_Speed, 0);
    EXPECT_EQ(out.m_HFlip, 1);
    EXPECT_EQ(out.m_VFlip, 0);
    EXPECT_EQ(out.m_Mono, 1);
    // No team button was clicked; the 2 comes from the ini file by way of the radio button C.
    EXPECT_EQ(out.m_Team, 2);
    // Whole milliseconds as in the edits, not the 40.1 that the camera was given.
    EXPECT_EQ(out.m_Exposure, 40);
    EXPECT_EQ(out.m_RGain, rig.ui.GetPos(IDQ_RED_GAIN));
    EXPECT_EQ(out.m_BGain, rig.ui.GetPos(IDQ_BLUE_GAIN));
}

}  // namespace

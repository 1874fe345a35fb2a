// Vantorel.dll's settings page and its pin's "Camera setting" dialog as a host meets them:
// real windows from the deliverable's templates in Wine's property frame and graph, moved
// the way a user moves them, checked at the simulated legacy camera, in the settings file
// and in the record the pin holds.
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include "GraphSupport.h"
#include "ShellSupport.h"
#include "filter/engine/CameraConfig.h"
#include "filter/com/ClassIds.h"
#include "filter/engine/IConfigure.h"
#include "filter/sharpen/UnsharpMask.h"
#include "quillon/quillon_sim.h"
#include "settings_quillon/SettingsIds.h"

namespace {

// A 500-class camera ("PVM500.0A1B2C", product 20500, the catalogue's ranges) with small
// frames, so that streaming and sharpening stay cheap under Wine. Gamma and contrast start
// off their factory defaults, which the pin's dialog applies.
constexpr const char* kCamera =
    "cameras = 1\n"
    "[camera]\n"
    "model = PVM500\n"
    "resolutions = 640X480, 320X240\n"
    "resolution = 0\n"
    "frame_rate = 15\n"
    "gamma = 10 300 100 150\n"
    "contrast = 0 255 128 200\n";
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr long kFrameBytes = kWidth * kHeight * 3;

// Settings with no saved team, and "SetRes" off so no "Setting" dialog comes up during
// format queries.
constexpr const char* kNoTeam = "[p]\r\nSetRes=0\r\n";

// Team C saved for this model and remembered as the last one used: the page's record
// loads it into the camera before the panel is filled.
constexpr const char* kTeamCSaved =
    "[p]\r\nSetRes=0\r\n"
    "[PVM500_p]\r\nindex=2\r\n"
    "[PVM500_2]\r\n"
    "ae=0\r\ntarget=150\r\nexp=1234.50\r\ngain=100\r\ngamma=180\r\ncontrast=60\r\nframe=1\r\nflip=1\r\n"
    "bl=12\r\nff=1\r\nr=70\r\ng=64\r\nb=90\r\nmono=0\r\nsaturation=140\r\n";

// A fresh camera and the given settings, before any filter of the test exists.
void Prepare(const char* settings) {
    QuillonSim_SetFault(nullptr, 0, 0, 0);
    ASSERT_EQ(QuillonSim_Reset(kCamera), 1);
    WriteUserSettings(settings);
}

double Setting(const char* name) { return QuillonSim_ReadSetting(name); }

bool Near(double a, double b) { return std::abs(a - b) < 1e-3; }

std::string Ini() { return support::SettingsIniPath(); }

int IniInt(const char* section, const char* key) {
    return static_cast<int>(GetPrivateProfileIntA(section, key, -100, Ini().c_str()));
}

TEST(VantorelPageInFrame, ShowsTheSavedTeamsValuesAndIsNotDirtyAfterOpening) {
    Prepare(kTeamCSaved);
    ComPtr<IBaseFilter> filter = CreateFilter();
    ASSERT_TRUE(filter);
    PropertyFrame frame(filter.Get(), L"Camera");
    HWND root = frame.Window();
    ASSERT_NE(root, nullptr);
    auto control = [root](int id) { return FindControl(root, id); };
    ASSERT_NE(control(IDQ_GAIN), nullptr) << "the settings page shows no panel";

    EXPECT_EQ(SliderPosition(control(IDQ_GAIN)), 100);
    EXPECT_EQ(SliderPosition(control(IDQ_TARGET)), 150);
    EXPECT_EQ(SliderPosition(control(IDQ_GAMMA)), 180);
    EXPECT_EQ(SliderPosition(control(IDQ_CONTRAST)), 60);
    EXPECT_EQ(SliderPosition(control(IDQ_BLACK_LEVEL)), 12);
    EXPECT_EQ(SliderPosition(control(IDQ_RED_GAIN)), 70);
    EXPECT_EQ(SliderPosition(control(IDQ_BLUE_GAIN)), 90);
    EXPECT_EQ(SliderPosition(control(IDQ_SATURATION)), 140);
    // (1234.5 - 0.1) / 0.1 whole steps of 0.1 ms.
    EXPECT_EQ(SliderPosition(control(IDQ_EXPOSURE)), 12344);
    // The value labels come from the sliders' first paint (gain: 6 + 0.0351 dB per step);
    // the edit boxes from the exposure slider's, in whole milliseconds.
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_GAIN_VALUE)) == "9.51"; }))
        << TextOf(control(IDQ_GAIN_VALUE));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_GAMMA_VALUE)) == "1.80"; }));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_BLUE_VALUE)) == "1.41"; }));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_TARGET_VALUE)) == "150"; }));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_EXPOSURE_MS)) == "234"; }));
    EXPECT_EQ(TextOf(control(IDQ_EXPOSURE_SEC)), "1");
    EXPECT_EQ(TextOf(control(IDQ_EXPOSURE_MIN)), "0");

    // Check marks: the team radio of the saved team, and those the team radio's range
    // clears (auto exposure, frame speed) set again after it.
    EXPECT_TRUE(IsChecked(control(IDQ_TEAM_C)));
    EXPECT_FALSE(IsChecked(control(IDQ_TEAM_A)));
    EXPECT_FALSE(IsChecked(control(IDQ_AE_ENABLE)));
    EXPECT_TRUE(IsChecked(control(IDQ_SPEED_HIGH)));  // pixel clock 1 on a 500-class camera
    EXPECT_FALSE(IsChecked(control(IDQ_SPEED_NORMAL)));
    EXPECT_TRUE(IsChecked(control(IDQ_HFLIP)));
    EXPECT_FALSE(IsChecked(control(IDQ_VFLIP)));
    EXPECT_TRUE(IsChecked(control(IDQ_FLAT_FIELD)));
    EXPECT_TRUE(IsWindowEnabled(control(IDQ_EXPOSURE)));
    EXPECT_FALSE(IsWindowEnabled(control(IDQ_TARGET)));
    ScreenshotIfWanted(root, "vantorel-settings-page.bmp");
    EXPECT_EQ(frame.Close(IDCANCEL), S_OK);

    // Filling the panel paints sliders and writes the exposure boxes, which answer with
    // EN_UPDATE and EN_CHANGE; none of that is the user's, and no repaint after the grace
    // is either.
    filter.Reset();
    Prepare(kTeamCSaved);
    filter = CreateFilter();
    ASSERT_TRUE(filter);
    SitedPage page(CLSID_CameraSettingsPage, filter.Get());
    ASSERT_TRUE(page);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(page.Control(IDQ_EXPOSURE_MS)) == "234"; }));
    PumpFor(1500);
    EXPECT_EQ(page.site.dirty, 0);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);
}

TEST(VantorelPageInFrame, MovedControlsReachTheCamera) {
    Prepare(kNoTeam);
    ComPtr<IBaseFilter> filter = CreateFilter();
    ASSERT_TRUE(filter);
    PropertyFrame frame(filter.Get(), L"Camera");
    HWND root = frame.Window();
    ASSERT_NE(root, nullptr);
    auto control = [root](int id) { return FindControl(root, id); };
    ASSERT_NE(control(IDQ_GAIN), nullptr) << "the settings page shows no panel";
    // Without a saved team the record switches auto exposure on.
    ASSERT_TRUE(IsChecked(control(IDQ_AE_ENABLE)));
    ASSERT_EQ(Setting("Flip"), 0);

    struct Case {
        const char* name;
        std::function<void()> act;
        const char* setting;
        double want;
        // A value the camera may hold instead: the slider the typed exposure moved applies
        // its own position (the top of its step) at its next notification, paint included,
        // which a busy machine may deliver before the check.
        double orFromSlider = -1;
    };
    const Case cases[] = {
        {"gain slider", [&] { MoveSlider(control(IDQ_GAIN), 200); }, "Analoggain", 200},
        {"gamma slider", [&] { MoveSlider(control(IDQ_GAMMA), 250); }, "Gamma", 250},
        {"contrast slider", [&] { MoveSlider(control(IDQ_CONTRAST), 40); }, "Contrast", 40},
        {"black level slider", [&] { MoveSlider(control(IDQ_BLACK_LEVEL), 20); }, "Blacklevel", 20},
        {"red gain slider", [&] { MoveSlider(control(IDQ_RED_GAIN), 96); }, "ChannelGainR", 96},
        {"green gain slider", [&] { MoveSlider(control(IDQ_GREEN_GAIN), 50); }, "ChannelGainG", 50},
        {"blue gain slider", [&] { MoveSlider(control(IDQ_BLUE_GAIN), 30); }, "ChannelGainB", 30},
        {"saturation slider", [&] { MoveSlider(control(IDQ_SATURATION), 150); }, "Saturation", 150},
        {"target slider", [&] { MoveSlider(control(IDQ_TARGET), 90); }, "AETarget", 90},
        {"H Flip box", [&] { Click(control(IDQ_HFLIP)); }, "Flip", 1},
        {"V Flip box", [&] { Click(control(IDQ_VFLIP)); }, "Flip", 3},
        {"Mono box", [&] { Click(control(IDQ_MONO)); }, "Monochrome", 1},
        {"Flat Field box", [&] { Click(control(IDQ_FLAT_FIELD)); }, "FlatfieldState", 1},
        {"High radio", [&] { Click(control(IDQ_SPEED_HIGH)); }, "Pixelclock", 1},
        {"Normal radio", [&] { Click(control(IDQ_SPEED_NORMAL)); }, "Pixelclock", 2},
        {"AE Enable box off", [&] { Click(control(IDQ_AE_ENABLE)); }, "AutoExposure", 0},
        // 0.1 ms + 99 steps + just under one more: the slider's value is the top of its step.
        {"exposure slider", [&] { MoveSlider(control(IDQ_EXPOSURE), 99); }, "Exposure", 10.1},
        {"typed exposure and Set",
         [&] {
             Type(control(IDQ_EXPOSURE_MIN), "0");
             Type(control(IDQ_EXPOSURE_SEC), "1");
             Type(control(IDQ_EXPOSURE_MS), "25");
             Click(control(IDQ_EXPOSURE_SET));
         },
         "Exposure", 1025, 1025.1},
        {"AE Enable box on", [&] { Click(control(IDQ_AE_ENABLE)); }, "AutoExposure", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_TRUE(WaitUntil([&] {
            const double held = Setting(c.setting);
            return Near(held, c.want) || Near(held, c.orFromSlider);
        }))
            << c.setting << " holds " << Setting(c.setting);
    }
    // Labels follow their sliders; the typed exposure moved its slider.
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_GAIN_VALUE)) == "13.02"; }))
        << TextOf(control(IDQ_GAIN_VALUE));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_RED_VALUE)) == "1.50"; }));
    EXPECT_EQ(SliderPosition(control(IDQ_EXPOSURE)), 10249);

    // The calculations need acquisition, which nothing runs while the page alone is open.
    Click(control(IDQ_WHITE_BALANCE));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_WB_RESULT)) == "wb fail!"; }));
    Click(control(IDQ_FLAT_FIELD_CALC));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_FLAT_FIELD_RESULT)) == "fail!"; }));
    EXPECT_EQ(frame.Close(IDOK), S_OK);
}

CameraConfig PinRecord(IBaseFilter* filter) {
    CameraConfig record;
    ComPtr<IConfigure> configure;
    ComPtr<IPin> pin = CapturePin(filter);
    EXPECT_TRUE(pin);
    if (pin && pin->QueryInterface(IID_IConfigure, configure.ReleaseAndGetVoidAddress()) == S_OK) {
        EXPECT_EQ(configure->GetConfig(&record), S_OK);
    }
    return record;
}

TEST(VantorelPageApply, SavesTheSelectedTeamAndHandsTheRecordToThePin) {
    struct Case {
        const char* name;
        std::vector<int> clicks;
        bool deactivateFirst;  // a frame may apply a page it has already left
        int team;
    };
    const Case cases[] = {
        // Apply acts only on a dirty page, and the sliders moved within the grace after
        // activation leave it clean: a box makes it dirty.
        {"no team radio checked", {IDQ_HFLIP}, false, 0},
        {"B", {IDQ_TEAM_B}, false, 1},
        {"D after C", {IDQ_TEAM_C, IDQ_TEAM_D}, false, 3},
        {"C, then the page left", {IDQ_TEAM_C}, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(kNoTeam);
        ComPtr<IBaseFilter> filter = CreateFilter();
        ASSERT_TRUE(filter);
        SitedPage page(CLSID_CameraSettingsPage, filter.Get());
        ASSERT_TRUE(page);
        ASSERT_NE(page.Control(IDQ_GAIN), nullptr) << "the settings page shows no panel";
        for (int id : {IDQ_TEAM_A, IDQ_TEAM_B, IDQ_TEAM_C, IDQ_TEAM_D}) EXPECT_FALSE(IsChecked(page.Control(id))) << id;
        MoveSlider(page.Control(IDQ_GAIN), 123);
        MoveSlider(page.Control(IDQ_GAMMA), 77);
        ASSERT_TRUE(WaitUntil([] { return Near(Setting("Gamma"), 77); }));
        for (int id : c.clicks) Click(page.Control(id));
        // Every command marks the page dirty at once, without the paint grace of sliders.
        EXPECT_GT(page.site.dirty, 0);
        if (c.deactivateFirst) {
            EXPECT_EQ(page.Deactivate(), S_OK);
            EXPECT_EQ(page.Control(IDQ_GAIN), nullptr);  // the panel is gone
        }

        EXPECT_EQ(page->Apply(), S_OK);
        EXPECT_EQ(page->IsPageDirty(), S_FALSE);
        EXPECT_EQ(IniInt("PVM500_p", "index"), c.team);
        for (int other = 0; other < 4; ++other) {
            const std::string section = "PVM500_" + std::to_string(other);
            if (other == c.team)
                EXPECT_NE(IniInt(section.c_str(), "gain"), -100) << "team " << other << " not saved";
            else
                EXPECT_EQ(IniInt(section.c_str(), "gain"), -100) << "team " << other << " saved too";
        }
        const CameraConfig record = PinRecord(filter.Get());
        EXPECT_EQ(record.m_Team, c.team);
        // Leaving the page hands the pin the record it opened with, and the pin's format
        // query that follows puts the camera back to its start-up settings while no team
        // is saved: what the panel set is gone before such an Apply saves.
        if (c.deactivateFirst) continue;

        // The team holds what the panel set; the record the page handed on is in the
        // pin's file, and the pin answers with the team it now loads.
        const std::string team = "PVM500_" + std::to_string(c.team);
        EXPECT_EQ(IniInt(team.c_str(), "gain"), 123);
        EXPECT_EQ(IniInt(team.c_str(), "gamma"), 77);
        CameraConfig saved;
        ASSERT_EQ(saved.LoadFile(nullptr), 1) << "Apply handed no record to the pin";
        EXPECT_EQ(saved.m_Gain, 123);
        EXPECT_EQ(saved.m_Gamma, 77);
        EXPECT_EQ(saved.m_Team, c.team);
        EXPECT_EQ(record.m_Gain, 123);
        EXPECT_EQ(record.m_Gamma, 77);
    }
}


// The dialog lives on the pin's dialog thread: every control is driven across threads,
// as a user's input reaches it.
TEST(VantorelPinDialog, ShownWhileStreamingAndDrivenThroughItsControls) {
    Prepare(kNoTeam);
    integration::FrameKeeper capture;
    integration::CaptureGraph graph;
    ASSERT_EQ(graph.Create(), S_OK) << "filter not found through the device enumerator";
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, nullptr)));
    ASSERT_TRUE(SUCCEEDED(graph.captureGrabber->SetCallback(&capture, 0)));
    ASSERT_EQ(graph.DropClock(), S_OK);
    integration::Watchdog watchdog("the pin dialog's stream", 120);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_FALSE(capture.Next().empty()) << "no samples";
    HWND dialog = integration::ShownPinDialog();
    ASSERT_NE(dialog, nullptr) << "no \"Camera setting\" dialog shown while streaming";
    auto control = [dialog](int id) { return GetDlgItem(dialog, id); };
    ASSERT_NE(control(IDQ_GAIN), nullptr);

    // Placed wholly on the screen, and small enough for a 1366 x 768 one.
    RECT where = {};
    GetWindowRect(dialog, &where);
    EXPECT_GE(where.left, 0);
    EXPECT_GE(where.top, 0);
    EXPECT_LE(where.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(where.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_LE(where.right - where.left, 1366);
    EXPECT_LE(where.bottom - where.top, 768);

    // Filled from the shared record with the product's gamma, contrast and saturation; no
    // team saved checks "A" here; "SetRes" off checks "Not set resolution next time".
    EXPECT_EQ(SliderPosition(control(IDQ_GAMMA)), 100);
    EXPECT_EQ(SliderPosition(control(IDQ_CONTRAST)), 128);
    EXPECT_EQ(SliderPosition(control(IDQ_SATURATION)), 100);
    EXPECT_TRUE(IsChecked(control(IDQ_TEAM_A)));
    EXPECT_TRUE(IsChecked(control(IDQ_NOT_SET_RESOLUTION)));
    // Once painted, the sliders have applied the dialog's values to the camera, which
    // started elsewhere.
    EXPECT_TRUE(WaitUntil([] { return Near(Setting("Gamma"), 100) && Near(Setting("Contrast"), 128); }))
        << Setting("Gamma") << " " << Setting("Contrast");
    ScreenshotIfWanted(dialog, "vantorel-pin-dialog.bmp");

    MoveSlider(control(IDQ_GAIN), 80);
    EXPECT_TRUE(WaitUntil([] { return Near(Setting("Analoggain"), 80); })) << Setting("Analoggain");
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_GAIN_VALUE)) == "8.81"; }))
        << TextOf(control(IDQ_GAIN_VALUE));
    Click(control(IDQ_VFLIP));
    EXPECT_TRUE(WaitUntil([] { return Near(Setting("Flip"), 2); })) << Setting("Flip");

    // A white balance on the newest raw frame, which only streaming provides: the gains
    // the camera balanced to land on the sliders.
    Click(control(IDQ_WHITE_BALANCE));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_WB_RESULT)) == "wb succeed!"; }))
        << TextOf(control(IDQ_WB_RESULT));
    EXPECT_EQ(SliderPosition(control(IDQ_RED_GAIN)), 53);
    EXPECT_EQ(SliderPosition(control(IDQ_GREEN_GAIN)), 64);
    EXPECT_EQ(SliderPosition(control(IDQ_BLUE_GAIN)), 80);

    // "Not set resolution next time" is the inverse of "SetRes" in the settings file.
    Click(control(IDQ_NOT_SET_RESOLUTION));
    EXPECT_FALSE(IsChecked(control(IDQ_NOT_SET_RESOLUTION)));
    EXPECT_EQ(IniInt("p", "SetRes"), 1);
    Click(control(IDQ_NOT_SET_RESOLUTION));
    EXPECT_EQ(IniInt("p", "SetRes"), 0);

    // A lost camera leaves its last frame in the engine and the pin delivers it again and
    // again: the same picture with and without sharpening.
    QuillonSim_RemoveCamera(0);
    capture.Next();
    const std::vector<BYTE> plain = capture.Next();
    ASSERT_EQ(static_cast<long>(plain.size()), kFrameBytes);
    ASSERT_EQ(capture.Next(), plain) << "the picture still moves after the loss";

    MoveSlider(control(IDQ_SHARPEN), 25);
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDQ_SHARPEN_VALUE)) == "2.50"; }))
        << TextOf(control(IDQ_SHARPEN_VALUE));
    EXPECT_EQ(capture.Next(), plain) << "sharpened while the switch is off";
    Click(control(IDQ_SHARPEN_ON));
    std::vector<BYTE> expected = plain;
    ASSERT_EQ(UnsharpMask(expected.data(), kWidth, kHeight, 2.5f, 2.5f, 0), 1);
    ASSERT_NE(expected, plain);
    EXPECT_TRUE(capture.Next() == expected) << "the delivered frame is not sharpened with strength 2.5";
    Click(control(IDQ_SHARPEN_ON));
    EXPECT_TRUE(capture.Next() == plain) << "still sharpened after the switch went off";

    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); })) << "the dialog outlived the stream";
}

}  // namespace

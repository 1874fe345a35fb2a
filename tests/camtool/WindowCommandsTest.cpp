// camtool preview and camtool settings as a person meets them, each in a camtool process
// of its own over the registered deliverable (TEST_DELIVERABLE) in this test's prefix,
// drawn on X: the
// preview window shows the simulated camera's moving picture and the rate in its title
// and ends the program when closed, a second preview streams again; the property frame
// comes up with the filter's or the capture pin's pages and closing it ends the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CamtoolProcess.h"
#include "GraphSupport.h"
#include "filter/dialogs/PageIds.h"
#include "settings_praxo/SettingsIds.h"
#include "settings_quillon/SettingsIds.h"

namespace {

using namespace camtool_test;

static_assert(IDC_AE_ENABLE == IDQ_AE_ENABLE, "both camera pages have the auto-exposure switch at one id");

bool IsPreviewWindow(HWND window) { return TitleOf(window).rfind(L"camtool preview", 0) == 0; }
bool IsPropertyFrame(HWND window) { return ClassOf(window) == L"#32770"; }
bool IsSettingDialog(HWND window) { return TitleOf(window) == L"Setting"; }
bool IsPreviewOrSettingDialog(HWND window) { return IsPreviewWindow(window) || IsSettingDialog(window); }

// The folder CAMTOOL_SCREENSHOTS names (the pictures in docs/ are made from it), or empty.
std::string ScreenshotFolder() {
    const char* folder = std::getenv("CAMTOOL_SCREENSHOTS");
    if (!folder || !*folder) return "";
    std::string text(folder);
    if (text.back() != '\\') text += '\\';
    return text;
}

void ScreenshotIfWanted(HWND window, const char* name) {
    const std::string folder = ScreenshotFolder();
    if (folder.empty()) return;
    EXPECT_TRUE(SaveWindowPicture(window, folder + name)) << name;
}

// The rate the title shows once the first second has been measured; -1 before, or when
// the title shows no rate.
double TitleRate(HWND window) {
    const std::wstring title = TitleOf(window);
    const size_t fps = title.rfind(L" fps");
    const size_t dash = title.rfind(L" - ", fps);
    if (fps == std::wstring::npos || dash == std::wstring::npos) return -1;
    return std::wcstod(title.substr(dash + 3, fps - dash - 3).c_str(), nullptr);
}

double WaitForRate(HWND window) {
    for (int i = 0; i < 100; ++i) {
        const double rate = TitleRate(window);
        if (rate > 0) return rate;
        Sleep(100);
    }
    return TitleRate(window);
}

// The newest frame counter the simulator's marks show in the window's picture; -1 when
// none decodes (a black, stale or scaled picture).
int ShownCounter(HWND window) {
    int width = 0, height = 0;
    const std::vector<BYTE> pixels = ClientPixels(window, width, height);
    if (pixels.empty() || width != 640 || height != 480) return -1;
    int newest = -1;
    for (int counter : integration::ProbeCounters(pixels.data(), width, height, support::TestedDeliverable().vantorel))
        newest = std::max(newest, counter);
    return newest;
}

class WindowCommands : public integration::RegisteredDeliverable<> {
protected:
    void SetUp() override {
        if (!support::WindowsCanBeCreated()) GTEST_SKIP() << "no window driver in this prefix";
        integration::RegisteredDeliverable<>::SetUp();
    }
};

// One preview from start to close: the picture moves in the window, the title shows the
// rate, and the given way of closing ends the program.
void PreviewUntilClosed(const char* screenshot, bool byEscape) {
    CamtoolProcess preview(L"preview --size 640x480");
    ASSERT_TRUE(preview.Started());
    const HWND window = preview.WaitForWindow(IsPreviewWindow, 30000);
    ASSERT_TRUE(window) << preview.Wait(0).err;
    const double rate = WaitForRate(window);
    const std::wstring title = TitleOf(window);
    EXPECT_GT(rate, 0) << "title: " << std::string(title.begin(), title.end());
    EXPECT_NE(title.find(L"640x480"), std::wstring::npos);

    const int first = ShownCounter(window);
    EXPECT_GE(first, 1) << "the window does not show the camera's picture";
    int later = first;
    for (int i = 0; i < 50 && later <= first; ++i) {
        Sleep(100);
        later = ShownCounter(window);
    }
    EXPECT_GT(later, first) << "the picture does not move";
    if (screenshot) ScreenshotIfWanted(window, screenshot);

    if (byEscape)
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    else
        PostMessageW(window, WM_CLOSE, 0, 0);
    const Finished f = preview.Wait(15000);
    EXPECT_TRUE(f.ended) << "camtool preview did not end when its window was closed";
    EXPECT_EQ(f.exitCode, 0u) << f.err;
    EXPECT_TRUE(Contains(f.out, "preview closed")) << f.out;
    // The size's capability states the pin's slowest rate; the preview asks for its fastest.
    EXPECT_TRUE(Contains(f.out, "preview format: RGB24 640x480, 24 bits per pixel, 50.0 fps")) << f.out;
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowCommands, PreviewShowsTheMovingPictureAndEndsWhenClosed) {
    integration::Watchdog watchdog("two previews", 150);
    {
        SCOPED_TRACE("first preview, closed by its close box");
        PreviewUntilClosed("preview-window.bmp", false);
    }
    {
        // The first one let go of the camera, or this one would show no picture.
        SCOPED_TRACE("second preview, closed by Esc");
        PreviewUntilClosed(nullptr, true);
    }
}

// On a fresh profile the camera asks for camera and resolution at the first format
// query: a preview without --size shows the question and, once answered, the picture;
// with --size the pin's capabilities are read first and nothing asks.
TEST_F(WindowCommands, OnAFreshProfileOnlyAPreviewWithoutASizeAsks) {
    integration::Watchdog watchdog("previews on a fresh profile", 150);
    for (const bool withSize : {false, true}) {
        SCOPED_TRACE(withSize ? "with --size" : "without --size");
        support::PrepareSettings(1);
        CamtoolProcess preview(withSize ? L"preview --size 640x480" : L"preview");
        ASSERT_TRUE(preview.Started());
        HWND window = preview.WaitForWindow(IsPreviewOrSettingDialog, 30000);
        ASSERT_TRUE(window) << preview.Wait(0).err;
        EXPECT_EQ(IsSettingDialog(window), !withSize);
        if (IsSettingDialog(window)) {
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            window = preview.WaitForWindow(IsPreviewWindow, 30000);
            ASSERT_TRUE(window) << preview.Wait(0).err;
        }
        EXPECT_GT(WaitForRate(window), 0);
        EXPECT_FALSE(preview.WaitForWindow(IsSettingDialog, 0)) << "asked again";
        PostMessageW(window, WM_CLOSE, 0, 0);
        const Finished f = preview.Wait(15000);
        EXPECT_TRUE(f.ended);
        EXPECT_EQ(f.exitCode, 0u) << f.err;
    }
}

TEST_F(WindowCommands, PreviewOfASizeTheCameraLacksFailsWithoutAWindow) {
    integration::Watchdog watchdog("a refused preview", 60);
    CamtoolProcess preview(L"preview --size 123x45");
    ASSERT_TRUE(preview.Started());
    const Finished f = preview.Wait(30000);
    EXPECT_TRUE(f.ended);
    EXPECT_EQ(f.exitCode, 1u);
    EXPECT_TRUE(Contains(f.err, "640x480")) << "names the sizes there are: " << f.err;
}

struct PagesCase {
    const char* name;
    const wchar_t* args;
    bool formatPage;      // the capture pin's format page rather than the filter's pages
    bool closeBox;        // closed by its close box rather than its OK button
    const char* screenshot;
    bool freshProfile;    // no answer to the camera's "Setting" question kept yet
    // OK applies the camera page, which hands its record to the pin: on a fresh profile
    // the camera asks its question then, and the program ends once it is answered.
    bool asksOnClosing;
};

class SettingsFrame : public WindowCommands, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(SettingsFrame, OpensThePagesAndEndsWhenClosed) {
    const PagesCase& c = GetParam();
    integration::Watchdog watchdog(c.name, 90);
    if (c.freshProfile) support::PrepareSettings(1);
    CamtoolProcess settings(c.args);
    ASSERT_TRUE(settings.Started());
    const HWND frame = settings.WaitForWindow(IsPropertyFrame, 30000);
    ASSERT_TRUE(frame) << settings.Wait(0).err;
    EXPECT_NE(TitleOf(frame).find(integration::FriendlyName()), std::wstring::npos) << "titled after the device";
    // Pages come up a moment after their frame. The format page's resolution list, or the
    // camera page's auto-exposure switch (the two pages' ids overlap otherwise).
    auto shown = [frame](int id, const wchar_t* kind) {
        const HWND control = support::FindControl(frame, id);
        return control && ClassOf(control) == kind;
    };
    for (int i = 0; i < 30 && !shown(IDC_FORMAT_RESOLUTION, L"ComboBox") && !shown(IDC_AE_ENABLE, L"Button"); ++i)
        Sleep(100);
    EXPECT_EQ(shown(IDC_FORMAT_RESOLUTION, L"ComboBox"), c.formatPage);
    EXPECT_EQ(shown(IDC_AE_ENABLE, L"Button"), !c.formatPage);
    Sleep(300);
    if (c.screenshot) ScreenshotIfWanted(frame, c.screenshot);
    int width = 0, height = 0;
    const std::vector<BYTE> pixels = ClientPixels(frame, width, height);
    ASSERT_FALSE(pixels.empty());
    EXPECT_NE(std::count(pixels.begin(), pixels.end(), pixels[0]), std::ptrdiff_t(pixels.size()))
        << "the frame is drawn";

    if (c.closeBox)
        PostMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    else
        PostMessageW(frame, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    const HWND question = settings.WaitForWindow(IsSettingDialog, c.asksOnClosing ? 15000 : 0);
    EXPECT_EQ(question != nullptr, c.asksOnClosing);
    if (question) PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    const Finished f = settings.Wait(15000);
    EXPECT_TRUE(f.ended) << "camtool settings did not end with its frame";
    EXPECT_EQ(f.exitCode, 0u) << f.err;
    EXPECT_TRUE(Contains(f.out, "settings closed")) << f.out;
}

INSTANTIATE_TEST_SUITE_P(Pages, SettingsFrame,
                         ::testing::Values(
                             PagesCase{"FilterPages", L"settings", false, false, "settings-frame.bmp", false, false},
                             PagesCase{"CapturePinPages", L"settings --pin", true, false, nullptr, false, false},
                             PagesCase{"FilterPagesClosedOnAFreshProfile", L"settings", false, true, nullptr, true, false},
                             PagesCase{"FilterPagesAppliedOnAFreshProfile", L"settings", false, false, nullptr, true, true},
                             PagesCase{"CapturePinPagesOnAFreshProfile", L"settings --pin", true, true, nullptr, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

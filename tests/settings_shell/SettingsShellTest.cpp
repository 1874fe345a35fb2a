// The settings page, the format page and the pin's own dialog as a host meets them: real
// windows from the deliverable's templates, moved the way a user moves them, checked at
// the simulated camera.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include "ShellSupport.h"
#include "filter/com/ClassIds.h"
#include "filter/engine/IConfigure.h"
#include "praxo/praxo_sim.h"
#include "settings_praxo/SettingsIds.h"
#include "support/Simulator.h"

// Declared by no mingw header, though the import library has it.
extern "C" const CLSID CLSID_NullRenderer;

namespace {

using support::Capability;
using support::Property;
std::string CallLog() { return support::CallLogText(); }


// The tests also activate pages in a window of their own, with a site of their own
// (SitedPage): Wine's frame neither reports dirty pages nor applies them.

TEST(SettingsPageInFrame, ShowsTheCameraAndItsControlsReachTheCamera) {
    ResetCamera();
    ComPtr<IBaseFilter> filter = CreateFilter();
    ASSERT_TRUE(filter);
    PropertyFrame frame(filter.Get(), L"Camera");
    HWND root = frame.Window();
    ASSERT_NE(root, nullptr);
    auto control = [root](int id) { return FindControl(root, id); };
    ASSERT_NE(control(IDC_GAMMA), nullptr);

    // What the camera holds, and the value labels that the sliders' first paint writes.
    EXPECT_EQ(SliderPosition(control(IDC_GAMMA)), 100);
    EXPECT_EQ(SliderPosition(control(IDC_RED_GAIN)), 64);
    EXPECT_EQ(SliderPosition(control(IDC_EXPOSURE)), 200);  // 20 ms in steps of 0.1 ms
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDC_GAMMA_VALUE)) == "100"; }));
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDC_SATURATION_VALUE)) == "100"; }));
    EXPECT_FALSE(IsChecked(control(IDC_HFLIP)));
    // One-push white balance: its button is shown, the continuous box is not.
    EXPECT_TRUE(IsWindowVisible(control(IDC_WB_ONE_PUSH)));
    EXPECT_FALSE(IsWindowVisible(control(IDC_WB_AUTO)));
    ScreenshotIfWanted(root, "settings-page.bmp");

    // Typed exposure needs auto exposure off.
    if (IsChecked(control(IDC_AE_ENABLE))) Click(control(IDC_AE_ENABLE));
    ASSERT_TRUE(WaitUntil([] { return Capability(PRAXO_CAPA_AUTO_EXPOSURE) == 0; }));

    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<double()> read;
        double want;
    };
    const Case cases[] = {
        {"H Flip box", [&] { Click(control(IDC_HFLIP)); }, [] { return Capability(PRAXO_CAPA_HFLIP); }, 1},
        {"V Flip box", [&] { Click(control(IDC_VFLIP)); }, [] { return Capability(PRAXO_CAPA_VFLIP); }, 1},
        {"Monochrome box", [&] { Click(control(IDC_MONOCHROME)); },
         [] { return Capability(PRAXO_CAPA_MONOCHROME); }, 1},
        {"gamma slider", [&] { MoveSlider(control(IDC_GAMMA), 150); }, [] { return Property(PRAXO_PROP_GAMMA); }, 150},
        {"contrast slider", [&] { MoveSlider(control(IDC_CONTRAST), 40); },
         [] { return Property(PRAXO_PROP_CONTRAST); }, 40},
        {"green gain slider", [&] { MoveSlider(control(IDC_GREEN_GAIN), 90); },
         [] { return Property(PRAXO_PROP_CHANNEL_GAIN, 2); }, 90},
        {"saturation slider", [&] { MoveSlider(control(IDC_SATURATION), 150); },
         [] { return Property(PRAXO_PROP_SATURATION); }, 150},
        {"typed exposure and Set",
         [&] {
             Type(control(IDC_EXPOSURE_MIN), "0");
             Type(control(IDC_EXPOSURE_SEC), "0");
             Type(control(IDC_EXPOSURE_MS), "5");
             Type(control(IDC_EXPOSURE_US), "0");
             Click(control(IDC_EXPOSURE_SET));
         },
         [] { return Property(PRAXO_PROP_EXPOSURE); }, 5},
        {"AE Enable box", [&] { Click(control(IDC_AE_ENABLE)); },
         [] { return Capability(PRAXO_CAPA_AUTO_EXPOSURE); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_TRUE(WaitUntil([&] { return std::abs(c.read() - c.want) < 1e-3; })) << "camera holds " << c.read();
    }
    // The slider's own label follows, from its repaint.
    EXPECT_TRUE(WaitUntil([&] { return TextOf(control(IDC_GAMMA_VALUE)) == "150"; }));
    EXPECT_EQ(frame.Close(IDOK), S_OK);
}

TEST(FormatPageInFrame, ListsTheResolutionsWithTheCurrentOneSelected) {
    ResetCamera();
    ComPtr<IBaseFilter> filter = CreateFilter();
    ComPtr<IPin> pin = CapturePin(filter.Get());
    ASSERT_TRUE(pin);
    PropertyFrame frame(pin.Get(), L"~Capture");
    ASSERT_NE(frame.Window(), nullptr);
    HWND list = FindControl(frame.Window(), IDC_FORMAT_RESOLUTION);
    ASSERT_NE(list, nullptr);

    EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
    char label[64] = {};
    SendMessageA(list, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(label));
    EXPECT_NE(std::strstr(label, "1280"), nullptr) << label;
    for (int id : {IDC_FORMAT_1360, IDC_FORMAT_680, IDC_FORMAT_340}) {
        HWND radio = FindControl(frame.Window(), id);
        ASSERT_NE(radio, nullptr) << id;
        EXPECT_FALSE(IsWindowVisible(radio)) << id;
    }
    ScreenshotIfWanted(frame.Window(), "format-page.bmp");
    EXPECT_EQ(frame.Close(IDCANCEL), S_OK);
}

TEST(FormatPageApply, ChosenResolutionReachesTheCameraAndThePinsType) {
    ResetCamera();
    ComPtr<IBaseFilter> filter = CreateFilter();
    ComPtr<IPin> pin = CapturePin(filter.Get());
    ASSERT_TRUE(pin);
    SitedPage page(CLSID_FormatPage, pin.Get());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);

    Choose(page.Control(IDC_FORMAT_RESOLUTION), 2);
    EXPECT_GT(page.site.dirty, 0);
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_EQ(page->IsPageDirty(), S_FALSE);

    EXPECT_EQ(Capability(PRAXO_CAPA_RESOLUTION), 2);
    ComPtr<IAMStreamConfig> streamConfig;
    ASSERT_EQ(pin->QueryInterface(IID_IAMStreamConfig, streamConfig.ReleaseAndGetVoidAddress()), S_OK);
    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(streamConfig->GetFormat(&type), S_OK);
    ASSERT_NE(type, nullptr);
    ASSERT_GE(type->cbFormat, sizeof(VIDEOINFOHEADER));
    const auto* video = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
    EXPECT_EQ(video->bmiHeader.biWidth, 1280);
    EXPECT_EQ(video->bmiHeader.biHeight, 720);
    CoTaskMemFree(type->pbFormat);
    if (type->pUnk) type->pUnk->Release();
    CoTaskMemFree(type);

    ComPtr<IConfigure> configure;
    ASSERT_EQ(pin->QueryInterface(IID_IConfigure, configure.ReleaseAndGetVoidAddress()), S_OK);
    CameraConfig record;
    ASSERT_EQ(configure->GetConfig(&record), S_OK);
    EXPECT_EQ(record.m_Format.m_Resolution, 2);
}

TEST(SettingsPageApply, SavesTheSelectedTeam) {
    struct Case {
        const char* name;
        std::vector<int> clicks;
        const char* team;
    };
    const Case cases[] = {
        {"no team radio checked", {IDC_HFLIP}, "PARAMETER_TEAM_A"},
        {"B", {IDC_TEAM_B}, "PARAMETER_TEAM_B"},
        {"D after C", {IDC_TEAM_C, IDC_TEAM_D}, "PARAMETER_TEAM_D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetCamera();
        ComPtr<IBaseFilter> filter = CreateFilter();
        ASSERT_TRUE(filter);
        SitedPage page(CLSID_CameraSettingsPage, filter.Get());
        ASSERT_TRUE(page);
        ASSERT_NE(page.Control(IDC_TEAM_A), nullptr);
        for (int id : c.clicks) Click(page.Control(id));
        // Every command marks the page dirty at once, without the paint grace of sliders.
        EXPECT_GT(page.site.dirty, 0);
        EXPECT_EQ(page->IsPageDirty(), S_OK);

        PraxoSim_ClearCallLog();
        EXPECT_EQ(page->Apply(), S_OK);
        EXPECT_NE(CallLog().find(std::string("PRAXO_File_SaveProfiles ") + c.team), std::string::npos) << CallLog();
        EXPECT_EQ(page->IsPageDirty(), S_FALSE);
    }
}

// A frame may apply a page it has already left: the team is the one checked then.
TEST(SettingsPageApply, AfterDeactivationSavesTheTeamCheckedThen) {
    ResetCamera();
    ComPtr<IBaseFilter> filter = CreateFilter();
    ASSERT_TRUE(filter);
    SitedPage page(CLSID_CameraSettingsPage, filter.Get());
    ASSERT_TRUE(page);
    ASSERT_NE(page.Control(IDC_TEAM_C), nullptr);
    Click(page.Control(IDC_TEAM_C));
    EXPECT_EQ(page->IsPageDirty(), S_OK);
    EXPECT_EQ(page->Deactivate(), S_OK);
    EXPECT_EQ(page.Control(IDC_TEAM_C), nullptr);  // the panel is gone
    PraxoSim_ClearCallLog();
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_NE(CallLog().find("PRAXO_File_SaveProfiles PARAMETER_TEAM_C"), std::string::npos) << CallLog();
    EXPECT_EQ(CallLog().find("PRAXO_File_SaveProfiles PARAMETER_TEAM_A"), std::string::npos) << CallLog();
}

// Pumps this thread's messages for a while: the pages' first paint and the grace after it.
void Settle(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    WaitUntil([&] { return GetTickCount() - start >= milliseconds; });
}

// Filling the panel writes the exposure boxes, which answer with EN_UPDATE and EN_CHANGE;
// none of that is the user's, so a frame that applies only dirty pages saves nothing on
// OK, and the team the user keeps in A stays as it is.
TEST(SettingsPageOk, AnUntouchedPageDoesNotSaveOverTheUsersTeam) {
    // A frame that honours dirty reports: OK applies the page only when it says it is dirty.
    {
        ResetCamera();
        ComPtr<IBaseFilter> filter = CreateFilter();
        ASSERT_TRUE(filter);
        SitedPage page(CLSID_CameraSettingsPage, filter.Get());
        ASSERT_TRUE(page);
        ASSERT_TRUE(WaitUntil([&] { return TextOf(page.Control(IDC_EXPOSURE_MS)) == "20"; }));
        Settle(1500);
        PraxoSim_ClearCallLog();
        EXPECT_EQ(page.site.dirty, 0);
        EXPECT_EQ(page->IsPageDirty(), S_FALSE);
        if (page->IsPageDirty() == S_OK) {
            EXPECT_EQ(page->Apply(), S_OK);
        }
        EXPECT_EQ(CallLog().find("PRAXO_File_SaveProfiles"), std::string::npos) << CallLog();
    }
    // Wine's own frame, OK pressed.
    {
        ResetCamera();
        ComPtr<IBaseFilter> filter = CreateFilter();
        ASSERT_TRUE(filter);
        PropertyFrame frame(filter.Get(), L"Camera");
        ASSERT_NE(frame.Window(), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return TextOf(FindControl(frame.Window(), IDC_EXPOSURE_MS)) == "20"; }));
        Settle(1500);
        PraxoSim_ClearCallLog();
        EXPECT_EQ(frame.Close(IDOK), S_OK);
        EXPECT_EQ(CallLog().find("PRAXO_File_SaveProfiles"), std::string::npos) << CallLog();
    }
}

// Where the control lies inside the panel's visible client area.
bool InView(HWND panel, HWND control) {
    RECT view = {}, where = {};
    GetClientRect(panel, &view);
    GetWindowRect(control, &where);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&where), 2);
    return where.top >= view.top && where.bottom <= view.bottom;
}

bool HasScrollBar(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL) != 0; }

// A frame with less room than the panel wants: the page's real size, not its template's,
// decides the scroll bar, and scrolling brings the lowest controls into view.
TEST(SettingsPageScroll, ASmallerPageScrollsTheLowerControlsIntoView) {
    ResetCamera();
    ComPtr<IBaseFilter> filter = CreateFilter();
    ASSERT_TRUE(filter);

    // Activated smaller than it asks for, as a frame on a small screen does.
    {
        SitedPage page(CLSID_CameraSettingsPage, filter.Get(), 300);
        ASSERT_TRUE(page);
        HWND load = page.Control(IDC_TEAM_LOAD);
        ASSERT_NE(load, nullptr);
        HWND panel = GetParent(load);
        EXPECT_TRUE(HasScrollBar(panel));
        EXPECT_FALSE(InView(panel, load));
        SendMessageA(panel, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), 0);
        PumpMessages();
        EXPECT_TRUE(InView(panel, load));
        EXPECT_TRUE(InView(panel, page.Control(IDC_TEAM_SAVE)));
        EXPECT_EQ(GetScrollPos(panel, SB_VERT), 100);
    }

    // Wine's own frame gives the page the size it asks for: no scroll bar. Moved smaller
    // afterwards, the page scrolls.
    PropertyFrame frame(filter.Get(), L"Camera");
    ASSERT_NE(frame.Window(), nullptr);
    HWND load = FindControl(frame.Window(), IDC_TEAM_LOAD);
    ASSERT_NE(load, nullptr);
    HWND panel = GetParent(load);
    HWND pageWindow = GetParent(panel);
    EXPECT_FALSE(HasScrollBar(panel));
    EXPECT_TRUE(InView(panel, load));
    RECT pageRect = {};
    GetWindowRect(pageWindow, &pageRect);
    MapWindowPoints(nullptr, GetParent(pageWindow), reinterpret_cast<POINT*>(&pageRect), 2);
    MoveWindow(pageWindow, pageRect.left, pageRect.top, pageRect.right - pageRect.left, 300, TRUE);
    EXPECT_TRUE(HasScrollBar(panel));
    EXPECT_FALSE(InView(panel, load));
    for (int i = 0; i < 10; ++i) SendMessageA(panel, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_TRUE(InView(panel, load));
    EXPECT_TRUE(InView(panel, FindControl(frame.Window(), IDC_NOT_SET_RESOLUTION)));
    EXPECT_EQ(frame.Close(IDCANCEL), S_OK);
}

TEST(PinDialog, StreamingBringsTheHiddenDialogAndItsControlsReachTheCamera) {
    ResetCamera();
    ComPtr<IBaseFilter> filter = CreateFilter();
    ASSERT_TRUE(filter);
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.ReleaseAndGetVoidAddress()),
              S_OK);
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               renderer.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(filter.Get(), L"camera"), S_OK);
    ASSERT_EQ(graph->AddFilter(renderer.Get(), L"null"), S_OK);
    ComPtr<IPin> input;
    ASSERT_EQ(renderer->FindPin(L"In", input.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(graph->ConnectDirect(CapturePin(filter.Get()).Get(), input.Get(), nullptr), S_OK);
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));

    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = FindWindowA(nullptr, "Camera setting")) != nullptr; }));
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(SliderPosition(GetDlgItem(dialog, IDC_GAMMA)), 100);
    EXPECT_EQ(SliderPosition(GetDlgItem(dialog, IDC_BLUE_GAIN)), 64);

    Click(GetDlgItem(dialog, IDC_HFLIP));
    EXPECT_TRUE(WaitUntil([] { return Capability(PRAXO_CAPA_HFLIP) == 1; }));
    // This dialog's "C" radio carries the number the panel gives "D".
    PraxoSim_ClearCallLog();
    Click(GetDlgItem(dialog, IDC_PIN_TEAM_C));
    Click(GetDlgItem(dialog, IDC_TEAM_SAVE));
    EXPECT_NE(CallLog().find("PRAXO_File_SaveProfiles PARAMETER_TEAM_C"), std::string::npos) << CallLog();

    if (!ScreenshotFolder().empty()) {
        ShowWindow(dialog, SW_SHOWNOACTIVATE);
        ScreenshotIfWanted(dialog, "pin-dialog.bmp");
        ShowWindow(dialog, SW_HIDE);
    }

    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }));
}

}  // namespace

// The start-up "Setting" dialog as a user meets it: a host builds its graph on one
// thread, the modal dialog appears on that thread at the first format query, and the
// resolution picked there is the one the stream comes at.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "GraphSupport.h"
#include "praxo/praxo_sim.h"

namespace {

using namespace integration;

constexpr int kCameraCombo = 1001;
constexpr int kResolutionCombo = 1002;
constexpr int kPickedResolution = 2;
// Sizes of resolutions 0 and 2 in the small camera description.
constexpr FrameSize kStartSize{640, 480};
constexpr FrameSize kPickedSize{320, 256};
constexpr long kSamples = 5;

struct Case {
    const char* name;
    int setRes;  // -1: no settings file
    bool dialogExpected;
};

// What the host thread saw; read by the test after joining it.
struct HostOutcome {
    HRESULT create = E_FAIL;
    HRESULT renderCapture = E_FAIL;
    HRESULT renderPreview = E_FAIL;
    HRESULT getFormat = E_FAIL;
    FrameSize captureSize, previewSize, formatSize;
    long captureSamples = 0, previewSamples = 0;
    std::vector<SampleRecord> captureRecords;
    bool ranAndStopped = false;
};

// The host: builds and runs the two-pin graph on its own thread; every format query
// it makes may raise the dialog on this thread.
void Host(HostOutcome* out) {
    ComApartment com;
    CaptureGraph g;
    SampleRecorder capture(kSamples), preview;
    out->create = g.Create();
    if (FAILED(out->create)) return;
    out->renderCapture = g.RenderPin(PIN_CATEGORY_CAPTURE, &capture);
    out->renderPreview = g.RenderPin(PIN_CATEGORY_PREVIEW, &preview);
    if (IPin* pin = g.FindPin(PIN_CATEGORY_CAPTURE)) {
        ComPtr<IAMStreamConfig> config;
        if (SUCCEEDED(pin->QueryInterface(IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()))) {
            AM_MEDIA_TYPE* mt = nullptr;
            out->getFormat = config->GetFormat(&mt);
            if (SUCCEEDED(out->getFormat) && mt) {
                if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
                    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
                    out->formatSize = {vih->bmiHeader.biWidth, vih->bmiHeader.biHeight};
                }
                if (mt->cbFormat) CoTaskMemFree(mt->pbFormat);
                if (mt->pUnk) mt->pUnk->Release();
                CoTaskMemFree(mt);
            }
        }
    }
    if (FAILED(out->renderCapture) || FAILED(out->renderPreview)) return;
    out->captureSize = ConnectedFrameSize(g.captureGrabber.Get());
    out->previewSize = ConnectedFrameSize(g.previewGrabber.Get());
    if (SUCCEEDED(g.control->Run())) {
        capture.WaitFor(kSamples, 30000);
        preview.WaitFor(kSamples, 30000);
        OAFilterState state = State_Running;
        out->ranAndStopped = SUCCEEDED(g.control->Stop()) && g.control->GetState(30000, &state) == S_OK &&
                             state == State_Stopped;
    }
    out->captureSamples = capture.Count();
    out->previewSamples = preview.Count();
    out->captureRecords = capture.Records();
}

std::vector<std::wstring> ComboItems(HWND combo) {
    std::vector<std::wstring> items;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[128] = {};
        if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text / sizeof text[0])) {
            SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        }
        items.push_back(text);
    }
    return items;
}

// What the user did in each dialog that appeared.
struct DialogVisit {
    DWORD thread = 0;
    std::vector<std::wstring> cameras, resolutions;
    LRESULT initialResolution = CB_ERR;
};

// Plays the user: picks resolution 2 in each "Setting" dialog and presses OK, until
// the host thread ends. Dialogs that should not have appeared are closed the same
// way, so the host is never left blocked.
std::vector<DialogVisit> AnswerDialogs(const Worker& host) {
    std::vector<DialogVisit> visits;
    while (!host.Done()) {
        for (HWND dialog : WindowsTitled(L"Setting")) {
            // The window exists before WM_INITDIALOG has filled it; a modal dialog is
            // shown only once that has returned.
            if (!IsWindowVisible(dialog)) continue;
            DialogVisit visit;
            visit.thread = GetWindowThreadProcessId(dialog, nullptr);
            HWND cameras = GetDlgItem(dialog, kCameraCombo);
            HWND resolutions = GetDlgItem(dialog, kResolutionCombo);
            visit.cameras = ComboItems(cameras);
            visit.resolutions = ComboItems(resolutions);
            visit.initialResolution = SendMessageW(resolutions, CB_GETCURSEL, 0, 0);
            SendMessageW(resolutions, CB_SETCURSEL, kPickedResolution, 0);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            visits.push_back(visit);
            // The same window must not count twice: wait for OK to take it down.
            for (int i = 0; i < 200 && IsWindow(dialog); ++i) Sleep(50);
            if (IsWindow(dialog)) {
                ADD_FAILURE() << "the \"Setting\" dialog stayed open after OK";
                DestroyWindow(dialog);
            }
        }
        Sleep(50);
    }
    return visits;
}

class SettingDialog : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(com.Ok());
        ASSERT_EQ(RegisterDeliverable(), S_OK);
        // Back to the described camera at its start-up resolution; no filter is alive.
        ASSERT_EQ(PraxoSim_Reset(nullptr), 1);
        PrepareSettings(GetParam().setRes);
    }
    ComApartment com;
};

TEST_P(SettingDialog, AppearsOnceOnTheQueryingThreadAndSetsTheStreamSize) {
    const Case& c = GetParam();
    Watchdog watchdog(c.name, 180);
    HostOutcome outcome;
    Worker host([&] { Host(&outcome); });
    const std::vector<DialogVisit> visits = AnswerDialogs(host);
    host.Join();

    ASSERT_EQ(outcome.create, S_OK) << "filter not found through the device enumerator";
    ASSERT_TRUE(SUCCEEDED(outcome.renderCapture));
    ASSERT_TRUE(SUCCEEDED(outcome.renderPreview));
    EXPECT_TRUE(SUCCEEDED(outcome.getFormat));
    EXPECT_TRUE(outcome.ranAndStopped);

    if (!c.dialogExpected) {
        EXPECT_TRUE(visits.empty()) << visits.size() << " \"Setting\" dialogs appeared";
        EXPECT_EQ(outcome.captureSize.width, kStartSize.width);
        EXPECT_EQ(outcome.captureSize.height, kStartSize.height);
        return;
    }

    // A second query in the same period (the preview pin, GetFormat) shows none.
    ASSERT_EQ(visits.size(), 1u) << "the dialog should appear exactly once";
    const DialogVisit& visit = visits[0];
    EXPECT_EQ(visit.thread, host.ThreadId()) << "the dialog must run on the thread that queried";
    ASSERT_FALSE(visit.cameras.empty());
    EXPECT_EQ(visit.cameras[0], L"NX7-CAM.0012345");
    const std::vector<std::wstring> labels = {L"640X480", L"800X600", L"320X256", L"1024X768"};
    EXPECT_EQ(visit.resolutions, labels);
    EXPECT_EQ(visit.initialResolution, 0) << "the camera's current resolution is preselected";

    for (const FrameSize& size : {outcome.captureSize, outcome.previewSize, outcome.formatSize}) {
        EXPECT_EQ(size.width, kPickedSize.width);
        EXPECT_EQ(size.height, kPickedSize.height);
    }
    EXPECT_EQ(PraxoSim_ReadSetting(PRAXO_CAPA_RESOLUTION, 0), kPickedResolution);
    ASSERT_GE(outcome.captureSamples, kSamples);
    ASSERT_GE(outcome.previewSamples, kSamples);
    for (const SampleRecord& r : outcome.captureRecords) {
        EXPECT_EQ(r.actualLength, kPickedSize.width * kPickedSize.height * 3);
    }
}

const Case kCases[] = {
    {"SetResOff", 0, false},
    {"SetResOn", 1, true},
    {"NoSettingsFile", -1, true},
};

INSTANTIATE_TEST_SUITE_P(, SettingDialog, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// Vantorel.dll in Wine's DirectShow: the camera sets the pace of both pins, the pin's own
// "Camera setting" dialog is up while the graph streams, its sharpening controls change
// what leaves the pin exactly as UnsharpMask does, and a camera lost mid-stream leaves the
// graph running on the last frame.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "GraphSupport.h"
#include "filter/sharpen/UnsharpMask.h"
#include "quillon/quillon_sim.h"
#include "settings_quillon/SettingsIds.h"

namespace {

using namespace integration;

// The camera of vantorel_camera.sim: its first resolution, at its frame rate.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kCameraRate = 15.0;
constexpr long kFrameBytes = kWidth * kHeight * 3;

class VantorelStream : public RegisteredDeliverable<> {
protected:
    void SetUp() override {
        RegisteredDeliverable<>::SetUp();
        // A camera removed by an earlier test comes back; nothing streams between tests.
        ASSERT_EQ(QuillonSim_Reset(nullptr), 1);
    }
};

// The sample grabbers release their callbacks when the graph goes: every test declares
// its recorders before its graph.
void BuildBothPins(CaptureGraph& graph, SampleRecorder* capture, SampleRecorder* preview) {
    ASSERT_EQ(graph.Create(), S_OK) << "filter not found through the device enumerator";
    // The capture pin keeps its type's frame rate: this host asks for the camera's.
    ASSERT_EQ(AskForShortestInterval(graph.FindPin(PIN_CATEGORY_CAPTURE)), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, capture)));
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, preview)));
    ASSERT_EQ(graph.DropClock(), S_OK);
}


// The dialog's thread ends it when it next looks at its queue.
bool PinDialogGone() {
    for (int i = 0; i < 40; ++i) {
        if (WindowsTitled(L"Camera setting").empty()) return true;
        Sleep(50);
    }
    return false;
}

// Frame counters of the whole frames, each pin getting every frame once: strictly
// increasing, and covering about as many frames as the camera made meanwhile. Only the
// first `streamed` samples count: a pin waiting for a frame when Stop ends acquisition
// hands on the last frame once more.
void ExpectEveryFrameOnce(std::vector<SampleRecord> records, long streamed, const char* pin) {
    if (records.size() > static_cast<size_t>(streamed)) records.resize(static_cast<size_t>(streamed));
    const std::vector<int> counters = WholeFrameCounters(records);
    ASSERT_GE(counters.size(), 20u) << pin << ": too few whole frames";
    for (size_t i = 1; i < counters.size(); ++i)
        ASSERT_GT(counters[i], counters[i - 1]) << pin << " sample " << i << " repeats or goes back";
    const int span = counters.back() - counters.front() + 1;
    // A host thread delayed now and then may miss a frame; a pin that fell back to
    // copying whatever is there would repeat frames instead, which the loop above rejects.
    EXPECT_GE(static_cast<double>(counters.size()), 0.8 * span)
        << pin << ": " << counters.size() << " samples over " << span << " camera frames";
}

TEST_F(VantorelStream, BothPinsGetEveryCameraFrameOnceAtTheCamerasPace) {
    SampleRecorder capture(200), preview(200);
    CaptureGraph graph;
    ASSERT_NO_FATAL_FAILURE(BuildBothPins(graph, &capture, &preview));
    for (ISampleGrabber* grabber : {graph.captureGrabber.Get(), graph.previewGrabber.Get()}) {
        FrameSize size = ConnectedFrameSize(grabber);
        EXPECT_EQ(size.width, kWidth);
        EXPECT_EQ(size.height, kHeight);
    }
    long streamedCapture = 0, streamedPreview = 0;
    {
        Watchdog watchdog("streaming both pins", 60);
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        ASSERT_TRUE(capture.WaitFor(3, 20000) && preview.WaitFor(3, 20000));
        const long before = capture.Count();
        const ULONGLONG start = GetTickCount64();
        Sleep(3000);
        const long delivered = capture.Count() - before;
        const double seconds = (GetTickCount64() - start) / 1000.0;
        streamedCapture = capture.Count();
        streamedPreview = preview.Count();
        ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
        // The pin would deliver about 33 samples a second if it did not wait for the
        // camera's next frame.
        EXPECT_LE(delivered / seconds, kCameraRate * 1.25) << delivered << " samples in " << seconds << " s";
        EXPECT_GE(delivered / seconds, kCameraRate * 0.6) << delivered << " samples in " << seconds << " s";
    }
    ExpectEveryFrameOnce(capture.Records(), streamedCapture, "capture");
    ExpectEveryFrameOnce(preview.Records(), streamedPreview, "preview");
    for (const SampleRecord& r : capture.Records()) EXPECT_EQ(r.actualLength, kFrameBytes);
}

TEST_F(VantorelStream, PinDialogIsShownWhileStreamingAndGoneAfterStop) {
    SampleRecorder capture, preview;
    CaptureGraph graph;
    ASSERT_NO_FATAL_FAILURE(BuildBothPins(graph, &capture, &preview));
    EXPECT_TRUE(WindowsTitled(L"Camera setting").empty());
    Watchdog watchdog("the pin dialog's stream", 60);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(capture.WaitFor(2, 20000));
    HWND dialog = ShownPinDialog();
    ASSERT_NE(dialog, nullptr) << "no \"Camera setting\" dialog shown while streaming";
    EXPECT_EQ(WindowsTitled(L"Camera setting").size(), 1u);
    // Its controls are this build's: the sharpening switch and slider are there.
    EXPECT_NE(support::FindControl(dialog, IDQ_SHARPEN_ON), nullptr);
    EXPECT_NE(support::FindControl(dialog, IDQ_SHARPEN), nullptr);

    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    EXPECT_TRUE(PinDialogGone()) << "the dialog outlived the stream";
}

// Holds the desktop's work area at `area` (a taskbar at the top, say) until it goes.
class WorkAreaOverride {
public:
    explicit WorkAreaOverride(RECT area) {
        m_Saved = SystemParametersInfoW(SPI_GETWORKAREA, 0, &m_Old, 0) != FALSE;
        m_Set = m_Saved && SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0) != FALSE;
    }
    ~WorkAreaOverride() {
        if (m_Set) SystemParametersInfoW(SPI_SETWORKAREA, 0, &m_Old, 0);
    }
    WorkAreaOverride(const WorkAreaOverride&) = delete;
    WorkAreaOverride& operator=(const WorkAreaOverride&) = delete;
    bool Set() const { return m_Set; }

private:
    RECT m_Old = {};
    bool m_Saved = false, m_Set = false;
};

// The dialog opens at the top right of the work area, whole and clear of the taskbar,
// here a 40-pixel one along the top, where the template alone would put it underneath;
// and it is small enough for a 1366 x 768 screen with its taskbar.
TEST_F(VantorelStream, PinDialogOpensWholeInsideTheWorkArea) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
    RECT area = monitor.rcMonitor;
    area.top += 40;
    WorkAreaOverride taskbar(area);
    ASSERT_TRUE(taskbar.Set());

    SampleRecorder capture, preview;
    CaptureGraph graph;
    ASSERT_NO_FATAL_FAILURE(BuildBothPins(graph, &capture, &preview));
    Watchdog watchdog("the placed pin dialog's stream", 60);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(capture.WaitFor(2, 20000));
    HWND dialog = ShownPinDialog();
    ASSERT_NE(dialog, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(dialog, &rect));
    EXPECT_EQ(rect.top, area.top);
    EXPECT_EQ(rect.right, area.right);
    EXPECT_GE(rect.left, area.left);
    EXPECT_LE(rect.bottom, area.bottom);
    EXPECT_LE(rect.right - rect.left, 1366);
    EXPECT_LE(rect.bottom - rect.top, 768 - 40);

    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    EXPECT_TRUE(PinDialogGone()) << "the dialog outlived the stream";
}

// A slider the user drags or keys reports through WM_HSCROLL, named by its window, and
// every move ends with TB_ENDTRACK; moved without a repaint, only those reports reach the
// dialog's logic, which applies the slider once per move.
TEST_F(VantorelStream, PinDialogSliderScrollsReachItsLogicOncePerMove) {
    SampleRecorder capture, preview;
    CaptureGraph graph;
    ASSERT_NO_FATAL_FAILURE(BuildBothPins(graph, &capture, &preview));
    Watchdog watchdog("the pin dialog's scrolled slider", 60);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(capture.WaitFor(2, 20000));
    HWND dialog = ShownPinDialog();
    ASSERT_NE(dialog, nullptr);
    // A drag let go: the thumb's positions along the way, then the end of the move.
    auto drag = [dialog](HWND slider, int position) {
        SendMessageW(slider, TBM_SETPOS, FALSE, position);
        for (int i = 0; i < 10; ++i)
            SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, position), reinterpret_cast<LPARAM>(slider));
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(slider));
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(slider));
    };
    HWND sharpen = support::FindControl(dialog, IDQ_SHARPEN);
    ASSERT_NE(sharpen, nullptr);
    drag(sharpen, 25);
    wchar_t label[16] = {};
    GetWindowTextW(support::FindControl(dialog, IDQ_SHARPEN_VALUE), label, 16);
    EXPECT_STREQ(label, L"2.50");

    HWND contrast = support::FindControl(dialog, IDQ_CONTRAST);
    ASSERT_NE(contrast, nullptr);
    QuillonSim_ClearCallLog();
    drag(contrast, 40);
    std::string log(1 << 16, '\0');
    log.resize(static_cast<size_t>(std::max(0, QuillonSim_GetCallLog(&log[0], static_cast<int>(log.size())))));
    size_t applied = 0;
    for (size_t at = log.find("SetContrast"); at != std::string::npos; at = log.find("SetContrast", at + 1)) ++applied;
    // Once for the move; a repaint of the shown slider may apply its position once more
    // (painting applies a slider), never once per report.
    EXPECT_GE(applied, 1u) << log;
    EXPECT_LE(applied, 2u) << log;
    GetWindowTextW(support::FindControl(dialog, IDQ_CONTRAST_VALUE), label, 16);
    EXPECT_STREQ(label, L"40");
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
}

// A lost camera leaves the last frame in the engine, and the pins deliver it again and
// again: the same frame can then be seen with and without sharpening.
TEST_F(VantorelStream, SharpeningFromThePinDialogChangesTheFrameExactlyAsUnsharpMask) {
    FrameKeeper capture;
    SampleRecorder preview;
    CaptureGraph graph;
    ASSERT_EQ(graph.Create(), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, nullptr)));
    ASSERT_TRUE(SUCCEEDED(graph.captureGrabber->SetCallback(&capture, 0)));
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));
    ASSERT_EQ(graph.DropClock(), S_OK);
    Watchdog watchdog("the sharpened stream", 60);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_FALSE(capture.SampleAfter(3, 20000).empty());
    HWND dialog = ShownPinDialog();
    ASSERT_NE(dialog, nullptr);

    QuillonSim_RemoveCamera(0);
    // Samples in flight may still be older; a few later the picture stands still.
    std::vector<BYTE> plain = capture.SampleAfter(capture.Count() + 3, 5000);
    ASSERT_EQ(static_cast<long>(plain.size()), kFrameBytes);
    ASSERT_EQ(capture.SampleAfter(capture.Count(), 5000), plain) << "the picture still moves after the loss";

    ASSERT_TRUE(SetSharpening(dialog, true, 10));  // strength 1.0
    std::vector<BYTE> sharpened = capture.SampleAfter(capture.Count() + 3, 5000);
    ASSERT_EQ(static_cast<long>(sharpened.size()), kFrameBytes);

    std::vector<BYTE> expected = plain;
    ASSERT_EQ(UnsharpMask(expected.data(), kWidth, kHeight, 1.0f, 1.0f, 0), 1);
    ASSERT_NE(expected, plain) << "strength 1.0 changes nothing in this picture";
    EXPECT_TRUE(sharpened == expected) << "the delivered frame is not the sharpened one";
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
}

// Both pins of the filter hand on the camera's frames sharpened while it streams, each
// frame as UnsharpMask makes it of the raw frame, byte for byte on either pin. The camera's
// loss leaves its last frame, sharpened live, on both pins; switched off, the same frame
// comes again as it was taken.
TEST_F(VantorelStream, BothPinsHandOnEachFrameSharpenedAsUnsharpMaskMakesIt) {
    FrameKeeper capture, preview;
    CaptureGraph graph;
    ASSERT_EQ(graph.Create(), S_OK);
    ASSERT_EQ(AskForShortestInterval(graph.FindPin(PIN_CATEGORY_CAPTURE)), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, nullptr)));
    ASSERT_TRUE(SUCCEEDED(graph.captureGrabber->SetCallback(&capture, 0)));
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, nullptr)));
    ASSERT_TRUE(SUCCEEDED(graph.previewGrabber->SetCallback(&preview, 0)));
    ASSERT_EQ(graph.DropClock(), S_OK);
    Watchdog watchdog("both pins sharpening", 60);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_FALSE(capture.SampleAfter(3, 20000).empty());
    ASSERT_FALSE(preview.SampleAfter(3, 20000).empty());
    HWND dialog = ShownPinDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(SetSharpening(dialog, true, 10));  // strength 1.0
    // Fresh frames, sharpened as they come, on both pins.
    ASSERT_FALSE(capture.SampleAfter(capture.Count() + 5, 5000).empty());
    ASSERT_FALSE(preview.SampleAfter(preview.Count() + 5, 5000).empty());

    QuillonSim_RemoveCamera(0);
    const std::vector<BYTE> sharpenedCapture = capture.SampleAfter(capture.Count() + 3, 6000);
    const std::vector<BYTE> sharpenedPreview = preview.SampleAfter(preview.Count() + 3, 6000);
    ASSERT_EQ(static_cast<long>(sharpenedCapture.size()), kFrameBytes);
    ASSERT_EQ(capture.SampleAfter(capture.Count(), 5000), sharpenedCapture) << "the picture still moves";

    ASSERT_TRUE(SetSharpening(dialog, false, 10));
    const std::vector<BYTE> plain = capture.SampleAfter(capture.Count() + 2, 5000);
    ASSERT_EQ(static_cast<long>(plain.size()), kFrameBytes);
    EXPECT_TRUE(preview.SampleAfter(preview.Count() + 2, 5000) == plain) << "the pins show different frames";

    std::vector<BYTE> expected = plain;
    ASSERT_EQ(UnsharpMask(expected.data(), kWidth, kHeight, 1.0f, 1.0f, 0), 1);
    ASSERT_NE(expected, plain) << "strength 1.0 changes nothing in this picture";
    EXPECT_TRUE(sharpenedCapture == expected) << "the capture pin's frame is not the sharpened one";
    EXPECT_TRUE(sharpenedPreview == expected) << "the preview pin's frame is not the sharpened one";
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
}

TEST_F(VantorelStream, CameraLostMidStreamKeepsTheGraphOnTheLastFrameAndStopsWithinOneSecond) {
    SampleRecorder capture(400), preview;
    CaptureGraph graph;
    ASSERT_NO_FATAL_FAILURE(BuildBothPins(graph, &capture, &preview));
    Watchdog watchdog("the stream that loses its camera", 60);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(capture.WaitFor(5, 20000) && preview.WaitFor(5, 20000));

    QuillonSim_RemoveCamera(0);
    const long atLoss = capture.Count();
    const long previewAtLoss = preview.Count();
    // The last frame goes again about once a second: the picture stays live for hosts
    // that watch for a dead camera, without a flood of copies.
    const ULONGLONG lost = GetTickCount64();
    EXPECT_TRUE(capture.WaitFor(atLoss + 4, 10000) && preview.WaitFor(previewAtLoss + 4, 10000))
        << "the pins stopped delivering after the camera went";
    const double seconds = (GetTickCount64() - lost) / 1000.0;
    EXPECT_LE(capture.Count() - atLoss, 4 + 2 * seconds) << "the last frame floods the host after the loss";
    OAFilterState state = State_Stopped;
    EXPECT_EQ(graph.control->GetState(1000, &state), S_OK);
    EXPECT_EQ(state, State_Running);

    // The last samples all show one frame, the last one the camera made.
    std::vector<int> counters = WholeFrameCounters(capture.Records());
    ASSERT_GE(counters.size(), 4u);
    for (size_t i = counters.size() - 4; i < counters.size(); ++i) EXPECT_EQ(counters[i], counters.back());

    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    ASSERT_EQ(graph.control->GetState(5000, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_LT(GetTickCount64() - start, 1000u) << "Stop took " << (GetTickCount64() - start) << " ms";
}

}  // namespace

// The host's frame rate and the camera's frames in Wine's DirectShow, for the deliverable
// under test: IAMStreamConfig::SetFormat's AvgTimePerFrame kept inside the caps' range and
// refused outside it, a connection at 5 fps delivering about 5 samples a second, each pin
// handing on every camera frame once while the camera is slower than the pin, and Stop
// returning at once while the pins wait for a camera that makes a frame every 2 s (over
// the Praxo engine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "GraphSupport.h"
#include "quillon/quillon_sim.h"

namespace {

using namespace integration;

constexpr REFERENCE_TIME kMinInterval = 200000;  // what GetStreamCaps reports
constexpr REFERENCE_TIME kMaxInterval = 50000000;
constexpr REFERENCE_TIME k5Fps = 2000000;

bool Vantorel() { return support::TestedDeliverable().vantorel; }

class FrameRate : public RegisteredDeliverable<> {
protected:
    void SetUp() override {
        RegisteredDeliverable<>::SetUp();
        if (Vantorel()) {
            ASSERT_EQ(QuillonSim_Reset(nullptr), 1);
        }
    }
    // The Praxo camera's rate comes from its description, which the test's run chooses
    // (SLOW_CAMERA=1: a frame every 2 s).
    static bool SlowCameraRun() {
        const char* slow = std::getenv("SLOW_CAMERA");
        return slow && std::string(slow) == "1";
    }
    void UseCameraRate(double fps) {
        if (Vantorel()) QuillonSim_SetFrameRate(fps);
    }
};

struct MediaType {
    AM_MEDIA_TYPE* type = nullptr;
    ~MediaType() { DeleteMediaType(type); }
    REFERENCE_TIME Interval() const {
        return type && type->cbFormat >= sizeof(VIDEOINFOHEADER)
                   ? reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->AvgTimePerFrame
                   : -1;
    }
    void SetInterval(REFERENCE_TIME interval) {
        reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->AvgTimePerFrame = interval;
    }
};

ComPtr<IAMStreamConfig> StreamConfig(CaptureGraph& graph, const GUID& category) {
    ComPtr<IAMStreamConfig> config;
    if (IPin* pin = graph.FindPin(category)) pin->QueryInterface(IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress());
    return config;
}

// The caps entry of the size the pin streams now.
int CurrentCapsIndex(IAMStreamConfig* config) {
    MediaType current;
    if (config->GetFormat(&current.type) != S_OK) return -1;
    int count = 0, size = 0;
    config->GetNumberOfCapabilities(&count, &size);
    for (int i = 0; i < count; ++i) {
        MediaType caps;
        VIDEO_STREAM_CONFIG_CAPS scc = {};
        if (config->GetStreamCaps(i, &caps.type, reinterpret_cast<BYTE*>(&scc)) != S_OK) continue;
        const FrameSize a = VideoSize(*caps.type), b = VideoSize(*current.type);
        if (a.width == b.width && a.height == b.height) return i;
    }
    return -1;
}

// The type of caps entry `index` with this interval, through SetFormat.
HRESULT SetFormatAt(IAMStreamConfig* config, int index, REFERENCE_TIME interval) {
    MediaType type;
    VIDEO_STREAM_CONFIG_CAPS scc = {};
    const HRESULT hr = config->GetStreamCaps(index, &type.type, reinterpret_cast<BYTE*>(&scc));
    if (hr != S_OK) return hr;
    type.SetInterval(interval);
    return config->SetFormat(type.type);
}

TEST_F(FrameRate, SetFormatKeepsAnIntervalInsideTheCapsRangeAndRefusesOneOutside) {
    CaptureGraph graph;
    ASSERT_EQ(graph.Create(), S_OK);
    ComPtr<IAMStreamConfig> config = StreamConfig(graph, PIN_CATEGORY_CAPTURE);
    ASSERT_TRUE(config);
    const int index = CurrentCapsIndex(config.Get());
    ASSERT_GE(index, 0);
    MediaType offered;
    VIDEO_STREAM_CONFIG_CAPS scc = {};
    ASSERT_EQ(config->GetStreamCaps(index, &offered.type, reinterpret_cast<BYTE*>(&scc)), S_OK);
    ASSERT_EQ(scc.MinFrameInterval, kMinInterval);
    ASSERT_EQ(scc.MaxFrameInterval, kMaxInterval);
    const REFERENCE_TIME offeredInterval = offered.Interval();
    MediaType before;
    ASSERT_EQ(config->GetFormat(&before.type), S_OK);
    const FrameSize size = VideoSize(*before.type);

    struct Case {
        const char* name;
        int capsIndex;  // -1: the current size
        REFERENCE_TIME asked;
        HRESULT wantResult;
        REFERENCE_TIME wantInterval;  // -1: the one in force before the call
    };
    const Case kCases[] = {
        {"5 fps", -1, k5Fps, S_OK, k5Fps},
        {"the lower edge", -1, kMinInterval, S_OK, kMinInterval},
        {"just below the range", -1, kMinInterval - 1, VFW_E_INVALIDMEDIATYPE, -1},
        {"the upper edge", -1, kMaxInterval, S_OK, kMaxInterval},
        {"just above the range", -1, kMaxInterval + 1, VFW_E_INVALIDMEDIATYPE, -1},
        {"another size outside the range", index == 0 ? 1 : 0, 100, VFW_E_INVALIDMEDIATYPE, -1},
        {"0: no preference", -1, 0, S_OK, offeredInterval},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MediaType previous;
        ASSERT_EQ(config->GetFormat(&previous.type), S_OK);
        EXPECT_EQ(SetFormatAt(config.Get(), c.capsIndex < 0 ? index : c.capsIndex, c.asked), c.wantResult);
        MediaType after;
        ASSERT_EQ(config->GetFormat(&after.type), S_OK);
        EXPECT_EQ(after.Interval(), c.wantInterval < 0 ? previous.Interval() : c.wantInterval);
        EXPECT_EQ(VideoSize(*after.type).width, size.width);
        EXPECT_EQ(VideoSize(*after.type).height, size.height);
    }
    // What the pin offers is as before.
    MediaType caps;
    ASSERT_EQ(config->GetStreamCaps(index, &caps.type, reinterpret_cast<BYTE*>(&scc)), S_OK);
    EXPECT_EQ(caps.Interval(), offeredInterval);
}

TEST_F(FrameRate, AConnectionAtFiveFramesASecondDeliversAboutFiveSamplesASecond) {
    UseCameraRate(15);
    SampleRecorder capture;
    CaptureGraph graph;
    ASSERT_EQ(graph.Create(), S_OK);
    ComPtr<IAMStreamConfig> config = StreamConfig(graph, PIN_CATEGORY_CAPTURE);
    ASSERT_TRUE(config);
    const int index = CurrentCapsIndex(config.Get());
    ASSERT_GE(index, 0);
    ASSERT_EQ(SetFormatAt(config.Get(), index, k5Fps), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
    ASSERT_EQ(graph.DropClock(), S_OK);
    MediaType connection;
    connection.type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    *connection.type = {};
    ASSERT_EQ(graph.FindPin(PIN_CATEGORY_CAPTURE)->ConnectionMediaType(connection.type), S_OK);
    EXPECT_EQ(connection.Interval(), k5Fps) << "the connection does not say 5 fps";

    Watchdog watchdog("streaming at 5 fps", 60);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(capture.WaitFor(2, 20000));
    const long before = capture.Count();
    const ULONGLONG start = GetTickCount64();
    Sleep(4000);
    const long delivered = capture.Count() - before;
    const double seconds = (GetTickCount64() - start) / 1000.0;
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    // The camera makes 10 or more frames a second and the pin's own pace is 33.
    EXPECT_GE(delivered / seconds, 3.0) << delivered << " samples in " << seconds << " s";
    EXPECT_LE(delivered / seconds, 7.0) << delivered << " samples in " << seconds << " s";
}

// Both deliverables switch the camera to the size a host sets, and stream it; while the
// stream runs its size stays, and a request for another is refused, not reported as done.
TEST_F(FrameRate, SetFormatOfAListedSizeStreamsThatSize) {
    SampleRecorder capture(50), preview(50);
    CaptureGraph graph;
    ASSERT_EQ(graph.Create(), S_OK);
    ComPtr<IAMStreamConfig> config = StreamConfig(graph, PIN_CATEGORY_CAPTURE);
    ASSERT_TRUE(config);
    const int current = CurrentCapsIndex(config.Get());
    ASSERT_GE(current, 0);
    const int chosen = current == 0 ? 1 : 0;
    MediaType wanted, before;
    VIDEO_STREAM_CONFIG_CAPS scc = {};
    ASSERT_EQ(config->GetStreamCaps(chosen, &wanted.type, reinterpret_cast<BYTE*>(&scc)), S_OK);
    ASSERT_EQ(config->GetStreamCaps(current, &before.type, reinterpret_cast<BYTE*>(&scc)), S_OK);
    const FrameSize size = VideoSize(*wanted.type);
    ASSERT_EQ(config->SetFormat(wanted.type), S_OK);
    EXPECT_EQ(CurrentCapsIndex(config.Get()), chosen);

    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));
    ASSERT_EQ(graph.DropClock(), S_OK);
    for (ISampleGrabber* grabber : {graph.captureGrabber.Get(), graph.previewGrabber.Get()}) {
        const FrameSize connected = ConnectedFrameSize(grabber);
        EXPECT_EQ(connected.width, size.width);
        EXPECT_EQ(connected.height, size.height);
    }
    Watchdog watchdog("streaming a size the host set", 60);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(capture.WaitFor(3, 20000) && preview.WaitFor(3, 20000));
    EXPECT_EQ(config->SetFormat(before.type), E_FAIL);
    MediaType running;
    ASSERT_EQ(config->GetFormat(&running.type), S_OK);
    EXPECT_EQ(VideoSize(*running.type).width, size.width);
    EXPECT_EQ(VideoSize(*running.type).height, size.height);
    const long streamed = capture.Count();
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    std::vector<SampleRecord> records = capture.Records();
    records.resize(std::min(records.size(), static_cast<size_t>(streamed)));
    for (const SampleRecord& r : records) EXPECT_EQ(r.actualLength, size.width * size.height * 3);
    EXPECT_EQ(MovingFramesProblem(records), "");
    // Stopped, the camera goes back to the size the next tests expect.
    EXPECT_EQ(config->SetFormat(before.type), S_OK);
}

// Hosts that write files take the capture type's frame rate as the rate of the stream: the
// pin keeps to it whether the host connected with the offered type or set that type,
// while the preview pin (no time stamps) keeps the camera's pace. Both cameras make 10
// frames a second; the offered type of 640x480 says 5.
TEST_F(FrameRate, TheCapturePinKeepsTheRateItsTypeStates) {
    struct Case {
        const char* name;
        bool setTheOfferedType;
    };
    const Case kCases[] = {{"connected with the offered type", false}, {"the offered type set first", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UseCameraRate(10);
        SampleRecorder capture(200), preview(200);
        CaptureGraph graph;
        ASSERT_EQ(graph.Create(), S_OK);
        ComPtr<IAMStreamConfig> config = StreamConfig(graph, PIN_CATEGORY_CAPTURE);
        ASSERT_TRUE(config);
        const int index = CurrentCapsIndex(config.Get());
        ASSERT_GE(index, 0);
        MediaType offered;
        VIDEO_STREAM_CONFIG_CAPS scc = {};
        ASSERT_EQ(config->GetStreamCaps(index, &offered.type, reinterpret_cast<BYTE*>(&scc)), S_OK);
        if (c.setTheOfferedType) {
            ASSERT_EQ(config->SetFormat(offered.type), S_OK);
        }
        ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
        ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));
        ASSERT_EQ(graph.DropClock(), S_OK);

        // One interval stated for the size everywhere the pin states one.
        MediaType connection, format, caps;
        connection.type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
        *connection.type = {};
        ASSERT_EQ(graph.FindPin(PIN_CATEGORY_CAPTURE)->ConnectionMediaType(connection.type), S_OK);
        ASSERT_EQ(config->GetFormat(&format.type), S_OK);
        ASSERT_EQ(config->GetStreamCaps(index, &caps.type, reinterpret_cast<BYTE*>(&scc)), S_OK);
        const REFERENCE_TIME interval = connection.Interval();
        ASSERT_GT(interval, 0);
        EXPECT_EQ(interval, offered.Interval());
        EXPECT_EQ(format.Interval(), interval);
        EXPECT_EQ(caps.Interval(), interval);
        const double stated = 1e7 / static_cast<double>(interval);

        Watchdog watchdog("the offered type's rate", 60);
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        ASSERT_TRUE(capture.WaitFor(2, 20000) && preview.WaitFor(2, 20000));
        const long captureBefore = capture.Count(), previewBefore = preview.Count();
        const ULONGLONG start = GetTickCount64();
        Sleep(4000);
        const double seconds = (GetTickCount64() - start) / 1000.0;
        const long captured = capture.Count() - captureBefore, previewed = preview.Count() - previewBefore;
        const long streamed = capture.Count();
        ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
        // Never more than stated (one sample of slack for where the window falls), and not
        // far below it on a busy machine.
        EXPECT_LE(captured, stated * seconds + 1) << captured << " capture samples in " << seconds << " s";
        EXPECT_GE(captured, stated * seconds * 0.7) << captured << " capture samples in " << seconds << " s";
        EXPECT_GE(previewed / seconds, 10 * 0.7) << previewed << " preview samples in " << seconds << " s";
        // The capture pin takes the newest frame when a sample is due: none repeats.
        std::vector<SampleRecord> records = capture.Records();
        records.resize(std::min(records.size(), static_cast<size_t>(streamed)));
        const std::vector<int> counters = WholeFrameCounters(records);
        for (size_t i = 1; i < counters.size(); ++i)
            ASSERT_GT(counters[i], counters[i - 1]) << "capture sample " << i << " repeats or goes back";
    }
}

// Only the first `streamed` samples count: a pin waiting when Stop comes hands on the
// last frame once more.
void ExpectNoRepeatedFrame(std::vector<SampleRecord> records, long streamed, const char* pin) {
    if (records.size() > static_cast<size_t>(streamed)) records.resize(static_cast<size_t>(streamed));
    const std::vector<int> counters = WholeFrameCounters(records);
    ASSERT_GE(counters.size(), 8u) << pin << ": too few whole frames";
    for (size_t i = 1; i < counters.size(); ++i)
        ASSERT_GT(counters[i], counters[i - 1]) << pin << " sample " << i << " repeats or goes back";
}

TEST_F(FrameRate, EachPinHandsOnEveryFrameOnceWhileTheCameraIsSlowerThanThePin) {
    struct Case {
        const char* name;
        REFERENCE_TIME asked;  // on both pins; 0: the pins' own pace
    };
    const Case kCases[] = {{"the pins' own pace", 0}, {"a host asking for 50 fps", kMinInterval}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UseCameraRate(5);
        SampleRecorder capture(200), preview(200);
        CaptureGraph graph;
        ASSERT_EQ(graph.Create(), S_OK);
        for (const GUID* category : {&PIN_CATEGORY_CAPTURE, &PIN_CATEGORY_PREVIEW}) {
            ComPtr<IAMStreamConfig> config = StreamConfig(graph, *category);
            ASSERT_TRUE(config);
            if (c.asked) {
                ASSERT_EQ(SetFormatAt(config.Get(), CurrentCapsIndex(config.Get()), c.asked), S_OK);
            }
        }
        ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
        ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));
        ASSERT_EQ(graph.DropClock(), S_OK);
        Watchdog watchdog("both pins over a slow camera", 60);
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        ASSERT_TRUE(capture.WaitFor(3, 20000) && preview.WaitFor(3, 20000));
        Sleep(3000);
        const long streamedCapture = capture.Count(), streamedPreview = preview.Count();
        ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
        ExpectNoRepeatedFrame(capture.Records(), streamedCapture, "capture");
        ExpectNoRepeatedFrame(preview.Records(), streamedPreview, "preview");
    }
}

TEST_F(FrameRate, StopReturnsAtOnceWhileThePinsWaitForACameraMakingAFrameEveryTwoSeconds) {
    // The legacy engine's Stop joins its grab thread, which waits in the library for the
    // camera's next frame: Stop takes up to a frame period there whatever the pins do.
    if (Vantorel()) GTEST_SKIP() << "the legacy engine's Stop waits for the camera's next frame";
    if (!SlowCameraRun()) GTEST_SKIP() << "the Praxo camera of this run is not the slow one";
    SampleRecorder capture, preview;
    CaptureGraph graph;
    ASSERT_EQ(graph.Create(), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));
    ASSERT_EQ(graph.DropClock(), S_OK);
    Watchdog watchdog("stopping over a slow camera", 60);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(capture.WaitFor(2, 20000) && preview.WaitFor(2, 20000));
    // Right after a sample the capture pin starts a wait of a whole second for the next frame.
    const long seen = capture.Count();
    while (capture.Count() == seen) Sleep(1);
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    const ULONGLONG took = GetTickCount64() - start;
    OAFilterState state = State_Running;
    EXPECT_EQ(graph.control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    // A Stop that waited for the pin's one-second bound would take about 1000 ms; the
    // margin is for a busy two-core machine.
    EXPECT_LT(took, 600u) << "Stop took " << took << " ms";
}

}  // namespace

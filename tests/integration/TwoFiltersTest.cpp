// Two filter instances in one process, as a capture application with a device list or a
// second preview window makes them: one streams while another is created, streamed and
// released, both stream at once, or a probe binds one just to read its formats. The
// camera is one per process, so the first filter's picture must keep moving throughout.
#include <gtest/gtest.h>

#include <memory>

#include "GraphSupport.h"

namespace {

using namespace integration;

// Enough samples that a busy machine's pause of a few frames is not taken for a picture
// that stopped: NX7Filter delivers about two samples per camera frame.
constexpr long kSamples = 30;
constexpr DWORD kSampleWaitMs = 20000;
// The small camera description: four resolutions, the first one current.
constexpr int kResolutionCount = 4;
constexpr FrameSize kSize{640, 480};

// One filter from the device enumerator in a graph of its own, both pins rendered. The
// recorders outlive the graph, whose grabbers call them.
struct StreamingFilter {
    SampleRecorder capture{kSamples};
    SampleRecorder preview{kSamples};
    CaptureGraph graph;

    HRESULT Build() {
        HRESULT hr = graph.Create();
        if (SUCCEEDED(hr)) hr = graph.RenderPin(PIN_CATEGORY_CAPTURE, &capture);
        if (SUCCEEDED(hr)) hr = graph.RenderPin(PIN_CATEGORY_PREVIEW, &preview);
        if (SUCCEEDED(hr)) hr = graph.DropClock();
        return hr;
    }
};

// Fresh samples on both pins of the filter, whole frames whose picture moves on.
void ExpectMovingStreams(StreamingFilter& f, const std::string& when) {
    f.capture.Reset();
    f.preview.Reset();
    const std::pair<SampleRecorder*, const char*> pins[] = {{&f.capture, "capture"}, {&f.preview, "preview"}};
    for (const auto& [recorder, name] : pins) {
        ASSERT_TRUE(recorder->WaitFor(kSamples, kSampleWaitMs))
            << when << ": the " << name << " pin delivered " << recorder->Count() << " samples";
        const std::string problem = MovingFramesProblem(recorder->Records());
        EXPECT_TRUE(problem.empty()) << when << ", " << name << " pin: " << problem;
    }
}

void ExpectStopped(CaptureGraph& g, const std::string& which) {
    EXPECT_TRUE(SUCCEEDED(g.control->Stop())) << which;
    OAFilterState state = State_Running;
    EXPECT_EQ(g.control->GetState(10000, &state), S_OK) << which;
    EXPECT_EQ(state, State_Stopped) << which;
}

// What a device list does with a filter it only looks at: bind it, read every pin's
// formats, let it go.
void ProbeFormats() {
    ComPtr<IBaseFilter> filter = CreateFromDeviceEnumerator();
    ASSERT_TRUE(filter) << "the probe did not find the filter";
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(filter->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPin> pin;
    int seen = 0;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ++seen;
        ComPtr<IAMStreamConfig> config;
        ASSERT_EQ(pin->QueryInterface(IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), S_OK);
        int count = 0, size = 0;
        ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
        EXPECT_EQ(count, kResolutionCount) << "pin " << seen;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        AM_MEDIA_TYPE* type = nullptr;
        ASSERT_EQ(config->GetStreamCaps(0, &type, reinterpret_cast<BYTE*>(&caps)), S_OK);
        EXPECT_EQ(VideoSize(*type).width, kSize.width) << "pin " << seen;
        DeleteMediaType(type);
        type = nullptr;
        ASSERT_EQ(config->GetFormat(&type), S_OK);
        EXPECT_EQ(VideoSize(*type).width, kSize.width) << "pin " << seen;
        EXPECT_EQ(VideoSize(*type).height, kSize.height) << "pin " << seen;
        DeleteMediaType(type);
    }
    EXPECT_EQ(seen, 2);
}

class TwoFilters : public RegisteredDeliverable<> {};

TEST_F(TwoFilters, SecondFilterStreamedAndReleasedLeavesTheFirstStreaming) {
    Watchdog watchdog("two filters, the second streamed and released", 120);
    StreamingFilter first;
    ASSERT_EQ(first.Build(), S_OK);
    ASSERT_TRUE(SUCCEEDED(first.graph.control->Run()));
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(first, "first filter alone"));

    for (int round = 0; round < 2; ++round) {
        const std::string label = "round " + std::to_string(round);
        {
            auto second = std::make_unique<StreamingFilter>();
            ASSERT_EQ(second->Build(), S_OK) << label;
            ASSERT_TRUE(SUCCEEDED(second->graph.control->Run())) << label;
            EXPECT_TRUE(second->capture.WaitFor(kSamples, kSampleWaitMs))
                << label << ": the second filter delivered " << second->capture.Count() << " samples";
            ExpectStopped(second->graph, label + ", second filter");
        }
        ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(first, label + ", after the second filter was released"));
    }
    ExpectStopped(first.graph, "first filter");
}

TEST_F(TwoFilters, BothStreamAtOnceFromTheOneCamera) {
    Watchdog watchdog("two filters streaming at once", 120);
    StreamingFilter first, second;
    ASSERT_EQ(first.Build(), S_OK);
    ASSERT_EQ(second.Build(), S_OK);
    ASSERT_TRUE(SUCCEEDED(first.graph.control->Run()));
    ASSERT_TRUE(SUCCEEDED(second.graph.control->Run()));
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(first, "first filter, both running"));
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(second, "second filter, both running"));
    // The first one stopping leaves the camera to the second.
    ExpectStopped(first.graph, "first filter");
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(second, "second filter, after the first stopped"));
    ExpectStopped(second.graph, "second filter");
}

TEST_F(TwoFilters, FormatProbeWhileTheFirstStreams) {
    Watchdog watchdog("format probes while a filter streams", 120);
    StreamingFilter first;
    ASSERT_EQ(first.Build(), S_OK);
    ASSERT_TRUE(SUCCEEDED(first.graph.control->Run()));
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(first, "before the probes"));
    for (int probe = 0; probe < 3; ++probe) {
        ASSERT_NO_FATAL_FAILURE(ProbeFormats()) << "probe " << probe;
        ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(first, "after probe " + std::to_string(probe)));
    }
    ExpectStopped(first.graph, "first filter");
}

}  // namespace

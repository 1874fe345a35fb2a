// Hosts that let go of a running filter: the graph released without Stop, the filter
// taken out of a running graph, or a host that runs the filters itself and drops them
// running. The process must go on, the filter's threads must end, and the camera must
// be free for the next filter.
#include <gtest/gtest.h>

#include <cstdio>

#include "GraphSupport.h"

// strmiids carries these, but mingw's qedit.h does not declare them.
EXTERN_C const CLSID CLSID_SampleGrabber;
EXTERN_C const CLSID CLSID_NullRenderer;

namespace {

using namespace integration;

constexpr long kSamples = 5;
// Wine keeps a few service threads of its own that come and go.
constexpr int kThreadSlack = 3;

enum class Release { Graph, FilterFromGraph, HostDrivenFilter };

struct Case {
    const char* name;
    Release how;
};

struct Graph {
    SampleRecorder capture{kSamples}, preview;
    CaptureGraph graph;

    void Build() {
        ASSERT_EQ(graph.Create(), S_OK) << "filter not found through the device enumerator";
        ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
        ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));
    }
    void ExpectSamples(const char* when) {
        EXPECT_TRUE(capture.WaitFor(kSamples, 20000) && preview.WaitFor(kSamples, 20000))
            << when << ": capture " << capture.Count() << ", preview " << preview.Count() << " samples";
    }
};

// A host that builds no graph: the capture pin connected by hand to a sample grabber and
// a null renderer, all three run by hand. Wine's graph would stop a filter before it
// lets it go (or refuse to let go of a running one); a host like this does not.
class HandBuiltChain {
public:
    void Build(SampleRecorder* recorder) {
        m_Source = CreateFromDeviceEnumerator();
        ASSERT_TRUE(m_Source) << "filter not found through the device enumerator";
        ASSERT_EQ(CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   m_Grabber.ReleaseAndGetVoidAddress()),
                  S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   m_Renderer.ReleaseAndGetVoidAddress()),
                  S_OK);
        ComPtr<ISampleGrabber> grabber;
        ASSERT_EQ(m_Grabber.As(&grabber), S_OK);
        AM_MEDIA_TYPE wanted = {};
        wanted.majortype = MEDIATYPE_Video;
        wanted.subtype = MEDIASUBTYPE_RGB24;
        grabber->SetMediaType(&wanted);
        grabber->SetBufferSamples(FALSE);
        grabber->SetCallback(recorder, 0);

        ComPtr<IPin> capture = PinOf(m_Source, PINDIR_OUTPUT);
        m_GrabberIn = PinOf(m_Grabber, PINDIR_INPUT);
        ComPtr<IPin> grabberOut = PinOf(m_Grabber, PINDIR_OUTPUT);
        ComPtr<IPin> rendererIn = PinOf(m_Renderer, PINDIR_INPUT);
        ASSERT_TRUE(capture && m_GrabberIn && grabberOut && rendererIn);
        ASSERT_EQ(capture->Connect(m_GrabberIn.Get(), nullptr), S_OK);
        ASSERT_EQ(grabberOut->Connect(rendererIn.Get(), nullptr), S_OK);
        recorder->SetFrameSize(640, 480);
    }
    void Run() {
        for (IBaseFilter* f : {m_Renderer.Get(), m_Grabber.Get(), m_Source.Get()}) ASSERT_TRUE(SUCCEEDED(f->Pause()));
        for (IBaseFilter* f : {m_Renderer.Get(), m_Grabber.Get(), m_Source.Get()}) ASSERT_TRUE(SUCCEEDED(f->Run(0)));
    }
    // Takes its own filters down and lets go of the source still running: the grabber's
    // side of the connection is undone, so nothing but this object holds the source.
    void DropSourceRunning() {
        for (IBaseFilter* f : {m_Renderer.Get(), m_Grabber.Get()}) EXPECT_TRUE(SUCCEEDED(f->Stop()));
        EXPECT_EQ(m_GrabberIn->Disconnect(), S_OK);
        m_GrabberIn.Reset();
        FILTER_STATE state = State_Stopped;
        EXPECT_EQ(m_Source->GetState(0, &state), S_OK);
        EXPECT_EQ(state, State_Running) << "the source should still be running when it is released";
        m_Source.Reset();
    }

private:
    static ComPtr<IPin> PinOf(const ComPtr<IBaseFilter>& filter, PIN_DIRECTION direction) {
        ComPtr<IEnumPins> pins;
        ComPtr<IPin> pin;
        if (filter->EnumPins(pins.ReleaseAndGetAddressOf()) != S_OK) return pin;
        while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
            PIN_DIRECTION d;
            if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin;
        }
        pin.Reset();
        return pin;
    }

    ComPtr<IBaseFilter> m_Source, m_Grabber, m_Renderer;
    ComPtr<IPin> m_GrabberIn;
};

class ReleasedWhileRunning : public RegisteredDeliverable<::testing::TestWithParam<Case>> {};

TEST_P(ReleasedWhileRunning, ThreadsEndAndTheCameraServesTheNextFilter) {
    const Case& c = GetParam();
    Watchdog watchdog(c.name, 90);
    // A whole run first: the once-per-process threads (device watch, Wine's own) exist
    // before the count is taken.
    {
        Graph warmUp;
        ASSERT_NO_FATAL_FAILURE(warmUp.Build());
        ASSERT_TRUE(SUCCEEDED(warmUp.graph.control->Run()));
        warmUp.ExpectSamples("warm-up");
        ASSERT_TRUE(SUCCEEDED(warmUp.graph.control->Stop()));
    }
    const int threadsBefore = SettledThreadCount(0);

    if (c.how == Release::HostDrivenFilter) {
        SampleRecorder samples;
        HandBuiltChain chain;
        ASSERT_NO_FATAL_FAILURE(chain.Build(&samples));
        ASSERT_NO_FATAL_FAILURE(chain.Run());
        EXPECT_TRUE(samples.WaitFor(kSamples, 20000)) << "the hand-built chain delivered " << samples.Count();
        chain.DropSourceRunning();
    } else {
        Graph dropped;
        ASSERT_NO_FATAL_FAILURE(dropped.Build());
        ASSERT_TRUE(SUCCEEDED(dropped.graph.control->Run()));
        dropped.ExpectSamples("before the release");
        if (c.how == Release::FilterFromGraph) {
            // Wine's graph answers VFW_E_NOT_STOPPED here and keeps the filter; the
            // graph's own release then stops it.
            const HRESULT removed = dropped.graph.graph->RemoveFilter(dropped.graph.source.Get());
            std::printf("RemoveFilter of the running filter: 0x%08lx\n", static_cast<unsigned long>(removed));
        }
        // Leaving the scope drops every reference the test holds, without any Stop.
    }
    const int threadsAfter = SettledThreadCount(threadsBefore + kThreadSlack);
    EXPECT_LE(threadsAfter, threadsBefore + kThreadSlack)
        << "threads before " << threadsBefore << ", after the release " << threadsAfter;

    Graph next;
    ASSERT_NO_FATAL_FAILURE(next.Build());
    ASSERT_TRUE(SUCCEEDED(next.graph.control->Run()));
    next.ExpectSamples("the next filter");
    const std::string problem = MovingFramesProblem(next.capture.Records());
    EXPECT_TRUE(problem.empty()) << "the next filter: " << problem;
    EXPECT_TRUE(SUCCEEDED(next.graph.control->Stop()));
}

const Case kCases[] = {
    {"GraphReleasedRunning", Release::Graph},
    {"FilterRemovedFromRunningGraph", Release::FilterFromGraph},
    {"HostDrivenFilterReleasedRunning", Release::HostDrivenFilter},
};

INSTANTIATE_TEST_SUITE_P(, ReleasedWhileRunning, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

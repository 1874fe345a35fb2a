// Both deliverables in one process, as a host with two kinds of camera has them: each DLL
// over its own camera library streams while the other does, a second filter of one comes
// and goes beside the other's stream, and one's configuration calls leave the other's
// stream alone. Module-wide state or a settings file shared in a way that breaks either
// shows here as a stream that stops or frames from the wrong camera.
#include <gtest/gtest.h>

#include "GraphSupport.h"
#include "filter/engine/IConfigure.h"

namespace {

using namespace integration;

constexpr long kSamples = 20;
constexpr DWORD kSampleWaitMs = 20000;

// A deliverable loaded the way COM loads an in-process server and kept loaded for the
// rest of the process, as COM keeps it: the legacy build's device lives until the
// process ends, so the module is never taken away under it.
class LoadedDeliverable {
public:
    explicit LoadedDeliverable(const support::DeliverableUnderTest& which)
        : m_Which(which), m_Module(LoadLibraryW(support::DeliverablePath(which).c_str())) {}
    bool Loaded() const { return m_Module != nullptr; }
    const support::DeliverableUnderTest& Which() const { return m_Which; }

    ComPtr<IBaseFilter> CreateFilter() const {
        ComPtr<IBaseFilter> filter;
        using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
        const auto entry = reinterpret_cast<GetClassObject>(
            reinterpret_cast<void*>(GetProcAddress(m_Module, "DllGetClassObject")));
        ComPtr<IClassFactory> factory;
        if (!entry || FAILED(entry(kCaptureFilterClsid, IID_IClassFactory, factory.ReleaseAndGetVoidAddress())))
            return filter;
        factory->CreateInstance(nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
        return filter;
    }

private:
    const support::DeliverableUnderTest& m_Which;
    HMODULE m_Module;
};

const LoadedDeliverable& Nx7() {
    static const LoadedDeliverable loaded(support::NX7FilterUnderTest());
    return loaded;
}
const LoadedDeliverable& Vantorel() {
    static const LoadedDeliverable loaded(support::VantorelUnderTest());
    return loaded;
}

// One filter of a deliverable in a graph of its own, both pins rendered; the recorders read
// the marks of that deliverable's simulator.
struct StreamingFilter {
    explicit StreamingFilter(const LoadedDeliverable& d) : deliverable(d) {
        capture.ReadMarksOf(d.Which());
        preview.ReadMarksOf(d.Which());
    }
    const LoadedDeliverable& deliverable;
    SampleRecorder capture{kSamples};
    SampleRecorder preview{kSamples};
    CaptureGraph graph;

    HRESULT Build() {
        ComPtr<IBaseFilter> filter = deliverable.CreateFilter();
        if (!filter) return E_NOINTERFACE;
        HRESULT hr = graph.CreateEmpty();
        if (SUCCEEDED(hr)) hr = graph.AddFilter(filter);
        if (SUCCEEDED(hr)) hr = graph.RenderPin(PIN_CATEGORY_CAPTURE, &capture);
        if (SUCCEEDED(hr)) hr = graph.RenderPin(PIN_CATEGORY_PREVIEW, &preview);
        if (SUCCEEDED(hr)) hr = graph.DropClock();
        return hr;
    }
};

// Fresh samples on both pins whose marks are the filter's own camera's and move on.
void ExpectMovingStreams(StreamingFilter& f, const std::string& when) {
    const std::string who = std::string(when) + ", " + (f.deliverable.Which().vantorel ? "Vantorel" : "NX7Filter");
    f.capture.Reset();
    f.preview.Reset();
    const std::pair<SampleRecorder*, const char*> pins[] = {{&f.capture, "capture"}, {&f.preview, "preview"}};
    for (const auto& [recorder, name] : pins) {
        ASSERT_TRUE(recorder->WaitFor(kSamples, kSampleWaitMs))
            << who << ": the " << name << " pin delivered " << recorder->Count() << " samples";
        const std::string problem = MovingFramesProblem(recorder->Records());
        EXPECT_TRUE(problem.empty()) << who << ", " << name << " pin: " << problem;
    }
}

void ExpectStopped(CaptureGraph& g, const std::string& which) {
    EXPECT_TRUE(SUCCEEDED(g.control->Stop())) << which;
    OAFilterState state = State_Running;
    EXPECT_EQ(g.control->GetState(10000, &state), S_OK) << which;
    EXPECT_EQ(state, State_Stopped) << which;
}

class BothDeliverables : public RegisteredDeliverable<> {
protected:
    void SetUp() override {
        RegisteredDeliverable<>::SetUp();
        ASSERT_TRUE(Nx7().Loaded());
        ASSERT_TRUE(Vantorel().Loaded());
    }
};

TEST_F(BothDeliverables, StreamAtOnceEachFromItsOwnCamera) {
    Watchdog watchdog("both deliverables streaming at once", 150);
    StreamingFilter nx7(Nx7()), vantorel(Vantorel());
    ASSERT_EQ(nx7.Build(), S_OK);
    ASSERT_EQ(vantorel.Build(), S_OK);
    ASSERT_TRUE(SUCCEEDED(nx7.graph.control->Run()));
    ASSERT_TRUE(SUCCEEDED(vantorel.graph.control->Run()));
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(nx7, "both running"));
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(vantorel, "both running"));

    // A second filter of each deliverable comes and goes beside the other's stream.
    for (const LoadedDeliverable* d : {&Nx7(), &Vantorel()}) {
        const std::string label = std::string("a second ") + (d->Which().vantorel ? "Vantorel" : "NX7Filter");
        {
            StreamingFilter second(*d);
            ASSERT_EQ(second.Build(), S_OK) << label;
            ASSERT_TRUE(SUCCEEDED(second.graph.control->Run())) << label;
            ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(second, label + " streaming"));
            ExpectStopped(second.graph, label);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(nx7, label + " released"));
        ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(vantorel, label + " released"));
    }

    // One stopping leaves the other streaming.
    ExpectStopped(nx7.graph, "NX7Filter");
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(vantorel, "after NX7Filter stopped"));
    ASSERT_TRUE(SUCCEEDED(nx7.graph.control->Run()));
    ExpectStopped(vantorel.graph, "Vantorel");
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(nx7, "after Vantorel stopped"));
    ExpectStopped(nx7.graph, "NX7Filter, at the end");
}

// Both read and write the one configuration record file and the one INI file: one
// deliverable's record going through the other's hands must not stop either stream.
TEST_F(BothDeliverables, ConfigurationCallsOfOneLeaveTheOthersStream) {
    Watchdog watchdog("configuration calls across the deliverables", 150);
    StreamingFilter nx7(Nx7()), vantorel(Vantorel());
    ASSERT_EQ(nx7.Build(), S_OK);
    ASSERT_EQ(vantorel.Build(), S_OK);
    ComPtr<IConfigure> nx7Config, vantorelConfig;
    ASSERT_EQ(nx7.graph.source->QueryInterface(IID_IConfigure, nx7Config.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_EQ(vantorel.graph.source->QueryInterface(IID_IConfigure, vantorelConfig.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_TRUE(SUCCEEDED(nx7.graph.control->Run()));
    ASSERT_TRUE(SUCCEEDED(vantorel.graph.control->Run()));

    const std::pair<IConfigure*, StreamingFilter*> sides[] = {{nx7Config.Get(), &vantorel},
                                                              {vantorelConfig.Get(), &nx7}};
    for (const auto& [config, other] : sides) {
        for (int round = 0; round < 5; ++round) {
            CameraConfig record;
            ASSERT_EQ(config->GetConfig(&record), S_OK);
            EXPECT_EQ(config->SetConfig(&record), S_OK);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(*other, "the other deliverable's record set"));
    }
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(nx7, "at the end"));
    ASSERT_NO_FATAL_FAILURE(ExpectMovingStreams(vantorel, "at the end"));
    ExpectStopped(nx7.graph, "NX7Filter");
    ExpectStopped(vantorel.graph, "Vantorel");
}

}  // namespace

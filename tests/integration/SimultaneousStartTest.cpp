// Two graphs, each with a filter of its own, started at the same moment from two threads
// (a host opening two views at once), then stopped at once. Both streaming starts meet
// in the module-wide start-up of the hidden settings dialog; neither may wait for ever.
#include <gtest/gtest.h>

#include <array>

#include "GraphSupport.h"

namespace {

using namespace integration;

constexpr int kRounds = 6;
constexpr long kSamples = 3;

struct Graph {
    SampleRecorder capture, preview;
    CaptureGraph graph;
};

// Runs the same call on both graphs from two threads released together.
std::array<HRESULT, 2> AtOnce(std::array<Graph, 2>& graphs, HRESULT (*call)(IMediaControl*)) {
    std::array<HRESULT, 2> results = {E_FAIL, E_FAIL};
    UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    {
        Worker a([&] {
            ComApartment com;
            WaitForSingleObject(go.Get(), INFINITE);
            results[0] = call(graphs[0].graph.control.Get());
        });
        Worker b([&] {
            ComApartment com;
            WaitForSingleObject(go.Get(), INFINITE);
            results[1] = call(graphs[1].graph.control.Get());
        });
        // Both threads are at the gate before it opens.
        Sleep(20);
        SetEvent(go.Get());
    }
    return results;
}

class SimultaneousStart : public RegisteredDeliverable<> {};

TEST_F(SimultaneousStart, TwoGraphsRunAndStopAtTheSameMoment) {
    std::array<Graph, 2> graphs;
    for (Graph& g : graphs) {
        ASSERT_EQ(g.graph.Create(), S_OK) << "filter not found through the device enumerator";
        ASSERT_TRUE(SUCCEEDED(g.graph.RenderPin(PIN_CATEGORY_CAPTURE, &g.capture)));
        ASSERT_TRUE(SUCCEEDED(g.graph.RenderPin(PIN_CATEGORY_PREVIEW, &g.preview)));
    }
    for (int round = 0; round < kRounds; ++round) {
        Watchdog watchdog("two graphs run and stopped at once", 60);
        for (Graph& g : graphs) {
            g.capture.Reset();
            g.preview.Reset();
        }
        const auto ran = AtOnce(graphs, [](IMediaControl* c) { return c->Run(); });
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(SUCCEEDED(ran[i])) << "round " << round << ", graph " << i << ": Run gave " << std::hex
                                           << ran[i];
            EXPECT_TRUE(graphs[i].capture.WaitFor(kSamples, 20000) && graphs[i].preview.WaitFor(kSamples, 20000))
                << "round " << round << ", graph " << i << ": capture " << graphs[i].capture.Count()
                << ", preview " << graphs[i].preview.Count() << " samples";
        }
        const auto stopped = AtOnce(graphs, [](IMediaControl* c) { return c->Stop(); });
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(SUCCEEDED(stopped[i])) << "round " << round << ", graph " << i;
            OAFilterState state = State_Running;
            EXPECT_EQ(graphs[i].graph.control->GetState(10000, &state), S_OK) << "round " << round;
            EXPECT_EQ(state, State_Stopped) << "round " << round << ", graph " << i;
        }
        if (HasFailure()) break;
    }
}

}  // namespace

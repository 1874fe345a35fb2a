// Many Run/Stop cycles of a two-pin graph: every cycle starts and joins the pins'
// streaming threads, the drawing thread and the hidden settings dialog's thread, so a
// missed join, handle or buffer shows up as growth across the cycles, a lost wake-up
// as a hang.
#include <gtest/gtest.h>

#include <cstdio>

#include "GraphSupport.h"

namespace {

using namespace integration;

constexpr int kWarmUpCycles = 5;
constexpr int kCycles = 200;
// Wine keeps a few service threads of its own that come and go.
constexpr int kThreadSlack = 3;
constexpr size_t kMemoryGrowthLimit = 20u << 20;

class RunStopCycles : public RegisteredDeliverable<> {};

// One cycle: run until both pins delivered a sample, then stop and wait for the stop.
void Cycle(CaptureGraph& g, SampleRecorder& capture, SampleRecorder& preview, int index) {
    capture.Reset();
    preview.Reset();
    ASSERT_TRUE(SUCCEEDED(g.control->Run())) << "cycle " << index;
    const bool streamed = capture.WaitFor(1, 30000) && preview.WaitFor(1, 30000);
    ASSERT_TRUE(SUCCEEDED(g.control->Stop())) << "cycle " << index;
    OAFilterState state = State_Running;
    ASSERT_EQ(g.control->GetState(30000, &state), S_OK) << "cycle " << index;
    ASSERT_EQ(state, State_Stopped) << "cycle " << index;
    ASSERT_TRUE(streamed) << "cycle " << index << ": capture " << capture.Count() << ", preview " << preview.Count()
                          << " samples";
}

TEST_F(RunStopCycles, TwoHundredCyclesLeaveNoThreadsHandlesOrMemoryBehind) {
    CaptureGraph g;
    ASSERT_EQ(g.Create(), S_OK) << "filter not found through the device enumerator";
    SampleRecorder capture, preview;
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));

    // The once-per-process threads (device watch, Wine's own) exist after the first cycles.
    for (int i = 0; i < kWarmUpCycles; ++i) {
        Watchdog watchdog("a warm-up Run/Stop cycle", 90);
        ASSERT_NO_FATAL_FAILURE(Cycle(g, capture, preview, i));
    }
    const int threadsBefore = SettledThreadCount(0);
    const size_t memoryBefore = ProcessPrivateBytes();
    DWORD handlesBefore = 0;
    const bool handlesCounted = GetProcessHandleCount(GetCurrentProcess(), &handlesBefore) && handlesBefore > 0;

    for (int i = 0; i < kCycles; ++i) {
        Watchdog watchdog("a Run/Stop cycle", 90);
        ASSERT_NO_FATAL_FAILURE(Cycle(g, capture, preview, kWarmUpCycles + i));
    }

    const int threadsAfter = SettledThreadCount(threadsBefore + kThreadSlack);
    EXPECT_LE(threadsAfter, threadsBefore + kThreadSlack)
        << "threads before " << threadsBefore << ", after " << threadsAfter;

    const size_t memoryAfter = ProcessPrivateBytes();
    ASSERT_GT(memoryBefore, 0u);
    EXPECT_LT(memoryAfter, memoryBefore + kMemoryGrowthLimit)
        << "private bytes before " << memoryBefore << ", after " << memoryAfter;

    if (handlesCounted) {
        DWORD handlesAfter = 0;
        ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handlesAfter));
        // A leak of one handle per cycle would add 200; a few are Wine's own.
        EXPECT_LT(handlesAfter, handlesBefore + kCycles / 4)
            << "handles before " << handlesBefore << ", after " << handlesAfter;
    } else {
        std::printf("GetProcessHandleCount reports no handles under this Wine; handle check skipped\n");
    }
    std::printf("threads %d -> %d, private bytes %zu -> %zu\n", threadsBefore, threadsAfter, memoryBefore,
                memoryAfter);
}

}  // namespace

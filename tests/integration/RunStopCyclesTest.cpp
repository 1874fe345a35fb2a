// Many Run/Stop cycles of a two-pin graph: every cycle starts and joins the pins'
// streaming threads, the drawing thread and the hidden settings dialog's thread, so a
// missed join, handle or buffer shows up as growth across the cycles, a lost wake-up
// as a hang.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "GraphSupport.h"

namespace {

using namespace integration;

constexpr int kWarmUpCycles = 5;
constexpr int kCycles = 200;
// RUN_STOP_CYCLES asks for a longer run (the soak script's 1000) than the suite's.
int Cycles() {
    const char* asked = std::getenv("RUN_STOP_CYCLES");
    const int n = asked ? std::atoi(asked) : 0;
    return n > 0 ? n : kCycles;
}
// Wine keeps a few service threads of its own that come and go.
constexpr int kThreadSlack = 3;
// With the simulator's call log emptied every cycle the figure stays flat but for the stack
// of a thread of Wine's own that may be alive at one end (about 3 MB); 64 KB lost per cycle
// adds about 12 MB.
constexpr size_t kMemoryGrowthLimit = 8u << 20;

class RunStopCycles : public RegisteredDeliverable<> {};

// The memory figure below means something only if it sees heap blocks of a per-cycle
// size come and go.
TEST(CommittedPrivateBytes, SeesHeapBlocksAllocatedAndFreed) {
    constexpr size_t kBlock = 64u << 10;
    constexpr int kBlocks = 128;
    const size_t before = CommittedPrivateBytes();
    ASSERT_GT(before, 0u);
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < kBlocks; ++i) blocks.emplace_back(new char[kBlock]);
    const size_t held = CommittedPrivateBytes();
    blocks.clear();
    const size_t freed = CommittedPrivateBytes();
    EXPECT_GE(held, before + kBlocks * kBlock) << "before " << before << ", holding the blocks " << held;
    EXPECT_LT(freed, held) << "holding the blocks " << held << ", after freeing them " << freed;
}

// One cycle: run until both pins delivered a sample, then stop and wait for the stop.
void Cycle(CaptureGraph& g, SampleRecorder& capture, SampleRecorder& preview, int index) {
    ClearSimulatorCallLog();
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

// The handle figure below means something only if the count sees handles come and go.
TEST(HandleCount, SeesEventsOpenedAndClosed) {
    constexpr int kEvents = 25;
    const int before = ProcessHandleCount();
    ASSERT_GT(before, 0) << "the system handle table could not be read";
    std::vector<UniqueHandle> events;
    for (int i = 0; i < kEvents; ++i) {
        events.emplace_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        ASSERT_TRUE(events.back().Get());
    }
    const int opened = ProcessHandleCount();
    events.clear();
    const int closed = ProcessHandleCount();
    // Another thread of Wine's may open or close one meanwhile.
    EXPECT_NEAR(opened - before, kEvents, 2) << "before " << before << ", with the events " << opened;
    EXPECT_NEAR(closed, before, 2) << "before " << before << ", after closing them " << closed;
}

TEST_F(RunStopCycles, TwoHundredCyclesLeaveNoThreadsHandlesOrMemoryBehind) {
    const int cycles = Cycles();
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
    const size_t memoryBefore = CommittedPrivateBytes();
    const size_t wineFigureBefore = ProcessPrivateBytes();
    const int handlesBefore = ProcessHandleCount();
    const DWORD started = GetTickCount();

    for (int i = 0; i < cycles; ++i) {
        Watchdog watchdog("a Run/Stop cycle", 90);
        ASSERT_NO_FATAL_FAILURE(Cycle(g, capture, preview, kWarmUpCycles + i));
        // A long run shows whether memory grows with the cycles or settles.
        if ((i + 1) % 100 == 0)
            std::printf("cycle %d: private bytes %zu (Wine's figure %zu), handles %d\n", i + 1,
                        CommittedPrivateBytes(), ProcessPrivateBytes(), ProcessHandleCount());
    }
    const DWORD seconds = (GetTickCount() - started) / 1000;

    const int threadsAfter = SettledThreadCount(threadsBefore + kThreadSlack);
    EXPECT_LE(threadsAfter, threadsBefore + kThreadSlack)
        << "threads before " << threadsBefore << ", after " << threadsAfter;

    const size_t memoryAfter = CommittedPrivateBytes();
    const size_t wineFigureAfter = ProcessPrivateBytes();
    ASSERT_GT(memoryBefore, 0u);
    EXPECT_LT(memoryAfter, memoryBefore + kMemoryGrowthLimit)
        << "private bytes before " << memoryBefore << ", after " << memoryAfter;

    // Every cycle makes and closes threads and events; one leaked handle per cycle would
    // show as the cycle count, a few are Wine's own.
    ASSERT_GT(handlesBefore, 0) << "the system handle table could not be read";
    const int handlesAfter = ProcessHandleCount();
    EXPECT_LT(handlesAfter, handlesBefore + 10) << "handles before " << handlesBefore << ", after " << handlesAfter;
    std::printf("%d cycles in %lu s: threads %d -> %d, private bytes %zu -> %zu (Wine's figure %zu -> %zu), "
                "handles %d -> %d\n",
                cycles, static_cast<unsigned long>(seconds), threadsBefore, threadsAfter, memoryBefore, memoryAfter,
                wineFigureBefore, wineFigureAfter, handlesBefore, handlesAfter);
}

}  // namespace

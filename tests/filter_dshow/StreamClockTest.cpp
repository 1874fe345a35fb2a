// FillBuffer's pacing and time stamps, with made-up tick counts.
#include <gtest/gtest.h>

#include "filter/frames/StreamClock.h"

namespace {

constexpr int64_t F = StreamClock::kInitialFrameLength;

TEST(StreamClockTest, StampsFollowTheGapsBetweenCalls) {
    struct Step {
        const char* name;
        uint32_t now;
        int64_t lateness;  // reported just before this step; 0: none, -1: zero and negative ones
        bool wantPause;
        int64_t wantOffset;    // start minus the previous end
        int64_t wantDuration;  // end minus start
    };
    // The period starts at tick 1000 with the sample clock at 0.
    const Step kSteps[] = {
        {"40 ms after the start", 1040, 0, false, F, 40000},
        {"200 ms: the duration loses a frame length", 1240, 0, false, F, 200000 - F},
        {"10 ms: paused", 1250, 0, true, F, 10000},
        {"30 ms, counted from before the pause", 1280, 0, false, F, 30000},
        {"same tick: no pause, no duration", 1280, 0, false, F, 0},
        {"lateness 500000", 1320, 500000, false, 500000, 40000},
        {"zero or negative lateness changes nothing", 1920, -1, false, 500000, 600000 - 500000},
    };
    StreamClock clock;
    clock.Start(1000);
    int64_t previousEnd = 0;
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.name);
        if (s.lateness > 0) clock.ReportLateness(s.lateness);
        if (s.lateness < 0) {
            clock.ReportLateness(0);
            clock.ReportLateness(-20000);
        }
        const StreamClock::Step step = clock.Advance(s.now);
        EXPECT_EQ(step.pause, s.wantPause);
        int64_t start = 0, end = 0;
        clock.Stamp(step.elapsed, &start, &end);
        EXPECT_EQ(start - previousEnd, s.wantOffset);
        EXPECT_EQ(end - start, s.wantDuration);
        EXPECT_EQ(clock.SampleClock(), end);
        previousEnd = end;
    }
}

TEST(StreamClockTest, ThirtyMillisecondsOrMoreAreNotPaused) {
    const struct {
        uint32_t gap;
        bool wantPause;
    } kCases[] = {{0, false}, {1, true}, {29, true}, {30, false}, {31, false}};
    for (const auto& c : kCases) {
        StreamClock clock;
        clock.Start(5000);
        EXPECT_EQ(clock.Advance(5000 + c.gap).pause, c.wantPause) << c.gap;
    }
}

TEST(StreamClockTest, ArithmeticIsThirtyTwoBitsWide) {
    StreamClock clock;
    // The tick counter wraps: the gap is still 32 ms.
    clock.Start(0xFFFFFFF0u);
    StreamClock::Step step = clock.Advance(0x10u);
    EXPECT_EQ(step.elapsed, 32u);

    // 3,000,000 ms times 1000 does not fit 32 bits: the duration comes out negative.
    clock.Start(0);
    step = clock.Advance(3000000u);
    int64_t start = 0, end = 0;
    clock.Stamp(step.elapsed, &start, &end);
    EXPECT_EQ(start, F);
    EXPECT_EQ(end - start, static_cast<int64_t>(static_cast<int32_t>(3000000000u)));
}

TEST(StreamClockTest, StartResetsClockAndFrameLength) {
    StreamClock clock;
    clock.Start(0);
    clock.ReportLateness(500000);
    int64_t start = 0, end = 0;
    clock.Stamp(clock.Advance(40).elapsed, &start, &end);
    clock.Start(100);
    EXPECT_EQ(clock.FrameLength(), F);
    clock.Stamp(clock.Advance(140).elapsed, &start, &end);
    EXPECT_EQ(start, F);
    EXPECT_EQ(end, F + 40000);
}

}  // namespace

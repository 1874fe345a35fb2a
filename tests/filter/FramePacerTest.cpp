// When the pin's next sample is due under the host's frame interval, with made-up ticks.
#include <gtest/gtest.h>

#include "filter/frames/FramePacer.h"

namespace {

TEST(FramePacerTest, SamplesKeepTheIntervalAndALateOneRestartsTheSchedule) {
    constexpr int64_t k5Fps = 2000000;  // 200 ms
    struct Step {
        const char* name;
        uint32_t now;
        bool send;        // a sample leaves at `now` (after the due check)
        uint32_t wantMs;  // MsUntilDue at `now`
    };
    // The steps share one pacer, so their order matters. A sample due at 1200 and sent at 1210
    // leaves the next at 1400, 190 ms away. One due at 1400 and sent at 1600 restarts the count
    // there, so the next is due at 1800.
    const Step kSteps[] = {
        {"the first sample is due at once", 1000, true, 0},
        {"50 ms later", 1050, false, 150},
        {"on time", 1200, false, 0},
        {"10 ms late", 1210, true, 0},
        {"the late one does not move the next", 1210, false, 190},
        {"due at 1400, left a whole interval late", 1600, true, 0},
        {"no burst after it", 1600, false, 200},
    };
    FramePacer pacer;
    pacer.Start(1000);
    for (const Step& s : kSteps) {
        EXPECT_EQ(pacer.MsUntilDue(s.now, k5Fps), s.wantMs) << s.name;
        // The wait is read first because Sent moves the due time.
        if (s.send) pacer.Sent(s.now, k5Fps);
    }
}

TEST(FramePacerTest, WholeMillisecondTicksNeitherHurryNorDriftAt30Fps) {
    constexpr int64_t k30Fps = 333333;
    FramePacer pacer;
    pacer.Start(0);
    pacer.Sent(0, k30Fps);
    // A third of a millisecond is left, and the wait is rounded up so that no sample leaves early.
    EXPECT_EQ(pacer.MsUntilDue(33, k30Fps), 1u) << "33.3 ms is not over at 33";
    EXPECT_EQ(pacer.MsUntilDue(34, k30Fps), 0u);
    pacer.Sent(34, k30Fps);
    // The due time is 66.67 ms, counted from the schedule. Counted from the send at 34 it would be
    // 67.33 and the wait 2.
    EXPECT_EQ(pacer.MsUntilDue(66, k30Fps), 1u);
    pacer.Sent(67, k30Fps);
    // Three samples in 100 ms: the rounding of one does not add up.
    EXPECT_EQ(pacer.MsUntilDue(100, k30Fps), 0u);
}

TEST(FramePacerTest, NoIntervalIsAlwaysDueAndTheTickMayWrap) {
    FramePacer pacer;
    pacer.Start(5);
    pacer.Sent(5, 0);
    EXPECT_EQ(pacer.MsUntilDue(5, 0), 0u);
    EXPECT_EQ(pacer.MsUntilDue(5, 2000000), 0u) << "nothing was scheduled under an interval";

    pacer.Start(0xFFFFFF00u);
    pacer.Sent(0xFFFFFF00u, 2000000);
    EXPECT_EQ(pacer.MsUntilDue(0xFFFFFF00u + 100u, 2000000), 100u);
    EXPECT_EQ(pacer.MsUntilDue(0xFFFFFF00u + 200u, 2000000), 0u);
}

}  // namespace

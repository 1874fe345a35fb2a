#pragma once
// When a pin's next sample is due under the frame interval a host asked for, apart from
// the media samples so that it can be checked with made-up tick counts. Samples keep to
// the interval on average: one that leaves a little late does not move the ones after
// it, one that leaves a whole interval or more late starts the schedule again from
// itself, so that no burst follows a stall.
#include <cstdint>

class FramePacer {
public:
    // A new streaming period: the first sample is due at once.
    void Start(uint32_t now);
    // Milliseconds from `now` until the next sample is due under `interval` (100-ns
    // units, 0 for none); 0 when it is due already.
    uint32_t MsUntilDue(uint32_t now, int64_t interval);
    // A sample left at `now` under `interval`.
    void Sent(uint32_t now, int64_t interval);

private:
    // Moves the period's clock to `now` (32-bit tick differences, so a wrap is harmless).
    void Advance(uint32_t now);

    uint32_t m_LastTick = 0;
    int64_t m_Elapsed = 0;  // 100-ns units since Start
    int64_t m_Due = 0;      // when the next sample may leave, on the same clock
    bool m_Scheduled = false;
};

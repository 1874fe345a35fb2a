#include "filter/frames/StreamClock.h"

void StreamClock::Start(uint32_t now) {
    m_SampleClock = 0;
    m_LastTick = now;
    m_FrameLength = kInitialFrameLength;
}

StreamClock::Step StreamClock::Advance(uint32_t now) {
    const uint32_t elapsed = now - m_LastTick;
    // The pause is a full 30 ms, and the next gap is measured from before it: a sample that
    // follows at once is held back, the one after it usually not.
    m_LastTick = now;
    return Step{elapsed, elapsed > 0 && elapsed < kPauseMs};
}

void StreamClock::Stamp(uint32_t elapsed, int64_t* start, int64_t* end) {
    const int64_t frameLength = m_FrameLength;
    *start = m_SampleClock + frameLength;
    // Milliseconds times 1000 (not 10000) in 32 bits, widened with the sign: the stream's
    // durations have always been stamped this way and downstream tools expect them.
    const int32_t d32 = static_cast<int32_t>(elapsed * 1000u);
    int64_t d = d32;
    if (d > frameLength)
        d = static_cast<int32_t>(static_cast<uint32_t>(d32) - static_cast<uint32_t>(frameLength));
    *end = *start + d;
    m_SampleClock = *end;
}

void StreamClock::ReportLateness(int64_t late) {
    if (late > 0) m_FrameLength = late;
}

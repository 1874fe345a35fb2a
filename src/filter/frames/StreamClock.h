#pragma once
// The pacing and time-stamp arithmetic of the output pin's FillBuffer, apart from the
// media samples so that it can be checked with made-up tick counts.
#include <atomic>
#include <cstdint>

class StreamClock {
public:
    static constexpr int64_t kInitialFrameLength = 126333;  // 100-ns units
    static constexpr uint32_t kPauseMs = 30;

    struct Step {
        uint32_t elapsed;  // milliseconds since the previous step (32-bit tick difference)
        bool pause;        // sleep kPauseMs before filling: the previous step was too recent
    };

    // A new streaming period: the sample clock restarts at 0, the frame length at its default.
    void Start(uint32_t now);
    // At each FillBuffer entry, with the tick read there (before any pause).
    Step Advance(uint32_t now);
    // The times of a capture sample filled `elapsed` ms after the previous one; moves the
    // sample clock to its end.
    void Stamp(uint32_t elapsed, int64_t* start, int64_t* end);
    // A positive lateness report replaces the frame length; others change nothing.
    void ReportLateness(int64_t late);

    int64_t FrameLength() const { return m_FrameLength; }
    int64_t SampleClock() const { return m_SampleClock; }

private:
    int64_t m_SampleClock = 0;
    std::atomic<int64_t> m_FrameLength{kInitialFrameLength};  // also written by quality reports
    uint32_t m_LastTick = 0;
};

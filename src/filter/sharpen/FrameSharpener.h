#pragma once
// Sharpening once per camera frame for all the streams of one engine: the pins of a
// filter hand on the same numbered frames, so the first pin to hand on frame N decides
// whether it is sharpened, and with which strength, and sharpens it; every later sample
// of frame N gets those bytes copied. A pin that hands on the same frame again (a stalled
// camera's picture, kept live) takes the switch as it is then, so a change shows on a
// picture that stands still. The streams share one worker pool, made when the first of
// them starts and joined when the last one ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "filter/sharpen/SharpenPool.h"

class FrameSharpener {
public:
    // `threads` for the pool, the caller's included (see SharpenPool::Create).
    explicit FrameSharpener(int threads = SharpenPool::ThreadsForThisMachine());
    ~FrameSharpener();
    FrameSharpener(const FrameSharpener&) = delete;
    FrameSharpener& operator=(const FrameSharpener&) = delete;

    // A stream starts or ends. Balanced calls from each stream; the last end joins the
    // workers and lets the kept frame go, so a later stream decides afresh.
    void Join();
    void Leave();

    // `frame` holds the engine's frame `number` as the engine handed it over, packed 24-bit
    // `width` x `height`; `on` and `strength` are the switch as the caller reads it now;
    // `again`: the caller handed on this frame last time too. Leaves in `frame` what is to
    // be handed on: UnsharpMask's result at the strength of the first caller for this
    // frame, or the frame as it is when that caller had it off; for a caller that hands it
    // on again, as the switch is now. Callers on other threads wait while it is sharpened.
    void Apply(uint64_t number, unsigned char* frame, int width, int height, bool on, float strength,
               bool again = false);

    // Frames sharpened since construction (for the tests: each frame once).
    uint64_t Sharpenings() const;
    // Worker pools made since construction.
    int PoolsMade() const;
    // Threads sharpening each frame now (0 while no stream runs).
    int PoolThreads() const;

private:
    void Sharpen(unsigned char* frame, int width, int height, float strength);

    const int m_Threads;
    mutable std::mutex m_Lock;
    int m_Streams = 0;
    std::unique_ptr<SharpenPool> m_Pool;  // null while no stream runs, or when none could be had
    int m_PoolsMade = 0;
    uint64_t m_Sharpenings = 0;
    // The frame decided last; its sharpened bytes when it was sharpened.
    bool m_Decided = false;
    uint64_t m_Number = 0;
    int m_Width = 0;
    int m_Height = 0;
    bool m_Sharpened = false;
    float m_Strength = 0;
    std::vector<unsigned char> m_Bytes;
};

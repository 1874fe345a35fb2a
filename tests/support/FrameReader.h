#pragma once
// Reads frames off a camera engine as a pin's streaming thread does (FrameFeed::Fill,
// without the host's pacing): wait for a frame newer than the one copied last, then copy
// the newest. Each reader keeps its own last number, so two readers of one engine stand
// for its two pins. One reader is used by one thread at a time.
#include <atomic>
#include <cstdint>

#include "filter/engine/CameraEngine.h"

namespace support {

class FrameReader {
public:
    // The first Next copies whatever frame is in once there is any.
    explicit FrameReader(CameraEngine& engine) : m_Engine(engine) {}

    // The first Next waits for a frame newer than the one the engine holds now, as a
    // new streaming period does (FrameFeed::Start).
    FrameReader& FromNow() {
        m_Last = m_Engine.CopyFrame(nullptr, 0);
        return *this;
    }

    // The wait ends early, as the pins' does, with the end of acquisition (a stop, a
    // lost camera, a restart at another size); a reader that gets no frame within
    // `timeoutMs` copies the newest there is. Returns the number of the frame copied.
    uint64_t Next(unsigned char* destination, int capacity, uint32_t timeoutMs = 10000) {
        m_Engine.WaitNewerFrame(m_Last, timeoutMs, m_Never);
        m_Last = m_Engine.CopyFrame(destination, capacity);
        return m_Last;
    }

    uint64_t Last() const { return m_Last; }

private:
    CameraEngine& m_Engine;
    const std::atomic<bool> m_Never{false};
    uint64_t m_Last = 0;
};

}  // namespace support

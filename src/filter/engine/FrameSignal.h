#pragma once
// Tells waiting readers that a new converted frame is in the engine's buffer. A frame
// counter instead of a resettable event: every reader waits for a frame newer than the
// one it copied last, so two pins on one engine each see every frame and no reader's
// reset hides a frame from another. The engine owns it; the adapter publishes into it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/Event.h"

class FrameSignal {
public:
    FrameSignal() = default;
    FrameSignal(const FrameSignal&) = delete;
    FrameSignal& operator=(const FrameSignal&) = delete;

    // A converted frame is ready: counts it, with the `frames` - 1 before it that nobody
    // took (each frame the engine received keeps its number), and wakes every waiter.
    void Publish(uint64_t frames = 1) {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Count += frames;
        m_Changed.notify_all();
    }

    // Acquisition runs: readers wait for frames from now on.
    void Begin() {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Ended = false;
    }

    // Acquisition ended (a stop or a lost camera): wakes every waiter, and nobody waits
    // until the next Begin.
    void End() {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Ended = true;
        ++m_Endings;
        m_Changed.notify_all();
    }

    uint64_t Count() const {
        std::lock_guard<std::mutex> hold(m_Mutex);
        return m_Count;
    }

    bool Ended() const {
        std::lock_guard<std::mutex> hold(m_Mutex);
        return m_Ended;
    }

    // Every waiter looks at its `cancelled` flag again.
    void Wake() {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Changed.notify_all();
    }

    // Returns the frame count once it is above `last`, or at once while acquisition is
    // not running, or when it ended during the wait (also when it began again before
    // this waiter woke), or when `cancelled` holds (set before a Wake), or after
    // `milliseconds`.
    uint64_t WaitNewer(uint64_t last, uint32_t milliseconds = platform::kInfinite,
                       const std::atomic<bool>* cancelled = nullptr) {
        std::unique_lock<std::mutex> hold(m_Mutex);
        const uint64_t endings = m_Endings;
        auto done = [&] {
            return m_Count > last || m_Ended || m_Endings != endings || (cancelled && cancelled->load());
        };
        if (milliseconds == platform::kInfinite)
            m_Changed.wait(hold, done);
        else
            m_Changed.wait_for(hold, std::chrono::milliseconds(milliseconds), done);
        return m_Count;
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    uint64_t m_Count = 0;
    uint64_t m_Endings = 0;
    bool m_Ended = true;  // no acquisition until the adapter says so
};

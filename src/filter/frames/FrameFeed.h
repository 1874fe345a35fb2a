#pragma once
// What one pin hands on from the camera engine: each frame once, as the camera makes
// it, at most one per interval the host asked for. The waits are on the engine's frame
// signal and on an event of the feed's own, so a stop or a flush ends them at once;
// after a bound without a new frame the last one goes again, so that hosts watching
// for a dead camera keep a picture during long exposures.
#include <atomic>
#include <cstdint>

#include "filter/engine/CameraEngine.h"
#include "filter/frames/FramePacer.h"
#include "platform/Event.h"

class FrameFeed {
public:
    static constexpr uint32_t kRepeatAfterMs = 1000;

    explicit FrameFeed(uint32_t repeatAfterMs = kRepeatAfterMs) : m_RepeatAfterMs(repeatAfterMs) {}
    FrameFeed(const FrameFeed&) = delete;
    FrameFeed& operator=(const FrameFeed&) = delete;

    // A new streaming period on `camera`, on the thread that fills: the first sample
    // waits for a frame newer than the one the engine holds now.
    void Start(CameraEngine& camera);
    // Copies the next frame to hand on into `destination` (at most `capacity` bytes):
    // once the sample is due under `interval` (100-ns units, 0 for none) and a frame
    // newer than the last one handed on is in; the newest there is once the bound
    // passes, acquisition is not running, or the feed is cancelled. Returns the number
    // of the frame copied.
    uint64_t Fill(CameraEngine& camera, unsigned char* destination, int capacity, int64_t interval);

    // From any thread: every wait of Fill ends at once, and none starts until Resume.
    void Cancel(CameraEngine* camera);
    void Resume();

    uint64_t LastFrame() const { return m_LastFrame; }
    // The last Fill handed on the frame before it again.
    bool Repeated() const { return m_Repeated; }

private:
    const uint32_t m_RepeatAfterMs;
    std::atomic<bool> m_Cancelled{false};
    platform::Event m_CancelledEvent{platform::Event::ManualReset};  // set while m_Cancelled
    // The filling thread's own.
    FramePacer m_Pacer;
    uint64_t m_LastFrame = 0;
    bool m_Repeated = false;  // the last sample handed on the frame before it again
};

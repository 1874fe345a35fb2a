/*
 * Paces camera frames into caller buffers: Fill waits until a frame is due, then for one newer
 * than the last copied, and Cancel cuts both waits short until Resume.
 */
#include "filter/FrameFeed.h"

#include "platform/Clock.h"

void FrameFeed::Start(CameraEngine& camera) {
    m_LastFrame = camera.CopyFrame(nullptr, 0);
    m_Pacer.Start(platform::TickCount());
}

uint64_t FrameFeed::Fill(CameraEngine& camera, unsigned char* destination, int capacity, int64_t interval) {
    if (!m_Cancelled) {
        const uint32_t untilDue = m_Pacer.MsUntilDue(platform::TickCount(), interval);
        if (untilDue > 0) m_CancelledEvent.Wait(untilDue);
    }
    // Tested again because Cancel may have ended the pacing wait; the copy below runs either way.
    if (!m_Cancelled) camera.WaitNewerFrame(m_LastFrame, m_RepeatAfterMs, m_Cancelled);
    m_LastFrame = camera.CopyFrame(destination, capacity);
    m_Pacer.Sent(platform::TickCount(), interval);
    return m_LastFrame;
}

void FrameFeed::Cancel(CameraEngine* camera) {
    // The flag first: a waiter woken before it holds would wait again.
    m_Cancelled = true;
    m_CancelledEvent.Set();
    if (camera) camera->WakeWaiters();
}

void FrameFeed::Resume() {
    // Event before flag: in reverse, a Fill could see no cancel yet find its pacing wait already
    // signalled.
    m_CancelledEvent.Reset();
    m_Cancelled = false;
}

#include "filter/frames/FrameFeed.h"

#include "platform/Clock.h"

void FrameFeed::Start(CameraEngine& camera) {
    m_LastFrame = camera.CopyFrame(nullptr, 0);
    m_Repeated = false;
    m_Pacer.Start(platform::TickCount());
}

uint64_t FrameFeed::Fill(CameraEngine& camera, unsigned char* destination, int capacity, int64_t interval) {
    if (!m_Cancelled) {
        const uint32_t untilDue = m_Pacer.MsUntilDue(platform::TickCount(), interval);
        if (untilDue > 0) m_CancelledEvent.Wait(untilDue);
    }
    if (!m_Cancelled) {
        const uint32_t start = platform::TickCount();
        const uint64_t newest = camera.WaitNewerFrame(m_LastFrame, m_RepeatAfterMs, m_Cancelled);
        // Without acquisition (a lost camera) the engine answers at once: after the one
        // repeat that shows the host the end, the last frame goes again once per bound,
        // not as fast as the host takes samples.
        const uint32_t waited = platform::TickCount() - start;
        if (newest <= m_LastFrame && m_Repeated && !m_Cancelled && waited < m_RepeatAfterMs)
            m_CancelledEvent.Wait(m_RepeatAfterMs - waited);
    }
    const uint64_t copied = camera.CopyFrame(destination, capacity);
    m_Repeated = copied == m_LastFrame;
    m_LastFrame = copied;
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
    m_CancelledEvent.Reset();
    m_Cancelled = false;
}

/*
 * Turns tick differences into a running 100-ns clock and keeps one due time on it, which Sent
 * moves and MsUntilDue only reads.
 */
#include "filter/frames/FramePacer.h"

namespace {

constexpr int64_t kUnitsPerMs = 10000;

}  // namespace

void FramePacer::Start(uint32_t now) {
    m_LastTick = now;
    m_Elapsed = 0;
    m_Due = 0;
    m_Scheduled = false;
}

void FramePacer::Advance(uint32_t now) {
    m_Elapsed += static_cast<int64_t>(static_cast<uint32_t>(now - m_LastTick)) * kUnitsPerMs;
    m_LastTick = now;
}

uint32_t FramePacer::MsUntilDue(uint32_t now, int64_t interval) {
    Advance(now);
    if (interval <= 0 || !m_Scheduled || m_Due <= m_Elapsed) return 0;
    // Rounded up: a sample never leaves before its time.
    return static_cast<uint32_t>((m_Due - m_Elapsed + kUnitsPerMs - 1) / kUnitsPerMs);
}

void FramePacer::Sent(uint32_t now, int64_t interval) {
    Advance(now);
    if (interval <= 0) {
        m_Scheduled = false;
        return;
    }
    // With interval 333333 and due time 333333, leaving at 340000 makes the next due 666666;
    // leaving at 700000 makes it 1033333.
    if (m_Scheduled && m_Elapsed < m_Due + interval)
        m_Due += interval;
    else
        m_Due = m_Elapsed + interval;
    m_Scheduled = true;
}

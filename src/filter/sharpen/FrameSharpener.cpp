#include "filter/sharpen/FrameSharpener.h"

#include <cstring>
#include <new>

#include "filter/sharpen/UnsharpMask.h"

FrameSharpener::FrameSharpener(int threads) : m_Threads(threads) {}

// The pins' streams have ended (and with them every Apply) before their filter goes.
FrameSharpener::~FrameSharpener() = default;

void FrameSharpener::Join() {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Streams++ > 0) return;
    // Without a pool, frames sharpen on the calling thread.
    m_Pool = SharpenPool::Create(m_Threads);
    if (m_Pool) ++m_PoolsMade;
}

void FrameSharpener::Leave() {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Streams == 0 || --m_Streams > 0) return;
    m_Pool.reset();  // joins its workers; no Apply runs, it would hold the lock
    m_Decided = false;
    std::vector<unsigned char>().swap(m_Bytes);
}

// Under the lock throughout: a second caller for the same frame must not copy a frame
// half sharpened, and the pool serves one caller at a time.
void FrameSharpener::Apply(uint64_t number, unsigned char* frame, int width, int height, bool on, float strength,
                           bool again) {
    if (!frame || width <= 0 || height <= 0) return;
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 3;
    std::lock_guard<std::mutex> hold(m_Lock);
    const bool same = m_Decided && number == m_Number && width == m_Width && height == m_Height;
    const bool unchanged = on == m_Sharpened && (!on || strength == m_Strength);
    if (same && (!again || unchanged)) {
        if (m_Sharpened) std::memcpy(frame, m_Bytes.data(), bytes);
        return;
    }
    m_Decided = false;
    m_Number = number;
    m_Width = width;
    m_Height = height;
    m_Sharpened = on;
    m_Strength = strength;
    if (!on) {
        m_Decided = true;
        return;
    }
    Sharpen(frame, width, height, strength);
    if (m_Bytes.size() != bytes) {
        try {
            m_Bytes.resize(bytes);
        } catch (const std::bad_alloc&) {
            // Nothing kept: a later sample of this frame sharpens its own copy.
            std::vector<unsigned char>().swap(m_Bytes);
            return;
        }
    }
    std::memcpy(m_Bytes.data(), frame, bytes);
    m_Decided = true;
}

// Under the lock.
void FrameSharpener::Sharpen(unsigned char* frame, int width, int height, float strength) {
    ++m_Sharpenings;
    // One value for sigma and amount.
    if (m_Pool)
        m_Pool->Sharpen(frame, width, height, strength, strength, 0);
    else
        UnsharpMask(frame, width, height, strength, strength, 0);
}

uint64_t FrameSharpener::Sharpenings() const {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Sharpenings;
}

int FrameSharpener::PoolsMade() const {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_PoolsMade;
}

int FrameSharpener::PoolThreads() const {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Pool ? m_Pool->Threads() : 0;
}

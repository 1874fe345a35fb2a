/*
 * Splits each frame among the caller and sleeping workers. The caller prepares the bands, raises
 * the frame number under the lock, runs band 0 itself and waits for the busy count to reach zero.
 * The lock covers the counters and the ending flag, not the pixel work, so calls to sharpen must
 * not overlap.
 */
#include "filter/sharpen/SharpenPool.h"

#include <algorithm>
#include <new>
#include <thread>

int SharpenPool::ThreadsForThisMachine() {
    const unsigned processors = std::thread::hardware_concurrency();  // 0: unknown
    return static_cast<int>(std::clamp<unsigned>(processors, 1, kMaxThreads));
}

std::unique_ptr<SharpenPool> SharpenPool::Create(int threads) {
    try {
        return std::unique_ptr<SharpenPool>(new SharpenPool(threads));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

SharpenPool::SharpenPool(int threads)
    : m_Bands(std::make_unique<UnsharpMaskBands>(std::clamp(threads, 1, kMaxThreads))) {
    try {
        // If four threads are asked for and the second start fails, m_Started stays 1 and two
        // bands are made. Running workers have not touched the old bands, since m_Frame is still
        // 0.
        while (m_Started + 1 < m_Bands->Count()) {
            const int band = m_Started + 1;
            if (!m_Workers[m_Started].Start([this, band] { Work(band); })) break;
            ++m_Started;
        }
        // Every band needs its thread: cut the frames into as many as there are.
        if (m_Started + 1 < m_Bands->Count()) m_Bands = std::make_unique<UnsharpMaskBands>(m_Started + 1);
    } catch (...) {
        // A throwing constructor skips the destructor, so the workers are joined here.
        Stop();
        throw;
    }
}

SharpenPool::~SharpenPool() { Stop(); }

void SharpenPool::Stop() {
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Ending = true;
    }
    m_Wake.notify_all();
    for (platform::Thread& worker : m_Workers) worker.Join();
}

int SharpenPool::Threads() const { return m_Bands->Count(); }

void SharpenPool::Work(int band) {
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(m_Lock);
            // Comparing numbers gives each worker one run per frame, even after a spurious wake.
            m_Wake.wait(hold, [&] { return m_Ending || m_Frame != seen; });
            if (m_Ending) return;
            seen = m_Frame;
        }
        m_Bands->Run(band);
        bool last = false;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            last = --m_Busy == 0;
        }
        if (last) m_Done.notify_one();
    }
}

int SharpenPool::Sharpen(unsigned char* image, int width, int height, float sigma, float amount,
                         int threshold) {
    return SharpenUsing(UnsharpMaskBestIsa(), image, width, height, sigma, amount, threshold);
}

int SharpenPool::SharpenUsing(UnsharpMaskIsa isa, unsigned char* image, int width, int height,
                              float sigma, float amount, int threshold) {
    if (!image) return 0;
    if (!m_Bands->Begin(isa, image, width, height, sigma, amount, threshold)) return 1;
    const int workers = m_Bands->Count() - 1;
    if (workers > 0) {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            // Set together with m_Frame, before any worker can count down.
            m_Busy = workers;
            ++m_Frame;
        }
        m_Wake.notify_all();
    }
    m_Bands->Run(0);
    if (workers > 0) {
        std::unique_lock<std::mutex> hold(m_Lock);
        // Returns at once if the workers finished first.
        m_Done.wait(hold, [&] { return m_Busy == 0; });
    }
    return 1;
}

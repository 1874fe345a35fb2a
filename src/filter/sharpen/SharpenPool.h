#pragma once
// Sharpens a stream's frames on several threads: the caller's own and up to three workers
// started with the pool and joined when it goes. Each frame is cut into row bands, one per
// thread, with the bytes of UnsharpMask on one thread. Workers sleep between frames.
// One thread uses a pool at a time; the streams of a filter share one (FrameSharpener).
#include <condition_variable>
#include <memory>
#include <mutex>

#include "filter/sharpen/UnsharpMask.h"
#include "platform/Thread.h"

class SharpenPool {
public:
    static constexpr int kMaxThreads = UnsharpMaskBands::kMaxBands;

    // The threads worth using here: one per processor up to four, counting the caller's, so
    // that a single-core host gets no workers and sharpens on the streaming thread alone.
    static int ThreadsForThisMachine();

    // A pool of `threads` (held to 1 .. kMaxThreads) sharpening threads, or nullptr when
    // there is no memory for one. Fewer threads than asked when some cannot be started.
    static std::unique_ptr<SharpenPool> Create(int threads);

    ~SharpenPool();
    SharpenPool(const SharpenPool&) = delete;
    SharpenPool& operator=(const SharpenPool&) = delete;

    // The threads that sharpen each frame, the caller's included.
    int Threads() const;

    // As UnsharpMask and UnsharpMaskUsing; returns when the whole frame is done.
    int Sharpen(unsigned char* image, int width, int height, float sigma, float amount, int threshold);
    int SharpenUsing(UnsharpMaskIsa isa, unsigned char* image, int width, int height, float sigma,
                     float amount, int threshold);

private:
    explicit SharpenPool(int threads);
    void Work(int band);
    // Ends and joins the workers.
    void Stop();

    std::unique_ptr<UnsharpMaskBands> m_Bands;  // one band per thread that runs
    std::mutex m_Lock;
    std::condition_variable m_Wake;  // workers: a frame is ready, or the pool ends
    std::condition_variable m_Done;  // caller: the last worker finished its band
    unsigned m_Frame = 0;            // counts the frames handed out
    int m_Busy = 0;                  // workers still on the current frame
    bool m_Ending = false;
    int m_Started = 0;               // workers running; band i + 1 is worker i's
    platform::Thread m_Workers[kMaxThreads - 1];
};

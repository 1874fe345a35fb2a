// Milliseconds per frame of the sharpening, one thread against pools of two, three and four
// threads, at the two frame sizes the cameras deliver, the default and a typical strength,
// for every instruction set this processor runs, with the plain arithmetic for scale.
// Figures are medians of many frames (the machine may be busy with other work), taken side
// by side in one run. Then the sharpening both pins' FillBuffer run for one camera frame:
// each pin sharpening its own sample on a pool of its own, against the filter's one
// sharpening of the frame that the second pin copies (FrameSharpener). Usage:
// sharpen_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "UnsharpMaskReference.h"
#include "filter/sharpen/FrameSharpener.h"
#include "filter/sharpen/SharpenPool.h"
#include "filter/sharpen/UnsharpMask.h"

namespace {

struct Frame { int width, height; };
const Frame kFrames[] = {{1920, 1080}, {3264, 1836}};
const float kSigmas[] = {1.0f, 0.1f};
const char* const kIsaNames[] = {"plain C++", "SSE2", "AVX2"};

std::vector<unsigned char> RandomFrame(const Frame& f) {
    std::mt19937 random(42);
    std::vector<unsigned char> image(3 * size_t(f.width) * f.height);
    for (auto& byte : image) byte = static_cast<unsigned char>(random());
    return image;
}

using Sharpen = std::function<void(unsigned char*)>;

// Median milliseconds of `rounds` frames, each sharpened from the same original.
double MillisecondsPerFrame(const Sharpen& sharpen, const std::vector<unsigned char>& original, int rounds) {
    auto image = original;
    sharpen(image.data());  // warm caches and working memory
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        image = original;
        const auto start = std::chrono::steady_clock::now();
        sharpen(image.data());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    std::printf("processors: %u, pool size chosen for this machine: %d, best path: %s, %d frames per figure\n",
                std::thread::hardware_concurrency(), SharpenPool::ThreadsForThisMachine(),
                kIsaNames[static_cast<int>(UnsharpMaskBestIsa())], rounds);

    std::unique_ptr<SharpenPool> pools[SharpenPool::kMaxThreads + 1];
    for (int threads = 2; threads <= SharpenPool::kMaxThreads; ++threads) pools[threads] = SharpenPool::Create(threads);

    std::printf("\n%-11s %-6s %-10s %9s %9s %9s %9s %8s\n", "frame", "sigma", "path", "1 thread", "2 threads",
                "3 threads", "4 threads", "speed-up");
    for (const Frame& frame : kFrames)
        for (float sigma : kSigmas) {
            const auto original = RandomFrame(frame);
            for (int isaIndex = 0; isaIndex <= static_cast<int>(UnsharpMaskBestIsa()); ++isaIndex) {
                const auto isa = static_cast<UnsharpMaskIsa>(isaIndex);
                double ms[SharpenPool::kMaxThreads + 1] = {};
                ms[1] = MillisecondsPerFrame([&](unsigned char* image) {
                    UnsharpMaskUsing(isa, image, frame.width, frame.height, sigma, sigma, 0);
                }, original, rounds);
                for (int threads = 2; threads <= SharpenPool::kMaxThreads; ++threads) {
                    SharpenPool* pool = pools[threads].get();
                    if (!pool) continue;
                    ms[threads] = MillisecondsPerFrame([&](unsigned char* image) {
                        pool->SharpenUsing(isa, image, frame.width, frame.height, sigma, sigma, 0);
                    }, original, rounds);
                }
                char size[32];
                std::snprintf(size, sizeof size, "%dx%d", frame.width, frame.height);
                std::printf("%-11s %-6.1f %-10s %9.2f %9.2f %9.2f %9.2f %7.1fx\n", size, sigma, kIsaNames[isaIndex],
                            ms[1], ms[2], ms[3], ms[4], ms[4] > 0 ? ms[1] / ms[4] : 0.0);
            }
            const double plain = MillisecondsPerFrame([&](unsigned char* image) {
                reference::UnsharpMask(image, frame.width, frame.height, sigma, sigma, 0);
            }, original, std::max(1, rounds / 10));
            std::printf("%-11s %-6.1f %-10s %9.2f\n", "", sigma, "reference", plain);
        }

    // Both pins' samples of one frame, as their FillBuffer hands them on: the raw frame
    // copied into each sample, then sharpened there.
    const int threads = SharpenPool::ThreadsForThisMachine();
    std::printf("\nboth pins, one frame, %d threads a pool, strength 1.0 (ms per camera frame):\n", threads);
    std::printf("%-11s %14s %14s %8s\n", "frame", "pool per pin", "once a frame", "saving");
    for (const Frame& frame : kFrames) {
        const auto original = RandomFrame(frame);
        std::vector<unsigned char> capture(original.size()), preview(original.size());
        auto ownPools = [&, first = SharpenPool::Create(threads), second = SharpenPool::Create(threads)] {
            if (!first || !second) return;  // no pool: nothing to time
            capture = original;
            first->Sharpen(capture.data(), frame.width, frame.height, 1.0f, 1.0f, 0);
            preview = original;
            second->Sharpen(preview.data(), frame.width, frame.height, 1.0f, 1.0f, 0);
        };
        FrameSharpener shared(threads);
        shared.Join();
        shared.Join();
        uint64_t number = 0;
        auto once = [&] {
            ++number;
            capture = original;
            shared.Apply(number, capture.data(), frame.width, frame.height, true, 1.0f);
            preview = original;
            shared.Apply(number, preview.data(), frame.width, frame.height, true, 1.0f);
        };
        auto median = [&](auto& work) {
            work();
            std::vector<double> ms;
            for (int i = 0; i < rounds; ++i) {
                const auto start = std::chrono::steady_clock::now();
                work();
                ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
            return ms[ms.size() / 2];
        };
        const double before = median(ownPools);
        const double after = median(once);
        if (capture != preview) std::printf("the pins' samples differ\n");
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", frame.width, frame.height);
        std::printf("%-11s %14.2f %14.2f %7.0f%%\n", size, before, after, before > 0 ? 100.0 * (1 - after / before) : 0.0);
        shared.Leave();
        shared.Leave();
    }
    return 0;
}

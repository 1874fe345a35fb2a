#include "filter/sharpen/SharpenPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "filter/sharpen/UnsharpMask.h"

// Every allocation of this program, counted, so that a test can see a frame allocate.
std::atomic<long> g_Allocations{0};

void* operator new(std::size_t size) {
    ++g_Allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The replacement pair is malloc and free, which some compilers take for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using Image = std::vector<unsigned char>;

Image RandomImage(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Image image(3 * size_t(std::max(width, 1)) * std::max(height, 1));
    for (auto& byte : image) byte = static_cast<unsigned char>(random());
    return image;
}

// Index of the first differing byte, or -1.
long FirstDifference(const Image& a, const Image& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return long(i);
    return -1;
}

struct Isa { UnsharpMaskIsa isa; const char* name; };
const Isa kIsas[] = {{UnsharpMaskIsa::Scalar, "scalar"}, {UnsharpMaskIsa::Sse2, "SSE2"},
                     {UnsharpMaskIsa::Avx2, "AVX2"}};

struct Parameters { float sigma, amount; int threshold; };

Image OneThread(UnsharpMaskIsa isa, Image image, int width, int height, const Parameters& p) {
    EXPECT_EQ(UnsharpMaskUsing(isa, image.data(), width, height, p.sigma, p.amount, p.threshold), 1);
    return image;
}

Image Pooled(SharpenPool& pool, UnsharpMaskIsa isa, Image image, int width, int height, const Parameters& p) {
    EXPECT_EQ(pool.SharpenUsing(isa, image.data(), width, height, p.sigma, p.amount, p.threshold), 1);
    return image;
}

struct Size { int width, height; };

// Bands of one row and of fewer rows than the five a halo reaches (5x5 in four bands, 6x11),
// frames left as they are (1x1, 4x7), odd widths past a vector block, a frame taller than
// wide and one only six rows high across 3000 columns.
const Size kSizes[] = {{1, 1},   {4, 7},     {5, 5},       {6, 11}, {33, 17},
                       {640, 480}, {1921, 1081}, {7, 2000}, {3000, 6}};
// Sigma 0.1 is a one-tap kernel (a table of bytes); 10 spreads past the five taps.
const float kSigmas[] = {0.1f, 0.5f, 1.0f, 2.5f, 10.0f};
const float kAmounts[] = {0.5f, 1.0f, 3.7f};
const int kThresholds[] = {0, 10, 255};

bool Large(const Size& s) { return long(s.width) * s.height > 100000; }

TEST(SharpenPool, BandsGiveTheBytesOfOneThread) {
    std::unique_ptr<SharpenPool> pools[SharpenPool::kMaxThreads];
    for (int i = 0; i < SharpenPool::kMaxThreads; ++i) {
        pools[i] = SharpenPool::Create(i + 1);
        ASSERT_TRUE(pools[i]);
        ASSERT_EQ(pools[i]->Threads(), i + 1);
    }
    for (const Size& size : kSizes) {
        const Image in = RandomImage(size.width, size.height, size.width * 7919u + size.height);
        int turn = 0;
        for (const Isa& isa : kIsas)
            for (float sigma : kSigmas) {
                ++turn;
                for (int pair = 0; pair < 9; ++pair) {
                    // Large frames take one amount and threshold per sigma, in turn.
                    if (Large(size) && pair != turn % 9) continue;
                    const Parameters p{sigma, kAmounts[pair / 3], kThresholds[pair % 3]};
                    const Image want = OneThread(isa.isa, in, size.width, size.height, p);
                    for (const auto& pool : pools)
                        ASSERT_EQ(FirstDifference(Pooled(*pool, isa.isa, in, size.width, size.height, p), want), -1)
                            << pool->Threads() << " threads, " << isa.name << " " << size.width << "x" << size.height
                            << " sigma " << sigma << " amount " << p.amount << " threshold " << p.threshold;
                }
            }
    }
}

TEST(SharpenPool, FramesItCannotFilterAreLeftUnchanged) {
    const auto pool = SharpenPool::Create(4);
    ASSERT_TRUE(pool);
    for (const Size size : {Size{1, 1}, Size{4, 7}, Size{7, 4}, Size{0, 0}}) {
        const Image in = RandomImage(size.width, size.height, 3);
        Image image = in;
        EXPECT_EQ(pool->Sharpen(image.data(), size.width, size.height, 1.0f, 1.0f, 0), 1);
        EXPECT_EQ(image, in) << size.width << "x" << size.height;
    }
    Image image = RandomImage(8, 8, 4);
    const Image in = image;
    EXPECT_EQ(pool->Sharpen(image.data(), 8, 8, 0.0f, 1.0f, 0), 1);
    EXPECT_EQ(image, in) << "sigma 0";
    EXPECT_EQ(pool->Sharpen(nullptr, 64, 48, 1.0f, 1.0f, 0), 0);
}

// The working memory stays with the pool: larger frames grow it, smaller ones must not read
// what a larger one left behind, and a path change lays rows out anew.
TEST(SharpenPool, ReusedAcrossFramesOfOtherSizes) {
    using I = UnsharpMaskIsa;
    struct Frame { I isa; int width, height; float sigma; };
    const Frame frames[] = {{I::Avx2, 64, 48, 1.0f},  {I::Avx2, 640, 480, 1.0f}, {I::Avx2, 9, 7, 1.0f},
                            {I::Avx2, 640, 480, 2.5f}, {I::Sse2, 33, 17, 1.0f},   {I::Avx2, 1921, 1081, 1.0f},
                            {I::Scalar, 70, 50, 1.0f}, {I::Avx2, 5, 5, 0.1f},     {I::Avx2, 70, 50, 0.01f},
                            {I::Avx2, 3000, 6, 1.0f},  {I::Avx2, 7, 2000, 1.0f},  {I::Sse2, 640, 480, 1.0f}};
    const auto pool = SharpenPool::Create(4);
    ASSERT_TRUE(pool);
    unsigned seed = 1;
    for (const Frame& f : frames) {
        const Image in = RandomImage(f.width, f.height, seed++);
        const Parameters p{f.sigma, f.sigma, 0};
        EXPECT_EQ(FirstDifference(Pooled(*pool, f.isa, in, f.width, f.height, p), OneThread(f.isa, in, f.width, f.height, p)), -1)
            << kIsas[static_cast<int>(f.isa)].name << " " << f.width << "x" << f.height << " sigma " << f.sigma;
    }
}

// Once the working memory has grown to a frame size, that size and smaller ones cost no
// allocation: the pool runs inside every delivered frame.
TEST(SharpenPool, SteadyFramesAllocateNothing) {
    const auto pool = SharpenPool::Create(4);
    ASSERT_TRUE(pool);
    Image large = RandomImage(640, 480, 5), small = RandomImage(320, 240, 6);
    pool->Sharpen(large.data(), 640, 480, 1.0f, 1.0f, 0);
    const long before = g_Allocations;
    for (int frame = 0; frame < 5; ++frame) {
        pool->Sharpen(large.data(), 640, 480, 1.0f, 1.0f, 0);
        pool->Sharpen(small.data(), 320, 240, 2.5f, 0.5f, 10);
        pool->Sharpen(small.data(), 320, 240, 0.1f, 0.1f, 0);
    }
    EXPECT_EQ(g_Allocations - before, 0);
}

// Two streams, each with a pool of its own, sharpening at the same time.
TEST(SharpenPool, TwoPoolsAtOnce) {
    const Image in = RandomImage(320, 240, 9);
    const Parameters p{1.0f, 1.0f, 0};
    const Image want = OneThread(UnsharpMaskBestIsa(), in, 320, 240, p);
    Image results[2];
    std::vector<std::thread> streams;
    for (Image& result : results)
        streams.emplace_back([&] {
            const auto pool = SharpenPool::Create(3);
            if (!pool) return;
            for (int frame = 0; frame < 20; ++frame) {
                result = in;
                pool->Sharpen(result.data(), 320, 240, p.sigma, p.amount, p.threshold);
            }
        });
    for (auto& stream : streams) stream.join();
    for (const Image& result : results) EXPECT_EQ(FirstDifference(result, want), -1);
}

// A pool that never got a frame, and one between frames: its workers are waiting and must
// end and be joined with it.
TEST(SharpenPool, DestroyedWhileIdle) {
    for (int frames = 0; frames < 3; ++frames) {
        auto pool = SharpenPool::Create(4);
        ASSERT_TRUE(pool);
        Image image = RandomImage(64, 48, 2);
        for (int i = 0; i < frames; ++i) pool->Sharpen(image.data(), 64, 48, 1.0f, 1.0f, 0);
        pool.reset();
    }
}

TEST(SharpenPool, ThreadCounts) {
    const int here = SharpenPool::ThreadsForThisMachine();
    EXPECT_GE(here, 1);
    EXPECT_LE(here, SharpenPool::kMaxThreads);
    EXPECT_EQ(here, std::min<int>(SharpenPool::kMaxThreads, std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_EQ(SharpenPool::Create(0)->Threads(), 1);
    EXPECT_EQ(SharpenPool::Create(9)->Threads(), SharpenPool::kMaxThreads);
}

}  // namespace

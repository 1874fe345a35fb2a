#include "filter/sharpen/FrameSharpener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "filter/sharpen/UnsharpMask.h"

namespace {

using Image = std::vector<unsigned char>;

constexpr int kWidth = 96;
constexpr int kHeight = 64;

Image Frame(unsigned seed, int width = kWidth, int height = kHeight) {
    std::mt19937 random(seed);
    Image image(size_t(width) * height * 3);
    for (auto& byte : image) byte = static_cast<unsigned char>(random());
    return image;
}

Image Sharpened(Image image, float strength, int width = kWidth, int height = kHeight) {
    UnsharpMask(image.data(), width, height, strength, strength, 0);
    return image;
}

// One pin's sample of frame `number`: the raw frame copied, then the sharpener's say.
Image Sample(FrameSharpener& sharpener, uint64_t number, const Image& raw, bool on, float strength,
             int width = kWidth, int height = kHeight, bool again = false) {
    Image sample = raw;
    sharpener.Apply(number, sample.data(), width, height, on, strength, again);
    return sample;
}

// The same frame once more from a pin that handed it on last time (a camera that stalls).
Image Again(FrameSharpener& sharpener, uint64_t number, const Image& raw, bool on, float strength) {
    return Sample(sharpener, number, raw, on, strength, kWidth, kHeight, true);
}

TEST(FrameSharpener, EveryPinOfAFrameGetsOneSharpeningsBytes) {
    FrameSharpener sharpener(4);
    sharpener.Join();
    sharpener.Join();
    const Image raw = Frame(1);
    const Image expected = Sharpened(raw, 1.0f);
    ASSERT_NE(expected, raw);
    EXPECT_EQ(Sample(sharpener, 7, raw, true, 1.0f), expected);
    EXPECT_EQ(Sample(sharpener, 7, raw, true, 1.0f), expected);
    // A repeat of the frame, later, is not sharpened again either.
    EXPECT_EQ(Sample(sharpener, 7, raw, true, 1.0f), expected);
    EXPECT_EQ(sharpener.Sharpenings(), 1u);

    const Image next = Frame(2);
    EXPECT_EQ(Sample(sharpener, 8, next, true, 1.0f), Sharpened(next, 1.0f));
    EXPECT_EQ(Sample(sharpener, 8, next, true, 1.0f), Sharpened(next, 1.0f));
    EXPECT_EQ(sharpener.Sharpenings(), 2u);
    sharpener.Leave();
    sharpener.Leave();
}

// The first pin to hand on a frame decides for all of them; a change reaches the next frame.
TEST(FrameSharpener, ASwitchOrStrengthChangeAppliesFromTheNextFrame) {
    struct Case {
        const char* name;
        bool firstOn;
        float firstStrength;
        bool laterOn;
        float laterStrength;
    };
    const Case cases[] = {
        {"strength changed", true, 1.0f, true, 0.5f},
        {"switched off", true, 1.0f, false, 1.0f},
        {"switched on", false, 1.0f, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSharpener sharpener(2);
        sharpener.Join();
        const Image raw = Frame(3);
        const Image first = c.firstOn ? Sharpened(raw, c.firstStrength) : raw;
        EXPECT_EQ(Sample(sharpener, 1, raw, c.firstOn, c.firstStrength), first);
        EXPECT_EQ(Sample(sharpener, 1, raw, c.laterOn, c.laterStrength), first);
        const Image next = Frame(4);
        const Image later = c.laterOn ? Sharpened(next, c.laterStrength) : next;
        EXPECT_EQ(Sample(sharpener, 2, next, c.laterOn, c.laterStrength), later);
        EXPECT_EQ(Sample(sharpener, 2, next, c.firstOn, c.firstStrength), later);
        sharpener.Leave();
    }
}

// A picture that stands still shows a change of the switch; a repeat with the switch as
// it was does not sharpen again.
TEST(FrameSharpener, AFrameHandedOnAgainTakesTheSwitchAsItIsThen) {
    FrameSharpener sharpener(2);
    sharpener.Join();
    const Image raw = Frame(8);
    EXPECT_EQ(Sample(sharpener, 4, raw, false, 1.0f), raw);
    EXPECT_EQ(Again(sharpener, 4, raw, false, 1.0f), raw);
    EXPECT_EQ(Again(sharpener, 4, raw, true, 1.0f), Sharpened(raw, 1.0f));
    EXPECT_EQ(Again(sharpener, 4, raw, true, 1.0f), Sharpened(raw, 1.0f));
    EXPECT_EQ(sharpener.Sharpenings(), 1u);
    // The other pin's first sample of the frame gets the newest decision.
    EXPECT_EQ(Sample(sharpener, 4, raw, true, 0.5f), Sharpened(raw, 1.0f));
    EXPECT_EQ(Again(sharpener, 4, raw, true, 0.5f), Sharpened(raw, 0.5f));
    EXPECT_EQ(Again(sharpener, 4, raw, false, 0.5f), raw);
    sharpener.Leave();
}

// The same number at another size is another frame (a resolution change kept the count).
TEST(FrameSharpener, AFrameOfAnotherSizeIsSharpenedAfresh) {
    FrameSharpener sharpener(2);
    sharpener.Join();
    const Image raw = Frame(5);
    EXPECT_EQ(Sample(sharpener, 3, raw, true, 1.0f), Sharpened(raw, 1.0f));
    const Image small = Frame(6, 32, 24);
    EXPECT_EQ(Sample(sharpener, 3, small, true, 1.0f, 32, 24), Sharpened(small, 1.0f, 32, 24));
    EXPECT_EQ(sharpener.Sharpenings(), 2u);
    sharpener.Leave();
}

// One pool for all the streams, made by the first to start and joined by the last to end;
// a stream that starts after all ended decides its frames afresh.
TEST(FrameSharpener, OnePoolFromTheFirstStreamToTheLast) {
    FrameSharpener sharpener(3);
    EXPECT_EQ(sharpener.PoolThreads(), 0);
    sharpener.Join();
    sharpener.Join();
    EXPECT_EQ(sharpener.PoolsMade(), 1);
    EXPECT_EQ(sharpener.PoolThreads(), 3);
    sharpener.Leave();
    // The other stream still sharpens on the pool.
    EXPECT_EQ(sharpener.PoolThreads(), 3);
    const Image raw = Frame(7);
    EXPECT_EQ(Sample(sharpener, 9, raw, true, 1.0f), Sharpened(raw, 1.0f));
    sharpener.Leave();
    EXPECT_EQ(sharpener.PoolThreads(), 0);
    // An unbalanced end changes nothing.
    sharpener.Leave();
    sharpener.Join();
    EXPECT_EQ(sharpener.PoolsMade(), 2);
    EXPECT_EQ(Sample(sharpener, 9, raw, false, 1.0f), raw);
    sharpener.Leave();
}

// Two streaming threads racing for each frame at once: each sample is the whole
// sharpened frame, never one half done, and each frame is sharpened once.
TEST(FrameSharpener, RacingPinsEachGetTheWholeFrame) {
    constexpr int kFrames = 12;
    constexpr int kBig = 320, kTall = 240;  // long enough a sharpening for the other to arrive
    std::vector<Image> raw, expected;
    for (int i = 0; i < kFrames; ++i) {
        raw.push_back(Frame(100 + i, kBig, kTall));
        expected.push_back(Sharpened(raw.back(), 1.0f, kBig, kTall));
    }
    FrameSharpener sharpener(4);
    sharpener.Join();
    sharpener.Join();
    // Both threads reach each frame before either hands it on.
    std::mutex lock;
    std::condition_variable arrived;
    int waiting = 0, round = 0;
    auto meet = [&] {
        std::unique_lock<std::mutex> hold(lock);
        const int mine = round;
        if (++waiting == 2) {
            waiting = 0;
            ++round;
            arrived.notify_all();
        } else {
            arrived.wait(hold, [&] { return round != mine; });
        }
    };
    std::atomic<int> wrong{0};
    auto pin = [&] {
        for (int i = 0; i < kFrames; ++i) {
            meet();
            if (Sample(sharpener, uint64_t(i + 1), raw[i], true, 1.0f, kBig, kTall) != expected[i]) ++wrong;
        }
    };
    std::thread capture(pin), preview(pin);
    capture.join();
    preview.join();
    sharpener.Leave();
    sharpener.Leave();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(sharpener.Sharpenings(), uint64_t(kFrames));
}

}  // namespace

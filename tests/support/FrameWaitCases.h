#pragma once
// The engine contract's numbered frames and their waits, written once for every
// backend: each backend's test program includes this from one source file, describes
// its simulated world and instantiates the cases for it.
//
// A world offers:
//   static void Reset(int framesPerSecond);   // a fresh simulator, one small camera
//   static std::unique_ptr<CameraEngine> MakeEngine();
//   static void LoseCamera();                 // the camera vanishes while it streams
//   static int CounterOf(const unsigned char* pixels, int width, int height);
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "filter/engine/CameraEngine.h"

namespace support {

using FrameClock = std::chrono::steady_clock;

inline long long MsBetween(FrameClock::time_point from, FrameClock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

template <class World>
class FrameWaitTest : public ::testing::Test {
protected:
    void TearDown() override { m_Engine.reset(); }

    void Stream(int framesPerSecond) {
        World::Reset(framesPerSecond);
        m_Engine = World::MakeEngine();
        ASSERT_EQ(1, m_Engine->Init(0));
        ASSERT_EQ(1, m_Engine->Play());
        BITMAPINFOHEADER header = {};
        ASSERT_EQ(1, m_Engine->GetImageInfo(&header));
        m_Width = header.biWidth;
        m_Height = header.biHeight;
    }

    // A frame that has just come in: the next one is a whole frame period away.
    uint64_t FreshFrame() {
        const uint64_t first = m_Engine->WaitNewerFrame(0, 5000, m_Never);
        return m_Engine->WaitNewerFrame(first, 5000, m_Never);
    }

    // The number and the picture's counter of the newest frame.
    struct Copy {
        uint64_t number;
        int counter;
    };
    Copy CopyNewest() {
        std::vector<unsigned char> frame(std::size_t(m_Engine->FrameBytes()));
        const uint64_t number = m_Engine->CopyFrame(frame.data(), int(frame.size()));
        return Copy{number, World::CounterOf(frame.data(), m_Width, m_Height)};
    }

    // A wait for a frame newer than `last` runs on its own thread while `event` happens;
    // returns how long after the event began the wait ended (negative: before it).
    template <class Event>
    long long WaitEndsAfter(uint64_t last, const std::atomic<bool>& cancelled, Event event, uint64_t* result) {
        std::atomic<bool> waiting{false};
        auto wait = std::async(std::launch::async, [&] {
            waiting = true;
            const uint64_t newest = m_Engine->WaitNewerFrame(last, 10000, cancelled);
            return std::make_pair(newest, FrameClock::now());
        });
        while (!waiting) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the waiter is asleep by now
        const FrameClock::time_point eventAt = FrameClock::now();
        event();
        const auto ended = wait.get();
        *result = ended.first;
        return MsBetween(eventAt, ended.second);
    }

    std::unique_ptr<CameraEngine> m_Engine;
    std::atomic<bool> m_Never{false};
    int m_Width = 0;
    int m_Height = 0;
};

TYPED_TEST_SUITE_P(FrameWaitTest);

// At two frames a second a wait ended by its frame would take about half a second.
TYPED_TEST_P(FrameWaitTest, AStopALostCameraAndACancelEachEndAWaitAtOnce) {
    const struct {
        const char* name;
        int event;  // 0 stop, 1 camera lost, 2 cancelled and woken
    } cases[] = {{"stop", 0}, {"camera lost", 1}, {"cancel", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        this->Stream(2);
        const uint64_t last = this->FreshFrame();
        ASSERT_GT(last, 0u);
        std::atomic<bool> cancelled{false};
        CameraEngine& engine = *this->m_Engine;
        uint64_t result = 0;
        const long long after = this->WaitEndsAfter(last, cancelled, [&] {
            if (c.event == 0) engine.Stop();
            if (c.event == 1) TypeParam::LoseCamera();
            if (c.event == 2) {
                cancelled = true;
                engine.WakeWaiters();
            }
        }, &result);
        EXPECT_GE(after, 0);
        EXPECT_LT(after, 100);
        EXPECT_EQ(last, result);
        this->m_Engine.reset();
    }
}

TYPED_TEST_P(FrameWaitTest, AWaitWithoutANewFrameEndsAfterItsBoundWithTheOldNumber) {
    this->Stream(2);
    const uint64_t last = this->FreshFrame();
    ASSERT_GT(last, 0u);
    const FrameClock::time_point start = FrameClock::now();
    EXPECT_EQ(last, this->m_Engine->WaitNewerFrame(last, 150, this->m_Never));
    EXPECT_GE(MsBetween(start, FrameClock::now()), 149);
    // No wait while acquisition is off: the newest number comes back at once.
    this->m_Engine->Stop();
    EXPECT_EQ(last, this->m_Engine->WaitNewerFrame(last, 10000, this->m_Never));
}

// Two pins of one filter read the same engine, each with its own last number.
TYPED_TEST_P(FrameWaitTest, TwoCallersEachGetEveryFrameOnce) {
    this->Stream(10);
    constexpr int kFrames = 12;
    auto reader = [this] {
        std::vector<uint64_t> numbers;
        uint64_t last = this->m_Engine->WaitNewerFrame(0, 5000, this->m_Never);
        last = this->m_Engine->WaitNewerFrame(last, 5000, this->m_Never);
        for (int i = 0; i < kFrames; ++i) {
            const uint64_t newest = this->m_Engine->WaitNewerFrame(last, 2000, this->m_Never);
            if (newest == last) break;  // no frame within the bound
            std::vector<unsigned char> frame(std::size_t(this->m_Engine->FrameBytes()));
            last = this->m_Engine->CopyFrame(frame.data(), int(frame.size()));
            numbers.push_back(last);
        }
        return numbers;
    };
    auto first = std::async(std::launch::async, reader);
    auto second = std::async(std::launch::async, reader);
    for (const std::vector<uint64_t>& numbers : {first.get(), second.get()}) {
        ASSERT_EQ(std::size_t(kFrames), numbers.size());
        for (std::size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i - 1] + 1, numbers[i]) << i;
    }
}

// A host's second filter stops and streams again while the first one streams on.
TYPED_TEST_P(FrameWaitTest, APlayAfterAStopWaitsForFramesAgainWhileAnotherEngineStreams) {
    this->Stream(10);
    std::unique_ptr<CameraEngine> second = TypeParam::MakeEngine();
    ASSERT_EQ(1, second->Init(0));
    ASSERT_EQ(1, second->Play());
    uint64_t last = second->WaitNewerFrame(0, 5000, this->m_Never);
    ASSERT_GT(last, 0u);
    ASSERT_EQ(1, second->Stop());
    EXPECT_EQ(last, second->WaitNewerFrame(last, 10000, this->m_Never));  // stopped: no wait
    ASSERT_EQ(1, second->Play());
    last = second->CopyFrame(nullptr, 0);
    EXPECT_GT(second->WaitNewerFrame(last, 5000, this->m_Never), last);
    second->Stop();
}

// The camera's counter and the engine's number both count every frame.
TYPED_TEST_P(FrameWaitTest, CopyFrameNamesTheFrameItCopied) {
    this->Stream(20);
    uint64_t last = this->FreshFrame();
    const auto first = this->CopyNewest();
    ASSERT_GE(first.counter, 0);
    ASSERT_GT(first.number, 0u);
    for (int i = 0; i < 10; ++i) {
        last = this->m_Engine->WaitNewerFrame(last, 2000, this->m_Never);
        const auto copy = this->CopyNewest();
        ASSERT_GE(copy.counter, 0);
        EXPECT_GE(copy.number, last);
        EXPECT_EQ(int64_t(copy.counter) - first.counter, int64_t(copy.number) - int64_t(first.number));
        last = copy.number;
    }
    EXPECT_GT(last, first.number);
}

REGISTER_TYPED_TEST_SUITE_P(FrameWaitTest, AStopALostCameraAndACancelEachEndAWaitAtOnce,
                            AWaitWithoutANewFrameEndsAfterItsBoundWithTheOldNumber, TwoCallersEachGetEveryFrameOnce,
                            APlayAfterAStopWaitsForFramesAgainWhileAnotherEngineStreams,
                            CopyFrameNamesTheFrameItCopied);

}  // namespace support

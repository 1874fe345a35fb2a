// A pin's frame feed over an engine that numbers its frames on the real frame signal:
// each frame once, the wait ended at once by a cancel or the end of acquisition, the last
// frame again after the bound, two feeds on one engine each seeing every frame, and the
// host's interval.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "filter/frames/FrameFeed.h"
#include "filter/engine/FrameSignal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Frames hold their own number; published after they are written, as the engines do.
class NumberingEngine : public CameraEngine {
public:
    static constexpr int kFrameBytes = sizeof(uint64_t);

    void BeginAcquisition() { m_Signal.Begin(); }
    void EndAcquisition() { m_Signal.End(); }
    void MakeFrame() {
        std::lock_guard<std::mutex> hold(m_Lock);
        const uint64_t next = m_Signal.Count() + 1;
        std::memcpy(m_Frame, &next, sizeof next);
        m_Signal.Publish();
    }

    int Init(int) override { return 1; }
    int UnInit() override { return 1; }
    int Play() override { return 1; }
    int Stop() override { return 1; }
    int GetConfig(CameraConfig*) override { return 1; }
    int SetConfig(CameraConfig*) override { return 1; }
    int FrameBytes() override { return kFrameBytes; }
    int GetImageInfo(BITMAPINFOHEADER*) override { return 0; }
    int GetImageInfos(BITMAPINFOHEADER*, int* count) override {
        if (count) *count = 0;
        return 1;
    }
    uint64_t WaitNewerFrame(uint64_t lastFrame, uint32_t timeoutMs, const std::atomic<bool>& cancelled) override {
        return m_Signal.WaitNewer(lastFrame, timeoutMs, &cancelled);
    }
    void WakeWaiters() override { m_Signal.Wake(); }
    uint64_t CopyFrame(unsigned char* destination, int capacity) override {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (destination && capacity >= kFrameBytes) std::memcpy(destination, m_Frame, kFrameBytes);
        return m_Signal.Count();
    }
    bool LoadSetRes() override { return true; }
    bool KeptSetRes() override { return true; }

private:
    std::mutex m_Lock;
    unsigned char m_Frame[kFrameBytes] = {};
    FrameSignal m_Signal;
};

// Makes `count` frames, one every `periodMs`, on a thread of its own; joined on destruction.
class FrameMaker {
public:
    FrameMaker(NumberingEngine& engine, int count, int periodMs)
        : m_Thread([&engine, count, periodMs, this] {
              for (int i = 0; i < count && !m_Quit; ++i) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
                  engine.MakeFrame();
              }
          }) {}
    ~FrameMaker() {
        m_Quit = true;
        m_Thread.join();
    }

private:
    std::atomic<bool> m_Quit{false};
    std::thread m_Thread;
};

uint64_t Filled(FrameFeed& feed, NumberingEngine& engine, int64_t interval = 0) {
    unsigned char frame[NumberingEngine::kFrameBytes] = {};
    const uint64_t number = feed.Fill(engine, frame, sizeof frame, interval);
    uint64_t shown = 0;
    std::memcpy(&shown, frame, sizeof shown);
    EXPECT_EQ(shown, number) << "the number returned is not the frame copied";
    return number;
}

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class FrameFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.BeginAcquisition();
        engine.MakeFrame();  // a frame from before the stream
    }
    NumberingEngine engine;
};

TEST_F(FrameFeedTest, HandsOnEachNewFrameOnceAndNotTheOneFromBeforeTheStream) {
    FrameFeed feed;
    feed.Start(engine);
    FrameMaker maker(engine, 10, 20);
    std::vector<uint64_t> numbers;
    for (int i = 0; i < 10; ++i) numbers.push_back(Filled(feed, engine));
    EXPECT_GT(numbers.front(), 1u);
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_GT(numbers[i], numbers[i - 1]) << "sample " << i;
}

TEST_F(FrameFeedTest, WithoutANewFrameTheLastOneGoesAgainAfterTheBound) {
    FrameFeed feed(150);
    feed.Start(engine);
    engine.MakeFrame();
    EXPECT_EQ(Filled(feed, engine), 2u);
    const auto start = Clock::now();
    EXPECT_EQ(Filled(feed, engine), 2u);
    EXPECT_GE(MsSince(start), 140) << "the repeat did not wait for the bound";
}

// Each way a wait ends early, with a bound far beyond the test's patience.
TEST_F(FrameFeedTest, CancelAndTheEndOfAcquisitionEndTheWaitAtOnce) {
    struct Case {
        const char* name;
        int64_t interval;  // a sample just went: the wait is for the due time, else for a frame
        void (*end)(FrameFeed&, NumberingEngine&);
    };
    const Case kCases[] = {
        {"a stop or flush, waiting for a frame", 0, [](FrameFeed& f, NumberingEngine& e) { f.Cancel(&e); }},
        {"a stop or flush, waiting for the due time", 50000000,
         [](FrameFeed& f, NumberingEngine& e) { f.Cancel(&e); }},
        {"a lost camera", 0, [](FrameFeed&, NumberingEngine& e) { e.EndAcquisition(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        engine.BeginAcquisition();
        FrameFeed feed(60000);
        feed.Start(engine);
        engine.MakeFrame();
        const uint64_t first = Filled(feed, engine, c.interval);
        std::atomic<bool> returned{false};
        Clock::time_point start;
        std::thread filler([&] {
            Filled(feed, engine, c.interval);
            returned = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(returned) << "the wait ended by itself";
        start = Clock::now();
        c.end(feed, engine);
        filler.join();
        EXPECT_LT(MsSince(start), 5000) << "the wait went on";
        EXPECT_EQ(feed.LastFrame(), first) << "the last frame goes again";
    }
}

// A lost camera ends acquisition for good: the engine answers every wait at once, and a
// feed that took that as a new sample each time would flood the host with copies.
TEST_F(FrameFeedTest, AfterALostCameraTheLastFrameGoesAgainOncePerBound) {
    FrameFeed feed(150);
    feed.Start(engine);
    engine.MakeFrame();
    EXPECT_EQ(Filled(feed, engine), 2u);
    engine.EndAcquisition();
    auto start = Clock::now();
    EXPECT_EQ(Filled(feed, engine), 2u);
    EXPECT_LT(MsSince(start), 100) << "the end of acquisition did not end the wait";
    for (int repeat = 0; repeat < 2; ++repeat) {
        start = Clock::now();
        EXPECT_EQ(Filled(feed, engine), 2u);
        EXPECT_GE(MsSince(start), 140) << "repeat " << repeat << " came before the bound";
    }
    // A stop still ends that wait at once.
    FrameFeed slow(60000);
    slow.Start(engine);
    Filled(slow, engine);  // the one repeat at once
    start = Clock::now();
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        slow.Cancel(&engine);
    });
    Filled(slow, engine);
    canceller.join();
    EXPECT_LT(MsSince(start), 5000) << "a stop did not end the wait for the repeat";
}

TEST_F(FrameFeedTest, ACancelledFeedWaitsAgainOnceResumed) {
    FrameFeed feed(150);
    feed.Start(engine);
    feed.Cancel(&engine);
    auto start = Clock::now();
    Filled(feed, engine);
    Filled(feed, engine);
    EXPECT_LT(MsSince(start), 140) << "a cancelled feed waited";
    feed.Resume();
    start = Clock::now();
    Filled(feed, engine);
    EXPECT_GE(MsSince(start), 140) << "the resumed feed did not wait";
}

TEST_F(FrameFeedTest, TwoFeedsOnOneEngineEachSeeEveryFrame) {
    constexpr int kFrames = 30;
    FrameFeed first, second;
    first.Start(engine);
    second.Start(engine);
    std::vector<uint64_t> seen[2];
    auto read = [&](FrameFeed& feed, std::vector<uint64_t>& numbers) {
        while (numbers.empty() || numbers.back() < kFrames + 1u) numbers.push_back(Filled(feed, engine));
    };
    {
        FrameMaker maker(engine, kFrames, 30);
        std::thread a([&] { read(first, seen[0]); });
        std::thread b([&] { read(second, seen[1]); });
        a.join();
        b.join();
    }
    for (const std::vector<uint64_t>& numbers : seen) {
        for (size_t i = 1; i < numbers.size(); ++i) ASSERT_GT(numbers[i], numbers[i - 1]) << "sample " << i;
        // A reader delayed now and then may miss a frame, but not every other one.
        EXPECT_GE(numbers.size(), kFrames * 8u / 10u);
    }
}

TEST_F(FrameFeedTest, TheHostsIntervalSpacesTheSamplesOfAFastCamera) {
    constexpr int64_t k10Fps = 1000000;
    FrameFeed feed;
    feed.Start(engine);
    FrameMaker maker(engine, 200, 5);
    const auto start = Clock::now();
    uint64_t last = 0;
    for (int i = 0; i < 5; ++i) {
        const uint64_t number = Filled(feed, engine, k10Fps);
        EXPECT_GT(number, last);
        last = number;
    }
    // The first goes at once, each further one a tenth of a second after the one before.
    EXPECT_GE(MsSince(start), 395);
}

}  // namespace

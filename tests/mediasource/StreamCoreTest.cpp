// The media source's stream over the Praxo engine and its simulator: the offered types,
// the state machine, requests answered with new frames only, a camera shared and lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "backend_praxo/CCamera.h"
#include "convert/FrameConvert.h"
#include "filter/engine/CameraEngine.h"
#include "filter/engine/DeliverableProfile.h"
#include "filter/sharpen/SharpenSwitch.h"
#include "filter/sharpen/UnsharpMask.h"
#include "mediasource/StreamCore.h"
#include "platform/Clock.h"
#include "praxo/praxo_sim.h"

namespace {

using mediasource::DeliveredSample;
using mediasource::OfferedType;
using mediasource::RequestToken;
using mediasource::StreamCore;
using Status = StreamCore::Status;
using convert::PixelFormat;

// Small frames at the camera's normal 30 frames a second; marks fit a 64-pixel row.
const char* const kCamera = "cameras = 1\n[camera]\nname = ABC\nresolutions = 64X32, 96X48\nresolution = 0\nspeeds = Normal\n";

// Everything the core told, in order.
class Recorder : public mediasource::StreamEvents {
public:
    struct Sample {
        uint64_t frame;
        int counter;  // the simulator's mark, read from an RGB24 sample; -1 otherwise
        size_t bytes;
        int64_t time;
        int64_t duration;
        bool discontinuity;
        int token;  // the request's value, -1 for none
        std::vector<uint8_t> data;
    };

    void Started(int64_t position, bool fromStopped, bool seek) override {
        Note("started " + std::to_string(position) + (fromStopped ? " fromStopped" : "") + (seek ? " seek" : ""));
    }
    void Paused() override { Note("paused"); }
    void Stopped() override { Note("stopped"); }
    void CameraLost() override { Note("lost"); }
    void Delivered(const DeliveredSample& s) override {
        std::lock_guard<std::mutex> hold(m_Lock);
        Sample got{s.frame, -1, s.bytes, s.time, s.duration, s.discontinuity,
                   s.token && *s.token ? *static_cast<int*>(s.token->get()) : -1, std::vector<uint8_t>(s.data, s.data + s.bytes)};
        if (rgb24Width > 0) got.counter = CounterOfTopDownRgb24(got.data, rgb24Width, rgb24Height);
        m_Samples.push_back(std::move(got));
        m_Changed.notify_all();
    }

    static int CounterOfTopDownRgb24(const std::vector<uint8_t>& data, int width, int height) {
        const convert::FrameLayout layout = convert::LayoutOf(PixelFormat::Rgb24, width, height);
        std::vector<uint8_t> bottomUp(size_t(width) * height * 3);
        for (int y = 0; y < height; ++y)
            std::copy_n(&data[size_t(height - 1 - y) * layout.stride], size_t(width) * 3, &bottomUp[size_t(y) * width * 3]);
        return PraxoSim_FrameCounterAt(bottomUp.data(), width, height, 0, 0);
    }

    bool WaitSamples(size_t n, int ms = 5000) {
        std::unique_lock<std::mutex> hold(m_Lock);
        return m_Changed.wait_for(hold, std::chrono::milliseconds(ms), [&] { return m_Samples.size() >= n; });
    }
    bool WaitNote(const std::string& note, int ms = 5000) {
        std::unique_lock<std::mutex> hold(m_Lock);
        return m_Changed.wait_for(hold, std::chrono::milliseconds(ms), [&] {
            return std::find(m_Notes.begin(), m_Notes.end(), note) != m_Notes.end();
        });
    }
    std::vector<Sample> Samples() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Samples;
    }
    std::vector<std::string> Notes() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Notes;
    }

    int rgb24Width = 0;
    int rgb24Height = 0;

private:
    void Note(const std::string& text) {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Notes.push_back(text);
        m_Changed.notify_all();
    }
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Notes;
    std::vector<Sample> m_Samples;
};

int IndexOf(const StreamCore& core, int width, int height, PixelFormat format) {
    return mediasource::FindOffered(core.Types(), width, height, format);
}

RequestToken Token(int value) { return std::make_shared<int>(value); }

// The core lets go of an answered request's token just after telling the sample.
bool ReleasedSoon(const std::weak_ptr<void>& token) {
    for (int i = 0; i < 200 && !token.expired(); ++i) platform::SleepMs(10);
    return token.expired();
}

class StreamCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld(kCamera);
        SelectProfile(NX7FilterProfile());
        g_SharpenFrames = 0;
    }
    void TearDown() override {
        core.reset();
        SelectProfile(NX7FilterProfile());
        g_SharpenFrames = 0;
    }
    // A core streaming RGB24 at width x height.
    void Make(int width = 64, int height = 32) {
        core = std::make_unique<StreamCore>(MakeCameraEngine(), CurrentCameraDevice(), events);
        ASSERT_EQ(Status::Ok, core->SelectType(IndexOf(*core, width, height, PixelFormat::Rgb24)));
        events.rgb24Width = width;
        events.rgb24Height = height;
    }
    Recorder events;
    std::unique_ptr<StreamCore> core;
};

TEST(OfferedTypesTest, EveryResolutionInTheFourFormatsGreyOrNot) {
    struct Case {
        const char* name;
        const char* description;
        std::vector<std::pair<int, int>> sizes;
    };
    const Case cases[] = {
        {"colour", "cameras = 1\n[camera]\nresolutions = 64X32, 33X17, 1920X1080\n", {{64, 32}, {33, 17}, {1920, 1080}}},
        {"grey", "cameras = 1\n[camera]\nresolutions = 640X480\nmonochrome = yes\n", {{640, 480}}},
        {"none", "cameras = 0\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(c.description);
        // The process's camera is open while an engine lives.
        const std::unique_ptr<CameraEngine> engine = MakeCameraEngine();
        const std::vector<OfferedType> types = mediasource::OfferedTypes(CurrentCameraDevice());
        ASSERT_EQ(c.sizes.size() * 4, types.size());
        for (size_t i = 0; i < types.size(); ++i) {
            const OfferedType& t = types[i];
            EXPECT_EQ(int(i / 4), t.resolution);
            EXPECT_EQ(c.sizes[i / 4].first, t.width);
            EXPECT_EQ(c.sizes[i / 4].second, t.height);
            EXPECT_EQ(mediasource::kFormats[i % 4], t.format);
            const convert::FrameLayout layout = convert::LayoutOf(t.format, t.width, t.height);
            EXPECT_EQ(layout.stride, t.stride);
            EXPECT_EQ(layout.bytes, t.bytes);
            // The pin's own rate for the resolution, and its range of 0.2 to 50 a second.
            const double rate = double(t.rateNumerator) / t.rateDenominator;
            EXPECT_NEAR(i / 4 == 0 ? 5.0 : i / 4 == 1 ? 8.0 : 10.0, rate, 0.001);
            EXPECT_NEAR(0.2, double(t.minRateNumerator) / t.minRateDenominator, 1e-9);
            EXPECT_NEAR(50.0, double(t.maxRateNumerator) / t.maxRateDenominator, 1e-9);
        }
    }
}

TEST_F(StreamCoreTest, EachRequestGetsTheNextNewFrameWithItsToken) {
    Make();
    ASSERT_EQ(Status::Ok, core->Start(std::nullopt));
    // Requests kept ahead of the camera: every frame is taken, one after the other.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(Status::Ok, core->Request(i < 4 ? Token(i) : nullptr));
    ASSERT_TRUE(events.WaitSamples(8));
    const std::vector<Recorder::Sample> samples = events.Samples();
    const size_t bytes = convert::LayoutOf(PixelFormat::Rgb24, 64, 32).bytes;
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bytes, samples[i].bytes);
        EXPECT_GT(samples[i].counter, 0);
        EXPECT_EQ(i == 0, samples[i].discontinuity);
        EXPECT_GT(samples[i].duration, 0);
        if (i > 0) {
            EXPECT_EQ(samples[i - 1].frame + 1, samples[i].frame);
            EXPECT_EQ(samples[i - 1].counter + 1, samples[i].counter);
            EXPECT_GE(samples[i].time, samples[i - 1].time);
        }
        EXPECT_EQ(i < 4 ? int(i) : -1, samples[i].token);
    }
    EXPECT_EQ(0u, core->PendingRequests());
    EXPECT_EQ("started 0 fromStopped", events.Notes().front());
}

TEST_F(StreamCoreTest, AFrameNumberJumpMarksADiscontinuity) {
    Make();
    ASSERT_EQ(Status::Ok, core->Start(std::nullopt));
    ASSERT_EQ(Status::Ok, core->Request(nullptr));
    ASSERT_TRUE(events.WaitSamples(1));
    ASSERT_EQ(Status::Ok, core->Request(nullptr));
    ASSERT_TRUE(events.WaitSamples(2));
    // The host asks late: frames went by unasked.
    platform::SleepMs(300);
    ASSERT_EQ(Status::Ok, core->Request(nullptr));
    ASSERT_TRUE(events.WaitSamples(3));
    const std::vector<Recorder::Sample> samples = events.Samples();
    EXPECT_FALSE(samples[1].discontinuity);
    EXPECT_GT(samples[2].frame, samples[1].frame + 1);
    EXPECT_TRUE(samples[2].discontinuity);
}

TEST_F(StreamCoreTest, StateTransitionsAndTheirRefusals) {
    Make();
    EXPECT_EQ(Status::InvalidTransition, core->Pause());
    EXPECT_EQ(Status::WrongState, core->Request(nullptr));
    EXPECT_EQ(Status::Ok, core->Start(int64_t{5000000}));
    EXPECT_EQ(Status::Ok, core->Pause());
    EXPECT_EQ(Status::InvalidTransition, core->Pause());
    EXPECT_EQ(Status::Ok, core->Start(std::nullopt));
    EXPECT_EQ(Status::Ok, core->Start(int64_t{70000000}));
    EXPECT_EQ(Status::Ok, core->Stop());
    EXPECT_EQ(Status::Ok, core->Stop());
    EXPECT_EQ(Status::WrongState, core->Request(nullptr));
    // The resumption starts where the pause left the stream: at 5000000, or a tick or two
    // later when the clock moved on between the start and the pause.
    const std::vector<std::string> told = events.Notes();
    ASSERT_EQ(told.size(), 6u);
    long long resumedAt = -1;
    ASSERT_EQ(std::sscanf(told[2].c_str(), "started %lld", &resumedAt), 1) << told[2];
    EXPECT_GE(resumedAt, 5000000);
    const std::vector<std::string> expected = {"started 5000000 fromStopped",
                                               "paused",
                                               "started " + std::to_string(resumedAt),
                                               "started 70000000 seek",
                                               "stopped",
                                               "stopped"};
    EXPECT_EQ(expected, told);

    core->Shutdown();
    EXPECT_EQ(StreamCore::State::Shutdown, core->CurrentState());
    EXPECT_EQ(Status::Shutdown, core->Start(std::nullopt));
    EXPECT_EQ(Status::Shutdown, core->Pause());
    EXPECT_EQ(Status::Shutdown, core->Stop());
    EXPECT_EQ(Status::Shutdown, core->Request(nullptr));
    EXPECT_EQ(Status::Shutdown, core->SelectType(0));
    core->Shutdown();
    EXPECT_EQ(expected, events.Notes());  // nothing told after the end
}

TEST_F(StreamCoreTest, SamplesStartAtTheGivenPosition) {
    Make();
    ASSERT_EQ(Status::Ok, core->Start(int64_t{50000000}));
    ASSERT_EQ(Status::Ok, core->Request(nullptr));
    ASSERT_TRUE(events.WaitSamples(1));
    const int64_t first = events.Samples()[0].time;
    EXPECT_GE(first, 50000000);
    EXPECT_LT(first, 50000000 + 100000000);  // within the 10 s a sample may take at worst
}

TEST_F(StreamCoreTest, PausedRequestsWaitForTheNextStartAndStopDropsThem) {
    Make();
    ASSERT_EQ(Status::Ok, core->Start(std::nullopt));
    ASSERT_EQ(Status::Ok, core->Pause());
    RequestToken first = Token(1), second = Token(2);
    std::weak_ptr<void> watchFirst = first, watchSecond = second;
    ASSERT_EQ(Status::Ok, core->Request(std::move(first)));
    ASSERT_EQ(Status::Ok, core->Request(std::move(second)));
    EXPECT_FALSE(events.WaitSamples(1, 300));
    EXPECT_EQ(2u, core->PendingRequests());
    ASSERT_EQ(Status::Ok, core->Start(std::nullopt));
    ASSERT_TRUE(events.WaitSamples(2));
    EXPECT_TRUE(ReleasedSoon(watchFirst));
    EXPECT_TRUE(ReleasedSoon(watchSecond));

    // Requests left when the stream stops go back to their hosts unanswered.
    ASSERT_EQ(Status::Ok, core->Pause());
    RequestToken third = Token(3);
    std::weak_ptr<void> watchThird = third;
    ASSERT_EQ(Status::Ok, core->Request(std::move(third)));
    ASSERT_EQ(Status::Ok, core->Stop());
    EXPECT_EQ(0u, core->PendingRequests());
    EXPECT_TRUE(watchThird.expired());
    EXPECT_EQ(2u, events.Samples().size());
}

TEST_F(StreamCoreTest, TypesSwitchTheCameraLikeTheFormatPage) {
    Make();
    CameraDeviceAccess& device = CurrentCameraDevice();
    const int before = core->CurrentType();
    EXPECT_EQ(Status::NotOffered, core->SelectType(-1));
    EXPECT_EQ(Status::NotOffered, core->SelectType(int(core->Types().size())));
    EXPECT_EQ(before, core->CurrentType());
    EXPECT_EQ(0, device.GetResolution());

    // Stopped and alone: the camera takes the type's size at once.
    ASSERT_EQ(Status::Ok, core->SelectType(IndexOf(*core, 96, 48, PixelFormat::Nv12)));
    EXPECT_EQ(1, device.GetResolution());

    // Another stream of the process holds the camera at its size.
    CCamera other;
    ASSERT_EQ(1, other.Init(0));
    ASSERT_EQ(1, other.Play());
    const int nv12 = core->CurrentType();
    EXPECT_EQ(Status::Busy, core->SelectType(IndexOf(*core, 64, 32, PixelFormat::Rgb24)));
    EXPECT_EQ(nv12, core->CurrentType());
    EXPECT_EQ(1, device.GetResolution());
    // Another format of the size it streams at is fine.
    EXPECT_EQ(Status::Ok, core->SelectType(IndexOf(*core, 96, 48, PixelFormat::Rgb24)));
    other.Stop();
    other.UnInit();

    // While this stream runs, its size stays; its format may change between samples.
    events.rgb24Width = 96;
    events.rgb24Height = 48;
    ASSERT_EQ(Status::Ok, core->Start(std::nullopt));
    EXPECT_EQ(Status::Busy, core->SelectType(IndexOf(*core, 64, 32, PixelFormat::Rgb24)));
    ASSERT_EQ(Status::Ok, core->Request(nullptr));
    ASSERT_TRUE(events.WaitSamples(1));
    events.rgb24Width = 0;
    ASSERT_EQ(Status::Ok, core->SelectType(IndexOf(*core, 96, 48, PixelFormat::Yuy2)));
    ASSERT_EQ(Status::Ok, core->Request(nullptr));
    ASSERT_TRUE(events.WaitSamples(2));
    const std::vector<Recorder::Sample> samples = events.Samples();
    EXPECT_GT(samples[0].counter, 0);
    EXPECT_EQ(convert::LayoutOf(PixelFormat::Rgb24, 96, 48).bytes, samples[0].bytes);
    EXPECT_EQ(convert::LayoutOf(PixelFormat::Yuy2, 96, 48).bytes, samples[1].bytes);
}

TEST_F(StreamCoreTest, EveryFormatGivesFramesOfItsLayout) {
    Make();
    events.rgb24Width = 0;
    ASSERT_EQ(Status::Ok, core->Start(std::nullopt));
    size_t n = 0;
    for (PixelFormat format : mediasource::kFormats) {
        SCOPED_TRACE(int(format));
        ASSERT_EQ(Status::Ok, core->SelectType(IndexOf(*core, 64, 32, format)));
        ASSERT_EQ(Status::Ok, core->Request(nullptr));
        ASSERT_TRUE(events.WaitSamples(++n));
        EXPECT_EQ(convert::LayoutOf(format, 64, 32).bytes, events.Samples().back().bytes);
    }
}

TEST_F(StreamCoreTest, ALostCameraIsToldOnceAndNothingHangs) {
    Make();
    ASSERT_EQ(Status::Ok, core->Start(std::nullopt));
    ASSERT_EQ(Status::Ok, core->Request(nullptr));
    ASSERT_TRUE(events.WaitSamples(1));
    ASSERT_EQ(Status::Ok, core->Request(nullptr));
    ASSERT_TRUE(events.WaitSamples(2));
    PraxoSim_RemoveCamera();
    ASSERT_EQ(Status::Ok, core->Request(nullptr));
    ASSERT_TRUE(events.WaitNote("lost"));
    // Told once: later requests are let go unanswered, not failed again.
    RequestToken late = Token(9);
    std::weak_ptr<void> watchLate = late;
    EXPECT_EQ(Status::Dropped, core->Request(std::move(late)));
    EXPECT_TRUE(watchLate.expired());
    platform::SleepMs(300);
    const std::vector<std::string> notes = events.Notes();
    EXPECT_EQ(1, std::count(notes.begin(), notes.end(), "lost"));
    EXPECT_EQ(Status::Ok, core->Stop());
    core->Shutdown();
}

TEST_F(StreamCoreTest, ShutdownEndsAWaitForAFrame) {
    // A camera that delivers nothing yet: the request waits on the frame signal.
    ResetWorld("cameras = 1\n[camera]\nresolutions = 64X32\nspeeds = Slow@0.2\n");
    Make();
    ASSERT_EQ(Status::Ok, core->Start(std::nullopt));
    RequestToken token = Token(1);
    std::weak_ptr<void> watch = token;
    ASSERT_EQ(Status::Ok, core->Request(std::move(token)));
    platform::SleepMs(100);
    core->Shutdown();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(StreamCore::State::Shutdown, core->CurrentState());
}

TEST_F(StreamCoreTest, TwoStreamsOfOneCameraEachGetEveryFrame) {
    Make();
    Recorder otherEvents;
    otherEvents.rgb24Width = 64;
    otherEvents.rgb24Height = 32;
    StreamCore other(MakeCameraEngine(), CurrentCameraDevice(), otherEvents);
    ASSERT_EQ(Status::Ok, other.SelectType(IndexOf(other, 64, 32, PixelFormat::Rgb24)));
    ASSERT_EQ(Status::Ok, core->Start(std::nullopt));
    ASSERT_EQ(Status::Ok, other.Start(std::nullopt));
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(Status::Ok, core->Request(nullptr));
        ASSERT_EQ(Status::Ok, other.Request(nullptr));
    }
    ASSERT_TRUE(events.WaitSamples(6));
    ASSERT_TRUE(otherEvents.WaitSamples(6));
    for (Recorder* r : {&events, &otherEvents}) {
        const std::vector<Recorder::Sample> samples = r->Samples();
        for (size_t i = 1; i < samples.size(); ++i) EXPECT_EQ(samples[i - 1].counter + 1, samples[i].counter);
    }
    // The first stream to stop leaves the camera running for the other.
    ASSERT_EQ(Status::Ok, core->Stop());
    ASSERT_EQ(Status::Ok, other.Request(nullptr));
    EXPECT_TRUE(otherEvents.WaitSamples(7));
    other.Shutdown();
}

TEST_F(StreamCoreTest, SharpeningWhereOnRunsBeforeConversion) {
    // The same camera frame through two streams at once, one of them sharpened.
    SelectProfile(VantorelProfile());
    g_SharpenFrames = 1;
    g_SharpenStrength = 1.5f;
    Make();
    ASSERT_EQ(Status::Ok, core->Start(std::nullopt));
    ASSERT_EQ(Status::Ok, core->Request(nullptr));
    ASSERT_TRUE(events.WaitSamples(1));

    std::unique_ptr<CameraEngine> plain = MakeCameraEngine();
    ASSERT_EQ(1, plain->Init(0));
    ASSERT_EQ(1, plain->Play());
    std::vector<unsigned char> frame(size_t(plain->FrameBytes()));
    std::vector<uint8_t> sharpened;
    const std::atomic<bool> never{false};
    for (int attempt = 0; attempt < 20 && sharpened.empty(); ++attempt) {
        // A frame both take: the plain engine's newest, and the stream's sample of it.
        const uint64_t before = events.Samples().size();
        ASSERT_EQ(Status::Ok, core->Request(nullptr));
        ASSERT_TRUE(events.WaitSamples(before + 1));
        const Recorder::Sample got = events.Samples().back();
        plain->CopyFrame(frame.data(), int(frame.size()));
        if (PraxoSim_FrameCounterAt(frame.data(), 64, 32, 0, 0) == got.counter) sharpened = got.data;
        plain->WaitNewerFrame(0, 10, never);
    }
    ASSERT_FALSE(sharpened.empty()) << "no frame seen by both";
    UnsharpMask(frame.data(), 64, 32, 1.5f, 1.5f, 0);
    std::vector<uint8_t> expected(sharpened.size());
    ASSERT_TRUE(convert::ConvertFrame(frame.data(), 64 * 3, 64, 32, PixelFormat::Rgb24, expected.data(), expected.size()));
    EXPECT_EQ(expected, sharpened);
    plain->Stop();
    plain->UnInit();
}

}  // namespace

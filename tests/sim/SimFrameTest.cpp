// Frame delivery: pacing, counters, aborts, tearing and the settings that act on pixels.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "SimSupport.h"

namespace {

using FrameTest = SimTest;
using Clock = std::chrono::steady_clock;

// The steady clock cannot be set back or forward, so a change of the system time cannot upset the
// lower bounds tested with this.
double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Averages the bytes of the three channels together, mark rows and particle included. A frame
// without pixels gives 0 instead of a division by zero.
double Mean(const Frame& f) {
    double sum = 0;
    for (unsigned char v : f.pixels) sum += v;
    return f.pixels.empty() ? 0 : sum / f.pixels.size();
}

// Rows that hold neither counter marks nor the moving particle.
bool StillRow(int y, int height) {
    // With a height of 480 this rejects multiples of 16 and the middle rows 120 to 360, so 119 and
    // 361 still count as still when comparing two different frames.
    return y % 16 != 0 && (y < height / 4 || y > height * 3 / 4);
}

TEST_F(FrameTest, WaitFailsAtOnceUnlessCapturing) {
    Frame f = Wait();
    // Before a capture the test asks just that the wait does not succeed. After a stop, and for a
    // capture without a buffer, it expects the wrong-state code.
    EXPECT_NE(1, f.status);
    StartCapture();
    EXPECT_EQ(1, Wait().status);
    ASSERT_EQ(1, PRAXO_Cap_Stop(m_Handle));
    EXPECT_EQ(PRAXOSIM_WRONG_STATE, Wait().status);
    // Capture without a buffer delivers nothing.
    ASSERT_EQ(1, PRAXO_Buf_Release(m_Handle));
    ASSERT_EQ(1, PRAXO_Cap_Start(m_Handle, 0));
    EXPECT_EQ(PRAXOSIM_WRONG_STATE, Wait().status);
    PRAXO_Cap_Stop(m_Handle);
    // This capture was started and stopped through the library directly, so the fixture's flag is
    // cleared by hand to match.
    m_Capturing = false;
}

TEST_F(FrameTest, FramesCarryTheirCounterEverywhere) {
    StartCapture();
    int previous = -1;
    for (int i = 0; i < 5; ++i) {
        Frame f = Wait();
        ASSERT_EQ(1, f.status);
        EXPECT_EQ(640, f.width);
        EXPECT_EQ(480, f.height);
        int counter = f.UniformCounter();
        ASSERT_GE(counter, 0) << "frame " << i;
        // The first frame may carry any counter from 0 up. From the second on, a step of exactly
        // one proves that no frame was skipped or delivered twice.
        if (previous >= 0) {
            EXPECT_EQ(previous + 1, counter);
        }
        previous = counter;
        // The header in front of the pixels names the same frame.
        uint32_t headerCounter = 0;
        // Four bytes at offset 4, straight after the four-byte tag. memcpy reads them without
        // assuming that the address is aligned for a uint32_t.
        std::memcpy(&headerCounter, m_Frame.buffer + 4, 4);
        EXPECT_EQ(static_cast<uint32_t>(counter), headerCounter);
    }
}

TEST_F(FrameTest, CounterMarksRejectOtherPixels) {
    StartCapture();
    Frame f = Wait();
    ASSERT_EQ(1, f.status);
    const unsigned char* p = f.pixels.data();
    // One pixel beside or below a mark's origin, ten pixels from the right edge, one row past the
    // last (y equal to height) and a null picture must each give -1, not a plausible counter.
    EXPECT_EQ(-1, PraxoSim_FrameCounterAt(p, f.width, f.height, 1, 0));
    EXPECT_EQ(-1, PraxoSim_FrameCounterAt(p, f.width, f.height, 0, 1));
    EXPECT_EQ(-1, PraxoSim_FrameCounterAt(p, f.width, f.height, f.width - 10, 0));
    EXPECT_EQ(-1, PraxoSim_FrameCounterAt(p, f.width, f.height, 0, f.height));
    EXPECT_EQ(-1, PraxoSim_FrameCounterAt(nullptr, f.width, f.height, 0, 0));
    // Uniform pictures must fail too: black must not pass for a mark that encodes counter 0.
    std::vector<unsigned char> white(f.pixels.size(), 255), black(f.pixels.size(), 0);
    EXPECT_EQ(-1, PraxoSim_FrameCounterAt(white.data(), f.width, f.height, 0, 0));
    EXPECT_EQ(-1, PraxoSim_FrameCounterAt(black.data(), f.width, f.height, 0, 0));
    // One flipped bit is caught.
    std::vector<unsigned char> damaged = f.pixels;
    // Inverts the three bytes of pixel 10 in the top row, offsets 30 to 32. XOR with 0xFF turns a
    // value v into 255 - v, so dark becomes bright and the reverse.
    for (int c = 0; c < 3; ++c) damaged[10 * 3 + c] ^= 0xFF;
    EXPECT_EQ(-1, PraxoSim_FrameCounterAt(damaged.data(), f.width, f.height, 0, 0));
}

TEST_F(FrameTest, MarksSurviveExtremeSettings) {
    StartCapture();
    const struct {
        int id;
        double value;
    } settings[] = {{PRAXO_PROP_GAIN, 16}, {PRAXO_PROP_EXPOSURE, 1000}, {PRAXO_PROP_GAMMA, 300},
                    {PRAXO_PROP_CONTRAST, 200}, {PRAXO_PROP_BLACK_LEVEL, 255}};
    // The settings pile up on one running capture, and monochrome joins them, so the single frame
    // checked below has passed through the whole combination.
    for (const auto& s : settings) ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, s.id, s.value, 0));
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_MONOCHROME, 1));
    EXPECT_GE(Wait().UniformCounter(), 0);
}

TEST_F(FrameTest, PacedByFrameSpeedAndExposure) {
    // Lower bounds only, counted from before the frames were due: they hold however
    // slowly the machine runs.
    PraxoSim_SetUnpaced(0);
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_FRAME_SPEED, 1)); // Normal, about 30 fps
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_EXPOSURE, 5, 0));
    // Taken before the capture starts, so the wait for the first frame counts as well: six periods
    // of 33.3 ms less 1 ms of tolerance, about 199 ms.
    Clock::time_point start = Clock::now();
    StartCapture();
    for (int i = 0; i < 6; ++i) ASSERT_EQ(1, Wait().status);
    EXPECT_GE(MillisecondsSince(start), 6 * 1000.0 / 30 - 1);

    // A long exposure slows the camera below its frame speed.
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_FRAME_SPEED, 0));
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_EXPOSURE, 100, 0));
    start = Clock::now();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(1, Wait().status);
    // The capture is already running when this measurement starts, so the bound gives away one
    // period of the 30 fps rate: 300 - 33.3, about 266.7 ms.
    EXPECT_GE(MillisecondsSince(start), 3 * 100.0 - 1000.0 / 30);
}

TEST_F(FrameTest, AbortWakesAWaitBlockedInAnotherThread) {
    PraxoSim_SetUnpaced(0);
    // With pacing on, the long exposure puts the first frame far beyond the 100 ms sleep, so the
    // waiter cannot end by simply receiving a frame.
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_EXPOSURE, 1000, 0));
    StartCapture();
    std::atomic<int> status{0};
    std::thread waiter([&] { status = Wait().status; });
    // The sleep makes it likely, not certain, that the waiter is already blocked. An abort that
    // came first would stay pending and end that wait as well, so the expected status is the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(1, PRAXO_Buf_AbortWait(m_Handle));
    waiter.join();
    EXPECT_EQ(PRAXOSIM_ABORTED, status.load());
}

TEST_F(FrameTest, StopAndRemovalWakeABlockedWait) {
    for (bool remove : {false, true}) {
        // Describing the camera again gives each round a fresh, opened camera, so the stop of the
        // first round does not reach into the removal round. Pacing and exposure are therefore set
        // again too.
        Describe(kSmallCamera);
        PraxoSim_SetUnpaced(0);
        ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_EXPOSURE, 1000, 0));
        StartCapture();
        std::atomic<int> status{0};
        std::thread waiter([&] { status = Wait().status; });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (remove) {
            PraxoSim_RemoveCamera();
        } else {
            PRAXO_Cap_Stop(m_Handle);
        }
        waiter.join();
        // The woken wait must tell the two causes apart. The wait after it must fail as well,
        // whatever its code, because neither a stopped nor a removed camera can deliver.
        EXPECT_EQ(remove ? PRAXOSIM_CAMERA_GONE : PRAXOSIM_WRONG_STATE, status.load()) << remove;
        EXPECT_NE(1, Wait().status) << remove;
    }
}

TEST_F(FrameTest, AbortWithoutPendingWaitEndsTheNextWaitOnly) {
    StartCapture();
    // With no wait in progress the abort is remembered. The next wait uses it up, and the one
    // after that delivers a frame again.
    ASSERT_EQ(1, PRAXO_Buf_AbortWait(m_Handle));
    EXPECT_EQ(PRAXOSIM_ABORTED, Wait().status);
    EXPECT_EQ(1, Wait().status);
    // A new capture forgets an abort left over from the last one.
    ASSERT_EQ(1, PRAXO_Buf_AbortWait(m_Handle));
    ASSERT_EQ(1, PRAXO_Cap_Stop(m_Handle));
    // Restarts without allocating again: the stop leaves the buffer in place, and the earlier test
    // shows that a capture without one would deliver nothing.
    ASSERT_EQ(1, PRAXO_Cap_Start(m_Handle, 0));
    EXPECT_EQ(1, Wait().status);
}

TEST_F(FrameTest, DeliveredFrameStaysIntactUntilTheNextWait) {
    StartCapture();
    // Calls the library directly because Wait returns a copy of the pixels, while this test needs
    // the address at which the library delivered them.
    ASSERT_EQ(1, PRAXO_Buf_WaitForFrame(m_Handle, &m_Frame));
    const unsigned char* first = m_Frame.buffer + m_Frame.headerLength;
    std::vector<unsigned char> copy(first, first + 640 * 480 * 3);
    ASSERT_EQ(1, PRAXO_Buf_WaitForFrame(m_Handle, &m_Frame));
    // Two successive frames must lie at different addresses. The comparison below then reads the
    // old place after the new frame has arrived, and finds its 921600 bytes unchanged.
    EXPECT_NE(first, m_Frame.buffer + m_Frame.headerLength);
    EXPECT_EQ(0, std::memcmp(copy.data(), first, copy.size()));
}

TEST_F(FrameTest, NoTearingWhileSettingsChange) {
    StartCapture();
    std::atomic<bool> done{false};
    std::thread settings([&] {
        // The settings change at different rhythms to meet in many combinations: the flip
        // alternates each round, the resolution index every third (rounds 0 to 2 use 0, rounds 3
        // to 5 use 1), and gamma runs from 50 to 149.
        for (int i = 0; !done; ++i) {
            PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_HFLIP, i & 1);
            PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_RESOLUTION, (i / 3) % 2);
            PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_GAMMA, 50 + i % 100, 0);
            double v = 0;
            PRAXO_Prop_GetValue(m_Handle, PRAXO_PROP_EXPOSURE, &v, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    int torn = 0, frames = 0;
    for (int i = 0; i < 60; ++i) {
        Frame f = Wait();
        ASSERT_EQ(1, f.status);
        // Either resolution is right, since the frame may be taken before or after a change. A
        // mixture of sizes, or marks that disagree on the counter, counts as torn.
        bool sizeOk = (f.width == 640 && f.height == 480) || (f.width == 320 && f.height == 240);
        if (!sizeOk || f.UniformCounter() < 0) ++torn;
        ++frames;
    }
    done = true;
    settings.join();
    EXPECT_EQ(0, torn) << "of " << frames;
}

TEST_F(FrameTest, ResolutionChangeAppliesDuringCapture) {
    StartCapture();
    ASSERT_EQ(640, Wait().width);
    // Index 2 is larger than the starting size and index 1 smaller. In both directions the very
    // next frame must have the new size, without a restart.
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_RESOLUTION, 2));
    Frame big = Wait();
    EXPECT_EQ(1280, big.width);
    EXPECT_EQ(720, big.height);
    EXPECT_GE(big.UniformCounter(), 0);
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_RESOLUTION, 1));
    Frame small = Wait();
    EXPECT_EQ(320, small.width);
    EXPECT_GE(small.UniformCounter(), 0);
}

TEST_F(FrameTest, FlipsMirrorThePicture) {
    StartCapture();
    Frame plain = Wait();
    struct Case {
        int capability;
        bool horizontal;
    };
    for (const Case& c : {Case{PRAXO_CAPA_HFLIP, true}, Case{PRAXO_CAPA_VFLIP, false}}) {
        ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, c.capability, 1));
        Frame flipped = Wait();
        // Switched off again before the comparison, so the vertical case is not mixed with the
        // horizontal one.
        ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, c.capability, 0));
        int mismatches = 0, changed = 0;
        for (int y = 0; y < plain.height; ++y) {
            int my = c.horizontal ? y : plain.height - 1 - y;
            // Both rows must be still, because a vertical flip pairs different ones: row 15 of 480
            // is still itself, but its partner 479 - 15 = 464 is a multiple of 16 and holds marks.
            if (!StillRow(y, plain.height) || !StillRow(my, plain.height)) continue;
            for (int x = 0; x < plain.width; ++x) {
                int mx = c.horizontal ? plain.width - 1 - x : x;
                for (int ch = 0; ch < 3; ++ch) {
                    mismatches += flipped.At(x, y, ch) != plain.At(mx, my, ch);
                    // Counts differences from the unflipped picture. Without it, a symmetric
                    // picture would pass even if the flip did nothing.
                    changed += flipped.At(x, y, ch) != plain.At(x, y, ch);
                }
            }
        }
        EXPECT_EQ(0, mismatches) << c.capability;
        EXPECT_GT(changed, 1000) << c.capability;
    }
}

TEST_F(FrameTest, MonochromeMakesChannelsEqual) {
    StartCapture();
    auto colourPixels = [](const Frame& f) {
        int n = 0;
        // Steps one pixel of three bytes at a time and counts those whose channels are not all
        // equal. The colour frame is counted first to show that there was colour to remove.
        for (size_t i = 0; i < f.pixels.size(); i += 3) n += f.pixels[i] != f.pixels[i + 1] || f.pixels[i] != f.pixels[i + 2];
        return n;
    };
    EXPECT_GT(colourPixels(Wait()), 1000);
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_MONOCHROME, 1));
    EXPECT_EQ(0, colourPixels(Wait()));
}

TEST_F(FrameTest, SettingsChangeBrightness) {
    struct Case {
        const char* name;
        int id; // property id, or capability id + 100
        double value;
        int direction; // +1 brighter, -1 darker than neutral
    };
    const Case cases[] = {
        {"gain up", PRAXO_PROP_GAIN, 2, +1},        {"exposure down", PRAXO_PROP_EXPOSURE, 5, -1},
        {"gamma up", PRAXO_PROP_GAMMA, 200, +1},    {"black level up", PRAXO_PROP_BLACK_LEVEL, 60, -1},
        {"red gain up", PRAXO_PROP_CHANNEL_GAIN, 128, +1},
    };
    for (const Case& c : cases) {
        // A new description per case keeps the earlier case's setting out of the neutral mean.
        Describe(kSmallCamera);
        StartCapture();
        double neutral = Mean(Wait());
        int channel = c.id == PRAXO_PROP_CHANNEL_GAIN ? 1 : 0;
        ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, c.id, c.value, channel)) << c.name;
        double changed = Mean(Wait());
        // The sign lets one comparison serve both directions: a fall from 100 to 90 gives -10 * -1
        // = 10. The mean spans three channels, so a gain on one of them must raise that channel by
        // more than 6 on average to pass.
        EXPECT_GT((changed - neutral) * c.direction, 2.0) << c.name << ": " << neutral << " -> " << changed;
    }
}

TEST_F(FrameTest, AutoExposureFollowsTargetNotGain) {
    StartCapture();
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_AUTO_EXPOSURE, 1));
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_AE_TARGET, 60, 0));
    double dim = Mean(Wait());
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_GAIN, 8, 0));
    // A gain of 8 must not show while auto exposure holds the target. The tolerance is there
    // because these are two different frames, whose marks and particle differ.
    EXPECT_NEAR(dim, Mean(Wait()), 0.5);
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_AE_TARGET, 200, 0));
    EXPECT_GT(Mean(Wait()), dim + 40);
}

} // namespace

namespace {

// The allocation gives the buffer pointer only: every other byte of the record is the
// caller's, also what an earlier capture's frames left in it.
TEST_F(FrameTest, AllocationWritesTheBufferPointerOnly) {
    // Several fill values, because a stray write can match one of them: a field set to 0 goes
    // unnoticed over 0x00 but shows over 0xA5.
    for (unsigned char fill : {0x00, 0xA5, 0xFF}) {
        SCOPED_TRACE(int(fill));
        Describe(kSmallCamera);
        PRAXO_FRAME given;
        std::memset(&given, fill, sizeof given);
        given.requestedFormat = PRAXO_FORMAT_RGB24;
        given.buffer = nullptr;
        // Copied as bytes, since a struct assignment need not carry padding over, and the memcmp
        // below compares padding too.
        std::memcpy(&m_Frame, &given, sizeof given);
        ASSERT_EQ(1, PRAXO_Buf_Alloc(m_Handle, &m_Frame));
        EXPECT_NE(nullptr, m_Frame.buffer);
        // Undoes the one permitted change, so the whole record can be compared at once. The
        // release below takes the handle, not this pointer.
        m_Frame.buffer = nullptr;
        EXPECT_EQ(0, std::memcmp(&given, &m_Frame, sizeof given));
        PRAXO_Buf_Release(m_Handle);
    }
}

// Each wait reports the header the camera puts before its pixels; the described length
// holds the header's own fields as far as they fit.
TEST_F(FrameTest, HeaderLengthComesWithEachFrame) {
    const struct {
        const char* line;
        int header;
    } cases[] = {{"", 64}, {"header_length = 0\n", 0}, {"header_length = 5\n", 5}, {"header_length = 300\n", 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // The extra line is appended to the camera's own description, so it relies on that text
        // ending where another setting may follow. The empty line keeps the default length of 64.
        Describe((std::string(kSmallCamera) + c.line).c_str());
        StartCapture();
        Frame f = Wait();
        ASSERT_EQ(1, f.status);
        EXPECT_EQ(c.header, f.headerLength);
        EXPECT_GE(f.UniformCounter(), 1);
        // A header of 5 bytes has room for the four-byte tag but not for the counter at offsets 4
        // to 7, so the tag alone is checked. With length 0 the buffer starts with pixels.
        if (c.header >= 4) {
            EXPECT_EQ(0, std::memcmp(m_Frame.buffer, "PXSM", 4));
        }
    }
}

}  // namespace

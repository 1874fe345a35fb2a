// Starting and stopping acquisition, the raw-buffer rotation, the conversion into the
// engine's buffer, the frame signal and a camera lost on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "DeviceProbe.h"
#include "TestSupport.h"
#include "backend_quillon/CameraDevice.h"
#include "filter/engine/FrameSignal.h"
#include "platform/Clock.h"
#include "platform/Lock.h"
#include "quillon/quillon_sim.h"

namespace {

// Follows a frame from the library's raw bytes to the engines waiting for it. The first tests call
// the conversion and the frame signal alone; the rest run a CameraDevice over the simulator, where
// GrabThread fetches raw frames and ShowThread decodes the newest, converts it into the registered
// outputs and publishes their signals. ToggleCapture both starts and stops, so each test has to
// know which state it is in. Buffers that the two threads share are read through the probe under
// the device's own locks, and holding the simulator's decode freezes ShowThread at a known point.
constexpr unsigned char kUntouched = 0xA5;
// Where the pixels start in the images built by hand. It lies beyond the header fields that
// Decoded fills, the last of which is byte 13.
constexpr std::size_t kHead = 64;

// A decoded image as the library lays it out.
std::vector<unsigned char> Decoded(int width, int height, bool grey, std::size_t offset, std::size_t total) {
    // The total must be at least 14, because the header bytes are written without a check.
    std::vector<unsigned char> image(total, 0);
    // Sizes and the offset are 16-bit values with the low byte first: a width of 640 is stored as
    // 0x80, 0x02.
    image[4] = static_cast<unsigned char>(width & 0xFF);
    image[5] = static_cast<unsigned char>(width >> 8);
    image[6] = static_cast<unsigned char>(height & 0xFF);
    image[7] = static_cast<unsigned char>(height >> 8);
    image[9] = grey ? 1 : 3;
    image[12] = static_cast<unsigned char>(offset & 0xFF);
    image[13] = static_cast<unsigned char>(offset >> 8);
    // Neighbouring bytes always differ, so a pixel taken from the wrong place shows up. With the
    // offset at 64 the first pixels are 195 and 202.
    for (std::size_t i = offset; i < total; ++i) image[i] = static_cast<unsigned char>(i * 7 + 3);
    return image;
}

// ---- Conversion ----

TEST(ConvertTest, GreyBecomesThreeEqualBytesAndNothingBeyond) {
    // Sizes around the vector width, so the wide and the tail paths both count.
    for (int width : {1, 15, 16, 17, 31, 33, 640}) {
        SCOPED_TRACE(width);
        const int height = 3;
        const std::size_t pixels = std::size_t(width) * height;
        std::vector<unsigned char> image = Decoded(width, height, true, kHead, kHead + pixels);
        // Eight guard bytes follow the space the conversion is told about. At width 17 that is 51
        // pixels and 153 bytes of output, and bytes 153 to 160 must keep their fill.
        std::vector<unsigned char> out(pixels * 3 + 8, kUntouched);
        ASSERT_EQ(pixels * 3, ConvertToRgb24(image.data(), image.size(), out.data(), pixels * 3));
        for (std::size_t p = 0; p < pixels; ++p) {
            const unsigned char g = image[kHead + p];
            ASSERT_EQ(g, out[3 * p]) << p;
            ASSERT_EQ(g, out[3 * p + 1]) << p;
            ASSERT_EQ(g, out[3 * p + 2]) << p;
        }
        for (std::size_t i = pixels * 3; i < out.size(); ++i) ASSERT_EQ(kUntouched, out[i]) << i;
    }
}

TEST(ConvertTest, ColourIsCopiedUnchangedRowsAsTheyCome) {
    // A row is 15 bytes, not a multiple of four, so padded rows would show: they would make 64
    // bytes where 60 are expected. The plain comparison also rules out flipped rows and swapped
    // channels.
    const int width = 5, height = 4;
    const std::size_t bytes = std::size_t(width) * height * 3;
    std::vector<unsigned char> image = Decoded(width, height, false, kHead, kHead + bytes);
    std::vector<unsigned char> out(bytes + 4, kUntouched);
    ASSERT_EQ(bytes, ConvertToRgb24(image.data(), image.size(), out.data(), out.size()));
    EXPECT_EQ(0, std::memcmp(out.data(), image.data() + kHead, bytes));
    EXPECT_EQ(kUntouched, out[bytes]);
}

// A header the library got wrong must not make the conversion read past the image, and
// a frame larger than the engine's buffer must not be written into it.
TEST(ConvertTest, FramesThatDoNotFitAreDroppedUntouched) {
    struct Case {
        const char* name;
        int width, height;
        bool grey;
        std::size_t offset, imageBytes, capacity;
    };
    // The image length and the capacity each miss by a single byte in some cases. In the wrapping
    // case 34179 * 41887 * 3 is 4294967319, which is 23 in 32 bits and would pass both 4096-byte
    // limits.
    const Case cases[] = {
        {"offset past the image", 4, 4, false, 5000, 1000, 4096},
        {"pixels run past the image", 16, 16, false, kHead, kHead + 16 * 16 * 3 - 1, 4096},
        {"grey pixels run past the image", 16, 16, true, kHead, kHead + 16 * 16 - 1, 4096},
        {"largest header values", 0xFFFF, 0xFFFF, false, 0xFFFF, 1 << 16, std::size_t(1) << 20},
        {"sizes that wrap a 32-bit count", 34179, 41887, false, kHead, 4096, 4096},
        {"output one byte short", 8, 8, false, kHead, kHead + 8 * 8 * 3, 8 * 8 * 3 - 1},
        {"grey output one byte short", 8, 8, true, kHead, kHead + 8 * 8, 8 * 8 * 3 - 1},
        {"image shorter than its header", 1, 1, true, 0, 13, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image is built with offset 14 and the case's own offset is put in afterwards,
        // because a fill from offset 0 would overwrite the header. The 13-byte case still has 14
        // bytes behind it; the conversion is merely told 13.
        std::vector<unsigned char> image = Decoded(c.width, c.height, c.grey, 14, std::max<std::size_t>(c.imageBytes, 14));
        image[12] = static_cast<unsigned char>(c.offset & 0xFF);
        image[13] = static_cast<unsigned char>(c.offset >> 8);
        std::vector<unsigned char> out(c.capacity, kUntouched);
        EXPECT_EQ(0u, ConvertToRgb24(image.data(), c.imageBytes, out.data(), c.capacity));
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](unsigned char b) { return b == kUntouched; }));
    }
}

TEST(ConvertTest, AFrameThatExactlyFitsIsConverted) {
    // The other side of the one-byte-short cases: 192 bytes of pixels into a capacity of 192 must
    // go through, so the limit itself is allowed.
    const std::size_t bytes = 8 * 8 * 3;
    std::vector<unsigned char> image = Decoded(8, 8, false, kHead, kHead + bytes);
    std::vector<unsigned char> out(bytes, kUntouched);
    EXPECT_EQ(bytes, ConvertToRgb24(image.data(), image.size(), out.data(), bytes));
}

// ---- Frame signal ----

TEST(FrameSignalTest, WaitersReturnAtOnceWhileAcquisitionIsOff) {
    FrameSignal signal;
    EXPECT_EQ(0u, signal.WaitNewer(0));
    signal.Begin();
    signal.Publish();
    signal.End();
    // End keeps the count, so the wait gives back 1 although nothing newer than 1 has come.
    EXPECT_EQ(1u, signal.WaitNewer(1));
}

TEST(FrameSignalTest, TwoWaitersEachSeeTheSameFrame) {
    FrameSignal signal;
    signal.Begin();
    std::atomic<int> woken{0};
    std::atomic<uint64_t> seen[2] = {{0}, {0}};
    std::thread waiters[2];
    for (int i = 0; i < 2; ++i)
        waiters[i] = std::thread([&, i] {
            // The count is stored before woken is raised, so both results are there once woken
            // reaches 2. The 20-second limit keeps a lost wake-up from hanging the test.
            seen[i] = signal.WaitNewer(0, 20000);
            ++woken;
        });
    // Gives both threads time to block, so that one Publish has to wake two sleepers. A thread
    // that started late would still pass, as the count is then already above 0.
    platform::SleepMs(30);
    EXPECT_EQ(0, woken.load());
    signal.Publish();
    EXPECT_TRUE(WaitUntil([&] { return woken == 2; }));
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(1u, seen[0].load());
    EXPECT_EQ(1u, seen[1].load());
}

TEST(FrameSignalTest, EndWakesAWaiterEvenIfAcquisitionBeginsAgainFirst) {
    FrameSignal signal;
    signal.Begin();
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        signal.WaitNewer(0, 20000);
        returned = true;
    });
    platform::SleepMs(30);
    EXPECT_FALSE(returned.load());
    // Both calls may be over before the waiter runs again. A waiter that looked only at whether
    // acquisition is on would find it on and go back to sleep, so the signal has to remember that
    // an end came in between.
    signal.End();
    signal.Begin();
    EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
    signal.Publish();  // frees a waiter that missed the end
    waiter.join();
}

TEST(FrameSignalTest, ABoundedWaitEndsWithoutAFrame) {
    FrameSignal signal;
    signal.Begin();
    const uint32_t start = platform::TickCount();
    EXPECT_EQ(0u, signal.WaitNewer(0, 50));
    // Ten milliseconds less than the wait leave room for a coarse clock. The unsigned subtraction
    // stays right even if the tick count wraps during the wait.
    EXPECT_GE(platform::TickCount() - start, 40u);
}

// ---- Acquisition over the simulator ----

std::string OneCamera(const std::string& extra) {
    return "cameras = 1\n[camera]\nname = Fleetscan.9\n" + extra;
}

class AcquisitionTest : public ::testing::Test {
protected:
    void Open(const std::string& description, std::size_t capacity) {
        ResetWorld(description.c_str());
        m_Device.SetName(m_Device.DeviceName(0));
        // Acquisition must be stopped when Open is called again in one test: assign can move the
        // buffer while the device still has the old address, until SetOutput replaces it.
        m_Output.assign(capacity, kUntouched);
        SetOutput(this, m_Output.data(), static_cast<int>(capacity), &m_Signal);
        // A pin of this engine waits throughout: every frame is converted as it comes.
        m_Device.Attend(this, 1);
        QuillonSim_ClearCallLog();
    }
    void TearDown() override {
        // The decode is let go first because a stop waits for ShowThread, which would never end
        // while held. The output is withdrawn last, when no thread writes to it.
        QuillonSim_HoldDecode(0);
        if (m_Device.Acquiring()) m_Device.ToggleCapture();
        SetOutput(this, nullptr, 0, nullptr);
    }
    // As an engine registers its buffer: holding its own lock.
    void SetOutput(const void* owner, unsigned char* buffer, int capacity, FrameSignal* signal) {
        EngineHold engine(m_EngineLock);
        // The owner's address tells the outputs apart, and a null buffer withdraws the one
        // registered for that owner.
        m_Device.SetOutput(engine, owner, buffer, capacity, signal);
    }
    bool WaitFrames(uint64_t count) {
        // The count is a total that runs on over stops and restarts, so a test that wants new
        // frames after a restart has to add to the count it has seen.
        return WaitUntil([&] { return m_Signal.Count() >= count; });
    }
    // The engine's buffer as the frame path left it, read under its lock.
    std::vector<unsigned char> Output() {
        platform::AutoLock hold(m_Probe.OutputLock());
        // The copy is made before the lock is released, so the caller's frame stays whole even
        // while ShowThread goes on writing.
        return m_Output;
    }
    bool Untouched(const std::vector<unsigned char>& bytes, std::size_t from) {
        return std::all_of(bytes.begin() + std::ptrdiff_t(from), bytes.end(),
                           [](unsigned char b) { return b == kUntouched; });
    }

    platform::Lock m_EngineLock;  // the lock of the engine this fixture stands in for
    FrameSignal m_Signal;
    std::vector<unsigned char> m_Output;
    CameraDevice m_Device;  // last: its threads are joined before the buffer goes
    // Holds a reference to the device, so it is declared after it and goes before it.
    CameraDeviceProbe m_Probe{m_Device};
};

TEST_F(AcquisitionTest, StartAndStopRunBothThreadsOnce) {
    Open(OneCamera("resolutions = 64X48\n"), 2 * 64 * 48 * 3);
    DebugCapture debug;
    m_Device.ToggleCapture();
    ASSERT_TRUE(m_Device.Acquiring());
    EXPECT_FALSE(m_Signal.Ended());
    const int size = m_Device.RecvMemSize();
    EXPECT_EQ(size, m_Probe.RecvSize());
    {
        // Each lock is held in a block of its own, so the threads can go on before the test waits
        // for frames. A raw buffer has the size the library asks for, and the decoded image three
        // times that.
        platform::AutoLock hold(m_Probe.RawLock());
        EXPECT_EQ(std::size_t(size), m_Probe.RawReady().size());
    }
    {
        platform::AutoLock hold(m_Probe.OutputLock());
        EXPECT_EQ(std::size_t(size) * 3, m_Probe.Image().size());
    }
    ASSERT_TRUE(WaitFrames(2));
    m_Device.ToggleCapture();

    EXPECT_FALSE(m_Device.Acquiring());
    EXPECT_TRUE(m_Signal.Ended());
    // Wait(0) only polls: ToggleCapture must have waited for both threads before it returned.
    EXPECT_TRUE(m_Probe.GrabEnded().Wait(0));
    EXPECT_TRUE(m_Probe.ShowEnded().Wait(0));
    EXPECT_EQ(1, m_Probe.Releases());
    EXPECT_TRUE(m_Probe.RawGrab().empty());
    EXPECT_TRUE(m_Probe.Image().empty());
    EXPECT_EQ(1, debug.Count("GrabThread"));
    EXPECT_EQ(1, debug.Count("ShowThread"));
    EXPECT_EQ(1, debug.Count("GrabThread-end"));
    EXPECT_EQ(1, debug.Count("showThread-end"));
    EXPECT_LE(2, debug.Count("GrabThread-NO_FAIL"));
    // One start and one stop save the configuration once, and the resolution index is also written
    // to the settings file.
    EXPECT_EQ((std::vector<std::string>{"SaveConfiguration 0"}), CallsTo("SaveConfiguration"));
    EXPECT_NE(std::string::npos, ReadIni().find("resolution=0")) << ReadIni();
}

// A stop in progress waits for ShowThread, which is held in its decode.
TEST_F(AcquisitionTest, ARequestDuringAStopInProgressIsDropped) {
    Open(OneCamera("resolutions = 64X48, 32X24\n"), 2 * 64 * 48 * 3);
    QuillonSim_HoldDecode(1);
    m_Device.ToggleCapture();
    // The stop may begin only when ShowThread is inside the decode; earlier, it could end at once
    // and leave no stop in progress to test.
    ASSERT_TRUE(WaitUntil([] { return QuillonSim_DecodeCalls() >= 1; }));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        m_Device.ToggleCapture();
        stopped = true;
    });
    // Acquiring turns false early in the stop, before the threads have ended, which is how the
    // test knows that the stop is under way.
    ASSERT_TRUE(WaitUntil([&] { return !m_Device.Acquiring(); }));
    std::atomic<bool> returned{false};
    std::atomic<int> resolutionResult{-100};
    // Runs on its own thread so that a request which waited for the stop, instead of being
    // dropped, fails the check and does not block the test.
    std::thread second([&] {
        m_Device.ToggleCapture();
        resolutionResult = m_Device.SetResolution(1);
        returned = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return returned.load(); }));
    // Checked before the decode is let go, as this proves that the second request came back while
    // the first stop was still waiting.
    EXPECT_FALSE(stopped.load());
    QuillonSim_HoldDecode(0);
    stopper.join();
    second.join();
    // A dropped change answers 0, while the initial -100 would mean that the call never finished.
    // The single RecvMemSize in the log shows that capture was started once.
    EXPECT_EQ(0, resolutionResult.load());
    EXPECT_FALSE(m_Device.Acquiring());
    EXPECT_EQ(1u, CallsTo("RecvMemSize").size());
    EXPECT_TRUE(CallsTo("SetResolution").empty());
}

TEST_F(AcquisitionTest, OnlyTheNewestOfThreeRawFramesIsDecodedNext) {
    Open(OneCamera("resolutions = 64X48\nframe_rate = 10\n"), 2 * 64 * 48 * 3);
    QuillonSim_HoldDecode(1);
    m_Device.ToggleCapture();
    ASSERT_TRUE(WaitUntil([] { return QuillonSim_DecodeCalls() == 1; }));
    int held = -1;
    {
        platform::AutoLock hold(m_Probe.RawLock());
        // RawShow is the buffer ShowThread is decoding. It stays out of the rotation during the
        // hold, so its counter is the point from which the later frames are measured.
        held = QuillonSim_RawFrameCounter(m_Probe.RawShow().data(), m_Probe.RecvSize());
    }
    ASSERT_GT(held, 0);
    const int delivered = QuillonSim_RawFramesDelivered();
    // With one buffer held, new frames can go only to the other two, so the third must replace an
    // older one that was never decoded. If frame 1 is held, the newest is frame 4 or later.
    ASSERT_TRUE(WaitUntil([&] { return QuillonSim_RawFramesDelivered() >= delivered + 3; }));
    // No further frame may come while the two decodes are counted, however slowly this
    // machine runs them. A busy machine may have let a fourth in before the camera slowed
    // down: the newest is whichever came last before the decode is let go.
    QuillonSim_SetFrameRate(0.2);
    int arrived = QuillonSim_RawFramesDelivered();
    // Ends after about 200 ms without a new frame; each arrival starts the count over. At 0.2
    // frames a second the next one is some five seconds away.
    for (int settled = 0; settled < 20; ++settled) {
        platform::SleepMs(10);
        if (QuillonSim_RawFramesDelivered() != arrived) {
            arrived = QuillonSim_RawFramesDelivered();
            settled = 0;
        }
    }
    int newest = -1;
    {
        platform::AutoLock hold(m_Probe.RawLock());
        newest = QuillonSim_RawFrameCounter(m_Probe.RawReady().data(), m_Probe.RecvSize());
    }
    EXPECT_GE(newest, held + 3);
    QuillonSim_HoldDecode(0);
    // The first signal belongs to the held frame and the second to the newest. Exactly two decodes
    // for at least four delivered frames show that those in between were skipped.
    ASSERT_TRUE(WaitFrames(2));
    const std::vector<unsigned char> frame = Output();
    EXPECT_EQ(2, QuillonSim_DecodeCalls());
    EXPECT_EQ(newest, QuillonSim_FrameCounterAt(frame.data(), 64, 48, 0, 0));
    // Back to the camera's own rate, so the fetch now waiting five seconds for its
    // frame does not hold up the stop.
    QuillonSim_SetFrameRate(0);
}

TEST_F(AcquisitionTest, GreyFramesBecomeThreeEqualBytesPerPixel) {
    const std::size_t bytes = 640 * 480 * 3;
    Open("cameras = 1\n[camera]\nmodel = Monoline\nresolutions = 640X480\n", 2 * bytes);
    m_Device.ToggleCapture();
    ASSERT_TRUE(WaitFrames(1));
    m_Device.ToggleCapture();
    const std::vector<unsigned char> frame = Output();
    EXPECT_LE(0, QuillonSim_FrameCounterAt(frame.data(), 640, 480, 0, 0));
    for (std::size_t i = 0; i < bytes; i += 3) {
        ASSERT_EQ(frame[i], frame[i + 1]) << i;
        ASSERT_EQ(frame[i], frame[i + 2]) << i;
    }
    // The buffer is twice the size of a frame, so a conversion that wrote more than 921600 bytes
    // would be seen here.
    EXPECT_TRUE(Untouched(frame, bytes));
}

TEST_F(AcquisitionTest, EnlargedModeGivesFullSizeFrames) {
    // 3264 * 1836 * 3, the size of a full RGB24 frame in the enlarged mode.
    const std::size_t bytes = 17978112;
    Open("cameras = 1\n[camera]\nmodel = VividarII.200\nresolutions = 640X480, 320X240\n", bytes + 64);
    // The camera lists two resolutions, 0 and 1; the index after the last one selects the enlarged
    // mode.
    m_Device.SetResolution(2);
    m_Device.ToggleCapture();
    ASSERT_TRUE(WaitFrames(1));
    m_Device.ToggleCapture();
    const std::vector<unsigned char> frame = Output();
    EXPECT_LE(0, QuillonSim_FrameCounterAt(frame.data(), 3264, 1836, 0, 0));
    EXPECT_NE(kUntouched, frame[bytes - 1]);
    EXPECT_TRUE(Untouched(frame, bytes));
}

TEST_F(AcquisitionTest, FramesThatDoNotConvertSignalNothing) {
    struct Case {
        const char* name;
        const char* decodeFault;  // null: none
        std::size_t capacity;
    };
    const std::size_t bytes = 64 * 48 * 3;
    const Case cases[] = {
        {"decode result 5", "DecodeRaw2Image", 2 * bytes},
        {"frame larger than the engine's buffer", nullptr, bytes - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening again for each case also clears the fault set by the case before, so the second
        // one fails through its capacity alone: 9215 bytes for a frame of 9216.
        Open(OneCamera("resolutions = 64X48\n"), c.capacity);
        if (c.decodeFault) QuillonSim_SetFault(c.decodeFault, 5, 0, -1);
        const uint64_t before = m_Signal.Count();
        m_Device.ToggleCapture();
        // Waits for decodes and not for frames, as no signal is expected. By the third decode,
        // ShowThread has been through the conversion step of earlier frames.
        EXPECT_TRUE(WaitUntil([] { return QuillonSim_DecodeCalls() >= 3; }));
        m_Device.ToggleCapture();
        EXPECT_EQ(before, m_Signal.Count());
        EXPECT_TRUE(Untouched(Output(), 0));
    }
}

// The frame is converted into the first output it fits and copied into every other one
// it fits; an output too small for it, before or after that one, is left alone and its
// signal hears of nothing.
TEST_F(AcquisitionTest, EachOutputGetsOnlyTheFramesThatFitIt) {
    const std::size_t bytes = 64 * 48 * 3;
    Open(OneCamera("resolutions = 64X48\n"), bytes - 1);  // this fixture's output comes first
    std::vector<unsigned char> fits(2 * bytes, kUntouched), after(bytes - 1, kUntouched);
    FrameSignal fitsSignal, afterSignal;
    // These two serve only as distinct addresses that name the owners; their values are never
    // used.
    int fitsOwner = 0, afterOwner = 0;
    SetOutput(&fitsOwner, fits.data(), int(fits.size()), &fitsSignal);
    SetOutput(&afterOwner, after.data(), int(after.size()), &afterSignal);
    m_Device.Attend(&fitsOwner, 1);
    m_Device.Attend(&afterOwner, 1);
    m_Device.ToggleCapture();
    // EXPECT and not ASSERT, because leaving the test here would skip the two calls that withdraw
    // the outputs, and the device would keep pointers to local buffers that are gone.
    EXPECT_TRUE(WaitUntil([&] { return fitsSignal.Count() >= 2; }));
    m_Device.ToggleCapture();
    SetOutput(&fitsOwner, nullptr, 0, nullptr);
    SetOutput(&afterOwner, nullptr, 0, nullptr);

    EXPECT_LE(0, QuillonSim_FrameCounterAt(fits.data(), 64, 48, 0, 0));
    EXPECT_TRUE(Untouched(fits, bytes));
    EXPECT_EQ(0u, m_Signal.Count());
    EXPECT_TRUE(Untouched(Output(), 0));
    EXPECT_EQ(0u, afterSignal.Count());
    EXPECT_TRUE(Untouched(after, 0));
}

TEST_F(AcquisitionTest, ALostCameraEndsBothThreadsAndReleasesOnce) {
    Open(OneCamera("resolutions = 64X48\n"), 2 * 64 * 48 * 3);
    DebugCapture debug;
    m_Device.ToggleCapture();
    ASSERT_TRUE(WaitFrames(1));
    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        // A thousand frames ahead is out of reach, so no ordinary frame can end this wait; it has
        // to be the loss of the camera.
        m_Signal.WaitNewer(m_Signal.Count() + 1000, 20000);
        woken = true;
    });
    QuillonSim_RemoveCamera(0);
    EXPECT_TRUE(WaitUntil([&] { return woken.load(); }));
    waiter.join();
    ASSERT_TRUE(WaitUntil([&] { return m_Probe.Releases() == 1; }));
    EXPECT_FALSE(m_Device.Acquiring());
    EXPECT_TRUE(m_Probe.ShowEnded().Wait(5000));
    // A loss ends differently from a stop: ShowThread reports its end as usual, but GrabEnded
    // stays unset and GrabThread writes no end message. Code that waits for GrabEnded after a loss
    // would wait in vain.
    EXPECT_FALSE(m_Probe.GrabEnded().Wait(0));
    EXPECT_EQ(1, debug.Count("showThread-end"));
    EXPECT_EQ(0, debug.Count("GrabThread-end"));
    {
        platform::AutoLock hold(m_Probe.RawLock());
        EXPECT_TRUE(m_Probe.RawReady().empty());
    }
    EXPECT_EQ(-3, m_Device.CalcFlatfield());
    // Leaves time for a second release by the other thread, which would raise the count to 2.
    platform::SleepMs(50);
    EXPECT_EQ(1, m_Probe.Releases());
}

TEST_F(AcquisitionTest, AResolutionChangeWhileAcquiringRestartsAtTheNewSize) {
    // The output is large enough for the second resolution from the start, so frames fit before
    // and after the change without registering it again.
    Open(OneCamera("resolutions = 32X24, 64X48\n"), 64 * 48 * 3);
    m_Device.ToggleCapture();
    ASSERT_TRUE(WaitFrames(1));
    const int smallSize = m_Probe.RecvSize();
    EXPECT_EQ(1, m_Device.SetResolution(1));
    // SetResolution stops and restarts capture by itself; the raw buffers and the decoded image
    // must then have the new size, or a larger frame would not fit them.
    EXPECT_TRUE(m_Device.Acquiring());
    const int largeSize = m_Device.RecvMemSize();
    EXPECT_LT(smallSize, largeSize);
    EXPECT_EQ(largeSize, m_Probe.RecvSize());
    {
        platform::AutoLock hold(m_Probe.RawLock());
        EXPECT_EQ(std::size_t(largeSize), m_Probe.RawGrab().size());
    }
    {
        platform::AutoLock hold(m_Probe.OutputLock());
        EXPECT_EQ(std::size_t(largeSize) * 3, m_Probe.Image().size());
    }
    const uint64_t seen = m_Signal.Count();
    ASSERT_TRUE(WaitFrames(seen + 2));
    m_Device.ToggleCapture();
    EXPECT_LE(0, QuillonSim_FrameCounterAt(Output().data(), 64, 48, 0, 0));
    // Every frame call asked for a whole frame of the resolution it ran under.
    for (const std::string& call : CallsTo("GetRawData"))
        EXPECT_TRUE(call == "GetRawData " + std::to_string(smallSize) || call == "GetRawData " + std::to_string(largeSize))
            << call;
    // Capture stopped twice, inside SetResolution and at the end, yet the configuration is saved
    // once.
    EXPECT_EQ(1u, CallsTo("SaveConfiguration").size());
}

// A library that keeps answering "no frame yet" at once: the thread pauses between tries.
TEST_F(AcquisitionTest, FrameCallsThatFindNoFrameBackOff) {
    Open(OneCamera("resolutions = 64X48\n"), 2 * 64 * 48 * 3);
    QuillonSim_SetFault("GetRawData", 1, 0, -1);
    // Taken before the start, and read again after the stop, so the elapsed time covers every call
    // and the limit below cannot be too tight.
    const uint32_t start = platform::TickCount();
    m_Device.ToggleCapture();
    platform::SleepMs(300);
    m_Device.ToggleCapture();
    const uint32_t elapsed = platform::TickCount() - start;
    // At most three tries at once, then pauses of 1, 2, ... 10 ms.
    EXPECT_GE(3u + 10u + elapsed / 10u + 2u, CallsTo("GetRawData").size());
    EXPECT_LT(3u, CallsTo("GetRawData").size());
}

}  // namespace

// The legacy engine's contract with the shared filter code, over the simulated camera.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DeviceProbe.h"
#include "TestSupport.h"
#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"
#include "filter/engine/CameraConfig.h"
#include "platform/Clock.h"
#include "quillon/quillon_sim.h"
#include "support/FrameReader.h"

using support::FrameReader;

namespace {

// Runs CCamera, the engine, together with the process-wide CameraDevice over the simulated
// library. Each test builds a world from a camera description, makes an engine in it and usually
// calls Init, then Play, GetImage and Stop. Init registers the engine's frame buffer and ready
// signal with the adapter under the engine's address, and acquired frames reach GetImage through
// them. Because the adapter outlives each engine, tests check its state as well as the engine's,
// and the fixture resets what would carry over. Later tests cover formats, stored configuration,
// the "SetRes" setting and, on Windows, the device watch window.
std::string OneCamera(const std::string& name, const std::string& resolutions = "640X480, 320X240",
                      int resolution = 0) {
    return "cameras = 1\n[camera]\nname = " + name + "\nresolutions = " + resolutions +
           "\nresolution = " + std::to_string(resolution) + "\n";
}

const char* const kNoCamera = "cameras = 0\n";
const std::string kSmall = OneCamera("Fleetscan.01", "64X32, 48X16");
const std::string kFive = OneCamera("Fleetscan.05", "2592X1944, 1920X1080, 1280X720, 640X480, 320X240", 3);
// Its library lists two entries; the adapter adds the enlarged mode as index 2.
const std::string kBig = OneCamera("VividarII.200.7", "2048X1536, 1024X768");
constexpr int kBigWidth = 3264;
constexpr int kBigHeight = 1836;
constexpr int kBigFrameBytes = kBigWidth * kBigHeight * 3;

class EngineTest : public ::testing::Test {
protected:
    void Make(const std::string& description) {
        ResetWorld(description.c_str());
        CameraDeviceProbe(Device()).LeaveEnlargedMode();  // the adapter lives on from test to test
        m_Camera = std::make_unique<CCamera>();
        QuillonSim_ClearCallLog();
    }
    void TearDown() override {
        m_Camera.reset();
        QuillonSim_HoldDecode(0);
    }
    static CameraDevice& Device() { return CameraDevice::Instance(); }
    static bool Running() { return Device().Acquiring(); }

    // The frame counter the picture of a copied frame carries.
    static int CounterOf(const std::vector<unsigned char>& frame, int width, int height) {
        // The simulator draws a counter into its pictures, which lets a test tell one frame from
        // the next. The tests take a negative answer to mean that no counter could be read at this
        // size.
        return QuillonSim_FrameCounterAt(frame.data(), width, height, 0, 0);
    }

    std::unique_ptr<CCamera> m_Camera;
};

// ---- Frame buffer, FrameBytes and CopyFrame ----

TEST_F(EngineTest, InitSizesAZeroFilledBufferForTheAdapterAndKeepsItOnASecondInit) {
    Make(kSmall);
    ASSERT_EQ(1, m_Camera->Init(0));
    const unsigned char* frame = m_Camera->m_Frame.get();
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(64 * 32 * 3, m_Camera->FrameBytes());
    EXPECT_EQ(std::size_t(2) * 64 * 32 * 3, m_Camera->m_FrameCapacity);
    for (std::size_t i = 0; i < m_Camera->m_FrameCapacity; ++i) ASSERT_EQ(0, frame[i]) << i;
    const CameraDevice::FrameOutput output = Device().OutputOf(m_Camera.get());
    EXPECT_EQ(frame, output.buffer);
    EXPECT_EQ(std::size_t(2) * 64 * 32 * 3, output.capacity);
    EXPECT_EQ(&m_Camera->m_FrameReady, output.signal);

    EXPECT_EQ(1, m_Camera->Init(0));
    EXPECT_EQ(frame, m_Camera->m_Frame.get());
    EXPECT_EQ(frame, Device().OutputOf(m_Camera.get()).buffer);
    EXPECT_EQ(1u, Device().OutputCount());
    EXPECT_STREQ("Fleetscan.01", Device().Name());
}

TEST_F(EngineTest, EnlargedModeGetsItsOwnCapacity) {
    Make(kBig);
    Device().SetResolution(2);
    ASSERT_EQ(1, m_Camera->Init(0));
    EXPECT_EQ(kBigFrameBytes, m_Camera->FrameBytes());
    // The enlarged frame's header agrees.
    BITMAPINFOHEADER header = {};
    ASSERT_EQ(1, m_Camera->GetImageInfo(&header));
    EXPECT_EQ(uint32_t(kBigFrameBytes), header.biSizeImage);
    EXPECT_EQ(std::size_t(kBigFrameBytes), m_Camera->m_FrameCapacity);
    EXPECT_EQ(std::size_t(kBigFrameBytes), Device().OutputOf(m_Camera.get()).capacity);
    EXPECT_EQ(kBigWidth, m_Camera->m_Width);
    EXPECT_EQ(kBigHeight, m_Camera->m_Height);
}

TEST_F(EngineTest, InitWithoutACameraFailsWithAnEmptyName) {
    Make(kNoCamera);
    Device().SetName("stale");
    EXPECT_EQ(0, m_Camera->Init(0));
    EXPECT_STREQ("", Device().Name());
    EXPECT_EQ(0, m_Camera->m_Inited);
}

// While the camera delivers nothing, the frame's size must still come at once.
TEST_F(EngineTest, FrameBytesAnswersWithoutWaiting) {
    Make(kSmall);
    ASSERT_EQ(1, m_Camera->Init(0));
    QuillonSim_HoldDecode(1);
    ASSERT_EQ(1, m_Camera->Play());
    ASSERT_TRUE(Running());
    auto answer = std::async(std::launch::async, [this] { return m_Camera->FrameBytes(); });
    const std::future_status status = answer.wait_for(std::chrono::seconds(5));
    QuillonSim_HoldDecode(0);  // a call that waits gets its frame now
    EXPECT_EQ(std::future_status::ready, status);
    EXPECT_EQ(64 * 32 * 3, answer.get());
    m_Camera->Stop();
}

TEST_F(EngineTest, CopyFrameCopiesNoMoreThanTheCapacityAndTheFrame) {
    Make(kSmall);
    ASSERT_EQ(1, m_Camera->Init(0));
    const int frameBytes = 64 * 32 * 3;
    std::memset(m_Camera->m_Frame.get(), 0x11, m_Camera->m_FrameCapacity);
    for (int capacity : {0, -5, 10, frameBytes, 3 * frameBytes}) {
        SCOPED_TRACE(capacity);
        std::vector<unsigned char> destination(std::size_t(3 * frameBytes + 16), 0xEE);
        EXPECT_EQ(0u, m_Camera->CopyFrame(destination.data(), capacity));  // no frame has come
        const std::size_t copied = std::size_t(std::max(0, std::min(capacity, frameBytes)));
        for (std::size_t i = 0; i < destination.size(); ++i)
            ASSERT_EQ(i < copied ? 0x11 : 0xEE, destination[i]) << "byte " << i;
    }
}

// The build's two debugger texts, once per frame a pin copies: the empty frame of an
// engine not streaming, then each frame the camera delivers, however many copies of it
// the two pins take. A copy without a destination (a new streaming period asking for
// the frame number) writes nothing.
TEST_F(EngineTest, CopyFrameWritesItsTwoTextsOncePerFrameNumberAndNothingElse) {
    const std::string over = "\n------------ Over --------------\n";
    const std::string crosses = "\nXXXXXXXXXXXXXXXXX Over XXXXXXXXXXXX\n";
    Make(kSmall);
    QuillonSim_SetFrameRate(10);
    DebugCapture debug;
    ASSERT_EQ(1, m_Camera->Init(0));
    std::vector<unsigned char> frame(64 * 32 * 3);
    EXPECT_EQ(0u, m_Camera->CopyFrame(nullptr, 0));
    EXPECT_EQ(0, debug.Count(over));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0u, m_Camera->CopyFrame(frame.data(), int(frame.size())));
    EXPECT_EQ(1, debug.Count(over));
    EXPECT_EQ(1, debug.Count(crosses));

    // Two pins each take every frame, one of them copying each twice.
    ASSERT_EQ(1, m_Camera->Play());
    auto read = [this](int copiesEach) {
        std::vector<unsigned char> own(64 * 32 * 3);
        FrameReader reader(*m_Camera);
        reader.FromNow();
        std::vector<uint64_t> numbers;
        for (int i = 0; i < 6; ++i) {
            numbers.push_back(reader.Next(own.data(), int(own.size())));
            for (int again = 1; again < copiesEach; ++again)
                numbers.push_back(m_Camera->CopyFrame(own.data(), int(own.size())));
        }
        return numbers;
    };
    auto first = std::async(std::launch::async, read, 1);
    auto second = std::async(std::launch::async, read, 2);
    const std::vector<uint64_t> numbers[] = {first.get(), second.get()};
    m_Camera->Stop();
    m_Camera->UnInit();
    std::set<uint64_t> copied = {0};
    for (const std::vector<uint64_t>& reader : numbers) copied.insert(reader.begin(), reader.end());
    ASSERT_GE(copied.size(), 7u);
    EXPECT_EQ(int(copied.size()), debug.Count(over));
    EXPECT_EQ(debug.Count(over), debug.Count(crosses));
    // In pairs, the first text first.
    const std::vector<std::string> texts = debug.Texts();
    std::string previous = crosses;
    for (const std::string& text : texts) {
        if (text != over && text != crosses) continue;
        EXPECT_NE(previous, text);
        previous = text;
    }
    for (const char* text : {"CCamera::Init", "CCamera::CopyFrame", "CCamera::UnInit"})
        EXPECT_EQ(0, debug.Count(text)) << text;
}

// A 10 frames-per-second camera sets the pace: ten frames take at least nine gaps.
TEST_F(EngineTest, FramesComeAtTheCameraRate) {
    Make(kSmall);
    QuillonSim_SetFrameRate(10);
    ASSERT_EQ(1, m_Camera->Init(0));
    ASSERT_EQ(1, m_Camera->Play());
    std::vector<unsigned char> frame(64 * 32 * 3);
    FrameReader reader(*m_Camera);
    reader.Next(frame.data(), int(frame.size()));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) reader.Next(frame.data(), int(frame.size()));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(800));
    m_Camera->Stop();
}

// A host that takes fewer frames than the camera makes: the frames that come while no pin
// of the engine waits are decoded but not converted into its buffer, and the next wait
// finds the newest of them at once, numbered as if each had been converted.
TEST_F(EngineTest, FramesNobodyWaitsForAreNotConvertedAndTheNextWaitGetsTheNewest) {
    Make(kSmall);
    QuillonSim_SetFrameRate(20);
    ASSERT_EQ(1, m_Camera->Init(0));
    ASSERT_EQ(1, m_Camera->Play());
    std::vector<unsigned char> frame(64 * 32 * 3);
    const std::atomic<bool> notCancelled{false};
    ASSERT_GT(m_Camera->WaitNewerFrame(m_Camera->CopyFrame(nullptr, 0), 5000, notCancelled), 0u);
    // The copy's own number: a frame may come between the end of the wait and the copy.
    const uint64_t first = m_Camera->CopyFrame(frame.data(), int(frame.size()));
    ASSERT_GT(first, 0u);
    const int firstCounter = CounterOf(frame, 64, 32);
    ASSERT_GE(firstCounter, 0);

    const uint64_t writes = Device().OutputWrites();
    const int decodes = QuillonSim_DecodeCalls();
    ASSERT_TRUE(WaitUntil([&] { return QuillonSim_DecodeCalls() >= decodes + 4; }));
    EXPECT_EQ(writes, Device().OutputWrites()) << "frames nobody waited for were converted";

    // No frame comes during the wait: the one it gets is there before it begins.
    QuillonSim_HoldDecode(1);
    // Released before the engine goes, also when the test fails: its stop joins the decoder.
    struct Release {
        ~Release() { QuillonSim_HoldDecode(0); }
    } release;
    const int held = QuillonSim_DecodeCalls();
    ASSERT_TRUE(WaitUntil([&] { return QuillonSim_DecodeCalls() > held; }));
    const uint64_t newest = m_Camera->WaitNewerFrame(first, 2000, notCancelled);
    ASSERT_GT(newest, first) << "the wait did not find the frame that came before it";
    ASSERT_EQ(newest, m_Camera->CopyFrame(frame.data(), int(frame.size())));
    const int newestCounter = CounterOf(frame, 64, 32);
    EXPECT_GE(newestCounter, firstCounter + 4) << "the wait got an older frame than the newest";
    // Every frame decoded meanwhile (four at least) has its number; the camera may have made
    // more than were decoded (a raw frame the decoder was too late for is replaced).
    EXPECT_GE(newest - first, 4u) << "the frames nobody waited for were not numbered";
    EXPECT_LE(newest - first, uint64_t(newestCounter - firstCounter)) << "more numbers than frames made";
    EXPECT_EQ(writes + 1, Device().OutputWrites()) << "one conversion for the frames that came meanwhile";
    QuillonSim_HoldDecode(0);
    m_Camera->Stop();
}

// Both pins wait on one engine. One of them is late once (a host busy with a sample):
// it still gets the frame it was late for, and neither sees a frame twice.
TEST_F(EngineTest, TwoReadersEachGetEveryFrame) {
    Make(kSmall);
    QuillonSim_SetFrameRate(10);
    ASSERT_EQ(1, m_Camera->Init(0));
    ASSERT_EQ(1, m_Camera->Play());
    auto read = [this](bool lateOnce) {
        std::vector<int> counters;
        std::vector<unsigned char> frame(64 * 32 * 3);
        FrameReader reader(*m_Camera);
        for (int i = 0; i < 8; ++i) {
            reader.Next(frame.data(), int(frame.size()));
            counters.push_back(CounterOf(frame, 64, 32));
            if (lateOnce && i == 1) platform::SleepMs(150);
        }
        return counters;
    };
    auto first = std::async(std::launch::async, read, false);
    auto second = std::async(std::launch::async, read, true);
    const std::vector<int> counters[] = {first.get(), second.get()};
    m_Camera->Stop();
    for (const std::vector<int>& reader : counters) {
        for (std::size_t i = 0; i < reader.size(); ++i) {
            ASSERT_GE(reader[i], 0) << i;
            if (i > 0) {
                EXPECT_EQ(reader[i - 1] + 1, reader[i]) << "frame " << i;
            }
        }
    }
}

TEST_F(EngineTest, AWaitingReaderCopiesTheLastFrameWhenTheCameraGoes) {
    Make(kSmall);
    QuillonSim_SetFrameRate(2);
    ASSERT_EQ(1, m_Camera->Init(0));
    ASSERT_EQ(1, m_Camera->Play());
    std::vector<unsigned char> last(64 * 32 * 3);
    FrameReader reader(*m_Camera);
    reader.Next(last.data(), int(last.size()));
    ASSERT_GE(CounterOf(last, 64, 32), 0);

    std::vector<unsigned char> frame(last.size(), 0xEE);
    auto waiting = std::async(std::launch::async, [&] { return reader.Next(frame.data(), int(frame.size())); });
    platform::SleepMs(50);
    QuillonSim_RemoveCamera(0);
    ASSERT_EQ(std::future_status::ready, waiting.wait_for(std::chrono::seconds(3)));
    EXPECT_GE(waiting.get(), 1u);
    EXPECT_TRUE(WaitUntil([] { return !Running(); }));
    EXPECT_EQ(0, std::memcmp(frame.data(), m_Camera->m_Frame.get(), frame.size()));
    EXPECT_GE(CounterOf(frame, 64, 32), CounterOf(last, 64, 32));

    // Acquisition has ended: no further wait lasts.
    auto after = std::async(std::launch::async, [&] { return reader.Next(frame.data(), int(frame.size())); });
    EXPECT_EQ(std::future_status::ready, after.wait_for(std::chrono::seconds(3)));
    m_Camera->Stop();
}

// A host changing the format while streaming: acquisition goes on at the new size.
TEST_F(EngineTest, AResolutionChangeWhileStreamingKeepsFramesComing) {
    Make(kSmall);
    QuillonSim_SetFrameRate(30);
    ASSERT_EQ(1, m_Camera->Init(0));
    ASSERT_EQ(1, m_Camera->Play());
    std::vector<unsigned char> frame(64 * 32 * 3);
    FrameReader reader(*m_Camera);
    reader.Next(frame.data(), int(frame.size()));
    ASSERT_GE(CounterOf(frame, 64, 32), 0);

    CameraConfig request = m_Camera->Confg;
    request.m_Format.m_Resolution = 1;
    EXPECT_EQ(1, m_Camera->SetConfig(&request));
    EXPECT_TRUE(Running());
    EXPECT_EQ(48 * 16 * 3, m_Camera->FrameBytes());
    EXPECT_EQ(std::size_t(2) * 48 * 16 * 3, m_Camera->m_FrameCapacity);
    EXPECT_EQ(m_Camera->m_Frame.get(), Device().OutputOf(m_Camera.get()).buffer);
    BITMAPINFOHEADER header = {};
    ASSERT_EQ(1, m_Camera->GetImageInfo(&header));
    EXPECT_EQ(48, header.biWidth);
    EXPECT_EQ(16, header.biHeight);

    std::vector<unsigned char> small(48 * 16 * 3);
    int previous = -1;
    for (int i = 0; i < 3; ++i) {
        reader.Next(small.data(), int(small.size()));
        const int counter = CounterOf(small, 48, 16);
        ASSERT_GE(counter, 0) << i;
        EXPECT_GT(counter, previous) << i;
        previous = counter;
    }
    m_Camera->Stop();
}

// Another filter's engine in the process keeps using the adapter after this one goes.
TEST_F(EngineTest, AnEngineThatGoesTakesItsBufferAndSignalFromTheAdapter) {
    Make(kSmall);
    ASSERT_EQ(1, m_Camera->Init(0));
    auto other = std::make_unique<CCamera>();
    ASSERT_EQ(1, other->Init(0));
    // The address is kept only as a key, to ask the adapter about this owner after the engine is
    // gone; it is never dereferenced.
    const void* otherOwner = other.get();
    ASSERT_EQ(other->m_Frame.get(), Device().OutputOf(otherOwner).buffer);
    ASSERT_EQ(2u, Device().OutputCount());
    other.reset();
    EXPECT_EQ(nullptr, Device().OutputOf(otherOwner).buffer);
    EXPECT_EQ(m_Camera->m_Frame.get(), Device().OutputOf(m_Camera.get()).buffer);
    // UnInit removes the registration just as destruction does, and a later Init of the same
    // engine registers again.
    m_Camera->UnInit();
    EXPECT_EQ(0u, Device().OutputCount());
    ASSERT_EQ(1, m_Camera->Init(0));
    EXPECT_EQ(m_Camera->m_Frame.get(), Device().OutputOf(m_Camera.get()).buffer);
}

// ---- Play and Stop ----

TEST_F(EngineTest, PlayStartsAndStopStopsAcquisitionOnce) {
    Make(kSmall);
    ASSERT_EQ(1, m_Camera->Init(0));
    // Stop before any Play must not toggle acquisition, which would start it. RecvMemSize serves
    // as the mark of a start, so its empty log shows that none happened.
    EXPECT_EQ(1, m_Camera->Stop());
    EXPECT_FALSE(Running());
    EXPECT_TRUE(CallsTo("RecvMemSize").empty());

    EXPECT_EQ(1, m_Camera->Play());
    EXPECT_EQ(1, m_Camera->Play());
    EXPECT_TRUE(Running());
    EXPECT_EQ(1u, CallsTo("RecvMemSize").size());
    EXPECT_EQ(8.0, QuillonSim_ReadSetting("RawDepth"));
    // No team saved: one white balance over the newest raw frame.
    EXPECT_EQ(1u, CallsTo("CalcWhiteBalance").size());

    EXPECT_EQ(1, m_Camera->Stop());
    EXPECT_EQ(1, m_Camera->Stop());
    EXPECT_FALSE(Running());
    EXPECT_EQ(1u, CallsTo("SaveConfiguration").size());
    // Still one start after two Plays and two Stops, and the configuration was saved once: the
    // repeated calls change nothing.
    EXPECT_EQ(1u, CallsTo("RecvMemSize").size());
}

TEST_F(EngineTest, StopAfterTheCameraWentStartsNothing) {
    Make(kSmall);
    ASSERT_EQ(1, m_Camera->Init(0));
    ASSERT_EQ(1, m_Camera->Play());
    QuillonSim_RemoveCamera(0);
    // The loss ends acquisition by itself. Waiting for that before clearing the log means that any
    // call seen later was caused by Stop.
    ASSERT_TRUE(WaitUntil([] { return !Running(); }));
    QuillonSim_ClearCallLog();
    EXPECT_EQ(1, m_Camera->Stop());
    EXPECT_EQ(0, m_Camera->m_Playing);
    // A start made by mistake would run in the background, so it gets a moment to show before the
    // checks.
    platform::SleepMs(50);
    EXPECT_FALSE(Running());
    EXPECT_TRUE(CallsTo("RecvMemSize").empty());
    EXPECT_TRUE(CallsTo("GetRawData").empty());
}

// ---- Formats ----

TEST_F(EngineTest, ImageInfosStopAtTheCapacity) {
    struct Case {
        const std::string* description;
        int capacity;
        int written;
    };
    // The count goes in as the room available and comes out as the headers written: five
    // resolutions with room for three give 3, with room for ten give 5. The last case lists two in
    // the library plus the enlarged one.
    const Case cases[] = {{&kFive, 3, 3}, {&kFive, 0, 0}, {&kFive, 10, 5}, {&kBig, 5, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.description + " capacity " + std::to_string(c.capacity));
        Make(*c.description);
        std::vector<BITMAPINFOHEADER> headers(12);
        // The fill makes a write past the end visible: the header after the last one written must
        // still read 0x7F7F7F7F.
        std::memset(headers.data(), 0x7F, headers.size() * sizeof(BITMAPINFOHEADER));
        int count = c.capacity;
        EXPECT_EQ(1, m_Camera->GetImageInfos(headers.data(), &count));
        EXPECT_EQ(c.written, count);
        for (int i = 0; i < c.written; ++i) {
            EXPECT_EQ(40u, headers[i].biSize);
            EXPECT_EQ(Device().GetResWidth(i), headers[i].biWidth);
            EXPECT_EQ(Device().GetResHeight(i), headers[i].biHeight);
            EXPECT_EQ(1, headers[i].biPlanes);
            EXPECT_EQ(24, headers[i].biBitCount);
            EXPECT_EQ(uint32_t(BI_RGB), headers[i].biCompression);
            EXPECT_EQ(uint32_t(headers[i].biWidth * headers[i].biHeight * 3), headers[i].biSizeImage);
            EXPECT_EQ(0u, headers[i].biClrUsed);
        }
        EXPECT_EQ(0x7F7F7F7Fu, headers[std::size_t(c.written)].biSize);
        // The old engine goes before the next world is set up. Left to the assignment in Make, it
        // would be destroyed only after the reset and after its successor was made.
        m_Camera.reset();
    }
}

TEST_F(EngineTest, TheEnlargedEntryIs3264By1836) {
    Make(kBig);
    BITMAPINFOHEADER headers[3] = {};
    int count = 3;
    ASSERT_EQ(1, m_Camera->GetImageInfos(headers, &count));
    ASSERT_EQ(3, count);
    EXPECT_EQ(3264, headers[2].biWidth);
    EXPECT_EQ(1836, headers[2].biHeight);
    EXPECT_EQ(17978112u, headers[2].biSizeImage);
}

// ---- Configuration ----

TEST_F(EngineTest, GetConfigWithoutATeamAppliesTheModelsStartupValues) {
    struct Case {
        const char* name;
        int speed;
        int gain;  // -1: the camera's own
    };
    const Case cases[] = {
        {"PVM500.A1", 2, 9},        {"KELDA-N500.A1", 2, 9},   {"PVM1000.A1", 1, 15},
        {"KELDA-N1000.A1", 1, 15},  {"PVM131.A1", 1, 7},       {"KELDA-N120.A1", 1, 7},
        {"KELDA-N130.A1", 1, 7},    {"PVM300.A1", 1, 7},       {"Fleetscan.A1", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(OneCamera(c.name, "640X480, 320X240", 1));
        ASSERT_EQ(1, m_Camera->Init(0));
        // Both settings are moved away from the expected start-up values, so finding them at 1 or
        // 2 afterwards proves GetConfig wrote them to the camera.
        Device().SetAutoExposure(0);
        Device().SetPixelclock(0);
        // Models without a gain of their own in the table must keep the camera's, so it is read
        // before GetConfig runs.
        const int ownGain = Device().GetAnaloggain();
        CameraConfig record;
        // An index the camera does not have; GetConfig must replace it with the current one, 1.
        record.m_Format.m_Resolution = 7;
        EXPECT_EQ(1, m_Camera->GetConfig(&record));
        const int gain = c.gain < 0 ? ownGain : c.gain;
        EXPECT_EQ(1, record.m_Format.m_Resolution);  // the camera's, string 4 being "0"
        EXPECT_EQ(c.speed, record.m_Speed);
        EXPECT_EQ(double(c.speed), QuillonSim_ReadSetting("Pixelclock"));
        EXPECT_EQ(1, record.m_AutoExposure);
        EXPECT_EQ(1.0, QuillonSim_ReadSetting("AutoExposure"));
        EXPECT_EQ(gain, record.m_Gain);
        EXPECT_EQ(double(gain), QuillonSim_ReadSetting("Analoggain"));
        EXPECT_EQ(50, record.m_Exposure);
        EXPECT_EQ(-1, record.m_Team);
        EXPECT_EQ(0, record.m_Format.m_Reserved2);
        EXPECT_EQ(QuillonSim_ReadSetting("Gamma"), double(record.m_Gamma));
        EXPECT_EQ(QuillonSim_ReadSetting("ChannelGainB"), double(record.m_BGain));
        EXPECT_EQ(QuillonSim_ReadSetting("ChannelGainR"), double(record.m_RGain));
        EXPECT_EQ(record.m_Gain, m_Camera->Confg.m_Gain);
        m_Camera.reset();
    }
}

// Settings changed between two reads (a page, another host) do not survive the next
// read while no team is saved.
TEST_F(EngineTest, EveryGetConfigWithoutATeamAppliesTheStartupValuesAgain) {
    Make(OneCamera("PVM500.A1"));
    CameraConfig record;
    ASSERT_EQ(1, m_Camera->GetConfig(&record));
    // All three values differ from what the first read applied for this model (1, 9 and 2), so the
    // second read has to write each of them again.
    Device().SetAutoExposure(0);
    Device().SetAnaloggain(3);
    Device().SetPixelclock(0);
    ASSERT_EQ(1, m_Camera->GetConfig(&record));
    EXPECT_EQ(1.0, QuillonSim_ReadSetting("AutoExposure"));
    EXPECT_EQ(9.0, QuillonSim_ReadSetting("Analoggain"));
    EXPECT_EQ(2.0, QuillonSim_ReadSetting("Pixelclock"));
}

TEST_F(EngineTest, GetConfigWithASavedTeamKeepsTheEnlargedIndexFromTheFile) {
    struct Case {
        const std::string* description;
        int saved;
        int expected;
    };
    // Only the enlarged index is taken from the file. A saved 1 gives way to the camera's current
    // 0, and so does a saved 2 on a camera without the enlarged mode.
    const Case cases[] = {{&kBig, 2, 2}, {&kBig, 1, 0}, {&kSmall, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.description + " saved " + std::to_string(c.saved));
        Make(*c.description);
        ASSERT_EQ(1, Device().SaveTeam(1));
        CameraConfig saved;
        saved.m_Format.m_Resolution = c.saved;
        ASSERT_EQ(1, saved.SaveFile(nullptr));
        CameraConfig record;
        EXPECT_EQ(1, m_Camera->GetConfig(&record));
        EXPECT_EQ(c.expected, record.m_Format.m_Resolution);
        EXPECT_EQ(1, record.m_Team);
        m_Camera.reset();
    }
}

TEST_F(EngineTest, SetConfigAppliesOnlyAChangedResolution) {
    Make(kSmall);
    CameraConfig record = m_Camera->Confg;
    // A changed gain is kept in the engine's record and written to the file, yet causes no
    // SetResolution call, as the index is the same.
    record.m_Gain = 33;
    EXPECT_EQ(1, m_Camera->SetConfig(&record));
    EXPECT_TRUE(CallsTo("SetResolution").empty());
    EXPECT_EQ(33, m_Camera->Confg.m_Gain);
    CameraConfig fromFile;
    ASSERT_EQ(1, fromFile.LoadFile(nullptr));
    EXPECT_EQ(33, fromFile.m_Gain);

    record.m_Format.m_Resolution = 1;
    EXPECT_EQ(1, m_Camera->SetConfig(&record));
    EXPECT_EQ((std::vector<std::string>{"SetResolution 1"}), CallsTo("SetResolution"));
    EXPECT_EQ(1, Device().GetResolution());
}

// The user chose a resolution in an earlier process (the record file keeps it) and
// switched the "Setting" question off: the next stream starts at that resolution, and
// its own saves keep it. The camera comes up at its first entry. An index the camera
// does not list falls back to the camera's own, and the file stays a whole record.
TEST_F(EngineTest, WithoutTheQuestionAStreamStartsAtTheSavedResolutionAndKeepsIt) {
    const std::string camera = OneCamera("PVM500.A1", "2592X1944, 1280X960, 640X480", 0);
    struct Case {
        const char* name;
        bool saveFile;
        int saved;
        bool team;  // a parameter team saved for the model: GetConfig's other branch
        int expected;
        int width, height;
    };
    const Case cases[] = {
        {"the chosen 1280X960", true, 1, false, 1, 1280, 960},
        {"the chosen one, a team saved", true, 2, true, 2, 640, 480},
        {"the camera's own", true, 0, false, 0, 2592, 1944},
        {"beyond the list", true, 3, false, 0, 2592, 1944},
        {"negative", true, -1, true, 0, 2592, 1944},
        {"no file", false, 0, false, 0, 2592, 1944},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(camera.c_str());
        CameraDeviceProbe(Device()).LeaveEnlargedMode();
        WriteIni("[p]\r\nSetRes=0\r\n");
        CameraConfig saved;
        saved.m_Format.m_Resolution = c.saved;
        saved.m_Camera = 4;  // a field the engine leaves as the file gave it
        if (c.saveFile) {
            ASSERT_EQ(1, saved.SaveFile(nullptr));
        }

        m_Camera = std::make_unique<CCamera>();
        ASSERT_FALSE(m_Camera->KeptSetRes());
        if (c.team) {
            ASSERT_EQ(1, Device().SaveTeam(1));
        }
        // The pin's calls for one stream: its format query, then the streaming thread's.
        CameraConfig record;
        ASSERT_EQ(1, m_Camera->GetConfig(&record));
        EXPECT_EQ(c.expected, record.m_Format.m_Resolution);
        ASSERT_EQ(1, m_Camera->Init(0));
        ASSERT_EQ(1, m_Camera->Play());
        ASSERT_EQ(1, m_Camera->GetConfig(&record));
        std::vector<unsigned char> frame(std::size_t(c.width) * c.height * 3);
        EXPECT_EQ(int(frame.size()), m_Camera->FrameBytes());
        EXPECT_GT(FrameReader(*m_Camera).Next(frame.data(), int(frame.size())), 0u);
        BITMAPINFOHEADER header = {};
        ASSERT_EQ(1, m_Camera->GetImageInfo(&header));
        EXPECT_EQ(c.width, header.biWidth);
        EXPECT_EQ(c.height, header.biHeight);
        EXPECT_EQ(double(c.expected), QuillonSim_ReadSetting("Resolution"));
        m_Camera->Stop();
        m_Camera->UnInit();
        m_Camera.reset();

        CameraConfig after;
        ASSERT_EQ(1, after.LoadFile(nullptr));
        EXPECT_EQ(c.expected, after.m_Format.m_Resolution);
        EXPECT_EQ(c.saveFile ? 4 : 0, after.m_Camera);
        EXPECT_EQ(94u, support::ReadSavedConfiguration().size());
    }
}

// ---- "SetRes" ----

TEST_F(EngineTest, SetResIsOnWithoutASectionAndRoundTrips) {
    Make(kSmall);
    EXPECT_TRUE(m_Camera->KeptSetRes());
    EXPECT_TRUE(m_Camera->LoadSetRes());

    m_Camera->SaveSetRes(false);
    EXPECT_NE(std::string::npos, ReadIni().find("SetRes=0"));
    EXPECT_FALSE(m_Camera->LoadSetRes());
    EXPECT_TRUE(m_Camera->KeptSetRes());  // as read when the engine was made
    // A new engine reads the file when it is made and so sees the 0 that the older engine's kept
    // value does not show.
    EXPECT_FALSE(CCamera().KeptSetRes());

    m_Camera->SaveSetRes(true);
    EXPECT_TRUE(m_Camera->LoadSetRes());
    // Any value other than 0 is to count as on, here 7.
    WriteIni("[p]\nSetRes=7\n");
    EXPECT_TRUE(m_Camera->LoadSetRes());
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

#include "platform/DeviceWatch.h"
#include "platform/StringTable.h"
#include "support/WindowSearch.h"

namespace {

using support::WindowsCanBeCreated;

// The test program carries a template 107, so the hidden window really exists here.
TEST_F(EngineTest, DeviceWatchWindowComesWithInitAndEndsWithUnInit) {
    if (!WindowsCanBeCreated()) GTEST_SKIP() << "no window driver in this Wine prefix";
    // The window's template is looked up in a module, so the test program names itself first; the
    // null at the end undoes this for later tests.
    platform::UseModule(GetModuleHandleA(nullptr));
    Make(kSmall);
    ASSERT_EQ(1, m_Camera->Init(0));
    EXPECT_TRUE(WaitUntil([] { return platform::device_watch::Running(); }));
    ASSERT_EQ(1, m_Camera->Init(0));  // inited already: no second window
    EXPECT_EQ(1, m_Camera->UnInit());
    // Checked without waiting: the window must be gone by the time UnInit returns, and likewise
    // after the engine's destruction below.
    EXPECT_FALSE(platform::device_watch::Running());

    ASSERT_EQ(1, m_Camera->Init(0));
    EXPECT_TRUE(platform::device_watch::Running());
    m_Camera.reset();
    EXPECT_FALSE(platform::device_watch::Running());
    platform::UseModule(nullptr);
}

}  // namespace
#endif

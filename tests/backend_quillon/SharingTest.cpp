// Several engines in one process, as hosts make them (two graphs, a device probe while
// streaming, a program with two inputs): each owns its buffer and frame signal, and all
// of them reach the one camera through the one adapter.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "DeviceProbe.h"
#include "TestSupport.h"
#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"
#include "filter/engine/CameraConfig.h"
#include "quillon/quillon_sim.h"
#include "support/FrameReader.h"

using support::FrameReader;

namespace {

const char* const kSmall = "cameras = 1\n[camera]\nname = Fleetscan.01\nresolutions = 64X32, 48X16\nresolution = 0\n";
const char* const kFive =
    "cameras = 1\n[camera]\nname = Fleetscan.05\n"
    "resolutions = 2592X1944, 1920X1080, 1280X720, 640X480, 320X240\nresolution = 3\n";

// A bound on any one wait for a frame: a camera at the paces used here delivers one in
// well under a second.
constexpr auto kFrameWait = std::chrono::seconds(5);

class SharingTest : public ::testing::Test {
protected:
    void Start(const char* description, double framesPerSecond) {
        ResetWorld(description);
        CameraDeviceProbe(Device()).LeaveEnlargedMode();  // the adapter lives on from test to test
        QuillonSim_SetFrameRate(framesPerSecond);
    }
    // Stops both engines first, which ends every wait still running, then lets them go.
    // A reader that a fault left waiting on a signal nobody ends is woken here too.
    void TearDown() override {
        QuillonSim_HoldDecode(0);
        for (auto* camera : {&m_First, &m_Second})
            if (*camera) {
                (*camera)->Stop();
                (*camera)->UnInit();
                (*camera)->m_FrameReady.End();
            }
        m_Second.reset();
        m_First.reset();
    }
    static CameraDevice& Device() { return CameraDevice::Instance(); }
    static bool Running() { return Device().Acquiring(); }

    // Whether the reader ended within `bound`. One that did not is woken by ending both
    // engines' signals (a fault left it waiting on a signal nobody ends), so that the
    // failure is reported rather than hanging the program.
    template <typename T>
    bool Finished(std::future<T>& reader, std::chrono::seconds bound) {
        if (reader.wait_for(bound) == std::future_status::ready) return true;
        for (auto* camera : {&m_First, &m_Second})
            if (*camera) (*camera)->m_FrameReady.End();
        reader.wait();
        return false;
    }

    void Stream(std::unique_ptr<CCamera>& camera) {
        if (!camera) camera = std::make_unique<CCamera>();
        ASSERT_EQ(1, camera->Init(0));
        ASSERT_EQ(1, camera->Play());
    }

    // Whether the engine's picture moves on, read as a pin's streaming thread reads it:
    // a new reader's first copy is whatever the buffer holds, each later one waits for a
    // newer frame, and the last two must carry a picture, the second one newer.
    bool FramesMove(CCamera& camera) {
        BITMAPINFOHEADER header = {};
        camera.GetImageInfo(&header);
        auto frame = std::make_shared<std::vector<unsigned char>>(std::size_t(camera.FrameBytes()));
        std::future<int> moved = std::async(std::launch::async, [&camera, frame, header] {
            int counters[3] = {};
            FrameReader reader(camera);
            for (int& counter : counters) {
                reader.Next(frame->data(), int(frame->size()));
                counter = QuillonSim_FrameCounterAt(frame->data(), header.biWidth, header.biHeight, 0, 0);
            }
            return counters[1] >= 0 && counters[2] > counters[1] ? 1 : 0;
        });
        return Finished(moved, kFrameWait) && moved.get() == 1;
    }

    std::unique_ptr<CCamera> m_First;
    std::unique_ptr<CCamera> m_Second;
};

// A device list or a format probe makes and releases an instance while another one
// streams; the streaming one must keep getting new frames, and acquisition runs on.
TEST_F(SharingTest, ASecondEngineComesAndGoesWhileTheFirstStreams) {
    const struct {
        const char* name;
        bool streams;      // the second one plays too, or is only initialised
        bool stopsFirst;   // stopped by its pin before release, or released as it is
    } cases[] = {
        {"initialised only, released", false, false},
        {"streamed, stopped, then released", true, true},
        {"released while playing", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kSmall, 30);
        Stream(m_First);
        ASSERT_TRUE(FramesMove(*m_First));

        m_Second = std::make_unique<CCamera>();
        ASSERT_EQ(1, m_Second->Init(0));
        if (c.streams) {
            ASSERT_EQ(1, m_Second->Play());
            EXPECT_TRUE(FramesMove(*m_Second));
        }
        EXPECT_TRUE(FramesMove(*m_First));
        if (c.stopsFirst) {
            EXPECT_EQ(1, m_Second->Stop());
            EXPECT_EQ(1, m_Second->UnInit());
        }
        m_Second.reset();

        EXPECT_TRUE(Running());
        EXPECT_TRUE(FramesMove(*m_First));
        EXPECT_EQ(1u, CallsTo("RecvMemSize").size());
        EXPECT_TRUE(CallsTo("SaveConfiguration").empty());
        EXPECT_EQ(1u, Device().OutputCount());

        m_First->Stop();
        EXPECT_FALSE(Running());
        EXPECT_EQ(1u, CallsTo("SaveConfiguration").size());
        m_First.reset();
    }
}

// Both filters stream from the one camera, each pin reading on a thread of its own: every
// engine's every reader gets every frame the camera delivers, in order.
TEST_F(SharingTest, BothStreamAtOnceAndEachReaderGetsEveryFrame) {
    Start(kSmall, 10);
    Stream(m_First);
    Stream(m_Second);
    auto read = [](CCamera& camera) {
        std::vector<int> counters;
        std::vector<unsigned char> frame(64 * 32 * 3);
        FrameReader reader(camera);
        for (int i = 0; i < 8; ++i) {
            reader.Next(frame.data(), int(frame.size()));
            counters.push_back(QuillonSim_FrameCounterAt(frame.data(), 64, 32, 0, 0));
        }
        return counters;
    };
    std::future<std::vector<int>> readers[] = {
        std::async(std::launch::async, read, std::ref(*m_First)),
        std::async(std::launch::async, read, std::ref(*m_First)),
        std::async(std::launch::async, read, std::ref(*m_Second)),
        std::async(std::launch::async, read, std::ref(*m_Second)),
    };
    bool finished = true;
    for (auto& reader : readers) finished = Finished(reader, std::chrono::seconds(20)) && finished;
    ASSERT_TRUE(finished);
    for (std::size_t r = 0; r < std::size(readers); ++r) {
        SCOPED_TRACE("reader " + std::to_string(r));
        const std::vector<int> counters = readers[r].get();
        for (std::size_t i = 0; i < counters.size(); ++i) {
            ASSERT_GE(counters[i], 0) << i;
            if (i > 0) {
                EXPECT_EQ(counters[i - 1] + 1, counters[i]) << "frame " << i;
            }
        }
    }
    EXPECT_EQ(1u, CallsTo("RecvMemSize").size());
}

// Whichever engine stops first leaves acquisition to the other; the last one ends it, and
// a Play after that starts it afresh.
TEST_F(SharingTest, AcquisitionStopsWithTheLastPlayer) {
    for (bool firstStopsFirst : {true, false}) {
        SCOPED_TRACE(firstStopsFirst ? "first engine stops first" : "second engine stops first");
        Start(kSmall, 30);
        Stream(m_First);
        Stream(m_Second);
        CCamera& early = firstStopsFirst ? *m_First : *m_Second;
        CCamera& late = firstStopsFirst ? *m_Second : *m_First;
        EXPECT_EQ(1u, CallsTo("RecvMemSize").size());
        EXPECT_EQ(2, Device().Players());

        EXPECT_EQ(1, early.Stop());
        EXPECT_EQ(1, early.Stop());
        EXPECT_TRUE(Running());
        EXPECT_TRUE(CallsTo("SaveConfiguration").empty());
        EXPECT_TRUE(FramesMove(late));

        EXPECT_EQ(1, late.Stop());
        EXPECT_FALSE(Running());
        EXPECT_EQ(1u, CallsTo("SaveConfiguration").size());
        EXPECT_EQ(0, Device().Players());

        EXPECT_EQ(1, early.Play());
        EXPECT_TRUE(Running());
        EXPECT_EQ(2u, CallsTo("RecvMemSize").size());
        EXPECT_TRUE(FramesMove(early));
        early.Stop();
        EXPECT_FALSE(Running());
        m_Second.reset();
        m_First.reset();
    }
}

// While one engine streams, the camera keeps that stream's resolution: another filter's
// request goes to the file only, its engine adopts the running size, and once no other
// stream runs the same request is applied.
TEST_F(SharingTest, ARunningStreamKeepsItsResolution) {
    Start(kFive, 30);  // 640x480 (index 3) current
    Stream(m_First);
    ASSERT_TRUE(FramesMove(*m_First));

    // A filter created meanwhile streams at the running size.
    m_Second = std::make_unique<CCamera>();
    ASSERT_EQ(1, m_Second->Init(0));
    EXPECT_EQ(640, m_Second->m_Width);
    EXPECT_EQ(480, m_Second->m_Height);
    EXPECT_EQ(640 * 480 * 3, m_Second->FrameBytes());
    EXPECT_EQ(3, m_Second->Confg.m_Format.m_Resolution);

    CameraConfig request = m_Second->Confg;
    request.m_Format.m_Resolution = 4;
    QuillonSim_ClearCallLog();
    EXPECT_EQ(1, m_Second->SetConfig(&request));
    EXPECT_TRUE(CallsTo("SetResolution").empty());
    EXPECT_EQ(3, Device().GetResolution());
    EXPECT_EQ(3, m_Second->Confg.m_Format.m_Resolution);
    CameraConfig onFile;
    ASSERT_TRUE(onFile.LoadFile(nullptr));
    EXPECT_EQ(4, onFile.m_Format.m_Resolution);
    // Nor does a caller of the adapter's own move it (the "Setting" dialog of a probe).
    EXPECT_EQ(0, Device().SetResolution(1));
    EXPECT_TRUE(CallsTo("SetResolution").empty());

    EXPECT_EQ(640, m_Second->m_Width);
    ASSERT_EQ(1, m_Second->Play());
    EXPECT_TRUE(FramesMove(*m_Second));
    EXPECT_TRUE(FramesMove(*m_First));

    // With both playing, neither one's own request moves the camera.
    CameraConfig firstRequest = m_First->Confg;
    firstRequest.m_Format.m_Resolution = 2;
    EXPECT_EQ(1, m_First->SetConfig(&firstRequest));
    EXPECT_EQ(3, Device().GetResolution());
    EXPECT_EQ(640, m_First->m_Width);
    EXPECT_TRUE(FramesMove(*m_First));

    // The first stream ends: the second filter's stream is its own now.
    m_First->Stop();
    EXPECT_EQ(1, m_Second->SetConfig(&request));
    EXPECT_EQ(4, Device().GetResolution());
    EXPECT_EQ(4, m_Second->Confg.m_Format.m_Resolution);
    EXPECT_EQ(320, m_Second->m_Width);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(FramesMove(*m_Second));
}

// An engine initialised while another one alone changed the camera's size picks the new
// size up when it plays.
TEST_F(SharingTest, AnEngineThatPlaysLaterStreamsAtTheSizeAnotherOneSet) {
    Start(kFive, 30);  // 640x480 (index 3) current
    m_First = std::make_unique<CCamera>();
    ASSERT_EQ(1, m_First->Init(0));
    Stream(m_Second);
    CameraConfig request = m_Second->Confg;
    request.m_Format.m_Resolution = 4;
    EXPECT_EQ(1, m_Second->SetConfig(&request));
    ASSERT_EQ(4, Device().GetResolution());
    EXPECT_EQ(640, m_First->m_Width);

    ASSERT_EQ(1, m_First->Play());
    EXPECT_EQ(320, m_First->m_Width);
    EXPECT_EQ(240, m_First->m_Height);
    EXPECT_EQ(320 * 240 * 3, m_First->FrameBytes());
    EXPECT_TRUE(FramesMove(*m_First));
}

// A lost camera ends the waits of every engine's readers; their Stops start nothing. The
// decode is held, so no frame comes and both readers wait until the camera goes.
TEST_F(SharingTest, ALostCameraWakesEveryEnginesReaders) {
    Start(kSmall, 30);
    QuillonSim_HoldDecode(1);
    Stream(m_First);
    Stream(m_Second);

    // Each reader's result: how many frames newer than the one it started at it got.
    auto wait = [](CCamera& camera) {
        std::vector<unsigned char> frame(64 * 32 * 3);
        FrameReader reader(camera);
        const uint64_t start = reader.FromNow().Last();
        return reader.Next(frame.data(), int(frame.size())) - start;
    };
    std::future<uint64_t> waiting[] = {
        std::async(std::launch::async, wait, std::ref(*m_First)),
        std::async(std::launch::async, wait, std::ref(*m_Second)),
    };
    for (auto& reader : waiting)
        EXPECT_EQ(std::future_status::timeout, reader.wait_for(std::chrono::milliseconds(300)));
    QuillonSim_RemoveCamera(0);
    for (auto& reader : waiting) {
        EXPECT_TRUE(Finished(reader, std::chrono::seconds(3)));
        EXPECT_EQ(0u, reader.get());
    }
    EXPECT_TRUE(WaitUntil([] { return !Running(); }));
    QuillonSim_HoldDecode(0);

    QuillonSim_ClearCallLog();
    EXPECT_EQ(1, m_First->Stop());
    EXPECT_EQ(1, m_Second->Stop());
    EXPECT_FALSE(Running());
    EXPECT_TRUE(CallsTo("RecvMemSize").empty());
    EXPECT_TRUE(CallsTo("GetRawData").empty());
    EXPECT_EQ(0, Device().Players());
}

}  // namespace

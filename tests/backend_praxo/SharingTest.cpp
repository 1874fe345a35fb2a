// Several engines in one process, as hosts make them: one filter streams while others
// are created, streamed and released; all of them share the one camera.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "backend_praxo/CCamera.h"
#include "backend_praxo/CameraDevice.h"
#include "backend_praxo/SharedDevice.h"
#include "filter/engine/CameraConfig.h"
#include "platform/Clock.h"
#include "praxo/praxo_sim.h"

namespace {

const char* const kSmallCamera = "cameras = 1\n[camera]\nname = ABC\nresolutions = 64X32, 32X16\nresolution = 0\n";

// The frame counter of the newest frame an engine holds; -1 before the first one.
int NewestCounter(CCamera& camera) {
    BITMAPINFOHEADER header;
    camera.GetImageInfo(&header);
    std::vector<unsigned char> frame(std::size_t(camera.FrameBytes()));
    if (frame.empty()) return -1;
    camera.CopyFrame(frame.data(), static_cast<int>(frame.size()));
    return PraxoSim_FrameCounterAt(frame.data(), header.biWidth, header.biHeight, 0, 0);
}

// Whether the engine's frames move on: a newer frame than the one it holds now
// arrives within a bounded wait.
bool FramesMove(CCamera& camera) {
    int first = NewestCounter(camera);
    for (int i = 0; i < 500; ++i) {
        platform::SleepMs(10);
        if (NewestCounter(camera) > first && first >= 0) return true;
        if (first < 0) first = NewestCounter(camera);
    }
    return false;
}

class SharingTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(kSmallCamera); }
    void TearDown() override {
        m_Second.reset();
        m_First.reset();
    }
    CameraDevice& Device() { return *CameraDevice::Instance(); }
    void Stream(std::unique_ptr<CCamera>& camera) {
        if (!camera) camera = std::make_unique<CCamera>();
        ASSERT_EQ(1, camera->Init(0));
        ASSERT_EQ(1, camera->Play());
    }

    std::unique_ptr<CCamera> m_First;
    std::unique_ptr<CCamera> m_Second;
};

TEST_F(SharingTest, TheFirstEngineOpensAndTheLastOneCloses) {
    m_First = std::make_unique<CCamera>();
    m_Second = std::make_unique<CCamera>();
    EXPECT_EQ(1u, CallsTo("PRAXO_Api_Init").size());
    EXPECT_EQ(1u, CallsTo("PRAXO_Dev_Open").size());
    EXPECT_EQ(2, SharedDevice::Process().Leases());
    EXPECT_EQ(1, m_First->Init(0));
    EXPECT_EQ(1, m_Second->Init(0));

    m_First.reset();
    EXPECT_TRUE(CallsTo("PRAXO_Dev_Close").empty());
    EXPECT_TRUE(CallsTo("PRAXO_Api_Uninit").empty());
    // The device is still open for the one left.
    Stream(m_Second);
    EXPECT_TRUE(FramesMove(*m_Second));

    m_Second.reset();
    EXPECT_EQ(1u, CallsTo("PRAXO_Dev_Close").size());
    EXPECT_EQ(1u, CallsTo("PRAXO_Api_Uninit").size());
    EXPECT_EQ(0, SharedDevice::Process().Leases());

    // A later engine opens the device again.
    m_First = std::make_unique<CCamera>();
    EXPECT_EQ(2u, CallsTo("PRAXO_Dev_Open").size());
    Stream(m_First);
    EXPECT_TRUE(FramesMove(*m_First));
}

// A device list or a format probe makes and releases an instance while another one
// streams; the streaming one must keep getting new frames.
TEST_F(SharingTest, ASecondEngineComesAndGoesWhileTheFirstStreams) {
    const struct {
        const char* name;
        bool stopsFirst;  // stopped by its pin before release, or released while playing
    } cases[] = {{"stopped, then released", true}, {"released while playing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(kSmallCamera);
        Stream(m_First);
        ASSERT_TRUE(FramesMove(*m_First));

        Stream(m_Second);
        EXPECT_TRUE(FramesMove(*m_Second));  // both playing get the frames
        EXPECT_TRUE(FramesMove(*m_First));
        if (c.stopsFirst) {
            EXPECT_EQ(1, m_Second->Stop());
            EXPECT_EQ(1, m_Second->UnInit());
        }
        m_Second.reset();

        EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Start").size());
        EXPECT_TRUE(CallsTo("PRAXO_Cap_Stop").empty());
        EXPECT_EQ(1, Device().m_Running.load());
        EXPECT_TRUE(FramesMove(*m_First));

        m_First->Stop();
        EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Stop").size());
        m_First.reset();
    }
}

TEST_F(SharingTest, CaptureStopsWithTheLastPlayer) {
    Stream(m_First);
    Stream(m_Second);
    EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Start").size());
    m_First->Stop();
    EXPECT_TRUE(CallsTo("PRAXO_Cap_Stop").empty());
    EXPECT_TRUE(FramesMove(*m_Second));
    m_Second->Stop();
    EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Stop").size());
    EXPECT_EQ(0, Device().m_Running.load());
    // Playing again after both stopped starts capture again.
    m_First->Play();
    EXPECT_EQ(2u, CallsTo("PRAXO_Cap_Start").size());
    EXPECT_TRUE(FramesMove(*m_First));
}

// While one engine streams, the camera keeps that stream's resolution: a second
// filter's request goes to the file only, and its engine adopts the running size.
TEST_F(SharingTest, ARunningStreamKeepsItsResolution) {
    ResetWorld(kFiveResolutions);  // 640x480 (index 3) current
    Stream(m_First);
    CameraConfig saved;
    saved.m_Format.m_Resolution = 1;
    ASSERT_EQ(1, saved.SaveFile(nullptr));

    m_Second = std::make_unique<CCamera>();  // would restore index 1 without the stream
    EXPECT_EQ(3, Device().GetResolution());
    EXPECT_EQ(3, m_Second->Confg.m_Format.m_Resolution);

    CameraConfig request = m_Second->Confg;
    request.m_Format.m_Resolution = 4;
    EXPECT_EQ(1, m_Second->SetConfig(&request));
    EXPECT_EQ(3, Device().GetResolution());
    EXPECT_EQ(3, m_Second->Confg.m_Format.m_Resolution);
    CameraConfig onFile;
    ASSERT_EQ(1, onFile.LoadFile(nullptr));
    EXPECT_EQ(4, onFile.m_Format.m_Resolution);

    ASSERT_EQ(1, m_Second->Init(0));
    EXPECT_EQ(640, m_Second->m_Width);
    EXPECT_EQ(480, m_Second->m_Height);
    EXPECT_EQ(3, m_Second->Confg.m_Format.m_Resolution);
    EXPECT_TRUE(FramesMove(*m_First));

    // Once no stream runs, the same request is applied.
    m_First->Stop();
    EXPECT_EQ(1, m_Second->SetConfig(&request));
    EXPECT_EQ(4, Device().GetResolution());
    EXPECT_EQ(4, m_Second->Confg.m_Format.m_Resolution);
}

// The camera is there but will not open: held by another program, or refused.
TEST_F(SharingTest, ACameraThatDoesNotOpenFailsInit) {
    const struct {
        const char* name;
        bool heldElsewhere;
    } cases[] = {{"held by another client", true}, {"open refused", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(kSmallCamera);
        if (c.heldElsewhere) {
            PRAXO_INIT init = {};
            ASSERT_EQ(1, PRAXO_Api_Init(&init));
            PRAXO_OPEN open = {};
            ASSERT_EQ(1, PRAXO_Dev_Open(&open));
        } else {
            PraxoSim_SetFault("PRAXO_Dev_Open", PRAXOSIM_WRONG_STATE, 0, -1);
        }
        m_First = std::make_unique<CCamera>();
        EXPECT_EQ(1, Device().DeviceCount());
        EXPECT_EQ(0, m_First->Init(0));
        EXPECT_EQ(0, m_First->m_Inited);
        m_First->Play();
        EXPECT_TRUE(CallsTo("PRAXO_Cap_Start").empty());
        m_First.reset();
        PraxoSim_SetFault(nullptr, 0, 0, 0);
    }
}

// A settings dialog's team load (stop, load, restart) that meets the pin's Stop drops
// the stop's toggle, and the dialog's restart leaves capture running with no engine
// playing. The next Play must find it running and keep it so; the Stop after it ends it.
TEST_F(SharingTest, PlayAfterAToggleThatMetStopKeepsCaptureRunning) {
    Stream(m_First);
    ASSERT_TRUE(FramesMove(*m_First));
    CameraDevice& device = Device();
    m_First->Stop();
    device.ToggleCapture();  // the dialog's restart
    ASSERT_EQ(0, m_First->m_Playing);
    ASSERT_EQ(1, device.m_Running.load());
    m_First->UnInit();

    ASSERT_EQ(1, m_First->Init(0));
    EXPECT_EQ(1, m_First->Play());
    EXPECT_EQ(1, device.m_Running.load());
    EXPECT_TRUE(FramesMove(*m_First));
    EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Stop").size());  // the pin's first Stop only
    m_First->Stop();
    EXPECT_EQ(0, device.m_Running.load());
    EXPECT_EQ(2u, CallsTo("PRAXO_Cap_Stop").size());
}

// A stored team is restored by GetConfig after Play; the library's load would also
// switch the resolution. A running stream keeps its own; the team's other settings apply.
// A stored team carries another resolution; the engine's configuration read restores
// it, and so does a settings dialog (stop capture, load, restart, under the team lock).
TEST_F(SharingTest, TeamRestoredDuringAStreamKeepsItsResolution) {
    enum class Loader { ConfigurationRead, SettingsDialog };
    const struct {
        const char* name;
        Loader loader;
        bool streaming;
        int resolution;  // the camera's after the load
    } cases[] = {
        {"configuration read, streaming", Loader::ConfigurationRead, true, 3},
        {"configuration read, not streaming", Loader::ConfigurationRead, false, 1},
        {"settings dialog, streaming", Loader::SettingsDialog, true, 3},
        {"settings dialog, not streaming", Loader::SettingsDialog, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(kFiveResolutions);
        m_First = std::make_unique<CCamera>();
        CameraDevice& device = Device();
        device.SetResolution(1);
        device.SetGamma(150);
        ASSERT_EQ(1, device.SaveTeam(0));
        WriteIni("[ABC_p]\r\nindex=0\r\n");
        device.SetResolution(3);
        device.SetGamma(100);

        ASSERT_EQ(1, m_First->Init(0));
        if (c.streaming) {
            ASSERT_EQ(1, m_First->Play());
        }
        if (c.loader == Loader::ConfigurationRead) {
            CameraConfig config;
            EXPECT_EQ(1, m_First->GetConfig(&config));
            EXPECT_EQ(150, config.m_Gamma);
        } else {
            platform::AutoLock hold(device.m_TeamLock);
            device.ToggleCapture();
            EXPECT_EQ(1, device.LoadTeam(0));
            device.ToggleCapture();
            EXPECT_EQ(150, device.GetGamma());
        }
        EXPECT_EQ(c.resolution, device.GetResolution());
        if (c.streaming) {
            EXPECT_TRUE(FramesMove(*m_First));
        }
        m_First.reset();
    }
}

// Whoever asks for another resolution while a stream runs (the "Setting" dialog of a
// second filter, a format query) leaves the camera at the stream's; asking for the one it
// has still reaches the camera.
TEST_F(SharingTest, NoOneMovesTheCameraUnderARunningStream) {
    ResetWorld(kFiveResolutions);  // 640x480 (index 3) current
    Stream(m_First);
    CameraDevice& device = Device();
    PraxoSim_ClearCallLog();
    EXPECT_EQ(0, device.SetResolution(1));
    EXPECT_TRUE(CallsTo("PRAXO_Capa_SetValue").empty());
    EXPECT_EQ(3, device.GetResolution());
    EXPECT_EQ(1, device.SetResolution(3));
    EXPECT_EQ(1u, CallsTo("PRAXO_Capa_SetValue").size());
    EXPECT_TRUE(FramesMove(*m_First));

    m_First->Stop();
    EXPECT_EQ(1, device.SetResolution(1));
    EXPECT_EQ(1, device.GetResolution());
}

}  // namespace

// The engine's contract with the shared filter code, over a simulated camera.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "backend_praxo/CCamera.h"
#include "backend_praxo/CameraDevice.h"
#include "filter/engine/CameraConfig.h"
#include "platform/Clock.h"
#include "praxo/praxo_sim.h"

namespace {

// Starts at sample depth 12, so that a depth of 8 after Play was written by Play.
const char* const kSmallCamera =
    "cameras = 1\n[camera]\nname = ABC\nauto_exposure = yes\nresolutions = 64X32, 32X16\nresolution = 0\n"
    "sample_depth = 12\n";
// One frame of the first resolution in kSmallCamera at three bytes per pixel, 6144 bytes. The two
// must change together.
constexpr int kFrameBytes = 64 * 32 * 3;

// The engines under test all work on the one adapter behind CameraDevice::Instance(), so Device()
// shows the same state that the engine sees and changes.
class EngineTest : public ::testing::Test {
protected:
    // The constructor already reads the saved settings and may move the camera, so the world must
    // be set up before it. A test that needs a settings file to be there at construction calls
    // ResetWorld and builds the engine itself.
    void Make(const char* description) {
        ResetWorld(description);
        m_Camera = std::make_unique<CCamera>();
        PraxoSim_ClearCallLog();
    }
    // Destroys the engine while the fixture is still whole; after a test that has already reset
    // the pointer this does nothing.
    void TearDown() override { m_Camera.reset(); }
    CameraDevice& Device() { return *CameraDevice::Instance(); }

    std::unique_ptr<CCamera> m_Camera;
};

TEST_F(EngineTest, InitTwiceSizesTheBufferOnce) {
    Make(kFiveResolutions);
    // Created after construction, so only texts from the two Init calls are counted.
    DebugCapture debug;
    EXPECT_EQ(1, m_Camera->Init(0));
    EXPECT_EQ(1, m_Camera->Init(0));
    // The second Init returns 1 and names itself again, but it does not size the buffer a second
    // time.
    EXPECT_EQ(1, debug.Count("\nImageSize [640,480]\n"));
    EXPECT_EQ(2, debug.Count("CCamera::Init"));
    EXPECT_EQ(640 * 480 * 3, m_Camera->m_FrameSize.load());
    EXPECT_EQ(3, m_Camera->Confg.m_Format.m_Resolution);
    EXPECT_STREQ("ABC", Device().m_Name);
    ASSERT_EQ(1u, Device().m_Outputs.size());
    // The adapter's entry holds the address of the engine's own buffer, not a copy, so the entry
    // has to go before the engine frees that memory.
    EXPECT_EQ(m_Camera->m_Frame.get(), Device().m_Outputs[0].buffer);
    // The buffer has room for two frames, 1,843,200 bytes, while m_FrameSize counts one, 921,600.
    EXPECT_EQ(std::size_t(2) * 640 * 480 * 3, Device().m_Outputs[0].capacity);
}

TEST_F(EngineTest, InitAfterUnInitFollowsTheNewResolution) {
    Make(kFiveResolutions);
    ASSERT_EQ(1, m_Camera->Init(0));
    EXPECT_EQ(1, m_Camera->UnInit());
    EXPECT_EQ(0, m_Camera->m_Inited);
    // Changed while the engine is not initialised. The next Init must take its size from the
    // adapter, index 4 being 320 by 240, and not reuse the 640 by 480 it had before.
    Device().SetResolution(4);
    ASSERT_EQ(1, m_Camera->Init(0));
    EXPECT_EQ(320, m_Camera->m_Width);
    EXPECT_EQ(240, m_Camera->m_Height);
    EXPECT_EQ(4, m_Camera->Confg.m_Format.m_Resolution);
}

TEST_F(EngineTest, ConstructionPutsTheCameraAtTheSavedResolution) {
    // `saved` matters only when `saveFile` is true.
    struct Case {
        const char* name;
        bool saveFile;
        int saved;
        int expected;  // the camera starts at 3 (640x480)
    };
    const Case cases[] = {
        {"saved resolution", true, 1, 1},
        {"same as the camera", true, 3, 3},
        {"beyond the list", true, 5, 3},
        {"negative: enumerate all", true, -1, 3},
        {"no file", false, 0, 3},
    };
    // The list has five entries, 0 to 4, so a saved 5 is the first index beyond it. Both 5 and -1
    // leave the camera at 3, and Init then reports 3 in place of the saved number.
    for (const Case& c : cases) {
        ResetWorld(kFiveResolutions);
        if (c.saveFile) {
            CameraConfig record;
            record.m_Format.m_Resolution = c.saved;
            ASSERT_EQ(1, record.SaveFile(nullptr));
        }
        // The record has to be on file by now, because the constructor is what reads it.
        m_Camera = std::make_unique<CCamera>();
        // Checked before Init, to show that construction alone moves the camera.
        EXPECT_EQ(c.expected, Device().GetResolution()) << c.name;
        ASSERT_EQ(1, m_Camera->Init(0)) << c.name;
        EXPECT_EQ(c.expected, m_Camera->Confg.m_Format.m_Resolution) << c.name;
        // The engine is destroyed before the next round replaces the simulated camera it was
        // using.
        m_Camera.reset();
    }
}

// The pins accept only the record's resolution: no record yet, or an index the camera
// does not list, is reported as the camera's own, and the stream's save then records it.
TEST_F(EngineTest, GetConfigReportsOnlyAResolutionTheCameraLists) {
    const struct {
        const char* name;
        int saved;
        int expected;  // the camera starts at 3
        bool noFile = false;  // no record saved yet: the caller's record says 0
    } cases[] = {{"listed", 1, 1},
                 {"beyond the list", 5, 3},
                 {"negative: enumerate all", -1, -1},
                 {"no record yet", 0, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(kFiveResolutions);
        CameraConfig saved;
        saved.m_Format.m_Resolution = c.saved;
        saved.m_Camera = 2;
        if (!c.noFile) {
            ASSERT_EQ(1, saved.SaveFile(nullptr));
        }
        m_Camera = std::make_unique<CCamera>();
        CameraConfig record;
        ASSERT_EQ(1, m_Camera->GetConfig(&record));
        EXPECT_EQ(c.expected, record.m_Format.m_Resolution);
        ASSERT_EQ(1, m_Camera->Init(0));
        m_Camera.reset();
        CameraConfig after;
        ASSERT_EQ(1, after.LoadFile(nullptr));
        EXPECT_EQ(c.expected, after.m_Format.m_Resolution);
        if (!c.noFile) {
            EXPECT_EQ(2, after.m_Camera);
        }
    }
}

// The pin may set a format before streaming; the request must reach the camera also
// when construction found nothing to move (saved resolution equal to the camera's).
TEST_F(EngineTest, SetConfigRightAfterConstructionReachesTheCamera) {
    const struct {
        const char* name;
        bool saveFile;
        int saved;  // the camera starts at 3
    } cases[] = {{"saved equals the camera", true, 3}, {"saved differs", true, 1}, {"no file", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(kFiveResolutions);
        if (c.saveFile) {
            CameraConfig record;
            record.m_Format.m_Resolution = c.saved;
            ASSERT_EQ(1, record.SaveFile(nullptr));
        }
        m_Camera = std::make_unique<CCamera>();
        // SetConfig acts on a resolution that differs from the one in Confg, so Confg must already
        // match the camera here. If it did not, a real change could be taken for none.
        EXPECT_EQ(Device().GetResolution(), m_Camera->Confg.m_Format.m_Resolution);
        // A copy of the current settings, so the resolution is the only field that differs.
        CameraConfig request = m_Camera->Confg;
        request.m_Format.m_Resolution = 0;
        EXPECT_EQ(1, m_Camera->SetConfig(&request));
        EXPECT_EQ(0, Device().GetResolution());
        ASSERT_EQ(1, m_Camera->Init(0));
        // 2592 is the width of index 0, so Init follows the request and not the resolution on
        // file.
        EXPECT_EQ(2592, m_Camera->m_Width);
        m_Camera.reset();
    }
}

TEST_F(EngineTest, NoCamera) {
    Make(kNoCamera);
    EXPECT_EQ(0, m_Camera->Init(0));
    EXPECT_STREQ("", Device().m_Name);
    BITMAPINFOHEADER headers[4];
    int count = 4;
    EXPECT_EQ(1, m_Camera->GetImageInfos(headers, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(1, m_Camera->Play());
    EXPECT_EQ(1, m_Camera->Stop());
    unsigned char pixels[16];
    EXPECT_EQ(0, m_Camera->FrameBytes());
    EXPECT_EQ(0u, m_Camera->CopyFrame(pixels, sizeof pixels));
    EXPECT_TRUE(CallsTo("PRAXO_Cap_Start").empty());
}

TEST_F(EngineTest, PlayTwiceStartsOnceAndStopWithoutPlayDoesNothing) {
    Make(kSmallCamera);
    ASSERT_EQ(1, m_Camera->Init(0));
    // Stop before any Play succeeds without touching the library: neither the abort nor the stop
    // call is logged.
    EXPECT_EQ(1, m_Camera->Stop());
    EXPECT_TRUE(CallsTo("PRAXO_Buf_AbortWait").empty());
    EXPECT_TRUE(CallsTo("PRAXO_Cap_Stop").empty());
    ASSERT_EQ(12.0, PraxoSim_ReadSetting(PRAXO_CAPA_SAMPLE_DEPTH, 0));

    EXPECT_EQ(1, m_Camera->Play());
    // The repeated Play returns 1 as well, but capture is started only once. The repeated Stop
    // below behaves the same way.
    EXPECT_EQ(1, m_Camera->Play());
    EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Start").size());
    EXPECT_EQ(8.0, PraxoSim_ReadSetting(PRAXO_CAPA_SAMPLE_DEPTH, 0));

    EXPECT_EQ(1, m_Camera->Stop());
    EXPECT_EQ(1, m_Camera->Stop());
    EXPECT_EQ(1u, CallsTo("PRAXO_Cap_Stop").size());
    EXPECT_EQ(0, Device().m_Running.load());
}

TEST_F(EngineTest, CopyFrameHonoursTheCapacity) {
    Make(kSmallCamera);
    ASSERT_EQ(1, m_Camera->Init(0));
    std::memset(m_Camera->m_Frame.get(), 0x11, std::size_t(2) * kFrameBytes);
    EXPECT_EQ(kFrameBytes, m_Camera->FrameBytes());

    const int capacities[] = {0, -5, 10, kFrameBytes, 3 * kFrameBytes};
    for (int capacity : capacities) {
        SCOPED_TRACE(capacity);
        std::vector<unsigned char> destination(std::size_t(3 * kFrameBytes + 64), 0xEE);
        EXPECT_EQ(0u, m_Camera->CopyFrame(destination.data(), capacity));  // no frame has come
        std::size_t copied = std::size_t(std::max(0, std::min(capacity, kFrameBytes)));
        for (std::size_t i = 0; i < destination.size(); ++i)
            ASSERT_EQ(i < copied ? 0x11 : 0xEE, destination[i]) << "byte " << i;
    }
}

TEST_F(EngineTest, ImageInfosStopAtTheCapacity) {
    Make(kFiveResolutions);
    const struct {
        int capacity;
        int written;
    } cases[] = {{2, 2}, {10, 5}, {5, 5}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        std::vector<BITMAPINFOHEADER> headers(12);
        // A filler that is not zero proves that fields expected to be 0 were written, and it marks
        // the entries that must stay untouched.
        std::memset(headers.data(), 0x7F, headers.size() * sizeof(BITMAPINFOHEADER));
        int count = c.capacity;
        // The count is replaced by the number written: room for 2 gives 2 of the five resolutions,
        // room for 10 gives 5.
        EXPECT_EQ(1, m_Camera->GetImageInfos(headers.data(), &count));
        EXPECT_EQ(c.written, count);
        for (int i = 0; i < c.written; ++i) {
            EXPECT_EQ(40u, headers[i].biSize);
            EXPECT_EQ(Device().GetResWidth(i), headers[i].biWidth);
            EXPECT_EQ(Device().GetResHeight(i), headers[i].biHeight);
            EXPECT_EQ(1, headers[i].biPlanes);
            EXPECT_EQ(24, headers[i].biBitCount);
            EXPECT_EQ(uint32_t(BI_RGB), headers[i].biCompression);
            // Three bytes per pixel with no padding added to the rows.
            EXPECT_EQ(uint32_t(headers[i].biWidth * headers[i].biHeight * 3), headers[i].biSizeImage);
            EXPECT_EQ(0, headers[i].biXPelsPerMeter);
            EXPECT_EQ(0u, headers[i].biClrImportant);
        }
        EXPECT_EQ(0x7F7F7F7Fu, headers[std::size_t(c.written)].biSize);  // nothing beyond
    }
}

TEST_F(EngineTest, ImageInfoDescribesTheCurrentFrame) {
    Make(kFiveResolutions);
    ASSERT_EQ(1, m_Camera->Init(0));
    // A null header is refused with 0 and not treated as a request for a size, unlike a null
    // destination in GetImage.
    EXPECT_EQ(0, m_Camera->GetImageInfo(nullptr));
    BITMAPINFOHEADER header;
    std::memset(&header, 0x7F, sizeof header);
    EXPECT_EQ(1, m_Camera->GetImageInfo(&header));
    EXPECT_EQ(40u, header.biSize);
    EXPECT_EQ(640, header.biWidth);
    EXPECT_EQ(480, header.biHeight);
    EXPECT_EQ(uint32_t(640 * 480 * 3), header.biSizeImage);
    EXPECT_EQ(0, header.biYPelsPerMeter);
    EXPECT_EQ(0u, header.biClrUsed);
}

TEST_F(EngineTest, GetConfigTakesCameraFieldsAndKeepsFileFields) {
    Make("cameras = 1\n[camera]\nname = ABC\nauto_exposure = yes\nresolutions = 64X32, 32X16\n"
         "speeds = High, Normal\nspeed = 1\ngamma = 10 300 1 100\ncontrast = 0 200 1 100\n"
         "saturation = 0 200 1 100\nblack_level = 0 255 1 0\nae_target = 16 240 1 120\n"
         "gain = 1 16 0.1 1\nexposure = 0.1 1000 0.1 20\nchannel_gain = 1 255 1 64\n");
    CameraDevice& device = Device();
    // Has to come first: with automatic exposure on, the adapter would refuse the gain of 9 and
    // the exposure set below, since a maximum of 16 makes it a real gain.
    device.SetAutoExposure(0);
    device.SetGamma(150);
    device.SetContrast(77);
    device.SetSaturation(99);
    device.SetBlacklevel(12);
    device.SetAETarget(130);
    device.SetAnaloggain(9);
    device.SetExposure(33.75f);
    device.SetChannelGain(101, 102, 103);

    // The reserved fields get different numbers, so that a mix-up between them shows.
    CameraConfig stored;
    stored.m_Format.m_Resolution = 1;
    stored.m_Format.m_Reserved1 = 41;
    stored.m_Format.m_Reserved2 = 42;
    stored.m_Format.m_Reserved5 = 45;
    stored.m_Reserved6 = 46;
    stored.m_HFlip = 1;
    stored.m_VFlip = 1;
    stored.m_Mono = 1;
    stored.m_Camera = 3;
    // Saved after the engine was built, so the file values found below can only have been read by
    // GetConfig.
    ASSERT_EQ(1, stored.SaveFile(nullptr));

    CameraConfig config;
    EXPECT_EQ(1, m_Camera->GetConfig(&config));
    EXPECT_EQ(0, config.m_AutoExposure);
    EXPECT_EQ(130, config.m_Target);
    EXPECT_EQ(9, config.m_Gain);
    // The camera holds 33.75; the configuration field is whole and gets 33.
    EXPECT_EQ(33, config.m_Exposure);
    EXPECT_EQ(101, config.m_RGain);
    EXPECT_EQ(102, config.m_GGain);
    EXPECT_EQ(103, config.m_BGain);
    EXPECT_EQ(150, config.m_Gamma);
    EXPECT_EQ(77, config.m_Contrast);
    EXPECT_EQ(99, config.m_Saturation);
    EXPECT_EQ(12, config.m_BlackLevel);
    EXPECT_EQ(1, config.m_Speed);
    // No team index is stored for this camera, which reads as -1, and no profile is loaded, as the
    // log check further down confirms.
    EXPECT_EQ(-1, config.m_Team);
    // The file has 42 and 45 in these two fields, but they come back as 0, unlike m_Reserved1,
    // which keeps its 41.
    EXPECT_EQ(0, config.m_Format.m_Reserved2);
    EXPECT_EQ(0, config.m_Format.m_Reserved5);
    // From the file:
    EXPECT_EQ(1, config.m_Format.m_Resolution);
    EXPECT_EQ(41, config.m_Format.m_Reserved1);
    EXPECT_EQ(46, config.m_Reserved6);
    EXPECT_EQ(1, config.m_HFlip);
    EXPECT_EQ(1, config.m_VFlip);
    EXPECT_EQ(1, config.m_Mono);
    EXPECT_EQ(3, config.m_Camera);
    EXPECT_TRUE(CallsTo("PRAXO_File_LoadProfiles").empty());
    // GetConfig fills the engine's own Confg as well as the caller's record. Confg then has the
    // file's resolution 1, although the camera was described as being at 0.
    EXPECT_EQ(150, m_Camera->Confg.m_Gamma);
    EXPECT_EQ(1, m_Camera->Confg.m_Format.m_Resolution);
}

TEST_F(EngineTest, GetConfigRestoresTheStoredTeam) {
    Make(kSmallCamera);
    // The stored team sits in a section named after the camera, here ABC followed by "_p".
    WriteIni("[ABC_p]\r\nindex=1\r\n");
    // Writes the profile that GetConfig is to load. The log is cleared afterwards, so that only
    // calls made by GetConfig are counted.
    Device().SaveTeam(1);
    PraxoSim_ClearCallLog();
    CameraConfig config;
    EXPECT_EQ(1, m_Camera->GetConfig(&config));
    EXPECT_EQ(1, config.m_Team);
    std::vector<std::string> loads = CallsTo("PRAXO_File_LoadProfiles");
    ASSERT_EQ(1u, loads.size());
    // Team numbers start at 0, so index 1 belongs to the B profile.
    EXPECT_NE(std::string::npos, loads[0].find("PARAMETER_TEAM_B"));
}

TEST_F(EngineTest, SetConfigAppliesOnlyAChangedResolution) {
    Make(kFiveResolutions);
    ASSERT_EQ(1, m_Camera->Init(0));
    CameraConfig request = m_Camera->Confg;
    int keptGamma = request.m_Gamma;
    request.m_Gamma = keptGamma + 7;
    PraxoSim_ClearCallLog();
    EXPECT_EQ(1, m_Camera->SetConfig(&request));
    // With the same resolution the request goes to the file only: the engine keeps its old gamma
    // and no capability is written, while the file has the new one.
    EXPECT_EQ(keptGamma, m_Camera->Confg.m_Gamma);
    EXPECT_TRUE(CallsTo("PRAXO_Capa_SetValue").empty());
    CameraConfig onFile;
    ASSERT_EQ(1, onFile.LoadFile(nullptr));
    EXPECT_EQ(keptGamma + 7, onFile.m_Gamma);

    // A different resolution makes the engine take over the whole request, so the gamma that was
    // only on file until now appears in Confg too.
    request.m_Format.m_Resolution = 1;
    EXPECT_EQ(1, m_Camera->SetConfig(&request));
    EXPECT_EQ(1, Device().GetResolution());
    EXPECT_EQ(keptGamma + 7, m_Camera->Confg.m_Gamma);
    EXPECT_EQ(1, m_Camera->Confg.m_Format.m_Resolution);
}

TEST_F(EngineTest, FramesArriveWithACounter) {
    Make(kSmallCamera);
    ASSERT_EQ(1, m_Camera->Init(0));
    ASSERT_EQ(1, m_Camera->Play());
    std::vector<unsigned char> frame(kFrameBytes);
    int first = -1;
    int later = -1;
    for (int i = 0; i < 500 && later <= first; ++i) {
        m_Camera->CopyFrame(frame.data(), kFrameBytes);
        int counter = PraxoSim_FrameCounterAt(frame.data(), 64, 32, 0, 0);
        // Every mark of the frame carries the same counter: no frame is torn.
        ASSERT_EQ(counter, PraxoSim_FrameCounterAt(frame.data(), 64, 32, 0, 16));
        if (first < 0)
            first = counter;
        else
            later = counter;
        platform::SleepMs(10);
    }
    m_Camera->Stop();
    EXPECT_GE(first, 0);
    EXPECT_GT(later, first);
    // After the stop the last frame stays readable.
    std::vector<unsigned char> kept(kFrameBytes);
    EXPECT_GT(m_Camera->CopyFrame(kept.data(), kFrameBytes), 0u);
    EXPECT_GE(PraxoSim_FrameCounterAt(kept.data(), 64, 32, 0, 0), 0);
}

TEST_F(EngineTest, DestroyingTheEngineStopsCaptureAndClosesInOrder) {
    Make(kSmallCamera);
    ASSERT_EQ(1, m_Camera->Init(0));
    ASSERT_EQ(1, m_Camera->Play());
    // Created after Init and Play, so the first text it catches is the destructor's.
    DebugCapture debug;
    m_Camera.reset();
    std::vector<int> at = FirstPositions({"PRAXO_Buf_AbortWait", "PRAXO_Cap_Stop", "PRAXO_Buf_Release",
                                          "PRAXO_Dev_Close", "PRAXO_Api_Uninit"});
    // The loop stops one short of the end. The last call needs no check of its own, because its
    // position must be greater than one already known not to be negative.
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
        ASSERT_GE(at[i], 0) << i;
        EXPECT_LT(at[i], at[i + 1]) << i;
    }
    std::vector<std::string> texts = debug.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ("CCamera::~CCamera", texts.front());
}

// A settings dialog may restart capture on the adapter while no engine plays. An engine
// released then lets go of its buffer and leaves capture and device to the others; the
// last one stops capture and then closes the device.
TEST_F(EngineTest, DestroyingEnginesWhileTheAdapterCaptures) {
    Make(kSmallCamera);
    auto other = std::make_unique<CCamera>();
    ASSERT_EQ(1, m_Camera->Init(0));
    ASSERT_EQ(1, other->Init(0));
    // Starts capture on the shared adapter, although neither engine has called Play.
    Device().ToggleCapture();
    ASSERT_EQ(1, Device().m_Running.load());

    m_Camera.reset();
    EXPECT_TRUE(CallsTo("PRAXO_Cap_Stop").empty());
    EXPECT_TRUE(CallsTo("PRAXO_Dev_Close").empty());
    EXPECT_TRUE(CallsTo("PRAXO_Api_Uninit").empty());
    // Each Init had added one buffer to the adapter. Only the entry of the destroyed engine may
    // go, or the other would get no more frames.
    ASSERT_EQ(1u, Device().m_Outputs.size());
    EXPECT_EQ(other->m_Frame.get(), Device().m_Outputs[0].buffer);
    EXPECT_EQ(1, Device().m_Running.load());

    // With the last engine gone nobody uses the adapter any more, so now the full closing sequence
    // must run.
    other.reset();
    std::vector<int> at = FirstPositions({"PRAXO_Buf_AbortWait", "PRAXO_Cap_Stop", "PRAXO_Buf_Release",
                                          "PRAXO_Dev_Close", "PRAXO_Api_Uninit"});
    for (std::size_t i = 0; i + 1 < at.size(); ++i) {
        ASSERT_GE(at[i], 0) << i;
        EXPECT_LT(at[i], at[i + 1]) << i;
    }
    // The log reaches back over both destructions, so a single entry proves that the first one did
    // not close the device.
    EXPECT_EQ(1u, CallsTo("PRAXO_Dev_Close").size());
    EXPECT_EQ(1u, CallsTo("PRAXO_Api_Uninit").size());
}

TEST_F(EngineTest, LongCameraNameIsCutToTheSlot) {
    std::string name(300, 'N');
    Make(("cameras = 1\n[camera]\nname = " + name + "\n").c_str());
    ASSERT_EQ(1, m_Camera->Init(0));
    // 300 letters are cut to 255, and the text is still properly ended.
    EXPECT_EQ(std::string(255, 'N'), Device().m_Name);
}

TEST_F(EngineTest, SetResSwitchIsReadAtConstruction) {
    ResetWorld(kSmallCamera);
    // This switch sits in the common section "p" and not in one named after the camera, as the
    // team index does.
    WriteIni("[p]\r\nSetRes=0\r\n");
    m_Camera = std::make_unique<CCamera>();
    EXPECT_FALSE(m_Camera->KeptSetRes());
    Device().SaveSetRes(true);
    // Saving changes only the stored value. The engine goes on giving what it read at construction
    // until LoadSetRes reads the store again, which also updates the kept value.
    EXPECT_FALSE(m_Camera->KeptSetRes());
    EXPECT_TRUE(m_Camera->LoadSetRes());
    EXPECT_TRUE(m_Camera->KeptSetRes());
}

TEST_F(EngineTest, FactoriesGiveTheEngineAndTheAdapter) {
    ResetWorld(kFiveResolutions);
    // The engine stays alive for the whole test, because destroying the last one closes the device
    // that `access` reads from.
    std::unique_ptr<CameraEngine> engine = MakeCameraEngine();
    ASSERT_NE(nullptr, engine);
    CameraDeviceAccess& access = CurrentCameraDevice();
    // The adapter is converted to its interface before comparing, so that both sides are addresses
    // of the same base part.
    EXPECT_EQ(static_cast<CameraDeviceAccess*>(CameraDevice::Instance()), &access);
    EXPECT_EQ(5, access.GetResolutionCount());
    EXPECT_STREQ("640X480", access.GetResItemName(3));
    EXPECT_EQ(1, engine->Init(0));
}

TEST_F(EngineTest, OperationsNameThemselves) {
    Make(kSmallCamera);
    DebugCapture debug;
    CameraConfig config;
    BITMAPINFOHEADER header;
    int count = 1;
    m_Camera->Init(0);
    m_Camera->Play();
    m_Camera->GetConfig(&config);
    m_Camera->SetConfig(&config);
    m_Camera->GetImageInfos(&header, &count);
    m_Camera->Stop();
    m_Camera->UnInit();
    for (const char* text : {"CCamera::Init", "CCamera::Play", "CCamera::GetConfig", "CCamera::SetConfig",
                             "CCamera::GetImageInfos", "CCamera::Stop", "CCamera::UnInit"})
        EXPECT_GE(debug.Count(text), 1) << text;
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
TEST_F(EngineTest, DeviceWatchWindowEndsWithUnInitAndWithTheEngine) {
    // Without a window driver the hidden window cannot exist, so the test is skipped rather than
    // failed.
    if (!WindowsCanBeCreated()) GTEST_SKIP() << "no window driver in this Wine prefix";
    // Has to come before Init, which starts the watch and needs the module holding the window
    // template.
    platform::UseModule(GetModuleHandleA(nullptr));
    Make(kSmallCamera);
    ASSERT_EQ(1, m_Camera->Init(0));
    platform::SleepMs(100);
    EXPECT_TRUE(platform::device_watch::Running());
    EXPECT_EQ(1, m_Camera->UnInit());
    // Checked without a pause, so UnInit must have ended the watch by the time it returns.
    EXPECT_FALSE(platform::device_watch::Running());

    ASSERT_EQ(1, m_Camera->Init(0));
    EXPECT_TRUE(platform::device_watch::Running());
    // No UnInit this time: the destructor alone has to end the watch.
    m_Camera.reset();
    EXPECT_FALSE(platform::device_watch::Running());
    // Clears the module set above, so that later tests do not run with it.
    platform::UseModule(nullptr);
}

}  // namespace
#endif

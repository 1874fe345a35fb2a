// The adapter's names, resolution list corrections, enlarged mode and corrected setters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceProbe.h"
#include "TestSupport.h"
#include "backend_quillon/CameraDevice.h"
#include "quillon/quillon_sim.h"

namespace {

// Builds the simulator's description of a single camera. The optional last argument is the index
// of the entry the camera starts at, 0 being the first.
std::string OneCamera(const std::string& name, const std::string& resolutions, int resolution = 0) {
    return "cameras = 1\n[camera]\nname = " + name + "\nresolutions = " + resolutions +
           "\nresolution = " + std::to_string(resolution) + "\n";
}

// Each test gets a fresh adapter. The probe holds a reference to it, so m_Device has to stay
// declared before m_Probe.
class DeviceTest : public ::testing::Test {
protected:
    // The simulated world has to be set up first, because the name handed to SetName is the one
    // the adapter finds for camera 0 in it. The call log is emptied last, so a test counts only
    // the library calls made after opening.
    void Open(const std::string& description) {
        ResetWorld(description.c_str());
        m_Device.SetName(m_Device.DeviceName(0));
        QuillonSim_ClearCallLog();
    }

    CameraDevice m_Device;
    CameraDeviceProbe m_Probe{m_Device};
};

TEST(ModelNameTest, EverythingBeforeTheLastDot) {
    struct Case {
        const char* name;
        const char* model;
    };
    // Only the last dot cuts: "VividarII.200.7" gives "VividarII.200", while that same text as a
    // full name gives "VividarII". A name without a dot is its own model.
    const Case cases[] = {
        {"Lumiscan500.0042", "Lumiscan500"},
        {"Corvo Mini", "Corvo Mini"},
        {"VividarII.200.7", "VividarII.200"},
        {"VividarII.200", "VividarII"},
        {"", ""},
    };
    // One adapter takes the names in turn, so the empty last one also shows that the model before
    // it is not kept.
    CameraDevice device;
    for (const Case& c : cases) {
        device.SetName(c.name);
        EXPECT_EQ(c.model, device.ModelName()) << c.name;
    }
}

TEST(ModelNameTest, ALongNameIsCutTo255Characters) {
    CameraDevice device;
    const std::string longName(300, 'x');
    // SetName answers the length it kept, 255 of the 300 characters here.
    EXPECT_EQ(255, device.SetName(longName.c_str()));
    EXPECT_EQ(std::string(255, 'x'), device.Name());
    // A null name is accepted and empties the stored one.
    EXPECT_EQ(0, device.SetName(nullptr));
    EXPECT_EQ(std::string(), device.Name());
}

TEST_F(DeviceTest, ResolutionListIsCorrectedPerModel) {
    struct Case {
        const char* name;
        const char* resolutions;
        int count;
        int index;
        const char* label;
        int width, height;
    };
    // The label keeps the library's text even where the size is corrected: "1280X1024" measures
    // 1272 by 1016, 8 less each way, and "320X240" loses 12 rows. For "VividarII.200" the three
    // listed entries become four, the added one sitting at index 2 and not at the end.
    const Case cases[] = {
        {"VividarII.200.7", "1920X1080, 1280X720, 640X480", 4, 2, "3264X1836", 3264, 1836},
        {"VividarII.200.7", "1920X1080, 1280X720, 640X480", 4, 1, "1280X720", 1280, 720},
        {"Lumiscan500.0042", "1280X1024, 640X512", 2, 0, "1280X1024", 1272, 1016},
        {"Corvo Mini", "640X480, 320X240", 2, 1, "320X240", 320, 228},
        {"Corvo Mini.3", "640X480, 320X240", 2, 0, "640X480", 640, 468},
        {"Fleetscan.9", "1920X1080, 640X480", 2, 1, "640X480", 640, 480},
        // One dot only: the model is "VividarII", which has no enlarged mode.
        {"VividarII.200", "1920X1080, 1280X720, 640X480", 3, 2, "640X480", 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
        Open(OneCamera(c.name, c.resolutions));
        EXPECT_EQ(c.count, m_Device.GetResolutionCount());
        EXPECT_STREQ(c.label, m_Device.GetResItemName(c.index));
        EXPECT_EQ(c.width, m_Device.GetResWidth(c.index));
        EXPECT_EQ(c.height, m_Device.GetResHeight(c.index));
    }
}

TEST_F(DeviceTest, NegativeResolutionBecomesZeroAndThePreviousIndexIsRecorded) {
    Open(OneCamera("Fleetscan.9", "1920X1080, 1280X720, 640X480", 2));
    // Index 2 is current here, so -5 reaches the library as 0 and the file receives the 2 being
    // left.
    EXPECT_EQ(1, m_Device.SetResolution(-5));
    EXPECT_EQ(0, m_Device.GetResolution());
    EXPECT_EQ((std::vector<std::string>{"SetResolution 0"}), CallsTo("SetResolution"));
    EXPECT_NE(std::string::npos, ReadIni().find("[Fleetscan_p]\r\nresolution=2")) << ReadIni();
    // This moves from 0 to 1, and the file must now hold 0, the index left, not the one chosen.
    m_Device.SetResolution(1);
    EXPECT_NE(std::string::npos, ReadIni().find("resolution=0")) << ReadIni();
}

TEST_F(DeviceTest, EnlargedModeTwiceKeepsOneResizeBuffer) {
    Open(OneCamera("VividarII.200.7", "1920X1080, 1280X720, 640X480", 1));
    m_Device.SetResolution(2);
    EXPECT_NE(nullptr, m_Device.Enlarged());
    EXPECT_EQ(2, m_Device.GetResolution());
    // The enlarged mode exists only in the adapter: it reports index 2 while the library runs at
    // its own entry 0.
    EXPECT_EQ(0.0, QuillonSim_ReadSetting("Resolution"));
    // Room for a 65536-byte header plus the picture, 3264 * 1836 * 3 = 17978112 bytes.
    const std::size_t size = std::size_t(64 * 1024) + 17978112u;
    ASSERT_EQ(size, m_Probe.Resize().size());
    // Kept to show below that neither choosing the mode again nor leaving it moves the buffer.
    const unsigned char* buffer = m_Probe.Resize().data();

    m_Device.SetResolution(2);
    EXPECT_EQ(buffer, m_Probe.Resize().data());
    EXPECT_EQ(size, m_Probe.Resize().size());
    EXPECT_EQ((std::vector<std::string>{"SetResolution 0", "SetResolution 0"}), CallsTo("SetResolution"));

    m_Device.SetResolution(1);
    EXPECT_EQ(nullptr, m_Device.Enlarged());
    EXPECT_EQ(1, m_Device.GetResolution());
    EXPECT_EQ(buffer, m_Probe.Resize().data());
}

// The library's header length says nothing of the images it writes: whatever it
// answers, the resize buffer has room for the longest header an image can name.
TEST_F(DeviceTest, TheResizeBufferHoldsAnyHeaderWhateverTheHeaderLengthSays) {
    // A negative length, zero, two ordinary ones and one byte more than the 64 KiB reserved.
    for (int head : {-7, 0, 16, 32, 64 * 1024 + 1}) {
        SCOPED_TRACE(head);
        // A new adapter for each length, so that a buffer sized in an earlier round cannot satisfy
        // the check.
        CameraDevice device;
        ResetWorld(OneCamera("VividarII.200.7", "1920X1080, 1280X720, 640X480").c_str());
        device.SetName(device.DeviceName(0));
        QuillonSim_SetFault("DataHeadLen", head, 0, -1);
        device.SetResolution(2);
        EXPECT_EQ(std::size_t(64 * 1024) + 17978112u, CameraDeviceProbe(device).Resize().size());
    }
}

TEST_F(DeviceTest, ExposureIsLeftAloneWhileAutoExposureIsOn) {
    Open(OneCamera("Fleetscan.9", "640X480"));
    m_Device.SetAutoExposure(1);
    const double before = QuillonSim_ReadSetting("Exposure");
    QuillonSim_ClearCallLog();
    // With auto exposure on, the answer is a plain 1 and the library is not called.
    EXPECT_EQ(1, m_Device.SetExposure(20.0f));
    EXPECT_TRUE(CallsTo("SetExposure").empty());
    EXPECT_EQ(before, QuillonSim_ReadSetting("Exposure"));

    m_Device.SetAutoExposure(0);
    // The answer drops the fraction, 49 for 49.7, but the camera itself is given the unrounded
    // value.
    EXPECT_EQ(49, m_Device.SetExposure(49.7f));
    EXPECT_NEAR(49.7, QuillonSim_ReadSetting("Exposure"), 0.01);
}

TEST_F(DeviceTest, GainReadsTheAutoExposureStateAndSetsAnyway) {
    Open(OneCamera("Fleetscan.9", "640X480"));
    m_Device.SetAutoExposure(1);
    QuillonSim_ClearCallLog();
    m_Device.SetAnaloggain(5);
    // The order counts: the state is read before the gain is set, and auto exposure being on does
    // not hold the gain back.
    EXPECT_EQ((std::vector<std::string>{"GetAutoExposure", "SetAnaloggain"}),
              NamesAmong({"GetAutoExposure", "SetAnaloggain"}));
    EXPECT_EQ(5.0, QuillonSim_ReadSetting("Analoggain"));
    // SetGamma answers with what the library holds once it has set it.
    const int answered = m_Device.SetGamma(150);
    EXPECT_EQ(150.0, QuillonSim_ReadSetting("Gamma"));
    EXPECT_EQ(m_Device.GetGamma(), answered);
}

TEST_F(DeviceTest, CalculationsBeforeAcquisitionReachNoLibrary) {
    Open(OneCamera("Fleetscan.9", "640X480"));
    // -3 is the adapter's own answer when nothing is being acquired. It is the same with a null
    // frame as with the ready one, and the empty logs below show that the library was not asked.
    EXPECT_EQ(-3, m_Device.CalcFlatfield());
    EXPECT_EQ(-3, m_Device.CalcWhiteBalance(m_Device.ReadyRaw(), 0));
    EXPECT_EQ(-3, m_Device.CalcWhiteBalance(nullptr, 0));
    EXPECT_TRUE(CallsTo("CalcFlatfield").empty());
    EXPECT_TRUE(CallsTo("CalcWhiteBalance").empty());
}

TEST_F(DeviceTest, CalculationsWhileAcquiringGetTheReadyFrame) {
    Open(OneCamera("Fleetscan.9", "64X48"));
    // ToggleCapture starts acquisition here and ends it at the second call, so the calculations
    // must stay between the two.
    m_Device.ToggleCapture();
    ASSERT_TRUE(m_Device.Acquiring());
    // Only the adapter's refusal is ruled out; what the library itself answers is left open. The
    // log then shows one library call for each calculation.
    EXPECT_NE(-3, m_Device.CalcFlatfield());
    EXPECT_NE(-3, m_Device.CalcWhiteBalance(m_Device.ReadyRaw(), 0));
    m_Device.ToggleCapture();
    EXPECT_EQ(1u, CallsTo("CalcFlatfield").size());
    EXPECT_EQ(1u, CallsTo("CalcWhiteBalance").size());
}

}  // namespace

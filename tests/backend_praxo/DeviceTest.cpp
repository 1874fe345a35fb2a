// The adapter's own rules over a simulated camera.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestSupport.h"
#include "backend_praxo/CameraDevice.h"
#include "praxo/praxo_sim.h"

namespace {

// PraxoSim_ReadSetting takes one index for two kinds of setting. Property ids go in with 1000
// added, while a capability id such as PRAXO_CAPA_SAMPLE_DEPTH is passed as it is, so a property
// read without the offset asks for a different setting.
constexpr int kGainProperty = 1000 + PRAXO_PROP_GAIN;
constexpr int kExposureProperty = 1000 + PRAXO_PROP_EXPOSURE;
constexpr int kChannelGainProperty = 1000 + PRAXO_PROP_CHANNEL_GAIN;

// `keys` is appended last and so falls into the [camera] section. It must bring its own line ends,
// one after each key.
std::string Camera(const std::string& keys) { return "cameras = 1\n[camera]\nname = ABC\n" + keys; }

// Opens the adapter over `description` and closes it again.
class DeviceTest : public ::testing::Test {
protected:
    // The description has to be in place before Open looks for a camera. The log is cleared last,
    // so that CallsTo counts only what the test body causes and not the calls made while opening.
    void Open(const std::string& description) {
        ResetWorld(description.c_str());
        m_Device.Open();
        PraxoSim_ClearCallLog();
    }
    // Runs after a failed ASSERT too, which leaves a loop before its own Close. After a loop that
    // ran through, Close is called a second time, so it has to accept a device that is already
    // closed.
    void TearDown() override { m_Device.Close(); }

    CameraDevice m_Device;
};

// `gainRange` holds minimum, maximum, step and default in that order. The two flags say whether
// the setter is expected to reach the camera.
struct AutoExposureCase {
    const char* name;
    const char* gainRange;
    int autoExposure;
    bool gainWritten;
    bool exposureWritten;
};

// The rows sit on both sides of the limit for the gain maximum: 5.9 makes gain a mode, 6.0 makes
// it a real gain. Automatic exposure blocks exposure in both cases, but gain only when it is a
// real one.
TEST_F(DeviceTest, AutoExposureHoldsGainUnlessGainIsAMode) {
    const AutoExposureCase cases[] = {
        {"mode gain, auto on", "0 5.9 1 0", 1, true, false},
        {"real gain, auto on", "0 6.0 0.1 1", 1, false, false},
        {"mode gain, auto off", "0 5.9 1 0", 0, true, true},
        {"real gain, auto off", "0 6.0 0.1 1", 0, true, true},
    };
    for (const AutoExposureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(Camera(std::string("auto_exposure = yes\ngain = ") + c.gainRange + "\n"));
        // This query caches the range and sets m_GainIsMode, so it has to come before
        // SetAnaloggain, whose answer depends on that flag.
        m_Device.GetAnaloggainRange();
        ASSERT_EQ(1, m_Device.SetAutoExposure(c.autoExposure));
        // Read after the switch to or from automatic exposure, so that a change made by the switch
        // itself cannot pass for a write by the setters below.
        double gainBefore = PraxoSim_ReadSetting(kGainProperty, 0);
        double exposureBefore = PraxoSim_ReadSetting(kExposureProperty, 0);

        // With "0 6.0 0.1 1" and automatic exposure on, the call returns 0 and the setting keeps
        // its earlier value. With "0 5.9 1 0" it returns 1 and the setting reads 2.0.
        EXPECT_EQ(c.gainWritten ? 1 : 0, m_Device.SetAnaloggain(2));
        EXPECT_EQ(c.exposureWritten ? 1 : 0, m_Device.SetExposure(33.0f));
        EXPECT_EQ(c.gainWritten ? 2.0 : gainBefore, PraxoSim_ReadSetting(kGainProperty, 0));
        EXPECT_EQ(c.exposureWritten ? 33.0 : exposureBefore, PraxoSim_ReadSetting(kExposureProperty, 0));
        // The flag tells that the camera has automatic exposure, not that it is on: it is 1 in the
        // rows that switched it off as well.
        EXPECT_EQ(1, m_Device.m_HasAutoExposure);
        m_Device.Close();
    }
}

TEST_F(DeviceTest, GainModeFollowsTheCachedMaximumEvenWhenTheQueryFails) {
    Open(Camera("gain = 0 5.9 1 0\n"));
    EXPECT_EQ(1, m_Device.GetAnaloggainRange());
    EXPECT_EQ(1, m_Device.m_GainIsMode);
    EXPECT_DOUBLE_EQ(5.9, m_Device.m_GainRange.maximum);

    // The fault starts with the next call, so the values cached by the first query are the only
    // source for the checks that follow.
    PraxoSim_SetFault("PRAXO_Prop_GetAttr", PRAXOSIM_WRONG_STATE, 0, -1);
    // The library's status comes back unchanged, while the mode flag and the maximum stay as the
    // last good query left them.
    EXPECT_EQ(PRAXOSIM_WRONG_STATE, m_Device.GetAnaloggainRange());
    EXPECT_EQ(1, m_Device.m_GainIsMode);
    EXPECT_DOUBLE_EQ(5.9, m_Device.m_GainRange.maximum);
}

TEST_F(DeviceTest, CameraWithoutAutoExposureLetsEverythingThrough) {
    // A maximum of 16 makes this a real gain, the kind that automatic exposure would block. The
    // writes below pass because the camera has no automatic exposure.
    Open(Camera("auto_exposure = no\ngain = 0 16 0.1 1\n"));
    m_Device.GetAnaloggainRange();
    EXPECT_EQ(0, m_Device.GetAutoExposure());
    EXPECT_EQ(0, m_Device.m_HasAutoExposure);
    EXPECT_EQ(1, m_Device.SetAnaloggain(7));
    EXPECT_EQ(1, m_Device.SetExposure(12.5f));
    // 12.5 is exact in a float, so the comparison needs no tolerance beyond that of
    // EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(12.5, m_Device.GetExposure());
    EXPECT_EQ(7, m_Device.GetAnaloggain());
}

struct SpeedCase {
    const char* speeds;
    int count;
    int highNormal;
    int mainsFrequency;
};

// Only the exact lists "High, Normal" and "50HZ, 60HZ" set a flag. Another letter case, the
// reverse order or a single entry leaves both at 0, though the count is still right.
TEST_F(DeviceTest, FrameSpeedTextsChooseTheControl) {
    const SpeedCase cases[] = {
        {"High", 1, 0, 0},
        {"50HZ", 1, 0, 0},
        {"High, Normal", 2, 1, 0},
        {"50HZ, 60HZ", 2, 0, 1},
        {"high, Normal", 2, 0, 0},
        {"50Hz, 60Hz", 2, 0, 0},
        {"Normal, High", 2, 0, 0},
        {"Slow, Medium, Fast", 3, 0, 0},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(c.speeds);
        Open(Camera(std::string("speeds = ") + c.speeds + "\nspeed = 0\n"));
        // 7 is neither of the expected values, so a 0 afterwards proves that the flag was written
        // and not just left alone.
        m_Device.m_HighNormalSpeed = 7;
        m_Device.m_MainsFrequencySpeed = 7;
        // Counting the speeds also sets both flags, so they are valid only after this call.
        EXPECT_EQ(c.count, m_Device.GetPixelclockCount());
        EXPECT_EQ(c.highNormal, m_Device.m_HighNormalSpeed);
        EXPECT_EQ(c.mainsFrequency, m_Device.m_MainsFrequencySpeed);
        m_Device.Close();
    }
}

TEST_F(DeviceTest, FrameSpeedNameKeepsNineteenCharactersAndIgnoresMissingValues) {
    Open(Camera("speeds = ABCDEFGHIJKLMNOPQRSTUVWXYZ, Normal\n"));
    // The 26 letters are cut after S, the nineteenth.
    EXPECT_STREQ("ABCDEFGHIJKLMNOPQRS", m_Device.GetPixelclockName(0));
    EXPECT_STREQ("Normal", m_Device.GetPixelclockName(1));
    // The list has the indexes 0 and 1. For 2 and -1 the text of the last successful read stays,
    // so these checks depend on the read of index 1 just before.
    EXPECT_STREQ("Normal", m_Device.GetPixelclockName(2));
    EXPECT_STREQ("Normal", m_Device.GetPixelclockName(-1));
}

TEST_F(DeviceTest, ResolutionTextsAndSizes) {
    Open(kFiveResolutions);
    EXPECT_EQ(5, m_Device.GetResolutionCount());
    EXPECT_STREQ("1920X1080", m_Device.GetResItemName(1));
    EXPECT_STREQ("1920X1080", m_Device.GetResItemName(5));  // beyond the list: slot kept
    EXPECT_EQ(2592, m_Device.GetResWidth(0));
    EXPECT_EQ(240, m_Device.GetResHeight(4));
    EXPECT_EQ(0, m_Device.GetResWidth(9));  // the library rejects it
    // The size queries above asked about other indexes, yet the camera is still at its starting
    // index 3: asking for a size selects nothing.
    EXPECT_EQ(3, m_Device.GetResolution());
    EXPECT_EQ(1, m_Device.SetResolution(1));
    EXPECT_EQ(1, m_Device.GetResolution());
}

// `onePushOnly` is expected only where one-push is all the camera offers; a continuous camera
// gives 1 and 0.
struct WhiteBalanceCase {
    const char* whiteBalance;
    int autoWhiteBalance;
    int onePushOnly;
};

TEST_F(DeviceTest, WhiteBalanceQuerySetsTheFlags) {
    const WhiteBalanceCase cases[] = {
        {"continuous", 1, 0},
        {"onepush", 0, 1},
        {"none", 0, 0},
    };
    for (const WhiteBalanceCase& c : cases) {
        SCOPED_TRACE(c.whiteBalance);
        Open(Camera(std::string("white_balance = ") + c.whiteBalance + "\n"));
        m_Device.m_HasAutoWhiteBalance = 7;
        m_Device.m_HasOnePushWhiteBalanceOnly = 7;
        // One query writes both flags. With "none" both go from 7 to 0, so nothing survives from a
        // camera opened earlier.
        m_Device.QueryWhiteBalance();
        EXPECT_EQ(c.autoWhiteBalance, m_Device.m_HasAutoWhiteBalance);
        EXPECT_EQ(c.onePushOnly, m_Device.m_HasOnePushWhiteBalanceOnly);
        m_Device.Close();
    }
}

TEST_F(DeviceTest, FailedWhiteBalanceReadIsNoValue) {
    Open(Camera("white_balance = continuous\n"));
    EXPECT_EQ(1, m_Device.SetWhiteBalanceState(2));
    EXPECT_EQ(2, m_Device.GetWhiteBalanceState());
    // Set after the good read, so it hits the next one. The result must then be kNoValue, neither
    // the 2 still set in the camera nor the library's status.
    PraxoSim_SetFault("PRAXO_Capa_GetValue", PRAXOSIM_CAMERA_GONE, 0, 1);
    EXPECT_EQ(kNoValue, m_Device.GetWhiteBalanceState());
}

struct FeatureCase {
    const char* keys;
    int flatfield;
    int monochrome;
};

// The second and third rows swap yes and no, so a query that wrote the other one's flag would be
// noticed.
TEST_F(DeviceTest, FeatureQueriesSetTheirFlags) {
    const FeatureCase cases[] = {
        {"flat_field = yes\nmonochrome = yes\n", 1, 1},
        {"flat_field = no\nmonochrome = yes\n", 0, 1},
        {"flat_field = yes\nmonochrome = no\n", 1, 0},
    };
    for (const FeatureCase& c : cases) {
        SCOPED_TRACE(c.keys);
        Open(Camera(c.keys));
        m_Device.m_HasFlatfield = 7;
        m_Device.m_HasMonochrome = 7;
        m_Device.QueryFlatfield();
        m_Device.QueryMonochrome();
        EXPECT_EQ(c.flatfield, m_Device.m_HasFlatfield);
        EXPECT_EQ(c.monochrome, m_Device.m_HasMonochrome);
        m_Device.Close();
    }
}

// A `failingStatus` of 1 means success, and no fault is set for that row.
struct ChannelGainCase {
    const char* name;
    int failingStatus;  // of the second write
    int result;
};

// The third channel is written even after the second failed; any failure status
// (not only 0) makes the whole write fail.
TEST_F(DeviceTest, ChannelGainWritesAllThreeAndReportsAnyFailure) {
    const ChannelGainCase cases[] = {
        {"no fault", 1, 1},
        {"second returns 0", 0, 0},
        {"second returns an error code", PRAXOSIM_BAD_ARGUMENT, 0},
    };
    for (const ChannelGainCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(Camera("channel_gain = 1 255 1 64\n"));
        // The last two arguments let one call pass and then fail one. Channel 1 is written,
        // channel 2 fails and channel 3 is written again.
        if (c.failingStatus != 1) PraxoSim_SetFault("PRAXO_Prop_SetValue", c.failingStatus, 1, 1);
        EXPECT_EQ(c.result, m_Device.SetChannelGain(10, 20, 30));
        EXPECT_EQ(3u, CallsTo("PRAXO_Prop_SetValue").size());
        // The simulator numbers the channels from 1 to 3, while m_ChannelGain in the adapter is
        // indexed from 0 to 2.
        EXPECT_EQ(10.0, PraxoSim_ReadSetting(kChannelGainProperty, 1));
        // After the failed write the second channel still holds 64, the default given as the last
        // number of the key.
        EXPECT_EQ(c.failingStatus == 1 ? 20.0 : 64.0, PraxoSim_ReadSetting(kChannelGainProperty, 2));
        EXPECT_EQ(30.0, PraxoSim_ReadSetting(kChannelGainProperty, 3));
        m_Device.Close();
    }
}

TEST_F(DeviceTest, ChannelGainReadGivesZeroForAFailedChannel) {
    Open(Camera("channel_gain = 1 255 1 64\n"));
    m_Device.SetChannelGain(10, 20, 30);
    PraxoSim_SetFault("PRAXO_Prop_GetValue", PRAXOSIM_WRONG_STATE, 1, 1);
    m_Device.GetChannelGain();
    EXPECT_EQ(10.0, m_Device.m_ChannelGain[0]);
    // The camera holds 20 here, but the failed read is stored as 0, and the third channel is still
    // read after it.
    EXPECT_EQ(0.0, m_Device.m_ChannelGain[1]);
    EXPECT_EQ(30.0, m_Device.m_ChannelGain[2]);
}

TEST_F(DeviceTest, RangeQueryFillsTheCacheOnlyOnSuccess) {
    Open(Camera("gamma = 10 300 2 100\ncontrast = none\n"));
    EXPECT_EQ(1, m_Device.GetGammaRange());
    EXPECT_EQ(1, m_Device.m_HasGamma);
    EXPECT_EQ(10.0, m_Device.m_GammaRange.minimum);
    EXPECT_EQ(300.0, m_Device.m_GammaRange.maximum);
    EXPECT_EQ(2.0, m_Device.m_GammaRange.step);
    EXPECT_EQ(100.0, m_Device.m_GammaRange.defaultValue);

    // Planted values show what a failed query touches: it clears m_HasContrast but leaves the
    // cached range at 42.
    m_Device.m_ContrastRange.maximum = 42.0;
    m_Device.m_HasContrast = 1;
    EXPECT_NE(1, m_Device.GetContrastRange());
    EXPECT_EQ(0, m_Device.m_HasContrast);
    EXPECT_EQ(42.0, m_Device.m_ContrastRange.maximum);
}

TEST_F(DeviceTest, PropertyReadsTruncateTowardZero) {
    Open(Camera("auto_exposure = no\nexposure = 0.1 1000 0.1 20\n"));
    m_Device.SetExposure(20.9f);
    // 20.9 has no exact float form; the nearest one is off by less than a millionth, hence the
    // tolerance.
    EXPECT_NEAR(20.9, m_Device.GetExposure(), 1e-5);
    EXPECT_EQ(1, m_Device.SetSharpness(3.7f));
    // 3.7 comes back as 3, where rounding would give 4.
    EXPECT_EQ(3, m_Device.GetSharpness());
}

TEST_F(DeviceTest, NoCameraGivesNoValuesAndCallsNoDevice) {
    ResetWorld(kNoCamera);
    EXPECT_EQ(0, m_Device.Open());
    PraxoSim_ClearCallLog();
    // These flags are planted because the queries differ without a camera: GetGammaRange clears
    // its flag, while QueryMonochrome and QueryWhiteBalance leave theirs at 1.
    m_Device.m_HasGamma = 1;
    m_Device.m_HasMonochrome = 1;
    m_Device.m_HasAutoWhiteBalance = 1;

    EXPECT_EQ(0, m_Device.DeviceCount());
    // The device name is a null pointer without a camera, but the resolution and speed names are
    // empty strings. Only the first needs a null check before use as text.
    EXPECT_EQ(nullptr, m_Device.DeviceName(0));
    EXPECT_EQ(0, m_Device.DeviceProduct());
    EXPECT_EQ(0, m_Device.GetResolutionCount());
    EXPECT_STREQ("", m_Device.GetResItemName(-1));
    EXPECT_STREQ("", m_Device.GetPixelclockName(0));
    EXPECT_EQ(0, m_Device.GetResWidth(0));
    EXPECT_EQ(0, m_Device.GetResolution());
    EXPECT_EQ(0, m_Device.GetPixelclockCount());
    // 0 could be a real state for these calls, so they answer kNoValue, while counts, sizes and
    // plain property reads give 0.
    EXPECT_EQ(kNoValue, m_Device.GetWhiteBalanceState());
    EXPECT_EQ(kNoValue, m_Device.QueryWhiteBalance());
    EXPECT_EQ(kNoValue, m_Device.QueryMonochrome());
    EXPECT_EQ(0, m_Device.QueryFlatfield());
    EXPECT_EQ(0, m_Device.GetGammaRange());
    EXPECT_EQ(0, m_Device.GetAnaloggain());
    EXPECT_EQ(0.0, m_Device.GetExposure());
    EXPECT_EQ(0, m_Device.SetGamma(5));
    EXPECT_EQ(0, m_Device.SetChannelGain(1, 2, 3));
    EXPECT_EQ(kNoValue, m_Device.SaveTeam(0));
    EXPECT_EQ(kNoValue, m_Device.LoadTeam(0));

    EXPECT_EQ(0, m_Device.m_HasGamma);
    EXPECT_EQ(1, m_Device.m_HasMonochrome);
    EXPECT_EQ(1, m_Device.m_HasAutoWhiteBalance);
    // Covers everything since the log was cleared after Open: each call above was answered by the
    // adapter without reaching the library.
    EXPECT_TRUE(CallLog().empty());
}

TEST_F(DeviceTest, OpenHandsTheSettingsFolderToTheLibrary) {
    ResetWorld(kFiveResolutions);
    // Called directly and not through the fixture's Open, so the log keeps the library calls that
    // are counted at the end.
    EXPECT_EQ(1, m_Device.Open());
    EXPECT_EQ(1, m_Device.DeviceCount());
    EXPECT_STREQ("ABC", m_Device.DeviceName(0));
    ASSERT_FALSE(m_Device.m_SettingsFolder.empty());
    // The closing separator lets a file name be appended to the folder as it is.
    EXPECT_EQ('\\', m_Device.m_SettingsFolder.back());
    // The spelling of this folder name is part of the path and is matched letter by letter.
    EXPECT_NE(std::string::npos, m_Device.m_SettingsFolder.find("\\PlugIn Configue\\"));
    EXPECT_EQ(0xEC03, m_Device.DeviceProduct());
    EXPECT_EQ(1u, CallsTo("PRAXO_Api_Init").size());
    EXPECT_EQ(1u, CallsTo("PRAXO_Dev_Open").size());
}

}  // namespace

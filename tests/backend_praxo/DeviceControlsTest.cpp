// The standard controls over a simulated camera: ranges from its attributes, values and
// flags through the adapter, and requests refused before they reach the camera.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "backend_praxo/CCamera.h"
#include "backend_praxo/CameraDevice.h"
#include "backend_praxo/DeviceControls.h"
#include "praxo/praxo_sim.h"

namespace {

using camera_controls::kAuto;
using camera_controls::kManual;
using camera_controls::Property;
using camera_controls::Range;
using camera_controls::Result;

// Added to a PRAXO_PROP_ number when a property is read through PraxoSim_ReadSetting; the
// PRAXO_CAPA_ numbers are passed as they are.
constexpr int kProperty = 1000;

// Every property with ranges a whole-number slider cannot take as they stand.
const char* const kFullCamera =
    "cameras = 1\n[camera]\nname = ABC\nauto_exposure = yes\nwhite_balance = continuous\n"
    "gain = 1 16 0.1 1\nexposure = 0.1 1000 0.1 20\nae_target = 16 240 1 120\n"
    "sharpness = 0 100 1 10\ngamma = 10 300 1 100\ncontrast = 0 200 1 100\nsaturation = 0 200 1 100\n";
// Lacks auto exposure, white balance and sharpness, for the tests of what is refused or offered in
// manual mode only.
const char* const kPlainCamera =
    "cameras = 1\n[camera]\nname = ABC\nauto_exposure = no\nwhite_balance = none\nsharpness = none\n"
    "exposure = 1 2000 0.5 30\n";
const char* const kOnePushCamera = "cameras = 1\n[camera]\nname = ABC\nwhite_balance = onepush\n";

class DeviceControlsTest : public ::testing::Test {
protected:
    // The call log is cleared after the device has opened, so that Writes() counts only what the
    // test itself causes.
    void Open(const char* description) {
        ResetWorld(description);
        m_Device.Open();
        PraxoSim_ClearCallLog();
    }
    // Also runs after a test that has closed the device itself, so a second Close() must do no
    // harm.
    void TearDown() override { m_Device.Close(); }
    // Property and capability writes together: zero shows that a refused request changed neither a
    // value nor a switch.
    int Writes() { return int(CallsTo("PRAXO_Prop_SetValue").size() + CallsTo("PRAXO_Capa_SetValue").size()); }

    CameraDevice m_Device;
    // Must stay below m_Device, since members are built in the order of declaration and this one
    // is built from the device.
    DeviceControls m_Controls{m_Device};
};

struct RangeCase {
    Property property;
    Range want;
    int settingId;  // what ReadSetting reads for a manual value, -1 for none
    // Turns the control's value into the number the simulator should then hold; null where
    // settingId is -1, because the loop stops before using it.
    double (*written)(long value);
};

double Same(long value) { return double(value); }
// Uses the conversion of the controls themselves, so fixed figures are checked in later tests: -3
// is 125 ms and 1 is 2000 ms.
double Milliseconds(long value) { return camera_controls::MillisecondsOf(value); }

// For each property the range is compared first, then both ends are set and read back, and last
// come the requests that must be refused.
TEST_F(DeviceControlsTest, RangesValuesAndFlagsOfEveryProperty) {
    Open(kFullCamera);
    // For exposure, 2^-13 s is about 0.122 ms and lies inside the camera's 0.1 ms minimum, while
    // 2^-14 s, about 0.061 ms, does not. The maximum of 1000 ms is 2^0 s.
    const RangeCase cases[] = {
        {Property::Brightness, {16, 240, 1, 120, kManual}, kProperty + PRAXO_PROP_AE_TARGET, Same},
        {Property::Contrast, {0, 200, 1, 100, kManual}, kProperty + PRAXO_PROP_CONTRAST, Same},
        {Property::Gamma, {10, 300, 1, 100, kManual}, kProperty + PRAXO_PROP_GAMMA, Same},
        {Property::Saturation, {0, 200, 1, 100, kManual}, kProperty + PRAXO_PROP_SATURATION, Same},
        {Property::Sharpness, {0, 100, 1, 10, kManual}, kProperty + PRAXO_PROP_SHARPNESS, Same},
        // A step of 0.1 is one whole step.
        {Property::Gain, {1, 16, 1, 1, kManual}, kProperty + PRAXO_PROP_GAIN, Same},
        // 0.1 ms .. 1 s: 2^-13 s is the shortest whole step inside, 20 ms is nearest 2^-6 s.
        {Property::Exposure, {-13, 0, 1, -6, kAuto | kManual}, kProperty + PRAXO_PROP_EXPOSURE, Milliseconds},
        {Property::WhiteBalance, {0, 0, 1, 0, kAuto | kManual}, -1, nullptr},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(int(c.property));
        Range range;
        ASSERT_EQ(Result::Ok, m_Controls.GetRange(c.property, range));
        EXPECT_EQ(c.want.minimum, range.minimum);
        EXPECT_EQ(c.want.maximum, range.maximum);
        EXPECT_EQ(c.want.step, range.step);
        EXPECT_EQ(c.want.defaultValue, range.defaultValue);
        EXPECT_EQ(c.want.flags, range.flags);
        // White balance has no number to set or read back; its switch has a test of its own.
        if (c.settingId < 0) continue;

        // Auto exposure off, so gain and exposure take manual values.
        ASSERT_EQ(1, m_Device.SetAutoExposure(0));
        for (long value : {range.minimum, range.maximum}) {
            EXPECT_EQ(Result::Ok, m_Controls.Set(c.property, value, kManual));
            EXPECT_DOUBLE_EQ(c.written(value), PraxoSim_ReadSetting(c.settingId, 0));
            long read = 0, flags = 0;
            EXPECT_EQ(Result::Ok, m_Controls.Get(c.property, read, flags));
            EXPECT_EQ(value, read);
            EXPECT_EQ(kManual, flags);
        }

        // Taken after the last accepted value, so the comparison at the end of the loop shows
        // whether a refused request changed anything.
        const double before = PraxoSim_ReadSetting(c.settingId, 0);
        PraxoSim_ClearCallLog();
        EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(c.property, range.minimum - 1, kManual));
        EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(c.property, range.maximum + 1, kManual));
        // A request must carry exactly one of the two flags; none and both are refused alike, even
        // though the value is in range.
        EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(c.property, range.minimum, 0));
        EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(c.property, range.minimum, kAuto | kManual));
        // Exposure is skipped here because its range offers the automatic mode and the request
        // would be accepted.
        if (!(range.flags & kAuto)) {
            EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(c.property, range.minimum, kAuto));
        }
        EXPECT_EQ(0, Writes());
        EXPECT_EQ(before, PraxoSim_ReadSetting(c.settingId, 0));
    }
}

TEST_F(DeviceControlsTest, ExposureAutoFlagIsAutoExposure) {
    Open(kFullCamera);
    // Only the flag is checked on reading back; no particular value is expected while the camera
    // sets the exposure.
    ASSERT_EQ(Result::Ok, m_Controls.Set(Property::Exposure, -5, kAuto));
    EXPECT_EQ(1, PraxoSim_ReadSetting(PRAXO_CAPA_AUTO_EXPOSURE, 0));
    long value = 0, flags = 0;
    ASSERT_EQ(Result::Ok, m_Controls.Get(Property::Exposure, value, flags));
    EXPECT_EQ(kAuto, flags);

    // A manual value ends auto exposure and reaches the camera in milliseconds.
    ASSERT_EQ(Result::Ok, m_Controls.Set(Property::Exposure, -3, kManual));
    EXPECT_EQ(0, PraxoSim_ReadSetting(PRAXO_CAPA_AUTO_EXPOSURE, 0));
    // 2^-3 s is 0.125 s, or 125 ms.
    EXPECT_DOUBLE_EQ(125.0, PraxoSim_ReadSetting(kProperty + PRAXO_PROP_EXPOSURE, 0));
    ASSERT_EQ(Result::Ok, m_Controls.Get(Property::Exposure, value, flags));
    EXPECT_EQ(-3, value);
    EXPECT_EQ(kManual, flags);

    // A value the dialog set between whole steps reads as the nearest one.
    ASSERT_EQ(1, m_Device.SetExposure(90.0f));
    ASSERT_EQ(Result::Ok, m_Controls.Get(Property::Exposure, value, flags));
    // Nearest is meant by ratio, not by difference: 90 ms is closer to 62.5 ms (-4) in
    // milliseconds, but log2(0.09) is about -3.47, which rounds to -3.
    EXPECT_EQ(-3, value);
}

TEST_F(DeviceControlsTest, WhiteBalanceAutoIsContinuousManualLocks) {
    Open(kFullCamera);
    ASSERT_EQ(Result::Ok, m_Controls.Set(Property::WhiteBalance, 0, kAuto));
    // In the camera's own setting 2 is the continuous balance; the manual request below must bring
    // it to 0.
    EXPECT_EQ(2, PraxoSim_ReadSetting(PRAXO_CAPA_WHITE_BALANCE, 0));
    // Starts at -1 so that the 0 expected below can only have come from Get.
    long value = -1, flags = 0;
    ASSERT_EQ(Result::Ok, m_Controls.Get(Property::WhiteBalance, value, flags));
    EXPECT_EQ(0, value);
    EXPECT_EQ(kAuto, flags);

    ASSERT_EQ(Result::Ok, m_Controls.Set(Property::WhiteBalance, 0, kManual));
    EXPECT_EQ(0, PraxoSim_ReadSetting(PRAXO_CAPA_WHITE_BALANCE, 0));
    ASSERT_EQ(Result::Ok, m_Controls.Get(Property::WhiteBalance, value, flags));
    EXPECT_EQ(kManual, flags);

    // There is no colour temperature to set.
    PraxoSim_ClearCallLog();
    // The range is 0 to 0, so any other value is out of range, even with a valid flag.
    EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(Property::WhiteBalance, 5000, kManual));
    EXPECT_EQ(0, Writes());
}

TEST_F(DeviceControlsTest, WhatTheCameraLacksIsUnsupported) {
    struct Case {
        const char* description;
        Property property;
    };
    const Case cases[] = {
        {kPlainCamera, Property::Sharpness},
        {kPlainCamera, Property::WhiteBalance},
        // A one-push balance has neither an auto switch nor a value.
        {kOnePushCamera, Property::WhiteBalance},
    };
    // Each case opens a new simulated camera and closes it by hand, because TearDown runs only
    // once, after the whole loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.property));
        Open(c.description);
        Range range;
        long value = 0, flags = 0;
        EXPECT_EQ(Result::Unsupported, m_Controls.GetRange(c.property, range));
        EXPECT_EQ(Result::Unsupported, m_Controls.Get(c.property, value, flags));
        // Value and flag would be valid for a camera that has the property, so the refusal comes
        // from the missing feature.
        EXPECT_EQ(Result::Unsupported, m_Controls.Set(c.property, 0, kManual));
        EXPECT_EQ(0, Writes());
        m_Device.Close();
    }
}

TEST_F(DeviceControlsTest, WithoutAutoExposureExposureIsManualOnly) {
    Open(kPlainCamera);
    Range range;
    ASSERT_EQ(Result::Ok, m_Controls.GetRange(Property::Exposure, range));
    // 1 ms .. 2 s: 2^-9 s .. 2^1 s; 30 ms is nearest 2^-5 s.
    EXPECT_EQ(-9, range.minimum);
    EXPECT_EQ(1, range.maximum);
    EXPECT_EQ(-5, range.defaultValue);
    EXPECT_EQ(kManual, range.flags);
    PraxoSim_ClearCallLog();
    // -4 lies inside the range, so the automatic flag alone causes the refusal.
    EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(Property::Exposure, -4, kAuto));
    EXPECT_EQ(0, Writes());
    EXPECT_EQ(Result::Ok, m_Controls.Set(Property::Exposure, 1, kManual));
    EXPECT_DOUBLE_EQ(2000.0, PraxoSim_ReadSetting(kProperty + PRAXO_PROP_EXPOSURE, 0));
}

TEST_F(DeviceControlsTest, AValueSetHereIsWhatATeamSaves) {
    Open(kFullCamera);
    ASSERT_EQ(Result::Ok, m_Controls.Set(Property::Contrast, 42, kManual));
    ASSERT_EQ(1, m_Device.SaveTeam(1));
    // Changes the contrast between save and load, so that the 42 read at the end must have come
    // from the team.
    ASSERT_EQ(1, m_Device.SetContrast(7));
    ASSERT_EQ(1, m_Device.LoadTeam(1));
    long value = 0, flags = 0;
    ASSERT_EQ(Result::Ok, m_Controls.Get(Property::Contrast, value, flags));
    EXPECT_EQ(42, value);
}

// Hosts call from threads of their own while the pins stream and a dialog loads teams:
// every request lands, and frames keep coming.
TEST(DeviceControlsStreamingTest, HostThreadsSetWhileTheEngineStreams) {
    ResetWorld("cameras = 1\n[camera]\nname = ABC\nauto_exposure = yes\nresolutions = 64X32\n");
    PraxoSim_SetUnpaced(1);
    CCamera camera;
    ASSERT_EQ(1, camera.Init(0));
    ASSERT_EQ(1, camera.Play());
    DeviceControls controls;
    std::atomic<int> failures{0};
    // Failures are counted in an atomic and checked once after the threads have ended. Exposure
    // alternates between -8 and -9, so successive requests differ.
    auto host = [&](long contrast) {
        for (int i = 0; i < 200; ++i) {
            if (controls.Set(Property::Contrast, contrast, kManual) != Result::Ok) ++failures;
            if (controls.Set(Property::Exposure, -8 - (i % 2), kManual) != Result::Ok) ++failures;
            long value = 0, flags = 0;
            if (controls.Get(Property::Brightness, value, flags) != Result::Ok) ++failures;
        }
    };
    std::vector<std::thread> hosts;
    hosts.emplace_back(host, 40);
    hosts.emplace_back(host, 60);
    CameraDevice& device = *CameraDevice::Instance();
    for (int i = 0; i < 20; ++i) {
        // One hold covers the save and the load of a round; the lock is released at the end of
        // each of the 20 rounds.
        platform::AutoLock hold(device.m_TeamLock);
        device.SaveTeam(0);
        device.LoadTeam(0);
    }
    for (std::thread& t : hosts) t.join();
    EXPECT_EQ(0, failures.load());
    const double contrast = PraxoSim_ReadSetting(kProperty + PRAXO_PROP_CONTRAST, 0);
    // Which thread writes last is left open, and a load may put back a saved value, so either
    // host's contrast is right.
    EXPECT_TRUE(contrast == 40 || contrast == 60) << contrast;
    const std::atomic<bool> cancelled{false};
    // The first wait gives a frame number to compare with; the second must return a larger one,
    // which shows that frames still arrive after all the requests.
    const uint64_t seen = camera.WaitNewerFrame(0, 2000, cancelled);
    EXPECT_GT(camera.WaitNewerFrame(seen, 2000, cancelled), seen);
    EXPECT_EQ(1, camera.Stop());
    PraxoSim_SetUnpaced(0);
}

}  // namespace

// The standard controls over a simulated camera: ranges from its attributes, values and
// flags through the adapter, and requests refused before they reach the camera. The cases
// both backends share are in support/DeviceControlsCases.h; what only this camera has
// (a white balance, a camera without auto exposure) is here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "backend_praxo/CCamera.h"
#include "backend_praxo/CameraDevice.h"
#include "backend_praxo/DeviceControls.h"
#include "praxo/praxo_sim.h"
#include "support/DeviceControlsCases.h"

namespace {

using camera_controls::kAuto;
using camera_controls::kManual;
using camera_controls::Property;
using camera_controls::Range;
using camera_controls::Result;
using support::controls_cases::LackingCase;
using support::controls_cases::RangeCase;
using support::controls_cases::Written;

// Added to a property's number so that one int can name either kind of setting; this works only
// while the capability numbers stay below it.
constexpr int kProperty = 1000;

// Every property with ranges a whole-number slider cannot take as they stand.
constexpr const char* kFullCamera =
    "cameras = 1\n[camera]\nname = ABC\nauto_exposure = yes\nwhite_balance = continuous\n"
    "gain = 1 16 0.1 1\nexposure = 0.1 1000 0.1 20\nae_target = 16 240 1 120\n"
    "sharpness = 0 100 1 10\ngamma = 10 300 1 100\ncontrast = 0 200 1 100\nsaturation = 0 200 1 100\n";
constexpr const char* kPlainCamera =
    "cameras = 1\n[camera]\nname = ABC\nauto_exposure = no\nwhite_balance = none\nsharpness = none\n"
    "exposure = 1 2000 0.5 30\n";
constexpr const char* kOnePushCamera = "cameras = 1\n[camera]\nname = ABC\nwhite_balance = onepush\n";

// Counts property and capability writes since the call log was last cleared. A count of 0 after a
// refused request shows that the request never reached the camera.
int PraxoWrites() { return int(CallsTo("PRAXO_Prop_SetValue").size() + CallsTo("PRAXO_Capa_SetValue").size()); }

// Everything the shared typed suites need to know about this backend: its types, how to open and
// inspect the simulated camera, and the expected numbers. The suites are instantiated with it
// below.
struct PraxoControls {
    using Device = CameraDevice;
    using Controls = DeviceControls;
    using Engine = CCamera;
    using Setting = int;  // a capability, or kProperty + a property

    static double Read(Setting setting) { return PraxoSim_ReadSetting(setting, 0); }
    static void Reset(const char* description) { ResetWorld(description); }
    static void Open(Device& device, const char* description) {
        ResetWorld(description);
        device.Open();
        // Opening may itself talk to the camera, so the log is emptied afterwards and Writes()
        // counts only what the test causes.
        PraxoSim_ClearCallLog();
    }
    static void Close(Device& device) { device.Close(); }
    static int Writes() { return PraxoWrites(); }
    static void ClearCalls() { PraxoSim_ClearCallLog(); }

    static constexpr const char* kCamera = kFullCamera;
    // Each range reads minimum, maximum, step, default and flags. Exposure is a power of two of a
    // second: the camera's minimum of 0.1 ms gives -13 (0.122 ms), because -14 would be 0.061 ms
    // and fall below it. The default of 20 ms lies closer to 15.6 ms (-6) than to 31.25 ms (-5).
    // White balance has no numeric setting to read back, hence -1 and Written::None.
    static std::vector<RangeCase<Setting>> RangeCases() {
        return {
            {Property::Brightness, {16, 240, 1, 120, kManual}, kProperty + PRAXO_PROP_AE_TARGET, Written::AsIs},
            {Property::Contrast, {0, 200, 1, 100, kManual}, kProperty + PRAXO_PROP_CONTRAST, Written::AsIs},
            {Property::Gamma, {10, 300, 1, 100, kManual}, kProperty + PRAXO_PROP_GAMMA, Written::AsIs},
            {Property::Saturation, {0, 200, 1, 100, kManual}, kProperty + PRAXO_PROP_SATURATION, Written::AsIs},
            {Property::Sharpness, {0, 100, 1, 10, kManual}, kProperty + PRAXO_PROP_SHARPNESS, Written::AsIs},
            // A step of 0.1 is one whole step.
            {Property::Gain, {1, 16, 1, 1, kManual}, kProperty + PRAXO_PROP_GAIN, Written::AsIs},
            // 0.1 ms .. 1 s: 2^-13 s is the shortest whole step inside, 20 ms is nearest 2^-6 s.
            {Property::Exposure, {-13, 0, 1, -6, kAuto | kManual}, kProperty + PRAXO_PROP_EXPOSURE,
             Written::Milliseconds},
            {Property::WhiteBalance, {0, 0, 1, 0, kAuto | kManual}, -1, Written::None},
        };
    }
    // Auto exposure off, so gain and exposure take manual values.
    static void BeforeManualValues(Device& device) { ASSERT_EQ(1, device.SetAutoExposure(0)); }
    static double RangeTolerance(double) { return 0; }

    static constexpr Setting kAutoExposure = PRAXO_CAPA_AUTO_EXPOSURE;
    static constexpr Setting kExposure = kProperty + PRAXO_PROP_EXPOSURE;
    static constexpr Setting kContrast = kProperty + PRAXO_PROP_CONTRAST;
    // 2^-5 s is 31.25 ms, inside the range of -13 to 0 that kFullCamera gives.
    static constexpr long kAutoExposureValue = -5;
    static constexpr long kManualExposureValue = -3;  // 125 ms
    // 125 ms and 31.25 ms are both exact in binary floating point, so the comparison needs no
    // margin.
    static constexpr double kExposureTolerance = 0;
    // Sets the exposure on the device directly, so the camera changes without the request passing
    // through DeviceControls.
    static void DialogSetsExposure(Device& device, float milliseconds) {
        ASSERT_EQ(1, device.SetExposure(milliseconds));
    }

    static std::vector<LackingCase> LackingCases() {
        return {
            {kPlainCamera, Property::Sharpness, 0},
            {kPlainCamera, Property::WhiteBalance, 0},
            // A one-push balance has neither an auto switch nor a value.
            {kOnePushCamera, Property::WhiteBalance, 0},
        };
    }

    // Saved, changed and loaded again.
    static constexpr Property kTeamProperty = Property::Contrast;
    static constexpr int kTeam = 1;
    // Saves nothing itself: the caller must have stored the team before. Contrast is first set to
    // 7, so that a load which restored nothing would return 7; the saved value therefore has to be
    // a different one.
    static long SavedInTeam(Device& device, Controls& controls, int team) {
        EXPECT_EQ(1, device.SetContrast(7));
        EXPECT_EQ(1, device.LoadTeam(team));
        long value = 0, flags = 0;
        EXPECT_EQ(Result::Ok, controls.Get(kTeamProperty, value, flags));
        return value;
    }

    static constexpr const char* kStreamingCamera =
        "cameras = 1\n[camera]\nname = ABC\nauto_exposure = yes\nresolutions = 64X32\n";
    static void SetUnpaced(int unpaced) { PraxoSim_SetUnpaced(unpaced); }
    static constexpr Property kReadProperty = Property::Brightness;
    // A dialog loads teams meanwhile.
    static void WhileHostsCall() {
        // Works on the shared instance, which must exist by now because the pointer is
        // dereferenced unchecked. The lock spans the save and the load, so no other holder of
        // m_TeamLock can change team 0 between them, and each load brings back what was just
        // saved.
        CameraDevice& device = *CameraDevice::Instance();
        for (int i = 0; i < 20; ++i) {
            platform::AutoLock hold(device.m_TeamLock);
            device.SaveTeam(0);
            device.LoadTeam(0);
        }
    }
};

}  // namespace

namespace support {
// The macro refers to the suite's generated names unqualified, so it has to stand in the namespace
// that declares the suite. PraxoControls is still visible here, as its unnamed namespace belongs
// to the same translation unit.
INSTANTIATE_TYPED_TEST_SUITE_P(Praxo, DeviceControlsTest, ::testing::Types<PraxoControls>);
INSTANTIATE_TYPED_TEST_SUITE_P(Praxo, DeviceControlsStreamingTest, ::testing::Types<PraxoControls>);
}  // namespace support

namespace {

class PraxoDeviceControlsTest : public ::testing::Test {
protected:
    void Open(const char* description) { PraxoControls::Open(m_Device, description); }
    void TearDown() override { m_Device.Close(); }

    CameraDevice m_Device;
    // Built from m_Device, so it must stay declared after it: members are constructed in
    // declaration order and destroyed in reverse.
    DeviceControls m_Controls{m_Device};
};

// Follows the two modes down to the camera's capability, where auto must arrive as 2 and manual as
// 0, and back up through Get as flags.
TEST_F(PraxoDeviceControlsTest, WhiteBalanceAutoIsContinuousManualLocks) {
    Open(kFullCamera);
    ASSERT_EQ(Result::Ok, m_Controls.Set(Property::WhiteBalance, 0, kAuto));
    EXPECT_EQ(2, PraxoSim_ReadSetting(PRAXO_CAPA_WHITE_BALANCE, 0));
    // Starts at -1 so that the 0 expected below can only come from Get.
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
    // The property's range is 0 to 0, so 5000 is refused even with a valid flag, and the write
    // count shows that the camera was not asked.
    EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(Property::WhiteBalance, 5000, kManual));
    EXPECT_EQ(0, PraxoWrites());
}

TEST_F(PraxoDeviceControlsTest, WithoutAutoExposureExposureIsManualOnly) {
    Open(kPlainCamera);
    Range range;
    // The minimum is -9 (1.95 ms) because 2^-10 s is 0.98 ms, just under the camera's 1 ms. For
    // the default, 30 ms is 1.25 ms away from 2^-5 s (31.25 ms) but over 14 ms away from 2^-6 s.
    ASSERT_EQ(Result::Ok, m_Controls.GetRange(Property::Exposure, range));
    // 1 ms .. 2 s: 2^-9 s .. 2^1 s; 30 ms is nearest 2^-5 s.
    EXPECT_EQ(-9, range.minimum);
    EXPECT_EQ(1, range.maximum);
    EXPECT_EQ(-5, range.defaultValue);
    EXPECT_EQ(kManual, range.flags);
    PraxoSim_ClearCallLog();
    // -4 is 62.5 ms and lies within the range, so the auto flag alone is the reason for the
    // refusal.
    EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(Property::Exposure, -4, kAuto));
    EXPECT_EQ(0, PraxoWrites());
    // The top of the range, 2^1 s, must arrive as exactly the camera's maximum of 2000 ms.
    EXPECT_EQ(Result::Ok, m_Controls.Set(Property::Exposure, 1, kManual));
    EXPECT_DOUBLE_EQ(2000.0, PraxoSim_ReadSetting(kProperty + PRAXO_PROP_EXPOSURE, 0));
}

}  // namespace

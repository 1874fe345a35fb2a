// The standard controls over a simulated camera: ranges from the library's range calls,
// values and flags through the adapter, and requests refused before they reach the
// camera (whose setters would clamp them).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"
#include "backend_quillon/DeviceControls.h"
#include "platform/ModuleValues.h"
#include "platform/Profile.h"
#include "quillon/quillon_sim.h"

namespace {

using camera_controls::kAuto;
using camera_controls::kManual;
using camera_controls::Property;
using camera_controls::Range;
using camera_controls::Result;

// These numbers are the source of the expected ranges below: gamma 10 300 100 becomes minimum 10,
// maximum 300 and default 100, with a step of 1.
const char* const kCamera =
    "cameras = 1\n[camera]\nmodel = PVM500\nae_target = 16 220 110\nanalog_gain = 0 255 30\n"
    "gamma = 10 300 100\ncontrast = 0 255 128\nsaturation = 0 255 100\nexposure = 0.1 2000 0.1 40\n";
const char* const kGreyCamera = "cameras = 1\n[camera]\nmodel = Monoline\n";

class DeviceControlsTest : public ::testing::Test {
protected:
    void Open(const char* description) {
        ResetWorld(description);
        m_Device.SetName(m_Device.DeviceName(0));
        // Opening may itself call setters, so the log is cleared for Writes to count only what a
        // test causes.
        QuillonSim_ClearCallLog();
    }
    // Counts log entries that begin with "Set"; rfind from position 0 matches at the start of the
    // line only. Zero means that a refused request never reached a setter.
    int Writes() {
        int writes = 0;
        for (const std::string& call : CallLog())
            if (call.rfind("Set", 0) == 0) ++writes;
        return writes;
    }

    CameraDevice m_Device;
    // Declared after the device because it is built from a reference to it, and so it is also
    // destroyed first.
    DeviceControls m_Controls{m_Device};
};

struct Case {
    Property property;
    Range want;
    const char* setting;
    // True where the control value is an exponent of two in seconds and has to be converted to
    // milliseconds before comparing.
    bool exposure;
};

TEST_F(DeviceControlsTest, RangesValuesAndFlagsOfEveryProperty) {
    Open(kCamera);
    const Case cases[] = {
        {Property::Brightness, {16, 220, 1, 110, kManual}, "AETarget", false},
        {Property::Contrast, {0, 255, 1, 128, kManual}, "Contrast", false},
        {Property::Gamma, {10, 300, 1, 100, kManual}, "Gamma", false},
        {Property::Saturation, {0, 255, 1, 100, kManual}, "Saturation", false},
        {Property::Gain, {0, 255, 1, 30, kManual}, "Analoggain", false},
        // 0.1 ms .. 2 s: 2^-13 s .. 2^1 s; the team's 50 ms is nearest 2^-4 s.
        {Property::Exposure, {-13, 1, 1, -4, kAuto | kManual}, "Exposure", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Range range;
        ASSERT_EQ(Result::Ok, m_Controls.GetRange(c.property, range));
        EXPECT_EQ(c.want.minimum, range.minimum);
        EXPECT_EQ(c.want.maximum, range.maximum);
        EXPECT_EQ(c.want.step, range.step);
        EXPECT_EQ(c.want.defaultValue, range.defaultValue);
        EXPECT_EQ(c.want.flags, range.flags);

        // Both ends of the range are accepted and read back unchanged. For exposure, -13 is 2^-13
        // s or about 0.122 ms, the first power of two not below the camera's 0.1 ms, and 1 is 2000
        // ms.
        for (long value : {range.minimum, range.maximum}) {
            EXPECT_EQ(Result::Ok, m_Controls.Set(c.property, value, kManual));
            const double want = c.exposure ? camera_controls::MillisecondsOf(value) : double(value);
            // The tolerance is relative, so a wanted value of 0 has to match exactly.
            EXPECT_NEAR(want, QuillonSim_ReadSetting(c.setting), 1e-4 * want);
            long read = 0, flags = 0;
            EXPECT_EQ(Result::Ok, m_Controls.Get(c.property, read, flags));
            EXPECT_EQ(value, read);
            EXPECT_EQ(kManual, flags);
        }

        // Value and log are both checked after the refusals: a setter that clamped the request to
        // the current value would leave the value alone but still show in the log.
        const double before = QuillonSim_ReadSetting(c.setting);
        QuillonSim_ClearCallLog();
        EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(c.property, range.minimum - 1, kManual));
        EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(c.property, range.maximum + 1, kManual));
        // Exactly one of the two flags is required: neither and both are refused even with a value
        // in range.
        EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(c.property, range.minimum, 0));
        EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(c.property, range.minimum, kAuto | kManual));
        if (!(range.flags & kAuto)) {
            EXPECT_EQ(Result::InvalidArgument, m_Controls.Set(c.property, range.minimum, kAuto));
        }
        EXPECT_EQ(0, Writes());
        EXPECT_EQ(before, QuillonSim_ReadSetting(c.setting));
    }
}

TEST_F(DeviceControlsTest, ExposureAutoFlagIsAutoExposure) {
    Open(kCamera);
    ASSERT_EQ(Result::Ok, m_Controls.Set(Property::Exposure, 0, kAuto));
    EXPECT_EQ(1, QuillonSim_ReadSetting("AutoExposure"));
    long value = 0, flags = 0;
    ASSERT_EQ(Result::Ok, m_Controls.Get(Property::Exposure, value, flags));
    EXPECT_EQ(kAuto, flags);

    // The adapter keeps the exposure while auto exposure runs: a manual value ends it first.
    ASSERT_EQ(Result::Ok, m_Controls.Set(Property::Exposure, -2, kManual));
    EXPECT_EQ(0, QuillonSim_ReadSetting("AutoExposure"));
    // -2 stands for 2^-2 s, which is 250 ms.
    EXPECT_NEAR(250.0, QuillonSim_ReadSetting("Exposure"), 1e-3);
    ASSERT_EQ(Result::Ok, m_Controls.Get(Property::Exposure, value, flags));
    EXPECT_EQ(-2, value);
    EXPECT_EQ(kManual, flags);
}

TEST_F(DeviceControlsTest, WhatTheLibraryLacksIsUnsupported) {
    struct Unsupported {
        const char* description;
        Property property;
    };
    // Saturation is refused only for the grey camera; the colour camera above supports it.
    const Unsupported cases[] = {
        {kCamera, Property::Sharpness},
        {kCamera, Property::WhiteBalance},
        {kGreyCamera, Property::Saturation},
    };
    for (const Unsupported& c : cases) {
        SCOPED_TRACE(int(c.property));
        Open(c.description);
        Range range;
        long value = 0, flags = 0;
        EXPECT_EQ(Result::Unsupported, m_Controls.GetRange(c.property, range));
        EXPECT_EQ(Result::Unsupported, m_Controls.Get(c.property, value, flags));
        EXPECT_EQ(Result::Unsupported, m_Controls.Set(c.property, 1, kManual));
        EXPECT_EQ(0, Writes());
    }
}

TEST_F(DeviceControlsTest, AValueSetHereIsWhatATeamSaves) {
    Open(kCamera);
    ASSERT_EQ(Result::Ok, m_Controls.Set(Property::Gamma, 42, kManual));
    ASSERT_EQ(1, m_Device.SaveTeam(2));
    // Team 2 of this camera is stored in section PVM500_2. The fallback of -1 cannot be mistaken
    // for the 42 set through the control.
    EXPECT_EQ(42, platform::ProfileGetInt("PVM500_2", "gamma", -1, platform::SettingsFilePath()));
}

// Hosts call from threads of their own while the pins stream: every request lands, and
// frames keep coming.
TEST(DeviceControlsStreamingTest, HostThreadsSetWhileTheEngineStreams) {
    ResetWorld("cameras = 1\n[camera]\nmodel = PVM500\nresolutions = 64X32\n");
    QuillonSim_SetUnpaced(1);
    CCamera camera;
    ASSERT_EQ(1, camera.Init(0));
    ASSERT_EQ(1, camera.Play());
    // Built without a device, so its requests have to reach the camera that the engine has already
    // opened and started.
    DeviceControls controls;
    std::atomic<int> failures{0};
    auto host = [&](long contrast) {
        for (int i = 0; i < 200; ++i) {
            if (controls.Set(Property::Contrast, contrast, kManual) != Result::Ok) ++failures;
            // Alternates between 2^-8 s and 2^-9 s, about 3.9 and 1.95 ms, so the exposure keeps
            // changing while frames are fetched.
            if (controls.Set(Property::Exposure, -8 - (i % 2), kManual) != Result::Ok) ++failures;
            long value = 0, flags = 0;
            // Only the flag is compared, because the other thread may have set its own exposure
            // between this Set and Get.
            if (controls.Get(Property::Exposure, value, flags) != Result::Ok || flags != kManual) ++failures;
        }
    };
    std::vector<std::thread> hosts;
    hosts.emplace_back(host, 40);
    hosts.emplace_back(host, 60);
    for (std::thread& t : hosts) t.join();
    EXPECT_EQ(0, failures.load());
    const double contrast = QuillonSim_ReadSetting("Contrast");
    // The last writer decides, so either value is right, but a mixture or the default is not.
    EXPECT_TRUE(contrast == 40 || contrast == 60) << contrast;
    const std::atomic<bool> cancelled{false};
    // The first wait fetches the present count and the second needs a higher one, so frames must
    // still arrive after the 200 rounds of both threads.
    const uint64_t seen = camera.WaitNewerFrame(0, 2000, cancelled);
    EXPECT_GT(camera.WaitNewerFrame(seen, 2000, cancelled), seen);
    EXPECT_EQ(1, camera.Stop());
    // The simulator is shared by the tests of this program, so its normal pacing is restored.
    QuillonSim_SetUnpaced(0);
}

}  // namespace

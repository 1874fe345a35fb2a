// The standard controls over a simulated camera: ranges from the library's range calls,
// values and flags through the adapter, and requests refused before they reach the
// camera (whose setters would clamp them). The cases are those of
// support/DeviceControlsCases.h, over this library's simulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"
#include "backend_quillon/DeviceControls.h"
#include "platform/ModuleValues.h"
#include "platform/Profile.h"
#include "quillon/quillon_sim.h"
#include "support/DeviceControlsCases.h"

namespace {

using camera_controls::kAuto;
using camera_controls::kManual;
using camera_controls::Property;
using support::controls_cases::LackingCase;
using support::controls_cases::RangeCase;
using support::controls_cases::Written;

constexpr const char* kCamera =
    "cameras = 1\n[camera]\nmodel = PVM500\nae_target = 16 220 110\nanalog_gain = 0 255 30\n"
    "gamma = 10 300 100\ncontrast = 0 255 128\nsaturation = 0 255 100\nexposure = 0.1 2000 0.1 40\n";
constexpr const char* kGreyCamera = "cameras = 1\n[camera]\nmodel = Monoline\n";

struct QuillonControls {
    using Device = CameraDevice;
    using Controls = DeviceControls;
    using Engine = CCamera;
    using Setting = const char*;  // the simulator's name of the setting

    static double Read(Setting setting) { return QuillonSim_ReadSetting(setting); }
    static void Reset(const char* description) { ResetWorld(description); }
    static void Open(Device& device, const char* description) {
        ResetWorld(description);
        device.SetName(device.DeviceName(0));
        QuillonSim_ClearCallLog();
    }
    static void Close(Device&) {}
    static int Writes() {
        int writes = 0;
        for (const std::string& call : CallLog())
            if (call.rfind("Set", 0) == 0) ++writes;
        return writes;
    }
    static void ClearCalls() { QuillonSim_ClearCallLog(); }

    static constexpr const char* kCamera = ::kCamera;
    static std::vector<RangeCase<Setting>> RangeCases() {
        return {
            {Property::Brightness, {16, 220, 1, 110, kManual}, "AETarget", Written::AsIs},
            {Property::Contrast, {0, 255, 1, 128, kManual}, "Contrast", Written::AsIs},
            {Property::Gamma, {10, 300, 1, 100, kManual}, "Gamma", Written::AsIs},
            {Property::Saturation, {0, 255, 1, 100, kManual}, "Saturation", Written::AsIs},
            {Property::Gain, {0, 255, 1, 30, kManual}, "Analoggain", Written::AsIs},
            // 0.1 ms .. 2 s: 2^-13 s .. 2^1 s; the team's 50 ms is nearest 2^-4 s.
            {Property::Exposure, {-13, 1, 1, -4, kAuto | kManual}, "Exposure", Written::Milliseconds},
        };
    }
    static void BeforeManualValues(Device&) {}
    // The camera settles an exposure on its own steps.
    static double RangeTolerance(double want) { return 1e-4 * want; }

    static constexpr Setting kAutoExposure = "AutoExposure";
    static constexpr Setting kExposure = "Exposure";
    static constexpr Setting kContrast = "Contrast";
    // The adapter keeps the exposure while auto exposure runs: a manual value ends it first.
    static constexpr long kAutoExposureValue = 0;
    static constexpr long kManualExposureValue = -2;  // 250 ms
    static constexpr double kExposureTolerance = 1e-3;
    // The adapter answers the whole milliseconds the camera settled on.
    static void DialogSetsExposure(Device& device, float milliseconds) {
        EXPECT_EQ(int(milliseconds), device.SetExposure(milliseconds));
    }

    static std::vector<LackingCase> LackingCases() {
        return {
            {kCamera, Property::Sharpness, 1},
            {kCamera, Property::WhiteBalance, 1},
            {kGreyCamera, Property::Saturation, 1},
        };
    }

    // The team is the INI file's section of the model and the team's number.
    static constexpr Property kTeamProperty = Property::Gamma;
    static constexpr int kTeam = 2;
    static long SavedInTeam(Device&, Controls&, int team) {
        return platform::ProfileGetInt(("PVM500_" + std::to_string(team)).c_str(), "gamma", -1,
                                       platform::SettingsFilePath());
    }

    static constexpr const char* kStreamingCamera = "cameras = 1\n[camera]\nmodel = PVM500\nresolutions = 64X32\n";
    static void SetUnpaced(int unpaced) { QuillonSim_SetUnpaced(unpaced); }
    static constexpr Property kReadProperty = Property::Exposure;
    static void WhileHostsCall() {}
};

}  // namespace

namespace support {
INSTANTIATE_TYPED_TEST_SUITE_P(Quillon, DeviceControlsTest, ::testing::Types<QuillonControls>);
INSTANTIATE_TYPED_TEST_SUITE_P(Quillon, DeviceControlsStreamingTest, ::testing::Types<QuillonControls>);
}  // namespace support

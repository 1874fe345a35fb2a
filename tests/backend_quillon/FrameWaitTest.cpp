// The engine's numbered frames and their waits, over the simulated camera.
#include <memory>

#include "DeviceProbe.h"
#include "TestSupport.h"
#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"
#include "quillon/quillon_sim.h"
#include "support/FrameWaitCases.h"

namespace {

struct QuillonWorld {
    static void Reset(int framesPerSecond) {
        ResetWorld("cameras = 1\n[camera]\nname = Fleetscan.01\nresolutions = 64X32, 48X16\nresolution = 0\n");
        QuillonSim_SetFrameRate(framesPerSecond);
        CameraDeviceProbe(CameraDevice::Instance()).LeaveEnlargedMode();  // the adapter lives on from test to test
    }
    static std::unique_ptr<CameraEngine> MakeEngine() { return std::make_unique<CCamera>(); }
    static void LoseCamera() { QuillonSim_RemoveCamera(0); }
    static int CounterOf(const unsigned char* pixels, int width, int height) {
        return QuillonSim_FrameCounterAt(pixels, width, height, 0, 0);
    }
};

}  // namespace

namespace support {
INSTANTIATE_TYPED_TEST_SUITE_P(Quillon, FrameWaitTest, ::testing::Types<QuillonWorld>);
}  // namespace support

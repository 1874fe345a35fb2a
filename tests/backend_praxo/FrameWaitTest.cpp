// The engine's numbered frames and their waits, over the simulated camera.
#include <memory>
#include <string>

#include "TestSupport.h"
#include "backend_praxo/CCamera.h"
#include "praxo/praxo_sim.h"
#include "support/FrameWaitCases.h"

namespace {

// Binds the shared typed wait cases to the simulated camera: the suite receives this type as its
// parameter, and the static members supply world, engine, camera loss and frame counters.
struct PraxoWorld {
    static void Reset(int framesPerSecond) {
        // The requested rate becomes the single entry in speeds, which speed = 0 refers to; 60
        // gives "speeds = Run@60".
        const std::string description = "cameras = 1\n[camera]\nname = ABC\nresolutions = 64X32, 32X16\nresolution = 0\n"
                                        "speeds = Run@" + std::to_string(framesPerSecond) + "\nspeed = 0\n";
        ResetWorld(description.c_str());
    }
    static std::unique_ptr<CameraEngine> MakeEngine() { return std::make_unique<CCamera>(); }
    static void LoseCamera() { PraxoSim_RemoveCamera(); }
    static int CounterOf(const unsigned char* pixels, int width, int height) {
        return PraxoSim_FrameCounterAt(pixels, width, height, 0, 0);
    }
};

}  // namespace

namespace support {
// The macro uses the suite's generated names unqualified, so it has to expand inside the suite's
// namespace.
INSTANTIATE_TYPED_TEST_SUITE_P(Praxo, FrameWaitTest, ::testing::Types<PraxoWorld>);
}  // namespace support

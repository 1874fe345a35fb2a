// The engine over a library that fails, lies and loses its camera. Every export failing
// in turn at each stage of a stream and absurd descriptions are the cases of
// support/MisbehavingLibraryCases.h over this library's simulator; a long name and the
// camera pulled and put back, which this library meets in a way of its own, are here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "backend_praxo/CCamera.h"
#include "backend_praxo/CameraDevice.h"
#include "praxo/praxo_sim.h"
#include "support/EngineSurvival.h"
#include "support/MisbehavingLibraryCases.h"
#include "support/Simulator.h"

namespace {

using support::AbsurdCase;
using support::StreamOutcome;
using support::StreamTrouble;
using support::WithinBound;

const char* const kCamera =
    "cameras = 1\n[camera]\nname = ABC\nresolutions = 64X32, 32X16\nresolution = 0\nspeeds = Run@60\nspeed = 0\n";

struct PraxoLibrary {
    static constexpr const char* kName = "Praxo";
    static std::string Camera() { return kCamera; }
    static void Reset(const std::string& description) { ResetWorld(description.c_str()); }
    static std::vector<std::string> ExportNames() {
        std::vector<char> text(static_cast<std::size_t>(PraxoSim_GetExportNames(nullptr, 0)) + 1);
        PraxoSim_GetExportNames(text.data(), static_cast<int>(text.size()));
        return support::SplitLines(text.data());
    }
    static std::vector<std::string> Calls() { return CallLog(); }
    static std::unique_ptr<CameraEngine> MakeEngine() { return std::make_unique<CCamera>(); }
    static constexpr std::size_t kExports = 21;
    static constexpr std::size_t kCalledAtLeast = 15;
    static std::vector<int> FaultResults() { return {0, PRAXOSIM_CAMERA_GONE}; }
    static void SetFault(const char* name, int status, int count) { PraxoSim_SetFault(name, status, 0, count); }
    static constexpr uint32_t kFaultWaitMs = 100;
    static constexpr uint32_t kResumeMs = 300;
    static constexpr uint32_t kResumeStreamingMs = 2000;
    // Every fault, the camera gone included, leaves a stream that delivers again once mended.
    static bool EndsTheRun(const std::string&, int) { return false; }
    static std::vector<AbsurdCase> AbsurdCases();
};

std::string CameraWith(const std::string& lines) {
    return kCamera + lines;
}

std::vector<AbsurdCase> PraxoLibrary::AbsurdCases() {
    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += (i > 1 ? ", " : "") + std::to_string(16 * i) + "X" + std::to_string(8 * i);
    const int frame = 64 * 32 * 3;
    return {
        {"name of 300 characters", CameraWith("name = " + std::string(300, 'N') + "\n"), 1, frame, true, 2, nullptr},
        {"twelve resolutions", CameraWith("resolutions = " + twelve + "\nresolution = 0\n"), 1, 16 * 8 * 3, true, 10, nullptr},
        // Without a size the camera lists, nothing says how much the library's buffer
        // holds: no frame is read from it.
        {"width and height 0", CameraWith("reported_sizes = 0 0, 0 0\n"), 1, 0, false, 2, "CCamera::Init: no frame size [0,0]\n"},
        {"width and height 65535", CameraWith("reported_sizes = 65535 65535, 65535 65535\n"), 0, 0, false, 2,
         "CCamera::Init: frame size [65535,65535] too large\n"},
        {"negative sizes", CameraWith("reported_sizes = -64 -32, -32 -16\n"), 1, 0, false, 2,
         "CCamera::Init: no frame size [-64,-32]\n"},
        {"a frame record far larger than the buffer", CameraWith("frame_record = 32 65535 65535\n"), 1, frame, false, 2,
         nullptr},
        {"a header longer than the buffer", CameraWith("frame_record = 65535 64 32\n"), 1, frame, false, 2, nullptr},
        {"ranges with minimum above maximum",
         CameraWith("faulty_ranges = yes\ngain = 16 1 0.1 8\nexposure = 1000 0.1 0.1 20\n"
                    "gamma = 300 10 1 100\nchannel_gain = 255 1 1 64\n"),
         1, frame, true, 2, nullptr},
        {"step 0 and negative ranges",
         CameraWith("faulty_ranges = yes\ngain = -16 -1 0 -8\nexposure = -10 -1 0 -5\ncontrast = -5 -1 -1 -3\n"), 1, frame,
         true, 2, nullptr},
    };
}

}  // namespace

namespace support {
INSTANTIATE_TYPED_TEST_SUITE_P(Praxo, MisbehavingLibraryTest, ::testing::Types<PraxoLibrary>);
}  // namespace support

namespace {

StreamOutcome Stream(const std::string& what, const StreamTrouble& trouble) {
    return support::misbehaving_cases::Stream<PraxoLibrary>(what, trouble);
}

TEST(MisbehavingPraxoTest, LongNameIsCutTo255CharactersAndTerminated) {
    ResetWorld(CameraWith("name = " + std::string(300, 'N') + "\n").c_str());
    WithinBound("long name", 10, [] {
        CCamera engine;
        CameraDevice& device = *CameraDevice::Instance();
        EXPECT_EQ(255u, std::strlen(device.m_Name));
    });
}

// The camera goes mid-stream: the engine's waits end at once, Stop and destruction come
// back; put back, the camera streams again for the next engine, as a fresh open.
TEST(MisbehavingPraxoTest, CameraPulledMidStreamEndsTheStreamAndStreamsAgainForTheNextEngine) {
    ResetWorld(kCamera);
    StreamTrouble pull;
    pull.begin = [] { PraxoSim_RemoveCamera(); };
    pull.mend = [] { PraxoSim_AttachCamera(); };
    pull.resumeMs = 500;
    DebugCapture debug;
    const StreamOutcome lost = Stream("stream over a pulled camera", pull);
    EXPECT_GT(lost.beforeTrouble, 0u);
    EXPECT_FALSE(lost.Resumed());
    const StreamOutcome again = Stream("stream after re-attachment", {});
    EXPECT_EQ(1, again.init);
    EXPECT_GT(again.atEnd, 0u);
}

// Pulled and put back between two streams of one engine: the engine's open handle is dead,
// so the second stream ends at once rather than waiting on it.
TEST(MisbehavingPraxoTest, CameraPutBackUnderAnOpenEngineDoesNotHangItsNextStream) {
    ResetWorld(kCamera);
    WithinBound("second stream on a stale handle", 20, [] {
        CCamera engine;
        const std::atomic<bool> never{false};
        ASSERT_EQ(1, engine.Init(0));
        engine.Play();
        EXPECT_GT(engine.WaitNewerFrame(0, 1000, never), 0u);
        PraxoSim_RemoveCamera();
        PraxoSim_AttachCamera();
        engine.Stop();
        engine.Play();
        const uint64_t newest = engine.WaitNewerFrame(0, 300, never);
        engine.WaitNewerFrame(newest, 300, never);
        engine.Stop();
        engine.UnInit();
    });
}

}  // namespace

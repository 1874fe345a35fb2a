// The engine over a library that fails, lies and loses its camera: every export failing in
// turn at each stage of a stream, absurd descriptions, and the camera pulled and put back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "backend_praxo/CCamera.h"
#include "backend_praxo/CameraDevice.h"
#include "praxo/praxo_sim.h"
#include "support/EngineSurvival.h"
#include "support/Simulator.h"

namespace {

using support::RunStream;
using support::StreamOutcome;
using support::StreamTrouble;
using support::WithinBound;

const char* const kCamera =
    "cameras = 1\n[camera]\nname = ABC\nresolutions = 64X32, 32X16\nresolution = 0\nspeeds = Run@60\nspeed = 0\n";

std::vector<std::string> ExportNames() {
    std::vector<char> text(static_cast<std::size_t>(PraxoSim_GetExportNames(nullptr, 0)) + 1);
    PraxoSim_GetExportNames(text.data(), static_cast<int>(text.size()));
    return support::SplitLines(text.data());
}

std::unique_ptr<CameraEngine> MakeEngine() { return std::make_unique<CCamera>(); }

StreamOutcome Stream(const std::string& what, const StreamTrouble& trouble) {
    StreamOutcome out;
    WithinBound(what, 30, [&] { out = RunStream(MakeEngine, trouble); });
    return out;
}

std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

// Every export the engine calls in a whole stream is one the simulator lists, so the
// fault table below covers it.
TEST(MisbehavingPraxoTest, ExportListCoversEveryCallTheEngineMakes) {
    ResetWorld(kCamera);
    Stream("clean stream", {});
    const std::vector<std::string> exports = ExportNames();
    const std::set<std::string> listed(exports.begin(), exports.end());
    EXPECT_EQ(21u, listed.size());
    std::set<std::string> called;
    for (const std::string& line : CallLog()) called.insert(NameOf(line));
    EXPECT_GE(called.size(), 15u);
    for (const std::string& name : called) EXPECT_TRUE(listed.count(name)) << name;
}

int FailedParts() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}

enum class Stage { StartUp, Opening, Streaming };

const char* StageName(Stage stage) {
    switch (stage) {
    case Stage::StartUp: return "from start-up";
    case Stage::Opening: return "once while opening";
    case Stage::Streaming: return "while streaming";
    }
    return "";
}

// Each export fails with each status at each stage; every stream ends within its bound,
// and a fault that comes and goes while streaming leaves a stream that delivers again.
TEST(MisbehavingPraxoTest, EveryExportFailingInTurnLeavesTheEngineStanding) {
    const int statuses[] = {0, PRAXOSIM_CAMERA_GONE};
    int injected = 0, survived = 0;
    for (const std::string& name : ExportNames()) {
        for (Stage stage : {Stage::StartUp, Stage::Opening, Stage::Streaming}) {
            for (int status : statuses) {
                const std::string what = name + " answering " + std::to_string(status) + " " + StageName(stage);
                SCOPED_TRACE(what);
                ResetWorld(kCamera);
                StreamTrouble trouble;
                trouble.waitsBetween = 4;
                trouble.resumeMs = stage == Stage::Streaming ? 2000 : 300;
                trouble.mend = [] { PraxoSim_SetFault(nullptr, 0, 0, 0); };
                if (stage == Stage::StartUp) PraxoSim_SetFault(name.c_str(), status, 0, -1);
                if (stage == Stage::Opening) PraxoSim_SetFault(name.c_str(), status, 0, 1);
                if (stage == Stage::Streaming) trouble.begin = [&] { PraxoSim_SetFault(name.c_str(), status, 0, -1); };
                ++injected;
                const int failedBefore = FailedParts();
                const StreamOutcome out = Stream(what, trouble);
                EXPECT_GE(out.frameBytes, 0);
                if (stage == Stage::Streaming) {
                    EXPECT_TRUE(out.Resumed()) << out.beforeTrouble << " " << out.atEnd;
                }
                if (FailedParts() == failedBefore) ++survived;
            }
        }
    }
    std::printf("Praxo library faults injected: %d, survived: %d\n", injected, survived);
    EXPECT_EQ(injected, survived);
}

// Descriptions of a camera that reports nonsense; the engine streams on or refuses to
// start, within bounds, never copies more than its frame, and says what it met.
struct AbsurdCase {
    const char* what;
    std::string description;
    int init;            // what Init answers
    int frameBytes;      // FrameBytes: 0 for no size
    bool streams;        // whether frames still come in
    int formats;         // headers the pins are offered
    const char* said;    // a diagnostic that says so, or null
};

std::string CameraWith(const std::string& lines) {
    return "cameras = 1\n[camera]\nname = ABC\nresolutions = 64X32, 32X16\nresolution = 0\nspeeds = Run@60\nspeed = 0\n" +
           lines;
}

std::vector<AbsurdCase> AbsurdCases() {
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

TEST(MisbehavingPraxoTest, AbsurdValuesEndInAStreamOrACleanRefusal) {
    for (const AbsurdCase& c : AbsurdCases()) {
        SCOPED_TRACE(c.what);
        ResetWorld(c.description.c_str());
        DebugCapture debug;
        StreamTrouble trouble;
        trouble.resumeMs = 500;
        const StreamOutcome out = Stream(c.what, trouble);
        EXPECT_EQ(c.init, out.init);
        EXPECT_EQ(c.frameBytes, out.frameBytes);
        EXPECT_EQ(c.formats, out.formats);
        EXPECT_EQ(c.streams, out.atEnd > 0) << out.atEnd;
        if (c.said) {
            EXPECT_EQ(1, debug.Count(c.said));
        }
    }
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

// The legacy engine over a library that fails, lies and loses its camera: every export
// failing in turn at each stage of a stream, absurd descriptions, and the camera pulled
// and put back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DeviceProbe.h"
#include "TestSupport.h"
#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"
#include "quillon/quillon_sim.h"
#include "support/EngineSurvival.h"
#include "support/Simulator.h"

namespace {

using support::RunStream;
using support::StreamOutcome;
using support::StreamTrouble;
using support::WithinBound;

const char* const kResolutions = "resolutions = 64X32, 48X16\nresolution = 0\n";

std::string CameraWith(const std::string& lines) {
    return std::string("cameras = 1\n[camera]\nname = Fleetscan.01\n") + kResolutions + lines;
}

// A fresh world whose camera delivers quickly, so each case takes little time.
void Reset(const std::string& description) {
    ResetWorld(description.c_str());
    QuillonSim_SetFrameRate(100);
    CameraDeviceProbe(CameraDevice::Instance()).LeaveEnlargedMode();  // the adapter lives on from test to test
}

std::vector<std::string> ExportNames() {
    std::vector<char> text(static_cast<std::size_t>(QuillonSim_GetExportNames(nullptr, 0)) + 1);
    QuillonSim_GetExportNames(text.data(), static_cast<int>(text.size()));
    return support::SplitLines(text.data());
}

std::unique_ptr<CameraEngine> MakeEngine() { return std::make_unique<CCamera>(); }

StreamOutcome Stream(const std::string& what, const StreamTrouble& trouble) {
    StreamOutcome out;
    WithinBound(what, 30, [&] { out = RunStream(MakeEngine, trouble); });
    return out;
}

std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

int FailedParts() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}

TEST(MisbehavingQuillonTest, ExportListCoversEveryCallTheEngineMakes) {
    Reset(CameraWith(""));
    Stream("clean stream", {});
    const std::vector<std::string> exports = ExportNames();
    const std::set<std::string> listed(exports.begin(), exports.end());
    EXPECT_EQ(56u, listed.size());
    std::set<std::string> called;
    for (const std::string& line : CallLog()) called.insert(NameOf(line));
    EXPECT_GE(called.size(), 20u);
    for (const std::string& name : called) EXPECT_TRUE(listed.count(name)) << name;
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

// A frame call answering -1 is the library saying the camera went: acquisition ends for
// this run, as with a pulled camera. Every other fault leaves a stream that delivers
// again once it is gone.
bool SaysCameraGone(const std::string& name, int result) {
    return result == -1 && (name == "GetRawData" || name == "DecodeRaw2Image");
}

TEST(MisbehavingQuillonTest, EveryExportFailingInTurnLeavesTheEngineStanding) {
    const int results[] = {0, -1};
    int injected = 0, survived = 0;
    for (const std::string& name : ExportNames()) {
        for (Stage stage : {Stage::StartUp, Stage::Opening, Stage::Streaming}) {
            for (int result : results) {
                const std::string what = name + " answering " + std::to_string(result) + " " + StageName(stage);
                SCOPED_TRACE(what);
                Reset(CameraWith(""));
                StreamTrouble trouble;
                trouble.waitsBetween = 4;
                trouble.waitMs = 50;
                trouble.resumeMs = stage == Stage::Streaming ? 1500 : 200;
                trouble.mend = [] { QuillonSim_SetFault(nullptr, 0, 0, 0); };
                if (stage == Stage::StartUp) QuillonSim_SetFault(name.c_str(), result, 0, -1);
                if (stage == Stage::Opening) QuillonSim_SetFault(name.c_str(), result, 0, 1);
                if (stage == Stage::Streaming) trouble.begin = [&] { QuillonSim_SetFault(name.c_str(), result, 0, -1); };
                ++injected;
                const int failedBefore = FailedParts();
                const StreamOutcome out = Stream(what, trouble);
                EXPECT_GE(out.frameBytes, 0);
                if (stage == Stage::Streaming && !SaysCameraGone(name, result)) {
                    EXPECT_TRUE(out.Resumed()) << out.beforeTrouble << " " << out.atEnd;
                }
                if (FailedParts() == failedBefore) ++survived;
            }
        }
    }
    std::printf("Quillon library faults injected: %d, survived: %d\n", injected, survived);
    EXPECT_EQ(injected, survived);
}

struct AbsurdCase {
    const char* what;
    std::string description;
    int init;        // what Init answers
    int frameBytes;  // FrameBytes: 0 for no size
    bool streams;    // whether frames still come
    int formats;     // headers the pins are offered
};

std::vector<AbsurdCase> AbsurdCases() {
    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += (i > 1 ? ", " : "") + std::to_string(16 * i) + "X" + std::to_string(8 * i);
    const std::string head = "cameras = 1\n[camera]\nname = Fleetscan.01\n";
    const int frame = 64 * 32 * 3;
    return {
        // Cut to 255 characters, the name names no camera of the library any more.
        {"name of 300 characters", "cameras = 1\n[camera]\nname = " + std::string(300, 'N') + "\n" + kResolutions, 1, 0,
         false, 0},
        {"twelve resolutions", head + "resolutions = " + twelve + "\nresolution = 0\n", 1, 16 * 8 * 3, true, 10},
        // Frames larger than the engine's buffer are not converted into it.
        {"width and height 0", CameraWith("reported_sizes = 0 0, 0 0\n"), 1, 0, false, 2},
        {"width and height 65535", CameraWith("reported_sizes = 65535 65535, 65535 65535\n"), 0, 0, false, 2},
        {"negative sizes", CameraWith("reported_sizes = -64 -32, -48 -16\n"), 1, 0, false, 2},
        {"sizes smaller than the frames", CameraWith("reported_sizes = 8 4, 8 4\n"), 1, 8 * 4 * 3, false, 2},
        {"a raw size smaller than the frame", CameraWith("recv_mem_size = 100\n"), 1, frame, false, 2},
        {"a raw size of 0", CameraWith("recv_mem_size = 0\n"), 1, frame, false, 2},
        {"ranges with minimum above maximum",
         CameraWith("faulty_ranges = yes\nanalog_gain = 255 0 30\ngamma = 300 10 100\n"
                    "channel_gain = 255 0 64\nae_target = 220 16 110\n"),
         1, frame, true, 2},
        {"negative ranges and starts outside",
         CameraWith("faulty_ranges = yes\ncontrast = -5 -1 -3 40\nblack_level = -255 -1 0\n"), 1, frame, true, 2},
    };
}

TEST(MisbehavingQuillonTest, AbsurdValuesEndInAStreamOrACleanRefusal) {
    for (const AbsurdCase& c : AbsurdCases()) {
        SCOPED_TRACE(c.what);
        Reset(c.description);
        StreamTrouble trouble;
        trouble.resumeMs = 500;
        const StreamOutcome out = Stream(c.what, trouble);
        EXPECT_EQ(c.init, out.init);
        EXPECT_EQ(c.frameBytes, out.frameBytes);
        EXPECT_EQ(c.formats, out.formats);
        EXPECT_EQ(c.streams, out.atEnd > 0) << out.atEnd;
    }
}

TEST(MisbehavingQuillonTest, FrameTooLargeToHoldIsRefusedWithADiagnostic) {
    Reset(CameraWith("reported_sizes = 65535 65535, 65535 65535\n"));
    DebugCapture debug;
    WithinBound("absurd size", 10, [] {
        CCamera engine;
        EXPECT_EQ(0, engine.Init(0));
        EXPECT_EQ(0, engine.FrameBytes());
    });
    EXPECT_EQ(1, debug.Count("SizeFrame: frame size [65535,65535] too large\n"));
}

TEST(MisbehavingQuillonTest, LongNameIsCutTo255CharactersAndSaidSo) {
    Reset("cameras = 1\n[camera]\nname = " + std::string(300, 'N') + "\n" + kResolutions);
    DebugCapture debug;
    WithinBound("long name", 10, [] {
        CCamera engine;
        EXPECT_EQ(1, engine.Init(0));
        EXPECT_EQ(255u, std::strlen(CameraDevice::Instance().Name()));
        engine.UnInit();
    });
    EXPECT_GE(debug.Count("SetName: camera name cut to 255 characters\n"), 1);
}

// The camera goes mid-stream: acquisition ends and the engine's waits return at once;
// put back under the same name, the next Play streams again.
TEST(MisbehavingQuillonTest, CameraPulledMidStreamEndsTheRunAndThePutBackCameraStreamsOnTheNextPlay) {
    Reset(CameraWith(""));
    WithinBound("pull and put back", 20, [] {
        CCamera engine;
        const std::atomic<bool> never{false};
        ASSERT_EQ(1, engine.Init(0));
        engine.Play();
        const uint64_t first = engine.WaitNewerFrame(0, 1000, never);
        EXPECT_GT(first, 0u);
        QuillonSim_RemoveCamera(0);
        // The loss ends the run: waits come back at once, with no newer frame.
        uint64_t newest = first;
        for (int i = 0; i < 20; ++i) newest = engine.WaitNewerFrame(newest, 100, never);
        const uint64_t atLoss = newest;
        EXPECT_EQ(atLoss, engine.WaitNewerFrame(atLoss, 300, never));
        QuillonSim_AttachCamera(0);
        engine.Stop();
        engine.Play();
        EXPECT_GT(engine.WaitNewerFrame(atLoss, 2000, never), atLoss);
        engine.Stop();
        engine.UnInit();
    });
}

}  // namespace

// The legacy engine over a library that fails, lies and loses its camera. Every export
// failing in turn at each stage of a stream and absurd descriptions are the cases of
// support/MisbehavingLibraryCases.h over this library's simulator; a frame too large to
// hold, a long name and the camera pulled and put back, which this library meets in a
// way of its own, are here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DeviceProbe.h"
#include "TestSupport.h"
#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"
#include "quillon/quillon_sim.h"
#include "support/EngineSurvival.h"
#include "support/MisbehavingLibraryCases.h"
#include "support/Simulator.h"

namespace {

using support::AbsurdCase;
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

struct QuillonLibrary {
    static constexpr const char* kName = "Quillon";
    static std::string Camera() { return CameraWith(""); }
    static void Reset(const std::string& description) { ::Reset(description); }
    static std::vector<std::string> ExportNames() {
        std::vector<char> text(static_cast<std::size_t>(QuillonSim_GetExportNames(nullptr, 0)) + 1);
        QuillonSim_GetExportNames(text.data(), static_cast<int>(text.size()));
        return support::SplitLines(text.data());
    }
    static std::vector<std::string> Calls() { return CallLog(); }
    static std::unique_ptr<CameraEngine> MakeEngine() { return std::make_unique<CCamera>(); }
    static constexpr std::size_t kExports = 56;
    static constexpr std::size_t kCalledAtLeast = 20;
    static std::vector<int> FaultResults() { return {0, -1}; }
    static void SetFault(const char* name, int result, int count) { QuillonSim_SetFault(name, result, 0, count); }
    static constexpr uint32_t kFaultWaitMs = 50;
    static constexpr uint32_t kResumeMs = 200;
    static constexpr uint32_t kResumeStreamingMs = 1500;
    // A frame call answering -1 is the library saying the camera went: acquisition ends for
    // this run, as with a pulled camera. Every other fault leaves a stream that delivers
    // again once it is gone.
    static bool EndsTheRun(const std::string& name, int result) {
        return result == -1 && (name == "GetRawData" || name == "DecodeRaw2Image");
    }
    static std::vector<AbsurdCase> AbsurdCases();
};

std::vector<AbsurdCase> QuillonLibrary::AbsurdCases() {
    std::string twelve;
    for (int i = 1; i <= 12; ++i) twelve += (i > 1 ? ", " : "") + std::to_string(16 * i) + "X" + std::to_string(8 * i);
    const std::string head = "cameras = 1\n[camera]\nname = Fleetscan.01\n";
    const int frame = 64 * 32 * 3;
    return {
        // Cut to 255 characters, the name names no camera of the library any more.
        {"name of 300 characters", "cameras = 1\n[camera]\nname = " + std::string(300, 'N') + "\n" + kResolutions, 1, 0,
         false, 0, nullptr},
        {"twelve resolutions", head + "resolutions = " + twelve + "\nresolution = 0\n", 1, 16 * 8 * 3, true, 10, nullptr},
        // Frames larger than the engine's buffer are not converted into it.
        {"width and height 0", CameraWith("reported_sizes = 0 0, 0 0\n"), 1, 0, false, 2, nullptr},
        {"width and height 65535", CameraWith("reported_sizes = 65535 65535, 65535 65535\n"), 0, 0, false, 2,
         "SizeFrame: frame size [65535,65535] too large\n"},
        {"negative sizes", CameraWith("reported_sizes = -64 -32, -48 -16\n"), 1, 0, false, 2, nullptr},
        {"sizes smaller than the frames", CameraWith("reported_sizes = 8 4, 8 4\n"), 1, 8 * 4 * 3, false, 2, nullptr},
        {"a raw size smaller than the frame", CameraWith("recv_mem_size = 100\n"), 1, frame, false, 2, nullptr},
        {"a raw size of 0", CameraWith("recv_mem_size = 0\n"), 1, frame, false, 2, nullptr},
        {"ranges with minimum above maximum",
         CameraWith("faulty_ranges = yes\nanalog_gain = 255 0 30\ngamma = 300 10 100\n"
                    "channel_gain = 255 0 64\nae_target = 220 16 110\n"),
         1, frame, true, 2, nullptr},
        {"negative ranges and starts outside",
         CameraWith("faulty_ranges = yes\ncontrast = -5 -1 -3 40\nblack_level = -255 -1 0\n"), 1, frame, true, 2, nullptr},
    };
}

}  // namespace

namespace support {
INSTANTIATE_TYPED_TEST_SUITE_P(Quillon, MisbehavingLibraryTest, ::testing::Types<QuillonLibrary>);
}  // namespace support

namespace {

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

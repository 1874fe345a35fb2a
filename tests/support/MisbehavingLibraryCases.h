#pragma once
// An engine over a library that fails and lies, written once for every backend: every
// export failing in turn at each stage of a stream, and absurd descriptions. Each
// backend's misbehaviour program includes this from one source file, describes its
// simulated world and instantiates the cases for it.
//
// A world offers:
//   static constexpr const char* kName;                  // the library's name, said in the tally
//   static std::string Camera();                         // a camera that streams quickly
//   static void Reset(const std::string& description);   // a fresh simulator
//   static std::vector<std::string> ExportNames();       // what the simulator lists
//   static std::vector<std::string> Calls();             // its call log
//   static std::unique_ptr<CameraEngine> MakeEngine();
//   static const std::size_t kExports, kCalledAtLeast;   // exports listed, distinct ones a stream calls
//   static std::vector<int> FaultResults();              // what a failing export answers
//   static void SetFault(const char* name, int result, int count);  // count -1: every call;
//                                                                   // a null name mends all
//   static const uint32_t kFaultWaitMs;                  // bound of each wait of a faulty stream
//   static const uint32_t kResumeMs, kResumeStreamingMs; // how long it may take to deliver again
//   static bool EndsTheRun(const std::string& name, int result);  // a fault that means the camera went
//   static std::vector<AbsurdCase> AbsurdCases();
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "filter/engine/CameraEngine.h"
#include "support/DebugCapture.h"
#include "support/EngineSurvival.h"

namespace support {

// Descriptions of a camera that reports nonsense; the engine streams on or refuses to
// start, within bounds, never copies more than its frame, and says what it met.
struct AbsurdCase {
    const char* what;
    std::string description;
    int init;          // what Init answers
    int frameBytes;    // FrameBytes: 0 for no size
    bool streams;      // whether frames still come in
    int formats;       // headers the pins are offered
    const char* said;  // a diagnostic that says so, or null
};

namespace misbehaving_cases {

// One stream of a fresh engine, which must end within its bound.
template <class World>
StreamOutcome Stream(const std::string& what, const StreamTrouble& trouble) {
    StreamOutcome out;
    WithinBound(what, 30, [&] { out = RunStream(World::MakeEngine, trouble); });
    return out;
}

inline std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

inline int FailedParts() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failed;
}

enum class Stage { StartUp, Opening, Streaming };

inline const char* StageName(Stage stage) {
    switch (stage) {
    case Stage::StartUp: return "from start-up";
    case Stage::Opening: return "once while opening";
    case Stage::Streaming: return "while streaming";
    }
    return "";
}

}  // namespace misbehaving_cases

template <class World>
class MisbehavingLibraryTest : public ::testing::Test {};

TYPED_TEST_SUITE_P(MisbehavingLibraryTest);

// Every export the engine calls in a whole stream is one the simulator lists, so the
// fault table covers it.
TYPED_TEST_P(MisbehavingLibraryTest, ExportListCoversEveryCallTheEngineMakes) {
    using namespace misbehaving_cases;
    TypeParam::Reset(TypeParam::Camera());
    Stream<TypeParam>("clean stream", {});
    const std::vector<std::string> exports = TypeParam::ExportNames();
    const std::set<std::string> listed(exports.begin(), exports.end());
    EXPECT_EQ(TypeParam::kExports, listed.size());
    std::set<std::string> called;
    for (const std::string& line : TypeParam::Calls()) called.insert(NameOf(line));
    EXPECT_GE(called.size(), TypeParam::kCalledAtLeast);
    for (const std::string& name : called) EXPECT_TRUE(listed.count(name)) << name;
}

// Each export fails with each answer at each stage; every stream ends within its bound,
// and a fault that comes and goes while streaming leaves a stream that delivers again
// (unless the fault is the library saying the camera went).
TYPED_TEST_P(MisbehavingLibraryTest, EveryExportFailingInTurnLeavesTheEngineStanding) {
    using namespace misbehaving_cases;
    int injected = 0, survived = 0;
    for (const std::string& name : TypeParam::ExportNames()) {
        for (Stage stage : {Stage::StartUp, Stage::Opening, Stage::Streaming}) {
            for (int result : TypeParam::FaultResults()) {
                const std::string what = name + " answering " + std::to_string(result) + " " + StageName(stage);
                SCOPED_TRACE(what);
                TypeParam::Reset(TypeParam::Camera());
                StreamTrouble trouble;
                trouble.waitsBetween = 4;
                trouble.waitMs = TypeParam::kFaultWaitMs;
                trouble.resumeMs = stage == Stage::Streaming ? TypeParam::kResumeStreamingMs : TypeParam::kResumeMs;
                trouble.mend = [] { TypeParam::SetFault(nullptr, 0, 0); };
                if (stage == Stage::StartUp) TypeParam::SetFault(name.c_str(), result, -1);
                if (stage == Stage::Opening) TypeParam::SetFault(name.c_str(), result, 1);
                if (stage == Stage::Streaming) trouble.begin = [&] { TypeParam::SetFault(name.c_str(), result, -1); };
                ++injected;
                const int failedBefore = FailedParts();
                const StreamOutcome out = Stream<TypeParam>(what, trouble);
                EXPECT_GE(out.frameBytes, 0);
                if (stage == Stage::Streaming && !TypeParam::EndsTheRun(name, result)) {
                    EXPECT_TRUE(out.Resumed()) << out.beforeTrouble << " " << out.atEnd;
                }
                if (FailedParts() == failedBefore) ++survived;
            }
        }
    }
    std::printf("%s library faults injected: %d, survived: %d\n", TypeParam::kName, injected, survived);
    EXPECT_EQ(injected, survived);
}

TYPED_TEST_P(MisbehavingLibraryTest, AbsurdValuesEndInAStreamOrACleanRefusal) {
    using namespace misbehaving_cases;
    for (const AbsurdCase& c : TypeParam::AbsurdCases()) {
        SCOPED_TRACE(c.what);
        TypeParam::Reset(c.description);
        DebugCapture debug;
        StreamTrouble trouble;
        trouble.resumeMs = 500;
        const StreamOutcome out = Stream<TypeParam>(c.what, trouble);
        EXPECT_EQ(c.init, out.init);
        EXPECT_EQ(c.frameBytes, out.frameBytes);
        EXPECT_EQ(c.formats, out.formats);
        EXPECT_EQ(c.streams, out.atEnd > 0) << out.atEnd;
        if (c.said) {
            EXPECT_EQ(1, debug.Count(c.said));
        }
    }
}

REGISTER_TYPED_TEST_SUITE_P(MisbehavingLibraryTest, ExportListCoversEveryCallTheEngineMakes,
                            EveryExportFailingInTurnLeavesTheEngineStanding, AbsurdValuesEndInAStreamOrACleanRefusal);

}  // namespace support

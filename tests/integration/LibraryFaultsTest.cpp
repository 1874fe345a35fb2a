// The deliverable in Wine's DirectShow over a camera library that misbehaves while both
// pins stream: every export failing in turn, and the camera pulled and plugged in again.
// The graph keeps running and stops on time; once the library behaves again, frames the
// camera makes reach the host again.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "GraphSupport.h"
#include "praxo/praxo_sim.h"
#include "quillon/quillon_sim.h"
#include "support/Simulator.h"

namespace {

using namespace integration;

// The simulator behind the tested deliverable, and what its driver does after a camera
// comes back: the legacy engine addresses the camera by name and streams it again on the
// next run; the Praxo engine keeps its dead handle until the filter goes.
struct Library {
    void (*reset)();
    void (*setFault)(const char* function, int result, int skip, int count);
    void (*remove)();
    void (*attach)();
    int (*exportNames)(char* buffer, int size);
    bool resumesInTheSameFilter;
};

const Library& Tested() {
    static const Library praxo = {[] { PraxoSim_Reset(nullptr); }, PraxoSim_SetFault, PraxoSim_RemoveCamera,
                                  PraxoSim_AttachCamera, PraxoSim_GetExportNames, false};
    static const Library quillon = {[] { QuillonSim_Reset(nullptr); }, QuillonSim_SetFault,
                                    [] { QuillonSim_RemoveCamera(0); }, [] { QuillonSim_AttachCamera(0); },
                                    QuillonSim_GetExportNames, true};
    return support::TestedDeliverable().vantorel ? quillon : praxo;
}

std::vector<std::string> ExportNames() {
    std::vector<char> text(static_cast<size_t>(Tested().exportNames(nullptr, 0)) + 1);
    Tested().exportNames(text.data(), static_cast<int>(text.size()));
    return support::SplitLines(text.data());
}

class LibraryFaults : public RegisteredDeliverable<> {
protected:
    void SetUp() override {
        RegisteredDeliverable<>::SetUp();
        Tested().reset();  // nothing streams between tests
    }
    void TearDown() override { Tested().setFault(nullptr, 0, 0, 0); }
};

void BuildBothPins(CaptureGraph& graph, SampleRecorder* capture, SampleRecorder* preview) {
    ASSERT_EQ(graph.Create(), S_OK) << "filter not found through the device enumerator";
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, capture)));
    ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, preview)));
    ASSERT_EQ(graph.DropClock(), S_OK);
}

int NewestCounter(SampleRecorder& recorder) {
    const std::vector<int> counters = WholeFrameCounters(recorder.Records());
    return counters.empty() ? -1 : *std::max_element(counters.begin(), counters.end());
}

// Whether a frame newer than `counter` reaches the recorder within `milliseconds`.
bool NewerFrameArrives(SampleRecorder& recorder, int counter, DWORD milliseconds) {
    const ULONGLONG until = GetTickCount64() + milliseconds;
    while (GetTickCount64() < until) {
        if (NewestCounter(recorder) > counter) return true;
        recorder.WaitFor(recorder.Count() + 1, 200);
    }
    return NewestCounter(recorder) > counter;
}

bool StillRunning(CaptureGraph& graph) {
    OAFilterState state = State_Stopped;
    return graph.control->GetState(2000, &state) == S_OK && state == State_Running;
}

TEST_F(LibraryFaults, EveryExportFailingWhileStreamingLeavesTheGraphDelivering) {
    SampleRecorder capture(100000), preview;
    CaptureGraph graph;
    ASSERT_NO_FATAL_FAILURE(BuildBothPins(graph, &capture, &preview));
    const std::vector<std::string> exports = ExportNames();
    ASSERT_FALSE(exports.empty());
    Watchdog watchdog("the stream over failing exports", 240);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(capture.WaitFor(3, 20000) && preview.WaitFor(3, 20000));
    int injected = 0, survived = 0;
    for (const std::string& name : exports) {
        Tested().setFault(name.c_str(), 0, 0, -1);
        Sleep(150);
        Tested().setFault(nullptr, 0, 0, 0);
        ++injected;
        const int before = NewestCounter(capture);
        const bool delivers = NewerFrameArrives(capture, before, 5000);
        const bool running = StillRunning(graph);
        EXPECT_TRUE(delivers) << name << ": no newer frame after the fault went";
        EXPECT_TRUE(running) << name << ": the graph left Running";
        survived += delivers && running ? 1 : 0;
    }
    const long previewBefore = preview.Count();
    EXPECT_TRUE(preview.WaitFor(previewBefore + 3, 10000)) << "the preview pin stopped delivering";
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    EXPECT_LE(GetTickCount64() - start, 5000u) << "Stop took too long after the faults";
    std::printf("library faults injected while streaming: %d, survived: %d\n", injected, survived);
    EXPECT_EQ(injected, survived);
}

TEST_F(LibraryFaults, CameraPulledMidStreamAndPluggedInAgainStreamsAgain) {
    SampleRecorder capture(100000), preview;
    int beforeLoss = -1;
    {
        CaptureGraph graph;
        ASSERT_NO_FATAL_FAILURE(BuildBothPins(graph, &capture, &preview));
        Watchdog watchdog("the stream over a pulled camera", 120);
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        ASSERT_TRUE(capture.WaitFor(5, 20000) && preview.WaitFor(5, 20000));
        Tested().remove();
        Sleep(2000);
        EXPECT_TRUE(StillRunning(graph)) << "the graph left Running when the camera went";
        beforeLoss = NewestCounter(capture);
        ASSERT_GT(beforeLoss, 0);
        EXPECT_FALSE(NewerFrameArrives(capture, beforeLoss, 1000)) << "frames after the camera went";
        Tested().attach();
        ULONGLONG start = GetTickCount64();
        ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
        EXPECT_LE(GetTickCount64() - start, 5000u);

        // The same filter runs again over the camera plugged back in.
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        EXPECT_TRUE(StillRunning(graph));
        EXPECT_EQ(Tested().resumesInTheSameFilter, NewerFrameArrives(capture, beforeLoss, 5000));
        start = GetTickCount64();
        ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
        EXPECT_LE(GetTickCount64() - start, 5000u);
    }
    // A filter made afterwards streams the camera, as a driver would after a replug.
    SampleRecorder again(100000), againPreview;
    CaptureGraph graph;
    ASSERT_NO_FATAL_FAILURE(BuildBothPins(graph, &again, &againPreview));
    Watchdog watchdog("the stream after the camera came back", 60);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    EXPECT_TRUE(NewerFrameArrives(again, beforeLoss, 10000)) << "no new frames from the camera plugged in again";
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
}

}  // namespace

// The resolution a user chose survives into the next stream when the "Setting" question
// is off, for either deliverable (TEST_DELIVERABLE): a graph built over a record file
// that names it streams at it, and the file still names it afterwards. The camera comes
// up at the entry its description names each time, as it does in a new process. An index
// the camera does not list, or no record at all, stands for the camera's own.
#include <gtest/gtest.h>

#include <string>

#include "GraphSupport.h"
#include "filter/engine/CameraConfig.h"
#include "praxo/praxo_sim.h"
#include "quillon/quillon_sim.h"

namespace {

using namespace integration;

bool Vantorel() { return support::TestedDeliverable().vantorel; }

std::string Camera(int startsAt) {
    return std::string("cameras = 1\n[camera]\n") + (Vantorel() ? "model = PVM500\n" : "") +
           "resolutions = 2592X1944, 1280X960, 640X480\nresolution = " + std::to_string(startsAt) + "\n";
}

class SavedResolution : public RegisteredDeliverable<> {
protected:
    // Called while no filter exists: a camera at its own resolution, no record file.
    void FreshCamera(int startsAt) {
        const std::string camera = Camera(startsAt);
        if (Vantorel())
            ASSERT_EQ(QuillonSim_Reset(camera.c_str()), 1);
        else
            ASSERT_EQ(PraxoSim_Reset(camera.c_str()), 1);
        PrepareSettings(0);
    }
};

TEST_F(SavedResolution, AStreamWithoutTheQuestionRunsAtTheSavedResolutionAndKeepsIt) {
    struct Case {
        const char* name;
        int startsAt;  // the camera's own resolution
        int saved;     // kNoRecord: no file
        int expected;
        FrameSize size;
    };
    constexpr int kNoRecord = -100;
    const Case cases[] = {
        {"the chosen 1280X960", 0, 1, 1, {1280, 960}},
        {"an index the camera does not list", 0, 7, 0, {2592, 1944}},
        {"no record, a camera at 1280X960", 1, kNoRecord, 1, {1280, 960}},
        {"no record, a camera at 640X480", 2, kNoRecord, 2, {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(FreshCamera(c.startsAt));
        const bool recorded = c.saved != kNoRecord;
        if (recorded) {
            CameraConfig saved;
            saved.m_Format.m_Resolution = c.saved;
            saved.m_Camera = 3;  // kept as the file gave it
            ASSERT_EQ(saved.SaveFile(nullptr), 1);
        }
        {
            SampleRecorder capture(4), preview;
            CaptureGraph graph;
            ASSERT_EQ(graph.Create(), S_OK);
            ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
            ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));
            ASSERT_EQ(graph.DropClock(), S_OK);
            for (ISampleGrabber* grabber : {graph.captureGrabber.Get(), graph.previewGrabber.Get()}) {
                const FrameSize size = ConnectedFrameSize(grabber);
                EXPECT_EQ(size.width, c.size.width);
                EXPECT_EQ(size.height, c.size.height);
            }
            Watchdog watchdog("streaming at the saved resolution", 60);
            ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
            const bool arrived = capture.WaitFor(3, 20000);
            ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
            ASSERT_TRUE(arrived) << capture.Count() << " samples";
            for (const SampleRecord& r : capture.Records())
                EXPECT_EQ(r.actualLength, long(c.size.width) * c.size.height * 3);
        }
        CameraConfig after;
        ASSERT_EQ(after.LoadFile(nullptr), 1);
        EXPECT_EQ(after.m_Format.m_Resolution, c.expected);
        if (recorded) {
            EXPECT_EQ(after.m_Camera, 3);
        }
        EXPECT_EQ(support::ReadSavedConfiguration().size(), 94u);
    }
}

}  // namespace

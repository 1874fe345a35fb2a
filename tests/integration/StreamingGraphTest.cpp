// Both pins of the registered filter streaming through Wine's capture graph builder,
// sample grabbers and null renderers: what a host downstream actually receives.
#include <gtest/gtest.h>

#include "GraphSupport.h"

namespace {

using namespace integration;

constexpr REFERENCE_TIME kFrameLength = 126333;
constexpr long kSamplesPerPin = 30;
constexpr size_t kRecorded = 40;
// The first resolution of the small camera description the test runs against.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

class StreamingGraph : public RegisteredDeliverable<> {};

// A duration the pacing rule can produce from a whole number of milliseconds g:
// 1000 g while that does not exceed the frame length, 1000 g - F beyond it.
bool IsPacedDuration(REFERENCE_TIME d) {
    if (d < 0) return false;
    if (d <= kFrameLength && d % 1000 == 0) return true;
    return d > 0 && (d + kFrameLength) % 1000 == 0;
}

// Every probe point of one sample shows the same valid frame counter.
bool WholeFrame(const SampleRecord& r) {
    if (r.counters.empty() || r.counters[0] < 0) return false;
    for (int c : r.counters)
        if (c != r.counters[0]) return false;
    return true;
}

bool NoFrameYet(const SampleRecord& r) {
    for (int c : r.counters)
        if (c >= 0) return false;
    return true;
}

// Frames are whole and never older than the one before; before the camera's first
// frame the buffer holds no counter at all, which only the leading samples may show.
void ExpectWholeAdvancingFrames(const std::vector<SampleRecord>& records, const char* pin) {
    int previous = -1;
    bool seenFrame = false;
    for (size_t i = 0; i < records.size(); ++i) {
        const SampleRecord& r = records[i];
        EXPECT_EQ(r.actualLength, kWidth * kHeight * 3) << pin << " sample " << i;
        EXPECT_TRUE(r.syncPoint) << pin << " sample " << i;
        ASSERT_EQ(r.counters.size(), 9u) << pin << " sample " << i << " could not be read";
        if (!seenFrame && NoFrameYet(r)) continue;
        seenFrame = true;
        std::string counters;
        for (int c : r.counters) counters += std::to_string(c) + " ";
        ASSERT_TRUE(WholeFrame(r)) << pin << " sample " << i << " mixes frames, counters: " << counters;
        EXPECT_GE(r.counters[0], previous) << pin << " sample " << i << " is older than the one before";
        previous = r.counters[0];
    }
    ASSERT_TRUE(seenFrame) << pin << ": no sample carried a camera frame";
    EXPECT_GT(previous, WholeFrame(records.front()) ? records.front().counters[0] : 0)
        << pin << ": the picture never advanced";
}

TEST_F(StreamingGraph, BothPinsDeliverWholeFramesCaptureStampedPreviewNot) {
    CaptureGraph g;
    ASSERT_EQ(g.Create(), S_OK) << "filter not found through the device enumerator";
    SampleRecorder capture(kRecorded), preview(kRecorded);
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));
    // Without a clock no renderer reports lateness, so the frame length stays at its start value.
    ASSERT_EQ(g.DropClock(), S_OK);

    for (ISampleGrabber* grabber : {g.captureGrabber.Get(), g.previewGrabber.Get()}) {
        FrameSize size = ConnectedFrameSize(grabber);
        EXPECT_EQ(size.width, kWidth);
        EXPECT_EQ(size.height, kHeight);
    }

    {
        Watchdog watchdog("run, stream and stop the two-pin graph", 120);
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        const bool captureArrived = capture.WaitFor(kSamplesPerPin, 60000);
        const bool previewArrived = preview.WaitFor(kSamplesPerPin, 60000);
        EXPECT_TRUE(SUCCEEDED(g.control->Stop()));
        ASSERT_TRUE(captureArrived) << "capture pin delivered " << capture.Count() << " samples";
        ASSERT_TRUE(previewArrived) << "preview pin delivered " << preview.Count() << " samples";
    }

    const std::vector<SampleRecord> stamped = capture.Records();
    ASSERT_GE(stamped.size(), static_cast<size_t>(kSamplesPerPin));
    for (size_t i = 0; i < stamped.size(); ++i) {
        const SampleRecord& r = stamped[i];
        ASSERT_EQ(r.timeResult, S_OK) << "capture sample " << i << " has no complete time stamp";
        // The sample clock restarts at 0 when streaming starts.
        const REFERENCE_TIME expectedStart = i == 0 ? kFrameLength : stamped[i - 1].end + kFrameLength;
        EXPECT_EQ(r.start, expectedStart) << "capture sample " << i;
        EXPECT_TRUE(IsPacedDuration(r.end - r.start))
            << "capture sample " << i << " covers " << (r.end - r.start) << " units";
    }
    ExpectWholeAdvancingFrames(stamped, "capture");

    const std::vector<SampleRecord> unstamped = preview.Records();
    for (size_t i = 0; i < unstamped.size(); ++i) {
        EXPECT_EQ(unstamped[i].timeResult, VFW_E_SAMPLE_TIME_NOT_SET) << "preview sample " << i;
    }
    ExpectWholeAdvancingFrames(unstamped, "preview");
}

}  // namespace

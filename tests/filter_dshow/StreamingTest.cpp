// Streaming: the start and end of a streaming period, the time stamps and data of the
// samples, lateness reports, and a real graph that runs.
#include "FilterTestSupport.h"

#include <qedit.h>
#include <uuids.h>

#include "platform/Clock.h"
#include "praxo/praxo_sim.h"
#include "support/SampleCallback.h"
#include "filter/dialogs/SettingDialog.h"

namespace {

// One RGB24-sized frame is 640 * 480 * 3 = 921600 bytes.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr long kFrameBytes = kWidth * kHeight * 3;
// Counted in 100 ns units, so 126333 is about 12.6 ms, and 1 ms of gap adds 10000 units of real
// time but only 1000 in the durations GapOf decodes.
constexpr REFERENCE_TIME kFrameLength = 126333;

// The gap in milliseconds that produced a sample of duration d under frame length F:
// d = 1000 g when that does not exceed F, else 1000 g - F. -1 when d fits neither.
long long GapOf(REFERENCE_TIME d, REFERENCE_TIME frameLength, bool* reduced) {
    *reduced = false;
    // A gap of 40 ms gives d = 40000, below 126333 and a multiple of 1000, so the answer is 40.
    if (d >= 0 && d <= frameLength && d % 1000 == 0) return d / 1000;
    // For a 200 ms gap d = 200000 - 126333 = 73667, and adding the frame length back gives 200000,
    // hence 200. With 126333 the two forms cannot be confused: a reduced duration ends in 667, a
    // plain one in 000. The second condition demands d > 0.
    if ((d + frameLength) % 1000 == 0 && d + frameLength > frameLength) {
        *reduced = true;
        return (d + frameLength) / 1000;
    }
    return -1;
}

// Members are built in declaration order: the simulated world has to stand before the filter is
// created, and the filter before its capture pin is fetched.
class StreamingTest : public ::testing::Test {
protected:
    World world{OneCamera("640X480, 320X240", 0)};
    FilterUnderTest f;
    OutPushPin* capture = f.Capture();

    // A failed ASSERT leaves the test body before its own OnThreadDestroy. Ending the stream here
    // keeps a leftover dialog from reaching the next test through the shared slot.
    void TearDown() override {
        if (HostedDialogSlot::Instance().Window()) capture->OnThreadDestroy();
    }
};

// Checks the chain of stamps: each start is the previous end plus the frame length, while the
// duration encodes the time since the previous call. GapOf turns that duration back into
// milliseconds.
TEST_F(StreamingTest, CaptureSamplesAreStampedFromTheGapsBetweenCalls) {
    ASSERT_EQ(capture->OnThreadCreate(), S_OK);
    TestSample first(kFrameBytes);
    ASSERT_EQ(capture->FillBuffer(&first), S_OK);
    ASSERT_TRUE(first.hasTimes);
    EXPECT_EQ(first.start, kFrameLength);  // the sample clock starts at 0

    struct Step {
        const char* name;
        uint32_t sleep;
        // The sleep less one tick step of about 16 ms: 40 - 16 = 24 and 200 - 16 = 184. A sleep of
        // 10 ms may see no step at all, hence 0.
        long long minGap;
        // False asserts nothing, since a busy machine can stretch a short sleep past the frame
        // length. True holds even at the lower bound: 184 * 1000 is more than 126333.
        bool wantReduced;  // the gap exceeded the frame length
    };
    const Step kSteps[] = {
        {"40 ms", 40, 24, false},
        {"200 ms", 200, 184, true},
        {"10 ms", 10, 0, false},
    };
    REFERENCE_TIME previousEnd = first.end;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        platform::SleepMs(step.sleep);
        TestSample sample(kFrameBytes);
        ASSERT_EQ(capture->FillBuffer(&sample), S_OK);
        ASSERT_TRUE(sample.hasTimes);
        EXPECT_EQ(sample.start, previousEnd + kFrameLength);
        bool reduced = false;
        const long long gap = GapOf(sample.end - sample.start, kFrameLength, &reduced);
        // Wine's tick count moves in steps of about 16 ms: only lower bounds hold, and only a
        // long gap surely exceeds the frame length. The exact arithmetic is StreamClock's test.
        EXPECT_GE(gap, step.minGap) << "duration " << sample.end - sample.start;
        if (step.wantReduced) {
            EXPECT_TRUE(reduced);
        }
        EXPECT_TRUE(sample.syncPoint);
        previousEnd = sample.end;
    }
    EXPECT_EQ(capture->OnThreadDestroy(), S_OK);
}

TEST_F(StreamingTest, ACallWithin30msOfThePreviousOneWaitsAFull30ms) {
    ASSERT_EQ(capture->OnThreadCreate(), S_OK);
    TestSample sample(kFrameBytes);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    int timed = 0;
    // Rounds whose gap came out too long are dropped, so up to ten are tried to get three usable
    // measurements.
    for (int round = 0; round < 10 && timed < 3; ++round) {
        // Read before the first call, so it is no later than the tick the pin takes on entry.
        const uint32_t before = platform::TickCount();
        ASSERT_EQ(capture->FillBuffer(&sample), S_OK);
        // The pin counts from the tick it read on entry: wait until the tick count has moved
        // on from there, so that the gap it sees is more than 0.
        while (platform::TickCount() == before) platform::SleepMs(1);
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        const uint32_t gap = platform::TickCount() - before;
        ASSERT_EQ(capture->FillBuffer(&sample), S_OK);
        QueryPerformanceCounter(&end);
        if (gap >= 25) continue;  // too close to 30 to be sure what the pin saw
        ++timed;
        const double ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart;
        // Tells a full wait from one that only fills up the remainder: with a gap of 16 ms the
        // remainder would be 14 ms, far below the bound. The bound is 29 rather than 30 to allow 1
        // ms of timer tolerance.
        EXPECT_GE(ms, 29.0) << "gap " << gap << " ms";
        // Puts the next round's first call beyond the 30 ms window, so that it does not wait and
        // lengthen the gap being set up.
        platform::SleepMs(40);
    }
    EXPECT_GT(timed, 0);
    EXPECT_EQ(capture->OnThreadDestroy(), S_OK);
}

// Only a positive lateness replaces the frame length. Zero and negative reports keep the last
// value, and a smaller positive one lowers it again, so the order of the reports matters.
TEST_F(StreamingTest, LatenessBecomesTheFrameLengthUntilTheNextStart) {
    ASSERT_EQ(capture->OnThreadCreate(), S_OK);
    TestSample sample(kFrameBytes);
    ASSERT_EQ(capture->FillBuffer(&sample), S_OK);
    const struct {
        REFERENCE_TIME late;
        REFERENCE_TIME wantFrameLength;
    } kReports[] = {{500000, 500000}, {0, 500000}, {-20000, 500000}, {300000, 300000}};
    for (const auto& report : kReports) {
        SCOPED_TRACE(report.late);
        // The fields are type, proportion, lateness and time stamp; only the lateness varies here.
        Quality q = {Famine, 1000, report.late, 0};
        EXPECT_EQ(capture->Notify(nullptr, q), S_OK);
        const REFERENCE_TIME previousEnd = sample.end;
        platform::SleepMs(40);
        ASSERT_EQ(capture->FillBuffer(&sample), S_OK);
        // The new frame length shows in the distance from the previous end to this start, not in
        // the duration.
        EXPECT_EQ(sample.start, previousEnd + report.wantFrameLength);
    }
    EXPECT_EQ(capture->OnThreadDestroy(), S_OK);

    ASSERT_EQ(capture->OnThreadCreate(), S_OK);
    ASSERT_EQ(capture->FillBuffer(&sample), S_OK);
    // Proves two resets at once: a kept frame length would give 300000, and a kept sample clock
    // would add the last end.
    EXPECT_EQ(sample.start, kFrameLength);
    EXPECT_EQ(capture->OnThreadDestroy(), S_OK);
}

TEST_F(StreamingTest, PreviewSamplesCarryNoTimesButAreSyncPoints) {
    OutPushPin* preview = f.Preview();
    ASSERT_EQ(preview->OnThreadCreate(), S_OK);
    TestSample sample(kFrameBytes);
    // Set beforehand so that the test passes only if the pin actively clears the times.
    sample.hasTimes = true;
    ASSERT_EQ(preview->FillBuffer(&sample), S_OK);
    EXPECT_TRUE(sample.timesCleared);
    EXPECT_FALSE(sample.hasTimes);
    EXPECT_TRUE(sample.syncPoint);
    EXPECT_EQ(preview->OnThreadDestroy(), S_OK);
}

// The copy is bounded by the smaller of frame and buffer: a capacity of 1000 yields 1000 bytes,
// and 4096 spare bytes still yield 921600.
TEST_F(StreamingTest, DataLengthIsWhatWasCopied) {
    ASSERT_EQ(capture->OnThreadCreate(), S_OK);
    const struct {
        const char* name;
        long capacity;
        long wantLength;
    } kCases[] = {
        {"room for more than a frame", kFrameBytes + 4096, kFrameBytes},
        {"exactly a frame", kFrameBytes, kFrameBytes},
        {"less than a frame", 1000, 1000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestSample sample(c.capacity, 64);
        ASSERT_EQ(capture->FillBuffer(&sample), S_OK);
        EXPECT_EQ(sample.actualLength, c.wantLength);
        // Looks at the bytes beyond the stated capacity, which must still hold their 0xA5 fill.
        for (size_t i = static_cast<size_t>(c.capacity); i < sample.buffer.size(); ++i)
            ASSERT_EQ(sample.buffer[i], 0xA5) << "written past the sample at " << i;
    }
    EXPECT_EQ(capture->OnThreadDestroy(), S_OK);
}

TEST_F(StreamingTest, StartingOpensTheHiddenPinDialogAndStoppingEndsIt) {
    DebugCapture debug;
    ASSERT_EQ(capture->OnThreadCreate(), S_OK);
    HWND dialog = HostedDialogSlot::Instance().Window();
    ASSERT_NE(dialog, nullptr);
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Camera setting");
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_EQ(debug.Count("OutPushPin::Test_Thread"), 1);

    // The second pin finds the dialog there and starts none.
    OutPushPin* preview = f.Preview();
    ASSERT_EQ(preview->OnThreadCreate(), S_OK);
    EXPECT_EQ(HostedDialogSlot::Instance().Window(), dialog);
    EXPECT_EQ(debug.Count("OutPushPin::Test_Thread"), 1);

    SettingDialog::SetPending(false);
    EXPECT_EQ(capture->OnThreadDestroy(), S_OK);
    EXPECT_EQ(HostedDialogSlot::Instance().Window(), nullptr);
    EXPECT_TRUE(SettingDialog::Pending());
    EXPECT_EQ(preview->OnThreadDestroy(), S_OK);
}

// Does without the StreamingTest fixture, whose world always has a camera.
TEST(StreamingWithoutCameraTest, StartFailsWithItsMessageBox) {
    ResetWorld(kNoCamera);
    FilterUnderTest f;
    std::vector<std::string> texts;
    // Set up before the start because the message box holds OnThreadCreate until someone presses
    // its button.
    WindowAnswerer answerer("Vantorel Camera (Strata)", [&](HWND box) {
        texts = StaticTexts(box);
        Press(box, IDOK);
    });
    EXPECT_EQ(f.Capture()->OnThreadCreate(), E_FAIL);
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Camera init failed!"), texts.end());
    EXPECT_EQ(HostedDialogSlot::Instance().Window(), nullptr);
}

// ---- a real graph ----------------------------------------------------------------------

// Counts samples and checks that each holds one whole frame: the counter marks at the top,
// middle and bottom rows agree.
class FrameChecker : public support::SampleCallback {
public:
    // Atomic because SampleCB runs on a streaming thread while the test reads the counts from its
    // own.
    std::atomic<int> samples{0};
    std::atomic<int> torn{0};
    std::atomic<int> unmarked{0};

    STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
        BYTE* pixels = nullptr;
        // An unreadable or wrongly sized sample counts as torn but not in samples, as its pixels
        // must not be searched for marks.
        if (FAILED(sample->GetPointer(&pixels)) || sample->GetActualDataLength() != kFrameBytes) {
            ++torn;
            return S_OK;
        }
        const int top = PraxoSim_FrameCounterAt(pixels, kWidth, kHeight, 0, 0);
        const int middle = PraxoSim_FrameCounterAt(pixels, kWidth, kHeight, 0, kHeight / 2);
        // Rounds down to the start of the last 16-row band: 479 / 16 = 29, and 29 * 16 = 464. The
        // middle row, 240, is a multiple of 16 as well.
        const int bottom = PraxoSim_FrameCounterAt(pixels, kWidth, kHeight, 0, (kHeight - 1) / 16 * 16);
        // Without a mark at the top there is nothing to compare, so the frame is unmarked rather
        // than torn.
        if (top < 0) ++unmarked;
        else if (top != middle || top != bottom) ++torn;
        ++samples;
        return S_OK;
    }
};

template <class I>
ComPtr<I> Create(REFCLSID clsid, REFIID iid) {
    ComPtr<I> object;
    // ASSERT needs a function returning void, so a failure is only recorded here and the caller
    // tests the empty pointer.
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.ReleaseAndGetVoidAddress()), S_OK);
    return object;
}

TEST(GraphTest, BothPinsDeliverWholeFramesIntoAGraph) {
    ResetWorld(OneCamera("640X480, 320X240", 0));
    FilterUnderTest f;
    ComPtr<IGraphBuilder> graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    ASSERT_TRUE(graph);
    ASSERT_EQ(graph->AddFilter(f.filter.Get(), L"camera"), S_OK);

    FrameChecker checkers[2];
    OutPushPin* sources[2] = {f.Capture(), f.Preview()};
    for (int i = 0; i < 2; ++i) {
        ComPtr<IBaseFilter> grabber = Create<IBaseFilter>(CLSID_SampleGrabber, IID_IBaseFilter);
        ComPtr<IBaseFilter> renderer = Create<IBaseFilter>(CLSID_NullRenderer, IID_IBaseFilter);
        ASSERT_TRUE(grabber && renderer);
        ComPtr<ISampleGrabber> grab;
        ASSERT_EQ(grabber->QueryInterface(IID_ISampleGrabber, grab.ReleaseAndGetVoidAddress()), S_OK);
        // The 0 selects SampleCB, which hands over the media sample itself; 1 would select
        // BufferCB.
        ASSERT_EQ(grab->SetCallback(&checkers[i], 0), S_OK);
        ASSERT_EQ(graph->AddFilter(grabber.Get(), i == 0 ? L"grab capture" : L"grab preview"), S_OK);
        ASSERT_EQ(graph->AddFilter(renderer.Get(), i == 0 ? L"null capture" : L"null preview"), S_OK);
        // A direct connection inserts no converter, so the checker sees the pin's own frames. Both
        // ends must already be in the graph.
        ASSERT_EQ(graph->ConnectDirect(sources[i], FirstPin(grabber.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(FirstPin(grabber.Get(), PINDIR_OUTPUT).Get(),
                                       FirstPin(renderer.Get(), PINDIR_INPUT).Get(), nullptr),
                  S_OK);
    }
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress()), S_OK);
    // Run may answer S_FALSE while the filters are still changing state, so any success code will
    // do.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    platform::SleepMs(1000);
    EXPECT_EQ(control->Stop(), S_OK);

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "capture" : "preview");
        EXPECT_GT(checkers[i].samples.load(), 0);
        EXPECT_EQ(checkers[i].torn.load(), 0);
    }
    // The drawing thread needs a moment before the first frame; later samples carry marks.
    EXPECT_LT(checkers[0].unmarked.load(), checkers[0].samples.load());
    EXPECT_EQ(HostedDialogSlot::Instance().Window(), nullptr);
    printf("samples delivered in 1 s: capture %d, preview %d\n", checkers[0].samples.load(),
           checkers[1].samples.load());
}

}  // namespace

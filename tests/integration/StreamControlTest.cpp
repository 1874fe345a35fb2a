// Recording started and stopped without stopping the graph, as capture applications do it:
// ICaptureGraphBuilder2::ControlStream of Wine's capture graph builder on the capture pin
// of the deliverable under test, with the graph's own reference clock, while the preview
// pin streams throughout; the events the graph receives, and IAMStreamControl::GetInfo.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "GraphSupport.h"

namespace {

using namespace integration;

constexpr REFERENCE_TIME kSecond = 10000000;
constexpr REFERENCE_TIME kMs = 10000;
// How late a sample may reach the grabber after the pin judged it, on a loaded machine.
constexpr REFERENCE_TIME kLateArrival = 500 * kMs;

// Sample grabber callback keeping the reference-clock time at which each sample arrived.
class ArrivalRecorder : public support::SampleCallback {
public:
    void UseClock(const ComPtr<IReferenceClock>& clock) {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Clock = clock;
    }
    STDMETHODIMP SampleCB(double, IMediaSample*) override {
        std::lock_guard<std::mutex> hold(m_Lock);
        REFERENCE_TIME now = 0;
        if (m_Clock && SUCCEEDED(m_Clock->GetTime(&now))) m_Arrivals.push_back(now);
        return S_OK;
    }
    // Samples that arrived in [from, to).
    int Between(REFERENCE_TIME from, REFERENCE_TIME to) {
        std::lock_guard<std::mutex> hold(m_Lock);
        int n = 0;
        for (REFERENCE_TIME t : m_Arrivals) n += t >= from && t < to;
        return n;
    }
    // The first arrival at or after `from` (-1: none).
    REFERENCE_TIME FirstFrom(REFERENCE_TIME from) {
        std::lock_guard<std::mutex> hold(m_Lock);
        for (REFERENCE_TIME t : m_Arrivals)
            if (t >= from) return t;
        return -1;
    }
    // The last arrival before `to` (-1: none).
    REFERENCE_TIME LastBefore(REFERENCE_TIME to) {
        std::lock_guard<std::mutex> hold(m_Lock);
        REFERENCE_TIME last = -1;
        for (REFERENCE_TIME t : m_Arrivals)
            if (t < to) last = t;
        return last;
    }

private:
    std::mutex m_Lock;
    ComPtr<IReferenceClock> m_Clock;
    std::vector<REFERENCE_TIME> m_Arrivals;
};

struct GraphEvent {
    long code;
    LONG_PTR param1;
    LONG_PTR param2;
    REFERENCE_TIME received;
};

class StreamControlGraph : public RegisteredDeliverable<> {
protected:
    // Both pins through grabbers and null renderers, the graph running on its own clock.
    void BuildAndRun() {
        ASSERT_EQ(graph.Create(), S_OK);
        ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_CAPTURE, nullptr)));
        ASSERT_TRUE(SUCCEEDED(graph.RenderPin(PIN_CATEGORY_PREVIEW, nullptr)));
        ASSERT_EQ(graph.captureGrabber->SetCallback(&capture, 0), S_OK);
        ASSERT_EQ(graph.previewGrabber->SetCallback(&preview, 0), S_OK);
        ASSERT_EQ(graph.graph->QueryInterface(IID_IMediaEvent, events.ReleaseAndGetVoidAddress()), S_OK);
        capturePin = graph.FindPin(PIN_CATEGORY_CAPTURE);
        ASSERT_TRUE(capturePin);
        ASSERT_EQ(capturePin->QueryInterface(IID_IAMStreamControl, control.ReleaseAndGetVoidAddress()), S_OK);
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        ComPtr<IMediaFilter> filter;
        ASSERT_EQ(graph.graph.As(&filter), S_OK);
        ASSERT_EQ(filter->GetSyncSource(clock.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_TRUE(clock) << "the running graph has no reference clock";
        capture.UseClock(clock);
        preview.UseClock(clock);
        // Both pins deliver before any request.
        const REFERENCE_TIME from = Now();
        for (int i = 0; i < 400 && (capture.Between(from, MAXLONGLONG) < 2 || preview.Between(from, MAXLONGLONG) < 2);
             ++i)
            Sleep(50);
        ASSERT_GE(capture.Between(from, MAXLONGLONG), 2) << "the capture pin does not stream";
        ASSERT_GE(preview.Between(from, MAXLONGLONG), 2) << "the preview pin does not stream";
    }
    REFERENCE_TIME Now() {
        REFERENCE_TIME now = 0;
        EXPECT_TRUE(SUCCEEDED(clock->GetTime(&now)));
        return now;
    }
    // Collects the graph's events until the clock reaches `until`.
    void PumpEventsUntil(REFERENCE_TIME until) {
        while (Now() < until) {
            long code = 0;
            LONG_PTR p1 = 0, p2 = 0;
            if (events->GetEvent(&code, &p1, &p2, 20) != S_OK) continue;
            received.push_back({code, p1, p2, Now()});
            events->FreeEventParams(code, p1, p2);
        }
    }
    std::vector<GraphEvent> StreamControlEvents() const {
        std::vector<GraphEvent> found;
        for (const GraphEvent& e : received)
            if (e.code == EC_STREAM_CONTROL_STARTED || e.code == EC_STREAM_CONTROL_STOPPED) found.push_back(e);
        return found;
    }
    // ICaptureGraphBuilder2::ControlStream on our capture pin. Wine 8's builder answers
    // E_NOTIMPL to every call; there the test makes the calls the method is documented to
    // make: the filter's output pin of the category and major type, found by the builder,
    // is given StartAt and StopAt with the same times and cookies (and no extra sample:
    // nothing downstream of it here controls its stream).
    HRESULT ControlStream(REFERENCE_TIME* start, REFERENCE_TIME* stop, WORD startCookie, WORD stopCookie) {
        const HRESULT hr = graph.builder->ControlStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, graph.source.Get(),
                                                        start, stop, startCookie, stopCookie);
        if (hr != E_NOTIMPL) return hr;
        ComPtr<IPin> pin;
        HRESULT found = graph.builder->FindPin(graph.source.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE,
                                               &MEDIATYPE_Video, FALSE, 0, pin.ReleaseAndGetAddressOf());
        if (FAILED(found)) return found;
        ComPtr<IAMStreamControl> pinControl;
        found = pin->QueryInterface(IID_IAMStreamControl, pinControl.ReleaseAndGetVoidAddress());
        if (FAILED(found)) return E_FAIL;
        const HRESULT started = pinControl->StartAt(start, startCookie);
        const HRESULT stopped = pinControl->StopAt(stop, FALSE, stopCookie);
        return FAILED(started) ? started : stopped;
    }
    AM_STREAM_INFO Info() {
        AM_STREAM_INFO info = {};
        EXPECT_EQ(control->GetInfo(&info), S_OK);
        return info;
    }

    ArrivalRecorder capture, preview;
    CaptureGraph graph;
    ComPtr<IMediaEvent> events;
    ComPtr<IPin> capturePin;
    ComPtr<IAMStreamControl> control;
    ComPtr<IReferenceClock> clock;
    std::vector<GraphEvent> received;
};

TEST_F(StreamControlGraph, ControlStreamDeliversCaptureSamplesOnlyBetweenStartAndStopWhilePreviewStreams) {
    Watchdog watchdog("recording one second through ControlStream", 90);
    BuildAndRun();
    REFERENCE_TIME start = Now() + kSecond, stop = start + kSecond;
    const HRESULT hr = ControlStream(&start, &stop, 11, 22);
    ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    const REFERENCE_TIME asked = Now();
    ASSERT_LT(asked + 300 * kMs, start) << "the machine took too long over ControlStream to judge the start";
    const AM_STREAM_INFO waiting = Info();
    // Whether the builder asks for an extra sample past the stop is its own choice.
    EXPECT_EQ(waiting.dwFlags & ~AM_STREAM_INFO_STOP_SEND_EXTRA, static_cast<DWORD>(AM_STREAM_INFO_START_DEFINED | AM_STREAM_INFO_STOP_DEFINED |
                                                  AM_STREAM_INFO_DISCARDING));
    EXPECT_EQ(waiting.tStart, start);
    EXPECT_EQ(waiting.tStop, stop);
    EXPECT_EQ(waiting.dwStartCookie, 11u);
    EXPECT_EQ(waiting.dwStopCookie, 22u);

    PumpEventsUntil(stop + 3 * kLateArrival);
    const AM_STREAM_INFO done = Info();
    const REFERENCE_TIME end = Now();
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    EXPECT_EQ(done.dwFlags, static_cast<DWORD>(AM_STREAM_INFO_DISCARDING)) << "the requests are not done";

    // A sample judged just before the request may still be on its way when it returns.
    EXPECT_EQ(capture.Between(asked + kLateArrival, start), 0) << "capture samples before the start time";
    EXPECT_EQ(capture.Between(stop + kLateArrival, MAXLONGLONG), 0) << "capture samples after the stop time";
    EXPECT_GE(capture.Between(start, stop + kLateArrival), 3) << "too few capture samples while recording";
    const REFERENCE_TIME first = capture.FirstFrom(start), last = capture.LastBefore(stop + kLateArrival);
    EXPECT_GE(first, start);
    EXPECT_LT(first, start + kLateArrival) << "recording began late";
    EXPECT_GT(last, stop - kLateArrival) << "recording ended early";
    // The preview pin is not controlled.
    EXPECT_GE(preview.Between(asked, start), 3) << "preview held back before the start";
    EXPECT_GE(preview.Between(start, stop), 3) << "preview held back while recording";
    EXPECT_GE(preview.Between(stop + kLateArrival, end), 3) << "preview held back after the stop";

    const std::vector<GraphEvent> found = StreamControlEvents();
    ASSERT_EQ(found.size(), 2u) << "stream-control events received";
    EXPECT_EQ(found[0].code, EC_STREAM_CONTROL_STARTED);
    EXPECT_EQ(found[0].param2, 11);
    EXPECT_GE(found[0].received, start);
    EXPECT_EQ(found[1].code, EC_STREAM_CONTROL_STOPPED);
    EXPECT_EQ(found[1].param2, 22);
    EXPECT_GE(found[1].received, stop);
    for (const GraphEvent& e : found)
        EXPECT_EQ(e.param1, reinterpret_cast<LONG_PTR>(capturePin.Get())) << "the sender is not the capture pin";
}

TEST_F(StreamControlGraph, StopNowAndStartNowPauseAndResumeRecordingWithoutEvents) {
    Watchdog watchdog("pausing the recording", 90);
    BuildAndRun();
    // What a capture application does to preview without recording, and to record again.
    REFERENCE_TIME never = MAXLONGLONG;
    ASSERT_TRUE(SUCCEEDED(ControlStream(&never, nullptr, 1, 2)));
    const REFERENCE_TIME stopped = Now();
    EXPECT_EQ(Info().dwFlags, static_cast<DWORD>(AM_STREAM_INFO_DISCARDING));
    PumpEventsUntil(stopped + kSecond);
    const REFERENCE_TIME resumed = Now();
    EXPECT_EQ(capture.Between(stopped + kLateArrival, resumed), 0) << "capture samples while stopped";
    EXPECT_GE(preview.Between(stopped + kLateArrival, resumed), 3) << "preview held back";

    ASSERT_TRUE(SUCCEEDED(ControlStream(nullptr, &never, 3, 4)));
    EXPECT_EQ(Info().dwFlags, 0u);
    PumpEventsUntil(resumed + kSecond);
    EXPECT_GE(capture.Between(resumed, MAXLONGLONG), 3) << "recording did not resume";
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    EXPECT_TRUE(StreamControlEvents().empty()) << "requests for now send no event";
}

TEST_F(StreamControlGraph, ARequestNotYetDueWaitsWhileTheGraphIsStopped) {
    Watchdog watchdog("a start request across Stop", 90);
    BuildAndRun();
    REFERENCE_TIME start = Now() + kSecond;
    ASSERT_EQ(control->StartAt(&start, 5), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    Sleep(1500);
    // No sample judged it while stopped: it is still pending, though its time has come.
    const AM_STREAM_INFO info = Info();
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(AM_STREAM_INFO_START_DEFINED));
    EXPECT_EQ(info.tStart, start);
    EXPECT_EQ(info.dwStartCookie, 5u);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    const REFERENCE_TIME restarted = Now();
    PumpEventsUntil(restarted + kSecond);
    ASSERT_TRUE(SUCCEEDED(graph.control->Stop()));
    EXPECT_GE(capture.Between(restarted, MAXLONGLONG), 3);
    const std::vector<GraphEvent> found = StreamControlEvents();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, EC_STREAM_CONTROL_STARTED);
    EXPECT_EQ(found[0].param2, 5);
}

// The interface's answers to hostile and odd calls, on a stopped graph without a clock: no
// request with a time comes due, so a sample now would meet the state before them.
TEST_F(StreamControlGraph, GetInfoAnswersAndOnlyTheCapturePinOffersStreamControl) {
    ASSERT_EQ(graph.Create(), S_OK);
    ASSERT_EQ(graph.DropClock(), S_OK);
    ComPtr<IAMStreamControl> onPreview;
    EXPECT_EQ(graph.FindPin(PIN_CATEGORY_PREVIEW)->QueryInterface(IID_IAMStreamControl,
                                                                  onPreview.ReleaseAndGetVoidAddress()),
              E_NOINTERFACE);
    IPin* pin = graph.FindPin(PIN_CATEGORY_CAPTURE);
    ASSERT_TRUE(pin);
    ASSERT_EQ(pin->QueryInterface(IID_IAMStreamControl, control.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_EQ(control->GetInfo(nullptr), E_POINTER);

    REFERENCE_TIME past = -kSecond, later = 50 * kSecond, never = MAXLONGLONG, almostNever = MAXLONGLONG - 1;
    struct Case {
        const char* name;
        int kind;  // 0: StartAt, 1: StopAt
        REFERENCE_TIME* time;
        BOOL sendExtra;
        DWORD cookie;
        AM_STREAM_INFO want;
    };
    constexpr DWORD kStart = AM_STREAM_INFO_START_DEFINED, kStop = AM_STREAM_INFO_STOP_DEFINED,
                    kDiscarding = AM_STREAM_INFO_DISCARDING, kExtra = AM_STREAM_INFO_STOP_SEND_EXTRA;
    const Case kCases[] = {
        {"stop now", 1, nullptr, FALSE, 9, {0, 0, 0, 0, kDiscarding}},
        {"cancelling a start that is not pending", 0, &never, FALSE, 9, {0, 0, 0, 0, kDiscarding}},
        {"start now", 0, nullptr, FALSE, 9, {0, 0, 0, 0, 0}},
        {"a stop with extra sample", 1, &later, TRUE, 0xFFFFFFFF, {0, later, 0, 0xFFFFFFFF, kStop | kExtra}},
        {"a start in the past", 0, &past, FALSE, 3, {past, later, 3, 0xFFFFFFFF, kStart | kStop | kExtra | kDiscarding}},
        {"the stop cancelled", 1, &never, FALSE, 4, {past, 0, 3, 0, kStart | kDiscarding}},
        {"the start cancelled", 0, &never, FALSE, 5, {0, 0, 0, 0, 0}},
        {"a stop at MAXLONGLONG - 1", 1, &almostNever, FALSE, 6, {0, almostNever, 0, 6, kStop}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kind == 0 ? control->StartAt(c.time, c.cookie) : control->StopAt(c.time, c.sendExtra, c.cookie),
                  S_OK);
        const AM_STREAM_INFO info = Info();
        EXPECT_EQ(info.tStart, c.want.tStart);
        EXPECT_EQ(info.tStop, c.want.tStop);
        EXPECT_EQ(info.dwStartCookie, c.want.dwStartCookie);
        EXPECT_EQ(info.dwStopCookie, c.want.dwStopCookie);
        EXPECT_EQ(info.dwFlags, c.want.dwFlags);
    }
}

}  // namespace

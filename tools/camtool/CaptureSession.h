#pragma once
// A running capture graph: device -> sample grabber (RGB24) -> null renderer on the capture
// pin, and optionally the same on the preview pin. Frames from the capture pin are copied into
// a bounded queue for the caller; the preview branch only counts.
#include "camtool/ComSupport.h"
#include "camtool/Devices.h"
#include "camtool/FormatChoice.h"

#include <qedit.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace camtool {

using Clock = std::chrono::steady_clock;

struct FrameLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    bool topDown = false;              // negative biHeight in the connected type
    REFERENCE_TIME interval = 0;       // AvgTimePerFrame, 0 if the pin leaves it open
    uint32_t Bytes() const { return stride * height; }
};

struct Frame {
    std::vector<uint8_t> rows;         // bottom row first
    Clock::time_point arrived;
};

struct PinStats {
    uint64_t frames = 0;
    uint64_t rejected = 0;             // shorter than the connected format says
    uint64_t dropped = 0;              // the caller fell behind and the queue was full
    std::optional<Clock::time_point> first;
    Clock::time_point last;
    double Fps() const;                // between the first and the last sample
};

// Receives a branch's samples on the streaming thread. Owned by the session, which outlives
// the graph's use of it, so the reference count is not what keeps it alive.
class FrameSink : public ISampleGrabberCB {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double time, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }

    void Configure(const FrameLayout& layout, bool keepFrames);
    bool Pop(Frame& frame, Clock::time_point until);
    PinStats Stats() const;

private:
    void Keep(const uint8_t* data, Clock::time_point now);

    mutable std::mutex m_Lock;
    std::condition_variable m_Arrived;
    FrameLayout m_Layout;
    bool m_KeepFrames = false;
    size_t m_Capacity = 0;
    std::deque<Frame> m_Queue;
    PinStats m_Stats;
};

// A sample grabber asking for RGB24, followed by a null renderer, fed from output.
struct GrabberBranch {
    ComPtr<IBaseFilter> grabberFilter;
    ComPtr<ISampleGrabber> grabber;
    ComPtr<IBaseFilter> renderer;
};
GrabberBranch ConnectGrabber(IGraphBuilder* graph, IPin* output, const wchar_t* label, FrameSink& sink);
FrameLayout ConnectedLayout(ISampleGrabber* grabber);

struct SessionFigures {
    Clock::time_point runAt;
    double cpuSeconds = 0;             // process user + kernel time from Run to Stop
};

class CaptureSession {
public:
    // With a size, each pin used is set to its capability of that size before it connects.
    CaptureSession(const Device& device, bool withPreview, const std::optional<FrameSize>& size = {});
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    const FrameLayout& Layout() const { return m_Layout; }
    // "capture format: ..." for each pin a size was set on, in the order they were set.
    const std::vector<std::string>& ChosenFormats() const { return m_ChosenFormats; }
    void Run();
    // Next capture frame, waiting no later than until; throws if the graph reports an error.
    bool NextFrame(Frame& frame, Clock::time_point until);
    void Stop();

    PinStats CaptureStats() const { return m_CaptureSink.Stats(); }
    std::optional<PinStats> PreviewStats() const;
    const SessionFigures& Figures() const { return m_Figures; }

private:
    void CheckEvents();
    void SetSize(IPin* pin, const FrameSize& size, const char* label);

    // Sinks first: they must outlive every graph object that may still call them.
    FrameSink m_CaptureSink;
    FrameSink m_PreviewSink;
    ComPtr<IGraphBuilder> m_Graph;
    ComPtr<IMediaControl> m_Control;
    ComPtr<IMediaEvent> m_Events;
    ComPtr<IBaseFilter> m_Source;
    GrabberBranch m_Capture;
    std::optional<GrabberBranch> m_Preview;
    FrameLayout m_Layout;
    std::vector<std::string> m_ChosenFormats;
    SessionFigures m_Figures;
    bool m_Running = false;
    double m_CpuAtRun = 0;
};

double ProcessCpuSeconds();

// Takes the graph's pending events: throws on those that end the stream in error, and
// answers true when one asks to end it (the renderer's window closed, the stream done).
bool TakeGraphEvents(IMediaEvent& events);

} // namespace camtool

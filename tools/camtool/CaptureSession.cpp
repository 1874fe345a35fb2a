/*
 * Builds a DirectShow graph that pulls RGB24 frames from a camera, then runs it and hands the
 * frames to a caller. Samples arrive through FrameSink::SampleCB, which counts them and, on the
 * capture branch, copies them into a queue that NextFrame drains from the caller's side. One mutex
 * per sink guards the layout, counters and queue shared by the two sides. The constructor connects
 * the pins and configures the sinks, so it has to finish before Run; Stop closes the CPU
 * measurement that Run opened.
 */
#include "camtool/CaptureSession.h"

#include "camtool/Pins.h"
#include "camtool/StreamFormat.h"

#include <evcode.h>
#include <uuids.h>

#include <algorithm>
#include <cstring>

// strmiids provides these, but qedit.h does not declare them.
EXTERN_C const CLSID CLSID_SampleGrabber;
EXTERN_C const CLSID CLSID_NullRenderer;

namespace camtool {
namespace {

// Enough queued frames to ride out a slow disk without holding unbounded memory.
constexpr size_t kQueueBudgetBytes = 64u << 20;

double FileTimeSeconds(const FILETIME& t) {
    const uint64_t ticks = (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    return ticks / 1e7;
}

ComPtr<IBaseFilter> CreateFilter(const CLSID& clsid, const char* what) {
    ComPtr<IBaseFilter> filter;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&filter)), what);
    return filter;
}

// Setting a size on a pin does not prove that the connection used it, so the size is compared
// again with the type actually connected.
void RequireSize(const FrameLayout& layout, const FrameSize& size, const char* label) {
    const FrameSize connected{layout.width, layout.height};
    if (!(connected == size))
        throw ToolError(std::string("the ") + label + " pin connected at " + SizeText(connected) + ", not at the " +
                        SizeText(size) + " it was set to");
}

} // namespace

FrameLayout ConnectedLayout(ISampleGrabber* grabber) {
    MediaTypeValue mt;
    Check(grabber->GetConnectedMediaType(mt.Out()), "reading the connected media type");
    const BITMAPINFOHEADER* bih = VideoBitmapHeader(mt.Get());
    // The row arithmetic below and the copy in Keep assume three bytes per pixel. A negative
    // biHeight is accepted because it only marks top-down rows; zero is refused.
    if (!bih || bih->biBitCount != 24 || bih->biWidth <= 0 || bih->biHeight == 0)
        throw ToolError("the pin connected with a format other than 24-bit VideoInfo RGB");
    FrameLayout layout;
    layout.width = static_cast<uint32_t>(bih->biWidth);
    layout.height = static_cast<uint32_t>(bih->biHeight < 0 ? -bih->biHeight : bih->biHeight);
    // Rows are padded to a multiple of four bytes. A width of 638 needs 1914 bytes: (15312 + 31) /
    // 32 is 479, times 4 gives a stride of 1916.
    layout.stride = (layout.width * 24 + 31) / 32 * 4;
    layout.topDown = bih->biHeight < 0;
    layout.interval = VideoFrameInterval(mt.Get());
    return layout;
}

double PinStats::Fps() const {
    if (!first || frames < 2)
        return 0;
    const double span = std::chrono::duration<double>(last - *first).count();
    // N frames span N - 1 intervals, so 31 frames over one second give 30. A zero span, with both
    // stamps equal, gives 0 instead of a division by zero.
    return span > 0 ? (frames - 1) / span : 0;
}

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    return FileTimeSeconds(kernel) + FileTimeSeconds(user);
}

STDMETHODIMP FrameSink::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // No AddRef is needed before handing the pointer out, because this object's reference count is
    // a constant and never frees it.
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

void FrameSink::Configure(const FrameLayout& layout, bool keepFrames) {
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Layout = layout;
    m_KeepFrames = keepFrames;
    // The budget is turned into a frame count: at 1920x1080 a frame takes 6,220,800 bytes, so
    // 67,108,864 allows 10. Very large frames still get two slots, and the inner max avoids
    // dividing by zero for an empty layout. Until this has run the capacity is 0 and Keep would
    // drop every frame.
    m_Capacity = std::max<size_t>(2, kQueueBudgetBytes / std::max<uint32_t>(1, layout.Bytes()));
}

STDMETHODIMP FrameSink::SampleCB(double, IMediaSample* sample) {
    // The time is taken before the lock, so waiting for a caller inside Pop or Stats does not
    // shift a frame's arrival.
    const Clock::time_point now = Clock::now();
    BYTE* data = nullptr;
    const long length = sample ? sample->GetActualDataLength() : 0;
    const bool readable = sample && SUCCEEDED(sample->GetPointer(&data)) && data;
    std::lock_guard<std::mutex> hold(m_Lock);
    // The negative test must come before the cast, which would turn a negative length into a huge
    // one that passes. Rejected samples leave first and last alone, so they do not affect Fps.
    if (!readable || length < 0 || static_cast<uint32_t>(length) < m_Layout.Bytes()) {
        ++m_Stats.rejected;
        return S_OK;
    }
    ++m_Stats.frames;
    if (!m_Stats.first)
        m_Stats.first = now;
    m_Stats.last = now;
    if (m_KeepFrames)
        Keep(data, now);
    return S_OK;
}

// Expects m_Lock to be held by SampleCB; the mutex is not recursive, so locking here again would
// be an error. The pixels are copied because the sample's buffer goes back to the graph after the
// callback.
void FrameSink::Keep(const uint8_t* data, Clock::time_point now) {
    // A full queue loses the new frame and keeps the older ones, so the streaming thread never
    // waits for the caller. The frame has already been counted in frames, so dropped is a part of
    // that number.
    if (m_Queue.size() >= m_Capacity) {
        ++m_Stats.dropped;
        return;
    }
    Frame frame;
    frame.arrived = now;
    frame.rows.resize(m_Layout.Bytes());
    // Top-down input is flipped row by row so that queued frames are bottom row first either way:
    // with height 4, output row 0 comes from input row 3.
    if (m_Layout.topDown) {
        for (uint32_t y = 0; y < m_Layout.height; ++y)
            std::memcpy(&frame.rows[size_t(y) * m_Layout.stride],
                        data + size_t(m_Layout.height - 1 - y) * m_Layout.stride, m_Layout.stride);
    } else {
        std::memcpy(frame.rows.data(), data, frame.rows.size());
    }
    m_Queue.push_back(std::move(frame));
    m_Arrived.notify_one();
}

bool FrameSink::Pop(Frame& frame, Clock::time_point until) {
    std::unique_lock<std::mutex> hold(m_Lock);
    // The predicate is tested before any wait, so a frame already queued is returned even when
    // until has passed. It also absorbs spurious wakeups.
    if (!m_Arrived.wait_until(hold, until, [this] { return !m_Queue.empty(); }))
        return false;
    frame = std::move(m_Queue.front());
    m_Queue.pop_front();
    return true;
}

PinStats FrameSink::Stats() const {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Stats;
}


CaptureSession::CaptureSession(const Device& device, bool withPreview, const std::optional<FrameSize>& size) {
    Check(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_Graph)),
          "creating the filter graph");
    Check(m_Graph.As(&m_Control), "querying IMediaControl");
    // mingw's control.h gives IMediaEvent no __uuidof, so ComPtr::As cannot name it.
    Check(m_Graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(m_Events.GetAddressOf())),
          "querying IMediaEvent");
    m_Source = BindFilter(device);
    Check(m_Graph->AddFilter(m_Source.Get(), Wide(device.name).c_str()), "adding the device to the graph");

    ComPtr<IPin> capture = RequireOutputPin(m_Source.Get(), PIN_CATEGORY_CAPTURE, "capture");
    ComPtr<IPin> preview;
    if (withPreview)   // look before connecting anything, so a missing pin fails early
        preview = RequireOutputPin(m_Source.Get(), PIN_CATEGORY_PREVIEW, "preview");

    // Sizes must be set while the pins are unconnected, since the connection made below is
    // negotiated from them.
    if (size) {
        SetSize(capture.Get(), *size, "capture");
        if (preview)
            SetSize(preview.Get(), *size, "preview");
    }

    m_Capture = ConnectGrabber(m_Graph.Get(), capture.Get(), L"Capture", m_CaptureSink);
    m_Layout = ConnectedLayout(m_Capture.grabber.Get());
    if (size)
        RequireSize(m_Layout, *size, "capture");
    m_CaptureSink.Configure(m_Layout, true);
    if (preview) {
        m_Preview = ConnectGrabber(m_Graph.Get(), preview.Get(), L"Preview", m_PreviewSink);
        const FrameLayout previewLayout = ConnectedLayout(m_Preview->grabber.Get());
        if (size)
            RequireSize(previewLayout, *size, "preview");
        m_PreviewSink.Configure(previewLayout, false);
    }
}

void CaptureSession::SetSize(IPin* pin, const FrameSize& size, const char* label) {
    const ChosenFormat chosen = SetPinSize(pin, size, label);
    m_ChosenFormats.push_back(std::string(label) + " format: " + DescribeType(*chosen.type) + " (capability " +
                              std::to_string(chosen.capability) + ")");
}

CaptureSession::~CaptureSession() {
    Stop();
    // The grabbers may outlive this object if the graph holds them; they must not call back.
    m_Capture.grabber->SetCallback(nullptr, 0);
    if (m_Preview)
        m_Preview->grabber->SetCallback(nullptr, 0);
}

// Adds a grabber and a null renderer to the graph and connects them behind output. The sink is
// stored in the grabber as a raw callback, so it must outlive the branch or be cleared first, as
// the session's destructor does.
GrabberBranch ConnectGrabber(IGraphBuilder* graph, IPin* output, const wchar_t* label, FrameSink& sink) {
    GrabberBranch b;
    b.grabberFilter = CreateFilter(CLSID_SampleGrabber, "creating a sample grabber");
    Check(b.grabberFilter.As(&b.grabber), "querying ISampleGrabber");
    // Only the major type and subtype are set; the zeroed format type leaves the format block
    // open, which is why ConnectedLayout checks it after connecting.
    AM_MEDIA_TYPE want{};
    want.majortype = MEDIATYPE_Video;
    want.subtype = MEDIASUBTYPE_RGB24;
    Check(b.grabber->SetMediaType(&want), "setting the sample grabber's media type");
    Check(b.grabber->SetBufferSamples(FALSE), "turning off sample buffering");
    Check(b.grabber->SetOneShot(FALSE), "turning off one-shot mode");
    // Method 0 selects SampleCB, the callback that receives the media sample itself; 1 would
    // select BufferCB, which the sink does not implement.
    Check(b.grabber->SetCallback(&sink, 0), "installing the sample callback");
    const std::wstring grabberName = std::wstring(label) + L" Grabber";
    Check(graph->AddFilter(b.grabberFilter.Get(), grabberName.c_str()), "adding a sample grabber");

    b.renderer = CreateFilter(CLSID_NullRenderer, "creating a null renderer");
    const std::wstring rendererName = std::wstring(label) + L" Null Renderer";
    Check(graph->AddFilter(b.renderer.Get(), rendererName.c_str()), "adding a null renderer");

    const std::string pin = PinName(output);
    // Graph Connect may insert decoders or converters between the two pins, so a camera without
    // native RGB24 can still be used.
    Check(graph->Connect(output, FirstPin(b.grabberFilter.Get(), PINDIR_INPUT).Get()),
          ("connecting pin \"" + pin + "\" as RGB24 to a sample grabber").c_str());
    Check(graph->Connect(FirstPin(b.grabberFilter.Get(), PINDIR_OUTPUT).Get(),
                           FirstPin(b.renderer.Get(), PINDIR_INPUT).Get()),
          "connecting a sample grabber to a null renderer");
    return b;
}

void CaptureSession::Run() {
    m_CpuAtRun = ProcessCpuSeconds();
    m_Figures.runAt = Clock::now();
    // Set before the graph is started, so that Stop still reaches the graph when Run throws.
    m_Running = true;
    Check(m_Control->Run(), "running the graph");
}

void CaptureSession::Stop() {
    // Makes repeated calls harmless: the destructor always calls Stop, and a second pass would
    // otherwise overwrite cpuSeconds with a later reading.
    if (!m_Running)
        return;
    m_Running = false;
    m_Control->Stop();
    m_Figures.cpuSeconds = ProcessCpuSeconds() - m_CpuAtRun;
}

bool CaptureSession::NextFrame(Frame& frame, Clock::time_point until) {
    // Short waits so a graph that fails is noticed instead of waiting out the deadline.
    for (;;) {
        CheckEvents();
        // With until 250 ms away and no frames, the waits last about 100, 100 and 50 ms, with
        // events checked before each. Once slice equals until, an empty Pop ends the loop.
        const Clock::time_point slice = std::min(until, Clock::now() + std::chrono::milliseconds(100));
        if (m_CaptureSink.Pop(frame, slice))
            return true;
        if (slice >= until)
            return false;
    }
}

bool TakeGraphEvents(IMediaEvent& events) {
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    bool end = false;
    while (events.GetEvent(&code, &p1, &p2, 0) == S_OK) {
        // The code is copied out and the event's parameters are freed before the switch, so the
        // throwing cases do not leak them.
        const LONG_PTR result = p1;
        events.FreeEventParams(code, p1, p2);
        switch (code) {
        case EC_ERRORABORT:
        case EC_ERRORABORTEX:
            throw HrError("streaming", static_cast<HRESULT>(result));
        case EC_STREAM_ERROR_STOPPED:
            throw HrError("streaming (stream stopped)", static_cast<HRESULT>(result));
        case EC_DEVICE_LOST:
            throw ToolError("the device was lost while streaming");
        case EC_USERABORT:
        case EC_COMPLETE:
            end = true;
            break;
        default:
            break;
        }
    }
    return end;
}

void CaptureSession::CheckEvents() {
    // A recording ends by its own clock, not by the graph's end.
    TakeGraphEvents(*m_Events.Get());
}

std::optional<PinStats> CaptureSession::PreviewStats() const {
    if (!m_Preview)
        return std::nullopt;
    return m_PreviewSink.Stats();
}

} // namespace camtool

// camtool preview: the camera's preview pin drawn by the system's video renderer in a
// window of camtool's own, as capture applications show it, with the rate of the frames
// that reach the renderer in the title.
#include "camtool/Commands.h"

#include "camtool/CaptureSession.h"
#include "camtool/Devices.h"
#include "camtool/Pins.h"
#include "camtool/StreamFormat.h"
#include "camtool/WindowThread.h"

#include <evcode.h>
#include <uuids.h>

#include <cstdio>
#include <optional>
#include <string>

EXTERN_C const CLSID CLSID_SampleGrabber;

namespace camtool {
namespace {

constexpr wchar_t kWindowClass[] = L"camtool preview";
constexpr std::chrono::seconds kRatePeriod{1};

// The top-level window the renderer's video window sits in. A close request only marks
// the window: the graph must stop and let go of it before it is destroyed.
class PreviewWindow {
public:
    // The width and height are those of the client area. AdjustWindowRect grows the rectangle by
    // the borders and title bar, which makes its left and top negative, so the outer size is the
    // difference of the edges.
    PreviewWindow(uint32_t width, uint32_t height) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = kWindowClass;
        RegisterClassW(&wc);   // fails harmlessly when an earlier preview registered it
        const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
        RECT frame{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        AdjustWindowRect(&frame, style, FALSE);
        m_Window = CreateWindowExW(0, kWindowClass, L"camtool preview", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                   frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                   this);
        if (!m_Window)
            throw HrError("creating the preview window", HRESULT_FROM_WIN32(GetLastError()));
    }
    ~PreviewWindow() { DestroyWindow(m_Window); }
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    HWND Get() const { return m_Window; }
    bool CloseAsked() const { return m_CloseAsked; }
    void AskClose() { m_CloseAsked = true; }
    // The renderer's window to keep filling the client area; null to forget it.
    void FillWith(IVideoWindow* video) { m_Video = video; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
        // CreateWindowExW hands over its last argument in WM_NCCREATE, where it is stored for
        // later messages. A message that arrives earlier finds a null pointer and gets the default
        // handling. WM_NCCREATE itself still goes on to DefWindowProcW, whose result lets the
        // creation continue.
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams));
        auto* self = reinterpret_cast<PreviewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) {
            switch (message) {
            // Returning 0 keeps the message from DefWindowProcW, which would destroy the window at
            // once, with the renderer's window still inside it.
            case WM_CLOSE:
                self->m_CloseAsked = true;
                return 0;
            case WM_KEYDOWN:   // also what the renderer's window passes on as the message drain
                if (w == VK_ESCAPE) {
                    self->m_CloseAsked = true;
                    return 0;
                }
                break;
            case WM_SIZE:
                // m_Video is null until ShowIn has placed the video and again once ~PreviewGraph
                // detaches it, so a resize outside that span moves nothing.
                if (self->m_Video)
                    self->m_Video->SetWindowPosition(0, 0, LOWORD(l), HIWORD(l));
                return 0;
            default:
                break;
            }
        }
        return DefWindowProcW(window, message, w, l);
    }

    HWND m_Window = nullptr;
    bool m_CloseAsked = false;
    // Not a counted reference: PreviewGraph owns the interface and has to clear this pointer
    // before releasing it.
    IVideoWindow* m_Video = nullptr;
};

// A capability's type states the pin's slowest rate, which the pin honours once it is set;
// a preview wants the camera's pace, so the size is asked for at the fastest rate.
void AskForFullRate(IPin* pin, ChosenFormat& chosen, const char* label) {
    const ComPtr<IAMStreamConfig> config = StreamConfig(pin, label);
    const std::vector<Capability> caps = ReadCapabilities(config.Get());
    // The pin stays as SetPinSize left it when the index is out of range or the type has no
    // VideoInfo block. The cast below relies on the second check.
    if (chosen.capability >= caps.size() || !VideoBitmapHeader(*chosen.type))
        return;
    // The shortest interval is the fastest rate: 333333 units of 100 ns are 30 fps. A value of 0
    // or less states no rate, and an equal one needs no second SetFormat.
    const REFERENCE_TIME fastest = caps[chosen.capability].caps.MinFrameInterval;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(chosen.type->pbFormat);
    if (fastest <= 0 || vih->AvgTimePerFrame == fastest)
        return;
    vih->AvgTimePerFrame = fastest;
    Check(config->SetFormat(chosen.type.get()), (std::string("asking the ") + label + " pin for its full rate").c_str());
}

ComPtr<IBaseFilter> Create(const CLSID& clsid, const char* what) {
    ComPtr<IBaseFilter> filter;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&filter)), what);
    return filter;
}

// Device -> sample grabber (counting only) -> video renderer. Stops and detaches the
// renderer's window from the preview window before anything is released.
class PreviewGraph {
public:
    // Builds and connects the graph but does not start it. The pin's format is set before
    // RenderStream connects the pin, and the layout is read only afterwards, because the
    // connection settles it. If a step throws, the destructor does not run and the ComPtr members
    // release what exists so far.
    PreviewGraph(const Device& device, const std::optional<FrameSize>& size) {
        Check(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_Graph)),
              "creating the filter graph");
        Check(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_Builder)),
              "creating the capture graph builder");
        Check(m_Builder->SetFiltergraph(m_Graph.Get()), "giving the capture graph builder its graph");
        Check(m_Graph.As(&m_Control), "querying IMediaControl");
        Check(m_Graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(m_Events.GetAddressOf())),
              "querying IMediaEvent");
        m_Source = BindFilter(device);
        Check(m_Graph->AddFilter(m_Source.Get(), Wide(device.name).c_str()), "adding the device to the graph");

        // The preview pin keeps the camera's pace; a device without one previews its capture pin.
        const GUID* category = &PIN_CATEGORY_PREVIEW;
        ComPtr<IPin> pin = FindOutputPin(m_Source.Get(), PIN_CATEGORY_PREVIEW);
        m_PinLabel = "preview";
        if (!pin) {
            // RenderStream looks the pin up by category and is not given the pin found here, so
            // category, pin and label have to change together.
            category = &PIN_CATEGORY_CAPTURE;
            pin = RequireOutputPin(m_Source.Get(), PIN_CATEGORY_CAPTURE, "capture or preview");
            m_PinLabel = "capture";
        }
        if (size) {
            ChosenFormat chosen = SetPinSize(pin.Get(), *size, m_PinLabel.c_str());
            AskForFullRate(pin.Get(), chosen, m_PinLabel.c_str());
            m_Chosen = m_PinLabel + " format: " + DescribeType(*chosen.type);
        }

        m_GrabberFilter = Create(CLSID_SampleGrabber, "creating a sample grabber");
        Check(m_GrabberFilter.As(&m_Grabber), "querying ISampleGrabber");
        // Only the major type and subtype are set, so the grabber takes RGB24 video of any size.
        // For a pin that delivers something else, RenderStream can put a converter in front of the
        // grabber.
        AM_MEDIA_TYPE want{};
        want.majortype = MEDIATYPE_Video;
        want.subtype = MEDIASUBTYPE_RGB24;
        Check(m_Grabber->SetMediaType(&want), "setting the sample grabber's media type");
        Check(m_Grabber->SetBufferSamples(FALSE), "turning off sample buffering");
        Check(m_Grabber->SetCallback(&m_Sink, 0), "installing the sample callback");
        Check(m_Graph->AddFilter(m_GrabberFilter.Get(), L"Rate Counter"), "adding a sample grabber");
        m_Renderer = Create(CLSID_VideoRenderer, "creating the video renderer");
        Check(m_Graph->AddFilter(m_Renderer.Get(), L"Video Renderer"), "adding the video renderer");
        Check(m_Builder->RenderStream(category, &MEDIATYPE_Video, m_Source.Get(), m_GrabberFilter.Get(),
                                      m_Renderer.Get()),
              ("rendering the " + m_PinLabel + " pin").c_str());
        m_Layout = ConnectedLayout(m_Grabber.Get());
        // Without a requested size, whatever the pin connected at is accepted. With one, the
        // connected layout is what counts, not the format that was set, and a difference ends the
        // preview with an error.
        if (size && !(FrameSize{m_Layout.width, m_Layout.height} == *size))
            throw ToolError("the " + m_PinLabel + " pin connected at " +
                            SizeText({m_Layout.width, m_Layout.height}) + ", not at the " + SizeText(*size) +
                            " it was set to");
        m_Sink.Configure(m_Layout, false);
        Check(m_Renderer->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(m_Video.GetAddressOf())),
              "querying the renderer's IVideoWindow");
    }

    // Stop comes first, so that no samples flow while the window and the callback are taken away.
    // The preview window forgets the video before the video loses its owner, and the video is
    // hidden before put_Owner(0), or it could appear on the desktop as a window of its own. The
    // window steps are skipped when ShowIn never placed the video.
    ~PreviewGraph() {
        m_Control->Stop();
        if (m_Owner) {
            m_Owner->FillWith(nullptr);
            m_Video->put_Visible(OAFALSE);
            m_Video->put_MessageDrain(0);
            m_Video->put_Owner(0);
        }
        m_Grabber->SetCallback(nullptr, 0);
    }
    PreviewGraph(const PreviewGraph&) = delete;
    PreviewGraph& operator=(const PreviewGraph&) = delete;

    const FrameLayout& Layout() const { return m_Layout; }
    const std::string& Chosen() const { return m_Chosen; }
    const std::string& PinLabel() const { return m_PinLabel; }
    uint64_t Frames() const { return m_Sink.Stats().frames; }

    // The renderer's window as a child filling the preview window, keys passed on to it.
    void ShowIn(PreviewWindow& window) {
        const OAHWND owner = reinterpret_cast<OAHWND>(window.Get());
        Check(m_Video->put_Owner(owner), "placing the video in the preview window");
        // Set as soon as put_Owner has succeeded: if a later step here throws, the destructor
        // still detaches the video from the window.
        m_Owner = &window;
        Check(m_Video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN), "styling the video window");
        Check(m_Video->put_MessageDrain(owner), "passing the video window's keys on");
        RECT client{};
        GetClientRect(window.Get(), &client);
        // WM_SIZE reaches the video only after FillWith, so the first placement has to be made
        // here from the current client area.
        Check(m_Video->SetWindowPosition(0, 0, client.right, client.bottom), "placing the video window");
        window.FillWith(m_Video.Get());
    }

    void Run() { Check(m_Control->Run(), "running the graph"); }

    HANDLE EventHandle() {
        OAEVENT handle = 0;
        Check(m_Events->GetEventHandle(&handle), "reading the graph's event handle");
        return reinterpret_cast<HANDLE>(handle);
    }

    // True when the graph asks to end (the renderer's own window closed); throws on errors.
    bool EndRequested() { return TakeGraphEvents(*m_Events.Get()); }

private:
    // First: the graph's filters may call it until the last of them is gone.
    FrameSink m_Sink;
    ComPtr<IGraphBuilder> m_Graph;
    ComPtr<ICaptureGraphBuilder2> m_Builder;
    ComPtr<IMediaControl> m_Control;
    ComPtr<IMediaEvent> m_Events;
    ComPtr<IBaseFilter> m_Source;
    ComPtr<IBaseFilter> m_GrabberFilter;
    ComPtr<ISampleGrabber> m_Grabber;
    ComPtr<IBaseFilter> m_Renderer;
    ComPtr<IVideoWindow> m_Video;
    PreviewWindow* m_Owner = nullptr;
    FrameLayout m_Layout;
    std::string m_PinLabel;
    std::string m_Chosen;
};

std::wstring Title(const Device& device, const FrameLayout& layout, const char* rate) {
    char text[64];
    // A device named Cam gives "camtool preview - Cam - 640x480 - 29.9 fps". Only the size goes
    // through the fixed buffer, so a long device name is not cut.
    std::snprintf(text, sizeof text, " - %ux%u - ", layout.width, layout.height);
    return Wide("camtool preview - " + device.name + text + rate);
}

// Empties the queue before returning, since one wake-up can stand for several messages.
// PeekMessageW delivers WM_QUIT like other messages, so it is turned into a close request that the
// loop in Preview sees.
void HandleMessages(PreviewWindow& window) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            window.AskClose();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void Preview(const Options& options) {
    const Device device = FindVideoInput(options.device);
    // The window goes last, once the graph has let go of it.
    std::optional<PreviewWindow> window;
    PreviewGraph graph(device, options.size);
    const FrameLayout& layout = graph.Layout();
    std::printf("device: %s\n", device.name.c_str());
    if (!graph.Chosen().empty())
        std::printf("%s\n", graph.Chosen().c_str());
    std::printf("preview: %ux%u from the %s pin; Esc or the window's close box ends it\n", layout.width, layout.height,
                graph.PinLabel().c_str());
    std::fflush(stdout);

    // The window is made only now because it takes the size of the connected format, which is
    // known once the graph is built.
    window.emplace(layout.width, layout.height);
    SetWindowTextW(window->Get(), Title(device, layout, "waiting for frames").c_str());
    graph.ShowIn(*window);
    ShowWindow(window->Get(), SW_SHOWNORMAL);
    const HANDLE events = graph.EventHandle();
    const Clock::time_point start = Clock::now();
    graph.Run();

    Clock::time_point shown = Clock::now();
    uint64_t shownFrames = 0;
    while (!window->CloseAsked()) {
        // Wakes for a graph event, for a message or after 100 ms. The result is not needed, as
        // each pass looks at messages, events and the clock alike. The timeout keeps the rate in
        // the title current when nothing else happens.
        MsgWaitForMultipleObjects(1, &events, FALSE, 100, QS_ALLINPUT);
        HandleMessages(*window);
        if (graph.EndRequested())
            window->AskClose();
        const Clock::time_point now = Clock::now();
        // The rate is divided by the time that really passed since the last title, not by one
        // second: 33 new frames in 1.1 s show as 30.0 fps.
        if (now - shown >= kRatePeriod) {
            const uint64_t frames = graph.Frames();
            const double seconds = std::chrono::duration<double>(now - shown).count();
            char rate[32];
            std::snprintf(rate, sizeof rate, "%.1f fps", (frames - shownFrames) / seconds);
            SetWindowTextW(window->Get(), Title(device, layout, rate).c_str());
            shown = now;
            shownFrames = frames;
        }
    }
    // This average runs from just before the graph was started, so the time until the first frame
    // counts too and can pull it below the rates in the title.
    const uint64_t frames = graph.Frames();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("preview closed: %llu frames in %.1f s (%.2f fps)\n", static_cast<unsigned long long>(frames), seconds,
                seconds > 0 ? frames / seconds : 0.0);
}

} // namespace

// PeekMessageW sees only messages of the calling thread, so the window, the graph and the message
// loop are all created, used and destroyed within this one call. The options are captured by
// reference and must stay alive until it is done.
void PreviewVideo(const Options& options) {
    RunOnWindowThread([&] { Preview(options); });
}

} // namespace camtool

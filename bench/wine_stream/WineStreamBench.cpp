// The registered filter streaming 1920x1080 on both pins in Wine's DirectShow for a
// while: samples and distinct camera frames per second per pin, process CPU time per
// delivered frame, and the time from Run to each pin's first sample. Against Vantorel.dll
// (TEST_DELIVERABLE=Vantorel) it measures again with sharpening switched on through the
// pin dialog's own controls, and then the process CPU while a slow camera keeps both pins
// waiting. With --camera-fps it measures only how many samples each pin delivers per
// distinct camera frame, over a camera described at that rate. Both pins ask for the
// caps' shortest frame interval, as a host that wants the camera's rate does. CPU per
// camera frame is set against two cold copies of a frame timed in the same process,
// the floor of what the two pins must do. Figures are printed against the goals, never
// asserted: under Wine and on a loaded machine they are indications, not a contract.
#include <algorithm>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <cstring>

#include "GraphSupport.h"
#include "filter/engine/IConfigure.h"
#include "quillon/quillon_sim.h"

namespace {

using namespace integration;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// NX7Filter.dll
constexpr double kGoalCaptureFps = 30.0;
constexpr double kGoalFirstSampleMs = 200.0;
// Vantorel.dll, with its camera at 30 fps
constexpr double kGoalDistinctFps = 29.0;
constexpr double kGoalSharpenedFps = 28.0;
constexpr double kGoalWaitingCpuPercent = 5.0;
constexpr int kStrengthPosition = 10;  // the slider's position x 0.1 is the strength: 1.0
// Time for a change to reach every frame in flight before a measurement starts.
constexpr DWORD kSettleMs = 2000;

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

double NowSeconds() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency;
}

// Milliseconds of two copies of one frame from memory no cache holds: the median of
// several rounds over buffers much larger than a processor's caches.
double TwoColdCopiesMs(size_t frameBytes) {
    constexpr int kBuffers = 16;  // 16 x 6 MB at 1920x1080, well beyond any last-level cache
    std::vector<std::vector<unsigned char>> buffers(kBuffers, std::vector<unsigned char>(frameBytes, 1));
    std::vector<double> rounds;
    for (int round = 0; round + 4 <= 4 * kBuffers; round += 4) {
        const int at = round % kBuffers;
        const double start = NowSeconds();
        std::memcpy(buffers[at].data(), buffers[(at + 1) % kBuffers].data(), frameBytes);
        std::memcpy(buffers[(at + 2) % kBuffers].data(), buffers[(at + 3) % kBuffers].data(), frameBytes);
        rounds.push_back((NowSeconds() - start) * 1000.0);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

double g_TwoCopiesMs = 0;

void FreeMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt) return;
    if (mt->cbFormat) CoTaskMemFree(mt->pbFormat);
    if (mt->pUnk) mt->pUnk->Release();
    CoTaskMemFree(mt);
}

// Chooses width x height among the pin's stream capabilities, before it is connected. A
// pin whose SetFormat keeps the camera's resolution gets it as the format page sets it:
// the record's resolution index through IConfigure (a capability's index is the
// resolution's). The type goes with the caps' shortest frame interval, as a host that wants
// the camera's rate hands it, so that only the camera sets the pace.
bool SelectSize(IPin* pin, int width, int height) {
    ComPtr<IAMStreamConfig> config;
    if (!pin || FAILED(pin->QueryInterface(IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()))) return false;
    int count = 0, size = 0;
    if (FAILED(config->GetNumberOfCapabilities(&count, &size)) || size != sizeof(VIDEO_STREAM_CONFIG_CAPS)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        if (config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)) != S_OK || !mt) continue;
        const FrameSize offered = VideoSize(*mt);
        if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
            reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->AvgTimePerFrame = caps.MinFrameInterval;
        }
        const bool chosen = offered.width == width && offered.height == height && SUCCEEDED(config->SetFormat(mt));
        FreeMediaType(mt);
        if (!chosen) continue;
        AM_MEDIA_TYPE* current = nullptr;
        FrameSize now;
        if (SUCCEEDED(config->GetFormat(&current)) && current) now = VideoSize(*current);
        FreeMediaType(current);
        if (now.width == width && now.height == height) return true;
        ComPtr<IConfigure> configure;
        CameraConfig record;
        if (FAILED(pin->QueryInterface(IID_IConfigure, configure.ReleaseAndGetVoidAddress())) ||
            FAILED(configure->GetConfig(&record))) {
            return false;
        }
        record.m_Format.m_Resolution = i;
        return SUCCEEDED(configure->SetConfig(&record));
    }
    return false;
}

// The frame rate of the type the grabber connected with; 0 when it names none.
double ConnectedFps(ISampleGrabber* grabber) {
    AM_MEDIA_TYPE mt = {};
    if (!grabber || FAILED(grabber->GetConnectedMediaType(&mt))) return 0;
    double fps = 0;
    if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER) && mt.pbFormat) {
        const REFERENCE_TIME interval = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->AvgTimePerFrame;
        fps = interval > 0 ? 1e7 / static_cast<double>(interval) : 0;
    }
    if (mt.cbFormat) CoTaskMemFree(mt.pbFormat);
    if (mt.pUnk) mt.pUnk->Release();
    return fps;
}

double Rate(long count, double seconds) { return seconds > 0 ? count / seconds : 0; }

const char* Verdict(bool met) { return met ? "met" : "missed"; }

// Every sample a pin delivered: when it arrived and which camera frame it shows whole
// (-1 for a sample that shows none, or parts of two). Distinct frames, not samples, say
// whether the pin keeps up with the camera: a pin that repeats frames delivers many
// samples and few frames.
class FrameTally : public support::SampleCallback {
public:
    void SetFrameSize(const FrameSize& size) { m_Size = size; }

    STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
        const double arrival = NowSeconds();
        if (!sample) return S_OK;
        int counter = -1;
        BYTE* pixels = nullptr;
        const long wanted = static_cast<long>(m_Size.width) * m_Size.height * 3;
        if (m_Size.width > 0 && SUCCEEDED(sample->GetPointer(&pixels)) && pixels && sample->GetSize() >= wanted) {
            const std::vector<int> probes = ProbeCounters(pixels, m_Size.width, m_Size.height);
            counter = probes.empty() ? -1 : probes[0];
            for (int c : probes) counter = c == counter ? counter : -1;
        }
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_Samples.size() < kMaxSamples) m_Samples.push_back({arrival, counter});
        return S_OK;
    }

    struct Figures {
        long samples = 0;
        long distinct = 0;
        long span = 0;  // newest minus oldest frame counter plus one: frames the camera made
    };
    // Samples that arrived in [from, to) and the distinct whole frames among them.
    Figures Between(double from, double to) {
        std::vector<int> counters;
        Figures f;
        std::lock_guard<std::mutex> hold(m_Lock);
        for (const Sample& s : m_Samples) {
            if (s.arrival < from || s.arrival >= to) continue;
            ++f.samples;
            if (s.counter >= 0) counters.push_back(s.counter);
        }
        std::sort(counters.begin(), counters.end());
        if (!counters.empty()) f.span = counters.back() - counters.front() + 1;
        f.distinct = static_cast<long>(std::unique(counters.begin(), counters.end()) - counters.begin());
        return f;
    }
    // Arrival of the first sample; 0 when none came.
    double FirstArrival() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Samples.empty() ? 0 : m_Samples.front().arrival;
    }

private:
    struct Sample {
        double arrival;
        int counter;
    };
    // About an hour at 30 fps; later samples are not kept.
    static constexpr size_t kMaxSamples = 120000;
    FrameSize m_Size;
    std::mutex m_Lock;
    std::vector<Sample> m_Samples;
};

// A stretch of wall time with the process CPU spent in it.
struct Span {
    double from = 0, to = 0;
    double cpu = 0;
    long cameraFrames = -1;  // frames the simulated camera made meanwhile, where it tells
    double Seconds() const { return to - from; }
};

Span Measure(double seconds) {
    Span span;
    span.from = NowSeconds();
    const double cpuBefore = CpuSeconds();
    Sleep(static_cast<DWORD>(seconds * 1000));
    span.cpu = CpuSeconds() - cpuBefore;
    span.to = NowSeconds();
    return span;
}

// Prints one measured stretch; returns the CPU milliseconds per delivered sample.
double Report(const char* title, const Span& span, FrameTally& capture, FrameTally& preview, double goalDistinct) {
    const FrameTally::Figures c = capture.Between(span.from, span.to);
    const FrameTally::Figures p = preview.Between(span.from, span.to);
    const double seconds = span.Seconds();
    std::printf("%s (%.1f s):\n", title, seconds);
    if (span.cameraFrames >= 0) {
        std::printf("  camera: %.1f frames/s (%ld frames)\n", Rate(span.cameraFrames, seconds), span.cameraFrames);
    }
    const double distinctFps = Rate(c.distinct, seconds);
    std::printf("  capture pin: %.1f distinct frames/s", distinctFps);
    if (goalDistinct > 0) std::printf(" (goal >= %.0f: %s)", goalDistinct, Verdict(distinctFps >= goalDistinct));
    std::printf(", %.1f samples/s (%ld frames in %ld samples)\n", Rate(c.samples, seconds), c.distinct, c.samples);
    std::printf("  preview pin: %.1f distinct frames/s, %.1f samples/s (%ld frames in %ld samples)\n",
                Rate(p.distinct, seconds), Rate(p.samples, seconds), p.distinct, p.samples);
    const long delivered = c.samples + p.samples;
    const double perSample = delivered ? span.cpu * 1000.0 / delivered : 0.0;
    std::printf("  cpu: %.2f s (%.0f %% of one core, %.3f s per s), %.2f ms per delivered frame\n", span.cpu,
                seconds > 0 ? 100.0 * span.cpu / seconds : 0.0, seconds > 0 ? span.cpu / seconds : 0.0, perSample);
    // The camera's frames where the simulator counts them, else the capture pin's.
    const long cameraFrames = span.cameraFrames > 0 ? span.cameraFrames : c.distinct;
    if (cameraFrames > 0) {
        const double perFrame = span.cpu * 1000.0 / cameraFrames;
        std::printf("  cpu per camera frame: %.2f ms, %.1f x two cold copies of a frame (%.2f ms)\n", perFrame,
                    g_TwoCopiesMs > 0 ? perFrame / g_TwoCopiesMs : 0.0, g_TwoCopiesMs);
    }
    return perSample;
}

// Samples per distinct frame on each pin and the process CPU per second of streaming,
// over a camera whose rate its description sets; the pins were asked for the fastest
// rate their caps allow.
void ReportRepeats(double cameraFps, const Span& span, FrameTally& capture, FrameTally& preview) {
    const double seconds = span.Seconds();
    std::printf("camera at %.0f fps (%.1f s):\n", cameraFps, seconds);
    for (const auto& pin : {std::make_pair("capture", &capture), std::make_pair("preview", &preview)}) {
        const FrameTally::Figures f = pin.second->Between(span.from, span.to);
        std::printf("  %s pin: %.1f samples/s, %.1f distinct frames/s, %.3f samples per distinct frame"
                    " (goal <= 1.05: %s); camera made %ld frames meanwhile\n",
                    pin.first, Rate(f.samples, seconds), Rate(f.distinct, seconds),
                    f.distinct ? static_cast<double>(f.samples) / f.distinct : 0.0,
                    Verdict(f.distinct > 0 && f.samples <= 1.05 * f.distinct), f.span);
    }
    std::printf("  process cpu: %.3f s per second of streaming (%.2f s in %.1f s)\n",
                seconds > 0 ? span.cpu / seconds : 0.0, span.cpu, seconds);
}

struct Options {
    double cameraFps = 0;     // > 0: only the repeat measurement, over a camera at this rate
    double seconds = 60;      // each streaming measurement
    double idleSeconds = 10;  // the waiting measurement
    double idleFps = 2;       // the camera's rate while the pins wait
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; ++i) {
        const double value = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--seconds") == 0 && value > 0) o.seconds = value;
        if (std::strcmp(argv[i], "--camera-fps") == 0 && value > 0) o.cameraFps = value;
        if (std::strcmp(argv[i], "--idle-seconds") == 0 && value > 0) o.idleSeconds = value;
        if (std::strcmp(argv[i], "--idle-fps") == 0 && value > 0) o.idleFps = value;
    }
    return o;
}

Span MeasureCamera(double seconds) {
    const int before = QuillonSim_RawFramesDelivered();
    Span span = Measure(seconds);
    span.cameraFrames = QuillonSim_RawFramesDelivered() - before;
    return span;
}

// With sharpening off, on, and a slow camera; the graph runs throughout.
int MeasureVantorel(const Options& o, FrameTally& capture, FrameTally& preview) {
    const double offCost = Report("sharpening off", MeasureCamera(o.seconds), capture, preview, kGoalDistinctFps);

    HWND dialog = ShownPinDialog();
    if (!dialog || !SetSharpening(dialog, true, kStrengthPosition)) {
        std::fprintf(stderr, "wine_stream: no \"Camera setting\" dialog with sharpening controls\n");
        return 1;
    }
    Sleep(kSettleMs);
    Report("sharpening on, strength 1.0", MeasureCamera(o.seconds), capture, preview, kGoalSharpenedFps);
    if (!SetSharpening(dialog, false, kStrengthPosition)) {
        std::fprintf(stderr, "wine_stream: sharpening did not switch off again\n");
        return 1;
    }

    // What the pins could take from a camera faster than theirs: the simulator delivers
    // frames at once, so only the filter's own pace and work limit the rate.
    QuillonSim_SetUnpaced(1);
    Sleep(kSettleMs);
    Report("camera unpaced, sharpening off", MeasureCamera(o.idleSeconds), capture, preview, 0);
    QuillonSim_SetUnpaced(0);

    QuillonSim_SetFrameRate(o.idleFps);
    Sleep(kSettleMs);
    const Span idle = MeasureCamera(o.idleSeconds);
    QuillonSim_SetFrameRate(0);
    const double percent = idle.Seconds() > 0 ? 100.0 * idle.cpu / idle.Seconds() : 0.0;
    const FrameTally::Figures c = capture.Between(idle.from, idle.to);
    const FrameTally::Figures p = preview.Between(idle.from, idle.to);
    std::printf("camera at %.1f fps, sharpening off (%.1f s):\n", o.idleFps, idle.Seconds());
    std::printf("  camera: %ld frames; capture pin: %ld frames in %ld samples; preview pin: %ld frames in %ld samples\n",
                idle.cameraFrames, c.distinct, c.samples, p.distinct, p.samples);
    std::printf("  process cpu: %.2f s, %.1f %% of one core (goal <= %.0f: %s)\n", idle.cpu, percent,
                kGoalWaitingCpuPercent, Verdict(percent <= kGoalWaitingCpuPercent));
    // The frames that did come cost what they cost at full rate; what is left is the
    // price of waiting.
    const double frameWork = (c.samples + p.samples) * offCost / 1000.0;
    const double waiting = idle.Seconds() > 0 ? 100.0 * std::max(idle.cpu - frameWork, 0.0) / idle.Seconds() : 0.0;
    std::printf("  of which the %ld delivered frames at %.2f ms each: %.2f s; waiting alone: %.1f %% of one core\n",
                c.samples + p.samples, offCost, frameWork, waiting);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options o = ParseOptions(argc, argv);
    const support::DeliverableUnderTest& deliverable = support::TestedDeliverable();

    ComApartment com;
    if (!com.Ok() || RegisterDeliverable() != S_OK) {
        std::fprintf(stderr, "wine_stream: cannot register %ls\n", deliverable.file);
        return 1;
    }
    PrepareSettings(0);

    FrameTally capture, preview;  // outlive the graph, whose grabbers hold them
    CaptureGraph g;
    if (FAILED(g.Create())) {
        std::fprintf(stderr, "wine_stream: %ls is not listed as a video input device\n", deliverable.file);
        return 1;
    }
    for (const GUID* category : {&PIN_CATEGORY_CAPTURE, &PIN_CATEGORY_PREVIEW}) {
        if (!SelectSize(g.FindPin(*category), kWidth, kHeight)) {
            std::fprintf(stderr, "wine_stream: the camera offers no %dx%d\n", kWidth, kHeight);
            return 1;
        }
    }
    if (FAILED(g.RenderPin(PIN_CATEGORY_CAPTURE, nullptr)) || FAILED(g.RenderPin(PIN_CATEGORY_PREVIEW, nullptr)) ||
        FAILED(g.captureGrabber->SetCallback(&capture, 0)) || FAILED(g.previewGrabber->SetCallback(&preview, 0))) {
        std::fprintf(stderr, "wine_stream: the pins did not connect\n");
        return 1;
    }
    const FrameSize size = ConnectedFrameSize(g.captureGrabber.Get());
    capture.SetFrameSize(size);
    preview.SetFrameSize(ConnectedFrameSize(g.previewGrabber.Get()));
    std::printf("wine_stream: %ls, %dx%d RGB24 on both pins, %.0f s per measurement\n", deliverable.file, size.width,
                size.height, o.seconds);
    std::printf("  connected at: capture pin %.2f fps, preview pin %.2f fps (the caps' shortest interval)\n",
                ConnectedFps(g.captureGrabber.Get()), ConnectedFps(g.previewGrabber.Get()));
    g_TwoCopiesMs = TwoColdCopiesMs(static_cast<size_t>(size.width) * size.height * 3);
    std::printf("  two cold copies of a frame: %.2f ms\n", g_TwoCopiesMs);

    const double cpuAtRun = CpuSeconds();
    const double runAt = NowSeconds();
    if (FAILED(g.control->Run())) {
        std::fprintf(stderr, "wine_stream: Run failed\n");
        return 1;
    }
    int result = 0;
    if (o.cameraFps > 0) {
        Sleep(kSettleMs);
        ReportRepeats(o.cameraFps, Measure(o.seconds), capture, preview);
    } else if (deliverable.vantorel) {
        Sleep(kSettleMs);  // both pins streaming, the pin dialog up
        result = MeasureVantorel(o, capture, preview);
    } else {
        // From Run on, start-up included, as a host sees it.
        Sleep(static_cast<DWORD>(o.seconds * 1000));
        Span span;
        span.from = runAt;
        span.to = NowSeconds();
        span.cpu = CpuSeconds() - cpuAtRun;
        const FrameTally::Figures c = capture.Between(span.from, span.to);
        const double captureFps = Rate(c.samples, span.Seconds());
        Report("streaming from Run", span, capture, preview, 0);
        std::printf("  capture pin: %.1f samples/s (goal >= %.0f: %s)\n", captureFps, kGoalCaptureFps,
                    Verdict(captureFps >= kGoalCaptureFps));
    }
    g.control->Stop();

    for (const auto& pin : {std::make_pair("capture", &capture), std::make_pair("preview", &preview)}) {
        const double first = pin.second->FirstArrival();
        if (first <= 0) {
            std::printf("first %s sample: none\n", pin.first);
            continue;
        }
        const double ms = (first - runAt) * 1000.0;
        std::printf("first %s sample: %.0f ms after Run", pin.first, ms);
        if (!deliverable.vantorel) std::printf(" (goal <= %.0f: %s)", kGoalFirstSampleMs, Verdict(ms <= kGoalFirstSampleMs));
        std::printf("\n");
    }
    return result;
}

// The registered filter streaming 1920x1080 on both pins in Wine's DirectShow for a
// while: frames per second per pin, process CPU time per delivered frame, and the time
// from Run to each pin's first sample. Figures are printed against the goals, never
// asserted: under Wine and on a loaded machine they are indications, not a contract.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "GraphSupport.h"

namespace {

using namespace integration;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kGoalCaptureFps = 30.0;
constexpr double kGoalFirstSampleMs = 200.0;

double CpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

void FreeMediaType(AM_MEDIA_TYPE* mt) {
    if (!mt) return;
    if (mt->cbFormat) CoTaskMemFree(mt->pbFormat);
    if (mt->pUnk) mt->pUnk->Release();
    CoTaskMemFree(mt);
}

// Chooses width x height among the pin's stream capabilities, before it is connected.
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
        bool chosen = false;
        if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= sizeof(VIDEOINFOHEADER)) {
            const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            if (vih->bmiHeader.biWidth == width && vih->bmiHeader.biHeight == height) {
                chosen = SUCCEEDED(config->SetFormat(mt));
            }
        }
        FreeMediaType(mt);
        if (chosen) return true;
    }
    return false;
}

double Rate(long frames, double seconds) { return seconds > 0 ? frames / seconds : 0; }

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[i + 1]);
    }
    if (seconds <= 0) seconds = 60;

    ComApartment com;
    if (!com.Ok() || RegisterDeliverable() != S_OK) {
        std::fprintf(stderr, "wine_stream: cannot register NX7Filter.dll\n");
        return 1;
    }
    PrepareSettings(0);

    CaptureGraph g;
    if (FAILED(g.Create())) {
        std::fprintf(stderr, "wine_stream: the filter is not listed as a video input device\n");
        return 1;
    }
    for (const GUID* category : {&PIN_CATEGORY_CAPTURE, &PIN_CATEGORY_PREVIEW}) {
        if (!SelectSize(g.FindPin(*category), kWidth, kHeight)) {
            std::fprintf(stderr, "wine_stream: the camera offers no %dx%d\n", kWidth, kHeight);
            return 1;
        }
    }
    SampleRecorder capture, preview;
    if (FAILED(g.RenderPin(PIN_CATEGORY_CAPTURE, &capture)) || FAILED(g.RenderPin(PIN_CATEGORY_PREVIEW, &preview))) {
        std::fprintf(stderr, "wine_stream: the pins did not connect\n");
        return 1;
    }
    const FrameSize size = ConnectedFrameSize(g.captureGrabber.Get());
    std::printf("wine_stream: %dx%d RGB24 on both pins, %.0f s\n", size.width, size.height, seconds);

    const double cpuBefore = CpuSeconds();
    const LONGLONG runTick = static_cast<LONGLONG>(GetTickCount64());
    if (FAILED(g.control->Run())) {
        std::fprintf(stderr, "wine_stream: Run failed\n");
        return 1;
    }
    Sleep(static_cast<DWORD>(seconds * 1000));
    const long captureFrames = capture.Count();
    const long previewFrames = preview.Count();
    const LONGLONG endTick = static_cast<LONGLONG>(GetTickCount64());
    const double cpuUsed = CpuSeconds() - cpuBefore;
    g.control->Stop();

    const double span = (endTick - runTick) / 1000.0;
    const long delivered = captureFrames + previewFrames;
    auto firstMs = [&](const SampleRecorder& r) {
        return r.FirstSampleTick() ? static_cast<double>(r.FirstSampleTick() - runTick) : -1.0;
    };
    const double captureFps = Rate(captureFrames, span);
    std::printf("capture pin: %ld frames, %.1f fps (goal >= %.0f: %s)\n", captureFrames, captureFps,
                kGoalCaptureFps, captureFps >= kGoalCaptureFps ? "met" : "missed");
    std::printf("preview pin: %ld frames, %.1f fps\n", previewFrames, Rate(previewFrames, span));
    std::printf("cpu: %.2f s in %.1f s, %.2f ms per delivered frame\n", cpuUsed, span,
                delivered ? cpuUsed * 1000.0 / delivered : 0.0);
    for (const auto& pin : {std::make_pair("capture", &capture), std::make_pair("preview", &preview)}) {
        const double ms = firstMs(*pin.second);
        if (ms < 0) {
            std::printf("first %s sample: none\n", pin.first);
        } else {
            std::printf("first %s sample: %.0f ms after Run (goal <= %.0f: %s)\n", pin.first, ms, kGoalFirstSampleMs,
                        ms <= kGoalFirstSampleMs ? "met" : "missed");
        }
    }
    return 0;
}

// CPU per frame of the program's own work on the legacy frame path: the conversion of a
// decoded image into the engine's buffer (as ShowThread does it for a pin that waits) and a
// pin's taking of a frame out of it through the path its FillBuffer runs (FrameFeed::Fill:
// pacing, WaitNewerFrame, then CopyFrame), timed directly, the
// library's fetch, decode and resize left out. Compared with two plain copies of the
// output frame. Then frames per second a pin's reader gets with the acquisition threads
// running over an unpaced camera, and the conversions a second a host that takes fewer
// frames than the camera makes costs.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend_quillon/CCamera.h"
#include "backend_quillon/CameraDevice.h"
#include "filter/frames/FrameFeed.h"
#include "platform/StringTable.h"
#include "quillon/quillon_sim.h"
#include "support/Module.h"

namespace {

const platform::StringEntry kStrings[] = {
    {4, "0"},
    {5, "\\PlugIn Configue\\"},
    {6, "DshowConfig.ini"},
    {7, "0"},
};

void UseBenchStrings() { platform::UseStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]); }

double ThreadCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The least time of several rounds: the figure least disturbed by the rest of the machine.
template <class Work>
double LeastSeconds(int rounds, int reps, Work work) {
    double least = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < reps; ++i) work(i);
        least = std::min(least, (ThreadCpuSeconds() - start) / reps);
    }
    return least;
}

double TwoCopiesSeconds(std::size_t frameBytes) {
    std::vector<unsigned char> a(frameBytes, 1), b(frameBytes), c(frameBytes);
    std::memcpy(b.data(), a.data(), frameBytes);
    std::memcpy(c.data(), b.data(), frameBytes);
    return LeastSeconds(5, 10, [&](int i) {
        std::memcpy(b.data(), a.data(), frameBytes);
        std::memcpy(c.data(), b.data(), frameBytes);
        a[std::size_t(i) % frameBytes] = c[0];
    });
}

struct Case {
    const char* label;
    const char* description;
    int resolution;  // the adapter's index
};

struct Figures {
    int width = 0, height = 0;
    double convert = 0, copy = 0, twoCopies = 0, framesPerSecond = 0;
};

Figures Measure(const Case& c) {
    Figures f;
    QuillonSim_Reset(c.description);
    QuillonSim_SetUnpaced(1);
    CameraDevice& device = CameraDevice::Instance();
    auto camera = std::make_unique<CCamera>();
    device.SetResolution(c.resolution);
    camera->Init(0);
    f.width = camera->m_Width;
    f.height = camera->m_Height;
    const std::size_t frameBytes = std::size_t(camera->FrameBytes());

    // One decoded image from the library, as ShowThread would hold it.
    std::vector<unsigned char> raw(std::size_t(std::max(device.RecvMemSize(), 0)));
    std::vector<unsigned char> image(raw.size() * 3);
    device.GetRawData(raw.data(), int(raw.size()));
    device.DecodeRaw2Image(raw.data(), image.data());
    const unsigned char* source = image.data();
    std::size_t sourceBytes = image.size();
    std::vector<unsigned char> resized;
    if (const models::EnlargedMode* enlarged = device.Enlarged()) {
        resized.assign(std::size_t(kMaxHeadLength) + enlarged->FrameBytes(), 0);
        ::ResizeImage(image.data(), resized.data(), enlarged->width, enlarged->height);
        source = resized.data();
        sourceBytes = resized.size();
    }

    unsigned char* output = camera->m_Frame.get();
    const std::size_t capacity = camera->m_FrameCapacity;
    std::size_t converted = ConvertToRgb24(source, sourceBytes, output, capacity);
    if (converted != frameBytes) std::fprintf(stderr, "%s: converted %zu of %zu bytes\n", c.label, converted, frameBytes);
    f.convert = LeastSeconds(5, 10, [&](int) { ConvertToRgb24(source, sourceBytes, output, capacity); });

    // A pin's take of a frame. Acquisition is off: the wait ends at once and the copy
    // follows; a feed without a repeat bound, so that it does not pause between repeats.
    std::vector<unsigned char> sample(frameBytes);
    FrameFeed unbounded(0);
    unbounded.Start(*camera);
    uint64_t last = 0;
    auto takeFrom = [&](FrameFeed& feed) {
        const uint64_t copied = feed.Fill(*camera, sample.data(), int(sample.size()), 0);
        const bool fresh = copied > last;
        last = copied;
        return fresh;
    };
    takeFrom(unbounded);
    f.copy = LeastSeconds(5, 10, [&](int) { takeFrom(unbounded); });
    f.twoCopies = TwoCopiesSeconds(frameBytes);

    // The whole path running: frames per second a reader gets, each a new one.
    camera->Play();
    FrameFeed feed;
    feed.Start(*camera);
    auto take = [&] { return takeFrom(feed); };
    take();
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    double seconds = 0;
    while (seconds < 1.5) {
        if (take()) ++frames;
        if ((frames & 63) == 0) QuillonSim_ClearCallLog();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    f.framesPerSecond = frames / seconds;
    camera->Stop();
    camera.reset();
    device.SetResolution(0);
    QuillonSim_SetUnpaced(0);
    return f;
}

// A pin paced at `hostFps` over a camera at `cameraFps`: the frames it hands on and the
// frames converted into the engine's buffer, a second.
void SlowHost(double cameraFps, double hostFps) {
    QuillonSim_Reset("cameras = 1\n[camera]\nname = Fleetscan.B4\nresolutions = 1920X1080\nresolution = 0\n");
    QuillonSim_SetFrameRate(cameraFps);
    CameraDevice& device = CameraDevice::Instance();
    auto camera = std::make_unique<CCamera>();
    camera->Init(0);
    camera->Play();
    std::vector<unsigned char> sample(std::size_t(camera->FrameBytes()));
    FrameFeed feed;
    feed.Start(*camera);
    const int64_t interval = int64_t(1e7 / hostFps);
    feed.Fill(*camera, sample.data(), int(sample.size()), interval);
    const uint64_t writes = device.OutputWrites();
    const int decodes = QuillonSim_DecodeCalls();
    const auto start = std::chrono::steady_clock::now();
    int delivered = 0;
    double seconds = 0;
    while (seconds < 3.0) {
        feed.Fill(*camera, sample.data(), int(sample.size()), interval);
        ++delivered;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("camera at %.0f fps, one pin at %.0f fps: %.1f frames decoded/s, %.1f handed on/s, %.1f converted/s\n",
                cameraFps, hostFps, (QuillonSim_DecodeCalls() - decodes) / seconds, delivered / seconds,
                double(device.OutputWrites() - writes) / seconds);
    camera->Stop();
    camera.reset();
    QuillonSim_SetFrameRate(0);
}

}  // namespace

int main() {
    support::PrepareModule(UseBenchStrings);  // settings and temporary folders kept private
    const Case cases[] = {
        {"colour", "cameras = 1\n[camera]\nname = Fleetscan.B1\nresolutions = 1920X1080\nresolution = 0\n", 0},
        {"grey", "cameras = 1\n[camera]\nname = Fleetscan.B2\nresolutions = 1920X1080\nresolution = 0\ncolour = no\n", 0},
        {"enlarged", "cameras = 1\n[camera]\nname = VividarII.200.B3\nresolutions = 2048X1536, 1024X768\nresolution = 0\n",
         2},
    };
    std::printf("%-9s %-10s %10s %10s %10s %12s %7s %10s\n", "frame", "size", "convert", "take", "own",
                "two memcpy", "ratio", "frames/s");
    for (const Case& c : cases) {
        const Figures f = Measure(c);
        const double own = f.convert + f.copy;
        char size[24];
        std::snprintf(size, sizeof size, "%dx%d", f.width, f.height);
        std::printf("%-9s %-10s %8.3fms %8.3fms %8.3fms %10.3fms %7.2f %10.1f\n", c.label, size, f.convert * 1e3,
                    f.copy * 1e3, own * 1e3, f.twoCopies * 1e3, f.twoCopies > 0 ? own / f.twoCopies : 0.0,
                    f.framesPerSecond);
        std::fflush(stdout);
    }
    std::printf("own = conversion into the engine's buffer + a pin's take (FrameFeed::Fill), CPU per frame; goal: ratio <= 1.5\n");
    SlowHost(30, 8);
    return 0;
}

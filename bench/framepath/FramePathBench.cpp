// Frames per second a reader gets through the path a pin's FillBuffer runs (FrameFeed::Fill:
// its pacing, CCamera::WaitNewerFrame, then CopyFrame), and the CPU time one frame costs the
// whole process (library, drawing thread, reader), against two plain copies of a frame.
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backend_praxo/CCamera.h"
#include "filter/frames/FrameFeed.h"
#include "platform/StringTable.h"
#include "praxo/praxo_sim.h"
#include "support/Module.h"

#ifdef HAVE_GOOGLE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

namespace {

const platform::StringEntry kStrings[] = {
    {5, "\\PlugIn Configue\\"},
    {6, "DshowConfig.ini"},
    {7, "0"},
};

double CpuSeconds(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }
double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

void UseBenchStrings() { platform::UseStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]); }

// CPU seconds for two plain copies of one frame, the least a frame can cost here.
double TwoCopiesSeconds(std::size_t frameBytes) {
    std::vector<unsigned char> a(frameBytes, 1), b(frameBytes), c(frameBytes);
    const int reps = 20;
    std::memcpy(b.data(), a.data(), frameBytes);  // warm: pages and caches as in the run
    std::memcpy(c.data(), b.data(), frameBytes);
    double start = ThreadCpuSeconds();
    for (int i = 0; i < reps; ++i) {
        std::memcpy(b.data(), a.data(), frameBytes);
        std::memcpy(c.data(), b.data(), frameBytes);
        a[std::size_t(i) % frameBytes] = c[0];
    }
    return (ThreadCpuSeconds() - start) / reps;
}

struct Run {
    double seconds = 0;
    long frames = 0;         // whole frames copied after a wait, each a new one
    long libraryFrames = 0;  // frames the library produced meanwhile
    double cpuSeconds = 0;   // the whole process's, the reader's waits included
};

// The reader waits on the engine's frame signal for a frame newer than the one it copied
// last and copies the newest whole, as a pin does with no pacing asked for.
class FramePath {
public:
    FramePath(int width, int height) : m_Width(width), m_Height(height) {
        support::PrepareModule(UseBenchStrings);  // settings and temporary folders kept private
        std::string description = "cameras = 1\n[camera]\nname = BENCH\nresolutions = " + std::to_string(width) +
                                  "X" + std::to_string(height) + "\nresolution = 0\n";
        PraxoSim_Reset(description.c_str());
        PraxoSim_SetUnpaced(1);
        m_Camera = std::make_unique<CCamera>();
        m_Camera->Init(0);
        m_Frame.resize(std::size_t(m_Camera->FrameBytes()));
    }
    ~FramePath() {
        m_Camera.reset();
        PraxoSim_SetUnpaced(0);
    }
    std::size_t FrameBytes() const { return m_Frame.size(); }

    Run Measure(double wallSeconds) {
        m_Camera->Play();
        m_Feed.Start(*m_Camera);
        TakeNewFrame();
        const int firstCounter = Counter();
        const double processStart = ProcessCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        Run run;
        while (run.seconds < wallSeconds) {
            if (TakeNewFrame()) ++run.frames;
            if ((run.frames & 255) == 0) PraxoSim_ClearCallLog();  // the log would grow without end
            run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        run.cpuSeconds = ProcessCpuSeconds() - processStart;
        run.libraryFrames = Counter() - firstCounter;
        m_Camera->Stop();
        return run;
    }

private:
    // The next frame as FillBuffer takes it, with no pacing asked for; false when the
    // wait's bound passed without a new one.
    bool TakeNewFrame() {
        const uint64_t copied = m_Feed.Fill(*m_Camera, m_Frame.data(), int(m_Frame.size()), 0);
        const bool fresh = copied > m_LastFrame;
        m_LastFrame = copied;
        return fresh;
    }
    // The library's frame counter the copied picture carries.
    int Counter() const { return PraxoSim_FrameCounterAt(m_Frame.data(), m_Width, m_Height, 0, 0); }

    int m_Width, m_Height;
    std::unique_ptr<CCamera> m_Camera;
    std::vector<unsigned char> m_Frame;
    FrameFeed m_Feed;
    uint64_t m_LastFrame = 0;
};

void Report(int width, int height, const Run& run, double twoCopies) {
    double perFrame = run.frames ? run.cpuSeconds / double(run.frames) : 0;
    std::printf("%dx%d: %.1f frames/s through FrameFeed::Fill (library %.1f/s), CPU %.3f ms/frame, two memcpy %.3f ms, "
                "ratio %.2f (goal <= 1.5)\n",
                width, height, double(run.frames) / run.seconds, double(run.libraryFrames) / run.seconds,
                perFrame * 1e3, twoCopies * 1e3, twoCopies > 0 ? perFrame / twoCopies : 0.0);
    std::fflush(stdout);
}

#ifdef HAVE_GOOGLE_BENCHMARK

void BM_FramePath(benchmark::State& state) {
    int width = int(state.range(0)), height = int(state.range(1));
    FramePath path(width, height);
    double twoCopies = TwoCopiesSeconds(path.FrameBytes());
    Run run;
    for (auto _ : state) {
        run = path.Measure(2.0);
        state.SetIterationTime(run.seconds);
    }
    double perFrame = run.frames ? run.cpuSeconds / double(run.frames) : 0;
    state.counters["frames_per_s"] = double(run.frames) / run.seconds;
    state.counters["cpu_ms_per_frame"] = perFrame * 1e3;
    state.counters["two_memcpy_ms"] = twoCopies * 1e3;
    state.counters["ratio"] = twoCopies > 0 ? perFrame / twoCopies : 0.0;
    Report(width, height, run, twoCopies);
}

BENCHMARK(BM_FramePath)
    ->Args({1920, 1080})
    ->Args({2592, 1944})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#else

}  // namespace

int main() {
    const int sizes[][2] = {{1920, 1080}, {2592, 1944}};
    for (const auto& size : sizes) {
        FramePath path(size[0], size[1]);
        double twoCopies = TwoCopiesSeconds(path.FrameBytes());
        Report(size[0], size[1], path.Measure(2.0), twoCopies);
    }
    return 0;
}

#endif

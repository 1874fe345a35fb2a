// Milliseconds per frame of the sharpening against the plain arithmetic, at the two frame
// sizes the cameras deliver and the default and a typical strength. "fast" is what the
// filter runs on this processor; "sse2" is the baseline every x86 build can fall back to.
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "UnsharpMaskReference.h"
#include "filter/UnsharpMask.h"

#ifdef SHARPEN_GOOGLE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

namespace {

struct Frame { int width, height; };
const Frame kFrames[] = {{1920, 1080}, {3264, 1836}};
const float kSigmas[] = {0.1f, 1.0f};

using Sharpen = int (*)(unsigned char*, int, int, float, float, int);

int Sse2UnsharpMask(unsigned char* image, int width, int height, float sigma, float amount, int threshold) {
    return UnsharpMaskUsing(UnsharpMaskIsa::Sse2, image, width, height, sigma, amount, threshold);
}

constexpr std::size_t kVersionCount = 3;
const std::pair<const char*, Sharpen> kVersions[kVersionCount] = {
    {"fast", &UnsharpMask}, {"sse2", &Sse2UnsharpMask}, {"reference", &reference::UnsharpMask}};

std::vector<unsigned char> RandomFrame(const Frame& f) {
    std::mt19937 random(42);
    std::vector<unsigned char> image(3 * size_t(f.width) * f.height);
    for (auto& byte : image) byte = static_cast<unsigned char>(random());
    return image;
}

std::string Key(const Frame& f, float sigma) {
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d sigma %.1f", f.width, f.height, sigma);
    return text;
}

// key -> milliseconds of each version, in the order of kVersions
using Figures = std::map<std::string, std::array<double, kVersionCount>>;

void PrintSummary(const Figures& figures) {
    const char* names[] = {"plain C++", "SSE2", "AVX2"};
    std::printf("\nsharpening runs on %s\n", names[static_cast<int>(UnsharpMaskBestIsa())]);
    std::printf("%-24s %10s %10s %14s %8s\n", "frame", "fast ms", "sse2 ms", "reference ms", "ratio");
    for (const auto& [key, ms] : figures)
        std::printf("%-24s %10.2f %10.2f %14.2f %7.1fx\n", key.c_str(), ms[0], ms[1], ms[2],
                    ms[0] > 0 ? ms[2] / ms[0] : 0.0);
}

#ifdef SHARPEN_GOOGLE_BENCHMARK

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations == 0) continue;
            const double ms = run.real_accumulated_time * 1e3 / double(run.iterations);
            std::string name = run.benchmark_name();
            name = name.substr(0, name.find('/'));  // drop "/real_time"
            const std::string version = name.substr(0, name.find(' '));
            auto& slot = figures[name.substr(name.find(' ') + 1)];
            for (std::size_t v = 0; v < kVersionCount; ++v)
                if (version == kVersions[v].first) slot[v] = ms;
        }
    }
    Figures figures;
};

void Register() {
    for (const auto& [version, sharpen] : kVersions)
        for (const Frame& frame : kFrames)
            for (float sigma : kSigmas) {
                const std::string name = std::string(version) + " " + Key(frame, sigma);
                benchmark::RegisterBenchmark(name.c_str(), [frame, sigma, sharpen = sharpen](benchmark::State& state) {
                    const auto original = RandomFrame(frame);
                    auto image = original;
                    for (auto _ : state) {
                        state.PauseTiming();
                        image = original;
                        state.ResumeTiming();
                        sharpen(image.data(), frame.width, frame.height, sigma, sigma, 0);
                        benchmark::DoNotOptimize(image.data());
                    }
                })->Unit(benchmark::kMillisecond)->UseRealTime();
            }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Register();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintSummary(collector.figures);
    return 0;
}

#else

double MillisecondsPerFrame(Sharpen sharpen, const Frame& frame, float sigma, int rounds) {
    const auto original = RandomFrame(frame);
    auto image = original;
    sharpen(image.data(), frame.width, frame.height, sigma, sigma, 0);  // warm caches
    std::chrono::duration<double, std::milli> total{0};
    for (int i = 0; i < rounds; ++i) {
        image = original;
        const auto start = std::chrono::steady_clock::now();
        sharpen(image.data(), frame.width, frame.height, sigma, sigma, 0);
        total += std::chrono::steady_clock::now() - start;
    }
    return total.count() / rounds;
}

}  // namespace

int main() {
    Figures figures;
    for (const Frame& frame : kFrames)
        for (float sigma : kSigmas) {
            auto& slot = figures[Key(frame, sigma)];
            slot[0] = MillisecondsPerFrame(kVersions[0].second, frame, sigma, 50);
            slot[1] = MillisecondsPerFrame(kVersions[1].second, frame, sigma, 50);
            slot[2] = MillisecondsPerFrame(kVersions[2].second, frame, sigma, 5);
        }
    PrintSummary(figures);
    return 0;
}

#endif

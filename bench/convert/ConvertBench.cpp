// Milliseconds per frame of the conversions from the engine's frame (bottom-up 24-bit BGR)
// at the two frame sizes the cameras deliver: ConvertFrame against a plain memcpy of the
// source frame and against the same libyuv functions called directly on the whole frame
// (no strips, no checks). Medians of many frames, taken side by side in one run (the
// machine may be busy with other work). Usage: convert_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "convert/FrameConvert.h"
#include "libyuv/convert_argb.h"
#include "libyuv/convert_from_argb.h"
#include "libyuv/cpu_id.h"
#include "libyuv/planar_functions.h"

namespace {

using convert::PixelFormat;

struct Size { int width, height; };
const Size kSizes[] = {{1920, 1080}, {3264, 1836}};

double MedianMilliseconds(const std::function<void()>& work, int rounds) {
    work();  // warm caches and working memory
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

// What ConvertFrame does, as libyuv calls on the whole frame: one intermediate ARGB frame
// for the YUV formats, negative heights for the bottom-up source.
void DirectLibyuv(PixelFormat format, const uint8_t* source, int width, int height, uint8_t* out,
                  std::vector<uint8_t>& argb) {
    const int stride = convert::LayoutOf(format, width, height).stride;
    switch (format) {
        case PixelFormat::Rgb24:
            libyuv::CopyPlane(source, width * 3, out, stride, width * 3, -height);
            break;
        case PixelFormat::Rgb32:
            libyuv::RGB24ToARGB(source, width * 3, out, stride, width, -height);
            break;
        case PixelFormat::Nv12:
            libyuv::RGB24ToARGB(source, width * 3, argb.data(), width * 4, width, -height);
            libyuv::ARGBToNV12(argb.data(), width * 4, out, stride, out + size_t(stride) * height, stride, width,
                               height);
            break;
        case PixelFormat::Yuy2:
            libyuv::RGB24ToARGB(source, width * 3, argb.data(), width * 4, width, -height);
            libyuv::ARGBToYUY2(argb.data(), width * 4, out, stride, width, height);
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int cpu = libyuv::MaskCpuFlags(-1);
    std::printf("libyuv paths: SSSE3 %s, AVX2 %s; %d frames per figure (median ms per frame)\n",
                cpu & libyuv::kCpuHasSSSE3 ? "yes" : "no", cpu & libyuv::kCpuHasAVX2 ? "yes" : "no", rounds);
    struct Target { PixelFormat format; const char* name; };
    const Target targets[] = {{PixelFormat::Nv12, "NV12"}, {PixelFormat::Rgb32, "RGB32"},
                              {PixelFormat::Yuy2, "YUY2"}, {PixelFormat::Rgb24, "RGB24"}};
    std::printf("\n%-10s %-6s %12s %12s %12s %10s\n", "frame", "to", "memcpy", "ConvertFrame", "libyuv", "wrapper");
    for (const Size& size : kSizes) {
        const size_t frameBytes = size_t(size.width) * 3 * size.height;
        std::vector<uint8_t> source(frameBytes);
        std::mt19937 random(42);
        for (auto& byte : source) byte = static_cast<uint8_t>(random());
        std::vector<uint8_t> copy(frameBytes);
        std::vector<uint8_t> argb(size_t(size.width) * 4 * size.height);
        const double memcpyMs =
            MedianMilliseconds([&] { std::memcpy(copy.data(), source.data(), frameBytes); }, rounds);
        for (const Target& target : targets) {
            const convert::FrameLayout layout = convert::LayoutOf(target.format, size.width, size.height);
            std::vector<uint8_t> out(layout.bytes);
            const double wrapped = MedianMilliseconds([&] {
                convert::ConvertFrame(source.data(), size.width * 3, size.width, size.height, target.format,
                                      out.data(), out.size());
            }, rounds);
            const double direct = MedianMilliseconds(
                [&] { DirectLibyuv(target.format, source.data(), size.width, size.height, out.data(), argb); },
                rounds);
            char frame[32];
            std::snprintf(frame, sizeof frame, "%dx%d", size.width, size.height);
            std::printf("%-10s %-6s %12.3f %12.3f %12.3f %9.2fx\n", frame, target.name, memcpyMs, wrapped, direct,
                        wrapped / direct);
        }
    }
    return 0;
}

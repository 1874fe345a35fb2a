#include "convert/FrameConvert.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>

#include "libyuv/convert_argb.h"
#include "libyuv/convert_from_argb.h"
#include "libyuv/planar_functions.h"

namespace convert {

namespace {

// YUV goes through ARGB (libyuv has no direct RGB24 to NV12 or YUY2), a strip of rows at
// a time so that the intermediate stays in cache instead of costing a whole frame of
// memory traffic. An even count keeps every strip but the last on whole chroma rows.
constexpr size_t kStripBytes = 64 * 1024;

int StripRows(int width, int height) {
    const int rows = static_cast<int>(kStripBytes / (size_t(width) * 4)) & ~1;
    return std::min(height, std::max(rows, 2));
}

// Top-down row `row` of the bottom-up source.
const uint8_t* SourceRow(const uint8_t* source, int sourceStride, int height, int row) {
    return source + ptrdiff_t(height - 1 - row) * sourceStride;
}

// libyuv's RGB24 is B, G, R in memory (its RAW is R, G, B); its ARGB is B, G, R, A.
// False, before anything is written, when the intermediate cannot be had: the caller is
// a host's streaming thread, which an exception must not reach.
template <typename FromArgb>
bool ThroughArgbStrips(const uint8_t* source, int sourceStride, int width, int height, FromArgb fromArgb) {
    const int strip = StripRows(width, height);
    const int argbStride = width * 4;
    const std::unique_ptr<uint8_t[]> argb(new (std::nothrow) uint8_t[size_t(argbStride) * strip]);
    if (!argb) return false;
    // The strips from the bottom of the picture up, so that the source is read in memory
    // order; each strip is flipped into the intermediate, which stays in cache.
    for (int row = (height - 1) / strip * strip; row >= 0; row -= strip) {
        const int rows = std::min(strip, height - row);
        libyuv::RGB24ToARGB(SourceRow(source, sourceStride, height, row + rows - 1), sourceStride,
                            argb.get() + size_t(argbStride) * (rows - 1), -argbStride, width, rows);
        fromArgb(argb.get(), argbStride, row, rows);
    }
    return true;
}

}  // namespace

FrameLayout LayoutOf(PixelFormat format, int width, int height) {
    if (width <= 0 || height <= 0) return {0, 0};
    long long stride = 0;
    long long rows = height;
    switch (format) {
        case PixelFormat::Nv12:
            stride = (static_cast<long long>(width) + 1) & ~1LL;
            rows = static_cast<long long>(height) + (static_cast<long long>(height) + 1) / 2;
            break;
        case PixelFormat::Yuy2: stride = ((static_cast<long long>(width) + 1) / 2) * 4; break;
        case PixelFormat::Rgb32: stride = static_cast<long long>(width) * 4; break;
        case PixelFormat::Rgb24: stride = (static_cast<long long>(width) * 3 + 3) & ~3LL; break;
    }
    // Neither the stride (libyuv takes an int) nor the frame (a 32-bit size_t) may wrap.
    const unsigned long long bytes = static_cast<unsigned long long>(stride) * static_cast<unsigned long long>(rows);
    if (stride <= 0 || stride > INT_MAX || bytes > PTRDIFF_MAX) return {0, 0};
    return {static_cast<int>(stride), static_cast<size_t>(bytes)};
}

bool ConvertFrame(const uint8_t* source, int sourceStride, int width, int height, PixelFormat format,
                  uint8_t* destination, size_t destinationBytes) noexcept {
    const FrameLayout layout = LayoutOf(format, width, height);
    if (layout.bytes == 0 || !source || !destination || destinationBytes < layout.bytes) return false;
    // libyuv takes every stride and row width as an int.
    if (static_cast<long long>(width) * 4 > INT_MAX || sourceStride < static_cast<long long>(width) * 3) return false;
    const int stride = layout.stride;
    switch (format) {
        // The destination is written upwards from its last row by a negative stride, as
        // libyuv's own flip (a negative height) does, but with the last row worked out here
        // rather than in int. Reading the source in memory order is the quicker of the two.
        case PixelFormat::Rgb24:
            libyuv::CopyPlane(source, sourceStride, destination + size_t(stride) * (height - 1), -stride, width * 3,
                              height);
            return true;
        case PixelFormat::Rgb32:
            libyuv::RGB24ToARGB(source, sourceStride, destination + size_t(stride) * (height - 1), -stride, width,
                                height);
            return true;
        case PixelFormat::Nv12: {
            uint8_t* const uv = destination + size_t(stride) * height;
            return ThroughArgbStrips(source, sourceStride, width, height,
                                     [&](const uint8_t* argb, int argbStride, int row, int rows) {
                                         libyuv::ARGBToNV12(argb, argbStride, destination + size_t(stride) * row,
                                                            stride, uv + size_t(stride) * (row / 2), stride, width,
                                                            rows);
                                     });
        }
        case PixelFormat::Yuy2:
            return ThroughArgbStrips(source, sourceStride, width, height,
                                     [&](const uint8_t* argb, int argbStride, int row, int rows) {
                                         libyuv::ARGBToYUY2(argb, argbStride, destination + size_t(stride) * row,
                                                            stride, width, rows);
                                     });
    }
    return false;
}

}  // namespace convert

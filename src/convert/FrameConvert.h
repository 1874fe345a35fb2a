#pragma once
// The engine's frame (24-bit BGR, rows bottom-up) in the pixel formats a Media Foundation
// client asks for, laid out with the default strides Media Foundation assumes for them.
// Every conversion is libyuv's; this is only the layout around it. A grey camera's frames
// reach the engine contract already as B = G = R (the legacy backend expands its one-byte
// pixels, the Praxo library hands out 24-bit frames only), so grey takes the same paths.
#include <cstddef>
#include <cstdint>

namespace convert {

enum class PixelFormat {
    Nv12,   // Y plane, then one plane of interleaved U, V for each 2x2 block (4:2:0)
    Yuy2,   // Y0 U Y1 V for each pair of pixels (4:2:2)
    Rgb32,  // B, G, R, 0xFF per pixel
    Rgb24,  // B, G, R per pixel
};

// The YUV the conversions produce, for the media type to state: BT.601 coefficients, video
// (limited) range, Y 16..235 and U, V 16..240 around 128. Grey (R = G = B) gives
// U = V = 128.
enum class YuvMatrix { Bt601 };
enum class YuvRange { Limited16To235 };
constexpr YuvMatrix kYuvMatrix = YuvMatrix::Bt601;
constexpr YuvRange kYuvRange = YuvRange::Limited16To235;

// A frame of `format`, rows top-down: `stride` bytes from the start of one row of the first
// plane to the next (positive), `bytes` for the whole frame (every plane).
struct FrameLayout {
    int stride;
    size_t bytes;
};

// The default layouts: NV12 has a Y stride of the width rounded up to even and its chroma
// plane ((height + 1) / 2 rows of the same stride) right after the Y plane; YUY2 a stride of
// ((width + 1) / 2) * 4; RGB32 width * 4; RGB24 width * 3 rounded up to a multiple of 4.
// {0, 0} for a size that is not positive or whose stride an int cannot hold.
FrameLayout LayoutOf(PixelFormat format, int width, int height);

// Converts one engine frame: `source` holds `height` rows of 24-bit B, G, R pixels, bottom
// row first, `sourceStride` bytes apart (at least width * 3). Writes one top-down frame of
// `format` laid out as LayoutOf says to `destination`; bytes past the pixels of a row (the
// padding up to the stride) are left as they were, except that YUY2 of an odd width ends
// each row with a whole pixel pair. Returns false and writes nothing when the size is not
// positive, the source stride is too small, a pointer is null, `destinationBytes` is
// below the layout's bytes, or the few rows of working memory cannot be had; never throws.
// Safe to call from several threads at once.
bool ConvertFrame(const uint8_t* source, int sourceStride, int width, int height, PixelFormat format,
                  uint8_t* destination, size_t destinationBytes) noexcept;

}  // namespace convert

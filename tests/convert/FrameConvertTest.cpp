// The engine's frame in the four Media Foundation formats: the default layouts, every
// format over a table of sizes and strides against a plain BT.601 reference, refusals
// that write nothing, and every SIMD path libyuv takes on this processor against its C
// path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "convert/FrameConvert.h"
#include "libyuv/cpu_id.h"
#include "libyuv/row.h"

namespace {

using convert::ConvertFrame;
using convert::FrameLayout;
using convert::LayoutOf;
using convert::PixelFormat;

// The tests that loop over this list reach only the formats in it, so a new format belongs here as
// well as in the switches of Name, CheckConverted and PaddingOffsets.
const PixelFormat kFormats[] = {PixelFormat::Nv12, PixelFormat::Yuy2, PixelFormat::Rgb32, PixelFormat::Rgb24};

const char* Name(PixelFormat format) {
    switch (format) {
        case PixelFormat::Nv12: return "NV12";
        case PixelFormat::Yuy2: return "YUY2";
        case PixelFormat::Rgb32: return "RGB32";
        case PixelFormat::Rgb24: return "RGB24";
    }
    return "?";
}

// An engine frame: bottom-up B, G, R rows, `stride` bytes apart; the padding after each
// row holds bytes no conversion may take for pixels.
struct Frame {
    // The stride counts bytes, not pixels, and is the row's width * 3 plus the padding.
    int width, height, stride;
    std::vector<uint8_t> bytes;

    // Takes rows counted from the top of the picture and flips them into the bottom-up buffer. In
    // a 9x5 frame with stride 27, Pixel(2, 0) lies in the last row in memory, at byte 4 * 27 + 6 =
    // 114.
    const uint8_t* Pixel(int x, int topDownRow) const {
        return &bytes[size_t(height - 1 - topDownRow) * stride + size_t(x) * 3];
    }
};

enum class Content { Colour, Grey, Saturated };

// The raw generator output is used without a distribution, so a seed gives the same bytes with
// every standard library and a failing case can be repeated.
Frame MakeFrame(int width, int height, int padding, Content content, unsigned seed = 7) {
    Frame frame{width, height, width * 3 + padding, {}};
    frame.bytes.assign(size_t(frame.stride) * height, 0xEE);
    std::mt19937 random(seed);
    // Pure colours and black and white: the ends of the range.
    const uint8_t saturated[][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 0, 0},
                                    {255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    // Here y counts rows in memory, from the bottom of the picture; for random content the
    // direction makes no difference.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &frame.bytes[size_t(y) * frame.stride + size_t(x) * 3];
            switch (content) {
                case Content::Colour:
                    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(random());
                    break;
                case Content::Grey: p[0] = p[1] = p[2] = static_cast<uint8_t>(random()); break;
                case Content::Saturated: {
                    // The table's triples are in B, G, R order like the frame, so {0, 0, 255} is
                    // pure red and can be copied as it stands.
                    const uint8_t* s = saturated[random() % 8];
                    std::copy(s, s + 3, p);
                    break;
                }
            }
        }
    }
    return frame;
}

// BT.601, video range, from the textbook formulas in floating point.
double RefY(double b, double g, double r) { return 16 + 219 * (0.299 * r + 0.587 * g + 0.114 * b) / 255; }
// The three factors add up to zero, so a grey pixel gives exactly 128. Pure blue gives the upper
// end, 128 + 224 * 0.5 = 240.
double RefU(double b, double g, double r) { return 128 + 224 * (-0.168736 * r - 0.331264 * g + 0.5 * b) / 255; }
// Pure red gives 240 here. As in the other two, the arguments come in the frame's byte order, blue
// first.
double RefV(double b, double g, double r) { return 128 + 224 * (0.5 * r - 0.418688 * g - 0.081312 * b) / 255; }

// The mean colour of the pixels of a chroma block that lie inside the frame.
void BlockMean(const Frame& f, int x0, int y0, int blockHeight, double bgr[3]) {
    bgr[0] = bgr[1] = bgr[2] = 0;
    int n = 0;
    // Blocks are two pixels wide and cut off at the right and bottom edges. In a 3x3 frame the 2x2
    // block at (2, 2) holds one pixel, and its mean is that pixel. The start must lie inside the
    // frame, or n stays 0 and the division below has nothing to divide by.
    for (int y = y0; y < std::min(y0 + blockHeight, f.height); ++y) {
        for (int x = x0; x < std::min(x0 + 2, f.width); ++x, ++n) {
            for (int c = 0; c < 3; ++c) bgr[c] += f.Pixel(x, y)[c];
        }
    }
    for (int c = 0; c < 3; ++c) bgr[c] /= n;
}

// Applies to Y, U and V only, where integer arithmetic may round differently from the
// floating-point formulas. The RGB formats just move bytes and are compared exactly.
constexpr double kTolerance = 2.0;  // levels

// Compares a converted frame with the reference; a message for the first fault, or "".
std::string CheckConverted(const Frame& f, PixelFormat format, const std::vector<uint8_t>& out) {
    // Strides come from the code under test, so this check relies on DefaultLayouts to pin the
    // layouts themselves.
    const FrameLayout layout = LayoutOf(format, f.width, f.height);
    char what[160] = "";
    // On a miss the two lambdas leave their message in `what` and return false, and the caller
    // returns it at once; that is why an empty result means that no check failed.
    auto near = [&](double want, int got, const char* plane, int x, int y) {
        if (std::fabs(want - got) <= kTolerance) return true;
        std::snprintf(what, sizeof what, "%s at (%d, %d): %d, reference %.2f", plane, x, y, got, want);
        return false;
    };
    auto exact = [&](int want, int got, const char* plane, int x, int y) {
        if (want == got) return true;
        std::snprintf(what, sizeof what, "%s at (%d, %d): %d, want %d", plane, x, y, got, want);
        return false;
    };
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const uint8_t* p = f.Pixel(x, y);
            // Output rows run from the top down while the source runs from the bottom up. Since
            // Pixel already flips, a conversion that forgot to turn the picture over would be
            // compared with the wrong rows and fail.
            const size_t row = size_t(layout.stride) * y;
            switch (format) {
                case PixelFormat::Rgb24:
                    for (int c = 0; c < 3; ++c)
                        if (!exact(p[c], out[row + x * 3 + c], "BGR", x, y)) return what;
                    break;
                case PixelFormat::Rgb32:
                    for (int c = 0; c < 3; ++c)
                        if (!exact(p[c], out[row + x * 4 + c], "BGRX", x, y)) return what;
                    // The fourth byte has no source value; it must be 255 in every pixel.
                    if (!exact(255, out[row + x * 4 + 3], "X", x, y)) return what;
                    break;
                case PixelFormat::Nv12:
                case PixelFormat::Yuy2: {
                    const bool nv12 = format == PixelFormat::Nv12;
                    // NV12 has a plane of luma bytes. YUY2 packs two pixels as Y0 U Y1 V, so luma
                    // sits on the even bytes.
                    const int luma = nv12 ? out[row + x] : out[row + x * 2];
                    if (!near(RefY(p[0], p[1], p[2]), luma, "Y", x, y)) return what;
                    // Chroma is checked once per block, at its top left pixel: every even column,
                    // and for NV12 only on even rows, since two rows share one chroma row. The
                    // break leaves the switch, not the loop over x.
                    if (x % 2 != 0 || (nv12 && y % 2 != 0)) break;
                    double mean[3];
                    BlockMean(f, x, y, nv12 ? 2 : 1, mean);
                    // NV12's interleaved U, V rows follow all the luma rows. For a 3x3 frame with
                    // stride 4, pixel (2, 2) has its U at 4 * 3 + 4 * 1 + 2 = 18 and its V at 19,
                    // the last of 20 bytes. In YUY2, x = 2 has its U at byte 5 of the row and its
                    // V at byte 7.
                    const size_t uv = nv12 ? size_t(layout.stride) * f.height + size_t(layout.stride) * (y / 2) + x
                                           : row + size_t(x) * 2 + 1;
                    if (!near(RefU(mean[0], mean[1], mean[2]), out[uv], "U", x, y)) return what;
                    if (!near(RefV(mean[0], mean[1], mean[2]), out[uv + (nv12 ? 1 : 2)], "V", x, y)) return what;
                    break;
                }
            }
        }
    }
    return "";
}

// The bytes of a frame's rows that hold no pixel (the padding up to the stride).
std::vector<size_t> PaddingOffsets(PixelFormat format, int width, int height) {
    const FrameLayout layout = LayoutOf(format, width, height);
    std::vector<size_t> offsets;
    // Collects the offsets from the last used byte to the end of one row; a row that fills its
    // stride adds none.
    auto pad = [&](size_t rowStart, size_t used) {
        for (size_t b = used; b < size_t(layout.stride); ++b) offsets.push_back(rowStart + b);
    };
    for (int y = 0; y < height; ++y) {
        switch (format) {
            // Only luma rows can have padding. At width 3 the stride is 4 and byte 3 of each luma
            // row is spare, while a chroma row needs two U, V pairs and fills all 4 bytes.
            case PixelFormat::Nv12: pad(size_t(layout.stride) * y, width); break;
            // A 5 pixel row uses 15 of its 16 bytes, which leaves byte 15 as padding.
            case PixelFormat::Rgb24: pad(size_t(layout.stride) * y, size_t(width) * 3); break;
            case PixelFormat::Rgb32:
            case PixelFormat::Yuy2: break;  // no padding: every byte is a pixel's
        }
    }
    return offsets;
}

// Output buffers are filled with this before a conversion. A pixel may convert to the same value
// by chance, so it is counted only where nothing may have been written.
constexpr uint8_t kUntouched = 0xA5;
// Extra bytes behind the size that ConvertFrame is told about. An overrun of up to this length
// lands in memory the test owns, where it can be counted.
constexpr size_t kGuardBytes = 64;

// The padding is that of the source rows; the destination's follows from LayoutOf.
struct SizeCase {
    int width, height, padding;
};
// Odd and even widths and heights, single rows and columns, padded source strides, and
// sizes whose conversion runs in several strips of rows with an odd last one.
const SizeCase kSizes[] = {
    {1, 1, 0},   {2, 2, 0},   {3, 1, 0},   {1, 3, 1},     {5, 5, 3},   {17, 9, 0},  {16, 4, 13},
    {33, 7, 2},  {640, 1, 0}, {1, 480, 0}, {100, 331, 4}, {4000, 5, 0}, {1921, 3, 1},
};

struct ContentCase {
    Content content;
    const char* name;
};
const ContentCase kContents[] = {{Content::Colour, "colour"}, {Content::Grey, "grey"}, {Content::Saturated, "saturated"}};

TEST(FrameConvert, DefaultLayouts) {
    struct Case {
        PixelFormat format;
        int width, height, stride;
        size_t bytes;
    };
    // The small sizes pin the rounding. NV12 rounds width and height up to even: 3x3 has 3 luma
    // rows and 2 chroma rows of 4 bytes. YUY2 rounds up to whole pairs of 4 bytes, so 3 pixels
    // take 8. RGB24 rows are padded to a multiple of 4: 5 pixels go from 15 to 16 bytes, 4 pixels
    // stay at 12.
    const Case cases[] = {
        {PixelFormat::Nv12, 640, 480, 640, 640 * 480 * 3 / 2},
        {PixelFormat::Nv12, 1920, 1080, 1920, 3110400},
        {PixelFormat::Nv12, 3, 3, 4, 4 * 3 + 4 * 2},
        {PixelFormat::Nv12, 1, 1, 2, 2 + 2},
        {PixelFormat::Yuy2, 640, 480, 1280, 1280 * 480},
        {PixelFormat::Yuy2, 3, 2, 8, 16},
        {PixelFormat::Yuy2, 1, 1, 4, 4},
        {PixelFormat::Rgb32, 3, 2, 12, 24},
        {PixelFormat::Rgb32, 3264, 1836, 13056, size_t(13056) * 1836},
        {PixelFormat::Rgb24, 640, 480, 1920, 1920 * 480},
        {PixelFormat::Rgb24, 3, 2, 12, 24},
        {PixelFormat::Rgb24, 5, 1, 16, 16},
        {PixelFormat::Rgb24, 4, 1, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.format)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const FrameLayout layout = LayoutOf(c.format, c.width, c.height);
        EXPECT_EQ(layout.stride, c.stride);
        EXPECT_EQ(layout.bytes, c.bytes);
    }
    // Four times 100000 squared bytes: a layout on 64 bits, none where size_t has 32.
    const FrameLayout huge = LayoutOf(PixelFormat::Rgb32, 100000, 100000);
    // The total is 40,000,000,000 bytes, beyond the 4,294,967,295 a 32-bit size_t can hold. The
    // stride alone would fit, but it must be 0 too: a layout is given whole or not at all.
    EXPECT_EQ(huge.stride, sizeof(size_t) > 4 ? 400000 : 0);
    EXPECT_EQ(huge.bytes, sizeof(size_t) > 4 ? size_t(400000) * 100000 : 0);
    for (PixelFormat format : kFormats) {
        // The last pair tests overflow of the stride. Even NV12, with the shortest rows, would
        // round 2147483647 up to 2147483648, one more than an int holds.
        for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-4, 4}, {4, -4}, {0x7FFFFFFF, 1}}) {
            const FrameLayout layout = LayoutOf(format, w, h);
            EXPECT_EQ(layout.stride, 0) << Name(format) << " " << w << "x" << h;
            EXPECT_EQ(layout.bytes, 0u) << Name(format) << " " << w << "x" << h;
        }
    }
}

TEST(FrameConvert, EveryFormatMatchesTheReferenceAndKeepsToItsLayout) {
    for (const SizeCase& size : kSizes) {
        for (const ContentCase& content : kContents) {
            const Frame frame = MakeFrame(size.width, size.height, size.padding, content.content);
            for (PixelFormat format : kFormats) {
                SCOPED_TRACE(std::string(Name(format)) + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height) + " padding " + std::to_string(size.padding) + ", " +
                             content.name);
                const FrameLayout layout = LayoutOf(format, size.width, size.height);
                // The guard bytes are allocated but not offered: the call below passes
                // layout.bytes as the capacity.
                std::vector<uint8_t> out(layout.bytes + kGuardBytes, kUntouched);
                ASSERT_TRUE(ConvertFrame(frame.bytes.data(), frame.stride, frame.width, frame.height, format,
                                         out.data(), layout.bytes));
                EXPECT_EQ(CheckConverted(frame, format, out), "");
                EXPECT_EQ(std::count(out.begin() + layout.bytes, out.end(), kUntouched), ptrdiff_t(kGuardBytes))
                    << "wrote past the frame";
                // ASSERT ends the test at the first written padding byte, which keeps one wrong
                // row length from producing a message for each byte.
                for (size_t offset : PaddingOffsets(format, size.width, size.height))
                    ASSERT_EQ(out[offset], kUntouched) << "padding byte " << offset << " written";
            }
        }
    }
}

// Grey in, grey out: no chroma at all, whatever the level.
TEST(FrameConvert, GreyHasNoChroma) {
    const Frame frame = MakeFrame(37, 6, 0, Content::Grey);
    for (PixelFormat format : {PixelFormat::Nv12, PixelFormat::Yuy2}) {
        const FrameLayout layout = LayoutOf(format, frame.width, frame.height);
        std::vector<uint8_t> out(layout.bytes);
        ASSERT_TRUE(ConvertFrame(frame.bytes.data(), frame.stride, frame.width, frame.height, format, out.data(),
                                 out.size()));
        for (int y = 0; y < frame.height; ++y) {
            // Stops before the last column of an odd width: with 37 pixels x runs to 34, and the
            // block at 36, one pixel wide, is left to the reference test.
            for (int x = 0; x + 1 < frame.width; x += 2) {
                if (format == PixelFormat::Nv12 && y % 2) continue;
                const size_t uv = format == PixelFormat::Nv12
                                      ? size_t(layout.stride) * frame.height + size_t(layout.stride) * (y / 2) + x
                                      : size_t(layout.stride) * y + size_t(x) * 2 + 1;
                const int v = out[uv + (format == PixelFormat::Nv12 ? 1 : 2)];
                // The limit is 1 level, tighter than kTolerance, because the exact answer is 128
                // for every grey and a tint would show on neutral pictures.
                EXPECT_NEAR(out[uv], 128, 1) << Name(format) << " U at " << x << "," << y;
                EXPECT_NEAR(v, 128, 1) << Name(format) << " V at " << x << "," << y;
            }
        }
    }
}

TEST(FrameConvert, RefusalsWriteNothing) {
    const Frame frame = MakeFrame(9, 5, 0, Content::Colour);
    struct Case {
        const char* name;
        int width, height, sourceStride;
        bool nullSource, nullDestination;
        size_t shortBy;  // destination bytes below the layout's
    };
    // Each case spoils one argument of a call that is otherwise good: 9x5 with a stride of 27,
    // which is exactly 9 * 3 bytes.
    const Case cases[] = {
        {"one byte short", 9, 5, 27, false, false, 1},
        {"half a frame", 9, 5, 27, false, false, 0x7FFFFFFF},
        {"zero width", 0, 5, 27, false, false, 0},
        {"zero height", 9, 0, 27, false, false, 0},
        {"negative height", 9, -5, 27, false, false, 0},
        {"negative width", -9, 5, 27, false, false, 0},
        {"source stride below a row", 9, 5, 26, false, false, 0},
        {"negative source stride", 9, 5, -27, false, false, 0},
        {"no source", 9, 5, 27, true, false, 0},
        {"no destination", 9, 5, 27, false, true, 0},
    };
    for (const Case& c : cases) {
        for (PixelFormat format : kFormats) {
            SCOPED_TRACE(std::string(c.name) + ", " + Name(format));
            // Sized for the good 9x5 call whatever the case passes, so that a conversion that
            // wrongly starts has room to write and is caught by the count instead of by a crash.
            const size_t full = LayoutOf(format, 9, 5).bytes;
            std::vector<uint8_t> out(full + kGuardBytes, kUntouched);
            // For RGB24 the layout is 28 * 5 = 140 bytes: shortBy 1 offers 139, and 0 offers all
            // 140. The huge shortBy would wrap around if subtracted, so it stands for half, 70.
            const size_t offered = c.shortBy >= full ? full / 2 : full - c.shortBy;
            EXPECT_FALSE(ConvertFrame(c.nullSource ? nullptr : frame.bytes.data(), c.sourceStride, c.width, c.height,
                                      format, c.nullDestination ? nullptr : out.data(), offered));
            // Counts the whole buffer, guard included, so a refusal that comes after some rows
            // were already written fails as well.
            EXPECT_EQ(std::count(out.begin(), out.end(), kUntouched), ptrdiff_t(out.size()));
        }
    }
}

// Restores libyuv's own choice of paths, whatever a test masked.
struct CpuPaths {
    // The mask holds for the whole process, so no other thread may be converting meanwhile.
    // Objects of this type must not be nested either: the inner one's end lifts the outer one's
    // mask.
    explicit CpuPaths(int mask) { libyuv::MaskCpuFlags(mask); }
    ~CpuPaths() { libyuv::MaskCpuFlags(-1); }
};

// Each level adds the instruction sets libyuv's x86 rows are chosen by; a level runs where
// the processor has its newest set.
struct PathLevel {
    const char* name;
    // The mask given to libyuv, which combines it with what the processor has; naming a set the
    // processor lacks does not switch it on.
    int flags;
    // All of these bits must be available for the level to run; 0 lets it run everywhere.
    int needs;
};
// The bit has to be there: libyuv takes a flag word of zero as not yet detected and looks at the
// processor again, which would bring the SIMD rows back.
constexpr int kCpuC = 1;  // libyuv's "initialised" bit alone: C rows only
// The last entry masks nothing, so instruction sets newer than AVX2 are compared with C only
// there.
const PathLevel kPathLevels[] = {
    {"SSE2", kCpuC | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2, libyuv::kCpuHasSSE2},
    {"SSSE3", kCpuC | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3, libyuv::kCpuHasSSSE3},
    {"SSE4.1", kCpuC | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3 | libyuv::kCpuHasSSE41,
     libyuv::kCpuHasSSE41},
    {"AVX", kCpuC | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3 | libyuv::kCpuHasSSE41 |
                libyuv::kCpuHasSSE42 | libyuv::kCpuHasAVX,
     libyuv::kCpuHasAVX},
    {"AVX2", kCpuC | libyuv::kCpuHasX86 | libyuv::kCpuHasSSE2 | libyuv::kCpuHasSSSE3 | libyuv::kCpuHasSSE41 |
                 libyuv::kCpuHasSSE42 | libyuv::kCpuHasAVX | libyuv::kCpuHasAVX2 | libyuv::kCpuHasFMA3 |
                 libyuv::kCpuHasF16C,
     libyuv::kCpuHasAVX2},
    {"everything this processor has", -1, 0},
};

// The fill lets callers compare whole buffers: padding bytes that no conversion writes hold the
// same value in both, where leftover memory could differ. EXPECT is used because ASSERT cannot
// return from a function with a result.
std::vector<uint8_t> Convert(const Frame& frame, PixelFormat format) {
    std::vector<uint8_t> out(LayoutOf(format, frame.width, frame.height).bytes, kUntouched);
    EXPECT_TRUE(ConvertFrame(frame.bytes.data(), frame.stride, frame.width, frame.height, format, out.data(),
                             out.size()));
    return out;
}

// The SIMD rows against the C rows: widths on whole vectors (the rows proper), off them
// (libyuv's remainder handling) and strips of several rows.
TEST(FrameConvert, EverySimdPathMatchesTheCPath) {
    const SizeCase sizes[] = {{1920, 4, 0}, {64, 64, 0}, {1917, 3, 5}, {33, 2, 1}, {7, 7, 0}, {100, 331, 0}};
    // A mask of -1 leaves everything on and returns the flags libyuv detected, which decide the
    // levels that can run.
    const int available = libyuv::MaskCpuFlags(-1);
    std::string ran;
    for (const PathLevel& level : kPathLevels) {
        if ((available & level.needs) != level.needs) continue;
        ran += std::string(ran.empty() ? "" : ", ") + level.name;
        for (const SizeCase& size : sizes) {
            const Frame frame = MakeFrame(size.width, size.height, size.padding, Content::Colour, 11);
            for (PixelFormat format : kFormats) {
                SCOPED_TRACE(std::string(level.name) + " " + Name(format) + " " + std::to_string(size.width) + "x" +
                             std::to_string(size.height));
                std::vector<uint8_t> plain, simd;
                {
                    // Each conversion has its own block so that the mask is lifted at its end,
                    // before the next one is set.
                    CpuPaths only(kCpuC);
                    plain = Convert(frame, format);
                }
                {
                    CpuPaths paths(level.flags);
                    simd = Convert(frame, format);
                }
                // libyuv's C rows round as its SIMD rows do: the bytes are the same.
                ASSERT_EQ(plain.size(), simd.size());
                // Finds the first differing byte for the message. The iterators are read only when
                // the assertion fails, and then neither is at its end.
                const auto differ = std::mismatch(plain.begin(), plain.end(), simd.begin());
                ASSERT_TRUE(differ.first == plain.end())
                    << "byte " << (differ.first - plain.begin()) << ": C " << int(*differ.first) << ", SIMD "
                    << int(*differ.second);
            }
        }
    }
    // A pass covers only the levels this processor has, so the log names them.
    std::printf("SIMD paths compared with C: %s\n", ran.c_str());
    EXPECT_FALSE(ran.empty());
}


// The SIMD rows the conversions are made of are in the libyuv built for this target (the
// 32-bit Windows one has them only when built with SSE on: this test would not link
// otherwise) and agree with the C rows wherever the processor runs them.
TEST(FrameConvert, TheLibraryCarriesTheSimdRowsTheConversionsUse) {
    constexpr int kWidth = 64;  // whole vectors for every row below
    std::mt19937 random(5);
    // Two rows of 64 four-byte pixels, 512 bytes, because the ARGBToUVRow functions read a row and
    // the one below it. The other rows use the front part.
    std::vector<uint8_t> in(kWidth * 4 * 2);
    for (auto& byte : in) byte = static_cast<uint8_t>(random());
    using Row = std::function<void(const uint8_t* in, uint8_t* out)>;
    struct Case {
        const char* name;
        int needs;
        Row simd, plain;
    };
    // For the YUY2 rows the input is cut into planes: 64 bytes of Y, then 32 of U from byte 64 and
    // 32 of V from byte 96, one chroma sample for two pixels.
    const uint8_t* u = in.data() + kWidth;
    const uint8_t* v = in.data() + kWidth + kWidth / 2;
    // Both functions of a case must get the same arguments, or the comparison means nothing. The
    // flag is the instruction set named in the SIMD function's suffix.
    const Case cases[] = {
        {"RGB24ToARGBRow_SSSE3", libyuv::kCpuHasSSSE3,
         [](const uint8_t* i, uint8_t* o) { libyuv::RGB24ToARGBRow_SSSE3(i, o, kWidth); },
         [](const uint8_t* i, uint8_t* o) { libyuv::RGB24ToARGBRow_C(i, o, kWidth); }},
        {"ARGBToYRow_SSSE3", libyuv::kCpuHasSSSE3,
         [](const uint8_t* i, uint8_t* o) { libyuv::ARGBToYRow_SSSE3(i, o, kWidth); },
         [](const uint8_t* i, uint8_t* o) { libyuv::ARGBToYRow_C(i, o, kWidth); }},
        {"ARGBToYRow_AVX2", libyuv::kCpuHasAVX2,
         [](const uint8_t* i, uint8_t* o) { libyuv::ARGBToYRow_AVX2(i, o, kWidth); },
         [](const uint8_t* i, uint8_t* o) { libyuv::ARGBToYRow_C(i, o, kWidth); }},
        {"ARGBToUVRow_SSSE3", libyuv::kCpuHasSSSE3,
         [](const uint8_t* i, uint8_t* o) { libyuv::ARGBToUVRow_SSSE3(i, kWidth * 4, o, o + kWidth, kWidth); },
         [](const uint8_t* i, uint8_t* o) { libyuv::ARGBToUVRow_C(i, kWidth * 4, o, o + kWidth, kWidth); }},
        {"ARGBToUVRow_AVX2", libyuv::kCpuHasAVX2,
         [](const uint8_t* i, uint8_t* o) { libyuv::ARGBToUVRow_AVX2(i, kWidth * 4, o, o + kWidth, kWidth); },
         [](const uint8_t* i, uint8_t* o) { libyuv::ARGBToUVRow_C(i, kWidth * 4, o, o + kWidth, kWidth); }},
        {"MergeUVRow_SSE2", libyuv::kCpuHasSSE2,
         [](const uint8_t* i, uint8_t* o) { libyuv::MergeUVRow_SSE2(i, i + kWidth, o, kWidth); },
         [](const uint8_t* i, uint8_t* o) { libyuv::MergeUVRow_C(i, i + kWidth, o, kWidth); }},
        {"MergeUVRow_AVX2", libyuv::kCpuHasAVX2,
         [](const uint8_t* i, uint8_t* o) { libyuv::MergeUVRow_AVX2(i, i + kWidth, o, kWidth); },
         [](const uint8_t* i, uint8_t* o) { libyuv::MergeUVRow_C(i, i + kWidth, o, kWidth); }},
        {"I422ToYUY2Row_SSE2", libyuv::kCpuHasSSE2,
         [u, v](const uint8_t* i, uint8_t* o) { libyuv::I422ToYUY2Row_SSE2(i, u, v, o, kWidth); },
         [u, v](const uint8_t* i, uint8_t* o) { libyuv::I422ToYUY2Row_C(i, u, v, o, kWidth); }},
        {"I422ToYUY2Row_AVX2", libyuv::kCpuHasAVX2,
         [u, v](const uint8_t* i, uint8_t* o) { libyuv::I422ToYUY2Row_AVX2(i, u, v, o, kWidth); },
         [u, v](const uint8_t* i, uint8_t* o) { libyuv::I422ToYUY2Row_C(i, u, v, o, kWidth); }},
        {"CopyRow_AVX", libyuv::kCpuHasAVX,
         [](const uint8_t* i, uint8_t* o) { libyuv::CopyRow_AVX(i, o, kWidth * 3); },
         [](const uint8_t* i, uint8_t* o) { libyuv::CopyRow_C(i, o, kWidth * 3); }},
    };
    const int available = libyuv::MaskCpuFlags(-1);
    for (const Case& c : cases) {
        // A row the processor cannot run is not called, but naming it in the table still makes the
        // linker look for it.
        if (!(available & c.needs)) continue;
        // 256 bytes hold the largest output, 64 ARGB pixels. Both start as zeros because some rows
        // leave gaps: ARGBToUVRow writes 32 bytes of U at 0 and 32 of V at 64, and the bytes
        // between must compare equal.
        std::vector<uint8_t> simd(kWidth * 4, 0), plain(kWidth * 4, 0);
        c.simd(in.data(), simd.data());
        c.plain(in.data(), plain.data());
        EXPECT_EQ(simd, plain) << c.name;
    }
}


// Several media sources of one process convert at once, each on its own thread.
TEST(FrameConvert, ThreadsConvertAtOnce) {
    const Frame frame = MakeFrame(1280, 72, 0, Content::Colour, 3);
    for (PixelFormat format : kFormats) {
        // Converted on one thread before the others start, as the result they must all reproduce.
        const std::vector<uint8_t> want = Convert(frame, format);
        // Made at its full size first: the threads hold references to the elements, which growing
        // the vector would invalidate.
        std::vector<std::vector<uint8_t>> got(4);
        std::vector<std::thread> threads;
        for (auto& out : got) {
            // The frame is shared and only read, each thread writes its own element, and the
            // format is copied.
            threads.emplace_back([&frame, &out, format] {
                // The rounds make the threads likely to overlap; only the last round's bytes are
                // compared.
                for (int round = 0; round < 20; ++round) out = Convert(frame, format);
            });
        }
        // All threads must have ended before their results are read, and a std::thread destroyed
        // while still joinable would terminate the program.
        for (auto& thread : threads) thread.join();
        for (const auto& out : got) EXPECT_TRUE(out == want) << Name(format);
    }
}

}  // namespace

/*
 * Makes synthetic camera frames and converts them to a second layout, each picture stamped with
 * its frame number so that a reader can tell which frame it holds. A still is built once per size
 * and flip state, RenderRaw copies it and adds what changes per frame, DecodeImage maps the bytes
 * through lookup tables, and ResizeDecoded rescales that result. Raw pixels run top row first and
 * decoded ones bottom row first, so code touching decoded pixels turns a picture row y into memory
 * row height - 1 - y. Rows are packed with no padding in both. The functions keep no state, and
 * callers supply output buffers large enough for header and pixels.
 */
#include "quillon/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillonsim {
namespace {

const uint8_t kRawMagic[4] = {'Q', 'R', 'A', 'W'};
const uint8_t kImageMagic[4] = {'Q', 'I', 'M', 'G'};

// Low byte first, whatever the host's byte order: 640 (0x0280) is stored as 0x80, 0x02. Only the
// low 16 bits are kept, enough for sides up to kMaxSide.
void Put16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
int Get16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
    // Widened before shifting, because a top byte of 128 or more moved up 24 bits would not fit a
    // signed int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

using simcommon::ForEachMark;

bool ValidSize(int width, int height) { return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide; }

void WriteImageHeader(uint8_t* image, int width, int height, int bytesPerPixel, uint32_t counter) {
    // Clears the whole header first, so the bytes not set below read as zero.
    std::memset(image, 0, kImageHeaderLength);
    std::memcpy(image, kImageMagic, 4);
    Put16(image + 4, width);
    Put16(image + 6, height);
    image[9] = static_cast<uint8_t>(bytesPerPixel);
    Put16(image + 12, kImageHeaderLength);
    Put32(image + 16, counter);
}

// Marks drawn into decoded pixels (memory rows bottom first).
void DrawMarks(uint8_t* pixels, int bpp, int width, int height, uint32_t counter) {
    uint8_t bits[kMarkPixels];
    simcommon::MarkLevels(counter, bits);
    ForEachMark(width, height, [&](int x, int y) {
        // The row is flipped here because ForEachMark gives y from the top of the picture.
        uint8_t* p = pixels + (static_cast<size_t>(height - 1 - y) * width + x) * bpp;
        for (int i = 0; i < kMarkPixels; ++i) {
            for (int c = 0; c < bpp; ++c) *p++ = bits[i];
        }
    });
}

} // namespace

void WriteRawHeader(uint8_t* raw, const RawHeader& header) {
    std::memset(raw, 0, kRawHeaderLength);
    std::memcpy(raw, kRawMagic, 4);
    Put32(raw + 4, header.counter);
    Put16(raw + 8, header.width);
    Put16(raw + 10, header.height);
    Put32(raw + 12, header.token);
}

bool ReadRawHeader(const uint8_t* raw, RawHeader& header) {
    if (!raw || std::memcmp(raw, kRawMagic, 4) != 0) return false;
    header.counter = Get32(raw + 4);
    header.width = Get16(raw + 8);
    header.height = Get16(raw + 10);
    header.token = Get32(raw + 12);
    // The fields are already filled in when the size is rejected, so callers may use header only
    // after a true result.
    return ValidSize(header.width, header.height);
}

RawStill BuildRawStill(int width, int height, int flip) {
    RawStill still{width, height, flip, std::vector<uint8_t>(static_cast<size_t>(width) * height)};
    // A left-to-right gradient, brighter towards the bottom, and a bright block in the
    // top-left corner so that a flipped or upside-down picture shows as such.
    const int blockW = std::max(1, width / 6), blockH = std::max(1, height / 6);
    for (int y = 0; y < height; ++y) {
        // Bit 1 of flip mirrors rows and bit 0 columns. The lookup position is mirrored rather
        // than the finished picture, so gradient and block move together; flip 3 turns the picture
        // by 180 degrees.
        const int sy = (flip & 2) ? height - 1 - y : y;
        uint8_t* row = still.pixels.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int sx = (flip & 1) ? width - 1 - x : x;
            // At 640x480 the centre gives 40 + 75 + 20 = 135. The gradient never exceeds 228, so
            // the block at 235 and the bar at 250 stay distinct.
            int v = 40 + 150 * sx / width + 40 * sy / height;
            if (sx < blockW && sy < blockH) v = 235;
            row[x] = static_cast<uint8_t>(v);
        }
    }
    return still;
}

void RenderRaw(const RawStill& still, uint32_t counter, uint8_t* pixels) {
    const int w = still.width, h = still.height;
    // Copying the full still also wipes the previous frame's bar and marks from a reused buffer.
    std::memcpy(pixels, still.pixels.data(), still.pixels.size());
    // A bar that moves with every frame: a stale or torn frame shows it doubled.
    const int barWidth = std::max(4, w / 40);
    // The bar moves 16 pixels a frame: at width 640, counter 39 puts it at 624 and counter 40 back
    // at 0. The product is taken in 64 bits so that a large counter does not wrap early.
    const int barX = static_cast<int>((static_cast<uint64_t>(counter) * 16) % static_cast<uint64_t>(w));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * w;
        for (int x = barX; x < std::min(w, barX + barWidth); ++x) row[x] = 250;
    }
    uint8_t bits[kMarkPixels];
    // Marks go in after the bar, which would otherwise overwrite them as it passes.
    simcommon::MarkLevels(counter, bits);
    ForEachMark(w, h, [&](int x, int y) { std::memcpy(pixels + static_cast<size_t>(y) * w + x, bits, kMarkPixels); });
}

Tables BuildTables(const Look& look) {
    Tables t{};
    // A warm slide under the lamp: red strong, blue weak, until the channel gains
    // (or a white balance) correct it.
    const double tint[3] = {0.80, 1.0, 1.20};
    for (int v = 0; v < 256; ++v) {
        double s = v / 255.0 * look.brightness - look.blackLevel / 255.0;
        s = 0.5 + (s - 0.5) * look.contrast;
        // Clamped before the power, since a negative base with a fractional exponent gives NaN.
        s = std::min(1.0, std::max(0.0, s));
        s = std::pow(s, 1.0 / look.gamma);
        for (int c = 0; c < 3; ++c) {
            double out = s;
            if (look.colour && !look.monochrome) out = s * tint[c] * look.channel[c];
            // Clamped again because tint and gain can push past 1. With default settings, input
            // 128 becomes blue 102, green 128 and red 154.
            t.channel[c][v] = static_cast<uint8_t>(std::min(1.0, std::max(0.0, out)) * 255.0 + 0.5);
        }
    }
    return t;
}

void DecodeImage(const RawHeader& header, const uint8_t* rawPixels, bool colour, const Tables& tables,
                 uint8_t* image) {
    // The header's size is used unchecked, so it should come from a successful ReadRawHeader. A
    // 640x480 colour image needs 32 + 921600 bytes.
    const int w = header.width, h = header.height, bpp = colour ? 3 : 1;
    WriteImageHeader(image, w, h, bpp, header.counter);
    uint8_t* pixels = image + kImageHeaderLength;
    const uint8_t* lb = tables.channel[0];
    const uint8_t* lg = tables.channel[1];
    const uint8_t* lr = tables.channel[2];
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = rawPixels + static_cast<size_t>(y) * w;
        uint8_t* out = pixels + static_cast<size_t>(h - 1 - y) * w * bpp;
        if (colour) {
            for (int x = 0; x < w; ++x, out += 3) {
                const uint8_t v = in[x];
                out[0] = lb[v];
                out[1] = lg[v];
                out[2] = lr[v];
            }
        } else {
            for (int x = 0; x < w; ++x) out[x] = lg[in[x]];
        }
    }
    // The marks pass through as pure black and white, whatever the settings do.
    ForEachMark(w, h, [&](int x, int y) {
        // Taken from the raw bytes, not the table output, where a strong setting could leave both
        // levels alike. This has to follow the row loop, which writes the same pixels.
        const uint8_t* in = rawPixels + static_cast<size_t>(y) * w + x;
        uint8_t* out = pixels + (static_cast<size_t>(h - 1 - y) * w + x) * bpp;
        for (int i = 0; i < kMarkPixels; ++i) {
            const uint8_t v = in[i] >= 128 ? 255 : 0;
            for (int c = 0; c < bpp; ++c) *out++ = v;
        }
    });
}

int ResizeDecoded(const uint8_t* src, uint8_t* dst, int width, int height) {
    // Both checks come before the first write, so dst is untouched when an error is returned.
    if (!src || !dst || !ValidSize(width, height)) return kBadArgument;
    if (std::memcmp(src, kImageMagic, 4) != 0) return kNotAFrame;
    const int sw = Get16(src + 4), sh = Get16(src + 6), bpp = src[9], offset = Get16(src + 12);
    if (!ValidSize(sw, sh) || (bpp != 1 && bpp != 3) || offset != kImageHeaderLength) return kNotAFrame;
    const uint8_t* in = src + offset;
    // Read before writing: src and dst may be the same buffer only if nothing moves.
    const int counter = ReadMark(in, bpp, sw, sh, 0, 0);
    std::vector<int> columns(width);
    // Nearest pixel, rounded down, as a byte offset: going from 640 to 320 wide in colour, x = 10
    // reads column 20, offset 60. Computed once and shared by all rows.
    for (int x = 0; x < width; ++x) columns[x] = static_cast<int>(static_cast<int64_t>(x) * sw / width) * bpp;
    WriteImageHeader(dst, width, height, bpp, Get32(src + 16));
    uint8_t* out = dst + kImageHeaderLength;
    for (int y = 0; y < height; ++y) {
        // Picture rows from the top; memory rows are bottom first in both.
        const int sy = static_cast<int>(static_cast<int64_t>(y) * sh / height);
        const uint8_t* row = in + static_cast<size_t>(sh - 1 - sy) * sw * bpp;
        uint8_t* o = out + static_cast<size_t>(height - 1 - y) * width * bpp;
        if (bpp == 3) {
            for (int x = 0; x < width; ++x, o += 3) std::memcpy(o, row + columns[x], 3);
        } else {
            for (int x = 0; x < width; ++x) o[x] = row[columns[x]];
        }
    }
    // Scaled marks no longer read; the frame they carried is drawn again at full size.
    if (counter >= 0) DrawMarks(out, bpp, width, height, static_cast<uint32_t>(counter));
    return 0;
}

int ReadMark(const uint8_t* pixels, int bytesPerPixel, int width, int height, int x, int y) {
    if (!pixels || width < 1 || height < 1 || x < 0 || y < 0 || y >= height || x + kMarkPixels > width) return -1;
    const uint8_t* p = pixels + (static_cast<size_t>(height - 1 - y) * width + x) * bytesPerPixel;
    bool bits[kMarkPixels];
    for (int i = 0; i < kMarkPixels; ++i) {
        bool allHigh = true, allLow = true;
        for (int c = 0; c < bytesPerPixel; ++c, ++p) {
            // A pixel counts only if all its bytes agree on high or low. One mid value such as 128
            // rejects the whole mark, so blended or scaled pixels are not taken for a counter.
            allHigh = allHigh && *p >= 192;
            allLow = allLow && *p <= 63;
        }
        if (!allHigh && !allLow) return -1;
        bits[i] = allHigh;
    }
    return simcommon::MarkCounter(bits);
}

} // namespace quillonsim

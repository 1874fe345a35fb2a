// Raw frames and decoded images of the simulated cameras: the sensor picture (a
// gradient, an orientation block, a moving bar, frame-counter marks), the decoder
// that turns it into the library's image layout, and the resize of that layout.
#ifndef QUILLON_SIM_PICTURE_H
#define QUILLON_SIM_PICTURE_H

#include <cstdint>
#include <vector>

#include "common/CounterMark.h"

namespace quillonsim {

constexpr int kRawHeaderLength = 16;
constexpr int kImageHeaderLength = 32; // DataHeadLen
constexpr int kMaxSide = 8192;

// Frame-counter marks, on the grid of common/CounterMark.h in picture rows (from the
// top), in raw frames one byte a pixel and in decoded images bytesPerPixel equal bytes.
using simcommon::kMarkPixels;

// Results besides 0 (done) and -1 (camera gone).
constexpr int kBadArgument = 2; // null pointer, short buffer, size out of range
constexpr int kRefused = 0;     // a setting the camera does not take
constexpr int kNotAFrame = 5;   // the buffer holds no frame of this camera
constexpr int kLacksFeature = -4;

struct RawHeader {
    uint32_t counter = 0;
    int width = 0;
    int height = 0;
    uint32_t token = 0; // which camera (and which description) made the frame
};

void WriteRawHeader(uint8_t* raw, const RawHeader& header);
bool ReadRawHeader(const uint8_t* raw, RawHeader& header);

// The sensor's picture without the moving parts, for one size and flip state: built
// once, copied into every raw frame.
struct RawStill {
    int width = 0;
    int height = 0;
    int flip = 0;
    std::vector<uint8_t> pixels; // one byte per pixel, top row first
};
RawStill BuildRawStill(int width, int height, int flip);
// Copies the still into `pixels` and draws the bar and the marks of frame `counter`.
void RenderRaw(const RawStill& still, uint32_t counter, uint8_t* pixels);

// How the decoder turns sensor values into output bytes.
struct Look {
    bool colour = true;      // false: one byte per pixel
    bool monochrome = false; // colour camera giving equal channels
    double brightness = 1.0; // exposure and gain, or the auto-exposure target
    int blackLevel = 0;
    double contrast = 1.0;
    double gamma = 1.0;
    double channel[3] = {1, 1, 1}; // blue, green, red
};

struct Tables {
    uint8_t channel[3][256]; // blue, green, red (grey uses channel[1])
};
Tables BuildTables(const Look& look);

// Writes the image header and the pixels (bottom row first, B, G, R) of a raw frame.
void DecodeImage(const RawHeader& header, const uint8_t* rawPixels, bool colour, const Tables& tables,
                 uint8_t* image);

// Scales a decoded image into dst (same layout, width x height); 0, or kNotAFrame when
// src is no decoded image.
int ResizeDecoded(const uint8_t* src, uint8_t* dst, int width, int height);

// The counter of the mark at picture (x, y) of pixels with `bytesPerPixel` bytes per
// pixel, rows bottom first; -1 when there is none.
int ReadMark(const uint8_t* pixels, int bytesPerPixel, int width, int height, int x, int y);

} // namespace quillonsim

#endif

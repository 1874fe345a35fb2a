/*
 * Describes a 24-bit frame by its size and tells whether two such frames stay countable.
 */
#include "filter/engine/FrameHeader.h"

#include <algorithm>
#include <cstdint>
#include <limits>

BITMAPINFOHEADER FrameHeader(int width, int height) {
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // The int64_t factor comes first so that each product is 64-bit; 640 x 480 gives 921600.
    header.biSizeImage = static_cast<uint32_t>(int64_t(24) * height * width / 8);
    return header;
}

bool FrameFitsAnInt(int width, int height) {
    // Negative sizes count as 0 and therefore fit.
    return int64_t(std::max(width, 0)) * std::max(height, 0) * 3 <= std::numeric_limits<int>::max() / 2;
}

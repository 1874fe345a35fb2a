#pragma once
// 24-bit BI_RGB bitmap files from bottom-up frame rows.
#include "camtool/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace camtool {

struct BmpImage {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t* rows = nullptr;   // bottom row first, as DirectShow delivers RGB24
    size_t stride = 0;               // bytes from one source row to the next, at least width * 3
};

// Empty when the image is inconsistent (no pixels, stride shorter than a row).
Bytes EncodeBmp(const BmpImage& image);
bool WriteBmp(const std::string& path, const BmpImage& image);

} // namespace camtool

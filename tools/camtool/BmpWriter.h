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

// The size of the file WriteBmp makes for a width x height image: both headers and the rows.
inline uint64_t BmpFileBytes(uint32_t width, uint32_t height) {
    return 14 + 40 + uint64_t(DibStride(width, 24)) * height;
}

// Empty when the image is inconsistent (no pixels, stride shorter than a row).
Bytes EncodeBmp(const BmpImage& image);
// On failure systemError, when given, holds the system's code for it (LastFileError), or 0
// when the image was the trouble.
bool WriteBmp(const std::string& path, const BmpImage& image, uint32_t* systemError = nullptr);

} // namespace camtool

// Any bytes as a decoded image (header: width, height, the grey flag and the pixels'
// offset; then whatever follows) converted into an RGB24 buffer of any capacity. The
// image is exactly as long as the input after its first three bytes, which give the
// capacity, so a read or write past either buffer is a finding.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "backend_quillon/CameraDevice.h"

namespace {

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "quillon_image: %s\n", what);
    std::abort();
}

uint64_t Word(const uint8_t* at) { return uint64_t(at[0]) | uint64_t(at[1]) << 8; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t head[3] = {};
    std::memcpy(head, data, size < 3 ? size : 3);
    const std::size_t capacity = std::size_t(head[0]) | std::size_t(head[1]) << 8 | std::size_t(head[2] & 0x3F) << 16;
    const std::size_t imageBytes = size > 3 ? size - 3 : 0;
    std::unique_ptr<uint8_t[]> image(new uint8_t[imageBytes ? imageBytes : 1]);
    if (imageBytes) std::memcpy(image.get(), data + 3, imageBytes);
    std::unique_ptr<uint8_t[]> output(new uint8_t[capacity ? capacity : 1]);

    const std::size_t written = ConvertToRgb24(image.get(), imageBytes, output.get(), capacity);

    // What the header says, read here on its own.
    bool fits = imageBytes >= 14;
    uint64_t pixels = 0, offset = 0;
    bool grey = false;
    if (fits) {
        pixels = Word(image.get() + 4) * Word(image.get() + 6);
        grey = image[9] == 1;
        offset = Word(image.get() + 12);
        fits = pixels > 0 && offset + pixels * (grey ? 1 : 3) <= imageBytes && pixels * 3 <= capacity;
    }
    Check(fits == (written != 0), fits ? "an image that fits was refused" : "an image that does not fit was converted");
    if (!written) return 0;
    Check(written == pixels * 3, "the output is not three bytes a pixel");
    const uint8_t* in = image.get() + offset;
    if (!grey) {
        Check(std::memcmp(output.get(), in, written) == 0, "colour pixels were changed");
    } else {
        for (std::size_t i = 0; i < pixels; ++i)
            Check(output[3 * i] == in[i] && output[3 * i + 1] == in[i] && output[3 * i + 2] == in[i],
                  "a grey pixel is not three equal bytes");
    }
    // No conversion into a null buffer or from a null image.
    Check(ConvertToRgb24(nullptr, imageBytes, output.get(), capacity) == 0, "converted a null image");
    Check(ConvertToRgb24(image.get(), imageBytes, nullptr, capacity) == 0, "converted into a null buffer");
    return 0;
}

// Any frame record as a library hands it back after a wait (header length, width,
// height), over a buffer of the size the camera's largest listed resolution and the
// library's header claim, judged and copied as the drawing thread copies it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "backend_praxo/FramePixels.h"

namespace {

// Larger claimed buffers are fuzzed at their size modulo this, so that the target
// really allocates what it passes as the buffer's size.
constexpr uint64_t kLargestBuffer = uint64_t(1) << 21;
constexpr std::size_t kFields = 20;

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "praxo_frame: %s\n", what);
    std::abort();
}

unsigned Word(const uint8_t* at) { return unsigned(at[0]) | unsigned(at[1]) << 8; }

PRAXO_FRAME Record(const uint8_t* at) {
    PRAXO_FRAME frame = {};
    frame.headerLength = static_cast<uint16_t>(Word(at));
    frame.width = static_cast<uint16_t>(Word(at + 2));
    frame.height = static_cast<uint16_t>(Word(at + 4));
    return frame;
}

uint64_t Bytes(const PRAXO_FRAME& frame) { return uint64_t(frame.width) * frame.height * 3; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t fields[kFields] = {};
    std::memcpy(fields, data, size < kFields ? size : kFields);
    PRAXO_FRAME frame = Record(fields + 6);
    const uint64_t largest = uint64_t(Word(fields + 12)) * Word(fields + 14) * 3;
    const std::size_t capacity = Word(fields + 16) | std::size_t(fields[18] & 0x3F) << 16;
    const bool nullBuffer = (fields[19] & 1) != 0;

    const uint64_t claimed = FramePixels::BufferBytes(largest);
    Check(claimed >= FramePixels::kHeaderRoom + largest, "the buffer holds less than the largest frame and its header");

    // The library's buffer, filled with the input's remaining bytes.
    const std::size_t bufferBytes = std::size_t(claimed <= kLargestBuffer ? claimed : claimed % kLargestBuffer);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bufferBytes ? bufferBytes : 1]);
    const uint8_t* pattern = size > kFields ? data + kFields : data;
    const std::size_t patternBytes = size > kFields ? size - kFields : size;
    std::memset(buffer.get(), 0xA5, bufferBytes);
    std::memcpy(buffer.get(), pattern, patternBytes < bufferBytes ? patternBytes : bufferBytes);
    frame.buffer = nullBuffer ? nullptr : buffer.get();

    const FramePixels pixels = FramePixels::Of(frame, bufferBytes);
    const uint64_t frameBytes = Bytes(frame);
    const bool fits = frame.buffer && frameBytes > 0 && frame.headerLength + frameBytes <= bufferBytes;
    Check(fits == (pixels.data != nullptr), fits ? "a frame that fits was dropped" : "a frame that does not fit was taken");
    if (!pixels.data) {
        Check(pixels.bytes == 0, "a dropped frame has bytes");
        return 0;
    }
    Check(pixels.data == buffer.get() + frame.headerLength && pixels.bytes == frameBytes, "the pixels are not where the record says");

    // As the drawing thread copies into an engine's buffer: cut to its capacity.
    std::unique_ptr<uint8_t[]> output(new uint8_t[capacity ? capacity : 1]);
    const std::size_t copied = pixels.bytes < capacity ? pixels.bytes : capacity;
    std::memcpy(output.get(), pixels.data, copied);
    Check(copied == 0 || output[copied - 1] == pixels.data[copied - 1], "the copy lost its last byte");
    return 0;
}

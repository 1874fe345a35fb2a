#include "backend_praxo/FramePixels.h"

#include <limits>

namespace {

// 64-bit: 65535 × 65535 × 3 does not fit a 32-bit size.
uint64_t FrameBytes(const PRAXO_FRAME& frame) { return uint64_t(frame.width) * frame.height * 3; }

}  // namespace

uint64_t FramePixels::BufferBytes(uint64_t largestFrameBytes) { return kHeaderRoom + largestFrameBytes; }

FramePixels FramePixels::Of(const PRAXO_FRAME& frame, uint64_t bufferBytes) {
    const uint64_t bytes = FrameBytes(frame);
    if (!frame.buffer || bytes == 0 || frame.headerLength > bufferBytes || bytes > bufferBytes - frame.headerLength)
        return FramePixels{};
    // No buffer of a 32-bit process holds more than its address space.
    if (frame.headerLength + bytes > std::numeric_limits<std::size_t>::max()) return FramePixels{};
    return FramePixels{frame.buffer + frame.headerLength, std::size_t(bytes)};
}

#include "common/CounterMark.h"

#include <climits>

namespace simcommon {
namespace {

// CRC-8 (polynomial 0x07) of the value's four bytes, high byte first.
uint8_t Crc8(uint32_t value) {
    uint8_t crc = 0;
    for (int i = 3; i >= 0; --i) {
        crc ^= static_cast<uint8_t>(value >> (8 * i));
        for (int b = 0; b < 8; ++b) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// One bit per pixel: sync 1 0, the counter (32 bits, high first), its CRC-8, sync 0 1.
// The syncs keep clipped white or black areas from reading as a mark.
bool MarkBit(uint32_t counter, int i) {
    if (i < 2) return i == 0;
    if (i < 34) return (counter >> (33 - i)) & 1u;
    if (i < 42) return (Crc8(counter) >> (41 - i)) & 1u;
    return i == 43;
}

} // namespace

void MarkLevels(uint32_t counter, uint8_t levels[kMarkPixels]) {
    for (int i = 0; i < kMarkPixels; ++i) levels[i] = MarkBit(counter, i) ? 255 : 0;
}

int MarkCounter(const bool bits[kMarkPixels]) {
    uint32_t counter = 0;
    for (int i = 2; i < 34; ++i) counter = (counter << 1) | (bits[i] ? 1u : 0u);
    for (int i = 0; i < kMarkPixels; ++i) {
        if (bits[i] != MarkBit(counter, i)) return -1;
    }
    return counter > static_cast<uint32_t>(INT_MAX) ? -1 : static_cast<int>(counter);
}

} // namespace simcommon

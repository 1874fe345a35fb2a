#pragma once
// Byte-exact little-endian output, so the file layout never depends on the host's struct packing.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace camtool {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutU32(Bytes& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

inline void PutU64(Bytes& out, uint64_t v) {
    PutU32(out, static_cast<uint32_t>(v));
    PutU32(out, static_cast<uint32_t>(v >> 32));
}

inline void PutI32(Bytes& out, int32_t v) { PutU32(out, static_cast<uint32_t>(v)); }

inline void PutFourCC(Bytes& out, const char (&code)[5]) {
    out.insert(out.end(), code, code + 4);
}

// Bytes in one row of an uncompressed DIB: rows start on 4-byte boundaries.
inline uint32_t DibStride(uint32_t width, uint32_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

} // namespace camtool

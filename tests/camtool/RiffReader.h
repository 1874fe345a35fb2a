#pragma once
// Just enough RIFF reading to check the writers' output field by field.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace camtool_test {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadAll(const std::string& path) {
    Bytes out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.insert(out.end(), buf, buf + n);
        std::fclose(f);
    }
    return out;
}

inline uint32_t U32(const Bytes& b, size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t(b.at(at + 3)) << 24;
}
inline uint64_t U64(const Bytes& b, size_t at) { return U32(b, at) | uint64_t(U32(b, at + 4)) << 32; }
inline uint16_t U16(const Bytes& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }
inline int32_t I32(const Bytes& b, size_t at) { return static_cast<int32_t>(U32(b, at)); }
inline std::string FourCC(const Bytes& b, size_t at) {
    return std::string(reinterpret_cast<const char*>(&b.at(at)), 4);
}

struct Chunk {
    std::string id;      // for LIST and RIFF, the list type follows at dataAt
    size_t at = 0;       // position of the chunk's id
    uint32_t size = 0;
    size_t dataAt() const { return at + 8; }
    size_t end() const { return dataAt() + size + (size & 1); }
};

// The chunks from begin to end; stops at the first one that runs past end.
inline std::vector<Chunk> Chunks(const Bytes& b, size_t begin, size_t end) {
    std::vector<Chunk> out;
    for (size_t at = begin; at + 8 <= end;) {
        Chunk c{FourCC(b, at), at, U32(b, at + 4)};
        if (c.dataAt() + c.size > end)
            break;
        out.push_back(c);
        at = c.end();
    }
    return out;
}

} // namespace camtool_test

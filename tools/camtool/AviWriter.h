#pragma once
// Uncompressed single-stream RIFF AVI (1.0 layout with an idx1 index), written as frames arrive.
#include "camtool/FileHandle.h"
#include "camtool/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace camtool {

struct AviFormat {
    uint32_t width = 0;
    uint32_t height = 0;           // frames are bottom-up DIB rows
    uint16_t bitCount = 24;
    uint32_t microSecPerFrame = 33333;
};

class AviWriter {
public:
    // AVI 1.0 readers choke past 1 GiB, so that is the default ceiling.
    static constexpr uint64_t kDefaultMaxFileSize = 1ull << 30;

    AviWriter() = default;
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;
    ~AviWriter();

    bool Open(const std::string& path, const AviFormat& format,
              uint64_t maxFileSize = kDefaultMaxFileSize);
    // False when the file is not open, the write fails, or the frame would pass the size ceiling.
    bool WriteFrame(const uint8_t* data, size_t size);
    // The rate is often only known once recording ends.
    void SetMicroSecPerFrame(uint32_t us) { m_Format.microSecPerFrame = us; }
    // Writes the index and the final sizes; false if any write failed.
    bool Close();

    uint32_t FrameCount() const { return static_cast<uint32_t>(m_Index.size()); }
    uint32_t FrameBytes() const;

private:
    struct IndexEntry {
        uint32_t offset;   // from the 'movi' fourcc, as players expect
        uint32_t size;
    };

    Bytes Headers() const;
    bool PutAt(long offset, const Bytes& bytes);

    FileHandle m_File;
    AviFormat m_Format;
    std::vector<IndexEntry> m_Index;
    uint64_t m_MaxFileSize = kDefaultMaxFileSize;
    uint64_t m_FileSize = 0;
    uint32_t m_LargestChunk = 0;
    bool m_Failed = false;
};

} // namespace camtool

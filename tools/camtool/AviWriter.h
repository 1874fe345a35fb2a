#pragma once
// Uncompressed single-stream RIFF AVI, written as frames arrive. A file that stays within one
// RIFF has the plain 1.0 layout with an idx1 index; a longer one continues in 'AVIX' RIFFs with
// two-level indexes (a super index in the stream header pointing at one 'ix00' per RIFF).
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

struct AviLimits {
    // AVI 1.0 readers choke past 1 GiB, so no RIFF grows beyond that by default.
    uint64_t riffBytes = 1ull << 30;
    // The super index is sized for this many RIFFs up front, since the header cannot grow later.
    // 1 keeps the file a plain AVI 1.0 one that refuses frames past riffBytes.
    uint32_t maxRiffs = 256;
    // The whole file, indexes included, once closed; 0 for no limit. A frame that would take
    // it past this is refused, so the file ends complete just below the limit.
    uint64_t fileBytes = 0;
};

class AviWriter {
public:
    AviWriter() = default;
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;
    ~AviWriter();

    bool Open(const std::string& path, const AviFormat& format, const AviLimits& limits = {});
    // False when the file is not open, the write fails, or no RIFF the limits allow has room.
    bool WriteFrame(const uint8_t* data, size_t size);
    // The frame size, when the file has to exist before the source is known; before any frame.
    void SetFrameSize(uint32_t width, uint32_t height) {
        if (!m_TotalFrames) {
            m_Format.width = width;
            m_Format.height = height;
        }
    }
    // The rate is often only known once recording ends.
    void SetMicroSecPerFrame(uint32_t us) { m_Format.microSecPerFrame = us; }
    // Writes the indexes and the final sizes; false if any write failed.
    bool Close();

    uint32_t FrameCount() const { return m_TotalFrames; }
    uint32_t FrameBytes() const;
    uint64_t BytesWritten() const { return m_FileSize; }
    // True once WriteFrame refused a frame for AviLimits::fileBytes.
    bool SizeLimitReached() const { return m_SizeLimitReached; }
    bool Failed() const { return m_Failed; }   // a file operation failed; the file is incomplete
    // The system's code for the first file operation that failed (LastFileError), 0 if none did
    // or the system gave none.
    uint32_t SystemError() const { return m_Error; }

private:
    struct IndexEntry {
        uint32_t offset;   // of the chunk, from its RIFF's 'movi' fourcc, as idx1 readers expect
        uint32_t size;
    };
    struct RiffEntry {     // one super index entry
        uint64_t indexAt;  // the RIFF's 'ix00' chunk
        uint32_t indexBytes;
        uint32_t frames;
    };
    struct Sizes {         // of the first RIFF, as its header states them
        uint32_t riff;
        uint32_t movi;
    };

    bool MayExtend() const { return m_Limits.maxRiffs > 1; }
    bool Fits(uint64_t riffUsed, size_t frames, bool first, uint32_t chunk) const;
    uint64_t ClosedBytesWith(bool newRiff, uint32_t chunk) const;
    bool Note(bool ok);
    bool StartNextRiff();
    bool FinishRiff();
    bool CloseSingleRiff();
    bool MoveDown(uint64_t from, uint64_t shift);
    Bytes Headers(bool extended, Sizes first) const;
    Bytes StreamIndex() const;
    Bytes SuperIndex() const;
    Bytes LegacyIndex() const;
    bool Append(const Bytes& bytes);
    bool PutAt(uint64_t offset, const Bytes& bytes);

    FileHandle m_File;
    AviFormat m_Format;
    AviLimits m_Limits;
    std::vector<IndexEntry> m_Index;   // the current RIFF's frames
    std::vector<RiffEntry> m_Riffs;    // the finished RIFFs
    uint64_t m_RiffAt = 0;
    uint64_t m_MoviFourccAt = 0;
    uint64_t m_FileSize = 0;
    Sizes m_FirstSizes{};
    uint32_t m_TotalFrames = 0;
    uint32_t m_FirstRiffFrames = 0;
    uint32_t m_LargestChunk = 0;
    bool m_Failed = false;
    bool m_SizeLimitReached = false;
    uint32_t m_Error = 0;
};

} // namespace camtool

#include "camtool/AviWriter.h"

#include "camtool/LittleEndian.h"

#include <algorithm>

namespace camtool {
namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyframe = 0x10;
constexpr uint32_t kAvihSize = 56;
constexpr uint32_t kStrhSize = 56;
constexpr uint32_t kStrfSize = 40;
constexpr uint32_t kDmlhSize = 248;          // the total frame count, the rest reserved
constexpr uint32_t kIndexHeaderSize = 24;    // what 'indx' and 'ix00' have before their entries
constexpr uint8_t kIndexOfIndexes = 0;
constexpr uint8_t kIndexOfChunks = 1;
constexpr uint32_t kRiffOpening = 12 + 12;   // 'RIFF' size 'AVIX' 'LIST' size 'movi'

uint32_t Padded(uint32_t size) { return size + (size & 1); }

uint32_t SuperIndexBytes(uint32_t riffs) { return 8 + kIndexHeaderSize + 16 * riffs; }
uint64_t StreamIndexBytes(uint64_t frames) { return 8 + kIndexHeaderSize + 8 * frames; }
uint64_t LegacyIndexBytes(uint64_t frames) { return 8 + 16 * frames; }

uint32_t StrlBytes(bool extended, uint32_t riffs) {
    return 4 + 8 + kStrhSize + 8 + kStrfSize + (extended ? SuperIndexBytes(riffs) : 0);
}
uint32_t HdrlBytes(bool extended, uint32_t riffs) {
    return 4 + 8 + kAvihSize + 8 + StrlBytes(extended, riffs) + (extended ? 12 + 8 + kDmlhSize : 0);
}
// RIFF header, hdrl list, then the 'LIST' size 'movi' opening of the movi list.
uint32_t HeaderBytes(bool extended, uint32_t riffs) { return 12 + 8 + HdrlBytes(extended, riffs) + 12; }

uint32_t Saturated(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX)); }

Bytes U32Bytes(uint32_t v) {
    Bytes b;
    PutU32(b, v);
    return b;
}

} // namespace

AviWriter::~AviWriter() {
    if (m_File)
        Close();
}

uint32_t AviWriter::FrameBytes() const {
    return DibStride(m_Format.width, m_Format.bitCount) * m_Format.height;
}

bool AviWriter::Open(const std::string& path, const AviFormat& format, const AviLimits& limits) {
    m_Error = 0;
    m_Failed = m_SizeLimitReached = false;
    m_File = OpenForUpdate(path);
    if (!m_File)
        return Note(false);
    m_Format = format;
    m_Limits = limits;
    // Sizes and offsets inside a RIFF are 32-bit.
    m_Limits.riffBytes = std::min<uint64_t>(m_Limits.riffBytes, UINT32_MAX);
    m_Limits.maxRiffs = std::max<uint32_t>(m_Limits.maxRiffs, 1);
    m_Index.clear();
    m_Riffs.clear();
    m_TotalFrames = m_FirstRiffFrames = m_LargestChunk = 0;
    m_FileSize = 0;
    m_RiffAt = 0;
    const uint32_t headerBytes = HeaderBytes(MayExtend(), m_Limits.maxRiffs);
    m_MoviFourccAt = headerBytes - 4;
    return Append(Headers(MayExtend(), {headerBytes - 8, 4}));
}

// Room is kept for the indexes that close the RIFF, so finishing it never overflows the limit.
bool AviWriter::Fits(uint64_t riffUsed, size_t frames, bool first, uint32_t chunk) const {
    const uint64_t tail = (MayExtend() ? StreamIndexBytes(frames + 1) : 0) +
                          (first ? LegacyIndexBytes(frames + 1) : 0);
    return riffUsed + 8 + Padded(chunk) + tail <= m_Limits.riffBytes;
}

// The closed file's size if the frame went in now: what is written, the frame, and the
// indexes still to come. A file closed within its first RIFF comes out smaller still.
uint64_t AviWriter::ClosedBytesWith(bool newRiff, uint32_t chunk) const {
    bool first = m_Riffs.empty();
    uint64_t frames = m_Index.size();
    uint64_t bytes = m_FileSize;
    if (newRiff) {
        bytes += StreamIndexBytes(frames) + (first ? LegacyIndexBytes(frames) : 0) + kRiffOpening;
        frames = 0;
        first = false;
    }
    return bytes + 8 + Padded(chunk) + (MayExtend() ? StreamIndexBytes(frames + 1) : 0) +
           (first ? LegacyIndexBytes(frames + 1) : 0);
}

bool AviWriter::WriteFrame(const uint8_t* data, size_t size) {
    if (!m_File || m_Failed || size > UINT32_MAX)
        return false;
    const uint32_t chunk = static_cast<uint32_t>(size);
    const bool newRiff = !Fits(m_FileSize - m_RiffAt, m_Index.size(), m_Riffs.empty(), chunk);
    if (newRiff) {
        const bool another = m_Riffs.size() + 1 < m_Limits.maxRiffs && !m_Index.empty();
        if (!another || !Fits(kRiffOpening, 0, false, chunk))
            return false;
    }
    if (m_Limits.fileBytes && ClosedBytesWith(newRiff, chunk) > m_Limits.fileBytes) {
        m_SizeLimitReached = true;
        return false;
    }
    if (newRiff && !StartNextRiff())
        return false;
    Bytes head;
    PutFourCC(head, "00db");
    PutU32(head, chunk);
    std::FILE* f = m_File.get();
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
              std::fwrite(data, 1, size, f) == size;
    if (ok && (chunk & 1))
        ok = std::fputc(0, f) != EOF;
    if (!Note(ok))
        return false;
    m_Index.push_back({static_cast<uint32_t>(m_FileSize - m_MoviFourccAt), chunk});
    m_FileSize += 8 + Padded(chunk);
    ++m_TotalFrames;
    m_LargestChunk = std::max(m_LargestChunk, chunk);
    return true;
}

bool AviWriter::StartNextRiff() {
    if (!FinishRiff())
        return false;
    m_RiffAt = m_FileSize;
    m_MoviFourccAt = m_RiffAt + kRiffOpening - 4;
    Bytes opening;
    PutFourCC(opening, "RIFF");
    PutU32(opening, kRiffOpening - 8);
    PutFourCC(opening, "AVIX");
    PutFourCC(opening, "LIST");
    PutU32(opening, 4);
    PutFourCC(opening, "movi");
    return Append(opening);
}

// Ends the current RIFF of a file that grows past one: its 'ix00' closes the movi list, the first RIFF
// also carries idx1 for the readers that know nothing else, and the sizes are patched in.
bool AviWriter::FinishRiff() {
    const bool first = m_Riffs.empty();
    const Bytes index = StreamIndex();
    m_Riffs.push_back({m_FileSize, static_cast<uint32_t>(index.size()), static_cast<uint32_t>(m_Index.size())});
    bool ok = Append(index);
    const uint32_t moviBytes = static_cast<uint32_t>(m_FileSize - m_MoviFourccAt);
    if (first) {
        m_FirstRiffFrames = static_cast<uint32_t>(m_Index.size());
        ok = ok && Append(LegacyIndex());
    }
    const Sizes sizes{static_cast<uint32_t>(m_FileSize - m_RiffAt - 8), moviBytes};
    if (first)
        m_FirstSizes = sizes;
    ok = ok && PutAt(m_RiffAt + 4, U32Bytes(sizes.riff)) && PutAt(m_MoviFourccAt - 4, U32Bytes(sizes.movi)) &&
         SeekTo(m_File.get(), m_FileSize);
    Note(ok);
    m_Index.clear();
    return ok;
}

bool AviWriter::Close() {
    if (!m_File)
        return false;
    bool ok = !m_Failed;
    if (!m_Riffs.empty())
        ok = ok && FinishRiff() && Note(PutAt(0, Headers(true, m_FirstSizes)));
    else
        ok = ok && CloseSingleRiff();
    ok = Note(std::fflush(m_File.get()) == 0) && ok;
    ok = Note(std::fclose(m_File.release()) == 0) && ok;
    return ok;
}

// A file that never left its first RIFF gets the 1.0 layout: the room kept for the multi-RIFF
// headers is taken out again, so short recordings look as they always did.
bool AviWriter::CloseSingleRiff() {
    m_FirstRiffFrames = m_TotalFrames;
    const uint64_t moviBytes = m_FileSize - m_MoviFourccAt;
    bool ok = Append(LegacyIndex());
    const uint32_t legacyHeader = HeaderBytes(false, 0);
    const uint64_t shift = HeaderBytes(MayExtend(), m_Limits.maxRiffs) - legacyHeader;
    if (ok && shift)
        ok = MoveDown(legacyHeader + shift, shift) && Truncate(m_File.get(), m_FileSize - shift);
    m_FileSize -= shift;
    const Sizes sizes{static_cast<uint32_t>(m_FileSize - 8), static_cast<uint32_t>(moviBytes)};
    return Note(ok && PutAt(0, Headers(false, sizes)));
}

// Everything from `from` to the end moves `shift` bytes towards the start, front to back.
bool AviWriter::MoveDown(uint64_t from, uint64_t shift) {
    std::FILE* f = m_File.get();
    std::vector<uint8_t> block(1u << 20);
    for (uint64_t at = from; at < m_FileSize;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), m_FileSize - at));
        if (!SeekTo(f, at) || std::fread(block.data(), 1, n, f) != n || !SeekTo(f, at - shift) ||
            std::fwrite(block.data(), 1, n, f) != n)
            return false;
        at += n;
    }
    return true;
}

bool AviWriter::Append(const Bytes& bytes) {
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), m_File.get()) == bytes.size();
    m_FileSize += bytes.size();
    return Note(ok);
}

// Keeps the first failure's system code: later calls on a broken file say less about why.
bool AviWriter::Note(bool ok) {
    if (!ok && !m_Failed) {
        m_Failed = true;
        m_Error = LastFileError();
    }
    return ok;
}

bool AviWriter::PutAt(uint64_t offset, const Bytes& bytes) {
    std::FILE* f = m_File.get();
    return SeekTo(f, offset) && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

Bytes AviWriter::LegacyIndex() const {
    Bytes index;
    PutFourCC(index, "idx1");
    PutU32(index, static_cast<uint32_t>(16 * m_Index.size()));
    for (const IndexEntry& e : m_Index) {
        PutFourCC(index, "00db");
        PutU32(index, kAviifKeyframe);
        PutU32(index, e.offset);
        PutU32(index, e.size);
    }
    return index;
}

// Entries point at the frame data itself, past the chunk header; a clear top bit marks a key frame.
Bytes AviWriter::StreamIndex() const {
    Bytes index;
    PutFourCC(index, "ix00");
    PutU32(index, static_cast<uint32_t>(StreamIndexBytes(m_Index.size()) - 8));
    PutU16(index, 2);                   // longs per entry
    index.push_back(0);                 // sub-type
    index.push_back(kIndexOfChunks);
    PutU32(index, static_cast<uint32_t>(m_Index.size()));
    PutFourCC(index, "00db");
    PutU64(index, m_MoviFourccAt);      // base offset
    PutU32(index, 0);
    for (const IndexEntry& e : m_Index) {
        PutU32(index, e.offset + 8);
        PutU32(index, e.size);
    }
    return index;
}

Bytes AviWriter::SuperIndex() const {
    Bytes index;
    PutFourCC(index, "indx");
    PutU32(index, SuperIndexBytes(m_Limits.maxRiffs) - 8);
    PutU16(index, 4);                   // longs per entry
    index.push_back(0);                 // sub-type
    index.push_back(kIndexOfIndexes);
    PutU32(index, static_cast<uint32_t>(m_Riffs.size()));
    PutFourCC(index, "00db");
    for (int i = 0; i < 3; ++i)
        PutU32(index, 0);
    for (uint32_t i = 0; i < m_Limits.maxRiffs; ++i) {
        const RiffEntry e = i < m_Riffs.size() ? m_Riffs[i] : RiffEntry{0, 0, 0};
        PutU64(index, e.indexAt);
        PutU32(index, e.indexBytes);
        PutU32(index, e.frames);        // duration in frames
    }
    return index;
}

Bytes AviWriter::Headers(bool extended, Sizes first) const {
    const uint32_t riffs = m_Limits.maxRiffs;
    const uint32_t us = m_Format.microSecPerFrame ? m_Format.microSecPerFrame : 1;
    const uint32_t suggested = m_LargestChunk ? m_LargestChunk : FrameBytes();
    const uint64_t bytesPerSec = uint64_t(suggested) * 1000000u / us;
    // Readers of 1.0 see the first RIFF alone, so its header counts only the frames idx1 lists.
    const uint32_t firstFrames = extended ? m_FirstRiffFrames : m_TotalFrames;

    Bytes h;
    PutFourCC(h, "RIFF");
    PutU32(h, first.riff);
    PutFourCC(h, "AVI ");

    PutFourCC(h, "LIST");
    PutU32(h, HdrlBytes(extended, riffs));
    PutFourCC(h, "hdrl");
    PutFourCC(h, "avih");
    PutU32(h, kAvihSize);
    PutU32(h, us);
    PutU32(h, Saturated(bytesPerSec));
    PutU32(h, 0);                       // padding granularity
    PutU32(h, kAvifHasIndex);
    PutU32(h, firstFrames);
    PutU32(h, 0);                       // initial frames
    PutU32(h, 1);                       // streams
    PutU32(h, suggested);
    PutU32(h, m_Format.width);
    PutU32(h, m_Format.height);
    for (int i = 0; i < 4; ++i)
        PutU32(h, 0);

    PutFourCC(h, "LIST");
    PutU32(h, StrlBytes(extended, riffs));
    PutFourCC(h, "strl");
    PutFourCC(h, "strh");
    PutU32(h, kStrhSize);
    PutFourCC(h, "vids");
    PutFourCC(h, "DIB ");
    PutU32(h, 0);                       // flags
    PutU16(h, 0);                       // priority
    PutU16(h, 0);                       // language
    PutU32(h, 0);                       // initial frames
    PutU32(h, us);                      // scale: rate / scale is frames per second
    PutU32(h, 1000000);                 // rate
    PutU32(h, 0);                       // start
    PutU32(h, m_TotalFrames);           // length
    PutU32(h, suggested);
    PutU32(h, 0xFFFFFFFFu);             // quality: default
    PutU32(h, 0);                       // sample size: varies, one frame per chunk
    PutU16(h, 0);                       // rcFrame left, top, right, bottom
    PutU16(h, 0);
    PutU16(h, static_cast<uint16_t>(m_Format.width));
    PutU16(h, static_cast<uint16_t>(m_Format.height));

    PutFourCC(h, "strf");
    PutU32(h, kStrfSize);
    PutU32(h, kStrfSize);               // biSize
    PutI32(h, static_cast<int32_t>(m_Format.width));
    PutI32(h, static_cast<int32_t>(m_Format.height));
    PutU16(h, 1);                       // planes
    PutU16(h, m_Format.bitCount);
    PutU32(h, 0);                       // BI_RGB
    PutU32(h, FrameBytes());
    PutI32(h, 0);
    PutI32(h, 0);
    PutU32(h, 0);
    PutU32(h, 0);

    if (extended) {
        const Bytes super = SuperIndex();
        h.insert(h.end(), super.begin(), super.end());
        PutFourCC(h, "LIST");
        PutU32(h, 4 + 8 + kDmlhSize);
        PutFourCC(h, "odml");
        PutFourCC(h, "dmlh");
        PutU32(h, kDmlhSize);
        PutU32(h, m_TotalFrames);
        h.resize(h.size() + kDmlhSize - 4, 0);
    }

    PutFourCC(h, "LIST");
    PutU32(h, first.movi);
    PutFourCC(h, "movi");
    return h;
}

} // namespace camtool

#include "camtool/AviWriter.h"

#include "camtool/LittleEndian.h"

namespace camtool {
namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyframe = 0x10;
constexpr uint32_t kAvihSize = 56;
constexpr uint32_t kStrhSize = 56;
constexpr uint32_t kStrfSize = 40;
constexpr uint32_t kStrlSize = 4 + 8 + kStrhSize + 8 + kStrfSize;
constexpr uint32_t kHdrlSize = 4 + 8 + kAvihSize + 8 + kStrlSize;
// RIFF header, hdrl list, then the 'LIST' size 'movi' opening of the movi list.
constexpr uint32_t kHeaderBytes = 12 + 8 + kHdrlSize + 12;
constexpr long kMoviFourccOffset = kHeaderBytes - 4;

uint32_t Padded(uint32_t size) { return size + (size & 1); }

} // namespace

AviWriter::~AviWriter() {
    if (m_File)
        Close();
}

uint32_t AviWriter::FrameBytes() const {
    return DibStride(m_Format.width, m_Format.bitCount) * m_Format.height;
}

bool AviWriter::Open(const std::string& path, const AviFormat& format, uint64_t maxFileSize) {
    m_File = OpenForWriting(path);
    if (!m_File)
        return false;
    m_Format = format;
    m_MaxFileSize = maxFileSize;
    m_Index.clear();
    m_LargestChunk = 0;
    m_Failed = false;
    const Bytes headers = Headers();
    m_FileSize = headers.size();
    m_Failed = std::fwrite(headers.data(), 1, headers.size(), m_File.get()) != headers.size();
    return !m_Failed;
}

bool AviWriter::WriteFrame(const uint8_t* data, size_t size) {
    if (!m_File || m_Failed || size > UINT32_MAX)
        return false;
    const uint32_t chunk = static_cast<uint32_t>(size);
    const uint64_t indexAfter = 8 + 16ull * (m_Index.size() + 1);
    if (m_FileSize + 8 + Padded(chunk) + indexAfter > m_MaxFileSize)
        return false;

    Bytes head;
    PutFourCC(head, "00db");
    PutU32(head, chunk);
    std::FILE* f = m_File.get();
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
              std::fwrite(data, 1, size, f) == size;
    if (ok && (chunk & 1))
        ok = std::fputc(0, f) != EOF;
    if (!ok) {
        m_Failed = true;
        return false;
    }
    m_Index.push_back({static_cast<uint32_t>(m_FileSize - kMoviFourccOffset), chunk});
    m_FileSize += 8 + Padded(chunk);
    if (chunk > m_LargestChunk)
        m_LargestChunk = chunk;
    return true;
}

bool AviWriter::Close() {
    if (!m_File)
        return false;
    Bytes index;
    PutFourCC(index, "idx1");
    PutU32(index, static_cast<uint32_t>(16 * m_Index.size()));
    for (const IndexEntry& e : m_Index) {
        PutFourCC(index, "00db");
        PutU32(index, kAviifKeyframe);
        PutU32(index, e.offset);
        PutU32(index, e.size);
    }
    bool ok = !m_Failed &&
              std::fwrite(index.data(), 1, index.size(), m_File.get()) == index.size();
    m_FileSize += index.size();
    ok = ok && PutAt(0, Headers());
    ok = std::fflush(m_File.get()) == 0 && ok;
    m_File.reset();
    return ok;
}

bool AviWriter::PutAt(long offset, const Bytes& bytes) {
    std::FILE* f = m_File.get();
    return std::fseek(f, offset, SEEK_SET) == 0 &&
           std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

Bytes AviWriter::Headers() const {
    const uint32_t frames = FrameCount();
    const uint32_t us = m_Format.microSecPerFrame ? m_Format.microSecPerFrame : 1;
    const uint32_t suggested = m_LargestChunk ? m_LargestChunk : FrameBytes();
    const uint64_t bytesPerSec = uint64_t(suggested) * 1000000u / us;
    uint32_t moviSize = 4;
    for (const IndexEntry& e : m_Index)
        moviSize += 8 + Padded(e.size);

    Bytes h;
    PutFourCC(h, "RIFF");
    PutU32(h, static_cast<uint32_t>(m_FileSize - 8));
    PutFourCC(h, "AVI ");

    PutFourCC(h, "LIST");
    PutU32(h, kHdrlSize);
    PutFourCC(h, "hdrl");
    PutFourCC(h, "avih");
    PutU32(h, kAvihSize);
    PutU32(h, us);
    PutU32(h, static_cast<uint32_t>(bytesPerSec > UINT32_MAX ? UINT32_MAX : bytesPerSec));
    PutU32(h, 0);                       // padding granularity
    PutU32(h, kAvifHasIndex);
    PutU32(h, frames);
    PutU32(h, 0);                       // initial frames
    PutU32(h, 1);                       // streams
    PutU32(h, suggested);
    PutU32(h, m_Format.width);
    PutU32(h, m_Format.height);
    for (int i = 0; i < 4; ++i)
        PutU32(h, 0);

    PutFourCC(h, "LIST");
    PutU32(h, kStrlSize);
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
    PutU32(h, frames);                  // length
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

    PutFourCC(h, "LIST");
    PutU32(h, moviSize);
    PutFourCC(h, "movi");
    return h;
}

} // namespace camtool

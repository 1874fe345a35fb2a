#include "filter/engine/CameraConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "filter/engine/DeliverableProfile.h"
#include "platform/Folders.h"

CameraConfig::~CameraConfig() = default;

namespace {

using Bytes = unsigned char[CameraConfig::kFileSize];

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The file order is not the declaration order; both the reader and the writer walk this.
template <typename Record, typename Visit>
void VisitInFileOrder(Record& c, Visit&& visit) {
    visit(c.m_Format.m_Resolution);
    visit(c.m_Format.m_Reserved4);
    visit(c.m_Format.m_Reserved5);
    visit(c.m_Format.m_Reserved2);
    visit(c.m_Format.m_Reserved3);
    visit(c.m_Format.m_Reserved1);
    visit(c.m_AutoExposure);
    visit(c.m_Target);
    visit(c.m_Gain);
    visit(c.m_Exposure);
    visit(c.m_BGain);
    visit(c.m_GGain);
    visit(c.m_RGain);
    visit(c.m_Contrast);
    visit(c.m_Saturation);
    visit(c.m_Reserved6);
    visit(c.m_Gamma);
    visit(c.m_BlackLevel);
    visit(c.m_Speed);
    visit(c.m_HFlip);
    visit(c.m_VFlip);
    visit(c.m_Mono);
    visit(c.m_Team);
    visit(c.m_Camera);
}

bool BuildFileName(const char* path, std::string& name) {
    if (path) {
        name = path;
    } else {
        name = platform::TempFolder();
        if (name.empty()) return false;
        name += CameraConfig::kFileName;
    }
    if (name.size() >= CameraConfig::kMaxName) return false;
    name = platform::LocalPath(name);
    return true;
}

// Replaces the leading (least significant) bytes of each field that the file covers.
void Decode(CameraConfig& c, const unsigned char* bytes, std::size_t length) {
    std::size_t offset = 0;
    VisitInFileOrder(c, [&](auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        using Unsigned = std::make_unsigned_t<Field>;
        constexpr std::size_t size = sizeof(Field);
        const std::size_t covered = length > offset ? std::min(size, length - offset) : 0;
        Unsigned value = static_cast<Unsigned>(field);
        for (std::size_t b = 0; b < covered; ++b) {
            const unsigned shift = 8 * static_cast<unsigned>(b);
            value = static_cast<Unsigned>(value & ~(Unsigned(0xFF) << shift));
            value = static_cast<Unsigned>(value | (Unsigned(bytes[offset + b]) << shift));
        }
        field = static_cast<Field>(value);
        offset += size;
    });
}

void Encode(const CameraConfig& c, unsigned char* bytes) {
    std::size_t offset = 0;
    VisitInFileOrder(c, [&](const auto& field) {
        using Field = std::remove_cv_t<std::remove_reference_t<decltype(field)>>;
        using Unsigned = std::make_unsigned_t<Field>;
        const Unsigned value = static_cast<Unsigned>(field);
        for (std::size_t b = 0; b < sizeof(Field); ++b)
            bytes[offset + b] = static_cast<unsigned char>(value >> (8 * b));
        offset += sizeof(Field);
    });
}

}  // namespace

int CameraConfig::LoadFile(const char* path) {
    TraceMethod("CameraConfig::LoadFile");
    std::string name;
    if (!BuildFileName(path, name)) return 0;
    File file(std::fopen(name.c_str(), "rb"));
    if (!file) return 0;
    Bytes bytes{};
    // fread comes back short only at the end of the file or on an error.
    const std::size_t length = std::fread(bytes, 1, kFileSize, file.get());
    // A read error (natively: a folder opens but cannot be read) is not a short file.
    if (std::ferror(file.get())) return 0;
    Decode(*this, bytes, length);
    return 1;
}

int CameraConfig::SaveFile(const char* path) {
    TraceMethod("CameraConfig::SaveFile");
    std::string name;
    if (!BuildFileName(path, name)) return 0;
    File file(std::fopen(name.c_str(), "wb"));
    if (!file) return 0;
    Bytes bytes;
    Encode(*this, bytes);
    const bool written = std::fwrite(bytes, 1, kFileSize, file.get()) == kFileSize;
    // The data may only fail to reach the disk when the stream is flushed.
    const bool closed = std::fclose(file.release()) == 0;
    return written && closed ? 1 : 0;
}

/*
 * Turns an image in memory into a whole bitmap file, built as one block of bytes before the disk
 * is touched. WriteBmp encodes first and opens the path second, so an image that EncodeBmp rejects
 * with an empty result leaves an existing file as it was.
 */
#include "camtool/BmpWriter.h"

#include "camtool/FileHandle.h"

namespace camtool {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

} // namespace

Bytes EncodeBmp(const BmpImage& image) {
    const size_t rowBytes = size_t(image.width) * 3;
    if (!image.rows || image.width == 0 || image.height == 0 || image.stride < rowBytes)
        return {};
    // DIB rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of pixels but a
    // 16-byte row, so the loop below adds one zero.
    const uint32_t stride = DibStride(image.width, 24);
    const uint32_t pixelBytes = stride * image.height;
    const uint32_t offset = kFileHeaderSize + kInfoHeaderSize;

    Bytes out;
    out.reserve(offset + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    PutU32(out, offset + pixelBytes);
    PutU32(out, 0);                     // reserved
    PutU32(out, offset);

    PutU32(out, kInfoHeaderSize);
    PutI32(out, static_cast<int32_t>(image.width));
    PutI32(out, static_cast<int32_t>(image.height));   // positive: bottom-up
    PutU16(out, 1);
    PutU16(out, 24);
    PutU32(out, 0);                     // BI_RGB
    PutU32(out, pixelBytes);
    PutI32(out, 0);
    PutI32(out, 0);
    PutU32(out, 0);
    PutU32(out, 0);

    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rows + y * image.stride;
        out.insert(out.end(), row, row + rowBytes);
        out.insert(out.end(), stride - rowBytes, 0);
    }
    return out;
}

bool WriteBmp(const std::string& path, const BmpImage& image, uint32_t* systemError) {
    uint32_t ignored = 0;
    uint32_t& error = systemError ? *systemError : ignored;
    error = 0;
    const Bytes bytes = EncodeBmp(image);
    if (bytes.empty())
        return false;
    FileHandle f = OpenForWriting(path);
    if (!f) {
        error = LastFileError();
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    if (!written)
        error = LastFileError();
    // Buffered data may reach the disk only now, so a full disk can first show as a failed close.
    // release() gives up ownership, so f does not close the stream again.
    const bool closed = std::fclose(f.release()) == 0;
    if (written && !closed)
        error = LastFileError();
    return written && closed;
}

} // namespace camtool

/*
 * Judges media types by copying the fields of a video header out of raw bytes once and comparing
 * those copies. ReadVideoHeader is the gate: the functions that need sizes, depth or interval go
 * through it and take an empty result as no match, no preference or zero capabilities. Nothing is
 * kept between calls, so the caller holds the partial-proposal count and supplies the camera's
 * resolutions through callbacks.
 */
#include "filter/formats/VideoTypeRules.h"

#include <cstring>
#include <limits>


namespace {

// Copies bytes instead of casting the pointer, since a format block need not be aligned for T.
// There is no bounds check here: the caller must have checked the block's size.
template <class T>
T ReadAt(const uint8_t* block, uint32_t offset) {
    T value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

// The product within 64 bits: frame sizes come from hosts and camera libraries alike.
int64_t SaturatedProduct(int64_t a, int64_t b) {
    int64_t product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    // An overflowing product has no zero factor, so equal signs mean it was too large and
    // different signs mean it was too small.
    return (a < 0) == (b < 0) ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace

const VideoTypeRules::Guid VideoTypeRules::kGuidNull = {};
const VideoTypeRules::Guid VideoTypeRules::kMediaTypeVideo = {0x76, 0x69, 0x64, 0x73, 0x00, 0x00, 0x10, 0x00,
                                                              0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
const VideoTypeRules::Guid VideoTypeRules::kMediaTypeInterleaved = {0x69, 0x61, 0x76, 0x73, 0x00, 0x00, 0x10, 0x00,
                                                                    0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
const VideoTypeRules::Guid VideoTypeRules::kSubtypeRgb24 = {0x7d, 0xeb, 0x36, 0xe4, 0x4f, 0x52, 0xce, 0x11,
                                                            0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70};
const VideoTypeRules::Guid VideoTypeRules::kFormatVideoInfo = {0x80, 0x9f, 0x58, 0x05, 0x56, 0xc3, 0xce, 0x11,
                                                               0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a};

std::optional<VideoTypeRules::VideoFields> VideoTypeRules::ReadVideoHeader(const TypeView& type) {
    // This one check covers the reads below: the furthest, sizeImage, ends at byte 48 + 20 + 4 =
    // 72 of the 88 required. The format type is not looked at, so callers that depend on it
    // compare it themselves.
    if (!type.format || type.formatSize < kVideoHeaderSize) return std::nullopt;
    const uint8_t* bitmap = type.format + kBitmapHeaderOffset;
    VideoFields fields;
    fields.avgTimePerFrame = ReadAt<int64_t>(type.format, kAvgTimePerFrameOffset);
    fields.width = ReadAt<int32_t>(bitmap, kWidthOffset);
    fields.height = ReadAt<int32_t>(bitmap, kHeightOffset);
    fields.bitCount = ReadAt<uint16_t>(bitmap, kBitCountOffset);
    fields.compression = ReadAt<uint32_t>(bitmap, kCompressionOffset);
    fields.sizeImage = ReadAt<uint32_t>(bitmap, kSizeImageOffset);
    return fields;
}

bool VideoTypeRules::IsPartial(const TypeView& type) {
    const bool video = type.major == kMediaTypeVideo || type.major == kMediaTypeInterleaved;
    return video && type.formatType == kGuidNull && type.formatSize == 0;
}

int VideoTypeRules::NextPartialCount(int count) {
    // Stopping at the top avoids signed overflow, and the count stays above AcceptsPartial's
    // threshold.
    return count < std::numeric_limits<int>::max() ? count + 1 : count;
}

int VideoTypeRules::ElementToCompare(int recordResolution, int count) {
    // With 3 elements, -1 gives 0, 2 gives 2 and 3 gives -1; an empty list gives -1 for every
    // record.
    const int k = recordResolution < 0 ? 0 : recordResolution;
    return k < count ? k : -1;
}

bool VideoTypeRules::SameFrames(const TypeView& offered, const TypeView& proposed) {
    if (offered.major != proposed.major || offered.subtype != proposed.subtype ||
        offered.formatType != proposed.formatType)
        return false;
    const std::optional<VideoFields> mine = ReadVideoHeader(offered);
    const std::optional<VideoFields> theirs = ReadVideoHeader(proposed);
    // Two types that both lack a header do not match. Frame interval and image size are left out,
    // so a proposal differing only in those still matches. Heights compare with their sign: 480
    // and -480 differ.
    return mine && theirs && mine->bitCount == theirs->bitCount && mine->height == theirs->height &&
           mine->width == theirs->width && mine->compression == theirs->compression;
}

int64_t VideoTypeRules::AskedInterval(const TypeView& request) {
    // Another format type may carry a block just as long, whose bytes at the interval's offset
    // mean something else.
    if (request.formatType != kFormatVideoInfo) return 0;
    const std::optional<VideoFields> header = ReadVideoHeader(request);
    return header ? header->avgTimePerFrame : 0;
}

bool VideoTypeRules::RefusesInterval(int64_t interval) {
    // Both ends are accepted: 200000 passes and 199999 is refused, as is any negative interval.
    return interval != 0 && (interval < kMinFrameInterval || interval > kMaxFrameInterval);
}

bool VideoTypeRules::DescribesRgb24(const TypeView& request) {
    if (request.major != kMediaTypeVideo || request.subtype != kSubtypeRgb24 || request.formatType != kFormatVideoInfo)
        return false;
    const std::optional<VideoFields> header = ReadVideoHeader(request);
    constexpr uint32_t kUncompressed = 0;  // BI_RGB
    return header && (header->bitCount == 24 || header->bitCount == 0) && header->compression == kUncompressed;
}

// Looks at the size alone; DeliverableResolution adds the check of format and depth. Duplicate
// sizes resolve to the lowest index.
int VideoTypeRules::FirstResolutionOfSize(const TypeView& request, int count, const SizeAt& width,
                                          const SizeAt& height) {
    const std::optional<VideoFields> header = ReadVideoHeader(request);
    if (!header) return -1;
    for (int i = 0; i < count; ++i)
        if (width(i) == header->width && height(i) == header->height) return i;
    return -1;
}

int VideoTypeRules::DeliverableResolution(const TypeView& request, int count, const SizeAt& width,
                                          const SizeAt& height) {
    return DescribesRgb24(request) ? FirstResolutionOfSize(request, count, width, height) : -1;
}

VideoTypeRules::StreamCaps VideoTypeRules::CapsFor(const TypeView& element) {
    StreamCaps caps;
    const std::optional<VideoFields> header = ReadVideoHeader(element);
    if (!header) return caps;
    caps.width = header->width;
    caps.height = header->height;
    // For 640 x 480 at 24 bits this is 7,372,800, giving rates of 1,474,560 and 368,640,000. At
    // 1920 x 1080 the upper rate would be 2,488,320,000 and is held at 2,147,483,647. The products
    // stay in 64 bits until that last step, so they cannot wrap first.
    const int64_t bits = SaturatedProduct(SaturatedProduct(header->bitCount, header->height), header->width);
    caps.minBitsPerSecond = Saturated32(bits / 5);
    // 24 bits at 50 frames a second passes 2^31 above about 1.79 megapixels.
    caps.maxBitsPerSecond = Saturated32(SaturatedProduct(bits, 50));
    return caps;
}

int32_t VideoTypeRules::Saturated32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int64_t VideoTypeRules::OfferedFrameInterval(int index) {
    // About 5 frames a second for the first resolution, 8 for the second and 10 for every other
    // index; all three lie within the accepted range.
    if (index == 0) return 1999998;
    if (index == 1) return 1250000;
    return 999999;
}

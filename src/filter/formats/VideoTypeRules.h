#pragma once
// What the output pin makes of the media types hosts hand it (a connection's proposal, a
// SetFormat request) and of the types it offers itself (the stream capabilities), over a
// plain view of a type so that the judgement builds, is tested and is fuzzed without
// Windows. The video header's fields are read at their fixed offsets, which are the same
// in 32-bit and 64-bit processes; a format block too short for a whole header has none.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class VideoTypeRules {
public:
    // A GUID's 16 bytes as it lies in memory.
    using Guid = std::array<uint8_t, 16>;
    static const Guid kGuidNull;
    static const Guid kMediaTypeVideo;
    static const Guid kMediaTypeInterleaved;
    static const Guid kSubtypeRgb24;
    static const Guid kFormatVideoInfo;

    // The video header (VIDEOINFOHEADER): two RECTs, two DWORDs, the frame interval, then
    // the bitmap header (BITMAPINFOHEADER), whose fields are given from its own start.
    static constexpr uint32_t kAvgTimePerFrameOffset = 40;
    static constexpr uint32_t kBitmapHeaderOffset = 48;
    static constexpr uint32_t kVideoHeaderSize = 88;
    static constexpr uint32_t kWidthOffset = 4;
    static constexpr uint32_t kHeightOffset = 8;
    static constexpr uint32_t kBitCountOffset = 14;
    static constexpr uint32_t kCompressionOffset = 16;
    static constexpr uint32_t kSizeImageOffset = 20;

    // The frame intervals the pin offers and accepts (100-ns units: 50 to 0.2 frames a second).
    static constexpr int64_t kMinFrameInterval = 200000;
    static constexpr int64_t kMaxFrameInterval = 50000000;

    // A media type as its owner gave it: `format` may be null whatever `formatSize` says.
    struct TypeView {
        Guid major{};
        Guid subtype{};
        Guid formatType{};
        const uint8_t* format = nullptr;
        uint32_t formatSize = 0;
    };

    // The header fields the pin judges by.
    struct VideoFields {
        int64_t avgTimePerFrame = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint16_t bitCount = 0;
        uint32_t compression = 0;
        uint32_t sizeImage = 0;
    };
    // Nothing when the block is missing or shorter than a header.
    static std::optional<VideoFields> ReadVideoHeader(const TypeView& type);

    // ---- a proposal (CheckMediaType) ----
    // A bare video or interleaved major type: no format type, an empty block.
    static bool IsPartial(const TypeView& type);
    // The partial-proposal count after one more; it stops growing at its top.
    static int NextPartialCount(int count);
    // Some hosts keep proposing a bare major type; the pin gives in after the third refusal.
    static bool AcceptsPartial(int count) { return count > 3; }
    // The list element a full proposal is compared with when the record names
    // `recordResolution`: a negative one means the first; -1 when the list has no such element.
    static int ElementToCompare(int recordResolution, int count);
    // The proposal describes the offered element's frames: same GUIDs, both with a header,
    // the same bit depth, size and compression.
    static bool SameFrames(const TypeView& offered, const TypeView& proposed);

    // ---- a request (SetFormat) ----
    // The frame interval a request asks for: a video-info header's, else 0 (no preference).
    static int64_t AskedInterval(const TypeView& request);
    // Outside the offered range; 0 is no preference and never refused.
    static bool RefusesInterval(int64_t interval);
    // Frames the pin delivers: RGB24 video in a whole video-info header, uncompressed, of
    // 24 bits or of any depth (0).
    static bool DescribesRgb24(const TypeView& request);
    // The first of `count` resolutions whose size is the request's, asking `width` and, for
    // a matching width only, `height`; -1 when none is or the request has no header.
    using SizeAt = std::function<int32_t(int)>;
    static int FirstResolutionOfSize(const TypeView& request, int count, const SizeAt& width, const SizeAt& height);
    // The resolution a request asks the pin to deliver: the first of its size, when it
    // describes frames the pin delivers; -1 otherwise (the camera is not asked then).
    static int DeliverableResolution(const TypeView& request, int count, const SizeAt& width, const SizeAt& height);

    // The frame interval offered with the camera's `index`-th resolution (100-ns units).
    static int64_t OfferedFrameInterval(int index);

    // ---- the stream capabilities (GetStreamCaps) ----
    static bool HasCapsAt(int index, int count) { return index >= 0 && index < count; }
    struct StreamCaps {
        int32_t width = 0;
        int32_t height = 0;
        int64_t minFrameInterval = kMinFrameInterval;
        int64_t maxFrameInterval = kMaxFrameInterval;
        int32_t minBitsPerSecond = 0;  // bits of a frame / 5, within 32 bits
        int32_t maxBitsPerSecond = 0;  // bits of a frame * 50, within 32 bits
    };
    // From the element's header; an element without one has all sizes and rates 0.
    static StreamCaps CapsFor(const TypeView& element);

    // Within 32 bits: the nearest end for a value beyond it.
    static int32_t Saturated32(int64_t value);
};

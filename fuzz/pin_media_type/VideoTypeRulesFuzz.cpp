// Any media type as a host would propose it or ask for it (GUIDs from the few that matter
// or any, any block size with a block of exactly that size or none, any header values),
// judged the way the output pin judges it against the types offered for a camera with a
// few resolutions, any of them absurd; and the stream capabilities of any index.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "filter/formats/VideoTypeRules.h"

namespace {

using Rules = VideoTypeRules;

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "pin_media_type: %s\n", what);
    std::abort();
}

const Rules::Guid kRgb24 = {0x7d, 0xeb, 0x36, 0xe4, 0x4f, 0x52, 0xce, 0x11,
                            0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70};
const Rules::Guid kAudio = {0x61, 0x75, 0x64, 0x73, 0x00, 0x00, 0x10, 0x00,
                            0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

Rules::Guid AnyGuid(FuzzedDataProvider& in) {
    static const Rules::Guid* const kKnown[] = {&Rules::kGuidNull, &Rules::kMediaTypeVideo,
                                                &Rules::kMediaTypeInterleaved, &Rules::kFormatVideoInfo,
                                                &kRgb24, &kAudio};
    const size_t pick = in.ConsumeIntegralInRange<size_t>(0, std::size(kKnown));
    if (pick < std::size(kKnown)) return *kKnown[pick];
    Rules::Guid guid{};
    const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(guid.size());
    std::copy(bytes.begin(), bytes.end(), guid.begin());
    return guid;
}

template <class T>
void Put(std::vector<uint8_t>& block, uint32_t offset, T value) {
    std::memcpy(block.data() + offset, &value, sizeof value);
}

// A header value a camera library or a host might give: the usual, the edges, or any.
int32_t AnySize(FuzzedDataProvider& in) {
    static const int32_t kSizes[] = {640, 480, 1920, 1080, 0, 65535, -480, std::numeric_limits<int32_t>::max(),
                                     std::numeric_limits<int32_t>::min()};
    const size_t pick = in.ConsumeIntegralInRange<size_t>(0, std::size(kSizes));
    return pick < std::size(kSizes) ? kSizes[pick] : in.ConsumeIntegral<int32_t>();
}

// The block of a type the pin offers: a whole video header, now and then a short one.
struct Offered {
    std::vector<uint8_t> block;
    Rules::TypeView view;
    int32_t width = 0, height = 0;
};

Offered MakeOffered(FuzzedDataProvider& in, int index) {
    Offered o;
    o.width = AnySize(in);
    o.height = AnySize(in);
    const bool whole = in.ConsumeIntegralInRange<int>(0, 7) != 0;
    o.block.assign(whole ? Rules::kVideoHeaderSize : in.ConsumeIntegralInRange<uint32_t>(0, 87), 0);
    if (whole) {
        const uint32_t bitmap = Rules::kBitmapHeaderOffset;
        Put<int64_t>(o.block, Rules::kAvgTimePerFrameOffset, index == 0 ? 1999998 : index == 1 ? 1250000 : 999999);
        Put<uint32_t>(o.block, bitmap, 40);
        Put<int32_t>(o.block, bitmap + Rules::kWidthOffset, o.width);
        Put<int32_t>(o.block, bitmap + Rules::kHeightOffset, o.height);
        Put<uint16_t>(o.block, bitmap + 12, 1);
        Put<uint16_t>(o.block, bitmap + Rules::kBitCountOffset,
                      in.ConsumeBool() ? uint16_t{24} : in.ConsumeIntegral<uint16_t>());
        Put<uint32_t>(o.block, bitmap + Rules::kSizeImageOffset,
                      static_cast<uint32_t>(o.width) * static_cast<uint32_t>(o.height) * 3u);
    }
    o.view.major = Rules::kMediaTypeVideo;
    o.view.subtype = kRgb24;
    o.view.formatType = Rules::kFormatVideoInfo;
    o.view.format = o.block.data();
    o.view.formatSize = static_cast<uint32_t>(o.block.size());
    return o;
}

// The exact figures, to hold the saturated ones against.
int32_t Clamped(__int128 value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void CheckCaps(const Rules::TypeView& element) {
    const Rules::StreamCaps caps = Rules::CapsFor(element);
    Check(caps.minFrameInterval == Rules::kMinFrameInterval && caps.maxFrameInterval == Rules::kMaxFrameInterval,
          "caps frame interval range changed");
    const std::optional<Rules::VideoFields> header = Rules::ReadVideoHeader(element);
    if (!header) {
        Check(caps.width == 0 && caps.height == 0 && caps.minBitsPerSecond == 0 && caps.maxBitsPerSecond == 0,
              "caps of an element without a header are not empty");
        return;
    }
    Check(caps.width == header->width && caps.height == header->height, "caps size is not the header's");
    const __int128 bits = static_cast<__int128>(header->bitCount) * header->height * header->width;
    Check(caps.minBitsPerSecond == Clamped(bits / 5), "minimum bit rate is not saturated frame bits / 5");
    Check(caps.maxBitsPerSecond == Clamped(bits * 50), "maximum bit rate is not saturated frame bits * 50");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);

    // The camera: one to four resolutions, as the pin's list holds them.
    std::vector<Offered> list;
    const int count = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < count; ++i) list.push_back(MakeOffered(in, i));

    // The proposal: its GUIDs, its block size, its block of exactly that size or none.
    Rules::TypeView proposal;
    proposal.major = AnyGuid(in);
    proposal.subtype = AnyGuid(in);
    proposal.formatType = AnyGuid(in);
    const uint32_t blockSize = in.ConsumeBool() ? Rules::kVideoHeaderSize : in.ConsumeIntegralInRange<uint32_t>(0, 1024);
    const bool missing = in.ConsumeIntegralInRange<int>(0, 15) == 0;
    const int copyOf = in.ConsumeIntegralInRange<int>(-1, count - 1);
    const int record = in.ConsumeIntegral<int>();
    const int partialCount = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(0, 5) : in.ConsumeIntegral<int>();
    const int capsIndex = in.ConsumeIntegral<int>();
    std::unique_ptr<uint8_t[]> block;
    if (!missing) {
        block = std::make_unique<uint8_t[]>(blockSize);
        // Now and then the offered element itself, so that the matching path is reached.
        if (copyOf >= 0) {
            const std::vector<uint8_t>& mine = list[static_cast<size_t>(copyOf)].block;
            std::copy_n(mine.begin(), std::min<size_t>(mine.size(), blockSize), block.get());
        }
        const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
        const size_t written = std::min<size_t>(rest.size(), blockSize);
        if (copyOf < 0) std::copy_n(rest.begin(), written, block.get());
    }
    proposal.format = block.get();
    proposal.formatSize = blockSize;

    // The header is there exactly when a whole one fits.
    const std::optional<Rules::VideoFields> header = Rules::ReadVideoHeader(proposal);
    Check(header.has_value() == (!missing && blockSize >= Rules::kVideoHeaderSize), "header read from a short block");
    if (header) {
        int32_t width = 0;
        std::memcpy(&width, block.get() + Rules::kBitmapHeaderOffset + Rules::kWidthOffset, sizeof width);
        Check(header->width == width, "width read from the wrong place");
    }

    // CheckMediaType.
    if (Rules::IsPartial(proposal)) {
        Check(blockSize == 0 && proposal.formatType == Rules::kGuidNull, "a type with a block taken as partial");
        const int next = Rules::NextPartialCount(partialCount);
        Check(next >= partialCount, "the partial count went backwards");
        Rules::AcceptsPartial(next);
    }
    const int k = Rules::ElementToCompare(record, count);
    Check(k == -1 || (k >= 0 && k < count), "compared with an element outside the list");
    if (k >= 0 && Rules::SameFrames(list[static_cast<size_t>(k)].view, proposal))
        Check(header && header->width == list[static_cast<size_t>(k)].width &&
                  header->height == list[static_cast<size_t>(k)].height,
              "a proposal of another size matched");

    // SetFormat.
    const int64_t asked = Rules::AskedInterval(proposal);
    Check(asked == 0 || (header && proposal.formatType == Rules::kFormatVideoInfo), "an interval from nowhere");
    const bool refused = Rules::RefusesInterval(asked);
    Check(refused == (asked != 0 && (asked < Rules::kMinFrameInterval || asked > Rules::kMaxFrameInterval)),
          "an interval judged against the wrong range");
    if (!refused) {
        auto width = [&](int i) {
            Check(i >= 0 && i < count, "a resolution outside the camera's asked for");
            return list[static_cast<size_t>(i)].width;
        };
        auto height = [&](int i) {
            Check(i >= 0 && i < count, "a resolution outside the camera's asked for");
            return list[static_cast<size_t>(i)].height;
        };
        const int matched = Rules::DeliverableResolution(proposal, count, width, height);
        Check(matched >= -1 && matched < count, "a resolution outside the camera's chosen");
        if (matched >= 0)
            Check(header && list[static_cast<size_t>(matched)].width == header->width &&
                      list[static_cast<size_t>(matched)].height == header->height &&
                      (header->bitCount == 24 || header->bitCount == 0) && header->compression == 0 &&
                      proposal.subtype == Rules::kSubtypeRgb24 && proposal.formatType == Rules::kFormatVideoInfo,
                  "a request the pin cannot deliver taken");
    }

    // GetStreamCaps, for the element the index names when it names one.
    const bool listed = Rules::HasCapsAt(capsIndex, count);
    Check(listed == (capsIndex >= 0 && capsIndex < count), "caps of an index outside the list");
    if (listed) CheckCaps(list[static_cast<size_t>(capsIndex)].view);
    // The proposal as if it were offered: any block, any header values.
    CheckCaps(proposal);
    return 0;
}

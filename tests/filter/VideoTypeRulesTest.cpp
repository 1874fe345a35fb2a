// What the output pin makes of proposed, requested and offered media types, over plain
// byte blocks laid out as the video header is.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "filter/formats/VideoTypeRules.h"

namespace {

using Rules = VideoTypeRules;

const Rules::Guid kRgb24 = {0x7d, 0xeb, 0x36, 0xe4, 0x4f, 0x52, 0xce, 0x11,
                            0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70};
// Differs from kRgb24 in the first byte only, so a comparison has to take that byte in to tell the
// two apart.
const Rules::Guid kRgb32 = {0x7e, 0xeb, 0x36, 0xe4, 0x4f, 0x52, 0xce, 0x11,
                            0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70};
const Rules::Guid kAudio = {0x61, 0x75, 0x64, 0x73, 0x00, 0x00, 0x10, 0x00,
                            0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
const Rules::Guid kVideoInfo2 = {0xa0, 0x76, 0x2a, 0xf7, 0x0a, 0xeb, 0xd0, 0x11,
                                 0xac, 0xe4, 0x00, 0x00, 0xc0, 0xcc, 0x16, 0xba};

// An RGB24 video type with its own block, as the pin offers one or a host proposes one.
struct Type {
    // Owns the bytes that view.format points to. Whatever replaces or resizes the block must call
    // Refresh afterwards, or the view keeps an old pointer and size.
    std::vector<uint8_t> block;
    Rules::TypeView view;

    // The default of 88 bytes is the smallest block that ReadVideoHeader accepts.
    Type(int32_t width, int32_t height, uint16_t bits = 24, int64_t interval = 1999998, uint32_t size = 88) {
        block.assign(size, 0);
        Put<int64_t>(Rules::kAvgTimePerFrameOffset, interval);
        const uint32_t bitmap = Rules::kBitmapHeaderOffset;
        Put<uint32_t>(bitmap, 40);
        Put<int32_t>(bitmap + Rules::kWidthOffset, width);
        Put<int32_t>(bitmap + Rules::kHeightOffset, height);
        Put<uint16_t>(bitmap + 12, 1);
        Put<uint16_t>(bitmap + Rules::kBitCountOffset, bits);
        // Unsigned arithmetic lets the huge and negative sizes used below wrap around, where
        // signed int would overflow with undefined behaviour. The factor stays 3 whatever bits
        // says.
        Put<uint32_t>(bitmap + Rules::kSizeImageOffset, static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3u);
        view.major = Rules::kMediaTypeVideo;
        view.subtype = kRgb24;
        view.formatType = Rules::kFormatVideoInfo;
        Refresh();
    }
    // A plain member copy would leave the new view pointing into the other object's block, so the
    // view is pointed at the new block here.
    Type(const Type& other) : block(other.block), view(other.view) { Refresh(); }
    // The default assignment would copy the other object's pointer in the same way. It is deleted
    // because the tests need only copies.
    Type& operator=(const Type&) = delete;

    // Writes `value` where it fits of a block that may be shorter than a header.
    template <class T>
    void Put(uint32_t offset, T value) {
        // A value that does not fit whole is silently left out. memcpy is used because the offset
        // need not be aligned for T.
        if (offset + sizeof value <= block.size()) std::memcpy(block.data() + offset, &value, sizeof value);
    }
    void Resize(size_t size) {
        // Shrinking cuts the header's tail off; growing, as to 112 bytes, adds zeros after it.
        block.resize(size);
        Refresh();
    }
    void Refresh() {
        // An empty vector's data() may or may not be null, so null is set outright to make the
        // view of an empty block the same everywhere.
        view.format = block.empty() ? nullptr : block.data();
        view.formatSize = static_cast<uint32_t>(block.size());
    }
};

// A type without a format block: only the major and format types are set, the rest keeps the
// view's defaults.
Rules::TypeView Bare(const Rules::Guid& major, const Rules::Guid& formatType = Rules::kGuidNull) {
    Rules::TypeView view;
    view.major = major;
    view.formatType = formatType;
    return view;
}

TEST(VideoTypeRulesTest, ReadsTheHeaderOnlyFromAWholeBlock) {
    Type full(1360, 1024, 24, 1250000);
    // The constructor leaves the compression at 0, so a non-zero value is needed to show that the
    // field is really read.
    full.Put<uint32_t>(Rules::kBitmapHeaderOffset + Rules::kCompressionOffset, 3);
    const std::optional<Rules::VideoFields> fields = Rules::ReadVideoHeader(full.view);
    // Must end the test on failure, since the lines below dereference the optional.
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->avgTimePerFrame, 1250000);
    EXPECT_EQ(fields->width, 1360);
    EXPECT_EQ(fields->height, 1024);
    EXPECT_EQ(fields->bitCount, 24);
    EXPECT_EQ(fields->compression, 3u);
    EXPECT_EQ(fields->sizeImage, 1360u * 1024 * 3);

    struct Case {
        const char* name;
        size_t size;       // of the block
        bool dropPointer;  // the size stays, the block goes
        bool want;
    };
    const Case kCases[] = {
        {"exactly a header", 88, false, true},
        {"longer, as a second header version is", 112, false, true},
        {"one byte short", 87, false, false},
        {"up to the frame interval only", 48, false, false},
        {"empty", 0, false, false},
        {"a size without a block", 88, true, false},
    };
    for (const Case& c : kCases) {
        Type type(640, 480);
        // Resize has to come before the pointer is dropped, because it calls Refresh, which would
        // set the pointer again.
        type.Resize(c.size);
        if (c.dropPointer) type.view.format = nullptr;
        EXPECT_EQ(Rules::ReadVideoHeader(type.view).has_value(), c.want) << c.name;
    }
}

TEST(VideoTypeRulesTest, APartialProposalIsABareVideoMajorType) {
    // Without a format type but still with its block. It shows that a null format type alone does
    // not make a proposal partial.
    Type withBlock(640, 480);
    withBlock.view.formatType = Rules::kGuidNull;
    struct Case {
        const char* name;
        Rules::TypeView type;
        bool want;
    };
    const Case kCases[] = {
        {"video", Bare(Rules::kMediaTypeVideo), true},
        {"interleaved", Bare(Rules::kMediaTypeInterleaved), true},
        {"audio", Bare(kAudio), false},
        {"video with a format type", Bare(Rules::kMediaTypeVideo, Rules::kFormatVideoInfo), false},
        {"no format type but a block", withBlock.view, false},
    };
    for (const Case& c : kCases) EXPECT_EQ(Rules::IsPartial(c.type), c.want) << c.name;

    // The fourth proposal in a row is the first accepted; the count never wraps.
    int count = 0;
    // The answers are gathered into one string, so a failure shows the whole run. Each proposal is
    // counted before it is judged, so the count already includes it.
    std::string accepted;
    for (int i = 0; i < 5; ++i) {
        count = Rules::NextPartialCount(count);
        accepted += Rules::AcceptsPartial(count) ? 'y' : 'n';
    }
    EXPECT_EQ(accepted, "nnnyy");
    // The count stays put at INT_MAX. Wrapping round to a negative number would make a patient
    // host start over and be refused again.
    EXPECT_EQ(Rules::NextPartialCount(INT_MAX), INT_MAX);
    EXPECT_TRUE(Rules::AcceptsPartial(Rules::NextPartialCount(INT_MAX)));
}

TEST(VideoTypeRulesTest, AProposalMatchesOnlyTheRecordsElementWithTheSameFrames) {
    struct Place {
        int record, count, want;
    };
    // A negative record falls back to element 0, as -4 of 3 does. A record at or past the count
    // gives -1, no element to compare, and so does record 0 of an empty list.
    const Place kPlaces[] = {{1, 3, 1}, {-4, 3, 0}, {0, 3, 0}, {3, 3, -1}, {0, 0, -1}, {INT_MIN, 1, 0}, {INT_MAX, 10, -1}};
    for (const Place& p : kPlaces)
        EXPECT_EQ(Rules::ElementToCompare(p.record, p.count), p.want) << p.record << " of " << p.count;

    const Type offered(1920, 1080);
    Type otherSubtype(1920, 1080);
    otherSubtype.view.subtype = kRgb32;
    Type otherFormat(1920, 1080);
    otherFormat.view.formatType = kVideoInfo2;
    Type otherCompression(1920, 1080);
    otherCompression.Put<uint32_t>(Rules::kBitmapHeaderOffset + Rules::kCompressionOffset, 3);
    Type shortBlock(1920, 1080);
    shortBlock.Resize(87);
    // Changes two fields that say nothing about the shape of a frame, the interval and the image
    // size, and must still match.
    Type otherImageSize(1920, 1080, 24, 333333);
    otherImageSize.Put<uint32_t>(Rules::kBitmapHeaderOffset + Rules::kSizeImageOffset, 1);
    Type shortOffered(1920, 1080);
    shortOffered.Resize(40);
    struct Case {
        const char* name;
        // References, so that a Type can be written straight into the table. Brace initialisation
        // of the aggregate keeps such a temporary alive as long as the table; giving Case a
        // constructor would end that and leave the references dangling.
        const Type& offered;
        const Type& proposed;
        bool want;
    };
    // The sign of the height counts, so 1080 and -1080 do not match. The last case compares a
    // short block with itself: without a header to read there is no match, even for equal bytes.
    const Case kCases[] = {
        {"the same", offered, Type(1920, 1080), true},
        {"another interval and image size", offered, otherImageSize, true},
        {"another width", offered, Type(1921, 1080), false},
        {"another height", offered, Type(1920, -1080), false},
        {"another bit depth", offered, Type(1920, 1080, 32), false},
        {"another subtype", offered, otherSubtype, false},
        {"another format type", offered, otherFormat, false},
        {"another compression", offered, otherCompression, false},
        {"a block too short for a header", offered, shortBlock, false},
        {"an offered element without a header", shortOffered, shortOffered, false},
    };
    for (const Case& c : kCases) EXPECT_EQ(Rules::SameFrames(c.offered.view, c.proposed.view), c.want) << c.name;
}

TEST(VideoTypeRulesTest, ARequestsIntervalIsJudgedAgainstTheOfferedRange) {
    // An interval of 100 is far below the range. If the header were read in spite of the other
    // format type, the answer would be 100 and refused; the expected 0 shows that it is not read.
    Type videoInfo2(640, 480, 24, 100);
    videoInfo2.view.formatType = kVideoInfo2;
    Type shortBlock(640, 480, 24, 100);
    shortBlock.Resize(60);  // holds the interval, not the whole header
    struct Case {
        const char* name;
        const Type& request;
        int64_t wantAsked;
        bool wantRefused;
    };
    // Both edges, 200000 and 50000000, belong to the range. Zero means no preference and is not
    // refused, though it lies below the lower edge.
    const Case kCases[] = {
        {"no preference", Type(640, 480, 24, 0), 0, false},
        {"the lower edge", Type(640, 480, 24, 200000), 200000, false},
        {"the upper edge", Type(640, 480, 24, 50000000), 50000000, false},
        {"just below", Type(640, 480, 24, 199999), 199999, true},
        {"just above", Type(640, 480, 24, 50000001), 50000001, true},
        {"negative", Type(640, 480, 24, -1), -1, true},
        {"the most negative", Type(640, 480, 24, INT64_MIN), INT64_MIN, true},
        {"the largest", Type(640, 480, 24, INT64_MAX), INT64_MAX, true},
        {"another header version: no preference", videoInfo2, 0, false},
        {"a block too short: no preference", shortBlock, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Reading and judging are separate steps: an interval outside the range is returned as it
        // stands, such as -1 or INT64_MAX, and only the second call refuses it.
        const int64_t asked = Rules::AskedInterval(c.request.view);
        EXPECT_EQ(asked, c.wantAsked);
        EXPECT_EQ(Rules::RefusesInterval(asked), c.wantRefused);
    }
}

TEST(VideoTypeRulesTest, ARequestChoosesTheFirstResolutionOfItsSize) {
    // The size 640x480 stands at 0 and again at 2, so that taking the first match can be told from
    // taking the last.
    const std::vector<std::pair<int32_t, int32_t>> sizes = {{640, 480}, {1360, 1024}, {640, 480}, {640, 0}};
    std::string asked;
    // Logs each question before answering it. at() throws for an index outside the list, so a
    // search that runs too far fails the test instead of reading past the end.
    auto width = [&](int i) {
        asked += "w" + std::to_string(i);
        return sizes.at(static_cast<size_t>(i)).first;
    };
    auto height = [&](int i) {
        asked += "h" + std::to_string(i);
        return sizes.at(static_cast<size_t>(i)).second;
    };
    Type shortBlock(640, 480);
    shortBlock.Resize(80);
    struct Case {
        const char* name;
        const Type& request;
        int want;
        const char* wantAsked;  // the camera's answers it needed, in order
    };
    // The height is asked only where the width fits, and the search ends at the first match. For
    // 640x0, index 0 fits in width but not in height, index 1 fails on width alone, index 2 is
    // like 0, and index 3 matches: w0h0w1w2h2w3h3.
    const Case kCases[] = {
        {"the first of two of that size", Type(640, 480), 0, "w0h0"},
        {"the second", Type(1360, 1024), 1, "w0w1h1"},
        {"a zero height", Type(640, 0), 3, "w0h0w1w2h2w3h3"},
        {"none of that size", Type(100, 100), -1, "w0w1w2w3"},
        {"no header: the camera is not asked", shortBlock, -1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both callbacks write to the one log, so it has to be emptied before each case.
        asked.clear();
        EXPECT_EQ(Rules::FirstResolutionOfSize(c.request.view, static_cast<int>(sizes.size()), width, height), c.want);
        EXPECT_EQ(asked, c.wantAsked);
    }

}

// SetFormat takes only what the pin delivers: anything else is refused before the camera
// is asked about its sizes.
TEST(VideoTypeRulesTest, ARequestIsTakenOnlyForFramesThePinDelivers) {
    const std::vector<std::pair<int32_t, int32_t>> sizes = {{1360, 1024}, {640, 480}};
    // Counts the width questions only. That is enough, because a resolution's width is asked
    // before its height.
    int asked = 0;
    auto width = [&](int i) {
        ++asked;
        return sizes.at(static_cast<size_t>(i)).first;
    };
    auto height = [&](int i) { return sizes.at(static_cast<size_t>(i)).second; };
    Type audio(640, 480);
    audio.view.major = kAudio;
    Type rgb32(640, 480);
    rgb32.view.subtype = kRgb32;
    Type videoInfo2(640, 480);
    videoInfo2.view.formatType = kVideoInfo2;
    Type compressed(640, 480);
    compressed.Put<uint32_t>(Rules::kBitmapHeaderOffset + Rules::kCompressionOffset, 3);
    Type shortBlock(640, 480);
    shortBlock.Resize(87);
    struct Case {
        const char* name;
        const Type& request;
        int want;
    };
    // A depth of 0 is accepted as 24 bits, but 8 and 32 are refused. The size must match exactly:
    // 639x479 finds nothing, and -480 does not stand for 480.
    const Case kCases[] = {
        {"a listed size", Type(640, 480), 1},
        {"any depth (0) stands for 24 bits", Type(640, 480, 0), 1},
        {"the first listed size", Type(1360, 1024), 0},
        {"one pixel smaller", Type(639, 479), -1},
        {"a size no camera has", Type(10000000, 10000000), -1},
        {"top-down rows", Type(640, -480), -1},
        {"32 bits", Type(640, 480, 32), -1},
        {"8 bits", Type(640, 480, 8), -1},
        {"another major type", audio, -1},
        {"another subtype", rgb32, -1},
        {"another format type", videoInfo2, -1},
        {"a compression", compressed, -1},
        {"a block too short for a header", shortBlock, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        asked = 0;
        EXPECT_EQ(Rules::DeliverableResolution(c.request.view, static_cast<int>(sizes.size()), width, height), c.want);
        // A request that does not describe the pin's RGB24 frames must be turned down before any
        // question to the camera. One that does may go on to the search, so its questions are not
        // limited here.
        if (!Rules::DescribesRgb24(c.request.view)) {
            EXPECT_EQ(asked, 0);
        }
    }
    // With a count of 1 only index 0 is searched, so 640x480 at index 1 is not found.
    EXPECT_EQ(Rules::DeliverableResolution(Type(640, 480).view, 1, width, height), -1);  // not among the first
}

TEST(VideoTypeRulesTest, StreamCapsSaturateTheBitRatesOfAnySize) {
    struct Case {
        const char* name;
        int32_t width, height;
        uint16_t bits;
        int32_t wantMin, wantMax;
    };
    // The rates are width * height * bits, divided by 5 for the longest interval (5 seconds a
    // frame) and times 50 for the shortest. For 640x480 at 24 bits that is 7372800, giving 1474560
    // and 368640000. At 2592x1944 the maximum would be about 6.05e9 and stops at INT_MAX. A
    // negative product stops at INT_MIN, while two negative sizes give a positive one. The largest
    // sizes at depth 65535 pass even 64 bits, so the product itself must not overflow on the way.
    const Case kCases[] = {
        {"1360 x 1024", 1360, 1024, 24, 24 * 1024 * 1360 / 5, 24 * 1024 * 1360 * 50},
        {"640 x 480", 640, 480, 24, 1474560, 368640000},
        {"2592 x 1944: the maximum saturates", 2592, 1944, 24, 24 * 1944 * 2592 / 5, INT_MAX},
        {"no width", 0, 1080, 24, 0, 0},
        {"65535 x 65535", 65535, 65535, 24, INT_MAX, INT_MAX},
        {"the largest sizes and depth", INT_MAX, INT_MAX, 65535, INT_MAX, INT_MAX},
        {"the largest sizes at 24 bits", INT_MAX, INT_MAX, 24, INT_MAX, INT_MAX},
        {"a negative width", -640, 480, 24, -1474560, -368640000},
        {"a negative width too large", -65535, 65535, 24, INT_MIN, INT_MIN},
        {"the most negative width", INT_MIN, INT_MAX, 65535, INT_MIN, INT_MIN},
        {"both sizes most negative", INT_MIN, INT_MIN, 24, INT_MAX, INT_MAX},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Rules::StreamCaps caps = Rules::CapsFor(Type(c.width, c.height, c.bits).view);
        // Width and height are passed on unchanged, sign included; only the bit rates are limited.
        EXPECT_EQ(caps.width, c.width);
        EXPECT_EQ(caps.height, c.height);
        EXPECT_EQ(caps.minFrameInterval, 200000);
        EXPECT_EQ(caps.maxFrameInterval, 50000000);
        EXPECT_EQ(caps.minBitsPerSecond, c.wantMin);
        EXPECT_EQ(caps.maxBitsPerSecond, c.wantMax);
    }

    Type shortElement(640, 480);
    // One byte short of a header, so size and rates come out as 0. The interval range does not
    // depend on the header and is still filled in.
    shortElement.Resize(87);
    const Rules::StreamCaps none = Rules::CapsFor(shortElement.view);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.maxBitsPerSecond, 0);
    EXPECT_EQ(none.maxFrameInterval, 50000000);

    const struct {
        int index, count;
        // True only for 0 <= index < count: 9 of 10 is the last valid index, 10 of 10 is past the
        // end, and an empty list has none.
        bool want;
    } kIndexes[] = {{0, 1, true}, {9, 10, true}, {10, 10, false}, {-1, 10, false}, {INT_MIN, 10, false},
                    {INT_MAX, 10, false}, {0, 0, false}};
    for (const auto& i : kIndexes) EXPECT_EQ(Rules::HasCapsAt(i.index, i.count), i.want) << i.index << " of " << i.count;
}

}  // namespace

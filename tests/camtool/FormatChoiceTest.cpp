/*
 * Checks which capability is chosen for a requested frame size. Two helpers build offers, either
 * of one fixed size or of a stepped range, and a table passes lists of them to ChooseOffer to
 * compare the chosen index and the resize flag. The last test covers the text that lists the
 * offered sizes.
 */
#include "camtool/FormatChoice.h"

#include <gtest/gtest.h>

using camtool::ChooseOffer;
using camtool::FrameSize;
using camtool::Offer;

namespace {

// A capability of exactly one size, as a camera with a list of resolutions offers them.
Offer Fixed(uint32_t w, uint32_t h, bool rgb24 = true) {
    Offer o;
    o.typeSize = o.minSize = o.maxSize = {w, h};
    o.rgb24 = rgb24;
    return o;
}

// One type standing for a range of sizes.
Offer Range(FrameSize type, FrameSize lo, FrameSize hi, uint32_t step) {
    Offer o;
    o.typeSize = type;
    o.minSize = lo;
    o.maxSize = hi;
    o.stepX = o.stepY = step;
    o.rgb24 = true;
    return o;
}

TEST(FormatChoice, PicksTheCapabilityOfTheSize) {
    struct Case {
        const char* name;
        std::vector<Offer> offers;
        FrameSize want;
        int wantIndex;       // -1: not offered
        bool wantResize;
    };
    // Steps count from the minimum: 648 is 160 + 61 * 8 and 488 is 120 + 46 * 8, so that size
    // fits, while 650 is 2 past a step. 1288 is on a step but above the maximum of 1280. Resize is
    // expected only where the size comes from a range and differs from the type's own.
    const Case cases[] = {
        {"exact among several", {Fixed(640, 480), Fixed(2592, 1944), Fixed(1280, 960)}, {2592, 1944}, 1, false},
        {"width alone does not match", {Fixed(640, 480), Fixed(640, 360)}, {640, 360}, 1, false},
        {"not offered", {Fixed(640, 480), Fixed(1280, 960)}, {800, 600}, -1, false},
        {"nothing offered", {}, {640, 480}, -1, false},
        {"RGB24 preferred at the same size", {Fixed(640, 480, false), Fixed(640, 480, true)}, {640, 480}, 1, false},
        {"otherwise the first of the size", {Fixed(640, 480, false), Fixed(640, 480, false)}, {640, 480}, 0, false},
        {"inside a range on its steps", {Range({320, 240}, {160, 120}, {1280, 960}, 8)}, {648, 488}, 0, true},
        {"inside a range off its steps", {Range({320, 240}, {160, 120}, {1280, 960}, 8)}, {650, 488}, -1, false},
        {"past the range", {Range({320, 240}, {160, 120}, {1280, 960}, 8)}, {1288, 960}, -1, false},
        {"an exact type beats a range",
         {Range({320, 240}, {160, 120}, {1280, 960}, 8), Fixed(640, 480, false)}, {640, 480}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto choice = ChooseOffer(c.offers, c.want);
        // An index of -1 stands for an empty result, which has nothing further to compare.
        ASSERT_EQ(choice.has_value(), c.wantIndex >= 0);
        if (!choice)
            continue;
        EXPECT_EQ(choice->index, static_cast<size_t>(c.wantIndex));
        EXPECT_EQ(choice->resize, c.wantResize);
    }
}

TEST(FormatChoice, ErrorListsEachOfferedSizeOnce) {
    // 640x480 occurs twice, with and without RGB24, and is listed once, at its first position.
    EXPECT_EQ(camtool::OfferedSizes({Fixed(640, 480), Fixed(2592, 1944, false), Fixed(640, 480, false)}),
              "640x480, 2592x1944");
    EXPECT_EQ(camtool::OfferedSizes({}), "none");
}

} // namespace

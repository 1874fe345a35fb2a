// A camera's ranges as the standard controls offer them: rounded inward, and nothing a
// camera that lies about its ranges could turn into a value outside what it accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "filter/engine/CameraControls.h"

namespace {

using camera_controls::kAuto;
using camera_controls::kManual;
using camera_controls::Range;

// NaN makes every ordered comparison false, so a plain limit check lets it through; the rows that
// use it need the code under test to deal with it before converting to long.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CameraControlsTest, WholeRangesAreRoundedInward) {
    struct Case {
        const char* name;
        double minimum, maximum, step, defaultValue;
        Range want;
    };
    // The lowest 32-bit value is written as -2147483647L - 1 because 2147483648 does not fit a
    // 32-bit long before the minus sign applies.
    const Case cases[] = {
        {"whole", 0, 255, 1, 128, {0, 255, 1, 128, kManual}},
        {"fractional ends", 0.5, 16.9, 0.1, 1.4, {1, 16, 1, 1, kManual}},
        {"negative ends", -10.5, -0.5, 2.4, -3.6, {-10, -1, 2, -4, kManual}},
        {"default outside", 10, 20, 1, 99, {10, 20, 1, 20, kManual}},
        {"no step", 0, 10, 0, 5, {0, 10, 1, 5, kManual}},
        {"negative step", 0, 10, -3, 5, {0, 10, 1, 5, kManual}},
        {"beyond 32 bits", -1e12, 1e12, 1, 0, {-2147483647L - 1, 2147483647L, 1, 0, kManual}},
        {"not a number", kNaN, kNaN, kNaN, kNaN, {0, 0, 1, 0, kManual}},
        // Minimum above maximum: no value is acceptable, the default is left as read.
        {"upside down", 20, 10, 1, 15, {20, 10, 1, 15, kManual}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Range r = camera_controls::WholeRange(c.minimum, c.maximum, c.step, c.defaultValue, kManual);
        EXPECT_EQ(c.want.minimum, r.minimum);
        EXPECT_EQ(c.want.maximum, r.maximum);
        EXPECT_EQ(c.want.step, r.step);
        EXPECT_EQ(c.want.defaultValue, r.defaultValue);
        EXPECT_EQ(c.want.flags, r.flags);
    }
}

// A value v stands for 2^v seconds. For 1 to 10 ms the logarithms are about -9.97 and -6.64, which
// round inward to -9 and -7.
TEST(CameraControlsTest, ExposureInWholeLog2Seconds) {
    struct Case {
        const char* name;
        double minimumMs, maximumMs, defaultMs;
        long minimum, maximum, defaultValue;
    };
    // Between 300 and 400 ms lies no power of two: the ends round to -1 and -2, an upside-down
    // range that offers nothing. A shortest time of 0 has no logarithm, and the range then starts
    // at -20.
    const Case cases[] = {
        // 2^-13 s = 0.122 ms is the first whole step at or above 0.1 ms.
        {"0.1 ms to 1 s", 0.1, 1000, 20, -13, 0, -6},
        {"exact powers", 1000.0 / 1024, 4000, 250, -10, 2, -2},
        {"default outside", 1, 10, 5000, -9, -7, -7},
        {"one step too narrow", 300, 400, 350, -1, -2, -2},
        {"no shortest", 0, 1000, 20, -20, 0, -6},
        // Nothing is offered.
        {"upside down", 100, 10, 50, 0, -1, 0},
        {"not a number", kNaN, 10, 5, 0, -1, 0},
        {"no longest", 0, 0, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Range r = camera_controls::ExposureRange(c.minimumMs, c.maximumMs, c.defaultMs, kAuto | kManual);
        EXPECT_EQ(c.minimum, r.minimum);
        EXPECT_EQ(c.maximum, r.maximum);
        EXPECT_EQ(c.defaultValue, r.defaultValue);
        EXPECT_EQ(1, r.step);
        EXPECT_EQ(kAuto | kManual, r.flags);
        // Every value offered is an exposure the camera accepts.
        for (long v = r.minimum; v <= r.maximum; ++v) {
            // Ranges with minimum above maximum skip this loop, which the NaN row relies on, since
            // a comparison with NaN would fail here.
            EXPECT_GE(camera_controls::MillisecondsOf(v), c.minimumMs);
            EXPECT_LE(camera_controls::MillisecondsOf(v), c.maximumMs);
        }
    }
    EXPECT_DOUBLE_EQ(125.0, camera_controls::MillisecondsOf(-3));
    EXPECT_DOUBLE_EQ(2000.0, camera_controls::MillisecondsOf(1));
    // log2(0.110) is about -3.18, so the nearest step is -3, or 125 ms.
    EXPECT_EQ(-3, camera_controls::Log2SecondsOf(110.0));
}

// Acceptable wants exactly one flag, and one the range offers; the value counts only for kManual.
TEST(CameraControlsTest, RequestsOutsideTheRangeOrItsFlagsAreRefused) {
    const Range manual{0, 10, 1, 5, kManual};
    const Range both{-5, -1, 1, -3, kAuto | kManual};
    const Range upsideDown{20, 10, 1, 15, kManual};
    struct Case {
        const char* name;
        // A reference, so the ranges above must outlive the table.
        const Range& range;
        long value, flags;
        bool want;
    };
    const Case cases[] = {
        {"inside", manual, 10, kManual, true},
        {"above", manual, 11, kManual, false},
        {"below", manual, -1, kManual, false},
        {"auto not offered", manual, 5, kAuto, false},
        {"no flag", manual, 5, 0, false},
        {"both flags", both, -3, kAuto | kManual, false},
        {"unknown flag", both, -3, 4, false},
        {"auto ignores the value", both, 1000, kAuto, true},
        {"empty range", upsideDown, 15, kManual, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, camera_controls::Acceptable(c.range, c.value, c.flags)) << c.name;
}

}  // namespace

/*
 * Checks the exact wording of frame rates, data sizes and recording progress. Intervals are in
 * units of 100 nanoseconds, so a rate is 10,000,000 divided by the interval. ProgressLine turns a
 * set of figures into text, and ProgressPacer decides when such a line is due: as separate lines
 * in plain mode, or redrawn in place on a console. The pacer remembers earlier calls, so its
 * updates must come in order of time and end with Finish.
 */
#include "camtool/ReadableText.h"

#include <gtest/gtest.h>

using namespace camtool;

namespace {

// 10,000,000 / 333667 is 29.97, which gets two decimals, while 1999998 gives 5.000005 and prints
// as 5.0. Zero and negative intervals have no rate and must not reach the division.
TEST(ReadableText, FrameRatesFromIntervals) {
    struct Case { int64_t interval; const char* text; };
    const Case cases[] = {
        {1999998, "5.0 fps"},      // what the capability and type records hold
        {999999, "10.0 fps"},
        {1250000, "8.0 fps"},
        {333333, "30.0 fps"},
        {333667, "29.97 fps"},     // one decimal would say 30.0
        {50000000, "0.2 fps"},
        {200000, "50.0 fps"},
        {0, "no rate"},
        {-1, "no rate"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FpsText(c.interval), c.text) << c.interval;
}

// The shorter interval is the faster rate: 200000 is 50 fps and 50000000 is 0.2 fps. The text is
// ordered by rate, whichever way round the intervals come.
TEST(ReadableText, RateRangeGoesFromSlowestToFastest) {
    EXPECT_EQ(FpsRangeText(200000, 50000000), "0.2 to 50.0 fps");
    EXPECT_EQ(FpsRangeText(50000000, 200000), "0.2 to 50.0 fps") << "a range given upside down";
    EXPECT_EQ(FpsRangeText(1999998, 1999998), "5.0 fps");
    EXPECT_EQ(FpsRangeText(1999998, 2000000), "5.0 fps") << "rates that print the same are one";
    EXPECT_EQ(FpsRangeText(0, 1999998), "no rate");
}

TEST(ReadableText, DataRateCountsEachFramesChunkHeader) {
    EXPECT_FALSE(BytesPerSecond(921600, 0).has_value());
    ASSERT_TRUE(BytesPerSecond(921600, 1000000).has_value());
    // Each frame costs 921600 bytes plus an 8-byte chunk header. At ten frames a second that is
    // 921608 * 10 = 9216080.
    EXPECT_DOUBLE_EQ(*BytesPerSecond(921600, 1000000), 9216080.0);
    EXPECT_EQ(MegabytesText(9216080), "9.2 MB");
    EXPECT_EQ(MegabytesText(0), "0.0 MB");
    EXPECT_EQ(MegabytesText(2200000000ull), "2200.0 MB");
}

// Makes figures in which only time and frame count vary. With no frames the rate is 0, and the
// bytes include the 8-byte header, so 20 frames are 18432160 bytes, shown as 18.4 MB.
ProgressFigures At(double elapsed, uint64_t kept) {
    ProgressFigures f;
    f.elapsed = elapsed;
    f.total = 5;
    f.kept = kept;
    f.fps = kept ? 10.0 : 0;
    f.notKept = 1;
    f.bytes = kept * 921608;
    return f;
}

TEST(ReadableText, ProgressLineHasEveryFigure) {
    EXPECT_EQ(ProgressLine(At(2.04, 20)), "2.0/5.0 s, 20 frames kept, 10.0 fps, 1 not kept, 18.4 MB written");
}

TEST(ReadableText, PlainProgressIsOneLineASecond) {
    ProgressPacer pacer(false);
    std::string out;
    // Sends 36 updates from 0.0 to 3.5 s, of which only those at 0, 1, 2 and 3 s may print.
    for (int tenth = 0; tenth <= 35; ++tenth)
        out += pacer.Update(At(tenth / 10.0, tenth));
    // Adds nothing to the expected text: the last line already ended with its newline, and no
    // further full second has passed.
    out += pacer.Finish(At(3.5, 35));
    EXPECT_EQ(out,
              "0.0/5.0 s, 0 frames kept, 0.0 fps, 1 not kept, 0.0 MB written\n"
              "1.0/5.0 s, 10 frames kept, 10.0 fps, 1 not kept, 9.2 MB written\n"
              "2.0/5.0 s, 20 frames kept, 10.0 fps, 1 not kept, 18.4 MB written\n"
              "3.0/5.0 s, 30 frames kept, 10.0 fps, 1 not kept, 27.6 MB written\n");
    EXPECT_EQ(out.find('\r'), std::string::npos);
}

TEST(ReadableText, ConsoleProgressRedrawsOneLine) {
    ProgressPacer pacer(true);
    EXPECT_EQ(pacer.Update(At(0, 0)), "\r0.0/5.0 s, 0 frames kept, 0.0 fps, 1 not kept, 0.0 MB written");
    // 0.1 s after the first drawing is too soon and gives an empty string, while 0.3 s is late
    // enough to draw again.
    EXPECT_EQ(pacer.Update(At(0.1, 1)), "") << "a few redraws a second, not one per frame";
    ProgressFigures longer = At(0.3, 3);
    longer.bytes = 12000000000ull;
    const std::string wide = pacer.Update(longer);
    EXPECT_EQ(wide, "\r0.3/5.0 s, 3 frames kept, 10.0 fps, 1 not kept, 12000.0 MB written");
    // A shorter line blanks what the longer one left on the console.
    const std::string end = pacer.Finish(At(0.4, 4));
    const std::string line = "0.4/5.0 s, 4 frames kept, 10.0 fps, 1 not kept, 3.7 MB written";
    // The 1 taken off is the carriage return, which fills no column. "12000.0" is four characters
    // longer than "3.7", so four blanks follow the line before the newline.
    EXPECT_EQ(end, "\r" + line + std::string(wide.size() - 1 - line.size(), ' ') + "\n");
    EXPECT_EQ(end.find('\n'), end.size() - 1) << "one line in all";
}

} // namespace

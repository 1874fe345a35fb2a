/*
 * Checks how long all-zero samples are skipped at the start of a stream. Each case passes timed
 * samples to Skip until it returns false; the index reached there is the sample kept and must also
 * equal the skipped count.
 */
#include "camtool/LeadingBlanks.h"

#include <gtest/gtest.h>

#include <vector>

using camtool::LeadingBlanks;
using namespace std::chrono_literals;

namespace {

struct Sample {
    int ms;            // after the first sample
    int nonZeroAt;     // byte index that is set, or -1 for an all-zero sample
};

struct Case {
    const char* name;
    std::vector<Sample> samples;
    size_t wantTaken;  // index of the sample grab keeps
};

TEST(LeadingBlanks, TakesTheFirstPictureOrWhatComesAfterTheBound) {
    // The bound of 3000 ms is inclusive: a blank at 2999 is still skipped, one at 3000 is taken.
    const Case cases[] = {
        {"picture at once", {{0, 0}}, 0},
        {"two blanks, then the picture", {{0, -1}, {33, -1}, {66, 5}}, 2},
        {"only the last byte set is a picture", {{0, -1}, {33, 11}}, 1},
        {"blank at the bound is taken", {{0, -1}, {1000, -1}, {3000, -1}}, 2},
        {"blank just inside the bound is skipped", {{0, -1}, {2999, -1}, {3010, 0}}, 2},
        {"a picture before the bound ends the wait", {{0, -1}, {100, 3}, {200, -1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LeadingBlanks blanks(3s);
        const LeadingBlanks::TimePoint start{};
        // Starts one past the last index, so a case where every sample is skipped cannot match an
        // expected index.
        size_t taken = c.samples.size();
        for (size_t i = 0; i < c.samples.size(); ++i) {
            std::vector<uint8_t> bytes(12, 0);
            if (c.samples[i].nonZeroAt >= 0)
                bytes[static_cast<size_t>(c.samples[i].nonZeroAt)] = 1;
            // Times are built from the table, so the test never waits for a real clock.
            if (!blanks.Skip(bytes.data(), bytes.size(), start + std::chrono::milliseconds(c.samples[i].ms))) {
                taken = i;
                break;
            }
        }
        EXPECT_EQ(taken, c.wantTaken);
        EXPECT_EQ(blanks.Skipped(), c.wantTaken);
    }
}

} // namespace

// The legacy simulator as a faulty camera: lying sizes, ranges taken as given, the export
// list, and a camera pulled and plugged in again.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "QuillonSimSupport.h"
#include "quillon/quillon_sim.h"
#include "support/Simulator.h"

namespace {

using FaultyCameraTest = QuillonTest;

// The base description ends in a newline, so the tests can append further keys to the same camera
// section. Resolution 0 makes 64X32 the current size.
const char* const kOneCamera = "[camera]\nname = F.1\nresolutions = 64X32, 32X16\nresolution = 0\n";

TEST_F(FaultyCameraTest, ReportedSizesAnswerWhileFramesKeepTheLabelSize) {
    // The pairs go to the resolutions in order: 0 65535 to index 0 and -5 7 to index 1.
    const std::string text = std::string(kOneCamera) + "reported_sizes = 0 65535, -5 7\n";
    Describe(text.c_str());
    EXPECT_EQ(0, GetResWidth(0, "F.1"));
    EXPECT_EQ(65535, GetResHeight(0, "F.1"));
    EXPECT_EQ(-5, GetResWidth(1, "F.1"));
    EXPECT_EQ(7, GetResHeight(1, "F.1"));
    EXPECT_EQ(0, GetResWidth(2, "F.1"));  // outside the list as ever
    // The raw size still follows the label 64X32: 16 + 64 * 32 = 2064 bytes, not the reported 0 by
    // 65535.
    EXPECT_EQ(16 + 64 * 32, RecvMemSize("F.1"));
}

TEST_F(FaultyCameraTest, LyingRawSizeStillNeedsRoomForTheTrueFrame) {
    const std::string text = std::string(kOneCamera) + "recv_mem_size = 100\n";
    Describe(text.c_str());
    QuillonSim_SetUnpaced(1);
    EXPECT_EQ(100, RecvMemSize("F.1"));
    std::vector<unsigned char> small(100), whole(16 + 64 * 32);
    // The buffer has exactly the size that RecvMemSize reported, yet the call returns 2, because
    // the room needed is that of the true frame, 2064 bytes.
    EXPECT_EQ(2, GetRawData(small.data(), 100, "F.1"));
    EXPECT_EQ(0, GetRawData(whole.data(), static_cast<int>(whole.size()), "F.1"));
}

TEST_F(FaultyCameraTest, FaultyValuesAreRefusedUnlessAsked) {
    struct Case {
        const char* text;
        int parses;
    };
    // Gamma 10 5 7 has its minimum above its maximum, and contrast 0 10 5 11 has a fourth value
    // beyond the maximum 10. Both need faulty_ranges, which may stand before or after the range it
    // excuses. Reported sizes need one complete pair per resolution, so one pair for two
    // resolutions and a lone number are refused. A raw size may be 0 but not negative.
    const Case cases[] = {
        {"[camera]\ngamma = 10 5 7\n", 0},
        {"[camera]\nfaulty_ranges = yes\ngamma = 10 5 7\n", 1},
        {"[camera]\ncontrast = 0 10 5 11\n", 0},
        {"[camera]\ncontrast = 0 10 5 11\nfaulty_ranges = yes\n", 1},
        {"[camera]\nresolutions = 64X32, 32X16\nreported_sizes = 1 1\n", 0},
        {"[camera]\nresolutions = 64X32\nreported_sizes = 1\n", 0},
        {"[camera]\nresolutions = 64X32\nreported_sizes = -2147483647 2147483647\n", 1},
        {"[camera]\nrecv_mem_size = -1\n", 0},
        {"[camera]\nrecv_mem_size = 0\n", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.parses, QuillonSim_Reset(c.text)) << c.text;
}

TEST_F(FaultyCameraTest, UpsideDownRangeClampsToItsMaximum) {
    const std::string text = std::string(kOneCamera) + "faulty_ranges = yes\ngamma = 300 10 100\n";
    Describe(text.c_str());
    int minimum = 0, maximum = 0, third = 0;
    ASSERT_EQ(1, GetGammaRange(&minimum, &maximum, &third, "F.1"));
    EXPECT_EQ(300, minimum);
    EXPECT_EQ(10, maximum);
    // The set call succeeds although no value can satisfy 300 to 10. The upper bound wins: 150 is
    // below the minimum 300, but the stored value becomes 10.
    EXPECT_EQ(1, SetGamma(150, "F.1"));
    EXPECT_EQ(10, GetGamma("F.1"));
}

TEST_F(FaultyCameraTest, ExportNamesListEveryExportOnce) {
    // A null buffer of size 0 asks for the length, which leaves out the terminator; hence the
    // extra byte in the next line.
    const int length = QuillonSim_GetExportNames(nullptr, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    EXPECT_EQ(length, QuillonSim_GetExportNames(&text[0], length + 1));
    // The terminator is cut off before splitting, so that it can't become part of the last name.
    text.resize(static_cast<size_t>(length));
    const std::vector<std::string> names = support::SplitLines(text);
    EXPECT_EQ(56u, names.size());
    EXPECT_EQ(names.size(), std::set<std::string>(names.begin(), names.end()).size());
    EXPECT_EQ("InitDevice", names.front());
    EXPECT_EQ("SaveConfiguration", names.back());
    char small[5] = {'x', 'x', 'x', 'x', 'x'};
    // A short buffer still gets the full length as its answer. Its 5 bytes take four characters
    // and the terminator, which gives "Init".
    EXPECT_EQ(length, QuillonSim_GetExportNames(small, 5));
    EXPECT_STREQ("Init", small);
}

TEST_F(FaultyCameraTest, PluggedInAgainTheCameraAnswersUnderItsNameAndCountsOn) {
    Describe(kOneCamera);
    QuillonSim_SetUnpaced(1);
    std::vector<unsigned char> raw(static_cast<size_t>(RecvMemSize("F.1")));
    ASSERT_EQ(0, GetRawData(raw.data(), static_cast<int>(raw.size()), "F.1"));
    // The counter is read before the removal because the same buffer receives the later frame.
    const int before = QuillonSim_RawFrameCounter(raw.data(), static_cast<int>(raw.size()));
    // Gamma is set before the camera is pulled, so reading 120 after it returns shows that removal
    // keeps the settings.
    EXPECT_EQ(1, SetGamma(120, "F.1"));
    QuillonSim_RemoveCamera(0);
    EXPECT_EQ(0, DeviceCount());
    EXPECT_EQ(-1, GetRawData(raw.data(), static_cast<int>(raw.size()), "F.1"));
    QuillonSim_AttachCamera(0);
    QuillonSim_AttachCamera(5);  // no such camera: nothing happens
    EXPECT_EQ(1, DeviceCount());
    EXPECT_STREQ("F.1", DeviceName(0));
    EXPECT_EQ(120, GetGamma("F.1"));
    ASSERT_EQ(0, GetRawData(raw.data(), static_cast<int>(raw.size()), "F.1"));
    // The refused call in between used up no number, so the next delivered frame follows directly
    // on the one before the removal.
    EXPECT_EQ(before + 1, QuillonSim_RawFrameCounter(raw.data(), static_cast<int>(raw.size())));
}

} // namespace

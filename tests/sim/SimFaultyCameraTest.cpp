// The simulator as a faulty camera: lying sizes and records, ranges taken as given, the
// export list, and a camera pulled and plugged in again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "SimSupport.h"
#include "praxo/praxo_sim.h"
#include "support/Simulator.h"

namespace {

using FaultyCameraTest = SimTest;

const char* const kTwoSizes = "[camera]\nname = F\nresolutions = 64X32, 32X16\nresolution = 0\nspeeds = none\n";

// Asks for one number, with argument choosing the entry of the size list. The value starts at -7,
// which no test here expects, so a query that answers 1 without writing anything still fails its
// comparison.
int InfoValue(PRAXO_HANDLE h, int id, int argument) {
    PRAXO_INFO info{id, -7, nullptr, argument};
    EXPECT_EQ(1, PRAXO_Dev_GetInfo(h, &info));
    return info.value;
}

// The reported pairs go by the index of the size list: argument 0 answers 0 by 65535 and argument
// 1 answers -5 by 7. Zero and negative numbers must come through unchanged, because a caller has
// to cope with them. Starting a capture must not depend on these numbers.
TEST_F(FaultyCameraTest, ReportedSizesAnswerTheInfoQueryWhileFramesKeepTheLabelSize) {
    const std::string text = std::string(kTwoSizes) + "reported_sizes = 0 65535, -5 7\n";
    Describe(text.c_str());
    EXPECT_EQ(0, InfoValue(m_Handle, PRAXO_INFO_WIDTH, 0));
    EXPECT_EQ(65535, InfoValue(m_Handle, PRAXO_INFO_HEIGHT, 0));
    EXPECT_EQ(-5, InfoValue(m_Handle, PRAXO_INFO_WIDTH, 1));
    EXPECT_EQ(7, InfoValue(m_Handle, PRAXO_INFO_HEIGHT, 1));
    StartCapture();
    Frame f = Wait();
    EXPECT_EQ(1, f.status);
    // The description starts at size 0, labelled 64X32, so the frame is 64 by 32 although the
    // query for that same entry said 0 by 65535.
    EXPECT_EQ(64, f.width);
    EXPECT_EQ(32, f.height);
}

TEST_F(FaultyCameraTest, FrameRecordOverrideClaimsWhatTheBufferDoesNotHold) {
    const std::string text = std::string(kTwoSizes) + "frame_record = 40000 65535 3\n";
    Describe(text.c_str());
    StartCapture();
    // The wait is called directly because the fixture's Wait() believes the record. It would copy
    // 65535 * 3 * 3 = 589815 bytes starting 40000 bytes in, while a 64 by 32 RGB frame has only
    // 6144 bytes of pixels.
    ASSERT_EQ(1, PRAXO_Buf_WaitForFrame(m_Handle, &m_Frame));
    EXPECT_EQ(40000, m_Frame.headerLength);
    EXPECT_EQ(65535, m_Frame.width);
    EXPECT_EQ(3, m_Frame.height);
    // The buffer still holds the frame as drawn.
    EXPECT_EQ(0, std::string(reinterpret_cast<const char*>(m_Frame.buffer), 4).compare("PXSM"));
    // The header in the buffer keeps its own width, two bytes at offset 8. They are copied out
    // because the buffer is a byte array with no promise of alignment for a uint16_t.
    uint16_t width = 0;
    std::memcpy(&width, m_Frame.buffer + 8, 2);
    EXPECT_EQ(64, width);
}

TEST_F(FaultyCameraTest, FaultyValuesAreRefusedUnlessAsked) {
    struct Case {
        const char* text;
        int parses;
    };
    // Where faulty_ranges stands in the section makes no difference: before or after the gain
    // line, it lets the range through. The other limits hold regardless: one reported pair for two
    // sizes is refused, a frame_record number must fit 16 bits so 65536 is too large, and the
    // record needs all three numbers. A very long name is accepted.
    const Case cases[] = {
        {"[camera]\ngain = 16 1 0.1 8\n", 0},
        {"[camera]\nfaulty_ranges = yes\ngain = 16 1 0.1 8\n", 1},
        {"[camera]\ngain = -16 -1 -1 -8\n", 0},
        {"[camera]\ngain = -16 -1 -1 -8\nfaulty_ranges = yes\n", 1},
        {"[camera]\nresolutions = 64X32, 32X16\nreported_sizes = 1 1\n", 0},
        {"[camera]\nresolutions = 64X32\nreported_sizes = 1 x\n", 0},
        {"[camera]\nresolutions = 64X32\nreported_sizes = -2147483648 2147483647\n", 1},
        {"[camera]\nframe_record = 32 65536 1\n", 0},
        {"[camera]\nframe_record = 32 1\n", 0},
        {"[camera]\nname = " "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"
         "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"
         "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\n", 1},
    };
    // The reset is called directly, since Describe() asserts that the text is accepted and half of
    // this table must be refused.
    for (const Case& c : cases) EXPECT_EQ(c.parses, PraxoSim_Reset(c.text)) << c.text;
}

// With a minimum of 300 and a maximum of 10 no number satisfies both ends, so even 100, the value
// the camera starts with, cannot be written back. The odd range must not keep frames from
// arriving.
TEST_F(FaultyCameraTest, UpsideDownRangeRefusesEveryWriteAndReportsAsGiven) {
    const std::string text = std::string(kTwoSizes) + "faulty_ranges = yes\ngamma = 300 10 -1 100\n";
    Describe(text.c_str());
    PRAXO_PROP_ATTR attr{PRAXO_PROP_GAMMA, 0, 0, 0, 0, 0};
    ASSERT_EQ(1, PRAXO_Prop_GetAttr(m_Handle, &attr));
    EXPECT_EQ(300, attr.minimum);
    EXPECT_EQ(10, attr.maximum);
    EXPECT_EQ(-1, attr.step);
    EXPECT_EQ(PRAXOSIM_BAD_ARGUMENT, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_GAMMA, 100, 0));
    StartCapture();
    EXPECT_EQ(1, Wait().status);
}

TEST_F(FaultyCameraTest, ExportNamesListEveryExportOnce) {
    // A null buffer of size 0 only asks for the length, which does not count the terminator. Hence
    // one extra byte is allocated for the second call and cut off again before the text is split.
    const int length = PraxoSim_GetExportNames(nullptr, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    EXPECT_EQ(length, PraxoSim_GetExportNames(&text[0], length + 1));
    text.resize(static_cast<size_t>(length));
    const std::vector<std::string> names = support::SplitLines(text);
    EXPECT_EQ(21u, names.size());
    // A set drops duplicates, so equal sizes mean that no name is listed twice.
    EXPECT_EQ(names.size(), std::set<std::string>(names.begin(), names.end()).size());
    EXPECT_EQ("PRAXO_Api_Init", names.front());
    EXPECT_EQ("PRAXO_File_LoadProfiles", names.back());
    // A short buffer gets a terminated prefix.
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // Six bytes hold five characters and the terminator, so "PRAXO_Api_Init" is cut to "PRAXO".
    // The answer is still the full length, which tells a caller that the text was cut. The x
    // filling would expose a missing terminator.
    EXPECT_EQ(length, PraxoSim_GetExportNames(small, 6));
    EXPECT_STREQ("PRAXO", small);
    // Every listed name is one a fault can be set on: the call answers the fault.
    PraxoSim_SetFault("PRAXO_Capa_SetValue", -9, 0, 1);
    EXPECT_EQ(-9, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_HFLIP, 1));
}

// The order matters: remove, attach, initialise, close the old handle, open a new one. Attaching
// alone revives nothing for a handle opened earlier.
TEST_F(FaultyCameraTest, PluggedInAgainTheCameraIsANewDevice) {
    StartCapture();
    ASSERT_EQ(1, Wait().status);
    PraxoSim_RemoveCamera();
    EXPECT_EQ(PRAXOSIM_CAMERA_GONE, Wait().status);
    PraxoSim_AttachCamera();
    // The handle from before the removal stays dead, also for frames.
    EXPECT_EQ(PRAXOSIM_CAMERA_GONE, Wait().status);
    int value = 0;
    EXPECT_EQ(PRAXOSIM_CAMERA_GONE, PRAXO_Capa_GetValue(m_Handle, PRAXO_CAPA_HFLIP, &value));
    PRAXO_INIT init{0, nullptr};
    ASSERT_EQ(1, PRAXO_Api_Init(&init));
    EXPECT_EQ(1u, init.cameraCount);
    PRAXO_OPEN second{0, nullptr};
    // Initialising counts the camera again, but the dead handle still occupies it, so a second
    // open is refused until that handle is closed.
    EXPECT_EQ(PRAXOSIM_WRONG_STATE, PRAXO_Dev_Open(&second));
    EXPECT_EQ(1, PRAXO_Dev_Close(m_Handle));
    // The old capture ended with its handle. Close() goes by this flag, so it stays false until
    // StartCapture() sets it for the new handle.
    m_Capturing = false;
    PRAXO_OPEN fresh{0, nullptr};
    ASSERT_EQ(1, PRAXO_Dev_Open(&fresh));
    // The fixture has to hold the new handle, because StartCapture(), Wait() and TearDown() all
    // work on m_Handle.
    m_Handle = fresh.handle;
    EXPECT_EQ(1, PRAXO_Capa_GetValue(m_Handle, PRAXO_CAPA_HFLIP, &value));
    StartCapture();
    EXPECT_EQ(1, Wait().status);
}

} // namespace

// The library contract: init, open, info, attributes, texts, faults, the call log and
// how the attached cameras are described.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "SimSupport.h"
#include "support/Environment.h"

namespace {

using ContractTest = SimTest;

// Each capability and property is only asked whether it answers, because the built-in camera's
// exact ranges are not part of this contract. The firm values are the product code and the first
// resolution's width.
TEST_F(ContractTest, DefaultCameraHasEveryFeature) {
    // Describe(nullptr) takes its description from the file named by this variable when it is set,
    // as DescriptionFileFromEnvironment shows. A value left over in the environment would replace
    // the built-in camera, so it is cleared first.
    support::SetEnvironment("PRAXO_SIM_CONFIG", nullptr);
    Describe(nullptr);
    EXPECT_EQ(1u, m_Init.cameraCount);

    PRAXO_INFO info{PRAXO_INFO_PRODUCT, 0, nullptr, 0};
    ASSERT_EQ(1, PRAXO_Dev_GetInfo(m_Handle, &info));
    EXPECT_EQ(0xEC03, info.value);

    // Both limits start at -1, so a call that returned 1 without filling them would fail the
    // checks below. For a list such as the resolutions, the maximum is the highest index, so 3
    // means at least four entries.
    PRAXO_CAPA_ATTR res{PRAXO_CAPA_RESOLUTION, -1, -1, {}};
    ASSERT_EQ(1, PRAXO_Capa_GetAttr(m_Handle, &res));
    EXPECT_EQ(0, res.minimum);
    EXPECT_GE(res.maximum, 3);
    info = PRAXO_INFO{PRAXO_INFO_WIDTH, 0, nullptr, 0};
    ASSERT_EQ(1, PRAXO_Dev_GetInfo(m_Handle, &info));
    EXPECT_EQ(2592, info.value);

    for (int id : {PRAXO_CAPA_FRAME_SPEED, PRAXO_CAPA_AUTO_EXPOSURE, PRAXO_CAPA_HFLIP, PRAXO_CAPA_VFLIP,
                   PRAXO_CAPA_WHITE_BALANCE, PRAXO_CAPA_FLAT_FIELD, PRAXO_CAPA_MONOCHROME}) {
        PRAXO_CAPA_ATTR a{id, 0, 0, {}};
        EXPECT_EQ(1, PRAXO_Capa_GetAttr(m_Handle, &a)) << "capability " << id;
    }
    // These are raw property ids; CallLogFormat shows 1 as exposure, 8 as gamma and 12 as channel
    // gain. Id 4 is left out on purpose: PropertyRangesAndChannels expects it to be refused as
    // unsupported.
    for (int id : {0, 1, 2, 3, 5, 8, 9, 12, 13}) {
        PRAXO_PROP_ATTR a{id, 0, 0, 0, 0, 0};
        EXPECT_EQ(1, PRAXO_Prop_GetAttr(m_Handle, &a)) << "property " << id;
    }
}

// For width and height the last field picks a resolution by its index in the camera's list. The
// fixture's camera has three: index 2 gives width 1280, index 1 gives height 240, and 3 or -1 is a
// bad argument. An unknown info id is reported as unsupported instead.
TEST_F(ContractTest, InfoByHandleAndByIndex) {
    struct Case {
        int id;
        int argument;
        int wantStatus;
        int wantValue;
    };
    const Case cases[] = {
        {PRAXO_INFO_WIDTH, 0, 1, 640},  {PRAXO_INFO_HEIGHT, 0, 1, 480}, {PRAXO_INFO_WIDTH, 2, 1, 1280},
        {PRAXO_INFO_HEIGHT, 1, 1, 240}, {PRAXO_INFO_WIDTH, 3, PRAXOSIM_BAD_ARGUMENT, 0},
        {PRAXO_INFO_HEIGHT, -1, PRAXOSIM_BAD_ARGUMENT, 0}, {77, 0, PRAXOSIM_UNSUPPORTED, 0},
    };
    for (const Case& c : cases) {
        PRAXO_INFO info{c.id, 0, nullptr, c.argument};
        EXPECT_EQ(c.wantStatus, PRAXO_Dev_GetInfo(m_Handle, &info)) << c.id << "/" << c.argument;
        if (c.wantStatus == 1) {
            EXPECT_EQ(c.wantValue, info.value);
        }
    }

    PRAXO_INFO name{PRAXO_INFO_NAME, 0, nullptr, 0};
    // GetInfoEx takes a camera index where GetInfo takes a handle. With one camera attached index
    // 0 answers and index 1 must fail, but the exact failure status is left open.
    ASSERT_EQ(1, PRAXO_Dev_GetInfoEx(0, &name));
    ASSERT_NE(nullptr, name.text);
    EXPECT_STREQ("NX7-CAM.0000042", name.text);
    EXPECT_NE(1, PRAXO_Dev_GetInfoEx(1, &name));
}

// The buffer size counts the terminator, and a text that does not fit is cut, not refused:
// "640X480" in 4 bytes becomes "640", and in 1 byte the empty string. Size 0 has no room even for
// the terminator and is a bad argument, as is an index past the list or a fractional one such as
// 0.5.
TEST_F(ContractTest, ValueTextsAreBoundedAndIndexed) {
    struct Case {
        int id;
        double index;
        int bufferSize;
        int wantStatus;
        const char* want;
    };
    const Case cases[] = {
        {PRAXO_CAPA_RESOLUTION, 0, 64, 1, "640X480"},
        {PRAXO_CAPA_RESOLUTION, 2, 64, 1, "1280X720"},
        {PRAXO_CAPA_RESOLUTION, 0, 4, 1, "640"},
        {PRAXO_CAPA_RESOLUTION, 0, 1, 1, ""},
        {PRAXO_CAPA_FRAME_SPEED, 0, 64, 1, "High"},
        {PRAXO_CAPA_FRAME_SPEED, 1, 64, 1, "Normal"},
        {PRAXO_CAPA_RESOLUTION, 3, 64, PRAXOSIM_BAD_ARGUMENT, nullptr},
        {PRAXO_CAPA_FRAME_SPEED, 2, 64, PRAXOSIM_BAD_ARGUMENT, nullptr},
        {PRAXO_CAPA_RESOLUTION, 0.5, 64, PRAXOSIM_BAD_ARGUMENT, nullptr},
        {PRAXO_CAPA_RESOLUTION, 0, 0, PRAXOSIM_BAD_ARGUMENT, nullptr},
        {PRAXO_CAPA_HFLIP, 0, 64, PRAXOSIM_UNSUPPORTED, nullptr},
    };
    for (const Case& c : cases) {
        // The buffer is larger than the biggest size passed (64), so the byte just past the
        // claimed size exists and still holds '#' if the call kept to its bound.
        char buffer[70];
        std::memset(buffer, '#', sizeof buffer);
        PRAXO_VALUE_TEXT t{c.id, 0, c.index, buffer, c.bufferSize};
        EXPECT_EQ(c.wantStatus, PRAXO_Capa_GetValueText(m_Handle, &t)) << c.id << "/" << c.index;
        if (c.want) {
            EXPECT_STREQ(c.want, buffer);
        }
        // Nothing past the caller's buffer is touched.
        EXPECT_EQ('#', buffer[c.bufferSize > 0 ? c.bufferSize : 0]) << c.id << "/" << c.index;
    }
}

TEST_F(ContractTest, DescribedFeaturesDecideWhatAnswers) {
    Describe("[camera]\n"
             "resolutions = 320X240\n"
             "speeds = 50HZ, 60HZ\n"
             "auto_exposure = no\n"
             "white_balance = onepush\n"
             "flat_field = no\n"
             "monochrome = no\n"
             "gain = 0 2 1 0\n"
             "gamma = none\n");
    struct Capa {
        int id;
        int wantStatus;
        int wantMax;
    };
    // The expected maximum is the highest accepted value. One-push white balance stops at 1, which
    // is why setting 2 is refused further down, and two speeds give indices 0 and 1. A feature
    // described as absent and an unknown id such as 99 get the same status.
    for (const Capa& c : {Capa{PRAXO_CAPA_AUTO_EXPOSURE, PRAXOSIM_UNSUPPORTED, 0},
                          Capa{PRAXO_CAPA_WHITE_BALANCE, 1, 1}, Capa{PRAXO_CAPA_FLAT_FIELD, PRAXOSIM_UNSUPPORTED, 0},
                          Capa{PRAXO_CAPA_MONOCHROME, PRAXOSIM_UNSUPPORTED, 0}, Capa{PRAXO_CAPA_FRAME_SPEED, 1, 1},
                          Capa{99, PRAXOSIM_UNSUPPORTED, 0}}) {
        PRAXO_CAPA_ATTR a{c.id, 0, 0, {}};
        EXPECT_EQ(c.wantStatus, PRAXO_Capa_GetAttr(m_Handle, &a)) << "capability " << c.id;
        if (c.wantStatus == 1) {
            EXPECT_EQ(c.wantMax, a.maximum) << "capability " << c.id;
        }
        int value = 0;
        // Reading the value must give the same status as asking for the range, so a caller can use
        // either call to find out whether a feature exists.
        EXPECT_EQ(c.wantStatus, PRAXO_Capa_GetValue(m_Handle, c.id, &value)) << "capability " << c.id;
    }
    EXPECT_NE(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_WHITE_BALANCE, 2));

    PRAXO_PROP_ATTR gamma{PRAXO_PROP_GAMMA, 0, 0, 0, 0, 0};
    EXPECT_EQ(PRAXOSIM_UNSUPPORTED, PRAXO_Prop_GetAttr(m_Handle, &gamma));
    double v = 0;
    EXPECT_EQ(PRAXOSIM_UNSUPPORTED, PRAXO_Prop_GetValue(m_Handle, PRAXO_PROP_GAMMA, &v, 0));
    PRAXO_PROP_ATTR gain{PRAXO_PROP_GAIN, 0, 0, 0, 0, 0};
    ASSERT_EQ(1, PRAXO_Prop_GetAttr(m_Handle, &gain));
    // The second number of the "gain" entry is the maximum. The range includes its end, so setting
    // 2 is accepted.
    EXPECT_DOUBLE_EQ(2.0, gain.maximum);
    EXPECT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_GAIN, 2, 0));

    char text[64];
    // Index 0 is the first entry of the "speeds" list, which replaces the default names "High" and
    // "Normal".
    PRAXO_VALUE_TEXT t{PRAXO_CAPA_FRAME_SPEED, 0, 0, text, sizeof text};
    ASSERT_EQ(1, PRAXO_Capa_GetValueText(m_Handle, &t));
    EXPECT_STREQ("50HZ", text);
}

TEST_F(ContractTest, PropertyRangesAndChannels) {
    PRAXO_PROP_ATTR exposure{PRAXO_PROP_EXPOSURE, 0, 0, 0, 0, 0};
    ASSERT_EQ(1, PRAXO_Prop_GetAttr(m_Handle, &exposure));
    EXPECT_DOUBLE_EQ(0.1, exposure.minimum);
    EXPECT_DOUBLE_EQ(1000, exposure.maximum);
    EXPECT_DOUBLE_EQ(0.1, exposure.step);
    EXPECT_DOUBLE_EQ(20, exposure.defaultValue);

    // Ordinary properties accept channel 0 and refuse others, while channel gain accepts 1 to 3
    // and refuses 0 and 4. A value outside the range is refused, not clamped: exposure 1000.5
    // fails although 1000 passes.
    struct Case {
        int id;
        double value;
        int channel;
        int wantStatus;
    };
    const Case cases[] = {
        {PRAXO_PROP_EXPOSURE, 0.1f, 0, 1},          // a float argument just above the minimum
        {PRAXO_PROP_EXPOSURE, 1000, 0, 1},
        {PRAXO_PROP_EXPOSURE, 1000.5, 0, PRAXOSIM_BAD_ARGUMENT},
        {PRAXO_PROP_EXPOSURE, 0.05, 0, PRAXOSIM_BAD_ARGUMENT},
        {PRAXO_PROP_EXPOSURE, 20, 1, PRAXOSIM_BAD_ARGUMENT},
        {PRAXO_PROP_GAIN, 16, 0, 1},
        {PRAXO_PROP_GAIN, 16.5, 0, PRAXOSIM_BAD_ARGUMENT},
        {PRAXO_PROP_CHANNEL_GAIN, 100, 1, 1},
        {PRAXO_PROP_CHANNEL_GAIN, 100, 3, 1},
        {PRAXO_PROP_CHANNEL_GAIN, 100, 0, PRAXOSIM_BAD_ARGUMENT},
        {PRAXO_PROP_CHANNEL_GAIN, 100, 4, PRAXOSIM_BAD_ARGUMENT},
        {4, 1, 0, PRAXOSIM_UNSUPPORTED},
        {-1, 1, 0, PRAXOSIM_UNSUPPORTED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.wantStatus, PRAXO_Prop_SetValue(m_Handle, c.id, c.value, c.channel))
            << c.id << " " << c.value << " " << c.channel;
        if (c.wantStatus != 1) continue;
        double back = -1;
        ASSERT_EQ(1, PRAXO_Prop_GetValue(m_Handle, c.id, &back, c.channel));
        // The stored value must come back as given, without snapping to the step. The 0.1f case
        // reaches the call as about 0.1000000015 and has to read back as that, not as 0.1.
        EXPECT_DOUBLE_EQ(c.value, back);
        // ReadSetting keeps capabilities and properties apart by number: a capability uses its
        // plain id, a property its id plus 1000. Exposure, id 1, is read as 1001 and channel gain,
        // id 12, as 1012.
        EXPECT_DOUBLE_EQ(c.value, PraxoSim_ReadSetting(1000 + c.id, c.channel));
    }

    // Channel gains have one range, asked with channel 0, and no default.
    PRAXO_PROP_ATTR channel{PRAXO_PROP_CHANNEL_GAIN, 0, 0, 0, 0, 0};
    ASSERT_EQ(1, PRAXO_Prop_GetAttr(m_Handle, &channel));
    EXPECT_DOUBLE_EQ(0, channel.defaultValue);
    EXPECT_GT(channel.maximum, channel.minimum);
}

TEST_F(ContractTest, CapabilityValuesAreRangeChecked) {
    struct Case {
        int id;
        int value;
        int wantStatus;
    };
    const Case cases[] = {
        {PRAXO_CAPA_RESOLUTION, 2, 1},  {PRAXO_CAPA_RESOLUTION, 3, PRAXOSIM_BAD_ARGUMENT},
        {PRAXO_CAPA_SAMPLE_DEPTH, 8, 1}, {PRAXO_CAPA_HFLIP, 1, 1},
        {PRAXO_CAPA_VFLIP, 2, PRAXOSIM_BAD_ARGUMENT}, {PRAXO_CAPA_AUTO_EXPOSURE, 1, 1},
        {PRAXO_CAPA_FRAME_SPEED, -1, PRAXOSIM_BAD_ARGUMENT}, {PRAXO_CAPA_MONOCHROME, 1, 1},
    };
    // All cases run on one open camera, and each accepted value is read back before the next case
    // can change anything.
    for (const Case& c : cases) {
        EXPECT_EQ(c.wantStatus, PRAXO_Capa_SetValue(m_Handle, c.id, c.value)) << c.id << " " << c.value;
        if (c.wantStatus != 1) continue;
        int back = -1;
        ASSERT_EQ(1, PRAXO_Capa_GetValue(m_Handle, c.id, &back));
        EXPECT_EQ(c.value, back);
    }
}

TEST_F(ContractTest, HandlesAreCheckedAndOneCameraOpensOnce) {
    // The fixture already holds camera 0 open, so this second open must fail and leave a null
    // handle.
    PRAXO_OPEN again{0, nullptr};
    EXPECT_NE(1, PRAXO_Dev_Open(&again));
    EXPECT_EQ(nullptr, again.handle);
    int value = 0;
    EXPECT_EQ(PRAXOSIM_BAD_HANDLE, PRAXO_Capa_GetValue(nullptr, PRAXO_CAPA_HFLIP, &value));

    PRAXO_HANDLE old = m_Handle;
    ASSERT_EQ(1, PRAXO_Dev_Close(m_Handle));
    // Cleared between close and reopen, so that a failed assertion in between does not leave the
    // closed handle in the fixture.
    m_Handle = nullptr;
    EXPECT_EQ(PRAXOSIM_BAD_HANDLE, PRAXO_Capa_GetValue(old, PRAXO_CAPA_HFLIP, &value));
    PRAXO_OPEN reopen{0, nullptr};
    ASSERT_EQ(1, PRAXO_Dev_Open(&reopen));
    m_Handle = reopen.handle;
    // The new handle must differ from the closed one; if the number were reused, a caller's stale
    // handle would work again.
    EXPECT_NE(old, m_Handle);
}

TEST_F(ContractTest, ZeroCamerasAreDescribable) {
    Describe("cameras = 0\n");
    EXPECT_EQ(0u, m_Init.cameraCount);
    // The handle starts non-null so that the check below proves a failed open writes null. This
    // differs from the query calls, which leave their out-fields alone when they refuse.
    PRAXO_OPEN open{0, reinterpret_cast<PRAXO_HANDLE>(1)};
    EXPECT_NE(1, PRAXO_Dev_Open(&open));
    EXPECT_EQ(nullptr, open.handle);
    PRAXO_INFO name{PRAXO_INFO_NAME, 0, nullptr, 0};
    EXPECT_NE(1, PRAXO_Dev_GetInfoEx(0, &name));
    // With no camera attached there is no setting to read, and ReadSetting reports that as -1.
    EXPECT_EQ(-1.0, PraxoSim_ReadSetting(PRAXO_CAPA_HFLIP, 0));
}

TEST_F(ContractTest, MalformedDescriptionsAreRefused) {
    // Each text breaks one rule: a misspelt key, a wrong size separator, an empty list, a minimum
    // above the maximum, three numbers where four are needed, a resolution index past the list, an
    // unknown word, a camera count that disagrees with the sections, and a camera key before any
    // section.
    const char* const bad[] = {
        "[camera]\nnmae = typo\n",
        "[camera]\nresolutions = 640-480\n",
        "[camera]\nresolutions =\n",
        "[camera]\ngain = 5 1 0.1 2\n",
        "[camera]\ngain = 1 16 0.1\n",
        "[camera]\nresolution = 9\n",
        "[camera]\nwhite_balance = sometimes\n",
        "cameras = 2\n[camera]\n",
        "name = outside a section\n",
    };
    for (const char* text : bad) EXPECT_EQ(0, PraxoSim_Reset(text)) << text;
    EXPECT_EQ(1, PraxoSim_Reset("cameras = 2\n[camera]\nname = A.1\n[camera]\nname = B.2\n"));
    // Reset replaces the attached cameras, and a new Api_Init reports the new count. Camera
    // indices follow the order of the sections, so index 1 is "B.2".
    PRAXO_INIT init{0, nullptr};
    ASSERT_EQ(1, PRAXO_Api_Init(&init));
    EXPECT_EQ(2u, init.cameraCount);
    PRAXO_INFO name{PRAXO_INFO_NAME, 0, nullptr, 0};
    ASSERT_EQ(1, PRAXO_Dev_GetInfoEx(1, &name));
    EXPECT_STREQ("B.2", name.text);
}

TEST_F(ContractTest, DescriptionFileFromEnvironment) {
    std::string path = ::testing::TempDir() + "praxo-sim-description.txt";
    {
        // The inner scope closes the stream, so the whole text is in the file before Describe
        // reads it.
        std::ofstream out(path);
        out << "# two cameras\n[camera]\nname = FILE-CAM.0000001\nproduct = 0x1234\n[camera]\n";
    }
    support::SetEnvironment("PRAXO_SIM_CONFIG", path.c_str());
    Describe(nullptr);
    // The variable and the file are removed before the first check, so a failed assertion cannot
    // leave them behind for later tests.
    support::SetEnvironment("PRAXO_SIM_CONFIG", nullptr);
    std::remove(path.c_str());
    // Without a "cameras" line the count comes from the number of sections. The second section is
    // empty and still counts as a camera.
    EXPECT_EQ(2u, m_Init.cameraCount);
    PRAXO_INFO product{PRAXO_INFO_PRODUCT, 0, nullptr, 0};
    ASSERT_EQ(1, PRAXO_Dev_GetInfo(m_Handle, &product));
    EXPECT_EQ(0x1234, product.value);
}

TEST_F(ContractTest, CallLogFormat) {
    // Setting up the fixture makes library calls too, so the log is emptied to begin with the
    // calls below.
    PraxoSim_ClearCallLog();
    int value = 0;
    double d = 0;
    char text[64];
    PRAXO_VALUE_TEXT vt{PRAXO_CAPA_RESOLUTION, 0, 1, text, sizeof text};
    PRAXO_PROP_ATTR pa{PRAXO_PROP_GAMMA, 0, 0, 0, 0, 0};
    PRAXO_INFO info{PRAXO_INFO_WIDTH, 0, nullptr, 2};
    // Statuses are ignored here because only the logged text matters. A line holds the call's name
    // and its inputs, without the handle or results: the text query logs id 0, index 1 and buffer
    // size 64. The Buf_Alloc and Cap_Start lines come from StartCapture.
    PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_CHANNEL_GAIN, 2.5, 3);
    PRAXO_Prop_GetValue(m_Handle, PRAXO_PROP_EXPOSURE, &d, 0);
    PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_AUTO_EXPOSURE, 1);
    PRAXO_Capa_GetValue(m_Handle, PRAXO_CAPA_WHITE_BALANCE, &value);
    PRAXO_Capa_GetValueText(m_Handle, &vt);
    PRAXO_Prop_GetAttr(m_Handle, &pa);
    PRAXO_Dev_GetInfo(m_Handle, &info);
    PRAXO_File_LoadProfiles(m_Handle, "PARAMETER_TEAM_C");
    StartCapture();
    PRAXO_Buf_AbortWait(m_Handle);
    EXPECT_EQ("PRAXO_Prop_SetValue 12 2.5 3\n"
              "PRAXO_Prop_GetValue 1 0\n"
              "PRAXO_Capa_SetValue 3 1\n"
              "PRAXO_Capa_GetValue 6\n"
              "PRAXO_Capa_GetValueText 0 1 64\n"
              "PRAXO_Prop_GetAttr 8 0\n"
              "PRAXO_Dev_GetInfo 10 2\n"
              "PRAXO_File_LoadProfiles PARAMETER_TEAM_C\n"
              "PRAXO_Buf_Alloc 18 1\n"
              "PRAXO_Cap_Start 0\n"
              "PRAXO_Buf_AbortWait\n",
              Log());

    char small[8];
    // The return value is the length of the whole log even when the buffer is too small, so a
    // caller can size a buffer from it. Here 8 bytes receive seven characters and the terminator.
    // Reading does not empty the log.
    int whole = PraxoSim_GetCallLog(small, sizeof small);
    EXPECT_EQ(static_cast<int>(Log().size()), whole);
    EXPECT_STREQ("PRAXO_P", small);
}

TEST_F(ContractTest, FaultsFailNamedCallsAfterSkipForCount) {
    // The arguments after the name are the status to return, how many calls to let through and how
    // many to fail. With 1 and 2, the first of five calls succeeds, the second and third return
    // -42, and the last two succeed again.
    PraxoSim_SetFault("PRAXO_Prop_SetValue", -42, 1, 2);
    int got[5];
    for (int& g : got) g = PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_GAMMA, 120, 0);
    EXPECT_EQ(1, got[0]);
    EXPECT_EQ(-42, got[1]);
    EXPECT_EQ(-42, got[2]);
    EXPECT_EQ(1, got[3]);
    EXPECT_EQ(1, got[4]);
    // Faulted calls are still logged.
    std::string log = Log();
    size_t lines = 0;
    for (size_t at = log.find("PRAXO_Prop_SetValue 8 120 0"); at != std::string::npos;
         at = log.find("PRAXO_Prop_SetValue 8 120 0", at + 1))
        ++lines;
    EXPECT_EQ(5u, lines);

    // A count of -1 keeps the fault active until it is cleared, which a null call name does. The
    // injected status may also be 0, which callers must treat as a failure because success is 1.
    PraxoSim_SetFault("PRAXO_Capa_GetValue", 0, 0, -1);
    int value = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, PRAXO_Capa_GetValue(m_Handle, PRAXO_CAPA_HFLIP, &value));
    PraxoSim_SetFault(nullptr, 0, 0, 0);
    EXPECT_EQ(1, PRAXO_Capa_GetValue(m_Handle, PRAXO_CAPA_HFLIP, &value));
}

TEST_F(ContractTest, RemovedCameraFailsDeviceCalls) {
    PraxoSim_RemoveCamera();
    int value = 0;
    // The handle itself stays known after the loss: the status is CAMERA_GONE, not BAD_HANDLE as
    // for a closed handle.
    EXPECT_EQ(PRAXOSIM_CAMERA_GONE, PRAXO_Capa_GetValue(m_Handle, PRAXO_CAPA_HFLIP, &value));
    EXPECT_EQ(PRAXOSIM_CAMERA_GONE, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_GAMMA, 100, 0));
    // The count starts at 9 so that the zero below has to be written by the call.
    PRAXO_INIT again{9, nullptr};
    ASSERT_EQ(1, PRAXO_Api_Init(&again));
    EXPECT_EQ(0u, again.cameraCount);
}

} // namespace

namespace {

// Out-fields a call does not promise stay as the caller gave them: a refused query
// writes nothing, and each info query fills only its own field.
TEST_F(ContractTest, CallsLeaveWhatTheyDoNotPromiseAsTheCallerGaveIt) {
    static const char kMine[] = "caller's";
    PRAXO_INFO info{PRAXO_INFO_PRODUCT, 77, kMine, 0};
    ASSERT_EQ(1, PRAXO_Dev_GetInfo(m_Handle, &info));
    // This compares addresses, not characters, so it proves that the field itself was left alone.
    EXPECT_EQ(kMine, info.text);
    info = PRAXO_INFO{PRAXO_INFO_NAME, 77, kMine, 0};
    // Asking for the name by handle succeeds but fills neither field. The name text comes from
    // GetInfoEx, checked next, which in turn leaves the number alone.
    ASSERT_EQ(1, PRAXO_Dev_GetInfo(m_Handle, &info));
    EXPECT_EQ(77, info.value);
    EXPECT_EQ(kMine, info.text);
    info = PRAXO_INFO{PRAXO_INFO_NAME, 77, nullptr, 0};
    ASSERT_EQ(1, PRAXO_Dev_GetInfoEx(0, &info));
    EXPECT_EQ(77, info.value);
    info = PRAXO_INFO{PRAXO_INFO_WIDTH, 77, kMine, 5};
    EXPECT_EQ(PRAXOSIM_BAD_ARGUMENT, PRAXO_Dev_GetInfo(m_Handle, &info));
    EXPECT_EQ(77, info.value);

    PRAXO_CAPA_ATTR capa{77, -5, -6, {}};
    EXPECT_EQ(PRAXOSIM_UNSUPPORTED, PRAXO_Capa_GetAttr(m_Handle, &capa));
    EXPECT_EQ(-5, capa.minimum);
    EXPECT_EQ(-6, capa.maximum);
    // Describe attaches a new camera and opens it in m_Handle, so the refusals below come from
    // features this description turns off, not from unknown ids as above.
    Describe("[camera]\nresolutions = 64X32\nspeeds = none\nauto_exposure = no\ngain = none\n");
    for (int id : {PRAXO_CAPA_FRAME_SPEED, PRAXO_CAPA_AUTO_EXPOSURE}) {
        capa = PRAXO_CAPA_ATTR{id, -5, -6, {}};
        EXPECT_EQ(PRAXOSIM_UNSUPPORTED, PRAXO_Capa_GetAttr(m_Handle, &capa)) << id;
        EXPECT_EQ(-5, capa.minimum) << id;
        EXPECT_EQ(-6, capa.maximum) << id;
    }
    int32_t value = -7;
    EXPECT_EQ(PRAXOSIM_UNSUPPORTED, PRAXO_Capa_GetValue(m_Handle, PRAXO_CAPA_AUTO_EXPOSURE, &value));
    EXPECT_EQ(-7, value);
    // The four fields start with different values, so a partial write or a swap between them would
    // show.
    PRAXO_PROP_ATTR prop{PRAXO_PROP_GAIN, 0, -1, -2, -3, -4};
    EXPECT_EQ(PRAXOSIM_UNSUPPORTED, PRAXO_Prop_GetAttr(m_Handle, &prop));
    EXPECT_EQ(-1, prop.minimum);
    EXPECT_EQ(-2, prop.maximum);
    EXPECT_EQ(-3, prop.defaultValue);
    EXPECT_EQ(-4, prop.step);
    double reading = -8;
    EXPECT_EQ(PRAXOSIM_UNSUPPORTED, PRAXO_Prop_GetValue(m_Handle, PRAXO_PROP_GAIN, &reading, 0));
    EXPECT_EQ(-8, reading);
}

// A name is the library's until Api_Uninit: after it, a kept pointer reads no name.
TEST_F(ContractTest, NameTextLastsUntilUninit) {
    PRAXO_INFO name{PRAXO_INFO_NAME, 0, nullptr, 0};
    ASSERT_EQ(1, PRAXO_Dev_GetInfoEx(0, &name));
    const char* kept = name.text;
    // A second query must not disturb the text handed out by the first, so both pointers are read
    // afterwards.
    ASSERT_EQ(1, PRAXO_Dev_GetInfoEx(0, &name));
    EXPECT_STREQ("NX7-CAM.0000042", name.text);
    EXPECT_STREQ("NX7-CAM.0000042", kept);
    Close();
    // The check reads through the old pointer, so the simulator has to keep that memory readable
    // after Api_Uninit and change its content. Freeing it instead would make this line read
    // released memory.
    EXPECT_STRNE("NX7-CAM.0000042", kept);
    // After a new start the name is available again, but it has to be asked for anew.
    Describe(kSmallCamera);
    ASSERT_EQ(1, PRAXO_Dev_GetInfoEx(0, &name));
    EXPECT_STREQ("NX7-CAM.0000042", name.text);
}

}  // namespace

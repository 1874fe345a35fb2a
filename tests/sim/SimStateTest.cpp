// Multi-read sequences (one-push white balance, flat field) and parameter-team profiles.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "SimSupport.h"

namespace {

using StateTest = SimTest;

// Reading is what moves a running sequence on, so the number of reads is part of each test. Every
// read starts from -1, which shows up in the result if a call answers without writing.
std::vector<int> Reads(PRAXO_HANDLE h, int id, int count) {
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        int v = -1;
        EXPECT_EQ(1, PRAXO_Capa_GetValue(h, id, &v));
        values.push_back(v);
    }
    return values;
}

// Channels count from 1: red, green, blue. The neutral gain is 64.
double Channel(PRAXO_HANDLE h, int channel) {
    double v = -1;
    EXPECT_EQ(1, PRAXO_Prop_GetValue(h, PRAXO_PROP_CHANNEL_GAIN, &v, channel));
    return v;
}

TEST_F(StateTest, OnePushWhiteBalanceRunsThenBalancesChannels) {
    ASSERT_DOUBLE_EQ(64, Channel(m_Handle, 1));
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_WHITE_BALANCE, 1));
    // The switch stays at 1 for three reads and then falls back to 0 by itself. The gains are
    // compared only after these reads, once the run is over.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 0, 0}), Reads(m_Handle, PRAXO_CAPA_WHITE_BALANCE, 5));
    // The slide is warm: red comes down, blue goes up.
    EXPECT_LT(Channel(m_Handle, 1), 64);
    // Green is the reference the other two are matched to, so it keeps its neutral gain.
    EXPECT_DOUBLE_EQ(64, Channel(m_Handle, 2));
    EXPECT_GT(Channel(m_Handle, 3), 64);
}

// Mode 2 does not end by itself, however often it is read. While it runs, writing a channel gain
// is refused as a wrong state; switching it off keeps the gains it found and gives them back to
// the caller.
TEST_F(StateTest, ContinuousWhiteBalanceOwnsTheChannelGains) {
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_WHITE_BALANCE, 2));
    EXPECT_EQ((std::vector<int>{2, 2}), Reads(m_Handle, PRAXO_CAPA_WHITE_BALANCE, 2));
    EXPECT_EQ(PRAXOSIM_WRONG_STATE, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_CHANNEL_GAIN, 100, 1));
    double balancedRed = Channel(m_Handle, 1);
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_WHITE_BALANCE, 0));
    EXPECT_DOUBLE_EQ(balancedRed, Channel(m_Handle, 1));
    EXPECT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_CHANNEL_GAIN, 100, 1));
}

// A step sets the mode and then lists what the following reads must answer. Mode 1 takes the
// reference and returns to 0 after three reads. Mode 2 computes the correction, and ends at 3 when
// there is a reference and at 0 when there is none.
TEST_F(StateTest, FlatFieldSequences) {
    struct Step {
        int set;
        std::vector<int> reads;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"compute without reference fails", {{2, {2, 2, 2, 0, 0}}}},
        {"reference then compute", {{1, {1, 1, 1, 0}}, {2, {2, 2, 2, 3, 3}}}},
        {"correction off again", {{1, {1, 1, 1, 0}}, {2, {2, 2, 2, 3}}, {0, {0}}}},
        {"direct on after reference", {{1, {1, 1, 1, 0}}, {3, {3}}}},
    };
    for (const Case& c : cases) {
        // A new description drops the reference of the case before, which would otherwise let a
        // later compute succeed.
        Describe(kSmallCamera);
        for (const Step& s : c.steps) {
            ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_FLAT_FIELD, s.set)) << c.name;
            EXPECT_EQ(s.reads, Reads(m_Handle, PRAXO_CAPA_FLAT_FIELD, static_cast<int>(s.reads.size()))) << c.name;
        }
    }
    Describe(kSmallCamera);
    // The two refusals differ: 3 is a real mode that needs a reference first, so it is a wrong
    // state, while 4 is no mode at all.
    EXPECT_EQ(PRAXOSIM_WRONG_STATE, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_FLAT_FIELD, 3));
    EXPECT_EQ(PRAXOSIM_BAD_ARGUMENT, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_FLAT_FIELD, 4));
}

// Gives each test its own folder, named after the test, so saved teams of one test cannot be found
// by another.
class ProfileTest : public SimTest {
protected:
    void SetUp() override {
        // The base class goes first: it resets the simulator and initialises it with a folder of
        // its own. The second initialisation below then points the opened camera at this test's
        // folder.
        SimTest::SetUp();
        m_Folder = ::testing::TempDir() + "praxo-sim-profiles-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(m_Folder);
        // The filter hands over its folder ending in a backslash, on every platform.
        m_FolderText = m_Folder + "\\";
        // The path is a member, so the pointer stays good for the whole test and can be passed
        // again after another Describe().
        PRAXO_INIT init{0, m_FolderText.c_str()};
        ASSERT_EQ(1, PRAXO_Api_Init(&init));
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed never
        // keeps the base class from closing the camera. It takes the path without the backslash,
        // which is an ordinary character in names on some platforms.
        std::filesystem::remove_all(m_Folder, ignored);
        SimTest::TearDown();
    }
    std::string m_Folder, m_FolderText;
};

// Team A is saved with gamma 150 and team B with 80, then the other settings are changed before A
// is loaded. A load that did nothing, or that took the wrong team, would leave other numbers
// behind.
TEST_F(ProfileTest, SaveAndLoadRoundTrip) {
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_GAMMA, 150, 0));
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_EXPOSURE, 12.3, 0));
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_CHANNEL_GAIN, 77, 3));
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_HFLIP, 1));
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_RESOLUTION, 2));
    ASSERT_EQ(1, PRAXO_File_SaveProfiles(m_Handle, "PARAMETER_TEAM_A"));
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_GAMMA, 80, 0));
    ASSERT_EQ(1, PRAXO_File_SaveProfiles(m_Handle, "PARAMETER_TEAM_B"));

    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_EXPOSURE, 400, 0));
    ASSERT_EQ(1, PRAXO_Prop_SetValue(m_Handle, PRAXO_PROP_CHANNEL_GAIN, 20, 3));
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_HFLIP, 0));
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_RESOLUTION, 0));

    ASSERT_EQ(1, PRAXO_File_LoadProfiles(m_Handle, "PARAMETER_TEAM_A"));
    // ReadSetting looks into the simulator without the camera calls under test. Properties are
    // numbered from 1000 up and capabilities by their plain id, so the two do not collide.
    EXPECT_DOUBLE_EQ(150, PraxoSim_ReadSetting(1000 + PRAXO_PROP_GAMMA, 0));
    EXPECT_DOUBLE_EQ(12.3, PraxoSim_ReadSetting(1000 + PRAXO_PROP_EXPOSURE, 0));
    EXPECT_DOUBLE_EQ(77, PraxoSim_ReadSetting(1000 + PRAXO_PROP_CHANNEL_GAIN, 3));
    EXPECT_EQ(1, PraxoSim_ReadSetting(PRAXO_CAPA_HFLIP, 0));
    EXPECT_EQ(2, PraxoSim_ReadSetting(PRAXO_CAPA_RESOLUTION, 0));
    ASSERT_EQ(1, PRAXO_File_LoadProfiles(m_Handle, "PARAMETER_TEAM_B"));
    EXPECT_DOUBLE_EQ(80, PraxoSim_ReadSetting(1000 + PRAXO_PROP_GAMMA, 0));
}

TEST_F(ProfileTest, FlatFieldCorrectionComesBackWithItsReference) {
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_FLAT_FIELD, 1));
    // The answers do not matter here, but the reads do: it takes four to bring the reference to
    // its end (1, 1, 1, 0). Without them the compute below would not finish at 3.
    Reads(m_Handle, PRAXO_CAPA_FLAT_FIELD, 4);
    ASSERT_EQ(1, PRAXO_Capa_SetValue(m_Handle, PRAXO_CAPA_FLAT_FIELD, 2));
    ASSERT_EQ(3, Reads(m_Handle, PRAXO_CAPA_FLAT_FIELD, 4).back());
    ASSERT_EQ(1, PRAXO_File_SaveProfiles(m_Handle, "PARAMETER_TEAM_D"));
    Describe(kSmallCamera);
    // Describe() initialised with its own folder again, so the test's folder must be given once
    // more before loading.
    PRAXO_INIT init{0, m_FolderText.c_str()};
    ASSERT_EQ(1, PRAXO_Api_Init(&init));
    ASSERT_EQ(1, PRAXO_File_LoadProfiles(m_Handle, "PARAMETER_TEAM_D"));
    // Mode 3 is refused on a fresh camera, so reading it back shows that the profile carried the
    // reference along with the mode.
    EXPECT_EQ(3, PraxoSim_ReadSetting(PRAXO_CAPA_FLAT_FIELD, 0));
}

// Separates two kinds of failure: a well-formed name with no file is a file error, while an empty,
// null or malformed name is a bad argument. Slashes and spaces are refused, so a name cannot lead
// out of the folder.
TEST_F(ProfileTest, LoadFailsForMissingOrForeignTeams) {
    struct Case {
        const char* team;
        int wantStatus;
    };
    const Case cases[] = {
        {"PARAMETER_TEAM_C", PRAXOSIM_FILE_ERROR}, // never saved
        {"", PRAXOSIM_BAD_ARGUMENT},
        {nullptr, PRAXOSIM_BAD_ARGUMENT},
        {"../PARAMETER_TEAM_A", PRAXOSIM_BAD_ARGUMENT},
        {"TEAM A", PRAXOSIM_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is undefined, hence the substitute text.
        EXPECT_EQ(c.wantStatus, PRAXO_File_LoadProfiles(m_Handle, c.team)) << (c.team ? c.team : "(null)");
    }
    EXPECT_EQ(PRAXOSIM_BAD_ARGUMENT, PRAXO_File_SaveProfiles(m_Handle, "a/b"));
}

// The file is refused for its second line, whose value is far out of range. Gamma still has its
// start value 100 afterwards, so a load has to check the whole file before it applies any of it.
TEST_F(ProfileTest, CorruptProfileChangesNothing) {
    ASSERT_EQ(1, PRAXO_File_SaveProfiles(m_Handle, "PARAMETER_TEAM_A"));
    {
        FILE* f = std::fopen((m_Folder + "/PARAMETER_TEAM_A.profile").c_str(), "w");
        ASSERT_NE(nullptr, f);
        std::fputs("prop 8 0 = 150\nprop 1 0 = 99999\n", f);
        // Closing flushes the text to disk, which has to happen before the simulator opens the
        // file.
        std::fclose(f);
    }
    EXPECT_EQ(PRAXOSIM_FILE_ERROR, PRAXO_File_LoadProfiles(m_Handle, "PARAMETER_TEAM_A"));
    EXPECT_DOUBLE_EQ(100, PraxoSim_ReadSetting(1000 + PRAXO_PROP_GAMMA, 0));
}

} // namespace

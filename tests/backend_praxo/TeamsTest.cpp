// Parameter teams and the start-up values kept in the INI file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "backend_praxo/CameraDevice.h"
#include "praxo/praxo_sim.h"
#include "support/Module.h"

namespace {

// Saves and loads parameter teams and reads the start-up values of the settings file on a bare
// CameraDevice, without an engine around it. Open resets the simulated world, opens the device and
// then clears the call log, so the calls a test counts are its own. The tests of the settings file
// leave Open out: they reset the world for each case and use one device that was never opened, so
// nothing but the file and the fields they set can shape the answer. TearDown closes the device in
// both kinds of test.
class TeamsTest : public ::testing::Test {
protected:
    void Open(const char* description) {
        ResetWorld(description);
        m_Device.Open();
        PraxoSim_ClearCallLog();
    }
    void TearDown() override { m_Device.Close(); }

    CameraDevice m_Device;
};

bool Mentions(const std::string& line, const std::string& word) { return line.find(word) != std::string::npos; }

#ifndef _WIN32
// The folders that keep a test program's settings file and records apart from every
// other program's are made in the temporary folder the program was given, not in /tmp.
TEST(PrivateFolders, LieInTheTemporaryFolderTheProgramWasGiven) {
    // Comes before the variables are saved, so the folders restored later are the private ones it
    // has set up.
    PrepareModule();
    const char* const names[] = {"HOME", "XDG_CONFIG_HOME", "TMPDIR"};
    std::string saved[3];
    // A std::string cannot be built from the null that getenv gives for an unset variable. Such a
    // variable is put back as empty, not as unset.
    for (int i = 0; i < 3; ++i) saved[i] = std::getenv(names[i]) ? std::getenv(names[i]) : "";
    const std::filesystem::path given = std::filesystem::path(saved[2]) / "given temp";
    std::filesystem::create_directories(given);
    for (const std::string& tmpdir : {given.string(), given.string() + "/"}) {
        setenv("TMPDIR", tmpdir.c_str(), 1);
        const std::filesystem::path root = support::MakePrivateFolders();
        // Copied into strings at once, because the setenv calls that follow may invalidate the
        // pointers getenv returned.
        const std::string home = std::getenv("HOME"), config = std::getenv("XDG_CONFIG_HOME"),
                          temp = std::getenv("TMPDIR");
        // Restored before the first ASSERT: a failed one leaves the test, and later tests would
        // then run with these folders.
        for (int i = 0; i < 3; ++i) setenv(names[i], saved[i].c_str(), 1);
        ASSERT_FALSE(root.empty()) << tmpdir;
        EXPECT_EQ(given, root.parent_path()) << tmpdir;
        EXPECT_EQ(root.string(), home);
        EXPECT_EQ((root / "config").string(), config);
        EXPECT_EQ((root / "tmp").string(), temp);
        EXPECT_TRUE(std::filesystem::is_directory(root / "config"));
        EXPECT_TRUE(std::filesystem::is_directory(root / "tmp"));
        std::filesystem::remove_all(root);
    }
    std::filesystem::remove_all(given);
}
#endif

TEST_F(TeamsTest, OutOfRangeIndexReusesTheLastName) {
    Open(kFiveResolutions);
    EXPECT_TRUE(m_Device.m_TeamName.empty());
    m_Device.SaveTeam(2);
    EXPECT_EQ(1, m_Device.LoadTeam(2));
    EXPECT_EQ("PARAMETER_TEAM_C", m_Device.m_TeamName);
    // Index 7 has no name of its own, so the name set by index 2 stays and team C is saved a
    // second time: two saves and one load in the log.
    m_Device.SaveTeam(7);
    EXPECT_EQ("PARAMETER_TEAM_C", m_Device.m_TeamName);

    std::vector<std::string> saves = CallsTo("PRAXO_File_SaveProfiles");
    std::vector<std::string> loads = CallsTo("PRAXO_File_LoadProfiles");
    ASSERT_EQ(2u, saves.size());
    ASSERT_EQ(1u, loads.size());
    EXPECT_TRUE(Mentions(loads[0], "PARAMETER_TEAM_C"));
    EXPECT_TRUE(Mentions(saves[1], "PARAMETER_TEAM_C"));
}

TEST_F(TeamsTest, EveryIndexHasItsName) {
    Open(kFiveResolutions);
    const char* names[] = {"PARAMETER_TEAM_A", "PARAMETER_TEAM_B", "PARAMETER_TEAM_C", "PARAMETER_TEAM_D"};
    for (int i = 0; i < 4; ++i) {
        m_Device.SaveTeam(i);
        EXPECT_EQ(names[i], m_Device.m_TeamName);
    }
}

TEST_F(TeamsTest, LibraryFailureIsNoValue) {
    Open(kFiveResolutions);
    // The last argument limits the fault to one call. The load fails with an error code and the
    // save with a plain 0, and both must come out as kNoValue.
    PraxoSim_SetFault("PRAXO_File_LoadProfiles", PRAXOSIM_FILE_ERROR, 0, 1);
    EXPECT_EQ(kNoValue, m_Device.LoadTeam(3));
    PraxoSim_SetFault("PRAXO_File_SaveProfiles", 0, 0, 1);
    EXPECT_EQ(kNoValue, m_Device.SaveTeam(3));
}

TEST_F(TeamsTest, SavedTeamComesBack) {
    Open("cameras = 1\n[camera]\nname = ABC\nauto_exposure = no\ngamma = 10 300 1 100\n");
    m_Device.SetGamma(150);
    ASSERT_EQ(1, m_Device.SaveTeam(1));
    // Moves gamma away from the saved 150, so a load that did nothing would leave 50 and fail the
    // test.
    m_Device.SetGamma(50);
    ASSERT_EQ(1, m_Device.LoadTeam(1));
    EXPECT_EQ(150, m_Device.GetGamma());
}

struct SetResCase {
    const char* name;
    const char* ini;  // null: no file
    bool expected;
};

TEST_F(TeamsTest, SetResReadsAsFlag) {
    const SetResCase cases[] = {
        {"stored 0", "[p]\r\nSetRes=0\r\n", false},
        {"stored 5", "[p]\r\nSetRes=5\r\n", true},
        {"stored 1", "[p]\r\nSetRes=1\r\n", true},
        {"key missing", "[p]\r\nOther=0\r\n", true},
        {"no file", nullptr, true},
    };
    for (const SetResCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(kFiveResolutions);
        if (c.ini) WriteIni(c.ini);
        // Starts as the opposite of the expected value, so a flag that LoadSetRes left alone is
        // noticed.
        bool flag = !c.expected;
        EXPECT_EQ(c.expected, m_Device.LoadSetRes(&flag));
        EXPECT_EQ(c.expected, flag);
        EXPECT_EQ(c.expected, m_Device.m_SetRes);
    }
}

TEST_F(TeamsTest, SaveSetResWritesOneOrZero) {
    ResetWorld(kFiveResolutions);
    m_Device.SaveSetRes(false);
    // The file's text is checked besides the value read back, since a save and a load that were
    // both inverted would still agree with each other.
    EXPECT_NE(std::string::npos, ReadIni().find("SetRes=0"));
    EXPECT_FALSE(m_Device.LoadSetRes());
    m_Device.SaveSetRes(true);
    EXPECT_NE(std::string::npos, ReadIni().find("SetRes=1"));
    EXPECT_TRUE(m_Device.LoadSetRes());
}

struct TeamIndexCase {
    const char* name;
    const char* cameraName;
    const char* ini;
    int expected;
};

TEST_F(TeamsTest, TeamIndexComesFromTheCameraSection) {
    const TeamIndexCase cases[] = {
        {"named camera", "ABC", "[ABC_p]\r\nindex=2\r\n[_p]\r\nindex=3\r\n", 2},
        {"no camera name", "", "[ABC_p]\r\nindex=2\r\n[_p]\r\nindex=3\r\n", 3},
        {"other camera only", "XYZ", "[ABC_p]\r\nindex=2\r\n", -1},
        {"no file", "ABC", nullptr, -1},
    };
    for (const TeamIndexCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWorld(kFiveResolutions);
        if (c.ini) WriteIni(c.ini);
        // The section is the camera's name followed by "_p", so ABC reads [ABC_p] and an empty
        // name reads [_p]. The name is written straight into the field because no camera is opened
        // here.
        CopyText(m_Device.m_Name, sizeof m_Device.m_Name, c.cameraName);
        EXPECT_EQ(c.expected, m_Device.GetTeamIndex());
    }
}

}  // namespace

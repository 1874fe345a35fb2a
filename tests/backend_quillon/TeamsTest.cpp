// Parameter teams in the INI file: what a save writes, what a load applies and in which
// order, and the frame-speed rule of a few models.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "backend_quillon/CameraDevice.h"
#include "quillon/quillon_sim.h"

namespace {

// The part of the name before its last dot is the model and with it the INI section prefix:
// "PVM500.1" is stored under "PVM500_p" and "PVM500_2".
std::string OneCamera(const std::string& name) {
    return "cameras = 1\n[camera]\nname = " + name + "\nresolutions = 640X480\n";
}

// The key=value lines of one INI section, in file order.
std::vector<std::string> SectionLines(const std::string& ini, const std::string& section) {
    std::vector<std::string> lines;
    std::istringstream in(ini);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        // getline cuts at the line feed only. With the carriage return left on, a header would
        // never equal the "[section]" text below.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Each header decides afresh, so a section ends where the next begins. The whole
            // header is compared, so "PVM500_2" does not match "PVM500_20".
            inside = line == "[" + section + "]";
            continue;
        }
        if (inside && !line.empty()) lines.push_back(line);
    }
    return lines;
}

// The order in which a load must call the library, which is not the order of the keys in the file:
// frame is the seventh key but SetPixelclock comes first, and saturation goes before mono. Fifteen
// keys make thirteen calls because r, g and b share SetChannelGain.
const std::vector<std::string> kSetters = {
    "SetPixelclock", "SetAutoExposure", "SetAETarget", "SetExposure", "SetAnaloggain",
    "SetGamma", "SetContrast", "SetFlip", "SetBlacklevel", "SetFlatfieldState",
    "SetChannelGain", "SetSaturation", "SetMonochrome"};

class TeamsTest : public ::testing::Test {
protected:
    // ResetWorld comes first so that the device takes its name from the new simulator. The log is
    // cleared last, so tests see only the calls made after opening.
    void Open(const std::string& name) {
        ResetWorld(OneCamera(name).c_str());
        m_Device.SetName(m_Device.DeviceName(0));
        QuillonSim_ClearCallLog();
    }

    CameraDevice m_Device;
};

TEST_F(TeamsTest, NoTeamSavedReadsAsMinusOne) {
    Open("PVM500.1");
    // -1 keeps "nothing saved" apart from team 0, which is a valid index.
    EXPECT_EQ(-1, m_Device.GetTeamIndex());
}

TEST_F(TeamsTest, SaveWritesTheIndexAndFifteenKeysInOrder) {
    Open("PVM500.1");
    ::SetAutoExposure(0, m_Device.Name());
    ::SetExposure(33.3f, m_Device.Name());
    ::SetAETarget(120, m_Device.Name());
    ::SetChannelGain(11, 22, 33, m_Device.Name());
    ::SetFlip(3, m_Device.Name());
    EXPECT_EQ(1, m_Device.SaveTeam(2));
    EXPECT_EQ(2, m_Device.GetTeamIndex());

    const std::string ini = ReadIni();
    EXPECT_EQ((std::vector<std::string>{"index=2"}), SectionLines(ini, "PVM500_p"));
    const std::vector<std::string> team = SectionLines(ini, "PVM500_2");
    const char* const keys[] = {"ae", "target", "exp", "gain", "gamma", "contrast", "frame", "flip",
                                "bl", "ff", "r", "g", "b", "mono", "saturation"};
    // An ASSERT, because the loop below indexes keys by the team's line count and would run past
    // the array with more than fifteen lines.
    ASSERT_EQ(15u, team.size()) << ini;
    for (std::size_t i = 0; i < team.size(); ++i)
        EXPECT_EQ(std::string(keys[i]) + "=", team[i].substr(0, team[i].find('=') + 1)) << i;
    EXPECT_EQ("ae=0", team[0]);
    EXPECT_EQ("target=120", team[1]);
    EXPECT_EQ("exp=33.30", team[2]);
    EXPECT_EQ("flip=3", team[7]);
    // The setter takes blue, green, red: SetChannelGain(11, 22, 33) is saved as r=33, g=22, b=11.
    EXPECT_EQ("r=33", team[10]);
    EXPECT_EQ("g=22", team[11]);
    EXPECT_EQ("b=11", team[12]);
}

TEST_F(TeamsTest, LoadAppliesEveryKeyInOrderStraightToTheLibrary) {
    Open("Fleetscan.9");
    // Starting from index=0 shows that the 1 read at the end was recorded by the load.
    WriteIni("[Fleetscan_p]\r\nindex=0\r\n[Fleetscan_1]\r\nae=1\r\ntarget=99\r\nexp=12.50\r\ngain=4\r\n"
             "gamma=90\r\ncontrast=70\r\nframe=1\r\nflip=2\r\nbl=5\r\nff=1\r\nr=31\r\ng=32\r\nb=33\r\n"
             "mono=1\r\nsaturation=80\r\n");
    EXPECT_EQ(1, m_Device.LoadTeam(1));
    // Equal lists mean that each setter ran exactly once and in this order.
    EXPECT_EQ(kSetters, NamesAmong(kSetters));
    EXPECT_EQ((std::vector<std::string>{"SetChannelGain 33 32 31"}), CallsTo("SetChannelGain"));
    // Applied although the team switches auto exposure on.
    EXPECT_NEAR(12.5, QuillonSim_ReadSetting("Exposure"), 0.01);
    EXPECT_EQ(99.0, QuillonSim_ReadSetting("AETarget"));
    EXPECT_EQ(80.0, QuillonSim_ReadSetting("Saturation"));
    EXPECT_EQ(1.0, QuillonSim_ReadSetting("Monochrome"));
    EXPECT_EQ(1, m_Device.GetTeamIndex());
}

TEST_F(TeamsTest, FrameSpeedOnLoadFollowsTheModel) {
    struct Case {
        const char* name;
        int stored;
        int applied;  // -1: no SetPixelclock
    };
    const Case cases[] = {
        {"PVM1000.1", 2, -1},      {"PVM1000.1", 3, -1},     {"PVM1000.1", 0, 3},
        {"KELDA-N1000.1", 1, 3},   {"KELDA-N1000.1", 3, -1}, {"PVM500.1", 0, 2},
        {"KELDA-N500.1", 0, 2},    {"KELDA-N500.1", 1, 1},   {"PVM500.1", 3, 3},
        {"Fleetscan.9", 0, 0},     {"Fleetscan.9", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.stored));
        // Opening anew for each case drops the previous INI and call log, so a SetPixelclock from
        // one case cannot count for the next.
        Open(c.name);
        const std::string model = m_Device.ModelName();
        WriteIni("[" + model + "_0]\r\nframe=" + std::to_string(c.stored) + "\r\nae=0\r\n");
        EXPECT_EQ(1, m_Device.LoadTeam(0));
        const std::vector<std::string> calls = CallsTo("SetPixelclock");
        if (c.applied < 0) {
            EXPECT_TRUE(calls.empty());
        } else {
            EXPECT_EQ((std::vector<std::string>{"SetPixelclock " + std::to_string(c.applied)}), calls);
        }
    }
}

TEST_F(TeamsTest, ATeamNeverSavedAppliesOnlyTheFrameSpeed) {
    Open("Fleetscan.9");
    // Team 1 has no section, so the load returns 0 and the recorded index must stay 3.
    WriteIni("[Fleetscan_p]\r\nindex=3\r\n");
    EXPECT_EQ(0, m_Device.LoadTeam(1));
    EXPECT_EQ((std::vector<std::string>{"SetPixelclock"}), NamesAmong(kSetters));
    EXPECT_EQ(3, m_Device.GetTeamIndex());
}

TEST_F(TeamsTest, SavedTeamLoadsBackIntoTheCamera) {
    Open("PVM131.4");
    ::SetAutoExposure(0, m_Device.Name());
    ::SetContrast(140, m_Device.Name());
    ::SetBlacklevel(7, m_Device.Name());
    m_Device.SaveTeam(3);
    ::SetContrast(60, m_Device.Name());
    ::SetBlacklevel(0, m_Device.Name());
    // Both settings were moved away after the save (140 to 60, 7 to 0), so only the load can bring
    // the saved values back.
    EXPECT_EQ(1, m_Device.LoadTeam(3));
    EXPECT_EQ(140.0, QuillonSim_ReadSetting("Contrast"));
    EXPECT_EQ(7.0, QuillonSim_ReadSetting("Blacklevel"));
}

}  // namespace

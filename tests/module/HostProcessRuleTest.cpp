/*
 * Checks the host-process decision on made-up process lists, so no real process has to run. Each
 * table row spells its list as a mix of counts and names, Snapshot expands that into a vector of
 * names, and the single test compares the verdict with the row's expected one.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "module/HostProcessRule.h"

namespace {

// A piece of a process list: `count` unrelated processes, or one named process.
struct Step {
    // Both constructors are implicit, so a braced list can mix numbers and names.
    Step(int count) : fillers(count) {}
    Step(const char* text) : name(text) {}
    int fillers = 0;
    // Null marks a filler step; Snapshot looks at this before the count.
    const char* name = nullptr;
};

// The list always opens with the idle process, as a real snapshot does.
std::vector<std::string> Snapshot(std::initializer_list<Step> steps) {
    // With {4, "Skype.exe"} this entry takes index 0, the fillers 1 to 4 and Skype.exe index 5.
    std::vector<std::string> names{"[System Process]"};
    for (const Step& step : steps) {
        if (step.name) {
            names.push_back(step.name);
        } else {
            // The count must not be negative, as the cast would make it huge.
            names.insert(names.end(), static_cast<size_t>(step.fillers), "svchost.exe");
        }
    }
    return names;
}

struct Case {
    const char* name;
    // Empty only in EmptySnapshot, which bypasses Snapshot and so lacks even the idle process.
    std::vector<std::string> processes;
    bool allowed;
};

// Positions in the comments count every process before, except "Skype.exe" itself.
const Case kCases[] = {
    {"SkypeAt5ThenAmcapAt9", Snapshot({4, "Skype.exe", 4, "AMCap.exe"}), true},
    {"AmcapAt4ThenSkypeAt5", Snapshot({3, "AMCap.exe", "Skype.exe"}), false},
    {"AmcapRightAfterSkypeSharesItsPosition", Snapshot({4, "Skype.exe", "AMCap.exe"}), true},
    {"AmcapBeforeSkypeWithNothingBetween", Snapshot({4, "AMCap.exe", "Skype.exe"}), false},
    {"SkypeAt3AmcapAt7BrowserAt12", Snapshot({2, "Skype.exe", 4, "AMCap.exe", 4, "360se.exe"}), false},
    {"BrowserDecidesAndSkypeIsIgnored", Snapshot({2, "360se.exe", 3, "AMCap.exe", 4, "Skype.exe"}), true},
    {"BrowserRightBeforeAmcap", Snapshot({2, "360se.exe", "AMCap.exe"}), true},
    {"SkypeAlone", Snapshot({6, "Skype.exe", 2}), false},
    {"BrowserAlone", Snapshot({6, "360se.exe", 2}), false},
    {"UpperCaseSkypeCounts", Snapshot({3, "SKYPE.EXE"}), false},
    {"MixedCaseNamesMatch", Snapshot({3, "skype.EXE", 2, "amcap.exe"}), true},
    {"MixedCaseBrowserAfterAmcap", Snapshot({1, "AMCAP.EXE", 2, "360SE.exe"}), false},
    {"LaterAmcapOverwritesEarlierOne", Snapshot({1, "AMCap.exe", 2, "Skype.exe", 1, "AMCap.exe"}), true},
    {"LaterSkypeOverwritesEarlierOne", Snapshot({1, "Skype.exe", 2, "AMCap.exe", 1, "Skype.exe"}), false},
    {"NeitherProgramButAmcap", Snapshot({5, "AMCap.exe", 5}), true},
    {"NeitherProgramNorAmcap", Snapshot({12}), true},
    {"SimilarNamesAreNotMatches", Snapshot({2, "MySkype.exe", "Skype.exe.bak", "360se", "skype"}), true},
    {"EmptySnapshot", {}, true},
};

TEST(HostProcessRule, DecidesByPositionsInSnapshotOrder) {
    for (const Case& c : kCases) {
        // EXPECT lets the remaining rows run after a mismatch, and the name tells which row
        // failed.
        EXPECT_EQ(module::HostProcessAllowed(c.processes), c.allowed) << c.name;
    }
}

}  // namespace

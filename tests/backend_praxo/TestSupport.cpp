/*
 * Gives each test a known starting state and turns the simulator's call log into something to
 * assert on. ResetWorld selects the module strings, drops faults left by an earlier test, rebuilds
 * the simulator and deletes stored files. CallsTo and FirstPositions then read the log by function
 * name, one for counts and arguments, the other for order.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <iterator>

#include "platform/StringTable.h"
#include "praxo/praxo_sim.h"
#include "support/Module.h"

const char* const kNoCamera = "cameras = 0\n";
const char* const kFiveResolutions =
    "cameras = 1\n"
    "[camera]\n"
    "name = ABC\n"
    "resolutions = 2592X1944, 1920X1080, 1280X720, 640X480, 320X240\n"
    "resolution = 3\n";

namespace {

// Only the strings the backend reads, as strings.rc carries them for the Wine build.
const platform::StringEntry kStrings[] = {
    {3, "Vantorel Camera (Praxo)"},
    {5, "\\PlugIn Configue\\"},
    {6, "DshowConfig.ini"},
    {7, "1"},
};

void UseBackendStrings() { platform::UseStringTable(kStrings, std::size(kStrings)); }

// A log line without arguments has no space; find then gives npos and substr returns the whole
// line.
std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

}  // namespace

void PrepareModule() { support::PrepareModule(UseBackendStrings); }

void ResetWorld(const char* description) {
    PrepareModule();
    PraxoSim_SetFault(nullptr, 0, 0, 0);
    PraxoSim_SetUnpaced(0);
    // A rejected description ends the run, since later checks would otherwise describe the wrong
    // camera.
    if (PraxoSim_Reset(description) != 1) std::abort();
    PraxoSim_ClearCallLog();
    support::RemoveIni();
    support::RemoveSavedConfiguration();
}

std::vector<std::string> CallsTo(const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& line : CallLog())
        if (NameOf(line) == name) found.push_back(line);
    return found;
}

std::vector<int> FirstPositions(const std::vector<std::string>& names) {
    std::vector<std::string> log = CallLog();
    std::vector<int> positions;
    for (const std::string& name : names) {
        int at = -1;
        for (std::size_t i = 0; i < log.size() && at < 0; ++i)
            if (NameOf(log[i]) == name) at = static_cast<int>(i);
        positions.push_back(at);
    }
    return positions;
}

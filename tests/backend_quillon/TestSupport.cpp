/*
 * Puts the simulated camera into a known state before a test and reads back which library
 * functions were called. ResetWorld clears held decodes, faults and pacing, loads the description
 * and removes files left by earlier tests. CallLog fetches the log as lines, and CallsTo and
 * NamesAmong filter it by the first word of a line.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Clock.h"
#include "StringTables.h"
#include "quillon/quillon_sim.h"
#include "support/Module.h"
#include "support/Simulator.h"

namespace {

// A call logged without arguments has no space; find then returns npos and substr keeps the whole
// line.
std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

}  // namespace

// Natively the deliverable's own string table; under Wine strings.rc carries it.
void PrepareModule() { support::PrepareModule(UseVantorelStrings); }

void ResetWorld(const char* description) {
    PrepareModule();
    QuillonSim_HoldDecode(0);
    QuillonSim_SetFault(nullptr, 0, 0, 0);
    QuillonSim_SetUnpaced(0);
    QuillonSim_SetFrameRate(0);
    // A rejected description ends the program, since later checks would run against the wrong
    // cameras.
    if (QuillonSim_Reset(description) != 1) std::abort();
    QuillonSim_ClearCallLog();
    support::RemoveIni();
    support::RemoveSavedConfiguration();
}

std::vector<std::string> CallLog() {
    const int length = QuillonSim_GetCallLog(nullptr, 0);
    // The reported length leaves out the terminator, hence one extra byte here and the trim
    // afterwards.
    std::string text(std::size_t(length) + 1, '\0');
    QuillonSim_GetCallLog(&text[0], length + 1);
    text.resize(std::size_t(length));
    return support::SplitLines(text);
}

std::vector<std::string> CallsTo(const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& line : CallLog())
        if (NameOf(line) == name) found.push_back(line);
    return found;
}

std::vector<std::string> NamesAmong(const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const std::string& line : CallLog()) {
        const std::string name = NameOf(line);
        if (std::find(names.begin(), names.end(), name) != names.end()) found.push_back(name);
    }
    return found;
}

bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        platform::SleepMs(5);
    }
    return done();
}

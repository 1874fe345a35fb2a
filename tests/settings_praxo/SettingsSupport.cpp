/*
 * Gives each settings test a simulated camera in a known state and searches the calls made to it.
 * CameraWorld resets the simulator before opening the adapter, then drops the opening calls from
 * the log. The search helpers work on copies of that log.
 */
#include "SettingsSupport.h"

#include <cstdlib>

#include "StringTables.h"
#include "praxo/praxo_sim.h"
#include "support/Module.h"

void PrepareModule() { support::PrepareModule(UseNX7FilterStrings); }

std::string Camera(const std::string& lines) { return "cameras = 1\n[camera]\n" + lines; }

std::size_t CallsLogged() { return CallLog().size(); }

CameraWorld::CameraWorld(const std::string& description) {
    PrepareModule();
    PraxoSim_SetFault(nullptr, 0, 0, 0);
    if (PraxoSim_Reset(description.c_str()) != 1) std::abort();
    support::RemoveIni();
    m_Device = std::make_unique<CameraDevice>();
    m_Device->Open();
    PraxoSim_ClearCallLog();
}

CameraWorld::~CameraWorld() {
    // Faults are cleared first so that one set by a test can't disturb closing.
    PraxoSim_SetFault(nullptr, 0, 0, 0);
    m_Device->Close();
}

void ClearCallLog() { PraxoSim_ClearCallLog(); }

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : CallLog())
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

int FindCall(const std::vector<std::string>& log, const std::string& line, int from) {
    // A negative start, such as a failed search's -1, begins at 0.
    for (std::size_t i = from < 0 ? 0 : std::size_t(from); i < log.size(); ++i)
        if (log[i] == line) return static_cast<int>(i);
    return -1;
}

std::vector<double> AllSettings() {
    std::vector<double> all;
    for (int id : {0, 1, 2, 3, 4, 5, 6, 15, 20}) all.push_back(Capability(id));
    for (int id : {0, 1, 2, 3, 5, 8, 9, 13}) all.push_back(Property(id));
    for (int channel = 1; channel <= 3; ++channel) all.push_back(Property(12, channel));
    return all;
}

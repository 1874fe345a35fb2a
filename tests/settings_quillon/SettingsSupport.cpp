/*
 * Puts the shared simulator into a known state around one camera device, then reads back the calls
 * that device caused. The constructor resets the simulator and removes saved files before the
 * adapter is named. Acquire joins capture once and polls until decoding has begun. CallLog turns
 * the simulator's text into lines, which CallsTo and FindCall search.
 */
#include "SettingsSupport.h"

#include <cstdlib>

#include "StringTables.h"
#include "platform/Clock.h"
#include "quillon/quillon_sim.h"
#include "support/Module.h"
#include "support/Simulator.h"
#include "support/ModuleFiles.h"

// Natively the deliverable's own string table; under Wine strings.rc carries it.
void PrepareModule() { support::PrepareModule(UseVantorelStrings); }

std::string Camera(const std::string& lines) { return "cameras = 1\n[camera]\n" + lines; }

std::size_t CallsLogged() { return CallLog().size(); }

CameraWorld::CameraWorld(const std::string& description) {
    PrepareModule();
    QuillonSim_HoldDecode(0);
    QuillonSim_SetFault(nullptr, 0, 0, 0);
    QuillonSim_SetUnpaced(0);
    QuillonSim_SetFrameRate(0);
    if (QuillonSim_Reset(description.c_str()) != 1) std::abort();
    support::RemoveIni();
    support::RemoveSavedConfiguration();
    m_Device.SetName(m_Device.DeviceName(0));
    // Emptied last, so calls made during this setup do not show up in a test's log.
    QuillonSim_ClearCallLog();
}

CameraWorld::~CameraWorld() {
    if (m_Acquiring) {
        EngineHold engine(m_EngineLock);
        m_Device.LeaveCapture(engine);
    }
    QuillonSim_SetFault(nullptr, 0, 0, 0);
}

bool CameraWorld::Acquire() {
    if (!m_Acquiring) {
        EngineHold engine(m_EngineLock);
        m_Device.JoinCapture(engine);
        m_Acquiring = true;
    }
    // Polls for about ten seconds at most (2000 × 5 ms); the state is read again afterwards, so a
    // frame arriving during the last sleep still counts.
    for (int i = 0; i < 2000; ++i) {
        if (m_Device.Acquiring() && QuillonSim_DecodeCalls() > 0) break;
        platform::SleepMs(5);
    }
    const bool ready = m_Device.Acquiring() && QuillonSim_DecodeCalls() > 0;
    QuillonSim_ClearCallLog();
    return ready;
}

std::vector<std::string> CallLog() {
    // The first call gets the length, the second fills a buffer with one extra byte for the
    // terminator, which resize then cuts off.
    const int length = QuillonSim_GetCallLog(nullptr, 0);
    std::string text(std::size_t(length) + 1, '\0');
    QuillonSim_GetCallLog(&text[0], length + 1);
    text.resize(std::size_t(length));
    return support::SplitLines(text);
}

void ClearCallLog() { QuillonSim_ClearCallLog(); }

std::vector<std::string> CallsTo(const std::string& name) {
    std::vector<std::string> found;
    // An entry without arguments has no space, so find gives npos and substr keeps the whole line.
    for (const std::string& line : CallLog())
        if (line.substr(0, line.find(' ')) == name) found.push_back(line);
    return found;
}

int FindCall(const std::vector<std::string>& log, const std::string& line, int from) {
    for (std::size_t i = from < 0 ? 0 : std::size_t(from); i < log.size(); ++i)
        if (log[i] == line) return static_cast<int>(i);
    return -1;
}

double Setting(const char* name) { return QuillonSim_ReadSetting(name); }

bool WaitForBalanceFrame() {
    for (int i = 0; i < 2000 && QuillonSim_DecodeCalls() < 2; ++i) platform::SleepMs(5);
    const bool ready = QuillonSim_DecodeCalls() >= 2;
    QuillonSim_ClearCallLog();
    return ready;
}

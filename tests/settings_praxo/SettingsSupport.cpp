#include "SettingsSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "StringTables.h"
#include "platform/Folders.h"
#include "platform/ModuleValues.h"
#include "praxo/praxo_sim.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// Runs before anything reads a folder: the environment is read lazily.
std::string MakePrivateRoot() {
    char pattern[] = "/tmp/settings-praxo-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root) std::abort();
    std::string config = std::string(root) + "/config";
    std::string temp = std::string(root) + "/tmp";
    platform::CreateFolder(config);
    platform::CreateFolder(temp);
    setenv("HOME", root, 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    return root;
}
#endif

std::string LocalIniPath() { return platform::LocalPath(platform::SettingsFilePath()); }

}  // namespace

void PrepareModule() {
#ifndef _WIN32
    static const std::string root = MakePrivateRoot();
    UseNX7FilterStrings();
#endif
    platform::LoadModuleValues();
}

std::string Camera(const std::string& lines) { return "cameras = 1\n[camera]\n" + lines; }

void FakeClock::Sleep(uint32_t milliseconds) {
    m_Pauses.emplace_back(milliseconds, CallLog().size());
    m_Now += milliseconds;
}

CameraWorld::CameraWorld(const std::string& description) {
    PrepareModule();
    PraxoSim_SetFault(nullptr, 0, 0, 0);
    if (PraxoSim_Reset(description.c_str()) != 1) std::abort();
    std::remove(LocalIniPath().c_str());
    m_Device = std::make_unique<CameraDevice>();
    m_Device->Open();
    PraxoSim_ClearCallLog();
}

CameraWorld::~CameraWorld() {
    PraxoSim_SetFault(nullptr, 0, 0, 0);
    m_Device->Close();
}

std::vector<std::string> CallLog() {
    int length = PraxoSim_GetCallLog(nullptr, 0);
    std::string text(std::size_t(length) + 1, '\0');
    PraxoSim_GetCallLog(&text[0], length + 1);
    text.resize(std::size_t(length));
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

void ClearCallLog() { PraxoSim_ClearCallLog(); }

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : CallLog())
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
}

int FindCall(const std::vector<std::string>& log, const std::string& line, int from) {
    for (std::size_t i = from < 0 ? 0 : std::size_t(from); i < log.size(); ++i)
        if (log[i] == line) return static_cast<int>(i);
    return -1;
}

double Property(int id, int channel) { return PraxoSim_ReadSetting(1000 + id, channel); }
double Capability(int id) { return PraxoSim_ReadSetting(id, 0); }

std::vector<double> AllSettings() {
    std::vector<double> all;
    for (int id : {0, 1, 2, 3, 4, 5, 6, 15, 20}) all.push_back(Capability(id));
    for (int id : {0, 1, 2, 3, 5, 8, 9, 13}) all.push_back(Property(id));
    for (int channel = 1; channel <= 3; ++channel) all.push_back(Property(12, channel));
    return all;
}

std::string ReadIni() {
    std::ifstream in(LocalIniPath(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

long RecordingLink::GetConfig(CameraConfig* config) {
    ++m_Record.gets;
    *config = m_Record.handedOut;
    return 0;
}

long RecordingLink::SetConfig(CameraConfig* config) {
    m_Record.sets.push_back(*config);
    return 0;
}

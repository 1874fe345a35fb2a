#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Debug.h"
#include "platform/Folders.h"
#include "platform/ModuleValues.h"
#include "platform/StringTable.h"
#include "praxo/praxo_sim.h"

#ifndef _WIN32
#include <unistd.h>
#endif

const char* const kNoCamera = "cameras = 0\n";
const char* const kFiveResolutions =
    "cameras = 1\n"
    "[camera]\n"
    "name = ABC\n"
    "resolutions = 2592X1944, 1920X1080, 1280X720, 640X480, 320X240\n"
    "resolution = 3\n";

namespace {

#ifndef _WIN32
const platform::StringEntry kStrings[] = {
    {3, "Vantorel Camera (Praxo)"},
    {5, "\\PlugIn Configue\\"},
    {6, "DshowConfig.ini"},
    {7, "1"},
};

// Removes the private folders when the test program ends.
struct PrivateRoot {
    std::string path;
    ~PrivateRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Runs before any test touches a folder: the backend reads the environment lazily.
std::string MakePrivateRoot() {
    char pattern[] = "/tmp/backend-praxo-XXXXXX";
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
    static const PrivateRoot root{MakePrivateRoot()};
    platform::UseStringTable(kStrings, sizeof kStrings / sizeof kStrings[0]);
#endif
    platform::LoadModuleValues();
}

void ResetWorld(const char* description) {
    PrepareModule();
    PraxoSim_SetFault(nullptr, 0, 0, 0);
    PraxoSim_SetUnpaced(0);
    if (PraxoSim_Reset(description) != 1) std::abort();
    PraxoSim_ClearCallLog();
    std::remove(LocalIniPath().c_str());
    std::remove(platform::LocalPath(platform::TempFolder() + "Strata-V Camera.config").c_str());
}

void WriteIni(const std::string& text) {
    platform::CreateFolder(platform::SettingsFolder());
    std::ofstream out(LocalIniPath(), std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadIni() {
    std::ifstream in(LocalIniPath(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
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

static std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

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

DebugCapture::DebugCapture() {
    platform::SetDebugSink([this](const char* text) {
        std::lock_guard<std::mutex> hold(m_Mutex);
        m_Texts.emplace_back(text);
    });
}

DebugCapture::~DebugCapture() { platform::SetDebugSink({}); }

std::vector<std::string> DebugCapture::Texts() {
    std::lock_guard<std::mutex> hold(m_Mutex);
    return m_Texts;
}

int DebugCapture::Count(const std::string& text) {
    int n = 0;
    for (const std::string& t : Texts()) n += t == text;
    return n;
}

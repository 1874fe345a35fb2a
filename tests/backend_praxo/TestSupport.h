#pragma once
// Shared fixture pieces: isolated folders, the module strings, the simulator's call log
// and the diagnostics the backend writes.
#include <mutex>
#include <string>
#include <vector>

// Points the settings and temporary folders away from the user's own (natively; under
// Wine the prefix's folders are already private) and selects the module strings.
void PrepareModule();

// A fresh simulator from `description`, no faults, an empty call log, no INI file and
// no configuration file.
void ResetWorld(const char* description);

// Writes the INI file with exactly this text (creating its folder).
void WriteIni(const std::string& text);
std::string ReadIni();

// The simulator's call log, one entry per call.
std::vector<std::string> CallLog();
// Entries whose function name is `name`.
std::vector<std::string> CallsTo(const std::string& name);
// Positions of the first entry of each name, in the order given; -1 for a missing one.
std::vector<int> FirstPositions(const std::vector<std::string>& names);

// Collects every diagnostic text while it lives.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    std::vector<std::string> Texts();
    int Count(const std::string& text);

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Texts;
};

// Camera descriptions used by several tests.
extern const char* const kNoCamera;
extern const char* const kFiveResolutions;  // 5 resolutions, 640x480 current

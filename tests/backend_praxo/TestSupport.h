#pragma once
// Shared fixture pieces: isolated folders, the module strings, the simulator's call log
// and the diagnostics the backend writes.
#include <string>
#include <vector>

#include "support/DebugCapture.h"
#include "support/ModuleFiles.h"
#include "support/Simulator.h"

// Points the settings and temporary folders away from the user's own (natively; under
// Wine the prefix's folders are already private) and selects the module strings.
void PrepareModule();

// A fresh simulator from `description`, no faults, an empty call log, no INI file and
// no configuration file.
void ResetWorld(const char* description);

using support::ReadIni;
using support::WriteIni;

// The simulator's call log, one entry per call.
using support::CallLog;
// Entries whose function name is `name`.
std::vector<std::string> CallsTo(const std::string& name);
// Positions of the first entry of each name, in the order given; -1 for a missing one.
std::vector<int> FirstPositions(const std::vector<std::string>& names);

using support::DebugCapture;

// Camera descriptions used by several tests.
extern const char* const kNoCamera;
extern const char* const kFiveResolutions;  // 5 resolutions, 640x480 current

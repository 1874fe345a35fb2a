#pragma once
// Shared fixture pieces of the legacy backend's tests: isolated folders, the module
// strings, a fresh simulator, its call log and the diagnostics the backend writes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/DebugCapture.h"
#include "support/ModuleFiles.h"

// Points the settings and temporary folders away from the user's own (natively; under
// Wine the prefix's folders are already private) and selects the module strings.
void PrepareModule();

// A fresh simulator from `description` (null: the built-in one), paced at the
// described rates, no faults, no held decode, an empty call log, no INI file and no
// configuration file.
void ResetWorld(const char* description);

using support::ReadIni;
using support::WriteIni;
using support::DebugCapture;

// The simulator's call log, one entry per call ("NAME arg1 arg2 ...").
std::vector<std::string> CallLog();
// Entries whose function name is `name`.
std::vector<std::string> CallsTo(const std::string& name);
// Function names of the log, in order, keeping only those in `names`.
std::vector<std::string> NamesAmong(const std::vector<std::string>& names);

// Polls until `done` holds or about ten seconds passed; returns the last answer.
bool WaitUntil(const std::function<bool()>& done);

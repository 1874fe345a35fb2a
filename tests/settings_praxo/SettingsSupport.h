#pragma once
// The world a settings test runs in: private folders and the module strings, a fresh
// simulated camera, an opened adapter, an in-memory dialog, a clock the test moves.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend_praxo/CameraDevice.h"
#include "filter/engine/CameraConfig.h"
#include "filter/engine/ConfigureLink.h"
#include "support/MemoryControls.h"
#include "support/FakeClock.h"
#include "support/RecordingLink.h"
#include "support/ModuleFiles.h"
#include "support/Simulator.h"

// Folders and strings; safe to call many times, does its work before the first use.
void PrepareModule();

// A camera like the simulator's built-in one (every feature, product 0xEC03,
// exposure 0.1..1000 ms in steps of 0.1 at 20 ms) with these lines changing it.
std::string Camera(const std::string& lines = "");

// Pauses are kept with the length of this simulator's call log.
std::size_t CallsLogged();
struct FakeClock final : support::FakeClock {
    FakeClock() : support::FakeClock(CallsLogged) {}
};

// A fresh simulator from the description, its call log empty, no INI file, and an
// adapter opened on it. Closes the adapter when it goes.
class CameraWorld {
public:
    explicit CameraWorld(const std::string& description);
    ~CameraWorld();
    CameraWorld(const CameraWorld&) = delete;
    CameraWorld& operator=(const CameraWorld&) = delete;

    CameraDevice& Device() { return *m_Device; }

private:
    std::unique_ptr<CameraDevice> m_Device;
};

using support::CallLog;
void ClearCallLog();
// Log lines that begin with this text.
std::vector<std::string> CallsStartingWith(const std::string& prefix);
// Index of the first line equal to `line` at or after `from`; -1 when there is none.
int FindCall(const std::vector<std::string>& log, const std::string& line, int from = 0);

using support::Capability;
using support::Property;
// Every setting the simulator holds, for before/after comparisons.
std::vector<double> AllSettings();

using support::ReadIni;

using support::ConfigureRecord;
using support::RecordingLink;

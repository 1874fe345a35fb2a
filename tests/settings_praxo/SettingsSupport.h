#pragma once
// The world a settings test runs in: private folders and the module strings, a fresh
// simulated camera, an opened adapter, an in-memory dialog, a clock the test moves.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend_praxo/CameraDevice.h"
#include "filter/CameraConfig.h"
#include "filter/ConfigureLink.h"
#include "platform/MemoryControls.h"
#include "filter/PanelClock.h"
#include "support/ModuleFiles.h"
#include "support/Simulator.h"

// Folders and strings; safe to call many times, does its work before the first use.
void PrepareModule();

// A camera like the simulator's built-in one (every feature, product 0xEC03,
// exposure 0.1..1000 ms in steps of 0.1 at 20 ms) with these lines changing it.
std::string Camera(const std::string& lines = "");

// Time stands still until the test or a pause moves it.
class FakeClock final : public PanelClock {
public:
    uint32_t Now() override { return m_Now; }
    void Sleep(uint32_t milliseconds) override;
    void Advance(uint32_t milliseconds) { m_Now += milliseconds; }
    // Each pause, and how many library calls had been logged when it began.
    std::vector<std::pair<uint32_t, std::size_t>> m_Pauses;

private:
    uint32_t m_Now = 50000;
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

// Records what passes through IConfigure.
struct ConfigureRecord {
    int gets = 0;
    std::vector<CameraConfig> sets;
    CameraConfig handedOut;
};

class RecordingLink final : public ConfigureLink {
public:
    explicit RecordingLink(ConfigureRecord& record) : m_Record(record) {}
    long GetConfig(CameraConfig* config) override;
    long SetConfig(CameraConfig* config) override;

private:
    ConfigureRecord& m_Record;
};

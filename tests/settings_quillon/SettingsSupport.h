#pragma once
// The world a legacy settings test runs in: private folders and the module strings, a
// fresh simulated camera, an adapter named after it, a clock the test moves, and the
// simulator's call log.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backend_quillon/CameraDevice.h"
#include "filter/engine/CameraConfig.h"
#include "filter/engine/ConfigureLink.h"
#include "support/FakeClock.h"
#include "support/RecordingLink.h"

// Folders and strings; safe to call many times.
void PrepareModule();

// One camera: "[camera]" followed by these lines (e.g. "model = PVM120\n").
std::string Camera(const std::string& lines = "");

// Pauses are kept with the length of this simulator's call log.
std::size_t CallsLogged();
struct FakeClock final : support::FakeClock {
    FakeClock() : support::FakeClock(CallsLogged) {}
};

// A fresh simulator from the description (no faults, an empty call log, no INI and no
// configuration file) and an adapter named after its first camera. The adapter's
// acquisition is stopped when the world goes.
class CameraWorld {
public:
    explicit CameraWorld(const std::string& description);
    ~CameraWorld();
    CameraWorld(const CameraWorld&) = delete;
    CameraWorld& operator=(const CameraWorld&) = delete;

    CameraDevice& Device() { return m_Device; }
    // Starts acquisition and waits until a raw frame is ready, so the white-balance
    // calculations that need one can run; false when none came.
    bool Acquire();

private:
    CameraDevice m_Device;
    platform::Lock m_EngineLock;  // the lock of the engine the world stands in for
    bool m_Acquiring = false;
};

// The simulator's call log, one entry per call ("NAME arg ..."), and parts of it.
std::vector<std::string> CallLog();
void ClearCallLog();
std::vector<std::string> CallsTo(const std::string& name);
// Index of the first entry equal to `line` at or after `from`; -1 when there is none.
int FindCall(const std::vector<std::string>& log, const std::string& line, int from = 0);
// The simulator's value of a setting (QuillonSim_ReadSetting).
double Setting(const char* name);

using support::ConfigureRecord;
using support::RecordingLink;

// After CameraWorld::Acquire: waits until the adapter's ready raw buffer holds a whole
// frame. The first frame decoded leaves a still empty buffer in its place; from the
// second decode on the ready buffer always holds a frame of the camera. Empties the call
// log; false when no second frame came.
bool WaitForBalanceFrame();

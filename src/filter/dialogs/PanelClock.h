#pragma once
// Where the settings logic takes its time from and how it pauses, so tests can run the
// grace period and the waits without sleeping.
#include <cstdint>

class PanelClock {
public:
    virtual ~PanelClock() = default;
    // Milliseconds, wrapping at 2^32 like the system tick count.
    virtual uint32_t Now() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The system tick count and sleep.
PanelClock& SystemPanelClock();

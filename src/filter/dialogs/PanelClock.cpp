/*
 * Backs the PanelClock interface with the platform's tick count and sleep, through one stateless
 * object built on first use.
 */
#include "filter/dialogs/PanelClock.h"

#include "platform/Clock.h"

namespace {

class TickClock final : public PanelClock {
public:
    uint32_t Now() override { return platform::TickCount(); }
    void Sleep(uint32_t milliseconds) override { platform::SleepMs(milliseconds); }
};

}  // namespace

PanelClock& SystemPanelClock() {
    static TickClock clock;
    return clock;
}

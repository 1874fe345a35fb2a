/*
 * Supplies the real clock for the waits: one stateless object over the platform's tick counter and
 * sleep, built on first use and shared.
 */
#include "settings_praxo/PanelClock.h"

#include "platform/Clock.h"

namespace settings_praxo {
namespace {

class TickClock final : public PanelClock {
public:
    uint32_t Now() override { return platform::TickCount(); }
    void Sleep(uint32_t milliseconds) override { platform::SleepMs(milliseconds); }
};

}  // namespace

PanelClock& SystemClock() {
    static TickClock clock;
    return clock;
}

}  // namespace settings_praxo

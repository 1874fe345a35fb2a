#pragma once
// A settings dialog's clock for tests: time stands still until the test or a pause moves
// it, and each pause is kept with how many library calls the simulator had logged when
// it began, so a test can tell which calls came before it.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "filter/dialogs/PanelClock.h"

namespace support {

class FakeClock : public PanelClock {
public:
    // callsLogged: the length of the simulator's call log now.
    explicit FakeClock(std::size_t (*callsLogged)()) : m_CallsLogged(callsLogged) {}

    uint32_t Now() override { return m_Now; }
    void Sleep(uint32_t milliseconds) override {
        m_Pauses.emplace_back(milliseconds, m_CallsLogged());
        m_Now += milliseconds;
    }
    void Advance(uint32_t milliseconds) { m_Now += milliseconds; }

    std::vector<std::pair<uint32_t, std::size_t>> m_Pauses;

private:
    std::size_t (*m_CallsLogged)();
    uint32_t m_Now = 50000;
};

}  // namespace support

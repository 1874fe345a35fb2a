#pragma once
// A Win32-style event: manual-reset stays signalled until Reset, auto-reset wakes one waiter.
#include <cstdint>
#include <memory>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

class Event {
public:
    enum Mode { AutoReset, ManualReset };
    explicit Event(Mode mode, bool signalled = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // true when signalled within the time, false on time-out.
    bool Wait(uint32_t milliseconds = kInfinite);

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace platform

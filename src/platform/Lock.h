#pragma once
// A re-entrant lock (a critical section on Windows) and its scoped holder.
#include <memory>

namespace platform {

class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void Enter();
    void Leave();

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

class AutoLock {
public:
    explicit AutoLock(Lock& lock) : m_Lock(lock) { m_Lock.Enter(); }
    ~AutoLock() { m_Lock.Leave(); }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    Lock& m_Lock;
};

}  // namespace platform

/*
 * CAutoLock enters a CCritSec when constructed and leaves it when destroyed, so an early return or
 * an exception also releases the lock.
 */
#pragma once
// The filter's state lock and its scoped holder, over the platform's re-entrant lock.
#include "platform/Lock.h"


class CCritSec {
public:
    CCritSec() = default;
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock() { m_Lock.Enter(); }
    void Unlock() { m_Lock.Leave(); }
    platform::Lock& Native() { return m_Lock; }

private:
    platform::Lock m_Lock;
};

class CAutoLock {
public:
    explicit CAutoLock(CCritSec* lock) : m_pLock(lock) { m_pLock->Lock(); }
    explicit CAutoLock(CCritSec& lock) : CAutoLock(&lock) {}
    ~CAutoLock() { m_pLock->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    // Not owned: the lock must be non-null and outlive this holder, whose destructor still uses
    // it.
    CCritSec* m_pLock;
};


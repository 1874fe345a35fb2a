// Threads, locks, events and the clock over the Win32 API.
#include <windows.h>
#include <process.h>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Lock.h"
#include "platform/Thread.h"

namespace platform {

// A critical section may be entered again by the thread that owns it, with one Leave for each
// Enter. It must not move in memory once initialised, which its place in the heap-allocated Impl
// ensures.
struct Lock::Impl {
    CRITICAL_SECTION section;
};

Lock::Lock() : m_Impl(std::make_unique<Impl>()) { InitializeCriticalSection(&m_Impl->section); }
Lock::~Lock() { DeleteCriticalSection(&m_Impl->section); }
void Lock::Enter() { EnterCriticalSection(&m_Impl->section); }
void Lock::Leave() { LeaveCriticalSection(&m_Impl->section); }

struct Event::Impl {
    HANDLE handle;
};

Event::Event(Mode mode, bool signalled) : m_Impl(std::make_unique<Impl>()) {
    m_Impl->handle = CreateEventA(nullptr, mode == ManualReset, signalled, nullptr);
}
Event::~Event() {
    // CreateEventA gives null when it fails, and then there is no handle to close.
    if (m_Impl->handle) CloseHandle(m_Impl->handle);
}
void Event::Set() { SetEvent(m_Impl->handle); }
void Event::Reset() { ResetEvent(m_Impl->handle); }
bool Event::Wait(uint32_t milliseconds) {
    // A timeout and a failed wait both give false. Windows resets an auto-reset event itself when
    // a wait succeeds, so no reset is needed here.
    return WaitForSingleObject(m_Impl->handle, milliseconds == kInfinite ? INFINITE : milliseconds) == WAIT_OBJECT_0;
}

// Holds the body because the new thread receives only a pointer to it.
struct Thread::Impl {
    std::function<void()> body;
    HANDLE handle = nullptr;
    unsigned id = 0;
};

namespace {
unsigned __stdcall ThreadEntry(void* argument) {
    static_cast<std::function<void()>*>(argument)->operator()();
    return 0;
}
}  // namespace

Thread::Thread() = default;
Thread::Thread(std::function<void()> body) { Start(std::move(body)); }
Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body) {
    Join();
    auto impl = std::make_unique<Impl>();
    impl->body = std::move(body);
    // The address of the body stays valid when impl moves into m_Impl below, since only the
    // pointer moves and not the heap object.
    uintptr_t handle = _beginthreadex(nullptr, 0, ThreadEntry, &impl->body, 0, &impl->id);
    // _beginthreadex reports failure with 0; m_Impl then stays empty and the object is not
    // joinable.
    if (!handle) return false;
    impl->handle = reinterpret_cast<HANDLE>(handle);
    m_Impl = std::move(impl);
    return true;
}

void Thread::Join() {
    if (!m_Impl) return;
    // Waiting for its own handle would block the thread forever, so a call from the body skips the
    // wait.
    if (!IsCurrent()) WaitForSingleObject(m_Impl->handle, INFINITE);
    CloseHandle(m_Impl->handle);
    m_Impl.reset();
}

bool Thread::IsCurrent() const { return m_Impl && m_Impl->id == GetCurrentThreadId(); }

// Wraps to 0 after about 49.7 days, so compare readings by unsigned subtraction.
uint32_t TickCount() { return GetTickCount(); }
void SleepMs(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace platform

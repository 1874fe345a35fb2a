// Threads, locks, events and the clock over the C++ standard library.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Lock.h"
#include "platform/Thread.h"

namespace platform {

// Recursive, so a thread that holds the lock may Enter again; it must Leave as many times before
// another thread gets in.
struct Lock::Impl {
    std::recursive_mutex mutex;
};

Lock::Lock() : m_Impl(std::make_unique<Impl>()) {}
Lock::~Lock() = default;
void Lock::Enter() { m_Impl->mutex.lock(); }
void Lock::Leave() { m_Impl->mutex.unlock(); }

struct Event::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    bool manual = false;
    bool signalled = false;
};

Event::Event(Mode mode, bool signalled) : m_Impl(std::make_unique<Impl>()) {
    m_Impl->manual = mode == ManualReset;
    m_Impl->signalled = signalled;
}
Event::~Event() = default;

void Event::Set() {
    std::lock_guard<std::mutex> hold(m_Impl->mutex);
    m_Impl->signalled = true;
    // A manual-reset event stays set, so all waiters can go on. An auto-reset event lets one
    // waiter through, so waking more would be wasted.
    if (m_Impl->manual)
        m_Impl->changed.notify_all();
    else
        m_Impl->changed.notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> hold(m_Impl->mutex);
    m_Impl->signalled = false;
}

bool Event::Wait(uint32_t milliseconds) {
    std::unique_lock<std::mutex> hold(m_Impl->mutex);
    // Checked before sleeping and after each wake-up, so an event that is already set returns at
    // once and a spurious wake-up does not end the wait.
    auto isSet = [this] { return m_Impl->signalled; };
    if (milliseconds == kInfinite)
        m_Impl->changed.wait(hold, isSet);
    else if (!m_Impl->changed.wait_for(hold, std::chrono::milliseconds(milliseconds), isSet))
        return false;
    // The signal is consumed while the mutex is still held, so one Set releases one waiter. Two
    // Sets with no wait between them count as one.
    if (!m_Impl->manual) m_Impl->signalled = false;
    return true;
}

struct Thread::Impl {
    std::thread thread;
};

Thread::Thread() = default;
Thread::Thread(std::function<void()> body) { Start(std::move(body)); }
Thread::~Thread() { Join(); }

bool Thread::Start(std::function<void()> body) {
    Join();
    auto impl = std::make_unique<Impl>();
    try {
        // std::thread throws when the system cannot start a thread. m_Impl is assigned only after
        // success, so a failed Start leaves the object not joinable.
        impl->thread = std::thread(std::move(body));
    } catch (const std::system_error&) {
        return false;
    }
    m_Impl = std::move(impl);
    return true;
}

void Thread::Join() {
    if (!m_Impl) return;
    // A thread cannot wait for its own end, so a call from the body detaches instead.
    if (IsCurrent())
        m_Impl->thread.detach();
    else
        m_Impl->thread.join();
    m_Impl.reset();
}

bool Thread::IsCurrent() const { return m_Impl && m_Impl->thread.get_id() == std::this_thread::get_id(); }

uint32_t TickCount() {
    using namespace std::chrono;
    // The cast wraps after 2^32 ms, about 49.7 days. Unsigned subtraction of two readings still
    // gives the right interval across the wrap: 5 - 0xFFFFFFFB is 10.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace platform

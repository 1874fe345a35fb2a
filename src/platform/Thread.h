#pragma once
// A thread that is joined by its owner: Join() or the destructor waits for the body to return.
#include <functional>
#include <memory>

namespace platform {

class Thread {
public:
    Thread();
    explicit Thread(std::function<void()> body);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body; a thread that is still running is joined first.
    bool Start(std::function<void()> body);
    void Join();
    bool Joinable() const { return m_Impl != nullptr; }
    // true when called on this thread's own body.
    bool IsCurrent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};

}  // namespace platform

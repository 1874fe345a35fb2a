#pragma once
// Owns a kernel handle (process, thread, snapshot); closed on destruction.
#include <windows.h>

namespace support {

class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : m_Handle(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : m_Handle(other.m_Handle) { other.m_Handle = nullptr; }
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            m_Handle = other.m_Handle;
            other.m_Handle = nullptr;
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE Get() const { return m_Handle; }
    // Snapshot functions fail with INVALID_HANDLE_VALUE, others with null: neither is closed.
    void Reset() {
        if (m_Handle && m_Handle != INVALID_HANDLE_VALUE) CloseHandle(m_Handle);
        m_Handle = nullptr;
    }

private:
    HANDLE m_Handle = nullptr;
};

}  // namespace support

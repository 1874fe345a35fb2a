#pragma once
// Small owners and helpers shared by the module tests that run under Wine.
#include <windows.h>

#include <string>
#include <vector>

namespace moduletest {

// Owns a kernel handle (process, thread); closed on destruction.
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
    void Reset() {
        if (m_Handle && m_Handle != INVALID_HANDLE_VALUE) CloseHandle(m_Handle);
        m_Handle = nullptr;
    }

private:
    HANDLE m_Handle = nullptr;
};

// The folder of the running test program, with a trailing backslash; the deliverable
// and the helper programs are built into the same folder.
inline std::wstring BinFolder() {
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring text(path, length);
    return text.substr(0, text.find_last_of(L'\\') + 1);
}

inline std::wstring DeliverablePath() { return BinFolder() + L"NX7Filter.dll"; }

// Starts a program (no window, no handles inherited) and owns its process.
// Returns false when it could not be started.
inline bool Start(const std::wstring& program, const std::wstring& arguments, UniqueHandle* process,
                  DWORD* id = nullptr) {
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    std::vector<WCHAR> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &info)) {
        return false;
    }
    CloseHandle(info.hThread);
    *process = UniqueHandle(info.hProcess);
    if (id) *id = info.dwProcessId;
    return true;
}

// Runs a program to its end and returns its exit code; ~0u when it could not start.
inline DWORD Run(const std::wstring& program, const std::wstring& arguments) {
    UniqueHandle process;
    if (!Start(program, arguments, &process)) return ~0u;
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = ~0u;
    GetExitCodeProcess(process.Get(), &code);
    return code;
}

}  // namespace moduletest

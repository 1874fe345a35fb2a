#pragma once
// Helper programs started by the module tests that run under Wine.
#include <windows.h>

#include <string>
#include <vector>

#include "support/Deliverable.h"
#include "support/UniqueHandle.h"

namespace moduletest {

using support::BinFolder;
using support::DeliverablePath;
using support::UniqueHandle;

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

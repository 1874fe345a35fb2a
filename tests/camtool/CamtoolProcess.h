#pragma once
// camtool.exe from beside the test program, run as a person runs it: its own process,
// its output kept in files of this test's temporary folder, its windows found by process.
#include <windows.h>

#include <string>
#include <vector>

#include "support/UniqueHandle.h"

namespace camtool_test {

struct Finished {
    DWORD exitCode = ~0u;
    std::string out, err;
    bool ended = false;          // false: still running at the deadline (it was ended)
};

class CamtoolProcess {
public:
    explicit CamtoolProcess(const std::wstring& args);
    // Ends a camtool still running, so a failed test leaves nothing behind.
    ~CamtoolProcess();
    CamtoolProcess(const CamtoolProcess&) = delete;
    CamtoolProcess& operator=(const CamtoolProcess&) = delete;

    bool Started() const { return m_Process.Get() != nullptr; }
    DWORD Id() const { return m_Id; }
    bool Running() const;
    // Waits for the end; ends it and says so when it does not come in time.
    Finished Wait(DWORD milliseconds);
    // The first visible top-level window of the process that matches, within the time.
    HWND WaitForWindow(bool (*match)(HWND), DWORD milliseconds) const;

private:
    support::UniqueHandle m_Process;
    support::UniqueHandle m_Out, m_Err;
    DWORD m_Id = 0;
};

// Runs camtool to its end (at most a minute).
Finished RunCamtool(const std::wstring& args);

std::wstring TitleOf(HWND window);
std::wstring ClassOf(HWND window);
bool Contains(const std::string& text, const char* part);

// The screen under the window's client area as bottom-up 24-bit rows of width * 3 bytes
// (padded to 4); empty when it cannot be read.
std::vector<BYTE> ClientPixels(HWND window, int& width, int& height);
// The whole window (frame and title included) into a BMP file; false when it failed.
bool SaveWindowPicture(HWND window, const std::string& path);

}  // namespace camtool_test

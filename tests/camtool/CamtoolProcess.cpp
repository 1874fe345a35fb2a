#include "CamtoolProcess.h"

#include "camtool/BmpWriter.h"
#include "support/Deliverable.h"

#include <gtest/gtest.h>

#include <atomic>

namespace camtool_test {
namespace {

// Output files of their own per run: several runs may overlap within one test.
std::wstring OutputPath(const wchar_t* stream) {
    static std::atomic<int> runs{0};
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"camtool_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(++runs) + L"_" + stream + L".txt";
}

HANDLE InheritedFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

std::string ReadBack(HANDLE file) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(file, buf, sizeof buf, &n, nullptr) && n) text.append(buf, n);
    return text;
}

struct WindowSearch {
    DWORD process;
    bool (*match)(HWND);
    HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->process || !IsWindowVisible(window) || !search->match(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// The screen's pixels in a rectangle, bottom-up 24-bit rows.
std::vector<BYTE> ScreenPixels(const RECT& r, BITMAPINFOHEADER& header) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    std::vector<BYTE> pixels;
    if (width <= 0 || height <= 0) return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    if (screen && memory && bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
        SelectObject(memory, old);
        header = {};
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        pixels.resize(size_t((width * 3 + 3) & ~3) * height);
        if (GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
                      DIB_RGB_COLORS) != height)
            pixels.clear();
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    if (screen) ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

CamtoolProcess::CamtoolProcess(const std::wstring& args) {
    const std::wstring exe = support::BinFolder() + L"camtool.exe";
    std::wstring line = L"\"" + exe + L"\" " + args;
    m_Out = support::UniqueHandle(InheritedFile(OutputPath(L"out")));
    m_Err = support::UniqueHandle(InheritedFile(OutputPath(L"err")));
    if (m_Out.Get() == INVALID_HANDLE_VALUE || m_Err.Get() == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create camtool's output files, error " << GetLastError();
        return;
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = m_Out.Get();
    si.hStdError = m_Err.Get();
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "cannot start camtool.exe, error " << GetLastError();
        return;
    }
    CloseHandle(pi.hThread);
    m_Process = support::UniqueHandle(pi.hProcess);
    m_Id = pi.dwProcessId;
}

CamtoolProcess::~CamtoolProcess() {
    if (Running()) {
        TerminateProcess(m_Process.Get(), 99);
        WaitForSingleObject(m_Process.Get(), 10000);
    }
}

bool CamtoolProcess::Running() const {
    return Started() && WaitForSingleObject(m_Process.Get(), 0) == WAIT_TIMEOUT;
}

Finished CamtoolProcess::Wait(DWORD milliseconds) {
    Finished f;
    if (!Started()) return f;
    f.ended = WaitForSingleObject(m_Process.Get(), milliseconds) == WAIT_OBJECT_0;
    if (!f.ended) {
        TerminateProcess(m_Process.Get(), 99);
        WaitForSingleObject(m_Process.Get(), 10000);
    }
    GetExitCodeProcess(m_Process.Get(), &f.exitCode);
    f.out = ReadBack(m_Out.Get());
    f.err = ReadBack(m_Err.Get());
    return f;
}

HWND CamtoolProcess::WaitForWindow(bool (*match)(HWND), DWORD milliseconds) const {
    const DWORD start = GetTickCount();
    do {
        WindowSearch search{m_Id, match, nullptr};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        Sleep(50);
    } while (GetTickCount() - start < milliseconds && Running());
    return nullptr;
}

Finished RunCamtool(const std::wstring& args) {
    CamtoolProcess process(args);
    return process.Wait(60000);
}

std::wstring TitleOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

std::vector<BYTE> ClientPixels(HWND window, int& width, int& height) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT area{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    BITMAPINFOHEADER header{};
    std::vector<BYTE> pixels = ScreenPixels(area, header);
    width = pixels.empty() ? 0 : header.biWidth;
    height = pixels.empty() ? 0 : header.biHeight;
    return pixels;
}

bool SaveWindowPicture(HWND window, const std::string& path) {
    RECT r{};
    if (!GetWindowRect(window, &r)) return false;
    BITMAPINFOHEADER header{};
    const std::vector<BYTE> pixels = ScreenPixels(r, header);
    if (pixels.empty()) return false;
    const camtool::BmpImage image{uint32_t(header.biWidth), uint32_t(header.biHeight), pixels.data(),
                                  uint32_t((header.biWidth * 3 + 3) & ~3)};
    return camtool::WriteBmp(path, image);
}

}  // namespace camtool_test

// camtool.exe as a support engineer runs it, in Wine's real DirectShow.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring BesideThisTest(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

Handle CaptureFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return Handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
}

std::string ReadBack(HANDLE file) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(file, buf, sizeof buf, &n, nullptr) && n)
        text.append(buf, n);
    return text;
}

struct RunResult {
    DWORD exitCode = ~0u;
    std::string out, err;
};

RunResult Camtool(const std::wstring& args) {
    const std::wstring exe = BesideThisTest(L"camtool.exe");
    std::wstring line = L"\"" + exe + L"\" " + args;
    Handle out = CaptureFile(BesideThisTest(L"camtool_cli_out.txt"));
    Handle err = CaptureFile(BesideThisTest(L"camtool_cli_err.txt"));
    EXPECT_NE(out.get(), INVALID_HANDLE_VALUE);
    EXPECT_NE(err.get(), INVALID_HANDLE_VALUE);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out.get();
    si.hStdError = err.get();
    PROCESS_INFORMATION pi{};
    RunResult run;
    if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "cannot start camtool.exe, error " << GetLastError();
        return run;
    }
    Handle process(pi.hProcess), thread(pi.hThread);
    WaitForSingleObject(process.get(), INFINITE);
    GetExitCodeProcess(process.get(), &run.exitCode);
    run.out = ReadBack(out.get());
    run.err = ReadBack(err.get());
    return run;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool NoDevices() { return Contains(Camtool(L"list").out, "no video input devices"); }

TEST(CamtoolCli, ListSucceedsWithOrWithoutDevices) {
    const RunResult r = Camtool(L"list");
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.out.empty()) << "an empty list says so";
}

TEST(CamtoolCli, CaptureCommandsFailWithoutADevice) {
    if (!NoDevices())
        GTEST_SKIP() << "this prefix has a video input device";
    for (const wchar_t* args : {L"grab", L"record --seconds 1", L"formats", L"grab --device \"Nobody\""}) {
        const RunResult r = Camtool(args);
        EXPECT_EQ(r.exitCode, 1u) << args;
        EXPECT_TRUE(Contains(r.err, "no video input device found")) << r.err;
    }
}

TEST(CamtoolCli, UnknownDeviceIsNamedInTheError) {
    if (NoDevices())
        GTEST_SKIP() << "needs a registered video input device";
    const RunResult r = Camtool(L"grab --device \"No Such Camera\"");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_TRUE(Contains(r.err, "\"No Such Camera\"")) << r.err;
}

TEST(CamtoolCli, UsageErrorsExitWithTwo) {
    for (const wchar_t* args : {L"snap", L"grab --count 0", L"record --count 2", L"grab --size 640", L"virtualcam",
                                L"virtualcam start", L"virtualcam add --device Cam"}) {
        const RunResult r = Camtool(args);
        EXPECT_EQ(r.exitCode, 2u) << args;
        EXPECT_TRUE(Contains(r.err, "usage: camtool")) << r.err;
    }
}

// Wine, like Windows 10, has no MFCreateVirtualCamera: each action says so in one line on
// stderr and fails, for either deliverable or both.
TEST(CamtoolCli, VirtualCamSaysInOneLineThatThisWindowsCannot) {
    for (const wchar_t* args : {L"virtualcam add", L"virtualcam remove", L"virtualcam list",
                                L"virtualcam add --deliverable NX7Filter", L"virtualcam remove --deliverable vantorel",
                                L"virtualcam list --deliverable Vantorel"}) {
        const RunResult r = Camtool(args);
        EXPECT_EQ(r.exitCode, 1u) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_TRUE(Contains(r.err, "MFCreateVirtualCamera")) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
    }
    // A deliverable the package does not have is named before anything else is tried.
    const RunResult r = Camtool(L"virtualcam add --deliverable Other");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_TRUE(Contains(r.err, "no deliverable 'Other'")) << r.err;
}

} // namespace

// camtool.exe as a support engineer runs it, in Wine's real DirectShow.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "SystemText.h"

namespace {

// CreateFileW reports failure as INVALID_HANDLE_VALUE, which is not null, so unique_ptr still
// calls the deleter for it; the check keeps it away from CloseHandle.
struct HandleCloser {
    void operator()(HANDLE h) const {
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Cuts the module path after its last separator, which is kept so that the name can be appended
// directly.
std::wstring BesideThisTest(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dir(path, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + name;
}

Handle CaptureFile(const std::wstring& path) {
    // The TRUE makes the handle inheritable; without it the child could not write to the file.
    // CREATE_ALWAYS below empties whatever an earlier run left there.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return Handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
}

std::string ReadBack(HANDLE file) {
    // The child writes through an inherited handle that shares its file position with this one, so
    // reading must first go back to the start.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(file, buf, sizeof buf, &n, nullptr) && n)
        text.append(buf, n);
    return text;
}

struct RunResult {
    // Stays at a value that no test expects, so a process that never started cannot pass for one
    // that exited with 0, 1 or 2.
    DWORD exitCode = ~0u;
    std::string out, err;
};

RunResult Camtool(const std::wstring& args) {
    const std::wstring exe = BesideThisTest(L"camtool.exe");
    // CreateProcessW may modify the command line, so it gets a writable string. The quotes keep a
    // path with spaces together as one argument.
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
    // The TRUE for handle inheritance goes with STARTF_USESTDHANDLES; the child needs both to use
    // the capture files.
    if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        ADD_FAILURE() << "cannot start camtool.exe, error " << GetLastError();
        return run;
    }
    Handle process(pi.hProcess), thread(pi.hThread);
    // Output is read only after the exit, when it is complete. Because it goes to files, the child
    // cannot block on a full pipe during this wait.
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
    for (const wchar_t* args : {L"grab", L"record --seconds 1", L"formats", L"grab --device \"Nobody\"", L"preview",
                                L"controls", L"controls --set gain=2", L"settings --pin"}) {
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

TEST(CamtoolCli, EveryWayOfAskingForHelpPrintsTheUsage) {
    for (const wchar_t* args : {L"", L"help", L"--help", L"-h", L"/?"}) {
        const RunResult r = Camtool(args);
        SCOPED_TRACE(args);
        EXPECT_EQ(r.exitCode, 0u);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("usage: camtool COMMAND", 0), 0u) << r.out;
        for (const char* command : {"\n  list ", "\n  formats ", "\n  grab ", "\n  record ", "\n  help "})
            EXPECT_TRUE(Contains(r.out, command)) << command;
        EXPECT_TRUE(Contains(r.out, "exit codes: 0 done, 1 failed (the reason is on stderr), 2 usage error"));
        EXPECT_TRUE(Contains(r.out, "\"Setting\"")) << "the camera's question at first use";
        EXPECT_TRUE(Contains(r.out, "Not Set Resolution Next Time"));
    }
}

TEST(CamtoolCli, CommandHelpGivesOptionsDefaultsAndExamples) {
    struct Case { const wchar_t* args; const char* usage; const char* option; const char* example; };
    const Case cases[] = {
        {L"help record", "usage: camtool record [", "--max-size MB", "  camtool record --size 640x480"},
        {L"record --help", "usage: camtool record [", "(default capture.avi)", "  camtool record\r\n"},
        {L"grab -h", "usage: camtool grab [", "(default frame)", "  camtool grab --size"},
        {L"formats /?", "usage: camtool formats [", "--size WxH", "  camtool formats\r\n"},
        {L"help list", "usage: camtool list", "", "  camtool list > devices.txt"},
        // Asking for help wins over a mistake on the same line.
        {L"grab --count 0 --help", "usage: camtool grab [", "(default 1)", "  camtool grab\r\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = Camtool(c.args);
        SCOPED_TRACE(c.args);
        EXPECT_EQ(r.exitCode, 0u) << r.err;
        EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << r.out;
        EXPECT_TRUE(Contains(r.out, c.option)) << r.out;
        EXPECT_TRUE(Contains(r.out, "examples:")) << r.out;
        EXPECT_TRUE(Contains(r.out, c.example)) << r.out;
        EXPECT_FALSE(Contains(r.out, "\n  snap")) << "one command's help, not the usage";
    }
}

TEST(CamtoolCli, AFolderThatDoesNotExistIsReportedInTheSystemsWords) {
    const std::string reason = SystemText(ERROR_PATH_NOT_FOUND);
    ASSERT_FALSE(reason.empty());
    // Before any device is looked for, so the reason is the same with or without one.
    const RunResult r = Camtool(L"record --seconds 1 --out C:\\camtool-no-such-folder\\x.avi");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_EQ(r.err, "camtool: cannot create C:\\camtool-no-such-folder\\x.avi: " + reason + "\r\n");
    EXPECT_EQ(GetFileAttributesW(L"C:\\camtool-no-such-folder"), INVALID_FILE_ATTRIBUTES);
}

// Whatever the path held before stays as it was, and nothing is left beside it.
TEST(CamtoolCli, AFailedStartLeavesThePathAsItWas) {
    if (!NoDevices())
        GTEST_SKIP() << "this prefix has a video input device";
    const std::wstring out = BesideThisTest(L"camtool_cli_no_device.avi");
    const std::wstring part = out + L".part";
    DeleteFileW(out.c_str());
    RunResult r = Camtool(L"record --seconds 1 --out \"" + out + L"\"");
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_TRUE(Contains(r.err, "no video input device found")) << r.err;
    EXPECT_EQ(GetFileAttributesW(out.c_str()), INVALID_FILE_ATTRIBUTES) << "an empty AVI stayed behind";
    EXPECT_EQ(GetFileAttributesW(part.c_str()), INVALID_FILE_ATTRIBUTES);

    // An earlier recording of that name survives a start that fails.
    const char earlier[] = "an earlier recording";
    HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, earlier, sizeof earlier, &written, nullptr);
    CloseHandle(file);
    r = Camtool(L"record --seconds 1 --out \"" + out + L"\"");
    EXPECT_EQ(r.exitCode, 1u);
    char read[sizeof earlier] = {};
    file = CreateFileW(out.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "the earlier recording was removed";
    DWORD got = 0;
    ReadFile(file, read, sizeof read, &got, nullptr);
    const DWORD size = GetFileSize(file, nullptr);
    CloseHandle(file);
    EXPECT_EQ(size, sizeof earlier) << "the earlier recording was overwritten";
    EXPECT_STREQ(read, earlier);
    EXPECT_EQ(GetFileAttributesW(part.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(out.c_str());
}

TEST(CamtoolCli, UsageErrorsExitWithTwo) {
    for (const wchar_t* args : {L"snap", L"grab --count 0", L"record --count 2", L"grab --size 640", L"help snap",
                                L"record --max-size 0", L"grab --quiet", L"virtualcam", L"virtualcam start",
                                L"virtualcam add --device Cam"}) {
        const RunResult r = Camtool(args);
        EXPECT_EQ(r.exitCode, 2u) << args;
        EXPECT_TRUE(Contains(r.err, "usage: camtool")) << r.err;
    }
}

// Wine, like Windows 10, has no MFCreateVirtualCamera: remove and list say so in one line on
// stderr and fail, for either deliverable or both. add first wants the deliverable's media
// source registered (this prefix has no DLL registered: install.cmd's test adds one and
// gets the line about MFCreateVirtualCamera).
TEST(CamtoolCli, VirtualCamSaysInOneLineWhyItCannot) {
    const struct {
        const wchar_t* args;
        const char* reason;
    } cases[] = {
        {L"virtualcam remove", "MFCreateVirtualCamera"},
        {L"virtualcam list", "MFCreateVirtualCamera"},
        {L"virtualcam remove --deliverable vantorel", "MFCreateVirtualCamera"},
        {L"virtualcam list --deliverable Vantorel", "MFCreateVirtualCamera"},
        {L"virtualcam add", "no deliverable's media source is registered"},
        {L"virtualcam add --deliverable NX7Filter", "NX7Filter's media source is not registered (install.cmd NX7Filter first)"},
    };
    for (const auto& c : cases) {
        const RunResult r = Camtool(c.args);
        EXPECT_EQ(r.exitCode, 1u) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_TRUE(Contains(r.err, c.reason)) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "not one line: " << r.err;
    }
    // A deliverable the package does not have is a usage error, named before anything is tried.
    const RunResult r = Camtool(L"virtualcam add --deliverable Other");
    EXPECT_EQ(r.exitCode, 2u);
    EXPECT_TRUE(Contains(r.err, "--deliverable wants NX7Filter or Vantorel, not 'Other'")) << r.err;
}

} // namespace

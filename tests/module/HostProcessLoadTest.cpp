// The host-process check at load, against real processes: copies of a sleeper run
// under the names the check looks for, and a fresh process loads the deliverable.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

#include "module/HostProcessRule.h"
#include "module/ProcessSnapshot.h"
#include "WinSupport.h"

namespace {

using moduletest::BinFolder;
using moduletest::UniqueHandle;

// A folder of its own under the temporary folder, removed with what was put in it.
class TempFolder {
public:
    TempFolder() {
        WCHAR temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        m_Path = std::wstring(temp) + L"nx7-host-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++s_Serial) + L"\\";
        CreateDirectoryW(m_Path.c_str(), nullptr);
    }
    ~TempFolder() {
        for (const std::wstring& file : m_Files) DeleteFileW(file.c_str());
        RemoveDirectoryW(m_Path.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::wstring Copy(const std::wstring& source, const std::wstring& name) {
        std::wstring target = m_Path + name;
        if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) return L"";
        m_Files.push_back(target);
        return target;
    }

private:
    static inline int s_Serial = 0;
    std::wstring m_Path;
    std::vector<std::wstring> m_Files;
};

// Process ids in the order the system's snapshot lists them.
std::vector<DWORD> SnapshotIds() {
    std::vector<DWORD> ids;
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.Get() == INVALID_HANDLE_VALUE) return ids;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

// Sleepers placed one after the other in snapshot order; every one is ended and
// waited for on destruction, before the folder holding their executables goes away.
//
// Wine 8 lists processes by ascending process id, not by creation. Ids are handed out
// fresh and rising until the server holds a few hundred freed ids, then the oldest
// freed ones come back, and a new process can land in front of older ones. So a
// sleeper that lands before its predecessors is ended and started again.
class Dummies {
public:
    ~Dummies() {
        for (UniqueHandle& process : m_Processes) TerminateProcess(process.Get(), 0);
        for (UniqueHandle& process : m_Processes) WaitForSingleObject(process.Get(), INFINITE);
    }

    bool Start(const std::string& name) {
        std::wstring wide(name.begin(), name.end());
        std::wstring exe = m_Folder.Copy(BinFolder() + L"Sleeper.exe", wide);
        if (exe.empty()) return false;
        for (int attempt = 0; attempt < 64; ++attempt) {
            UniqueHandle process;
            DWORD id = 0;
            // The sleeper also ends by itself when this process ends.
            if (!moduletest::Start(exe, std::to_wstring(GetCurrentProcessId()), &process, &id)) return false;
            if (ComesLast(id)) {
                m_Processes.push_back(std::move(process));
                m_Ids.push_back(id);
                return true;
            }
            TerminateProcess(process.Get(), 0);
            WaitForSingleObject(process.Get(), INFINITE);
        }
        return false;
    }

private:
    bool ComesLast(DWORD id) const {
        std::vector<DWORD> order = SnapshotIds();
        auto position = [&order](DWORD wanted) { return std::find(order.begin(), order.end(), wanted) - order.begin(); };
        auto mine = position(id);
        if (mine == static_cast<std::ptrdiff_t>(order.size())) return false;
        for (DWORD earlier : m_Ids) {
            if (position(earlier) > mine) return false;
        }
        return true;
    }

    TempFolder m_Folder;  // destroyed after the processes are gone
    std::vector<UniqueHandle> m_Processes;
    std::vector<DWORD> m_Ids;
};

bool Same(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The names of the snapshot that are among the wanted ones, in snapshot order.
std::vector<std::string> WatchedInSnapshot(const std::vector<std::string>& snapshot, const std::vector<std::string>& wanted) {
    std::vector<std::string> seen;
    for (const std::string& name : snapshot) {
        for (const std::string& w : wanted) {
            if (Same(name, w)) seen.push_back(name);
        }
    }
    return seen;
}

const std::vector<std::string> kWatchedNames{"Skype.exe", "360se.exe", "AMCap.exe"};

DWORD LoadInFreshProcess() {
    return moduletest::Run(BinFolder() + L"LoadProbe.exe", L"\"" + moduletest::DeliverablePath() + L"\"");
}

class HostProcessLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Another run's leftovers would decide every case.
        ASSERT_TRUE(WatchedInSnapshot(module::RunningProcessNames(), kWatchedNames).empty());
    }
    void TearDown() override { EXPECT_TRUE(WatchedInSnapshot(module::RunningProcessNames(), kWatchedNames).empty()); }
};

// The placement the cases below rely on, seen through the names the module reads.
TEST_F(HostProcessLoad, DummiesAppearInTheOrderPlaced) {
    const std::vector<std::vector<std::string>> orders{
        {"Skype.exe", "360se.exe", "AMCap.exe"},
        {"AMCap.exe", "360se.exe", "Skype.exe"},
        {"360se.exe", "Skype.exe", "AMCap.exe"},
    };
    for (const std::vector<std::string>& order : orders) {
        Dummies dummies;
        for (const std::string& name : order) ASSERT_TRUE(dummies.Start(name)) << name;
        EXPECT_EQ(WatchedInSnapshot(module::RunningProcessNames(), order), order);
    }
}

struct Case {
    const char* name;
    std::vector<std::string> started;  // in this order
    bool loads;
};

const Case kCases[] = {
    {"NoneOfThemRunning", {}, true},
    {"OnlyAmcap", {"AMCap.exe"}, true},
    {"OnlySkype", {"Skype.exe"}, false},
    {"OnlyBrowser", {"360se.exe"}, false},
    {"SkypeThenAmcap", {"Skype.exe", "AMCap.exe"}, true},
    {"AmcapThenSkype", {"AMCap.exe", "Skype.exe"}, false},
    {"BrowserThenAmcap", {"360se.exe", "AMCap.exe"}, true},
    {"AmcapThenBrowser", {"AMCap.exe", "360se.exe"}, false},
    {"BrowserDecidesOverSkype", {"360se.exe", "AMCap.exe", "Skype.exe"}, true},
    {"SkypeAmcapThenBrowser", {"Skype.exe", "AMCap.exe", "360se.exe"}, false},
    {"UpperCaseSkype", {"SKYPE.EXE"}, false},
    {"UpperCaseSkypeThenLowerCaseAmcap", {"SKYPE.EXE", "amcap.exe"}, true},
};

TEST_F(HostProcessLoad, LoadFollowsTheRule) {
    for (const Case& c : kCases) {
        Dummies dummies;
        for (const std::string& name : c.started) {
            ASSERT_TRUE(dummies.Start(name)) << c.name << ": " << name << " could not be placed after the others";
        }
        // The same decision the module makes, over what is running now.
        EXPECT_EQ(module::HostProcessAllowed(module::RunningProcessNames()), c.loads) << c.name;
        // A refusal from DllMain shows as a failed initialisation, not as a missing file.
        EXPECT_EQ(LoadInFreshProcess(), c.loads ? 0u : static_cast<DWORD>(ERROR_DLL_INIT_FAILED)) << c.name;
    }
}

}  // namespace

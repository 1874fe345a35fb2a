/*
 * Walks a toolhelp snapshot of the system's processes and turns each entry into a bare UTF-8 file
 * name, keeping the snapshot's order because the host-process rule compares positions.
 */
#include "module/ProcessSnapshot.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>

namespace module {
namespace {

// Owns a snapshot handle; the snapshot API reports failure as INVALID_HANDLE_VALUE.
class SnapshotHandle {
public:
    explicit SnapshotHandle(HANDLE handle) : m_Handle(handle) {}
    ~SnapshotHandle() {
        if (Valid()) CloseHandle(m_Handle);
    }
    SnapshotHandle(const SnapshotHandle&) = delete;
    SnapshotHandle& operator=(const SnapshotHandle&) = delete;

    bool Valid() const { return m_Handle != INVALID_HANDLE_VALUE && m_Handle != nullptr; }
    HANDLE Get() const { return m_Handle; }

private:
    HANDLE m_Handle;
};

std::string Utf8(const WCHAR* text) {
    // One UTF-16 unit takes at most three UTF-8 bytes, so a name of MAX_PATH units, terminator
    // included, fits.
    char buffer[MAX_PATH * 3];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    // Passing -1 makes the returned length count the terminator: "a.exe" gives 6, and 5 characters
    // are kept. A failed conversion gives an empty name, which still takes its place in the list.
    return length > 0 ? std::string(buffer, static_cast<size_t>(length - 1)) : std::string();
}

}  // namespace

std::vector<std::string> RunningProcessNames() {
    std::vector<std::string> names;
    SnapshotHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.Valid()) return names;
    PROCESSENTRY32W entry = {};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        // The API promises a terminated name; the array's last element makes sure.
        entry.szExeFile[MAX_PATH - 1] = 0;
        const WCHAR* slash = wcsrchr(entry.szExeFile, L'\\');
        names.push_back(Utf8(slash ? slash + 1 : entry.szExeFile));
    }
    return names;
}

}  // namespace module

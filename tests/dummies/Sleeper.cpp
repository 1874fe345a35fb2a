// A process that only exists to be seen in the process list under whatever name its
// copy was given. It ends when the process named by its argument (the test) ends,
// and after two minutes at the latest, so a crashed test leaves nothing behind.
#include <windows.h>

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    DWORD parent = static_cast<DWORD>(strtoul(commandLine, nullptr, 10));
    HANDLE watched = parent ? OpenProcess(SYNCHRONIZE, FALSE, parent) : nullptr;
    if (watched) {
        WaitForSingleObject(watched, 120000);
        CloseHandle(watched);
    } else {
        Sleep(120000);
    }
    return 0;
}

// Loads the DLL named on its command line in a fresh process and reports the result
// as its exit code: 0 when it loaded, else the loader's error code.
#include <windows.h>
#include <shellapi.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count < 2) {
        if (args) LocalFree(args);
        return ERROR_BAD_ARGUMENTS;
    }
    HMODULE module = LoadLibraryW(args[1]);
    DWORD result = module ? 0 : GetLastError();
    LocalFree(args);
    if (module) FreeLibrary(module);
    return static_cast<int>(result);
}

#include "camtool/FileHandle.h"

#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

namespace camtool {
namespace {

#ifdef _WIN32
std::wstring WidePath(const std::string& utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, nullptr, 0);
    if (size <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, &wide[0], size);
    wide.resize(static_cast<size_t>(size) - 1);
    return wide;
}
#endif

FileHandle Open(const std::string& path, const char* mode, const wchar_t* wideMode) {
#ifdef _WIN32
    (void)mode;
    const std::wstring wide = WidePath(path);
    if (wide.empty()) {
        SetLastError(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_NO_UNICODE_TRANSLATION);
        return nullptr;
    }
    FileHandle file(_wfopen(wide.c_str(), wideMode));
    // A successful open may leave a code behind (ERROR_ALREADY_EXISTS when it replaced a
    // file), which a later failure without a system call of its own would report.
    if (file)
        SetLastError(0);
    return file;
#else
    (void)wideMode;
    return FileHandle(std::fopen(path.c_str(), mode));
#endif
}

} // namespace

FileHandle OpenForWriting(const std::string& path) { return Open(path, "wb", L"wb"); }

FileHandle OpenForUpdate(const std::string& path) { return Open(path, "w+b", L"w+b"); }

uint32_t LastFileError() {
#ifdef _WIN32
    return GetLastError();
#else
    return static_cast<uint32_t>(errno);
#endif
}

} // namespace camtool

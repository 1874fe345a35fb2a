#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <sys/types.h>
#include <unistd.h>
#endif

namespace camtool {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Paths are UTF-8; on Windows they are opened by their wide name, so a folder outside the
// ANSI code page works.
FileHandle OpenForWriting(const std::string& path);
// Writers that move their own output around afterwards need to read it back.
FileHandle OpenForUpdate(const std::string& path);

// The system's code for the file call that just failed (GetLastError on Windows, errno
// elsewhere), for a message in the system's own words; 0 when it gave none.
uint32_t LastFileError();

// Files grow past 2 GiB, where a long offset no longer reaches on 32-bit Windows.
inline bool SeekTo(std::FILE* f, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

inline bool Truncate(std::FILE* f, uint64_t size) {
    if (std::fflush(f) != 0)
        return false;
#ifdef _WIN32
    return _chsize_s(_fileno(f), static_cast<__int64>(size)) == 0;
#else
    return ftruncate(fileno(f), static_cast<off_t>(size)) == 0;
#endif
}

} // namespace camtool

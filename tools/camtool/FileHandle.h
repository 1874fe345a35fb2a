#pragma once
#include <cstdio>
#include <memory>
#include <string>

namespace camtool {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

inline FileHandle OpenForWriting(const std::string& path) {
    return FileHandle(std::fopen(path.c_str(), "wb"));
}

} // namespace camtool

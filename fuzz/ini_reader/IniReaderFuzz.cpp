// Any bytes as the settings file: reads of the keys the teams and "SetRes" use, into
// buffers of the sizes the callers give, then a write and the read of it back.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Folders.h"
#include "platform/Profile.h"

namespace {

const std::string& FileName() {
    static const std::string name = platform::TempFolder() + "ini_reader_fuzz." + std::to_string(getpid()) + ".ini";
    return name;
}

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "ini_reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& file = FileName();
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    static const char* const sections[] = {"p", "A", "B", "D", "a", ""};
    static const char* const keys[] = {"SetRes", "index", "ae", "exp", "gain", ""};
    for (const char* section : sections)
        for (const char* key : keys) {
            platform::ProfileGetInt(section, key, -7, file);
            char small[2];
            const std::size_t copied = platform::ProfileGetString(section, key, "50.00", small, sizeof small, file);
            Check(copied < sizeof small && small[copied] == '\0', "a read overran its buffer");
            char usual[64];
            const std::size_t longer = platform::ProfileGetString(section, key, "", usual, sizeof usual, file);
            // A value may hold NUL bytes; the count still ends at the terminator written.
            Check(longer < sizeof usual && usual[longer] == '\0', "a read returned a wrong length");
        }
    // Whatever the file held before, a key written is the key read.
    if (platform::ProfileWriteString("A", "exp", "12.50", file)) {
        char back[16];
        platform::ProfileGetString("A", "exp", "", back, sizeof back, file);
        Check(std::strcmp(back, "12.50") == 0, "a written key did not read back");
    }
    std::remove(file.c_str());
    return 0;
}

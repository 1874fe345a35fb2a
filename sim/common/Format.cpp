/*
 * Formats into a 512-byte stack buffer; vsnprintf cuts longer text and still terminates it.
 */
#include "common/Format.h"

#include <cstdarg>
#include <cstdio>

namespace simcommon {

std::string Format(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

} // namespace simcommon

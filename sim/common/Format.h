// printf-style text for call-log arguments.
#ifndef SIM_COMMON_FORMAT_H
#define SIM_COMMON_FORMAT_H

#include <string>

namespace simcommon {

// Cut at 511 characters, far beyond any log line's arguments.
std::string Format(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace simcommon

#endif

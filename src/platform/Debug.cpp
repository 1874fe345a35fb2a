/*
 * Sends each text to the Windows debugger and then to the installed sink, if there is one; a mutex
 * guards the sink's replacement and its calls.
 */
#include "platform/Debug.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

DebugSink& Sink() {
    static DebugSink sink;
    return sink;
}

}  // namespace

void DebugOutput(const char* text) {
    if (!text) return;
#ifdef _WIN32
    OutputDebugStringA(text);
#endif
    // Held while the sink runs, so a sink must not call back into these functions: the mutex is
    // not recursive.
    std::lock_guard<std::mutex> hold(SinkMutex());
    if (Sink()) Sink()(text);
}

void DebugOutputF(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer texts are cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugOutput(text);
}

void SetDebugSink(DebugSink sink) {
    std::lock_guard<std::mutex> hold(SinkMutex());
    Sink() = std::move(sink);
}

}  // namespace platform

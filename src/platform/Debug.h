#pragma once
// The one channel for diagnostics: the debugger output on Windows, stderr-free
// and silent natively unless a sink listens. Tests install a sink to read them.
#include <functional>

namespace platform {

void DebugOutput(const char* text);
void DebugOutputF(const char* format, ...) __attribute__((format(printf, 1, 2)));

using DebugSink = std::function<void(const char* text)>;
// Installs a listener that sees every text (also on Windows); an empty one removes it.
void SetDebugSink(DebugSink sink);

}  // namespace platform

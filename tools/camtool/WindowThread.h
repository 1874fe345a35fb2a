#pragma once
// Work that puts up windows: the property frame and in-place OLE want a single-threaded
// apartment with OLE initialised, and main's thread is in the multithreaded one.
#include <functional>

namespace camtool {

// Runs work on a thread of its own in such an apartment, waits for it, and rethrows what
// it threw. Everything work creates must be released before it returns.
void RunOnWindowThread(const std::function<void()>& work);

} // namespace camtool

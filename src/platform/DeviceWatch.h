#pragma once
// The hidden window that receives device-change broadcasts, on a thread of its own,
// one per process, for the camera engines of both builds. It takes no action; it exists
// so the broadcasts have a receiver. Natively there is no window and nothing is started.

namespace platform {
namespace device_watch {

// Starts the thread unless one runs.
void Start();
// Ends the window and joins the thread; harmless when none runs.
void End();
bool Running();

}  // namespace device_watch
}  // namespace platform

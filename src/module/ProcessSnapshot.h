#pragma once
// The executable names of all processes of the system, as the OS snapshot lists them.
#include <string>
#include <vector>

namespace module {

// In the snapshot's own order, file names without path (UTF-8). Empty when no
// snapshot can be taken or it has no first process.
std::vector<std::string> RunningProcessNames();

}  // namespace module

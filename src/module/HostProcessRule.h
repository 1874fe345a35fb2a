#pragma once
// Whether the module may load beside the processes running on the system.
#include <string>
#include <vector>

namespace module {

// names: the executable file names (no path) of all processes, in the system's
// snapshot order, whose first entry is the idle process. An empty list allows.
//
// While "Skype.exe" or "360se.exe" runs, loading is allowed only when "AMCap.exe"
// runs too and comes later in the list than "360se.exe" (or, with only "Skype.exe",
// not earlier than it). Names compare without regard to case.
bool HostProcessAllowed(const std::vector<std::string>& names);

}  // namespace module

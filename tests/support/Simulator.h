#pragma once
// The camera-library simulator read back: what reached it, and what it now holds.
#include <string>
#include <vector>

namespace support {

// The call log as the simulator hands it out, one line per call.
std::string CallLogText();
// The same, one entry per call.
std::vector<std::string> CallLog();
// A call log's text as one entry per line, empty lines left out (for either simulator).
std::vector<std::string> SplitLines(const std::string& text);

// Capability value as the simulator holds it.
double Capability(int id);
// Property value as the simulator holds it (channel for the channel gains).
double Property(int id, int channel = 0);

}  // namespace support

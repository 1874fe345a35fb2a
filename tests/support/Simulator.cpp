/*
 * Fetches the simulator's call log and settings for tests; the log is copied out as one text, then
 * split into lines.
 */
#include "support/Simulator.h"

#include <cstddef>
#include <sstream>

#include "praxo/praxo_sim.h"

namespace support {

std::string CallLogText() {
    // The first call passes no buffer and only asks for the length; the second has one byte more
    // for the terminating null, which the last resize drops.
    int length = PraxoSim_GetCallLog(nullptr, 0);
    std::string text(std::size_t(length) + 1, '\0');
    PraxoSim_GetCallLog(&text[0], length + 1);
    text.resize(std::size_t(length));
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> CallLog() { return SplitLines(CallLogText()); }

double Capability(int id) { return PraxoSim_ReadSetting(id, 0); }
// The simulator keeps properties 1000 above the capabilities.
double Property(int id, int channel) { return PraxoSim_ReadSetting(1000 + id, channel); }

}  // namespace support

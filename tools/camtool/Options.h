#pragma once
// Command line of camtool, kept apart from DirectShow so it is tested natively.
#include "camtool/FormatChoice.h"

#include <optional>
#include <string>
#include <vector>

namespace camtool {

enum class Command { Help, List, Formats, Grab, Record, VirtualCam };
enum class VirtualCamAction { Add, Remove, List };

struct Options {
    Command command = Command::Help;
    std::string device;      // empty: the first video input device
    int count = 1;
    double seconds = 5.0;
    std::string out;         // defaulted per command
    bool preview = false;
    bool stats = false;
    std::optional<FrameSize> size;   // empty: the pin's current format
    VirtualCamAction virtualCamAction = VirtualCamAction::List;
    std::string deliverable; // empty: both
};

struct ParseResult {
    Options options;
    std::string error;       // empty on success
};

ParseResult ParseOptions(const std::vector<std::string>& args);   // args without the program name
const char* UsageText();

} // namespace camtool

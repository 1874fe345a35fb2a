#pragma once
// Command line of camtool, kept apart from DirectShow so it is tested natively.
#include "camtool/ControlNames.h"
#include "camtool/FormatChoice.h"

#include <optional>
#include <string>
#include <vector>

namespace camtool {

enum class Command { Help, List, Formats, Grab, Record, Preview, Controls, Settings, VirtualCam };
enum class VirtualCamAction { Add, Remove, List };

struct Options {
    Command command = Command::Help;
    std::string device;      // empty: the first video input device
    int count = 1;
    double seconds = 5.0;
    std::string out;         // defaulted per command
    bool preview = false;
    bool stats = false;
    bool quiet = false;      // no progress line
    std::optional<double> maxMegabytes;   // stop a recording before the file passes this size
    std::optional<FrameSize> size;   // empty: the pin's current format
    std::string topic;       // Help: the command asked about, empty for the usage
    std::vector<ControlRequest> controls;   // controls --set, in the order given
    bool pin = false;        // settings: the capture pin's pages instead of the filter's
    VirtualCamAction virtualCamAction = VirtualCamAction::List;
    std::string deliverable; // empty: both
};

struct ParseResult {
    Options options;
    std::string error;       // empty on success
};

ParseResult ParseOptions(const std::vector<std::string>& args);   // args without the program name
// The usage names every command; a command's help gives its options with their defaults
// and examples. Both come from the one table of commands.
std::string UsageText();
std::string CommandHelp(const std::string& name);   // empty for an unknown command
std::vector<std::string> CommandNames();
std::vector<std::string> CommandFlags(const std::string& name);   // the options the command takes

} // namespace camtool

#include "camtool/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace camtool {
namespace {

// Which options a command takes; anything else is a usage error rather than silently ignored.
enum Allowed : unsigned { kDevice = 1, kCount = 2, kSeconds = 4, kOut = 8, kPreview = 16, kStats = 32,
                        kSize = 64, kDeliverable = 128 };

struct CommandInfo {
    const char* name;
    Command command;
    unsigned allowed;
    const char* defaultOut;
};

constexpr CommandInfo kCommands[] = {
    {"list", Command::List, 0, ""},
    {"formats", Command::Formats, kDevice | kSize, ""},
    {"grab", Command::Grab, kDevice | kCount | kOut | kPreview | kStats | kSize, "frame"},
    {"record", Command::Record, kDevice | kSeconds | kOut | kPreview | kStats | kSize, "capture.avi"},
    {"virtualcam", Command::VirtualCam, kDeliverable, ""},
    {"help", Command::Help, 0, ""},
};

const CommandInfo* FindCommand(const std::string& name) {
    for (const CommandInfo& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

bool ParseCount(const std::string& text, int& value) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || *end || v < 1 || v > 100000)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseSeconds(const std::string& text, double& value) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno || end == text.c_str() || *end || !std::isfinite(v) || v <= 0 || v > 3600)
        return false;
    value = v;
    return true;
}

// Digits only: strtoul would also take signs and spaces, and "640x480" must not parse as 640.
bool ParseDimension(const std::string& text, uint32_t& value) {
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (v < 1 || v > 32768)
        return false;
    value = v;
    return true;
}

bool ParseSize(const std::string& text, std::optional<FrameSize>& value) {
    const size_t x = text.find_first_of("xX");
    FrameSize size;
    if (x == std::string::npos || !ParseDimension(text.substr(0, x), size.width) ||
        !ParseDimension(text.substr(x + 1), size.height))
        return false;
    value = size;
    return true;
}

std::string ApplyOption(const CommandInfo& cmd, const std::string& flag, const std::string* value,
                        Options& o, bool& usedValue) {
    struct Flag { const char* name; unsigned bit; bool takesValue; };
    static constexpr Flag kFlags[] = {
        {"--device", kDevice, true}, {"--count", kCount, true}, {"--seconds", kSeconds, true},
        {"--out", kOut, true},       {"--preview", kPreview, false}, {"--stats", kStats, false},
        {"--size", kSize, true},     {"--deliverable", kDeliverable, true},
    };
    for (const Flag& f : kFlags) {
        if (flag != f.name)
            continue;
        if (!(cmd.allowed & f.bit))
            return flag + " does not apply to '" + cmd.name + "'";
        if (f.takesValue && !value)
            return flag + " needs a value";
        usedValue = f.takesValue;
        switch (f.bit) {
        case kDevice: o.device = *value; break;
        case kDeliverable: o.deliverable = *value; break;
        case kOut: o.out = *value; break;
        case kPreview: o.preview = true; break;
        case kStats: o.stats = true; break;
        case kCount:
            if (!ParseCount(*value, o.count))
                return "--count wants a whole number from 1 to 100000, not '" + *value + "'";
            break;
        case kSize:
            if (!ParseSize(*value, o.size))
                return "--size wants WIDTHxHEIGHT such as 640x480, each from 1 to 32768, not '" + *value + "'";
            break;
        case kSeconds:
            if (!ParseSeconds(*value, o.seconds))
                return "--seconds wants a number above 0 and at most 3600, not '" + *value + "'";
            break;
        }
        if (f.bit == kDeliverable && o.deliverable.empty())
            return "--deliverable needs a name";
        if (f.bit == kDevice && o.device.empty())
            return "--device needs a name";
        if (f.bit == kOut && o.out.empty())
            return "--out needs a path";
        return {};
    }
    return "unknown option '" + flag + "'";
}

} // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    if (args.empty())
        return r;
    const CommandInfo* cmd = FindCommand(args[0]);
    if (!cmd) {
        r.error = "unknown command '" + args[0] + "'";
        return r;
    }
    r.options.command = cmd->command;
    r.options.out = cmd->defaultOut;
    size_t first = 1;
    if (cmd->command == Command::VirtualCam) {
        static constexpr struct { const char* name; VirtualCamAction action; } kActions[] = {
            {"add", VirtualCamAction::Add}, {"remove", VirtualCamAction::Remove}, {"list", VirtualCamAction::List}};
        const std::string action = args.size() > 1 ? args[1] : "";
        bool known = false;
        for (const auto& a : kActions) {
            if (action == a.name) {
                r.options.virtualCamAction = a.action;
                known = true;
            }
        }
        if (!known) {
            r.error = "virtualcam wants add, remove or list" + (action.empty() ? "" : ", not '" + action + "'");
            return r;
        }
        first = 2;
    }
    for (size_t i = first; i < args.size() && r.error.empty(); ++i) {
        // "--device --count 2" is a forgotten value, not a device called "--count".
        const bool hasValue = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
        const std::string* value = hasValue ? &args[i + 1] : nullptr;
        bool usedValue = false;
        r.error = ApplyOption(*cmd, args[i], value, r.options, usedValue);
        if (usedValue)
            ++i;
    }
    return r;
}

const char* UsageText() {
    return "usage: camtool list\n"
           "       camtool formats [--device NAME] [--size WxH]\n"
           "       camtool grab [--device NAME] [--size WxH] [--count N] [--out PREFIX] [--preview] [--stats]\n"
           "       camtool record [--device NAME] [--size WxH] [--seconds S] [--out FILE.avi] [--preview] [--stats]\n"
           "       camtool virtualcam add|remove|list [--deliverable NX7Filter|Vantorel]\n"
           "NAME is a device's friendly name as 'camtool list' shows it; the default is the first device.\n"
           "--size picks the pin's stream capability of that size (and the preview pin's with --preview)\n"
           "  before connecting; without it the pin keeps its current format.\n"
           "grab passes over the all-zero samples a device sends before its first picture, for up to\n"
           "  3 s after the first sample, then takes what comes; record keeps every sample.\n"
           "record continues past 1 GiB in further RIFFs of the same file.\n"
           "virtualcam adds the deliverable's media source (both without --deliverable) as a camera of\n"
           "  Windows 11's own camera stack for all users, removes it, or lists those added; it needs\n"
           "  Windows 11 and an administrator.\n";
}

} // namespace camtool

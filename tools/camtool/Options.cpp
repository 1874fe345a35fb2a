#include "camtool/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace camtool {
namespace {

// Which options a command takes; anything else is a usage error rather than silently ignored.
enum Allowed : unsigned { kDevice = 1, kCount = 2, kSeconds = 4, kOut = 8, kPreview = 16, kStats = 32 };

struct CommandInfo {
    const char* name;
    Command command;
    unsigned allowed;
    const char* defaultOut;
};

constexpr CommandInfo kCommands[] = {
    {"list", Command::List, 0, ""},
    {"formats", Command::Formats, kDevice, ""},
    {"grab", Command::Grab, kDevice | kCount | kOut | kPreview | kStats, "frame"},
    {"record", Command::Record, kDevice | kSeconds | kOut | kPreview | kStats, "capture.avi"},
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

std::string ApplyOption(const CommandInfo& cmd, const std::string& flag, const std::string* value,
                        Options& o, bool& usedValue) {
    struct Flag { const char* name; unsigned bit; bool takesValue; };
    static constexpr Flag kFlags[] = {
        {"--device", kDevice, true}, {"--count", kCount, true}, {"--seconds", kSeconds, true},
        {"--out", kOut, true},       {"--preview", kPreview, false}, {"--stats", kStats, false},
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
        case kOut: o.out = *value; break;
        case kPreview: o.preview = true; break;
        case kStats: o.stats = true; break;
        case kCount:
            if (!ParseCount(*value, o.count))
                return "--count wants a whole number from 1 to 100000, not '" + *value + "'";
            break;
        case kSeconds:
            if (!ParseSeconds(*value, o.seconds))
                return "--seconds wants a number above 0 and at most 3600, not '" + *value + "'";
            break;
        }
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
    for (size_t i = 1; i < args.size() && r.error.empty(); ++i) {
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
           "       camtool formats [--device NAME]\n"
           "       camtool grab [--device NAME] [--count N] [--out PREFIX] [--preview] [--stats]\n"
           "       camtool record [--device NAME] [--seconds S] [--out FILE.avi] [--preview] [--stats]\n"
           "NAME is a device's friendly name as 'camtool list' shows it; the default is the first device.\n";
}

} // namespace camtool

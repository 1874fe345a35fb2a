/*
 * Turns the command line into an Options value or a one-line error, and builds the usage and help
 * texts. Two constant tables drive it: kCommands says which options a command takes and what its
 * help says, kFlags ties each flag to its bit and says whether a value follows. ParseOptions finds
 * the command, then passes the options one by one to ApplyOption, which checks them against both
 * tables and stores them. Parsing stops at the first error and leaves what was stored so far in
 * the result, so a caller has to look at the error first.
 */
#include "camtool/Options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace camtool {
namespace {

// Which options a command takes; anything else is a usage error rather than silently ignored.
enum Allowed : unsigned { kDevice = 1, kCount = 2, kSeconds = 4, kOut = 8, kPreview = 16, kStats = 32,
                        // Each value is a bit of its own, so one unsigned holds a command's whole
                        // set: kDevice | kSize is 1 + 64 = 65. A new option takes the next free
                        // bit, 4096, and needs an entry in kFlags and a case in ApplyOption too.
                        kSize = 64, kQuiet = 128, kMaxSize = 256, kSet = 512, kPin = 1024, kDeliverable = 2048 };

// One entry per command: how it parses and what its help says. A command's help lists
// every option it takes with the option's default, and two examples.
struct CommandInfo {
    // FindCommand compares it exactly, case included.
    const char* name;
    Command command;
    // Allowed bits or-ed together; 0 for a command without options.
    unsigned allowed;
    // Put into Options::out before the options are read, so that --out replaces it. Empty for the
    // commands that do not take --out.
    const char* defaultOut;
    const char* synopsis;      // what follows "camtool NAME"
    const char* summary;       // one line for the usage's command list
    // Has to end with a newline unless it is empty, because CommandHelp adds just one more before
    // the notes to make a blank line.
    const char* options;       // one option a line: "--flag VALUE  what it does (default ...)"
    const char* notes;         // what the command prints, and what else to know
    // Null entries are skipped; a null first entry drops the whole examples section.
    const char* examples[2];
};

// These are macros because adjacent string literals are joined at compile time, which lets a table
// entry mix shared and own lines in one const char*.
#define CAMTOOL_DEVICE_HELP                                                                       \
    "  --device NAME   the device by its friendly name, as 'camtool list' shows it\n"              \
    "                  (default: the first video input device)\n"
// Fits only commands that set the size before connecting to capture; formats and preview word
// --size in their own way.
#define CAMTOOL_SIZE_HELP                                                                         \
    "  --size WxH      the capture pin's format of that size, such as 640x480, set before\n"     \
    "                  connecting (default: the format the pin has, see 'camtool formats')\n"
// Describes two flags, so a command that uses it has to allow both kPreview and kStats.
#define CAMTOOL_STATS_HELP                                                                        \
    "  --preview       also stream the preview pin; prints its frames and rate at the end\n"    \
    "                  (default: capture pin only)\n"                                           \
    "  --stats         ends with each pin's frames, rate, first-sample delay, short and\n"      \
    "                  not kept samples, and the CPU time per frame (default: off)\n"

// The order here is the order of the usage list and of CommandNames. The action word of virtualcam
// is no option and has no bit; ParseOptions reads it separately. The help entry lets 'camtool help
// help' find a text, although ParseOptions answers the help command before it searches this table.
constexpr CommandInfo kCommands[] = {
    {"list", Command::List, 0, "", "", "the video input devices: friendly name and class identifier",
     "",
     "Prints one device a line, its friendly name and its filter's CLSID, separated by a tab;\n"
     "\"no video input devices\" when there is none.\n",
     {"camtool list", "camtool list > devices.txt"}},
    {"formats", Command::Formats, kDevice | kSize, "", "[--device NAME] [--size WxH]",
     "the capture pin's formats, and the one a recording uses",
     CAMTOOL_DEVICE_HELP
     "  --size WxH      also set the pin to its format of that size and show the choice\n"
     "                  (default: leave the pin's format as it is)\n",
     "Prints each capability of the capture pin as width x height, bits per pixel and the\n"
     "range of frame rates it accepts, then the pin's current format in the same words, and\n"
     "which of them a recording without --size uses.\n",
     {"camtool formats", "camtool formats --device \"Vantorel Camera (Praxo)\" --size 1280x720"}},
    {"grab", Command::Grab, kDevice | kCount | kOut | kPreview | kStats | kSize, "frame",
     "[--device NAME] [--size WxH] [--count N] [--out PREFIX] [--preview] [--stats]",
     "frames from the capture pin to BMP files",
     CAMTOOL_DEVICE_HELP CAMTOOL_SIZE_HELP
     "  --count N       frames to save, 1 to 100000 (default 1)\n"
     "  --out PREFIX    names the files PREFIX0000.bmp, PREFIX0001.bmp, ... (default frame)\n"
     CAMTOOL_STATS_HELP,
     "Passes over the all-zero samples a device sends before its first picture, for up to\n"
     "3 s after the first sample, then takes what comes. Prints each file it wrote with its\n"
     "size in pixels and bytes.\n",
     {"camtool grab", "camtool grab --size 640x480 --count 10 --out shot"}},
    {"record", Command::Record, kDevice | kSeconds | kOut | kPreview | kStats | kSize | kQuiet | kMaxSize,
     "capture.avi",
     "[--device NAME] [--size WxH] [--seconds S] [--max-size MB] [--out FILE.avi] [--quiet] [--preview] [--stats]",
     "a video from the capture pin to an uncompressed AVI file",
     CAMTOOL_DEVICE_HELP CAMTOOL_SIZE_HELP
     "  --seconds S     length of the recording, above 0 and at most 3600 (default 5)\n"
     "  --max-size MB   stop before the file passes MB megabytes (1 MB = 1,000,000 bytes);\n"
     "                  the file stays a complete AVI (default: no limit)\n"
     "  --out FILE.avi  the file to write (default capture.avi)\n"
     "  --quiet         no progress line (default: progress shown)\n"
     CAMTOOL_STATS_HELP,
     "Before it starts, says how many megabytes a second the format writes. While it runs, a\n"
     "progress line shows elapsed/total seconds, frames kept, frames per second, frames not\n"
     "kept (the writer fell behind, or a sample was short) and megabytes written: redrawn in\n"
     "place on a console, a new line each second when the output is a file or a pipe.\n"
     "Keeps every sample; continues past 1 GiB in further RIFFs of the same file.\n",
     {"camtool record", "camtool record --size 640x480 --seconds 10 --max-size 200 --out clip.avi"}},
    {"preview", Command::Preview, kDevice | kSize, "", "[--device NAME] [--size WxH]",
     "the camera's picture in a window, with the frame rate in its title",
     CAMTOOL_DEVICE_HELP
     "  --size WxH      the pin's capability of that size, at the fastest rate it offers\n"
     "                  (default: the pin's current format)\n",
     "Shows the camera's preview pin (its capture pin if it has none) in a window drawn by the\n"
     "system's video renderer, with the frames per second that reach the window in its title\n"
     "(measured each second). Esc or the window's close box ends it and releases the camera.\n"
     "Without --size the camera may first ask for camera and resolution in its \"Setting\"\n"
     "dialog (see 'camtool help').\n",
     {"camtool preview", "camtool preview --device \"Vantorel Camera (Praxo)\" --size 1280x720"}},
    {"controls", Command::Controls, kDevice | kSet, "", "[--device NAME] [--set NAME=VALUE|NAME=auto]...",
     "the camera's picture and exposure controls: list them, or set them by name",
     CAMTOOL_DEVICE_HELP
     "  --set NAME=VALUE  a whole number in the property's range, set manual; NAME=auto hands\n"
     "                  the property to the camera (default: nothing is set). NAME is the\n"
     "                  DirectShow property's name without its prefix, in any case:\n"
     "                  brightness, contrast, hue, saturation, sharpness, gamma, colorenable,\n"
     "                  whitebalance, backlightcompensation, gain, pan, tilt, roll, zoom,\n"
     "                  exposure, iris, focus (CameraControl_Exposure is taken as well)\n",
     "Without --set, lists every IAMVideoProcAmp and IAMCameraControl property the filter\n"
     "offers: range, step, default, value, and whether the camera controls it itself (auto).\n"
     "With --set, sets them in the order given and prints what they read back. Every value is\n"
     "checked against the filter's range first: when one is refused (out of range, no such\n"
     "mode, unsupported by the camera) nothing is set and camtool exits 1.\n",
     {"camtool controls", "camtool controls --set brightness=120 --set exposure=auto"}},
    {"settings", Command::Settings, kDevice | kPin, "", "[--device NAME] [--pin]",
     "the filter's property pages (or the capture pin's) in the system's property frame",
     CAMTOOL_DEVICE_HELP
     "  --pin           the capture pin's pages (its format) instead of the filter's\n"
     "                  (default: the filter's)\n",
     "Opens the property pages as capture applications do, and returns when the frame closes.\n"
     "On a fresh profile, OK or Apply on the camera page hands the settings to the pin, and\n"
     "the camera may ask for camera and resolution in its \"Setting\" dialog first.\n",
     {"camtool settings", "camtool settings --device \"Vantorel Camera (Strata)\" --pin"}},
    {"virtualcam", Command::VirtualCam, kDeliverable, "", "add|remove|list [--deliverable NX7Filter|Vantorel]",
     "the media source as a camera of Windows 11's own camera stack: add, remove, list",
     "  --deliverable NAME  NX7Filter or Vantorel, in any case (default: both)\n",
     "add makes the deliverable's media source a camera of Windows 11's own camera stack for\n"
     "all users, remove takes it away, list shows those added. It needs Windows 11 and an\n"
     "administrator; where Windows has no virtual cameras (Windows 10, Wine) one line says so,\n"
     "nothing changes and the exit code is 1.\n",
     {"camtool virtualcam add --deliverable NX7Filter", "camtool virtualcam list"}},
    {"help", Command::Help, 0, "", "[COMMAND]", "this text, or a command's options, defaults and examples",
     "", "Also: camtool --help, camtool -h, camtool /?, and camtool COMMAND --help.\n",
     {"camtool help", "camtool help record"}},
};

#undef CAMTOOL_DEVICE_HELP
#undef CAMTOOL_SIZE_HELP
#undef CAMTOOL_STATS_HELP

// takesValue decides whether ApplyOption insists on a value and whether ParseOptions then steps
// over the argument that held it.
struct Flag { const char* name; unsigned bit; bool takesValue; };
// CommandFlags lists the flags in this order.
constexpr Flag kFlags[] = {
    {"--device", kDevice, true}, {"--count", kCount, true}, {"--seconds", kSeconds, true},
    {"--out", kOut, true},       {"--preview", kPreview, false}, {"--stats", kStats, false},
    {"--size", kSize, true},     {"--quiet", kQuiet, false},     {"--max-size", kMaxSize, true},
    {"--set", kSet, true},       {"--pin", kPin, false},         {"--deliverable", kDeliverable, true},
};

// Equal but for the case of ASCII letters.
bool SameLetters(const std::string& a, const char* b) {
    const std::string other(b);
    // The sizes are compared first because this form of std::equal reads as many characters from
    // other as a has. The casts matter for bytes above 127: where char is signed they are
    // negative, and tolower is undefined for such values.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The forms "-h" and "/?" do not begin with "--", so the test for a forgotten value in
// ParseOptions would not stop them; the separate search for help flags runs before it.
bool IsHelpFlag(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "/?"; }

const CommandInfo* FindCommand(const std::string& name) {
    for (const CommandInfo& c : kCommands)
        if (name == c.name)
            return &c;
    return nullptr;
}

// The text must be the number and nothing more: "10x" leaves end at the x and "1e3" at the e, and
// both fail.
bool ParseCount(const std::string& text, int& value) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // An empty text leaves *end at the terminator as well, so only end == text.c_str() tells that
    // no digit was read. The range is checked while v is still a long, so the cast below cannot
    // lose anything.
    if (errno || end == text.c_str() || *end || v < 1 || v > 100000)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Fractions and exponents are fine: "2.5" gives 2.5 and "1e2" gives 100 seconds.
bool ParseSeconds(const std::string& text, double& value) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod reads "nan" and "inf" as numbers without setting errno. A NaN is neither <= 0 nor >
    // 3600, so isfinite is the test that refuses it.
    if (errno || end == text.c_str() || *end || !std::isfinite(v) || v <= 0 || v > 3600)
        return false;
    value = v;
    return true;
}

// value stays empty until a valid number arrives, which keeps "no limit" apart from any number
// given.
bool ParseMegabytes(const std::string& text, std::optional<double>& value) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The bounds are repeated in the message in ApplyOption, 1e7 as 10000000, and have to change
    // together with it.
    if (errno || end == text.c_str() || *end || !std::isfinite(v) || v < 1 || v > 1e7)
        return false;
    value = v;
    return true;
}

// Digits only: strtoul would also take signs and spaces, and "640x480" must not parse as 640.
bool ParseDimension(const std::string& text, uint32_t& value) {
    // Five digits are enough for 32768 and keep v at 99999 or less, so the sum below cannot
    // overflow. Leading zeros count: "00640" is 640, "000640" is refused.
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // "640" goes through 6, then 6 * 10 + 4 = 64, then 64 * 10 + 0 = 640.
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (v < 1 || v > 32768)
        return false;
    value = v;
    return true;
}

// Splits at the first x, so "640x480" gives 640 and 480, while "640x480x2" leaves "480x2" for the
// height and fails on its second x.
bool ParseSize(const std::string& text, std::optional<FrameSize>& value) {
    const size_t x = text.find_first_of("xX");
    // Filled apart from value, so a good width with a bad height changes nothing for the caller.
    FrameSize size;
    // The npos test has to come first. Without it "640" would pass as 640x640: substr(0, npos) is
    // the whole text, and npos + 1 wraps to 0, which gives the whole text again.
    if (x == std::string::npos || !ParseDimension(text.substr(0, x), size.width) ||
        !ParseDimension(text.substr(x + 1), size.height))
        return false;
    value = size;
    return true;
}

// Stores one option in o and returns an empty string, or returns what is wrong with it. value is
// null when no usable argument follows the flag; usedValue tells the caller whether that argument
// was taken.
std::string ApplyOption(const CommandInfo& cmd, const std::string& flag, const std::string* value,
                        Options& o, bool& usedValue) {
    for (const Flag& f : kFlags) {
        if (flag != f.name)
            continue;
        // Tested before the value, so 'camtool list --count' hears that the option does not apply,
        // not that it needs a value.
        if (!(cmd.allowed & f.bit))
            return flag + " does not apply to '" + cmd.name + "'";
        if (f.takesValue && !value)
            return flag + " needs a value";
        // A switch leaves the next argument alone, so in "--stats 5" the 5 is read as an option of
        // its own and refused as unknown.
        usedValue = f.takesValue;
        // From here on value is not null for a flag that takes one, so the cases may dereference
        // it without a test.
        switch (f.bit) {
        case kDevice: o.device = *value; break;
        case kDeliverable: o.deliverable = *value; break;
        case kOut: o.out = *value; break;
        case kPreview: o.preview = true; break;
        case kStats: o.stats = true; break;
        case kQuiet: o.quiet = true; break;
        case kMaxSize:
            if (!ParseMegabytes(*value, o.maxMegabytes))
                return "--max-size wants megabytes from 1 to 10000000, not '" + *value + "'";
            break;
        case kCount:
            if (!ParseCount(*value, o.count))
                return "--count wants a whole number from 1 to 100000, not '" + *value + "'";
            break;
        case kSize:
            if (!ParseSize(*value, o.size))
                return "--size wants WIDTHxHEIGHT such as 640x480, each from 1 to 32768, not '" + *value + "'";
            break;
        case kPin: o.pin = true; break;
        case kSet:
            // Repeated --set options add up in the order typed, whereas a second --size replaces
            // the first.
            if (std::string error = AddControlRequest(*value, o.controls); !error.empty())
                return error;
            break;
        case kSeconds:
            if (!ParseSeconds(*value, o.seconds))
                return "--seconds wants a number above 0 and at most 3600, not '" + *value + "'";
            break;
        }
        // An empty argument, typed as "", does not begin with "--" and so counts as a value; this
        // check and the two like it below refuse it.
        if (f.bit == kDeliverable && o.deliverable.empty())
            return "--deliverable needs a name";
        // The name is kept as typed: "nx7filter" passes and stays in lower case, so later
        // comparisons have to ignore case too.
        if (f.bit == kDeliverable && !SameLetters(o.deliverable, "NX7Filter") && !SameLetters(o.deliverable, "Vantorel"))
            return "--deliverable wants NX7Filter or Vantorel, not '" + o.deliverable + "'";
        if (f.bit == kDevice && o.device.empty())
            return "--device needs a name";
        if (f.bit == kOut && o.out.empty())
            return "--out needs a path";
        return {};
    }
    // Stray words end here as well, such as the file name in 'camtool grab shot'.
    return "unknown option '" + flag + "'";
}

} // namespace

// args starts with the command, not with the program's name. An empty list is no error: the result
// comes back with its defaults.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    if (args.empty())
        return r;
    // Handled ahead of the table search because help takes a command's name where other commands
    // take options. The command field keeps its default on this path; only topic tells which text
    // is wanted.
    if (args[0] == "help" || IsHelpFlag(args[0])) {
        if (args.size() > 2)
            r.error = "help takes one command name";
        else if (args.size() == 2 && !FindCommand(args[1]))
            r.error = "unknown command '" + args[1] + "'";
        else if (args.size() == 2)
            r.options.topic = args[1];
        return r;
    }
    const CommandInfo* cmd = FindCommand(args[0]);
    if (!cmd) {
        r.error = "unknown command '" + args[0] + "'";
        return r;
    }
    // Asking for help wins over whatever else the line gets wrong.
    for (size_t i = 1; i < args.size(); ++i) {
        // Every argument is looked at, even one in the place of a value, so 'camtool record --out
        // -h' gives the help of record. The command is stored only after this search, so a request
        // for help leaves that field at its default.
        if (IsHelpFlag(args[i])) {
            r.options.topic = cmd->name;
            return r;
        }
    }
    r.options.command = cmd->command;
    r.options.out = cmd->defaultOut;
    size_t first = 1;
    // The action has to follow the command directly: in 'camtool virtualcam --deliverable Vantorel
    // list' the flag is taken for the action and refused.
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
            // With no action typed, the message stops after the three choices instead of quoting
            // an empty word.
            r.error = "virtualcam wants add, remove or list" + (action.empty() ? "" : ", not '" + action + "'");
            return r;
        }
        first = 2;
    }
    for (size_t i = first; i < args.size() && r.error.empty(); ++i) {
        // "--device --count 2" is a forgotten value, not a device called "--count".
        const bool hasValue = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
        // rfind with position 0 matches only at the very start. A single dash still counts as a
        // value, so "--seconds -5" reaches ParseSeconds and gets the message that names the range.
        const std::string* value = hasValue ? &args[i + 1] : nullptr;
        bool usedValue = false;
        r.error = ApplyOption(*cmd, args[i], value, r.options, usedValue);
        // Steps over the value just used: in "--count 3 --stats" the next round reads --stats, not
        // 3.
        if (usedValue)
            ++i;
    }
    return r;
}

std::string UsageText() {
    std::string text = "usage: camtool COMMAND [OPTIONS]\n\ncommands:\n";
    for (const CommandInfo& c : kCommands) {
        std::string name = c.name;
        // Pads to 10 columns but always leaves one space: "list" becomes 10 wide, while
        // "virtualcam", already 10 letters, becomes 11.
        name.resize(std::max<size_t>(name.size() + 1, 10), ' ');
        text += "  " + name + (c.summary ? c.summary : "") + "\n";
    }
    text +=
        "\n'camtool help COMMAND' or 'camtool COMMAND --help' gives a command's options, their\n"
        "defaults and examples.\n"
        "\n"
        "At its first use a camera may ask for camera and resolution: the filter's \"Setting\"\n"
        "dialog opens when a program first asks for its formats, and camtool waits until it is\n"
        "answered. To switch the question off, tick \"Not Set Resolution Next Time\" on the\n"
        "camera settings page of \"Vantorel Camera (Praxo)\", or \"Not set resolution next time\"\n"
        "in the \"Camera setting\" window \"Vantorel Camera (Strata)\" shows while it streams;\n"
        "either writes SetRes=0 in section [p] of %APPDATA%\\PlugIn Configue\\DshowConfig.ini.\n"
        "\n"
        "exit codes: 0 done, 1 failed (the reason is on stderr), 2 usage error\n";
    return text;
}

// Returns an empty string for an unknown name. A section without text is left out with its
// heading, so list shows no "options:".
std::string CommandHelp(const std::string& name) {
    const CommandInfo* c = FindCommand(name);
    if (!c)
        return {};
    std::string text = std::string("usage: camtool ") + c->name;
    // The null test has to stand before the look at the first character.
    if (c->synopsis && *c->synopsis)
        text += std::string(" ") + c->synopsis;
    text += "\n";
    if (c->summary)
        text += std::string(c->summary) + "\n";
    if (c->options && *c->options)
        text += std::string("\noptions:\n") + c->options;
    if (c->notes && *c->notes)
        text += std::string("\n") + c->notes;
    if (c->examples[0]) {
        text += "\nexamples:\n";
        for (const char* e : c->examples)
            if (e)
                text += std::string("  ") + e + "\n";
    }
    text += "\nexit codes: 0 done, 1 failed (the reason is on stderr), 2 usage error\n";
    return text;
}

// Follows the table's order and includes "help".
std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const CommandInfo& c : kCommands)
        names.push_back(c.name);
    return names;
}

// An unknown name gives an empty list, just as a command without options does. The test is the one
// ApplyOption makes, so this list and the parser agree.
std::vector<std::string> CommandFlags(const std::string& name) {
    std::vector<std::string> flags;
    if (const CommandInfo* c = FindCommand(name))
        for (const Flag& f : kFlags)
            if (c->allowed & f.bit)
                flags.push_back(f.name);
    return flags;
}

} // namespace camtool

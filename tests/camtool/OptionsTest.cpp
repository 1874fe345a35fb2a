/*
 * Checks how a command line becomes an options record or an error, and what the help texts say.
 * ParseOptions takes the arguments without the program name and returns a result whose error is
 * empty on success, so the tests assert that before they read the options. Most tests are tables
 * of argument lists with the expected outcome. The help test draws its commands and flags from
 * CommandNames and CommandFlags, so whatever those list must also be documented.
 */
#include "camtool/Options.h"

#include <gtest/gtest.h>

using camtool::Command;
using camtool::ParseOptions;

namespace {

// One accepted line with the options expected from it. The fields are filled by position, so their
// order must match the rows below.
struct Good {
    std::vector<std::string> args;
    Command command;
    std::string device, out;
    int count;
    double seconds;
    bool preview, stats;
};

// Rows that leave an option out pin its default. The output name depends on the command, "frame"
// for grab and "capture.avi" for record, while count 1 and 5 seconds are filled in even for
// commands that do not take them.
TEST(Options, AcceptedCommandLines) {
    const Good cases[] = {
        {{}, Command::Help, "", "", 1, 5, false, false},
        {{"list"}, Command::List, "", "", 1, 5, false, false},
        {{"formats", "--device", "Vantorel Camera (Praxo)"}, Command::Formats, "Vantorel Camera (Praxo)", "", 1, 5, false, false},
        {{"grab"}, Command::Grab, "", "frame", 1, 5, false, false},
        {{"grab", "--count", "3", "--out", "shot", "--preview", "--stats"}, Command::Grab, "", "shot", 3, 5, true, true},
        {{"record"}, Command::Record, "", "capture.avi", 1, 5, false, false},
        {{"record", "--stats", "--seconds", "2.5", "--device", "Cam", "--out", "a.avi"}, Command::Record, "Cam", "a.avi", 1, 2.5, false, true},
    };
    for (const Good& c : cases) {
        const camtool::ParseResult r = ParseOptions(c.args);
        // The first row has no arguments, so args[0] may be read only after the check for empty.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.command, c.command);
        EXPECT_EQ(r.options.device, c.device);
        EXPECT_EQ(r.options.out, c.out);
        EXPECT_EQ(r.options.count, c.count);
        EXPECT_DOUBLE_EQ(r.options.seconds, c.seconds);
        EXPECT_EQ(r.options.preview, c.preview);
        EXPECT_EQ(r.options.stats, c.stats);
    }
}

// Values must be valid as a whole: "3x" and "640x480x2" are refused rather than cut short. An
// option name is not taken as the value of the option before it, as in "--device --count 2". The
// case "nan" matters because it compares false with every number, so a test for "zero or less"
// alone would let it through. The width 99999999999 does not fit 32 bits and must not wrap round
// to a usable one.
TEST(Options, RejectedCommandLines) {
    struct Bad { std::vector<std::string> args; const char* errorMentions; };
    const Bad cases[] = {
        {{"snap"}, "unknown command"},
        {{"grab", "--frames", "2"}, "unknown option"},
        {{"grab", "--count"}, "needs a value"},
        {{"grab", "--count", "0"}, "--count"},
        {{"grab", "--count", "3x"}, "--count"},
        {{"grab", "--count", "-1"}, "--count"},
        {{"record", "--seconds", "0"}, "--seconds"},
        {{"record", "--seconds", "nan"}, "--seconds"},
        {{"record", "--count", "2"}, "does not apply"},
        {{"grab", "--seconds", "2"}, "does not apply"},
        {{"list", "--device", "Cam"}, "does not apply"},
        {{"formats", "--preview"}, "does not apply"},
        {{"grab", "--device", ""}, "--device"},
        {{"record", "--out", ""}, "--out"},
        {{"grab", "--device", "--count", "2"}, "--device needs a value"},
        {{"list", "--size", "640x480"}, "does not apply"},
        {{"grab", "--size"}, "needs a value"},
        {{"grab", "--size", "640"}, "--size"},
        {{"grab", "--size", "640x"}, "--size"},
        {{"grab", "--size", "x480"}, "--size"},
        {{"grab", "--size", "640x480x2"}, "--size"},
        {{"grab", "--size", "+640x480"}, "--size"},
        {{"grab", "--size", "640x 480"}, "--size"},
        {{"grab", "--size", "0x480"}, "--size"},
        {{"grab", "--size", "640x32769"}, "--size"},
        {{"grab", "--size", "99999999999x1"}, "--size"},
        {{"help", "snap"}, "unknown command 'snap'"},
        {{"help", "record", "grab"}, "one command"},
        {{"record", "--max-size"}, "needs a value"},
        {{"record", "--max-size", "0"}, "--max-size"},
        {{"record", "--max-size", "0.5"}, "--max-size"},
        {{"record", "--max-size", "200MB"}, "--max-size"},
        {{"record", "--max-size", "inf"}, "--max-size"},
        {{"grab", "--max-size", "5"}, "does not apply"},
        {{"grab", "--quiet"}, "does not apply"},
        {{"--helps"}, "unknown command"},
        {{"virtualcam"}, "add, remove or list"},
        {{"virtualcam", "start"}, "not 'start'"},
        {{"virtualcam", "--deliverable", "NX7Filter"}, "not '--deliverable'"},
        {{"virtualcam", "add", "--device", "Cam"}, "does not apply"},
        {{"virtualcam", "add", "--deliverable"}, "needs a value"},
        {{"virtualcam", "add", "--deliverable", ""}, "--deliverable needs a name"},
        {{"grab", "--deliverable", "Vantorel"}, "does not apply"},
        {{"virtualcam", "add", "--deliverable", "Other"}, "wants NX7Filter or Vantorel, not 'Other'"},
        {{"virtualcam", "add", "--deliverable", "NX7Filters"}, "wants NX7Filter or Vantorel"},
    };
    for (const Bad& c : cases) {
        const camtool::ParseResult r = ParseOptions(c.args);
        // A line wrongly accepted has an empty error, in which no fragment is found, so it fails
        // here too.
        EXPECT_NE(r.error.find(c.errorMentions), std::string::npos)
            << c.args.back() << ": got '" << r.error << "'";
    }
}

TEST(Options, RecordTakesQuietAndASizeLimitInMegabytes) {
    // A fraction is allowed in the limit, although 0.5 is among the refused values above.
    const camtool::ParseResult r = ParseOptions({"record", "--quiet", "--max-size", "200.5", "--seconds", "60"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.quiet);
    // The limit is optional, so it must be known to be present before the next line reads it.
    ASSERT_TRUE(r.options.maxMegabytes.has_value());
    EXPECT_DOUBLE_EQ(*r.options.maxMegabytes, 200.5);
    const camtool::ParseResult plain = ParseOptions({"record"});
    EXPECT_FALSE(plain.options.quiet);
    EXPECT_FALSE(plain.options.maxMegabytes.has_value()) << "no limit unless asked";
}

// Help may be asked for by a command, by a flag in front or by a flag after a command, and the
// command named becomes the topic. With no command the topic is empty.
TEST(Options, EveryFormOfAskingForHelp) {
    struct Case { std::vector<std::string> args; std::string topic; };
    const Case cases[] = {
        {{}, ""},
        {{"help"}, ""},
        {{"--help"}, ""},
        {{"-h"}, ""},
        {{"/?"}, ""},
        {{"help", "record"}, "record"},
        {{"--help", "formats"}, "formats"},
        {{"record", "--help"}, "record"},
        {{"grab", "-h"}, "grab"},
        {{"formats", "/?"}, "formats"},
        {{"list", "--help"}, "list"},
        // Help wins over mistakes elsewhere on the line, which are what sent the user to it.
        {{"grab", "--count", "0", "--help"}, "grab"},
        {{"record", "--frames", "2", "-h"}, "record"},
    };
    for (const Case& c : cases) {
        const camtool::ParseResult r = ParseOptions(c.args);
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args.back());
        // Holds for the faulty lines too: "grab --count 0 --help" must give help on grab and no
        // complaint about the count.
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.command, Command::Help);
        EXPECT_EQ(r.options.topic, c.topic);
    }
}

// The text after each option's name up to the next option.
std::string OptionText(const std::string& help, const std::string& flag) {
    // The two blanks in front skip the synopsis, where the flag follows a bracket, and the blank
    // behind keeps a flag from matching a longer one that begins with it.
    const size_t at = help.find("  " + flag + " ");
    if (at == std::string::npos)
        return {};
    // The next option starts on a new line with the same indent. If there is none, the text runs
    // to the end of the help.
    const size_t next = help.find("\n  --", at + 1);
    // substr wants a length, not an end position: an option found at 100 with the next at 180
    // gives 80 characters.
    return help.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

TEST(Options, EachCommandsHelpGivesEveryOptionWithItsDefaultAndTwoExamples) {
    const std::string usage = camtool::UsageText();
    for (const std::string& name : camtool::CommandNames()) {
        SCOPED_TRACE(name);
        EXPECT_NE(usage.find("\n  " + name + " "), std::string::npos) << "the usage names every command";
        const std::string help = camtool::CommandHelp(name);
        // rfind from position 0 succeeds only if the help begins with this usage line.
        EXPECT_EQ(help.rfind("usage: camtool " + name, 0), 0u) << help;
        for (const std::string& flag : camtool::CommandFlags(name)) {
            const std::string text = OptionText(help, flag);
            // OptionText returns an empty string for a flag it cannot find, so this check reports
            // a missing option before the next looks for its default.
            EXPECT_NE(text, "") << flag << " is not in the help:\n" << help;
            EXPECT_NE(text.find("default"), std::string::npos) << flag << " has no default: " << text;
            EXPECT_NE(help.find("[" + flag), std::string::npos) << flag << " is not in the synopsis";
        }
        const size_t examples = help.find("examples:\n");
        ASSERT_NE(examples, std::string::npos) << help;
        size_t count = 0;
        // The search starts at the heading and not after it, because the newline that begins the
        // pattern may be the one that ends the heading. Starting there also keeps the usage line
        // above from being counted.
        for (size_t at = help.find("\n  camtool " + name, examples); at != std::string::npos;
             at = help.find("\n  camtool " + name, at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << help;
        EXPECT_NE(help.find("0 done, 1 failed"), std::string::npos);
    }
    // An unknown command gets an empty string, so callers can tell it from real help.
    EXPECT_EQ(camtool::CommandHelp("snap"), "");
}

TEST(Options, UsageSaysTheCameraMayAskAndHowToStopIt) {
    const std::string usage = camtool::UsageText();
    // The parts are searched for one by one, so the wording around them may change while these
    // phrases must stay as they are.
    for (const char* part : {"\"Setting\"", "Not Set Resolution Next Time", "SetRes=0",
                             "exit codes: 0 done, 1 failed", "2 usage error", "camtool help COMMAND"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
}

// The deliverable's name is accepted in any letter case but kept as typed: "vantorel" comes back
// in lower case. Left out, it is an empty string, so code that uses it has to handle both.
TEST(Options, VirtualCamTakesAnActionAndADeliverable) {
    using camtool::VirtualCamAction;
    struct Case { std::vector<std::string> args; VirtualCamAction action; std::string deliverable; };
    const Case cases[] = {
        {{"virtualcam", "add"}, VirtualCamAction::Add, ""},
        {{"virtualcam", "remove", "--deliverable", "Vantorel"}, VirtualCamAction::Remove, "Vantorel"},
        {{"virtualcam", "list", "--deliverable", "NX7Filter"}, VirtualCamAction::List, "NX7Filter"},
        {{"virtualcam", "add", "--deliverable", "vantorel"}, VirtualCamAction::Add, "vantorel"},
    };
    for (const Case& c : cases) {
        const camtool::ParseResult r = ParseOptions(c.args);
        SCOPED_TRACE(c.args[1]);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.options.command, Command::VirtualCam);
        EXPECT_EQ(r.options.virtualCamAction, c.action);
        EXPECT_EQ(r.options.deliverable, c.deliverable);
    }
}

// Either x or X separates the numbers, and a leading zero does not make them octal: 0640 is 640,
// not 416. The row 1x32768 holds the smallest and largest sides accepted; their neighbours 0 and
// 32769 are refused in the table above.
TEST(Options, SizeIsWidthByHeight) {
    struct Case { std::vector<std::string> args; uint32_t width, height; };
    const Case cases[] = {
        {{"formats", "--size", "640x480"}, 640, 480},
        {{"grab", "--size", "2592X1944", "--count", "2"}, 2592, 1944},
        {{"record", "--size", "1x32768"}, 1, 32768},
        {{"record", "--size", "0640x0480"}, 640, 480},
    };
    for (const Case& c : cases) {
        const camtool::ParseResult r = ParseOptions(c.args);
        SCOPED_TRACE(c.args[2]);
        ASSERT_EQ(r.error, "");
        // Checked before the arrows below, since reading an empty optional is undefined.
        ASSERT_TRUE(r.options.size.has_value());
        EXPECT_EQ(r.options.size->width, c.width);
        EXPECT_EQ(r.options.size->height, c.height);
    }
    EXPECT_FALSE(ParseOptions({"grab"}).options.size.has_value()) << "no --size keeps the pin's format";
}

} // namespace

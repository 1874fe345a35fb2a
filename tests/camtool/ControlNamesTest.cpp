/*
 * Checks how typed NAME=VALUE text becomes a control request and how that request is judged
 * against the range a filter reports. AddControlRequest parses one text and appends to the
 * caller's vector, and RefusalReason then compares the stored request with a ControlRange. Both
 * answer with a string that is empty on success and otherwise holds the words for the user. The
 * last test sends the same texts through ParseOptions, where --set must give the same requests and
 * the same kind of error.
 */
#include "camtool/ControlNames.h"
#include "camtool/Options.h"

#include <gtest/gtest.h>

using camtool::AddControlRequest;
using camtool::ControlRange;
using camtool::ControlRequest;
using camtool::RefusalReason;

namespace {

// Names match in any letter case and may carry their interface's prefix:
// "CameraControl_Exposure=-6" is stored as exposure with the value -6. The number may have a sign,
// plus included.
TEST(ControlNames, RequestsAsTyped) {
    struct Case { const char* text; const char* name; bool automatic; long value; };
    const Case cases[] = {
        {"brightness=120", "brightness", false, 120},
        {"Brightness=-5", "brightness", false, -5},
        {"EXPOSURE=auto", "exposure", true, 0},
        {"exposure=AUTO", "exposure", true, 0},
        {"CameraControl_Exposure=-6", "exposure", false, -6},
        {"videoprocamp_whitebalance=4000", "whitebalance", false, 4000},
        {"BacklightCompensation=1", "backlightcompensation", false, 1},
        {"focus=+3", "focus", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case needs a fresh vector: exposure occurs three times in the table, and a second
        // request for the same control is refused.
        std::vector<ControlRequest> requests;
        ASSERT_EQ("", AddControlRequest(c.text, requests));
        ASSERT_EQ(1u, requests.size());
        EXPECT_STREQ(c.name, requests[0].control->name);
        EXPECT_EQ(c.automatic, requests[0].automatic);
        // An automatic request carries no number, so the 0 in those table rows is only a filler
        // and is not compared.
        if (!c.automatic) {
            EXPECT_EQ(c.value, requests[0].value);
        }
    }
}

TEST(ControlNames, EveryInterfacePropertyHasOneName) {
    // Both interfaces' enumerations, each id once per family.
    int video = 0, camera = 0;
    for (const camtool::ControlName& c : camtool::AllControls()) {
        // Compares addresses, not contents: FindControl must return the table's own entry, so that
        // code can tell controls apart by pointer.
        EXPECT_EQ(&c, camtool::FindControl(c.name));
        // The counter is both the expected id and the tally. Within its family the table must
        // therefore run 0, 1, 2 and so on, and a gap, a repeat or a swapped pair fails here.
        EXPECT_EQ(c.id, c.family == camtool::ControlFamily::VideoProcAmp ? video++ : camera++);
    }
    EXPECT_EQ(10, video);
    EXPECT_EQ(7, camera);
}

// The controls command's help names every property a person may type.
TEST(ControlNames, TheHelpListsEveryName) {
    const std::string help = camtool::CommandHelp("controls");
    for (const camtool::ControlName& control : camtool::AllControls())
        EXPECT_NE(help.find(control.name), std::string::npos) << control.name << " is not in the help";
}

// A refused text must leave the vector as it was. The names are matched whole after the prefix is
// dropped, so "Exposure_" fails, and a prefix must belong to the property's own family, so
// "CameraControl_Brightness" fails as well.
TEST(ControlNames, RequestsRefusedAsTyped) {
    struct Case { const char* text; const char* errorMentions; };
    const Case cases[] = {
        {"brightness", "NAME=VALUE"},
        {"brightness=", "whole number"},
        {"brightness=12.5", "whole number"},
        {"brightness=1 2", "whole number"},
        {"brightness=99999999999999999999", "whole number"},
        {"brightness=manual", "whole number"},
        {"=5", "no camera property"},
        {"flux=5", "'flux' is no camera property; the properties are brightness, contrast"},
        {"Exposure_=1", "no camera property"},
        {"CameraControl_Brightness=1", "no camera property"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ControlRequest> requests;
        const std::string error = AddControlRequest(c.text, requests);
        EXPECT_NE(std::string::npos, error.find(c.errorMentions)) << error;
        EXPECT_TRUE(requests.empty());
    }
    std::vector<ControlRequest> requests;
    ASSERT_EQ("", AddControlRequest("gain=2", requests));
    // The repeat is recognised by control, not by spelling or value: "GAIN=auto" clashes with
    // "gain=2", and the first request stays alone in the list.
    EXPECT_NE(std::string::npos, AddControlRequest("GAIN=auto", requests).find("gain twice"));
    EXPECT_EQ(1u, requests.size());
}

// The numbers in each range are minimum, maximum, step and default, followed by the flags. The
// flags are judged as well as the numbers.
TEST(ControlNames, JudgedAgainstTheFilterRange) {
    const ControlRange manual{16, 240, 1, 120, camtool::kManualFlag};
    const ControlRange both{-13, 0, 1, -6, camtool::kManualFlag | camtool::kAutoFlag};
    // Without the manual flag even a number inside the range is refused, as focus=5 shows below.
    const ControlRange autoOnly{0, 10, 1, 5, camtool::kAutoFlag};
    // The permitted values are 10, 20, 30, 40 and 50, so 30 passes while 35 is refused although it
    // lies inside the range.
    const ControlRange stepped{10, 50, 10, 20, camtool::kManualFlag};
    struct Case { const char* text; ControlRange range; const char* refusalMentions; };
    const Case cases[] = {
        {"brightness=16", manual, nullptr},
        {"brightness=240", manual, nullptr},
        {"brightness=241", manual, "brightness=241 is out of range: brightness takes 16 to 240 in steps of 1"},
        {"brightness=15", manual, "out of range"},
        {"brightness=auto", manual, "brightness has no automatic mode; it takes 16 to 240"},
        {"exposure=auto", both, nullptr},
        {"exposure=-13", both, nullptr},
        {"exposure=1", both, "out of range"},
        {"focus=auto", autoOnly, nullptr},
        {"focus=5", autoOnly, "automatic only"},
        {"zoom=30", stepped, nullptr},
        {"zoom=35", stepped, "between steps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ControlRequest> requests;
        ASSERT_EQ("", AddControlRequest(c.text, requests));
        const std::string refusal = RefusalReason(requests[0], c.range);
        // A null mention marks a request that must be accepted, which means an exactly empty
        // refusal.
        if (!c.refusalMentions) {
            EXPECT_EQ("", refusal);
        } else {
            EXPECT_NE(std::string::npos, refusal.find(c.refusalMentions)) << refusal;
        }
    }
}

TEST(LiveCommandOptions, AcceptedAndRefused) {
    using camtool::Command;
    using camtool::ParseOptions;
    const camtool::ParseResult preview = ParseOptions({"preview", "--device", "Cam", "--size", "640x480"});
    ASSERT_EQ("", preview.error);
    EXPECT_EQ(Command::Preview, preview.options.command);
    EXPECT_EQ("Cam", preview.options.device);
    // The size is optional, so its presence is asserted before it is dereferenced.
    ASSERT_TRUE(preview.options.size);
    EXPECT_EQ(640u, preview.options.size->width);

    const camtool::ParseResult controls =
        ParseOptions({"controls", "--set", "brightness=120", "--set", "exposure=-6", "--device", "Cam"});
    ASSERT_EQ("", controls.error);
    EXPECT_EQ(Command::Controls, controls.options.command);
    // Asserted before the indexing below, which would run past the end of a shorter list. The
    // requests keep the order in which they were typed.
    ASSERT_EQ(2u, controls.options.controls.size());
    EXPECT_STREQ("brightness", controls.options.controls[0].control->name);
    EXPECT_EQ(-6, controls.options.controls[1].value);
    // No --set is valid and leaves the request list empty.
    EXPECT_TRUE(ParseOptions({"controls"}).options.controls.empty());

    const camtool::ParseResult settings = ParseOptions({"settings", "--pin"});
    ASSERT_EQ("", settings.error);
    EXPECT_EQ(Command::Settings, settings.options.command);
    EXPECT_TRUE(settings.options.pin);
    EXPECT_FALSE(ParseOptions({"settings"}).options.pin);

    // An option known to one command is still refused by another, and an error in a --set text
    // comes through as the parser's own error.
    struct Bad { std::vector<std::string> args; const char* errorMentions; };
    const Bad cases[] = {
        {{"preview", "--pin"}, "does not apply"},
        {{"preview", "--seconds", "2"}, "does not apply"},
        {{"settings", "--size", "640x480"}, "does not apply"},
        {{"controls", "--set"}, "needs a value"},
        {{"controls", "--set", "flux=1"}, "no camera property"},
        {{"grab", "--set", "gain=1"}, "does not apply"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const std::string error = ParseOptions(c.args).error;
        EXPECT_NE(std::string::npos, error.find(c.errorMentions)) << error;
    }
}

}  // namespace

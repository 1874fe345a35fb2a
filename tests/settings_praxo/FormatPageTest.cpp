// The format page's list, preselection and apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Layouts.h"
#include "SettingsSupport.h"
#include "filter/engine/DeliverableProfile.h"
#include "filter/dialogs/FormatPageLogic.h"
#include "support/DebugCapture.h"
#include "settings_praxo/SettingsIds.h"

namespace {

// Takes the format page through connect, dialog creation, selection, apply and disconnect, with a
// recording link in the engine's place. The camera supplies the list of resolutions, while the
// record handed out by the link supplies the selected index. The link counts reads in gets and
// keeps each applied record in sets, so the tests can tell what reached the engine and what stayed
// in the page. Link and dialog have to be given to the page in that order, as dialog creation
// reads the record through the link again.
const char* const kThreeResolutions = "resolutions = 2592X1944, 1920X1080, 640X480\nresolution = 0\n";

struct FormatRig {
    explicit FormatRig(const std::string& description) : world(description) { ui.SetEvents(&events); }

    // Routes the page's commands as its dialog procedure does.
    struct Events final : platform::ControlEvents {
        explicit Events(FormatPageLogic& page) : page(page) {}
        void OnNotify(int, int) override {}
        void OnCommand(int id, int code) override { page.OnCommand(id, code); }
        FormatPageLogic& page;
    };

    // Members are built in this order: the page needs the world's device and the events need the
    // page. The constructor body connects the events to the dialog once they all exist.
    CameraWorld world;
    platform::MemoryControls ui{FormatPageLayout()};
    int dirty = 0;
    // The callback captures this, so a rig must stay where it was built and not be copied or
    // moved.
    FormatPageLogic page{world.Device(), [this] { ++dirty; }};
    Events events{page};
    ConfigureRecord record;
};

TEST(FormatPage, ListsTheResolutionsAndPreselectsTheRecords) {
    struct Case {
        int recorded, selected;
    };
    // The camera itself stands at resolution 0, so a selection of 2 can only come from the record.
    // With three entries the valid indexes are 0 to 2; 7 and -1 fall back to 0.
    const Case cases[] = {{2, 2}, {7, 0}, {-1, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded);
        FormatRig rig(Camera(kThreeResolutions));
        rig.record.handedOut.m_Format.m_Resolution = c.recorded;
        rig.page.OnConnect(std::make_unique<RecordingLink>(rig.record));
        rig.page.OnInitDialog(rig.ui);
        EXPECT_EQ(rig.record.gets, 2);  // on connect and again on dialog creation
        EXPECT_EQ(rig.ui.Items(IDC_FORMAT_RESOLUTION),
                  (std::vector<std::string>{"2592X1944", "1920X1080", "640X480"}));
        EXPECT_EQ(rig.ui.GetSelection(IDC_FORMAT_RESOLUTION), c.selected);
        // The fallback also goes into the page's own record, so the index out of range is not kept
        // behind a corrected list.
        EXPECT_EQ(rig.page.m_Config.m_Format.m_Resolution, c.selected);
        // Preselecting must not count as a change by the user.
        EXPECT_EQ(rig.dirty, 0);
        EXPECT_FALSE(rig.ui.IsShown(IDC_FORMAT_1360));
    }
}

TEST(FormatPage, SelectingMarksDirtyAndApplyHandsTheChoiceBack) {
    FormatRig rig(Camera(kThreeResolutions));
    rig.record.handedOut.m_Gamma = 77;
    rig.page.OnConnect(std::make_unique<RecordingLink>(rig.record));
    rig.page.OnInitDialog(rig.ui);
    // Goes through the rig's events to OnCommand, which marks the page dirty. The engine receives
    // nothing until the apply.
    rig.ui.Select(IDC_FORMAT_RESOLUTION, 1);
    EXPECT_EQ(rig.dirty, 1);
    rig.page.OnApplyChanges(rig.ui);
    ASSERT_EQ(rig.record.sets.size(), 1u);
    EXPECT_EQ(rig.record.sets[0].m_Format.m_Resolution, 1);
    EXPECT_EQ(rig.record.sets[0].m_Gamma, 77);  // everything else as the engine gave it
}

TEST(FormatPage, NoCameraGivesAnEmptyListAndAppliesNoSelection) {
    FormatRig rig("cameras = 0\n");
    rig.record.handedOut.m_Format.m_Resolution = 3;
    rig.page.OnConnect(std::make_unique<RecordingLink>(rig.record));
    rig.page.OnInitDialog(rig.ui);
    EXPECT_EQ(rig.ui.GetCount(IDC_FORMAT_RESOLUTION), 0);
    // With an empty list index 3 cannot be valid and is reset to 0. Apply then reads the list
    // again, finds no selection and passes -1 on.
    EXPECT_EQ(rig.page.m_Config.m_Format.m_Resolution, 0);
    rig.page.OnApplyChanges(rig.ui);
    ASSERT_EQ(rig.record.sets.size(), 1u);
    EXPECT_EQ(rig.record.sets[0].m_Format.m_Resolution, -1);
}

// Without IConfigure the record stays the page's own defaults and the choice goes
// nowhere: the camera keeps its resolution.
TEST(FormatPage, WithoutConfigureNothingIsReadOrApplied) {
    FormatRig rig(Camera(kThreeResolutions));
    const CameraConfig defaults;
    rig.page.OnConnect(nullptr);
    rig.page.OnInitDialog(rig.ui);
    EXPECT_EQ(rig.ui.GetCount(IDC_FORMAT_RESOLUTION), 3);
    EXPECT_EQ(rig.ui.GetSelection(IDC_FORMAT_RESOLUTION), 0);
    EXPECT_EQ(rig.page.m_Config.m_Gamma, defaults.m_Gamma);
    EXPECT_EQ(rig.page.m_Config.m_Exposure, defaults.m_Exposure);

    rig.ui.Select(IDC_FORMAT_RESOLUTION, 2);
    // Leaves only the calls that the apply itself makes.
    ClearCallLog();
    rig.page.OnApplyChanges(rig.ui);
    EXPECT_EQ(rig.page.m_Config.m_Format.m_Resolution, 2);  // read from the list all the same
    EXPECT_TRUE(CallsStartingWith("PRAXO_Capa_SetValue 0 ").empty());
    // Asked in the simulator and in the adapter, so neither may have taken up index 2.
    EXPECT_EQ(Capability(0), 0);
    EXPECT_EQ(rig.world.Device().GetResolution(), 0);
    EXPECT_EQ(rig.record.gets, 0);
    EXPECT_TRUE(rig.record.sets.empty());
}

}  // namespace

namespace {

// The page names its methods in the build whose diagnostics do, and says nothing in the
// other.
TEST(FormatPage, MethodDiagnosticsFollowTheDeliverable) {
    struct Case {
        const DeliverableProfile& profile;
        int expected;
    };
    const Case cases[] = {{NX7FilterProfile(), 1}, {VantorelProfile(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.name);
        // The selected profile is shared by the whole process and has to be chosen before the page
        // is built and used.
        SelectProfile(c.profile);
        support::DebugCapture trace;
        {
            // The inner block destroys the rig while the chosen profile still holds, so anything
            // written on the way out falls under it too.
            FormatRig rig(Camera(kThreeResolutions));
            rig.page.OnConnect(std::make_unique<RecordingLink>(rig.record));
            rig.page.OnInitDialog(rig.ui);
            rig.page.OnApplyChanges(rig.ui);
            rig.page.OnDisconnect();
        }
        // Put back before the checks, so a failed expectation cannot leave the other profile in
        // force for later tests.
        SelectProfile(NX7FilterProfile());
        EXPECT_EQ(trace.Count("FormatPageLogic::OnConnect"), c.expected);
        EXPECT_EQ(trace.Count("FormatPageLogic::OnApplyChanges"), c.expected);
        EXPECT_EQ(trace.Count("FormatPageLogic::OnDisconnect"), c.expected);
    }
}

}  // namespace

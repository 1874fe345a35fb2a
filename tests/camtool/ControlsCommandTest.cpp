// camtool controls over the registered deliverable (TEST_DELIVERABLE): what it lists and
// sets through the filter's IAMVideoProcAmp and IAMCameraControl, checked through the
// interfaces and on the simulator's call log in this process, and the command line's
// answers and exit codes in a camtool process of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CamtoolProcess.h"
#include "GraphSupport.h"
#include "camtool/CameraControls.h"
#include "praxo/praxo_sim.h"
#include "quillon/quillon_sim.h"
#include "support/Simulator.h"

namespace {

using namespace camtool_test;
using camtool::ControlRequest;

// What each deliverable's camera (the description in the environment) makes of the same
// requests: brightness is the auto-exposure target, exposure's auto flag auto exposure.
struct CameraFacts {
    const char* gainRange;        // as a refusal states it
    const char* brightnessRange;
    // Each line must match a whole log entry. The order of the entries is not checked.
    std::vector<std::string> loggedWrites;   // of brightness=200, gain=4, exposure=auto
};

// Tells which of the two simulated cameras stands behind the deliverable under test. Each choice
// of simulator call, log format or expected range in these tests goes through it.
bool Vantorel() { return support::TestedDeliverable().vantorel; }

// Both sets are built once, on the first call, and handed out by reference. On the one camera
// brightness is property 2 and auto exposure is capability 3; the other has a named call for each.
const CameraFacts& Facts() {
    static const CameraFacts praxo{"gain takes 1 to 16", "brightness takes 16 to 240",
                                   {"PRAXO_Prop_SetValue 2 200 0", "PRAXO_Prop_SetValue 0 4 0", "PRAXO_Capa_SetValue 3 1"}};
    static const CameraFacts quillon{"gain takes 0 to 255", "brightness takes 16 to 220",
                                     {"SetAETarget 200", "SetAnaloggain 4", "SetAutoExposure 1"}};
    return Vantorel() ? quillon : praxo;
}

std::vector<std::string> CallLog() { return integration::DeliverableCallLog(); }
void ClearCallLog() { integration::ClearSimulatorCallLog(); }

// Gives each test a freshly reset simulator and a filter created through the device enumerator,
// with both property interfaces already queried. The tests use these pointers without checking
// them, so a failure in SetUp has to be fatal.
class ControlsCommand : public integration::RegisteredDeliverable<> {
protected:
    void SetUp() override {
        integration::RegisteredDeliverable<>::SetUp();
        // The reset comes before the filter is created, so the filter starts on a camera in its
        // initial state and not on what an earlier test left behind.
        ASSERT_EQ(1, Vantorel() ? QuillonSim_Reset(nullptr) : PraxoSim_Reset(nullptr));
        filter = integration::CreateFromDeviceEnumerator();
        ASSERT_TRUE(filter);
        ASSERT_EQ(S_OK, filter->QueryInterface(IID_IAMVideoProcAmp, procAmp.ReleaseAndGetVoidAddress()));
        ASSERT_EQ(S_OK, filter->QueryInterface(IID_IAMCameraControl, camera.ReleaseAndGetVoidAddress()));
    }

    // Parses texts that are expected to be valid. EXPECT is used because ASSERT cannot return from
    // a function with a result; a bad text is reported and the remaining ones are still returned.
    std::vector<ControlRequest> Requests(const std::vector<const char*>& texts) {
        std::vector<ControlRequest> requests;
        for (const char* text : texts) EXPECT_EQ("", camtool::AddControlRequest(text, requests)) << text;
        return requests;
    }
    // Reads through the filter's interface. A failed Get is reported as a test failure, and the
    // flags are copied out only when the caller passes a pointer.
    long Value(VideoProcAmpProperty id, long* flags = nullptr) {
        long value = 0, f = 0;
        EXPECT_EQ(S_OK, procAmp->Get(id, &value, &f));
        if (flags) *flags = f;
        return value;
    }

    ComPtr<IBaseFilter> filter;
    ComPtr<IAMVideoProcAmp> procAmp;
    ComPtr<IAMCameraControl> camera;
};

// Reduces the call log to the calls counted as writes, so a test can ask whether the camera was
// changed without being disturbed by reads. The log keeps its order.
std::vector<std::string> CameraWrites() {
    std::vector<std::string> writes;
    for (const std::string& call : CallLog()) {
        // rfind with position 0 is a prefix test: "SetAETarget 200" counts, and so does a name
        // starting with Calc. The other camera's writes are known by "_SetValue" within the name,
        // as in "PRAXO_Prop_SetValue 2 200 0".
        const bool write = Vantorel() ? call.rfind("Set", 0) == 0 || call.rfind("Calc", 0) == 0
                                      : call.find("_SetValue") != std::string::npos;
        if (write) writes.push_back(call);
    }
    return writes;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Compares whole lines, so "SetAnaloggain 4" is not satisfied by "SetAnaloggain 40".
bool Logged(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

TEST_F(ControlsCommand, ListsEveryPropertyTheInterfacesOffer) {
    const std::vector<camtool::ControlReading> readings = camtool::ReadControls(filter.Get());
    // The position in the readings moves on only when a control matches, so the two lists are
    // walked side by side and the readings must keep the order of AllControls.
    size_t next = 0;
    for (const camtool::ControlName& c : camtool::AllControls()) {
        SCOPED_TRACE(c.name);
        const bool video = c.family == camtool::ControlFamily::VideoProcAmp;
        camtool::ControlRange want;
        // The interface itself supplies the expected values. A property whose GetRange does not
        // return S_OK must be absent from the readings.
        const HRESULT hr = video ? procAmp->GetRange(c.id, &want.minimum, &want.maximum, &want.step,
                                                     &want.defaultValue, &want.flags)
                                 : camera->GetRange(c.id, &want.minimum, &want.maximum, &want.step,
                                                    &want.defaultValue, &want.flags);
        // The bound is tested first, so the index is not used once the readings have run out.
        const bool listed = next < readings.size() && readings[next].control == &c;
        EXPECT_EQ(hr == S_OK, listed);
        if (!listed) continue;
        const camtool::ControlReading& r = readings[next++];
        EXPECT_EQ(want.minimum, r.range.minimum);
        EXPECT_EQ(want.maximum, r.range.maximum);
        EXPECT_EQ(want.step, r.range.step);
        EXPECT_EQ(want.defaultValue, r.range.defaultValue);
        EXPECT_EQ(want.flags, r.range.flags);
        long value = 0, flags = 0;
        ASSERT_EQ(S_OK, video ? procAmp->Get(c.id, &value, &flags) : camera->Get(c.id, &value, &flags));
        EXPECT_EQ(S_OK, r.valueResult);
        EXPECT_EQ(value, r.value);
        EXPECT_EQ(flags, r.flags);
    }
    // A reading left over here was a duplicate, out of order or for an unknown control, and the
    // loop alone would not have noticed it.
    EXPECT_EQ(next, readings.size());
    // The simulated cameras have at least these, and no zoom or focus.
    EXPECT_GE(readings.size(), 5u);
}

TEST_F(ControlsCommand, SetsByNameThroughTheInterfaces) {
    // Drops the calls made while the filter was being created, so the writes found below come from
    // ApplyControls.
    ClearCallLog();
    camtool::ApplyControls(filter.Get(), Requests({"Brightness=200", "gain=4", "EXPOSURE=auto"}));

    long flags = 0;
    EXPECT_EQ(200, Value(VideoProcAmp_Brightness, &flags));
    EXPECT_EQ(VideoProcAmp_Flags_Manual, flags);
    EXPECT_EQ(4, Value(VideoProcAmp_Gain));
    long exposure = 0;
    ASSERT_EQ(S_OK, camera->Get(CameraControl_Exposure, &exposure, &flags));
    // Only the flag is compared, since an automatic request names no exposure value to expect.
    EXPECT_EQ(CameraControl_Flags_Auto, flags);

    const std::vector<std::string> writes = CameraWrites();
    for (const std::string& line : Facts().loggedWrites) EXPECT_TRUE(Logged(writes, line)) << line << "\n" << Lines(writes);
    // Reads the simulator's own state, past the filter. A filter that merely remembered the values
    // and answered Get from memory would pass the checks above but fail here.
    if (Vantorel()) {
        EXPECT_EQ(200, QuillonSim_ReadSetting("AETarget"));
        EXPECT_EQ(1, QuillonSim_ReadSetting("AutoExposure"));
    } else {
        EXPECT_EQ(200, support::Property(2));
        EXPECT_EQ(1, support::Capability(3));
    }
}

// Requests are applied all or none. In most cases a valid brightness=150 comes before the bad
// request, so the whole list has to be judged before the first write; setting one at a time would
// leave brightness changed.
TEST_F(ControlsCommand, ARefusedRequestLeavesTheCameraUntouched) {
    struct Case {
        const char* name;
        std::vector<const char*> requests;
        std::vector<const char*> reasonMentions;
    };
    const Case cases[] = {
        {"gain above its range", {"brightness=150", "gain=999"}, {"gain=999 is out of range", Facts().gainRange}},
        {"brightness below its range", {"brightness=15"}, {"out of range", Facts().brightnessRange}},
        {"a property the camera lacks", {"brightness=150", "zoom=2"}, {"zoom is unsupported"}},
        {"auto where there is none", {"brightness=150", "contrast=auto"}, {"contrast has no automatic mode"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long before = Value(VideoProcAmp_Brightness);
        // Cleared on each pass, so a write found below belongs to this case.
        ClearCallLog();
        // Stays empty if ApplyControls throws nothing, and the checks on its text then fail.
        std::string reason;
        try {
            camtool::ApplyControls(filter.Get(), Requests(c.requests));
        } catch (const camtool::ToolError& e) {
            reason = e.what();
        }
        for (const char* part : c.reasonMentions) EXPECT_TRUE(Contains(reason, part)) << reason;
        EXPECT_TRUE(Contains(reason, "nothing was set")) << reason;
        // The log is checked as well as the value, because writing a setting and then restoring it
        // would leave the same brightness.
        EXPECT_EQ(std::vector<std::string>{}, CameraWrites());
        EXPECT_EQ(before, Value(VideoProcAmp_Brightness));
    }
}

TEST_F(ControlsCommand, CommandLineAnswersAndExitCodes) {
    filter.Reset();   // the camtool processes below open the camera themselves
    // A fresh profile: reading and setting properties queries no format, so nothing asks.
    support::PrepareSettings(1);
    const Finished list = RunCamtool(L"controls");
    ASSERT_EQ(list.exitCode, 0u) << list.err;
    // The newline in front and the blank behind tie each name to the start of a line, so a mention
    // elsewhere in the output does not count.
    for (const char* line : {"\nbrightness ", "\ngain ", "\nexposure "})
        EXPECT_TRUE(Contains(list.out, line)) << list.out;
    EXPECT_TRUE(Contains(list.out, "IAMCameraControl")) << list.out;
    EXPECT_FALSE(Contains(list.out, "\nzoom ")) << "only what the filter offers: " << list.out;

    struct Case {
        const wchar_t* args;
        DWORD exitCode;
        std::vector<const char*> mentions;
    };
    // Exit code 1 is for a request the camera refuses and 2 for a command line that does not
    // parse. So gain=999 gives 1, because it is well formed but out of range, while gain=two gives
    // 2.
    const Case cases[] = {
        {L"controls --set brightness=130 --set exposure=auto", 0, {"brightness: 130", "exposure: ", " (auto)"}},
        {L"controls --set gain=999", 1, {"gain=999 is out of range: ", Facts().gainRange}},
        {L"controls --set zoom=2", 1, {"zoom is unsupported"}},
        {L"controls --set flux=2", 2, {"'flux' is no camera property"}},
        {L"controls --set gain=two", 2, {"whole number or 'auto'"}},
    };
    for (const Case& c : cases) {
        // Narrows the text one character at a time, which is enough because these arguments are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.args, c.args + wcslen(c.args)));
        const Finished f = RunCamtool(c.args);
        EXPECT_EQ(f.exitCode, c.exitCode) << f.err;
        // Results are expected on standard output and failures on the error stream, so the exit
        // code decides which one is searched.
        for (const char* part : c.mentions) EXPECT_TRUE(Contains(c.exitCode ? f.err : f.out, part)) << f.out << f.err;
    }
}

}  // namespace

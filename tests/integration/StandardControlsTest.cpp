// The filter's IAMVideoProcAmp and IAMCameraControl as a capture host uses them, for
// either deliverable (TEST_DELIVERABLE): ranges, values and flags of every mapped
// property, what the camera lacks, requests refused with the camera untouched, a value set
// while both pins stream, and the settings page showing what was set here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GraphSupport.h"
#include "ShellSupport.h"
#include "filter/com/ClassIds.h"
#include "praxo/praxo_sim.h"
#include "quillon/quillon_sim.h"
#include "settings_praxo/SettingsIds.h"
#include "settings_quillon/SettingsIds.h"
#include "support/Simulator.h"

namespace {

using integration::CaptureGraph;
using integration::ComApartment;
using integration::SampleRecorder;
using integration::Worker;

// Each range reads minimum, maximum, step and default, and the praxo column of kProperties has to
// agree with it. Exposure is in milliseconds here but in powers of two of a second at the
// interface: 2^-13 s is 0.122 ms, the lowest power not below 0.1, 1000 ms is 2^0 s, and the
// default of 20 ms lies nearest to 2^-6 s.
const char* const kPraxoCamera =
    "cameras = 1\n[camera]\nname = NX7-CAM.0012345\nresolutions = 640X480\nauto_exposure = yes\n"
    "white_balance = continuous\ngain = 1 16 0.1 1\nexposure = 0.1 1000 0.1 20\nae_target = 16 240 1 120\n"
    "sharpness = 0 100 1 10\ngamma = 10 300 1 100\ncontrast = 0 200 1 100\nsaturation = 0 200 1 100\n";
// Drops auto exposure, white balance and sharpness, the features the lacking test expects to see
// refused or reduced to manual.
const char* const kPraxoLackingCamera =
    "cameras = 1\n[camera]\nname = NX7-CAM.0012345\nresolutions = 640X480\nauto_exposure = no\n"
    "white_balance = none\nsharpness = none\n";
// No ranges are given here, so the quillon column of kProperties has to match what the simulator
// gives this model. The model name also begins the ini section that the page test reads.
const char* const kQuillonCamera = "cameras = 1\n[camera]\nmodel = PVM500\nresolutions = 640X480\n";
// A grey camera: no saturation (nor channel gains).
const char* const kQuillonLackingCamera = "cameras = 1\n[camera]\nmodel = Monoline\nresolutions = 640X512\n";

// Decides throughout the tests which simulator, expected column and control ids apply.
bool Vantorel() { return support::TestedDeliverable().vantorel; }

// A fresh camera and settings that ask for no "Setting" dialog; call while no filter exists.
void UseCamera(bool lacking) {
    if (Vantorel()) {
        QuillonSim_SetFault(nullptr, 0, 0, 0);
        ASSERT_EQ(1, QuillonSim_Reset(lacking ? kQuillonLackingCamera : kQuillonCamera));
    } else {
        PraxoSim_SetFault(nullptr, 0, 0, 0);
        ASSERT_EQ(1, PraxoSim_Reset(lacking ? kPraxoLackingCamera : kPraxoCamera));
    }
    // With SetRes=0 no modal dialog comes up at a format query. These tests have nobody to answer
    // one, so it would block them.
    WriteUserSettings("[p]\r\nSetRes=0\r\n");
}

std::vector<std::string> CallLog() { return integration::DeliverableCallLog(); }
void ClearCallLog() { integration::ClearSimulatorCallLog(); }

// Every call of the log that writes a camera setting.
int CameraWrites() {
    // Counts from the last ClearCallLog, so a caller has to clear the log just before the calls it
    // wants to judge.
    int writes = 0;
    for (const std::string& call : CallLog()) {
        // rfind with position 0 matches only at the start of the entry, so "Set" further along a
        // Quillon entry does not count. For Praxo "_SetValue" may stand anywhere in it.
        const bool write = Vantorel() ? call.rfind("Set", 0) == 0 || call.rfind("Calc", 0) == 0
                                      : call.find("_SetValue") != std::string::npos;
        if (write) ++writes;
    }
    return writes;
}

// Serves both as a row of the table and as the receiver of GetRange's five results, so the two can
// be compared field by field.
struct Expected {
    long minimum, maximum, step, defaultValue, flags;
};

// One mapped property: which interface, its id, how the simulator names its value, and
// the range each deliverable's camera above gives it (flags 0: unsupported).
struct PropertyCase {
    const char* name;
    // Also tells CameraValueOf to convert from powers of two, which holds because exposure is the
    // only camera control in the table.
    bool cameraControl;
    long id;
    int praxoSetting;            // ReadSetting id; -1 when there is no value to read
    const char* quillonSetting;  // ReadSetting name; null likewise
    Expected praxo;
    Expected quillon;
};

// The CameraControl flags have the same values, 1 for auto and 2 for manual, so one pair serves
// both interfaces.
constexpr long A = VideoProcAmp_Flags_Auto;
constexpr long M = VideoProcAmp_Flags_Manual;

// Exposure first: its manual value ends auto exposure, which would keep the gain.
const PropertyCase kProperties[] = {
    {"exposure", true, CameraControl_Exposure, 1000 + 1, "Exposure", {-13, 0, 1, -6, A | M}, {-13, 1, 1, -4, A | M}},
    {"brightness", false, VideoProcAmp_Brightness, 1000 + 2, "AETarget", {16, 240, 1, 120, M}, {16, 220, 1, 110, M}},
    {"contrast", false, VideoProcAmp_Contrast, 1000 + 9, "Contrast", {0, 200, 1, 100, M}, {0, 255, 1, 128, M}},
    {"gamma", false, VideoProcAmp_Gamma, 1000 + 8, "Gamma", {10, 300, 1, 100, M}, {10, 300, 1, 100, M}},
    {"saturation", false, VideoProcAmp_Saturation, 1000 + 13, "Saturation", {0, 200, 1, 100, M}, {0, 255, 1, 100, M}},
    {"sharpness", false, VideoProcAmp_Sharpness, 1000 + 5, nullptr, {0, 100, 1, 10, M}, {0, 0, 0, 0, 0}},
    {"gain", false, VideoProcAmp_Gain, 1000 + 0, "Analoggain", {1, 16, 1, 1, M}, {0, 255, 1, 30, M}},
    {"white balance", false, VideoProcAmp_WhiteBalance, -1, nullptr, {0, 0, 1, 0, A | M}, {0, 0, 0, 0, 0}},
};

// Reads the simulator directly, past the filter, so a value the filter merely remembered would not
// pass. Call it only where HasCameraValue is true, since the row may otherwise hold null or -1.
double CameraValue(const PropertyCase& c) {
    return Vantorel() ? QuillonSim_ReadSetting(c.quillonSetting) : PraxoSim_ReadSetting(c.praxoSetting, 0);
}
bool HasCameraValue(const PropertyCase& c) { return Vantorel() ? c.quillonSetting != nullptr : c.praxoSetting >= 0; }
// What the camera holds for an interface value: exposure in milliseconds.
double CameraValueOf(const PropertyCase& c, long value) {
    // An exposure of -7 gives 1000 * 2^-7 = 7.8125 ms; other properties pass through unchanged.
    return c.cameraControl ? 1000.0 * std::ldexp(1.0, int(value)) : double(value);
}

// Both interfaces behind one call shape.
class Controls {
public:
    // A constructor cannot use ASSERT, which returns from the function, so a failed query is
    // recorded here and the test has to stop itself by asserting Ok().
    explicit Controls(IBaseFilter* filter) {
        EXPECT_EQ(S_OK, filter->QueryInterface(IID_IAMVideoProcAmp, m_ProcAmp.ReleaseAndGetVoidAddress()));
        EXPECT_EQ(S_OK, filter->QueryInterface(IID_IAMCameraControl, m_Camera.ReleaseAndGetVoidAddress()));
    }
    // The calls below use both pointers without checking them, so this has to hold first.
    bool Ok() const { return m_ProcAmp && m_Camera; }
    HRESULT GetRange(const PropertyCase& c, Expected& r) {
        return c.cameraControl ? m_Camera->GetRange(c.id, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.flags)
                               : m_ProcAmp->GetRange(c.id, &r.minimum, &r.maximum, &r.step, &r.defaultValue, &r.flags);
    }
    HRESULT Get(const PropertyCase& c, long& value, long& flags) {
        return c.cameraControl ? m_Camera->Get(c.id, &value, &flags) : m_ProcAmp->Get(c.id, &value, &flags);
    }
    HRESULT Set(const PropertyCase& c, long value, long flags) {
        return c.cameraControl ? m_Camera->Set(c.id, value, flags) : m_ProcAmp->Set(c.id, value, flags);
    }
    // The pointer is borrowed: the reference stays with this object, and the caller must not
    // release it.
    IAMVideoProcAmp* ProcAmp() { return m_ProcAmp.Get(); }
    IAMCameraControl* Camera() { return m_Camera.Get(); }

private:
    ComPtr<IAMVideoProcAmp> m_ProcAmp;
    ComPtr<IAMCameraControl> m_Camera;
};

// The name has to match a row exactly, because an unknown one yields the first row, exposure. The
// reference points into the static table and stays valid.
const PropertyCase& Case(const char* name) {
    for (const PropertyCase& c : kProperties)
        if (std::string(c.name) == name) return c;
    return kProperties[0];
}

TEST(StandardControls, RangesValuesAndFlagsOfEveryProperty) {
    // The simulated camera and the settings have to be in place before the filter is created.
    UseCamera(false);
    ComPtr<IBaseFilter> filter = CreateFilter();
    ASSERT_TRUE(filter);
    Controls controls(filter.Get());
    ASSERT_TRUE(controls.Ok());
    for (const PropertyCase& c : kProperties) {
        SCOPED_TRACE(c.name);
        const Expected& want = Vantorel() ? c.quillon : c.praxo;
        Expected range = {};
        long value = 0, flags = 0;
        // In the table above only Quillon's sharpness and white balance come this way. Reading is
        // refused like writing, and the log shows that the refused Set wrote nothing to the
        // camera.
        if (want.flags == 0) {
            ClearCallLog();
            EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.GetRange(c, range));
            EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.Get(c, value, flags));
            EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.Set(c, 0, M));
            EXPECT_EQ(0, CameraWrites());
            continue;
        }
        ASSERT_EQ(S_OK, controls.GetRange(c, range));
        EXPECT_EQ(want.minimum, range.minimum);
        EXPECT_EQ(want.maximum, range.maximum);
        EXPECT_EQ(want.step, range.step);
        EXPECT_EQ(want.defaultValue, range.defaultValue);
        EXPECT_EQ(want.flags, range.flags);

        // Both ends of the range have to be accepted, and the property is left at its minimum. For
        // white balance both ends are 0, so the same value is set twice.
        for (long set : {range.maximum, range.minimum}) {
            EXPECT_EQ(S_OK, controls.Set(c, set, M));
            if (HasCameraValue(c)) {
                // The tolerance is relative because exposure spans several orders of magnitude:
                // about 0.1 at 1000 ms but 0.000012 at 0.122 ms. The small constant leaves some
                // room where the expected value is 0.
                EXPECT_NEAR(CameraValueOf(c, set), CameraValue(c), 1e-4 * std::fabs(CameraValueOf(c, set)) + 1e-9);
            }
            ASSERT_EQ(S_OK, controls.Get(c, value, flags));
            EXPECT_EQ(set, value);
            EXPECT_EQ(M, flags);
        }

        // Refused before the camera hears of it.
        const double before = HasCameraValue(c) ? CameraValue(c) : 0;
        // Forgets the accepted writes above, so that the count below covers only the refused
        // requests.
        ClearCallLog();
        // One step outside each end: for Praxo's contrast of 0 to 200 these are 201 and -1.
        EXPECT_EQ(E_INVALIDARG, controls.Set(c, range.maximum + 1, M));
        EXPECT_EQ(E_INVALIDARG, controls.Set(c, range.minimum - 1, M));
        // The value is valid in these three calls, so the flags alone cause the refusal: neither
        // flag, both at once, and a bit that is neither. Exactly one of auto and manual has to be
        // given.
        EXPECT_EQ(E_INVALIDARG, controls.Set(c, range.minimum, 0));
        EXPECT_EQ(E_INVALIDARG, controls.Set(c, range.minimum, A | M));
        EXPECT_EQ(E_INVALIDARG, controls.Set(c, range.minimum, 4));
        // Where auto is supported this call would succeed and change the camera, so those
        // properties wait for the second loop.
        if (!(range.flags & A)) {
            EXPECT_EQ(E_INVALIDARG, controls.Set(c, range.minimum, A));
        }
        EXPECT_EQ(0, CameraWrites());
        if (HasCameraValue(c)) {
            // An exact comparison of doubles is right here, since no write may have happened in
            // between.
            EXPECT_EQ(before, CameraValue(c));
        }

    }
    // The auto flags last: auto exposure owns the gain while it runs.
    for (const PropertyCase& c : kProperties) {
        SCOPED_TRACE(c.name);
        // Leaves exposure for both deliverables, and white balance for Praxo alone.
        if (!((Vantorel() ? c.quillon : c.praxo).flags & A)) continue;
        long value = 0, flags = 0;
        // The value 0 lies within the range of each property that gets here. Only the flags are
        // checked afterwards, as the value is the camera's to choose in auto mode.
        EXPECT_EQ(S_OK, controls.Set(c, 0, A));
        ASSERT_EQ(S_OK, controls.Get(c, value, flags));
        EXPECT_EQ(A, flags);
    }
    // Auto exposure and continuous white balance are what the auto flags switched on.
    if (Vantorel()) {
        EXPECT_EQ(1, QuillonSim_ReadSetting("AutoExposure"));
    } else {
        // Asks the simulator rather than the interface, so flags that were only remembered by the
        // filter would not be enough. White balance has no setting id in its table row, hence the
        // id spelled out here.
        EXPECT_EQ(1, PraxoSim_ReadSetting(PRAXO_CAPA_AUTO_EXPOSURE, 0));
        EXPECT_EQ(2, PraxoSim_ReadSetting(PRAXO_CAPA_WHITE_BALANCE, 0));
    }
}

TEST(StandardControls, WhatTheCameraLacksIsUnsupported) {
    UseCamera(true);
    ComPtr<IBaseFilter> filter = CreateFilter();
    ASSERT_TRUE(filter);
    Controls controls(filter.Get());
    ASSERT_TRUE(controls.Ok());
    // Quillon refuses sharpness and white balance with the ordinary camera too, so only saturation
    // depends on the grey model. For Praxo both entries follow from the camera description.
    const std::vector<const char*> lacking =
        Vantorel() ? std::vector<const char*>{"saturation", "sharpness", "white balance"}
                   : std::vector<const char*>{"sharpness", "white balance"};
    for (const char* name : lacking) {
        SCOPED_TRACE(name);
        const PropertyCase& c = Case(name);
        Expected range = {};
        long value = 0, flags = 0;
        ClearCallLog();
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.GetRange(c, range));
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.Get(c, value, flags));
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.Set(c, 0, M));
        EXPECT_EQ(0, CameraWrites());
    }
    if (!Vantorel()) {
        // Without auto exposure the exposure is manual only.
        Expected range = {};
        ASSERT_EQ(S_OK, controls.GetRange(Case("exposure"), range));
        EXPECT_EQ(M, range.flags);
        // The property itself exists, so asking for auto is an invalid argument and not an
        // unsupported property.
        EXPECT_EQ(E_INVALIDARG, controls.Set(Case("exposure"), range.minimum, A));
    }

    // Properties neither build maps, and pointers a host forgot.
    long a = 0, b = 0, c = 0, d = 0, e = 0;
    // The last two ids lie just outside the interface's own list, which runs from 0 for brightness
    // to 9 for gain.
    for (long id : {long(VideoProcAmp_Hue), long(VideoProcAmp_ColorEnable), long(VideoProcAmp_BacklightCompensation), 10L, -1L}) {
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.ProcAmp()->GetRange(id, &a, &b, &c, &d, &e)) << id;
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.ProcAmp()->Get(id, &a, &b)) << id;
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.ProcAmp()->Set(id, 0, M)) << id;
    }
    // These are the interface's standard properties other than exposure.
    for (long id : {long(CameraControl_Pan), long(CameraControl_Tilt), long(CameraControl_Roll), long(CameraControl_Zoom),
                    long(CameraControl_Iris), long(CameraControl_Focus)}) {
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.Camera()->GetRange(id, &a, &b, &c, &d, &e)) << id;
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.Camera()->Get(id, &a, &b)) << id;
        EXPECT_EQ(E_PROP_ID_UNSUPPORTED, controls.Camera()->Set(id, 0, M)) << id;
    }
    // Mapped properties are used on purpose, so that the refusal can only come from the missing
    // pointer.
    EXPECT_EQ(E_POINTER, controls.ProcAmp()->GetRange(VideoProcAmp_Contrast, nullptr, &b, &c, &d, &e));
    EXPECT_EQ(E_POINTER, controls.ProcAmp()->Get(VideoProcAmp_Contrast, &a, nullptr));
    EXPECT_EQ(E_POINTER, controls.Camera()->Get(CameraControl_Exposure, nullptr, &b));

    // Both interfaces are the filter's.
    ComPtr<IUnknown> fromProcAmp, fromFilter;
    // COM identifies an object by its IUnknown pointer, so equal pointers show that the interface
    // belongs to the filter itself and not to a separate helper object.
    ASSERT_EQ(S_OK, controls.ProcAmp()->QueryInterface(IID_IUnknown, fromProcAmp.ReleaseAndGetVoidAddress()));
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IUnknown, fromFilter.ReleaseAndGetVoidAddress()));
    EXPECT_EQ(fromFilter.Get(), fromProcAmp.Get());
    ComPtr<IAMCameraControl> camera;
    EXPECT_EQ(S_OK, controls.ProcAmp()->QueryInterface(IID_IAMCameraControl, camera.ReleaseAndGetVoidAddress()));
}

TEST(StandardControls, SetWhileBothPinsStream) {
    UseCamera(false);
    CaptureGraph graph;
    ASSERT_EQ(S_OK, graph.Create());
    SampleRecorder capture, preview;
    ASSERT_EQ(S_OK, graph.RenderPin(PIN_CATEGORY_CAPTURE, &capture));
    ASSERT_EQ(S_OK, graph.RenderPin(PIN_CATEGORY_PREVIEW, &preview));
    Controls controls(graph.source.Get());
    ASSERT_TRUE(controls.Ok());
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    // Samples have to be arriving before the values are set, otherwise the calls might run ahead
    // of the stream.
    ASSERT_TRUE(capture.WaitFor(3, 10000));

    // From a thread of the host's own, as a host's slider does it.
    const PropertyCase& contrast = Case("contrast");
    const PropertyCase& exposure = Case("exposure");
    // E_PENDING marks a call that never ran, which the S_OK check below then reports.
    HRESULT results[3] = {E_PENDING, E_PENDING, E_PENDING};
    {
        // The results are read only after the block has destroyed the worker.
        Worker worker([&] {
            ComApartment com;
            results[0] = controls.Set(contrast, 77, M);
            results[1] = controls.Set(exposure, -7, M);
            long value = 0, flags = 0;
            results[2] = controls.Get(contrast, value, flags);
            // A Get that succeeds with the wrong value becomes a failure code, so the single check
            // after the block covers both.
            if (value != 77) results[2] = E_UNEXPECTED;
        });
    }
    for (HRESULT hr : results) EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(77, CameraValue(contrast));
    EXPECT_NEAR(7.8125, CameraValue(exposure), 1e-3);
    // Taken after the calls, so the three further samples show that capture went on past them.
    const long seen = capture.Count();
    EXPECT_TRUE(capture.WaitFor(seen + 3, 10000)) << "the stream stopped after the calls";
    EXPECT_TRUE(preview.WaitFor(3, 10000));
    EXPECT_EQ(S_OK, graph.control->Stop());
}

TEST(StandardControls, ThePageShowsWhatWasSetAndATeamKeepsIt) {
    UseCamera(false);
    ComPtr<IBaseFilter> filter = CreateFilter();
    ASSERT_TRUE(filter);
    const PropertyCase& contrast = Case("contrast");
    const PropertyCase& gamma = Case("gamma");
    {
        // The interfaces are released at the end of this block, before the page opens, so the page
        // has to get the values from the filter or its camera.
        Controls controls(filter.Get());
        ASSERT_TRUE(controls.Ok());
        ASSERT_EQ(S_OK, controls.Set(contrast, 57, M));
        ASSERT_EQ(S_OK, controls.Set(gamma, 123, M));
        if (!Vantorel()) {
            // From auto exposure to a manual value, which ends it.
            ASSERT_EQ(S_OK, controls.Set(Case("exposure"), 0, A));
            ASSERT_EQ(S_OK, controls.Set(Case("exposure"), -4, M));
        }
    }
    const int contrastId = Vantorel() ? IDQ_CONTRAST : IDC_CONTRAST;
    const int gammaId = Vantorel() ? IDQ_GAMMA : IDC_GAMMA;
    SitedPage page(CLSID_CameraSettingsPage, filter.Get());
    ASSERT_TRUE(page);
    ASSERT_NE(page.Control(contrastId), nullptr) << "the settings page shows no panel";
    // The page may need some time to fill its controls, so the contrast is polled; once it is
    // right the gamma is read a single time.
    EXPECT_TRUE(WaitUntil([&] { return SliderPosition(page.Control(contrastId)) == 57; }))
        << SliderPosition(page.Control(contrastId));
    EXPECT_EQ(123, SliderPosition(page.Control(gammaId)));
    if (!Vantorel()) {
        EXPECT_FALSE(IsChecked(page.Control(IDC_AE_ENABLE)));
        // 2^-4 s is 62.5 ms.
        EXPECT_EQ("62", TextOf(page.Control(IDC_EXPOSURE_MS)));
    }
    // Gives late messages time to be handled: a slider that sent its position back as a new value
    // would have done so before the camera is read.
    PumpFor(500);
    // Painting the page left the camera as it was.
    EXPECT_EQ(57, CameraValue(contrast));

    Click(page.Control(Vantorel() ? IDQ_TEAM_SAVE : IDC_TEAM_SAVE));
    PumpFor(200);
    if (Vantorel()) {
        // Quillon's team goes to the ini file. The fallback of 0 differs from both saved values,
        // so a missing key fails the check.
        const std::string ini = support::SettingsIniPath();
        EXPECT_EQ(57u, GetPrivateProfileIntA("PVM500_0", "contrast", 0, ini.c_str()));
        EXPECT_EQ(123u, GetPrivateProfileIntA("PVM500_0", "gamma", 0, ini.c_str()));
    } else {
        // The library keeps teams; the contrast comes back when the team loads.
        Controls controls(filter.Get());
        // Moves the contrast away from the saved 57, since otherwise the check after loading would
        // pass even if the load did nothing.
        ASSERT_EQ(S_OK, controls.Set(contrast, 5, M));
        Click(page.Control(IDC_TEAM_LOAD));
        PumpFor(500);
        EXPECT_EQ(57, CameraValue(contrast));
    }
    // The page is deactivated while the filter it was given is still alive.
    EXPECT_EQ(S_OK, page.Deactivate());
}

}  // namespace

// A host's second thread asks for and sets formats and the configuration record while
// both pins stream, for seconds on end, as a capture application's settings window does
// beside its preview: no crash, no deadlock, and the stream goes on afterwards.
#include <gtest/gtest.h>

#include <cstdio>

#include "GraphSupport.h"
#include "filter/engine/IConfigure.h"

namespace {

using namespace integration;

constexpr DWORD kCallingMs = 3000;
constexpr long kSamples = 5;
// Enough that a busy machine's pause of a few frames is not taken for a picture that stopped.
constexpr long kMovingSamples = 20;

enum class Calls { FormatQueries, SetCurrentFormat, SetEveryFormat, ConfigRoundTrip, ConfigEveryResolution };

struct Case {
    const char* name;
    Calls calls;
};

// What the calling thread reaches: both pins' stream configuration and the filter's
// configuration interface, taken on the test's thread before the calls start.
struct Targets {
    ComPtr<IAMStreamConfig> capture, preview;
    ComPtr<IConfigure> configure;
};

// One round of the case's calls; counts the calls that answered an error.
int CallRound(const Case& c, const Targets& t, int round) {
    int failures = 0;
    auto check = [&](HRESULT hr) {
        if (FAILED(hr)) ++failures;
    };
    IAMStreamConfig* config = round % 2 ? t.preview.Get() : t.capture.Get();
    switch (c.calls) {
        case Calls::FormatQueries: {
            int count = 0, size = 0;
            check(config->GetNumberOfCapabilities(&count, &size));
            for (int i = 0; i < count; ++i) {
                AM_MEDIA_TYPE* type = nullptr;
                VIDEO_STREAM_CONFIG_CAPS caps = {};
                check(config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)));
                DeleteMediaType(type);
            }
            AM_MEDIA_TYPE* type = nullptr;
            check(config->GetFormat(&type));
            DeleteMediaType(type);
            break;
        }
        case Calls::SetCurrentFormat: {
            AM_MEDIA_TYPE* type = nullptr;
            check(config->GetFormat(&type));
            if (type) check(config->SetFormat(type));
            DeleteMediaType(type);
            break;
        }
        case Calls::SetEveryFormat: {
            int count = 0, size = 0;
            check(config->GetNumberOfCapabilities(&count, &size));
            if (count <= 0) return failures + 1;
            AM_MEDIA_TYPE* type = nullptr;
            VIDEO_STREAM_CONFIG_CAPS caps = {};
            // A refusal is an answer; only a crash or a hang is a fault here.
            if (config->GetStreamCaps(round % count, &type, reinterpret_cast<BYTE*>(&caps)) == S_OK)
                config->SetFormat(type);
            DeleteMediaType(type);
            break;
        }
        case Calls::ConfigRoundTrip: {
            CameraConfig record;
            check(t.configure->GetConfig(&record));
            check(t.configure->SetConfig(&record));
            break;
        }
        case Calls::ConfigEveryResolution: {
            CameraConfig record;
            check(t.configure->GetConfig(&record));
            record.m_Format.m_Resolution = round % 4;
            t.configure->SetConfig(&record);
            break;
        }
    }
    return failures;
}

class CallsWhileStreaming : public RegisteredDeliverable<::testing::TestWithParam<Case>> {};

TEST_P(CallsWhileStreaming, AnotherThreadsCallsLeaveBothPinsStreaming) {
    const Case& c = GetParam();
    Watchdog watchdog(c.name, 120);
    SampleRecorder capture{kMovingSamples}, preview{kMovingSamples};
    CaptureGraph g;
    ASSERT_EQ(g.Create(), S_OK) << "filter not found through the device enumerator";
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));
    Targets t;
    ASSERT_EQ(g.FindPin(PIN_CATEGORY_CAPTURE)->QueryInterface(IID_IAMStreamConfig, t.capture.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_EQ(g.FindPin(PIN_CATEGORY_PREVIEW)->QueryInterface(IID_IAMStreamConfig, t.preview.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_EQ(g.source->QueryInterface(IID_IConfigure, t.configure.ReleaseAndGetVoidAddress()), S_OK);

    CameraConfig original;
    ASSERT_EQ(t.configure->GetConfig(&original), S_OK);

    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    ASSERT_TRUE(capture.WaitFor(kSamples, 20000) && preview.WaitFor(kSamples, 20000))
        << "before the calls: capture " << capture.Count() << ", preview " << preview.Count();

    std::atomic<int> rounds{0}, failures{0};
    const long captureBefore = capture.Count(), previewBefore = preview.Count();
    {
        Worker caller([&] {
            support::ComApartment com;
            const DWORD start = GetTickCount();
            while (GetTickCount() - start < kCallingMs) failures += CallRound(c, t, rounds++);
        });
    }
    EXPECT_GT(capture.Count(), captureBefore) << "the capture pin stood still during the calls";
    EXPECT_GT(preview.Count(), previewBefore) << "the preview pin stood still during the calls";
    EXPECT_EQ(failures.load(), 0) << failures.load() << " calls failed in " << rounds.load() << " rounds";

    // Back at the first resolution, the picture must still be the camera's, moving on.
    ASSERT_EQ(t.configure->SetConfig(&original), S_OK);
    Sleep(500);
    const std::pair<SampleRecorder*, const char*> pins[] = {{&capture, "capture"}, {&preview, "preview"}};
    for (const auto& [recorder, name] : pins) {
        recorder->Reset();
        ASSERT_TRUE(recorder->WaitFor(kMovingSamples, 20000))
            << "after the calls the " << name << " pin delivered " << recorder->Count() << " samples";
        const std::string problem = MovingFramesProblem(recorder->Records());
        EXPECT_TRUE(problem.empty()) << "after the calls, " << name << " pin: " << problem;
    }
    std::printf("%s: %d rounds of calls while streaming\n", c.name, rounds.load());

    EXPECT_TRUE(SUCCEEDED(g.control->Stop()));
    OAFilterState state = State_Running;
    EXPECT_EQ(g.control->GetState(10000, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
}

const Case kCases[] = {
    {"FormatQueries", Calls::FormatQueries},
    {"SetCurrentFormat", Calls::SetCurrentFormat},
    {"SetEveryFormat", Calls::SetEveryFormat},
    {"ConfigRoundTrip", Calls::ConfigRoundTrip},
    {"ConfigEveryResolution", Calls::ConfigEveryResolution},
};

INSTANTIATE_TEST_SUITE_P(, CallsWhileStreaming, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

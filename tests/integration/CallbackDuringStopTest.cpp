// A host whose sample callback asks the pin for its format and configuration (common in
// capture applications that label or scale what they receive) while another thread
// stops the graph. Stop waits for the streaming thread, on which the callback runs, so
// those calls must not wait for anything Stop holds.
#include <gtest/gtest.h>

#include "GraphSupport.h"
#include "filter/engine/IConfigure.h"
#include "support/SampleCallback.h"

namespace {

using namespace integration;

constexpr int kCycles = 4;
constexpr DWORD kStopBoundSeconds = 20;
constexpr FrameSize kSize{640, 480};

// Calls back into the pin from every sample. Once armed, the next callback tells the
// test it is inside, waits a moment so that Stop is well under way, and only then makes
// its calls: the order in which a lock held by Stop would stall them.
class CallingBack : public support::SampleCallback {
public:
    CallingBack(IAMStreamConfig* config, IConfigure* configure) : m_Config(config), m_Configure(configure) {}


    STDMETHODIMP SampleCB(double, IMediaSample*) override {
        if (m_Armed.exchange(false)) {
            SetEvent(m_Inside.Get());
            Sleep(200);
        }
        AM_MEDIA_TYPE* type = nullptr;
        if (m_Config->GetFormat(&type) == S_OK && type) {
            const FrameSize size = VideoSize(*type);
            if (size.width != kSize.width || size.height != kSize.height) ++m_WrongFormats;
            DeleteMediaType(type);
        } else {
            ++m_FailedCalls;
        }
        CameraConfig record;
        if (m_Configure->GetConfig(&record) != S_OK) ++m_FailedCalls;
        ++m_Calls;
        return S_OK;
    }

    void Arm() {
        ResetEvent(m_Inside.Get());
        m_Armed = true;
    }
    bool WaitInside(DWORD milliseconds) { return WaitForSingleObject(m_Inside.Get(), milliseconds) == WAIT_OBJECT_0; }
    long Calls() const { return m_Calls.load(); }
    long FailedCalls() const { return m_FailedCalls.load(); }
    long WrongFormats() const { return m_WrongFormats.load(); }

private:
    IAMStreamConfig* m_Config;
    IConfigure* m_Configure;
    UniqueHandle m_Inside{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> m_Armed{false};
    std::atomic<long> m_Calls{0};
    std::atomic<long> m_FailedCalls{0};
    std::atomic<long> m_WrongFormats{0};
};

class CallbackDuringStop : public RegisteredDeliverable<> {};

TEST_F(CallbackDuringStop, StopReturnsWhileTheCallbackReadsFormatAndConfiguration) {
    CaptureGraph g;
    ASSERT_EQ(g.Create(), S_OK) << "filter not found through the device enumerator";
    // The pin's interfaces are taken before the graph connects it, as a host does.
    ComPtr<IPin> pin;
    {
        ComPtr<IEnumPins> pins;
        ASSERT_EQ(g.source->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr), S_OK);
    }
    ComPtr<IAMStreamConfig> config;
    ComPtr<IConfigure> configure;
    ASSERT_EQ(pin->QueryInterface(IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_EQ(pin->QueryInterface(IID_IConfigure, configure.ReleaseAndGetVoidAddress()), S_OK);

    CallingBack callback(config.Get(), configure.Get());
    SampleRecorder preview;
    // The recorder only supplies the grabber; the callback replaces it on the capture side.
    SampleRecorder unused;
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_CAPTURE, &unused)));
    ASSERT_EQ(g.captureGrabber->SetCallback(&callback, 0), S_OK);
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));

    for (int cycle = 0; cycle < kCycles; ++cycle) {
        ASSERT_TRUE(SUCCEEDED(g.control->Run())) << "cycle " << cycle;
        const long before = callback.Calls();
        for (int i = 0; i < 200 && callback.Calls() < before + 3; ++i) Sleep(50);
        ASSERT_GE(callback.Calls(), before + 3) << "cycle " << cycle << ": the callback was hardly called";

        callback.Arm();
        ASSERT_TRUE(callback.WaitInside(10000)) << "cycle " << cycle << ": no sample after arming";
        HRESULT stopped = E_FAIL;
        {
            Watchdog watchdog("IMediaControl::Stop while the sample callback calls GetFormat", kStopBoundSeconds);
            Worker stopper([&] {
                ComApartment stopperCom;
                stopped = g.control->Stop();
            });
            stopper.Join();
        }
        EXPECT_TRUE(SUCCEEDED(stopped)) << "cycle " << cycle;
        OAFilterState state = State_Running;
        EXPECT_EQ(g.control->GetState(10000, &state), S_OK) << "cycle " << cycle;
        EXPECT_EQ(state, State_Stopped) << "cycle " << cycle;
    }
    EXPECT_EQ(callback.FailedCalls(), 0) << "GetFormat or GetConfig failed inside the callback";
    EXPECT_EQ(callback.WrongFormats(), 0) << "GetFormat gave another size than the stream's";
}

}  // namespace

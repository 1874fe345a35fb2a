// Downstream filters that are not polite: one that keeps every sample it is given, so
// the pin's allocator runs dry and its thread waits for a buffer that never comes back,
// and one that refuses samples. Stop must end, the filter must go, the camera must serve
// the next filter; a refusal must end delivery without the thread spinning on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "GraphSupport.h"

namespace {

using namespace integration;

// A renderer of the test's own with one input pin: it takes what it is offered, has no
// allocator of its own (the pin brings one) and answers each Receive as told. Reference
// counting is real: held samples and the connected pin keep it alive.
class Sink final : public IBaseFilter, public IPin, public IMemInputPin {
public:
    enum class Mode { Keep, Answer };
    Sink(Mode mode, HRESULT answer) : m_Mode(mode), m_Answer(answer) {}

    // IUnknown, one identity for all three interfaces.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist)
            *ppv = static_cast<IBaseFilter*>(this);
        else if (riid == IID_IPin)
            *ppv = static_cast<IPin*>(this);
        else if (riid == IID_IMemInputPin)
            *ppv = static_cast<IMemInputPin*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_Refs); }
    STDMETHODIMP_(ULONG) Release() override {
        const long left = --m_Refs;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IPersist / IMediaFilter / IBaseFilter
    STDMETHODIMP GetClassID(CLSID* id) override {
        if (!id) return E_POINTER;
        *id = GUID_NULL;
        return S_OK;
    }
    STDMETHODIMP Stop() override { return SetState(State_Stopped); }
    STDMETHODIMP Pause() override { return SetState(State_Paused); }
    STDMETHODIMP Run(REFERENCE_TIME) override { return SetState(State_Running); }
    STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override {
        if (!state) return E_POINTER;
        std::lock_guard<std::mutex> hold(m_Lock);
        *state = m_State;
        return S_OK;
    }
    STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override {
        if (!clock) return E_POINTER;
        *clock = nullptr;
        return S_OK;
    }
    STDMETHODIMP EnumPins(IEnumPins**) override { return E_NOTIMPL; }
    STDMETHODIMP FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override {
        if (!info) return E_POINTER;
        *info = {};
        return S_OK;
    }
    STDMETHODIMP JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return S_OK; }
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    // IPin (input)
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
    STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override {
        if (!connector || !type) return E_POINTER;
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_Connected) return VFW_E_ALREADY_CONNECTED;
        if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
        if (type->majortype != MEDIATYPE_Video || type->subtype != MEDIASUBTYPE_RGB24)
            return VFW_E_TYPE_NOT_ACCEPTED;
        m_Connected = connector;
        return S_OK;
    }
    STDMETHODIMP Disconnect() override {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_State != State_Stopped) return VFW_E_NOT_STOPPED;
        if (!m_Connected) return S_FALSE;
        m_Connected.Reset();
        return S_OK;
    }
    STDMETHODIMP ConnectedTo(IPin** pin) override {
        if (!pin) return E_POINTER;
        std::lock_guard<std::mutex> hold(m_Lock);
        *pin = m_Connected.Get();
        if (!*pin) return VFW_E_NOT_CONNECTED;
        (*pin)->AddRef();
        return S_OK;
    }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override {
        if (!info) return E_POINTER;
        *info = {};
        info->dir = PINDIR_INPUT;
        info->pFilter = static_cast<IBaseFilter*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override {
        if (!direction) return E_POINTER;
        *direction = PINDIR_INPUT;
        return S_OK;
    }
    STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override {
        return type && type->majortype == MEDIATYPE_Video ? S_OK : S_FALSE;
    }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP EndOfStream() override {
        ++m_EndOfStreams;
        return S_OK;
    }
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    // IMemInputPin
    STDMETHODIMP GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL) override { return allocator ? S_OK : E_POINTER; }
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        if (!sample) return E_POINTER;
        std::lock_guard<std::mutex> hold(m_Lock);
        ++m_Received;
        if (m_State == State_Stopped) return VFW_E_WRONG_STATE;
        if (m_Mode == Mode::Keep) {
            m_Held.emplace_back(sample);
            return S_OK;
        }
        return m_Answer;
    }
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override {
        if (!samples || !processed) return E_POINTER;
        *processed = 0;
        HRESULT hr = S_OK;
        for (long i = 0; i < count && hr == S_OK; ++i, ++*processed) hr = Receive(samples[i]);
        return hr;
    }
    STDMETHODIMP ReceiveCanBlock() override { return S_FALSE; }

    long Received() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Received;
    }
    long EndOfStreams() const { return m_EndOfStreams.load(); }
    size_t Held() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Held.size();
    }
    // The samples go back to their allocator (which may outlive the filter that made it).
    void LetGo() {
        std::vector<ComPtr<IMediaSample>> held;
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            held.swap(m_Held);
        }
    }

private:
    ~Sink() = default;
    HRESULT SetState(FILTER_STATE state) {
        std::lock_guard<std::mutex> hold(m_Lock);
        m_State = state;
        return S_OK;
    }

    std::atomic<long> m_Refs{1};
    const Mode m_Mode;
    const HRESULT m_Answer;
    std::mutex m_Lock;
    FILTER_STATE m_State = State_Stopped;
    ComPtr<IPin> m_Connected;
    std::vector<ComPtr<IMediaSample>> m_Held;
    long m_Received = 0;
    std::atomic<long> m_EndOfStreams{0};
};

// Our capture pin connected straight to a sink, both filters run by hand as a host
// without a graph does it.
struct Chain {
    ComPtr<IBaseFilter> source;
    ComPtr<IPin> output;
    Sink* sink = nullptr;  // owned through `sinkFilter`
    ComPtr<IBaseFilter> sinkFilter;

    void Build(Sink::Mode mode, HRESULT answer) {
        source = CreateFromDeviceEnumerator();
        ASSERT_TRUE(source) << "filter not found through the device enumerator";
        sink = new Sink(mode, answer);
        sinkFilter.Attach(static_cast<IBaseFilter*>(sink));
        ComPtr<IEnumPins> pins;
        ASSERT_EQ(source->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(pins->Next(1, output.ReleaseAndGetAddressOf(), nullptr), S_OK);
        ComPtr<IAMStreamConfig> config;
        ASSERT_EQ(output.As(&config), S_OK);
        AM_MEDIA_TYPE* type = nullptr;
        ASSERT_EQ(config->GetFormat(&type), S_OK);
        const HRESULT connected = output->Connect(static_cast<IPin*>(sink), type);
        DeleteMediaType(type);
        ASSERT_EQ(connected, S_OK);
    }
    void Run() {
        for (IBaseFilter* f : {sinkFilter.Get(), source.Get()}) ASSERT_TRUE(SUCCEEDED(f->Pause()));
        for (IBaseFilter* f : {sinkFilter.Get(), source.Get()}) ASSERT_TRUE(SUCCEEDED(f->Run(0)));
    }
    // Stops the source on a thread of its own; true when it returned within the bound.
    bool StopSourceWithin(DWORD milliseconds) {
        HRESULT stopped = E_PENDING;
        std::atomic<bool> done{false};
        Worker stopper([&] {
            stopped = source->Stop();
            done = true;
        });
        for (DWORD waited = 0; !done && waited < milliseconds; waited += 10) Sleep(10);
        const bool inTime = done;
        stopper.Join();
        EXPECT_TRUE(SUCCEEDED(stopped));
        return inTime;
    }
    void TearDown() {
        EXPECT_TRUE(SUCCEEDED(sinkFilter->Stop()));
        EXPECT_EQ(output->Disconnect(), S_OK);
        EXPECT_EQ(static_cast<IPin*>(sink)->Disconnect(), S_OK);
        output.Reset();
        source.Reset();
    }
};

// The next filter of the process streams from the camera: nothing of the last one holds it.
void ExpectTheCameraServesTheNextFilter() {
    SampleRecorder recorder{10};
    CaptureGraph g;
    ASSERT_EQ(g.Create(), S_OK);
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_CAPTURE, &recorder)));
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    EXPECT_TRUE(recorder.WaitFor(10, 20000)) << "the next filter delivered " << recorder.Count() << " samples";
    EXPECT_TRUE(SUCCEEDED(g.control->Stop()));
}

class Downstream : public RegisteredDeliverable<> {};

TEST_F(Downstream, ASinkHoldingEverySampleLetsStopEndAndTheFilterGo) {
    Watchdog watchdog("a sink that holds every sample", 120);
    Chain chain;
    ASSERT_NO_FATAL_FAILURE(chain.Build(Sink::Mode::Keep, S_OK));
    ASSERT_NO_FATAL_FAILURE(chain.Run());
    // The allocator runs dry: the number held stops growing for a second, several of the
    // capture type's frame intervals.
    size_t held = 0;
    int unchanged = 0;
    for (int i = 0; i < 300 && unchanged < 10; ++i) {
        Sleep(100);
        const size_t now = chain.sink->Held();
        unchanged = now > 0 && now == held ? unchanged + 1 : 0;
        held = now;
    }
    ASSERT_GT(held, 0u) << "the sink got no sample";
    Sleep(500);
    EXPECT_EQ(chain.sink->Held(), held) << "more samples than the allocator has buffers";
    // The streaming thread waits in GetDeliveryBuffer; Stop must end that wait.
    EXPECT_TRUE(chain.StopSourceWithin(10000)) << "Stop did not return while the sink held " << held << " samples";
    ComPtr<IBaseFilter> sinkFilter = chain.sinkFilter;
    Sink* sink = chain.sink;
    chain.TearDown();
    // The filter is gone; its samples come back to their allocator only now.
    sink->LetGo();
    std::printf("the sink held %zu samples\n", held);
    ASSERT_NO_FATAL_FAILURE(ExpectTheCameraServesTheNextFilter());
}

struct Refusal {
    const char* name;
    HRESULT answer;
};

class RefusingSink : public RegisteredDeliverable<::testing::TestWithParam<Refusal>> {};

// A refused sample ends delivery until the next Run: the thread does not push on, does not
// spin, and Stop and a later Run still work.
TEST_P(RefusingSink, DeliveryEndsOnTheFirstRefusalAndStopStillEnds) {
    const Refusal& c = GetParam();
    Watchdog watchdog(c.name, 120);
    Chain chain;
    ASSERT_NO_FATAL_FAILURE(chain.Build(Sink::Mode::Answer, c.answer));
    ASSERT_NO_FATAL_FAILURE(chain.Run());
    for (int i = 0; i < 200 && chain.sink->Received() == 0; ++i) Sleep(50);
    ASSERT_GT(chain.sink->Received(), 0) << "the sink was never offered a sample";
    Sleep(1000);
    EXPECT_EQ(chain.sink->Received(), 1) << "samples offered after the first was refused with " << c.name;

    // The thread still answers commands: a pause and a new run deliver again.
    EXPECT_TRUE(SUCCEEDED(chain.source->Pause()));
    EXPECT_TRUE(SUCCEEDED(chain.source->Run(0)));
    for (int i = 0; i < 200 && chain.sink->Received() < 2; ++i) Sleep(50);
    EXPECT_EQ(chain.sink->Received(), 2) << "a new Run after a refusal delivered no sample";

    EXPECT_TRUE(chain.StopSourceWithin(10000)) << "Stop did not return after " << c.name;
    chain.TearDown();
    ASSERT_NO_FATAL_FAILURE(ExpectTheCameraServesTheNextFilter());
}

const Refusal kRefusals[] = {
    {"S_FALSE", S_FALSE},
    {"E_FAIL", E_FAIL},
    {"VFW_E_WRONG_STATE", VFW_E_WRONG_STATE},
    {"VFW_E_RUNTIME_ERROR", VFW_E_RUNTIME_ERROR},
};

INSTANTIATE_TEST_SUITE_P(, RefusingSink, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace

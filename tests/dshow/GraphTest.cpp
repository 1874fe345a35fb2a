// The test source in Wine's filter graph, each pin through a sample grabber into a null
// renderer.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <dshow.h>
#include <qedit.h>
#include <tlhelp32.h>

#include "TestSource.h"
#include "dshow/ComPtr.h"
#include "platform/Event.h"

namespace {

// Not in the mingw headers.
constexpr GUID kCLSID_SampleGrabber = {0xc1f400a0, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
constexpr GUID kCLSID_NullRenderer = {0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};

// Counts the samples one grabber sees and checks each pin's frame counter climbs.
class CountingCallback : public ISampleGrabberCB {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISampleGrabberCB)) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            // Takes no reference, because the counts below are constants and do not control the
            // object's lifetime.
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack, outliving the graph.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        uint32_t frame = 0;
        std::memcpy(&frame, data, sizeof(frame));
        if (sample->GetActualDataLength() != kTestFrameBytes || frame <= lastFrame) badSamples++;
        if (frame % 2 == 1) oddFrames++;
        lastFrame = frame;
        if (++samples == wanted) enough.Set();
        return S_OK;
    }
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return S_OK; }

    // Starts a new round for this pin. badSamples is left as it is, so bad frames add up over the
    // rounds of a test.
    void Expect(int count) {
        samples = 0;
        lastFrame = 0;
        wanted = count;
        enough.Reset();
    }

    std::atomic<int> samples{0};
    std::atomic<int> badSamples{0};
    std::atomic<int> oddFrames{0};
    uint32_t lastFrame = 0;  // the pin's thread only
    int wanted = 0;
    platform::Event enough{platform::Event::ManualReset};
};

// Returns -1 if no snapshot can be taken, which the cycle test's check for a positive count
// catches.
int ThreadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry = {};
    // Thread32First fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // A thread snapshot covers the whole system whatever process id is passed, so the owner
        // has to be compared here.
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

// Returns the first pin with the wanted direction, or null when the filter has none.
ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
    ComPtr<IEnumPins> pins;
    filter->EnumPins(pins.ReleaseAndGetAddressOf());
    ComPtr<IPin> pin;
    // ReleaseAndGetAddressOf drops the pin of the previous round before Next stores another one,
    // so skipped pins do not leak.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION dir;
        pin->QueryDirection(&dir);
        if (dir == wanted) return pin;
    }
    return nullptr;
}

// Gives each test a stopped graph with both source pins connected: source pin i, sample grabber i,
// null renderer i. Tests drive it through control and look into the source through the raw
// pointer.
class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                         graph.ReleaseAndGetVoidAddress()));
        source = TestSource::Create();
        sourceFilter = static_cast<IBaseFilter*>(source);
        ASSERT_EQ(S_OK, graph->AddFilter(sourceFilter.Get(), L"source"));
        for (int i = 0; i < 2; ++i) BuildBranch(i);
        ASSERT_EQ(S_OK, graph.As(&control));
    }

    // Streaming stops first, so no callback is running while the graph comes apart, and each
    // interface pointer is dropped before COM shuts down. control is null when SetUp failed early.
    void TearDown() override {
        if (control) control->Stop();
        control.Reset();
        grabbers.clear();
        sourceFilter.Reset();
        graph.Reset();
        CoUninitialize();
    }

    void BuildBranch(int i) {
        ComPtr<IBaseFilter> grabberFilter;
        ComPtr<IBaseFilter> renderer;
        ASSERT_EQ(S_OK, CoCreateInstance(kCLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         grabberFilter.ReleaseAndGetVoidAddress()));
        ASSERT_EQ(S_OK, CoCreateInstance(kCLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                         renderer.ReleaseAndGetVoidAddress()));
        ComPtr<ISampleGrabber> grabber;
        ASSERT_EQ(S_OK, grabberFilter.As(&grabber));
        // Sets just the major type and subtype. The format type stays GUID_NULL, which leaves it
        // open to the grabber.
        AM_MEDIA_TYPE want = {};
        want.majortype = MEDIATYPE_Video;
        want.subtype = MEDIASUBTYPE_RGB24;
        ASSERT_EQ(S_OK, grabber->SetMediaType(&want));
        // Method 0 selects SampleCB, which is why BufferCB has nothing to do.
        ASSERT_EQ(S_OK, grabber->SetCallback(&callbacks[i], 0));
        ASSERT_EQ(S_OK, graph->AddFilter(grabberFilter.Get(), i == 0 ? L"grabber 0" : L"grabber 1"));
        ASSERT_EQ(S_OK, graph->AddFilter(renderer.Get(), i == 0 ? L"null 0" : L"null 1"));

        ComPtr<IPin> out = static_cast<IPin*>(source->Stream(i));
        // ConnectDirect puts no other filter in between, unlike Connect, so the test sees the
        // source's own negotiation. Both filters must already be in the graph, and the null type
        // leaves the choice to the pins.
        ASSERT_EQ(S_OK, graph->ConnectDirect(out.Get(), FirstPin(grabberFilter.Get(), PINDIR_INPUT).Get(), nullptr));
        ASSERT_EQ(S_OK, graph->ConnectDirect(FirstPin(grabberFilter.Get(), PINDIR_OUTPUT).Get(),
                                             FirstPin(renderer.Get(), PINDIR_INPUT).Get(), nullptr));
        grabbers.push_back(grabber);
    }

    // Waits (with a deadline only so a broken kit cannot hang the run) for both pins.
    void RunUntilSamples(int count) {
        // The counters are set before Run, so a sample that arrives at once still counts.
        for (auto& cb : callbacks) cb.Expect(count);
        // Run may answer S_FALSE while the graph is still changing state, so any success code will
        // do.
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        for (auto& cb : callbacks) EXPECT_TRUE(cb.enough.Wait(20000));
    }

    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    TestSource* source = nullptr;  // kept alive by sourceFilter
    ComPtr<IBaseFilter> sourceFilter;
    std::vector<ComPtr<ISampleGrabber>> grabbers;
    // The grabbers receive these by address. As fixture members they are still there when TearDown
    // stops and releases the graph.
    CountingCallback callbacks[2];
};

TEST_F(GraphTest, ConnectsWithTheSourcesTypeAndAnAllocator) {
    for (int i = 0; i < 2; ++i) {
        TestStream* pin = source->Stream(i);
        ASSERT_TRUE(pin->IsConnected());
        EXPECT_TRUE(pin->CurrentType() == TestVideoType());
        AM_MEDIA_TYPE connected = {};
        ASSERT_EQ(S_OK, pin->ConnectionMediaType(&connected));
        EXPECT_TRUE(TestVideoType() == connected);
        // ConnectionMediaType hands out a copy with its own format block, which the caller has to
        // free.
        FreeMediaType(connected);
        ComPtr<IPin> peer;
        ASSERT_EQ(S_OK, pin->ConnectedTo(peer.ReleaseAndGetAddressOf()));
        EXPECT_EQ(pin->GetConnected(), peer.Get());
    }
}

TEST_F(GraphTest, BothPinsDeliverFramesWhileRunning) {
    RunUntilSamples(10);
    // Stopped before the counters are compared, so they no longer change.
    EXPECT_EQ(S_OK, control->Stop());
    for (auto& cb : callbacks) {
        // At least 10, because more frames can arrive between the signal and the stop.
        EXPECT_GE(cb.samples, 10);
        EXPECT_EQ(0, cb.badSamples);
    }
    // One streaming thread per pin, and both have ended by the time Stop returns.
    EXPECT_EQ(2, source->threadsCreated);
    EXPECT_EQ(2, source->threadsDestroyed);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(source->Stream(i)->ThreadExists());
}

TEST_F(GraphTest, PausedLiveSourceCannotCue) {
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    FILTER_STATE state = State_Stopped;
    // A live source delivers nothing while paused, so there is no first sample to wait for. The
    // code is a success code, and the state is still filled in.
    EXPECT_EQ(VFW_S_CANT_CUE, sourceFilter->GetState(0, &state));
    EXPECT_EQ(State_Paused, state);
    OAFilterState graphState = 0;
    EXPECT_EQ(VFW_S_CANT_CUE, control->GetState(1000, &graphState));
    RunUntilSamples(2);
    EXPECT_EQ(S_OK, sourceFilter->GetState(0, &state));
    EXPECT_EQ(State_Running, state);
    // Back to paused while samples flow, then on to running again.
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    // The counters start again from zero, so this needs two new samples per pin after the second
    // Run.
    RunUntilSamples(2);
    EXPECT_EQ(S_OK, control->Stop());
    EXPECT_EQ(S_OK, sourceFilter->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
}

TEST_F(GraphTest, ManyRunStopCyclesEndEveryThread) {
    constexpr int kWarmUp = 5;
    constexpr int kCycles = 200;
    int threadsBefore = 0;
    for (int i = 0; i < kWarmUp + kCycles; ++i) {
        // Wine's graph settles its own worker threads in the first cycles.
        if (i == kWarmUp) threadsBefore = ThreadsOfThisProcess();
        ASSERT_TRUE(SUCCEEDED(control->Run())) << "cycle " << i;
        // Some cycles stop before the first sample, some after a few.
        if (i % 3 == 0) {
            for (auto& cb : callbacks) cb.Expect(1);
            for (auto& cb : callbacks) EXPECT_TRUE(cb.enough.Wait(20000));
        }
        ASSERT_EQ(S_OK, control->Stop()) << "cycle " << i;
        // Checked straight after Stop with no wait, so Stop itself must have waited for the thread
        // to end.
        ASSERT_FALSE(source->Stream(0)->ThreadExists());
        ASSERT_FALSE(source->Stream(1)->ThreadExists());
    }
    // Two pins over 205 cycles make 410 threads, warm-up included.
    EXPECT_EQ(2 * (kWarmUp + kCycles), source->threadsCreated);
    EXPECT_EQ(2 * (kWarmUp + kCycles), source->threadsDestroyed);
    // A streaming thread left behind per cycle would show as hundreds.
    ASSERT_GT(threadsBefore, 0);
    EXPECT_LE(ThreadsOfThisProcess(), threadsBefore + 2);
}

TEST_F(GraphTest, RefusedThreadStartRefusesPauseAndRun) {
    source->failThreadCreate = true;
    EXPECT_EQ(E_FAIL, sourceFilter->Pause());
    // Running from stopped needs the same threads, so it meets the same refusal.
    EXPECT_EQ(E_FAIL, sourceFilter->Run(0));
    // Starts with a different value, so the check proves that GetState wrote the answer.
    FILTER_STATE state = State_Running;
    EXPECT_EQ(S_OK, sourceFilter->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);

    // Wine's graph answers S_FALSE (still changing) rather than passing the refusal on;
    // whatever it answers, the source must not be streaming.
    control->Run();
    EXPECT_EQ(S_OK, sourceFilter->GetState(0, &state));
    EXPECT_EQ(State_Stopped, state);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(source->Stream(i)->ThreadExists());
    EXPECT_EQ(0, source->threadsCreated);
    control->Stop();

    // The refusal leaves nothing behind: the next start streams normally.
    source->failThreadCreate = false;
    RunUntilSamples(2);
    EXPECT_EQ(S_OK, control->Stop());
    // Exactly 2: the refused attempts counted nothing, and this run started one thread per pin.
    EXPECT_EQ(2, source->threadsCreated);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(source->Stream(i)->ThreadExists());
}

TEST_F(GraphTest, SamplesThePinHoldsBackAreNotDeliveredAndTheLoopGoesOn) {
    source->holdBackOddFrames = true;
    RunUntilSamples(10);
    EXPECT_EQ(S_OK, control->Stop());
    for (auto& cb : callbacks) {
        EXPECT_GE(cb.samples, 10);
        EXPECT_EQ(0, cb.oddFrames);
        EXPECT_EQ(0, cb.badSamples);
    }
}

TEST_F(GraphTest, ClockTimeReadsTheFiltersClockWhileTheStateLockIsHeld) {
    REFERENCE_TIME before = 0, after = 0;
    ComPtr<IMediaFilter> graphFilter;
    ASSERT_EQ(S_OK, graph.As(&graphFilter));
    ASSERT_EQ(S_OK, graphFilter->SetSyncSource(nullptr));
    EXPECT_FALSE(source->ClockTime(&before)) << "a time without a clock";
    EXPECT_FALSE(source->ClockTime(nullptr));
    ComPtr<IReferenceClock> clock;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                                     clock.ReleaseAndGetVoidAddress()));
    ASSERT_EQ(S_OK, graphFilter->SetSyncSource(clock.Get()));
    // A state change in progress on another thread holds the state lock.
    platform::Event held{platform::Event::ManualReset}, done{platform::Event::ManualReset};
    std::atomic<bool> waitedOut{false};
    std::thread holder([&] {
        CAutoLock lock(source->pStateLock());
        held.Set();
        waitedOut = !done.Wait(5000);
    });
    held.Wait();
    EXPECT_TRUE(source->ClockTime(&before));
    Sleep(20);
    EXPECT_TRUE(source->ClockTime(&after));
    done.Set();
    holder.join();
    EXPECT_FALSE(waitedOut) << "ClockTime waited for the state lock";
    EXPECT_GT(after, before);
}

TEST_F(GraphTest, DisconnectIsRefusedWhileActive) {
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    // Paused already counts as active, although no frames flow yet.
    EXPECT_EQ(VFW_E_NOT_STOPPED, source->Stream(0)->Disconnect());
    ASSERT_EQ(S_OK, control->Stop());
    EXPECT_EQ(S_OK, source->Stream(0)->Disconnect());
    // A pin that is not connected answers S_FALSE, a success code, so repeating the call does no
    // harm.
    EXPECT_EQ(S_FALSE, source->Stream(0)->Disconnect());
    EXPECT_FALSE(source->Stream(0)->IsConnected());
}

}  // namespace

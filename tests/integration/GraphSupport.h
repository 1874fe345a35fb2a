#pragma once
// What the end-to-end programs share: the deliverable registered and created the way a
// host does it, graphs of Wine's real DirectShow filters, a sample recorder behind a
// sample grabber, and the shared support pieces these programs use by short names.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dshow/ComPtr.h"
#include "support/Com.h"
#include "support/Deliverable.h"
#include "support/ModuleFiles.h"
#include "support/SampleCallback.h"
#include "support/UniqueHandle.h"
#include "support/UserSettings.h"
#include "support/WindowSearch.h"

namespace integration {

extern const CLSID kCaptureFilterClsid;
// The device name of the deliverable under test (support::TestedDeliverable).
const wchar_t* FriendlyName();
// The call log of the simulator behind the deliverable under test, one entry per call
// (ClearSimulatorCallLog below clears it).
std::vector<std::string> DeliverableCallLog();

using support::ComApartment;
using support::PrepareSettings;
using support::RegisterDeliverable;
using support::RemoveSavedConfiguration;
using support::SettingsIniPath;
using support::UniqueHandle;
using support::UnregisterDeliverable;
using support::WindowsTitled;
using support::WindowText;

// Where every program here starts: COM up, the deliverable registered, settings that
// ask for no "Setting" dialog and no saved record. Base may be a parameterised test.
template <class Base = ::testing::Test>
class RegisteredDeliverable : public Base {
protected:
    void SetUp() override {
        ASSERT_TRUE(com.Ok());
        ASSERT_EQ(RegisterDeliverable(), S_OK);
        PrepareSettings(0);
    }
    ComApartment com;
};

// A joined worker thread: the destructor waits, so a test that fails early never
// leaves a thread touching its locals.
class Worker {
public:
    explicit Worker(std::function<void()> body);
    ~Worker() { Join(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    bool Done() const { return m_Done.load(); }
    DWORD ThreadId() const { return m_ThreadId.load(); }
    void Join() {
        if (m_Thread.joinable()) m_Thread.join();
    }

private:
    std::atomic<bool> m_Done{false};
    std::atomic<DWORD> m_ThreadId{0};
    std::thread m_Thread;
};

// Ends the process with a message when it is not disarmed in time: a hang in the
// graph must fail the test run, not stall it until ctest's timeout.
class Watchdog {
public:
    Watchdog(const char* what, DWORD seconds);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_Disarmed = false;
    std::thread m_Thread;
};

// The filter as a host finds it: through the system device enumerator by friendly name.
ComPtr<IBaseFilter> CreateFromDeviceEnumerator();

// One sample as the grabber saw it.
struct SampleRecord {
    HRESULT timeResult = E_FAIL;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    bool syncPoint = false;
    long actualLength = 0;
    // Frame counters read at the probe points (bottom, middle, top rows; several columns).
    std::vector<int> counters;
};

// Sample grabber callback that records samples. Lives on the test's stack and
// outlives the graph; reference counting is therefore a no-op.
class SampleRecorder : public support::SampleCallback {
public:
    // keep: how many samples to record in detail; later ones are only counted.
    explicit SampleRecorder(size_t keep = 0) : m_Keep(keep) {}
    void SetFrameSize(int width, int height) {
        m_Width = width;
        m_Height = height;
    }
    // Whose picture marks the counters are read from, when not the tested deliverable's
    // (a program that streams both deliverables at once).
    void ReadMarksOf(const support::DeliverableUnderTest& deliverable) { m_Vantorel = deliverable.vantorel; }

    STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;

    long Count() const { return m_Count.load(); }
    // Waits until at least n samples arrived or the time is up; true when they did.
    bool WaitFor(long n, DWORD milliseconds);
    std::vector<SampleRecord> Records();
    LONGLONG FirstSampleTick() const { return m_FirstTick.load(); }
    void Reset();

private:
    size_t m_Keep;
    bool m_Vantorel = support::TestedDeliverable().vantorel;
    int m_Width = 0;
    int m_Height = 0;
    std::atomic<long> m_Count{0};
    std::atomic<LONGLONG> m_FirstTick{0};
    std::mutex m_Lock;
    std::condition_variable m_Arrived;
    std::vector<SampleRecord> m_Records;
};

// Sample grabber callback that keeps the bytes of the newest sample and counts them.
class FrameKeeper : public support::SampleCallback {
public:
    STDMETHODIMP SampleCB(double sampleTime, IMediaSample* sample) override;
    long Count();
    // The newest sample once more than `after` samples have arrived; empty on time-out.
    std::vector<BYTE> SampleAfter(long after, DWORD milliseconds);
    // The newest sample once `more` samples have arrived after this call; empty when they
    // do not come within ten seconds.
    std::vector<BYTE> Next(long more = 3) { return SampleAfter(Count() + more - 1, 10000); }

private:
    std::mutex m_Lock;
    std::condition_variable m_Arrived;
    std::vector<BYTE> m_Last;
    long m_Count = 0;
};

// Frame counters of a delivered bottom-up RGB24 frame at rows bottom, middle and top
// and at the first, a middle and the last marked column (-1 where none decodes).
std::vector<int> ProbeCounters(const BYTE* pixels, int width, int height);
// The same, reading the marks of the named simulator's picture.
std::vector<int> ProbeCounters(const BYTE* pixels, int width, int height, bool vantorel);

struct FrameSize {
    int width = 0;
    int height = 0;
};
FrameSize ConnectedFrameSize(ISampleGrabber* grabber);

// The filter graph with the capture filter and, per connected pin, a sample grabber
// (RGB24) and a null renderer, built with ICaptureGraphBuilder2::RenderStream.
class CaptureGraph {
public:
    HRESULT Create();                           // graph, builder, our filter from the enumerator
    HRESULT CreateEmpty();                      // graph and builder only; AddFilter adds the source
    HRESULT AddFilter(const ComPtr<IBaseFilter>& filter);  // instead of the enumerator's
    // Connects the pin of the category through a grabber calling the recorder.
    HRESULT RenderPin(const GUID& category, SampleRecorder* recorder);
    HRESULT DropClock();                        // no reference clock: renderers never judge lateness
    IPin* FindPin(const GUID& category);

    ComPtr<IGraphBuilder> graph;
    ComPtr<ICaptureGraphBuilder2> builder;
    ComPtr<IMediaControl> control;
    ComPtr<IBaseFilter> source;
    ComPtr<ISampleGrabber> captureGrabber;
    ComPtr<ISampleGrabber> previewGrabber;

private:
    ComPtr<IPin> m_FoundPin;
};

// Frame counters of recorded samples that show one whole camera frame (every probe point
// agrees), in arrival order; samples before the camera's first frame carry none.
std::vector<int> WholeFrameCounters(const std::vector<SampleRecord>& records);
// Empty when the samples carry whole frames that never go back and advance at least
// once (the picture moves); otherwise what is wrong.
std::string MovingFramesProblem(const std::vector<SampleRecord>& records);

// Frees what IAMStreamConfig::GetFormat and GetStreamCaps hand out.
void DeleteMediaType(AM_MEDIA_TYPE* type);
// Width and height of a video type's header; 0 x 0 for another kind of type.
FrameSize VideoSize(const AM_MEDIA_TYPE& type);
// What a host that wants the camera's full rate does: SetFormat with the caps entry of
// the size the pin streams now at that entry's shortest frame interval.
HRESULT AskForShortestInterval(IPin* pin);
// The AvgTimePerFrame of a video type, -1 for another kind of type.
REFERENCE_TIME FrameInterval(const AM_MEDIA_TYPE& type);

// Vantorel.dll's "Camera setting" dialog once its thread has shown it (null after five
// seconds without one).
HWND ShownPinDialog();
// Sharpening switched on at a slider position (strength 0.1 x position) or off, as a
// user does it: the slider dragged to its place, then a click on "Strength". True when
// the check box ends as asked.
bool SetSharpening(HWND dialog, bool on, int position);

// Threads of this process as the toolhelp snapshot reports them.
int ProcessThreadCount();
// The thread count once it has come down to notAbove, or after five seconds: ended
// threads may linger in the snapshot for a moment.
int SettledThreadCount(int notAbove);
// Private bytes of this process.
size_t ProcessPrivateBytes();
// The private memory the process has committed, summed over its address space: what
// Windows counts as private bytes. Wine's own private-bytes figure is the resident
// anonymous memory of the whole Unix process, which in a 64-bit prefix also holds what the
// C library keeps of Wine's native side in per-thread arenas (about 12 MB over the first
// hundred cycles, none of it the filter's); everything the filter, its threads and the
// camera library allocate is committed here.
size_t CommittedPrivateBytes();
// Empties the call log of the tested deliverable's simulator, which otherwise grows with
// every library call and would be taken for the filter's memory in a long run.
void ClearSimulatorCallLog();
// Open handles of this process from the system's handle table, -1 when it cannot be read
// (GetProcessHandleCount reports 0 under Wine).
int ProcessHandleCount();

}  // namespace integration

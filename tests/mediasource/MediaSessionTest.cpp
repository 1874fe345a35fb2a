// The deliverable's media source once through Wine's media session, into a sample
// grabber sink: the topology the session resolves from the source's own descriptor, and
// moving frames at the grabber.
#include <gtest/gtest.h>

#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "GraphSupport.h"
#include "MfSupport.h"

namespace {

using namespace mftest;

// Looked up once for the whole program; it tells WholeFrameCounter which kind of deliverable drew
// the frames.
const bool kVantorel = support::TestedDeliverable().vantorel;

// Keeps the frame counters the grabber hands over. Lives on the test's stack and
// outlives the session; reference counting is therefore a no-op.
class Grabber : public IMFSampleGrabberSinkCallback {
public:
    explicit Grabber(const Layout& layout) : m_Layout(layout) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // The three interfaces form a single inheritance chain, so one pointer serves them all. No
        // AddRef is needed on the way out because the counts are constants.
        if (riid == IID_IUnknown || riid == __uuidof(IMFClockStateSink) || riid == __uuidof(IMFSampleGrabberSinkCallback)) {
            *ppv = static_cast<IMFSampleGrabberSinkCallback*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Neither count reaches zero, so a caller never sees a last release of this stack object.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP OnClockStart(MFTIME, LONGLONG) override { return S_OK; }
    STDMETHODIMP OnClockStop(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockPause(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockRestart(MFTIME) override { return S_OK; }
    STDMETHODIMP OnClockSetRate(MFTIME, float) override { return S_OK; }
    STDMETHODIMP OnSetPresentationClock(IMFPresentationClock*) override { return S_OK; }
    STDMETHODIMP OnShutdown() override { return S_OK; }
    // Called from Media Foundation's side while the test thread waits, hence the lock. The counter
    // is decoded within the call, so the sample's bytes needn't be kept. One size and one counter
    // are added per sample, which keeps both vectors in step; an unreadable frame is stored as -1,
    // not dropped.
    STDMETHODIMP OnProcessSample(REFGUID, DWORD, LONGLONG, LONGLONG, const BYTE* bytes, DWORD size) override {
        std::lock_guard<std::mutex> hold(m_Lock);
        sizes.push_back(size);
        counters.push_back(WholeFrameCounter(std::vector<BYTE>(bytes, bytes + size), m_Layout, kVantorel));
        m_Arrived.notify_all();
        return S_OK;
    }
    // True at once if n samples are already there, since the predicate is tested before sleeping;
    // false if there are still fewer after ms.
    bool WaitFor(size_t n, DWORD ms) {
        std::unique_lock<std::mutex> hold(m_Lock);
        return m_Arrived.wait_for(hold, std::chrono::milliseconds(ms), [&] { return counters.size() >= n; });
    }
    // Returns a copy taken under the lock, so the caller can walk it while samples still arrive.
    std::vector<int> Counters() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return counters;
    }
    std::vector<DWORD> Sizes() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return sizes;
    }

private:
    const Layout m_Layout;
    std::mutex m_Lock;
    std::condition_variable m_Arrived;
    std::vector<int> counters;
    std::vector<DWORD> sizes;
};

// Turns the awaited event into one result: its own status, or E_FAIL when it doesn't come in time.
// Events ahead of it are taken off the queue and lost, so wait for them in the order the session
// sends them.
HRESULT WaitSessionEvent(IMFMediaSession* session, MediaEventType wanted, DWORD ms) {
    ComPtr<IMFMediaEvent> event = WaitEvent(session, wanted, ms);
    if (!event) return E_FAIL;
    HRESULT status = E_FAIL;
    event->GetStatus(&status);
    return status;
}

class MediaSessionTest : public integration::RegisteredDeliverable<> {
protected:
    // A member, not a local, so that MFShutdown runs only after the test body has released its COM
    // pointers.
    Platform platform;
};

TEST_F(MediaSessionTest, SampleGrabberSinkGetsMovingFrames) {
    ASSERT_TRUE(platform.Ok());
    ComPtr<IMFMediaSource> source;
    ASSERT_EQ(S_OK, CreateSource(&source));
    ComPtr<IMFPresentationDescriptor> pd;
    ASSERT_EQ(S_OK, source->CreatePresentationDescriptor(pd.ReleaseAndGetAddressOf()));
    BOOL selected = FALSE;
    ComPtr<IMFStreamDescriptor> sd;
    ASSERT_EQ(S_OK, pd->GetStreamDescriptorByIndex(0, &selected, sd.ReleaseAndGetAddressOf()));
    ComPtr<IMFMediaTypeHandler> handler;
    ASSERT_EQ(S_OK, sd->GetMediaTypeHandler(handler.ReleaseAndGetAddressOf()));
    // RGB24 at the camera's size, so that the session needs no converter.
    ComPtr<IMFMediaType> type;
    // The break leaves the matching type in `type`, which then configures both the stream and the
    // grabber.
    for (DWORD i = 0; handler->GetMediaTypeByIndex(i, type.ReleaseAndGetAddressOf()) == S_OK; ++i) {
        const Layout l = LayoutOf(type.Get());
        if (l.subtype == MFVideoFormat_RGB24 && l.width == 640 && l.height == 480) break;
    }
    ASSERT_EQ(S_OK, handler->SetCurrentMediaType(type.Get()));
    // Declared before the sink, topology and session, so it is destroyed after them even when an
    // ASSERT leaves early; their references do not keep it alive.
    Grabber grabber(ExpectedLayout(MFVideoFormat_RGB24, 640, 480));

    ComPtr<IMFActivate> sink;
    ASSERT_EQ(S_OK, MFCreateSampleGrabberSinkActivate(type.Get(), &grabber, sink.ReleaseAndGetAddressOf()));
    // Samples are handed over as they arrive instead of being held until their presentation time.
    ASSERT_EQ(S_OK, sink->SetUINT32(MF_SAMPLEGRABBERSINK_IGNORE_CLOCK, TRUE));
    ComPtr<IMFTopology> topology;
    ASSERT_EQ(S_OK, MFCreateTopology(topology.ReleaseAndGetAddressOf()));
    ComPtr<IMFTopologyNode> sourceNode, outputNode;
    ASSERT_EQ(S_OK, MFCreateTopologyNode(MF_TOPOLOGY_SOURCESTREAM_NODE, sourceNode.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, sourceNode->SetUnknown(MF_TOPONODE_SOURCE, source.Get()));
    // The same descriptor objects whose handler was set above, so the session sees the chosen
    // RGB24 type; a fresh descriptor would not carry that choice.
    ASSERT_EQ(S_OK, sourceNode->SetUnknown(MF_TOPONODE_PRESENTATION_DESCRIPTOR, pd.Get()));
    ASSERT_EQ(S_OK, sourceNode->SetUnknown(MF_TOPONODE_STREAM_DESCRIPTOR, sd.Get()));
    ASSERT_EQ(S_OK, MFCreateTopologyNode(MF_TOPOLOGY_OUTPUT_NODE, outputNode.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, outputNode->SetObject(sink.Get()));
    ASSERT_EQ(S_OK, topology->AddNode(sourceNode.Get()));
    ASSERT_EQ(S_OK, topology->AddNode(outputNode.Get()));
    ASSERT_EQ(S_OK, sourceNode->ConnectOutput(0, outputNode.Get(), 0));

    integration::Watchdog watchdog("media session", 120);
    ComPtr<IMFMediaSession> session;
    ASSERT_EQ(S_OK, MFCreateMediaSession(nullptr, session.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, session->SetTopology(0, topology.Get()));
    PROPVARIANT start;
    // VT_EMPTY: start from the current position, which for a new source is the beginning.
    PropVariantInit(&start);
    ASSERT_EQ(S_OK, session->Start(&GUID_NULL, &start));
    EXPECT_EQ(S_OK, WaitSessionEvent(session.Get(), MESessionStarted, 20000));
    EXPECT_TRUE(grabber.WaitFor(10, 20000)) << grabber.Counters().size() << " samples";
    EXPECT_EQ(S_OK, session->Stop());
    EXPECT_EQ(S_OK, WaitSessionEvent(session.Get(), MESessionStopped, 20000));
    // Close is asynchronous, so its event is awaited before Shutdown, after which the session
    // delivers no more events.
    EXPECT_EQ(S_OK, session->Close());
    EXPECT_EQ(S_OK, WaitSessionEvent(session.Get(), MESessionClosed, 20000));
    EXPECT_EQ(S_OK, session->Shutdown());
    // The session does not shut down a source the application created, so the test does it.
    EXPECT_EQ(S_OK, source->Shutdown());
    sink->ShutdownObject();

    const std::vector<int> counters = grabber.Counters();
    // An ASSERT, because counters[0] is read below. More than 10 is normal: samples keep coming
    // until the stop.
    ASSERT_GE(counters.size(), 10u);
    // 640 * 3 = 1920 is already a multiple of 4, so RGB24 rows carry no padding and a frame is
    // 921600 bytes.
    for (DWORD size : grabber.Sizes()) EXPECT_EQ(640u * 480u * 3u, size);
    EXPECT_GT(counters[0], 0);
    for (size_t n = 1; n < counters.size(); ++n) {
        // Strictly rising: 5, 7, 8 passes because skipped frames are allowed, while 5, 5 fails as
        // a repeated picture. A -1 from an unreadable frame fails too.
        EXPECT_GT(counters[n], counters[n - 1]) << "sample " << n;
    }
}

}  // namespace

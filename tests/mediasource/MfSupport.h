#pragma once
// What the Media Foundation programs share: the platform started, the deliverable's
// media source created as a host creates it, its events waited for, and the frame
// counters of a sample read back in any of the offered formats.
#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <string>
#include <vector>

#include "dshow/ComPtr.h"

namespace mftest {

// MFStartup for the object's lifetime.
class Platform {
public:
    Platform() : m_Result(MFStartup(MF_VERSION, MFSTARTUP_FULL)) {}
    ~Platform() {
        if (SUCCEEDED(m_Result)) MFShutdown();
    }
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    bool Ok() const { return SUCCEEDED(m_Result); }

private:
    HRESULT m_Result;
};

// The tested deliverable's media source through COM (its class registered).
HRESULT CreateSource(ComPtr<IMFMediaSource>* source);

// The next event of `generator` of type `wanted` within `ms`, the others before it
// skipped; empty on time-out. `seen` collects the types of every event taken.
ComPtr<IMFMediaEvent> WaitEvent(IMFMediaEventGenerator* generator, MediaEventType wanted, DWORD ms,
                                std::vector<MediaEventType>* seen = nullptr);
// Every event queued now, without waiting.
std::vector<MediaEventType> PendingEvents(IMFMediaEventGenerator* generator);

// The stream the source sent with MENewStream / MEUpdatedStream after a Start.
ComPtr<IMFMediaStream> StreamOf(IMFMediaEvent* event);

// The media type handler of the source's one stream, as a fresh presentation descriptor
// gives it; empty when any step fails.
ComPtr<IMFMediaTypeHandler> StreamTypeHandler(IMFMediaSource* source);

// Start with the source's own descriptor (stream 0 selected) from `position`
// (VT_EMPTY when negative).
HRESULT StartSource(IMFMediaSource* source, LONGLONG position = -1);

// What a sample's type says and the test expects of its bytes.
struct Layout {
    GUID subtype = GUID_NULL;
    UINT32 width = 0;
    UINT32 height = 0;
    LONG stride = 0;      // bytes of a top-down row of the first plane
    DWORD bytes = 0;      // a whole frame
};
// The layout of a frame of `subtype` at that size, as the test computes it (top-down rows:
// NV12 at an even Y stride, YUY2 pairs, RGB32, RGB24 rows to a multiple of 4).
Layout ExpectedLayout(const GUID& subtype, UINT32 width, UINT32 height);
// The size, subtype and stated stride of a media type.
Layout LayoutOf(IMFMediaType* type);

// The simulator's frame counters in a sample's bytes (of `layout`), at the probe points of
// the DirectShow tests: -1 where none decodes. YUV frames are read by their luma.
std::vector<int> FrameCounters(const std::vector<BYTE>& bytes, const Layout& layout, bool vantorel);
// One counter when every probe point agrees, else -1.
int WholeFrameCounter(const std::vector<BYTE>& bytes, const Layout& layout, bool vantorel);

// A sample's bytes (its buffers made contiguous).
std::vector<BYTE> SampleBytes(IMFSample* sample);

}  // namespace mftest

/*
 * Carries a test from a created source to a number read out of its picture. The source is started
 * with a fresh descriptor, its events are polled until the wanted one arrives, and the stream is
 * taken from such an event. Sample bytes are then read through a Layout, reduced to one
 * black-and-white picture whatever the format, and passed to the same probe decoder for all
 * formats. The functions share no state; events are the exception to repeatability, since reading
 * them removes them from the generator's queue.
 */
#include "MfSupport.h"

#include <algorithm>

#include "GraphSupport.h"
#include "support/Deliverable.h"

namespace mftest {

HRESULT CreateSource(ComPtr<IMFMediaSource>* source) {
    return CoCreateInstance(support::TestedDeliverable().mediaSource, nullptr, CLSCTX_INPROC_SERVER,
                            __uuidof(IMFMediaSource), source->ReleaseAndGetVoidAddress());
}

// Polls because a blocking GetEvent has no time-out. The deadline is looked at only when the queue
// is empty, so ms = 0 still goes through everything already queued. Any error other than an empty
// queue, such as a source that was shut down, ends the wait at once.
ComPtr<IMFMediaEvent> WaitEvent(IMFMediaEventGenerator* generator, MediaEventType wanted, DWORD ms,
                                std::vector<MediaEventType>* seen) {
    const ULONGLONG deadline = GetTickCount64() + ms;
    for (;;) {
        ComPtr<IMFMediaEvent> event;
        const HRESULT hr = generator->GetEvent(MF_EVENT_FLAG_NO_WAIT, event.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr) && event) {
            MediaEventType type = MEUnknown;
            event->GetType(&type);
            // Recorded before the comparison, so the wanted event is the last entry on success.
            if (seen) seen->push_back(type);
            if (type == wanted) return event;
            continue;
        }
        if (hr != MF_E_NO_EVENTS_AVAILABLE || GetTickCount64() >= deadline) return nullptr;
        Sleep(2);
    }
}

// Takes the events off the queue: a later WaitEvent will not find them.
std::vector<MediaEventType> PendingEvents(IMFMediaEventGenerator* generator) {
    std::vector<MediaEventType> types;
    ComPtr<IMFMediaEvent> event;
    while (SUCCEEDED(generator->GetEvent(MF_EVENT_FLAG_NO_WAIT, event.ReleaseAndGetAddressOf())) && event) {
        MediaEventType type = MEUnknown;
        event->GetType(&type);
        types.push_back(type);
    }
    return types;
}

ComPtr<IMFMediaStream> StreamOf(IMFMediaEvent* event) {
    ComPtr<IMFMediaStream> stream;
    PROPVARIANT value;
    PropVariantInit(&value);
    // An event that is null or carries no object gives an empty pointer. The query takes its own
    // reference, so the stream survives the PropVariantClear below.
    if (event && SUCCEEDED(event->GetValue(&value)) && value.vt == VT_UNKNOWN && value.punkVal)
        value.punkVal->QueryInterface(__uuidof(IMFMediaStream), stream.ReleaseAndGetVoidAddress());
    PropVariantClear(&value);
    return stream;
}

ComPtr<IMFMediaTypeHandler> StreamTypeHandler(IMFMediaSource* source) {
    ComPtr<IMFPresentationDescriptor> descriptor;
    ComPtr<IMFStreamDescriptor> stream;
    ComPtr<IMFMediaTypeHandler> handler;
    BOOL selected = FALSE;
    if (FAILED(source->CreatePresentationDescriptor(descriptor.ReleaseAndGetAddressOf())) ||
        FAILED(descriptor->GetStreamDescriptorByIndex(0, &selected, stream.ReleaseAndGetAddressOf())) ||
        FAILED(stream->GetMediaTypeHandler(handler.ReleaseAndGetAddressOf())))
        return nullptr;
    return handler;
}

HRESULT StartSource(IMFMediaSource* source, LONGLONG position) {
    ComPtr<IMFPresentationDescriptor> descriptor;
    HRESULT hr = source->CreatePresentationDescriptor(descriptor.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    PROPVARIANT start;
    PropVariantInit(&start);
    // Zero is an explicit seek to the start, unlike a negative position. With the null time format
    // below, units are 100 ns, so 10000000 is one second.
    if (position >= 0) {
        start.vt = VT_I8;
        start.hVal.QuadPart = position;
    }
    return source->Start(descriptor.Get(), nullptr, &start);
}

// Other subtypes keep stride and bytes at 0.
Layout ExpectedLayout(const GUID& subtype, UINT32 width, UINT32 height) {
    Layout layout;
    layout.subtype = subtype;
    layout.width = width;
    layout.height = height;
    if (subtype == MFVideoFormat_NV12) {
        // Odd sizes round up to whole chroma pairs: 641 x 481 gives a stride of 642 and 481 + 241
        // = 722 rows, 463524 bytes.
        layout.stride = LONG((width + 1) / 2 * 2);
        layout.bytes = DWORD(layout.stride) * (height + (height + 1) / 2);
    } else if (subtype == MFVideoFormat_YUY2) {
        // Two pixels share 4 bytes, so a width of 5 takes 3 pairs, 12 bytes.
        layout.stride = LONG((width + 1) / 2 * 4);
        layout.bytes = DWORD(layout.stride) * height;
    } else if (subtype == MFVideoFormat_RGB32) {
        layout.stride = LONG(width * 4);
        layout.bytes = DWORD(layout.stride) * height;
    } else if (subtype == MFVideoFormat_RGB24) {
        // A width of 641 needs 1923 bytes and is padded to 1924.
        layout.stride = LONG((width * 3 + 3) / 4 * 4);
        layout.bytes = DWORD(layout.stride) * height;
    }
    return layout;
}

Layout LayoutOf(IMFMediaType* type) {
    Layout layout;
    type->GetGUID(MF_MT_SUBTYPE, &layout.subtype);
    MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &layout.width, &layout.height);
    UINT32 stride = 0;
    // The attribute is stored unsigned but holds a signed number; the cast brings back a negative
    // stride for bottom-up rows. A missing attribute leaves 0.
    if (SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride))) layout.stride = LONG(stride);
    UINT32 size = 0;
    if (SUCCEEDED(type->GetUINT32(MF_MT_SAMPLE_SIZE, &size))) layout.bytes = size;
    return layout;
}

// Expects a positive stride, as ExpectedLayout gives. A buffer shorter than layout.bytes yields an
// empty list, not a list of -1.
std::vector<int> FrameCounters(const std::vector<BYTE>& bytes, const Layout& layout, bool vantorel) {
    const int width = int(layout.width), height = int(layout.height);
    if (bytes.size() < layout.bytes || width <= 0 || height <= 0) return {};
    // A bottom-up RGB24 picture of the marks (black or white), as the DirectShow tests read.
    std::vector<BYTE> picture(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bytes.data() + size_t(y) * layout.stride;
        // Flips the picture: source row 0 lands in the last row.
        BYTE* out = picture.data() + size_t(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x) {
            int level;
            // One byte per pixel is enough for black or white marks: the luma in NV12 and YUY2,
            // the green byte in RGB.
            if (layout.subtype == MFVideoFormat_NV12) level = row[x];
            else if (layout.subtype == MFVideoFormat_YUY2) level = row[x * 2];
            else if (layout.subtype == MFVideoFormat_RGB32) level = row[x * 4 + 1];
            else level = row[x * 3 + 1];
            // Video-range luma, 16 for black and 235 for white, falls on either side of 128 just
            // as 0 and 255 do.
            const BYTE bit = level >= 128 ? 255 : 0;
            out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = bit;
        }
    }
    return integration::ProbeCounters(picture.data(), width, height, vantorel);
}

// Guards against a frame mixed from two pictures: 7, 7, 7 gives 7, but 7, 8, 7 gives -1.
int WholeFrameCounter(const std::vector<BYTE>& bytes, const Layout& layout, bool vantorel) {
    const std::vector<int> counters = FrameCounters(bytes, layout, vantorel);
    if (counters.empty() || counters[0] < 0) return -1;
    return std::all_of(counters.begin(), counters.end(), [&](int c) { return c == counters[0]; }) ? counters[0] : -1;
}

std::vector<BYTE> SampleBytes(IMFSample* sample) {
    std::vector<BYTE> bytes;
    ComPtr<IMFMediaBuffer> buffer;
    if (!sample || FAILED(sample->ConvertToContiguousBuffer(buffer.ReleaseAndGetAddressOf()))) return bytes;
    BYTE* data = nullptr;
    DWORD length = 0;
    if (SUCCEEDED(buffer->Lock(&data, nullptr, &length))) {
        // Copied while locked, as the pointer is not valid after Unlock. The length is the data in
        // use, not the buffer's capacity.
        bytes.assign(data, data + length);
        buffer->Unlock();
    }
    return bytes;
}

}  // namespace mftest

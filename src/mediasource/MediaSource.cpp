/*
 * Presents the camera engine to Media Foundation as a live source with one video stream, whose
 * identifier is 0. Init builds the stream core, the descriptors, the attribute stores and the
 * MediaStream; host calls then check for shutdown under m_Lock and go to the core, whose Status
 * becomes an HRESULT in ResultOf. News travels the other way through Events, which turns what the
 * core tells into events on the source's queue and the stream's queue. Shutdown is final: the core
 * ends first, then the stream, then the source's queue.
 */
#include "mediasource/MediaSource.h"

#include <mferror.h>
#include <propvarutil.h>

#include <cstring>

#include "dshow/ComBoundary.h"
#include "filter/engine/CameraEngine.h"
#include "kscontrols/KsProperty.h"
#include "mediasource/Factory.h"
#include "platform/ModuleValues.h"

namespace mediasource {
namespace {

// {8AC3587A-4AE7-42D8-99E0-0A6013EEF90F}: the device is a video capture source.
constexpr GUID kSourceTypeVidcap = {0x8AC3587A, 0x4AE7, 0x42D8, {0x99, 0xE0, 0x0A, 0x60, 0x13, 0xEE, 0xF9, 0x0F}};

// The position travels as a VT_I8 value, which owns no memory, so the PROPVARIANT needs no
// clearing afterwards.
HRESULT QueueWithTime(IMFMediaEventQueue* queue, MediaEventType type, int64_t position) {
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_I8;
    value.hVal.QuadPart = position;
    return queue->QueueEventParamVar(type, GUID_NULL, S_OK, &value);
}

}  // namespace

// ---- what the core tells ----------------------------------------------------------------

void MediaSource::Events::Started(int64_t position, bool, bool seek) {
    // The stream is announced before the source reports its start, so that the host has the stream
    // in hand and can listen to it when the started events come.
    if (streamSelected) {
        // A stream that ran before this start is updated, not new.
        sourceQueue->QueueEventParamUnk(streamWasActive ? MEUpdatedStream : MENewStream, GUID_NULL, S_OK, stream);
        streamWasActive = true;
    }
    // Records the selection this start was announced with. Paused, Stopped and CameraLost go by
    // this copy, so a selection changed by a later Start does not affect them until that start is
    // announced too.
    streamActive = streamSelected.load();
    QueueWithTime(sourceQueue.Get(), seek ? MESourceSeeked : MESourceStarted, position);
    if (streamActive) QueueWithTime(streamQueue.Get(), seek ? MEStreamSeeked : MEStreamStarted, position);
}

// The source's event goes out whether or not a stream is active; the stream's queue hears of it
// only if the last announced start had the stream selected.
void MediaSource::Events::Paused() {
    sourceQueue->QueueEventParamVar(MESourcePaused, GUID_NULL, S_OK, nullptr);
    if (streamActive) streamQueue->QueueEventParamVar(MEStreamPaused, GUID_NULL, S_OK, nullptr);
}

void MediaSource::Events::Stopped() {
    if (streamActive) streamQueue->QueueEventParamVar(MEStreamStopped, GUID_NULL, S_OK, nullptr);
    sourceQueue->QueueEventParamVar(MESourceStopped, GUID_NULL, S_OK, nullptr);
}

// Wraps one frame in a new sample and queues it on the stream. The pixels are copied, so the
// sample does not depend on delivered.data after this returns. Each step runs only if those before
// it succeeded, and the first failure is the code sent with MEError.
void MediaSource::Events::Delivered(const DeliveredSample& delivered) {
    ComPtr<IMFMediaBuffer> buffer;
    ComPtr<IMFSample> sample;
    HRESULT hr = MFCreateMemoryBuffer(static_cast<DWORD>(delivered.bytes), buffer.ReleaseAndGetAddressOf());
    BYTE* bytes = nullptr;
    if (SUCCEEDED(hr)) hr = buffer->Lock(&bytes, nullptr, nullptr);
    if (SUCCEEDED(hr)) {
        std::memcpy(bytes, delivered.data, delivered.bytes);
        buffer->Unlock();
        // A new memory buffer has a current length of 0 whatever its capacity, so without this the
        // host would see an empty buffer.
        hr = buffer->SetCurrentLength(static_cast<DWORD>(delivered.bytes));
    }
    if (SUCCEEDED(hr)) hr = MFCreateSample(sample.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr)) hr = sample->AddBuffer(buffer.Get());
    if (SUCCEEDED(hr)) hr = sample->SetSampleTime(delivered.time);
    if (SUCCEEDED(hr)) hr = sample->SetSampleDuration(delivered.duration);
    // Each frame is marked as a point where decoding can begin, needing no earlier frame.
    if (SUCCEEDED(hr)) hr = sample->SetUINT32(MFSampleExtension_CleanPoint, TRUE);
    if (SUCCEEDED(hr) && delivered.discontinuity) hr = sample->SetUINT32(MFSampleExtension_Discontinuity, TRUE);
    // The token is the object the host passed with its sample request; returning it on the sample
    // lets the host match the two. A request without one yields a sample without the attribute.
    if (SUCCEEDED(hr) && delivered.token && *delivered.token)
        hr = sample->SetUnknown(MFSampleExtension_Token, static_cast<IUnknown*>(delivered.token->get()));
    if (SUCCEEDED(hr)) {
        streamQueue->QueueEventParamUnk(MEMediaSample, GUID_NULL, S_OK, sample.Get());
    } else {
        // The request cannot be answered: the host learns it rather than waiting for ever.
        streamQueue->QueueEventParamVar(MEError, GUID_NULL, hr, nullptr);
    }
}

// The source's queue is told even when the stream is not active, so a host that deselected the
// stream still learns that the camera is gone.
void MediaSource::Events::CameraLost() {
    if (streamActive) streamQueue->QueueEventParamVar(MEError, GUID_NULL, MF_E_VIDEO_RECORDING_DEVICE_INVALIDATED, nullptr);
    sourceQueue->QueueEventParamVar(MEError, GUID_NULL, MF_E_VIDEO_RECORDING_DEVICE_INVALIDATED, nullptr);
}

// ---- the source -------------------------------------------------------------------------

CUnknown* CreateMediaSource(LPUNKNOWN outer, HRESULT* phr) { return MediaSource::CreateInstance(outer, phr); }

// Construction and Init are separate steps because Init can fail with an HRESULT, which a
// constructor cannot return. On any failure the result is null and the reason goes to *phr, if
// given.
CUnknown* MediaSource::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
    MediaSource* source = nullptr;
    // Aggregation is refused before anything is allocated.
    HRESULT hr = outer ? CLASS_E_NOAGGREGATION : S_OK;
    if (SUCCEEDED(hr)) {
        hr = ComBoundary([&]() -> HRESULT {
            source = new MediaSource(outer);
            return S_OK;
        });
    }
    if (SUCCEEDED(hr)) {
        // The stream takes a reference during Init: one is held across it, so that a
        // failure deletes the source through its own count. What stays is the stream's.
        source->NonDelegatingAddRef();
        hr = ComBoundary([&] { return source->Init(); });
        // Runs while the temporary reference is still held, so the source cannot be deleted in the
        // middle of its own Shutdown.
        if (FAILED(hr)) source->Shutdown();
        // Gives the temporary reference back. After a failure the pointer is cleared whatever the
        // remaining count, so the caller never gets a half-built source.
        if (source->NonDelegatingRelease() == 0 || FAILED(hr)) source = nullptr;
    }
    if (phr) *phr = hr;
    return source;
}

MediaSource::MediaSource(LPUNKNOWN outer) : CUnknown(NAME("Media source"), outer) {}

MediaSource::~MediaSource() {
    // A host that released the source without shutting it down: the worker ends before
    // the events it tells are freed.
    if (m_Core) m_Core->Shutdown();
    // The null checks matter because Init may have stopped before these members were set.
    if (m_Stream) m_Stream->Shutdown();
    if (m_Queue) m_Queue->Shutdown();
}

// The order follows what each part needs: the stream descriptor is made from the core, the
// presentation descriptor from the stream descriptor, and the stream from both the core and the
// stream descriptor. A failure returns at once and leaves later members null; CreateInstance then
// cleans up.
HRESULT MediaSource::Init() {
    HRESULT hr = MFCreateEventQueue(m_Queue.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    m_Core = std::make_shared<StreamCore>(MakeCameraEngine(), CurrentCameraDevice(), m_Events);
    m_Controls = MakeCameraControls();

    StreamDescriptor* descriptor = nullptr;
    hr = StreamDescriptor::Create(m_Core, &descriptor);
    if (FAILED(hr)) return hr;
    // Attach takes over the reference that Create handed out without adding another. The raw
    // pointer stays usable below because the member keeps the object alive.
    m_StreamDescriptor.Attach(descriptor);
    hr = MFCreateAttributes(m_StreamAttributes.ReleaseAndGetAddressOf(), 4);
    if (FAILED(hr)) return hr;
    // What a Frame Server client reads of a camera stream, on the descriptor and on the
    // stream's own attributes.
    for (IMFAttributes* attributes : {static_cast<IMFAttributes*>(descriptor), m_StreamAttributes.Get()}) {
        // Both stores get the same four values, and the first failure makes the remaining calls
        // no-ops until the check after the loop.
        if (SUCCEEDED(hr)) hr = attributes->SetGUID(kDeviceStreamCategory, kPinNameVideoCapture);
        if (SUCCEEDED(hr)) hr = attributes->SetUINT32(kDeviceStreamId, 0);
        if (SUCCEEDED(hr)) hr = attributes->SetUINT32(kDeviceStreamFrameServerShared, 1);
        if (SUCCEEDED(hr)) hr = attributes->SetUINT32(kDeviceStreamFrameSourceTypes, kFrameSourceTypeColor);
    }
    if (FAILED(hr)) return hr;

    IMFStreamDescriptor* descriptors[] = {descriptor};
    hr = MFCreatePresentationDescriptor(1, descriptors, m_Descriptor.ReleaseAndGetAddressOf());
    // Selected by default, so a host that starts with an unchanged copy of this descriptor gets
    // the stream.
    if (SUCCEEDED(hr)) hr = m_Descriptor->SelectStream(0);
    if (FAILED(hr)) return hr;

    hr = MFCreateAttributes(m_SourceAttributes.ReleaseAndGetAddressOf(), 4);
    if (SUCCEEDED(hr)) hr = m_SourceAttributes->SetString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, platform::FriendlyName());
    if (SUCCEEDED(hr)) hr = m_SourceAttributes->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, kSourceTypeVidcap);
    if (SUCCEEDED(hr)) hr = m_SourceAttributes->SetUINT32(kDeviceStreamFrameServerShared, 1);
    if (FAILED(hr)) return hr;

    MediaStream* stream = nullptr;
    hr = MediaStream::Create(this, m_Core, descriptor, &stream);
    if (FAILED(hr)) return hr;
    m_Stream.Attach(stream);
    // Filled in last, since the stream's queue exists only now. The Events methods use these
    // members without checking them, so they must be set before the first Start.
    m_Events.sourceQueue = m_Queue;
    m_Events.streamQueue = stream->Queue();
    m_Events.stream = static_cast<IMFMediaStream*>(stream);
    return S_OK;
}

// IMFMediaSourceEx derives from the other two interfaces named with it, so one pointer answers all
// three. Anything not listed goes to the base class.
STDMETHODIMP MediaSource::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == __uuidof(IMFMediaSourceEx) || riid == __uuidof(IMFMediaSource) ||
        riid == __uuidof(IMFMediaEventGenerator))
        return GetInterface(static_cast<IMFMediaSourceEx*>(this), ppv);
    if (riid == __uuidof(IMFGetService)) return GetInterface(static_cast<IMFGetService*>(this), ppv);
    if (riid == __uuidof(IKsControl)) return GetInterface(static_cast<IKsControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// The methods here call this with m_Lock held, which keeps the answer true for as long as they
// hold it.
HRESULT MediaSource::Alive() const { return m_Shutdown ? MF_E_SHUTDOWN : S_OK; }

// The switch names each status without a default; a value outside those listed falls through to
// E_UNEXPECTED.
HRESULT MediaSource::ResultOf(StreamCore::Status status) {
    switch (status) {
    case StreamCore::Status::Ok: return S_OK;
    case StreamCore::Status::Shutdown: return MF_E_SHUTDOWN;
    case StreamCore::Status::InvalidTransition: return MF_E_INVALID_STATE_TRANSITION;
    case StreamCore::Status::WrongState: return MF_E_MEDIA_SOURCE_WRONGSTATE;
    case StreamCore::Status::NotOffered: return MF_E_INVALIDMEDIATYPE;
    case StreamCore::Status::Busy: return MF_E_INVALIDREQUEST;
    case StreamCore::Status::CameraFailed: return MF_E_VIDEO_RECORDING_DEVICE_INVALIDATED;
    case StreamCore::Status::Dropped: return S_OK;  // the token is released unanswered
    }
    return E_UNEXPECTED;
}

// The event methods go to the queue without taking m_Lock. GetEvent may wait until an event
// arrives, and holding the lock meanwhile would block Start, Stop and Shutdown. The queue itself
// answers MF_E_SHUTDOWN once it has been shut down.
STDMETHODIMP MediaSource::GetEvent(DWORD flags, IMFMediaEvent** event) { return m_Queue->GetEvent(flags, event); }

STDMETHODIMP MediaSource::BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) {
    return m_Queue->BeginGetEvent(callback, state);
}

STDMETHODIMP MediaSource::EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) {
    return m_Queue->EndGetEvent(result, event);
}

STDMETHODIMP MediaSource::QueueEvent(MediaEventType type, REFGUID extended, HRESULT status, const PROPVARIANT* value) {
    return m_Queue->QueueEventParamVar(type, extended, status, value);
}

STDMETHODIMP MediaSource::GetCharacteristics(DWORD* characteristics) {
    if (!characteristics) return E_POINTER;
    platform::AutoLock hold(m_Lock);
    if (FAILED(Alive())) return MF_E_SHUTDOWN;
    *characteristics = MFMEDIASOURCE_IS_LIVE | MFMEDIASOURCE_CAN_PAUSE;
    return S_OK;
}

// The host gets a clone, so selecting or deselecting the stream on it leaves the source's own
// descriptor as it was.
STDMETHODIMP MediaSource::CreatePresentationDescriptor(IMFPresentationDescriptor** descriptor) {
    if (!descriptor) return E_POINTER;
    *descriptor = nullptr;
    platform::AutoLock hold(m_Lock);
    if (FAILED(Alive())) return MF_E_SHUTDOWN;
    return m_Descriptor->Clone(descriptor);
}

STDMETHODIMP MediaSource::Start(IMFPresentationDescriptor* descriptor, const GUID* timeFormat,
                                const PROPVARIANT* position) {
    // All arguments are checked before any state changes, so a refused descriptor, time format or
    // position leaves a running source as it was.
    return ComBoundary([&]() -> HRESULT {
        platform::AutoLock hold(m_Lock);
        if (FAILED(Alive())) return MF_E_SHUTDOWN;
        if (!descriptor || !position) return E_INVALIDARG;
        if (timeFormat && *timeFormat != GUID_NULL) return MF_E_UNSUPPORTED_TIME_FORMAT;
        // VT_EMPTY means start from the current position, and VT_I8 carries an explicit one.
        if (position->vt != VT_EMPTY && position->vt != VT_I8) return MF_E_UNSUPPORTED_TIME_FORMAT;
        DWORD count = 0;
        HRESULT hr = descriptor->GetStreamDescriptorCount(&count);
        if (FAILED(hr)) return hr;
        if (count != 1) return MF_E_INVALIDREQUEST;
        BOOL selected = FALSE;
        ComPtr<IMFStreamDescriptor> stream;
        hr = descriptor->GetStreamDescriptorByIndex(0, &selected, stream.ReleaseAndGetAddressOf());
        if (FAILED(hr)) return hr;
        DWORD identifier = 1;
        // The descriptor must be for this source's only stream, number 0. Starting identifier at 1
        // means it counts as a match only if the call really wrote 0.
        if (!stream || FAILED(stream->GetStreamIdentifier(&identifier)) || identifier != 0) return MF_E_INVALIDREQUEST;
        // A stream left out of this start is no longer active; when it comes back it is new.
        const bool wasSelected = m_Events.streamSelected;
        // Set before the core starts, because Events::Started reads it to decide which events to
        // send. If the core refuses the start, the earlier selection is put back.
        m_Events.streamSelected = selected != FALSE;
        if (!m_Events.streamSelected) m_Events.streamWasActive = false;
        // An empty optional and a zero position differ: VT_EMPTY leaves start without a value,
        // while VT_I8 with 0 passes an explicit 0 to the core.
        std::optional<int64_t> start;
        if (position->vt == VT_I8) start = position->hVal.QuadPart;
        hr = ResultOf(m_Core->Start(start));
        if (FAILED(hr)) m_Events.streamSelected = wasSelected;
        return hr;
    });
}

STDMETHODIMP MediaSource::Stop() {
    return ComBoundary([&]() -> HRESULT {
        platform::AutoLock hold(m_Lock);
        if (FAILED(Alive())) return MF_E_SHUTDOWN;
        // Stop itself queues no event; MESourceStopped and MEStreamStopped are sent by
        // Events::Stopped.
        return ResultOf(m_Core->Stop());
    });
}

STDMETHODIMP MediaSource::Pause() {
    return ComBoundary([&]() -> HRESULT {
        platform::AutoLock hold(m_Lock);
        if (FAILED(Alive())) return MF_E_SHUTDOWN;
        return ResultOf(m_Core->Pause());
    });
}

STDMETHODIMP MediaSource::Shutdown() {
    {
        // The lock covers only the test and the flag. Of two simultaneous callers one gets past
        // and the other receives MF_E_SHUTDOWN, and so do later calls, without waiting for the
        // worker to end.
        platform::AutoLock hold(m_Lock);
        if (FAILED(Alive())) return MF_E_SHUTDOWN;
        m_Shutdown = true;
    }
    // The worker ends first: nothing is told to the queues after they shut down.
    if (m_Core) m_Core->Shutdown();
    // The destructor repeats these calls on a source already shut down, so each of the three has
    // to accept a second Shutdown.
    if (m_Stream) m_Stream->Shutdown();
    if (m_Queue) m_Queue->Shutdown();
    return S_OK;
}

STDMETHODIMP MediaSource::GetSourceAttributes(IMFAttributes** attributes) {
    if (!attributes) return E_POINTER;
    *attributes = nullptr;
    platform::AutoLock hold(m_Lock);
    if (FAILED(Alive())) return MF_E_SHUTDOWN;
    // Hands out the store itself rather than a clone, so a value the host sets on it is seen by
    // later callers as well.
    return m_SourceAttributes.CopyTo(attributes);
}

STDMETHODIMP MediaSource::GetStreamAttributes(DWORD identifier, IMFAttributes** attributes) {
    if (!attributes) return E_POINTER;
    *attributes = nullptr;
    platform::AutoLock hold(m_Lock);
    if (FAILED(Alive())) return MF_E_SHUTDOWN;
    // Only stream 0 exists, the same number Init wrote as kDeviceStreamId.
    if (identifier != 0) return MF_E_INVALIDSTREAMNUMBER;
    return m_StreamAttributes.CopyTo(attributes);
}

// Samples stay in system memory, which a Direct3D-aware host accepts; the manager is
// kept for as long as the host says.
STDMETHODIMP MediaSource::SetD3DManager(IUnknown* manager) {
    platform::AutoLock hold(m_Lock);
    if (FAILED(Alive())) return MF_E_SHUTDOWN;
    m_D3DManager = manager;
    return S_OK;
}

// No service is offered: a live source gives MF_E_UNSUPPORTED_SERVICE for any request, with *ppv
// set to null.
STDMETHODIMP MediaSource::GetService(REFGUID, REFIID, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    platform::AutoLock hold(m_Lock);
    if (FAILED(Alive())) return MF_E_SHUTDOWN;
    return MF_E_UNSUPPORTED_SERVICE;
}

// The lock is held for the whole request, so a property change cannot overlap a Start, Stop or
// Pause. The checks on the request itself are made by kscontrols::KsProperty.
STDMETHODIMP MediaSource::KsProperty(PKSPROPERTY property, ULONG propertyLength, LPVOID data, ULONG dataLength,
                                     ULONG* returned) {
    return ComBoundary([&]() -> HRESULT {
        platform::AutoLock hold(m_Lock);
        if (FAILED(Alive())) return MF_E_SHUTDOWN;
        return kscontrols::KsProperty(*m_Controls, property, propertyLength, data, dataLength, returned);
    });
}

// There are no method sets, so each call gets the answer for an unknown set, with zero bytes
// returned.
STDMETHODIMP MediaSource::KsMethod(PKSMETHOD, ULONG, LPVOID, ULONG, ULONG* returned) {
    if (returned) *returned = 0;
    return HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND);
}

// No event set is supported; turning every event off (no event given) has nothing to do.
STDMETHODIMP MediaSource::KsEvent(PKSEVENT event, ULONG eventLength, LPVOID, ULONG, ULONG* returned) {
    if (returned) *returned = 0;
    if (!event && eventLength == 0) return S_OK;
    return HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND);
}

}  // namespace mediasource

#include "mediasource/MediaSource.h"

#include <mferror.h>

#include "dshow/ComBoundary.h"
#include "mediasource/MediaTypes.h"

namespace mediasource {

// ---- StreamDescriptor -------------------------------------------------------------------

StreamDescriptor::StreamDescriptor(std::shared_ptr<StreamCore> core, ComPtr<IMFAttributes> store)
    : CUnknown(NAME("Stream descriptor"), nullptr), m_Core(std::move(core)), m_Store(std::move(store)) {}

HRESULT StreamDescriptor::Create(std::shared_ptr<StreamCore> core, StreamDescriptor** out) {
    *out = nullptr;
    ComPtr<IMFAttributes> store;
    HRESULT hr = MFCreateAttributes(store.ReleaseAndGetAddressOf(), 8);
    if (FAILED(hr)) return hr;
    return ComBoundary([&]() -> HRESULT {
        StreamDescriptor* descriptor = new StreamDescriptor(std::move(core), std::move(store));
        descriptor->AddRef();
        *out = descriptor;
        return S_OK;
    });
}

STDMETHODIMP StreamDescriptor::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == __uuidof(IMFStreamDescriptor) || riid == __uuidof(IMFAttributes))
        return GetInterface(static_cast<IMFStreamDescriptor*>(this), ppv);
    if (riid == __uuidof(IMFMediaTypeHandler)) return GetInterface(static_cast<IMFMediaTypeHandler*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP StreamDescriptor::GetStreamIdentifier(DWORD* identifier) {
    if (!identifier) return E_POINTER;
    *identifier = 0;
    return S_OK;
}

STDMETHODIMP StreamDescriptor::GetMediaTypeHandler(IMFMediaTypeHandler** handler) {
    if (!handler) return E_POINTER;
    *handler = static_cast<IMFMediaTypeHandler*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP StreamDescriptor::IsMediaTypeSupported(IMFMediaType* type, IMFMediaType** closest) {
    if (closest) *closest = nullptr;
    if (!type) return E_POINTER;
    return MatchOffered(m_Core->Types(), type) >= 0 ? S_OK : MF_E_INVALIDMEDIATYPE;
}

STDMETHODIMP StreamDescriptor::GetMediaTypeCount(DWORD* count) {
    if (!count) return E_POINTER;
    *count = static_cast<DWORD>(m_Core->Types().size());
    return S_OK;
}

STDMETHODIMP StreamDescriptor::GetMediaTypeByIndex(DWORD index, IMFMediaType** type) {
    if (!type) return E_POINTER;
    *type = nullptr;
    if (index >= m_Core->Types().size()) return MF_E_NO_MORE_TYPES;
    return MakeMediaType(m_Core->Types()[index], type);
}

STDMETHODIMP StreamDescriptor::SetCurrentMediaType(IMFMediaType* type) {
    if (!type) return E_POINTER;
    const int index = MatchOffered(m_Core->Types(), type);
    if (index < 0) return MF_E_INVALIDMEDIATYPE;
    return ComBoundary([&] { return MediaSource::ResultOf(m_Core->SelectType(index)); });
}

STDMETHODIMP StreamDescriptor::GetCurrentMediaType(IMFMediaType** type) {
    if (!type) return E_POINTER;
    *type = nullptr;
    const int index = m_Core->CurrentType();
    if (index < 0) return MF_E_NOT_INITIALIZED;
    return MakeMediaType(m_Core->Types()[static_cast<size_t>(index)], type);
}

STDMETHODIMP StreamDescriptor::GetMajorType(GUID* major) {
    if (!major) return E_POINTER;
    *major = MFMediaType_Video;
    return S_OK;
}

// ---- MediaStream ------------------------------------------------------------------------

MediaStream::MediaStream(std::shared_ptr<StreamCore> core, IMFStreamDescriptor* descriptor,
                         ComPtr<IMFMediaEventQueue> queue)
    : CUnknown(NAME("Media stream"), nullptr), m_Core(std::move(core)), m_Descriptor(descriptor),
      m_Queue(std::move(queue)) {}

HRESULT MediaStream::Create(MediaSource* source, std::shared_ptr<StreamCore> core, IMFStreamDescriptor* descriptor,
                            MediaStream** out) {
    *out = nullptr;
    ComPtr<IMFMediaEventQueue> queue;
    HRESULT hr = MFCreateEventQueue(queue.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    return ComBoundary([&]() -> HRESULT {
        MediaStream* stream = new MediaStream(std::move(core), descriptor, std::move(queue));
        stream->AddRef();
        stream->m_Source = static_cast<IMFMediaSource*>(static_cast<IMFMediaSourceEx*>(source));
        *out = stream;
        return S_OK;
    });
}

STDMETHODIMP MediaStream::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == __uuidof(IMFMediaStream2) || riid == __uuidof(IMFMediaStream) ||
        riid == __uuidof(IMFMediaEventGenerator))
        return GetInterface(static_cast<IMFMediaStream2*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT MediaStream::Alive() const { return m_Shutdown ? MF_E_SHUTDOWN : S_OK; }

void MediaStream::Shutdown() {
    ComPtr<IMFMediaSource> source;
    {
        platform::AutoLock hold(m_Lock);
        m_Shutdown = true;
        source = std::move(m_Source);
    }
    m_Queue->Shutdown();
}

// The queue answers MF_E_SHUTDOWN itself once shut down; no lock is held around its
// waits, which may be long.
STDMETHODIMP MediaStream::GetEvent(DWORD flags, IMFMediaEvent** event) { return m_Queue->GetEvent(flags, event); }

STDMETHODIMP MediaStream::BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) {
    return m_Queue->BeginGetEvent(callback, state);
}

STDMETHODIMP MediaStream::EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) {
    return m_Queue->EndGetEvent(result, event);
}

STDMETHODIMP MediaStream::QueueEvent(MediaEventType type, REFGUID extended, HRESULT status, const PROPVARIANT* value) {
    return m_Queue->QueueEventParamVar(type, extended, status, value);
}

STDMETHODIMP MediaStream::GetMediaSource(IMFMediaSource** source) {
    if (!source) return E_POINTER;
    *source = nullptr;
    platform::AutoLock hold(m_Lock);
    if (FAILED(Alive())) return MF_E_SHUTDOWN;
    return m_Source.CopyTo(source);
}

STDMETHODIMP MediaStream::GetStreamDescriptor(IMFStreamDescriptor** descriptor) {
    if (!descriptor) return E_POINTER;
    *descriptor = nullptr;
    platform::AutoLock hold(m_Lock);
    if (FAILED(Alive())) return MF_E_SHUTDOWN;
    return m_Descriptor.CopyTo(descriptor);
}

STDMETHODIMP MediaStream::RequestSample(IUnknown* token) {
    return ComBoundary([&]() -> HRESULT {
        RequestToken held;
        if (token) {
            token->AddRef();
            held = RequestToken(token, [](void* p) { static_cast<IUnknown*>(p)->Release(); });
        }
        return MediaSource::ResultOf(m_Core->Request(std::move(held)));
    });
}

STDMETHODIMP MediaStream::SetStreamState(MF_STREAM_STATE state) {
    return ComBoundary([&]() -> HRESULT {
        switch (state) {
        case MF_STREAM_STATE_STOPPED: return MediaSource::ResultOf(m_Core->Stop());
        case MF_STREAM_STATE_PAUSED: return MediaSource::ResultOf(m_Core->Pause());
        case MF_STREAM_STATE_RUNNING: return MediaSource::ResultOf(m_Core->Start(std::nullopt));
        }
        return E_INVALIDARG;
    });
}

STDMETHODIMP MediaStream::GetStreamState(MF_STREAM_STATE* state) {
    if (!state) return E_POINTER;
    switch (m_Core->CurrentState()) {
    case StreamCore::State::Shutdown: return MF_E_SHUTDOWN;
    case StreamCore::State::Running: *state = MF_STREAM_STATE_RUNNING; break;
    case StreamCore::State::Paused: *state = MF_STREAM_STATE_PAUSED; break;
    case StreamCore::State::Stopped: *state = MF_STREAM_STATE_STOPPED; break;
    }
    return S_OK;
}

}  // namespace mediasource

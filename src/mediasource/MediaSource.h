#pragma once
// The Media Foundation media source of the deliverable: one video stream over a camera
// engine of its own, sharing the process's camera with every other source and filter as
// the DirectShow filters do. The stream's logic is StreamCore's; these objects are its
// COM face: event queues, descriptors, media types and samples.
//
// Lifetimes: the source owns the stream object and the core; the stream and the stream
// descriptor share the core and hold the source until Shutdown, as Media Foundation
// expects of its hosts (a host that never calls Shutdown keeps the source alive).
#include <windows.h>
#include <mfidl.h>
#include <mfapi.h>

#include <atomic>
#include <memory>

#include "dshow/ComPtr.h"
#include "dshow/Unknown.h"
#include "filter/engine/CameraControls.h"
#include "mediasource/MfDefinitions.h"
#include "mediasource/StreamCore.h"
#include "platform/Lock.h"

namespace mediasource {

class MediaSource;

// The stream descriptor, with a media type handler of its own: a host's choice of type
// reaches the camera here, and a type the stream does not offer is refused. Its
// attributes are kept in a Media Foundation attribute store.
class StreamDescriptor : public CUnknown, public IMFStreamDescriptor, public IMFMediaTypeHandler {
public:
    static HRESULT Create(std::shared_ptr<StreamCore> core, StreamDescriptor** out);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMFAttributes
    STDMETHODIMP GetItem(REFGUID key, PROPVARIANT* value) override { return m_Store->GetItem(key, value); }
    STDMETHODIMP GetItemType(REFGUID key, MF_ATTRIBUTE_TYPE* type) override { return m_Store->GetItemType(key, type); }
    STDMETHODIMP CompareItem(REFGUID key, REFPROPVARIANT value, BOOL* result) override {
        return m_Store->CompareItem(key, value, result);
    }
    STDMETHODIMP Compare(IMFAttributes* theirs, MF_ATTRIBUTES_MATCH_TYPE type, BOOL* result) override {
        return m_Store->Compare(theirs, type, result);
    }
    STDMETHODIMP GetUINT32(REFGUID key, UINT32* value) override { return m_Store->GetUINT32(key, value); }
    STDMETHODIMP GetUINT64(REFGUID key, UINT64* value) override { return m_Store->GetUINT64(key, value); }
    STDMETHODIMP GetDouble(REFGUID key, double* value) override { return m_Store->GetDouble(key, value); }
    STDMETHODIMP GetGUID(REFGUID key, GUID* value) override { return m_Store->GetGUID(key, value); }
    STDMETHODIMP GetStringLength(REFGUID key, UINT32* length) override { return m_Store->GetStringLength(key, length); }
    STDMETHODIMP GetString(REFGUID key, LPWSTR value, UINT32 size, UINT32* length) override {
        return m_Store->GetString(key, value, size, length);
    }
    STDMETHODIMP GetAllocatedString(REFGUID key, LPWSTR* value, UINT32* length) override {
        return m_Store->GetAllocatedString(key, value, length);
    }
    STDMETHODIMP GetBlobSize(REFGUID key, UINT32* size) override { return m_Store->GetBlobSize(key, size); }
    STDMETHODIMP GetBlob(REFGUID key, UINT8* buffer, UINT32 size, UINT32* written) override {
        return m_Store->GetBlob(key, buffer, size, written);
    }
    STDMETHODIMP GetAllocatedBlob(REFGUID key, UINT8** buffer, UINT32* size) override {
        return m_Store->GetAllocatedBlob(key, buffer, size);
    }
    STDMETHODIMP GetUnknown(REFGUID key, REFIID riid, LPVOID* ppv) override { return m_Store->GetUnknown(key, riid, ppv); }
    STDMETHODIMP SetItem(REFGUID key, REFPROPVARIANT value) override { return m_Store->SetItem(key, value); }
    STDMETHODIMP DeleteItem(REFGUID key) override { return m_Store->DeleteItem(key); }
    STDMETHODIMP DeleteAllItems() override { return m_Store->DeleteAllItems(); }
    STDMETHODIMP SetUINT32(REFGUID key, UINT32 value) override { return m_Store->SetUINT32(key, value); }
    STDMETHODIMP SetUINT64(REFGUID key, UINT64 value) override { return m_Store->SetUINT64(key, value); }
    STDMETHODIMP SetDouble(REFGUID key, double value) override { return m_Store->SetDouble(key, value); }
    STDMETHODIMP SetGUID(REFGUID key, REFGUID value) override { return m_Store->SetGUID(key, value); }
    STDMETHODIMP SetString(REFGUID key, LPCWSTR value) override { return m_Store->SetString(key, value); }
    STDMETHODIMP SetBlob(REFGUID key, const UINT8* buffer, UINT32 size) override {
        return m_Store->SetBlob(key, buffer, size);
    }
    STDMETHODIMP SetUnknown(REFGUID key, IUnknown* value) override { return m_Store->SetUnknown(key, value); }
    STDMETHODIMP LockStore() override { return m_Store->LockStore(); }
    STDMETHODIMP UnlockStore() override { return m_Store->UnlockStore(); }
    STDMETHODIMP GetCount(UINT32* count) override { return m_Store->GetCount(count); }
    STDMETHODIMP GetItemByIndex(UINT32 index, GUID* key, PROPVARIANT* value) override {
        return m_Store->GetItemByIndex(index, key, value);
    }
    STDMETHODIMP CopyAllItems(IMFAttributes* destination) override { return m_Store->CopyAllItems(destination); }

    // IMFStreamDescriptor
    STDMETHODIMP GetStreamIdentifier(DWORD* identifier) override;
    STDMETHODIMP GetMediaTypeHandler(IMFMediaTypeHandler** handler) override;

    // IMFMediaTypeHandler
    STDMETHODIMP IsMediaTypeSupported(IMFMediaType* type, IMFMediaType** closest) override;
    STDMETHODIMP GetMediaTypeCount(DWORD* count) override;
    STDMETHODIMP GetMediaTypeByIndex(DWORD index, IMFMediaType** type) override;
    STDMETHODIMP SetCurrentMediaType(IMFMediaType* type) override;
    STDMETHODIMP GetCurrentMediaType(IMFMediaType** type) override;
    STDMETHODIMP GetMajorType(GUID* major) override;

private:
    StreamDescriptor(std::shared_ptr<StreamCore> core, ComPtr<IMFAttributes> store);

    const std::shared_ptr<StreamCore> m_Core;
    const ComPtr<IMFAttributes> m_Store;
};

class MediaStream : public CUnknown, public IMFMediaStream2 {
public:
    static HRESULT Create(MediaSource* source, std::shared_ptr<StreamCore> core, IMFStreamDescriptor* descriptor,
                          MediaStream** out);
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMFMediaEventGenerator
    STDMETHODIMP GetEvent(DWORD flags, IMFMediaEvent** event) override;
    STDMETHODIMP BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) override;
    STDMETHODIMP EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) override;
    STDMETHODIMP QueueEvent(MediaEventType type, REFGUID extended, HRESULT status, const PROPVARIANT* value) override;
    // IMFMediaStream
    STDMETHODIMP GetMediaSource(IMFMediaSource** source) override;
    STDMETHODIMP GetStreamDescriptor(IMFStreamDescriptor** descriptor) override;
    STDMETHODIMP RequestSample(IUnknown* token) override;
    // IMFMediaStream2
    STDMETHODIMP SetStreamState(MF_STREAM_STATE state) override;
    STDMETHODIMP GetStreamState(MF_STREAM_STATE* state) override;

    IMFMediaEventQueue* Queue() const { return m_Queue.Get(); }
    // The source shuts down: its queue ends and the stream lets go of the source.
    void Shutdown();

private:
    MediaStream(std::shared_ptr<StreamCore> core, IMFStreamDescriptor* descriptor, ComPtr<IMFMediaEventQueue> queue);
    HRESULT Alive() const;  // with m_Lock held

    const std::shared_ptr<StreamCore> m_Core;
    const ComPtr<IMFStreamDescriptor> m_Descriptor;
    const ComPtr<IMFMediaEventQueue> m_Queue;
    mutable platform::Lock m_Lock;
    ComPtr<IMFMediaSource> m_Source;  // until Shutdown
    bool m_Shutdown = false;
};

class MediaSource : public CUnknown, public IMFMediaSourceEx, public IMFGetService, public IKsControl {
public:
    static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr);
    ~MediaSource() override;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMFMediaEventGenerator
    STDMETHODIMP GetEvent(DWORD flags, IMFMediaEvent** event) override;
    STDMETHODIMP BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) override;
    STDMETHODIMP EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) override;
    STDMETHODIMP QueueEvent(MediaEventType type, REFGUID extended, HRESULT status, const PROPVARIANT* value) override;
    // IMFMediaSource
    STDMETHODIMP GetCharacteristics(DWORD* characteristics) override;
    STDMETHODIMP CreatePresentationDescriptor(IMFPresentationDescriptor** descriptor) override;
    STDMETHODIMP Start(IMFPresentationDescriptor* descriptor, const GUID* timeFormat, const PROPVARIANT* position) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Shutdown() override;
    // IMFMediaSourceEx
    STDMETHODIMP GetSourceAttributes(IMFAttributes** attributes) override;
    STDMETHODIMP GetStreamAttributes(DWORD identifier, IMFAttributes** attributes) override;
    STDMETHODIMP SetD3DManager(IUnknown* manager) override;
    // IMFGetService
    STDMETHODIMP GetService(REFGUID service, REFIID riid, LPVOID* ppv) override;
    // IKsControl
    STDMETHODIMP KsProperty(PKSPROPERTY property, ULONG propertyLength, LPVOID data, ULONG dataLength,
                            ULONG* returned) override;
    STDMETHODIMP KsMethod(PKSMETHOD method, ULONG methodLength, LPVOID data, ULONG dataLength, ULONG* returned) override;
    STDMETHODIMP KsEvent(PKSEVENT event, ULONG eventLength, LPVOID data, ULONG dataLength, ULONG* returned) override;

    // Maps the core's answer to the documented result.
    static HRESULT ResultOf(StreamCore::Status status);

private:
    // What the core tells, as the events of the source's and the stream's queues.
    class Events : public StreamEvents {
    public:
        void Started(int64_t position, bool fromStopped, bool seek) override;
        void Paused() override;
        void Stopped() override;
        void Delivered(const DeliveredSample& sample) override;
        void CameraLost() override;

        ComPtr<IMFMediaEventQueue> sourceQueue;
        ComPtr<IMFMediaEventQueue> streamQueue;
        IMFMediaStream* stream = nullptr;  // the stream object, which the source owns
        // Also set through the stream's own state (IMFMediaStream2) without the source's lock.
        std::atomic<bool> streamSelected{true};  // as the last Start's descriptor says
        std::atomic<bool> streamWasActive{false};
        std::atomic<bool> streamActive{false};
    };

    MediaSource(LPUNKNOWN outer);
    HRESULT Init();
    HRESULT Alive() const;  // with m_Lock held

    mutable platform::Lock m_Lock;
    bool m_Shutdown = false;
    Events m_Events;                 // before the core, which tells it
    std::shared_ptr<StreamCore> m_Core;
    ComPtr<IMFMediaEventQueue> m_Queue;
    ComPtr<IMFAttributes> m_SourceAttributes;
    ComPtr<IMFAttributes> m_StreamAttributes;
    ComPtr<StreamDescriptor> m_StreamDescriptor;
    ComPtr<IMFPresentationDescriptor> m_Descriptor;
    ComPtr<MediaStream> m_Stream;
    ComPtr<IUnknown> m_D3DManager;
    // The standard control sets of IKsControl, over the build's camera controls.
    std::unique_ptr<camera_controls::CameraControls> m_Controls;
};

}  // namespace mediasource

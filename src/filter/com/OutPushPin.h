#pragma once
// The capture filter's output pin: offers the camera's resolutions as RGB24, streams the
// newest camera frame from its own thread, and answers the stream-configuration, pin
// category, dropped-frame, page, configuration and stream-control interfaces. Its parts:
// OutPushPin.cpp (the COM face: construction, interfaces, Init, IConfigure, pages),
// OutPushPinFormats.cpp (negotiation, IAMStreamConfig), OutPushPinStreaming.cpp (the
// streaming thread's callbacks, stream control) and OutPushPinProperties.cpp (pin
// category, dropped frames).
// Before the kit's headers: <dshow.h> brings strsafe.h, which renames the wide printf
// functions that <string> needs.
#include <atomic>
#include <string>
#include <memory>
#include <vector>

#include <windows.h>
#include <strmif.h>

#include "dshow/MediaType.h"
#include "dshow/SourceStream.h"
#include "filter/dialogs/HostedDialog.h"
#include "filter/dialogs/SharedCamera.h"
#include "filter/engine/CameraConfig.h"
#include "filter/engine/IConfigure.h"
#include "filter/frames/FrameFeed.h"
#include "filter/frames/StreamClock.h"
#include "filter/frames/StreamControl.h"

class CameraEngine;
class CaptureFilter;

class OutPushPin : public CSourceStream,
                   public IAMStreamConfig,
                   public ISpecifyPropertyPages,
                   public IKsPropertySet,
                   public IAMDroppedFrames,
                   public IConfigure,
                   public IAMStreamControl {
public:
    static constexpr int kMaxMediaTypes = 10;

    OutPushPin(CaptureFilter* filter, HRESULT* phr, LPCWSTR pinName);
    ~OutPushPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // unused: always 0. Makes camera the shared camera of the "Setting" dialog.
    void Init(int unused, CameraEngine* camera, const GUID& category);
    HRESULT SetupPin();
    // Returns the new number of types.
    int AddMediaType(const CMediaType& type);

    // Format negotiation.
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
    HRESULT CheckMediaType(const CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

    // Streaming; public so that a test can drive one streaming period by hand.
    // Active allows the frame waits again; Inactive and a flush end a wait in FillBuffer
    // at once, so that a slow camera does not hold up Stop.
    HRESULT Active() override;
    HRESULT Inactive() override;
    HRESULT DeliverBeginFlush() override;
    HRESULT DeliverEndFlush() override;
    HRESULT OnThreadCreate() override;
    HRESULT FillBuffer(IMediaSample* pSample) override;
    HRESULT OnThreadDestroy() override;
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;

    // IAMStreamConfig
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** ppmt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* piCount, int* piSize) override;
    STDMETHODIMP GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) override;

    // ISpecifyPropertyPages
    STDMETHODIMP GetPages(CAUUID* pPages) override;

    // IKsPropertySet
    STDMETHODIMP Set(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData,
                     LPVOID pPropData, DWORD cbPropData) override;
    STDMETHODIMP Get(REFGUID guidPropSet, DWORD dwPropID, LPVOID pInstanceData, DWORD cbInstanceData,
                     LPVOID pPropData, DWORD cbPropData, DWORD* pcbReturned) override;
    STDMETHODIMP QuerySupported(REFGUID guidPropSet, DWORD dwPropID, DWORD* pTypeSupport) override;

    // IAMDroppedFrames
    STDMETHODIMP GetNumDropped(LONG* plDropped) override;
    STDMETHODIMP GetNumNotDropped(LONG* plNotDropped) override;
    STDMETHODIMP GetDroppedInfo(LONG lSize, LONG* plArray, LONG* plNumCopied) override;
    STDMETHODIMP GetAverageFrameSize(LONG* plAverageSize) override;

    // IConfigure
    STDMETHODIMP GetConfig(CameraConfig* pConfig) override;
    STDMETHODIMP SetConfig(CameraConfig* pConfig) override;

    // IAMStreamControl, on the capture pin only: times are the filter's reference-clock times.
    STDMETHODIMP StartAt(const REFERENCE_TIME* ptStart, DWORD dwCookie) override;
    STDMETHODIMP StopAt(const REFERENCE_TIME* ptStop, BOOL bSendExtra, DWORD dwCookie) override;
    STDMETHODIMP GetInfo(AM_STREAM_INFO* pInfo) override;

    const GUID& Category() const { return m_Category; }
    LPCWSTR PinName() const { return m_PinName; }
    int MediaTypeCount() const { return static_cast<int>(m_MediaTypes.size()); }

    // Consecutive partial proposals CheckMediaType has seen, one count for every pin of the
    // process; a new world for tests starts it again.
    static void ResetPartialCount();

protected:
    // Holds back the samples stream control does not let through and sends its events.
    bool PassOn(IMediaSample* pSample) override;

private:
    bool DialogConditionHolds(bool freshSetRes);
    // Ends the pin-hosted dialog when a pin of this filter started it; true when it did.
    bool EndOwnDialog();
    // Makes the type of the record's resolution current, when the record names one we offer.
    void SelectRecordedType();
    // The list element at `index` as this pin offers it: with the frame interval the host
    // chose through SetFormat, if any.
    CMediaType OfferedType(size_t index) const;
    // What the pin delivers now: the offered type of the camera's resolution at the current
    // type's frame interval; false when the camera runs at no resolution the pin offers.
    bool DeliveredFormat(CMediaType* format);
    // Brings the camera to resolution `index` through the record; false, and nothing
    // changed, while a stream holds the camera at another size.
    bool SwitchResolution(int index);
    // The interval this pin's samples keep (100-ns units, 0 for the camera's pace).
    REFERENCE_TIME SampleInterval();

    GUID m_Category;
    LPCWSTR m_PinName;
    std::vector<CMediaType> m_MediaTypes;
    CaptureFilter* m_pOwner;
    CameraEngine* m_Camera = nullptr;
    SharedCamera::Naming m_CameraNaming;  // this pin's naming of m_Camera for "Setting"

    // Sample clock, frame length and last tick; touched by the streaming thread, the frame
    // length also by Notify.
    StreamClock m_Clock;
    // The frames this pin hands on: waited for on the streaming thread, cancelled by
    // Inactive and flushes from the host's threads.
    FrameFeed m_Feed;
    // AvgTimePerFrame of the host's last SetFormat (100-ns units; 0: none, the camera's
    // pace); read by the streaming thread at every sample.
    std::atomic<REFERENCE_TIME> m_HostInterval{0};
    // Which samples the host's stream-control requests let through; the pin keeps filling
    // from the camera while they are held back, so the first one let through is current.
    StreamControl m_StreamControl;
    // This stream shares the filter's sharpening from OnThreadCreate to OnThreadDestroy
    // when the deliverable sharpens; the streaming thread's own.
    bool m_SharpenJoined = false;

    // This pin's start of the pin-hosted dialog; the filter's other pin ends it too.
    HostedDialog m_HostedDialog;
};

#pragma once
// IPin with media-type negotiation, and the output pin that negotiates an allocator
// with the downstream IMemInputPin and delivers samples to it.
#include <string>

#include <windows.h>
#include <dshow.h>

#include "dshow/ComPtr.h"
#include "dshow/CritSec.h"
#include "dshow/MediaType.h"
#include "dshow/Unknown.h"
#include "platform/Lock.h"

class CBaseFilter;

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    // The pin's references count on the filter (its owner); the filter deletes its pins.
    // lock: the filter's state lock, which also guards the connection.
    CBasePin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName,
             PIN_DIRECTION dir);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    // IPin and IQualityControl. The pin answers its own queries, but its count is the
    // filter's: a pin lives exactly as long as the filter that owns it.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPin
    // Negotiation order: the proposed type when it is complete, else the receiver's
    // enumerated types, else our own GetMediaType positions; partial proposals filter both.
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    // Output pins refuse (VFW_E_INVALID_DIRECTION); input pins check and accept.
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    // S_OK when CheckMediaType accepts the type, else S_FALSE.
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    // Records the segment (m_tStart, m_tStop, m_dRate).
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IQualityControl: passed on to the sink set with SetSink; E_NOTIMPL without one.
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    // Negotiation hooks. GetMediaType: S_OK with the type at a position, VFW_S_NO_MORE_ITEMS
    // past the end (any other non-S_OK answer also ends enumeration).
    virtual HRESULT GetMediaType(int position, CMediaType* pMediaType);
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    // Stores the connection type in m_mt.
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    virtual HRESULT CheckConnect(IPin* pPin);
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    virtual HRESULT BreakConnect();

    // State hooks, called by the filter under its state lock on connected pins.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME tStart);

    // A copy of the pin's current type, taken under its type lock.
    CMediaType CurrentType() const;
    // Replaces the current type under the type lock; E_OUTOFMEMORY leaves it empty.
    HRESULT SetCurrentType(const AM_MEDIA_TYPE& type);

    bool IsConnected() const { return static_cast<bool>(m_Connected); }
    // Not AddRef'd: valid while connected.
    IPin* GetConnected() const { return m_Connected.Get(); }
    bool IsStopped() const;
    PIN_DIRECTION Direction() const { return m_dir; }
    LPCWSTR Name() const { return m_pName; }

protected:
    CBaseFilter* m_pFilter;
    CCritSec* m_pLock;
    const WCHAR* m_pName;  // points into m_NameText
    PIN_DIRECTION m_dir;
    ComPtr<IPin> m_Connected;
    CMediaType m_mt;  // the connection's type (kept after Disconnect); under m_TypeLock
    // Guards m_mt alone. Host threads read the type (format queries, sample callbacks)
    // while a state change holds the state lock and waits for the streaming thread, so
    // the type cannot share that lock. Nothing waits and no other lock is taken under it;
    // taken after the state lock where both are held.
    mutable platform::Lock m_TypeLock;
    ComPtr<IQualityControl> m_pQSink;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = MAXLONGLONG;
    double m_dRate = 1.0;

private:
    HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);

    std::wstring m_NameText;
};

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName);
    ~CBaseOutputPin() override;

    // Needs an IMemInputPin on the other side.
    HRESULT CheckConnect(IPin* pPin) override;
    // Decides the allocator.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT BreakConnect() override;
    // Commits / decommits the allocator. Decommitting releases a GetBuffer that waits.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Upstream calls that only an input pin takes: E_UNEXPECTED.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // Sets the buffer count and size on the allocator (pProp holds the downstream
    // requirements, cbAlign at least 1); SetProperties is the derived class's call.
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) = 0;
    // The downstream allocator first, else our own; DecideBufferSize then NotifyAllocator.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc);
    // Our own allocator: the system's CLSID_MemoryAllocator.
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);

    HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime, REFERENCE_TIME* pEndTime,
                              DWORD dwFlags);
    // IMemInputPin::Receive of the connected pin; VFW_E_NOT_CONNECTED when not connected.
    virtual HRESULT Deliver(IMediaSample* pSample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

protected:
    ComPtr<IMemAllocator> m_pAllocator;
    ComPtr<IMemInputPin> m_pInputPin;
};

#pragma once
// IBaseFilter over an array of pins, and the source filter whose pins are CSourceStreams.
#include <string>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "dshow/ComPtr.h"
#include "dshow/CritSec.h"
#include "dshow/Unknown.h"
#include "platform/Lock.h"

class CBasePin;
class CSourceStream;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    // lock: the state lock (owned by the derived class; only stored here).
    CBaseFilter(LPCTSTR objectName, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid, HRESULT* phr = nullptr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    // IBaseFilter, IMediaFilter, IPersist, IAMovieSetup.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // IMediaFilter. State changes hold the state lock and drive the connected pins:
    // leaving Stopped calls Active on each (a failure refuses the change: the pins already
    // activated go Inactive again and the filter stays stopped), Run calls Run on each,
    // Stop calls Inactive on each.
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    // Matches the pin's QueryId (its name).
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    // The graph is not AddRef'd (it owns us); the name is copied.
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // IAMovieSetup: E_NOTIMPL; modules register through AMovieDllRegisterServer2.
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;

    virtual int GetPinCount() = 0;
    // Not AddRef'd; null past the end.
    virtual CBasePin* GetPin(int n) = 0;
    // Changes whenever pins are added or removed (enumerators then report out of sync).
    virtual LONG GetPinVersion() { return m_PinVersion; }
    void IncrementPinVersion() { InterlockedIncrement(&m_PinVersion); }

    bool IsActive();
    bool IsStopped();
    FILTER_STATE State();
    // To the graph's IMediaEventSink; E_NOTIMPL outside a graph.
    HRESULT NotifyEvent(long eventCode, LONG_PTR param1, LONG_PTR param2);
    // The reference clock's time; false without a clock. Takes no state lock: streaming
    // threads and the host's callbacks on them ask while a state change holds it.
    bool ClockTime(REFERENCE_TIME* now);
    IFilterGraph* GetFilterGraph() const { return m_pGraph; }
    CCritSec* StateLock() const { return m_pLock; }

protected:
    CCritSec* m_pLock;
    CLSID m_clsid;
    FILTER_STATE m_State = State_Stopped;
    REFERENCE_TIME m_tStart = 0;
    ComPtr<IReferenceClock> m_pClock;  // written under the state lock and m_ClockLock
    IFilterGraph* m_pGraph = nullptr;  // not AddRef'd: the graph holds us
    IMediaEventSink* m_pSink = nullptr;  // the graph's; not AddRef'd for the same reason
    std::wstring m_Name;  // given by JoinFilterGraph
    volatile LONG m_PinVersion = 1;

private:
    // Guards m_pClock for ClockTime alone; nothing is called and no lock taken under it.
    platform::Lock m_ClockLock;
};

class CSource : public CBaseFilter {
public:
    CSource(LPCTSTR objectName, LPUNKNOWN outer, CLSID clsid, HRESULT* phr);
    CSource(LPCTSTR objectName, LPUNKNOWN outer, CLSID clsid);
    // Deletes the pins still registered (each pin's destructor calls RemovePin).
    ~CSource() override;

    // A live source has no data to cue while paused: VFW_S_CANT_CUE.
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;

    int GetPinCount() override;
    CBasePin* GetPin(int n) override;
    // Called by the CSourceStream constructor and destructor; pins keep creation order.
    HRESULT AddPin(CSourceStream* pStream);
    HRESULT RemovePin(CSourceStream* pStream);
    // Index of the pin in the array, -1 when it is not ours.
    int FindPinNumber(IPin* iPin);

    CCritSec* pStateLock() { return &m_cStateLock; }

protected:
    CCritSec m_cStateLock;
    std::vector<CSourceStream*> m_paStreams;  // owned: deleted by the derived class or by us
    int m_iPins = 0;                          // mirrors m_paStreams.size()
};

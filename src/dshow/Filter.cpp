/*
 * Implements a DirectShow filter's state machine, clock, graph membership and pin lookup, and a
 * source filter that owns its pins in a vector. State changes hold the state lock and walk the
 * pins through GetPinCount and GetPin, driving the connected ones before the new state is
 * recorded. The source filter supplies that lock and takes it again inside those two calls, so the
 * lock has to be recursive. The clock has a second, inner lock, which lets streaming threads read
 * the time while a state change is in progress.
 */
#include "dshow/Filter.h"

#include <cwchar>

#include "dshow/ComBoundary.h"
#include "dshow/Enum.h"
#include "dshow/Pin.h"
#include "dshow/SourceStream.h"

CBaseFilter::CBaseFilter(LPCTSTR objectName, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid, HRESULT* phr)
    : CUnknown(objectName, outer, phr), m_pLock(lock), m_clsid(clsid) {}

CBaseFilter::~CBaseFilter() = default;

// Each cast selects the base subobject whose vtable the caller will use, so the pointer cannot go
// out as a plain `this`. IIDs not listed here go on to CUnknown.
STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IBaseFilter)) return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    if (IsEqualIID(riid, IID_IMediaFilter)) return GetInterface(static_cast<IMediaFilter*>(this), ppv);
    if (IsEqualIID(riid, IID_IPersist)) return GetInterface(static_cast<IPersist*>(this), ppv);
    if (IsEqualIID(riid, IID_IAMovieSetup)) return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
    if (!pClsID) return E_POINTER;
    *pClsID = m_clsid;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (!pin || !pin->IsConnected()) continue;
            HRESULT hr = pin->Inactive();
            // Only the first failure is kept and the loop goes on. If pin 1 of 3 fails, pin 2
            // still goes Inactive, the filter ends up Stopped and the caller gets pin 1's error.
            if (FAILED(hr) && SUCCEEDED(result)) result = hr;
        }
    }
    m_State = State_Stopped;
    return result;
}

STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    // Coming from Running, no pin is called; only the recorded state changes.
    if (m_State == State_Stopped) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (!pin || !pin->IsConnected()) continue;
            HRESULT hr = pin->Active();
            // The undo covers the pins before the failing one: if pin 2 fails, pins 0 and 1 go
            // Inactive, while pin 2 is left to clean up after itself.
            if (FAILED(hr)) {
                // Undo what was started so the filter stays consistently stopped.
                for (int j = 0; j < i; ++j) {
                    CBasePin* started = GetPin(j);
                    if (started && started->IsConnected()) started->Inactive();
                }
                return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    if (m_State == State_Stopped) {
        // Pause takes the state lock again on this thread and leaves the state at Paused, so the
        // block below then runs the pins.
        HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    m_tStart = tStart;
    // When already Running, only the stored start time changes; the pins are not run again.
    if (m_State == State_Paused) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (!pin || !pin->IsConnected()) continue;
            HRESULT hr = pin->Run(tStart);
            if (FAILED(hr)) return hr;
        }
    }
    m_State = State_Running;
    return S_OK;
}

// Takes no lock and ignores the timeout, so it answers at once even while another thread is
// changing state.
STDMETHODIMP CBaseFilter::GetState(DWORD /*dwMilliSecsTimeout*/, FILTER_STATE* State) {
    if (!State) return E_POINTER;
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(m_pLock);
    ComPtr<IReferenceClock> previous;
    {
        platform::AutoLock clock(m_ClockLock);
        // This second reference keeps the assignment below from dropping the last one while the
        // clock lock is held.
        previous = m_pClock;
        m_pClock = pClock;
    }
    // The last reference to the old clock goes outside the clock lock.
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    CAutoLock lock(m_pLock);
    // The state lock alone is enough for reading, because a writer holds both locks. With no clock
    // set the caller gets null and S_OK.
    return m_pClock.CopyTo(pClock);
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return ComBoundary([&]() -> HRESULT {
        // Born with the reference handed to the caller.
        *ppEnum = new CEnumPins(this);
        return S_OK;
    });
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!ppPin) return E_POINTER;
    *ppPin = nullptr;
    if (!Id) return E_POINTER;
    CAutoLock lock(m_pLock);
    int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* pin = GetPin(i);
        // If two pins share a name, the one with the lower index is found.
        if (pin && std::wcscmp(pin->Name(), Id) == 0) return GetInterface(static_cast<IPin*>(pin), reinterpret_cast<void**>(ppPin));
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    if (!pInfo) return E_POINTER;
    std::wcsncpy(pInfo->achName, m_Name.c_str(), MAX_FILTER_NAME - 1);
    // wcsncpy writes no terminator when the name fills the space it is given, so the last element
    // is set by hand.
    pInfo->achName[MAX_FILTER_NAME - 1] = L'\0';
    pInfo->pGraph = m_pGraph;
    if (m_pGraph) m_pGraph->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    CAutoLock lock(m_pLock);
    m_pGraph = pGraph;
    m_pSink = nullptr;
    if (pGraph) {
        // Kept without a reference: the graph outlives its membership.
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) && sink) {
            m_pSink = sink;
            sink->Release();
        }
    }
    // Leaving the graph (null pGraph) clears the name as well, as does joining without one.
    m_Name = (pGraph && pName) ? pName : L"";
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR* pVendorInfo) {
    if (pVendorInfo) *pVendorInfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CBaseFilter::Register() { return E_NOTIMPL; }

STDMETHODIMP CBaseFilter::Unregister() { return E_NOTIMPL; }

bool CBaseFilter::IsActive() {
    CAutoLock lock(m_pLock);
    return m_State != State_Stopped;
}

bool CBaseFilter::IsStopped() { return !IsActive(); }

FILTER_STATE CBaseFilter::State() {
    CAutoLock lock(m_pLock);
    return m_State;
}

HRESULT CBaseFilter::NotifyEvent(long eventCode, LONG_PTR param1, LONG_PTR param2) {
    if (!m_pSink) return E_NOTIMPL;
    return m_pSink->Notify(eventCode, param1, param2);
}

bool CBaseFilter::ClockTime(REFERENCE_TIME* now) {
    if (!now) return false;
    ComPtr<IReferenceClock> clock;
    {
        platform::AutoLock hold(m_ClockLock);
        // The local reference keeps the clock alive through GetTime, even if SetSyncSource
        // replaces it once the lock is released.
        clock = m_pClock;
    }
    return clock && SUCCEEDED(clock->GetTime(now));
}

// The base is constructed before m_cStateLock, so it may store this address but must not lock
// through it yet.
CSource::CSource(LPCTSTR objectName, LPUNKNOWN outer, CLSID clsid, HRESULT* phr)
    : CBaseFilter(objectName, outer, &m_cStateLock, clsid, phr) {}

CSource::CSource(LPCTSTR objectName, LPUNKNOWN outer, CLSID clsid)
    : CBaseFilter(objectName, outer, &m_cStateLock, clsid, nullptr) {}

// The pins are deleted here, not in the base, because their destructors call RemovePin, which
// needs the vector and the lock still alive.
CSource::~CSource() {
    while (!m_paStreams.empty()) {
        CSourceStream* last = m_paStreams.back();
        delete last;
        // A pin's destructor removes it; this only guards against one that did not.
        if (!m_paStreams.empty() && m_paStreams.back() == last) m_paStreams.pop_back();
    }
    m_iPins = 0;
}

STDMETHODIMP CSource::GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) {
    HRESULT hr = CBaseFilter::GetState(dwMilliSecsTimeout, State);
    // VFW_S_CANT_CUE is a success code, and *State is filled in as usual. Testing hr first also
    // keeps a null State from being dereferenced.
    if (SUCCEEDED(hr) && *State == State_Paused) return VFW_S_CANT_CUE;
    return hr;
}

int CSource::GetPinCount() {
    CAutoLock lock(&m_cStateLock);
    return static_cast<int>(m_paStreams.size());
}

CBasePin* CSource::GetPin(int n) {
    CAutoLock lock(&m_cStateLock);
    if (n < 0 || n >= static_cast<int>(m_paStreams.size())) return nullptr;
    return m_paStreams[n];
}

HRESULT CSource::AddPin(CSourceStream* pStream) {
    if (!pStream) return E_POINTER;
    CAutoLock lock(&m_cStateLock);
    m_paStreams.push_back(pStream);
    m_iPins = static_cast<int>(m_paStreams.size());
    // Makes enumerators created earlier report out of sync, since their positions may no longer
    // match the array.
    IncrementPinVersion();
    return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* pStream) {
    CAutoLock lock(&m_cStateLock);
    for (auto it = m_paStreams.begin(); it != m_paStreams.end(); ++it) {
        if (*it != pStream) continue;
        m_paStreams.erase(it);
        m_iPins = static_cast<int>(m_paStreams.size());
        IncrementPinVersion();
        // Returns at once because erase invalidated the iterator. Later pins move down: removing
        // pin 0 of 3 turns pins 1 and 2 into 0 and 1.
        return S_OK;
    }
    return S_FALSE;
}

int CSource::FindPinNumber(IPin* iPin) {
    CAutoLock lock(&m_cStateLock);
    for (size_t i = 0; i < m_paStreams.size(); ++i) {
        // The cast adjusts the stream pointer to its IPin base, so both sides compare as the same
        // kind of address.
        if (static_cast<IPin*>(m_paStreams[i]) == iPin) return static_cast<int>(i);
    }
    return -1;
}

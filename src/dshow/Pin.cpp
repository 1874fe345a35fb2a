/*
 * Negotiates a filter pin's connection to its peer, then passes samples and stream events
 * downstream. Connect enters AgreeMediaType, which tries one complete type or walks enumerated
 * ones through TryMediaTypes; both lead to AttemptConnection. There the virtual hooks run in the
 * order CheckConnect, CheckMediaType, SetMediaType, CompleteConnect, with BreakConnect undoing a
 * failed try; ReceiveConnection takes the input side through the same hooks. The output pin finds
 * the peer's IMemInputPin in CheckConnect, picks an allocator in CompleteConnect and commits it in
 * Active. Connection changes run under the filter's state lock, while m_mt has a lock of its own.
 */
#include "dshow/Pin.h"

#include <cstring>
#include <cwchar>

#include <objbase.h>
#include <uuids.h>

#include "dshow/ComBoundary.h"
#include "dshow/Enum.h"
#include "dshow/Filter.h"

namespace {

// Answers that only say "not this type"; anything else is worth reporting instead of
// the generic "no acceptable types".
bool IsTypeRefusal(HRESULT hr) {
    return hr == VFW_E_TYPE_NOT_ACCEPTED || hr == E_FAIL || hr == E_INVALIDARG || hr == S_FALSE ||
           hr == VFW_E_NO_ACCEPTABLE_TYPES;
}

}  // namespace

CBasePin::CBasePin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR pinName,
                   PIN_DIRECTION dir)
    : CUnknown(objectName, nullptr, phr),
      m_pFilter(filter),
      m_pLock(lock),
      m_pName(nullptr),
      m_dir(dir),
      m_NameText(pinName ? pinName : L"") {
    // Set here because m_NameText is declared after m_pName in the class and so is constructed
    // later; in the initialiser list the pointer would come from a string that does not exist yet.
    // Changing m_NameText afterwards could leave m_pName dangling.
    m_pName = m_NameText.c_str();
}

CBasePin::~CBasePin() = default;

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IPin)) return GetInterface(static_cast<IPin*>(this), ppv);
    if (IsEqualIID(riid, IID_IQualityControl)) return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() { return static_cast<IBaseFilter*>(m_pFilter)->AddRef(); }

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() { return static_cast<IBaseFilter*>(m_pFilter)->Release(); }

bool CBasePin::IsStopped() const { return m_pFilter->IsStopped(); }

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    if (!pReceivePin) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    if (!pmt) return AgreeMediaType(pReceivePin, nullptr);
    CMediaType proposed(*pmt);
    return AgreeMediaType(pReceivePin, &proposed);
}

// A complete type gets a single attempt, and its error goes back unchanged. Otherwise pass 0 takes
// the receiver's list and pass 1 our own, even when pass 0 failed for a reason other than the
// type.
HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
    if (pmt && !pmt->IsPartiallySpecified()) return AttemptConnection(pReceivePin, pmt);

    HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int pass = 0; pass < 2; ++pass) {
        ComPtr<IEnumMediaTypes> types;
        HRESULT hr = pass == 0 ? pReceivePin->EnumMediaTypes(types.ReleaseAndGetAddressOf())
                               : EnumMediaTypes(types.ReleaseAndGetAddressOf());
        if (FAILED(hr) || !types) continue;
        hr = TryMediaTypes(pReceivePin, pmt, types.Get());
        if (SUCCEEDED(hr)) return S_OK;
        // Keeps an informative error across the passes: if pass 0 ends with VFW_E_NO_ALLOCATOR and
        // pass 1 with VFW_E_NO_ACCEPTABLE_TYPES, the caller gets VFW_E_NO_ALLOCATOR. When both
        // passes report such an error, the later one wins.
        if (!IsTypeRefusal(hr)) result = hr;
    }
    return result;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
    HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
    if (FAILED(pEnum->Reset())) return result;
    for (;;) {
        AM_MEDIA_TYPE* next = nullptr;
        ULONG fetched = 0;
        if (pEnum->Next(1, &next, &fetched) != S_OK || fetched != 1 || !next) break;
        // The enumerator's block is ours to free, so it is copied and released at once; the
        // continue and the return below then have nothing to clean up.
        CMediaType candidate(*next);
        DeleteMediaType(next);
        if (pmt && !pmt->MatchesPartial(&candidate)) continue;
        HRESULT hr = AttemptConnection(pReceivePin, &candidate);
        if (SUCCEEDED(hr)) return S_OK;
        if (!IsTypeRefusal(hr)) result = hr;
    }
    return result;
}

// Makes one try with one type and leaves m_Connected empty unless the whole sequence succeeds. The
// caller holds m_pLock and has checked that the pin is stopped and free. CheckConnect is repeated
// for each type because BreakConnect drops what it gathered, such as the output pin's m_pInputPin.
HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    // Anything but S_OK is a refusal. S_FALSE passes SUCCEEDED, so it is turned into
    // VFW_E_TYPE_NOT_ACCEPTED; returned as it is, the callers would report a connection that was
    // not made.
    if (hr != S_OK) {
        BreakConnect();
        return SUCCEEDED(hr) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    m_Connected = pReceivePin;
    hr = SetMediaType(pmt);
    if (SUCCEEDED(hr)) {
        hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(pReceivePin);
            if (SUCCEEDED(hr)) return S_OK;
            // The peer already holds its half of the connection, so it has to be told; without
            // this, a peer built on this class would answer the next try with
            // VFW_E_ALREADY_CONNECTED.
            pReceivePin->Disconnect();
        }
    }
    m_Connected.Reset();
    BreakConnect();
    return hr;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (!pConnector || !pmt) return E_POINTER;
    if (m_dir == PINDIR_OUTPUT) return VFW_E_INVALID_DIRECTION;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType type(*pmt);
    hr = CheckMediaType(&type);
    // Unlike AttemptConnection, this replaces the hook's own error: the connecting pin sees a
    // plain type refusal and can go on to its next candidate.
    if (hr != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    m_Connected = pConnector;
    hr = SetMediaType(&type);
    if (SUCCEEDED(hr)) hr = CompleteConnect(pConnector);
    if (FAILED(hr)) {
        m_Connected.Reset();
        BreakConnect();
    }
    return hr;
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    if (!m_Connected) return S_FALSE;
    // BreakConnect runs while m_Connected is still set, so an override can reach the peer; if it
    // fails, the pin stays connected. This side alone is undone: the peer needs its own Disconnect
    // call.
    HRESULT hr = BreakConnect();
    if (FAILED(hr)) return hr;
    m_Connected.Reset();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
    if (!pPin) return E_POINTER;
    CAutoLock lock(m_pLock);
    *pPin = nullptr;
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected.CopyTo(pPin);
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    CAutoLock lock(m_pLock);
    // m_mt outlives the connection, so this check keeps an old type from being reported; the
    // caller gets an empty one instead.
    if (!m_Connected) {
        *pmt = AM_MEDIA_TYPE();
        return VFW_E_NOT_CONNECTED;
    }
    platform::AutoLock type(m_TypeLock);
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    if (!pInfo) return E_POINTER;
    pInfo->pFilter = static_cast<IBaseFilter*>(m_pFilter);
    pInfo->pFilter->AddRef();
    pInfo->dir = m_dir;
    // wcsncpy adds no terminator when the name fills the count, hence the explicit one below:
    // MAX_PIN_NAME is 128, so a 200-character name becomes 127 characters and a zero.
    std::wcsncpy(pInfo->achName, m_pName, MAX_PIN_NAME - 1);
    pInfo->achName[MAX_PIN_NAME - 1] = L'\0';
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    if (!pPinDir) return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
    if (!Id) return E_POINTER;
    // Bytes, with room for the terminator: a two-character name needs (2 + 1) * 2 = 6. The caller
    // frees the block with CoTaskMemFree.
    size_t bytes = (m_NameText.size() + 1) * sizeof(WCHAR);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*Id) return E_OUTOFMEMORY;
    std::memcpy(*Id, m_NameText.c_str(), bytes);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    CMediaType type(*pmt);
    HRESULT hr = CheckMediaType(&type);
    return hr == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return ComBoundary([&]() -> HRESULT {
        // Born with the reference handed to the caller.
        *ppEnum = new CEnumMediaTypes(this);
        return S_OK;
    });
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin** /*apPin*/, ULONG* /*nPin*/) { return E_NOTIMPL; }

STDMETHODIMP CBasePin::EndOfStream() { return S_OK; }

STDMETHODIMP CBasePin::BeginFlush() { return S_OK; }

STDMETHODIMP CBasePin::EndFlush() { return S_OK; }

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter* pSelf, Quality q) {
    if (!m_pQSink) return E_NOTIMPL;
    return m_pQSink->Notify(pSelf, q);
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
    m_pQSink = piqc;
    return S_OK;
}

// A derived pin that does not override this offers no types of its own, since a non-S_OK answer
// ends the enumeration; it then depends on the peer's list or a complete proposal.
HRESULT CBasePin::GetMediaType(int /*position*/, CMediaType* /*pMediaType*/) { return E_UNEXPECTED; }

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) { return SetCurrentType(*pmt); }

CMediaType CBasePin::CurrentType() const {
    platform::AutoLock type(m_TypeLock);
    return m_mt;
}

HRESULT CBasePin::SetCurrentType(const AM_MEDIA_TYPE& type) {
    platform::AutoLock hold(m_TypeLock);
    return m_mt.Set(type);
}

HRESULT CBasePin::CheckConnect(IPin* pPin) {
    PIN_DIRECTION other;
    HRESULT hr = pPin->QueryDirection(&other);
    if (FAILED(hr)) return hr;
    return other == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin* /*pReceivePin*/) { return S_OK; }

// Runs after failed tries as well as from Disconnect, so an override has to cope with a connection
// that was made in part or not at all.
HRESULT CBasePin::BreakConnect() { return S_OK; }

HRESULT CBasePin::Active() { return S_OK; }

HRESULT CBasePin::Inactive() { return S_OK; }

HRESULT CBasePin::Run(REFERENCE_TIME /*tStart*/) { return S_OK; }

CBaseOutputPin::CBaseOutputPin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                               LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, phr, pinName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() = default;

HRESULT CBaseOutputPin::CheckConnect(IPin* pPin) {
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr)) return hr;
    return pPin->QueryInterface(IID_IMemInputPin, m_pInputPin.ReleaseAndGetVoidAddress());
}

HRESULT CBaseOutputPin::CompleteConnect(IPin* /*pReceivePin*/) {
    return DecideAllocator(m_pInputPin.Get(), m_pAllocator.ReleaseAndGetAddressOf());
}

// Decommits before letting the allocator go, so a thread blocked in GetBuffer is woken. Both
// pointers may already be empty, as after a failed CheckConnect.
HRESULT CBaseOutputPin::BreakConnect() {
    if (m_pAllocator) {
        m_pAllocator->Decommit();
        m_pAllocator.Reset();
    }
    m_pInputPin.Reset();
    return S_OK;
}

// Without an allocator there are no buffers to deliver, so starting fails, whereas Inactive
// accepts its absence and lets a stop go through.
HRESULT CBaseOutputPin::Active() {
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
    if (m_pAllocator) return m_pAllocator->Decommit();
    return S_OK;
}

STDMETHODIMP CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }

STDMETHODIMP CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }

STDMETHODIMP CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    if (!pPin || !ppAlloc) return E_POINTER;
    *ppAlloc = nullptr;

    // One negotiation round for a given allocator. The requirements are read anew each time
    // because DecideBufferSize may change props, and the sizes are set before the peer is
    // notified, so it is handed an allocator already configured. FALSE means the samples are not
    // read-only.
    auto tryAllocator = [this, pPin](IMemAllocator* allocator) {
        ALLOCATOR_PROPERTIES props = {};
        pPin->GetAllocatorRequirements(&props);  // E_NOTIMPL leaves the zeroes
        if (props.cbAlign == 0) props.cbAlign = 1;
        HRESULT hr = DecideBufferSize(allocator, &props);
        if (SUCCEEDED(hr)) hr = pPin->NotifyAllocator(allocator, FALSE);
        return hr;
    };

    ComPtr<IMemAllocator> allocator;
    HRESULT hr = pPin->GetAllocator(allocator.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && allocator) {
        hr = tryAllocator(allocator.Get());
        if (SUCCEEDED(hr)) {
            *ppAlloc = allocator.Detach();
            return S_OK;
        }
    }
    // Reached when the peer offers no allocator or its own did not work out; that earlier error is
    // dropped. Detach below hands the reference to ppAlloc without releasing it.
    hr = InitAllocator(allocator.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    hr = tryAllocator(allocator.Get());
    if (FAILED(hr)) return hr;
    *ppAlloc = allocator.Detach();
    return S_OK;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** ppAlloc) {
    return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            reinterpret_cast<void**>(ppAlloc));
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                          REFERENCE_TIME* pEndTime, DWORD dwFlags) {
    if (!ppSample) return E_POINTER;
    *ppSample = nullptr;
    if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
    return m_pAllocator->GetBuffer(ppSample, pStartTime, pEndTime, dwFlags);
}

// Takes no state lock: a state change can hold that lock while it waits for the streaming thread,
// so waiting for it here could deadlock. The peer's answer is returned unchanged, including
// S_FALSE, which by convention asks the sender to stop.
HRESULT CBaseOutputPin::Deliver(IMediaSample* pSample) {
    if (!m_pInputPin) return VFW_E_NOT_CONNECTED;
    return m_pInputPin->Receive(pSample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return m_Connected->NewSegment(tStart, tStop, dRate);
}

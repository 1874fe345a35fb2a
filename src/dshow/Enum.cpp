/*
 * Walks a filter's pins, or a pin's media types, by an index that each enumerator keeps for
 * itself, asking the owner for the item at that index every time instead of holding a snapshot.
 * Each enumerator holds a reference on its owner from constructor to destructor and starts with a
 * count of one, which belongs to whoever created it. The pin walk also remembers the filter's pin
 * version and stops answering once that changes, until Reset takes the new one. The media type
 * walk has no such check and ends where the pin stops returning S_OK.
 */
#include "dshow/Enum.h"

#include "dshow/ComBoundary.h"
#include "dshow/Filter.h"
#include "dshow/MediaType.h"
#include "dshow/Pin.h"

namespace {

template <class Interface>
HRESULT QueryEnumerator(Interface* self, REFIID own, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, own)) return GetInterface(self, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

}  // namespace

CEnumPins::CEnumPins(CBaseFilter* filter, int position, LONG version)
    : CBaseObject(NAME("Pin enumerator")),
      m_pFilter(filter),
      m_Position(position),
      m_Version(version < 0 ? filter->GetPinVersion() : version) {
    static_cast<IBaseFilter*>(m_pFilter)->AddRef();
}

CEnumPins::~CEnumPins() { static_cast<IBaseFilter*>(m_pFilter)->Release(); }

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv) {
    return QueryEnumerator(static_cast<IEnumPins*>(this), IID_IEnumPins, riid, ppv);
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) CEnumPins::Release() {
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
    if (!ppPins) return E_POINTER;
    // With no pcFetched the caller could not learn of a short result, so that is accepted only for
    // requests of at most one pin.
    if (cPins > 1 && !pcFetched) return E_INVALIDARG;
    if (pcFetched) *pcFetched = 0;
    if (m_Version != m_pFilter->GetPinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG fetched = 0;
    while (fetched < cPins) {
        CBasePin* pin = m_pFilter->GetPin(m_Position);
        if (!pin) break;
        ++m_Position;
        ppPins[fetched] = static_cast<IPin*>(pin);
        ppPins[fetched]->AddRef();
        ++fetched;
    }
    if (pcFetched) *pcFetched = fetched;
    // With three pins and m_Position at 1, a request for four hands out two, leaves m_Position at
    // 3 and returns S_FALSE.
    return fetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) {
    if (m_Version != m_pFilter->GetPinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    int count = m_pFilter->GetPinCount();
    int left = count - m_Position;
    // A negative value would turn into a huge ULONG in the comparison below and let the skip
    // through.
    if (left < 0) left = 0;
    // With five pins and m_Position at 3, left is 2, so Skip(4) parks at 5 and returns S_FALSE,
    // while Skip(2) also lands on 5 but returns S_OK.
    if (cPins > static_cast<ULONG>(left)) {
        m_Position = count;
        return S_FALSE;
    }
    m_Position += static_cast<int>(cPins);
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset() {
    m_Version = m_pFilter->GetPinVersion();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) {
    if (!ppEnum) return E_POINTER;
    if (m_Version != m_pFilter->GetPinVersion()) {
        *ppEnum = nullptr;
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    *ppEnum = nullptr;
    return ComBoundary([&]() -> HRESULT {
        *ppEnum = new CEnumPins(m_pFilter, m_Position, m_Version);
        return S_OK;
    });
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, int position)
    : CBaseObject(NAME("Media type enumerator")), m_pPin(pin), m_Position(position) {
    static_cast<IPin*>(m_pPin)->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { static_cast<IPin*>(m_pPin)->Release(); }

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv) {
    return QueryEnumerator(static_cast<IEnumMediaTypes*>(this), IID_IEnumMediaTypes, riid, ppv);
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release() {
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) {
    if (!ppMediaTypes) return E_POINTER;
    if (cMediaTypes > 1 && !pcFetched) return E_INVALIDARG;
    if (pcFetched) *pcFetched = 0;
    ULONG fetched = 0;
    while (fetched < cMediaTypes) {
        CMediaType type;
        // Compared with S_OK rather than tested with SUCCEEDED, because a pin may report the end
        // of its list with a success code such as VFW_S_NO_MORE_ITEMS.
        if (m_pPin->GetMediaType(m_Position, &type) != S_OK) break;
        AM_MEDIA_TYPE* copy = CreateMediaType(&type);
        if (!copy) {
            // Nothing half-handed-out: free what this call already produced.
            for (ULONG i = 0; i < fetched; ++i) {
                DeleteMediaType(ppMediaTypes[i]);
                ppMediaTypes[i] = nullptr;
            }
            // Steps back so that a retry yields the same types: if the walk began at 2 and the
            // third copy fails, m_Position goes from 4 back to 2, and pcFetched still reads 0.
            m_Position -= static_cast<int>(fetched);
            return E_OUTOFMEMORY;
        }
        ppMediaTypes[fetched++] = copy;
        ++m_Position;
    }
    if (pcFetched) *pcFetched = fetched;
    return fetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes) {
    // Positions exist only as far as the pin answers for them.
    while (cMediaTypes > 0) {
        CMediaType type;
        if (m_pPin->GetMediaType(m_Position, &type) != S_OK) return S_FALSE;
        ++m_Position;
        --cMediaTypes;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    return ComBoundary([&]() -> HRESULT {
        *ppEnum = new CEnumMediaTypes(m_pPin, m_Position);
        return S_OK;
    });
}

#pragma once
// Enumerators handed out by filters and pins.
#include <windows.h>
#include <dshow.h>

#include "dshow/ComPtr.h"
#include "dshow/Unknown.h"

class CBaseFilter;
class CBasePin;

// Walks the filter's pins by index. When the filter's pins change, Next and Skip answer
// VFW_E_ENUM_OUT_OF_SYNC until Reset.
class CEnumPins : public IEnumPins, public CBaseObject {
public:
    // Holds a reference on the filter. position: where Clone left off.
    explicit CEnumPins(CBaseFilter* filter, int position = 0, LONG version = -1);
    ~CEnumPins() override;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;

private:
    volatile LONG m_cRef = 1;
    CBaseFilter* m_pFilter;  // AddRef'd through its IBaseFilter
    int m_Position;
    LONG m_Version;
};

// Asks the pin's GetMediaType position by position; each type is handed out as a
// CoTaskMemAlloc'd AM_MEDIA_TYPE the caller frees with DeleteMediaType.
class CEnumMediaTypes : public IEnumMediaTypes, public CBaseObject {
public:
    // Holds a reference on the pin (so on its filter).
    explicit CEnumMediaTypes(CBasePin* pin, int position = 0);
    ~CEnumMediaTypes() override;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

private:
    volatile LONG m_cRef = 1;
    CBasePin* m_pPin;
    int m_Position;
};

#pragma once
// Owners and error handling for the COM and DirectShow objects camtool touches.
#include <windows.h>
#include <dshow.h>
#include <wrl/client.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace camtool {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// A failed step: what was attempted, the system's text for the HRESULT it returned, and the
// HRESULT itself.
class HrError : public std::runtime_error {
public:
    HrError(const std::string& what, HRESULT hr);
    HRESULT Result() const { return m_Hr; }

private:
    HRESULT m_Hr;
};

// A failure that has no HRESULT of its own (no device, no frames in time).
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline void Check(HRESULT hr, const char* what) {
    if (FAILED(hr))
        throw HrError(what, hr);
}

std::string HexResult(HRESULT hr);
// The system's own words for an error code, from FormatMessage (for HRESULTs, DirectShow's
// messages too); empty when the system has none.
std::string SystemMessage(DWORD code);
// "what: the system's message" for a failed file operation, or "what (error N)" when the
// system has no words for it.
std::string FileFailure(const std::string& what, DWORD code);
std::string Utf8(const wchar_t* text);
std::wstring Wide(const std::string& utf8);

class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

class Variant {
public:
    Variant() { VariantInit(&m_V); }
    ~Variant() { VariantClear(&m_V); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* Out() { return &m_V; }
    const VARIANT& Get() const { return m_V; }

private:
    VARIANT m_V;
};

// Frees what a media type's producer allocated: the format block, the unknown, and,
// for types handed out by pointer, the structure itself.
void FreeMediaTypeFields(AM_MEDIA_TYPE& mt);

struct MediaTypeDeleter {
    void operator()(AM_MEDIA_TYPE* mt) const {
        FreeMediaTypeFields(*mt);
        CoTaskMemFree(mt);
    }
};
using MediaTypePtr = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;

// A media type filled into caller storage (ISampleGrabber::GetConnectedMediaType).
class MediaTypeValue {
public:
    MediaTypeValue() = default;
    ~MediaTypeValue() { FreeMediaTypeFields(m_Mt); }
    MediaTypeValue(const MediaTypeValue&) = delete;
    MediaTypeValue& operator=(const MediaTypeValue&) = delete;
    AM_MEDIA_TYPE* Out() { return &m_Mt; }
    const AM_MEDIA_TYPE& Get() const { return m_Mt; }

private:
    AM_MEDIA_TYPE m_Mt{};
};

// The bitmap header of a FORMAT_VideoInfo type, or null for any other format block.
const BITMAPINFOHEADER* VideoBitmapHeader(const AM_MEDIA_TYPE& mt);
REFERENCE_TIME VideoFrameInterval(const AM_MEDIA_TYPE& mt);

} // namespace camtool

#pragma once
// AM_MEDIA_TYPE as a value: copies duplicate the format block and AddRef pUnk.
//
// Media types handed across COM boundaries are CoTaskMemAlloc'd (the structure and its
// format block), and the receiver frees them with DeleteMediaType / FreeMediaType.
#include <windows.h>
#include <dshow.h>

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    explicit CMediaType(const GUID* majortype);
    CMediaType(const AM_MEDIA_TYPE& other);
    CMediaType(const CMediaType& other);
    CMediaType(CMediaType&& other) noexcept;
    ~CMediaType();

    CMediaType& operator=(const AM_MEDIA_TYPE& other);
    CMediaType& operator=(const CMediaType& other);
    CMediaType& operator=(CMediaType&& other) noexcept;
    // Deep copy; E_OUTOFMEMORY leaves this type empty.
    HRESULT Set(const AM_MEDIA_TYPE& other);

    // Compares types, subtypes, format types and format blocks.
    bool operator==(const AM_MEDIA_TYPE& other) const;
    bool operator!=(const AM_MEDIA_TYPE& other) const { return !(*this == other); }
    // GUID_NULL in this type's major type, subtype or format type acts as a wildcard.
    bool MatchesPartial(const AM_MEDIA_TYPE* other) const;
    bool IsPartiallySpecified() const;
    bool IsValid() const { return majortype != GUID_NULL; }

    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    const GUID* FormatType() const { return &formattype; }
    ULONG FormatLength() const { return cbFormat; }
    BYTE* Format() const { return pbFormat; }
    ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }
    bool IsFixedSize() const { return bFixedSizeSamples != FALSE; }
    bool IsTemporalCompressed() const { return bTemporalCompression != FALSE; }

    void SetType(const GUID* type) { majortype = *type; }
    void SetSubtype(const GUID* type) { subtype = *type; }
    void SetFormatType(const GUID* type) { formattype = *type; }
    void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }
    // A non-zero size also makes the samples fixed-size.
    void SetSampleSize(ULONG size);
    void SetVariableSize();

    // A zeroed format block of the given size (replacing any old one); null on failure.
    BYTE* AllocFormatBuffer(ULONG length);
    // Resizes keeping the leading bytes; new bytes are zero. Null on failure (old block kept).
    BYTE* ReallocFormatBuffer(ULONG length);
    // Copies the block; false on allocation failure.
    bool SetFormat(const BYTE* format, ULONG length);
    void ResetFormatBuffer();
    // Frees everything and zeroes the structure (as a fresh CMediaType).
    void InitMediaType();
};

// Frees the format block and pUnk of a type, leaving the structure itself.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);
// Frees a CoTaskMemAlloc'd type completely; null is ignored.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt);
// A CoTaskMemAlloc'd deep copy, or null when out of memory.
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* src);
// Deep copy into an uninitialised structure; E_OUTOFMEMORY leaves dst without a format block.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src);

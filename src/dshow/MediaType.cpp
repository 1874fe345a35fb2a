/*
 * Manages the two resources an AM_MEDIA_TYPE can own, its format block and its pUnk reference,
 * first through free functions and then through CMediaType, which ties them to object lifetime.
 * Copies go through CopyMediaType, which duplicates the block and takes a reference, while moves
 * transfer both and blank the source. Blocks come from the COM task allocator throughout, so a
 * type can cross a COM boundary and be freed by the receiver.
 */
#include "dshow/MediaType.h"

#include <cstring>

#include <objbase.h>

void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.pbFormat) {
        CoTaskMemFree(mt.pbFormat);
        mt.pbFormat = nullptr;
    }
    // The GUIDs and sample fields are left as they were; InitMediaType is the one that resets
    // those too.
    mt.cbFormat = 0;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src) {
    *dst = *src;
    // A length without a block, or a block without a length, is copied as no format at all, so dst
    // has either both or neither.
    if (src->cbFormat && src->pbFormat) {
        dst->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src->cbFormat));
        if (!dst->pbFormat) {
            dst->cbFormat = 0;
            // No reference has been taken yet, so the borrowed pointer is dropped; freeing dst
            // later would otherwise release a reference belonging to src.
            dst->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(dst->pbFormat, src->pbFormat, src->cbFormat);
    } else {
        dst->pbFormat = nullptr;
        dst->cbFormat = 0;
    }
    if (dst->pUnk) dst->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* src) {
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt) return nullptr;
    if (FAILED(CopyMediaType(pmt, src))) {
        // Freeing the bare structure is enough, because a failed CopyMediaType leaves no block or
        // reference in it.
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

namespace {
void Zero(AM_MEDIA_TYPE& mt) {
    std::memset(&mt, 0, sizeof(mt));
    // A blank type describes fixed-size samples of one byte, not the all-zero state.
    mt.bFixedSizeSamples = TRUE;
    mt.lSampleSize = 1;
}
}  // namespace

CMediaType::CMediaType() : AM_MEDIA_TYPE() { Zero(*this); }

CMediaType::CMediaType(const GUID* type) : CMediaType() { majortype = *type; }

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : CMediaType() { Set(other); }

CMediaType::CMediaType(const CMediaType& other) : CMediaType() { Set(other); }

// The base copy takes over the raw pointers, and Zero then clears them in other without freeing;
// otherwise both destructors would free the same block.
CMediaType::CMediaType(CMediaType&& other) noexcept : AM_MEDIA_TYPE(other) { Zero(other); }

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
    Set(other);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& other) {
    Set(other);
    return *this;
}

CMediaType& CMediaType::operator=(CMediaType&& other) noexcept {
    if (this != &other) {
        FreeMediaType(*this);
        static_cast<AM_MEDIA_TYPE&>(*this) = other;
        Zero(other);
    }
    return *this;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& other) {
    if (&other == this) return S_OK;
    // Copy first: other may be owned by something our old pUnk keeps alive.
    AM_MEDIA_TYPE copy;
    HRESULT hr = CopyMediaType(&copy, &other);
    FreeMediaType(*this);
    static_cast<AM_MEDIA_TYPE&>(*this) = copy;
    if (FAILED(hr)) FreeMediaType(*this);
    return hr;
}

bool CMediaType::operator==(const AM_MEDIA_TYPE& other) const {
    // Sample size, the fixed-size flag and temporal compression are not compared, so types
    // differing only in those count as equal.
    return IsEqualGUID(majortype, other.majortype) && IsEqualGUID(subtype, other.subtype) &&
           IsEqualGUID(formattype, other.formattype) && cbFormat == other.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

bool CMediaType::MatchesPartial(const AM_MEDIA_TYPE* other) const {
    if (majortype != GUID_NULL && !IsEqualGUID(majortype, other->majortype)) return false;
    if (subtype != GUID_NULL && !IsEqualGUID(subtype, other->subtype)) return false;
    // The format block is examined only when this type names a format type. With only majortype
    // set, any subtype and format of that major type match.
    if (formattype != GUID_NULL) {
        if (!IsEqualGUID(formattype, other->formattype)) return false;
        if (cbFormat != other->cbFormat) return false;
        if (cbFormat && std::memcmp(pbFormat, other->pbFormat, cbFormat) != 0) return false;
    }
    return true;
}

bool CMediaType::IsPartiallySpecified() const {
    return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}

void CMediaType::SetSampleSize(ULONG size) {
    if (size == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = size;
    }
}

void CMediaType::SetVariableSize() {
    bFixedSizeSamples = FALSE;
    lSampleSize = 0;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block) return nullptr;
    std::memset(block, 0, length);
    // The old block is released only once the new one exists, so a failed allocation leaves the
    // current format intact. A null result for length zero, by contrast, means the format was
    // cleared.
    ResetFormatBuffer();
    pbFormat = block;
    cbFormat = length;
    return block;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block) return nullptr;
    std::memset(block, 0, length);
    // Copies the smaller of the two sizes: growing from 40 to 60 bytes keeps 40 and leaves 20
    // zero, while shrinking to 16 keeps the first 16.
    if (pbFormat) std::memcpy(block, pbFormat, cbFormat < length ? cbFormat : length);
    ResetFormatBuffer();
    pbFormat = block;
    cbFormat = length;
    return block;
}

bool CMediaType::SetFormat(const BYTE* format, ULONG length) {
    if (length && !format) return false;
    if (length == 0) {
        ResetFormatBuffer();
        return true;
    }
    // The source may be our own block, so it is copied before the old one goes.
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block) return false;
    std::memcpy(block, format, length);
    ResetFormatBuffer();
    pbFormat = block;
    cbFormat = length;
    return true;
}

void CMediaType::ResetFormatBuffer() {
    if (pbFormat) CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

void CMediaType::InitMediaType() {
    // The resources must go first, since Zero overwrites the pointers without freeing them.
    FreeMediaType(*this);
    Zero(*this);
}

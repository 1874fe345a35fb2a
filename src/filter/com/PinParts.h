#pragma once
// What the parts of the output pin share: its diagnostics and the view of a media type's
// video header that the format rules read. Included by the pin's own sources only.
#include <climits>
#include <cstddef>
#include <cstring>

#include <windows.h>
#include <amvideo.h>

#include "filter/engine/DeliverableProfile.h"
#include "filter/formats/VideoTypeRules.h"
#include "platform/Debug.h"

namespace pin_parts {

// Writes the qualified text in the deliverable that names methods, the bare one (if any)
// in the other.
inline void Trace(const char* qualified, const char* bare = nullptr) {
    const char* text = ActiveProfile().qualifiedMessages ? qualified : bare;
    if (text) platform::DebugOutput(text);
}

inline void TraceQualifiedOnly(const char* text) { Trace(text, nullptr); }

// The video header of a type, or null when its format block is too short to hold one:
// types proposed by others reach m_mt without any guarantee about their block.
inline const VIDEOINFOHEADER* VideoHeader(const AM_MEDIA_TYPE& type) {
    if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}
inline VIDEOINFOHEADER* VideoHeader(AM_MEDIA_TYPE& type) {
    return const_cast<VIDEOINFOHEADER*>(VideoHeader(static_cast<const AM_MEDIA_TYPE&>(type)));
}

// The format rules read the headers at these offsets.
static_assert(sizeof(GUID) == sizeof(VideoTypeRules::Guid));
static_assert(sizeof(VIDEOINFOHEADER) == VideoTypeRules::kVideoHeaderSize);
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == VideoTypeRules::kAvgTimePerFrameOffset);
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == VideoTypeRules::kBitmapHeaderOffset);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == VideoTypeRules::kWidthOffset);
static_assert(offsetof(BITMAPINFOHEADER, biHeight) == VideoTypeRules::kHeightOffset);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == VideoTypeRules::kBitCountOffset);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == VideoTypeRules::kCompressionOffset);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == VideoTypeRules::kSizeImageOffset);

inline VideoTypeRules::Guid BytesOf(const GUID& guid) {
    VideoTypeRules::Guid bytes;
    std::memcpy(bytes.data(), &guid, bytes.size());
    return bytes;
}

inline VideoTypeRules::TypeView ViewOf(const AM_MEDIA_TYPE& type) {
    VideoTypeRules::TypeView view;
    view.major = BytesOf(type.majortype);
    view.subtype = BytesOf(type.subtype);
    view.formatType = BytesOf(type.formattype);
    view.format = type.pbFormat;
    view.formatSize = type.cbFormat;
    return view;
}

}  // namespace pin_parts

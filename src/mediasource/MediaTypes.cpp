#include "mediasource/MediaTypes.h"

#include <mfapi.h>
#include <mferror.h>

#include "dshow/ComPtr.h"

namespace mediasource {
namespace {

bool IsYuv(convert::PixelFormat format) {
    return format == convert::PixelFormat::Nv12 || format == convert::PixelFormat::Yuy2;
}

// A value the host stated must be ours; one it left out is ours by default.
bool SameIfStated(IMFMediaType* type, REFGUID key, UINT32 ours, UINT32 unknown = ~0u) {
    UINT32 value = 0;
    return FAILED(type->GetUINT32(key, &value)) || value == ours || value == unknown;
}

}  // namespace

const GUID& SubtypeOf(convert::PixelFormat format) {
    switch (format) {
    case convert::PixelFormat::Nv12: return MFVideoFormat_NV12;
    case convert::PixelFormat::Yuy2: return MFVideoFormat_YUY2;
    case convert::PixelFormat::Rgb32: return MFVideoFormat_RGB32;
    case convert::PixelFormat::Rgb24: break;
    }
    return MFVideoFormat_RGB24;
}

HRESULT MakeMediaType(const OfferedType& offered, IMFMediaType** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    ComPtr<IMFMediaType> type;
    HRESULT hr = MFCreateMediaType(type.ReleaseAndGetAddressOf());
    auto set = [&](HRESULT step) {
        if (SUCCEEDED(hr)) hr = step;
    };
    set(type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video));
    set(type->SetGUID(MF_MT_SUBTYPE, SubtypeOf(offered.format)));
    set(MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, UINT32(offered.width), UINT32(offered.height)));
    set(MFSetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, offered.rateNumerator, offered.rateDenominator));
    set(MFSetAttributeRatio(type.Get(), MF_MT_FRAME_RATE_RANGE_MIN, offered.minRateNumerator, offered.minRateDenominator));
    set(MFSetAttributeRatio(type.Get(), MF_MT_FRAME_RATE_RANGE_MAX, offered.maxRateNumerator, offered.maxRateDenominator));
    set(MFSetAttributeRatio(type.Get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1));
    // Rows run top-down in every format: the stride is positive.
    set(type->SetUINT32(MF_MT_DEFAULT_STRIDE, UINT32(offered.stride)));
    set(type->SetUINT32(MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive));
    set(type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE));
    set(type->SetUINT32(MF_MT_FIXED_SIZE_SAMPLES, TRUE));
    set(type->SetUINT32(MF_MT_SAMPLE_SIZE, UINT32(offered.bytes)));
    set(type->SetUINT32(MF_MT_TRANSFER_FUNCTION, MFVideoTransFunc_709));
    if (IsYuv(offered.format)) {
        set(type->SetUINT32(MF_MT_YUV_MATRIX, MFVideoTransferMatrix_BT601));
        set(type->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_16_235));
    } else {
        set(type->SetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, MFNominalRange_0_255));
    }
    if (SUCCEEDED(hr)) *out = type.Detach();
    return hr;
}

int MatchOffered(const std::vector<OfferedType>& types, IMFMediaType* type) {
    if (!type) return -1;
    GUID major = GUID_NULL, subtype = GUID_NULL;
    UINT32 width = 0, height = 0;
    if (FAILED(type->GetGUID(MF_MT_MAJOR_TYPE, &major)) || major != MFMediaType_Video) return -1;
    if (FAILED(type->GetGUID(MF_MT_SUBTYPE, &subtype))) return -1;
    if (FAILED(MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height))) return -1;
    for (size_t i = 0; i < types.size(); ++i) {
        const OfferedType& offered = types[i];
        if (SubtypeOf(offered.format) != subtype || UINT32(offered.width) != width || UINT32(offered.height) != height)
            continue;
        const UINT32 range = IsYuv(offered.format) ? MFNominalRange_16_235 : MFNominalRange_0_255;
        if (!SameIfStated(type, MF_MT_DEFAULT_STRIDE, UINT32(offered.stride)) ||
            !SameIfStated(type, MF_MT_INTERLACE_MODE, MFVideoInterlace_Progressive) ||
            !SameIfStated(type, MF_MT_VIDEO_NOMINAL_RANGE, range, MFNominalRange_Unknown))
            return -1;
        return static_cast<int>(i);
    }
    return -1;
}

}  // namespace mediasource

/*
 * Turns a raw kernel-streaming property request into calls on the camera controls and writes the
 * answer back in the property sets' own byte layout. KsProperty checks pointers and lengths,
 * copies the request out, maps its set and id to a Property and asks the camera for that
 * property's range; then Get, Set or BasicSupportOf does the work. Those three rely on the checks
 * already made and on *bytesReturned being zero when they start. No state is kept here between
 * calls.
 */
#include "kscontrols/KsProperty.h"

#include <ksmedia.h>
#include <wtypes.h>

#include <cstddef>
#include <cstring>

#include "dshow/ComBoundary.h"
#include "filter/engine/StandardProperties.h"

namespace kscontrols {

namespace {

using camera_controls::Property;
using camera_controls::Range;
using camera_controls::Result;
using camera_controls::StandardSet;
namespace ids = camera_controls::standard_id;

// KsProperty hands the request's Id to StandardProperty as a plain number, so these values have to
// agree. Exposure is the one id checked here against the camera control set; the others belong to
// the video proc amp set.
static_assert(ids::kBrightness == KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS && ids::kContrast == KSPROPERTY_VIDEOPROCAMP_CONTRAST &&
                  ids::kSaturation == KSPROPERTY_VIDEOPROCAMP_SATURATION &&
                  ids::kSharpness == KSPROPERTY_VIDEOPROCAMP_SHARPNESS && ids::kGamma == KSPROPERTY_VIDEOPROCAMP_GAMMA &&
                  ids::kWhiteBalance == KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE &&
                  ids::kGain == KSPROPERTY_VIDEOPROCAMP_GAIN && ids::kExposure == KSPROPERTY_CAMERACONTROL_EXPOSURE,
              "the standard ids are the property sets' own");
// Flags pass between the controls and the caller's data with nothing but a cast, in both
// directions, so the bits must mean the same on each side.
static_assert(camera_controls::kAuto == KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO &&
                  camera_controls::kManual == KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL &&
                  camera_controls::kAuto == KSPROPERTY_CAMERACONTROL_FLAGS_AUTO &&
                  camera_controls::kManual == KSPROPERTY_CAMERACONTROL_FLAGS_MANUAL,
              "the flags are the property sets' own");

// Both sets carry their value in one layout, so one code path serves them.
using ValueData = KSPROPERTY_VIDEOPROCAMP_S;
static_assert(sizeof(KSPROPERTY_CAMERACONTROL_S) == sizeof(ValueData) &&
                  offsetof(KSPROPERTY_CAMERACONTROL_S, Value) == offsetof(ValueData, Value) &&
                  offsetof(KSPROPERTY_CAMERACONTROL_S, Flags) == offsetof(ValueData, Flags) &&
                  offsetof(KSPROPERTY_CAMERACONTROL_S, Capabilities) == offsetof(ValueData, Capabilities),
              "the two sets share their data layout");
constexpr ULONG kValueSize = sizeof(ValueData);

// The whole basic-support answer: the description, then its two member lists.
struct BasicSupport {
    // The members stand in the order they are sent, because BasicSupportOf copies a prefix of this
    // struct as raw bytes. The description takes 40 bytes, each header 16, the range 16 and the
    // default value 4, so 92 bytes go out, while alignment rounds the struct itself up to 96.
    KSPROPERTY_DESCRIPTION description;
    KSPROPERTY_MEMBERSHEADER rangeHeader;
    KSPROPERTY_STEPPING_LONG range;
    KSPROPERTY_MEMBERSHEADER defaultHeader;
    LONG defaultValue;
};
// What a caller receives ends with the default value; the struct's tail padding is not
// part of it.
constexpr ULONG kBasicSupportSize = offsetof(BasicSupport, defaultValue) + sizeof(LONG);
constexpr ULONG kDescriptionSize = sizeof(KSPROPERTY_DESCRIPTION);
constexpr ULONG kAccessFlagsSize = sizeof(ULONG);

HRESULT Win32(DWORD error) { return HRESULT_FROM_WIN32(error); }

// A property the camera lacks gets the same code as an unknown id. The return after the switch
// serves a value that matches none of the enumerators.
HRESULT ResultCode(Result result) {
    switch (result) {
    case Result::Ok: return S_OK;
    case Result::Unsupported: return Win32(ERROR_NOT_FOUND);
    case Result::InvalidArgument: return E_INVALIDARG;
    case Result::Failed: return E_FAIL;
    }
    return E_FAIL;
}

// Whether the caller's buffer takes `needed` bytes; if not, the answer that says how
// many it needs.
bool Fits(ULONG dataLength, ULONG needed, ULONG* bytesReturned, HRESULT* hr) {
    // A longer buffer passes too; the caller of Fits then reports the size it used, not the size
    // offered. With 40 bytes needed, a length of 0 gives ERROR_MORE_DATA and 39 gives
    // ERROR_INSUFFICIENT_BUFFER, and both put 40 in *bytesReturned.
    if (dataLength >= needed) return true;
    *bytesReturned = needed;
    *hr = Win32(dataLength == 0 ? ERROR_MORE_DATA : ERROR_INSUFFICIENT_BUFFER);
    return false;
}

// Value and flags are read from the camera now, while Capabilities comes from the range KsProperty
// fetched just before. The room is checked first, so a size query does not reach controls.Get.
HRESULT Get(camera_controls::CameraControls& controls, Property property, const Range& range, void* data,
            ULONG dataLength, ULONG* bytesReturned) {
    HRESULT hr = S_OK;
    if (!Fits(dataLength, kValueSize, bytesReturned, &hr)) return hr;
    long value = 0, flags = 0;
    const Result result = controls.Get(property, value, flags);
    if (result != Result::Ok) return ResultCode(result);
    // The data's KSPROPERTY is often the request itself: only the answer's members are written.
    auto* bytes = static_cast<unsigned char*>(data);
    const LONG answerValue = value;
    const ULONG answerFlags = ULONG(flags);
    const ULONG capabilities = ULONG(range.flags);
    // Copying to byte offsets lets the buffer have any alignment. The three members sit at bytes
    // 24, 28 and 32, behind the 24-byte KSPROPERTY.
    std::memcpy(bytes + offsetof(ValueData, Value), &answerValue, sizeof answerValue);
    std::memcpy(bytes + offsetof(ValueData, Flags), &answerFlags, sizeof answerFlags);
    std::memcpy(bytes + offsetof(ValueData, Capabilities), &capabilities, sizeof capabilities);
    *bytesReturned = kValueSize;
    return S_OK;
}

// Takes Value and Flags from the data and ignores its Capabilities. On success *bytesReturned
// keeps the zero KsProperty stored; only a buffer that is too small changes it.
HRESULT Set(camera_controls::CameraControls& controls, Property property, const void* data, ULONG dataLength,
            ULONG* bytesReturned) {
    HRESULT hr = S_OK;
    if (!Fits(dataLength, kValueSize, bytesReturned, &hr)) return hr;
    const auto* bytes = static_cast<const unsigned char*>(data);
    LONG value = 0;
    ULONG flags = 0;
    std::memcpy(&value, bytes + offsetof(ValueData, Value), sizeof value);
    std::memcpy(&flags, bytes + offsetof(ValueData, Flags), sizeof flags);
    // No range check happens here: a value or flag that controls.Set refuses as InvalidArgument
    // becomes E_INVALIDARG.
    return ResultCode(controls.Set(property, value, long(flags)));
}

// Builds the full answer on the stack and then copies as much of it as fits one of three sizes.
// The camera is not asked again, since everything comes from the range.
HRESULT BasicSupportOf(const Range& range, void* data, ULONG dataLength, ULONG* bytesReturned) {
    BasicSupport answer = {};
    answer.description.AccessFlags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET;
    // This is the size of the whole answer even when only the description is returned, so a caller
    // can read it there and come back with a large enough buffer.
    answer.description.DescriptionSize = kBasicSupportSize;
    answer.description.PropTypeSet.Set = KSPROPTYPESETID_General;
    answer.description.PropTypeSet.Id = VT_I4;
    answer.description.PropTypeSet.Flags = 0;
    answer.description.MembersListCount = 2;
    answer.rangeHeader.MembersFlags = KSPROPERTY_MEMBER_STEPPEDRANGES;
    answer.rangeHeader.MembersSize = sizeof(KSPROPERTY_STEPPING_LONG);
    answer.rangeHeader.MembersCount = 1;
    answer.rangeHeader.Flags = 0;
    answer.range.SteppingDelta = ULONG(range.step);
    answer.range.Bounds.SignedMinimum = range.minimum;
    answer.range.Bounds.SignedMaximum = range.maximum;
    answer.defaultHeader.MembersFlags = KSPROPERTY_MEMBER_VALUES;
    answer.defaultHeader.MembersSize = sizeof(LONG);
    answer.defaultHeader.MembersCount = 1;
    answer.defaultHeader.Flags = KSPROPERTY_MEMBER_FLAG_DEFAULT;
    answer.defaultValue = range.defaultValue;

    // As much of the description as the caller asked room for: the access flags, the
    // description alone, or all of it.
    ULONG size = 0;
    // Tested from the largest size down, so the caller gets the longest form that fits whole. A
    // length of 100 returns 92 bytes, 60 returns the 40-byte description, and 8 returns just the 4
    // bytes of access flags.
    if (dataLength >= kBasicSupportSize) {
        size = kBasicSupportSize;
    } else if (dataLength >= kDescriptionSize) {
        size = kDescriptionSize;
    } else if (dataLength >= kAccessFlagsSize) {
        size = kAccessFlagsSize;
    } else {
        HRESULT hr = S_OK;
        // Fewer than 4 bytes remain here, so Fits cannot succeed and is called for its answer
        // alone: the error code, and 92 in *bytesReturned.
        Fits(dataLength, kBasicSupportSize, bytesReturned, &hr);
        return hr;
    }
    std::memcpy(data, &answer, size);
    *bytesReturned = size;
    return S_OK;
}

}  // namespace

bool AnswersSet(REFGUID set) {
    return IsEqualGUID(set, PROPSETID_VIDCAP_VIDEOPROCAMP) || IsEqualGUID(set, PROPSETID_VIDCAP_CAMERACONTROL);
}

HRESULT KsProperty(camera_controls::CameraControls& controls, const KSPROPERTY* property, ULONG propertyLength,
                   void* data, ULONG dataLength, ULONG* bytesReturned) {
    // This check comes first because the next line writes through the pointer; from there on, each
    // failure that does not ask for a larger buffer leaves the count at zero.
    if (!bytesReturned) return E_POINTER;
    *bytesReturned = 0;
    if (!property) return E_POINTER;
    if (propertyLength < sizeof(KSPROPERTY)) return E_INVALIDARG;
    // Null data with a length of 0 is allowed: it is how a caller asks for the size.
    if (!data && dataLength != 0) return E_POINTER;

    // The caller's buffer need not be aligned for its GUID.
    KSPROPERTY request;
    std::memcpy(&request, property, sizeof request);
    StandardSet set{};
    if (IsEqualGUID(request.Set, PROPSETID_VIDCAP_VIDEOPROCAMP)) {
        set = StandardSet::VideoProcAmp;
    } else if (IsEqualGUID(request.Set, PROPSETID_VIDCAP_CAMERACONTROL)) {
        set = StandardSet::CameraControl;
    } else {
        return Win32(ERROR_SET_NOT_FOUND);
    }
    // Answered before the id is looked at, so any Id will do and the camera is not asked.
    if (request.Flags == KSPROPERTY_TYPE_SETSUPPORT) return S_OK;
    // One request type at a time, and no node of a topology: this source has none.
    if (request.Flags != KSPROPERTY_TYPE_GET && request.Flags != KSPROPERTY_TYPE_SET &&
        request.Flags != KSPROPERTY_TYPE_BASICSUPPORT)
        return E_INVALIDARG;
    // Ids past a LONG are no id of either set.
    if (request.Id > 0x7fffffffUL) return Win32(ERROR_NOT_FOUND);
    // The cast cannot turn negative, since ids above 0x7fffffff were refused just above.
    Property mapped{};
    if (!camera_controls::StandardProperty(set, long(request.Id), mapped)) return Win32(ERROR_NOT_FOUND);

    return ComBoundary([&]() -> HRESULT {
        // A property the camera lacks is not there for any request, a size query included.
        Range range;
        // The range serves twice: its result decides whether the property exists, and its contents
        // feed Get and BasicSupportOf.
        const Result result = controls.GetRange(mapped, range);
        if (result != Result::Ok) return ResultCode(result);
        switch (request.Flags) {
        case KSPROPERTY_TYPE_GET: return Get(controls, mapped, range, data, dataLength, bytesReturned);
        case KSPROPERTY_TYPE_SET: return Set(controls, mapped, data, dataLength, bytesReturned);
        // Only KSPROPERTY_TYPE_BASICSUPPORT can arrive here, because other request types were
        // refused earlier.
        default: return BasicSupportOf(range, data, dataLength, bytesReturned);
        }
    });
}

}  // namespace kscontrols

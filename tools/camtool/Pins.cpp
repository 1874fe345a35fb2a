/*
 * Finds a filter's pins by direction and category, and puts pins and media types into words. One
 * enumeration helper does the searching, and its callers differ only in the test they hand it. A
 * missing pin comes back as null from FindOutputPin, but as a ToolError from RequireOutputPin and
 * FirstPin. DescribeType builds on SubtypeName, which tries a table of RGB names, then FourCC
 * text, then the GUID in braces.
 */
#include "camtool/Pins.h"

#include "camtool/ReadableText.h"

#include <ks.h>
#include <ksmedia.h>
#include <uuids.h>

#include <cstdio>

namespace camtool {
namespace {

// A pin without the property set, or one whose answer fails or is not exactly one GUID long,
// counts as outside the category, so the search just moves on.
bool HasCategory(IPin* pin, const GUID& category) {
    ComPtr<IKsPropertySet> props;
    if (FAILED(pin->QueryInterface(IID_PPV_ARGS(&props))))
        return false;
    GUID actual{};
    DWORD returned = 0;
    const HRESULT hr = props->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &actual,
                                  sizeof actual, &returned);
    return SUCCEEDED(hr) && returned == sizeof actual && actual == category;
}

template <class Match>
ComPtr<IPin> FindPin(IBaseFilter* filter, Match match) {
    ComPtr<IEnumPins> pins;
    Check(filter->EnumPins(&pins), "enumerating pins");
    ComPtr<IPin> pin;
    // ReleaseAndGetAddressOf drops the pin that did not match before Next overwrites the pointer,
    // which would otherwise leak a reference. Next reports the end with S_FALSE, a success code,
    // so the loop has to compare with S_OK.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK)
        if (match(pin.Get()))
            return pin;
    return nullptr;
}

bool IsDirection(IPin* pin, PIN_DIRECTION direction) {
    PIN_DIRECTION actual;
    return SUCCEEDED(pin->QueryDirection(&actual)) && actual == direction;
}

} // namespace

ComPtr<IPin> FindOutputPin(IBaseFilter* filter, const GUID& category) {
    return FindPin(filter, [&](IPin* p) {
        return IsDirection(p, PINDIR_OUTPUT) && HasCategory(p, category);
    });
}

ComPtr<IPin> RequireOutputPin(IBaseFilter* filter, const GUID& category, const char* label) {
    ComPtr<IPin> pin = FindOutputPin(filter, category);
    if (!pin)
        throw ToolError(std::string("the device has no ") + label + " pin");
    return pin;
}

ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IPin> pin = FindPin(filter, [&](IPin* p) { return IsDirection(p, direction); });
    if (!pin)
        throw ToolError(direction == PINDIR_INPUT ? "a filter lacks an input pin"
                                                  : "a filter lacks an output pin");
    return pin;
}

std::string PinName(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)))
        return {};
    // QueryPinInfo adds a reference to the owning filter that the caller has to give back, or the
    // filter would never be freed.
    if (info.pFilter)
        info.pFilter->Release();
    info.achName[MAX_PIN_NAME - 1] = L'\0';
    return Utf8(info.achName);
}

std::string SubtypeName(const GUID& subtype) {
    struct Known { const GUID* guid; const char* name; };
    static const Known kKnown[] = {
        {&MEDIASUBTYPE_RGB24, "RGB24"}, {&MEDIASUBTYPE_RGB32, "RGB32"},
        {&MEDIASUBTYPE_RGB565, "RGB565"}, {&MEDIASUBTYPE_RGB555, "RGB555"},
        {&MEDIASUBTYPE_RGB8, "RGB8"},
    };
    for (const Known& k : kKnown)
        if (subtype == *k.guid)
            return k.name;
    // FourCC subtypes share the tail {xxxxxxxx-0000-0010-8000-00AA00389B71}.
    static const GUID kFourccBase = {0, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    GUID tail = subtype;
    tail.Data1 = 0;
    if (tail == kFourccBase) {
        std::string code;
        // Data1 holds the characters lowest byte first: 0x32595559 gives 0x59, 0x55, 0x59, 0x32,
        // which reads YUY2. Bytes outside printable ASCII become question marks.
        for (int shift = 0; shift < 32; shift += 8) {
            const char c = static_cast<char>(subtype.Data1 >> shift);
            code += (c >= 0x20 && c < 0x7F) ? c : '?';
        }
        return code;
    }
    wchar_t text[40];
    return StringFromGUID2(subtype, text, 40) ? Utf8(text) : "?";
}

std::string DescribeType(const AM_MEDIA_TYPE& mt) {
    const BITMAPINFOHEADER* bih = VideoBitmapHeader(mt);
    if (!bih)
        return SubtypeName(mt.subtype) + " (format block is not VideoInfo)";
    char text[96];
    // A negative biHeight marks rows stored top-down, so -480 prints as 480 with that remark after
    // the size.
    std::snprintf(text, sizeof text, " %ldx%ld%s, %u bits per pixel, ", static_cast<long>(bih->biWidth),
                  static_cast<long>(bih->biHeight < 0 ? -bih->biHeight : bih->biHeight),
                  bih->biHeight < 0 ? " top-down" : "", bih->biBitCount);
    return SubtypeName(mt.subtype) + text + FpsText(VideoFrameInterval(mt));
}

} // namespace camtool

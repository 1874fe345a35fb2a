/*
 * Reads a pin's stream capabilities and sets the one that gives a wanted frame size. SetPinSize
 * turns each Capability into a plain Offer, lets ChooseOffer pick one, edits that media type if
 * only its range covers the size, and passes it to SetFormat. Capabilities and offers share the
 * same order, so the chosen index is valid for both.
 */
#include "camtool/StreamFormat.h"

#include <uuids.h>

#include <cstring>

namespace camtool {
namespace {

// The height's sign only tells top-down from bottom-up rows, so it is dropped for comparing. A
// type without a usable header becomes 0x0, which matches no size with positive sides.
FrameSize TypeSize(const AM_MEDIA_TYPE& mt) {
    const BITMAPINFOHEADER* bih = VideoBitmapHeader(mt);
    if (!bih || bih->biWidth <= 0)
        return {};
    const LONG h = bih->biHeight < 0 ? -bih->biHeight : bih->biHeight;
    return {static_cast<uint32_t>(bih->biWidth), static_cast<uint32_t>(h)};
}

// Negative extents become 0, since a plain cast to unsigned would turn them into huge sizes.
FrameSize CapsSize(const SIZE& s) {
    return {static_cast<uint32_t>(s.cx > 0 ? s.cx : 0), static_cast<uint32_t>(s.cy > 0 ? s.cy : 0)};
}

Offer ToOffer(const Capability& c) {
    Offer o;
    o.typeSize = TypeSize(*c.type);
    o.minSize = CapsSize(c.caps.MinOutputSize);
    o.maxSize = CapsSize(c.caps.MaxOutputSize);
    o.stepX = static_cast<uint32_t>(c.caps.OutputGranularityX > 0 ? c.caps.OutputGranularityX : 0);
    o.stepY = static_cast<uint32_t>(c.caps.OutputGranularityY > 0 ? c.caps.OutputGranularityY : 0);
    o.rgb24 = c.type->subtype == MEDIASUBTYPE_RGB24;
    // Only a VideoInfo type can be edited to another size; the others count by their own size.
    if (!VideoBitmapHeader(*c.type))
        o.minSize = o.maxSize = o.typeSize;
    return o;
}

// Within a capability's range the type must say the size itself, rows and all.
void Resize(AM_MEDIA_TYPE& mt, const FrameSize& size) {
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
    BITMAPINFOHEADER& bih = vih->bmiHeader;
    bih.biWidth = static_cast<LONG>(size.width);
    // Keeps the sign, and with it the row order the type already had.
    bih.biHeight = bih.biHeight < 0 ? -static_cast<LONG>(size.height) : static_cast<LONG>(size.height);
    if (bih.biCompression == BI_RGB || bih.biCompression == BI_BITFIELDS) {
        // Rows are padded to 4 bytes: 322 pixels at 24 bits need 966 bytes but take 968, so 240
        // rows give 232320. Other compressions have no size that follows from the dimensions, so
        // theirs is left as it was.
        bih.biSizeImage = (size.width * bih.biBitCount + 31) / 32 * 4 * size.height;
        mt.lSampleSize = bih.biSizeImage;
    }
    // Empty rectangles mean the whole frame, whereas the old ones could still describe the
    // previous size.
    vih->rcSource = RECT{};
    vih->rcTarget = RECT{};
}

} // namespace

ComPtr<IAMStreamConfig> StreamConfig(IPin* pin, const char* label) {
    ComPtr<IAMStreamConfig> config;
    Check(pin->QueryInterface(IID_PPV_ARGS(&config)),
          (std::string("querying IAMStreamConfig on the ") + label + " pin").c_str());
    return config;
}

std::vector<Capability> ReadCapabilities(IAMStreamConfig* config) {
    int count = 0, size = 0;
    Check(config->GetNumberOfCapabilities(&count, &size), "IAMStreamConfig::GetNumberOfCapabilities");
    // The memcpy below takes a whole VIDEO_STREAM_CONFIG_CAPS from each record, so a shorter
    // record would be overrun.
    if (size < static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)) && count > 0)
        throw ToolError("the pin's capability records are too small for video");
    std::vector<BYTE> record(static_cast<size_t>(size > 0 ? size : 0));
    std::vector<Capability> caps;
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* raw = nullptr;
        Check(config->GetStreamCaps(i, &raw, record.data()), "IAMStreamConfig::GetStreamCaps");
        Capability c{MediaTypePtr(raw), {}};
        // ToOffer dereferences the type unchecked, so a null one must stop here.
        if (!c.type)
            throw ToolError("IAMStreamConfig::GetStreamCaps returned no media type");
        // The record buffer is reused for the next capability and may be longer than the struct,
        // so each Capability gets its own copy of the part it knows.
        std::memcpy(&c.caps, record.data(), sizeof c.caps);
        caps.push_back(std::move(c));
    }
    return caps;
}

ChosenFormat SetPinSize(IPin* pin, const FrameSize& size, const char* label) {
    const ComPtr<IAMStreamConfig> config = StreamConfig(pin, label);
    std::vector<Capability> caps = ReadCapabilities(config.Get());
    std::vector<Offer> offers;
    for (const Capability& c : caps)
        offers.push_back(ToOffer(c));
    const std::optional<Choice> choice = ChooseOffer(offers, size);
    if (!choice)
        throw ToolError(std::string("the ") + label + " pin offers no " + SizeText(size) +
                        " format; it offers " + OfferedSizes(offers));
    // Moves the type out of caps, leaving that entry empty; Resize and SetFormat then work on the
    // same object that is returned.
    ChosenFormat chosen{choice->index, std::move(caps[choice->index].type)};
    if (choice->resize)
        Resize(*chosen.type, size);
    Check(config->SetFormat(chosen.type.get()),
          (std::string("IAMStreamConfig::SetFormat on the ") + label + " pin").c_str());
    return chosen;
}

} // namespace camtool

#pragma once
// Which of a pin's stream capabilities gives a requested frame size. Plain data, so the rule
// is tested natively; the DirectShow side only fills in the offers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace camtool {

struct FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const FrameSize& o) const { return width == o.width && height == o.height; }
};

std::string SizeText(const FrameSize& size);   // "640x480"

struct Offer {
    FrameSize typeSize;                  // of the capability's own media type
    FrameSize minSize, maxSize;          // the range its caps allow
    uint32_t stepX = 0, stepY = 0;       // granularity within that range; 0 for none
    bool rgb24 = false;                  // connects to the grabber without a converter
};

struct Choice {
    size_t index = 0;
    bool resize = false;                 // the type must be edited to the size within its range
};

// A capability whose own type has the size wins over one whose range merely allows it;
// among equals, RGB24 and then the lower index.
std::optional<Choice> ChooseOffer(const std::vector<Offer>& offers, const FrameSize& want);

// "640x480, 1280x960" in the order offered, each size once, for the error that lists them.
std::string OfferedSizes(const std::vector<Offer>& offers);

} // namespace camtool

/*
 * Ranks each offer against a wanted frame size and returns the best one as an index into the
 * caller's vector, with a flag saying whether its type must be resized. InRange and RangeAllows
 * feed Rank, and ChooseOffer keeps the lowest rank it meets. Nothing is kept between calls.
 */
#include "camtool/FormatChoice.h"

namespace camtool {
namespace {

// The bounds are tested first, so v - lo cannot wrap. Steps count from lo: 160..640 by 160 takes
// 320 but not 300.
bool InRange(uint32_t v, uint32_t lo, uint32_t hi, uint32_t step) {
    return v >= lo && v <= hi && (step == 0 || (v - lo) % step == 0);
}

bool RangeAllows(const Offer& o, const FrameSize& want) {
    return InRange(want.width, o.minSize.width, o.maxSize.width, o.stepX) &&
           InRange(want.height, o.minSize.height, o.maxSize.height, o.stepY);
}

// Lower is better; nullopt when the offer cannot give the size at all.
std::optional<int> Rank(const Offer& o, const FrameSize& want) {
    int rank;
    if (o.typeSize == want)
        rank = 0;
    else if (RangeAllows(o, want))
        rank = 2;
    else
        return std::nullopt;
    // The type not being RGB24 adds 1, so an own size ranks 0 or 1 and a range match 2 or 3.
    return rank + (o.rgb24 ? 0 : 1);
}

} // namespace

std::string SizeText(const FrameSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::optional<Choice> ChooseOffer(const std::vector<Offer>& offers, const FrameSize& want) {
    std::optional<Choice> best;
    int bestRank = 0;
    for (size_t i = 0; i < offers.size(); ++i) {
        const std::optional<int> rank = Rank(offers[i], want);
        if (rank && (!best || *rank < bestRank)) {
            best = Choice{i, !(offers[i].typeSize == want)};
            bestRank = *rank;
        }
    }
    return best;
}

std::string OfferedSizes(const std::vector<Offer>& offers) {
    std::vector<FrameSize> seen;
    std::string text;
    for (const Offer& o : offers) {
        bool known = false;
        for (const FrameSize& s : seen)
            known = known || s == o.typeSize;
        if (known)
            continue;
        seen.push_back(o.typeSize);
        text += (text.empty() ? "" : ", ") + SizeText(o.typeSize);
    }
    return text.empty() ? "none" : text;
}

} // namespace camtool

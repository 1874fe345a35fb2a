#include "filter/engine/CameraControls.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace camera_controls {

namespace {

constexpr double kLongMin = static_cast<double>(std::numeric_limits<int32_t>::min());
constexpr double kLongMax = static_cast<double>(std::numeric_limits<int32_t>::max());
constexpr long kShortestLog2Seconds = -20;

// NaN reads as 0; values past 32 bits stop at its ends, as the interfaces' LONG does.
long ToLong(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<long>(std::clamp(value, kLongMin, kLongMax));
}

}  // namespace

bool Acceptable(const Range& range, long value, long flags) {
    if (flags != kAuto && flags != kManual) return false;
    if ((range.flags & flags) == 0) return false;
    if (flags == kAuto) return true;
    return value >= range.minimum && value <= range.maximum;
}

Range WholeRange(double minimum, double maximum, double step, double defaultValue, long flags) {
    Range range;
    range.minimum = ToLong(std::ceil(minimum));
    range.maximum = ToLong(std::floor(maximum));
    range.step = std::max(1L, ToLong(std::round(step)));
    range.defaultValue = ToLong(std::round(defaultValue));
    if (range.maximum >= range.minimum) range.defaultValue = std::clamp(range.defaultValue, range.minimum, range.maximum);
    range.flags = flags;
    return range;
}

long Log2SecondsOf(double milliseconds) {
    if (!(milliseconds > 0.0)) return ToLong(kLongMin);
    return ToLong(std::round(std::log2(milliseconds / 1000.0)));
}

double MillisecondsOf(long log2Seconds) { return std::ldexp(1000.0, static_cast<int>(std::clamp(log2Seconds, -1000L, 1000L))); }

Range ExposureRange(double minimumMs, double maximumMs, double defaultMs, long flags) {
    Range range;
    range.flags = flags;
    // No valid range: nothing is offered (the minimum above the maximum).
    if (std::isnan(minimumMs) || !(maximumMs > 0.0) || !(maximumMs >= minimumMs)) {
        range.minimum = 0;
        range.maximum = -1;
        return range;
    }
    // A shortest exposure of no time at all has no log2; about a microsecond stands for it.
    minimumMs = std::max(minimumMs, MillisecondsOf(kShortestLog2Seconds));
    range.minimum = ToLong(std::ceil(std::log2(minimumMs / 1000.0)));
    range.maximum = ToLong(std::floor(std::log2(maximumMs / 1000.0)));
    range.defaultValue = defaultMs > 0.0 ? Log2SecondsOf(defaultMs) : range.minimum;
    if (range.maximum >= range.minimum) range.defaultValue = std::clamp(range.defaultValue, range.minimum, range.maximum);
    return range;
}

}  // namespace camera_controls

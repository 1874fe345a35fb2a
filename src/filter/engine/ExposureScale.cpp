#include "filter/engine/ExposureScale.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The adapter writes the exposure as a float, so the camera may hand back the float
// nearest to what was set (8.03 comes back as 8.0299997). Such a value stands for
// anything within half a float step of it; the quotient inherits that spread.
double FloatSpread(double milliseconds) {
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > 3.0e38) return 0.0;
    float asFloat = static_cast<float>(milliseconds);
    if (static_cast<double>(asFloat) != milliseconds || asFloat == 0.0f) return 0.0;
    float next = std::nextafter(asFloat, 2.0f * asFloat);
    return std::fabs(static_cast<double>(next) - milliseconds) / 2.0;
}

int Snapped(double quotient, double spread) {
    if (std::isnan(quotient)) return 0;
    double nearest = std::round(quotient);
    if (std::fabs(quotient - nearest) <= std::max(kWholeStepTolerance, spread)) quotient = nearest;
    return TruncateToInt(quotient);
}

}  // namespace

int TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

int TruncateSnapped(double value) { return Snapped(value, 0.0); }

int ExposureSteps(double milliseconds, double step) {
    if (!(step > 0.0)) return 0;
    return Snapped(milliseconds / step, FloatSpread(milliseconds) / step);
}

int ExposureMicroseconds(double milliseconds) {
    return Snapped(milliseconds * 1000.0, FloatSpread(milliseconds) * 1000.0);
}


#include "settings_praxo/ExposureScale.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace settings_praxo {

// A float setting read back as double is off by up to 6e-8 of its size; a millionth
// covers that with room and is still far below half a step for any real range.
constexpr double kSnapTolerance = 1e-6;

int TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

int TruncateSnapped(double value) {
    if (std::isnan(value)) return 0;
    double nearest = std::round(value);
    if (std::fabs(value - nearest) <= kSnapTolerance * std::max(1.0, std::fabs(value))) value = nearest;
    return TruncateToInt(value);
}

int ExposureSteps(double milliseconds, double step) {
    if (!(step > 0.0)) return 0;
    return TruncateSnapped(milliseconds / step);
}

int ExposureMicroseconds(double milliseconds) { return TruncateSnapped(milliseconds * 1000.0); }

}  // namespace settings_praxo

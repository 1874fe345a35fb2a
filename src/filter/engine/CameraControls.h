#pragma once
// The picture and exposure controls a capture host reaches through the standard
// interfaces, as each build maps them onto its camera adapter. Ranges, steps and defaults
// come from the camera; whatever a camera lacks is Unsupported.
#include <cstdint>
#include <memory>

namespace camera_controls {

enum class Property {
    Brightness,    // the auto-exposure target
    Contrast,
    Gamma,
    Saturation,
    Sharpness,
    Gain,
    WhiteBalance,  // auto: continuous balance; manual: the balance locked as it is
    Exposure,      // log2 seconds: v stands for 2^v s
};

// The bit values of the standard interfaces' flags.
constexpr long kAuto = 0x1;
constexpr long kManual = 0x2;

struct Range {
    long minimum = 0;
    long maximum = 0;
    long step = 1;
    long defaultValue = 0;
    long flags = kManual;  // the flags Set accepts
};

enum class Result { Ok, Unsupported, InvalidArgument, Failed };

class CameraControls {
public:
    virtual ~CameraControls() = default;
    virtual Result GetRange(Property property, Range& range) = 0;
    virtual Result Get(Property property, long& value, long& flags) = 0;
    // A manual value outside the range, or flags that are not exactly one the range
    // offers, is InvalidArgument and leaves the camera alone. An auto request ignores
    // the value.
    virtual Result Set(Property property, long value, long flags) = 0;
};

// Whether Set may go ahead with this request for a property of this range.
bool Acceptable(const Range& range, long value, long flags);

// A camera's range of whole or fractional values as whole values, rounded inward (the
// step at least 1, the default put inside).
Range WholeRange(double minimum, double maximum, double step, double defaultValue, long flags);

// Exposure in milliseconds and its log2-seconds scale.
long Log2SecondsOf(double milliseconds);
double MillisecondsOf(long log2Seconds);
// The exposure range as whole log2 seconds inside [minimum, maximum] milliseconds.
Range ExposureRange(double minimumMs, double maximumMs, double defaultMs, long flags);

}  // namespace camera_controls

// Implemented by the backend the deliverable links: the controls of the process's camera.
std::unique_ptr<camera_controls::CameraControls> MakeCameraControls();

#pragma once
// The exposure slider counts camera exposure steps; its edits show microseconds.
// Both conversions truncate, and both would lose a whole step or microsecond to
// binary rounding (20 ms / 0.1 ms is 199.999...), so a quotient within a millionth of
// a whole number counts as that number before truncation. The millionth is absolute:
// 999.9996 ms is 999999 us, not a second.

// How close to a whole number a quotient must lie to count as it.
constexpr double kWholeStepTolerance = 1e-6;

// Truncates toward zero after the snap; kept inside the int range, NaN gives 0.
int TruncateSnapped(double value);
// Milliseconds as slider steps; a step that is not positive (no range known) gives 0.
int ExposureSteps(double milliseconds, double step);
// Milliseconds as whole microseconds.
int ExposureMicroseconds(double milliseconds);
// Plain truncation toward zero, kept inside the int range (slider ranges, gains).
int TruncateToInt(double value);


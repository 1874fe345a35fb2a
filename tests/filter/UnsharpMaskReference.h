/*
 * Computes an unsharp mask on interleaved three-byte pixels in plain integer steps, as the
 * expected result for the optimised paths. Kernel turns sigma into eleven integer taps scaled by
 * 1000. UnsharpMask then takes each channel through a horizontal pass, a vertical pass, a clamp to
 * a byte and a thresholded difference. Truncation, 32-bit wrapping and the order of the steps all
 * show in the output bytes, so a change to any of them changes what the tests demand.
 */
#pragma once
// The sharpening written the plain way, for comparison only: whole padded planes per
// channel, allocated on every call, one step after another.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace reference {

// std::exp here, on purpose: the code under test brings its own exponential.
constexpr double kSqrt2Pi = 2.5066282746310002;  // sqrt(2 pi)

// Taps are Gaussian densities times 1000, truncated: at sigma 1 the centre is 398.94 and becomes
// 398. On false, k may be partly written and must not be used.
inline bool Kernel(float sigma, int32_t (&k)[11]) {
    // Written as a negation so that NaN is refused along with zero and negatives.
    if (!(sigma > 0.0f)) return false;
    const double s = sigma;
    for (int j = -5; j <= 5; ++j) {
        const double v = 1000.0 * std::exp(-double(j * j) / (2.0 * s * s)) / (s * kSqrt2Pi);
        // Converting a double beyond the int32_t range is undefined, so the tap is checked before
        // the cast.
        if (!(v < 2147483648.0)) return false;
        k[j + 5] = static_cast<int32_t>(v);
    }
    return true;
}

inline int UnsharpMask(unsigned char* image, int width, int height, float sigma, float amount,
                       int threshold) {
    if (!image) return 0;
    int32_t k[11];
    // The mirrored borders copy five pixels from inside each edge, so smaller frames have nothing
    // to fill them with. They count as handled and stay unchanged.
    if (width < 5 || height < 5 || !Kernel(sigma, k)) return 1;
    const int pw = width + 10, ph = height + 10;
    const int limit = threshold & 0xFF;
    std::vector<unsigned char> out(3 * size_t(width) * height);
    for (int c = 0; c < 3; ++c) {
        std::vector<unsigned char> padded(size_t(pw) * ph);
        std::vector<int32_t> horizontal(size_t(pw) * ph);
        std::vector<unsigned char> blurred(size_t(width) * height);
        std::vector<int32_t> difference(size_t(width) * height);
        // P and H accept coordinates from -5, and the added 5 shifts them into the padded plane.
        auto P = [&](int y, int x) -> unsigned char& { return padded[size_t(y + 5) * pw + x + 5]; };
        auto H = [&](int y, int x) -> int32_t& { return horizontal[size_t(y + 5) * pw + x + 5]; };
        auto in = [&](int y, int x) { return int(image[(size_t(y) * width + x) * 3 + c]); };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) P(y, x) = static_cast<unsigned char>(in(y, x));
            for (int i = 1; i <= 5; ++i) {
                // The edge pixel itself is repeated: column -1 takes column 0, column -5 takes
                // column 4.
                P(y, -i) = P(y, i - 1);
                P(y, width - 1 + i) = P(y, width - i);
            }
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t sum = 0;  // 32-bit sums, wrapping
                for (int j = -5; j <= 5; ++j) sum += uint32_t(k[j + 5]) * P(y, x + j);
                // The quotient is kept unclamped, so it may exceed 255 or, after a wrap, be
                // negative.
                H(y, x) = int32_t(sum) / 1000;
            }
        for (int i = 1; i <= 5; ++i)
            for (int x = 0; x < width; ++x) {
                // Rows are mirrored after the horizontal pass, so the border holds finished sums
                // and needs no pass of its own.
                H(-i, x) = H(i - 1, x);
                H(height - 1 + i, x) = H(height - i, x);
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t sum = 0;
                for (int j = -5; j <= 5; ++j) sum += uint32_t(k[j + 5]) * uint32_t(H(y + j, x));
                int32_t b = int32_t(sum) / 1000;
                blurred[size_t(y) * width + x] = static_cast<unsigned char>(b < 0 ? 0 : b > 255 ? 255 : b);
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const size_t at = size_t(y) * width + x;
                difference[at] = in(y, x) - blurred[at];
                int value = in(y, x);
                if (std::abs(difference[at]) > limit) {
                    const float v = amount * difference[at] + in(y, x);
                    // The bounds are tested before the cast to int, which is undefined for a float
                    // out of range.
                    value = !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : int(v);
                }
                out[at * 3 + c] = static_cast<unsigned char>(value);
            }
    }
    std::copy(out.begin(), out.end(), image);
    return 1;
}

}  // namespace reference

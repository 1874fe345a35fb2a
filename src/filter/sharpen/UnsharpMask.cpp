#include "filter/sharpen/UnsharpMask.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#define UNSHARP_VECTOR 1
// The AVX2 code is compiled by target pragmas and chosen at run time, so the baseline of
// either build stays SSE2.
#if defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define UNSHARP_AVX2 1
#endif
#endif

namespace {

constexpr int kRadius = 5;
constexpr int kTaps = 2 * kRadius + 1;
constexpr int kMinSize = 5;     // the border mirror reaches five pixels in
constexpr std::size_t kRowBlock = 32;  // the widest vector block; ring rows are whole blocks
constexpr std::size_t kSlack = 64;     // the vector loops read up to one block past a row

// With taps summing to at most this, every horizontal sum stays below 255 * 16062 < 4096000,
// so H < 4096 fits 16 bits (twice that too) and no sum of either pass leaves 31 bits: the
// exact arithmetic can run on 16-bit lanes. Anything larger takes the 32-bit path.
constexpr long kNarrowTapSum = 16062;

// exp(x) for x <= 0 from +, -, *, / and exact scaling only, so that every IEEE double
// platform computes the same bits (maths libraries differ in the last place).
double ExpNonPositive(double x) {
    if (x < -746.0) return 0.0;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;  // low bits zero: n * kLn2Hi is exact
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kInvLn2 = 1.44269504088896338700e+00;
    const double n = std::floor(x * kInvLn2 + 0.5);
    const double r = (x - n * kLn2Hi) - n * kLn2Lo;  // |r| <= ln2 / 2
    double p = 1.0;
    for (int i = 18; i >= 1; --i) p = 1.0 + p * r / i;  // Taylor series, Horner form
    return std::ldexp(p, static_cast<int>(n));
}

struct Kernel {
    int32_t tap[kTaps];  // tap[kRadius + j] = k[j]; symmetric, largest in the middle
    int reach = -1;      // largest |j| with a non-zero tap; -1 when all are zero
    long sum = 0;
};

bool MakeKernel(float sigma, Kernel& kernel) {
    if (!UnsharpMaskKernel(sigma, kernel.tap)) return false;
    for (int j = 0; j <= kRadius; ++j) {
        if (kernel.tap[kRadius + j] != 0) kernel.reach = j;
        kernel.sum += static_cast<long>(kernel.tap[kRadius + j]) * (j == 0 ? 1 : 2);
    }
    return true;
}

int Mirror(int i, int n) { return i < 0 ? -1 - i : (i >= n ? 2 * n - 1 - i : i); }

uint8_t OutputByte(int in, int blurred, float amount, int threshold) {
    const int d = in - blurred;
    if (std::abs(d) <= threshold) return static_cast<uint8_t>(in);
    const float t = amount * static_cast<float>(d) + static_cast<float>(in);
    if (!(t > 0.0f)) return 0;  // NaN included
    if (t >= 255.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(t));
}

struct Strength {
    float amount;
    int threshold;  // 0..255
};

// With at most one non-zero tap the blur of a byte depends on that byte alone, so the whole
// filter is a table of 256 bytes made with the plain arithmetic, wrap-around and all.
void PointwiseTable(const Kernel& k, const Strength& s, uint8_t (&table)[256]) {
    const uint32_t centre = static_cast<uint32_t>(k.tap[kRadius]);
    for (int x = 0; x < 256; ++x) {
        const int32_t h = static_cast<int32_t>(centre * static_cast<uint32_t>(x)) / 1000;
        const int32_t b = static_cast<int32_t>(centre * static_cast<uint32_t>(h)) / 1000;
        table[x] = OutputByte(x, std::clamp(b, 0, 255), s.amount, s.threshold);
    }
}

void ApplyTable(uint8_t* image, std::size_t bytes, const uint8_t (&table)[256]) {
    for (std::size_t i = 0; i < bytes; ++i) image[i] = table[image[i]];
}

// Threshold 0 and a moderate amount let the vector output skip the clamping and the
// threshold test (see OutputBytes).
bool PlainOutput(const Strength& s) { return s.threshold == 0 && std::fabs(s.amount) <= 1e6f; }

// Working rows kept between frames: one padded source row, a ring of the eleven H rows a
// blurred row needs, (32-bit path only) one blurred row, and for a band of a frame split
// among threads the original bytes of the five rows on either side that its neighbours
// overwrite. Rows are processed top down, so the frame can be written in place: a row is
// overwritten only after every H row that needs its original bytes has been made.
struct Workspace {
    std::vector<uint8_t> padded;
    std::vector<int32_t> wide;    // H ring for the 32-bit path
    std::vector<int16_t> narrow;  // H ring for the 16-bit path
    std::vector<uint8_t> blurred;
    std::vector<uint8_t> halo;    // rows first-5 .. first-1, then end .. end+4
    std::size_t stride = 0;       // elements per ring row

    void Prepare(std::size_t rowBytes, bool narrowPath, bool split) {
        stride = (rowBytes + kRowBlock - 1) / kRowBlock * kRowBlock;
        padded.resize(rowBytes + 2 * 3 * kRadius + kSlack);
        if (narrowPath) {
            narrow.resize(stride * kTaps);
        } else {
            wide.resize(stride * kTaps);
            blurred.resize(stride);
        }
        if (split) halo.resize(2 * kRadius * rowBytes);
    }
};

// The rows of a frame one call works on: [first, end) of height, all of them on one thread.
struct Band {
    uint8_t* image;
    int width, height;
    int first, end;
};

// Shared by whichever streaming thread gets it first; a concurrent call makes its own.
std::mutex g_CacheLock;
Workspace g_Cache;

void PadRow(const uint8_t* row, int width, uint8_t* padded) {
    std::memcpy(padded + 3 * kRadius, row, 3 * static_cast<std::size_t>(width));
    for (int i = 1; i <= kRadius; ++i) {
        std::memcpy(padded + 3 * (kRadius - i), row + 3 * (i - 1), 3);
        std::memcpy(padded + 3 * static_cast<std::size_t>(kRadius + width - 1 + i),
                    row + 3 * static_cast<std::size_t>(width - i), 3);
    }
}

// 32-bit path: the plain arithmetic, sums wrapping as 32-bit integers do.
void HorizontalWide(const uint8_t* padded, std::size_t n, const Kernel& k, int32_t* out) {
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t* centre = padded + i + 3 * kRadius;
        uint32_t sum = 0;
        for (int j = -k.reach; j <= k.reach; ++j)
            sum += static_cast<uint32_t>(k.tap[kRadius + j]) * centre[3 * j];
        out[i] = static_cast<int32_t>(sum) / 1000;
    }
}

void VerticalWide(const int32_t* const* rows, std::size_t n, const Kernel& k, uint8_t* out) {
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t sum = 0;
        for (int j = -k.reach; j <= k.reach; ++j)
            sum += static_cast<uint32_t>(k.tap[kRadius + j]) * static_cast<uint32_t>(rows[kRadius + j][i]);
        out[i] = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(sum) / 1000, 0, 255));
    }
}

void OutputWide(uint8_t* row, const uint8_t* blurred, std::size_t n, const Strength& s) {
    for (std::size_t i = 0; i < n; ++i) row[i] = OutputByte(row[i], blurred[i], s.amount, s.threshold);
}

// Makes each H row once, when the first blurred row needs it, and keeps it in ring slot
// row % 11: the rows one blurred row needs are at most eleven consecutive ones. A band reads
// the rows of its neighbours from the copies in its halo, taken before any band started.
template <typename H, typename Horizontal, typename Finish>
void Sharpen(const Band& band, Workspace& work, H* ring, Horizontal horizontal, Finish finish) {
    const std::size_t n = 3 * static_cast<std::size_t>(band.width);
    auto source = [&](int row) -> const uint8_t* {
        if (row < band.first) return work.halo.data() + static_cast<std::size_t>(row - band.first + kRadius) * n;
        if (row >= band.end) return work.halo.data() + static_cast<std::size_t>(kRadius + row - band.end) * n;
        return band.image + static_cast<std::size_t>(row) * n;
    };
    const H* rows[kTaps];
    int ready = std::max(0, band.first - kRadius);
    for (int y = band.first; y < band.end; ++y) {
        for (const int last = std::min(band.height - 1, y + kRadius); ready <= last; ++ready) {
            PadRow(source(ready), band.width, work.padded.data());
            horizontal(work.padded.data(), n, ring + static_cast<std::size_t>(ready % kTaps) * work.stride);
        }
        for (int j = 0; j < kTaps; ++j)
            rows[j] = ring + static_cast<std::size_t>(Mirror(y + j - kRadius, band.height) % kTaps) * work.stride;
        finish(rows, n, band.image + static_cast<std::size_t>(y) * n);
    }
}

#ifdef UNSHARP_VECTOR
namespace sse2 {

constexpr std::size_t kLanes = 16;

// 16-bit path. Taps are folded (k[-j] = k[j]) and taken two at a time by pmaddwd; the
// pairs are (0,1), (2,3), (4,5), a missing partner weighing 0.
template <int R>
struct Pairs {
    __m128i coef[R / 2 + 1];
    explicit Pairs(const Kernel& k) {
        for (int p = 0; p <= R; p += 2) {
            const int32_t first = k.tap[kRadius + p];
            const int32_t second = p + 1 <= R ? k.tap[kRadius + p + 1] : 0;
            coef[p / 2] = _mm_set1_epi32(second << 16 | first);
        }
    }
    // Sums over the folded terms a[0..R] (a[R + 1] must be zero) of eight 16-bit lanes.
    void Sum(const __m128i* a, __m128i& low, __m128i& high) const {
        low = high = _mm_setzero_si128();
        for (int p = 0; p <= R; p += 2) {
            low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a[p], a[p + 1]), coef[p / 2]));
            high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a[p], a[p + 1]), coef[p / 2]));
        }
    }
};

// floor(s / 1000) for 0 <= s < 4096000: s is exact in float, and 0.001f lies just above
// 1/1000, enough that a multiple of 1000 never rounds below its quotient and too little to
// lift s = 1000 n + 999 to n + 1 (checked for every s in the range).
inline __m128i DivideBy1000(__m128i s) {
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(s), _mm_set1_ps(0.001f)));
}

// min(floor(v / 1000), 255) for 0 <= v < 2^31, as 16-bit lanes: floor(floor(v / 8) / 125),
// where v / 8 saturates at 32767 (already past 255 * 125) and x / 125 = x * 33555 >> 22
// holds for every x below 32768.
inline __m128i BlurredBytes(__m128i low, __m128i high) {
    const __m128i eighths = _mm_packs_epi32(_mm_srli_epi32(low, 3), _mm_srli_epi32(high, 3));
    return _mm_srli_epi16(_mm_mulhi_epu16(eighths, _mm_set1_epi16(static_cast<short>(33555))), 6);
}

template <int R>
void HorizontalNarrow(const uint8_t* padded, std::size_t n, const Kernel& k, int16_t* out) {
    const Pairs<R> pairs(k);
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += kLanes) {
        const uint8_t* centre = padded + i + 3 * kRadius;
        __m128i low[R + 2], high[R + 2];
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre));
        low[0] = _mm_unpacklo_epi8(c, zero);
        high[0] = _mm_unpackhi_epi8(c, zero);
        for (int j = 1; j <= R; ++j) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre - 3 * j));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + 3 * j));
            low[j] = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
            high[j] = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        }
        low[R + 1] = high[R + 1] = zero;
        __m128i s0, s1, s2, s3;
        pairs.Sum(low, s0, s1);
        pairs.Sum(high, s2, s3);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(DivideBy1000(s0), DivideBy1000(s1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8),
                         _mm_packs_epi32(DivideBy1000(s2), DivideBy1000(s3)));
    }
}

// Sixteen output bytes from sixteen inputs and their blurred values, with the float
// arithmetic of OutputByte. Clamping before the truncation gives the same bytes; maxps
// returns its second operand, 0, for a NaN. Plain is the common case (threshold 0, a
// moderate amount): then a zero difference gives back the input by itself, and every t lies
// well inside 32 bits, so the packing saturation does the clamping.
template <bool Plain>
inline __m128i OutputBytes(__m128i in, __m128i blurred, __m128 amount, __m128i threshold) {
    const __m128i zero = _mm_setzero_si128();
    __m128i result[2];
    for (int half = 0; half < 2; ++half) {
        const __m128i in16 = half ? _mm_unpackhi_epi8(in, zero) : _mm_unpacklo_epi8(in, zero);
        const __m128i b16 = half ? _mm_unpackhi_epi8(blurred, zero) : _mm_unpacklo_epi8(blurred, zero);
        const __m128i d16 = _mm_sub_epi16(in16, b16);
        __m128i quarter[2];
        for (int q = 0; q < 2; ++q) {
            const __m128i d32 = _mm_srai_epi32(q ? _mm_unpackhi_epi16(d16, d16) : _mm_unpacklo_epi16(d16, d16), 16);
            const __m128i in32 = q ? _mm_unpackhi_epi16(in16, zero) : _mm_unpacklo_epi16(in16, zero);
            __m128 t = _mm_add_ps(_mm_mul_ps(amount, _mm_cvtepi32_ps(d32)), _mm_cvtepi32_ps(in32));
            if (!Plain) t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), _mm_set1_ps(255.0f));
            quarter[q] = _mm_cvttps_epi32(t);
        }
        result[half] = _mm_packs_epi32(quarter[0], quarter[1]);
        if (!Plain) {
            const __m128i changed = _mm_cmpgt_epi16(_mm_max_epi16(d16, _mm_sub_epi16(zero, d16)), threshold);
            result[half] = _mm_or_si128(_mm_and_si128(changed, result[half]), _mm_andnot_si128(changed, in16));
        }
    }
    return _mm_packus_epi16(result[0], result[1]);
}

// Sixteen blurred bytes of one row, from the eleven H rows around it.
template <int R>
inline __m128i VerticalBlock(const int16_t* const* rows, std::size_t i, const Pairs<R>& pairs) {
    __m128i bytes[2];
    for (int half = 0; half < 2; ++half) {
        const std::size_t at = i + 8 * half;
        __m128i a[R + 2];
        a[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[kRadius] + at));
        for (int j = 1; j <= R; ++j)
            a[j] = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[kRadius - j] + at)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[kRadius + j] + at)));
        a[R + 1] = _mm_setzero_si128();
        __m128i low, high;
        pairs.Sum(a, low, high);
        bytes[half] = BlurredBytes(low, high);
    }
    return _mm_packus_epi16(bytes[0], bytes[1]);
}

// The vertical pass and the output of one row; the last, partial block goes through a
// small buffer so that nothing past the row is touched.
template <int R, bool Plain>
void VerticalNarrow(const int16_t* const* rows, std::size_t n, const Kernel& k, uint8_t* row,
                    const Strength& s) {
    const Pairs<R> pairs(k);
    const __m128 amount = _mm_set1_ps(s.amount);
    const __m128i threshold = _mm_set1_epi16(static_cast<short>(s.threshold));
    auto sharpen = [&](uint8_t* target, std::size_t i) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target));
        const __m128i out = OutputBytes<Plain>(in, VerticalBlock<R>(rows, i, pairs), amount, threshold);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), out);
    };
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) sharpen(row + i, i);
    if (i < n) {
        uint8_t block[kLanes] = {};
        std::memcpy(block, row + i, n - i);
        sharpen(block, i);
        std::memcpy(row + i, block, n - i);
    }
}

// The two passes of the 16-bit path, for RunNarrow.
struct Passes {
    template <int R>
    static void Horizontal(const uint8_t* padded, std::size_t n, const Kernel& k, int16_t* out) {
        HorizontalNarrow<R>(padded, n, k, out);
    }
    template <int R, bool Plain>
    static void Vertical(const int16_t* const* rows, std::size_t n, const Kernel& k, uint8_t* row,
                         const Strength& s) {
        VerticalNarrow<R, Plain>(rows, n, k, row, s);
    }
};

}  // namespace sse2
#endif

#ifdef UNSHARP_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
// The SSE2 path on 32 bytes at a time. AVX2 unpacks and packs work within each 16-byte half,
// so an H row holds each block of 32 as elements 0-7, 16-23, 8-15, 24-31; the vertical pass
// reads it in the same order, and its final pack puts the bytes back in row order.
namespace avx2 {

constexpr std::size_t kLanes = 32;

template <int R>
struct Pairs {
    __m256i coef[R / 2 + 1];
    explicit Pairs(const Kernel& k) {
        for (int p = 0; p <= R; p += 2) {
            const int32_t first = k.tap[kRadius + p];
            const int32_t second = p + 1 <= R ? k.tap[kRadius + p + 1] : 0;
            coef[p / 2] = _mm256_set1_epi32(second << 16 | first);
        }
    }
    void Sum(const __m256i* a, __m256i& low, __m256i& high) const {
        low = high = _mm256_setzero_si256();
        for (int p = 0; p <= R; p += 2) {
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a[p], a[p + 1]), coef[p / 2]));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a[p], a[p + 1]), coef[p / 2]));
        }
    }
};

// Lane for lane the arithmetic of sse2::DivideBy1000 and sse2::BlurredBytes, so the same
// bounds and the same exactness hold. No FMA: the multiply must round on its own.
inline __m256i DivideBy1000(__m256i s) {
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(s), _mm256_set1_ps(0.001f)));
}

inline __m256i BlurredBytes(__m256i low, __m256i high) {
    const __m256i eighths = _mm256_packs_epi32(_mm256_srli_epi32(low, 3), _mm256_srli_epi32(high, 3));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(eighths, _mm256_set1_epi16(static_cast<short>(33555))), 6);
}

inline __m256i Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
inline void Store(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

template <int R>
void HorizontalNarrow(const uint8_t* padded, std::size_t n, const Kernel& k, int16_t* out) {
    const Pairs<R> pairs(k);
    const __m256i zero = _mm256_setzero_si256();
    for (std::size_t i = 0; i < n; i += kLanes) {
        const uint8_t* centre = padded + i + 3 * kRadius;
        __m256i low[R + 2], high[R + 2];
        const __m256i c = Load(centre);
        low[0] = _mm256_unpacklo_epi8(c, zero);
        high[0] = _mm256_unpackhi_epi8(c, zero);
        for (int j = 1; j <= R; ++j) {
            const __m256i a = Load(centre - 3 * j);
            const __m256i b = Load(centre + 3 * j);
            low[j] = _mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
            high[j] = _mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
        }
        low[R + 1] = high[R + 1] = zero;
        __m256i s0, s1, s2, s3;
        pairs.Sum(low, s0, s1);
        pairs.Sum(high, s2, s3);
        Store(out + i, _mm256_packs_epi32(DivideBy1000(s0), DivideBy1000(s1)));
        Store(out + i + 16, _mm256_packs_epi32(DivideBy1000(s2), DivideBy1000(s3)));
    }
}

// As sse2::OutputBytes.
template <bool Plain>
inline __m256i OutputBytes(__m256i in, __m256i blurred, __m256 amount, __m256i threshold) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i result[2];
    for (int half = 0; half < 2; ++half) {
        const __m256i in16 = half ? _mm256_unpackhi_epi8(in, zero) : _mm256_unpacklo_epi8(in, zero);
        const __m256i b16 = half ? _mm256_unpackhi_epi8(blurred, zero) : _mm256_unpacklo_epi8(blurred, zero);
        const __m256i d16 = _mm256_sub_epi16(in16, b16);
        __m256i quarter[2];
        for (int q = 0; q < 2; ++q) {
            const __m256i d32 = _mm256_srai_epi32(q ? _mm256_unpackhi_epi16(d16, d16) : _mm256_unpacklo_epi16(d16, d16), 16);
            const __m256i in32 = q ? _mm256_unpackhi_epi16(in16, zero) : _mm256_unpacklo_epi16(in16, zero);
            __m256 t = _mm256_add_ps(_mm256_mul_ps(amount, _mm256_cvtepi32_ps(d32)), _mm256_cvtepi32_ps(in32));
            if (!Plain) t = _mm256_min_ps(_mm256_max_ps(t, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
            quarter[q] = _mm256_cvttps_epi32(t);
        }
        result[half] = _mm256_packs_epi32(quarter[0], quarter[1]);
        if (!Plain) {
            const __m256i changed = _mm256_cmpgt_epi16(_mm256_abs_epi16(d16), threshold);
            result[half] = _mm256_blendv_epi8(in16, result[half], changed);
        }
    }
    return _mm256_packus_epi16(result[0], result[1]);
}

template <int R>
inline __m256i VerticalBlock(const int16_t* const* rows, std::size_t i, const Pairs<R>& pairs) {
    __m256i bytes[2];
    for (int half = 0; half < 2; ++half) {
        const std::size_t at = i + 16 * half;
        __m256i a[R + 2];
        a[0] = Load(rows[kRadius] + at);
        for (int j = 1; j <= R; ++j) a[j] = _mm256_add_epi16(Load(rows[kRadius - j] + at), Load(rows[kRadius + j] + at));
        a[R + 1] = _mm256_setzero_si256();
        __m256i low, high;
        pairs.Sum(a, low, high);
        bytes[half] = BlurredBytes(low, high);
    }
    return _mm256_packus_epi16(bytes[0], bytes[1]);
}

template <int R, bool Plain>
void VerticalNarrow(const int16_t* const* rows, std::size_t n, const Kernel& k, uint8_t* row,
                    const Strength& s) {
    const Pairs<R> pairs(k);
    const __m256 amount = _mm256_set1_ps(s.amount);
    const __m256i threshold = _mm256_set1_epi16(static_cast<short>(s.threshold));
    auto sharpen = [&](uint8_t* target, std::size_t i) {
        Store(target, OutputBytes<Plain>(Load(target), VerticalBlock<R>(rows, i, pairs), amount, threshold));
    };
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) sharpen(row + i, i);
    if (i < n) {
        uint8_t block[kLanes] = {};
        std::memcpy(block, row + i, n - i);
        sharpen(block, i);
        std::memcpy(row + i, block, n - i);
    }
}

// The two passes of the 16-bit path, for RunNarrow.
struct Passes {
    template <int R>
    static void Horizontal(const uint8_t* padded, std::size_t n, const Kernel& k, int16_t* out) {
        HorizontalNarrow<R>(padded, n, k, out);
    }
    template <int R, bool Plain>
    static void Vertical(const int16_t* const* rows, std::size_t n, const Kernel& k, uint8_t* row,
                         const Strength& s) {
        VerticalNarrow<R, Plain>(rows, n, k, row, s);
    }
};

// The table as sixteen shuffles of sixteen entries each. For row h of the table the index
// x - 16 h, raised by 0x70 with saturation, keeps its low nibble when x lies in that row and
// has its top bit set, which makes the shuffle give 0, when it does not.
void ApplyTable(uint8_t* image, std::size_t bytes, const uint8_t (&table)[256]) {
    __m256i rows[16];
    for (int h = 0; h < 16; ++h)
        rows[h] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * h)));
    const __m256i step = _mm256_set1_epi8(16);
    const __m256i lift = _mm256_set1_epi8(0x70);
    std::size_t i = 0;
    for (; i + kLanes <= bytes; i += kLanes) {
        __m256i x = Load(image + i);
        __m256i out = _mm256_setzero_si256();
        for (int h = 0; h < 16; ++h) {
            out = _mm256_or_si256(out, _mm256_shuffle_epi8(rows[h], _mm256_adds_epu8(x, lift)));
            x = _mm256_sub_epi8(x, step);
        }
        Store(image + i, out);
    }
    ::ApplyTable(image + i, bytes - i, table);
}

}  // namespace avx2
#pragma GCC pop_options
#endif

// The 16-bit path over the passes of one instruction set, its reach fixed at compile time.
template <typename Passes, int R>
void SharpenNarrow(const Band& band, Workspace& work, const Kernel& k, const Strength& s) {
    Sharpen(band, work, work.narrow.data(),
            [&k](const uint8_t* p, std::size_t n, int16_t* out) { Passes::template Horizontal<R>(p, n, k, out); },
            [&k, &s](const int16_t* const* r, std::size_t n, uint8_t* row) {
                if (PlainOutput(s))
                    Passes::template Vertical<R, true>(r, n, k, row, s);
                else
                    Passes::template Vertical<R, false>(r, n, k, row, s);
            });
}

template <typename Passes>
void RunNarrow(const Band& band, Workspace& work, const Kernel& k, const Strength& s) {
    switch (k.reach) {
        case 1: return SharpenNarrow<Passes, 1>(band, work, k, s);
        case 2: return SharpenNarrow<Passes, 2>(band, work, k, s);
        case 3: return SharpenNarrow<Passes, 3>(band, work, k, s);
        case 4: return SharpenNarrow<Passes, 4>(band, work, k, s);
        default: return SharpenNarrow<Passes, 5>(band, work, k, s);
    }
}

UnsharpMaskIsa DetectIsa() {
#ifdef UNSHARP_AVX2
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return UnsharpMaskIsa::Avx2;
#endif
#ifdef UNSHARP_VECTOR
    return UnsharpMaskIsa::Sse2;
#else
    return UnsharpMaskIsa::Scalar;
#endif
}

// The 16-bit lanes need the tap bound; the one-tap kernels never get this far.
bool UseNarrow(UnsharpMaskIsa isa, const Kernel& k) {
    return isa != UnsharpMaskIsa::Scalar && k.reach >= 1 && k.sum <= kNarrowTapSum;
}

void SharpenBand(UnsharpMaskIsa isa, const Band& band, Workspace& work, const Kernel& k, const Strength& s) {
    if (UseNarrow(isa, k)) {
#ifdef UNSHARP_AVX2
        if (isa == UnsharpMaskIsa::Avx2) return RunNarrow<avx2::Passes>(band, work, k, s);
#endif
#ifdef UNSHARP_VECTOR
        return RunNarrow<sse2::Passes>(band, work, k, s);
#endif
    }
    Sharpen(band, work, work.wide.data(),
            [&k](const uint8_t* p, std::size_t n, int32_t* out) { HorizontalWide(p, n, k, out); },
            [&k, &s, &work](const int32_t* const* r, std::size_t n, uint8_t* row) {
                VerticalWide(r, n, k, work.blurred.data());
                OutputWide(row, work.blurred.data(), n, s);
            });
}

}  // namespace

// One frame's work, cut into row bands: band b is rows bound[b] .. bound[b + 1] - 1.
struct UnsharpMaskBands::Plan {
    uint8_t* image = nullptr;
    int width = 0, height = 0;
    UnsharpMaskIsa isa = UnsharpMaskIsa::Scalar;
    Kernel kernel;
    Strength strength{0.0f, 0};
    bool pointwise = false;
    uint8_t table[256] = {};
    int bands = 1;
    int bound[kMaxBands + 1] = {};
    Workspace* work[kMaxBands] = {};
    std::unique_ptr<Workspace> owned[kMaxBands];  // a band object's own, kept between frames

    // Checks the frame and the parameters; false when the frame is to be left as it is.
    bool Set(UnsharpMaskIsa isa, uint8_t* image, int width, int height, float sigma, float amount,
             int threshold);
    // Sizes each band's workspace and copies the rows of its neighbours into its halo.
    // Throws std::bad_alloc, with the frame untouched.
    void Ready();
    void RunBand(int b);
};

bool UnsharpMaskBands::Plan::Set(UnsharpMaskIsa wanted, uint8_t* frame, int w, int h, float sigma,
                                 float amount, int threshold) {
    if (!frame || w < kMinSize || h < kMinSize) return false;
    if (static_cast<std::size_t>(w) > (static_cast<std::size_t>(-1) - 1024) / 3 / kTaps / 4) return false;
    kernel = Kernel{};
    if (!MakeKernel(sigma, kernel)) return false;
    image = frame;
    width = w;
    height = h;
    isa = std::min(wanted, UnsharpMaskBestIsa());
    strength = Strength{amount, threshold & 0xFF};
    pointwise = kernel.reach <= 0;
    if (pointwise) PointwiseTable(kernel, strength, table);
    // Every band has a row: heights start at 5 and there are at most four bands.
    for (int b = 0; b <= bands; ++b) bound[b] = static_cast<int>(static_cast<long long>(h) * b / bands);
    return true;
}

void UnsharpMaskBands::Plan::Ready() {
    if (pointwise) return;
    const std::size_t n = 3 * static_cast<std::size_t>(width);
    const bool narrow = UseNarrow(isa, kernel);
    for (int b = 0; b < bands; ++b) work[b]->Prepare(n, narrow, bands > 1);
    if (bands == 1) return;
    // Taken before any band writes: the neighbours overwrite these rows in place.
    for (int b = 0; b < bands; ++b) {
        const int first = bound[b], end = bound[b + 1];
        uint8_t* halo = work[b]->halo.data();
        for (int row = std::max(0, first - kRadius); row < first; ++row)
            std::memcpy(halo + static_cast<std::size_t>(row - first + kRadius) * n, image + static_cast<std::size_t>(row) * n, n);
        for (int row = end; row < std::min(height, end + kRadius); ++row)
            std::memcpy(halo + static_cast<std::size_t>(kRadius + row - end) * n, image + static_cast<std::size_t>(row) * n, n);
    }
}

void UnsharpMaskBands::Plan::RunBand(int b) {
    if (pointwise) {
        const std::size_t n = 3 * static_cast<std::size_t>(width);
        uint8_t* first = image + static_cast<std::size_t>(bound[b]) * n;
        const std::size_t bytes = static_cast<std::size_t>(bound[b + 1] - bound[b]) * n;
#ifdef UNSHARP_AVX2
        if (isa == UnsharpMaskIsa::Avx2) return avx2::ApplyTable(first, bytes, table);
#endif
        return ApplyTable(first, bytes, table);
    }
    SharpenBand(isa, Band{image, width, height, bound[b], bound[b + 1]}, *work[b], kernel, strength);
}

UnsharpMaskBands::UnsharpMaskBands(int bands) : m_Plan(std::make_unique<Plan>()) {
    m_Plan->bands = std::clamp(bands, 1, kMaxBands);
    for (int b = 0; b < m_Plan->bands; ++b) {
        m_Plan->owned[b] = std::make_unique<Workspace>();
        m_Plan->work[b] = m_Plan->owned[b].get();
    }
}

UnsharpMaskBands::~UnsharpMaskBands() = default;

int UnsharpMaskBands::Count() const { return m_Plan->bands; }

bool UnsharpMaskBands::Begin(UnsharpMaskIsa isa, unsigned char* image, int width, int height,
                             float sigma, float amount, int threshold) {
    if (!m_Plan->Set(isa, image, width, height, sigma, amount, threshold)) return false;
    try {
        m_Plan->Ready();
    } catch (const std::bad_alloc&) {
        return false;  // the frame goes out unsharpened
    }
    return true;
}

void UnsharpMaskBands::Run(int band) {
    if (band >= 0 && band < m_Plan->bands) m_Plan->RunBand(band);
}

bool UnsharpMaskKernel(float sigma, int32_t (&taps)[11]) {
    if (!(sigma > 0.0f)) return false;
    constexpr double kSqrt2Pi = 2.50662827463100050242;
    const double s = sigma;
    int32_t k[kTaps];
    for (int j = -kRadius; j <= kRadius; ++j) {
        const double v = 1000.0 * ExpNonPositive(-static_cast<double>(j * j) / (2.0 * s * s)) / (s * kSqrt2Pi);
        if (!(v < 2147483648.0)) return false;
        k[kRadius + j] = static_cast<int32_t>(v);
    }
    std::copy(k, k + kTaps, taps);
    return true;
}

UnsharpMaskIsa UnsharpMaskBestIsa() {
    static const UnsharpMaskIsa best = DetectIsa();
    return best;
}

int UnsharpMaskUsing(UnsharpMaskIsa isa, unsigned char* image, int width, int height, float sigma,
                     float amount, int threshold) {
    if (!image) return 0;
    UnsharpMaskBands::Plan plan;
    if (!plan.Set(isa, image, width, height, sigma, amount, threshold)) return 1;
    std::unique_lock<std::mutex> hold(g_CacheLock, std::defer_lock);
    std::unique_ptr<Workspace> own;
    try {
        if (!plan.pointwise) {
            hold.try_lock();
            if (!hold.owns_lock()) own = std::make_unique<Workspace>();
            plan.work[0] = own ? own.get() : &g_Cache;
        }
        plan.Ready();
    } catch (const std::bad_alloc&) {
        return 1;  // the frame goes out unsharpened
    }
    plan.RunBand(0);
    return 1;
}

int UnsharpMask(unsigned char* image, int width, int height, float sigma, float amount,
                int threshold) {
    return UnsharpMaskUsing(UnsharpMaskBestIsa(), image, width, height, sigma, amount, threshold);
}

/*
 * Holds the sharpening filter against a plain reference, byte for byte, over many sizes, strengths
 * and processor paths, and pins some results worked out by hand. The helpers take an image by
 * value, sharpen that copy in place and hand it back, so one input can feed both the filter and
 * the reference. FirstDifference then gives -1 when the two agree. Further tests cover what one
 * call could leave behind for the next, calls from several threads, frames that must come back
 * untouched, and the blur kernel on its own.
 */
#include "filter/sharpen/UnsharpMask.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "UnsharpMaskReference.h"

namespace {

using Image = std::vector<unsigned char>;

// The standard fixes the output of mt19937 for a given seed, so a failing image can be made again
// on another machine. Each byte is the low byte of one draw.
Image RandomImage(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    // Widening width first makes the whole product a size_t, so large frames do not overflow int.
    Image image(3 * size_t(width) * height);
    for (auto& byte : image) byte = static_cast<unsigned char>(random());
    return image;
}

Image Uniform(int width, int height, unsigned char value) {
    return Image(3 * size_t(width) * height, value);
}

// Hard edges in every channel, out of step between channels: 0/255 checks of varying size.
Image Edges(int width, int height) {
    Image image(3 * size_t(width) * height);
    // Channel 0 flips each pixel along a row, channel 1 each second and channel 2 each third; down
    // a column it is the reverse for channels 0 and 2. Pixel x = 2, y = 0 becomes 0, 255, 0, from
    // 2/1 = 2, 2/2 = 1 and 2/3 = 0.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image[(size_t(y) * width + x) * 3 + c] = ((x / (c + 1) + y / (3 - c)) & 1) ? 255 : 0;
    return image;
}

// The image is taken by value because the filter works in place; the caller's input stays as it
// was for the reference.
Image Sharpened(Image image, int width, int height, float sigma, float amount, int threshold) {
    EXPECT_EQ(UnsharpMask(image.data(), width, height, sigma, amount, threshold), 1);
    return image;
}

// Every path is held against the reference on this machine; one the processor lacks falls
// back to the best below it, which must be right as well.
struct Isa { UnsharpMaskIsa isa; const char* name; };
// Indexed by the numeric value of UnsharpMaskIsa in the tests below, so the entries must stand in
// the order of the enum.
const Isa kIsas[] = {{UnsharpMaskIsa::Scalar, "scalar"}, {UnsharpMaskIsa::Sse2, "SSE2"},
                     {UnsharpMaskIsa::Avx2, "AVX2"}};

Image SharpenedUsing(UnsharpMaskIsa isa, Image image, int width, int height, float sigma,
                     float amount, int threshold) {
    EXPECT_EQ(UnsharpMaskUsing(isa, image.data(), width, height, sigma, amount, threshold), 1);
    return image;
}

Image Reference(Image image, int width, int height, float sigma, float amount, int threshold) {
    EXPECT_EQ(reference::UnsharpMask(image.data(), width, height, sigma, amount, threshold), 1);
    return image;
}

// Index of the first differing byte, or -1.
long FirstDifference(const Image& a, const Image& b) {
    // A difference in size counts as a difference at index 0, so it cannot be mistaken for the -1
    // of equal images.
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return long(i);
    return -1;
}

struct Size { int width, height; };

// Sigmas that give every kernel reach from 0 to 5 taps, taps too large for 16-bit lanes
// (0.01), sums that wrap around 32 bits (1e-5, 3e-6), and all-zero taps (500). Reach 0 and
// all-zero taps go through a table of the 256 byte values.
const float kSigmas[] = {0.1f, 0.3f, 0.5f, 0.6f, 1.0f, 1.3f, 2.5f, 0.01f, 1e-5f, 3e-6f, 500.0f};
const float kAmounts[] = {0.1f, 1.0f, 3.7f, -0.6f};
// Only the low byte of a threshold counts: 256 + 10 works like 10, and -1 like 255.
const int kThresholds[] = {0, 10, 255, 256 + 10, -1};

// Row lengths (three bytes a pixel) below one 16- or 32-byte block, on a block boundary
// (16, 32, 64) and one short of or just past one.
TEST(UnsharpMask, MatchesPlainArithmeticByteForByte) {
    // Five is the smallest side that gets filtered. In bytes, a width of 5 is a row of 15, 11 is
    // 33, 21 is 63 and 43 is 129, each one off a multiple of 16; 16, 32 and 64 pixels give 48, 96
    // and 192.
    const Size sizes[] = {{5, 5},   {5, 7},   {7, 5},   {6, 9},   {11, 5},  {16, 12},
                          {17, 13}, {64, 48}, {37, 29}, {32, 6},  {21, 5},  {43, 7}};
    for (const Isa& isa : kIsas)
        for (const Size size : sizes) {
            // The seed comes from the size, so it repeats from run to run and differs between
            // shapes: 5x7 gives 662, 7x5 gives 922.
            const Image inputs[] = {RandomImage(size.width, size.height, size.width * 131u + size.height),
                                    Edges(size.width, size.height), Uniform(size.width, size.height, 255)};
            for (size_t image = 0; image < 3; ++image)
                for (float sigma : kSigmas)
                    for (float amount : kAmounts)
                        for (int threshold : kThresholds) {
                            const Image& in = inputs[image];
                            const long at = FirstDifference(
                                SharpenedUsing(isa.isa, in, size.width, size.height, sigma, amount, threshold),
                                Reference(in, size.width, size.height, sigma, amount, threshold));
                            // Stops at the first mismatch. The loops make 23760 comparisons, and
                            // one broken path could otherwise bury the log.
                            ASSERT_EQ(at, -1) << isa.name << " " << size.width << "x" << size.height
                                              << " image " << image << " sigma " << sigma << " amount "
                                              << amount << " threshold " << threshold;
                        }
        }
}

TEST(UnsharpMask, MatchesPlainArithmeticOnAFullHdFrame) {
    const Image in = RandomImage(1920, 1080, 7);
    // Sigma also serves as the amount. At 0.1 only the centre tap is left, at 1.0 the blur reaches
    // its neighbours, so two different ways through the filter see a large frame.
    for (float sigma : {0.1f, 1.0f}) {
        const Image want = Reference(in, 1920, 1080, sigma, sigma, 0);
        EXPECT_EQ(FirstDifference(Sharpened(in, 1920, 1080, sigma, sigma, 0), want), -1) << "sigma " << sigma;
        for (const Isa& isa : kIsas)
            EXPECT_EQ(FirstDifference(SharpenedUsing(isa.isa, in, 1920, 1080, sigma, sigma, 0), want), -1)
                << isa.name << " sigma " << sigma;
    }
}

TEST(UnsharpMask, BestIsaIsNoWorseThanTheBuildBaseline) {
#if defined(__SSE2__)
    // A build that targets SSE2 runs only on processors that have it, so falling to the scalar
    // path here would mean the detection is wrong.
    EXPECT_NE(UnsharpMaskBestIsa(), UnsharpMaskIsa::Scalar);
#endif
    std::printf("[          ] sharpening runs on %s\n", kIsas[static_cast<int>(UnsharpMaskBestIsa())].name);
}

// Working memory is kept between frames: a change of size, parameters or path (each lays
// out its rows its own way) must not reuse anything stale.
TEST(UnsharpMask, SuccessiveFramesOfOtherSizesAndParameters) {
    using I = UnsharpMaskIsa;
    struct Call { I isa; int width, height; float sigma, amount; int threshold; };
    // The order is the test: large to small and back, then a new threshold alone, a new sigma
    // alone, and one size and sigma passed from AVX2 to SSE2 and back. Sorting or splitting the
    // list would lose these transitions.
    const Call calls[] = {{I::Avx2, 64, 48, 1.0f, 1.0f, 0},   {I::Avx2, 9, 7, 1.0f, 1.0f, 0},
                          {I::Avx2, 64, 48, 1.0f, 2.0f, 0},   {I::Avx2, 64, 48, 1.0f, 2.0f, 5},
                          {I::Avx2, 64, 48, 0.01f, 2.0f, 5},  {I::Avx2, 70, 50, 2.5f, 0.5f, 0},
                          {I::Avx2, 5, 5, 0.1f, 0.1f, 0},     {I::Sse2, 70, 50, 2.5f, 0.5f, 0},
                          {I::Avx2, 70, 50, 2.5f, 0.5f, 0},   {I::Scalar, 70, 50, 1.0f, 0.5f, 0},
                          {I::Sse2, 70, 50, 1.0f, 0.5f, 0},   {I::Scalar, 33, 50, 1.0f, 0.5f, 0},
                          {I::Avx2, 33, 50, 1.0f, 0.5f, 0}};
    unsigned seed = 1;
    for (const Call& c : calls) {
        // A new seed for each call, so rows left over from the frame before would differ from the
        // right ones and show up.
        const Image in = RandomImage(c.width, c.height, seed++);
        EXPECT_EQ(FirstDifference(SharpenedUsing(c.isa, in, c.width, c.height, c.sigma, c.amount, c.threshold),
                                  Reference(in, c.width, c.height, c.sigma, c.amount, c.threshold)), -1)
            << kIsas[static_cast<int>(c.isa)].name << " " << c.width << "x" << c.height << " sigma " << c.sigma;
    }
}

// Both pins' streaming threads may sharpen at once.
TEST(UnsharpMask, ConcurrentCallsGiveTheSameResults) {
    const Image in = RandomImage(320, 240, 3);
    const Image want = Reference(in, 320, 240, 1.0f, 1.0f, 0);
    // Each thread owns one element. The vector must not grow after this, since the threads hold
    // references into it.
    std::vector<Image> results(4, in);
    std::vector<std::thread> threads;
    for (auto& image : results)
        threads.emplace_back([&image] {
            for (int i = 0; i < 5; ++i) {
                Image frame = image;
                UnsharpMask(frame.data(), 320, 240, 1.0f, 1.0f, 0);
                // Only the last round writes back. Doing it sooner would feed an already sharpened
                // image into the next round, and the result would no longer match one pass of the
                // reference.
                if (i == 4) image = frame;
            }
        });
    for (auto& t : threads) t.join();
    for (const auto& image : results) EXPECT_EQ(FirstDifference(image, want), -1);
}

// Taps are in thousandths, and at this sigma the single tap is 3989, so the blur brightens almost
// fourfold: 100 becomes 398, and the second pass goes far past 255.
TEST(UnsharpMask, UniformGreyAtStrengthPointOne) {
    // H = 398, B clamps to 255, D = -155, trunc(-15.5 + 100) = 84.
    EXPECT_EQ(Sharpened(Uniform(8, 6, 100), 8, 6, 0.1f, 0.1f, 0), Uniform(8, 6, 84));
}

TEST(UnsharpMask, ThresholdComparesTheLowByteStrictly) {
    // Grey 100 at sigma 1 (taps sum to 994): H = 99, B = 98, D = 2, sharpened to 102.
    struct Case { int threshold; unsigned char want; };
    // The difference must be greater than the threshold: 2 > 1 sharpens to 102, while 2 > 2 is
    // false and leaves 100. 256 + 1 acts as 1 and sharpens; -1 acts as 255 and does not.
    const Case cases[] = {{0, 102}, {1, 102}, {2, 100}, {10, 100}, {256 + 10, 100}, {256 + 1, 102}, {-1, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(Sharpened(Uniform(7, 7, 100), 7, 7, 1.0f, 1.0f, c.threshold), Uniform(7, 7, c.want))
            << "threshold " << c.threshold;
}

TEST(UnsharpMask, BlackStaysBlack) {
    for (float sigma : kSigmas)
        for (float amount : kAmounts)
            EXPECT_EQ(Sharpened(Uniform(13, 6, 0), 13, 6, sigma, amount, 0), Uniform(13, 6, 0))
                << "sigma " << sigma << " amount " << amount;
}

TEST(UnsharpMask, ChannelsAreIndependentOfTheirOrder) {
    const int w = 23, h = 17;
    const Image in = RandomImage(w, h, 11);
    auto rotate = [](Image image) {  // RGB -> GBR
        for (size_t i = 0; i < image.size(); i += 3) std::swap(image[i], image[i + 1]), std::swap(image[i + 1], image[i + 2]);
        return image;
    };
    // Rotating before or after sharpening must give the same bytes, which fails if a channel reads
    // a neighbour's values or gets treatment of its own.
    for (float sigma : {0.1f, 1.0f, 2.5f})
        EXPECT_EQ(Sharpened(rotate(in), w, h, sigma, 1.5f, 0), rotate(Sharpened(in, w, h, sigma, 1.5f, 0)))
            << "sigma " << sigma;
}

TEST(UnsharpMask, FramesItCannotFilterAreLeftUnchanged) {
    struct Case { const char* name; int width, height; float sigma; };
    // NaN compares false with everything, so a plain check for sigma <= 0 would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The last case has a centre tap of 1000 / (1e-7 * 2.5066), about 3.99e9, more than an int32_t
    // can hold.
    const Case cases[] = {
        {"4 wide", 4, 5, 1.0f},       {"4 high", 5, 4, 1.0f},         {"1x1", 1, 1, 1.0f},
        {"empty", 0, 0, 1.0f},        {"negative width", -5, 5, 1.0f}, {"sigma 0", 8, 8, 0.0f},
        {"sigma negative", 8, 8, -1.0f}, {"sigma NaN", 8, 8, nan},
        {"centre tap past 32 bits", 8, 8, 1e-7f},
    };
    for (const Case& c : cases) {
        // The buffer is 8x8 whatever size the case names, and all 192 bytes are compared, so a
        // write outside the named frame is noticed as well.
        const Image in = RandomImage(8, 8, 5);
        Image image = in;
        EXPECT_EQ(UnsharpMask(image.data(), c.width, c.height, c.sigma, 1.0f, 0), 1) << c.name;
        EXPECT_EQ(image, in) << c.name;
    }
}

// The size and sigma are valid, so the null pointer alone causes the 0. Frames that are merely
// left unfiltered return 1.
TEST(UnsharpMask, NullImageReturnsZero) {
    EXPECT_EQ(UnsharpMask(nullptr, 64, 48, 1.0f, 1.0f, 0), 0);
}

TEST(UnsharpMaskKernel, KnownTaps) {
    int32_t taps[11];
    ASSERT_TRUE(UnsharpMaskKernel(1.0f, taps));
    // The tap for distance j sits at index j + 5, and fractions are cut off, not rounded: at sigma
    // 1 the centre is 398.9 and gives 398, its neighbour 241.97 gives 241.
    EXPECT_EQ(std::vector<int32_t>(taps, taps + 11), (std::vector<int32_t>{0, 0, 4, 53, 241, 398, 241, 53, 4, 0, 0}));
    ASSERT_TRUE(UnsharpMaskKernel(0.1f, taps));
    EXPECT_EQ(std::vector<int32_t>(taps, taps + 11), (std::vector<int32_t>{0, 0, 0, 0, 0, 3989, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(UnsharpMaskKernel(0.0f, taps));
}

// Our exponential against the maths library's, wherever the library's value is not so
// close to an integer that the last place decides the truncation.
TEST(UnsharpMaskKernel, AgreesWithTheMathsLibrary) {
    // Sigma runs from 0.0025 to 10 in steps of 0.0025.
    for (int step = 1; step <= 4000; ++step) {
        const float sigma = step * 0.0025f;
        int32_t ours[11], theirs[11];
        ASSERT_TRUE(UnsharpMaskKernel(sigma, ours));
        ASSERT_TRUE(reference::Kernel(sigma, theirs));
        for (int j = -5; j <= 5; ++j) {
            // Widened from the float the kernels were given, so that v carries the same rounding
            // of sigma as they do.
            const double s = sigma;
            const double v = 1000.0 * std::exp(-double(j * j) / (2.0 * s * s)) / (s * reference::kSqrt2Pi);
            // Truncation could go either way here. The margin grows with v, and it also skips
            // outer taps that have all but vanished, because v is then next to the integer 0.
            if (std::fabs(v - std::round(v)) < 1e-9 * (1.0 + v)) continue;
            EXPECT_EQ(ours[j + 5], theirs[j + 5]) << "sigma " << sigma << " j " << j;
        }
    }
}

}  // namespace

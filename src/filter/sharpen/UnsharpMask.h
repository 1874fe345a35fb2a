#pragma once
// Unsharp masking of a packed 24-bit frame, in place: a separable integer Gaussian blur of
// radius 5 (taps scaled by 1000, borders mirrored with the edge repeated), then every byte
// that differs from its blur by more than (threshold & 0xFF) moves amount times that
// difference away from it. The three bytes of a pixel are independent channels.
#include <cstdint>
#include <memory>

// Returns 0 for a NULL image (nothing done), 1 otherwise. The frame is left unchanged when
// width or height is below 5, when sigma is not a positive number, when sigma is so small
// that the centre tap does not fit in 32 bits, and when working memory cannot be had.
// Results are identical to the plain arithmetic, 32-bit wrap-around included.
int UnsharpMask(unsigned char* image, int width, int height, float sigma, float amount,
                int threshold);

// The code UnsharpMask can run: plain C++, SSE2 (every vector build) and AVX2 (chosen at
// run time where the processor has it). All give the same bytes.
enum class UnsharpMaskIsa { Scalar, Sse2, Avx2 };

// What UnsharpMask uses in this build on this processor.
UnsharpMaskIsa UnsharpMaskBestIsa();

// UnsharpMask held to `isa` or, where the build or the processor lacks it, to the best below
// it, so that one machine can check every path against the plain arithmetic.
int UnsharpMaskUsing(UnsharpMaskIsa isa, unsigned char* image, int width, int height, float sigma,
                     float amount, int threshold);

// The taps k[-5..5] in taps[0..10]: trunc(1000 exp(-j^2 / (2 sigma^2)) / (sigma sqrt(2 pi))),
// evaluated in double with an exponential of our own built from IEEE +, -, *, / only, so
// the native and the 32-bit Windows builds get the same taps whatever their maths library.
// False (taps untouched) when sigma gives no usable kernel (see UnsharpMask).
bool UnsharpMaskKernel(float sigma, int32_t (&taps)[11]);

// UnsharpMask of one frame cut into row bands that may run on different threads at once,
// giving the same bytes whatever the number of bands. Each band has working memory of its
// own, kept between frames and grown only when a larger frame comes.
class UnsharpMaskBands {
public:
    static constexpr int kMaxBands = 4;

    explicit UnsharpMaskBands(int bands);  // held to 1 .. kMaxBands
    ~UnsharpMaskBands();
    UnsharpMaskBands(const UnsharpMaskBands&) = delete;
    UnsharpMaskBands& operator=(const UnsharpMaskBands&) = delete;

    int Count() const;

    // Readies the frame's bands, with UnsharpMaskUsing's checks: false when the frame is to
    // be left as it is (nothing to run). Copies the rows each band reads of its neighbours,
    // so it must come before any band of the frame runs.
    bool Begin(UnsharpMaskIsa isa, unsigned char* image, int width, int height, float sigma,
               float amount, int threshold);
    // Sharpens one band of the frame Begin readied. Different bands may run at the same time
    // on different threads; the frame is done when every band has run once.
    void Run(int band);

private:
    struct Plan;
    // The one-band call shares the plan, over a workspace kept for the whole module.
    friend int UnsharpMaskUsing(UnsharpMaskIsa, unsigned char*, int, int, float, float, int);
    std::unique_ptr<Plan> m_Plan;
};

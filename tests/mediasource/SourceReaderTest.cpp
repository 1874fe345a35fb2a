// The deliverable's media source in Wine's own Media Foundation: created through COM as a
// host creates it, read through the source reader and driven directly, against the
// camera simulator of the deliverable (a small camera: four resolutions, 640x480 first).
#include <gtest/gtest.h>

#include <windows.h>
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <ks.h>
#include <ksmedia.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "GraphSupport.h"
#include "MfSupport.h"
#include "mediasource/MfDefinitions.h"
#include "praxo/praxo_sim.h"
#include "quillon/quillon_sim.h"

namespace {

using namespace mftest;
using integration::Watchdog;

// Fixed for the whole run, before the first test: it picks the simulator that is driven and is
// handed to WholeFrameCounter with each frame.
const bool kVantorel = support::TestedDeliverable().vantorel;
// The longest wait for an event that has to come, in milliseconds. Waits that expect nothing use
// far shorter times (300 or 500), because they run to their end each time they succeed.
constexpr DWORD kEventMs = 10000;

// One simulator names the camera by index, the other takes no index. The tests that call this give
// the camera back with AttachCamera as their last step.
void LoseCamera() {
    if (kVantorel) {
        QuillonSim_RemoveCamera(0);
    } else {
        PraxoSim_RemoveCamera();
    }
}
void AttachCamera() {
    if (kVantorel) {
        QuillonSim_AttachCamera(0);
    } else {
        PraxoSim_AttachCamera();
    }
}

// Fixture that gives each test a fresh source. A test may shut the source down itself, hand it to
// a reader that does so, or replace it, so nothing after the test body may rely on its state.
class MediaSourceTest : public integration::RegisteredDeliverable<> {
protected:
    // The base class goes first, since CreateSource makes the source through COM and needs the
    // registration. A fatal failure here skips the test body, but TearDown still runs and may then
    // find source empty.
    void SetUp() override {
        integration::RegisteredDeliverable<>::SetUp();
        ASSERT_TRUE(platform.Ok());
        ASSERT_EQ(S_OK, CreateSource(&source));
    }
    // The result of Shutdown is ignored on purpose: a source that a test or its reader has already
    // shut down answers MF_E_SHUTDOWN. The null check covers a SetUp that failed before the source
    // was made.
    void TearDown() override {
        if (source) source->Shutdown();
        source = nullptr;
    }

    // A synchronous source reader over the source (which it shuts down when it goes).
    ComPtr<IMFSourceReader> Reader(IMFMediaSource* over) {
        ComPtr<IMFSourceReader> reader;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. On failure the caller gets an empty pointer and must check it.
        EXPECT_EQ(S_OK, MFCreateSourceReaderFromMediaSource(over, nullptr, reader.ReleaseAndGetAddressOf()));
        return reader;
    }

    // The next sample the reader gives, skipping stream ticks; empty on an error or end.
    ComPtr<IMFSample> ReadOne(IMFSourceReader* reader, HRESULT* result = nullptr, DWORD* flagsOut = nullptr) {
        // A read can succeed without a sample, as for a stream tick, so the read is repeated.
        // Twenty such answers in a row also end in an empty pointer, and then the stored result is
        // still a success code.
        for (int i = 0; i < 20; ++i) {
            DWORD stream = 0, flags = 0;
            LONGLONG time = 0;
            ComPtr<IMFSample> sample;
            const HRESULT hr = reader->ReadSample(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), 0, &stream, &flags, &time,
                                                  sample.ReleaseAndGetAddressOf());
            // Result and flags are stored before either return, so the caller sees those of the
            // last read made, whether it ended in a sample, an error or the end of the stream.
            if (result) *result = hr;
            if (flagsOut) *flagsOut = flags;
            if (FAILED(hr) || (flags & (MF_SOURCE_READERF_ERROR | MF_SOURCE_READERF_ENDOFSTREAM))) return nullptr;
            if (sample) return sample;
        }
        return nullptr;
    }

    // Declared before source so that it is destroyed after it: members go in reverse order of
    // declaration.
    Platform platform;
    ComPtr<IMFMediaSource> source;
};

// ---- the source as a Frame Server client sees it ----------------------------------------

TEST_F(MediaSourceTest, InterfacesAndDeviceStreamAttributes) {
    ComPtr<IMFMediaSourceEx> ex;
    ASSERT_EQ(S_OK, source.As(&ex));
    ComPtr<IMFGetService> service;
    EXPECT_EQ(S_OK, source.As(&service));
    ComPtr<IKsControl> ks;
    EXPECT_EQ(S_OK, source->QueryInterface(__uuidof(IKsControl), ks.ReleaseAndGetVoidAddress()));

    DWORD characteristics = 0;
    ASSERT_EQ(S_OK, source->GetCharacteristics(&characteristics));
    EXPECT_TRUE(characteristics & MFMEDIASOURCE_IS_LIVE);

    ComPtr<IMFPresentationDescriptor> pd;
    ASSERT_EQ(S_OK, source->CreatePresentationDescriptor(pd.ReleaseAndGetAddressOf()));
    DWORD count = 0;
    ASSERT_EQ(S_OK, pd->GetStreamDescriptorCount(&count));
    ASSERT_EQ(1u, count);
    BOOL selected = FALSE;
    ComPtr<IMFStreamDescriptor> sd;
    ASSERT_EQ(S_OK, pd->GetStreamDescriptorByIndex(0, &selected, sd.ReleaseAndGetAddressOf()));
    EXPECT_TRUE(selected);

    // The three attribute keys are written out by value. The loop below reads the first as a GUID
    // and the other two as UINT32.
    const GUID category = {0x2939E7B8, 0xA62E, 0x4579, {0xB6, 0x74, 0xD4, 0x07, 0x3D, 0xFA, 0xBB, 0xBA}};
    const GUID streamId = {0x11BD5120, 0xD124, 0x446B, {0x88, 0xE6, 0x17, 0x06, 0x02, 0x57, 0xFF, 0xF9}};
    const GUID shared = {0x1CB378E9, 0xB279, 0x41D4, {0xAF, 0x97, 0x34, 0xA2, 0x43, 0xE6, 0x83, 0x20}};
    ComPtr<IMFAttributes> streamAttributes;
    ASSERT_EQ(S_OK, ex->GetStreamAttributes(0, streamAttributes.ReleaseAndGetAddressOf()));
    // Streams are numbered from 0 and there is just one, so 1 is the first number that has to be
    // refused.
    EXPECT_EQ(MF_E_INVALIDSTREAMNUMBER, ex->GetStreamAttributes(1, streamAttributes.ReleaseAndGetAddressOf()));
    // Fetched again because the refused call above has already released the pointer that the first
    // call filled in; the loop below would otherwise have nothing to read.
    ASSERT_EQ(S_OK, ex->GetStreamAttributes(0, streamAttributes.ReleaseAndGetAddressOf()));
    // The descriptor and the attributes from GetStreamAttributes must carry the same values, so
    // both go through the same checks. The cast gives both list entries one type, without which
    // the loop's list would not compile.
    for (IMFAttributes* attributes : {static_cast<IMFAttributes*>(sd.Get()), streamAttributes.Get()}) {
        GUID value = GUID_NULL;
        EXPECT_EQ(S_OK, attributes->GetGUID(category, &value));
        EXPECT_TRUE(value == PINNAME_VIDEO_CAPTURE);
        // Starts at a value no check expects, so that the expected 0 can only pass if GetUINT32
        // really wrote it.
        UINT32 number = 99;
        EXPECT_EQ(S_OK, attributes->GetUINT32(streamId, &number));
        EXPECT_EQ(0u, number);
        EXPECT_EQ(S_OK, attributes->GetUINT32(shared, &number));
        EXPECT_EQ(1u, number);
    }
    ComPtr<IMFAttributes> sourceAttributes;
    ASSERT_EQ(S_OK, ex->GetSourceAttributes(sourceAttributes.ReleaseAndGetAddressOf()));
    WCHAR name[128] = {};
    EXPECT_EQ(S_OK, sourceAttributes->GetString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, name, 128, nullptr));
    EXPECT_STREQ(support::TestedDeliverable().friendlyName, name);
    GUID type = GUID_NULL;
    EXPECT_EQ(S_OK, sourceAttributes->GetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, &type));
    EXPECT_TRUE(type == MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);

    ComPtr<IUnknown> anything;
    EXPECT_EQ(MF_E_UNSUPPORTED_SERVICE, service->GetService(GUID_NULL, IID_IUnknown, anything.ReleaseAndGetVoidAddress()));
}

TEST_F(MediaSourceTest, OffersEveryResolutionInFourFormatsAndRefusesOthers) {
    const ComPtr<IMFMediaTypeHandler> handler = StreamTypeHandler(source.Get());
    ASSERT_TRUE(handler);
    DWORD count = 0;
    ASSERT_EQ(S_OK, handler->GetMediaTypeCount(&count));
    // The order matters: sizes and formats are listed in the order in which the source has to
    // offer its types, with 640x480 and NV12 first.
    const UINT32 sizes[][2] = {{640, 480}, {800, 600}, {320, 256}, {1024, 768}};
    const GUID* formats[] = {&MFVideoFormat_NV12, &MFVideoFormat_YUY2, &MFVideoFormat_RGB32, &MFVideoFormat_RGB24};
    // Four sizes times four formats. This is fatal because the loop below uses the index to look
    // into both arrays, and a seventeenth type would read past the end of sizes.
    ASSERT_EQ(16u, count);
    for (DWORD i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        ComPtr<IMFMediaType> type;
        ASSERT_EQ(S_OK, handler->GetMediaTypeByIndex(i, type.ReleaseAndGetAddressOf()));
        const Layout got = LayoutOf(type.Get());
        // The format changes fastest: type 6 has 6 % 4 = 2 and 6 / 4 = 1, so it has to be RGB32 at
        // 800x600.
        const Layout want = ExpectedLayout(*formats[i % 4], sizes[i / 4][0], sizes[i / 4][1]);
        EXPECT_TRUE(got.subtype == want.subtype);
        EXPECT_EQ(want.width, got.width);
        EXPECT_EQ(want.height, got.height);
        EXPECT_EQ(want.stride, got.stride);
        EXPECT_EQ(want.bytes, got.bytes);
        UINT32 value = 0, numerator = 0, denominator = 0;
        EXPECT_EQ(S_OK, type->GetUINT32(MF_MT_INTERLACE_MODE, &value));
        EXPECT_EQ(UINT32(MFVideoInterlace_Progressive), value);
        EXPECT_EQ(S_OK, type->GetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, &value));
        EXPECT_EQ(1u, value);
        EXPECT_EQ(S_OK, type->GetUINT32(MF_MT_FIXED_SIZE_SAMPLES, &value));
        EXPECT_EQ(1u, value);
        // Only the presence of the transfer function is checked; its value is overwritten by the
        // nominal range two lines on.
        EXPECT_EQ(S_OK, type->GetUINT32(MF_MT_TRANSFER_FUNCTION, &value));
        // The first two formats, NV12 and YUY2, are the YUV ones. They state video range and a
        // matrix, while the RGB types state full range and are not asked for a matrix.
        const bool yuv = i % 4 < 2;
        EXPECT_EQ(S_OK, type->GetUINT32(MF_MT_VIDEO_NOMINAL_RANGE, &value));
        EXPECT_EQ(UINT32(yuv ? MFNominalRange_16_235 : MFNominalRange_0_255), value);
        if (yuv) {
            EXPECT_EQ(S_OK, type->GetUINT32(MF_MT_YUV_MATRIX, &value));
            EXPECT_EQ(UINT32(MFVideoTransferMatrix_BT601), value);
        }
        ASSERT_EQ(S_OK, MFGetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, &numerator, &denominator));
        EXPECT_GT(numerator, 0u);
        ASSERT_EQ(S_OK, MFGetAttributeRatio(type.Get(), MF_MT_FRAME_RATE_RANGE_MIN, &numerator, &denominator));
        // The range runs from one frame in five seconds to fifty a second. The quotient is
        // compared, not the two numbers, so 1/5 and 2/10 would both pass.
        EXPECT_NEAR(0.2, double(numerator) / denominator, 1e-6);
        ASSERT_EQ(S_OK, MFGetAttributeRatio(type.Get(), MF_MT_FRAME_RATE_RANGE_MAX, &numerator, &denominator));
        EXPECT_NEAR(50.0, double(numerator) / denominator, 1e-6);
        EXPECT_EQ(S_OK, handler->IsMediaTypeSupported(type.Get(), nullptr));
    }
    // With an index past the end and a null pointer, both arguments are wrong and either may be
    // checked first. E_POINTER is therefore mapped to the expected code, and any other answer is
    // compared as it is.
    EXPECT_EQ(MF_E_NO_MORE_TYPES, handler->GetMediaTypeByIndex(count, nullptr) == E_POINTER
                                      ? MF_E_NO_MORE_TYPES
                                      : handler->GetMediaTypeByIndex(count, nullptr));

    // Types the stream does not offer are refused and change nothing.
    ComPtr<IMFMediaType> before;
    ASSERT_EQ(S_OK, handler->GetCurrentMediaType(before.ReleaseAndGetAddressOf()));
    const Layout current = LayoutOf(before.Get());
    // One type to be refused. The name labels the failure output, and the other members are what
    // is written into the media type.
    struct Refused {
        const char* name;
        GUID subtype;
        UINT32 width, height;
        INT32 stride;  // 0: not stated
    };
    // Each entry differs from an offered type in one respect: a width one pixel too large, a
    // subtype outside the four, or a negative stride. The stride is 640 pixels of 3 bytes, 1920,
    // with the sign that marks a bottom-up picture.
    const Refused refused[] = {
        {"unlisted size", MFVideoFormat_NV12, 641, 480, 0},
        {"unoffered format", MFVideoFormat_I420, 640, 480, 0},
        {"bottom-up RGB", MFVideoFormat_RGB24, 640, 480, -1920},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        ComPtr<IMFMediaType> type;
        ASSERT_EQ(S_OK, MFCreateMediaType(type.ReleaseAndGetAddressOf()));
        type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        type->SetGUID(MF_MT_SUBTYPE, r.subtype);
        MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, r.width, r.height);
        // The attribute is stored as UINT32, so the cast keeps the bits of the signed stride:
        // -1920 becomes 4294965376, which a reader of the type has to turn back into a signed
        // number.
        if (r.stride) type->SetUINT32(MF_MT_DEFAULT_STRIDE, UINT32(r.stride));
        EXPECT_EQ(MF_E_INVALIDMEDIATYPE, handler->IsMediaTypeSupported(type.Get(), nullptr));
        // Asking and setting must agree. After the refused set, the current type is read again and
        // compared with the one taken before the loop.
        EXPECT_EQ(MF_E_INVALIDMEDIATYPE, handler->SetCurrentMediaType(type.Get()));
        ComPtr<IMFMediaType> after;
        ASSERT_EQ(S_OK, handler->GetCurrentMediaType(after.ReleaseAndGetAddressOf()));
        const Layout now = LayoutOf(after.Get());
        EXPECT_TRUE(now.subtype == current.subtype);
        EXPECT_EQ(current.width, now.width);
    }
}

// ---- the source reader --------------------------------------------------------------------

TEST_F(MediaSourceTest, EveryOfferedTypeGivesMovingFramesOfItsLayout) {
    // A host picks a size before it streams (the first stream keeps its size, as for the
    // DirectShow pin): a reader per size, each of the four formats in turn while it runs.
    std::vector<ComPtr<IMFMediaType>> types;
    {
        // Used only to list the types. When the block ends, this reader goes and shuts the
        // fixture's source down, so the streaming below needs sources of its own.
        ComPtr<IMFSourceReader> lister = Reader(source.Get());
        ASSERT_TRUE(lister);
        // The end of the list is the first index that does not answer S_OK; the count is checked
        // afterwards.
        for (DWORD i = 0;; ++i) {
            ComPtr<IMFMediaType> type;
            if (lister->GetNativeMediaType(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), i, type.ReleaseAndGetAddressOf()) != S_OK)
                break;
            types.push_back(type);
        }
    }
    ASSERT_EQ(16u, types.size());
    ComPtr<IMFSourceReader> reader;
    for (size_t i = 0; i < types.size(); ++i) {
        const Layout layout = LayoutOf(types[i].Get());
        SCOPED_TRACE(testing::Message() << "type " << i << ": " << layout.width << "x" << layout.height);
        // Types come in groups of four with the same size, so a new source and reader are made at
        // 0, 4, 8 and 12, and the three types after each are switched to while the stream runs.
        if (i % 4 == 0) {
            ComPtr<IMFMediaSource> fresh;
            ASSERT_EQ(S_OK, CreateSource(&fresh));
            // A separate step because an assignment alone would build the new reader first and
            // release the old one afterwards. The old stream would then still run and hold the
            // camera to the previous size.
            reader = nullptr;  // shuts its source down
            reader = Reader(fresh.Get());
            ASSERT_TRUE(reader);
        } else if (i % 4 == 1) {
            // Running now: another size is refused, and the stream goes on at its own.
            const size_t other = (i + 4) % types.size();
            // The refused type has the same format in the next size: at 1 it is type 5, YUY2 at
            // 800x600, and at 13 the remainder brings it back to type 1. By now the reader has
            // delivered five samples of type i - 1. Only failure is asked for, not a particular
            // code.
            EXPECT_TRUE(FAILED(
                reader->SetCurrentMediaType(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), nullptr, types[other].Get())));
        }
        ASSERT_EQ(S_OK, reader->SetCurrentMediaType(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), nullptr, types[i].Get()));
        // Worked out from the subtype and size alone, so that the sample length is held against
        // the expected layout and not against the stride that the offered type itself states.
        const Layout want = ExpectedLayout(layout.subtype, layout.width, layout.height);
        std::vector<int> counters;
        // Begins anew for each type, and -1 lets a first sample at time 0 pass. Later times may be
        // equal but must not go back; that the frames differ is shown by the counters below.
        LONGLONG lastTime = -1;
        for (int n = 0; n < 5; ++n) {
            ComPtr<IMFSample> sample = ReadOne(reader.Get());
            ASSERT_TRUE(sample) << "sample " << n;
            const std::vector<BYTE> bytes = SampleBytes(sample.Get());
            ASSERT_EQ(want.bytes, bytes.size());
            counters.push_back(WholeFrameCounter(bytes, want, kVantorel));
            LONGLONG time = 0, duration = 0;
            EXPECT_EQ(S_OK, sample->GetSampleTime(&time));
            EXPECT_EQ(S_OK, sample->GetSampleDuration(&duration));
            EXPECT_GT(duration, 0);
            EXPECT_GE(time, lastTime);
            lastTime = time;
            UINT32 clean = 0;
            EXPECT_EQ(S_OK, sample->GetUINT32(MFSampleExtension_CleanPoint, &clean));
            EXPECT_EQ(1u, clean);
        }
        // Whole frames, each newer than the one before: the picture moves, none repeats.
        for (size_t n = 0; n < counters.size(); ++n) {
            // A counter of zero or less means that no whole frame was found in the sample, so this
            // is checked as well as the rising order.
            EXPECT_GT(counters[n], 0) << "sample " << n << " carries no whole frame";
            if (n > 0) {
                EXPECT_GT(counters[n], counters[n - 1]) << "sample " << n;
            }
        }
    }
}

// BT.601 video range from 8-bit R, G, B, as the YUV types state.
void Bt601(double r, double g, double b, double* y, double* u, double* v) {
    *y = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
    *u = 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
    *v = 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
}

// Takes an RGB24, an NV12 and another RGB24 frame from one reader. If the patch is the same in
// both RGB frames, the picture did not move in between, and the NV12 patch can be compared with
// values computed from the first RGB frame.
TEST_F(MediaSourceTest, Nv12ColoursOfAStillPatchAreBt601OfTheRgbFrame) {
    ComPtr<IMFSourceReader> reader = Reader(source.Get());
    ASSERT_TRUE(reader);
    // Finds the offered 640x480 type of a subtype. It returns an empty pointer when the list ends
    // without a match, which is checked before the types are used.
    auto typeOf = [&](const GUID& subtype) {
        for (DWORD i = 0;; ++i) {
            ComPtr<IMFMediaType> type;
            if (reader->GetNativeMediaType(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), i, type.ReleaseAndGetAddressOf()) != S_OK)
                return ComPtr<IMFMediaType>();
            const Layout l = LayoutOf(type.Get());
            if (l.subtype == subtype && l.width == 640 && l.height == 480) return type;
        }
    };
    ComPtr<IMFMediaType> rgb = typeOf(MFVideoFormat_RGB24), nv12 = typeOf(MFVideoFormat_NV12);
    ASSERT_TRUE(rgb && nv12);
    const Layout rgbLayout = ExpectedLayout(MFVideoFormat_RGB24, 640, 480);
    const Layout nv12Layout = ExpectedLayout(MFVideoFormat_NV12, 640, 480);
    // Switches the running reader to the type and takes the next sample. This works in mid-stream
    // because both types have the same size. A failed read gives an empty vector, which the length
    // checks in the loop catch.
    auto frame = [&](IMFMediaType* type) {
        EXPECT_EQ(S_OK, reader->SetCurrentMediaType(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), nullptr, type));
        ComPtr<IMFSample> sample = ReadOne(reader.Get());
        return sample ? SampleBytes(sample.Get()) : std::vector<BYTE>();
    };
    // A 16x16 patch away from the marks' rows and columns; the picture there is still once
    // the exposure has settled, which two RGB frames around the NV12 one show.
    constexpr int kX = 304, kY = 200, kSize = 16;
    // Collects the patch without gaps between its rows, so that two patches can be compared as
    // vectors. With a stride of 1920 the first byte is at 200 * 1920 + 304 * 3 = 384912. It does
    // not check the length of the frame.
    auto patchOf = [&](const std::vector<BYTE>& bytes) {
        std::vector<BYTE> patch;
        for (int y = kY; y < kY + kSize; ++y)
            for (int x = kX; x < kX + kSize; ++x)
                for (int c = 0; c < 3; ++c) patch.push_back(bytes[size_t(y) * rgbLayout.stride + x * 3 + c]);
        return patch;
    };
    bool compared = false;
    // At most thirty rounds of three frames. The first round with a still patch is compared and
    // ends the loop, whether or not the colours match.
    for (int attempt = 0; attempt < 30 && !compared; ++attempt) {
        const std::vector<BYTE> before = frame(rgb.Get());
        const std::vector<BYTE> yuv = frame(nv12.Get());
        const std::vector<BYTE> after = frame(rgb.Get());
        // These are fatal because the code below indexes into the frames by position, and a
        // missing or short frame would be read past its end.
        ASSERT_EQ(rgbLayout.bytes, before.size());
        ASSERT_EQ(nv12Layout.bytes, yuv.size());
        ASSERT_EQ(rgbLayout.bytes, after.size());
        // The patch changed between the two RGB frames, so the NV12 frame could hold either
        // picture and would prove nothing. The next round tries again.
        if (patchOf(before) != patchOf(after)) continue;
        compared = true;
        int worst = 0;
        for (int y = kY; y < kY + kSize; ++y) {
            for (int x = kX; x < kX + kSize; ++x) {
                const BYTE* p = &before[size_t(y) * rgbLayout.stride + x * 3];
                double wy, wu, wv;
                // RGB24 lies in memory as blue, green, red, so red is the third byte and the
                // arguments run backwards.
                Bt601(p[2], p[1], p[0], &wy, &wu, &wv);
                worst = std::max(worst, int(std::lround(std::fabs(yuv[size_t(y) * nv12Layout.stride + x] - wy))));
            }
        }
        // NV12 has one U,V pair for each 2x2 block of pixels. The patch begins at even coordinates
        // and has an even size, so these steps fall exactly on the blocks.
        for (int y = kY; y < kY + kSize; y += 2) {
            for (int x = kX; x < kX + kSize; x += 2) {
                double su = 0, sv = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const BYTE* p = &before[size_t(y + dy) * rgbLayout.stride + (x + dx) * 3];
                        double wy, wu, wv;
                        Bt601(p[2], p[1], p[0], &wy, &wu, &wv);
                        // A quarter from each of the four pixels: the expected chroma is the mean
                        // over the block.
                        su += wu / 4;
                        sv += wv / 4;
                    }
                // The chroma plane follows 480 rows of luma and has one row for two picture rows.
                // A pair takes two bytes for two pixels, so the column offset is x itself. With a
                // stride of 640, pixel (304, 200) has its U at (480 + 100) * 640 + 304 = 371504
                // and its V one byte later.
                const BYTE* chroma = yuv.data() + size_t(nv12Layout.stride) * 480 + size_t(y / 2) * nv12Layout.stride + x;
                worst = std::max(worst, int(std::lround(std::fabs(chroma[0] - su))));
                worst = std::max(worst, int(std::lround(std::fabs(chroma[1] - sv))));
            }
        }
        // Each difference was rounded before the maximum was taken, so 2.4 still passes and 2.5
        // does not. This leaves room for the rounding of whole-number samples.
        EXPECT_LE(worst, 2);
    }
    EXPECT_TRUE(compared) << "the patch never stood still";
}

TEST_F(MediaSourceTest, TwoReadersOfOneCameraEachGetMovingFrames) {
    ComPtr<IMFMediaSource> second;
    ASSERT_EQ(S_OK, CreateSource(&second));
    // Each reader is given a source of its own, since a reader shuts its source down when it goes.
    ComPtr<IMFSourceReader> readers[] = {Reader(source.Get()), Reader(second.Get())};
    ASSERT_TRUE(readers[0] && readers[1]);
    std::vector<int> counters[2];
    {
        Watchdog watchdog("two readers", 120);
        std::thread threads[2];
        for (int r = 0; r < 2; ++r) {
            // The index is captured by value because the loop changes it while the thread runs.
            // Each thread touches only its own reader and its own counter list, so no lock is
            // needed, and the lists are read only after the join.
            threads[r] = std::thread([&, r] {
                ComPtr<IMFMediaType> type;
                readers[r]->GetCurrentMediaType(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), type.ReleaseAndGetAddressOf());
                // No type is set in this test, so the layout has to come from the type the reader
                // has chosen by itself.
                const Layout layout = LayoutOf(type.Get());
                for (int n = 0; n < 10; ++n) {
                    ComPtr<IMFSample> sample = ReadOne(readers[r].Get());
                    // A missing sample just ends this thread; the count of ten, checked after the
                    // join, then reports it.
                    if (!sample) break;
                    counters[r].push_back(WholeFrameCounter(SampleBytes(sample.Get()), layout, kVantorel));
                }
            });
        }
        for (std::thread& t : threads) t.join();
    }
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        // Fatal, so that the comparisons below, and the look at the first counter, never run on a
        // short list.
        ASSERT_EQ(10u, counters[r].size());
        for (size_t n = 1; n < counters[r].size(); ++n) {
            EXPECT_GT(counters[r][n], counters[r][n - 1]);
        }
        EXPECT_GT(counters[r][0], 0);
    }
    second = nullptr;
}

TEST_F(MediaSourceTest, StreamsBesideTheDirectShowFilterOfTheSameDll) {
    // Declared before the graph, which is given its address, so that it is still there when the
    // graph is destroyed.
    integration::SampleRecorder recorder{20};
    integration::CaptureGraph graph;
    ASSERT_EQ(S_OK, graph.Create());
    ASSERT_EQ(S_OK, graph.RenderPin(PIN_CATEGORY_CAPTURE, &recorder));
    ASSERT_EQ(S_OK, graph.DropClock());
    const integration::FrameSize size = integration::ConnectedFrameSize(graph.captureGrabber.Get());
    // The connected size has to be known to the recorder before the graph runs and samples begin
    // to arrive.
    recorder.SetFrameSize(size.width, size.height);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));

    // The filter streams first: it keeps the camera's size, another size is refused.
    {
        const ComPtr<IMFMediaTypeHandler> handler = StreamTypeHandler(source.Get());
        ASSERT_TRUE(handler);
        ComPtr<IMFMediaType> other;
        // Stops with the first type of another width in hand. If the filter runs at 640, that is
        // type 4, the first of the 800x600 group.
        for (DWORD i = 0; handler->GetMediaTypeByIndex(i, other.ReleaseAndGetAddressOf()) == S_OK; ++i)
            if (LayoutOf(other.Get()).width != UINT32(size.width)) break;
        ASSERT_NE(UINT32(size.width), LayoutOf(other.Get()).width);
        // The type is one the source offers, so the code differs from the MF_E_INVALIDMEDIATYPE
        // given for unknown types: the request is refused because of the stream that is running.
        EXPECT_EQ(MF_E_INVALIDREQUEST, handler->SetCurrentMediaType(other.Get()));
    }
    ComPtr<IMFSourceReader> reader = Reader(source.Get());
    ASSERT_TRUE(reader);
    ComPtr<IMFMediaType> type;
    // The test never sets a type on this reader, so the source itself has to start out with the
    // size the filter is using.
    ASSERT_EQ(S_OK, reader->GetCurrentMediaType(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), type.ReleaseAndGetAddressOf()));
    const Layout layout = LayoutOf(type.Get());
    EXPECT_EQ(UINT32(size.width), layout.width);
    std::vector<int> counters;
    for (int n = 0; n < 10; ++n) {
        ComPtr<IMFSample> sample = ReadOne(reader.Get());
        ASSERT_TRUE(sample);
        counters.push_back(WholeFrameCounter(SampleBytes(sample.Get()), layout, kVantorel));
    }
    for (size_t n = 1; n < counters.size(); ++n) {
        EXPECT_GT(counters[n], counters[n - 1]);
    }
    EXPECT_GT(counters[0], 0);
    // The filter must have gone on delivering while the reader took its ten samples, so the graph
    // is stopped only after its own records have been checked.
    ASSERT_TRUE(recorder.WaitFor(20, 20000)) << recorder.Count();
    // The helper describes what is wrong with the records; an empty text means it found nothing.
    EXPECT_EQ("", integration::MovingFramesProblem(recorder.Records()));
    graph.control->Stop();
}

// ---- the source driven directly -----------------------------------------------------------

// Start, the documented events, samples for requests with their tokens, Stop.
struct Started {
    ComPtr<IMFMediaStream> stream;
    // The source's events in the order they were taken from its queue, including the ones that
    // were waited for.
    std::vector<MediaEventType> sourceEvents;
};

// Starts the source and waits for the events in the order they are due. The caller says which
// stream event to expect: MENewStream for the first start of a source, MEUpdatedStream for later
// ones. The stream can come back empty, so callers assert on it.
Started StartAndTakeStream(IMFMediaSource* source, MediaEventType streamEvent) {
    Started started;
    EXPECT_EQ(S_OK, StartSource(source));
    // The stream event is waited for before MESourceStarted because waiting takes events off the
    // queue. In the other order the announcement would be gone, and with it the stream it carries.
    ComPtr<IMFMediaEvent> announced = WaitEvent(source, streamEvent, kEventMs, &started.sourceEvents);
    EXPECT_TRUE(announced) << "no stream event";
    started.stream = StreamOf(announced.Get());
    EXPECT_TRUE(WaitEvent(source, MESourceStarted, kEventMs, &started.sourceEvents));
    if (started.stream) {
        EXPECT_TRUE(WaitEvent(started.stream.Get(), MEStreamStarted, kEventMs));
    }
    return started;
}

// Takes one source through its life: refused calls, first start, pause and resume, stop and
// restart, seek, shutdown. Each step relies on the state and the emptied queues that the one
// before leaves behind.
TEST_F(MediaSourceTest, StartStopStartWithTheDocumentedEventsAndErrors) {
    // Only a running source can be paused. This one has never been started; below, a second Pause
    // in a row is refused with the same code.
    EXPECT_EQ(MF_E_INVALID_STATE_TRANSITION, source->Pause());
    // A descriptor of another source's stream, a position that is no time: refused, no events.
    {
        ComPtr<IMFMediaType> type;
        ASSERT_EQ(S_OK, MFCreateMediaType(type.ReleaseAndGetAddressOf()));
        type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        IMFMediaType* types[] = {type.Get()};
        ComPtr<IMFStreamDescriptor> foreign;
        // Stream identifier 5 does not exist in the source, whose one stream is number 0.
        ASSERT_EQ(S_OK, MFCreateStreamDescriptor(5, 1, types, foreign.ReleaseAndGetAddressOf()));
        IMFStreamDescriptor* streams[] = {foreign.Get()};
        ComPtr<IMFPresentationDescriptor> pd;
        ASSERT_EQ(S_OK, MFCreatePresentationDescriptor(1, streams, pd.ReleaseAndGetAddressOf()));
        PROPVARIANT start;
        // An initialised value is VT_EMPTY, which asks for a start without a given position. It is
        // valid, so the descriptor is the only thing wrong in this call.
        PropVariantInit(&start);
        EXPECT_EQ(MF_E_INVALIDREQUEST, source->Start(pd.Get(), nullptr, &start));
        // Now the descriptor is the source's own, and the position type is the only thing wrong.
        ASSERT_EQ(S_OK, source->CreatePresentationDescriptor(pd.ReleaseAndGetAddressOf()));
        start.vt = VT_R8;
        start.dblVal = 1.0;
        EXPECT_EQ(MF_E_UNSUPPORTED_TIME_FORMAT, source->Start(pd.Get(), nullptr, &start));
        // A refused Start must leave nothing in the queue. A stray event would also break the
        // exact order that is compared after the first real start.
        EXPECT_EQ(std::vector<MediaEventType>{}, PendingEvents(source.Get()));
    }

    Started first = StartAndTakeStream(source.Get(), MENewStream);
    ASSERT_TRUE(first.stream);
    const std::vector<MediaEventType> order = {MENewStream, MESourceStarted};
    EXPECT_EQ(order, first.sourceEvents);
    ComPtr<IUnknown> token;
    // Any COM object will do as a token. It only has to come back on the sample as the same
    // object.
    ASSERT_EQ(S_OK, MFCreateAttributes(reinterpret_cast<IMFAttributes**>(token.ReleaseAndGetAddressOf()), 1));
    ASSERT_EQ(S_OK, first.stream->RequestSample(token.Get()));
    ComPtr<IMFMediaEvent> got = WaitEvent(first.stream.Get(), MEMediaSample, kEventMs);
    ASSERT_TRUE(got);
    PROPVARIANT value;
    PropVariantInit(&value);
    ASSERT_EQ(S_OK, got->GetValue(&value));
    ComPtr<IMFSample> sample;
    // The sample takes its own reference here, so it stays valid when the event's value is cleared
    // on the next line.
    ASSERT_EQ(S_OK, value.punkVal->QueryInterface(__uuidof(IMFSample), sample.ReleaseAndGetVoidAddress()));
    PropVariantClear(&value);
    ComPtr<IUnknown> back;
    ASSERT_EQ(S_OK, sample->GetUnknown(MFSampleExtension_Token, IID_IUnknown, back.ReleaseAndGetVoidAddress()));
    EXPECT_EQ(token.Get(), back.Get());
    UINT32 discontinuity = 0;
    EXPECT_EQ(S_OK, sample->GetUINT32(MFSampleExtension_Discontinuity, &discontinuity));
    // The first sample after a start has nothing before it and must be marked as a discontinuity.
    EXPECT_EQ(1u, discontinuity);

    ComPtr<IMFMediaStream2> stream2;
    ASSERT_EQ(S_OK, first.stream.As(&stream2));
    // Set to a state other than the expected one, so that the check fails if the call writes
    // nothing.
    MF_STREAM_STATE state = MF_STREAM_STATE_STOPPED;
    EXPECT_EQ(S_OK, stream2->GetStreamState(&state));
    EXPECT_EQ(MF_STREAM_STATE_RUNNING, state);

    // Paused, a request waits for the next start, which updates the stream that ran.
    ASSERT_EQ(S_OK, source->Pause());
    EXPECT_TRUE(WaitEvent(source.Get(), MESourcePaused, kEventMs));
    EXPECT_TRUE(WaitEvent(first.stream.Get(), MEStreamPaused, kEventMs));
    EXPECT_EQ(S_OK, stream2->GetStreamState(&state));
    EXPECT_EQ(MF_STREAM_STATE_PAUSED, state);
    EXPECT_EQ(MF_E_INVALID_STATE_TRANSITION, source->Pause());
    ASSERT_EQ(S_OK, first.stream->RequestSample(nullptr));
    // The request was accepted but must stay open during the pause, so the full 300 ms pass here
    // without a sample.
    EXPECT_FALSE(WaitEvent(first.stream.Get(), MEMediaSample, 300));
    ASSERT_EQ(S_OK, StartSource(source.Get()));
    std::vector<MediaEventType> resumed;
    EXPECT_TRUE(WaitEvent(source.Get(), MESourceStarted, kEventMs, &resumed));
    // The inner parentheses are needed: the macro would otherwise take the comma between the
    // braces as the end of its argument.
    EXPECT_EQ((std::vector<MediaEventType>{MEUpdatedStream, MESourceStarted}), resumed);
    EXPECT_TRUE(WaitEvent(first.stream.Get(), MEStreamStarted, kEventMs));
    // No new request has been made since the pause, so this sample is the answer to the one that
    // was held.
    EXPECT_TRUE(WaitEvent(first.stream.Get(), MEMediaSample, kEventMs));

    ASSERT_EQ(S_OK, source->Pause());
    EXPECT_TRUE(WaitEvent(first.stream.Get(), MEStreamPaused, kEventMs));
    ASSERT_EQ(S_OK, first.stream->RequestSample(nullptr));  // held while paused

    ASSERT_EQ(S_OK, source->Stop());
    EXPECT_TRUE(WaitEvent(first.stream.Get(), MEStreamStopped, kEventMs));
    EXPECT_TRUE(WaitEvent(source.Get(), MESourceStopped, kEventMs));
    // Unlike a paused stream, which holds a request, a stopped one refuses it.
    EXPECT_EQ(MF_E_MEDIA_SOURCE_WRONGSTATE, first.stream->RequestSample(nullptr));
    const std::vector<MediaEventType> none;
    EXPECT_EQ(none, PendingEvents(first.stream.Get()));  // the held request went unanswered

    // Started again, the stream is updated, not new, and delivers again.
    Started second = StartAndTakeStream(source.Get(), MEUpdatedStream);
    ASSERT_TRUE(second.stream);
    // A restart must hand out the very same stream object, so that a client's pointer from the
    // first start stays good.
    EXPECT_EQ(first.stream.Get(), second.stream.Get());
    ASSERT_EQ(S_OK, second.stream->RequestSample(nullptr));
    EXPECT_TRUE(WaitEvent(second.stream.Get(), MEMediaSample, kEventMs));

    // A new position while running: a seek.
    ASSERT_EQ(S_OK, StartSource(source.Get(), 20000000));
    // The position is in units of 100 ns, so 20000000 is two seconds. A start with a position
    // while running gives the seek events in place of the started ones.
    EXPECT_TRUE(WaitEvent(source.Get(), MESourceSeeked, kEventMs));
    EXPECT_TRUE(WaitEvent(second.stream.Get(), MEStreamSeeked, kEventMs));
    ASSERT_EQ(S_OK, second.stream->RequestSample(nullptr));
    ComPtr<IMFMediaEvent> seeked = WaitEvent(second.stream.Get(), MEMediaSample, kEventMs);
    ASSERT_TRUE(seeked);
    PropVariantInit(&value);
    ASSERT_EQ(S_OK, seeked->GetValue(&value));
    ASSERT_EQ(S_OK, value.punkVal->QueryInterface(__uuidof(IMFSample), sample.ReleaseAndGetVoidAddress()));
    PropVariantClear(&value);
    LONGLONG time = 0;
    ASSERT_EQ(S_OK, sample->GetSampleTime(&time));
    // Sample times have to follow on from the position that was asked for, so none may lie before
    // two seconds.
    EXPECT_GE(time, 20000000);

    // After Shutdown every call answers MF_E_SHUTDOWN.
    ComPtr<IMFMediaStream> stream = second.stream;
    ASSERT_EQ(S_OK, source->Shutdown());
    ComPtr<IMFPresentationDescriptor> pd;
    EXPECT_EQ(MF_E_SHUTDOWN, source->CreatePresentationDescriptor(pd.ReleaseAndGetAddressOf()));
    EXPECT_EQ(MF_E_SHUTDOWN, StartSource(source.Get()));
    EXPECT_EQ(MF_E_SHUTDOWN, source->Stop());
    EXPECT_EQ(MF_E_SHUTDOWN, source->Pause());
    DWORD characteristics = 0;
    EXPECT_EQ(MF_E_SHUTDOWN, source->GetCharacteristics(&characteristics));
    ComPtr<IMFMediaEvent> event;
    // Asked without waiting, so that the call returns at once even if the queue should still be
    // open.
    EXPECT_EQ(MF_E_SHUTDOWN, source->GetEvent(MF_EVENT_FLAG_NO_WAIT, event.ReleaseAndGetAddressOf()));
    EXPECT_EQ(MF_E_SHUTDOWN, stream->RequestSample(nullptr));
    EXPECT_EQ(MF_E_SHUTDOWN, stream->GetEvent(MF_EVENT_FLAG_NO_WAIT, event.ReleaseAndGetAddressOf()));
    ComPtr<IMFMediaSource> owner;
    EXPECT_EQ(MF_E_SHUTDOWN, stream->GetMediaSource(owner.ReleaseAndGetAddressOf()));
    // A second Shutdown is an error as well, which is what TearDown will get after this test.
    EXPECT_EQ(MF_E_SHUTDOWN, source->Shutdown());
}

TEST_F(MediaSourceTest, ManyStartStopCyclesLeaveThreadsMemoryAndHandlesFlat) {
    constexpr int kWarmUp = 5, kCycles = 200;
    // Wine keeps a few service threads and handles of its own that come and go; a frame
    // (640x480) lost per cycle would add some 200 MB.
    constexpr int kThreadSlack = 3, kHandleSlack = 10;
    // 8 MiB, or 8388608 bytes. Spread over 200 cycles that is about 42 KB each, far less than one
    // frame.
    constexpr size_t kMemoryGrowthLimit = 8u << 20;
    int threads = 0, handles = 0;
    size_t memory = 0;
    Watchdog watchdog("start/stop cycles", 240);
    // Only the first start of this source announces a new stream; from the second cycle on the
    // same stream is updated.
    MediaEventType streamEvent = MENewStream;
    for (int i = 0; i < kWarmUp + kCycles; ++i) {
        Started started = StartAndTakeStream(source.Get(), streamEvent);
        ASSERT_TRUE(started.stream) << "cycle " << i;
        streamEvent = MEUpdatedStream;
        ASSERT_EQ(S_OK, started.stream->RequestSample(nullptr));
        ASSERT_TRUE(WaitEvent(started.stream.Get(), MEMediaSample, kEventMs)) << "cycle " << i;
        ASSERT_EQ(S_OK, source->Stop());
        ASSERT_TRUE(WaitEvent(source.Get(), MESourceStopped, kEventMs)) << "cycle " << i;
        // Takes the events left in the stream's queue, such as the one for its stop. They would
        // otherwise pile up over the cycles and count as growth.
        PendingEvents(started.stream.Get());
        // The simulator logs every library call; its log is not the source's memory.
        integration::ClearSimulatorCallLog();
        // The baseline is taken after the fifth cycle, so that what is set up once at the first
        // starts is not counted as growth.
        if (i + 1 == kWarmUp) {
            threads = integration::SettledThreadCount(0);
            handles = integration::ProcessHandleCount();
            memory = integration::CommittedPrivateBytes();
        }
    }
    const int threadsAfter = integration::SettledThreadCount(threads + kThreadSlack);
    EXPECT_LE(threadsAfter, threads + kThreadSlack);
    // Zero stands for a count that could not be taken, and a comparison against it would say
    // nothing about the source.
    ASSERT_GT(handles, 0) << "the system handle table could not be read";
    const int handlesAfter = integration::ProcessHandleCount();
    // The bound is exclusive, so up to nine more handles pass, while the thread check above lets
    // through exactly three more.
    EXPECT_LT(handlesAfter, handles + kHandleSlack);
    const size_t memoryAfter = integration::CommittedPrivateBytes();
    EXPECT_LT(memoryAfter, memory + kMemoryGrowthLimit);
    std::printf("%d start/stop cycles: threads %d -> %d, handles %d -> %d, private bytes %zu -> %zu\n", kCycles,
                threads, threadsAfter, handles, handlesAfter, memory, memoryAfter);
}

// Here each source is started and shut down while it still streams, without a Stop before it, so
// Shutdown alone has to end whatever the start set going.
TEST_F(MediaSourceTest, ManySourcesMadeAndShutDownLeaveThreadsFlat) {
    int threads = 0;
    for (int i = 0; i < 50; ++i) {
        ComPtr<IMFMediaSource> another;
        ASSERT_EQ(S_OK, CreateSource(&another));
        Started started = StartAndTakeStream(another.Get(), MENewStream);
        ASSERT_TRUE(started.stream);
        ASSERT_EQ(S_OK, another->Shutdown());
        // The baseline is taken with the second source, after its Shutdown. The final count has no
        // slack, so the 48 sources that follow must not add a single thread.
        if (i == 1) threads = integration::ProcessThreadCount();
    }
    EXPECT_LE(integration::SettledThreadCount(threads), threads);
}

// Counts the reader's answers; lives on the test's stack and outlives the reader.
class ReadCallback : public IMFSourceReaderCallback {
public:
    // Hands out the object without counting a reference, in keeping with AddRef and Release below,
    // which keep no count.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == __uuidof(IMFSourceReaderCallback)) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The fixed results of AddRef and Release mean that the object is never deleted through COM.
    // The test that owns it must release the reader first.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Called by the reader on threads other than the test's, hence the atomic counters. An answer
    // can succeed without a sample, so samples may lag behind answers. A failed result and the
    // error flag on the same answer count as one error.
    STDMETHODIMP OnReadSample(HRESULT hr, DWORD, DWORD flags, LONGLONG, IMFSample* sample) override {
        if (sample) ++samples;
        if (FAILED(hr) || (flags & MF_SOURCE_READERF_ERROR)) ++errors;
        ++answers;
        return S_OK;
    }
    STDMETHODIMP OnFlush(DWORD) override { return S_OK; }
    STDMETHODIMP OnEvent(DWORD, IMFMediaEvent* event) override {
        // Stays MEUnknown if the type cannot be read, so that such an event is not taken for an
        // error.
        MediaEventType type = MEUnknown;
        if (event && SUCCEEDED(event->GetType(&type)) && type == MEError) ++errors;
        return S_OK;
    }
    // Waits until `count` reaches `n` (true) or ten seconds pass.
    static bool Reaches(const std::atomic<int>& count, int n) {
        // Up to 1000 steps of 10 ms; the counter is read anew at each step.
        for (int i = 0; i < 1000 && count < n; ++i) Sleep(10);
        // Read once more, so that a count reached during the last sleep still gives true.
        return count >= n;
    }
    std::atomic<int> answers{0};
    std::atomic<int> samples{0};
    std::atomic<int> errors{0};
};

TEST_F(MediaSourceTest, ShutdownWhileAReadIsPendingReturnsAtOnce) {
    // A camera that makes a frame every five seconds, so that the read is still pending.
    source->Shutdown();
    // The fixture's source was made with the camera at its usual rate. It is let go before the
    // simulator is slowed, and a new one is made afterwards.
    source = nullptr;
    if (kVantorel) {
        QuillonSim_SetFrameRate(0.2);
    } else {
        ASSERT_EQ(1, PraxoSim_Reset("cameras = 1\n[camera]\nresolutions = 640X480\nspeeds = Slow@0.2\n"));
    }
    ASSERT_EQ(S_OK, CreateSource(&source));
    ReadCallback callback;
    ComPtr<IMFAttributes> attributes;
    ASSERT_EQ(S_OK, MFCreateAttributes(attributes.ReleaseAndGetAddressOf(), 1));
    ASSERT_EQ(S_OK, attributes->SetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, &callback));
    ComPtr<IMFSourceReader> reader;
    ASSERT_EQ(S_OK, MFCreateSourceReaderFromMediaSource(source.Get(), attributes.Get(), reader.ReleaseAndGetAddressOf()));
    // With a callback set, ReadSample only queues the request and all the output pointers must be
    // null; the answer arrives in OnReadSample.
    ASSERT_EQ(S_OK, reader->ReadSample(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), 0, nullptr, nullptr, nullptr, nullptr));
    // Gives the request time to reach the source. Half a second is well under the five seconds
    // between frames.
    Sleep(500);
    // Kept for the printed line: 0 shows that the read really was still open when Shutdown was
    // called.
    const int samplesBefore = callback.samples;
    Watchdog watchdog("shutdown under a pending read", 30);
    const ULONGLONG before = GetTickCount64();
    EXPECT_EQ(S_OK, source->Shutdown());
    // The time is printed and not checked; the watchdog sets the limit.
    const ULONGLONG took = GetTickCount64() - before;
    reader = nullptr;
    std::printf("Shutdown under a pending read took %llu ms (%d samples had come)\n", took, samplesBefore);
    if (kVantorel) QuillonSim_SetFrameRate(0);
}

TEST_F(MediaSourceTest, ALostCameraEndsWithMEErrorOnStreamAndSource) {
    Started started = StartAndTakeStream(source.Get(), MENewStream);
    ASSERT_TRUE(started.stream);
    ASSERT_EQ(S_OK, started.stream->RequestSample(nullptr));
    // One delivered sample shows that the camera was streaming, so that the errors below belong to
    // its loss and not to a failed start.
    ASSERT_TRUE(WaitEvent(started.stream.Get(), MEMediaSample, kEventMs));
    Watchdog watchdog("lost camera", 90);
    LoseCamera();
    // Asked for after the camera has gone, so that a request is open when the error comes.
    ASSERT_EQ(S_OK, started.stream->RequestSample(nullptr));
    // The adapter gives the library a few seconds to come back before acquisition ends.
    ComPtr<IMFMediaEvent> streamError = WaitEvent(started.stream.Get(), MEError, 40000);
    ComPtr<IMFMediaEvent> sourceError = WaitEvent(source.Get(), MEError, 10000);
    ASSERT_TRUE(streamError);
    ASSERT_TRUE(sourceError);
    HRESULT status = S_OK;
    EXPECT_EQ(S_OK, streamError->GetStatus(&status));
    EXPECT_TRUE(FAILED(status));
    // The error is told once, by the events: a later request is let go unanswered.
    EXPECT_EQ(S_OK, started.stream->RequestSample(nullptr));
    EXPECT_FALSE(WaitEvent(started.stream.Get(), MEMediaSample, 500));
    // Stop and Shutdown must still succeed after the error, so that a client can clean up in the
    // usual way.
    EXPECT_EQ(S_OK, source->Stop());
    EXPECT_EQ(S_OK, source->Shutdown());
    AttachCamera();
}

// Wine's source reader does not pass a stream's MEError on to its host (neither through
// OnReadSample nor OnEvent): what is shown here is that nothing hangs under it.
TEST_F(MediaSourceTest, ALostCameraUnderAReaderHangsNothing) {
    ReadCallback callback;
    ComPtr<IMFAttributes> attributes;
    ASSERT_EQ(S_OK, MFCreateAttributes(attributes.ReleaseAndGetAddressOf(), 1));
    ASSERT_EQ(S_OK, attributes->SetUnknown(MF_SOURCE_READER_ASYNC_CALLBACK, &callback));
    ComPtr<IMFSourceReader> reader;
    ASSERT_EQ(S_OK, MFCreateSourceReaderFromMediaSource(source.Get(), attributes.Get(), reader.ReleaseAndGetAddressOf()));
    ASSERT_EQ(S_OK, reader->ReadSample(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), 0, nullptr, nullptr, nullptr, nullptr));
    // The camera is taken away only after a first sample has come, so that it is lost in
    // mid-stream and not during the start.
    ASSERT_TRUE(ReadCallback::Reaches(callback.samples, 1));
    Watchdog watchdog("lost camera under a reader", 60);
    LoseCamera();
    for (int i = 0; i < 3; ++i)
        reader->ReadSample(DWORD(MF_SOURCE_READER_FIRST_VIDEO_STREAM), 0, nullptr, nullptr, nullptr, nullptr);
    // Waits up to ten seconds for an error to be reported. The outcome is printed and not checked,
    // as either is accepted here.
    const bool told = ReadCallback::Reaches(callback.errors, 1);
    std::printf("the reader %s the lost camera\n", told ? "reported" : "did not report");
    EXPECT_EQ(S_OK, source->Shutdown());
    // Released before the function ends, while the callback it was given still exists.
    reader = nullptr;
    AttachCamera();
}

TEST_F(MediaSourceTest, KsControlAnswersTheStandardSetsAndRefusesOthers) {
    ComPtr<IKsControl> ks;
    ASSERT_EQ(S_OK, source->QueryInterface(__uuidof(IKsControl), ks.ReleaseAndGetVoidAddress()));
    // For a KS property the same structure serves as request and answer: the header names the set,
    // the property and the direction, and the value fields after it are filled in by the call.
    KSPROPERTY_VIDEOPROCAMP_S brightness = {};
    brightness.Property.Set = PROPSETID_VIDCAP_VIDEOPROCAMP;
    brightness.Property.Id = KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS;
    brightness.Property.Flags = KSPROPERTY_TYPE_GET;
    ULONG returned = 0;
    KSPROPERTY_VIDEOPROCAMP_S data = brightness;
    EXPECT_EQ(S_OK, ks->KsProperty(&brightness.Property, sizeof brightness, &data, sizeof data, &returned));
    // The answer has to cover the whole structure, header included, and not just the value.
    EXPECT_EQ(sizeof data, returned);

    KSPROPERTY other = {};
    other.Set = GUID_NULL;
    other.Flags = KSPROPERTY_TYPE_GET;
    // A set the source does not know must be told apart from an unknown property within a known
    // set, hence this particular code.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND), ks->KsProperty(&other, sizeof other, &data, sizeof data, &returned));
    // Zeroed, so its set is GUID_NULL as well; the same goes for the event below. Neither call may
    // succeed just because no data buffer is passed.
    KSMETHOD method = {};
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND), ks->KsMethod(&method, sizeof method, nullptr, 0, &returned));
    KSEVENT event = {};
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_SET_NOT_FOUND), ks->KsEvent(&event, sizeof event, nullptr, 0, &returned));
}

}  // namespace

// Formats: the media type list, negotiation, stream capabilities, buffer sizing and the
// start-up "Setting" dialog.
#include "FilterTestSupport.h"

#include <climits>
#include <functional>

#include <uuids.h>

#include "filter/engine/CameraEngine.h"
#include "filter/engine/IConfigure.h"
#include "resources/resource.h"
#include "praxo/praxo_sim.h"
#include "support/UserSettings.h"
#include "filter/dialogs/SettingDialog.h"

namespace {

// The two arrays below run parallel to this list: index 3 is 640X480 here, 640 in kWidths and 480
// in kHeights. Reorder or extend the three together, because the cases address a resolution by its
// index.
const char* const kSizes = "2592X1944, 1920X1080, 1360X1024, 640X480, 320X240";
const int kWidths[] = {2592, 1920, 1360, 640, 320};
const int kHeights[] = {1944, 1080, 1024, 480, 240};

// GetFormat and GetStreamCaps hand out a structure with its own format block, both of which the
// caller must free. DeleteMediaType frees the two together, so an OwnedType stays correct when an
// ASSERT leaves the test early.
struct MediaTypeDeleter {
    void operator()(AM_MEDIA_TYPE* type) const { DeleteMediaType(type); }
};
using OwnedType = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;

// The returned pointer holds its own reference, so a test can keep it or use it as a temporary
// within one expression. The check is an EXPECT because ASSERT macros work only in functions that
// return void.
ComPtr<IAMStreamConfig> StreamConfig(OutPushPin* pin) {
    ComPtr<IAMStreamConfig> config;
    EXPECT_EQ(pin->QueryInterface(IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), S_OK);
    return config;
}

// A bare major type with neither format type nor format block.
CMediaType PartialType(const GUID& major) {
    CMediaType type;
    type.SetType(&major);
    return type;
}

// Twelve sizes go in and ten types come out, so the last two, 176X144 and 160X120, are cut off.
// The camera lists sizes in the order the types are expected, which ties kFrameTimes[i] to the
// i-th size.
TEST(StreamCapsTest, AtMostTenTypesWithTheirFrameTimes) {
    ResetWorld(OneCamera("2592X1944, 1920X1080, 1600X1200, 1360X1024, 1280X960, 1024X768, 800X600, 680X512, "
                         "640X480, 320X240, 176X144, 160X120",
                         0));
    FilterUnderTest f;
    ComPtr<IAMStreamConfig> config = StreamConfig(f.Capture());
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(size, static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)));
    EXPECT_EQ(size, 128);
    // The unit is 100 ns: 1999998 is about 5 frames a second for 2592X1944, 1250000 is 8 for
    // 1920X1080 and 999999 is about 10 for the smaller sizes.
    const REFERENCE_TIME kFrameTimes[] = {1999998, 1250000, 999999, 999999, 999999,
                                          999999,  999999,  999999, 999999, 999999};
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        AM_MEDIA_TYPE* raw = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        ASSERT_EQ(config->GetStreamCaps(i, &raw, reinterpret_cast<BYTE*>(&caps)), S_OK);
        // Ownership is taken before the first check on the type, so that a failing ASSERT further
        // down still frees it.
        OwnedType type(raw);
        EXPECT_EQ(type->majortype, MEDIATYPE_Video);
        EXPECT_EQ(type->subtype, MEDIASUBTYPE_RGB24);
        EXPECT_EQ(type->formattype, FORMAT_VideoInfo);
        // This must be an ASSERT: the next line reads the block as a VIDEOINFOHEADER, which a
        // shorter block would not hold.
        ASSERT_EQ(type->cbFormat, sizeof(VIDEOINFOHEADER));
        const VIDEOINFOHEADER& vih = Header(*type);
        EXPECT_EQ(vih.AvgTimePerFrame, kFrameTimes[i]);
        // Three bytes per pixel without row padding. That equals the real bitmap size because the
        // ten widths are multiples of four, which makes a 24-bit row a multiple of four bytes too.
        EXPECT_EQ(vih.bmiHeader.biSizeImage, static_cast<DWORD>(vih.bmiHeader.biWidth * vih.bmiHeader.biHeight * 3));
        EXPECT_EQ(type->lSampleSize, vih.bmiHeader.biSizeImage);
        EXPECT_TRUE(type->bFixedSizeSamples);
        EXPECT_FALSE(type->bTemporalCompression);
        EXPECT_EQ(caps.guid, FORMAT_VideoInfo);
        EXPECT_EQ(caps.InputSize.cx, vih.bmiHeader.biWidth);
        EXPECT_EQ(caps.MaxOutputSize.cy, vih.bmiHeader.biHeight);
        // The interval limits are 20 ms and 5 s, that is 50 frames a second down to one frame in
        // five seconds. The bit rate limits in the next test rest on the same two rates.
        EXPECT_EQ(caps.MinFrameInterval, 200000);
        EXPECT_EQ(caps.MaxFrameInterval, 50000000);
    }
    AM_MEDIA_TYPE* none = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps = {};
    // With ten types, index 10 is the first one past the end. Out-of-range indexes give S_FALSE,
    // which SUCCEEDED would accept, and the out pointer stays null, so there is nothing to free.
    EXPECT_EQ(config->GetStreamCaps(10, &none, reinterpret_cast<BYTE*>(&caps)), S_FALSE);
    EXPECT_EQ(config->GetStreamCaps(-1, &none, reinterpret_cast<BYTE*>(&caps)), S_FALSE);
    EXPECT_EQ(none, nullptr);
}

// Bits per second are 24 * width * height times the frame rate, with 1/5 for the minimum and 50
// for the maximum. For 2592X1944 the maximum would be 6046617600, beyond a 32-bit LONG, so
// LONG_MAX is expected. 1360X1024 gives 1671168000 and still fits, which pins the limit from
// below.
TEST(StreamCapsTest, BitsPerSecondSaturateInsteadOfOverflowing) {
    ResetWorld(OneCamera("2592X1944, 1360X1024, 640X480", 0));
    FilterUnderTest f;
    ComPtr<IAMStreamConfig> config = StreamConfig(f.Capture());
    const struct {
        int index;
        int width, height;
        LONG wantMin, wantMax;
    } kCases[] = {
        {0, 2592, 1944, 24 * 1944 * 2592 / 5, LONG_MAX},
        {1, 1360, 1024, 24 * 1024 * 1360 / 5, 24 * 1024 * 1360 * 50},
        {2, 640, 480, 1474560, 368640000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.width);
        AM_MEDIA_TYPE* raw = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        ASSERT_EQ(config->GetStreamCaps(c.index, &raw, reinterpret_cast<BYTE*>(&caps)), S_OK);
        OwnedType type(raw);
        EXPECT_EQ(caps.MinOutputSize.cx, c.width);
        EXPECT_EQ(caps.MinCroppingSize.cy, c.height);
        EXPECT_EQ(caps.MinBitsPerSecond, c.wantMin);
        EXPECT_EQ(caps.MaxBitsPerSecond, c.wantMax);
        EXPECT_EQ(caps.CropGranularityX, 0);
        EXPECT_EQ(caps.StretchTapsX, 0);
    }
}

// A record of zero or more leaves one offer, the camera's current resolution at position 0. A
// negative record opens the whole list, and position is then the index into it. The first case has
// record 0 and camera 3 to show that the offer follows the camera, not the record.
TEST(GetMediaTypeTest, OffersTheCurrentResolutionUnlessTheRecordAsksForTheList) {
    struct Case {
        const char* name;
        int current;      // the camera's resolution
        int saved;        // m_Resolution in the configuration file
        int position;
        HRESULT want;
        int wantIndex;    // -1: nothing handed out
    };
    // Two different answers end an enumeration: E_INVALIDARG for a position that can't be asked
    // for, and VFW_S_NO_MORE_ITEMS for one past the list. The latter is a success code, so a
    // caller has to compare with S_OK before it uses the type.
    const Case kCases[] = {
        {"record 0, position 0: the current resolution", 3, 0, 0, S_OK, 3},
        {"record 0, position 1", 3, 0, 1, E_INVALIDARG, -1},
        {"record 2, position 0", 2, 2, 0, S_OK, 2},
        {"record 2, position 1", 2, 2, 1, E_INVALIDARG, -1},
        {"record -1, position 0", 3, -1, 0, S_OK, 0},
        {"record -1, position 4", 3, -1, 4, S_OK, 4},
        {"record -1, past the list", 3, -1, 5, VFW_S_NO_MORE_ITEMS, -1},
        {"record -1, negative position", 3, -1, -1, E_INVALIDARG, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ResetWorld(OneCamera(kSizes, c.current));
        // The record has to be written before the filter is built, since building the engine
        // applies the saved resolution to the camera.
        SaveResolution(c.saved);
        FilterUnderTest f;
        // The engine brings the camera to the saved resolution; move it away again,
        // as a settings dialog or another host may have done since.
        CurrentCameraDevice().SetResolution(c.current);
        CMediaType type;
        EXPECT_EQ(f.Capture()->GetMediaType(c.position, &type), c.want);
        // A successful query also replaces the pin's own type: record -1 with position 4 leaves it
        // 320 wide. A refused query must not touch it, so those cases expect 2592, the width at
        // index 0.
        const int currentIndex = c.wantIndex >= 0 ? c.wantIndex : 0;  // m_mt stays the first type
        EXPECT_EQ(Header(f.Capture()->CurrentType()).bmiHeader.biWidth, kWidths[currentIndex]);
        if (c.wantIndex < 0) continue;
        EXPECT_EQ(Header(type).bmiHeader.biWidth, kWidths[c.wantIndex]);
        EXPECT_EQ(Header(type).bmiHeader.biHeight, kHeights[c.wantIndex]);
    }
}

// Members are built in the order they are declared and destroyed in reverse. The world with its
// simulated camera must therefore come first, then the filter that opens it, then the plain
// pointer to a pin the filter owns.
class FormatTest : public ::testing::Test {
protected:
    World world{OneCamera(kSizes, 0)};
    FilterUnderTest f;
    OutPushPin* pin = f.Capture();
};

TEST_F(FormatTest, PartialProposalsAreAcceptedFromTheFourthOn) {
    const CMediaType video = PartialType(MEDIATYPE_Video);
    const CMediaType interleaved = PartialType(MEDIATYPE_Interleaved);
    EXPECT_EQ(pin->CheckMediaType(&video), E_INVALIDARG);
    EXPECT_EQ(pin->CheckMediaType(&interleaved), E_INVALIDARG);
    EXPECT_EQ(pin->CheckMediaType(&video), E_INVALIDARG);
    EXPECT_EQ(pin->CheckMediaType(&video), S_OK);
    // Answered, but a bare type describes no frames: the current type stays whole.
    EXPECT_EQ(pin->CurrentType().formattype, FORMAT_VideoInfo);
    EXPECT_EQ(Header(pin->CurrentType()).bmiHeader.biWidth, 2592);
    EXPECT_EQ(f.Preview()->CheckMediaType(&video), S_OK);  // one counter for all pins

    const CMediaType full = VideoType(2592, 1944);
    EXPECT_EQ(pin->CheckMediaType(&full), S_OK);
    EXPECT_EQ(pin->CheckMediaType(&video), E_INVALIDARG);
    EXPECT_EQ(pin->CheckMediaType(&video), E_INVALIDARG);
    const CMediaType audio = PartialType(MEDIATYPE_Audio);
    EXPECT_EQ(pin->CheckMediaType(&audio), E_INVALIDARG);  // not partial: starts the count again
    EXPECT_EQ(pin->CheckMediaType(&video), E_INVALIDARG);
    EXPECT_EQ(pin->CheckMediaType(nullptr), E_INVALIDARG);
}

TEST_F(FormatTest, OnlyTheRecordsResolutionMatches) {
    CMediaType shortBlock = VideoType(1920, 1080);
    shortBlock.ReallocFormatBuffer(20);
    CMediaType otherSubtype = VideoType(1920, 1080);
    otherSubtype.SetSubtype(&MEDIASUBTYPE_RGB32);
    CMediaType otherDepth = VideoType(1920, 1080);
    reinterpret_cast<VIDEOINFOHEADER*>(otherDepth.Format())->bmiHeader.biBitCount = 32;
    const struct {
        const char* name;
        int saved;
        CMediaType proposal;
        HRESULT want;
    } kCases[] = {
        {"element 1 while the record names 1", 1, VideoType(1920, 1080), S_OK},
        {"element 0 while the record names 1", 1, VideoType(2592, 1944), E_INVALIDARG},
        {"negative record: element 0", -1, VideoType(2592, 1944), S_OK},
        {"negative record: element 1", -1, VideoType(1920, 1080), E_INVALIDARG},
        // An index the camera does not list stands for the camera's own (here the first).
        {"record past the list: the camera's element", 7, VideoType(2592, 1944), S_OK},
        {"record past the list: another element", 7, VideoType(1920, 1080), E_INVALIDARG},
        {"format block too short for a header", 1, shortBlock, E_INVALIDARG},
        {"other subtype", 1, otherSubtype, E_INVALIDARG},
        {"other bit depth", 1, otherDepth, E_INVALIDARG},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SaveResolution(c.saved);
        EXPECT_EQ(pin->CheckMediaType(&c.proposal), c.want);
    }
}

// The pin raises the count to 3 and the size to 2592 * 1944 * 3 = 15116544 bytes, but passes on
// the alignment and prefix the other side asked for.
TEST_F(FormatTest, DecideBufferSizeAsksForThreeFramesAndChecksTheGrant) {
    const struct {
        const char* name;
        long shortfall;
        HRESULT failure;
        HRESULT want;
    } kCases[] = {
        {"granted", 0, S_OK, S_OK},
        {"one byte short", 1, S_OK, E_FAIL},
        {"refused", 0, VFW_E_ALREADY_COMMITTED, VFW_E_ALREADY_COMMITTED},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestAllocator allocator;
        allocator.shortfall = c.shortfall;
        allocator.failure = c.failure;
        // The fields are count, size, alignment and prefix. One buffer of 100 bytes is far too
        // little, so values left unchanged would show at once.
        ALLOCATOR_PROPERTIES props = {1, 100, 4, 8};
        EXPECT_EQ(pin->DecideBufferSize(&allocator, &props), c.want);
        EXPECT_EQ(allocator.requested.cBuffers, 3);
        EXPECT_EQ(allocator.requested.cbBuffer, 2592 * 1944 * 3);
        EXPECT_EQ(allocator.requested.cbAlign, 4);
        EXPECT_EQ(allocator.requested.cbPrefix, 8);
    }
}

TEST_F(FormatTest, DecideBufferSizeSizesATypeWithoutImageSizeFromItsDimensions) {
    // A connection proposing the offered frames without an image size.
    CMediaType unsized = VideoType(2592, 1944);
    reinterpret_cast<VIDEOINFOHEADER*>(unsized.Format())->bmiHeader.biSizeImage = 0;
    ASSERT_EQ(pin->CheckMediaType(&unsized), S_OK);
    TestAllocator allocator;
    ALLOCATOR_PROPERTIES props = {1, 1, 1, 0};
    EXPECT_EQ(pin->DecideBufferSize(&allocator, &props), S_OK);
    EXPECT_EQ(allocator.requested.cbBuffer, 2592 * 1944 * 4);
    EXPECT_EQ(pin->CurrentType().lSampleSize, 2592u * 1944 * 4);
}

// Hosts read the header they are handed: it is always whole and agrees with itself,
// whatever was proposed or requested before.
TEST(GetFormatTest, HandsOutAWholeTypeOfTheSizeTheCameraRunsAt) {
    OutPushPin* pin = nullptr;
    ComPtr<IAMStreamConfig> config;
    const CMediaType video = PartialType(MEDIATYPE_Video);
    CMediaType shortBlock = VideoType(1920, 1080);
    shortBlock.ReallocFormatBuffer(sizeof(VIDEOINFOHEADER) - 4);
    CMediaType anyDepth = VideoType(640, 480);
    reinterpret_cast<VIDEOINFOHEADER*>(anyDepth.Format())->bmiHeader.biBitCount = 0;
    CMediaType audio = VideoType(1360, 1024);
    audio.SetType(&MEDIATYPE_Audio);
    const struct {
        const char* name;
        std::function<void()> before;
        int wantIndex;  // the camera's resolution afterwards
    } kCases[] = {
        {"nothing asked", [] {}, 0},
        {"four partial proposals, the last one accepted",
         [&] {
             for (int i = 0; i < 4; ++i) pin->CheckMediaType(&video);
         },
         0},
        {"a request whose block stops inside the header", [&] { EXPECT_EQ(config->SetFormat(&shortBlock), E_FAIL); },
         0},
        {"an audio request", [&] { EXPECT_EQ(config->SetFormat(&audio), E_FAIL); }, 0},
        {"a request of any depth", [&] { EXPECT_EQ(config->SetFormat(&anyDepth), S_OK); }, 3},
        {"the record names a resolution the camera was not moved to", [] { SaveResolution(3); }, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ResetWorld(OneCamera(kSizes, 0));
        FilterUnderTest fresh;
        pin = fresh.Capture();
        config = StreamConfig(pin);
        c.before();
        EXPECT_EQ(CurrentCameraDevice().GetResolution(), c.wantIndex);
        AM_MEDIA_TYPE* raw = nullptr;
        ASSERT_EQ(config->GetFormat(&raw), S_OK);
        OwnedType copy(raw);
        EXPECT_EQ(copy->majortype, MEDIATYPE_Video);
        EXPECT_EQ(copy->subtype, MEDIASUBTYPE_RGB24);
        ASSERT_EQ(copy->formattype, FORMAT_VideoInfo);
        ASSERT_EQ(copy->cbFormat, sizeof(VIDEOINFOHEADER));
        const BITMAPINFOHEADER& bmi = Header(*copy).bmiHeader;
        EXPECT_EQ(bmi.biWidth, kWidths[c.wantIndex]);
        EXPECT_EQ(bmi.biHeight, kHeights[c.wantIndex]);
        EXPECT_EQ(bmi.biBitCount, 24);
        EXPECT_EQ(bmi.biCompression, static_cast<DWORD>(BI_RGB));
        EXPECT_EQ(bmi.biSizeImage, static_cast<DWORD>(kWidths[c.wantIndex] * kHeights[c.wantIndex] * 3));
        EXPECT_EQ(copy->lSampleSize, bmi.biSizeImage);
        // At the rate the pin states for that size.
        AM_MEDIA_TYPE* offered = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        ASSERT_EQ(config->GetStreamCaps(c.wantIndex, &offered, reinterpret_cast<BYTE*>(&caps)), S_OK);
        OwnedType offeredCopy(offered);
        EXPECT_EQ(Header(*copy).AvgTimePerFrame, Header(*offeredCopy).AvgTimePerFrame);
        EXPECT_EQ(Header(pin->CurrentType()).bmiHeader.biBitCount, 24);
        TestAllocator allocator;
        ALLOCATOR_PROPERTIES props = {1, 1, 1, 0};
        EXPECT_EQ(pin->DecideBufferSize(&allocator, &props), S_OK);
        EXPECT_EQ(allocator.requested.cbBuffer, static_cast<long>(bmi.biSizeImage));
        EXPECT_EQ(config->GetFormat(nullptr), E_POINTER);
        config.Reset();
    }
}

// The Setting dialog or another filter of the process moved the camera: the pin's own type
// is still of another size, whose frame rate is not this size's.
TEST(GetFormatTest, StatesTheRateOfTheSizeTheCameraWasMovedTo) {
    ResetWorld(OneCamera(kSizes, 0));
    FilterUnderTest filter;
    ComPtr<IAMStreamConfig> config = StreamConfig(filter.Capture());
    ASSERT_EQ(CurrentCameraDevice().SetResolution(2), 1);
    AM_MEDIA_TYPE* raw = nullptr;
    ASSERT_EQ(config->GetFormat(&raw), S_OK);
    OwnedType stated(raw);
    AM_MEDIA_TYPE* offered = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps = {};
    ASSERT_EQ(config->GetStreamCaps(2, &offered, reinterpret_cast<BYTE*>(&caps)), S_OK);
    OwnedType offeredCopy(offered);
    EXPECT_EQ(Header(*stated).bmiHeader.biWidth, 1360);
    EXPECT_EQ(Header(*stated).AvgTimePerFrame, Header(*offeredCopy).AvgTimePerFrame);
}

TEST_F(FormatTest, SetFormatChoosesTheResolutionOfTheRequestedSize) {
    ComPtr<IAMStreamConfig> config = StreamConfig(pin);
    CMediaType wanted = VideoType(1360, 1024);
    EXPECT_EQ(config->SetFormat(&wanted), S_OK);
    EXPECT_EQ(CurrentCameraDevice().GetResolution(), 2);
    EXPECT_EQ(Header(pin->CurrentType()).bmiHeader.biWidth, 1360);
    CameraConfig saved;
    ASSERT_EQ(saved.LoadFile(nullptr), 1);
    EXPECT_EQ(saved.m_Format.m_Resolution, 2);

    // A size the camera does not list is refused, and nothing changes.
    for (const auto& size : {std::make_pair(100, 100), std::make_pair(1359, 1023), std::make_pair(0, 0)}) {
        SCOPED_TRACE(size.first);
        CMediaType unknown = VideoType(size.first, size.second);
        EXPECT_EQ(config->SetFormat(&unknown), E_FAIL);
        EXPECT_EQ(CurrentCameraDevice().GetResolution(), 2);
        EXPECT_EQ(Header(pin->CurrentType()).bmiHeader.biWidth, 1360);
        ASSERT_EQ(saved.LoadFile(nullptr), 1);
        EXPECT_EQ(saved.m_Format.m_Resolution, 2);
    }

    EXPECT_EQ(config->SetFormat(nullptr), S_OK);
    EXPECT_EQ(Header(pin->CurrentType()).bmiHeader.biWidth, 1360);
}

// Indexes 0 and 2 have the same size. Camera and record start at 2, so the search is seen to take
// the first match: both move to 0 even though the current resolution already had the requested
// size.
TEST(SetFormatChoiceTest, TheFirstResolutionOfTheRequestedSizeWins) {
    ResetWorld(OneCamera("640X480, 1360X1024, 640X480", 2));
    SaveResolution(2);
    FilterUnderTest f;
    CMediaType wanted = VideoType(640, 480);
    EXPECT_EQ(StreamConfig(f.Capture())->SetFormat(&wanted), S_OK);
    EXPECT_EQ(CurrentCameraDevice().GetResolution(), 0);
    CameraConfig saved;
    ASSERT_EQ(saved.LoadFile(nullptr), 1);
    EXPECT_EQ(saved.m_Format.m_Resolution, 0);
}

TEST_F(FormatTest, SetConfigMovesCameraAndMediaTypeToTheRecordsResolution) {
    ComPtr<IConfigure> configure;
    ASSERT_EQ(pin->QueryInterface(IID_IConfigure, configure.ReleaseAndGetVoidAddress()), S_OK);
    CameraConfig record;
    // The record is fetched first and changed in one field, so SetConfig gets the camera's present
    // values for the rest.
    ASSERT_EQ(configure->GetConfig(&record), S_OK);
    record.m_Format.m_Resolution = 3;
    EXPECT_EQ(configure->SetConfig(&record), S_OK);
    EXPECT_EQ(CurrentCameraDevice().GetResolution(), 3);
    EXPECT_EQ(Header(pin->CurrentType()).bmiHeader.biWidth, 640);
    EXPECT_EQ(Header(pin->CurrentType()).bmiHeader.biHeight, 480);
}

// On a connected pin SetFormat has to carry the new type through to the connection. The test reads
// the type from the connection before and after, 640 wide and then 1920, and not from the pin's
// own member.
TEST(SetFormatInGraphTest, ReconnectsWithTheNewResolution) {
    ResetWorld(OneCamera(kSizes, 3));
    // The pin accepts only the record's resolution, so camera and record agree to begin with.
    SaveResolution(3);
    FilterUnderTest f;
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.ReleaseAndGetVoidAddress()),
              S_OK);
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               renderer.ReleaseAndGetVoidAddress()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(f.filter.Get(), L"camera"), S_OK);
    ASSERT_EQ(graph->AddFilter(renderer.Get(), L"null"), S_OK);
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(renderer->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPin> input;
    ASSERT_EQ(pins->Next(1, input.ReleaseAndGetAddressOf(), nullptr), S_OK);
    // The null type leaves the choice to the two pins, so the connection ends up with what the
    // camera pin offers, which is the record's 640X480.
    ASSERT_EQ(graph->ConnectDirect(f.Capture(), input.Get(), nullptr), S_OK);

    AM_MEDIA_TYPE connected = {};
    ASSERT_EQ(f.Capture()->ConnectionMediaType(&connected), S_OK);
    EXPECT_EQ(Header(connected).bmiHeader.biWidth, 640);
    // ConnectionMediaType fills a structure on the stack, so just the format block is freed.
    // FreeMediaType also clears the block's pointer and length, which lets the same variable be
    // filled again below.
    FreeMediaType(connected);

    ComPtr<IAMStreamConfig> config = StreamConfig(f.Capture());
    CMediaType wanted = VideoType(1920, 1080);
    EXPECT_EQ(config->SetFormat(&wanted), S_OK);
    ASSERT_TRUE(f.Capture()->IsConnected());
    ASSERT_EQ(f.Capture()->ConnectionMediaType(&connected), S_OK);
    EXPECT_EQ(Header(connected).bmiHeader.biWidth, 1920);
    EXPECT_EQ(Header(connected).bmiHeader.biHeight, 1080);
    FreeMediaType(connected);
    // The graph gives the filter back here, while f still holds its own reference to it.
    graph->RemoveFilter(f.filter.Get());
}

// ---- the start-up "Setting" dialog ----------------------------------------------------

// Picks resolution `choice` and presses OK, after checking what the dialog shows.
struct SettingAnswer {
    int choice = 0;
    // The start value -1 matches none of the expected counts or indexes, so an answer that did not
    // run can't pass for one that did.
    int shownCameras = -1, shownResolutions = -1, preselected = -1;
    bool cancelHidden = false, survivedClose = false;
    std::string firstCamera;

    // What the dialog shows is read before anything is changed, and OK comes last because it ends
    // the dialog. SendMessage returns after the dialog has handled the message, so the steps need
    // no waiting in between.
    void operator()(HWND dialog) {
        HWND cameras = GetDlgItem(dialog, IDC_SETTING_CAMERA);
        HWND resolutions = GetDlgItem(dialog, IDC_SETTING_RESOLUTION);
        shownCameras = static_cast<int>(SendMessageA(cameras, CB_GETCOUNT, 0, 0));
        shownResolutions = static_cast<int>(SendMessageA(resolutions, CB_GETCOUNT, 0, 0));
        preselected = static_cast<int>(SendMessageA(resolutions, CB_GETCURSEL, 0, 0));
        char name[64] = {};
        // CB_GETLBTEXT copies the whole entry and knows nothing of the buffer's size, so a camera
        // name used with this helper must be shorter than 64 characters.
        if (shownCameras > 0) SendMessageA(cameras, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(name));
        firstCamera = name;
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        cancelHidden = cancel && !IsWindowVisible(cancel) && !IsWindowEnabled(cancel);
        SendMessageA(dialog, WM_CLOSE, 0, 0);  // the close box does not end it
        survivedClose = IsWindow(dialog) && IsWindowVisible(dialog);
        // CB_SETCURSEL sends no CBN_SELCHANGE to the dialog, so the dialog has to read the box
        // itself when OK arrives.
        SendMessageA(resolutions, CB_SETCURSEL, static_cast<WPARAM>(choice), 0);
        Press(dialog, IDOK);
    }
};

TEST(SettingDialogTest, FirstFormatQueryShowsItAndAppliesTheChoice) {
    ResetWorld(OneCamera(kSizes, 3), true);
    FilterUnderTest f;
    SettingAnswer answer;
    answer.choice = 1;
    WindowAnswerer answerer("Setting", [&](HWND dialog) { answer(dialog); });
    CMediaType type;
    EXPECT_EQ(f.Capture()->GetMediaType(0, &type), S_OK);
    EXPECT_EQ(answerer.Answered(), 1);
    EXPECT_EQ(answer.shownCameras, 1);
    EXPECT_EQ(answer.firstCamera, "ABC");
    EXPECT_EQ(answer.shownResolutions, 5);
    EXPECT_EQ(answer.preselected, 3);
    EXPECT_TRUE(answer.cancelHidden);
    EXPECT_TRUE(answer.survivedClose);
    EXPECT_FALSE(SettingDialog::Pending());
    EXPECT_EQ(CurrentCameraDevice().GetResolution(), 1);
    EXPECT_EQ(Header(type).bmiHeader.biWidth, 1920);
    EXPECT_EQ(SettingDialog::Record().m_Format.m_Resolution, 1);

    // Once per pending period, whichever pin asks next.
    EXPECT_EQ(f.Preview()->GetMediaType(0, &type), S_OK);
    EXPECT_EQ(answerer.Answered(), 1);
}

TEST(SettingDialogTest, CapabilityCountClearsThePendingFlagWithoutDialog) {
    ResetWorld(OneCamera(kSizes, 3), true);
    FilterUnderTest f;
    WindowAnswerer answerer("Setting", [](HWND dialog) { Press(dialog, IDOK); });
    int count = 0, size = 0;
    ComPtr<IAMStreamConfig> config = StreamConfig(f.Capture());
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_FALSE(SettingDialog::Pending());
    CMediaType type;
    EXPECT_EQ(f.Capture()->GetMediaType(0, &type), S_OK);
    EXPECT_EQ(answerer.Answered(), 0);
    EXPECT_EQ(Header(type).bmiHeader.biWidth, 640);
}

TEST(SettingDialogTest, SetResOffKeepsItAwayAndThePeriodOpen) {
    ResetWorld(OneCamera(kSizes, 3), false);
    FilterUnderTest f;
    WindowAnswerer answerer("Setting", [](HWND dialog) { Press(dialog, IDOK); });
    CMediaType type;
    AM_MEDIA_TYPE* raw = nullptr;
    EXPECT_EQ(f.Capture()->GetMediaType(0, &type), S_OK);
    EXPECT_EQ(StreamConfig(f.Capture())->GetFormat(&raw), S_OK);
    OwnedType copy(raw);
    EXPECT_EQ(answerer.Answered(), 0);
    EXPECT_TRUE(SettingDialog::Pending());
}

// The format queries read "SetRes" in two ways: GetMediaType from the file at that moment,
// the capability count from the value the engine read when it was built.
TEST(SettingDialogTest, GetMediaTypeReadsSetResFromTheFileAtThatMoment) {
    const struct {
        const char* name;
        bool atConstruction, atQuery;
        int wantShown;
    } kCases[] = {
        {"switched on after the filter was built", false, true, 1},
        {"switched off after the filter was built", true, false, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ResetWorld(OneCamera(kSizes, 3), c.atConstruction);
        FilterUnderTest f;
        support::PrepareSettings(c.atQuery ? 1 : 0);
        WindowAnswerer answerer("Setting", [](HWND dialog) { Press(dialog, IDOK); });
        CMediaType type;
        EXPECT_EQ(f.Capture()->GetMediaType(0, &type), S_OK);
        EXPECT_EQ(answerer.Answered(), c.wantShown);
        EXPECT_EQ(SettingDialog::Pending(), !(c.wantShown));
    }
}

TEST(SettingDialogTest, CapabilityCountReappliesTheCurrentResolutionWhenPending) {
    ResetWorld(OneCamera(kSizes, 3), true);
    FilterUnderTest f;
    // The log is emptied after the filter was built, since the engine sets the resolution itself
    // at that time and that call must not be taken for the one under test.
    PraxoSim_ClearCallLog();
    int count = 0, size = 0;
    ASSERT_EQ(StreamConfig(f.Capture())->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 5);
    std::string log(1 << 16, '\0');
    // The reported length is limited to the buffer size minus one, so a longer log can't make
    // resize grow the string beyond what was filled.
    log.resize(static_cast<size_t>(std::min(PraxoSim_GetCallLog(&log[0], static_cast<int>(log.size())),
                                            static_cast<int>(log.size()) - 1)));
    // The camera is already at 3, so setting it again leaves no trace in its state; the call log
    // is the place where it shows. The line end in the search text keeps a value such as 30 from
    // matching.
    EXPECT_NE(log.find("PRAXO_Capa_SetValue 0 3\n"), std::string::npos) << log;
    EXPECT_EQ(CurrentCameraDevice().GetResolution(), 3);

    // Once per pending period: the next count re-applies nothing.
    PraxoSim_ClearCallLog();
    ASSERT_EQ(StreamConfig(f.Capture())->GetNumberOfCapabilities(&count, &size), S_OK);
    log.assign(1 << 16, '\0');
    log.resize(static_cast<size_t>(std::min(PraxoSim_GetCallLog(&log[0], static_cast<int>(log.size())),
                                            static_cast<int>(log.size()) - 1)));
    // The search text stops before the value, so setting the resolution to a number other than 3
    // would be found as well.
    EXPECT_EQ(log.find("PRAXO_Capa_SetValue 0 "), std::string::npos) << log;
}

}  // namespace

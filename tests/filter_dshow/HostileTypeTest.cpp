// Media types no camera offers, handed to the real pin the ways hosts hand them: a query,
// a connection, IAMStreamConfig::SetFormat; stream capabilities of indexes that name
// nothing; and all of it again while the pin streams.
#include "FilterTestSupport.h"

#include <climits>
#include <cstring>
#include <memory>

#include <dvdmedia.h>
#include <qedit.h>
#include <uuids.h>

#include "filter/engine/CameraEngine.h"
#include "filter/formats/VideoTypeRules.h"
#include "platform/Clock.h"
#include "support/SampleCallback.h"

namespace {

// The size the camera starts at, the first entry of the list "640X480, 320X240" the tests set up.
// Cases built with it are the ones expected to pass QueryAccept and to connect.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A type as a host may build it, format block and all, without any of CMediaType's care:
// the block pointer and its size are whatever the case says.
struct HostType {
    // While there is a block, `type.pbFormat` points into `block`, so whatever resizes or replaces
    // the vector has to call Point() afterwards, or the type would keep an old address and size.
    AM_MEDIA_TYPE type = {};
    std::vector<BYTE> block;

    // Leaves cbFormat at 0 and pbFormat null until Take() supplies a block. The sample size stays
    // 640 * 480 * 3 = 921600 even when the header added later names another size.
    explicit HostType(const GUID& formatType = FORMAT_VideoInfo) {
        type.majortype = MEDIATYPE_Video;
        type.subtype = MEDIASUBTYPE_RGB24;
        type.formattype = formatType;
        type.bFixedSizeSamples = TRUE;
        type.lSampleSize = kWidth * kHeight * 3;
    }
    // A whole video header of this size and interval, as the pin offers one.
    static HostType Video(LONG width, LONG height, REFERENCE_TIME interval = 0) {
        HostType host;
        VIDEOINFOHEADER vih = {};
        vih.AvgTimePerFrame = interval;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = width;
        vih.bmiHeader.biHeight = height;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biCompression = BI_RGB;
        // Unsigned arithmetic lets the extreme cases wrap instead of overflowing a signed LONG.
        // 640 x 480 gives 921600; 320 x -240 gives 2^32 - 230400 = 4294736896.
        vih.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 3u;
        host.Take(&vih, sizeof vih);
        return host;
    }
    // A second-version header of this size under `formatType`.
    static HostType Video2(const GUID& formatType, LONG width, LONG height) {
        HostType host(formatType);
        // The bitmap header starts at byte 72 here, against byte 48 in VIDEOINFOHEADER. Under
        // FORMAT_VideoInfo the reader therefore finds the copy protection flags, 0, as the width
        // and the aspect ratio's 4 as the height, a size the camera does not list.
        VIDEOINFOHEADER2 vih = {};
        vih.AvgTimePerFrame = 333333;
        vih.dwPictAspectRatioX = 4;
        vih.dwPictAspectRatioY = 3;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = width;
        vih.bmiHeader.biHeight = height;
        vih.bmiHeader.biPlanes = 1;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biSizeImage = static_cast<DWORD>(width * height * 3);
        host.Take(&vih, sizeof vih);
        return host;
    }
    void Take(const void* bytes, size_t size) {
        block.assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
        Point();
    }
    // The block cut to `size` bytes; the type says exactly that size.
    HostType& Cut(size_t size) {
        // Cut(sizeof(VIDEOINFOHEADER) - 1) leaves 87 of 88 bytes. Cut(48) ends right after
        // AvgTimePerFrame, so no byte of the bitmap header remains.
        block.resize(size);
        Point();
        return *this;
    }
    // The size stays, the block goes.
    HostType& DropBlock() {
        // The bytes stay in `block` and cbFormat still says 88, so a reader that checks only the
        // size would go on to follow a null pointer.
        type.pbFormat = nullptr;
        return *this;
    }
    // Needs a block of at least a whole VIDEOINFOHEADER, so call it on what Video() returns and
    // before Cut(). Edits go straight into the block and need no Point().
    VIDEOINFOHEADER& Header() { return *reinterpret_cast<VIDEOINFOHEADER*>(block.data()); }
    HostType& ImageSize(DWORD size) {
        Header().bmiHeader.biSizeImage = size;
        return *this;
    }

    // A memberwise copy would leave pbFormat aimed at the other object's block, which dies with
    // it. Cases are copied into the list and again as the vector grows, so every copy aims at its
    // own bytes. A null pointer stays null beside the copied cbFormat, which keeps what
    // DropBlock() made.
    HostType(const HostType& other) : type(other.type), block(other.block) {
        if (other.type.pbFormat) Point();
        else type.pbFormat = nullptr;
    }
    HostType& operator=(const HostType&) = delete;

private:
    // Keeps size and pointer in step with the vector. An empty block becomes size 0 with a null
    // pointer, whatever data() would return for it.
    void Point() {
        type.cbFormat = static_cast<ULONG>(block.size());
        type.pbFormat = block.empty() ? nullptr : block.data();
    }
};

// One type with the answers expected while the camera runs at 640x480. The streaming test adjusts
// wantSetFormat for itself; the connection test goes by wantQuery alone.
struct Case {
    const char* name;
    HostType host;
    HRESULT wantQuery;      // QueryAccept
    HRESULT wantSetFormat;  // IAMStreamConfig::SetFormat
    // An index into the camera's list: 0 is 640x480, 1 is 320x240. A refused request must leave it
    // at 0.
    int wantResolution;     // the camera's resolution after SetFormat
};

// The camera offers 640x480 (current) and 320x240. SetFormat takes only a type the pin
// delivers (RGB24 video info of a listed size, 24 bits or any depth, uncompressed) and
// refuses the rest with the camera left as it was.
std::vector<Case> HostileCases() {
    // Query and request can differ: 320x240 gets S_FALSE from QueryAccept, which goes by the
    // current size, yet S_OK from SetFormat, which switches the camera to it. Many refused cases
    // start from 320x240, so a request taken by mistake would show up as resolution 1.
    std::vector<Case> cases = {
        {"video info without a block", HostType(), S_FALSE, E_FAIL, 0},
        {"a block one byte short of a header", HostType::Video(kWidth, kHeight).Cut(sizeof(VIDEOINFOHEADER) - 1),
         S_FALSE, E_FAIL, 0},
        {"a block of the frame interval only", HostType::Video(320, 240, 100).Cut(48), S_FALSE, E_FAIL, 0},
        {"a header's size without a block", HostType::Video(320, 240).DropBlock(), S_FALSE, E_FAIL, 0},
        {"zero width", HostType::Video(0, kHeight), S_FALSE, E_FAIL, 0},
        {"zero height", HostType::Video(kWidth, 0), S_FALSE, E_FAIL, 0},
        {"negative height", HostType::Video(320, -240), S_FALSE, E_FAIL, 0},
        {"one pixel smaller", HostType::Video(kWidth - 1, kHeight - 1), S_FALSE, E_FAIL, 0},
        {"a size no camera has", HostType::Video(10000000, 10000000), S_FALSE, E_FAIL, 0},
        {"the largest sizes", HostType::Video(LONG_MAX, LONG_MAX).ImageSize(0), S_FALSE, E_FAIL, 0},
        {"the most negative sizes", HostType::Video(LONG_MIN, LONG_MIN), S_FALSE, E_FAIL, 0},
        // The image size is not judged: the pin sizes its buffers itself.
        {"an absurd image size", HostType::Video(kWidth, kHeight).ImageSize(0xFFFFFFFFu), S_OK, S_OK, 0},
        {"the other listed size", HostType::Video(320, 240), S_FALSE, S_OK, 1},
        // Nor is the interval when connecting; SetFormat refuses one outside the caps' range.
        {"a negative frame interval", HostType::Video(320, 240, -1), S_FALSE, VFW_E_INVALIDMEDIATYPE, 0},
        {"the largest frame interval", HostType::Video(kWidth, kHeight, LLONG_MAX), S_OK, VFW_E_INVALIDMEDIATYPE, 0},
        {"the most negative frame interval", HostType::Video(320, 240, LLONG_MIN), S_FALSE, VFW_E_INVALIDMEDIATYPE,
         0},
        {"a second-version header", HostType::Video2(FORMAT_VideoInfo2, 320, 240), S_FALSE, E_FAIL, 0},
        // Read as a first-version one, its fields fall elsewhere and name no resolution.
        {"a second-version header called video info", HostType::Video2(FORMAT_VideoInfo, 320, 240), S_FALSE, E_FAIL,
         0},
    };
    // From here on each type starts as the 320x240 one SetFormat takes and departs from it in one
    // respect, so the answer can be put down to that change.
    HostType audio = HostType::Video(320, 240);
    audio.type.majortype = MEDIATYPE_Audio;
    cases.push_back({"an audio type with a video header", audio, S_FALSE, E_FAIL, 0});
    HostType rgb32 = HostType::Video(320, 240);
    rgb32.type.subtype = MEDIASUBTYPE_RGB32;
    // Depth and subtype change together, so the type agrees with itself and is refused for being
    // 32-bit, not for a contradiction.
    rgb32.Header().bmiHeader.biBitCount = 32;
    cases.push_back({"32-bit frames", rgb32, S_FALSE, E_FAIL, 0});
    HostType anyDepth = HostType::Video(320, 240);
    // A depth of 0 leaves the choice to the pin. The request is taken, and the type handed out
    // afterwards says 24.
    anyDepth.Header().bmiHeader.biBitCount = 0;
    cases.push_back({"any depth", anyDepth, S_FALSE, S_OK, 1});
    HostType compressed = HostType::Video(320, 240);
    compressed.Header().bmiHeader.biCompression = BI_BITFIELDS;
    cases.push_back({"a compression", compressed, S_FALSE, E_FAIL, 0});
    return cases;
}

// Uses EXPECT because a googletest ASSERT can't stand in a function that returns a value. If the
// query fails, the caller gets an empty pointer.
ComPtr<IAMStreamConfig> StreamConfig(OutPushPin* pin) {
    ComPtr<IAMStreamConfig> config;
    EXPECT_EQ(pin->QueryInterface(IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), S_OK);
    return config;
}

// DeleteMediaType frees the format block and the structure itself, which suits types the pin
// allocates for its caller. A structure on the stack needs FreeMediaType instead, which frees the
// block alone.
struct MediaTypeDeleter {
    void operator()(AM_MEDIA_TYPE* type) const { DeleteMediaType(type); }
};
using OwnedType = std::unique_ptr<AM_MEDIA_TYPE, MediaTypeDeleter>;

// `iid` has to be the identifier of `I`, since the object is written through an untyped pointer.
// Failure returns an empty pointer, which the tests check before using it.
template <class I>
ComPtr<I> Create(REFCLSID clsid, REFIID iid) {
    ComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object.ReleaseAndGetVoidAddress()), S_OK);
    return object;
}

// Compares the 16 bytes as they lie in memory, so the rules' arrays must follow the layout of
// GUID, with its first three fields in little-endian order.
bool SameBytes(const VideoTypeRules::Guid& bytes, const GUID& guid) {
    return std::memcmp(bytes.data(), &guid, sizeof guid) == 0;
}

TEST(HostileTypeTest, TheRulesKnowTheSystemsIdentifiers) {
    EXPECT_TRUE(SameBytes(VideoTypeRules::kGuidNull, GUID_NULL));
    EXPECT_TRUE(SameBytes(VideoTypeRules::kMediaTypeVideo, MEDIATYPE_Video));
    EXPECT_TRUE(SameBytes(VideoTypeRules::kMediaTypeInterleaved, MEDIATYPE_Interleaved));
    EXPECT_TRUE(SameBytes(VideoTypeRules::kSubtypeRgb24, MEDIASUBTYPE_RGB24));
    EXPECT_TRUE(SameBytes(VideoTypeRules::kFormatVideoInfo, FORMAT_VideoInfo));
}

// The query comes before SetFormat, because a request that is taken changes the size QueryAccept
// goes by.
TEST(HostileTypeTest, QueriesAndRequestsAreAnsweredAndChangeOnlyWhatTheyMay) {
    for (const Case& c : HostileCases()) {
        SCOPED_TRACE(c.name);
        // A fresh camera and filter for each case; otherwise a case that switches to 320x240 would
        // set the starting size of the next.
        ResetWorld(OneCamera("640X480, 320X240", 0));
        FilterUnderTest f;
        OutPushPin* pin = f.Capture();
        EXPECT_EQ(pin->QueryAccept(&c.host.type), c.wantQuery);

        ComPtr<IAMStreamConfig> config = StreamConfig(pin);
        // A CMediaType owns a copy of its format block, so `before` keeps the old type whatever
        // SetFormat does to the pin.
        const CMediaType before = pin->CurrentType();
        // Copies the structure only; its pbFormat still points into the case's block. The case
        // remains the owner, so `asked` must not be freed.
        AM_MEDIA_TYPE asked = c.host.type;  // SetFormat may not take its block
        EXPECT_EQ(config->SetFormat(&asked), c.wantSetFormat);
        EXPECT_EQ(CurrentCameraDevice().GetResolution(), c.wantResolution);
        const CMediaType after = pin->CurrentType();
        if (c.wantSetFormat != S_OK) {
            EXPECT_TRUE(after == before) << "a refused request changed the current type";
        }

        // Whatever was asked, the current type and the format handed out are whole and
        // describe the frames of the size the camera runs at.
        const LONG width = CurrentCameraDevice().GetResWidth(c.wantResolution);
        const LONG height = CurrentCameraDevice().GetResHeight(c.wantResolution);
        AM_MEDIA_TYPE* raw = nullptr;
        ASSERT_EQ(config->GetFormat(&raw), S_OK);
        // Takes ownership at once, so the type is freed even when an ASSERT below leaves the test
        // early.
        OwnedType current(raw);
        // Checks both the copy handed to the host and the pin's own type, since one could be right
        // while the other is stale.
        for (const AM_MEDIA_TYPE* type : {static_cast<const AM_MEDIA_TYPE*>(current.get()),
                                          static_cast<const AM_MEDIA_TYPE*>(&after)}) {
            EXPECT_EQ(type->majortype, MEDIATYPE_Video);
            EXPECT_EQ(type->subtype, MEDIASUBTYPE_RGB24);
            EXPECT_EQ(type->formattype, FORMAT_VideoInfo);
            // Fatal checks, because Header() reads the block right after them and needs all 88
            // bytes to be there.
            ASSERT_EQ(type->cbFormat, sizeof(VIDEOINFOHEADER));
            ASSERT_NE(type->pbFormat, nullptr);
            const BITMAPINFOHEADER& bmi = Header(*type).bmiHeader;
            EXPECT_EQ(bmi.biWidth, width);
            EXPECT_EQ(bmi.biHeight, height);
            EXPECT_EQ(bmi.biBitCount, 24);
            EXPECT_EQ(bmi.biCompression, static_cast<DWORD>(BI_RGB));
            // 921600 bytes for 640x480 and 230400 for 320x240. This also shows that the image size
            // 0xFFFFFFFF, accepted in a request, does not survive into the current type.
            EXPECT_EQ(bmi.biSizeImage, static_cast<DWORD>(width * height * 3));
            EXPECT_EQ(type->lSampleSize, bmi.biSizeImage);
        }
        TestAllocator allocator;
        // One buffer of one byte, alignment 1, no prefix: far too small, so the pin has to raise
        // the size to a whole frame by itself.
        ALLOCATOR_PROPERTIES props = {1, 1, 1, 0};
        EXPECT_EQ(pin->DecideBufferSize(&allocator, &props), S_OK);
        EXPECT_EQ(allocator.requested.cbBuffer, width * height * 3);
        int count = 0, size = 0;
        ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
        // Both resolutions are still listed, whichever one the camera now runs at.
        EXPECT_EQ(count, 2);
    }
}

// Each case names a major type and a format type, so the proposal is fully specified and the pin
// may not fall back on a type of its own.
TEST(HostileTypeTest, AConnectionOfferingAHostileTypeIsRefusedOrMadeAsProposed) {
    for (const Case& c : HostileCases()) {
        SCOPED_TRACE(c.name);
        ResetWorld(OneCamera("640X480, 320X240", 0));
        FilterUnderTest f;
        ComPtr<IGraphBuilder> graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
        // The null renderer takes any media type, which leaves the decision to the capture pin.
        ComPtr<IBaseFilter> renderer = Create<IBaseFilter>(CLSID_NullRenderer, IID_IBaseFilter);
        ASSERT_TRUE(graph && renderer);
        ASSERT_EQ(graph->AddFilter(f.filter.Get(), L"camera"), S_OK);
        ASSERT_EQ(graph->AddFilter(renderer.Get(), L"null"), S_OK);
        const HRESULT hr = f.Capture()->Connect(FirstPin(renderer.Get(), PINDIR_INPUT).Get(), &c.host.type);
        // Only the answer to QueryAccept counts here: 320x240 is refused although SetFormat would
        // take it, as connecting does not switch the camera.
        if (c.wantQuery == S_OK) {
            EXPECT_EQ(hr, S_OK);
            AM_MEDIA_TYPE connected = {};
            ASSERT_EQ(f.Capture()->ConnectionMediaType(&connected), S_OK);
            EXPECT_EQ(Header(connected).bmiHeader.biWidth, kWidth);
            // ConnectionMediaType fills the caller's structure with a block of its own, which the
            // caller has to free.
            FreeMediaType(connected);
        } else {
            // Any failure code will do; what matters is that the pin is left unconnected.
            EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
            EXPECT_FALSE(f.Capture()->IsConnected());
        }
        // Breaks the connection and drops the graph's reference while `f` still holds the filter.
        graph->RemoveFilter(f.filter.Get());
    }
}

TEST(HostileTypeTest, StreamCapsOfAnIndexOutsideTheListHandOutNothing) {
    ResetWorld(OneCamera("640X480, 320X240", 0));
    FilterUnderTest f;
    ComPtr<IAMStreamConfig> config = StreamConfig(f.Capture());
    // Two resolutions make 0 and 1 the valid indexes, so -1 and 2 are the nearest misses, and
    // INT_MIN and INT_MAX catch arithmetic done before the range check.
    for (int index : {INT_MIN, -2, -1, 2, 3, 10, INT_MAX}) {
        SCOPED_TRACE(index);
        AM_MEDIA_TYPE* raw = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        // A marker: S_FALSE is a success code, so the test also has to show that neither the caps
        // nor the type pointer was written.
        caps.InputSize.cx = 7;
        EXPECT_EQ(config->GetStreamCaps(index, &raw, reinterpret_cast<BYTE*>(&caps)), S_FALSE);
        EXPECT_EQ(raw, nullptr);
        EXPECT_EQ(caps.InputSize.cx, 7);
    }
    VIDEO_STREAM_CONFIG_CAPS caps = {};
    AM_MEDIA_TYPE* raw = nullptr;
    // Indexes 0 and 1 are valid, so E_POINTER here comes from the null argument alone. `raw`
    // staying null shows that no type was allocated and then left behind.
    EXPECT_EQ(config->GetStreamCaps(0, nullptr, reinterpret_cast<BYTE*>(&caps)), E_POINTER);
    EXPECT_EQ(config->GetStreamCaps(1, &raw, nullptr), E_POINTER);
    EXPECT_EQ(raw, nullptr);
    // A null type is not an error to SetFormat, unlike a null output pointer to GetStreamCaps.
    EXPECT_EQ(config->SetFormat(nullptr), S_OK);
}

// Counts the samples that reach the grabber.
class SampleCounter : public support::SampleCallback {
public:
    // Atomic because the streaming thread adds to it while the test's thread reads it.
    std::atomic<int> samples{0};
    STDMETHODIMP SampleCB(double, IMediaSample*) override {
        ++samples;
        return S_OK;
    }
};

// Waits up to `ms` for the count to pass `above`.
bool SamplesPass(const SampleCounter& counter, int above, uint32_t ms) {
    // Adds up the sleeps instead of reading a clock, so the real wait can run somewhat past `ms`.
    // 5000 means at most 250 sleeps of 20 ms.
    for (uint32_t waited = 0; waited < ms; waited += 20) {
        if (counter.samples.load() > above) return true;
        platform::SleepMs(20);
    }
    // One more look, for a sample that came during the last sleep; with `ms` at 0 it is the only
    // one.
    return counter.samples.load() > above;
}

TEST(HostileTypeTest, AStreamingPinGoesOnStreamingThroughHostileQueries) {
    ResetWorld(OneCamera("640X480, 320X240", 0));
    FilterUnderTest f;
    ComPtr<IGraphBuilder> graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    ComPtr<IBaseFilter> grabber = Create<IBaseFilter>(CLSID_SampleGrabber, IID_IBaseFilter);
    ComPtr<IBaseFilter> renderer = Create<IBaseFilter>(CLSID_NullRenderer, IID_IBaseFilter);
    ASSERT_TRUE(graph && grabber && renderer);
    SampleCounter counter;
    ComPtr<ISampleGrabber> grab;
    ASSERT_EQ(grabber->QueryInterface(IID_ISampleGrabber, grab.ReleaseAndGetVoidAddress()), S_OK);
    // The 0 selects SampleCB; 1 would have the grabber call BufferCB instead.
    ASSERT_EQ(grab->SetCallback(&counter, 0), S_OK);
    ASSERT_EQ(graph->AddFilter(f.filter.Get(), L"camera"), S_OK);
    ASSERT_EQ(graph->AddFilter(grabber.Get(), L"grab"), S_OK);
    ASSERT_EQ(graph->AddFilter(renderer.Get(), L"null"), S_OK);
    // ConnectDirect puts no converter in between, so the samples counted come straight from the
    // pin.
    ASSERT_EQ(graph->ConnectDirect(f.Capture(), FirstPin(grabber.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(FirstPin(grabber.Get(), PINDIR_OUTPUT).Get(),
                                   FirstPin(renderer.Get(), PINDIR_INPUT).Get(), nullptr),
              S_OK);
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress()), S_OK);
    // Run may return S_FALSE while filters are still changing state, hence SUCCEEDED. The wait for
    // a first sample then makes sure the calls below meet a stream that really flows.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_TRUE(SamplesPass(counter, 0, 5000));

    ComPtr<IAMStreamConfig> config = StreamConfig(f.Capture());
    // One camera serves all the cases here, since no call may change anything while the stream
    // runs.
    for (const Case& c : HostileCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.Capture()->QueryAccept(&c.host.type), c.wantQuery);
        // While the stream runs only its own size is taken (a request of that size asks the
        // graph to reconnect, which a running graph declines); another is refused.
        AM_MEDIA_TYPE asked = c.host.type;
        // The other listed size expects S_OK with resolution 1, which becomes E_FAIL here. The
        // absurd image size, S_OK with resolution 0, stays S_OK, and the refusals keep their
        // codes.
        const HRESULT want = c.wantSetFormat == S_OK && c.wantResolution != 0 ? E_FAIL : c.wantSetFormat;
        EXPECT_EQ(config->SetFormat(&asked), want);
        EXPECT_EQ(CurrentCameraDevice().GetResolution(), 0);
        AM_MEDIA_TYPE* raw = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps = {};
        EXPECT_EQ(config->GetStreamCaps(-1, &raw, reinterpret_cast<BYTE*>(&caps)), S_FALSE);
        // Read after the calls, so samples counted before or during them can't satisfy the wait.
        const int seen = counter.samples.load();
        EXPECT_TRUE(SamplesPass(counter, seen, 5000)) << "no sample after the hostile calls";
    }
    EXPECT_TRUE(f.Capture()->IsConnected());
    // Stops the stream before the locals go, because the grabber calls into `counter` as long as
    // the graph runs.
    EXPECT_EQ(control->Stop(), S_OK);
    graph->RemoveFilter(f.filter.Get());
}

}  // namespace

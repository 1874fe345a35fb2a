// The capture filter object: its interfaces, pages, flags and pins.
#include "FilterTestSupport.h"

#include <uuids.h>

#include "filter/com/ClassIds.h"
#include "filter/engine/IConfigure.h"

namespace {

const char* const kTwoSizes = "cameras = 1\n[camera]\nname = ABC\nresolutions = 640X480, 320X240\nresolution = 0\n";

// SetUp runs before the test body, so the world is already reset when a body builds its
// FilterUnderTest. If an assertion in ResetWorld fails, googletest skips the body.
class CaptureFilterTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorld(kTwoSizes); }
};

// COM promises one IUnknown pointer per object, whichever interface is asked. Pointers to other
// interfaces of one object may differ, so sameness has to be tested on what this returns.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
    ComPtr<IUnknown> identity;
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, identity.ReleaseAndGetVoidAddress()), S_OK);
    return identity;
}

TEST_F(CaptureFilterTest, AnswersItsInterfacesOnOneIdentity) {
    FilterUnderTest f;
    ASSERT_TRUE(f.filter);
    ComPtr<IUnknown> identity = IdentityOf(f.filter.Get());
    const struct {
        const char* name;
        const GUID* iid;
    } kCases[] = {
        {"IBaseFilter", &IID_IBaseFilter},
        {"IMediaFilter", &IID_IMediaFilter},
        {"IPersist", &IID_IPersist},
        {"IAMFilterMiscFlags", &IID_IAMFilterMiscFlags},
        {"ISpecifyPropertyPages", &IID_ISpecifyPropertyPages},
        {"IOverlayNotify", &IID_IOverlayNotify},
        {"marker", &IID_CaptureFilterMarker},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ComPtr<IUnknown> answer;
        ASSERT_EQ(f.filter->QueryInterface(*c.iid, answer.ReleaseAndGetVoidAddress()), S_OK);
        ASSERT_TRUE(answer);
        EXPECT_EQ(IdentityOf(answer.Get()).Get(), identity.Get());
    }
    EXPECT_EQ(f.impl->NonDelegatingQueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
    ComPtr<IUnknown> none;
    // A refusal is checked too: a lookup that answered S_OK to whatever it was asked could pass
    // the loop above.
    EXPECT_EQ(f.filter->QueryInterface(IID_IAMStreamConfig, none.ReleaseAndGetVoidAddress()), E_NOINTERFACE);
}

TEST_F(CaptureFilterTest, MarkerCountsOnTheFilter) {
    FilterUnderTest f;
    ComPtr<IUnknown> marker;
    ASSERT_EQ(f.filter->QueryInterface(IID_CaptureFilterMarker, marker.ReleaseAndGetVoidAddress()), S_OK);
    // AddRef returns the new count. If the count is 2 here, before is 3 and the Release goes back
    // to 2; the marker's AddRef makes 3 and the filter's next one 4, which is before + 1. A marker
    // counting on its own would leave that result at 3.
    const ULONG before = f.filter->AddRef();
    f.filter->Release();
    marker->AddRef();
    EXPECT_EQ(f.filter->AddRef(), before + 1);
    f.filter->Release();
    marker->Release();
}

TEST_F(CaptureFilterTest, ClassIdAndSourceFlag) {
    FilterUnderTest f;
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(f.filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_CaptureFilter);
    ComPtr<IAMFilterMiscFlags> flags;
    ASSERT_EQ(f.filter->QueryInterface(IID_IAMFilterMiscFlags, flags.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_EQ(flags->GetMiscFlags(), 2u);
}

TEST_F(CaptureFilterTest, OffersOnlyTheCameraSettingsPage) {
    FilterUnderTest f;
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(f.filter->QueryInterface(IID_ISpecifyPropertyPages, pages.ReleaseAndGetVoidAddress()), S_OK);
    CAUUID list = {};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 1u);
    EXPECT_EQ(list.pElems[0], CLSID_CameraSettingsPage);
    // GetPages hands over an array from the COM task allocator, which the caller has to free.
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);
}

TEST_F(CaptureFilterTest, OverlayNotificationsAcceptNulls) {
    FilterUnderTest f;
    ComPtr<IOverlayNotify> overlay;
    ASSERT_EQ(f.filter->QueryInterface(IID_IOverlayNotify, overlay.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_EQ(overlay->OnPaletteChange(0, nullptr), S_OK);
    EXPECT_EQ(overlay->OnClipChange(nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(overlay->OnColorKeyChange(nullptr), S_OK);
    EXPECT_EQ(overlay->OnPositionChange(nullptr, nullptr), S_OK);
}

TEST_F(CaptureFilterTest, PinsEnumerateCaptureThenPreview) {
    FilterUnderTest f;
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(f.filter->EnumPins(pins.ReleaseAndGetAddressOf()), S_OK);
    std::vector<std::wstring> names;
    IPin* raw = nullptr;
    while (pins->Next(1, &raw, nullptr) == S_OK) {
        ComPtr<IPin> pin;
        // Next returns a pin that already carries a reference for the caller. Attach takes it over
        // without adding another, so it is dropped at the end of the turn, even when an ASSERT
        // leaves the loop.
        pin.Attach(raw);
        PIN_INFO info = {};
        ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
        EXPECT_EQ(info.dir, PINDIR_OUTPUT);
        // QueryPinInfo adds a reference to the filter it reports; kept, it would hold the filter
        // alive after f is gone.
        if (info.pFilter) info.pFilter->Release();
        names.emplace_back(info.achName);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"~Capture", L"Preview"}));
    EXPECT_EQ(f.Capture()->Category(), PIN_CATEGORY_CAPTURE);
    EXPECT_EQ(f.Preview()->Category(), PIN_CATEGORY_PREVIEW);
}

TEST_F(CaptureFilterTest, ConfigureIsTheCapturePins) {
    FilterUnderTest f;
    ComPtr<IConfigure> fromFilter;
    ASSERT_EQ(f.filter->QueryInterface(IID_IConfigure, fromFilter.ReleaseAndGetVoidAddress()), S_OK);
    ComPtr<IConfigure> fromPin;
    ASSERT_EQ(f.Capture()->QueryInterface(IID_IConfigure, fromPin.ReleaseAndGetVoidAddress()), S_OK);
    // Equal raw pointers mean the filter hands out the capture pin's own interface, not a second
    // implementation.
    EXPECT_EQ(fromFilter.Get(), fromPin.Get());
    CameraConfig record;
    // A value that GetConfig has to overwrite; S_OK alone would not show that the record was
    // filled.
    record.m_Gamma = -12345;
    EXPECT_EQ(fromFilter->GetConfig(&record), S_OK);
    EXPECT_NE(record.m_Gamma, -12345);
}

TEST_F(CaptureFilterTest, ConstructionAndReleaseWriteTheirDiagnostics) {
    // Declared before the filter and outside its scope, so it catches the output of construction
    // and is still there when the pins are destroyed.
    DebugCapture debug;
    {
        FilterUnderTest f;
        EXPECT_EQ(debug.Count("-----------------------------------------RELEASE"), 1);
        EXPECT_EQ(debug.Count("OutPushPin::OutPushPin"), 2);
    }
    EXPECT_EQ(debug.Count("OutPushPin::~OutPushPin"), 2);
}

TEST_F(CaptureFilterTest, WithoutCameraThePinsOfferNothing) {
    ResetWorld(kNoCamera);
    FilterUnderTest f;
    ASSERT_EQ(f.impl->OwnPinCount(), 2);
    EXPECT_EQ(f.Capture()->MediaTypeCount(), 0);
    CMediaType type;
    // With no types, index 0 is already past the end. VFW_S_NO_MORE_ITEMS is a success code, so a
    // FAILED check would not notice it.
    EXPECT_EQ(f.Capture()->GetMediaType(0, &type), VFW_S_NO_MORE_ITEMS);
}

}  // namespace

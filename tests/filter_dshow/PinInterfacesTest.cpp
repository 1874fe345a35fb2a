// The output pin's interfaces beside format negotiation and streaming.
#include "FilterTestSupport.h"

#include <uuids.h>

#include "filter/com/ClassIds.h"
#include "filter/engine/IConfigure.h"

namespace {

// Resolution 0 is the first in the list, 1360X1024; the frame size expected below depends on it.
const char* const kCamera = "cameras = 1\n[camera]\nname = ABC\nresolutions = 1360X1024, 680X512\nresolution = 0\n";

class PinInterfacesTest : public ::testing::Test {
protected:
    // Declared before the filter because members are built in order: the camera must be in place
    // when the filter is created, and it outlives it.
    World world{kCamera};
    FilterUnderTest f;

    // `iid` must belong to `I`. A failed query is reported without ending the test, as the
    // function returns a value.
    template <class I>
    ComPtr<I> Query(OutPushPin* pin, REFIID iid) {
        ComPtr<I> answer;
        EXPECT_EQ(pin->QueryInterface(iid, answer.ReleaseAndGetVoidAddress()), S_OK);
        return answer;
    }
};

TEST_F(PinInterfacesTest, HandsOutItsInterfacesWithTheirDiagnostics) {
    const struct {
        const GUID* iid;
        const char* message;
    } kCases[] = {
        {&IID_IAMStreamConfig, "IAMStreamConfig"},
        {&IID_IKsPropertySet, "IKsPropertySet"},
        {&IID_IAMDroppedFrames, "IAMDroppedFrames"},
        {&IID_ISpecifyPropertyPages, "+PIN_ISpecifyPropertyPages"},
        {&IID_IConfigure, "+IConfigure"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.message);
        // Starts capturing before the query, and the count is read before the next QueryInterface
        // call, so the message belongs to this one request.
        DebugCapture debug;
        ComPtr<IUnknown> answer;
        ASSERT_EQ(f.Preview()->QueryInterface(*c.iid, answer.ReleaseAndGetVoidAddress()), S_OK);
        EXPECT_EQ(debug.Count(c.message), 1);
        ComPtr<IPin> asPin;
        // Asking the answer for IPin must lead back to the very same pin, which shows that the
        // interface belongs to it and not to a separate helper object.
        EXPECT_EQ(answer->QueryInterface(IID_IPin, asPin.ReleaseAndGetVoidAddress()), S_OK);
        EXPECT_EQ(asPin.Get(), static_cast<IPin*>(f.Preview()));
    }
    ComPtr<IQualityControl> quality = Query<IQualityControl>(f.Capture(), IID_IQualityControl);
    EXPECT_TRUE(quality);
    EXPECT_EQ(f.Capture()->NonDelegatingQueryInterface(IID_IPin, nullptr), E_POINTER);
}

TEST_F(PinInterfacesTest, PinCategoryGet) {
    struct Case {
        const char* name;
        int pin;
        const GUID* set;
        DWORD id;
        // With 0 the call passes a null buffer as well as a zero size.
        DWORD bufferSize;  // 0: no buffer
        bool wantReturnedSize;
        HRESULT want;
        DWORD wantReturned;
        const GUID* wantCategory;
    };
    // The category is a 16-byte GUID. A larger buffer is fine; a null one turns the call into a
    // size query; one of 12 bytes fails yet still reports the 16 needed. With neither a buffer nor
    // a place for the size, the answer is E_POINTER.
    const Case kCases[] = {
        {"capture category", 0, &AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, 16, true, S_OK, 16, &PIN_CATEGORY_CAPTURE},
        {"preview category", 1, &AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, 16, true, S_OK, 16, &PIN_CATEGORY_PREVIEW},
        {"no returned size", 1, &AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, 20, false, S_OK, 0, &PIN_CATEGORY_PREVIEW},
        {"size query", 0, &AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, 0, true, S_OK, 16, nullptr},
        {"12-byte buffer", 0, &AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, 12, true, E_UNEXPECTED, 16, nullptr},
        {"nothing to answer in", 0, &AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, 0, false, E_POINTER, 0, nullptr},
        {"other property set", 0, &PIN_CATEGORY_CAPTURE, AMPROPERTY_PIN_CATEGORY, 16, true, E_PROP_SET_UNSUPPORTED, 0,
         nullptr},
        {"other property", 0, &AMPROPSETID_Pin, 1, 16, true, E_PROP_ID_UNSUPPORTED, 0, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ComPtr<IKsPropertySet> props = Query<IKsPropertySet>(c.pin == 0 ? f.Capture() : f.Preview(), IID_IKsPropertySet);
        // 32 bytes, so the case that claims 20 stays within the array. Zeroed, so that an answer
        // written where none is due would show.
        GUID data[2] = {GUID_NULL, GUID_NULL};
        // Stays 0 when the case passes no pointer for it, which is why "no returned size" expects
        // 0.
        DWORD returned = 0;
        HRESULT hr = props->Get(*c.set, c.id, nullptr, 0, c.bufferSize ? data : nullptr, c.bufferSize,
                                c.wantReturnedSize ? &returned : nullptr);
        EXPECT_EQ(hr, c.want);
        EXPECT_EQ(returned, c.wantReturned);
        EXPECT_EQ(data[0], c.wantCategory ? *c.wantCategory : GUID_NULL);
    }
}

TEST_F(PinInterfacesTest, PinCategorySetAndQuerySupported) {
    ComPtr<IKsPropertySet> props = Query<IKsPropertySet>(f.Capture(), IID_IKsPropertySet);
    const struct {
        const GUID* set;
        HRESULT want;
    } kSets[] = {
        {&AMPROPSETID_Pin, E_PROP_SET_UNSUPPORTED},
        {&PIN_CATEGORY_CAPTURE, E_NOTIMPL},
        {&PIN_CATEGORY_PREVIEW, E_NOTIMPL},
        {&GUID_NULL, E_PROP_SET_UNSUPPORTED},
    };
    for (const auto& c : kSets) {
        // Names the other pin's category, so a Set that took effect would show in the Category()
        // check after the loop.
        GUID data = PIN_CATEGORY_PREVIEW;
        EXPECT_EQ(props->Set(*c.set, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &data, sizeof data), c.want);
    }
    EXPECT_EQ(f.Capture()->Category(), PIN_CATEGORY_CAPTURE);

    const struct {
        const GUID* set;
        DWORD id;
        HRESULT want;
        DWORD wantFlags;
    } kQueries[] = {
        {&AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, S_OK, KSPROPERTY_SUPPORT_GET},
        {&AMPROPSETID_Pin, 1, E_PROP_ID_UNSUPPORTED, 0},
        {&PIN_CATEGORY_CAPTURE, AMPROPERTY_PIN_CATEGORY, E_PROP_SET_UNSUPPORTED, 0},
    };
    for (const auto& c : kQueries) {
        // A nonzero start shows that the refusals write 0 and don't just leave the flags alone.
        DWORD flags = 0xFF;
        EXPECT_EQ(props->QuerySupported(*c.set, c.id, &flags), c.want);
        EXPECT_EQ(flags, c.wantFlags);
    }
    // The flags pointer is optional: with null the call only tells whether the property is
    // supported.
    EXPECT_EQ(props->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr), S_OK);
}

TEST_F(PinInterfacesTest, DroppedFramesReportNothingDroppedAndTheFrameSize) {
    ComPtr<IAMDroppedFrames> dropped = Query<IAMDroppedFrames>(f.Capture(), IID_IAMDroppedFrames);
    // Set to -1 before each counter is asked for, so the 0 afterwards must have been written by
    // the call.
    LONG value = -1;
    EXPECT_EQ(dropped->GetNumDropped(&value), S_OK);
    EXPECT_EQ(value, 0);
    value = -1;
    EXPECT_EQ(dropped->GetNumNotDropped(&value), S_OK);
    EXPECT_EQ(value, 0);
    // There is room for four entries, but the call reports 0 copied and must leave the array's 7s
    // alone.
    LONG array[4] = {7, 7, 7, 7};
    value = -1;
    EXPECT_EQ(dropped->GetDroppedInfo(4, array, &value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(array[0], 7);
    EXPECT_EQ(dropped->GetAverageFrameSize(&value), S_OK);
    // Three bytes a pixel at the current resolution: 1360 * 1024 * 3 = 4177920.
    EXPECT_EQ(value, 1360 * 1024 * 3);
}

TEST_F(PinInterfacesTest, OnlyTheCapturePinOffersTheFormatPage) {
    CAUUID list = {};
    ComPtr<ISpecifyPropertyPages> capture = Query<ISpecifyPropertyPages>(f.Capture(), IID_ISpecifyPropertyPages);
    ASSERT_EQ(capture->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 1u);
    EXPECT_EQ(list.pElems[0], CLSID_FormatPage);
    // GetPages allocates the array and hands it to the caller, who has to free it.
    CoTaskMemFree(list.pElems);

    ComPtr<ISpecifyPropertyPages> preview = Query<ISpecifyPropertyPages>(f.Preview(), IID_ISpecifyPropertyPages);
    // The list still holds a stale count and the address just freed; the preview pin must
    // overwrite both, with 0 and null.
    list.cElems = 5;
    ASSERT_EQ(preview->GetPages(&list), S_OK);
    EXPECT_EQ(list.cElems, 0u);
    EXPECT_EQ(list.pElems, nullptr);
    EXPECT_EQ(preview->GetPages(nullptr), E_POINTER);
}

// A null record gets E_FAIL here, not the E_POINTER that other interfaces of the pin answer.
TEST_F(PinInterfacesTest, ConfigureRefusesNullRecords) {
    ComPtr<IConfigure> configure = Query<IConfigure>(f.Capture(), IID_IConfigure);
    EXPECT_EQ(configure->GetConfig(nullptr), E_FAIL);
    EXPECT_EQ(configure->SetConfig(nullptr), E_FAIL);
}

}  // namespace

// Pins, their enumerators and the reference counting behind them, outside any graph.
#include <string>

#include <gtest/gtest.h>
#include <dshow.h>

#include "TestSource.h"
#include "dshow/ComPtr.h"
#include "dshow/Enum.h"

namespace {

// QueryPinInfo hands out a counted reference to the filter; unless it is released here, the object
// count in TearDown would not return to the baseline.
std::wstring PinName(IPin* pin) {
    PIN_INFO info = {};
    pin->QueryPinInfo(&info);
    if (info.pFilter) info.pFilter->Release();
    return info.achName;
}

// Compares the number of live base objects before and after each test, so a reference leaked by a
// test or by the code under test shows up as a failure in TearDown.
class PinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before the filter exists, so that its own objects are not part of the baseline.
        baseline = CBaseObject::ObjectsActive();
        source = TestSource::Create();
        filter = static_cast<IBaseFilter*>(source);
    }
    void TearDown() override {
        filter.Reset();
        // Filter, pins and every enumerator are gone with the last reference.
        EXPECT_EQ(baseline, CBaseObject::ObjectsActive());
    }
    LONG baseline = 0;
    // A plain pointer to the same object for calls outside IBaseFilter; it is valid only while
    // filter holds its reference.
    TestSource* source = nullptr;
    ComPtr<IBaseFilter> filter;
};

TEST_F(PinsTest, EnumPinsWalksPinsInCreationOrder) {
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(S_OK, filter->EnumPins(pins.ReleaseAndGetAddressOf()));
    IPin* got[3] = {};
    ULONG fetched = 0;
    // Asking for three of two pins returns S_FALSE but still delivers both, so the fetched count
    // tells how many entries are usable.
    EXPECT_EQ(S_FALSE, pins->Next(3, got, &fetched));
    ASSERT_EQ(2u, fetched);
    EXPECT_EQ(L"~Capture", PinName(got[0]));
    EXPECT_EQ(L"Preview", PinName(got[1]));
    // The raw array does not release its pins, so the references from Next are given back by hand.
    got[0]->Release();
    got[1]->Release();

    // The fetched count may be null only when a single item is requested.
    EXPECT_EQ(E_INVALIDARG, pins->Next(2, got, nullptr));
    ASSERT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Skip(1));
    ComPtr<IEnumPins> clone;
    // The clone starts at the original's position, after the first pin. Both must then deliver
    // Preview and reach the end independently.
    ASSERT_EQ(S_OK, pins->Clone(clone.ReleaseAndGetAddressOf()));
    for (IEnumPins* e : {pins.Get(), clone.Get()}) {
        ComPtr<IPin> pin;
        ASSERT_EQ(S_OK, e->Next(1, pin.ReleaseAndGetAddressOf(), nullptr));
        EXPECT_EQ(L"Preview", PinName(pin.Get()));
        EXPECT_EQ(S_FALSE, e->Next(1, pin.ReleaseAndGetAddressOf(), nullptr));
    }
    EXPECT_EQ(S_FALSE, clone->Skip(1));
}

TEST_F(PinsTest, EnumPinsNoticesAddedPinsUntilReset) {
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(S_OK, filter->EnumPins(pins.ReleaseAndGetAddressOf()));
    HRESULT hr = S_OK;
    // The pin is added after the enumerator was made, so Next and Skip must refuse until Reset
    // accepts the new list. Skipping the two original pins then leads to Extra.
    new TestStream(&hr, source, L"Extra");  // owned by the filter from here on
    ComPtr<IPin> pin;
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr));
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Skip(1));
    ASSERT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Skip(2));
    ASSERT_EQ(S_OK, pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr));
    EXPECT_EQ(L"Extra", PinName(pin.Get()));
}

TEST_F(PinsTest, PinsAnswerForThemselvesAndCountOnTheFilter) {
    ComPtr<IPin> pin;
    ASSERT_EQ(S_OK, filter->FindPin(L"Preview", pin.ReleaseAndGetAddressOf()));
    EXPECT_EQ(static_cast<IPin*>(source->Stream(1)), pin.Get());
    EXPECT_EQ(VFW_E_NOT_FOUND, filter->FindPin(L"Nope", pin.ReleaseAndGetAddressOf()));
    EXPECT_EQ(nullptr, pin.Get());
    ASSERT_EQ(S_OK, filter->FindPin(L"~Capture", pin.ReleaseAndGetAddressOf()));

    // An output pin offers quality control but no IMemInputPin. It is also a separate COM object
    // from its filter, so asking it for IBaseFilter must fail.
    ComPtr<IMemInputPin> notInput;
    EXPECT_EQ(E_NOINTERFACE, pin.As(&notInput));
    ComPtr<IQualityControl> quality;
    EXPECT_EQ(S_OK, pin.As(&quality));
    ComPtr<IBaseFilter> notFilter;
    EXPECT_EQ(E_NOINTERFACE, pin.As(&notFilter));

    PIN_INFO info = {};
    ASSERT_EQ(S_OK, pin->QueryPinInfo(&info));
    EXPECT_EQ(filter.Get(), info.pFilter);
    EXPECT_EQ(PINDIR_OUTPUT, info.dir);
    info.pFilter->Release();

    LPWSTR id = nullptr;
    ASSERT_EQ(S_OK, pin->QueryId(&id));
    EXPECT_EQ(std::wstring(L"~Capture"), id);
    // QueryId allocates the string for the caller, who must free it with CoTaskMemFree.
    CoTaskMemFree(id);

    // A non-null start value proves that ConnectedTo clears the pointer itself when there is no
    // peer.
    IPin* peer = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(VFW_E_NOT_CONNECTED, pin->ConnectedTo(&peer));
    EXPECT_EQ(nullptr, peer);
    EXPECT_EQ(E_NOTIMPL, pin->QueryInternalConnections(nullptr, nullptr));
    CMediaType video = TestVideoType();
    EXPECT_EQ(VFW_E_INVALID_DIRECTION, pin->ReceiveConnection(source->Stream(1), &video));
    CMediaType other = TestVideoType();
    // Only the subtype differs from the accepted type, which is enough for S_FALSE.
    other.SetSubtype(&MEDIASUBTYPE_RGB32);
    EXPECT_EQ(S_OK, pin->QueryAccept(&video));
    EXPECT_EQ(S_FALSE, pin->QueryAccept(&other));
    // Connecting our two output pins to each other is refused by direction.
    EXPECT_TRUE(FAILED(pin->Connect(source->Stream(1), nullptr)));
    EXPECT_FALSE(source->Stream(0)->IsConnected());
}

TEST_F(PinsTest, EnumMediaTypesHandsOutFreeableCopies) {
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, source->Stream(0)->EnumMediaTypes(types.ReleaseAndGetAddressOf()));
    AM_MEDIA_TYPE* got[2] = {};
    ULONG fetched = 0;
    // The stream offers one type, so a request for two ends with S_FALSE and one entry.
    EXPECT_EQ(S_FALSE, types->Next(2, got, &fetched));
    ASSERT_EQ(1u, fetched);
    EXPECT_TRUE(TestVideoType() == *got[0]);
    // Each returned type is a separate allocation, format block included, and DeleteMediaType
    // frees both parts.
    DeleteMediaType(got[0]);

    ASSERT_EQ(S_OK, types->Reset());
    ComPtr<IEnumMediaTypes> clone;
    ASSERT_EQ(S_OK, types->Clone(clone.ReleaseAndGetAddressOf()));
    // Moves only the original to its end; the clone still stands at the start, where skipping two
    // of one type also gives S_FALSE.
    EXPECT_EQ(S_OK, types->Skip(1));
    EXPECT_EQ(S_FALSE, types->Next(1, got, nullptr));
    EXPECT_EQ(S_FALSE, clone->Skip(2));
    ASSERT_EQ(S_OK, clone->Reset());
    ASSERT_EQ(S_OK, clone->Next(1, got, nullptr));
    DeleteMediaType(got[0]);
}

TEST_F(PinsTest, FilterInfoOutsideAGraph) {
    FILTER_INFO info = {};
    // A junk pointer shows that the filter writes null itself when it is in no graph.
    info.pGraph = reinterpret_cast<IFilterGraph*>(1);
    ASSERT_EQ(S_OK, filter->QueryFilterInfo(&info));
    EXPECT_EQ(nullptr, info.pGraph);
    EXPECT_EQ(std::wstring(), info.achName);
    CLSID clsid = {};
    ASSERT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_TestSource, clsid));
    ComPtr<IReferenceClock> clock;
    // Having no clock is not an error: the call succeeds and returns null.
    EXPECT_EQ(S_OK, filter->GetSyncSource(clock.ReleaseAndGetAddressOf()));
    EXPECT_EQ(nullptr, clock.Get());
}

}  // namespace

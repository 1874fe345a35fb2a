// The filter without a camera, in Wine's real graph: it still registers and is found,
// offers no format, and a graph whose camera has gone neither blocks nor crashes its host.
// The program runs with a description of zero cameras (PRAXO_SIM_CONFIG).
#include <gtest/gtest.h>

#include "GraphSupport.h"
#include "praxo/praxo_sim.h"

namespace {

using namespace integration;

const wchar_t kCaption[] = L"Vantorel Camera (Strata)";
// Wine and Windows give a message box's text the static control id 0xFFFF.
constexpr int kMessageTextId = 0xFFFF;
const char kOneCamera[] = "cameras = 1\n[camera]\nresolutions = 640X480, 320X256\n";

class NoCamera : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com.Ok());
        ASSERT_EQ(RegisterDeliverable(), S_OK);
        PrepareSettings(0);
        ASSERT_EQ(PraxoSim_Reset(nullptr), 1);  // the zero-camera description of the environment
    }
    ComApartment com;
};

int MediaTypeCount(IPin* pin) {
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf()))) return -1;
    int count = 0;
    AM_MEDIA_TYPE* mt = nullptr;
    while (types->Next(1, &mt, nullptr) == S_OK) {
        if (mt->cbFormat) CoTaskMemFree(mt->pbFormat);
        if (mt->pUnk) mt->pUnk->Release();
        CoTaskMemFree(mt);
        ++count;
    }
    return count;
}

TEST_F(NoCamera, FilterIsFoundButOffersNothingToConnect) {
    CaptureGraph g;
    ASSERT_EQ(g.Create(), S_OK) << "the device must be listed and created without a camera";
    SampleRecorder capture;
    for (const GUID* category : {&PIN_CATEGORY_CAPTURE, &PIN_CATEGORY_PREVIEW}) {
        IPin* pin = g.FindPin(*category);
        ASSERT_NE(pin, nullptr);
        EXPECT_EQ(MediaTypeCount(pin), 0);
    }
    EXPECT_TRUE(FAILED(g.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
    EXPECT_TRUE(WindowsTitled(kCaption).empty());
}

// The graph is built while the camera is there; then it is unplugged and the host
// creates another instance of the device (as device lists do). The new instance shares
// the device the process already has open, so it neither re-opens the library nor
// disturbs the first one: starting the first graph then runs on the device it has, which
// no longer delivers frames. What must hold is what a host needs: Run and Stop return,
// no message box blocks the host, and everything can be released.
TEST_F(NoCamera, CameraUnpluggedAfterTheGraphWasBuiltNeitherBlocksNorCrashes) {
    ASSERT_EQ(PraxoSim_Reset(kOneCamera), 1);
    CaptureGraph g;
    ASSERT_EQ(g.Create(), S_OK);
    SampleRecorder capture, preview;
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_CAPTURE, &capture)));
    ASSERT_TRUE(SUCCEEDED(g.RenderPin(PIN_CATEGORY_PREVIEW, &preview)));

    ASSERT_EQ(PraxoSim_Reset(nullptr), 1);
    ComPtr<IBaseFilter> second = CreateFromDeviceEnumerator();
    ASSERT_TRUE(second);

    Watchdog watchdog("Run and Stop with the camera gone", 120);
    std::atomic<HRESULT> run{E_PENDING}, stop{E_PENDING};
    Worker host([&] {
        ComApartment workerCom;
        run = g.control->Run();
        OAFilterState graphState = State_Stopped;
        g.control->GetState(5000, &graphState);
        Sleep(500);
        stop = g.control->Stop();
    });
    int boxes = 0;
    while (!host.Done()) {
        for (HWND box : WindowsTitled(kCaption)) {
            ++boxes;
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        Sleep(50);
    }
    host.Join();

    EXPECT_TRUE(SUCCEEDED(run.load())) << "Run answered 0x" << std::hex << run.load();
    EXPECT_EQ(stop.load(), S_OK);
    EXPECT_EQ(boxes, 0) << "a message box blocked the host's thread";
    second = nullptr;
}

}  // namespace

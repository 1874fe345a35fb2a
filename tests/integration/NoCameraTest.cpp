// The filter without a camera, in Wine's real graph: it still registers and is found,
// offers no format, and a graph whose camera has gone does not run but tells the user.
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
// creates another instance of the device (as device lists do), which re-opens the
// library and finds no camera. Starting the first graph must then fail, with the
// message box, instead of streaming from a camera that is not there.
TEST_F(NoCamera, RunAfterTheCameraWentShowsInitFailedAndDoesNotRun) {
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
    std::atomic<HRESULT> run{E_PENDING};
    std::atomic<int> sourceState{-1};
    // Every attempt to start the pins (Wine's graph retries from Stop as well) raises a
    // box that blocks the calling thread, so the host works on a thread of its own.
    Worker host([&] {
        ComApartment workerCom;
        run = g.control->Run();
        OAFilterState graphState = State_Stopped;
        g.control->GetState(5000, &graphState);
        FILTER_STATE state = State_Running;
        if (SUCCEEDED(g.source->GetState(0, &state))) sourceState = state;
        g.control->Stop();
    });
    int boxes = 0;
    std::vector<std::wstring> texts;
    while (!host.Done()) {
        for (HWND box : WindowsTitled(kCaption)) {
            // Read without a message: nothing here may wait for the box's thread.
            texts.push_back(WindowText(GetDlgItem(box, kMessageTextId)));
            ++boxes;
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(50);
            if (IsWindow(box)) {
                ADD_FAILURE() << "the message box did not close on OK";
                TerminateProcess(GetCurrentProcess(), 4);  // the host thread could never be joined
            }
        }
        Sleep(50);
    }
    host.Join();

    EXPECT_GE(boxes, 1) << "no \"Camera init failed!\" message box appeared";
    for (const std::wstring& text : texts) EXPECT_EQ(text, L"Camera init failed!");
    EXPECT_TRUE(FAILED(run.load()) || sourceState.load() == State_Stopped)
        << "Run answered 0x" << std::hex << run.load() << " and left the filter in state " << sourceState.load();
    EXPECT_NE(sourceState.load(), static_cast<int>(State_Running));
    EXPECT_EQ(capture.Count(), 0);
    EXPECT_EQ(preview.Count(), 0);
}

}  // namespace

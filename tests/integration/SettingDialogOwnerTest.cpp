// The start-up "Setting" dialog hands its choice to the camera of a filter. A host that
// created a second filter and released it again (a device probe) must not leave the
// dialog pointing at the released one: OK reaches the camera of the filter still alive.
#include <gtest/gtest.h>

#include "GraphSupport.h"
#include "filter/engine/IConfigure.h"
#include "praxo/praxo_sim.h"

namespace {

using namespace integration;

constexpr int kResolutionCombo = 1002;
constexpr int kPickedResolution = 2;
// Resolution 2 of the small camera description.
constexpr FrameSize kPickedSize{320, 256};

ComPtr<IPin> FirstPin(IBaseFilter* filter) {
    ComPtr<IPin> pin;
    ComPtr<IEnumPins> pins;
    if (filter->EnumPins(pins.ReleaseAndGetAddressOf()) == S_OK) pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr);
    return pin;
}

// Plays the user: picks resolution 2 in the first visible "Setting" dialog and presses
// OK, until the host is done. Returns how many dialogs were answered.
int AnswerDialogs(const Worker& host, DWORD expectedThread) {
    int answered = 0;
    while (!host.Done()) {
        for (HWND dialog : WindowsTitled(L"Setting")) {
            if (!IsWindowVisible(dialog)) continue;
            EXPECT_EQ(GetWindowThreadProcessId(dialog, nullptr), expectedThread);
            SendDlgItemMessageW(dialog, kResolutionCombo, CB_SETCURSEL, kPickedResolution, 0);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
            ++answered;
            for (int i = 0; i < 200 && IsWindow(dialog); ++i) Sleep(50);
            if (IsWindow(dialog)) {
                ADD_FAILURE() << "the \"Setting\" dialog stayed open after OK";
                DestroyWindow(dialog);
            }
        }
        Sleep(50);
    }
    return answered;
}

class SettingDialogOwner : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(com.Ok());
        ASSERT_EQ(RegisterDeliverable(), S_OK);
        ASSERT_EQ(PraxoSim_Reset(nullptr), 1);
        // The dialog condition: interactive switch (on in this deliverable) and SetRes.
        PrepareSettings(1);
    }
    ComApartment com;
};

TEST_F(SettingDialogOwner, OkAfterTheLastCreatedFilterWasReleasedReachesTheLivingFilter) {
    Watchdog watchdog("the Setting dialog after a released filter", 90);
    ComPtr<IBaseFilter> first = CreateFromDeviceEnumerator();
    ASSERT_TRUE(first) << "filter not found through the device enumerator";
    {
        ComPtr<IBaseFilter> second = CreateFromDeviceEnumerator();
        ASSERT_TRUE(second);
    }
    ComPtr<IPin> pin = FirstPin(first.Get());
    ASSERT_TRUE(pin);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(pin->QueryInterface(IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), S_OK);

    // The host's format query, on a thread of its own: the dialog is modal on it.
    HRESULT queried = E_FAIL;
    FrameSize queriedSize;
    Worker host([&] {
        ComApartment hostCom;
        AM_MEDIA_TYPE* type = nullptr;
        queried = config->GetFormat(&type);
        if (type) {
            queriedSize = VideoSize(*type);
            DeleteMediaType(type);
        }
    });
    const int answered = AnswerDialogs(host, host.ThreadId());
    host.Join();
    ASSERT_EQ(answered, 1) << "the format query should show the \"Setting\" dialog once";
    ASSERT_EQ(queried, S_OK);

    EXPECT_EQ(queriedSize.width, kPickedSize.width);
    EXPECT_EQ(queriedSize.height, kPickedSize.height);
    ComPtr<IConfigure> configure;
    ASSERT_EQ(pin->QueryInterface(IID_IConfigure, configure.ReleaseAndGetVoidAddress()), S_OK);
    CameraConfig record;
    ASSERT_EQ(configure->GetConfig(&record), S_OK);
    EXPECT_EQ(record.m_Format.m_Resolution, kPickedResolution) << "the choice did not reach the living filter";
    EXPECT_EQ(PraxoSim_ReadSetting(PRAXO_CAPA_RESOLUTION, 0), kPickedResolution);

    // The living filter now offers the picked size.
    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(config->GetFormat(&type), S_OK);
    const FrameSize offered = VideoSize(*type);
    DeleteMediaType(type);
    EXPECT_EQ(offered.width, kPickedSize.width);
    EXPECT_EQ(offered.height, kPickedSize.height);
}

}  // namespace

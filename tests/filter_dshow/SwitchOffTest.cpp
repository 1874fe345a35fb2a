// A build whose string 7 holds "0": no dialog of the system ever shows, so the
// dialog-pending flag stays set, and streaming starts no pin-hosted dialog.
#include "FilterTestSupport.h"

#include "platform/ModuleValues.h"
#include "support/UserSettings.h"
#include "filter/dialogs/SettingDialog.h"

namespace {

TEST(InteractiveSwitchOffTest, NoDialogEverShowsAndThePendingFlagStaysSet) {
    // "SetRes" on: only the switch keeps the start-up dialog away.
    ResetWorld(OneCamera("2592X1944, 1920X1080, 640X480", 2), true);
    ASSERT_EQ(platform::InteractiveSwitch(), 0);
    FilterUnderTest f;
    DebugCapture debug;
    WindowAnswerer answerer("Setting", [](HWND dialog) { Press(dialog, IDOK); });

    CMediaType type;
    EXPECT_EQ(f.Capture()->GetMediaType(0, &type), S_OK);
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(f.Capture()->QueryInterface(IID_IAMStreamConfig, config.ReleaseAndGetVoidAddress()), S_OK);
    AM_MEDIA_TYPE* copy = nullptr;
    EXPECT_EQ(config->GetFormat(&copy), S_OK);
    DeleteMediaType(copy);
    int count = 0, size = 0;
    EXPECT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_TRUE(SettingDialog::Pending());

    for (OutPushPin* pin : {f.Capture(), f.Preview()}) EXPECT_EQ(pin->OnThreadCreate(), S_OK);
    EXPECT_EQ(HostedDialogSlot::Instance().Window(), nullptr);
    EXPECT_EQ(debug.Count("OutPushPin::Test_Thread"), 0);
    for (OutPushPin* pin : {f.Capture(), f.Preview()}) EXPECT_EQ(pin->OnThreadDestroy(), S_OK);
    EXPECT_TRUE(SettingDialog::Pending());
    EXPECT_EQ(answerer.Answered(), 0);
}

}  // namespace

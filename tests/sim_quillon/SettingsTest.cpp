// Settings: ranges, clamped and refused writes, the settling exposure, white balance
// and flat field, defaults and the values the simulator reports to tests.
#include <cmath>
#include <string>
#include <vector>

#include "QuillonSimSupport.h"

namespace {

using SettingsTest = QuillonTest;

TEST_F(SettingsTest, IntegerSettingsClampToTheirRanges) {
    // Each line reads minimum, maximum, third range value and, where given, a start value. Analog
    // gain therefore starts at 9 and saturation at 90, while gamma, with three numbers, starts at
    // its third, 100.
    Describe("[camera]\nname = C.1\nae_target = 20 200 110\nanalog_gain = 0 63 8 9\ngamma = 10 300 100\n"
             "contrast = 0 255 128\nsaturation = 0 200 100 90\nblack_level = 0 100 0\n");
    const char* n = "C.1";
    // The six settings share the same function signatures, so plain function pointers let one loop
    // check them all.
    struct Case {
        const char* setting;
        int (*set)(int, const char*);
        int (*get)(const char*);
        int (*range)(int*, int*, int*, const char*);
        int minimum, maximum, third, initial;
    };
    const Case cases[] = {
        {"AETarget", SetAETarget, GetAETarget, GetAETargetRange, 20, 200, 110, 110},
        {"Analoggain", SetAnaloggain, GetAnaloggain, GetAnaloggainRange, 0, 63, 8, 9},
        {"Gamma", SetGamma, GetGamma, GetGammaRange, 10, 300, 100, 100},
        {"Contrast", SetContrast, GetContrast, GetContrastRange, 0, 255, 128, 128},
        {"Saturation", SetSaturation, GetSaturation, GetSaturationRange, 0, 200, 100, 90},
        {"Blacklevel", SetBlacklevel, GetBlacklevel, GetBlacklevelRange, 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        int lo = -1, hi = -1, third = -1;
        ASSERT_EQ(1, c.range(&lo, &hi, &third, n));
        EXPECT_EQ(c.minimum, lo);
        EXPECT_EQ(c.maximum, hi);
        EXPECT_EQ(c.third, third);
        EXPECT_EQ(c.initial, c.get(n));
        // One above the minimum is inside each range and differs from each start value, so reading
        // it back proves that the write took effect.
        EXPECT_EQ(1, c.set(c.minimum + 1, n));
        EXPECT_EQ(c.minimum + 1, c.get(n));
        EXPECT_EQ(static_cast<double>(c.minimum + 1), QuillonSim_ReadSetting(c.setting));
        // A write outside the range still answers 1 and stores the nearest limit: for gamma 350
        // becomes 300, and below, -40 becomes 10.
        EXPECT_EQ(1, c.set(c.maximum + 50, n));
        EXPECT_EQ(c.maximum, c.get(n));
        EXPECT_EQ(1, c.set(c.minimum - 50, n));
        EXPECT_EQ(c.minimum, c.get(n));
    }
}

TEST_F(SettingsTest, AbsentSettingsAnswerLacksFeature) {
    Describe("[camera]\nmodel = PVM120\n[camera]\nmodel = Monoline\n");
    const char* pvm = "PVM120.1A0120";
    // The setter and the getter both answer -4, so a caller can find out that a feature is absent
    // from either one.
    EXPECT_EQ(-4, SetBlacklevel(3, pvm));
    EXPECT_EQ(-4, GetBlacklevel(pvm));
    const char* grey = "Monoline.5D01";
    EXPECT_EQ(-4, SetMonochrome(1, grey));
    EXPECT_EQ(-4, SetChannelGain(1, 2, 3, grey));
    // Null outputs do not change the answer: the absent feature decides it.
    EXPECT_EQ(-4, GetChannelGain(nullptr, nullptr, nullptr, grey));
    EXPECT_EQ(-4, GetChannelGainRange(nullptr, nullptr, nullptr, grey));
    EXPECT_EQ(-4, CalcWhiteBalance(nullptr, 0, grey));
    EXPECT_EQ(-4, GetSaturation(grey));
    // The grey camera lacks only the colour settings tried above; gamma still takes a write.
    EXPECT_EQ(1, SetGamma(120, grey));
    Describe("[camera]\nname = F.1\nflat_field = no\n");
    // The odd start value shows whether a refused getter writes its output; it must still be 7 at
    // the end.
    unsigned char on = 7;
    EXPECT_EQ(-4, SetFlatfieldState(1, "F.1"));
    EXPECT_EQ(-4, GetFlatfieldState(&on, "F.1"));
    EXPECT_EQ(7, on);
}

TEST_F(SettingsTest, ExposureSettlesAndClamps) {
    // The four exposure numbers are minimum, maximum, step and start value. The second camera
    // leaves them at their defaults and only gets a settling offset.
    Describe("[camera]\nname = A.1\nexposure = 0.5 100 0.25 20\n[camera]\nname = B.1\nexposure_settle = -0.5\n");
    float lo = 0, hi = 0, step = 0;
    ASSERT_EQ(1, GetExposureRange(&lo, &hi, &step, "A.1"));
    EXPECT_FLOAT_EQ(0.5f, lo);
    EXPECT_FLOAT_EQ(100.0f, hi);
    EXPECT_FLOAT_EQ(0.25f, step);
    EXPECT_FLOAT_EQ(20.0f, GetExposure("A.1"));
    // 49.7 is not a whole number of 0.25 steps above 0.5, yet it reads back unchanged: the step is
    // reported but not applied to writes.
    EXPECT_EQ(1, SetExposure(49.7f, "A.1"));
    EXPECT_FLOAT_EQ(49.7f, GetExposure("A.1"));
    EXPECT_NEAR(49.7, QuillonSim_ReadSetting("Exposure"), 1e-5);
    EXPECT_EQ(1, SetExposure(500.0f, "A.1"));
    EXPECT_FLOAT_EQ(100.0f, GetExposure("A.1"));
    EXPECT_EQ(1, SetExposure(0.0f, "A.1"));
    EXPECT_FLOAT_EQ(0.5f, GetExposure("A.1"));
    // NaN cannot be clamped to either limit, so it is refused with 0 and the 0.5 from the write
    // before stays.
    EXPECT_EQ(0, SetExposure(std::nanf(""), "A.1"));
    EXPECT_FLOAT_EQ(0.5f, GetExposure("A.1"));

    EXPECT_EQ(1, SetExposure(49.7f, "B.1"));
    // The offset is added to what was asked for: 49.7 - 0.5 = 49.2, and further down 30 - 0.5 =
    // 29.5.
    EXPECT_NEAR(49.2, GetExposure("B.1"), 1e-4);
    // Auto exposure does not stop the library taking an exposure.
    EXPECT_EQ(1, SetAutoExposure(1, "B.1"));
    unsigned char on = 0;
    EXPECT_EQ(1, GetAutoExposure(&on, "B.1"));
    EXPECT_EQ(1, on);
    EXPECT_EQ(1, SetExposure(30.0f, "B.1"));
    EXPECT_NEAR(29.5, GetExposure("B.1"), 1e-4);
}

TEST_F(SettingsTest, RefusedValuesChangeNothing) {
    const std::string s = Name(0);
    const char* n = s.c_str();
    // The first small camera lists two resolutions, so only indexes 0 and 1 are taken; the refused
    // writes leave it at 0.
    EXPECT_EQ(0, SetResolution(2, n));
    EXPECT_EQ(0, SetResolution(-1, n));
    EXPECT_EQ(0, GetResolution(n));
    EXPECT_EQ(1, SetResolution(1, n));
    EXPECT_EQ(1, GetResolution(n));
    // The size follows the chosen resolution: 16 bytes and then one byte per pixel, 76816 in all.
    EXPECT_EQ(16 + 320 * 240, RecvMemSize(n));

    EXPECT_EQ(0, SetFlip(4, n));
    EXPECT_EQ(0, SetFlip(-1, n));
    EXPECT_EQ(1, SetFlip(3, n));
    EXPECT_EQ(3, GetFlip(n));

    EXPECT_EQ(1, SetRawDepth(8, n));
    // The refused depth must leave the 8 just written, which the simulator's own reading confirms.
    EXPECT_EQ(0, SetRawDepth(9, n));
    EXPECT_EQ(8.0, QuillonSim_ReadSetting("RawDepth"));

    EXPECT_EQ(0, SetPixelclock(4, n));
    EXPECT_EQ(1, SetPixelclock(3, n));
    EXPECT_EQ(3, GetPixelclock(n));

    // Channel gains are clamped, not refused: the call answers 1, -5 becomes 0, 900 becomes 255
    // and 64 passes unchanged. The order is blue, green, red.
    EXPECT_EQ(1, SetChannelGain(-5, 64, 900, n));
    int b = 0, g = 0, r = 0;
    EXPECT_EQ(1, GetChannelGain(&b, &g, &r, n));
    EXPECT_EQ(0, b);
    EXPECT_EQ(64, g);
    EXPECT_EQ(255, r);
}

// Moves settings away from their start values first, so that the values read after the reset can
// only come from ResetDevice. Some are read through the getters, the others through the
// simulator's view of camera zero.
TEST_F(SettingsTest, ResetDeviceRestoresTheStartValues) {
    const std::string s = Name(0);
    const char* n = s.c_str();
    SetResolution(1, n);
    SetGamma(200, n);
    SetMonochrome(1, n);
    SetChannelGain(1, 2, 3, n);
    SetAutoExposure(1, n);
    EXPECT_EQ(1, ResetDevice(n));
    EXPECT_EQ(0, GetResolution(n));
    EXPECT_EQ(100, GetGamma(n));
    EXPECT_EQ(0.0, QuillonSim_ReadSetting("Monochrome"));
    EXPECT_EQ(64.0, QuillonSim_ReadSetting("ChannelGainB"));
    EXPECT_EQ(0.0, QuillonSim_ReadSetting("AutoExposure"));
}

TEST_F(SettingsTest, ReadSettingNamesEverySetterOfCameraZero) {
    const std::string s = Name(0);
    const char* n = s.c_str();
    SetAETarget(99, n);
    SetAnaloggain(7, n);
    SetContrast(70, n);
    SetSaturation(80, n);
    SetBlacklevel(5, n);
    SetPixelclock(2, n);
    SetAutoExposure(1, n);
    SetMonochrome(1, n);
    SetFlip(2, n);
    SetFlatfieldState(1, n);
    SetResolution(1, n);
    SetChannelGain(33, 32, 31, n);
    SetGamma(90, Name(1).c_str()); // another camera's value is not read
    // Gamma is expected at 100 although the second camera was just given 90. RawDepth and Exposure
    // are not written in this test, so 8 and 40 are their start values.
    const struct {
        const char* name;
        double value;
    } cases[] = {{"AETarget", 99},   {"Analoggain", 7},   {"Gamma", 100},        {"Contrast", 70},
                 {"Saturation", 80}, {"Blacklevel", 5},   {"Pixelclock", 2},     {"AutoExposure", 1},
                 {"Monochrome", 1},  {"Flip", 2},         {"FlatfieldState", 1}, {"Resolution", 1},
                 {"ChannelGainB", 33}, {"ChannelGainG", 32}, {"ChannelGainR", 31}, {"RawDepth", 8},
                 {"Exposure", 40}};
    for (const auto& c : cases) EXPECT_EQ(c.value, QuillonSim_ReadSetting(c.name)) << c.name;
    // An unknown or null name answers NaN, which equals nothing, itself included, so it has to be
    // tested with isnan.
    EXPECT_TRUE(std::isnan(QuillonSim_ReadSetting("Sharpness")));
    EXPECT_TRUE(std::isnan(QuillonSim_ReadSetting(nullptr)));
    Describe("");
    EXPECT_TRUE(std::isnan(QuillonSim_ReadSetting("Gamma")));
}

// A frame is accepted only if it is the camera's own; a null frame is allowed and balances as
// well. Refused frames answer 5 and leave the gains alone.
TEST_F(SettingsTest, WhiteBalanceMovesTheChannelGains) {
    const std::string s = Name(0), other = Name(1);
    const char* n = s.c_str();
    int b = 0, g = 0, r = 0, state = -1;
    Decoded foreign = GrabAndDecode(other);
    ASSERT_EQ(0, foreign.grab);
    EXPECT_EQ(5, CalcWhiteBalance(foreign.raw.data(), 0, n));
    // The buffer has the right size, so it is refused for its contents and not for its length.
    std::vector<unsigned char> zeros(static_cast<size_t>(RecvMemSize(n)), 0);
    EXPECT_EQ(5, CalcWhiteBalance(zeros.data(), 0, n));
    GetChannelGain(&b, &g, &r, n);
    // The parentheses around each vector are needed: the macro would otherwise split its arguments
    // at the commas inside the braces.
    EXPECT_EQ((std::vector<int>{64, 64, 64}), (std::vector<int>{b, g, r}));

    EXPECT_EQ(0, CalcWhiteBalance(nullptr, 0, n));
    GetChannelGain(&b, &g, &r, n);
    EXPECT_EQ((std::vector<int>{80, 64, 53}), (std::vector<int>{b, g, r}));
    EXPECT_EQ(1, GetWhiteBalanceState(&state, n));
    EXPECT_EQ(0, state);

    // Puts the gains back to 64, so that the same 80, 64, 53 below must come from the balance on
    // the camera's own frame and not from the one before.
    SetChannelGain(64, 64, 64, n);
    Decoded own = GrabAndDecode(s);
    ASSERT_EQ(0, own.grab);
    EXPECT_EQ(0, CalcWhiteBalance(own.raw.data(), 0, n));
    GetChannelGain(&b, &g, &r, n);
    EXPECT_EQ((std::vector<int>{80, 64, 53}), (std::vector<int>{b, g, r}));
}

// On these models the null frame means something else than in the test above: it locks instead of
// balancing. State 1 is unlocked and 0 locked, so the state goes from 1 to 0 on the null call and
// back to 1 on the call with a frame.
TEST_F(SettingsTest, WhiteBalanceLockOfTheCamerasThatHaveOne) {
    for (const char* model : {"KELDA-N120", "KELDA-N131"}) {
        SCOPED_TRACE(model);
        // The temporary string lives until the end of the whole statement, so its pointer stays
        // valid throughout Describe.
        Describe((std::string("[camera]\nmodel = ") + model + "\n").c_str());
        const std::string s = Name(0);
        const char* n = s.c_str();
        int state = -1, b = 0, g = 0, r = 0;
        ASSERT_EQ(1, GetWhiteBalanceState(&state, n));
        EXPECT_EQ(1, state);
        // Without a frame: lock, gains kept.
        SetChannelGain(60, 61, 62, n);
        EXPECT_EQ(0, CalcWhiteBalance(nullptr, 0, n));
        GetWhiteBalanceState(&state, n);
        EXPECT_EQ(0, state);
        GetChannelGain(&b, &g, &r, n);
        // Three different gains, none of them 64, would reveal swapped channels or a return to the
        // start values.
        EXPECT_EQ((std::vector<int>{60, 61, 62}), (std::vector<int>{b, g, r}));
        // With a frame: balance and unlock.
        Decoded d = GrabAndDecode(s);
        ASSERT_EQ(0, d.grab);
        EXPECT_EQ(0, CalcWhiteBalance(d.raw.data(), 0, n));
        GetWhiteBalanceState(&state, n);
        EXPECT_EQ(1, state);
        GetChannelGain(&b, &g, &r, n);
        EXPECT_EQ((std::vector<int>{80, 64, 53}), (std::vector<int>{b, g, r}));
    }
}

// Calculating from an accepted frame switches the correction on by itself, without a
// SetFlatfieldState call; a refused frame leaves it off.
TEST_F(SettingsTest, FlatFieldNeedsAFrameOfTheCamera) {
    const std::string s = Name(0);
    const char* n = s.c_str();
    // Starts at a value that is neither off nor on, so the 0 below must have been written by the
    // getter.
    unsigned char on = 9;
    ASSERT_EQ(1, GetFlatfieldState(&on, n));
    EXPECT_EQ(0, on);
    std::vector<unsigned char> zeros(static_cast<size_t>(RecvMemSize(n)), 0);
    EXPECT_EQ(5, CalcFlatfield(zeros.data(), 0, n));
    EXPECT_EQ(0.0, QuillonSim_ReadSetting("FlatfieldState"));
    Decoded d = GrabAndDecode(s);
    ASSERT_EQ(0, d.grab);
    EXPECT_EQ(0, CalcFlatfield(d.raw.data(), 0, n));
    GetFlatfieldState(&on, n);
    EXPECT_EQ(1, on);
    // The correction can be switched off again after a calculation.
    EXPECT_EQ(1, SetFlatfieldState(0, n));
    GetFlatfieldState(&on, n);
    EXPECT_EQ(0, on);
}

} // namespace

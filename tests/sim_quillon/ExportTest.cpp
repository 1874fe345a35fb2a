// The DLL exports exactly the library's plain names and the test controls, so another
// library with the same exports can stand in without rebuilding its users.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/ModuleExports.h"

namespace {

// These 56 names form one half of the expected export set. A name added to or dropped from the DLL
// has to change here as well, or the set comparison at the end of the test fails.
const char* const kContract[] = {
    "InitDevice", "DeviceCount", "DeviceName", "DeviceProduct", "ResumeDevice", "ResetDevice",
    "GetResolutionCount", "GetResItemName", "GetResWidth", "GetResHeight", "GetResolution", "SetResolution",
    "SetPixelclock", "GetPixelclock", "SetRawDepth", "RecvMemSize", "DataHeadLen", "GetRawData",
    "DecodeRaw2Image", "ResizeImage", "SetExposure", "GetExposure", "GetExposureRange", "SetAutoExposure",
    "GetAutoExposure", "SetAETarget", "GetAETarget", "GetAETargetRange", "SetAnaloggain", "GetAnaloggain",
    "GetAnaloggainRange", "SetGamma", "GetGamma", "GetGammaRange", "SetContrast", "GetContrast",
    "GetContrastRange", "SetSaturation", "GetSaturation", "GetSaturationRange", "SetBlacklevel",
    "GetBlacklevel", "GetBlacklevelRange", "SetMonochrome", "GetMonochrome", "SetFlip", "GetFlip",
    "SetChannelGain", "GetChannelGain", "GetChannelGainRange", "SetFlatfieldState", "GetFlatfieldState",
    "CalcFlatfield", "CalcWhiteBalance", "GetWhiteBalanceState", "SaveConfiguration",
};

// The 15 controls are expected exports too, so the full set holds 56 + 15 = 71 names.
const char* const kControls[] = {
    "QuillonSim_Reset", "QuillonSim_SetFault", "QuillonSim_RemoveCamera", "QuillonSim_SetUnpaced",
    "QuillonSim_SetFrameRate", "QuillonSim_GetCallLog", "QuillonSim_ClearCallLog", "QuillonSim_HoldDecode",
    "QuillonSim_DecodeCalls", "QuillonSim_RawFramesDelivered", "QuillonSim_FrameCounterAt",
    "QuillonSim_RawFrameCounter", "QuillonSim_ReadSetting", "QuillonSim_AttachCamera", "QuillonSim_GetExportNames",
};

TEST(ExportTest, ExactlyThePlainNames) {
    HMODULE module = LoadLibraryA("quillon.dll");
    ASSERT_NE(nullptr, module);
    std::set<std::string> want;
    for (const char* name : kContract) {
        // GetProcAddress matches the exact, case-sensitive name and gives null otherwise, so an
        // export with a decorated name fails here. The message then says which name is absent.
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(module, name))) << name;
        want.insert(name);
    }
    for (const char* name : kControls) {
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(module, name))) << name;
        want.insert(name);
    }
    // The lookups above can't notice a surplus export. Comparing whole sets fails in both
    // directions, for a missing name and for an extra one.
    EXPECT_EQ(want, support::ExportedNames(module));
    // The module has to stay loaded until its export names have been read through the handle.
    FreeLibrary(module);
}

} // namespace

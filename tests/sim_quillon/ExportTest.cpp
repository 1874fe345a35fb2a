// The DLL exports exactly the library's plain names and the test controls, so another
// library with the same exports can stand in without rebuilding its users.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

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

const char* const kControls[] = {
    "QuillonSim_Reset", "QuillonSim_SetFault", "QuillonSim_RemoveCamera", "QuillonSim_SetUnpaced",
    "QuillonSim_SetFrameRate", "QuillonSim_GetCallLog", "QuillonSim_ClearCallLog", "QuillonSim_HoldDecode",
    "QuillonSim_DecodeCalls", "QuillonSim_RawFramesDelivered", "QuillonSim_FrameCounterAt",
    "QuillonSim_RawFrameCounter", "QuillonSim_ReadSetting",
};

// The names in the module's export directory.
std::set<std::string> ExportedNames(HMODULE module) {
    std::set<std::string> names;
    const BYTE* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0) return names;
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.insert(reinterpret_cast<const char*>(base + nameRvas[i]));
    return names;
}

TEST(ExportTest, ExactlyThePlainNames) {
    HMODULE module = LoadLibraryA("quillon.dll");
    ASSERT_NE(nullptr, module);
    std::set<std::string> want;
    for (const char* name : kContract) {
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(module, name))) << name;
        want.insert(name);
    }
    for (const char* name : kControls) {
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(module, name))) << name;
        want.insert(name);
    }
    EXPECT_EQ(want, ExportedNames(module));
    FreeLibrary(module);
}

} // namespace

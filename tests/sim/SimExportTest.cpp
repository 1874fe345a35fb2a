// The DLL exports exactly the library's names and the test controls, so another
// library with the same exports can stand in without rebuilding its users.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "support/ModuleExports.h"

namespace {

// Names are compared as exact strings, so a decorated or differently spelled export counts as a
// mismatch. Any export added to or removed from the DLL needs the same change in this list or the
// next one.
const char* const kContract[] = {
    "PRAXO_Api_Init", "PRAXO_Api_Uninit", "PRAXO_Dev_Open", "PRAXO_Dev_Close", "PRAXO_Dev_GetInfo",
    "PRAXO_Dev_GetInfoEx", "PRAXO_Capa_GetAttr", "PRAXO_Capa_GetValue", "PRAXO_Capa_SetValue",
    "PRAXO_Capa_GetValueText", "PRAXO_Prop_GetAttr", "PRAXO_Prop_GetValue", "PRAXO_Prop_SetValue",
    "PRAXO_Buf_Alloc", "PRAXO_Buf_Release", "PRAXO_Cap_Start", "PRAXO_Cap_Stop", "PRAXO_Buf_WaitForFrame",
    "PRAXO_Buf_AbortWait", "PRAXO_File_SaveProfiles", "PRAXO_File_LoadProfiles",
};

const char* const kControls[] = {
    "PraxoSim_Reset", "PraxoSim_SetFault", "PraxoSim_RemoveCamera", "PraxoSim_SetUnpaced",
    "PraxoSim_GetCallLog", "PraxoSim_ClearCallLog", "PraxoSim_FrameCounterAt", "PraxoSim_ReadSetting",
    "PraxoSim_AttachCamera", "PraxoSim_GetExportNames",
};

// Comparing whole sets catches both a missing name and an unexpected extra one. The module stays
// loaded until every name has been looked up, because its handle is needed for each lookup. EXPECT
// inside the loop lets one run report all names that do not resolve.
TEST(ExportTest, ExactlyTheLibraryNamesAndTheTestControls) {
    HMODULE module = LoadLibraryA("praxo.dll");
    ASSERT_NE(nullptr, module);
    std::set<std::string> want(std::begin(kContract), std::end(kContract));
    want.insert(std::begin(kControls), std::end(kControls));
    const std::set<std::string> exported = support::ExportedNames(module);
    EXPECT_EQ(want, exported);
    for (const std::string& name : exported) {
        EXPECT_NE(nullptr, reinterpret_cast<void*>(GetProcAddress(module, name.c_str()))) << name;
    }
    FreeLibrary(module);
}

} // namespace

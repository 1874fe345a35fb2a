// Parameter teams (kept by the camera library) and the start-up values of the INI file.
#include <string>

#include "backend_praxo/CameraDevice.h"
#include "platform/Folders.h"
#include "platform/ModuleValues.h"
#include "platform/Profile.h"
#include "filter/engine/UserSettings.h"

namespace {

const char* const kTeamNames[] = {"PARAMETER_TEAM_A", "PARAMETER_TEAM_B", "PARAMETER_TEAM_C", "PARAMETER_TEAM_D"};
constexpr int kTeamCount = 4;


}  // namespace

// An index outside A..D keeps the previous name, which the library then gets again.
int CameraDevice::TeamCall(int index, int (*call)(PRAXO_HANDLE, const char*)) {
    if (index >= 0 && index < kTeamCount) m_TeamName = kTeamNames[index];
    if (!m_Handle) return kNoValue;
    return call(m_Handle, m_TeamName.c_str()) == 1 ? 1 : kNoValue;
}

int CameraDevice::SaveTeam(int index) { return TeamCall(index, PRAXO_File_SaveProfiles); }
// A stored team may carry another resolution, which the library's load applies; while
// engines stream it is put back, so their types and frames keep agreeing (the team's
// other settings stay applied).
int CameraDevice::LoadTeam(int index) {
    platform::AutoLock play(m_PlayLock);
    const bool streaming = m_Players > 0;
    const int running = streaming ? GetResolution() : 0;
    const int result = TeamCall(index, PRAXO_File_LoadProfiles);
    if (streaming && GetResolution() != running) CapaSet(PRAXO_CAPA_RESOLUTION, running);
    return result;
}

int CameraDevice::GetTeamIndex() {
    std::string section = std::string(m_Name) + "_p";
    return platform::ProfileGetInt(section.c_str(), "index", -1, user_settings::File());
}

void CameraDevice::SaveSetRes(bool flag) { user_settings::WriteSetRes(flag); }

bool CameraDevice::LoadSetRes(bool* flag) {
    m_SetRes = user_settings::ReadSetRes();
    if (flag) *flag = m_SetRes;
    return m_SetRes;
}

// Parameter teams and the per-model keys of the INI file. Teams go straight to the
// library, not through the adapter's corrected setters: a team's exposure applies even
// while auto exposure is on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "backend_quillon/CameraDevice.h"
#include "backend_quillon/Models.h"
#include "platform/Folders.h"
#include "platform/ModuleValues.h"
#include "platform/Profile.h"
#include "filter/engine/UserSettings.h"

namespace {

constexpr std::size_t kAeTextSize = 50;
constexpr std::size_t kExposureTextSize = 512;
// Default text that tells a missing key from any number SaveTeam writes.
const char* const kNeverSaved = "NULL";


void WriteInt(const std::string& section, const char* key, int value, const std::string& file) {
    // A 32-bit int needs at most 11 characters and the terminator, so 16 bytes hold any value.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    platform::ProfileWriteString(section.c_str(), key, text, file);
}

int ReadInt(const std::string& section, const char* key, int defaultValue, const std::string& file) {
    return platform::ProfileGetInt(section.c_str(), key, defaultValue, file);
}

}  // namespace

void CameraDevice::WriteResolutionKey() {
    WriteInt(ModelName() + "_p", "resolution", ::GetResolution(m_Name), user_settings::File());
}

// Gives -1 when no team index has been stored under this model name.
int CameraDevice::GetTeamIndex() { return ReadInt(ModelName() + "_p", "index", -1, user_settings::File()); }

// Copies the camera's current settings into the section "<model>_<index>", so index 2 of a PVM500
// goes to "PVM500_2", and records the index in "<model>_p". Cameras that share a model name share
// these sections. The key names must match those LoadTeam reads.
int CameraDevice::SaveTeam(int index) {
    const std::string file = user_settings::File();
    const std::string model = ModelName();
    WriteInt(model + "_p", "index", index, file);
    const std::string team = model + "_" + std::to_string(index);
    // Starts at 0, and is reset before each later getter, so a call that writes nothing stores 0
    // and not the previous flag.
    unsigned char flag = 0;
    ::GetAutoExposure(&flag, m_Name);
    WriteInt(team, "ae", flag, file);
    WriteInt(team, "target", ::GetAETarget(m_Name), file);
    char exposure[32];
    // Exposure is kept as text with two decimals, such as "50.00", because the integer helpers
    // would drop the fraction.
    std::snprintf(exposure, sizeof exposure, "%.2f", double(::GetExposure(m_Name)));
    platform::ProfileWriteString(team.c_str(), "exp", exposure, file);
    WriteInt(team, "gain", ::GetAnaloggain(m_Name), file);
    WriteInt(team, "gamma", ::GetGamma(m_Name), file);
    WriteInt(team, "contrast", ::GetContrast(m_Name), file);
    WriteInt(team, "frame", ::GetPixelclock(m_Name), file);
    WriteInt(team, "flip", ::GetFlip(m_Name), file);
    WriteInt(team, "bl", ::GetBlacklevel(m_Name), file);
    flag = 0;
    ::GetFlatfieldState(&flag, m_Name);
    WriteInt(team, "ff", flag, file);
    // The library's order is blue, green, red, both here and in SetChannelGain.
    int blue = 0, green = 0, red = 0;
    ::GetChannelGain(&blue, &green, &red, m_Name);
    WriteInt(team, "r", red, file);
    ::GetChannelGain(&blue, &green, &red, m_Name);
    WriteInt(team, "g", green, file);
    ::GetChannelGain(&blue, &green, &red, m_Name);
    WriteInt(team, "b", blue, file);
    flag = 0;
    ::GetMonochrome(&flag, m_Name);
    WriteInt(team, "mono", flag, file);
    WriteInt(team, "saturation", ::GetSaturation(m_Name), file);
    return 1;
}

// Applies a stored team to the camera and returns 1, or returns 0 when the team has no "ae" key.
int CameraDevice::LoadTeam(int index) {
    const std::string file = user_settings::File();
    const std::string model = ModelName();
    const std::string team = model + "_" + std::to_string(index);

    // The speed is handled before the check for a saved team. A missing "frame" reads as 0, so for
    // an index never saved a 500-class camera is still set to 2, a 1000-class one to 3 and the
    // others to 0.
    const std::optional<int> speed = models::TeamFrameSpeed(models::ModelOf(model), ReadInt(team, "frame", 0, file));
    if (speed) ::SetPixelclock(*speed, m_Name);

    char ae[kAeTextSize];
    platform::ProfileGetString(team.c_str(), "ae", kNeverSaved, ae, sizeof ae, file);
    // SaveTeam writes "ae" for every team, so its absence marks one never saved. Leaving here
    // keeps the stored index and all settings but the frame speed as they were.
    if (std::strcmp(ae, kNeverSaved) == 0) return 0;
    char exposure[kExposureTextSize];
    platform::ProfileGetString(team.c_str(), "exp", "50.00", exposure, sizeof exposure, file);

    ::SetAutoExposure(std::strtol(ae, nullptr, 10) != 0, m_Name);
    ::SetAETarget(ReadInt(team, "target", 110, file), m_Name);
    ::SetExposure(static_cast<float>(std::strtod(exposure, nullptr)), m_Name);
    ::SetAnaloggain(ReadInt(team, "gain", 1, file), m_Name);
    ::SetGamma(ReadInt(team, "gamma", 100, file), m_Name);
    ::SetContrast(ReadInt(team, "contrast", 128, file), m_Name);
    ::SetFlip(ReadInt(team, "flip", 0, file), m_Name);
    ::SetBlacklevel(ReadInt(team, "bl", 0, file), m_Name);
    ::SetFlatfieldState(ReadInt(team, "ff", 0, file) != 0, m_Name);
    ::SetChannelGain(ReadInt(team, "b", 0, file), ReadInt(team, "g", 0, file), ReadInt(team, "r", 0, file), m_Name);
    ::SetSaturation(ReadInt(team, "saturation", 100, file), m_Name);
    ::SetMonochrome(ReadInt(team, "mono", 0, file) != 0, m_Name);

    // Stored only after the settings were sent, so asking for an unsaved team doesn't change what
    // GetTeamIndex reports.
    WriteInt(model + "_p", "index", index, file);
    return 1;
}

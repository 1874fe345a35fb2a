#pragma once
// The files the module keeps between runs, where its own folder functions put them (so
// only for programs that carry the module's strings).
#include <string>

namespace support {

// DshowConfig.ini: the whole text, empty when there is none.
std::string ReadIni();
// Writes the INI file with exactly this text, creating its folder.
void WriteIni(const std::string& text);
void RemoveIni();

// The configuration record the engine saves in the temporary folder.
void RemoveSavedConfiguration();
// Its bytes, empty when there is none.
std::string ReadSavedConfiguration();

}  // namespace support

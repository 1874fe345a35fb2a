#pragma once
// What "camtool help COMMAND" says about preview, controls and settings: synopsis,
// options with their defaults, and two examples each.
namespace camtool {

struct CommandHelpText {
    const char* name;
    const char* text;
};

extern const CommandHelpText kPreviewHelp;
extern const CommandHelpText kControlsHelp;
extern const CommandHelpText kSettingsHelp;

} // namespace camtool

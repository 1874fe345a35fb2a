/*
 * Holds the finished help texts of three commands, each paired with the command's name. The header
 * has to be included here: its extern declarations give these const objects external linkage,
 * which they would otherwise lack. Options.cpp describes the same commands in kCommands, so a
 * changed option or default has to be changed in both places.
 */
#include "camtool/LiveCommandsHelp.h"

namespace camtool {

// Line breaks and column alignment are part of the literal, and the text ends with its own
// newline, so it can be printed as it stands.
const CommandHelpText kPreviewHelp = {
    "preview",
    "usage: camtool preview [--device NAME] [--size WxH]\n"
    "Shows the camera's preview pin (its capture pin if it has none) in a window drawn by the\n"
    "system's video renderer, with the frames per second that reach the window in its title\n"
    "(measured each second). Esc or the window's close box ends it and releases the camera.\n"
    "  --device NAME  friendly name as 'camtool list' shows it (default: the first device)\n"
    "  --size WxH     the pin's capability of that size, at the fastest rate it offers\n"
    "                 (default: the pin's current format)\n"
    "Without --size the camera may first ask for camera and resolution in its \"Setting\"\n"
    "dialog; ticking \"Not set resolution next time\" there stops it asking.\n"
    "examples:\n"
    "  camtool preview\n"
    "  camtool preview --device \"Vantorel Camera (Praxo)\" --size 1280x720\n",
};

// The property names repeat the table in AllControls, in the same order, but nothing ties the two
// together: a property added there has to be added here by hand.
const CommandHelpText kControlsHelp = {
    "controls",
    "usage: camtool controls [--device NAME] [--set NAME=VALUE|NAME=auto]...\n"
    "Without --set, lists every IAMVideoProcAmp and IAMCameraControl property the filter\n"
    "offers: range, step, default, value, and whether the camera controls it itself (auto).\n"
    "With --set, sets them in the order given and prints what they read back.\n"
    "  --device NAME      friendly name as 'camtool list' shows it (default: the first device)\n"
    "  --set NAME=VALUE   a whole number in the property's range, set manual; NAME=auto hands\n"
    "                     the property to the camera (default: nothing is set). NAME is the\n"
    "                     DirectShow property's name without its prefix, in any case:\n"
    "                     brightness, contrast, hue, saturation, sharpness, gamma, colorenable,\n"
    "                     whitebalance, backlightcompensation, gain, pan, tilt, roll, zoom,\n"
    "                     exposure, iris, focus (CameraControl_Exposure is taken as well).\n"
    "Every value is checked against the filter's range first: when one is refused (out of\n"
    "range, no such mode, unsupported by the camera) nothing is set and camtool exits 1.\n"
    "examples:\n"
    "  camtool controls\n"
    "  camtool controls --set brightness=120 --set exposure=auto\n",
};

// The options shown are the two that kCommands allows for settings, kDevice and kPin. In kFlags
// --pin takes no value, so the synopsis shows none after it.
const CommandHelpText kSettingsHelp = {
    "settings",
    "usage: camtool settings [--device NAME] [--pin]\n"
    "Opens the filter's property pages in the system's property frame, as capture\n"
    "applications do, and returns when the frame closes.\n"
    "  --device NAME  friendly name as 'camtool list' shows it (default: the first device)\n"
    "  --pin          the capture pin's pages (its format) instead of the filter's\n"
    "                 (default: the filter's)\n"
    "On a fresh profile, OK or Apply on the camera page hands the settings to the pin, and\n"
    "the camera may ask for camera and resolution in its \"Setting\" dialog first.\n"
    "examples:\n"
    "  camtool settings\n"
    "  camtool settings --device \"Vantorel Camera (Strata)\" --pin\n",
};

} // namespace camtool

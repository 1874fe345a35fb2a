#pragma once
// The camtool commands. Each prints its result on stdout and throws HrError or ToolError
// on failure; main turns those into a message on stderr and a non-zero exit.
#include "camtool/Options.h"

namespace camtool {

void ListDevices();
void ShowFormats(const Options& options);
void GrabFrames(const Options& options);
void RecordVideo(const Options& options);
void VirtualCamera(const Options& options);

} // namespace camtool

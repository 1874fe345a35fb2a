#pragma once
// The start-up "Setting" dialog, in which the user picks the camera and the resolution
// before the graph is built, and the process-wide values it shares with the pin-hosted
// dialog. Plain values without a lock: the host's format-query threads and the streaming
// threads write them one at a time in practice.
#include "filter/engine/CameraConfig.h"

class SettingDialog {
public:
    // The record the dialogs edit; one per process.
    static CameraConfig& Record();
    // Set while the next format query may show the dialog: the first query that meets
    // the condition clears it; a stream whose pin-hosted dialog was open sets it again.
    static bool Pending();
    static void SetPending(bool pending);
    // Shows the dialog modally on the calling thread, without an owner; it closes only
    // through OK, which hands the choice to the shared camera.
    static void Show();
};

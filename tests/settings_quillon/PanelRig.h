#pragma once
// The legacy settings page over the simulated camera and an in-memory panel.
#include <string>

#include "Layouts.h"
#include "platform/Clock.h"
#include "quillon/quillon_sim.h"
#include "SettingsSupport.h"
#include "platform/MemoryControls.h"
#include "settings_quillon/SettingsPage.h"

// Acquisition running with a whole frame in the adapter's ready buffer. The ready buffer
// swaps with the one being decoded, so it holds the zeros it was made with until a
// second frame has been decoded.
inline bool AcquireFrame(CameraWorld& world) {
    if (!world.Acquire()) return false;
    for (int i = 0; i < 2000 && QuillonSim_DecodeCalls() < 2; ++i) platform::SleepMs(5);
    ClearCallLog();
    return QuillonSim_DecodeCalls() >= 2;
}

struct PanelRig {
    explicit PanelRig(const std::string& cameraLines = "") : world(Camera(cameraLines)) {}
    ~PanelRig() { ui.SetEvents(nullptr); }

    // Activation as the page does it: the panel is made, then filled by its own
    // WM_INITDIALOG from the page's record. Nothing has painted yet.
    settings_quillon::SettingsPanel& Open() {
        page.Activate(ui, {0, 0, 414, 708}, {0, 0, 420, 842});
        settings_quillon::SettingsPanel& panel = *page.Panel();
        ui.SetEvents(&panel);
        panel.OnInitDialog();
        return panel;
    }
    // Opened and painted once (the sliders apply their values), then the log is cleared.
    settings_quillon::SettingsPanel& OpenAndPaint() {
        settings_quillon::SettingsPanel& panel = Open();
        ui.Paint();
        ClearCallLog();
        return panel;
    }
    void Deactivate() {
        ui.SetEvents(nullptr);
        page.OnDeactivate();
    }

    CameraWorld world;
    CameraDevice& device = world.Device();
    FakeClock clock;
    platform::MemoryControls ui{QuillonPanelLayout()};
    int dirty = 0;
    settings_quillon::SettingsPage page{device, clock, [this] { ++dirty; }};
};

#pragma once
// A settings page over the simulated camera and an in-memory panel.
#include <string>

#include "Layouts.h"
#include "SettingsSupport.h"
#include "filter/dialogs/FormatPageLogic.h"
#include "settings_praxo/PinDialog.h"
#include "settings_praxo/SettingsPage.h"

struct PageRig {
    explicit PageRig(const std::string& cameraLines = "") : world(Camera(cameraLines)) {}

    // Activation as the page does it: the panel is created, then filled by its own
    // WM_INITDIALOG. Nothing has painted yet.
    settings_praxo::SettingsPanel& Open() {
        page.Activate(ui, {0, 0, 414, 894}, {0, 0, 420, 978});
        settings_praxo::SettingsPanel& panel = *page.Panel();
        ui.SetEvents(&panel);
        panel.OnInitDialog();
        return panel;
    }
    // Opened and painted once, then the log is cleared.
    settings_praxo::SettingsPanel& OpenAndPaint() {
        settings_praxo::SettingsPanel& panel = Open();
        ui.Paint();
        ClearCallLog();
        return panel;
    }

    CameraWorld world;
    CameraDevice& device = world.Device();
    FakeClock clock;
    platform::MemoryControls ui{SettingsPanelLayout()};
    int dirty = 0;
    settings_praxo::SettingsPage page{device, clock, [this] { ++dirty; }};
};

struct PinRig {
    explicit PinRig(const std::string& cameraLines = "") : world(Camera(cameraLines)) { ui.SetEvents(&dialog); }

    void OpenAndPaint() {
        dialog.SetToDlg();
        ui.Paint();
        ClearCallLog();
    }

    CameraWorld world;
    CameraDevice& device = world.Device();
    FakeClock clock;
    platform::MemoryControls ui{PinDialogLayout()};
    settings_praxo::PinDialog dialog{ui, device, clock};
};

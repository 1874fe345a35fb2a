#pragma once
// The legacy settings page over the simulated camera and an in-memory panel.
#include <string>

#include "Layouts.h"
#include "SettingsSupport.h"
#include "support/MemoryControls.h"
#include "settings_quillon/SettingsPage.h"

// Acquisition running with a whole frame in the adapter's ready buffer.
inline bool AcquireFrame(CameraWorld& world) { return world.Acquire() && WaitForBalanceFrame(); }

// Passes everything to an in-memory dialog; tests override what they watch.
class ForwardingControls : public platform::Controls {
public:
    explicit ForwardingControls(platform::MemoryControls& inner) : m(inner) {}

    bool IsChecked(int id) const override { return m.IsChecked(id); }
    void SetCheck(int id, bool on) override { m.SetCheck(id, on); }
    void CheckRadioButton(int first, int last, int id) override { m.CheckRadioButton(first, last, id); }
    void Enable(int id, bool on) override { m.Enable(id, on); }
    bool IsEnabled(int id) const override { return m.IsEnabled(id); }
    void Show(int id, bool on) override { m.Show(id, on); }
    bool IsShown(int id) const override { return m.IsShown(id); }
    void SetText(int id, const char* text) override { m.SetText(id, text); }
    std::size_t GetText(int id, char* buffer, std::size_t size) const override { return m.GetText(id, buffer, size); }
    void SetRangeMin(int id, int v, bool redraw) override { m.SetRangeMin(id, v, redraw); }
    void SetRangeMax(int id, int v, bool redraw) override { m.SetRangeMax(id, v, redraw); }
    int GetRangeMin(int id) const override { return m.GetRangeMin(id); }
    int GetRangeMax(int id) const override { return m.GetRangeMax(id); }
    void SetPos(int id, int v, bool redraw) override { m.SetPos(id, v, redraw); }
    int GetPos(int id) const override { return m.GetPos(id); }
    void SetPageSize(int id, int v) override { m.SetPageSize(id, v); }
    void ResetList(int id) override { m.ResetList(id); }
    int AddString(int id, const char* text) override { return m.AddString(id, text); }
    int InsertString(int id, int index, const char* text) override { return m.InsertString(id, index, text); }
    int GetCount(int id) const override { return m.GetCount(id); }
    void SetSelection(int id, int index) override { m.SetSelection(id, index); }
    int GetSelection(int id) const override { return m.GetSelection(id); }
    int GetScrollPos() const override { return m.GetScrollPos(); }
    void SetScrollPos(int v) override { m.SetScrollPos(v); }
    void ScrollContents(int dy, const platform::Rect& clip) override { m.ScrollContents(dy, clip); }

private:
    platform::MemoryControls& m;
};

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

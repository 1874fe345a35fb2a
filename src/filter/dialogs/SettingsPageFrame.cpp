/*
 * Carries a camera record between a configuration link and a settings panel. OnConnect reads the
 * record, Activate builds a panel over it, and OnApplyChanges reads the controls back and sends
 * the record on. Scrolling and resizing share m_ContentOffset, the sum of the moves made since the
 * contents were last at the top.
 */
#include "filter/dialogs/SettingsPageFrame.h"

#include <algorithm>
#include <utility>

#include "filter/engine/DeliverableProfile.h"

namespace {

// The page's client area less the frame's margins.
platform::Rect VisiblePart(const platform::Rect& pageClient) {
    // A 400 by 350 client area gives 394 by 300; one smaller than the margins gives 0, not a
    // negative size.
    return {0, 0, std::max(pageClient.Width() - 6, 0), std::max(pageClient.Height() - 50, 0)};
}

}  // namespace

SettingsPageFrame::SettingsPageFrame(PanelClock& clock, std::function<void(int)> saveTeam, PanelMaker makePanel,
                                     std::function<void()> markDirty)
    : m_Clock(clock),
      m_SaveTeam(std::move(saveTeam)),
      m_MakePanel(std::move(makePanel)),
      m_MarkDirty(std::move(markDirty)) {}

SettingsPageFrame::~SettingsPageFrame() = default;

void SettingsPageFrame::OnConnect(std::unique_ptr<ConfigureLink> link) {
    TraceMethod("PropertyPage::OnConnect");
    m_Configure = std::move(link);
    if (m_Configure) m_Configure->GetConfig(&m_Config);
}

void SettingsPageFrame::OnDisconnect() {
    TraceMethod("PropertyPage::OnDisconnect");
    // The record keeps its values; without a link, later applying or deactivating skips SetConfig.
    m_Configure.reset();
}

void SettingsPageFrame::Activate(platform::Controls& panel, const platform::Rect& panelRect,
                                 const platform::Rect& pageClient) {
    m_rcDlg = {0, 0, panelRect.Width(), panelRect.Height()};
    m_rcScroll = VisiblePart(pageClient);
    m_dwActivateTick = m_Clock.Now();
    m_TeamAtDeactivation = 0;
    m_ContentOffset = 0;
    // The old panel was made over the earlier controls, so it goes before they are replaced. The
    // new one is made last, when the rectangles, tick and offset it may reach through this frame
    // are already set.
    m_Panel.reset();
    m_Controls = &panel;
    m_Panel = m_MakePanel(panel, m_Config, *this);
}

void SettingsPageFrame::OnInitDialog() {
    if (m_Panel) m_Panel->OnInitDialog();
}

platform::ControlEvents* SettingsPageFrame::Panel() { return m_Panel ? &m_Panel->Events() : nullptr; }

void SettingsPageFrame::OnVScroll(int request, int trackPosition) {
    if (!m_Panel) return;
    platform::Controls& c = *m_Controls;
    int p = c.GetScrollPos();
    int q = p;
    switch (request) {
    case platform::kScrollLineUp: q = std::max(p - 10, 0); break;
    case platform::kScrollLineDown: q = std::min(p + 10, 100); break;
    case platform::kScrollThumbTrack: q = trackPosition; break;
    // Thumb tracking has already moved the contents, so letting go keeps the position and gives a
    // move of 0.
    case platform::kScrollThumbPosition: break;
    default: return;
    }
    c.SetScrollPos(q);
    // Positions run from 0 to 100 over the hidden height plus 20. With a panel of 500 and 300
    // visible, a line down from 0 gives -10 * 220 / 100 = -22. Division drops fractions: at 505 a
    // line is still -22, so ten lines make -220 where one jump to 100 makes -225.
    int dy = (p - q) * (m_rcDlg.Height() - m_rcScroll.Height() + 20) / 100;
    m_ContentOffset += dy;
    c.ScrollContents(dy, m_rcScroll);
}

bool SettingsPageFrame::Resize(const platform::Rect& pageClient) {
    const platform::Rect visible = VisiblePart(pageClient);
    if (m_Panel) {
        // The contents move by an amount that depends on the visible height, so they go
        // back to the top first; line steps round each on their own, so the way back is
        // the sum of what was moved.
        if (m_ContentOffset != 0) m_Controls->ScrollContents(-m_ContentOffset, m_rcScroll);
        m_ContentOffset = 0;
        m_Controls->SetScrollPos(0);
    }
    // Replaced only now, because the move back to the top needs the rectangle the contents were
    // scrolled in.
    m_rcScroll = visible;
    return NeedsScrolling();
}

// The record goes back as it came; the panel's controls are not read here.
void SettingsPageFrame::OnDeactivate() {
    TraceMethod("PropertyPage::OnDeactivate");
    if (m_Configure) m_Configure->SetConfig(&m_Config);
    if (m_Panel) m_TeamAtDeactivation = m_Panel->TeamIndex();
    m_Panel.reset();
    m_Controls = nullptr;
}

void SettingsPageFrame::OnApplyChanges() {
    TraceMethod("PropertyPage::OnApplyChanges");
    // After OnDeactivate there is no panel, so the remembered team is saved and the record is sent
    // without reading controls.
    if (m_SaveTeam) m_SaveTeam(m_Panel ? m_Panel->TeamIndex() : m_TeamAtDeactivation);
    if (m_Panel) m_Panel->GetFromDlg(m_Config);
    if (m_Configure) m_Configure->SetConfig(&m_Config);
}

void SettingsPageFrame::SetPageDirty() {
    TraceMethod("PropertyPage::SetPageDirty");
    if (m_MarkDirty) m_MarkDirty();
}

void SettingsPageFrame::SliderApplied() {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000300 is
    // 1024 ms, past the grace. Exactly 1000 ms still counts as within it.
    if (m_Clock.Now() - m_dwActivateTick > kDirtyGraceMs) SetPageDirty();
}

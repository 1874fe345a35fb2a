#pragma once
// What the shared settings property page (PropertyPage) asks of the build's settings
// code. The page object owns the windows and the COM side; the build supplies the panel
// inside it and what the page's operations do with the camera.
//
// How the COM shell drives it:
//   OnConnect(pUnk)          query IConfigure; OnConnect(link or null); return the query's result
//                            (E_POINTER for a null pUnk, after OnConnect(nullptr)).
//   OnDisconnect             OnDisconnect().
//   page WM_INITDIALOG       create the panel with a Win32Controls over it, then Activate(controls,
//                            panel window rect, page client rect); store the page in the panel's
//                            user data; send the panel WM_INITDIALOG, which calls OnInitDialog();
//                            then lay the panel out as for WM_SIZE and show it.
//   page WM_SIZE             Resize(page client rect); the scroll bar shown when it answers true;
//                            the panel moved to ScrollRect(). The frame sizes the page only after
//                            WM_INITDIALOG, so only then is the scrolling decided from the real size.
//   panel WM_NOTIFY          Panel()->OnNotify(idFrom, code)      (answer TRUE)
//   panel WM_COMMAND         Panel()->OnCommand(LOWORD, HIWORD)   (answer TRUE)
//   panel WM_VSCROLL         OnVScroll(LOWORD, HIWORD)
//   OnDeactivate             OnDeactivate() before the window goes (the panel is dropped).
//   OnApplyChanges           OnApplyChanges().
//   dirty callback           set m_bDirty, and OnStatusChange(PROPPAGESTATUS_DIRTY) when there is a site.
#include <memory>

#include "filter/engine/ConfigureLink.h"
#include "platform/Controls.h"

class SettingsPageLogic {
public:
    virtual ~SettingsPageLogic() = default;

    // link: the connected object's IConfigure, null when it has none.
    virtual void OnConnect(std::unique_ptr<ConfigureLink> link) = 0;
    virtual void OnDisconnect() = 0;
    // The panel window exists; panelRect is its window rectangle, pageClient the page's
    // client rectangle. The panel is filled by its own WM_INITDIALOG.
    virtual void Activate(platform::Controls& panel, const platform::Rect& panelRect,
                          const platform::Rect& pageClient) = 0;
    // The panel's WM_INITDIALOG, once it knows its page.
    virtual void OnInitDialog() = 0;
    // Where the panel's WM_NOTIFY and WM_COMMAND go; null while there is no panel.
    virtual platform::ControlEvents* Panel() = 0;
    virtual void OnVScroll(int request, int trackPosition) = 0;
    // The frame has sized the page; true when the panel is taller than what it now shows.
    virtual bool Resize(const platform::Rect& pageClient) = 0;
    // Where the shell puts the panel: the page's client area less the frame's margins.
    virtual const platform::Rect& ScrollRect() const = 0;
    virtual void OnDeactivate() = 0;
    virtual void OnApplyChanges() = 0;
};

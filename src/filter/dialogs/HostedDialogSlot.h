#pragma once
// The one pin-hosted settings dialog of the process and the window handle that names it.
// A pin claims the slot before it starts Test_Thread, so two pins starting at once never
// both make a dialog; the slot is free again once that thread's dialog has ended or
// could not be made. Lives from first use until the module unloads.
#include <windows.h>

#include "platform/Lock.h"

class HostedDialogSlot {
public:
    // Names one claim; 0 names none. A later claim never reuses an earlier one's ticket,
    // so a dialog thread that is still ending cannot free the claim that followed it.
    using Ticket = unsigned long;

    static HostedDialogSlot& Instance();

    // Non-zero when no dialog exists or is being made: the caller now holds the slot.
    Ticket Claim();
    // The holder's thread has made its window. False when the slot was ended or freed
    // meanwhile: the caller then destroys the window and ends its thread.
    bool Opened(Ticket ticket, HWND window);
    // The holder's thread is done with the slot (no window, or its loop ended); frees the
    // slot if this ticket still holds it.
    void Vacate(Ticket ticket);
    // Ends the dialog when `ticket` holds the slot: EndDialog, the slot freed, and a message
    // posted to the dialog's thread so that its loop looks again. True when there was a
    // window.
    bool EndIfHeldBy(Ticket ticket);

    bool HeldBy(Ticket ticket) const;
    // The dialog's window; null while none exists.
    HWND Window() const;
    // True while `ticket` holds the slot and `window` is its dialog.
    bool Shows(Ticket ticket, HWND window) const;

private:
    HostedDialogSlot() = default;
    // Under the lock: frees the slot and returns the window it named.
    HWND Free();
    // Without the lock.
    static bool Close(HWND window);

    mutable platform::Lock m_Lock;
    Ticket m_Holder = 0;  // 0: free
    Ticket m_LastTicket = 0;
    HWND m_Window = nullptr;
};

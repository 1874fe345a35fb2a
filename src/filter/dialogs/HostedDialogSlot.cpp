/*
 * Hands one dialog window's ownership around by ticket: Claim issues a ticket, Opened ties a
 * window to it, and Vacate or EndIfHeldBy gives the slot back. These calls compare tickets under
 * the lock, so a late call with an outdated ticket changes nothing.
 */
#include "filter/dialogs/HostedDialogSlot.h"

HostedDialogSlot& HostedDialogSlot::Instance() {
    static HostedDialogSlot slot;
    return slot;
}

HostedDialogSlot::Ticket HostedDialogSlot::Claim() {
    platform::AutoLock hold(m_Lock);
    if (m_Holder) return 0;
    // Steps over 0 when the counter wraps, because a holder of 0 means the slot is free.
    if (++m_LastTicket == 0) ++m_LastTicket;
    m_Holder = m_LastTicket;
    m_Window = nullptr;
    return m_Holder;
}

bool HostedDialogSlot::Opened(Ticket ticket, HWND window) {
    platform::AutoLock hold(m_Lock);
    if (m_Holder != ticket || m_Window) return false;
    m_Window = window;
    return true;
}

void HostedDialogSlot::Vacate(Ticket ticket) {
    platform::AutoLock hold(m_Lock);
    if (m_Holder != ticket) return;
    m_Holder = 0;
    m_Window = nullptr;
}

bool HostedDialogSlot::EndIfHeldBy(Ticket ticket) {
    HWND window = nullptr;
    {
        platform::AutoLock hold(m_Lock);
        // Ticket 0 matches a free slot, but the window is then null and the answer is still false.
        if (m_Holder != ticket) return false;
        window = Free();
    }
    return Close(window);
}

HWND HostedDialogSlot::Free() {
    HWND window = m_Window;
    m_Holder = 0;
    m_Window = nullptr;
    return window;
}

bool HostedDialogSlot::Close(HWND window) {
    if (!window) return false;
    // Outside the lock: ending a window of another thread sends it messages and waits for
    // them, while that thread's loop asks this slot after every message.
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    EndDialog(window, 1);
    // EndDialog does not destroy a modeless dialog, so its thread has to wake, find Shows false
    // and leave its loop.
    if (thread) PostThreadMessageA(thread, WM_NULL, 0, 0);
    return true;
}

bool HostedDialogSlot::HeldBy(Ticket ticket) const {
    platform::AutoLock hold(m_Lock);
    // Without the first test, ticket 0 would count as the holder of a free slot.
    return ticket && m_Holder == ticket;
}

HWND HostedDialogSlot::Window() const {
    platform::AutoLock hold(m_Lock);
    return m_Window;
}

bool HostedDialogSlot::Shows(Ticket ticket, HWND window) const {
    platform::AutoLock hold(m_Lock);
    return m_Holder == ticket && m_Window == window && window;
}

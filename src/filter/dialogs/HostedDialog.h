#pragma once
// One pin's part in the pin-hosted settings dialog: its claim on the process's one dialog
// slot, the Test_Thread that creates the dialog and runs its message loop, and the event
// the pin waits on until the dialog is set up. The first pin of the process to start
// streaming gets the slot; the dialog ends with its filter's streams.
#include <windows.h>

#include <atomic>
#include <functional>

#include "filter/dialogs/HostedDialogSlot.h"
#include "platform/Event.h"
#include "platform/Thread.h"

class CameraConfig;

class HostedDialog {
public:
    HostedDialog() = default;
    HostedDialog(const HostedDialog&) = delete;
    HostedDialog& operator=(const HostedDialog&) = delete;
    // A pin going away while its dialog is still up (the graph was never stopped) must not
    // leave the dialog's thread waiting for messages that never come.
    ~HostedDialog();

    // Claims the process's slot; when it was free, runs `prepare` (what the dialog starts
    // from), then starts Test_Thread; either failing frees the slot again, and a slot held
    // by another start runs neither. `owner` reaches the dialog procedure at creation.
    // With `waitUntilShown` it returns once the thread is past the dialog's set-up, on
    // every path.
    void Start(void* owner, bool waitUntilShown, const std::function<void()>& prepare);
    // Ends the dialog when this start holds the slot; true when it did.
    bool EndIfHeld();
    // The claim this start made last (0: none).
    HostedDialogSlot::Ticket Ticket() const { return m_Ticket; }

    // The thread's body: creates dialog 110, fills it (SetToDlg with the shared dialog
    // record), shows it where the build shows it, and runs its message loop until the
    // dialog is ended.
    static void Test_Thread(HostedDialog* run, void* owner);
    // Fills the pin-hosted dialog's controls from the record.
    static void SetToDlg(HWND dialog, CameraConfig* config);

private:
    // Signalled by the Test_Thread this start made once it is past its dialog's set-up.
    platform::Event m_Started{platform::Event::ManualReset};
    // Read by the other pins of the filter from their own streaming threads.
    std::atomic<HostedDialogSlot::Ticket> m_Ticket{0};
    // Joined before the event above goes.
    platform::Thread m_Thread;
};

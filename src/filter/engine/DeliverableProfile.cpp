/*
 * Builds two constant sets of switches while the module loads and keeps one pointer to the set in
 * force. Callers read that set through ActiveProfile, and SelectProfile moves the pointer, so a
 * selection changes what later reads see, TraceMethod's included.
 */
#include "filter/engine/DeliverableProfile.h"

#include "platform/Debug.h"

namespace {

// Every field by its name, so that a new one cannot be given in the wrong place.
DeliverableProfile MakeNX7Filter() {
    // Zeroed first, so a field added to the struct but not assigned here reads as false, 0 or
    // null.
    DeliverableProfile p{};
    p.name = "NX7Filter";
    p.qualifiedMessages = true;
    p.waitForDialogStart = true;
    p.showPinDialog = false;
    p.sharpenFrames = false;
    p.freshSetResInGetMediaType = true;
    p.dialogNeedsCamera = false;
    p.reapplyResolutionInCaps = true;
    p.settingDialogFollowsRecord = false;
    // {5E0C4A71-2B9D-4F36-A8E2-6C1D93B7F204}
    p.mediaSourceClass = {0x5E0C4A71, 0x2B9D, 0x4F36, {0xA8, 0xE2, 0x6C, 0x1D, 0x93, 0xB7, 0xF2, 0x04}};
    return p;
}

DeliverableProfile MakeVantorel() {
    DeliverableProfile p{};
    p.name = "Vantorel";
    p.qualifiedMessages = false;
    p.waitForDialogStart = false;
    p.showPinDialog = true;
    p.sharpenFrames = true;
    p.freshSetResInGetMediaType = false;
    p.dialogNeedsCamera = true;
    p.reapplyResolutionInCaps = false;
    p.settingDialogFollowsRecord = true;
    // {A3F1D62E-7C48-4B05-9E1A-2D7B5C08E6F9}
    p.mediaSourceClass = {0xA3F1D62E, 0x7C48, 0x4B05, {0x9E, 0x1A, 0x2D, 0x7B, 0x5C, 0x08, 0xE6, 0xF9}};
    return p;
}

const DeliverableProfile kNX7Filter = MakeNX7Filter();
const DeliverableProfile kVantorel = MakeVantorel();

const DeliverableProfile* g_Active = &kNX7Filter;

}  // namespace

const DeliverableProfile& NX7FilterProfile() { return kNX7Filter; }
const DeliverableProfile& VantorelProfile() { return kVantorel; }
const DeliverableProfile& ActiveProfile() { return *g_Active; }
// Keeps the address, not a copy, so the argument must outlive later ActiveProfile calls, as the
// two constants do. The pointer has no lock: select before other threads read it.
void SelectProfile(const DeliverableProfile& profile) { g_Active = &profile; }

void TraceMethod(const char* qualifiedName) {
    if (g_Active->qualifiedMessages) platform::DebugOutput(qualifiedName);
}

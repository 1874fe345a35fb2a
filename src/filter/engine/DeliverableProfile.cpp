#include "filter/engine/DeliverableProfile.h"

#include "platform/Debug.h"

namespace {

// Every field by its name, so that a new one cannot be given in the wrong place.
DeliverableProfile MakeNX7Filter() {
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
    return p;
}

const DeliverableProfile kNX7Filter = MakeNX7Filter();
const DeliverableProfile kVantorel = MakeVantorel();

const DeliverableProfile* g_Active = &kNX7Filter;

}  // namespace

const DeliverableProfile& NX7FilterProfile() { return kNX7Filter; }
const DeliverableProfile& VantorelProfile() { return kVantorel; }
const DeliverableProfile& ActiveProfile() { return *g_Active; }
void SelectProfile(const DeliverableProfile& profile) { g_Active = &profile; }

void TraceMethod(const char* qualifiedName) {
    if (g_Active->qualifiedMessages) platform::DebugOutput(qualifiedName);
}

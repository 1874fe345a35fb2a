#pragma once
// What differs between the two deliverables, chosen once per deliverable. Shared code
// asks the active profile; it never tests which deliverable it is built into.
#include <cstdint>

// A COM class identifier as it lies in memory (the layout of a GUID), kept portable.
struct ClassId {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

struct DeliverableProfile {
    const char* name;                 // "NX7Filter" or "Vantorel"
    bool qualifiedMessages;           // diagnostics name "Class::Method" rather than bare names
    bool waitForDialogStart;          // the pin waits until its dialog thread is up
    bool showPinDialog;               // the pin-hosted settings dialog is visible
    bool sharpenFrames;               // FillBuffer may sharpen frames
    bool freshSetResInGetMediaType;   // GetMediaType reads "SetRes" from the file each time
    bool dialogNeedsCamera;           // the start-up dialog is shown only with a camera attached
    bool reapplyResolutionInCaps;     // GetNumberOfCapabilities re-applies the current resolution
    // The "Setting" dialog lists resolutions only with a camera attached and preselects the
    // record's resolution, rather than listing whatever the camera reports and preselecting
    // the camera's current one.
    bool settingDialogFollowsRecord;
    // The deliverable's Media Foundation media source: a class of its own, so that both
    // deliverables can be registered as media sources side by side.
    ClassId mediaSourceClass;
};

const DeliverableProfile& NX7FilterProfile();
const DeliverableProfile& VantorelProfile();

// The profile in force (NX7Filter until the module selects another).
const DeliverableProfile& ActiveProfile();
void SelectProfile(const DeliverableProfile& profile);

// A method-entry diagnostic ("Class::Method"), written only where the profile names methods.
void TraceMethod(const char* qualifiedName);

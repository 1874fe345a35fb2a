#include "filter/engine/DeliverableProfile.h"

#include "platform/Debug.h"

namespace {

const DeliverableProfile kNX7Filter{
    "NX7Filter", true, true, false, false, true, false, true, false,
};

const DeliverableProfile kVantorel{
    "Vantorel", false, false, true, true, false, true, false, true,
};

const DeliverableProfile* g_Active = &kNX7Filter;

}  // namespace

const DeliverableProfile& NX7FilterProfile() { return kNX7Filter; }
const DeliverableProfile& VantorelProfile() { return kVantorel; }
const DeliverableProfile& ActiveProfile() { return *g_Active; }
void SelectProfile(const DeliverableProfile& profile) { g_Active = &profile; }

void TraceMethod(const char* qualifiedName) {
    if (g_Active->qualifiedMessages) platform::DebugOutput(qualifiedName);
}

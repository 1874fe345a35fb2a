/*
 * Compiles two string tables into native code and registers one with the platform layer on
 * request. Both included headers define the same macro names, so each array captures its texts
 * before the next header arrives.
 */
#include "StringTables.h"

#include <iterator>

#include "platform/StringTable.h"

namespace {

#include "NX7Filter.strings.h"
const platform::StringEntry kNX7Filter[] = {
    {1, DELIVERABLE_STRING_1}, {2, DELIVERABLE_STRING_2}, {3, DELIVERABLE_STRING_3}, {4, DELIVERABLE_STRING_4},
    {5, DELIVERABLE_STRING_5}, {6, DELIVERABLE_STRING_6}, {7, DELIVERABLE_STRING_7},
};

#undef DELIVERABLE_STRING_1
#undef DELIVERABLE_STRING_2
#undef DELIVERABLE_STRING_3
#undef DELIVERABLE_STRING_4
#undef DELIVERABLE_STRING_5
#undef DELIVERABLE_STRING_6
#undef DELIVERABLE_STRING_7

#include "Vantorel.strings.h"
// The #undef lines above let this second header give the seven names new texts without redefining
// live macros.
const platform::StringEntry kVantorel[] = {
    {1, DELIVERABLE_STRING_1}, {2, DELIVERABLE_STRING_2}, {3, DELIVERABLE_STRING_3}, {4, DELIVERABLE_STRING_4},
    {5, DELIVERABLE_STRING_5}, {6, DELIVERABLE_STRING_6}, {7, DELIVERABLE_STRING_7},
};

}  // namespace

void UseNX7FilterStrings() { platform::UseStringTable(kNX7Filter, std::size(kNX7Filter)); }
void UseVantorelStrings() { platform::UseStringTable(kVantorel, std::size(kVantorel)); }

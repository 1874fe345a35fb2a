#pragma once
// Selects a deliverable's string table. On Windows the table is the module's own
// STRINGTABLE resource (linked from the .rc), so these only matter natively.

void UseNX7FilterStrings();
void UseVantorelStrings();

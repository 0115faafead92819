// The "None" variants (no line filter, no line rectifier, no second stage, no opto-isolator):
// chosen in Select One they have no picture, and Select One gives their parts these presets
// each time it is closed on them.
#pragma once

class CSection;

// The section's chosen variant is its class's "None" variant.
bool IsNoneVariant(const CSection& section);
// The presets of the parts of the section's class that its "None" variant sets (nothing for a
// class without one).
void ApplyNonePresets(CSection& section);

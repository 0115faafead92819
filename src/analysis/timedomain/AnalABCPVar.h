// Builders of the primary variants beyond the two-switch one, in the same pair as its own:
// the large builder (the loop of the switch state, then the centre) and the small builder
// (the primary quantities from the solved primary current). Loops: AnalMPri.h.
#pragma once

#include <cstdint>

// Single switch, passive clamp, current-sense resistor.
int32_t BuildPriPassiveClampSenseResCoeffs();
int32_t UpdatePriPassiveClampSenseResQuantities();

// Single switch, resonant reset, current-sense resistor.
int32_t BuildPriResonantResetSenseResCoeffs();
int32_t UpdatePriResonantResetSenseResQuantities();

// Single switch, active clamp, current-sense resistor.
int32_t BuildPriActiveClampSenseResCoeffs();
int32_t UpdatePriActiveClampSenseResQuantities();

// Single switch, reset winding, current-sense resistor.
int32_t BuildPriResetWindingSenseResCoeffs();
int32_t UpdatePriResetWindingSenseResQuantities();
// Each output's forward current (A, its records' sign) just after the cut the reset winding's
// next step starts from, at a switch edge (AnalABCPVar.cpp); the records' own where none.
class AnalysisContext;
void ForwardCurrentsAfterResetCut(const AnalysisContext& ctx, double* forward);
// At a run's end: the drain's ring at the reset winding's last turn-off, which the run does not
// step (AnalMPri.h, "The switch's turn-off"), as a warning naming its peak. 1 when given.
int32_t ReportTurnOffRing(const AnalysisContext& ctx);
// The run ended: where the turn-ons of its last window handed a reset winding's current to the
// primary at once and that cost more than the ledger's share of the power the converter takes,
// the run says so with the current, the hand-over's length and what it cost (W and that share).
// 1 when it warned.
int32_t ReportTurnOnHandOver(const AnalysisContext& ctx);

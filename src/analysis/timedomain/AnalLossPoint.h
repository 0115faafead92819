// The core-loss resistances of a design, found once at its operating point before any run and
// held through it (AnalMLoss.h for the rule). Worker thread.
#pragma once

#include <cstdint>

// Searches the steady state with every core loss in place, measures each winding's mean square
// voltage and moves its resistance to the high root of Rp = c(Rp)/P, until each takes its
// loss; the run that follows starts from its own start with those resistances. A design
// without a core loss returns at once. The status bar shows the search's trial; past 20 s of
// CPU, the lossless steady-state search included, the run is refused, naming a part still
// sought. 0: found (or none to find); 1: refused or failed, with a message naming it (run
// status 2); 2: quit.
int32_t FindCoreLossPoint();

// Tests' hook: the search's CPU bound (s) from the next search on; the bound it replaces.
double SetCoreLossSearchBound(double seconds);

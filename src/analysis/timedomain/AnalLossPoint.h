// The core-loss resistances of a design, found once at its operating point before any run and
// held through it (AnalMLoss.h for the rule). Worker thread.
#pragma once

#include <cstdint>

// Searches the steady state with every core loss in place, measures each winding's mean square
// voltage and moves its resistance to the high root of Rp = c(Rp)/P, until each takes its
// loss; the run that follows starts from its own start with those resistances. A design
// without a core loss returns at once. The status bar shows the search's trial. The trials'
// work is bounded by a count of switching periods: where it runs out, the run holds the best
// resistances measured, and its own check says what they took. 0: found (or none to find, or
// the work spent); 1: refused or failed, with a message naming it (run status 2); 2: quit.
int32_t FindCoreLossPoint();

// Tests' hook: the periods the search's trials may step, from the next search on (0: the
// search's own bound); the bound it replaces.
int64_t SetCoreLossSearchPeriods(int64_t periods);
// Tests' hook: the trials the search may run after its lossless one (0: its own count); the
// count it replaces.
int32_t SetCoreLossSearchTrials(int32_t trials);

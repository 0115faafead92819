// The start of a run's stepping: the circuit brought to its starting state. A turn-on run
// starts from rest at time 0; a steady-state run starts from the steady-state estimate and
// runs freely for the design's stabilisation cycles, every periodic source phased to pass 0
// when the settling ends, and then restarts the run clock at 0.
#pragma once

#include <cstdint>

#include "analysis/context/AnalConst.h"

// 0 when the steps may begin, 1 on failure (reported), 2 when cancelled.
int32_t RunQuickOperatingPoint();
// The settling steps until the first period start at or after settleTime: 0, 1, 2 as above.
int32_t RunSettlingSteps(double settleTime);
// Each output's voltage over steps, each step's end value held over it (V·s), and their time
// (s); what the line gave and the outputs' loads took over them, likewise (J).
struct OutputAreas {
    double area[kMaxOutputs] = {};
    double time = 0.0;
    double lineEnergy = 0.0, outputEnergy = 0.0;
    double linePower = 0.0;  // W: the line's at the last step's end (set where the steps begin)
};
// The same, the outputs' areas and energies over the steps added to areas.
int32_t RunSettlingSteps(double settleTime, OutputAreas* areas);
// Either, each step told to the core-walk watch as well.
struct CoreWalkWatch;
int32_t RunSettlingSteps(double settleTime, OutputAreas* areas, CoreWalkWatch* walk);
// The hysteresis window's slow filter set where its charge balances over the start's orbit
// (trial periods from the present state, which is kept): 0, 1, 2 as above.
int32_t BalanceHystereticFilter();

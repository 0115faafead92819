// The per-step assembly: every section reduces its elements over the step to a linear form
// seen from the transformer (forward pass), the primary centre and the coupled outputs are
// solved, and every section writes its new state from the solution (reverse pass). The
// sections are in AnalABCS.h, the primary side in AnalABCP.h.
#pragma once

#include <cstdint>

#include "analysis/timedomain/AnalDevices.h"

// One step at the present time step. 1, or 0 after reporting the failing step's code and
// message.
int32_t AssembleStateMatrices();

// The next step's devices are judged at its end, whatever their rates foresee (a source's time
// table turns at the step's start).
void JudgeNextStepDevices();

// What the step just taken left its devices at, before the rule after it turns any: the
// furthest one it held open stands past its knee, the most one it held conducting carries
// backwards (this thread's runs, while recorded: a figure, read by no rule).
void RecordStepEndDevices(bool on);
DeviceFault StepEndDevices();

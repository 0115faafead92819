// The per-step set-up around the assembly: the primary switch state and the drive latch with
// its delay timers before the step, the control quantities after it. The time step between
// them and the conduction events after the step are the step rules' (AnalStepRules.h), which
// come with this header: the step loops call all five in turn.
#pragma once

#include <cstdint>

#include "analysis/timedomain/AnalStepRules.h"

int32_t DeterminePrimarySwitchState();
int32_t UpdateControlSectionState();
int32_t CalcControlSectionQuantities();

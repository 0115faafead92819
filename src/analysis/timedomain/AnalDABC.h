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
// The next step has its devices judged (a device that turns with it, which no rate foresees).
void HoldNextStepDevices();

// A switch's channel is driven on or off from the next step's start, whether or not the switch
// state moves: that step is judged at its end where a device was last read open within kNearKnee
// of its knee (a channel's jump is a diode's drop). The active clamp's switch, let go in its overlap
// state, hands its current to its body diode, whose drop moves the windings by a volt at once
// (active_clamp switched at 9548 Hz: output 1's freewheel rectifier, read moving 2.2 mV/ns, ended
// the 9 ns step from that edge 0.77 V past its knee); a synchronous position's channel alike.
void DevicesAfterChannelEdge();

// What the step just taken left its devices at, before the rule after it turns any: the
// furthest one it held open stands past its knee, the most one it held conducting carries
// backwards (this thread's runs, while recorded: a figure, read by no rule).
void RecordStepEndDevices(bool on);
DeviceFault StepEndDevices();

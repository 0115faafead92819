// The time step. Before the assembly the step is chosen from the coming events; after the
// step the conduction events it found are decided and the next step's proposal starts.
//
// Time step: the step proposed after the previous step (the maximum step, or the next entry of
// the step-time list or the end time, landed on) is cut to
//   - the expiry of a pending drive-edge timer, the clock's next turn and the PWM crossing
//     (landed exactly: the events are known in advance); an event within the timer
//     resolution is due now: a timer or the comparator's crossing happens without a step, a
//     crossing that only the solve shows is passed with a step of the resolution;
//   - the next breakpoint of the line's, the control sources' and the load source's tables;
//     pi/(10·2·pi·f) for a control-side sine while the comparator closes in on its crossing;
//   - the predicted end of a conducting rectifier's current, -I/(dI/dt), of the reset current
//     in switch state 1, and a blocking output rectifier's turn-on, (Vf - V)/(dV/dt) (through
//     the limiter, which steps a little short);
//   - the overlap step while a freewheel rectifier hands its current over to the forward one
//     with the switch on (in a time-domain run), the input capacitor's reversed current's
//     turn with the switch on, and each load resistor's zero crossing;
//   - one per cent of each line-filter and output storage element's reference over its rate,
//     and the current sense transformer's likewise (with the user's attenuation);
//   - while the sense transformer's rectifier conducts, a hundredth of its magnetising time
//     constant Ls/R, Ls as the core's lookup gives it (with the user's attenuation);
//   - the resonant reset's capacitor rules (the winding's zero, the turn-off ramp in sixteenths
//     of the largest step and the ring in quarters, the capacitor current's end);
//   - 1 ns after a switch-state change or a device event (32 ns at rest), 10 ns after a step of
//     1 ns or less, and otherwise at most twice the last step.
// A device whose current has reached zero, or would within the event floor, turns off; a
// rectifier whose forward voltage exceeds its threshold turns on for the next step, and so
// does the resting transformer's reset path. The currents left in a device turned off are
// handed over at the next assembly (KeepCurrentsContinuous, AnalChck).
//
// A step ends where a conducting rectifier's current ends. Where its current was still rising
// when the step was chosen and turned within it, no prediction lands there: the step is taken,
// and one that ended with a rectifier carrying reverse current is redone to the current's zero
// (AnalDABC.cpp). Left in the rectifier, that reverse current would be forced to zero by the
// next, open step, and the windings that carry it would show L·dI/h.
#pragma once

#include <cstdint>

class AnalysisContext;

int32_t DetermineTimeStep();
int32_t DetermineTimeStepAfterStep();

// The rectifiers that conduct at a step's start with a current the step may carry through
// zero: every output rectifier, the sense rectifiers, the reset or clamp path, the active
// clamp's body diodes. (The line diodes' ends are the device rule's: AnalDevices.h.)
constexpr int32_t kWatchedRectifierSlots = 16;
struct WatchedRectifiers {
    int32_t count = 0;
    int32_t id[kWatchedRectifierSlots];
    double current[kWatchedRectifierSlots];  // at the step's start (A, > 0)
};
// Those a step of h may carry through zero: a falling current that its last rate takes (nearly)
// to zero, a sense rectifier's from halfway and a rising one that it would double; false when
// none.
bool WatchRectifiers(const AnalysisContext& ctx, double h, WatchedRectifiers* watched);
// After the step: the share of it at which the first watched current that ended reversed,
// past what the open rectifier would carry, reached zero (linear over the step); 1 when none.
double StepShareToRectifierEnd(const AnalysisContext& ctx, const WatchedRectifiers& watched);

// The bulk capacitor's ESL as the primary's draw sees it (H; 0 when none).
double BulkEsl(const AnalysisContext& ctx);

// After a step taken with some output rectifiers on (bit 2j for output j's forward position,
// 2j+1 its freewheel): those of `rectifiers` that ended it carrying their current backwards (the
// rule after the step would take them off at once), 0 when none.
int32_t RectifiersTurningBack(const AnalysisContext& ctx, int32_t rectifiers);

// What the per-step set-up's two files share: the rule that makes an event due now, the
// blanking's on-time hold, the PWM comparator's coming crossing and the control modes, which
// both the drive latch (AnalSetT) and the step rules (AnalStepRules) read.
#pragma once

#include <cstdint>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalEdge.h"

namespace setup_parts {

// The event mechanism's one rule: an event within the timer resolution of now is due now.
// Landing a step on it would take a step of rounding size (1e-21 s), whose 1/h terms swamp
// every state of the step; a zero delay must switch at once, not never.
constexpr double kTimerResolution = kTimerDue;  // s

// The control's modes (controlMode).
constexpr int32_t kAverageCurrentMode = 4;
constexpr int32_t kPeakCurrentMode = 0;
constexpr int32_t kFeedForwardMode = 1;
constexpr int32_t kHystereticMode = 3;

inline double OnTimeHold(const AnalysisContext* ctx) {
    const double fraction = ctx->pControlInput->clockBlankingFraction;
    return fraction > 0.0 ? fraction * ctx->stepState.switchingPeriod : 0.0;
}

inline bool DueNow(double t) { return t <= kTimerResolution; }

// Runs whose largest step is 12.5 ns or less (switching at 800 kHz or faster) land their steps on
// the edges (AnalStepRules); slower, an edge taken up to the resolution early is under 0.04 % of
// the period. (Landing only from 5 MHz, sync_rect at 3.05 MHz took its switch's turn-on 0.49 ns
// early wherever the steps' grid fell short of it: a second periodic state, its on-time 0.6 %
// longer, its output 0.6 % higher than where the grid landed on the edge.)
constexpr double kStubbedLargestStep = 25.0 * kTimerResolution;  // s
inline bool LandsEdges(const AnalysisSettingsRec& set) { return set.initialTimeStep <= kStubbedLargestStep; }

// In the ramp modes the ramp, not the clock, meets the control voltage.
inline bool RampMode(const ControlInputRec& ci) {
    return ci.controlMode == kPeakCurrentMode || ci.controlMode == kFeedForwardMode;
}

// Seconds until the PWM comparator's positive difference comes down to zero: the rising clock
// meets the control voltage, or in the ramp modes the ramp does; -1 when it is not heading there.
inline double TimeToComparatorCrossing(const ControlInputRec& ci, const ControlStateRec& ctl) {
    if (!(ctl.pwmComparatorDifferential > 0.0)) return -1.0;
    if (RampMode(ci))
        return ctl.pwmComparatorDifferentialSlope < 0.0
                   ? -ctl.pwmComparatorDifferential / ctl.pwmComparatorDifferentialSlope
                   : -1.0;
    return ctl.clockSlope > 0.0 ? ctl.pwmComparatorDifferential / ctl.clockSlope : -1.0;
}

// The crossing t seconds ahead has happened: it is within the resolution, and in the ramp modes
// also within the step just taken (lastStep). There the slope is the difference's own over that
// step, and past it the extrapolation is no prediction: a sensed current that swung in one step
// shows a slope its circuit does not keep up. The remaining difference must be no more than
// that step moved it; a nearer crossing further ahead is stepped onto (AnalStepRules).
// The clock's slope of the other modes holds for the whole rise. Where the steps land on the
// edges (switching at 800 kHz or faster, LandsEdges: AnalStepRules leaves no step ending within
// the resolution short of the crossing) one that is still ahead beyond rounding follows a step
// that a device's event cut short, and it is stepped onto as well: taken at once it would cut
// the pulse by up to the resolution (2 % of the on-time at 15 MHz, where a rectifier's current
// ends a third of a nanosecond before the drive's fall).
constexpr double kCrossingLanded = 1e-12;  // s: what a step landed on the crossing leaves of it
// (Out of line: a crossing within the resolution is rare, and the drive's latch runs every step.)
[[gnu::noinline]] inline bool CrossingWithinResolutionDueNow(const ControlInputRec& ci, double t, double lastStep,
                                                             const AnalysisSettingsRec& set) {
    if (RampMode(ci)) return !(lastStep > 0.0) || t <= lastStep;
    return t <= kCrossingLanded || !LandsEdges(set);
}
inline bool ComparatorCrossingDueNow(const ControlInputRec& ci, double t, double lastStep,
                                     const AnalysisSettingsRec& set) {
    return t >= 0.0 && DueNow(t) && CrossingWithinResolutionDueNow(ci, t, lastStep, set);
}

}  // namespace setup_parts

// The time step: chosen before the step from the coming events, and after it the conduction
// events the step found and the next step's start.
#include "analysis/timedomain/AnalStepRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalTableIndex.h"
#include "analysis/models/AnalMCtl.h"
#include "analysis/models/AnalMHyst.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalABCPVar.h"
#include "analysis/timedomain/AnalABCS.h"
#include "analysis/timedomain/AnalDABC.h"
#include "analysis/timedomain/AnalDevices.h"
#include "analysis/timedomain/AnalEdge.h"
#include "analysis/timedomain/AnalLine.h"
#include "analysis/timedomain/AnalSetTShared.h"

using namespace setup_parts;

namespace {

// The step restarts at 1 ns after a switch-state change or a device event (32 ns with the
// transformer at rest, where nothing moves fast), grows to at most 10 ns after a step of 1 ns
// or less, and otherwise to at most twice the last one. (Tenfold growth reaches the largest
// step two steps after an edge and leaves the clamp, sense transformer and current-loop
// transients after it several per cent off their closed forms.)
constexpr double kRestartStep = 1e-9;         // s
constexpr double kRestingRestartStep = 3.2e-8;  // s
constexpr double kFirstGrowthCap = 1e-8;      // s
constexpr double kStepGrowth = 2.0;
// No storage element's quantity moves by more than this share of its reference in one step.
constexpr double kOnePerCent = 0.01;
// A rate below this (per second) is a quantity that has stopped: one decaying through a long
// off-time (a switching period of seconds) reaches the subnormal numbers, and a step proposal
// divided by such a rate would overflow. Each proposal tests its divisor against it (a watched
// rate is kept as the step gave it: testing every rate after every step cost more).
constexpr double kStalledRate = 1e-200;
// The sense transformer's step against its magnetising time constant while it droops: the
// droop's step error is first order in h/tau, about 1.5·h/tau.
constexpr double kSenseRelaxationFraction = 0.01;
constexpr int32_t kStepTimeCapacity = 8;
constexpr int kLoadSourceTable = 6;  // the context table of output j's load current source: 6 + j
// The last step is not shortened to the end time for less than this: a step of rounding size
// would swamp the states with its 1/h.
constexpr double kEndLandingSlack = 1e-10;  // s
// The share of the way to a crossing the control's own rate predicts that one step goes, where
// the difference falls at more than this many times the clock's rate: a control voltage that
// barely moves leaves the two rates equal to rounding, and a choice on rounding ran a line's
// two polarities apart (average_current's choke at 20 W falls at 1.5 to 2 times the clock's).
constexpr double kControlApproach = 0.5;
constexpr double kControlLead = 1.25;

// The step ends at the next event, t seconds ahead (t <= 0: none). What is due now happens
// at once where the set-up decides it (a timer, the drive's comparator): no step for it. A
// crossing that only the solve can show is passed with a step of the resolution instead,
// neither of rounding size nor a whole step beyond it.
void ProposeEvent(StepStateRec& step, double t, bool shownBySolve) {
    if (!(t > 0.0)) return;
    if (DueNow(t)) t = shownBySolve ? kTimerResolution : step.nextTimeStep;
    step.nextTimeStep = std::min(step.nextTimeStep, t);
}
void Land(StepStateRec& step, double t) { ProposeEvent(step, t, false); }

// The nearest blocking output rectifier's knee the step's proposals saw ahead (s).
thread_local double t_nearestKnee = 0.0;

// A step that ends short of an event by no more than the resolution leaves it due now, taken
// at the step's end up to the resolution early: the drive's edge on the clock, and with it the
// switch, half a nanosecond early in every other period at 10 MHz (a duty 1 % short). The step
// goes halfway instead, or onto an event a nanosecond or less ahead, but never past an output
// rectifier's current end (into reverse current: one period in seven at 14 MHz, where the
// on-time's hold ends half a nanosecond after the freewheel rectifier's current). Only runs whose
// largest step is 12.5 ns or less (switching at 800 kHz or faster) are looked at: slower, a stub
// is under 0.04 % of the period, and the look would cost every step.
// `currentEnd`: the nearest output rectifier's current end or blocking one's knee, which no step
// passes (resonant_reset at 10 MHz: a step taken onto the drive's edge 0.4 ns past the freewheel
// rectifier's knee in the ring ended with it open, 0.16 V past).
// Nor does the halfway cut a switch edge's first step short of its swing (`swing`, EdgeSwing):
// the L·dI/h it would show lands on the devices the edge hands over (feed_forward at 6.1 MHz, its
// walking core's 94 A in the reset diodes at a turn-on, a 0.53 ns swing halved to 0.50 ns: the
// drain's diode 2.9 V past its knee); it goes on to the event instead.
void LeaveNoStub(StepStateRec& step, double t, double currentEnd, double swing) {
    const double h = step.nextTimeStep;
    if (!(t > h) || t - h > kTimerResolution) return;
    const double to = t <= 2.0 * kTimerResolution || t / 2.0 < swing ? t : t / 2.0;
    step.nextTimeStep = std::min(to, std::max(h, currentEnd));
}
// The events landed on: the edge timers, the clock's turn, the drive's comparator and its hold.
void LeaveNoStubs(AnalysisContext& ctx, double currentEnd) {
    StepStateRec& step = ctx.stepState;
    const ControlInputRec& ci = *ctx.pControlInput;
    const ControlStateRec& ctl = ctx.control;
    const double swing = ctx.engine.edgeSwingStep;
    LeaveNoStub(step, NextEdgeTimer(ctx.engine, ctx.pSettings->outputCount), currentEnd, swing);
    if (ci.clockEnabled) {
        LeaveNoStub(step, TimeToClockTurn(ci, ctl), currentEnd, swing);
        if (step.driveOn || !RampMode(ci)) LeaveNoStub(step, TimeToComparatorCrossing(ci, ctl), currentEnd, swing);
    }
    if (step.driveOn) LeaveNoStub(step, step.lastDriveEdgeTime + OnTimeHold(&ctx) - step.time, currentEnd, swing);
}
void Reach(StepStateRec& step, double t) { ProposeEvent(step, t, true); }
// Out of line: a crossing within the resolution is rare, and the step's set-up runs every step.
[[gnu::noinline]] bool CrossingDueNow(const ControlInputRec& ci, double t, double lastStep,
                                      const AnalysisSettingsRec& set) {
    return ComparatorCrossingDueNow(ci, t, lastStep, set);
}

// A conducting output rectifier whose current the step leaves within kEventReached of its end
// is ended there, early by that rest: in a fast hand-over through the leakage the node's
// volt-seconds are the on-time's short remainder after it (3 of 16.7 ns at 15 MHz), and a
// tenth of a nanosecond early is 3 % of the output. The step goes on to the end instead, but
// not past another output's.
double CurrentEndAhead(double current, double slope) {
    return current > 0.0 && slope < -kStalledRate ? -current / slope : std::numeric_limits<double>::infinity();
}
// Each conducting output rectifier's current end (s ahead); a driven channel's current passes
// through zero without one.
template <class Visit>
void VisitOutputCurrentEnds(const AnalysisContext& ctx, Visit visit) {
    for (int32_t j = ctx.pSettings->outputCount - 1; j >= 0; --j) {
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        const OutputStepStore& o = ctx.engine.output[j];
        if (rs.rectifier1On && !rs.switchPathAOn) visit(CurrentEndAhead(o.forwardCurrent, o.forwardSlope));
        if (rs.diodeConducting && !rs.switchPathBOn) visit(CurrentEndAhead(o.freewheelCurrent, o.freewheelSlope));
    }
}
void LeaveNoResetStub(AnalysisContext& ctx, double currentEnd);
double NearestOutputCurrentEnd(const AnalysisContext& ctx) {
    double next = std::numeric_limits<double>::infinity();
    VisitOutputCurrentEnds(ctx, [&next](double t) { next = std::min(next, t); });
    return next;
}
void LeaveNoCurrentStubs(AnalysisContext& ctx, double currentEnd) {
    StepStateRec& step = ctx.stepState;
    VisitOutputCurrentEnds(ctx, [&](double t) {
        const double h = step.nextTimeStep;
        if (t > h && t - h <= kEventReached) step.nextTimeStep = std::min(t, std::max(h, currentEnd));
    });
}
// The step's end on every edge and current end it would stop just short of (kept out of line: the
// slower runs never come here).
[[gnu::noinline]] void LandOnEdges(AnalysisContext& ctx) {
    const double currentEnd = std::min(NearestOutputCurrentEnd(ctx), t_nearestKnee);
    LeaveNoStubs(ctx, currentEnd);
    LeaveNoCurrentStubs(ctx, currentEnd);
    LeaveNoResetStub(ctx, currentEnd);
}

// The nearest end of a conducting rectifier's falling current proposed for this step (s): a
// step that reaches it is watched for having passed it (AnalDABC.cpp).
thread_local double t_nearestCurrentEnd = 0.0;
// The step before the one DetermineTimeStep chose (s).
thread_local double t_lastStep = 0.0;

// Predicted end of a falling current as an event proposal.
void ProposeCurrentEnd(StepStateRec& step, double current, double slope, int32_t shrink = 1) {
    if (!(current > 0.0 && slope < -kStalledRate)) return;
    const double t = -current / slope;
    step.LimitTimeStep(t, shrink, 1);
    t_nearestCurrentEnd = std::min(t_nearestCurrentEnd, shrink ? 0.7 * t : t);
}

bool Above(double v, double threshold) { return v != NOT_SET && threshold != NOT_SET && v > threshold; }

// A rectifier put on at the switch's edge starts from its open state's current, which runs
// backwards where the choke has run dry (the output capacitor's trickle through both open
// resistances). Below zero yet rising to it within a step like the last, its current is
// starting, not ending. `trickle` (A): a rising current no more backwards than that is starting
// however short the step.
bool CurrentStarting(double current, double slope, double h, double trickle = 0.0) {
    return current <= 0.0 && slope > 0.0 && (-current < slope * h || -current < trickle);
}

// While the transformer rests its reset path blocks; a winding that swings the path's
// diodes forward makes them conduct like any diode.
bool ResetPathForwardBiased(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const PrimaryStateRec& p = ctx.primary;
    const int32_t topology = pi.topology;
    if (IsPassiveClamp(topology)) return Above(p.resetDiodeVoltage, pi.sectionQuantityParamH);
    if (IsResetWinding(topology)) return Above(p.senseAmpVoltage, pi.sectionQuantityParamJ);
    if (IsResonantReset(topology) || IsActiveClamp(topology)) return false;
    return Above(p.diode1Voltage, pi.sectionQuantityParamI) && Above(p.diode2Voltage, pi.sectionQuantityParamI);
}

// The reset path's current end likewise: taken a tenth of a nanosecond early, its rest was
// forced to zero and left in the core (four_outputs at 15 MHz, 1.5 ns of comparator delay: 8.5
// mA at 28.24 us, carried on by output 3's forward rectifier through every off-time and grown
// to -0.11 A, output 3 10 % high).
void LeaveNoResetStub(AnalysisContext& ctx, double currentEnd) {
    const PrimaryStateRec& pri = ctx.primary;
    if (!ResetInterval(pri.switchState)) return;
    const int32_t topology = ctx.pPrimaryInput->topology;
    if (IsActiveClamp(topology) || IsResonantReset(topology)) return;
    double t = std::numeric_limits<double>::infinity();
    if (pri.resetRectifierOn) {
        const ResetDiodeCurrent r = ResetRectifierCarries(ctx);
        t = CurrentEndAhead(r.current, r.slope);
    } else if (pri.clampRectifierOn || pri.resetRectifiersOn) {
        const ResetDiodeCurrent d = ResetDiodesCarry(ctx);
        t = CurrentEndAhead(d.current, d.slope);
    }
    StepStateRec& step = ctx.stepState;
    const double h = step.nextTimeStep;
    if (t > h && t - h <= kEventReached) step.nextTimeStep = std::min(t, std::max(h, currentEnd));
}


// 0.01·Q/|R|: Q the quantity's reference (its scale, not its present value, so that a
// quantity passing through zero does not stall the step), R its rate.
void ProposeOnePerCent(StepStateRec& step, double reference, double rate, int32_t attenuate = 0) {
    // A stopped or unwatched quantity (rate 0) is common: tested first, quietly (a NaN raises no flag).
    if (!std::isgreater(std::fabs(rate), kStalledRate) || !Known(rate) || !Known(reference) ||
        !(std::fabs(reference) > 0.0))
        return;
    step.LimitTimeStep(kOnePerCent * std::fabs(reference) / std::fabs(rate), attenuate, 0);
}

// While its rectifier conducts, the sense transformer's magnetising current relaxes towards
// the switch current (and the rectifier drop's share) with tau = Ls/R: Ls the secondary
// saturating with the core (the ratio of the step's looked-up primary inductance to the table's
// point at 0 A), R its loop with the secondary's effective resistance. The sensed
// current's own rate does not see tau (the droop and the ramp partly cancel), and past the
// knee tau falls to a fraction of its value under the same steps; a step a fixed fraction of
// tau keeps the droop's step error small there; it costs steps only where tau is short.
void ProposeSenseRelaxation(AnalysisContext& ctx, StepStateRec& step) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const PrimaryStateRec& pri = ctx.primary;
    if (!(pri.switchState == 2 && pri.switch1Current >= 0.0) || ctx.engine.senseRectifierBlocked) return;
    const TimeMagnitudeTable* table = ctx.pTable[kSenseXfmrTable];
    if (!table || table->count < 1 || !(table->points[0].magnitude > 0.0)) return;
    const InductorLoss& secondary = ctx.engine.loss.primarySense[kLossPrimarySenseSecondary];
    const double r = pi.senseResistance + (secondary.on ? secondary.w.windingResistance : pi.senseXfmrSecondaryResistance) +
                     pi.senseSeriesResistance;
    const double lp = pri.senseXfmrInductance, ls = pi.senseXfmrSecondaryNominal;
    if (!Known(lp) || !Known(ls) || !(r > 0.0)) return;
    const double tau = lp / table->points[0].magnitude * ls / r;
    if (tau > 0.0 && std::isfinite(tau)) step.LimitTimeStep(kSenseRelaxationFraction * tau, 1, 0);
}

// A watched quantity takes its value after the step just taken (h seconds): its rate is the
// difference over that step. Quantities the run does not model stay unseen.
void Watch(StepWatch& w, double value, double h) {
    if (!Known(value)) {
        w.seen = 0;
        w.rate = 0.0;
        return;
    }
    w.rate = w.seen && h > 0.0 ? (value - w.value) / h : 0.0;
    w.value = value;
    w.seen = 1;
}

// A blocking rectifier's voltage V rising at r towards its forward voltage: an event at (Vf - V)/r.
// Within a hundredth of Vf the step aims a hundredth past the knee instead: a voltage that
// creeps up to its knee without crossing it would otherwise hold every step at its approach's
// time constant, and one that races at it, landing short each step as a fast decay does, must
// still be stopped at the knee rather than run through it, off, for a whole step.
// In a ring (`ring`) a knee nearer than an event's floor step (0.1 ns) is stepped onto, down to a
// picosecond: the floor step ran past it by up to its whole reach (resonant_reset at 10 to 20 MHz,
// its core's 30 A ringing the capacitor at 1.4 to 2.8 V/ns: the freewheel rectifier up to 0.24 V
// past its knee, open).
constexpr double kRingKneeFloor = 1e-10, kRingKneeLeast = 1e-12;  // s
void ProposeTurnOn(StepStateRec& step, double v, const StepWatch& w, double vf, bool ring) {
    if (!(w.seen && w.rate > kStalledRate && Known(v) && Known(vf) && v < vf)) return;
    const double band = 0.01 * std::fabs(vf);
    const double t = (v < vf - band ? vf - v : vf + band - v) / w.rate;
    step.LimitTimeStep(t, 0, 1);
    if (ring && t < kRingKneeFloor) step.nextTimeStep = std::min(step.nextTimeStep, std::max(t, kRingKneeLeast));
    t_nearestKnee = std::min(t_nearestKnee, t);
}

inline void ProposeBreakpoint(StepStateRec& step, EngineStore& st, const TimeMagnitudeTable101* table);

// A blocking output rectifier has reached its knee past it, or where the step landed within the
// band below it (ProposeTurnOn) and its voltage rises so fast that the shortest step an event
// gets, 0.1 ns, would take it past the band: the resonant reset's ring at 3.6 V/ns took resonant_reset's freewheel
// rectifier at 1 kHz from its knee to 0.35 V past it, open, for that step. `w` holds the voltage
// before this step.
constexpr double kEventFloorStep = 1e-10;  // s: the step limiter's floor for an event
// (Out of line: a voltage within the band is rare, and this is asked of every open rectifier.)
[[gnu::noinline]] bool KneeReachedInBand(double v, double vf, const StepWatch& w, double h) {
    const double band = 0.01 * std::fabs(vf);
    return v >= vf - band && w.seen && Known(v) && (v - w.value) / h * kEventFloorStep > vf + band - v;
}
// Only in a ring (switch state 3, `ring`): elsewhere the winding's voltage moves no faster than
// the switch's own edge, which the step lands on.
inline bool KneeReached(double v, double vf, const StepWatch& w, double h, bool ring) {
    return v > vf || (ring && v >= 0.99 * vf && KneeReachedInBand(v, vf, w, h));
}

// The output's scales: its target voltage (or the node, when larger) and the current that
// target drives through the load resistor (or the choke's mean, present or largest current,
// when larger: a lightly loaded choke's ripple is its scale).
double OutputVoltageReference(const AnalysisContext& ctx, int32_t j) {
    const double target = ctx.pLoadNetworkInput[j]->outputVoltage;
    const double node = ctx.outputFilter[j].outputVoltage;
    return std::max(Known(target) ? std::fabs(target) : 0.0, Known(node) ? std::fabs(node) : 0.0);
}
double OutputCurrentReference(const AnalysisContext& ctx, int32_t j) {
    const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
    const OutputChokeStateRec& ch = ctx.outputChoke[j];
    double ref = Known(ch.chokeCurrent) ? std::fabs(ch.chokeCurrent) : 0.0;
    if (Known(ch.meanCurrent)) ref = std::max(ref, std::fabs(ch.meanCurrent));
    ref = std::max(ref, ctx.engine.watch.chokeCurrentPeak[j]);
    if (ld.resistorOn && Known(ld.resistance) && ld.resistance > 0.0)
        ref = std::max(ref, OutputVoltageReference(ctx, j) / ld.resistance);
    return ref;
}

// The storage elements of one output: the choke, the first-stage capacitor (its node), the
// second stage's inductor and capacitor, the load's resistor and inductor.
void OutputStepLimits(AnalysisContext& ctx, int32_t j) {
    StepStateRec& step = ctx.stepState;
    const StepWatch* w = ctx.engine.watch.output[j];
    const double v = OutputVoltageReference(ctx, j), i = OutputCurrentReference(ctx, j);
    const OutputChokeStateRec& ch = ctx.outputChoke[j];
    ProposeOnePerCent(step, i, Known(ch.currentSlope) ? ch.currentSlope : w[kWatchChoke].rate);
    ProposeOnePerCent(step, v, w[kWatchNode].rate);
    ProposeOnePerCent(step, i, w[kWatchSecondCurrent].rate);
    ProposeOnePerCent(step, v, w[kWatchSecondVoltage].rate);
    ProposeOnePerCent(step, v, w[kWatchLoadVoltage].rate);
    ProposeOnePerCent(step, i, w[kWatchLoadCurrent].rate);
}

// The line filter's storage elements of one phase, against the line's peak and the
// inductors' mean currents.
void LinePhaseStepLimits(AnalysisContext& ctx, int32_t p) {
    const LineSourceInputRec& li = *ctx.pLineSourceInput;
    const LinePhaseStateRec& lp = ctx.linePhase[p];
    const StepWatch* w = ctx.engine.watch.line[p];
    double v = (Known(li.lineOffset) ? std::fabs(li.lineOffset) : 0.0) +
               (Known(li.lineMagnitude) ? std::fabs(li.lineMagnitude) : 0.0);
    if (Known(lp.filterCapVoltage)) v = std::max(v, std::fabs(lp.filterCapVoltage));
    const auto current = [](double now, double mean) {
        return std::max(Known(now) ? std::fabs(now) : 0.0, Known(mean) ? std::fabs(mean) : 0.0);
    };
    StepStateRec& step = ctx.stepState;
    if (li.firstInductorOn)
        ProposeOnePerCent(step, current(lp.firstInductorCurrent, lp.firstInductorMeanCurrent),
                          w[kWatchFirstInductor].rate);
    if (li.dampingInductorOn)
        ProposeOnePerCent(step, current(lp.dampingInductorCurrent, lp.dampingInductorMeanCurrent),
                          w[kWatchDampingInductor].rate);
    if (li.secondInductorOn)
        ProposeOnePerCent(step, current(lp.secondInductorCurrent, lp.secondInductorMeanCurrent),
                          w[kWatchSecondInductor].rate);
    if (li.inputCapacitorOn) ProposeOnePerCent(step, v, w[kWatchFilterCapacitor].rate);
}

// The next breakpoint of a transient table after t, or a negative value when none is left.
double NextBreakpoint(const TimeMagnitudeTable101* table, double t) {
    if (!table) return -1.0;
    const int32_t n = std::min(table->count, TimeMagnitudeTable101::kCapacity);
    for (int32_t k = 0; k < n; ++k)
        if (table->points[k].time > t) return table->points[k].time;
    return -1.0;
}
[[gnu::always_inline]] inline void ProposeBreakpoint(StepStateRec& step, EngineStore& st, const TimeMagnitudeTable101* table) {
    const double next = NextBreakpoint(table, step.time);
    if (next < 0.0) return;
    const double dt = next - step.time;
    // As an event: an ordinary proposal under 1 ns would take 1 ns and step past the point.
    if (dt > 0.0 && dt < step.nextTimeStep) {
        step.LimitTimeStep(dt, 0, 1);
        // (Where a step ends on it to rounding.)
        st.tableCornerAhead = std::min(st.tableCornerAhead, next * (1.0 - 1e-12));
    }
}

// A control-side AC source moves its phase by at most pi/10 in a step while the comparator
// closes in on its crossing: the rate a = 2·pi·f gives pi/(10·a).
void ProposeSourcePhaseStep(StepStateRec& step, int32_t on, double amplitude, double frequency) {
    if (!on || !Known(amplitude) || amplitude == 0.0 || !Known(frequency) || frequency == 0.0) return;
    constexpr double kPi = 3.141592653589793;
    const double a = 2.0 * kPi * std::fabs(frequency);
    step.LimitTimeStep(kPi / (10.0 * a), 0, 0);
}

// Steps to a period of the reset capacitor's ring with the leakage (below).
constexpr double kLeakageRingSteps = 200.0;

// The shortest ring of the reset capacitor C with the primary's leakage behind an output's
// conducting winding: Lp - Mps²/Ls, the primary's inductance with that winding's flux held.
double LeakageRingPeriod(const TransformerParams& t, int32_t outputs, double c) {
    double least = 0.0;
    for (int32_t j = std::min(outputs, kMaxOutputs) - 1; j >= 0; --j) {
        if (!(t.ls[j] > 0.0)) continue;
        const double l = t.lp - t.mps[j] * t.mps[j] / t.ls[j];
        if (l > 0.0 && (least == 0.0 || l < least)) least = l;
    }
    return least > 0.0 ? 2.0 * std::numbers::pi * std::sqrt(least * c) : 0.0;
}

// The reset capacitor of the resonant reset: land where its current would charge the winding
// back to zero (the winding voltage over its rate, at most half the bulk), and in the reset
// interval follow its current's fall to zero.
void ResetCapacitorStepLimits(AnalysisContext& ctx) {
    StepStateRec& step = ctx.stepState;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const PrimaryStateRec& pri = ctx.primary;
    const StepWatch* w = ctx.engine.watch.primary;
    const double v = pri.primaryWindingVoltage;
    if (!Known(v)) return;
    if (pri.switchState != 0 && pri.switchState != 2 && std::fabs(w[kWatchWindingVoltage].rate) > kStalledRate) {
        const double bulk = ctx.inputCapacitor.inputVoltage;
        const double span = Known(bulk) ? std::min(std::fabs(v), bulk / 2.0) : std::fabs(v);
        step.LimitTimeStep(span / std::fabs(w[kWatchWindingVoltage].rate), 0, 0);
    }
    // States 1 and 3 here split the reset by whether an output's forward rectifier conducts:
    // state 3 is the turn-off transition until the ring begins, and again the ring-back once
    // the winding swings positive. Every part rings the capacitor (with the magnetising
    // inductance, or with the leakage while the forward rectifier conducts), and backward
    // Euler takes (w·h)²/2 of a ring's amplitude each step: the reset (the ring and its
    // ring-back) steps at a quarter of the largest step. At the largest step the most
    // negative magnetising current came 10 % short of the circuit's.
    EngineStore& st = ctx.engine;
    if (pri.switchState == 1) st.resetRingBegun = 1;
    else if (!ResetInterval(pri.switchState)) st.resetRingBegun = 0;
    const double largest = ctx.pSettings->initialTimeStep;
    // The turn-off transition steps at a thirty-second: the output's node ramps down with the
    // winding, and backward Euler loses s·h²/2 of the node's area per step, (Von - Voff)·h/2
    // a period, 0.07 % of the output there; the hand-over that follows sets the ring's
    // amplitude (with ten times the design's inductances, at a sixteenth the line power stood 1 %
    // off the circuit's at 1/1.27 of the clock).
    if (pri.switchState == 3 && !st.resetRingBegun) step.LimitTimeStep(largest / 32.0, 0, 0);
    else if (ResetInterval(pri.switchState)) step.LimitTimeStep(largest / 4.0, 0, 0);
    // While an output's forward rectifier conducts the capacitor rings with the leakage, and the
    // circuit's ring, lightly damped, lasts until the next turn-on, which meets it at a phase the
    // clock sets. Backward Euler damps it away within a few periods at the reset's quarter step
    // (30-36 steps to its period near the design's own clock), and the turn-on then meets a ring
    // the circuit still has: the line power jumped from +1.5 % to -0.8 % of the circuit's from one
    // clock to the next a tenth below the design's. Followed at kLeakageRingSteps a period, it
    // keeps its phase: within 0.8 % from the design's clock to half of it.
    if (pri.switchState == 3 && Known(pi.clampCapacitance) && pi.clampCapacitance > 0.0) {
        const double ring = LeakageRingPeriod(ctx.engine.xfmr, ctx.pSettings->outputCount, pi.clampCapacitance);
        if (ring > 0.0) step.LimitTimeStep(ring / kLeakageRingSteps, 0, 0);
    }
    if (pri.switchState == 1) {
        const double i = pri.resetCapacitorCurrent, r = w[kWatchResetCapacitorCurrent].rate;
        if (Known(i) && r < -kStalledRate) step.LimitTimeStep(i <= 0.0 ? 2.0 * i / r : -i / r, 0, 0);
    }
}

// Some output's rectifiers overlap across the primary's switch state: the freewheel one still
// conducts with the switch on, or the forward one with it off.
int32_t CommutationOverlap(const AnalysisContext& ctx) {
    const int32_t state = ctx.primary.switchState;
    for (int32_t j = ctx.pSettings->outputCount - 1; j >= 0; --j) {
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        if (((state == 2 || state == 3) && rs.diodeConducting) || (state == 1 && rs.rectifier1On)) return 1;
    }
    return 0;
}

// Some output's freewheel rectifier hands its current over to the forward one, both conducting.
bool HandOver(const AnalysisContext& ctx) {
    for (int32_t j = ctx.pSettings->outputCount - 1; j >= 0; --j) {
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        if (rs.diodeConducting && rs.rectifier1On) return true;
    }
    return false;
}

// At a switch edge an output's two rectifiers overlap: the outgoing one hands its current I to
// the other through the winding's leakage Llk in tc = Llk·I/E, E the winding's voltage (n·Vbulk
// at the turn-on, the reset's about as much at the turn-off). With a few nanohenries that is
// shorter than the restart step, and a step across it drives the current through zero and on:
// 1 nH on first_config gave -41 A in the forward rectifier at the turn-off, the reset diodes
// backwards with it, the reset ended at once and the magnetising energy dropped (+14 % of line
// power). The first step goes half of tc, also where tc is up to twice the step (10 nH on
// hysteretic_caps: 1.0 ns against the 1 ns restart step, whole, ran 3.9 % past the end); with
// the slope that step shows the next lands on the current's end, or finds it within the event
// floor and hands it over. A first step under a picosecond hands over nothing a step can show:
// at a 1 Hz clock the choke runs dry, and its 4e-16 A made one of rounding size, 4e-22 s at
// 0.35 s, which took the primary's 470 A off through the bulk capacitor's ESL at 2.3e14 V.
constexpr double kShortestHandOverStep = 1e-12;  // s
constexpr double kHandOverTrickle = 1e-6;  // of the primary's current
constexpr double kLeastHandOverStep = 1e-15;  // s
// `afterSwing` (EngineStore::handOverAfterSwing): the edge's first step went across the bulk
// capacitor's ESL swing (EdgeSwing), and the hand-over begins with the step after it, 1 after a
// turn-on, 2 after a turn-off; 0 at the edge itself.
[[gnu::noinline]] void ProposeCommutationStart(AnalysisContext& ctx, int32_t afterSwing = 0) {
    const double vin = ctx.inputCapacitor.inputVoltage, np = ctx.pPrimaryInput->primaryTurns;
    if (!(vin > 0.0) || !(np > 0.0)) return;
    // The switch's own edges only: a reset that rings the forward rectifier back on moves the
    // state too, with nothing to hand over.
    const bool on = afterSwing ? afterSwing == 1 : ctx.primary.switchState == 2;
    if (!afterSwing && !on && ctx.primarySnapshot.switchState != 2) return;
    const TransformerParams& t = ctx.engine.xfmr;
    StepStateRec& step = ctx.stepState;
    // A reset winding's cut moves the forward currents at the edge itself: what is left to hand
    // over is what the cut leaves (taken from before it, at 1 nH of leakage the first step ran
    // the forward current 0.64 A backwards).
    double cut[kMaxOutputs] = {};
    const bool resetWinding = IsResetWinding(ctx.pPrimaryInput->topology) && !afterSwing;
    if (resetWinding) ForwardCurrentsAfterResetCut(ctx, cut);
    for (int32_t j = std::min(ctx.pSettings->outputCount, kMaxOutputs) - 1; j >= 0; --j) {
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        if (!rs.rectifier1On || !rs.diodeConducting) continue;
        const OutputStepStore& o = ctx.engine.output[j];
        const double moved = resetWinding ? std::fabs(cut[j]) - std::fabs(ctx.secondaryWinding[j].windingCurrent) : 0.0;
        const double i = on ? std::fabs(o.freewheelCurrent) - moved : std::fabs(o.forwardCurrent) + moved;
        const double leakage = t.lp > 0.0 ? t.ls[j] - t.mps[j] * t.mps[j] / t.lp : 0.0;
        const double e = std::fabs(ctx.pOutputFilterInput[j]->secondaryTurns) / np * vin;
        const double tc = leakage * i / e;
        // The floor only at a turn-off whose current is nothing beside the primary's: a small
        // current's hand-over still matters (ac_bridge from rest, its bulk at 4.4 V, 6.8 mA in the
        // freewheel rectifier at 1 nH, tc 1.5 ps: a step without the proposal ran across the end
        // and carried the whole forward current backwards through it).
        const double ip = ctx.primarySnapshot.primaryWindingCurrent;
        // At a turn-on from a dry choke the current is rounding's (1e-30 A: a step of 1e-38 s,
        // below the clock's own resolution, put 4e14 V on sync_rect's primary rectifiers).
        const bool trickle = (!on && Known(ip) && i < kHandOverTrickle * std::fabs(ip)) || 0.5 * tc < kLeastHandOverStep;
        if (!(tc > 0.0) || (trickle && 0.5 * tc < kShortestHandOverStep)) continue;
        // At a turn-off no shorter than the bulk capacitor's ESL takes to swing the primary's
        // draw, at most from Ip to -Ip: a step within the swing shows L·dI/h on the windings
        // (four_outputs at 1 nH, 0.1 nH of ESL: 45 ps; opened within the hand-over's 10.6 ps,
        // outputs 2 and 4's forward rectifiers showed -188 V against their 100 V rating). A
        // hand-over that ends within the swing opens its rectifier there (AssembleStateMatrices).
        double first = 0.5 * tc;
        if (!on && !afterSwing && Known(ip)) {
            const double esl = BulkEsl(ctx);
            if (esl > 0.0) first = std::max(first, esl * 2.0 * std::fabs(ip) / vin);
        }
        if (first < step.nextTimeStep) step.nextTimeStep = first;
    }
}

// Some output's forward rectifier (a diode, not a driven channel) carries a current that ends
// with this step.
[[gnu::noinline]] bool ForwardCurrentEnds(const AnalysisContext& ctx) {
    for (int32_t j = ctx.pSettings->outputCount - 1; j >= 0; --j) {
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        const OutputStepStore& o = ctx.engine.output[j];
        if (rs.rectifier1On && !(SyncPosition(*ctx.pSecondaryRectifierInput[j], 0) && rs.switchPathAOn) &&
            CurrentEnded(o.forwardCurrent, o.forwardSlope))
            return true;
    }
    return false;
}

// An output's second-stage load resistor: a step ends where its voltage crosses zero.
void CalcLoadStepLimits(AnalysisContext& ctx, int32_t j) {
    const StepWatch& w = ctx.engine.watch.output[j][kWatchLoadVoltage];
    if (!ctx.pLoadNetworkInput[j]->resistorOn || !w.seen) return;
    if ((w.value < 0.0 && w.rate > kStalledRate) || (w.value >= 0.0 && w.rate < -kStalledRate))
        ctx.stepState.LimitTimeStep(-w.value / w.rate, 0, 0);
}

// The step-time list: the next listed run time still ahead is landed on.
void ProposeNextStepTime(AnalysisSettingsRec* set, StepStateRec& step) {
    const double* times = &set->stepSetupParamA;  // stepTimes[8]: the eight doubles at the head
    int32_t& index = set->stepSetupFlagB;           // stepTimeIndex
    const int32_t count = std::min<int32_t>(set->stepSetupFlagA, kStepTimeCapacity);  // stepTimeCount
    if (index < 0) index = 0;
    while (index < count && times[index] <= step.time) ++index;
    if (index < count) step.LimitTimeStep(times[index] - step.time, 0, 1);
}

// The watched quantities after the step just taken (h seconds).
void WatchStepQuantities(AnalysisContext& ctx, double h) {
    StepWatchStore& ws = ctx.engine.watch;
    for (int32_t j = ctx.pSettings->outputCount - 1; j >= 0; --j) {
        StepWatch* w = ws.output[j];
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        const LoadNetworkStateRec& lo = ctx.loadNetwork[j];
        const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
        const OutputStepStore& o = ctx.engine.output[j];
        Watch(w[kWatchChoke], ctx.outputChoke[j].chokeCurrent, h);
        if (w[kWatchChoke].seen)
            ws.chokeCurrentPeak[j] = std::max(ws.chokeCurrentPeak[j], std::fabs(w[kWatchChoke].value));
        Watch(w[kWatchNode], f.outputVoltage, h);
        Watch(w[kWatchSecondCurrent], f.secondInductorCurrent, h);
        Watch(w[kWatchSecondVoltage], f.outputCapacitorVoltageCopy, h);
        Watch(w[kWatchLoadVoltage], ld.resistorOn ? lo.resistorVoltage : NOT_SET, h);
        Watch(w[kWatchLoadCurrent], ld.inductorOn ? lo.load2CurrentCopy : NOT_SET, h);
        Watch(w[kWatchForwardVoltage], o.forwardVoltage, h);
        Watch(w[kWatchFreewheelVoltage], o.freewheelVoltage, h);
    }
    const int32_t phases = ctx.pSettings->linePhaseCount == 2 || ctx.pSettings->linePhaseCount == 3
                               ? ctx.pSettings->linePhaseCount
                               : 1;
    for (int32_t p = phases - 1; p >= 0; --p) {
        StepWatch* w = ws.line[p];
        const LinePhaseStateRec& lp = ctx.linePhase[p];
        Watch(w[kWatchFirstInductor], lp.firstInductorCurrent, h);
        Watch(w[kWatchDampingInductor], lp.dampingInductorCurrent, h);
        Watch(w[kWatchSecondInductor], lp.secondInductorCurrent, h);
        Watch(w[kWatchFilterCapacitor], lp.filterCapVoltage, h);
    }
    const PrimaryStateRec& pri = ctx.primary;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    Watch(ws.primary[kWatchWindingVoltage], pri.primaryWindingVoltage, h);
    Watch(ws.primary[kWatchBulkDraw], ctx.engine.bulkDraw, h);
    Watch(ws.primary[kWatchResetCapacitorCurrent], IsResonantReset(pi.topology) ? pri.resetCapacitorCurrent : NOT_SET, h);
    if (pi.currentSenseTransformerOn) {
        Watch(ws.primary[kWatchSenseCurrent], pri.senseXfmrSecondaryCurrent, h);
        Watch(ws.primary[kWatchSenseCurrent2], pi.secondSwitchOn ? pri.senseXfmrCurrent2 : NOT_SET, h);
        for (int32_t k = 0; k < 2; ++k) {
            const StepWatch& w = ws.primary[kWatchSenseCurrent + k];
            if (w.seen) ws.senseCurrentPeak[k] = std::max(ws.senseCurrentPeak[k], std::fabs(w.value));
        }
    }
}

// One rectifier of the watch: conducting, with its current and that current's rate over the
// last step. Ids: 0-3 each output's forward rectifier, 4-7 its freewheel one, 8-11 its
// capacitor sense rectifiers (whichever of the pair conducts), 12 the primary's sense rectifier, 13 the reset or clamp path,
// 14 switch 1's body diode, 15 the clamp switch's.
struct RectifierNow {
    bool on = false;
    double current = 0.0, slope = 0.0;
};
constexpr int32_t kForwardIds = 0, kFreewheelIds = 4, kCapacitorSenseIds = 8, kSenseId = 12, kResetPathId = 13,
                  kSwitchDiodeId = 14, kClampDiodeId = 15;
[[gnu::always_inline]] inline RectifierNow RectifierOf(const AnalysisContext& ctx, int32_t id) {
    RectifierNow r;
    const int32_t outputs = std::min(ctx.pSettings->outputCount, kMaxOutputs);
    const EngineStore& st = ctx.engine;
    const PrimaryStateRec& pri = ctx.primary;
    if (id < kCapacitorSenseIds) {
        const int32_t j = id % 4;
        if (j >= outputs) return r;
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
        const OutputStepStore& o = st.output[j];
        // A driven channel carries its current either way: no diode of its own to end.
        if (id < kFreewheelIds) r = {rs.rectifier1On && !(SyncPosition(ri, 0) && rs.switchPathAOn), o.forwardCurrent, o.forwardSlope};
        else r = {rs.diodeConducting && !(SyncPosition(ri, 1) && rs.switchPathBOn), o.freewheelCurrent, o.freewheelSlope};
    } else if (id < kSenseId) {
        const int32_t j = id - kCapacitorSenseIds;
        if (j >= outputs || !ctx.pOutputFilterInput[j]->senseXfmrOn) return r;
        // Whichever of the pair conducts: rectifier 2 carries the secondary's current backwards.
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        if (f.filterFlagA > 0) r = {true, f.senseDiodeCurrent, ctx.loadStep.senseCurrentSlope[j]};
        else if (f.filterFlagA < 0)
            r = {true, f.firstStageCurrentSenseRectifier2AnodeToCathodeCurrent, -ctx.loadStep.senseCurrentSlope[j]};
    } else if (id == kSenseId) {
        if (!ctx.pPrimaryInput->currentSenseTransformerOn) return r;
        r = {st.senseRectifierState == kSenseConducting, pri.senseXfmrSecondaryCurrent, st.senseSecondarySlope};
    } else if (id == kResetPathId) {
        if (!ResetInterval(pri.switchState)) return r;
        if (pri.resetRectifierOn) {
            const ResetDiodeCurrent d = ResetRectifierCarries(ctx);
            r = {true, d.current, d.slope};
        } else if (pri.clampRectifierOn || pri.resetRectifiersOn) {
            const ResetDiodeCurrent d = ResetDiodesCarry(ctx);
            r = {true, d.current, d.slope};
        }
    } else if (id == kSwitchDiodeId) {
        const ResetDiodeCurrent d = ResetDiodesCarry(ctx);
        r = {pri.switchState == 2 && !pri.switch1Conducting && pri.switch1DiodeConducting != 0, -d.current, -d.slope};
    } else if (ClampDiodeBeside(pri)) {
        const ResetDiodeCurrent d = ClampDiodeBesideCarries(ctx);
        r = {IsActiveClamp(ctx.pPrimaryInput->topology), d.current, d.slope};
    } else {
        const ResetDiodeCurrent d = ResetDiodesCarry(ctx);
        r = {IsActiveClamp(ctx.pPrimaryInput->topology) && ResetInterval(pri.switchState) && !pri.clampSwitchActive &&
                 pri.clampSwitchDiodeConducting != 0,
             d.current, d.slope};
    }
    r.on = r.on && Known(r.current) && Known(r.slope);
    return r;
}

// A step that ends with a rectifier's current reversed by up to this share of what it carried
// at the step's start has landed on its end (a predicted end is linear, the current not quite).
constexpr double kReverseShare = 0.05;
// In a hand-over through the leakage the current falls at the winding's voltage over it, all but
// straight; where that voltage still moves (a turn-on straight from the reset: opto_loop at 1 nH,
// its primary from 38 to 40 V) the landing ran 4.4 % past the end, 2 % of the most it carried.
constexpr double kHandOverReverseShare = 0.005;
// A step whose last rate takes a current this share of the way to zero lands on its end.
constexpr double kLandingShare = 0.9;
// One whose current may bend down within it, or turn (a sense rectifier's): from this share.
constexpr double kBentLandingShare = 0.5;
// An output rectifier's trickle: below this share of the most its choke has carried.
constexpr double kTrickleShare = 0.01;

// The resonant reset's and the active clamp's ring (switch state 3) bends the currents it
// carries: the forward rectifier's hand-over follows it, its rate up by two thirds from one step
// to the next, and a step longer than the last, whose rate was taken over less than itself, ends
// the current before its last rate does (active_clamp at 1 kHz: a step that rate took 0.87 of
// the way ended with 5.9 A reversed). Where the nearest predicted end comes nearer than time
// alone takes it, an output rectifier's current is watched from kBentLandingShare of the way.
constexpr double kBendingShare = 0.9;  // of the time the last prediction left
// The last step's nearest predicted end in the ring and when it was made (s, the run's clock;
// a run started again is behind it); whether this step's bends.
thread_local double t_ringEndAt = 0.0, t_ringEndFrom = 0.0;
thread_local bool t_ringBends = false;
// (After the step's time has moved on by h.)
bool RingBends(const AnalysisContext& ctx, double h) {
    const double now = ctx.stepState.time - h, endAt = now + t_nearestCurrentEnd;
    const bool bends = h > t_lastStep && std::isfinite(t_ringEndAt) && t_ringEndFrom <= now &&
                       t_nearestCurrentEnd < kBendingShare * (t_ringEndAt - now);
    t_ringEndAt = endAt;
    t_ringEndFrom = now;
    return bends;
}

// What WatchRectifiers asks before it looks at the rectifiers one by one: where none of it
// holds, it watches none (most steps of most designs).
bool RectifierWatchDue(const AnalysisContext& ctx, double h) {
    const EngineStore& st = ctx.engine;
    const PrimaryStateRec& pri = ctx.primary;
    // A sense rectifier's current as its watch takes it: halfway down, or rising to double.
    const auto turning = [h](double current, double slope) {
        return current > 0.0 && (-slope * h >= 0.5 * current || slope * h >= current);
    };
    int32_t due = st.deviceEventThisStep | st.switchStateChanged | pri.clampSwitchDiodeConducting |
                  static_cast<int32_t>(h >= kLandingShare * t_nearestCurrentEnd);
    if (pri.switchState == 3) {
        t_ringBends = RingBends(ctx, h);
        if (t_ringBends && h >= kBentLandingShare * t_nearestCurrentEnd) return true;
    }
    if (st.senseRectifierState == kSenseConducting)
        due |= static_cast<int32_t>(turning(pri.senseXfmrSecondaryCurrent, st.senseSecondarySlope));
    const int32_t outputs = std::min(ctx.pSettings->outputCount, kMaxOutputs);
    for (int32_t j = 0; j < outputs; ++j) {
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        if (f.filterFlagA > 0) due |= static_cast<int32_t>(turning(f.senseDiodeCurrent, ctx.loadStep.senseCurrentSlope[j]));
        else if (f.filterFlagA < 0)
            due |= static_cast<int32_t>(turning(f.firstStageCurrentSenseRectifier2AnodeToCathodeCurrent,
                                                -ctx.loadStep.senseCurrentSlope[j]));
    }
    return due != 0;
}

// Watched rectifier `id` is an output's, both of whose rectifiers conduct.
bool HandsOver(const AnalysisContext& ctx, int32_t id) {
    if (id >= kCapacitorSenseIds) return false;
    const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[id % 4];
    return rs.rectifier1On && rs.diodeConducting;
}

}  // namespace

bool WatchRectifiers(const AnalysisContext& ctx, double h, WatchedRectifiers* watched) {
    watched->count = 0;
    const int32_t outputs = std::min(ctx.pSettings->outputCount, kMaxOutputs);
    const EngineStore& st = ctx.engine;
    const PrimaryStateRec& pri = ctx.primary;
    // A falling current that the step takes to zero at its last rate, or nearly: the step that
    // lands on its predicted end. A sense rectifier's current follows the sensed current's sign,
    // which may turn within a step: it is watched from halfway down, and while it rises at a
    // rate that would double it. (An output rectifier's current rises with its choke or its
    // leakage's hand-over and does not turn within one step.) The line diodes are the device
    // rule's (AnalDevices.h): their currents bend with the line's source.
    const auto falling = [h](double current, double slope, double share) {
        return current > 0.0 && -slope * h >= share * current;
    };
    enum Watch { kLanding, kBent, kSense, kAny };
    const auto watch = [&](int32_t id, Watch how) {
        const RectifierNow r = RectifierOf(ctx, id);
        // A current that has not risen yet (a rectifier put on at an edge) has no end to land on.
        if (!r.on || !(r.current > 0.0)) return;
        // Once each: the slots hold every rectifier once, and the trickle's watch may have taken it.
        if (std::find(watched->id, watched->id + watched->count, id) != watched->id + watched->count) return;
        const double share = how == kSense || how == kBent ? kBentLandingShare : kLandingShare;
        if (how != kAny && !(falling(r.current, r.slope, share) ||
                             (how == kSense && r.slope * h >= r.current)))
            return;
        watched->id[watched->count] = id;
        watched->current[watched->count] = r.current;
        ++watched->count;
    };
    for (int32_t j = 0; j < outputs; ++j)
        if (ctx.outputFilter[j].filterFlagA) watch(kCapacitorSenseIds + j, kSense);
    if (st.senseRectifierState == kSenseConducting) watch(kSenseId, kSense);
    if (pri.clampSwitchDiodeConducting) watch(kClampDiodeId, kSense);
    // After a device's event or a switch's edge an output rectifier that carries only a trickle
    // (the magnetising current through the forward rectifier while its choke runs dry) may see
    // it turn at once: the other rectifier's end moved its winding.
    if (st.deviceEventThisStep || st.switchStateChanged) {
        for (int32_t j = 0; j < outputs; ++j) {
            const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
            const OutputStepStore& o = st.output[j];
            const double trickle = kTrickleShare * st.watch.chokeCurrentPeak[j];
            if (rs.rectifier1On && o.forwardCurrent > 0.0 && o.forwardCurrent < trickle) watch(kForwardIds + j, kAny);
            if (rs.diodeConducting && o.freewheelCurrent > 0.0 && o.freewheelCurrent < trickle)
                watch(kFreewheelIds + j, kAny);
        }
    }
    const bool ends = h >= kLandingShare * t_nearestCurrentEnd;
    // In a ring (RingBends) an output rectifier's current from kBentLandingShare of the way; so too
    // after a device's event, whose end or start moves the windings the outputs share, so that
    // another output's rate over the last step no longer holds (coupled_chokes at 15 MHz: output
    // 1's hand-over at the turn-on ended, and output 2's, beside it, fell half again as fast in the
    // next step, which its last rate took 0.81 of the way: it ended at -4 mA, 21 % of its start).
    const bool moved = st.deviceEventThisStep != 0;
    const Watch output = ends && !moved ? kLanding : kBent;
    if (!ends && !moved && !(pri.switchState == 3 && t_ringBends)) return watched->count > 0;
    for (int32_t j = 0; j < outputs; ++j) {
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        const OutputStepStore& o = st.output[j];
        const double share = output == kLanding ? kLandingShare : kBentLandingShare;
        if (rs.rectifier1On && falling(o.forwardCurrent, o.forwardSlope, share)) watch(kForwardIds + j, output);
        if (rs.diodeConducting && falling(o.freewheelCurrent, o.freewheelSlope, share))
            watch(kFreewheelIds + j, output);
    }
    // The others only where the step reaches a predicted end (most steps reach none).
    if (!ends) return watched->count > 0;
    if (ResetInterval(pri.switchState)) watch(kResetPathId, kLanding);
    if (pri.switch1DiodeConducting) watch(kSwitchDiodeId, kLanding);
    return watched->count > 0;
}

double StepShareToRectifierEnd(const AnalysisContext& ctx, const WatchedRectifiers& watched) {
    double share = 1.0;
    for (int32_t k = 0; k < watched.count; ++k) {
        const int32_t id = watched.id[k];
        const RectifierNow r = RectifierOf(ctx, id);
        const double i0 = watched.current[k];
        if (!Known(r.current) || !(r.current < -kHandOverReverseShare * i0)) continue;
        if (!(r.current < -kReverseShare * i0) && !HandsOver(ctx, id)) continue;
        share = std::min(share, i0 / (i0 - r.current));
    }
    return share;
}

// A doubler's two capacitors swing in series (ac_doubler at 14 MHz: a turn-off's step redone to
// a line diode's end, 2.2 ps, showed their 0.2 nH's swing as 137 V on its line rectifier, rated
// 100 V, for a 58 V bulk).
double BulkEsl(const AnalysisContext& ctx) {
    const int32_t variant = ctx.pSettings->inputCapacitorVariant;
    const double esl = ctx.pLineSourceInput->outputCapacitorInductance;
    return esl > 0.0 && std::isfinite(esl) ? esl * (variant == 2 || variant == 3 ? 2.0 : 1.0) : 0.0;
}

// A switch edge that reverses the primary's draw through the bulk capacitor's ESL: a turn-on
// that finds the current still returning to the bulk through the reset path (a core that does
// not reset at a clock its reset was not made for), and a two-switch stage's turn-off, where the
// primary rectifiers take the current back. In the circuit the reset path and the switch
// conduct together until the ESL has swung, for L·dI/Vbulk, the bus held near its knee; a first
// step shorter than that shows the swing as L·dI/h across the windings. A current's end a few
// femtoseconds ahead made such steps of a picosecond: peak_current at 10 MHz, the bus at -157 V
// at the turn-on and the primary rectifiers at 259 V (rated 100 V); feed_forward at 10 MHz,
// 78 A turned off into 15.5 kV across its switches (404 A later into 81 kV). Nor is the swing
// cut at the restart step: a saturated core at a 37 Hz clock turns 470 A off into a bulk run
// down to 1 V, a swing of 94 ns, which a 1 ns step showed as 94 V on the bulk and -105 V on the
// forward rectifier (rated 100 V); cut to it, a walking core's 256 A left the bulk at -6 V and a
// reset diode 31 V past its knee (opto_loop at 2.3 MHz, a 1.7 ns swing).
// A two-switch stage's turn-on takes the switches' current up from none through the sense
// resistor's inductance too, while the reset diodes hand it over: a first step that spans only
// the bulk's swing put the sense resistor's L·Ip/h on the low-side drain, the drain's diode 24 V
// past its knee (peak_current at 6.1 MHz, 0.36 A still in the reset: 1.5 ps against 2.2 ps).
// A bulk run down to millivolts would make it a step of the period's order: at most this share
// of the switching period, and never under the restart step.
constexpr double kMostSwingShare = 0.01;
double EdgeSwing(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double esl = BulkEsl(ctx), vin = ctx.inputCapacitor.inputVoltage;
    const double before = ctx.engine.bulkDraw, ip = ctx.primary.primaryWindingCurrent;
    if (!(vin > 0.0) || !Known(ip) || !(ip > 0.0)) return 0.0;
    const bool twoSwitch = IsTwoSwitch(pi.topology);
    const double bulk = esl > 0.0 ? esl : 0.0;
    double swing = 0.0;
    if (ctx.primary.switchState == 2) {
        if (!(before < 0.0)) return 0.0;
        const double sense = twoSwitch && !pi.currentSenseTransformerOn && Known(pi.senseResistorInductance) &&
                                     pi.senseResistorInductance > 0.0 ? pi.senseResistorInductance : 0.0;
        swing = (bulk * (ip - before) + sense * ip) / vin;
    } else {
        swing = twoSwitch && before > 0.0 ? bulk * (before + ip) / vin : 0.0;
    }
    const double measured = ctx.stepState.switchingPeriod;
    const double period = measured > 0.0 ? measured : ctx.pSettings->switchingPeriodSetting;
    const bool known = period > 0.0 && std::isfinite(period);
    return std::min(swing, known ? std::max(kRestartStep, kMostSwingShare * period) : kRestartStep);
}

// At an edge that reverses the bulk's draw, a blocking output rectifier's knee that its rate
// from before the edge puts within the swing (EdgeSwing) is the state before's: it proposes
// nothing (its rate is forgotten for this step). Cut to the swing's own length, the first step
// shows the whole bulk across the ESL: feed_forward at 10 MHz, a knee 0.12 ns ahead, the bus at
// 85 V for a 42.5 V bulk and the forward rectifier at -105 V against its 100 V rating, where the
// 1 ns first step shows 58 V. (Out of line: two edges a period.)
[[gnu::noinline]] void ForgetKneesWithinSwing(AnalysisContext& ctx) {
    const double swing = EdgeSwing(ctx);
    if (!(swing > 0.0)) return;
    for (int32_t j = 0; j < std::min(ctx.pSettings->outputCount, kMaxOutputs); ++j) {
        const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
        const OutputStepStore& o = ctx.engine.output[j];
        StepWatch* w = ctx.engine.watch.output[j];
        const auto forget = [swing](StepWatch& v, double at, double vf) {
            const double band = 0.01 * std::fabs(vf);
            if (v.rate > 0.0 && Known(at) && at < vf && (at < vf - band ? vf - at : vf + band - at) < swing * v.rate) v.rate = 0.0;
        };
        forget(w[kWatchForwardVoltage], o.forwardVoltage, PositionDiode(ri, 0).forwardVoltage);
        forget(w[kWatchFreewheelVoltage], o.freewheelVoltage, PositionDiode(ri, 1).forwardVoltage);
    }
}

int32_t DetermineTimeStep() {
    AnalysisContext* ctx = GetAnalysisContext();
    StepStateRec& step = ctx->stepState;
    const AnalysisSettingsRec& set = *ctx->pSettings;
    const ControlInputRec& ci = *ctx->pControlInput;
    const ControlStateRec& ctl = ctx->control;
    EngineStore& st = ctx->engine;
    const double lastStep = step.inverseTimeStepTermA;
    t_nearestCurrentEnd = std::numeric_limits<double>::infinity();
    t_nearestKnee = std::numeric_limits<double>::infinity();
    t_lastStep = lastStep;

    // An output rectifier whose current runs out leaves its choke's current flowing on
    // smoothly: the step picks up where the approach to it began rather than at the
    // commutation step. A control that senses the filter capacitors' current sees that
    // current jump, so there the step restarts.
    const bool resume = st.outputCurrentEndsOnly && ci.senseSource != 2;
    const PrimaryStateRec& pri = ctx->primary;
    if (st.switchStateChanged || (st.deviceEventThisStep && !resume)) {
        step.LimitTimeStep(st.switchStateChanged || pri.switchState != 0 ? kRestartStep : kRestingRestartStep, 0, 0);
        st.stepRampPeak = 0.0;
        if (st.switchStateChanged) {
            ProposeCommutationStart(*ctx);
            ForgetKneesWithinSwing(*ctx);
        }
    } else if (st.deviceEventThisStep) {
        step.LimitTimeStep(std::max(kRestartStep, st.stepRampPeak), 0, 0);
    }
    if (st.handOverAfterSwing && !st.switchStateChanged) ProposeCommutationStart(*ctx, st.handOverAfterSwing);
    st.handOverAfterSwing = 0;
    st.edgeDiodesOpened = 0;
    // The resonant reset's capacitor: with the winding and the primary current both negative
    // in the reset, the time their ratio gives (C·V/I).
    if (IsResonantReset(ctx->pPrimaryInput->topology) && pri.switchState == 1) {
        const double v = pri.primaryWindingVoltage;
        const double i = Known(pri.transformerPrimaryCurrent) ? pri.transformerPrimaryCurrent : pri.primaryWindingCurrent;
        if (Known(v) && v < 0.0 && i < 0.0) step.LimitTimeStep(ctx->pPrimaryInput->clampCapacitance * v / i, 0, 0);
    }

    if (step.driveOn) Reach(step, step.lastDriveEdgeTime + OnTimeHold(ctx) - step.time);
    Land(step, NextEdgeTimer(st, set.outputCount));
    // A switch request raised without a delay is due now, and the switch's new state shows
    // only through a solve: it is passed like a crossing, not after a whole step in its old state.
    const PrimaryStateRec& requests = ctx->primary;
    if (requests.switch1OnRequest || requests.switch1OffRequest || requests.clampSwitchOnRequest ||
        requests.clampSwitchOffRequest)
        Reach(step, kTimerResolution);
    if (ci.controlMode == kHystereticMode) Reach(step, TimeToHystereticCrossing(ctl));
    if (ci.clockEnabled) {
        Reach(step, TimeToClockTurn(ci, ctl));
        const double crossing = TimeToComparatorCrossing(ci, ctl);
        if (step.driveOn || !RampMode(ci)) {
            // One the drive did not take as due now is stepped onto, however near.
            if (crossing > 0.0 && DueNow(crossing) && !CrossingDueNow(ci, crossing, lastStep, set))
                step.nextTimeStep = std::min(step.nextTimeStep, crossing);
            else
                Land(step, crossing);
        }
        // The control voltage moves too (an average-current loop's amplifier following its sensed
        // current, which a core-loss shunt across the choke swings): closing on the clock faster
        // than the clock alone, a step landed by the clock's rate passed the crossing and the
        // pulse ended at the step's end, the duty moving in whole steps (the steady state's
        // Newton steps then found no point: average_current's choke at 20 W). The step goes
        // part of the way to where the difference's own rate over the last step takes it to 0:
        // that rate is no prediction past a turn (a fast sine's trough stopping short of the
        // clock), and a step landed on it left the difference within the drive's resolution
        // there, which ended the pulse a sine period early. The drive still judges the crossing
        // by the clock, since a sensed jump shows a rate its circuit does not keep up.
        if (!RampMode(ci) && ctl.pwmComparatorDifferential > 0.0 && Known(ctl.pwmComparatorDifferentialSlope) &&
            -ctl.pwmComparatorDifferentialSlope > kControlLead * ctl.clockSlope)
            Land(step, kControlApproach * ctl.pwmComparatorDifferential / -ctl.pwmComparatorDifferentialSlope);
        // While the comparator closes in on its crossing, the control-side sines that move it.
        if (crossing > 0.0) {
            ProposeSourcePhaseStep(step, ci.veaReferenceAcOn, ci.veaReferenceAmplitude, ci.veaReferenceFrequency);
            ProposeSourcePhaseStep(step, ci.errorInjectionOn, ci.errorInjectionAmplitude, ci.errorInjectionFrequency);
            ProposeSourcePhaseStep(step, ci.currentInjectionOn, ci.currentInjectionAmplitude,
                                   ci.currentInjectionFrequency);
        }
    }
    // A step ends on every breakpoint of the line's tables and of the enabled control-side
    // sources' tables, and the step that starts on one has its devices judged (AnalDABC.cpp).
    if (step.time >= st.tableCornerAhead) {
        st.tableCornerAhead = std::numeric_limits<double>::infinity();
        JudgeNextStepDevices();
    }
    ProposeBreakpoint(step, st, ctx->pTable101[kLineOffsetTable]);
    ProposeBreakpoint(step, st, ctx->pTable101[kLineMagnitudeTable]);
    if (ci.veaReferenceAcOn) ProposeBreakpoint(step, st, ctx->pTable101[kVeaReferenceTable]);
    if (ci.errorInjectionOn) ProposeBreakpoint(step, st, ctx->pTable101[kErrorInjectionTable]);
    if (ci.currentInjectionOn) ProposeBreakpoint(step, st, ctx->pTable101[kCurrentInjectionTable]);
    // Each output's load: its resistor's zero crossing, and each point of its current source's table.
    // The step follows the source's sine too: the step's end sets its current for the whole step,
    // and a dry choke's output, held at 0 V by the source's short, took 124 us of a 5 kHz sine
    // that had turned (load_source at 37 Hz: the output at -1.46 V, both rectifiers 0.76 V past
    // their knee).
    for (int32_t j = set.outputCount - 1; j >= 0; --j) {
        CalcLoadStepLimits(*ctx, j);
        const LoadNetworkInputRec& ld = *ctx->pLoadNetworkInput[j];
        if (ld.currentSourceOn) {
            ProposeBreakpoint(step, st, ctx->pTable101[kLoadSourceTable + j]);
            // (Looked at only where the step is longer: 1/(20 f) is pi/10 of the phase.)
            if (ld.sourceFrequency > 0.0 && ld.sourceSineAmplitude != 0.0 &&
                !(step.nextTimeStep > 0.0 && step.nextTimeStep * 20.0 * ld.sourceFrequency <= 1.0))
                ProposeSourcePhaseStep(step, 1, ld.sourceSineAmplitude, ld.sourceFrequency);
        }
    }
    // The current limit ends the pulse where its filtered sense crosses the threshold: land there.
    if (ci.currentLimitEnabled && step.driveOn && ctl.comparatorAux <= 0.5 && ctl.currentLimitFeedbackSlope > 0.0 &&
        ctl.currentLimitFeedback < ci.currentLimitThreshold)
        Reach(step, (ci.currentLimitThreshold - ctl.currentLimitFeedback) / ctl.currentLimitFeedbackSlope);

    // A time-domain run steps straight onto an output rectifier's predicted current end. A
    // sweep closes in on it in shrinking steps: its small-signal phase shows any shift of the
    // commutation from one period to the next.
    const int32_t shrink = set.analysisKind >= 2 ? 1 : 0;
    const int32_t n = set.outputCount;
    const bool ring = pri.switchState == 3;
    for (int32_t j = 0; j < n; ++j) {
        const SecondaryRectifierStateRec& rs = ctx->secondaryRectifier[j];
        const OutputStepStore& o = st.output[j];
        // A driven channel's current passes through zero without an event.
        if (rs.rectifier1On && !rs.switchPathAOn) ProposeCurrentEnd(step, o.forwardCurrent, o.forwardSlope, shrink);
        if (rs.diodeConducting && !rs.switchPathBOn)
            ProposeCurrentEnd(step, o.freewheelCurrent, o.freewheelSlope, shrink);
        // A blocking rectifier whose voltage rises towards its forward voltage turns on where it
        // reaches it: (Vf - V)/r, r the voltage's rate over the last step. (A forward rectifier
        // that comes on at the primary's turn-on, where its voltage steps, has no rate to
        // predict from; one that comes on at the reset's end rises to it.)
        const SecondaryRectifierInputRec& ri = *ctx->pSecondaryRectifierInput[j];
        const StepWatch* w = st.watch.output[j];
        if (!rs.diodeConducting && !(SyncPosition(ri, 1) && rs.switchPathBOn))
            ProposeTurnOn(step, o.freewheelVoltage, w[kWatchFreewheelVoltage], PositionDiode(ri, 1).forwardVoltage, ring);
        if (!rs.rectifier1On && !(SyncPosition(ri, 0) && rs.switchPathAOn))
            ProposeTurnOn(step, o.forwardVoltage, w[kWatchForwardVoltage], PositionDiode(ri, 0).forwardVoltage, ring);
    }
    if (ResetInterval(pri.switchState)) {
        const ResetDiodeCurrent d = ResetDiodesCarry(*ctx);
        ProposeCurrentEnd(step, d.current, d.slope);
    }
    // (The reset rectifier's own current, ResetRectifierCarries.)
    if (ResetInterval(pri.switchState) && pri.resetRectifierOn)
        ProposeCurrentEnd(step, pri.resetRectifierAnodeToCathodeCurrent, st.resetCurrentSlope);
    // The active clamp's ring towards the return: switch 1's body diode turns on where the drain
    // reaches it, at the winding voltage's rate. (Asked only where that lies within the step: a
    // proposal past it changes nothing, and this runs at every step of the clamp.)
    if (ResetInterval(pri.switchState) && IsActiveClamp(ctx->pPrimaryInput->topology)) {
        const StepWatch& w = st.watch.primary[kWatchWindingVoltage];
        const double vf = ctx->pPrimaryInput->switch1DiodeParamA, v = -pri.switch1Voltage;
        if (w.rate * (step.nextTimeStep + kEventReached) > vf - v) ProposeTurnOn(step, v, w, vf, ring);
    }
    // The active clamp's switch 1 body diode carries a negative current up to zero.
    if (pri.switchState == 2 && !pri.switch1Conducting && pri.switch1DiodeConducting) {
        const ResetDiodeCurrent d = ResetDiodesCarry(*ctx);
        ProposeCurrentEnd(step, -d.current, -d.slope);
    }
    {
        // The line diodes' ends, apart: the nearest of them is a current end (event proposals
        // take the smallest whatever their order).
        const double before = step.nextTimeStep;
        step.nextTimeStep = std::numeric_limits<double>::infinity();
        const double turn = ProposeLineDiodeEvents(step);
        t_nearestCurrentEnd = std::min({t_nearestCurrentEnd, step.nextTimeStep, turn});
        step.nextTimeStep = std::min(before, step.nextTimeStep);
    }
    ProposeFilterSenseEvents(step);
    ProposeSenseRectifierEnd(step);
    // A reversed primary current drawn through the input capacitor while the switch is on:
    // a step ends where it turns.
    const StepWatch& draw = st.watch.primary[kWatchBulkDraw];
    if (pri.switchState == 2 && draw.seen && draw.value < 0.0 && draw.rate > kStalledRate)
        step.LimitTimeStep(-draw.value / draw.rate, 0, 0);
    // While the switch is on and an output's freewheel rectifier still hands its current over
    // to the forward one through the leakage, the step holds at the overlap step. Not in a
    // sweep: there the hand-over's end is closed in on (above), and a fixed step would end it
    // a fraction of a step differently from one period to the next, which the small-signal
    // phase reads (a degree at 1 kHz on ac_bridge).
    step.commutationOverlap = CommutationOverlap(*ctx);
    if (step.commutationOverlap && pri.switchState == 2 && !shrink && HandOver(*ctx))
        step.LimitTimeStep(set.stepSetupParamB, 0, 0);  // overlapTimeStep
    // A choke's core-loss shunt behind the leakage: its own time constant after each edge.
    if (const double shunt = CoreLossShuntStep(*ctx)) step.LimitTimeStep(shunt, 0, 0);

    // Every storage element: at most one per cent of its reference in a step.
    const int32_t phases = set.linePhaseCount == 2 || set.linePhaseCount == 3 ? set.linePhaseCount : 1;
    for (int32_t p = phases - 1; p >= 0; --p) LinePhaseStepLimits(*ctx, p);
    // The current sense transformer likewise, against the largest current it has carried; this
    // proposal takes the user's step attenuation.
    const PrimaryInputRec& pi = *ctx->pPrimaryInput;
    if (pi.currentSenseTransformerOn) {
        const StepWatchStore& ws = st.watch;
        ProposeOnePerCent(step, ws.senseCurrentPeak[0], ws.primary[kWatchSenseCurrent].rate, 1);
        if (pi.secondSwitchOn) ProposeOnePerCent(step, ws.senseCurrentPeak[1], ws.primary[kWatchSenseCurrent2].rate, 1);
        ProposeSenseRelaxation(*ctx, step);
    }
    for (int32_t j = n - 1; j >= 0; --j) OutputStepLimits(*ctx, j);

    // Growth: at most 10 ns after a step of 1 ns or less, else twice the last step.
    if (lastStep > 0.0) step.nextTimeStep = std::min(step.nextTimeStep, lastStep <= kRestartStep ? kFirstGrowthCap
                                                                                                 : kStepGrowth * lastStep);
    if (IsResonantReset(pi.topology)) ResetCapacitorStepLimits(*ctx);
    st.edgeSwingStep = st.switchStateChanged ? EdgeSwing(*ctx) : 0.0;
    // Where the swing takes half the step or more, what the step shows of the hand-over's slope
    // is the swing's, and the step after it is no prediction of its end (feed_forward at 10 MHz:
    // a 45 ps first step, 29 ps of it the swing, then a whole nanosecond that carried the
    // freewheel rectifier 23 mA backwards).
    step.nextTimeStep = std::max(step.nextTimeStep, st.edgeSwingStep);
    if (st.edgeSwingStep > 0.0 && st.edgeSwingStep >= 0.5 * step.nextTimeStep)
        st.handOverAfterSwing = pri.switchState == 2 ? 1 : 2;
    if (LandsEdges(set)) LandOnEdges(*ctx);

    const double h = step.nextTimeStep;
    if (!(h > 0.0) || !std::isfinite(h)) return 0;
    st.stepRampPeak = std::max(st.stepRampPeak, h);
    // A step that ends within the slack of the end time ends there exactly: what is left is
    // rounding (an edge landed on at the end time computes its own time), and a step for it
    // would run past the end by a whole step. A time-domain run's only: a sweep runs to its own end.
    if (set.analysisKind <= 1 && !step.settling && std::fabs(set.endTime - (step.time + h)) <= kEndLandingSlack)
        step.time = set.endTime;
    else
        step.time += h;
    step.cycleTime += h;
    step.inverseTimeStep = 1.0 / h;
    step.inverseTimeStepTermA = h;
    st.rectifierWatchDue = RectifierWatchDue(*ctx, h);
    return 1;
}

int32_t RectifiersTurningBack(const AnalysisContext& ctx, int32_t rectifiers) {
    const double h = ctx.stepState.inverseTimeStepTermA;
    // Backwards at the step's end, not merely falling: a current falling fast towards its end is
    // the short conduction the winding's swing gives, and its end is the rule's after the step.
    // Nor rising from a trickle's backwards current (a hundredth of the most its choke has
    // carried), however short the step: open, the rectifier is past its knee, and on, the winding
    // drives it forward. The bulk's sag through its ESL in a turn-on's first step (a walking
    // core's 117 A of magnetising current reversing in it) left feed_forward's forward rectifier
    // at 10 MHz 0.3 mA backwards; put on again for the 0.1 ns step after, it rose halfway back,
    // and left open for that it blocked 25 V past its knee at each turn-on.
    const auto back = [h](double current, double slope, double trickle) {
        return current <= 0.0 && !CurrentStarting(current, slope, h, trickle);
    };
    const int32_t n = std::clamp<int32_t>(ctx.pSettings->outputCount, 0, kMaxOutputs);
    int32_t turned = 0;
    for (int32_t j = 0; j < n; ++j) {
        const OutputStepStore& o = ctx.engine.output[j];
        const double trickle = kTrickleShare * ctx.engine.watch.chokeCurrentPeak[j];
        if ((rectifiers & (1 << (2 * j))) && back(o.forwardCurrent, o.forwardSlope, trickle)) turned |= 1 << (2 * j);
        if ((rectifiers & (1 << (2 * j + 1))) && back(o.freewheelCurrent, o.freewheelSlope, trickle))
            turned |= 1 << (2 * j + 1);
    }
    return turned;
}

int32_t DetermineTimeStepAfterStep() {
    AnalysisContext* ctx = GetAnalysisContext();
    StepStateRec& step = ctx->stepState;
    const AnalysisSettingsRec& set = *ctx->pSettings;
    EngineStore& st = ctx->engine;
    PrimaryStateRec& pri = ctx->primary;
    const double h = step.inverseTimeStepTermA;

    // (A timer's edge lets a channel go, or drives one: DevicesAfterChannelEdge.)
    if (CountDownEdgeTimers(*ctx, h)) DevicesAfterChannelEdge();

    int32_t event = 0;
    const int32_t topology = ctx->pPrimaryInput->topology;
    // While an output's forward rectifier still hands its current over at the turn-off, the
    // reset path carries that current reflected beside the magnetising current, and falls with
    // the hand-over's slope: its end is looked for once the hand-over is done (asked only where
    // the reset's current seems to end).
    if (IsActiveClamp(topology)) {
        event = ActiveClampDiodeEvents(*ctx);
    } else if (IsResonantReset(topology) && ResetInterval(pri.switchState)) {
        // The capacitor carries the primary current through zero: the off state lasts until
        // the next turn-on, the body diode holding the drain at the return when it rings back.
        if (!pri.switch1DiodeConducting && pri.switch1Voltage < -ctx->pPrimaryInput->switch1DiodeParamA) {
            pri.switch1DiodeConducting = 1;
            event = 1;
        } else if (pri.switch1DiodeConducting && pri.switch1Current >= 0.0) {
            pri.switch1DiodeConducting = 0;
            event = 1;
        }
    } else if (IsResetWinding(topology)) {
        if (pri.switchState == 1 && CurrentEnded(pri.resetRectifierAnodeToCathodeCurrent, st.resetCurrentSlope) &&
            !ForwardCurrentEnds(*ctx)) {
            pri.resetRectifierOffRequest = 1;
            event = 1;
        }
    } else if (pri.switchState == 1 && !IsActiveClamp(topology) &&
               CurrentEnded(ResetDiodesCarry(*ctx).current, ResetDiodesCarry(*ctx).slope) && !ForwardCurrentEnds(*ctx)) {
        // The active clamp's switch carries the current through zero until the next turn-on.
        if (IsPassiveClamp(topology)) pri.clampRectifierOffRequest = 1;
        else pri.resetRectifiersOffRequest = 1;
        event = 1;
    }
    const int32_t primaryEnd = event;
    if (pri.switchState == 0 && ResetPathForwardBiased(*ctx)) {
        st.resetPathOnRequest = 1;
        event = 1;
    }
    int32_t currentEnd = 0;
    const bool ring = pri.switchState == 3;
    for (int32_t j = 0; j < set.outputCount; ++j) {
        SecondaryRectifierStateRec& rs = ctx->secondaryRectifier[j];
        const SecondaryRectifierInputRec& ri = *ctx->pSecondaryRectifierInput[j];
        const OutputStepStore& o = st.output[j];
        // A driven channel conducts whatever its current; its timers turn it on and off.
        if (SyncPosition(ri, 0) && rs.switchPathAOn) {
            if (!rs.rectifier1On) rs.rectifier1On = event = 1;
        } else if (rs.rectifier1On) {
            if (CurrentEnded(o.forwardCurrent, o.forwardSlope)) {
                rs.rectifier1On = 0;
                currentEnd = 1;
            }
        } else if (KneeReached(o.forwardVoltage, PositionDiode(ri, 0).forwardVoltage, st.watch.output[j][kWatchForwardVoltage], h, ring)) {
            rs.rectifier1On = 1;
            event = 1;
        }
        if (SyncPosition(ri, 1) && rs.switchPathBOn) {
            if (!rs.diodeConducting) rs.diodeConducting = event = 1;
        } else if (rs.diodeConducting) {
            if (CurrentEnded(o.freewheelCurrent, o.freewheelSlope)) {
                rs.diodeConducting = 0;
                currentEnd = 1;
            }
        } else if (KneeReached(o.freewheelVoltage, PositionDiode(ri, 1).forwardVoltage, st.watch.output[j][kWatchFreewheelVoltage], h, ring)) {
            rs.diodeConducting = 1;
            event = 1;
        }
        rs.outputConducting = rs.rectifier1On || rs.diodeConducting;
    }
    if (UpdateLineDiodeConduction()) event = 1;
    if (UpdateFilterSenseDiodes()) event = 1;
    if (UpdateSenseRectifier()) event = 1;
    st.outputCurrentEndsOnly = currentEnd && !event;
    // While the switch is on the line holds the windings: an end then frees none.
    st.currentEndThisStep = currentEnd | primaryEnd | st.edgeDiodesOpened;
    event |= currentEnd;
    st.deviceEventThisStep = event;
    step.settlingFlagB = event;  // EventThisStep

    WatchStepQuantities(*ctx, h);
    step.nextTimeStep = set.initialTimeStep;  // the largest step
    if (set.analysisKind <= 1 && !step.settling) ProposeNextStepTime(ctx->pSettings, step);
    // (The switching period's end needs no landing of its own: the clock's turn, which starts
    // the period, is landed on before the step.)
    // The last step of a time-domain run ends on the end time (a turn-on transient, settling
    // throughout, runs on past it). A sweep runs to its own end: the design's run length is no
    // part of it.
    const double left = set.endTime - step.time;
    if (set.analysisKind <= 1 && left < step.nextTimeStep && !step.settling && left > kEndLandingSlack)
        step.LimitTimeStep(left, 0, 1);
    return 1;
}

// The loop's trial periods: the start state's snapshots, whole periods stepped as a run steps
// them, the per-quantity correction, the error amplifier's offset and the period samples.
#include "analysis/timedomain/AnalLoop.h"

#include <algorithm>
#include <cmath>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalSrcCycle.h"
#include "analysis/timedomain/AnalDABC.h"
#include "analysis/timedomain/AnalLoopShared.h"
#include "analysis/timedomain/AnalSetT.h"
#include "analysis/timedomain/AnalTime.h"
#include "records/Utils.h"

using namespace loop_parts;

namespace {

// Message code that RunLoopCycles reports, with code 5006, when the step time passes its deadline.
constexpr UINT kNoPeriodEnd = 58960;
// Slack in switching periods added to every RunLoopCycles deadline after the mode's own span. At a
// 10 µs period this gives 1 ms of slack.
constexpr double kPeriodsWithoutEnd = 100.0;

}  // namespace

namespace loop_parts {

// Copies every stepping record from the context into the block, over all kMaxLinePhases and
// kMaxOutputs slots whether in use or not. LoadAnalysisSnapshot mirrors it field for field, so
// both must list the same records. A record copied by only one would carry over from one trial
// into the next.
void StoreAnalysisSnapshot(AnalysisStateBlock& b) {
    const AnalysisContext& c = *GetAnalysisContext();
    b.step = c.stepState;
    for (int32_t p = 0; p < kMaxLinePhases; ++p) b.linePhase[p] = c.linePhase[p];
    b.lineRectifier = c.lineRectifier;
    b.inputCapacitor = c.inputCapacitor;
    b.primary = c.primary;
    for (int32_t j = 0; j < kMaxOutputs; ++j) {
        b.secondaryWinding[j] = c.secondaryWinding[j];
        b.secondaryRectifier[j] = c.secondaryRectifier[j];
        b.outputChoke[j] = c.outputChoke[j];
        b.outputFilter[j] = c.outputFilter[j];
        b.loadNetwork[j] = c.loadNetwork[j];
    }
    b.control = c.control;
    b.engine = c.engine;
}

// Rewinds the context to a block taken by StoreAnalysisSnapshot, so that the next trial starts
// from exactly that state.
void LoadAnalysisSnapshot(const AnalysisStateBlock& b) {
    AnalysisContext& c = *GetAnalysisContext();
    c.stepState = b.step;
    for (int32_t p = 0; p < kMaxLinePhases; ++p) c.linePhase[p] = b.linePhase[p];
    c.lineRectifier = b.lineRectifier;
    c.inputCapacitor = b.inputCapacitor;
    c.primary = b.primary;
    for (int32_t j = 0; j < kMaxOutputs; ++j) {
        c.secondaryWinding[j] = b.secondaryWinding[j];
        c.secondaryRectifier[j] = b.secondaryRectifier[j];
        c.outputChoke[j] = b.outputChoke[j];
        c.outputFilter[j] = b.outputFilter[j];
        c.loadNetwork[j] = b.loadNetwork[j];
    }
    c.control = b.control;
    c.engine = b.engine;
}

}  // namespace loop_parts

namespace {

// False when no quit event is attached, so such runs end only by their own end conditions or by a
// failure.
bool QuitRequested(const AnalysisContext& ctx) { return ctx.pQuitEvent && ctx.pQuitEvent->IsSet(); }

// In hysteretic control a period that outgrows its limit cannot reach the target frequency.
int32_t CheckComparatorHysteresis(const AnalysisContext& ctx) {
    // Mode 3 is the hysteretic mode, the same test as in RunLoopCycles. The 0 returned here
    // becomes code 5035 and a failure return there.
    if (ctx.pControlInput->controlMode == 3 && ctx.stepState.cycleTime > ctx.pSettings->comparatorHysteresisLimit) {
        ReportMessageFirstBox(52083);
        return 0;
    }
    return 1;
}

}  // namespace

// One relaxation step for a scalar: the error is the trial's end minus its start, and the value
// moves by factor·error. The factor halves when the error grew, or when its sign flipped and it
// fell by less than half. It grows by 1.5 when the sign held, the error shrank by under 10 % and
// the factor is below 0.6. Example: previous error 1.0, new error 0.95 with the same sign, factor
// 0.4 → factor 0.6, value += 0.57.
int32_t CorrectQuantity(IterationVar& v, int32_t* converged, double* value, double start, double end,
                        double tolerance, int code) {
    v.previousError = v.error;
    v.previousSign = v.sign;
    v.error = end - start;
    v.sign = v.error > 0.0 ? 1 : 0;
    const double e = std::fabs(v.error), p = std::fabs(v.previousError);
    const bool changed = v.sign != v.previousSign;
    if (e > p) v.factor /= 2.0;
    else if (changed && e > 0.5 * p) v.factor /= 2.0;
    else if (!changed && e > 0.9 * p && e < p && v.factor < 0.6) v.factor *= 1.5;
    *value += v.factor * v.error;
    // Only ever clears *converged, so the caller must set it before a pass over its quantities. A
    // factor worn down to 0.001 no longer blocks convergence.
    if (e > std::max(std::fabs(tolerance), 0.001) && v.factor > 0.001) *converged = 0;
    // With logging on and a floating-point status flagged, Code's result for the caller's code is
    // returned instead of the finiteness check.
    if (GetAnalysisContext()->pSettings->loggingOn && CheckFloatingPointStatus()) return Code(code);
    return std::isfinite(*value) ? 1 : 0;
}

namespace loop_parts {

// Steps the engine as a run does, whole periods. Mode 0 one period (samples and control
// integrals), 1 until the settle time at a period start, 2 until the clamp quantities have
// turned more than twice. 0 ended, 1 failure, 2 quit.
int32_t RunLoopCycles(CycleSample* start, CycleSample* end, LoopCyclesResult& r, int32_t mode, double settle,
                      PrimaryWalk* walk) {
    // Each step runs in the run's order: switch state, control state, time step, matrices, control
    // quantities. Then come this mode's bookkeeping and the advance by DetermineTimeStepAfterStep.
    AnalysisContext& ctx = *GetAnalysisContext();
    StepStateRec& step = ctx.stepState;
    ControlStateRec& ctl = ctx.control;
    const ControlInputRec& ci = *ctx.pControlInput;
    PrimaryStateRec& pri = ctx.primary;
    const bool hysteretic = ci.controlMode == 3;
    double onTime = 0.0, counted = 0.0;
    bool started = false, firstEdge = true, done = false;
    int32_t turns1 = 0, turns2 = 0, periodStarts = 0;
    bool rising1 = false, rising2 = false, lastRising1 = false, lastRising2 = false;
    // Seeded from the entry state, so the first period start in mode 2 compares against where the
    // call began.
    double prev1 = pri.clampCapacitorVoltage, prev2 = pri.clampCapacitorCurrent;
    if (mode == 0) {
        r.balance = r.integralB = r.lastFlow = r.integralA = 0.0;
        // Hysteretic control clears its filter input and puts the ramp at the control voltage. It
        // also sets a slightly negative comparator differential and forces a 1 ns first step. Its
        // start sample waits for the first rising drive edge.
        if (hysteretic) {
            ctl.hystInput = 0.0;
            ctl.rampCapacitorVoltage = ctl.pwmControlVoltage;
            ctl.pwmComparatorDifferential = -0.0001;
            step.nextTimeStep = 1e-9;
        } else {
            // A clocked period begins where the trial begins, so its start sample is taken now.
            CaptureCycleSample(start);
        }
    } else if (mode == 2) {
        r.max1 = r.min1 = pri.clampCapacitorVoltage;
        r.max2 = r.min2 = pri.clampCapacitorCurrent;
    } else {
        // Mode 1 resets the same two comparator values as hysteretic mode 0, but leaves the ramp
        // and the time step as they are.
        ctl.hystInput = 0.0;
        ctl.pwmComparatorDifferential = -0.0001;
    }
    const double period = step.switchingPeriod;
    // A period that never ends (the clock never restarts) must not hold the run.
    // The clamp's measuring run may take its 101 period starts before it ends.
    const double deadline =
        step.time + (mode == 1 ? settle : 0.0) + (mode == 2 ? 101.0 * period : 0.0) + kPeriodsWithoutEnd * period;
    // Set once any step of this call finds the primary in switch state 2. Mode 0 reports it
    // through r.stateTwo.
    bool sawStateTwo = false;
    for (;;) {
        const int32_t wasOn = step.driveOn;
        if (!DeterminePrimarySwitchState()) {
            Code(5001);
            ReportMessageFirstBox(52210);
            return 1;
        }
        if (pri.switchState == 2) sawStateTwo = true;
        if (!UpdateControlSectionState()) {
            Code(5002);
            ReportMessageFirstBox(52187);
            return 1;
        }
        if (!DetermineTimeStep()) {
            Code(5003);
            ReportMessageFirstBox(52211);
            return 1;
        }
        if (!AssembleStateMatrices()) {
            Code(5004);
            return 1;
        }
        if (!CalcControlSectionQuantities()) {
            Code(5005);
            ReportMessageFirstBox(52187);
            return 1;
        }
        if (!CheckComparatorHysteresis(ctx)) {
            Code(5035);
            return 1;
        }
        // The step length weighting the on-time and the integrals is read from
        // inverseTimeStepTermA.
        const double dt = step.inverseTimeStepTermA;
        if (mode == 0) {
            if (step.driveOn) onTime += dt;
            // Clocked control counts from the first step, hysteretic control only from the first
            // rising drive edge.
            if (!hysteretic || (step.driveOn && !wasOn)) started = true;
            if (started) {
                counted += dt;
                // The integrator current summed over the period, whose sign FindControlOffset
                // drives toward zero. lastFlow holds only the last step's share, being assigned
                // rather than summed.
                r.balance += (ctl.errorAmpFlowA + (ci.hasErrorAmpFlowB ? ctl.errorAmpFlowB : 0.0)) * dt;
                if (ci.hasErrorAmpStateB) r.lastFlow = ctl.errorAmpFlowC * dt;
                if (ci.hasCurrentAmp) {
                    r.integralB += ctl.currentAmpFlowB * dt;
                    r.integralA += ctl.currentAmpFlowA * dt;
                }
            }
            if (!hysteretic) {
                // The clock restarts the period at the step that reaches its top.
                if (started && step.cycleTime == 0.0 && counted > 0.5 * period) {
                    CaptureCycleSample(end);
                    // Example: 4 µs on over 10 µs counted gives a duty of 0.4.
                    r.duty = onTime / counted;
                    done = true;
                    // Only ever set here. FindControlOffset clears it once, before its trials.
                    if (wasOn && sawStateTwo) r.stateTwo = 1;
                }
            } else if (step.driveOn && !wasOn) {
                // The first rising edge restarts both sums at this step's dt, dropping the time
                // before it. The second rising edge closes the period.
                if (firstEdge) {
                    CaptureCycleSample(start);
                    firstEdge = false;
                    onTime = dt;
                    counted = dt;
                } else {
                    CaptureCycleSample(end);
                    r.duty = onTime / counted;
                    done = true;
                }
            }
            // Holds the comparator input at its lower limit. The filtered value becomes an
            // implicit Euler step from the snapshot's value, with k = RC/dt. Example: RC = 1 µs
            // and dt = 0.1 µs give k = 10 and filtered = (u + 10·old)/11.
            if (hysteretic && ctl.pwmComparatorNonInverting < ci.veaLowerLimit) {
                ctl.pwmComparatorNonInverting = ci.veaLowerLimit;
                const double k = ci.hystFilterResistance * ci.hystFilterCapacitance / dt;
                ctl.hystFiltered = ((ctl.hystInput - ci.veaLowerLimit) + k * ctx.controlSnapshot.hystFiltered) / (k + 1.0);
                ctl.pwmComparatorDifferential = ctl.pwmComparatorNonInverting - ctl.rampCapacitorVoltage;
            }
        } else if (mode == 2 && step.cycleTime == 0.0) {
            // The first period start only takes the directions; it counts no turn.
            const double v1 = pri.clampCapacitorVoltage, v2 = pri.clampCapacitorCurrent;
            rising1 = prev1 < v1;
            rising2 = prev2 < v2;
            r.max1 = std::max(r.max1, v1);
            r.min1 = std::min(r.min1, v1);
            r.max2 = std::max(r.max2, v2);
            r.min2 = std::min(r.min2, v2);
            // Example: rising at starts 1 and 2 and falling at start 3 gives turns1 = 1.
            if (periodStarts > 0) {
                if (rising1 != lastRising1) ++turns1;
                if (rising2 != lastRising2) ++turns2;
            }
            lastRising1 = rising1;
            lastRising2 = rising2;
            ++periodStarts;
        }
        // Updated at every step, so a period start's direction compares with the step just before
        // it, not with the last period start.
        if (mode == 2) {
            prev1 = pri.clampCapacitorVoltage;
            prev2 = pri.clampCapacitorCurrent;
        }
        ++step.stepCount;
        if (!DetermineTimeStepAfterStep()) {
            Code(5006);
            ReportMessageFirstBox(52211);
            return 1;
        }
        // A quit is checked after each completed step and returns 2 with no code recorded.
        if (QuitRequested(ctx)) return 2;
        if (step.time > deadline) {
            Code(5006);
            ReportMessageFirstBox(kNoPeriodEnd);
            return 1;
        }
        bool ends = false;
        if (mode == 0) ends = done;
        // Hysteretic control starts its periods at the drive's rising edges, within a step.
        else if (mode == 1) {
            // The walk hears every period start, and the run ends only at one, so the state left
            // behind sits on a period boundary.
            const bool periodStart = hysteretic ? step.driveOn && !wasOn : step.cycleTime == 0.0;
            if (periodStart && walk) walk->PeriodStarted(ctx);
            ends = settle <= step.time && periodStart;
        }
        else {
            // A clamp that stays where it started over three periods (the state already
            // periodic) shows no swing to measure: the run ends there rather than after 100.
            const double v1 = std::fabs(pri.clampCapacitorVoltage), v2 = std::fabs(pri.clampCapacitorCurrent);
            // The window is 5e-5 of the magnitude, floored at 1 mV or 1 mA. A 40 V clamp gets a 2
            // mV window.
            const bool still = periodStarts >= 3 && r.max1 - r.min1 <= std::max(5e-5 * v1, 0.001) &&
                               r.max2 - r.min2 <= std::max(5e-5 * v2, 0.001);
            // Whatever triggers the end, the run stops only at a clocked period start.
            ends = ((turns1 > 2 && turns2 > 2) || periodStarts > 100 || still) && step.cycleTime == 0.0;
        }
        if (ends) return 0;
        if (step.stepCount % 200 == 0) PostRunStatus(998);
    }
}

}  // namespace loop_parts

namespace {

// An offset x at the error amplifier, folded into its state.
void FoldIntoAmplifier(const ControlInputRec& ci, ControlStateRec& c, double x) {
    // With limitSetB the state moves by x scaled by -num/den, otherwise by x. The output-side
    // value then gets x through the divider and gain ratios. Example, limitSetA: num 2, den1 1,
    // den2 4 → +0.5·x.
    if (ci.hasErrorAmpStateA)
        c.errorAmpStateA = ci.limitSetB ? c.errorAmpStateA - ci.offsetDividerNum * x / ci.offsetDividerDen
                                        : c.errorAmpStateA + x;
    double v = ci.hasErrorAmpStateC ? c.errorAmpStateC : c.errorAmpStateB;
    if (ci.limitSetB)
        v += ci.offsetDividerNum * x / ci.offsetDividerDen * ci.offsetGainNum / ci.offsetGainDen1 / ci.offsetGainDen2;
    else if (ci.limitSetA)
        v += ci.offsetGainNum * x / ci.offsetGainDen1 / ci.offsetGainDen2;
    else
        v += x;
    // When both flags are set, C and B take the same value.
    if (ci.hasErrorAmpStateC) c.errorAmpStateC = v;
    if (ci.hasErrorAmpStateB) c.errorAmpStateB = v;
}

}  // namespace

namespace loop_parts {

// Trial periods with an offset added at the error amplifier, until its integrator balances.
// 0 found, 1 failure, 2 quit, 3 limit.
int32_t FindControlOffset(CycleSample* start, CycleSample* end, AnalysisStateBlock& block, double* offset,
                          LoopCyclesResult& r) {
    AnalysisContext& ctx = *GetAnalysisContext();
    const ControlInputRec& ci = *ctx.pControlInput;
    const ControlStateRec& ctl = ctx.control;
    // The offset step. It adapts after every trial but the first.
    double s = 0.01;
    double balance = 0.0, duty = 0.0;
    int32_t sign = 0;
    r.stateTwo = 0;
    for (int32_t n = 0;;) {
        // Posts status before trials 1, 51, 101 and so on.
        if (n % 50 == 0) PostRunStatus(998);
        ++n;
        const double previousBalance = balance, previousDuty = duty;
        const int32_t previousSign = sign;
        // Each trial is one period from the context, which the previous iteration rewound to the
        // block with the new offset.
        const int32_t result = RunLoopCycles(start, end, r, 0, 0.0);
        if (result == 1) {
            Code(5007);
            ctx.pParams->runStatus = 2;
            return 1;
        }
        if (result == 2) {
            Code(5008);
            ctx.pParams->runStatus = 2;
            return 2;
        }
        bool done = false;
        // The search stops when the control voltage reaches the active limit pair. The last offset
        // is still applied before returning.
        const double m = ctl.pwmControlVoltage;
        if (!ci.limitSetA) done = m <= ci.veaLowerLimit || ci.errorUpperLimit <= m;
        else if (!ci.limitSetB) done = m <= 0.0 || ci.pwmLimitUpperA <= m;
        else done = m <= ci.pwmLimitLowerB || ci.pwmLimitUpperB <= m;
        balance = r.balance;
        duty = r.duty;
        sign = balance > 0.0 ? 1 : 0;
        // The step divides by 3 when the balance grew, or when it flipped sign without halving. It
        // multiplies by 1.5 when the sign held and the balance fell by less than 30 %. Example:
        // 2e-3 then 1.6e-3 with the same sign takes s from 0.01 to 0.015.
        if (n > 1) {
            const double e = std::fabs(balance), p = std::fabs(previousBalance);
            if (e > p) s /= 3.0;
            else if (sign != previousSign && e >= 0.5 * p) s /= 3.0;
            else if (sign == previousSign && e > 0.7 * p) s *= 1.5;
        }
        // Four cases count as balanced. A positive balance with zero duty. A negative balance in
        // switch state two. A duty settled within 1e-4, nonzero and without state two. A step worn
        // below 1e-5.
        const bool balanced = (balance > 0.0 && duty == 0.0) || (balance < 0.0 && r.stateTwo) ||
                              (std::fabs(duty - previousDuty) < 0.0001 && duty != 0.0 && !r.stateTwo) || s < 1e-5;
        if (balanced) {
            done = true;
            // Adds errorAmpStateBGain times the last step's flow over twice the switching period
            // to the block's B state.
            if (ci.hasErrorAmpStateB)
                block.control.errorAmpStateB += ci.errorAmpStateBGain * r.lastFlow / ctx.stepState.switchingPeriod / 2.0;
        }
        // Without an integrator current there is nothing to balance: the offset stays.
        const double before = *offset;
        // A positive balance lowers the offset and a negative one raises it. A zero balance raises
        // it only with flow B or state B present.
        if (balance < 0.0 || (balance == 0.0 && (ci.hasErrorAmpFlowB || ci.hasErrorAmpStateB)))
            *offset += s;
        else if (balance > 0.0)
            *offset -= s;
        // The offset goes into the amplifier's state as it is found, so that every later trial
        // period (this search's and the other levels') runs with it.
        FoldIntoAmplifier(ci, block.control, *offset - before);
        // Both the context and the block now hold the new offset, on return too.
        LoadAnalysisSnapshot(block);
        if (done) return 0;
        // The limit's message waits for the shooting refinement (RunInitializationLoop).
        if (n >= ctx.pSettings->initIterationLimit) return 3;
    }
}

// Switching periods in one cycle of the design's periodic sources (1 without any): the
// operating point repeats over that cycle, not over one switching period.
int32_t SourceCyclePeriods() {
    const AnalysisContext& ctx = *GetAnalysisContext();
    // A count below 1 is possible only as far as that helper allows. RefineOutputFilters floors it
    // at 1.
    return SwitchingPeriodsPerSourceCycle(*ctx.pSettings, *ctx.pLineSourceInput, ctx.pLoadNetworkInput);
}

}  // namespace loop_parts

// Writes only the outputs in use; the other slots keep their earlier contents. Always returns 1.
int32_t CaptureCycleSample(CycleSample* sample) {
    const AnalysisContext& ctx = *GetAnalysisContext();
    for (int32_t j = OutputsInUse(ctx) - 1; j >= 0; --j) {
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        sample->capA[j] = f.capAVoltage;
        sample->capA2[j] = f.capA2Voltage;
        sample->capB[j] = f.capBVoltage;
        sample->capB2[j] = f.capB2Voltage;
        sample->inductorB[j] = f.inductorBCurrent;
        sample->choke[j] = ctx.outputChoke[j].chokeCurrent;
    }
    const ControlStateRec& c = ctx.control;
    sample->currentEaOutput = c.currentEaOutput;
    sample->currentAmpStateA = c.currentAmpStateA;
    sample->currentAmpStateB = c.currentAmpStateB;
    sample->errorAmpStateA = c.errorAmpStateA;
    sample->errorAmpStateB = c.errorAmpStateB;
    sample->errorAmpStateC = c.errorAmpStateC;
    sample->clampCapacitorVoltage = ctx.primary.clampCapacitorVoltage;
    sample->clampCapacitorCurrent = ctx.primary.clampCapacitorCurrent;
    return 1;
}

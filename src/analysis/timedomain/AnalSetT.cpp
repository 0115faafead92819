// The switch state and the drive latch before the step, the control quantities after it.
#include "analysis/timedomain/AnalSetT.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalTableIndex.h"
#include "analysis/models/AnalCtrlSrc.h"
#include "analysis/models/AnalMCtl.h"
#include "analysis/models/AnalMHyst.h"
#include "analysis/models/AnalMOpto.h"
#include "analysis/models/AnalMRamp.h"
#include "analysis/models/AnalMVea.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/timedomain/AnalEdge.h"
#include "analysis/timedomain/AnalRepeat.h"
#include "analysis/timedomain/AnalSetTShared.h"
#include "records/Utils.h"

using namespace setup_parts;

namespace {

// Until the bulk reaches the error amplifier's turn-on level its reference stands at this
// mark (the references are locked out).
constexpr double kLockedReference = 1e-6;  // V
// The current limit lets go once its sense is this far under the threshold.
constexpr double kCurrentLimitMargin = 0.0001;  // V

// The devices that carry the core's current once switch 1 is off (the active clamp's
// switches follow their own timers).
void TurnOnResetPath(PrimaryStateRec& pri, int32_t topology) {
    if (IsPassiveClamp(topology)) pri.clampRectifierOn = 1;
    else if (IsResetWinding(topology)) pri.resetRectifierOn = 1;
    else if (!IsResonantReset(topology)) pri.resetRectifiersOn = 1;
}

// What the two-switch stage's reset diodes take from the turn-off (A; infinite: all of it): with
// a core-loss resistance across the winding, the winding's current less what the resistance takes
// at the reset's voltage, not the terminals' on-state current, which carries the resistance's own
// at the bulk's voltage. Taken from that (0.2 A for 16 mA, current_limit with 0.85 W in its
// transformer) a step that ended the diodes 9 mA backwards held, and one that put on diodes the
// resistance leaves nothing to ended 70 mA backwards; from this, the device rule opens them.
double ResetDiodesTakeAtTurnOff(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double g = ctx.engine.loss.centreConductance;
    constexpr double kAll = std::numeric_limits<double>::infinity();
    if (!IsTwoSwitch(pi.topology) || !(g > 0.0)) return kAll;
    const double iw = ctx.primary.primaryWindingCurrent;
    const double reset = ctx.inputCapacitor.inputVoltage + 2.0 * pi.sectionQuantityParamI;
    if (!Known(iw) || !std::isfinite(reset)) return kAll;
    return iw - g * reset;
}

// The reset path that conducts at once (two-switch diodes, clamp, reset winding) reverses
// every winding with the switch's turn-off, so the choke node of an output whose forward
// rectifier carries the choke current falls at once onto its freewheel rectifier, which takes
// the current over through the leakage. Found only by the next solve, that rectifier would
// come on a step late, the node held for that step at the reversed winding's voltage (-E
// instead of -Vf: -60 V on first_config's choke, and the volt-seconds of a nanosecond of
// on-time lost at every turn-off).
//
// A core-loss conductance g across the choke (or its skim winding) gives the node a second
// path. With the forward rectifier off the node floats where the choke current I_L flows
// through the shunt, at Vo - I_L/g; the freewheel rectifier conducts only if that is below its
// clamp -Vf', that is I_L > g·(Vo + Vf') (Vf' its knee and drop at I_L). Else the shunt
// carries the choke and the node stays above the clamp. Where it conducts, it cannot at the
// turn-off itself: the leakage Llk keeps the forward current at I_L + g·(Vn - Vo), Vn the
// node's on-state voltage, and the freewheel takes over only once that current has fallen by
// what the shunt takes between Vn and the clamp, g·(Vn + Vf'). The node falls towards -E with
// τ = Llk·g, reaching the clamp after t = τ·ln((Vn + E)/(E - Vf')) (E taken as the forward
// winding's n·Vbulk, which the two-switch reset reverses). Taken at once where t is under the
// timers' resolution (1 mW on first_config's choke: 4 ps); longer (2 W: 8 ns) the solve
// follows the fall, and taken at once the freewheel rectifier would show -g·(Vn + Vf'), -0.24 A,
// for a step.
// An inductance Ls in series without a shunt of its own (an unshunted skim inductor, the
// series element) splits the reversed loop with the leakage: the node jumps at once by
// Ls/(Llk + Ls) of (Vn + E) and then falls with τ = (Llk + Ls)·g. With the skim's 50 uH
// against the leakage that jump passes the clamp (skim_choke with 10 % on its choke, followed:
// the open freewheel rectifier at +47 V for the first step); a sense resistor's 0.1 nH moves
// nothing. Two shunted parts in series pass g_c·g_s/(g_c + g_s).
bool FreewheelTakesTheChokeAtOnce(const AnalysisContext& ctx, int32_t j) {
    const MagneticLossStore& loss = ctx.engine.loss;
    const OutputChokeInputRec& ci = *ctx.pOutputChokeInput[j];
    double g = loss.chokeOn[j] ? loss.chokeConductance[j] : 0.0;
    double series = ci.seriesElementOn && ci.seriesInductance > 0.0 ? ci.seriesInductance : 0.0;
    if (ci.skimWindingOn) {
        const InductorLoss& skim = loss.output[j][kLossSkim];
        if (skim.on && skim.conductance > 0.0) g = g > 0.0 ? g * skim.conductance / (g + skim.conductance) : 0.0;
        else if (ctx.outputChoke[j].skimInductance > 0.0) series += ctx.outputChoke[j].skimInductance;
    }
    if (!(g > 0.0)) return true;
    const RectifierDiode d = PositionDiode(*ctx.pSecondaryRectifierInput[j], 1);
    const double il = std::fabs(ctx.outputChoke[j].chokeCurrent);
    const double vo = std::fabs(ctx.outputFilter[j].outputVoltage);
    const double clamp = d.forwardVoltage + d.resistance * il;
    if (!(il > g * (vo + clamp))) return false;
    const TransformerParams& t = ctx.engine.xfmr;
    const double leakage = std::fmax(
        t.lp > 0.0 ? t.ls[j] - t.mps[j] * t.mps[j] / t.lp : ctx.secondaryWinding[j].windingInductance, 0.0);
    const double np = ctx.pPrimaryInput->primaryTurns;
    const double e = np > 0.0 ? std::fabs(ctx.pOutputFilterInput[j]->secondaryTurns) / np * ctx.inputCapacitor.inputVoltage
                              : 0.0;
    if (!(e > clamp)) return false;
    if (!(leakage + series > 0.0)) return true;
    const double vn = vo + std::fabs(ctx.outputChoke[j].windingVoltage);
    const double fall = (leakage + series) * g * std::log((vn + e) * leakage / (leakage + series) / (e - clamp));
    return fall < kTimerDue;
}

void FreewheelWithTheReset(AnalysisContext& ctx) {
    for (int32_t j = std::min(ctx.pSettings->outputCount, kMaxOutputs) - 1; j >= 0; --j) {
        SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        if (!rs.rectifier1On || rs.diodeConducting) continue;
        if (!FreewheelTakesTheChokeAtOnce(ctx, j)) continue;
        rs.diodeConducting = 1;
        rs.outputConducting = 1;
    }
}

// Likewise the switch's turn-on puts the bulk across the primary at once, n·Vbulk across each
// output's forward rectifier and its choke node: the node at the freewheel rectifier's -Vf while
// that carries the choke, at the output while the choke is idle. A forward rectifier biased past
// its knee by that conducts at once; found only by the next solve it would block for a step,
// the winding's voltage across it (27 V on first_config at 50 ohm, whose choke runs dry).
void ForwardWithTheSwitch(AnalysisContext& ctx) {
    const double vin = ctx.inputCapacitor.inputVoltage, np = ctx.pPrimaryInput->primaryTurns;
    if (!(vin > 0.0) || !(np > 0.0)) return;
    for (int32_t j = std::min(ctx.pSettings->outputCount, kMaxOutputs) - 1; j >= 0; --j) {
        SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
        if (rs.rectifier1On || SyncPosition(ri, 0)) continue;
        const double e = std::fabs(ctx.pOutputFilterInput[j]->secondaryTurns) / np * vin;
        const double node = rs.diodeConducting ? -PositionDiode(ri, 1).forwardVoltage
                                               : std::fabs(ctx.outputFilter[j].outputVoltage);
        if (!(e > node + PositionDiode(ri, 0).forwardVoltage)) continue;
        rs.rectifier1On = 1;
        rs.outputConducting = 1;
    }
}

// The passive clamp's end leaves the drain to the open switch alone (AnalMPri.h): the winding
// shows Vbulk - R·Im at once, and where that is positive each output whose freewheel rectifier
// carries the choke takes the core's current on its forward rectifier, both rectifiers holding
// the core. Found only by the next solve, the forward rectifier would block for a step, 2.6 V
// past its knee on passive_clamp, the more as the step shrinks. An idle choke's node sits at
// the output: the forward rectifier's trickle into it would end within picoseconds. Out of line:
// it runs at a reset's end, and inlined it cost every step a register.
[[gnu::noinline]] void ForwardWithTheClampsEnd(AnalysisContext& ctx) {
    if (!IsPassiveClamp(ctx.pPrimaryInput->topology)) return;
    const double np = ctx.pPrimaryInput->primaryTurns, r = ctx.pSettings->openResistance;
    const double open = (ctx.inputCapacitor.inputVoltage - r * ctx.primary.magnetizingCurrent) /
                        (1.0 + ctx.engine.loss.primaryConductance * r);
    if (!(open > 0.0) || !(np > 0.0)) return;
    for (int32_t j = std::min(ctx.pSettings->outputCount, kMaxOutputs) - 1; j >= 0; --j) {
        SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
        if (rs.rectifier1On || !rs.diodeConducting || SyncPosition(ri, 0)) continue;
        const double e = std::fabs(ctx.pOutputFilterInput[j]->secondaryTurns) / np * open;
        if (!(e > PositionDiode(ri, 0).forwardVoltage - PositionDiode(ri, 1).forwardVoltage)) continue;
        rs.rectifier1On = 1;
        rs.outputConducting = 1;
    }
}

// At each rising drive edge of hysteretic control: the period since the last one joins the
// running mean, and a new switching cycle starts (a very short first one is not counted).
void MeasureHystereticPeriod(StepStateRec& step) {
    if (step.stepCount == 0) step.driveEdgeCount = 0;
    if (step.driveEdgeCount != 0) {
        const double period = step.time - step.lastDriveEdgeTime;
        const double n = static_cast<double>(step.driveEdgeCount);
        const double mean = ((n - 1.0) * step.switchingPeriod + period) / n;
        step.switchingPeriod = mean;
        if (!step.settling && (period > 10.0 * mean || period < 0.1 * mean)) step.periodIrregular = 1;
    }
    if (step.cycleTime > step.switchingPeriod / 8.0 || step.periodCount != 0) ++step.periodCount;
    step.cycleTime = 0.0;
    step.settlingFlagA = 1;  // OnEdgeArmed
}

// A control-side source for this step: its phase moved on by the step, then its sine, offset
// and transient table. A source that has never run starts at phase 0.
int32_t StepControlSource(AnalysisContext& ctx, int table, double amplitude, double offset, double frequency,
                          double* phase, double* value) {
    constexpr double kTwoPi = 6.283185307179586;
    if (!(*phase >= 0.0 && *phase < kTwoPi)) *phase = 0.0;
    if (frequency > 0.0) *phase = std::fmod(*phase + kTwoPi * frequency * ctx.stepState.inverseTimeStepTermA, kTwoPi);
    TimeMagnitudeTable101* t = ctx.pTable101[table];
    int32_t active = 1;
    return EvalPwlAcSource(t, t ? &t->cursor : nullptr, value, nullptr, &active, amplitude, offset, *phase);
}

// The injections play in a turn-on or steady-state run and while a sweep settles; a sweep
// writes its own injection afterwards.
bool InjectionsPlay(const AnalysisContext& ctx) {
    return ctx.pSettings->analysisKind <= 1 || ctx.stepState.settling;
}

}  // namespace

int32_t DeterminePrimarySwitchState() {
    AnalysisContext* ctx = GetAnalysisContext();
    PrimaryStateRec& pri = ctx->primary;
    const int32_t before = pri.switchState;
    const int32_t topology = ctx->pPrimaryInput->topology;
    // Switch 1's body diode that held the clamp's ring at the return hands the current back to
    // the clamp switch, which conducted throughout: no turn-off, the windings keep their sense.
    bool clampThroughout = false;
    if (IsActiveClamp(topology)) {
        clampThroughout = before == 2 && pri.clampSwitchActive;
        DetermineActiveClampState(*ctx);
    } else if (pri.switch1OnRequest) {
        pri.switch1OnRequest = 0;
        pri.switch1OffRequest = 0;
        pri.switch1Conducting = 1;
        pri.resetRectifiersOn = 0;
        pri.resetRectifiersOffRequest = 0;
        pri.clampRectifierOn = 0;
        pri.clampRectifierOffRequest = 0;
        pri.resetRectifierOn = 0;
        pri.resetRectifierOffRequest = 0;
        pri.switch1DiodeConducting = 0;  // the channel takes the body diode's current
        ctx->engine.switchedRectifiersOn = 0;
        ctx->engine.resetBreakdownOn = 0;
        pri.switchState = 2;
    } else if (pri.switch1OffRequest) {
        pri.switch1OffRequest = 0;
        if (pri.switchState == 2) {
            pri.switch1Conducting = 0;
            ctx->engine.switchedRectifiersOn = 0;
            ctx->engine.resetBreakdownOn = 0;
            if (const double takes = ResetDiodesTakeAtTurnOff(*ctx); std::isfinite(takes))
                pri.transformerPrimaryCurrent = takes;
            TurnOnResetPath(pri, ctx->pPrimaryInput->topology);
            if (!IsResonantReset(topology)) FreewheelWithTheReset(*ctx);
            pri.switchState = 1;
        }
    } else if (pri.switchState == 0 && ctx->engine.resetPathOnRequest) {
        TurnOnResetPath(pri, ctx->pPrimaryInput->topology);
        pri.switchState = 1;
    } else if (pri.switchState == 1 &&
               (pri.resetRectifiersOffRequest || pri.clampRectifierOffRequest || pri.resetRectifierOffRequest)) {
        pri.resetRectifiersOffRequest = 0;
        pri.resetRectifiersOn = 0;
        pri.resetRectifierOffRequest = 0;
        pri.resetRectifierOn = 0;
        pri.clampRectifierOffRequest = 0;
        pri.clampRectifierOn = 0;
        pri.switchState = 0;
        ForwardWithTheClampsEnd(*ctx);
    }
    ctx->engine.resetPathOnRequest = 0;
    if (pri.switchState == 2 && before != 2) ForwardWithTheSwitch(*ctx);
    // The active clamp's capacitor reverses the windings as its switch or body diode takes the
    // primary current.
    if (IsActiveClamp(topology) && before == 2 && !clampThroughout && ResetInterval(pri.switchState) &&
        (pri.clampSwitchActive || pri.clampSwitchDiodeConducting))
        FreewheelWithTheReset(*ctx);
    if (IsResonantReset(topology) || IsActiveClamp(topology)) SettleResetInterval(*ctx);
    ctx->engine.switchStateChanged = pri.switchState != before;
    return 1;
}

int32_t UpdateControlSectionState() {
    AnalysisContext* ctx = GetAnalysisContext();
    StepStateRec& step = ctx->stepState;
    ControlStateRec& ctl = ctx->control;
    const ControlInputRec& ci = *ctx->pControlInput;
    EngineStore& st = ctx->engine;

    // The drive follows the PWM comparator; a clock that inhibits during its reset holds it
    // off while it falls, and the blanking holds it on for its share of the period.
    const bool inhibited = ci.clockEnabled && ci.clockInhibitDuringReset && ctl.clockSlope < 0.0;
    const bool currentLimited = ctl.comparatorAux > 0.5;
    const bool blanking = step.driveOn && step.time - step.lastDriveEdgeTime < OnTimeHold(ctx);
    // One pulse per clock period: an off edge holds the drive off until the next period starts,
    // so that a control voltage riding on the sensed ripple (average current) or a ramp's
    // reset cannot start a second pulse. Hysteretic control has no clock periods.
    // A crossing within the timer resolution is due now, like a timer: what is left of it after
    // the last step landed on it is rounding.
    const bool hysteretic = ci.controlMode == kHystereticMode;
    const bool onePulsePerPeriod = ci.clockEnabled && !hysteretic;
    bool want = false;
    if (hysteretic) {
        // The comparator alone: its difference turns the drive either way, the window it
        // opens holding it there; a crossing due within the resolution has happened.
        const double t = TimeToHystereticCrossing(ctl);
        const bool flips = t >= 0.0 && DueNow(t);
        want = ((ctl.pwmComparatorDifferential > 0.0) != flips) && !currentLimited;
    } else {
        const double crossing = TimeToComparatorCrossing(ci, ctl);
        const bool compared = ctl.pwmComparatorDifferential > 0.0 &&
                              !ComparatorCrossingDueNow(ci, crossing, step.inverseTimeStepTermA, *ctx->pSettings);
        want = blanking || (compared && !inhibited && !currentLimited && !st.pulseEnded);
    }
    step.driveOnPrevious = step.driveOn;
    if (!step.driveOn && want) {
        step.driveOn = 1;
        if (hysteretic) {
            MeasureHystereticPeriod(step);
            if (SteadyStateRepeat* repeat = ctx->steadyStateRepeat) repeat->NewPeriod(*ctx);
        }
        ctx->primary.switch1FlagA = 1;
        step.lastDriveEdgeTime = step.time;
        ++step.driveEdgeCount;
        BeginDriveOnEdge(*ctx);
    } else if (step.driveOn && !want) {
        step.driveOn = 0;
        // A saturated control voltage keeps the drive on up to the ramp's top; the inhibit (or
        // the comparator at the top) then ends that pulse at the new period's first instant,
        // which must leave the new period its own pulse.
        if (onePulsePerPeriod && !st.periodStarted) st.pulseEnded = 1;
        BeginDriveOffEdge(*ctx, currentLimited);
    }
    st.periodStarted = 0;
    return 1;
}

int32_t CalcControlSectionQuantities() {
    AnalysisContext* ctx = GetAnalysisContext();
    StepStateRec& step = ctx->stepState;
    const AnalysisSettingsRec& set = *ctx->pSettings;
    const ControlInputRec& ci = *ctx->pControlInput;
    ControlStateRec& ctl = ctx->control;
    const double s = step.inverseTimeStep;
    const double h = step.inverseTimeStepTermA;

    // Feedback: each output's voltage over its target, weighted, scaled to the reference,
    // so that the error amplifier sees its reference when every output is on target.
    double feedback = 0.0;
    for (int32_t j = 0; j < set.outputCount; ++j) {
        const LoadNetworkInputRec& ld = *ctx->pLoadNetworkInput[j];
        const double dutyWeight = ctx->pSecondaryRectifierInput[j]->dutyWeight;
        if (dutyWeight == 0.0 && ld.rippleWeight == 0.0) continue;  // no part in the feedback, maybe no target
        const double modulator = dutyWeight != 0.0 ? dutyWeight * ctx->secondaryRectifier[j].modulatorVoltage : 0.0;
        feedback += (modulator + ld.rippleWeight * ctx->outputFilter[j].outputVoltage) / ld.outputVoltage;
    }
    feedback *= ci.feedbackGain;
    // The amplifier analysis opens the loop here and drives the amplifier's input itself.
    if (ctl.amplifierInputOn) feedback = ctl.amplifierInput;
    ctl.veaReferenceCopy = feedback;  // the amplifier's "Feedback Voltage"
    // The current feedback senses the primary current, or the chokes' by their weights; in
    // feed-forward control it is the bulk voltage that charges the ramp.
    if (ci.controlMode == kFeedForwardMode) {
        ctl.currentFeedbackVoltage = ctx->inputCapacitor.inputVoltage;
    } else if (ci.senseSource == 1 || ci.senseSource == 2) {
        // The chokes' sense outputs, or the first stages' capacitor current sense outputs.
        double sensed = 0.0;
        for (int32_t j = set.outputCount - 1; j >= 0; --j)
            sensed += ctx->pOutputChokeInput[j]->senseWeight * (ci.senseSource == 1
                                                                    ? ctx->outputChoke[j].currentSenseOutput
                                                                    : ctx->outputFilter[j].currentSenseOutput);
        ctl.currentFeedbackVoltage = sensed;
    } else {
        ctl.currentFeedbackVoltage = ctx->primary.currentSenseOutput;
    }

    // The references are locked out until the bulk has reached the turn-on level, and locked
    // out again only at or below the turn-off level.
    const double bulk = ctx->inputCapacitor.inputVoltage;
    if (ctl.referenceLockout && bulk >= ci.lockoutLevelA) ctl.referenceLockout = 0;
    else if (!ctl.referenceLockout && bulk <= ci.lockoutLevelB && ci.lockoutLevelB < ci.lockoutLevelA)
        ctl.referenceLockout = 1;
    const bool referencesRun = !ctl.referenceLockout;
    double reference = kLockedReference;
    if (referencesRun && ci.veaReferenceAcOn) {
        if (!StepControlSource(*ctx, kVeaReferenceTable, ci.veaReferenceAmplitude, ci.veaReferenceValue,
                               ci.veaReferenceFrequency, &ctl.veaReferencePhase, &reference))
            return 0;
    } else if (referencesRun) {
        reference = ci.veaReferenceValue;
    }
    ctl.veaReference = reference;
    // The opto-isolator's reference source, held like the other references while they are
    // locked out; the op-amp inverter of the arrangements that have one regulates to it.
    const bool optoChosen = ci.optoVariant >= 0 && ci.optoVariant <= 5;
    if (optoChosen) {
        double optoReference = kLockedReference;
        if (referencesRun &&
            !StepControlSource(*ctx, kOptoReferenceTable, ci.optoReferenceAmplitude, ci.optoReferenceValue,
                               ci.optoReferenceFrequency, &ctl.optoReferencePhase, &optoReference))
            return 0;
        ctl.optoReferenceVoltage = optoReference;
    }

    // The current limit may restart the soft start: its filtered sense of the last step at or
    // above both its own threshold and the reset's.
    if (ci.currentLimitEnabled && ci.softStartResetEnabled && ci.softStartResetArmed &&
        ctl.currentLimitFeedback >= ci.currentLimitThreshold && ctl.currentLimitFeedback >= ci.softStartResetThreshold)
        ctl.softStartCapVoltage = 0.0;

    // The soft start charges only while the references run; it holds the error amplifier's
    // upper clamp down with it, so the amplifier never winds up past the drive it allows.
    if (ci.softStartCapOn) {
        if (referencesRun && ctl.softStartCapVoltage < kSoftStartTop)
            ctl.softStartCapVoltage += ci.softStartRate * h;
        if (ci.softStartControlOn) ctl.softStartControl = ctl.softStartCapVoltage + ci.softStartOffset;
    }
    ctl.errorUpperClamp = ci.softStartCapOn ? std::min(ci.errorUpperLimit, ctl.softStartControl) : ci.errorUpperLimit;
    VeaNetwork vea = VeaNetworkOf(ci);
    vea.upper = ctl.errorUpperClamp;
    if (!CalcVoltageErrorAmp(vea, feedback, reference, s, &ctl)) return 0;
    OptoNetwork opto = OptoNetworkOf(ci);
    if (optoChosen) opto.ampReference = ctl.optoReferenceVoltage;
    // A driver source taken from an output follows that output's voltage.
    if (ci.optoDriveSource >= 1 && ci.optoDriveSource <= set.outputCount)
        opto.driveVoltage = ctx->outputFilter[ci.optoDriveSource - 1].outputVoltage;
    if (!CalcOptoIsolator(opto, ctl.veaOutput, s, &ctl)) return 0;

    // The error and current-loop injection sources.
    if (InjectionsPlay(*ctx)) {
        if (ci.errorInjectionOn) {
            if (!StepControlSource(*ctx, kErrorInjectionTable, ci.errorInjectionAmplitude, ci.errorAmpOffset,
                                   ci.errorInjectionFrequency, &ctl.errorInjectionPhase, &ctl.errorInjection))
                return 0;
        } else {
            ctl.errorInjection = ci.errorAmpOffset != NOT_SET ? ci.errorAmpOffset : 0.0;
        }
        ctl.currentSourceInjection = ci.currentInjectionOffset;
        if (ci.currentInjectionOn &&
            !StepControlSource(*ctx, kCurrentInjectionTable, ci.currentInjectionAmplitude, ci.currentInjectionOffset,
                               ci.currentInjectionFrequency, &ctl.currentInjectionPhase, &ctl.currentSourceInjection))
            return 0;
    } else {
        // A sweep silences the sources' sines: their offsets stay.
        if (ctl.errorInjection == NOT_SET) ctl.errorInjection = ci.errorAmpOffset != NOT_SET ? ci.errorAmpOffset : 0.0;
        ctl.currentSourceInjection = ci.currentInjectionOffset;
    }

    // The voltage-loop analysis injects its sine between the error amplifier and the modulator.
    const double error = ctl.optoCoupledError + ctl.voltageLoopInjection;
    const double control = (ci.softStartCapOn ? std::min(error, ctl.softStartControl) : error) + ctl.errorInjection;
    ctl.limitedError = control;
    ctl.pwmControlVoltage = control;
    ctl.currentLoopInjection = ctl.currentSourceInjection + ctl.currentLoopSweepInjection;
    // Average current control: the current error amplifier holds the sensed current at the
    // limited error voltage, and its output sets the duty.
    if (ci.controlMode == kAverageCurrentMode) {
        if (!CalcCurrentErrorAmp(CurrentAmpNetworkOf(ci), ctl.currentFeedbackVoltage + ctl.currentLoopInjection,
                                 control, s, &ctl))
            return 0;
        ctl.pwmControlVoltage = ctl.currentEaOutput;
    }

    if (ci.currentLimitEnabled) {
        // The limit senses the primary current, or the chokes' by the current limit network's
        // weights.
        double sense = ctx->primary.currentSenseOutput;
        if (ci.currentSenseSource) {
            sense = 0.0;
            for (int32_t j = set.outputCount - 1; j >= 0; --j)
                sense += ctx->pOutputChokeInput[j]->currentSenseWeight * ctx->outputChoke[j].currentSenseOutput;
        }
        const double previous = ctl.currentLimitFeedback;
        ctl.currentLimitFeedback = CalcCurrentLimitFilter(sense, ci.currentLimitFilterResistance,
                                                          ci.currentLimitFilterCapacitance, s, previous);
        ctl.currentLimitFeedbackSlope = (ctl.currentLimitFeedback - previous) * s;
        if (step.driveOn && ctl.currentLimitFeedback >= ci.currentLimitThreshold) ctl.comparatorAux = 1.0;
        // Without a clock to start the next period, the limit lets go once the drive is off and
        // the sense has fallen under the threshold.
        else if (ci.controlMode == kHystereticMode && !step.driveOn &&
                 ctl.currentLimitFeedback + kCurrentLimitMargin <= ci.currentLimitThreshold)
            ctl.comparatorAux = 0.0;
    }

    if (ci.clockEnabled) {
        int32_t periodStart = 0;
        AdvanceSawtoothClock(ci, ctl, h, &periodStart);
        if (periodStart) {
            StartTransitionPeriod(*ctx);
            // A sweep warns when a whole period passed with the drive on, or without a pulse.
            if (set.analysisKind >= 2 && ci.controlMode != kHystereticMode) {
                if (step.driveOn || !ctx->primary.switch1FlagA) ctl.controlFlagA = 1;
                ctx->primary.switch1FlagA = 0;
            }
            step.cycleTime = 0.0;
            ctl.comparatorAux = 0.0;
            ctx->engine.pulseEnded = 0;
            ctx->engine.periodStarted = 1;
            if (SteadyStateRepeat* repeat = ctx->steadyStateRepeat) repeat->NewPeriod(*ctx);
        }
    }
    double inverting = ctl.clockVoltage;
    if (ci.controlMode == kPeakCurrentMode) {
        if (!SolveCurrentRampNetwork(RampNetworkOf(ci), ctl.currentFeedbackVoltage + ctl.currentLoopInjection,
                                     ctl.clockVoltage, s, &ctl))
            return 0;
        inverting = ctl.rampCapacitorVoltage;
    } else if (ci.controlMode == kFeedForwardMode) {
        if (!SolveFeedForwardRamp(ci, ctl.currentFeedbackVoltage, step.driveOn != 0, s, &ctl)) return 0;
        inverting = ctl.rampCapacitorVoltage;
    } else if (ci.controlMode == kHystereticMode) {
        // The sensed current against the window the comparator's output sets around the
        // control voltage.
        const HystNetwork hn = HystNetworkOf(ci);
        ctl.controlReference = HystereticLogicLevel(ci, ctx->inputCapacitor.inputVoltage);
        if (!SolveHystereticSenseFilter(hn, ctl.currentFeedbackVoltage, ctl.currentLoopInjection, s, &ctl)) return 0;
        const double comparatorOutput = step.driveOn ? ctl.controlReference : 0.0;
        if (!SolveHystereticComparatorNetwork(hn, comparatorOutput, ctl.pwmControlVoltage, s, &ctl)) return 0;
        inverting = ctl.rampCapacitorVoltage;
    }
    ctl.pwmComparatorInverting = inverting;
    if (ci.controlMode != kHystereticMode) ctl.pwmComparatorNonInverting = ctl.pwmControlVoltage;
    ctl.comparatorCopy = ctl.pwmComparatorNonInverting;
    const double previousDecision = ctl.pwmComparatorDifferential;
    ctl.pwmComparatorDifferential = ctl.pwmComparatorNonInverting - inverting;
    ctl.pwmComparatorDifferentialSlope = (ctl.pwmComparatorDifferential - previousDecision) * s;

    if (set.loggingOn && CheckFloatingPointStatus()) return 0;
    return std::isfinite(control) ? 1 : 0;
}

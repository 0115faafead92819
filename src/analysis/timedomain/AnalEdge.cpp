/*
 * Turns the drive's edges into delayed switch and rectifier events. At each drive edge a
 * transition is worked out from the primary's and outputs' parameters: its energy goes to the
 * cycle's loss accumulator, and its delay is added to the timers for switch 1, the clamp switch
 * and each output's two synchronous channels. CountDownEdgeTimers runs the timers down by each
 * step and turns due ones into request flags, and NextEdgeTimer gives the nearest pending one so a
 * step can end on it. DetermineActiveClampState then turns those requests, and the body-diode
 * requests raised by ActiveClampDiodeEvents, into conduction flags and switchState.
 */
#include "analysis/timedomain/AnalEdge.h"

#include <algorithm>
#include <cmath>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/timedomain/AnalDABC.h"
#include "analysis/timedomain/AnalDevices.h"

namespace {

// A measured period is used once it is above zero; until then the setting stands in, which may
// itself be zero and stop the loss being added.
double PeriodOf(const AnalysisContext& ctx) {
    const double measured = ctx.stepState.switchingPeriod;
    return measured > 0.0 ? measured : ctx.pSettings->switchingPeriodSetting;
}

// Energy per period becomes power: 2 µJ over a 10 µs period adds 0.2 W, plus fixedPower. With no
// usable period or a non-finite energy, nothing is added, fixedPower included.
void AddTransitionLoss(AnalysisContext& ctx, double energy, double fixedPower) {
    const double period = PeriodOf(ctx);
    if (period > 0.0 && std::isfinite(energy)) ctx.primary.cycleAccumulator += energy / period + fixedPower;
}

// Only an active-clamp topology with turnOnFlagA has a clamp switch driven by these timers; every
// clamp timer load below is gated on it.
bool ClampSwitchOf(const PrimaryInputRec& pi) { return IsActiveClamp(pi.topology) && pi.turnOnFlagA; }

// Loads a timer; a due one is spent at once and reported.
bool Load(double& timer, double delay) {
    timer = delay;
    // Any value above kTimerDue waits for CountDown. Otherwise the timer is marked idle with -1
    // and true is returned, so the caller applies the edge's action now, within the same call.
    if (timer > kTimerDue) return false;
    timer = -1.0;
    return true;
}

// Idle timers (zero, -1 or NaN) are left alone. A running one loses the step h each call, and once
// it reaches kTimerDue or below it is set to -1 and reported, so each load fires once.
bool CountDown(double& timer, double h) {
    if (!(timer > 0.0)) return false;
    timer -= h;
    if (timer > kTimerDue) return false;
    timer = -1.0;
    return true;
}

// What a synchronous rectifier's timer completes: rectifier 1's channel is driven from the
// on-edge to the off-edge, rectifier 2's from the off-edge to the on-edge. A driven channel
// conducts either way at once; one let go keeps conducting through its diode while the current
// flows forward (the step set-up ends it when the current does).
void RectifierOnEdgeDone(SecondaryRectifierStateRec& rs, int32_t r) {
    // Rectifier 1's channel becomes driven and conducting at the on-edge. Rectifier 2's channel is
    // released, leaving its body diode to carry any forward current.
    if (r == 0) {
        rs.switchPathASettled = 1;
        rs.switchPathAOn = rs.rectifier1On = 1;
    } else {
        rs.delayExpired = 1;
        rs.switchPathBOn = 0;
    }
}
void RectifierOffEdgeDone(SecondaryRectifierStateRec& rs, int32_t r) {
    // Mirror of the on-edge: rectifier 2's channel becomes driven with its diode flag set, and
    // rectifier 1's channel is released.
    if (r == 1) {
        rs.switchPathBSettled = 1;
        rs.switchPathBOn = rs.diodeConducting = 1;
    } else {
        rs.delayExpired = 1;
        rs.switchPathAOn = 0;
    }
}

// Each output's two synchronous positions are enabled separately by its own flag.
bool RectifierEnabled(const SecondaryRectifierInputRec& ri, int32_t r) {
    return (r == 0 ? ri.frequencyAnalysisFlagA : ri.frequencyAnalysisFlagB) != 0;
}

}  // namespace

// Takes a snapshot of the inputs CalcOn/OffEdgeTransition need. The second-stage values (cb, vb)
// are zero unless doubled is set, and the reset-winding values (cf, windingTurns, vd) are zero
// unless winding is set. The output count is capped at kMaxOutputs, and each output's leakage
// comes from the primary's record in output order.
TransitionParams TransitionParamsOf(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    TransitionParams p;
    p.noCalc = pi.transitionNoCalc;
    p.doubled = pi.transitionDoubled;
    p.winding = pi.transitionWinding;
    p.clamp = pi.transitionClamp;
    p.capE = pi.transitionCapE;
    p.clampSwitch = ClampSwitchOf(pi) ? 1 : 0;
    p.auxElement = pi.auxElementOn;
    p.turnsRatio = Given(pi.primaryTurns);
    p.leakage = Given(pi.primaryLeakage);
    p.auxCoupling = Given(pi.auxCoupling);
    p.magnetizing = Given(pi.magnetizingInductanceNominal);
    p.csw = Given(pi.stepSetupParamR);
    p.cb = p.doubled ? Given(pi.stepSetupParamG) : 0.0;
    p.cc = Given(pi.primaryWindingCapacitance);
    p.cd = Given(pi.clampSwitchCapacitance);
    p.ce = Given(pi.transitionCapacitanceE);
    p.cf = p.winding ? Given(pi.stepSetupParamH) : 0.0;
    p.cg = Given(pi.resetWindingCapacitance);
    p.windingTurns = p.winding ? Given(pi.resetTurns) : 0.0;
    p.vb = p.doubled ? Given(pi.sectionQuantityParamI) : 0.0;
    p.vd = p.winding ? Given(pi.sectionQuantityParamJ) : 0.0;
    p.ve = Given(pi.transitionVoltageE);
    p.fixedPower = Given(pi.transitionFixedPower);
    p.outputs = std::min(ctx.pSettings->outputCount, kMaxOutputs);
    const double leakages[kMaxOutputs] = {pi.stepSetupParamB, pi.stepSetupParamC, pi.stepSetupParamD,
                                          pi.stepSetupParamE};
    for (int32_t j = 0; j < p.outputs; ++j) {
        const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
        const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
        const OutputChokeStateRec& ch = ctx.outputChoke[j];
        TransitionOutput& o = p.out[j];
        o.turns = Given(fi.secondaryTurns);
        o.cr1 = Given(ri.stepSetupParamA);
        o.cr2 = Given(ri.stepSetupParamB);
        o.cr3 = Given(ri.stepSetupParamC);
        o.leakage = Given(leakages[j]);
        o.chokeCurrent = Given(ch.chokeCurrent);
        o.chokeSlope = Given(ch.currentSlope);
        o.polarity = fi.outputSign < 0 ? -1.0 : 1.0;
        o.rectifierVoltage = Given(ctx.secondaryRectifier[j].rectifier1AnodeToCathodeVoltage);
    }
    return p;
}

// The first pass clears each output's off-edge rectifier timers and settle flags. It also finds
// dmin, the earliest of switch 1's turn-on delay and every enabled rectifier on-edge delay,
// skipping outputs whose choke has chokeFlagA. For example, a 40 ns turn-on and a 25 ns rectifier
// delay give 25 ns. The transition is computed with dmin, and its delay is then added to every
// timer loaded here.
void BeginDriveOnEdge(AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    PrimaryStateRec& pri = ctx.primary;
    EngineStore& st = ctx.engine;
    const int32_t n = std::min(ctx.pSettings->outputCount, kMaxOutputs);
    // The drive's rise cancels what its fall started.
    st.offEdgeTimer = st.clampOffEdgeTimer = -1.0;
    double dmin = Given(pi.turnOnDelay);
    for (int32_t j = n - 1; j >= 0; --j) {
        const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
        const double delays[2] = {Given(ri.rect1OnEdgeDelay), Given(ri.rect2OnEdgeDelay)};
        SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        rs.switchPathASettled = 0;
        rs.delayExpired = 0;
        for (int32_t r = 0; r < 2; ++r) {
            st.rectOffEdgeTimer[j][r] = -1.0;
            if (RectifierEnabled(ri, r) && !ctx.outputChoke[j].chokeFlagA && delays[r] < dmin) dmin = delays[r];
        }
    }
    const TransitionResult td = CalcOnEdgeTransition(TransitionParamsOf(ctx), Given(pri.switch1Voltage),
                                                     ctx.inputCapacitor.inputVoltage, dmin);
    AddTransitionLoss(ctx, td.energy, 0.0);

    // A timer due at once sets its request now; otherwise the request waits for
    // CountDownEdgeTimers. The clamp switch's on-edge timer asks for the clamp switch to turn off.
    if (Load(st.onEdgeTimer, Given(pi.turnOnDelay) + td.delay)) pri.switch1OnRequest = 1;
    if (ClampSwitchOf(pi) && Load(st.clampOnEdgeTimer, Given(pi.clampSwitchOnEdgeDelay) + td.delay))
        pri.clampSwitchOffRequest = 1;
    for (int32_t j = n - 1; j >= 0; --j) {
        const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
        const double delays[2] = {Given(ri.rect1OnEdgeDelay), Given(ri.rect2OnEdgeDelay)};
        for (int32_t r = 0; r < 2; ++r) {
            if (!RectifierEnabled(ri, r)) continue;
            // Stays set once any enabled rectifier is loaded; it lets CountDownEdgeTimers and
            // NextEdgeTimer skip the rectifier arrays while no output has synchronous timing.
            st.rectTimersOn = 1;
            if (Load(st.rectOnEdgeTimer[j][r], delays[r] + td.delay)) {
                RectifierOnEdgeDone(ctx.secondaryRectifier[j], r);
                // Only a channel edge applied at once here calls DevicesAfterChannelEdge.
                DevicesAfterChannelEdge();
            }
        }
    }
}

// A current-limited edge uses the limit delays and adds no transition delay, though its transition
// energy and fixed power are still counted.
void BeginDriveOffEdge(AnalysisContext& ctx, bool currentLimited) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    PrimaryStateRec& pri = ctx.primary;
    EngineStore& st = ctx.engine;
    const int32_t n = std::min(ctx.pSettings->outputCount, kMaxOutputs);
    const TransitionParams params = TransitionParamsOf(ctx);
    const TransitionResult td = CalcOffEdgeTransition(params, Given(pri.switch1Current),
                                                      Given(pri.clampCapacitorVoltage), ctx.inputCapacitor.inputVoltage);
    // The capacitances swing at a current-limited edge too; its delays are the measured ones,
    // with no transition delay added.
    AddTransitionLoss(ctx, td.energy, params.fixedPower);
    const double added = currentLimited ? 0.0 : td.delay;

    // The clamp's on-edge timer is cancelled, so a pending clamp turn-off never follows an
    // off-edge.
    st.clampOnEdgeTimer = -1.0;
    if (st.onEdgeTimer > 0.0) {
        // The pulse ended before switch 1 followed it: it never turns on.
        st.onEdgeTimer = -1.0;
    } else if (Load(st.offEdgeTimer,
                    Given(currentLimited ? pi.stepSetupParamQ : pi.stepSetupParamP) + added)) {
        pri.switch1OffRequest = 1;
    }
    // The clamp switch turns on after the drive's off-edge, with its own normal or limit delay.
    if (ClampSwitchOf(pi) &&
        Load(st.clampOffEdgeTimer,
             Given(currentLimited ? pi.clampSwitchLimitDelay : pi.clampSwitchOffEdgeDelay) + added))
        pri.clampSwitchOnRequest = 1;
    for (int32_t j = n - 1; j >= 0; --j) {
        const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
        const double delays[2] = {Given(currentLimited ? ri.rect1LimitDelay : ri.rect1OffEdgeDelay),
                                  Given(currentLimited ? ri.rect2LimitDelay : ri.rect2OffEdgeDelay)};
        SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        // Each output's pending on-edge rectifier timers are cancelled, so an on-edge's channel
        // change cannot land after this off-edge.
        rs.switchPathBSettled = 0;
        rs.delayExpired = 0;
        for (int32_t r = 0; r < 2; ++r) {
            st.rectOnEdgeTimer[j][r] = -1.0;
            if (!RectifierEnabled(ri, r)) continue;
            st.rectTimersOn = 1;
            if (Load(st.rectOffEdgeTimer[j][r], delays[r] + added)) {
                RectifierOffEdgeDone(rs, r);
                DevicesAfterChannelEdge();
            }
        }
    }
}

// Returns 1 if any timer expired during this step. Switch timers are counted before the rectifier
// timers. Each expired timer sets the same request or channel state its immediate load would have
// set.
int32_t CountDownEdgeTimers(AnalysisContext& ctx, double h) {
    PrimaryStateRec& pri = ctx.primary;
    EngineStore& st = ctx.engine;
    int32_t expired = 0;
    if (CountDown(st.onEdgeTimer, h)) pri.switch1OnRequest = expired = 1;
    if (CountDown(st.offEdgeTimer, h)) pri.switch1OffRequest = expired = 1;
    if (CountDown(st.clampOnEdgeTimer, h)) pri.clampSwitchOffRequest = expired = 1;
    if (CountDown(st.clampOffEdgeTimer, h)) pri.clampSwitchOnRequest = expired = 1;
    if (!st.rectTimersOn) return expired;
    for (int32_t j = std::min(ctx.pSettings->outputCount, kMaxOutputs) - 1; j >= 0; --j)
        for (int32_t r = 0; r < 2; ++r) {
            if (CountDown(st.rectOnEdgeTimer[j][r], h)) {
                RectifierOnEdgeDone(ctx.secondaryRectifier[j], r);
                expired = 1;
            }
            if (CountDown(st.rectOffEdgeTimer[j][r], h)) {
                RectifierOffEdgeDone(ctx.secondaryRectifier[j], r);
                expired = 1;
            }
        }
    return expired;
}

// Returns the smallest pending time above kTimerDue, or -1 when none is pending. For example,
// switch 1 at 5 ns and the clamp at 3 ns give 3 ns.
double NextEdgeTimer(const EngineStore& st, int32_t outputs) {
    double next = -1.0;
    auto take = [&next](double t) {
        if (t > kTimerDue && (next < 0.0 || t < next)) next = t;
    };
    take(st.onEdgeTimer);
    take(st.offEdgeTimer);
    take(st.clampOnEdgeTimer);
    take(st.clampOffEdgeTimer);
    if (!st.rectTimersOn) return next;
    for (int32_t j = std::min(outputs, kMaxOutputs) - 1; j >= 0; --j)
        for (int32_t r = 0; r < 2; ++r) {
            take(st.rectOnEdgeTimer[j][r]);
            take(st.rectOffEdgeTimer[j][r]);
        }
    return next;
}

// Publishes the loss gathered over the period just ended as periodTransitionLoss, then restarts
// the accumulation.
void StartTransitionPeriod(AnalysisContext& ctx) {
    ctx.engine.periodTransitionLoss = ctx.primary.cycleAccumulator;
    ctx.primary.cycleAccumulator = 0.0;
}

// Every request is read and cleared before any is applied, so each is used once. Turn-offs and
// diode ends are applied first, then diode starts, then the clamp turn-on, then the switch-1
// turn-on. If both switches are asked on at once, switch 1 wins, because its turn-on clears the
// clamp's flags last.
void DetermineActiveClampState(AnalysisContext& ctx) {
    PrimaryStateRec& p = ctx.primary;
    const bool on = p.switch1OnRequest, off = p.switch1OffRequest;
    const bool clampOn = p.clampSwitchOnRequest, clampOff = p.clampSwitchOffRequest;
    const bool diodeEnds = p.switch1DiodeOffRequest, clampDiodeEnds = p.clampSwitchDiodeOffRequest;
    const bool diodeStarts = p.switch1DiodeOnRequest, clampDiodeStarts = p.clampSwitchDiodeOnRequest;
    p.switch1OnRequest = p.switch1OffRequest = p.clampSwitchOnRequest = p.clampSwitchOffRequest = 0;
    p.switch1DiodeOffRequest = p.clampSwitchDiodeOffRequest = p.switch1DiodeOnRequest = p.clampSwitchDiodeOnRequest = 0;
    const bool conducted = p.switch1Conducting || p.clampSwitchActive;
    // A channel let go hands its current to its body diode (or the other switch's).
    if ((off && p.switch1Conducting) || (clampOff && p.clampSwitchActive)) DevicesAfterChannelEdge();
    if (off) p.switch1Conducting = 0;
    if (clampOff) p.clampSwitchActive = 0;
    if (diodeEnds) p.switch1DiodeConducting = 0;
    if (clampDiodeEnds) p.clampSwitchDiodeConducting = 0;
    // An idle primary whose drain swings past a body diode's forward voltage starts it.
    if (diodeStarts) p.switch1DiodeConducting = 1;
    if (clampDiodeStarts) p.clampSwitchDiodeConducting = 1;
    if (clampOn) {
        // A conducting body diode stays beside the channel until its drop says otherwise.
        p.clampSwitchActive = 1;
        p.switch1Conducting = p.switch1DiodeConducting = 0;
    }
    if (on) {
        p.switch1Conducting = 1;
        p.switch1DiodeConducting = 0;
        p.clampSwitchActive = p.clampSwitchDiodeConducting = 0;
    }
    // A channel that opened hands its current to the body diode that can carry it: the current
    // at the terminals, which behind a core-loss resistance may run against the winding's.
    const bool sw1 = p.switch1Conducting || p.switch1DiodeConducting;
    const bool clamp = p.clampSwitchActive || p.clampSwitchDiodeConducting;
    // This handles a channel that conducted before and left both sides dark. The terminal current
    // chooses the body diode: above the clamp diode's share through the core-loss conductance, the
    // clamp diode takes it; below zero, switch 1's diode takes it. Between the two, neither
    // conducts. For example, 0.01 S × 0.7 V gives 7 mA, so 5 mA leaves the drain idle.
    if (conducted && !sw1 && !clamp) {
        const double carried = ResetDiodesCarry(ctx).current;
        const double ip = Known(carried) ? carried : p.primaryWindingCurrent;
        // The clamp's body diode adds its drop across that resistance, which takes that much more:
        // below it neither diode carries and the idle drain swings to whichever it reaches.
        const double drop = ctx.engine.loss.centreConductance * ctx.pPrimaryInput->clampSwitchDiodeParamA;
        if (ip > std::max(0.0, drop)) p.clampSwitchDiodeConducting = 1;
        else if (ip < 0.0) p.switch1DiodeConducting = 1;
    }
    // switchState is 2 while switch 1 or its diode conducts. A clamp-side state keeps a reset
    // value it already holds and is otherwise 1; with nothing conducting it is 0.
    if (p.switch1Conducting || p.switch1DiodeConducting) p.switchState = 2;
    else if (p.clampSwitchActive || p.clampSwitchDiodeConducting) p.switchState = ResetInterval(p.switchState) ? p.switchState : 1;
    else p.switchState = 0;
}

// Within a reset interval, the state becomes 3 if any output's rectifier 1 conducts and 1
// otherwise.
void SettleResetInterval(AnalysisContext& ctx) {
    PrimaryStateRec& p = ctx.primary;
    if (!ResetInterval(p.switchState)) return;
    int32_t forward = 0;
    for (int32_t j = std::min(ctx.pSettings->outputCount, kMaxOutputs) - 1; j >= 0; --j)
        if (ctx.secondaryRectifier[j].rectifier1On) forward = 1;
    p.switchState = forward ? 3 : 1;
}

// Raises at most one body-diode request per call and returns 1 when it does. When idle, the clamp
// diode's check comes first.
int32_t ActiveClampDiodeEvents(AnalysisContext& ctx) {
    PrimaryStateRec& p = ctx.primary;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    if (p.switchState == 0) {
        // The drain above the clamp, or below the return, by a forward voltage.
        if (-p.clampSwitchAux4 > pi.clampSwitchDiodeParamA) {
            p.clampSwitchDiodeOnRequest = 1;
            return 1;
        }
        if (p.switch1Voltage < -pi.switch1DiodeParamA) {
            p.switch1DiodeOnRequest = 1;
            return 1;
        }
        return 0;
    }
    if (p.switchState == 2) {
        if (ClampDiodeBeside(p)) [[unlikely]] {
            const ResetDiodeCurrent d = ClampDiodeBesideCarries(ctx);
            if (!CurrentEnded(d.current, d.slope)) return 0;
            p.clampSwitchDiodeOffRequest = 1;
            return 1;
        }
        // Switch 1's body diode, carrying on its own, ends where the reversed current reaches its
        // end, judged by CurrentEnded on the negated current and slope.
        if (p.switch1Conducting || !p.switch1DiodeConducting) return 0;
        const ResetDiodeCurrent d = ResetDiodesCarry(ctx);
        if (!CurrentEnded(-d.current, -d.slope)) return 0;
        p.switch1DiodeOffRequest = 1;
        return 1;
    }
    if (!ResetInterval(p.switchState)) return 0;
    // The clamp's ring past the bulk takes the drain below the return: switch 1's body diode
    // holds it there, as in the idle state.
    if (p.switch1Voltage < -pi.switch1DiodeParamA) {
        p.switch1DiodeOnRequest = 1;
        return 1;
    }
    // Once the clamp channel is off, the clamp's body diode ends when the winding current reaches
    // its end.
    if (!p.clampSwitchActive) {
        if (!p.clampSwitchDiodeConducting) return 0;
        const ResetDiodeCurrent d = ResetDiodesCarry(ctx);
        if (!CurrentEnded(d.current, d.slope)) return 0;
        p.clampSwitchDiodeOffRequest = 1;
        return 1;
    }
    // Beside the clamp switch's channel its body diode conducts while the drop is past its
    // forward voltage.
    const double drop = -p.clampSwitchAux4;
    // Both tests are strict, so a drop exactly at the forward voltage leaves the diode's state as
    // it was.
    if (!p.clampSwitchDiodeConducting && drop > pi.clampSwitchDiodeParamA) {
        p.clampSwitchDiodeOnRequest = 1;
        return 1;
    }
    if (p.clampSwitchDiodeConducting && drop < pi.clampSwitchDiodeParamA) {
        p.clampSwitchDiodeOffRequest = 1;
        return 1;
    }
    return 0;
}

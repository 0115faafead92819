// The operating-point estimate's duty and period: each output's own duty, the feedback's
// balance across the outputs, the period the run starts with, the predicted output voltage.
//
// Duty of output k (continuous choke current), from the volt-second balance of the choke
// with the on-state drops referred to the secondary (n = N_k / N_p):
//   D_k·(n·Vin) = (n²·Rp + Rw + Ro)·I + V + Vd        (sign s = +1; -1 mirrors V and I)
// Discontinuous: the choke current rises from 0 to X in D·T, X from the output energy per
// period ½·L·X² = P·T, P = (R1 + R2)·I² + Vc·I:  X = √(2·P·T / L),  D_k = L·X / (T·Vdrive').
//   Vdrive' = n·Vin - Vd - s·Vc is the voltage across the choke during the on-time; the
//   secondary sees n·Vin, so n·Vin serves the test and the duty of every output alike.
// The feedback's modulator term: each output's rectified voltage through an RC lag of time
// constant tau, weighted. The loop holds the weighted sum of the mean rectified voltages and
// the output voltages, each over its target, at feedback gain over reference (1 as designs
// set it); with the choke's mean voltage its resistive drop alone, the mean rectified voltage
// is V_c + R_ch·I. Each output's voltage rises with the duty (its own duty for a voltage
// rises with it), so bisections give the duty that balances the feedback and each output's
// voltage at it. Without the modulator term the duty stays each output's own duty, weighted.
#include "analysis/models/AnalInSS.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInSSShared.h"
#include "analysis/models/AnalMCtl.h"
#include "analysis/models/AnalMOpto.h"
#include "analysis/models/AnalMSat.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/models/AnalMVea.h"

using namespace inss_parts;

double AbsValue(double x) { return std::fabs(x); }

double EffectiveSecondaryTurns(int32_t k) {
    const AnalysisContext* ctx = GetAnalysisContext();
    const PrimaryInputRec& pi = *ctx->pPrimaryInput;
    const int32_t n = OutputsInUse(*ctx->pSettings);
    if (k < 1 || k > n) return 0.0;
    double nt[kMaxOutputs + 1] = {};
    for (int32_t j = 1; j <= n; ++j) nt[j] = ctx->pSecondaryRectifierInput[j - 1]->windingTurns;
    const int32_t c1 = Stacked(pi.stack2On1), c2 = Stacked(pi.stack1On2), c3 = Stacked(pi.stack3On2);
    const int32_t c4 = Stacked(pi.stack2On3), c5 = Stacked(pi.stack4On3), c6 = Stacked(pi.stack3On4);
    double e[kMaxOutputs + 1] = {};
    if (n == 4) {
        e[4] = ((c1 * nt[1] + nt[2]) * c3 + nt[3]) * c5 + nt[4];
        e[3] = c6 * nt[4] + (c1 * nt[1] + nt[2]) * c3 + nt[3];
        e[2] = c1 * nt[1] + (c6 * nt[4] + nt[3]) * c4 + nt[2];
        e[1] = ((c6 * nt[4] + nt[3]) * c4 + nt[2]) * c2 + nt[1];
    }
    if (n >= 3 && e[4] == 0.0) {
        e[3] = (c1 * nt[1] + nt[2]) * c3 + nt[3];
        e[2] = c1 * nt[1] + c4 * nt[3] + nt[2];
        e[1] = (c4 * nt[3] + nt[2]) * c2 + nt[1];
    }
    if (n >= 2 && e[3] == 0.0) {
        e[2] = c1 * nt[1] + nt[2];
        e[1] = c2 * nt[2] + nt[1];
    }
    if (e[2] == 0.0) e[1] = nt[1];
    return e[k];
}

namespace {

// Output k's own duty for its output at v (signed, as its target), with what the estimate
// keeps of it.
struct OutputDuty {
    double duty = 0.0;
    double current = 0.0;           // load current at v (A)
    double capacitorVoltage = 0.0;  // first-stage capacitor (V)
    double loadResistance = 0.0;    // second stage and load in series (ohm)
    double forwardVoltage = 0.0;    // forward rectifier drop (V)
    int32_t continuous = 1;
};

OutputDuty OutputDutyAt(const AnalysisContext& ctx, int32_t k, double v, double vin) {
    const AnalysisSettingsRec& set = *ctx.pSettings;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double period = 1.0 / set.switchingFrequency;
    const int32_t j = k - 1;
    const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
    const OutputChokeInputRec& ch = *ctx.pOutputChokeInput[j];
    const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
    const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
    const int32_t s = Sign(fi.outputSign);
    const double rf = FilterSeriesResistance(fi);
    const double ro = rf + ChokeResistance(ch) + OutputExcess(ctx, j);
    const double i = LoadCurrentAt(ld, v, set.openResistance);
    OutputDuty r;
    r.current = i;
    r.loadResistance = rf + LoadSeriesSum(ld);
    const double vc = rf * i + v;
    r.capacitorVoltage = vc;
    const double n = EffectiveSecondaryTurns(k) / pi.primaryTurns;
    const double rp = PrimaryResistance(pi) + PrimaryExcess(ctx);
    const bool sync = Synchronous(ri);
    const double vd = sync ? ConductingDrop(ri, 0, i) : RectifierDrop(ri, s, i);
    const double vfw = sync ? ConductingDrop(ri, 1, i) : vd;
    r.forwardVoltage = vd;
    r.duty = sync ? SyncDuty(n * vin, n * n * rp + ri.windingResistance, ro, s * v, s * i, vd, vfw)
                  : ((((n * n * rp + ri.windingResistance + ro) * i + v) * s + vd) / n) / vin;
    const double l = ChokeInductanceOver(ctx, j, i, (1.0 - r.duty) * period * (s * vfw + vc));
    const double valley = (i - (1.0 - r.duty) * ((s * vfw + vc) / l) * period / 2.0) * s;
    if (valley < 0.0 && !FreewheelChannel(ri)) {
        r.continuous = 0;
        const double r12 = ChokeResistance(ch);
        const double dry = ChokeDryInductance(ctx, j, period);
        const double x = std::sqrt((r12 * i + vc) * i * period * 2.0 / dry);
        const double across = n * vin - vd - s * vc;
        r.duty = across <= 0.0 ? 1.0 : (dry * x / period) / across;
    }
    return r;
}

// Output k's voltage magnitude at duty D: its own duty rises with it, so a bisection from 0
// to the secondary's whole on-state voltage finds it.
double OutputVoltageAtDuty(const AnalysisContext& ctx, int32_t k, double duty, double vin) {
    const int32_t s = Sign(ctx.pOutputFilterInput[k - 1]->outputSign);
    const double hi = EffectiveSecondaryTurns(k) / ctx.pPrimaryInput->primaryTurns * vin;
    if (!(hi > 0.0) || OutputDutyAt(ctx, k, s * hi, vin).duty <= duty) return hi;
    return RisingCrossing([&](double v) { return OutputDutyAt(ctx, k, s * v, vin).duty; }, duty, 0.0, hi);
}

// The feedback over the reference at duty D, each output at its voltage for D: the weighted
// output voltage and the weighted mean rectified voltage, which the modulator's lag passes
// on as the voltage of the choke's capacitor side plus the choke's resistive drop (the
// choke's own mean voltage is that drop alone), each over its target.
double FeedbackShare(const AnalysisContext& ctx, double duty, double vin, double* volts) {
    double sum = 0.0;
    for (int32_t k = OutputsInUse(*ctx.pSettings); k >= 1; --k) {
        const int32_t j = k - 1;
        const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
        const double wm = ctx.pSecondaryRectifierInput[j]->dutyWeight;
        if (wm == 0.0 && ld.rippleWeight == 0.0) continue;  // no part in the feedback, maybe no target
        const int32_t s = Sign(ctx.pOutputFilterInput[j]->outputSign);
        const double v = s * OutputVoltageAtDuty(ctx, k, duty, vin);
        const OutputDuty at = OutputDutyAt(ctx, k, v, vin);
        const double rectified =
            at.capacitorVoltage + (ChokeResistance(*ctx.pOutputChokeInput[j]) + OutputExcess(ctx, j)) * at.current;
        sum += (wm * rectified + ld.rippleWeight * v) / ld.outputVoltage;
        if (volts) volts[j] = v;
    }
    return sum;
}

// An error amplifier with a resistor across its feedback (topologies 4-7) has a finite DC
// gain: with no DC in its capacitors and the node at the reference Vr, R1's current flows
// through Rfb,
//   Vea = Vr - (Rfb/R1)·(Vfb - Vr),  within its limits (the upper one the soft start's top),
// so the loop need not hold the feedback at the reference. The duty is where the control
// voltage (the opto-isolator's DC output at Vea, under the soft start's top, plus the error
// offset) meets the modulator's need for that duty (voltage mode T·s2·D + V_low, feed-forward
// Vb·(1 - exp(-D·T/(R·C)))): the first falls with the duty, the second rises; a bisection.
// first_config's 1 Mohm and 1 uohm hold the duty at 0.25 at any load: at a tenth of
// four_outputs' loads output 1 settles at 14.9 V, which the regulating estimate put at its
// target while it warned of output 3 at 11.05 V.
// Not used (the regulating estimate stays) where the modulator's need is not the duty's alone
// (current and hysteretic control), where the crossing is not inside (0, 1), on an AC line (the
// estimate's bulk is the line's peak, above the mean the line leaves: ac_bridge 13.6 V for the
// circuit's 12.7 V, past the warning's fifth), nor with the chokes on one core (taken one by
// one: coupled_chokes' pair at k = 0.5, at a tenth of its loads, runs dry as 150 uH each, not
// the 100 uH the estimate takes, and settles at 12.5 V).
bool FiniteGainDuty(const AnalysisContext& ctx, double vin, double* duty) {
    const ControlInputRec& ci = *ctx.pControlInput;
    if (!ci.veaOn || (ci.controlMode != 1 && ci.controlMode != 2)) return false;
    const LineSourceInputRec& li = *ctx.pLineSourceInput;
    if (std::fabs(li.lineMagnitude) > li.lineOffset || ctx.pSettings->coupledOutputChokes) return false;
    const VeaNetwork vea = VeaNetworkOf(ci);
    if (!vea.HasRfb() || !VeaNetworkValid(vea)) return false;
    const double gain = ci.feedbackGain, ref = ci.veaReferenceValue;
    if (!std::isfinite(gain) || !std::isfinite(ref)) return false;
    const double period = ctx.pSettings->switchingPeriodSetting;
    const bool softStart = ci.softStartCapOn && std::isfinite(ci.softStartOffset);
    const double top = softStart ? kSoftStartTop + ci.softStartOffset : std::numeric_limits<double>::infinity();
    const double offset = std::isfinite(ci.errorAmpOffset) ? ci.errorAmpOffset : 0.0;
    const OptoNetwork opto = OptoNetworkOf(ci);
    bool ok = true;
    const auto given = [&](double d) {
        const double vfb = gain * FeedbackShare(ctx, d, vin, nullptr);
        const double out = std::clamp(ref - vea.rfb / vea.r1 * (vfb - ref), vea.lower, std::min(vea.upper, top));
        ControlStateRec c = ctx.control;
        c.optoAmpClampState = 0;
        // (A second pass takes the inverter's limit state the first one found.)
        ok = ok && CalcOptoIsolator(opto, out, 0.0, &c) && CalcOptoIsolator(opto, out, 0.0, &c);
        return std::min(c.optoCoupledError, top) + offset;
    };
    const auto need = [&](double d) {
        return ci.controlMode == 1 ? vin * -std::expm1(-d * period / (ci.rampResistance * ci.rampCapacitance))
                                   : period * ci.clockSecondSlope * d + ci.clockLowerLimit;
    };
    const auto apart = [&](double d) { return need(d) - given(d); };
    if (!(apart(0.0) < 0.0) || !(apart(1.0) > 0.0) || !ok) return false;
    const double d = RisingCrossing(apart, 0.0, 0.0, 1.0);
    if (!ok || !(d > 0.0 && d < 1.0)) return false;
    *duty = d;
    return true;
}

// The volt-seconds the core takes in an on-time of D·T on a DC line. Far below a design's
// clock the magnetising current climbs until the loop's resistance holds it: from rest (the
// long off-time returns it to 0) the bulk C behind the line's R_l feeds the winding through the
// primary's R_p,
//   L(i)·di/dt = V_b - R_p·i,   C·dV_b/dt = (V_s - V_b)/R_l - i,
// and the winding's volt-seconds are ∫(V_b - R_p·i) dt, at most V_s·L/(R_l + R_p) for a linear
// core (first_config: 200 uH behind 0.109 ohm, 0.088 V·s; at 50 Hz its 5 ms on-time would put
// 0.24 V·s). Backward Euler over a fixed count of steps (the bulk's mode may be far faster than
// the on-time; the step's inductance is the core's at the step's start current). A reset that
// rings the current back through 0 (resonant reset, the active clamp) returns it through the
// switch's body diode with the winding forward: as much again (the ring keeps the energy:
// resonant_reset at 50 Hz swings 439 A to -439 A; active_clamp's comes back short, -271 A, which
// this does not take). Without a ring the secondaries get the lesser of the on-time's and
// Vin·D·T (the design's clock leaves the latter whole); with one, the return as far as the
// off-time after the half ring π·√(L·C) leaves it room, never less than Vin·D·T (at the
// design's clock there is none) nor more than twice the on-time's.
HeldSource CoreHeldSource(const AnalysisContext& ctx, double duty, double vin) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const LineSourceInputRec& li = *ctx.pLineSourceInput;
    const double period = ctx.pSettings->switchingPeriodSetting;
    HeldSource r;
    r.duty = duty;
    r.endVoltage = vin;
    const double lm = pi.magnetizingInductanceNominal;
    if (!pi.powerTransformerOn || !(lm > 0.0) || !std::isfinite(lm) || !(period > 0.0) || !(vin > 0.0)) return r;
    const double winding = std::isfinite(pi.primaryWindingResistance) ? pi.primaryWindingResistance : 0.0;
    const double rp = PrimaryResistance(pi) + PrimaryExcess(ctx) + winding;
    const double rl = std::isfinite(li.lineResistance) && li.lineResistance > 0.0 ? li.lineResistance : 0.0;
    const double c = std::isfinite(li.inputCapacitance) && li.inputCapacitance > 0.0 ? li.inputCapacitance : 0.0;
    const double vs = std::isfinite(li.lineOffset) && li.lineOffset > 0.0 ? li.lineOffset : vin;
    if (!std::isfinite(rp) || !(rp + rl > 0.0)) return r;
    // A line rectifier keeps the energy the reset returns in the bulk, whose voltage at the
    // on-time's start this does not know (line_dropout at 150 Hz, its bulk behind a bridge:
    // output 1 at 23 V where first_config's is at 10.06 V): there the volt-seconds stay whole.
    const int32_t bridge[8] = {li.diode1Present, li.diode2Present, li.diode3Present, li.diode4Present,
                               li.diode5Present, li.diode6Present, li.diode7Present, li.diode8Present};
    if (std::any_of(std::begin(bridge), std::end(bridge), [](int32_t p) { return p != 0; })) return r;
    const TimeMagnitudeTable* core = TransformerCore(ctx);
    constexpr int kSteps = 1000;
    const double h = duty * period / kSteps;
    double i = 0.0, vb = rl > 0.0 ? vs : vin, flux = 0.0, vw = vb;
    int32_t cursor = 0;
    for (int n = 0; n < kSteps; ++n) {
        double l = lm, slope = 0.0;
        if (core && !InterpolateInductance(&l, &slope, core->points, core->count, &cursor, std::fabs(i))) l = lm;
        // V_b1 = (a - i1)/g from the bulk's row; a line without resistance holds the bulk.
        double i1 = 0.0;
        if (rl > 0.0) {
            const double g = c / h + 1.0 / rl, a = c / h * vb + vs / rl;
            i1 = (l / h * i + a / g) / (l / h + 1.0 / g + rp);
            vb = (a - i1) / g;
        } else {
            i1 = (l / h * i + vb) / (l / h + rp);
        }
        i = i1;
        vw = vb - rp * i;
        flux += h * vw;
    }
    const bool ring = pi.topology == 4 || pi.topology == 5 ||
                      ((pi.topology == 6 || pi.topology == 7) && pi.hasClampCapacitor && !pi.clampResistorOn);
    const double whole = vin * duty * period;
    double forward = std::min(flux, whole);
    if (ring) {
        const double c = std::isfinite(pi.clampCapacitance) && pi.clampCapacitance > 0.0 ? pi.clampCapacitance : 0.0;
        const double room = (1.0 - duty) * period - std::numbers::pi * std::sqrt(lm * c);
        forward = std::min(2.0 * flux, std::max(whole, vin * room));
    }
    if (!std::isfinite(forward)) return r;
    r.held = true;
    r.duty = forward == whole ? duty : forward / (vin * period);
    // (A return ends where its current does, the winding back at the bulk.)
    r.endVoltage = forward > std::min(flux, whole) ? vin : std::min(vw, vin);
    return r;
}

}  // namespace

int32_t CalcSteadyStateDutyCycle(double* duty, HeldSource* source) {
    AnalysisContext* ctx = GetAnalysisContext();
    const AnalysisSettingsRec& set = *ctx->pSettings;
    const ControlInputRec& ci = *ctx->pControlInput;
    const double vin = ctx->inputCapacitor.inputVoltage;
    const auto keep = [&](int32_t j, const OutputDuty& r) {
        ctx->outputFilter[j].loadResistance = r.loadResistance;
        ctx->outputFilter[j].capacitorVoltage = r.capacitorVoltage;
        ctx->secondaryRectifier[j].forwardVoltage = r.forwardVoltage;
        ctx->outputChoke[j].continuousConduction = r.continuous;
    };
    bool modulator = false;
    for (int32_t k = OutputsInUse(set); k >= 1; --k) {
        const int32_t j = k - 1;
        const SecondaryRectifierInputRec& ri = *ctx->pSecondaryRectifierInput[j];
        const OutputDuty r = OutputDutyAt(*ctx, k, ctx->pLoadNetworkInput[j]->outputVoltage, vin);
        keep(j, r);
        modulator = modulator || ri.dutyWeight != 0.0;
        *duty += (ri.dutyWeight + ctx->pLoadNetworkInput[j]->rippleWeight) * r.duty;
    }
    // With the modulator's voltage in the feedback the loop holds the mean rectified voltages,
    // not the outputs, at their weighted targets: the duty is the one whose outputs put the
    // feedback at the reference (the feedback gain over it: 1 as the design sets it). The
    // feedback rises with the duty; a bisection finds it.
    if (modulator) {
        const double gain = ci.feedbackGain, ref = ci.veaReferenceValue;
        const double target = std::isfinite(gain) && std::isfinite(ref) && gain > 0.0 && ref > 0.0 ? ref / gain : 1.0;
        if (FeedbackShare(*ctx, 1.0, vin, nullptr) < target) {
            *duty = 1.0;  // no operating point below a whole period
        } else {
            *duty = RisingCrossing([&](double d) { return FeedbackShare(*ctx, d, vin, nullptr); }, target, 0.0, 1.0);
            double volts[kMaxOutputs];
            for (int32_t j = 0; j < kMaxOutputs; ++j) volts[j] = j < OutputsInUse(set) ? ctx->pLoadNetworkInput[j]->outputVoltage : 0.0;
            FeedbackShare(*ctx, *duty, vin, volts);
            for (int32_t j = 0; j < OutputsInUse(set); ++j) keep(j, OutputDutyAt(*ctx, j + 1, volts[j], vin));
        }
    }
    // A loop of finite gain sets the duty by its control voltage: every output at what that
    // duty gives it.
    // Far below the design's clock the core may not take that duty's volt-seconds: the outputs
    // get what it takes.
    if (double held = 0.0; FiniteGainDuty(*ctx, vin, &held)) {
        *duty = held;
        const HeldSource given = CoreHeldSource(*ctx, held, vin);
        if (source) *source = given;
        for (int32_t k = OutputsInUse(set); k >= 1; --k) {
            const int32_t s = Sign(ctx->pOutputFilterInput[k - 1]->outputSign);
            keep(k - 1, OutputDutyAt(*ctx, k, s * OutputVoltageAtDuty(*ctx, k, given.duty, vin), vin));
        }
    }
    if (CheckFloatingPointStatus()) return Fail(52074, 52212);
    return 1;
}

int32_t CalcInitialSwitchingPeriod(double* period, double duty, double vin) {
    AnalysisContext* ctx = GetAnalysisContext();
    const AnalysisSettingsRec& set = *ctx->pSettings;
    const ControlInputRec& ci = *ctx->pControlInput;
    ctx->primary.cycleAccumulator = 0.0;
    if (ci.controlMode != 3) {
        *period = set.switchingPeriodSetting;
    } else if (set.analysisKind == 0) {
        *period = 1.0 / set.switchingFrequency;
    } else {
        const double vref = ci.referenceInPercent ? ci.referenceValue * vin / 100.0 : ci.referenceValue;
        const double band = vref * ci.hystDividerResistance / (ci.hystFilterResistance + ci.hystDividerResistance);
        double slopes = 0.0;
        for (int32_t k = OutputsInUse(set); k >= 1; --k) {
            const int32_t j = k - 1;
            const SecondaryRectifierInputRec& ri = *ctx->pSecondaryRectifierInput[j];
            const OutputChokeInputRec& ch = *ctx->pOutputChokeInput[j];
            const OutputFilterInputRec& fi = *ctx->pOutputFilterInput[j];
            const LoadNetworkInputRec& ld = *ctx->pLoadNetworkInput[j];
            double vd = ri.diodeDrop;
            if (ri.resistiveRectifier && !(vd < 0.0)) vd = 0.0;
            const double i = LoadCurrent(ld, set.openResistance);
            if (Synchronous(ri)) vd = ConductingDrop(ri, 1, i);
            const double l = ChokeInductanceOver(*ctx, j, i, 0.0);
            double term = (Sign(fi.outputSign) * ld.outputVoltage + vd) / l;
            if (ci.senseSource == 1)
                term *= ch.senseWeight * ch.seriesElementFactor * ch.seriesResistance;
            else
                // The secondary's current into the sense node, Resistor Cap Sense beside Resistor Bias 1.
                term *= CapacitorSenseRatio(fi) * ch.senseWeight * fi.senseResistance * fi.biasUpperResistance /
                        (fi.senseResistance + fi.biasUpperResistance);
            slopes += term;
        }
        *period = band / (1.0 - duty) / slopes;
    }
    return CheckFloatingPointStatus() ? 0 : 1;
}

int32_t PredictOutputVoltage(double* predicted, double source, const LoadNetworkInputRec& ld,
                             const OutputChokeInputRec& ch, const SecondaryRectifierInputRec& ri,
                             const OutputFilterInputRec& fi) {
    AnalysisContext* ctx = GetAnalysisContext();
    const AnalysisSettingsRec& set = *ctx->pSettings;
    const PrimaryInputRec& pi = *ctx->pPrimaryInput;
    const int32_t s = Sign(fi.outputSign);
    const double rp = PrimaryResistance(pi) + PrimaryExcess(*ctx);
    double ro = FilterSeriesResistance(fi) + ChokeResistance(ch);
    for (int32_t j = 0; j < OutputsInUse(set); ++j)
        if (ctx->pSecondaryRectifierInput[j] == &ri) ro += OutputExcess(*ctx, j);
    const double i = LoadCurrent(ld, set.openResistance);
    const double n = fi.secondaryTurns / pi.primaryTurns;
    double vd = s * ri.diodeDrop;
    if (ri.resistiveRectifier) vd = s * ri.onResistance * i;
    if (s * vd > ri.maximumDrop && ri.resistiveRectifier) vd = s * ri.maximumDrop;
    if (s * vd > ri.diodeDrop) vd = s * ri.diodeDrop;
    *predicted = source - i * (n * n * rp + ri.windingResistance + ro) - vd;
    if (Synchronous(ri)) {
        // Continuous, the source is the secondary's mean E·D: the duty it was built from. A
        // choke that runs dry (rectifier 2 a diode) is estimated as with diodes.
        bool continuous = true;
        for (int32_t j = 0; j < OutputsInUse(set); ++j)
            if (ctx->pSecondaryRectifierInput[j] == &ri) continuous = ctx->outputChoke[j].continuousConduction != 0;
        const double e = n * ctx->inputCapacitor.inputVoltage;
        const double d = std::clamp(s * source / e, 0.0, 1.0);
        *predicted = continuous ? s * SyncOutputVoltage(e, d, n * n * rp + ri.windingResistance, ro, s * i,
                                                        ConductingDrop(ri, 0, i), ConductingDrop(ri, 1, i))
                                : source - i * (n * n * rp + ri.windingResistance + ro) - s * ConductingDrop(ri, 0, i);
    }
    if (CheckFloatingPointStatus()) {
        ReportMessage(52064, TRUE);
        return 0;
    }
    if (set.analysisKind != 0) {
        const double target = ld.outputVoltage;
        const bool far = *predicted == 0.0 ? AbsValue(target) > 0.2
                                           : AbsValue((*predicted - target) / *predicted) > 0.2;
        if (far) ReportMessage1(53027, fi.outputNumber, TRUE);
    }
    return 1;
}

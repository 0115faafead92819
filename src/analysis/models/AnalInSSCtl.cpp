// The control networks' initial state: the modulator's lag, the current limit's duty, the
// amplifiers, opto-isolator and comparator charged for the estimated duty.
//
// Control voltage that gives duty D on the rising ramp of slope s2 from the lower limit:
//   N = T·s2·D + V_low   (voltage mode, the clock inhibiting during its fall);
// the step's own control networks are charged for that control voltage (ChargeControlNetworks,
// every mode's modulator), and in an overload the duty is the one the current limit leaves
// (CurrentLimitedDuty), with the error amplifier wound up to its upper limit.
// The lag's state at the period start, its input taken as V_l (the rectified voltage at the
// period start) but V_h over the on-time [t_a, t_a + D·T], V_h = V_l + (mean - V_l)/D:
//   τ·dV/dt = u - V periodic over T gives
//   V(0) = V_l + (V_h - V_l)·exp(-(T - t_a - D·T)/τ)·(1 - exp(-D·T/τ))/(1 - exp(-T/τ)),
// the mean itself for τ » T, V_l for τ « T; t_a is the clock's fall plus the turn-on delay
// (as for the choke current, AnalInSSOut.cpp). A discontinuous choke's short freewheeling dip counts into V_h.
#include "analysis/models/AnalInSS.h"

#include <algorithm>
#include <cmath>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalVariants.h"
#include "analysis/models/AnalInSSShared.h"
#include "analysis/models/AnalMCtl.h"
#include "analysis/models/AnalMHyst.h"
#include "analysis/models/AnalMOpto.h"
#include "analysis/models/AnalMVea.h"

using namespace inss_parts;

namespace inss_parts {

// The modulator's lag at the period start (see the file's head): the rectified voltage as a
// pulse over the on-time on the period start's own level, its height giving the mean.
void PlaceModulatorLag(AnalysisContext& ctx, int32_t j, double duty) {
    const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
    SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
    if (ri.dutyWeight == 0.0) return;
    const double tau = ctx.pOutputFilterInput[j]->engineSetupParamA;
    const double low = rs.rectifiedVoltage;
    if (!(tau > 0.0) || !(duty > 0.0)) {
        rs.modulatorVoltage = low;  // no lag: the step takes the rectified voltage itself
        return;
    }
    const ControlInputRec& ci = *ctx.pControlInput;
    const double t = ctx.stepState.switchingPeriod;
    const double mean = ctx.outputFilter[j].capacitorVoltage +
                        (ChokeResistance(*ctx.pOutputChokeInput[j]) + OutputExcess(ctx, j)) * ctx.loadNetwork[j].loadCurrent;
    const double high = low + (mean - low) / duty;
    double on = ctx.pPrimaryInput->turnOnDelay > 0.0 ? ctx.pPrimaryInput->turnOnDelay : 0.0;
    if (ci.clockEnabled) on += t * ci.clockSecondSlope / (ci.clockSecondSlope - ci.clockFirstSlope);
    on = std::clamp(on, 0.0, (1.0 - duty) * t);
    rs.modulatorVoltage =
        low + (high - low) * std::exp(-(t - on - duty * t) / tau) * std::expm1(-duty * t / tau) / std::expm1(-t / tau);
}

// The duty the current limit leaves in an overload: the pulse ends where the sensed primary
// current reaches the threshold (the short limit filter lagging it by its R·C), the switch
// turning off the limit's delay later. At duty D each output k (turns ratio n_k, load R_k =
// target voltage over target current, on-state resistance R_t, drop V_d) sits at
//   V_k = (n_k·V_in·D - V_d)·R_k/(R_k + R_t),  I_k = V_k/R_k,
// its choke peaking at I_k + (1 - D)·T·(V_k + V_d)/(2·L_k), and the primary peaks at
//   I_p = sum of n_k·(choke peak) + V_in·D·T/L_m  (the magnetising current from 0).
// The peak rises with D: a bisection finds the D_x where gain·I_p meets the threshold, and
// the limited duty is D_x + (delay + R·C)/T, never above the duty the targets need. Returns
// D unchanged without an overload (or without a primary-sensing limit); *limited says which.
// The load as one resistance: its target over the current it takes there. An output outside
// the feedback may have a target of 0 V, where that ratio is 0/0: its resistor's series sum
// then, or open where it has none.
static double LoadResistance(const LoadNetworkInputRec& ld, double open) {
    const double v = std::fabs(ld.outputVoltage), i = std::fabs(LoadCurrent(ld, open));
    const double r = v > 0.0 && i > 0.0 ? v / i : LoadSeriesSum(ld);
    return r > 0.0 && std::isfinite(r) ? r : open;
}

double CurrentLimitedDuty(const AnalysisContext& ctx, double duty, bool* limited) {
    *limited = false;
    const ControlInputRec& ci = *ctx.pControlInput;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const AnalysisSettingsRec& set = *ctx.pSettings;
    if (!ci.currentLimitEnabled || ci.currentSenseSource != 0 || !(ci.currentLimitThreshold > 0.0)) return duty;
    const double gain = pi.currentSenseTransformerOn
                            ? SenseRatio(pi) * pi.senseResistance
                            : pi.senseAmpGain * pi.senseResistance;
    if (!(gain > 0.0) || !std::isfinite(gain)) return duty;
    const double period = set.switchingPeriodSetting;
    const double vin = ctx.inputCapacitor.inputVoltage;
    const double rp = PrimaryResistance(pi) + PrimaryExcess(ctx);
    const TimeMagnitudeTable* core = TransformerCore(ctx);
    const auto peak = [&](double d) {
        double ip = core ? CurrentAtFlux(core->points, core->count, vin * d * period)
                         : vin * d * period / pi.magnetizingInductanceNominal;
        for (int32_t j = 0; j < OutputsInUse(set); ++j) {
            const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
            const OutputChokeInputRec& ch = *ctx.pOutputChokeInput[j];
            const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
            const double n = EffectiveSecondaryTurns(j + 1) / pi.primaryTurns;
            const double vd = ctx.secondaryRectifier[j].forwardVoltage;
            const double rk = LoadResistance(ld, set.openResistance);
            const double rt = n * n * rp + ri.windingResistance + FilterSeriesResistance(*ctx.pOutputFilterInput[j]) +
                              ChokeResistance(ch) + OutputExcess(ctx, j);
            const double v = std::max(n * vin * d - vd, 0.0) * rk / (rk + rt);
            const double l = ChokeInductanceOver(ctx, j, v / rk, (1.0 - d) * period * (v + vd));
            ip += n * (v / rk + (1.0 - d) * period * (v + vd) / (2.0 * l));
        }
        return gain * ip;
    };
    if (!(peak(duty) > ci.currentLimitThreshold)) return duty;
    const double reached = RisingCrossing(peak, ci.currentLimitThreshold, 0.0, duty);
    const double rc = ci.currentLimitFilterResistance * ci.currentLimitFilterCapacitance;
    const double delay = (std::isfinite(pi.stepSetupParamQ) && pi.stepSetupParamQ > 0.0 ? pi.stepSetupParamQ : 0.0) +
                         (std::isfinite(rc) && rc > 0.0 ? rc : 0.0);
    const double limitedDuty = std::min(reached + delay / period, duty);
    if (!std::isfinite(limitedDuty) || !(limitedDuty > 0.0)) return duty;
    *limited = true;
    return limitedDuty;
}

}  // namespace inss_parts

namespace {

// The control voltage at which the modulator gives duty D, as the step's modulator compares:
//   voltage mode and the current amplifier's output: the rising clock, Vc = T·s2·D + V_low;
//   feed-forward: the ramp charged from the bulk through R·C since the on-edge,
//     Vc = Vb·(1 - exp(-D·T/(R·C)));
//   peak current: the sensed primary current at the turn-off, reflected load current at its
//     peak plus the magnetising current Vb·D·T/Lm, times the sense gain (the filter is short
//     against the on-time and the slope compensation is left to the loop).
double ModulatorControlVoltage(const AnalysisContext& ctx, double duty, double ipk) {
    const ControlInputRec& ci = *ctx.pControlInput;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double period = ctx.stepState.switchingPeriod;
    const double vb = ctx.inputCapacitor.inputVoltage;
    switch (ci.controlMode) {
    case 1: return vb * (1.0 - std::exp(-duty * period / (ci.rampResistance * ci.rampCapacitance)));
    case 0: {
        const double gain = pi.currentSenseTransformerOn
                                ? SenseRatio(pi) * pi.senseResistance
                                : pi.senseAmpGain * pi.senseResistance;
        const TimeMagnitudeTable* core = TransformerCore(ctx);
        return gain * (ipk + (core ? CurrentAtFlux(core->points, core->count, vb * duty * period)
                                   : vb * duty * period / pi.magnetizingInductanceNominal));
    }
    default: return period * ci.clockSecondSlope * duty + ci.clockLowerLimit;
    }
}

// One amplifier at its DC operating point with its output at out: linear, the inverting node
// at the reference and every capacitor of the feedback at out - ref (no DC current in
// C2's branch), the input capacitor at the drop across the input network (the feedback at
// the reference: 0); beyond a limit, held there with the node at the input (no DC current
// through R1 when the feedback has no resistor to carry it).
AmpState AmpAtOutput(const VeaNetwork& a, double input, double reference, double out) {
    AmpState st;
    if (out > a.upper || out < a.lower) {
        st.clampState = out > a.upper ? 1 : 2;
        st.clampValue = st.clampState == 1 ? a.upper : a.lower;
        st.out = st.clampValue;
        st.node = input;
    } else {
        st.out = out;
        st.node = reference;
    }
    st.vf = st.out - st.node;
    st.vc2 = a.HasR3C2() ? st.vf : 0.0;
    st.vc1 = a.HasInputBranch() ? input - st.node : 0.0;
    return st;
}

// The error amplifier's output that puts the opto-isolator's output at m: the chain is
// non-decreasing in it, so a bisection over the amplifier's range at DC (no capacitor
// current) finds it; the chain's DC state is left in c.
int32_t OptoInputFor(const OptoNetwork& o, double m, double lower, double upper, ControlStateRec& c) {
    if (o.topology == 6) return CalcOptoIsolator(o, std::clamp(m, lower, upper), 0.0, &c) ? 1 : 0;
    const auto chain = [&](double vea) {
        ControlStateRec t = c;
        t.optoAmpClampState = 0;
        // A second pass takes the inverter's limit state the first one found.
        CalcOptoIsolator(o, vea, 0.0, &t);
        CalcOptoIsolator(o, vea, 0.0, &t);
        return t.optoCoupledError;
    };
    const double vea = RisingCrossing(chain, m, lower, upper);
    c.optoAmpClampState = 0;
    if (!CalcOptoIsolator(o, vea, 0.0, &c) || !CalcOptoIsolator(o, vea, 0.0, &c)) return 0;
    c.veaOutput = vea;
    return 1;
}

// The step's own control networks charged for duty D: the modulator's control voltage, the
// current amplifier (average current control) holding the mean sensed current at its
// reference, the opto-isolator worked back to the error amplifier's output, and the error
// amplifier's capacitors at that output with the feedback at its reference. 1, or 0.
int32_t ChargeControlNetworks(AnalysisContext& ctx, double duty, double ipk, double vmean, bool limited) {
    const ControlInputRec& ci = *ctx.pControlInput;
    ControlStateRec& c = ctx.control;
    // Hysteretic control regulates the sensed current's mean to the control voltage.
    const double vc = ci.controlMode == 3 ? vmean : ModulatorControlVoltage(ctx, duty, ipk);
    double chain = vc;
    if (ci.controlMode == 4) {
        // The amplifier balances the sensed current over the whole period: the primary
        // current flows during the on-time only.
        chain = ci.senseSource == 0 ? vmean * duty : vmean;
        const VeaNetwork ca = CurrentAmpNetworkOf(ci);
        const AmpState st = AmpAtOutput(ca, chain + ci.currentInjectionOffset, chain, vc);
        c.currentAmpStateA = st.vc2;
        c.currentAmpStateB = st.vf;
        c.currentAmpFlowA = c.currentAmpAux1 = c.currentAmpFlowB = 0.0;
        c.currentEaInvertingInput = st.node;
        c.currentEaOutput = st.out;
        c.currentEaClampState = st.clampState;
        c.currentEaClampValue = st.clampValue;
    }
    if (ci.controlMode == 0) {
        // The ramp at the period start: the primary carries no current, the capacitors empty.
        c.rampCapacitorVoltage = ci.currentInjectionOffset;
        c.rampCapacitorCurrent = c.clockDividerVoltage = c.clockDividerAux = c.clockDividerCurrent = 0.0;
        c.clockDividerAux2 = 0.0;
        c.rampDifference = ci.clockUpperLimit - ci.slopeTransistorVbe;
    }
    const VeaNetwork vea = VeaNetworkOf(ci);
    const double reference = c.referenceLockout ? 0.0 : ci.veaReferenceValue;
    if (!OptoInputFor(OptoNetworkOf(ci), chain, vea.lower, vea.upper, c)) return 0;
    // In an overload the amplifier has wound up to its upper limit.
    const double out = limited ? std::numeric_limits<double>::infinity() : ci.optoVariant == 6 ? chain : c.veaOutput;
    // The feedback sits at the reference with every output on its target.
    const AmpState st = AmpAtOutput(vea, reference, reference, out);
    c.errorAmpAux = st.vc1;
    c.errorAmpStateB = st.vc2;
    c.errorAmpStateC = st.vf;
    c.errorAmpFlowA = c.errorAmpFlowB = c.errorAmpFlowC = c.errorAmpStateCAux = c.veaStateScaled = 0.0;
    c.veaInvertingInput = st.node;
    c.veaOutput = st.out;
    c.veaClampState = st.clampState;
    c.veaClampValue = st.clampValue;
    if (!CalcOptoIsolator(OptoNetworkOf(ci), c.veaOutput, 0.0, &c)) return 0;
    c.limitedError = c.optoCoupledError;
    c.pwmControlVoltage = ci.controlMode == 4 ? c.currentEaOutput : c.limitedError;
    c.pwmComparatorNonInverting = c.comparatorCopy = c.pwmControlVoltage;
    return std::isfinite(c.pwmControlVoltage) && !CheckFloatingPointStatus() ? 1 : 0;
}

}  // namespace

namespace inss_parts {

// Control section at the operating point: the comparator at the control voltage of duty D,
// the error amplifier and opto-isolator worked back from it, the clock at its top.
int32_t InitSteadyStateControlSection(AnalysisContext& ctx, const double* currents, double duty, double ipk, double iavg,
                                     double ripple, bool limited) {
    const ControlInputRec& ci = *ctx.pControlInput;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double tf = ctx.pSettings->switchingPeriodSetting;
    const double period = ctx.stepState.switchingPeriod;
    ControlStateRec& c = ctx.control;

    // The sensed current at the period start: its peak, mean and slope.
    double vpeak = 0.0, vmean = 0.0, vslope = 0.0;
    if (ControlModeSensesCurrent(ci.controlMode)) {
        if (ci.senseSource == 0) {
            const double gain = pi.currentSenseTransformerOn
                                    ? SenseRatio(pi) * pi.senseResistance
                                    : pi.senseAmpGain * pi.senseResistance;
            vpeak = gain * ipk;
            vmean = gain * iavg;
            vslope = (2.0 * (vpeak - vmean) / duty) / period;
        } else if (ci.senseSource == 1 || ci.senseSource == 2) {
            for (int32_t k = OutputsInUse(*ctx.pSettings); k >= 1; --k) {
                const int32_t j = k - 1;
                const OutputChokeInputRec& ch = *ctx.pOutputChokeInput[j];
                const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
                const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
                const int32_t s = Sign(fi.outputSign);
                const double vo = ctx.pLoadNetworkInput[j]->outputVoltage;
                const double vf = Synchronous(ri)      ? ConductingDrop(ri, 1, currents[j])
                                  : DiodeRectifier(ri) ? ri.forwardVoltage
                                                       : 0.0;
                // the choke's fall, its skim in series
                const double down = (s * vo + vf) / (ctx.outputChoke[j].inductance + SkimInductanceOf(ctx, j));
                // Over the whole ripple a saturable core falls at its chord inductance.
                const double across =
                    (s * vo + vf) / ChokeInductanceOver(ctx, j, currents[j], (1.0 - duty) * period * (s * vo + vf));
                if (ci.senseSource == 1) {
                    const double g = ch.senseWeight * ch.seriesElementFactor * ch.seriesResistance;
                    vmean += s * g * currents[j];
                    vpeak += (s * currents[j] + (1.0 - duty) * across * period / 2.0) * g;
                    vslope += down * g;
                } else {
                    // The node's DC: the bias, less what it drives round the winding.
                    const double bias = CapacitorSenseBiasDc(fi).nodeVoltage;
                    // The secondary's current into the node, Resistor Cap Sense beside Resistor Bias 1.
                    const double n = CapacitorSenseRatio(fi),
                                 zn = fi.senseResistance * fi.biasUpperResistance / (fi.senseResistance + fi.biasUpperResistance);
                    vmean += bias * ch.senseWeight;
                    vpeak += (bias + (1.0 - duty) * across * period * n * 0.5 * zn) * ch.senseWeight;
                    vslope += down * n * ch.senseWeight * zn;
                }
            }
        }
        if (CheckFloatingPointStatus()) return Fail(52054, 52213);
    }
    // The output ripple carried through the error amplifier's network.
    double x = 0.0;
    if (ci.hasErrorAmpFlowC) {
        const double r1 = ci.errorAmpStateBGain, r2 = ci.rippleGainResistance2, r3 = ci.rippleGainResistance3;
        x = ci.hasErrorAmpFlowB ? (r2 + r3) * (r1 * ripple / r2) / r3 : r1 * ripple / r3;
        if (ci.hasErrorAmpStateC) x = x / (tf * ci.rippleFilterCapacitance * r1 * kTwoPi + 1.0);
    }
    if (ci.hasRippleStage) {
        x = (ci.offsetGainDen2 * ci.offsetGainDen1 / ci.offsetGainNum) * x;
        if (ci.hasErrorAmpStateA) x = x / (tf * ci.offsetGainDen1 * ci.rippleStageCapacitance * kTwoPi + 1.0);
    }
    const double rff = ci.rampResistance, rs = ci.senseSummingResistance;
    double hystValley = NOT_SET, hystControl = vmean;
    switch (ci.controlMode) {
    case 0:
        c.pwmComparatorNonInverting = rs * vpeak / (rff + rs) +
                                      ((ci.clockLowerLimit - ci.rampOffset) + tf * ci.clockSecondSlope * duty) * rff /
                                          (rff + rs) -
                                      ci.rampCapacitance * rff * vslope + x / 2.0;
        c.pwmControlVoltage = c.pwmComparatorNonInverting;
        c.pwmComparatorInverting = (ci.clockLowerLimit - ci.rampOffset) * rff / (rff + rs);
        break;
    case 1:
        c.pwmComparatorNonInverting = ((ctx.inputCapacitor.inputVoltage / rff) / ci.rampCapacitance) * tf * duty + x / 2.0;
        c.pwmComparatorInverting = 0.0;
        c.pwmControlVoltage = c.pwmComparatorNonInverting;
        break;
    case 3:
        c.pwmComparatorNonInverting = vmean;
        c.pwmComparatorInverting = (3.0 * vmean - vpeak) / 2.0;
        c.pwmControlVoltage = vmean;
        if (ci.senseSource == 2) {
            // The sense diode's pair carries the capacitor's current either way on the DC the
            // bias drives round the winding: the sense swings about the node's DC, its valley
            // (the window's lower edge, where the drive turns on) half its swing below.
            hystValley = 2.0 * vmean - vpeak;
            const double vl = HystereticLogicLevel(ci, ctx.inputCapacitor.inputVoltage);
            hystControl = HystereticControlVoltage(HystNetworkOf(ci), vl, duty, hystValley);
            c.pwmComparatorInverting = hystValley;
            c.pwmControlVoltage = c.pwmComparatorNonInverting = hystControl;
        }
        break;
    case 4:
        c.pwmComparatorNonInverting = period * ci.clockSecondSlope * duty + ci.clockLowerLimit + x / 2.0;
        c.currentEaOutput = c.pwmComparatorNonInverting;
        c.pwmControlVoltage = vmean;
        c.pwmComparatorInverting = ci.clockUpperLimit;
        c.currentAmpStateA = c.currentAmpStateB = c.pwmComparatorNonInverting - vmean;
        break;
    default:  // 2, voltage mode
        c.pwmComparatorNonInverting = tf * ci.clockSecondSlope * duty + ci.clockLowerLimit + x / 2.0;
        c.pwmComparatorInverting = ci.clockUpperLimit;
        c.pwmControlVoltage = c.pwmComparatorNonInverting;
        break;
    }
    c.pwmComparatorDifferential = -0.0001;
    c.currentFeedbackVoltage = hystValley == NOT_SET ? 2.0 * vmean - vpeak : hystValley;

    // Error amplifier and opto-isolator, worked back from the control voltage M.
    const double offset = std::isfinite(ci.errorAmpOffset) ? ci.errorAmpOffset : 0.0;
    const double m = c.pwmControlVoltage;
    if (ci.optoVariant == 6) {
        c.limitedError = m - offset;
    } else {
        c.optoCoupledError = m - offset;
        if (ci.optoReferenceOn) {
            c.optoReferenceVoltage = ci.optoReferenceValue;
            c.optoReferencePhase = 0.0;
        }
        if (!ci.limitSetB) {
            c.optoNodeVoltage = m;
        } else {
            c.optoBranchCurrent = (c.optoCoupledError - c.optoReferenceVoltage) / ci.offsetDividerDen;
            c.optoNodeVoltage = c.optoReferenceVoltage - ci.offsetDividerNum * c.optoBranchCurrent;
        }
        if (!ci.optoDiodeForm) {
            c.optoResistorCurrent = (ci.pwmLimitUpperA - c.optoNodeVoltage) / ci.offsetGainDen1;
            c.optoLedCurrent = c.optoResistorCurrent + (ci.limitSetB ? c.optoBranchCurrent : 0.0);
        } else {
            c.optoResistorCurrent = c.optoNodeVoltage / ci.offsetGainDen1;
            c.optoLedCurrent = c.optoResistorCurrent - (ci.limitSetB ? c.optoBranchCurrent : 0.0);
        }
        c.optoOutputCurrent = c.optoLedCurrent / ci.offsetGainDen2;
        c.limitedError = !ci.optoOutputForm ? (c.optoSupplyVoltage - ci.optoOutputBias) -
                                                  (ci.optoOutputResistance + ci.offsetGainNum) * c.optoOutputCurrent
                                            : c.optoOutputCurrent * ci.offsetGainNum + ci.optoOutputOffset;
    }
    if (ci.optoVariant == 6) c.optoCoupledError = c.limitedError;
    c.veaOutput = c.limitedError;
    const double d = c.veaOutput - ci.veaReferenceValue;
    if (ci.veaStateScaledOn) c.veaStateScaled = d / ci.veaStateScaledDivisor;
    if (ci.hasErrorAmpStateC) c.errorAmpStateC = d;
    if (ci.hasErrorAmpStateB) c.errorAmpStateB = d;
    if (CheckFloatingPointStatus()) return Fail(52077, 52184);

    if (ci.veaOn) {
        c.veaInvertingInput = ci.veaReferenceValue;
        c.errorUpperClamp = ci.errorUpperLimit;
        c.veaClampValue = ci.errorUpperLimit;
    }
    c.veaClampState = 0;
    if (ci.clockEnabled) {
        c.clockVoltage = ci.clockUpperLimit;
        c.clockSlope = ci.clockFirstSlope;
        c.clockAux = 0.0;
    }
    if (ci.hasErrorAmpStateC) c.errorAmpStateCAux = 0.0;
    if (ci.hasErrorAmpFlowC) c.errorAmpFlowC = c.errorAmpFlowCAux = 0.0;
    if (ci.hasErrorAmpFlowB) c.errorAmpFlowB = c.errorAmpFlowBAux = 0.0;
    if (ci.hasErrorAmpFlowA) c.errorAmpFlowA = c.errorAmpFlowAAux = 0.0;
    if (ci.hasErrorAmpAux) c.errorAmpAux = 0.0;
    if (ci.optoDividerUpperOn) c.optoDividerUpperDrop = ci.offsetDividerNum * c.optoBranchCurrent;
    if (ci.optoDividerLowerOn) c.optoDividerLowerDrop = c.optoBranchCurrent * ci.offsetDividerDen;
    if (ci.limitSetB) c.optoReferenceCopy = c.optoReferenceVoltage;
    if (ci.optoTransferOn) c.optoTransferDrop = c.optoOutputCurrent * ci.offsetGainNum;
    if (ci.limitSetA) c.optoOutputStageVoltage = ci.optoOutputResistance * c.optoOutputCurrent + ci.optoOutputBias;
    if (ci.optoSupplyOn) c.optoSupplyDrop = c.optoSupplyVoltage - c.optoTransferDrop - c.optoOutputStageVoltage;
    if (ci.hasErrorAmpStateA) c.errorAmpStateA = c.optoNodeVoltage;
    if (ci.optoLimitOn) c.optoLimitDifference = ci.pwmLimitUpperA - c.optoNodeVoltage;
    if (ci.hasCurrentAmp) c.currentEaInvertingInput = c.currentEaOutput - c.currentAmpStateB;
    if (ci.currentAmpFlowAOn) c.currentAmpFlowA = 0.0;
    if (ci.currentAmpAux1On) c.currentAmpAux1 = 0.0;
    if (ci.currentAmpAux2On) c.currentAmpAux2 = 0.0;
    if (ci.currentAmpFlowBOn) c.currentAmpFlowB = c.currentAmpFlowBAux = 0.0;
    if (ci.hystOn) c.hystFiltered = c.controlReference * duty - c.currentFeedbackVoltage;
    if (ci.hystAux1On) c.hystAux1 = 0.0;
    if (ci.hystAux2On) c.r10ResistorCurrent = c.hystAux3 = 0.0;
    if (ci.clockDividerOn) {
        c.clockDividerAux = 0.0;
        c.clockDividerVoltage = (ci.clockUpperLimit - ci.rampOffset) * rs / (rff + rs);
    }
    if (ci.clockDividerCurrentOn) {
        c.clockDividerCurrent = c.clockDividerVoltage / rs;
        c.clockDividerAux2 = 0.0;
    }
    if (ci.currentInjectionOn) c.currentInjectionPhase = c.currentLoopInjection = 0.0;
    if (ci.hystInputOn) c.hystInput = 0.0;
    if (ci.rampCapacitorOn) {
        c.rampCapacitorCurrent = 0.0;
        if (ci.controlMode == 1) c.rampCapacitorVoltage = 0.0;
        else if (ci.controlMode == 3) c.rampCapacitorVoltage = c.currentFeedbackVoltage;
        else c.rampCapacitorVoltage = (ci.clockUpperLimit - ci.rampOffset) * rff / (rff + rs);
    }
    if (ci.rampDifferenceOn) c.rampDifference = c.clockVoltage - ci.rampOffset;
    if (ci.resetSwitchOn) c.resetSwitchCurrent = ctx.inputCapacitor.inputVoltage / rff;
    if (ci.feedForwardOn) {
        c.feedForwardResistorCurrent = ci.resetSwitchOn ? c.resetSwitchCurrent : 0.0;
        c.feedForwardVoltage = ci.resetSwitchOn ? rff * c.feedForwardResistorCurrent : 0.0;
    }
    // The soft start has long finished: its capacitor at the top of its charge.
    if (ci.softStartCapOn) c.softStartCapVoltage = kSoftStartTop;
    if (ci.softStartControlOn) c.softStartControl = kSoftStartTop + ci.softStartOffset;
    if (ci.errorInjectionOn) {
        c.errorInjectionPhase = 0.0;
        c.errorInjection = ci.errorAmpOffset;
    }
    if (ci.veaReferenceAcOn) c.veaReferencePhase = 0.0;
    c.veaReferenceCopy = ci.veaReferenceValue;
    c.veaReference = ci.veaReferenceValue;
    c.referenceLockout = ctx.inputCapacitor.inputVoltage >= ci.lockoutLevelA ? 0 : 1;
    c.currentLimitFeedback = 0.0;
    c.currentLimitFeedbackSlope = 0.0;
    c.comparatorAux = 0.0;
    c.comparatorCopy = c.pwmComparatorNonInverting;
    if (CheckFloatingPointStatus()) return Fail(52055, 52187);
    if (!ChargeControlNetworks(ctx, duty, ipk, ci.controlMode == 3 ? hystControl : vmean, limited))
        return Fail(52077, 52184);
    if (ci.controlMode == 3 &&
        !StartHystereticWindow(HystNetworkOf(ci), HystereticLogicLevel(ci, ctx.inputCapacitor.inputVoltage), duty,
                               c.pwmControlVoltage, &c))
        return Fail(52077, 52184);
    return 1;
}

}  // namespace inss_parts

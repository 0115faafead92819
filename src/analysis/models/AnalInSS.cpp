// The steady-state starting values assembled: every section's state at the estimated operating
// point, and the designs the estimate covers.
//
// The converter is taken at the start of a switching period in periodic operation: the
// clock at its top and falling, the drive off, the primary switches open with the
// transformer reset (magnetising current 0 in the two-switch forward), each output choke
// freewheeling through its second rectifier at its lowest current of the period.
#include "analysis/models/AnalInSS.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInSSShared.h"

using namespace inss_parts;

namespace {

constexpr UINT kOutOfReachMessage = 58970;
constexpr UINT kLineDropMessage = 58971;

// Output j's source at a held duty whose volt-seconds the core takes only in part (HeldSource):
// the formula's at the duty it takes (a filter capacitor that holds the output across the
// period), or, where the output's capacitor C lets it go within the period under the load R,
// what follows the winding: its mean n·Λ/T, the rectifier dropping only while it conducts, and
// the capacitor's decay from the winding's last forward voltage V_e through the off-time,
//   n·Λ/T + Vd·(1 - D') + (n·V_e - Vd)·(R·C/T)·(1 - exp(-(1 - D')·T/(R·C))),
// and the overshoot of the pulse's leading edge: a step E (the winding's forward voltage less
// the output left from the off-time) rings the filter, L (the choke's) in series with C beside
// R, damped by ζ = √(L/C)/(2R), to (1 + a)·E, a = exp(-π·ζ/√(1 - ζ²)); the rectifier keeps it,
// and the capacitor decays back to E in R·C·ln(1 + a), holding E·R·C·(a - ln(1 + a)) above it
// each period. Whichever is less (first_config at 150 Hz, R·C = 0.5 ms against 6.7 ms: the
// formula puts output 1 at 32 V, the circuit at 10.06 V, the lesser at 10.1 V).
double HeldOutputSource(const AnalysisContext& ctx, int32_t j, const HeldSource& held, double formula, double vs,
                        double vd, double rk, double dry, double period) {
    const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
    const int32_t s = Sign(fi.outputSign);
    const double d = held.duty;
    const double n = vs / ctx.inputCapacitor.inputVoltage;
    const double c =
        fi.capacitorOn && std::isfinite(fi.capACapacitance) && fi.capACapacitance > 0.0 ? fi.capACapacitance : 0.0;
    const double rc = std::isfinite(rk) && rk > 0.0 ? rk * c : 0.0;
    double follow = vs * d + vd * (1.0 - d);
    if (rc > 0.0) {
        const double last = std::max(n * held.endVoltage - vd, 0.0);
        const double left = std::exp(-(1.0 - d) * period / rc);
        follow += last * rc / period * (1.0 - left);
        const double zeta = std::sqrt(dry / c) / (2.0 * rk);
        if (dry > 0.0 && zeta < 1.0) {
            const double a = std::exp(-std::numbers::pi * zeta / std::sqrt(1.0 - zeta * zeta));
            const double step = std::max(vs - vd - last * left, 0.0);
            follow += step * rc / period * (a - std::log1p(a));
        }
    }
    return std::isfinite(follow) && follow < std::fabs(formula) ? s * follow : formula;
}

}  // namespace

double RectifiedInputVoltage(const AnalysisContext& ctx) {
    const AnalysisSettingsRec& set = *ctx.pSettings;
    const LineSourceInputRec& li = *ctx.pLineSourceInput;
    // A negative AC peak is the sine in opposite phase: the same peak.
    const double vpk = std::fabs(li.lineMagnitude) + li.lineOffset;
    const double vf = li.rectifierForwardVoltage;
    switch (set.lineRectifierForm) {
    case 1: return vpk - vf;
    case 2:
    case 4: {
        const double v = set.linePhaseCount == 2 ? 2.0 * vpk : set.linePhaseCount == 3 ? std::sqrt(3.0) * vpk : vpk;
        return v - 2.0 * vf;
    }
    case 3:
    case 5: return 2.0 * vpk - 2.0 * vf;
    default: return vpk;
    }
}

// An output outside the feedback runs at what its winding gives at the regulated outputs' duty,
// whatever its target: the estimate takes it at the first regulated output's target scaled by
// the turns, with its own winding's sign. (Taken at its target, -1000 V on four_outputs' output
// 2 put 100 kW on the line, the bulk at -160 V and the duty below 0.) Without a regulated
// output, or turns to scale by, the target stands.
double EstimatedOutputVoltage(const AnalysisContext& ctx, int32_t j) {
    const auto regulated = [&](int32_t m) {
        return ctx.pSecondaryRectifierInput[m]->dutyWeight != 0.0 || ctx.pLoadNetworkInput[m]->rippleWeight != 0.0;
    };
    const double target = ctx.pLoadNetworkInput[j]->outputVoltage;
    if (regulated(j)) return target;
    for (int32_t m = 0; m < OutputsInUse(*ctx.pSettings); ++m) {
        if (!regulated(m)) continue;
        const double nm = std::fabs(ctx.pOutputFilterInput[m]->secondaryTurns);
        const double nj = std::fabs(ctx.pOutputFilterInput[j]->secondaryTurns);
        const double vm = std::fabs(ctx.pLoadNetworkInput[m]->outputVoltage);
        if (!(nm > 0.0) || !std::isfinite(nj) || !std::isfinite(vm)) return target;
        return Sign(ctx.pOutputFilterInput[j]->outputSign) * vm * nj / nm;
    }
    return target;
}

int32_t ComputeSteadyStateInitialValues() {
    AnalysisContext* ctx = GetAnalysisContext();
    const AnalysisSettingsRec& set = *ctx->pSettings;
    const LineSourceInputRec& li = *ctx->pLineSourceInput;
    const PrimaryInputRec& pi = *ctx->pPrimaryInput;
    const ControlInputRec& ci = *ctx->pControlInput;
    const int32_t n = OutputsInUse(set);

    // 1. Rectified input voltage.
    const double vin = RectifiedInputVoltage(*ctx);
    if (!(vin > 0.0)) return 0;

    // 2, 3. Output power and the line current that carries it.
    double power = 0.0;
    for (int32_t k = n; k >= 1; --k) {
        const LoadNetworkInputRec& ld = *ctx->pLoadNetworkInput[k - 1];
        const double vo = EstimatedOutputVoltage(*ctx, k - 1);
        double i = ld.currentSourceOn ? ld.sourceCurrent : 0.0;
        if (ld.resistorOn) {
            if (ld.currentSourceOn)
                i += (vo - (ld.firstResistance + ld.firstInductorResistance) * ld.sourceCurrent) /
                     (ld.resistance + ld.firstResistance + ld.inductorResistance + ld.firstInductorResistance);
            else if (ld.inductorOn)
                i += vo / (ld.resistance + ld.inductorResistance);
            else
                i += vo / ld.resistance;
        }
        power += vo * i;
    }
    const double lineCurrent = std::fabs(li.lineMagnitude) <= li.lineOffset ? power / vin : 0.0;

    // 4, 5. Input capacitor and control reference.
    InputCapacitorStateRec& cap = ctx->inputCapacitor;
    cap.inputVoltage = vin;
    if (set.inputCapacitorVariant == 0 || set.inputCapacitorVariant == 1) {
        cap.capacitorVoltage1 = vin;
        cap.capacitorVoltage2 = 0.0;
    } else if (set.inputCapacitorVariant == 2 || set.inputCapacitorVariant == 3) {
        cap.capacitorVoltage1 = vin / 2.0;
        cap.capacitorVoltage2 = vin / 2.0;
    }
    ControlStateRec& ctl = ctx->control;
    ctl = ControlStateRec();
    ctl.controlReference = ci.controlMode == 3 && ci.referenceInPercent ? ci.referenceValue * vin / 100.0
                                                                        : ci.referenceValue;
    // The control states the turn-on start also zeroes.
    ctl.errorAmpStateA = ctl.errorAmpStateB = ctl.errorAmpStateC = ctl.errorAmpAux = 0.0;
    ctl.errorAmpFlowA = ctl.errorAmpFlowB = ctl.errorAmpFlowC = 0.0;
    ctl.currentAmpFlowA = ctl.currentAmpFlowB = 0.0;
    ctl.currentEaInvertingInput = ctl.currentAmpStateA = ctl.currentAmpStateB = ctl.currentEaOutput = 0.0;
    ctl.rampCapacitorVoltage = 0.0;
    ctl.softStartCapVoltage = 0.0;
    ctl.softStartControl = 0.0;
    ctl.hystInput = 0.0;
    ctl.hystFiltered = 0.0;

    // 6, 7. Line side: the rectifier, then the phases, highest first.
    if (!InitSteadyStateLineRectifier(*ctx, vin)) return 0;
    const int32_t phases = set.linePhaseCount >= 1 && set.linePhaseCount <= kMaxLinePhases ? set.linePhaseCount : 1;
    static constexpr UINT kPhaseFailure[kMaxLinePhases] = {52057, 52058, 52059};
    for (int32_t p = phases - 1; p >= 0; --p)
        if (!InitSteadyStateLinePhase(*ctx, p, lineCurrent)) return Fail(kPhaseFailure[p], 52088);
    // A DC line whose resistances drop more than the line at the outputs' power has no operating
    // point: said, not left to the duty's sign (the general initialisation box).
    if (!(cap.inputVoltage > 0.0)) {
        ReportMessage(kLineDropMessage, TRUE);
        return 0;
    }
    // The bulk capacitor keeps the line current that the primary does not draw while open.
    if (set.inputCapacitorVariant == 0 || set.inputCapacitorVariant == 1) cap.capacitorVoltage1 = cap.inputVoltage;
    cap.upperBulkCapacitorCurrent = lineCurrent;
    cap.positiveCapacitorCurrent = lineCurrent;

    // 8. Duty.
    double duty = 0.0;
    HeldSource heldSource;
    if (!CalcSteadyStateDutyCycle(&duty, &heldSource)) return 0;
    // A regulated target that the section checks take (below the turns ratio times the line's
    // peak) but that the drops put out of reach: the loop rails at its longest pulse, whose
    // periodic point the estimate does not give. Said, not left to the general failure.
    if (duty >= 1.0 && std::isfinite(duty)) {
        ReportMessage(kOutOfReachMessage, TRUE);
        return 0;
    }
    // A duty outside (0, 1) has no operating point: it would give a negative period or reset.
    if (!(duty > 0.0 && duty < 1.0)) return 0;
    bool limited = false;
    duty = CurrentLimitedDuty(*ctx, duty, &limited);

    // 9. Period.
    if (!CalcInitialSwitchingPeriod(&ctx->stepState.switchingPeriod, duty, vin)) return Fail(52075, 52216);

    // 10. Primary.
    InitSteadyStatePrimary(duty);
    if (CheckFloatingPointStatus()) {
        ReportMessage(52070, TRUE);
        return 0;
    }

    // 11. Outputs.
    const double u = cap.inputVoltage * duty / pi.primaryTurns;
    double pacc = 0.0, ripple = 0.0;
    double currents[kMaxOutputs] = {};
    const double period = ctx->stepState.switchingPeriod;
    for (int32_t k = n; k >= 1; --k) {
        const int32_t j = k - 1;
        const OutputFilterInputRec& fi = *ctx->pOutputFilterInput[j];
        const LoadNetworkInputRec& ld = *ctx->pLoadNetworkInput[j];
        const int32_t s = Sign(fi.outputSign);
        const double nk = fi.secondaryTurns;
        const double vs = nk * u / duty;
        const double vd = ctx->secondaryRectifier[j].forwardVoltage;
        const double dry = ChokeDryInductance(*ctx, j, period);
        // The secondary's source for the volt-seconds of duty d at the bulk voltage.
        double rk = ctx->outputFilter[j].loadResistance;
        if (ld.currentSourceOn) {
            if (!ld.firstBranchOn) {
                rk = ld.sourceCurrent == 0.0 ? set.openResistance : ld.outputVoltage / ld.sourceCurrent;
            } else {
                const double rp = ld.resistance + ld.inductorResistance;
                rk = (ld.firstResistance + ld.firstInductorResistance + rp) * ld.outputVoltage /
                     (ld.sourceCurrent * rp + ld.outputVoltage);
            }
        }
        const auto source = [&](double d) {
            if (ctx->outputChoke[j].continuousConduction) return s * nk * (cap.inputVoltage * d / pi.primaryTurns);
            if (ld.currentSourceOn && rk == set.openResistance) return s * vs;
            if (!ld.currentSourceOn && vs - vd <= 0.0) return 0.0;
            return s * ((vs - vd) * d / (std::sqrt(2.0 * dry / (rk * period)) + d) + vd);
        };
        double vk = source(duty);
        if (heldSource.held) vk = HeldOutputSource(*ctx, j, heldSource, source(heldSource.duty), vs, vd, rk, dry, period);
        if (!InitSteadyStateOutput(*ctx, k, duty, vk, &pacc, &currents[j], &ripple))
            return FailOutput(52067, 52203, k);
        PlaceModulatorLag(*ctx, j, duty);
    }

    // 12. Primary currents: the mean on-time current and the peak with each output's ripple.
    const double iavg = (pacc / duty) / cap.inputVoltage;
    double ipk = iavg;
    for (int32_t k = n; k >= 1; --k) {
        const int32_t j = k - 1;
        const SecondaryRectifierInputRec& ri = *ctx->pSecondaryRectifierInput[j];
        const double nk = ctx->pOutputFilterInput[j]->secondaryTurns;
        const double vr = Synchronous(ri)        ? ConductingDrop(ri, 1, currents[j])
                          : ri.resistiveRectifier ? 0.0
                                                  : ri.forwardVoltage;
        const int32_t s = Sign(ctx->pOutputFilterInput[j]->outputSign);
        const double fall = (1.0 - duty) * period * (s * ctx->pLoadNetworkInput[j]->outputVoltage + vr);
        const double l = ctx->outputChoke[j].continuousConduction ? ChokeInductanceOver(*ctx, j, currents[j], fall)
                                                                   : ChokeDryInductance(*ctx, j, period);
        if (!ctx->outputChoke[j].continuousConduction)
            ipk += ((nk / pi.primaryTurns * cap.inputVoltage - ctx->secondaryRectifier[j].forwardVoltage -
                     ctx->outputFilter[j].capacitorVoltage) /
                    l * period * duty / 2.0) *
                   nk / pi.primaryTurns;
        else
            ipk += ((1.0 - duty) * (s * ctx->pLoadNetworkInput[j]->outputVoltage + vr) / l * nk * period /
                    pi.primaryTurns) /
                   2.0;
    }

    // 13. Uncoupled chokes.
    StepStateRec& step = ctx->stepState;
    step.mutualInductance12 = step.mutualInductance13 = step.mutualInductance14 = 0.0;
    step.mutualInductance23 = step.mutualInductance24 = step.mutualInductance34 = 0.0;

    // 14. Control.
    if (!InitSteadyStateControlSection(*ctx, currents, duty, ipk, iavg, ripple, limited)) return 0;

    // The step logic's own bookkeeping at a period start: drive off, timers idle.
    EngineStore& st = ctx->engine;
    st.IdleEdgeTimers();
    st.switchStateChanged = 0;
    st.deviceEventThisStep = 0;
    st.tableCornerAhead = std::numeric_limits<double>::infinity();
    st.currentEndThisStep = 0;
    st.edgeDiodesOpened = 0;
    st.stepRampPeak = 0.0;
    st.currentLimitFiltered = 0.0;
    st.primaryCurrentSlope = 0.0;
    step.driveOn = 0;
    step.driveOnPrevious = 0;
    step.cycleTime = 0.0;
    // The winding means of the operating point, so that the effective and core-loss resistances
    // start where the steady state holds them.
    if (!SeedMagneticLosses(*ctx, duty, cap.inputVoltage)) return 0;
    static thread_local bool again = false;
    if (!again && Seeded(*ctx)) {
        again = true;
        const int32_t done = ComputeSteadyStateInitialValues();
        again = false;
        return done;
    }

    // 15.
    if (CheckFloatingPointStatus()) {
        ReportMessage(52085, TRUE);
        return 0;
    }
    return 1;
}

bool SteadyStartCovers(const AnalysisThreadParams& params) {
    const AnalysisSettingsRec* set = params.pSettings;
    const LineSourceInputRec* line = params.pLineSourceInput;
    const PrimaryInputRec* pri = params.pPrimaryInput;
    const ControlInputRec* ctl = params.pControlInput;
    if (!set || !line || !pri || !ctl) return false;
    // Every primary family, with either current sense.
    if (pri->topology < 0 || pri->topology > 9) return false;
    // Every control mode, every opto-isolator arrangement and None.
    if (ctl->controlMode < 0 || ctl->controlMode > 4 || ctl->optoVariant < 0 ||
        ctl->optoVariant > 6)
        return false;
    if (set->outputCount < 1 || set->outputCount > kMaxOutputs) return false;
    for (int32_t j = 0; j < set->outputCount; ++j) {
        const OutputChokeInputRec* ch = params.pOutputChokeInput[j];
        const OutputFilterInputRec* fi = params.pOutputFilterInput[j];
        if (!ch || !fi || !ch->chokeOn) return false;
        if (!params.pLoadNetworkInput[j]) return false;
    }
    return SourceCycleSearchable(params);
}

int32_t PlaceDcLineAt(double current) {
    AnalysisContext& ctx = *GetAnalysisContext();
    const AnalysisSettingsRec& set = *ctx.pSettings;
    InputCapacitorStateRec& cap = ctx.inputCapacitor;
    cap.inputVoltage = RectifiedInputVoltage(ctx);
    const int32_t phases = set.linePhaseCount >= 1 && set.linePhaseCount <= kMaxLinePhases ? set.linePhaseCount : 1;
    for (int32_t p = phases - 1; p >= 0; --p)
        if (!InitSteadyStateLinePhase(ctx, p, current)) return 0;
    if (set.inputCapacitorVariant == 0 || set.inputCapacitorVariant == 1) cap.capacitorVoltage1 = cap.inputVoltage;
    cap.upperBulkCapacitorCurrent = current;
    cap.positiveCapacitorCurrent = current;
    return 1;
}

#include "analysis/models/AnalMWind.h"

#include <cmath>
#include <string>
#include <string_view>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalTableIndex.h"
#include "analysis/models/AnalInSS.h"
#include "analysis/models/AnalInSSShared.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/models/AnalMHyst.h"
#include "analysis/models/AnalMPri.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

constexpr UINT kModuleAnalCalc = 56002;
constexpr UINT kOutputWindingMessage = 52175;
constexpr UINT kPrimaryWindingMessage = 52174;
constexpr UINT kTransformerMessage = 52193;

WindingLossValues PrimaryValues(const PrimaryInputRec& pi) {
    return {Given(pi.primaryWindingAcResistance), Given(pi.transformerCoreLoss), Given(pi.primaryWindingResistance)};
}
WindingLossValues ResetValues(const PrimaryInputRec& pi) {
    return {Given(pi.resetWindingAcResistance), 0.0, Given(pi.resetWindingResistance)};
}
WindingLossValues SecondaryValues(const SecondaryRectifierInputRec& ri) {
    return {Given(ri.windingAcResistance), 0.0, Given(ri.windingResistance)};
}

// The primary's current sense transformer: its one core loss is its primary's, the winding the
// switch path drives.
WindingLossValues PrimarySenseValues(const PrimaryInputRec& pi, int k) {
    if (k == kLossPrimarySenseWinding)
        return {Given(pi.senseXfmrAcResistance), Given(pi.senseXfmrCoreLoss), Given(pi.senseXfmrWindingResistance)};
    return {Given(pi.senseXfmrSecondaryAcResistance), 0.0, Given(pi.senseXfmrSecondaryResistance)};
}

// Its ratio n = M/Ls as its step takes it (AnalMPri.h), at the table's point at 0 A.
double PrimarySenseRatio(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const TimeMagnitudeTable* table = ctx.pTable[kSenseXfmrTable];
    if (!table || table->count < 1) return pi.senseXfmrPrimaryTurnsCount / pi.senseXfmrSecondaryTurnsCount;
    return SenseTransformerRatio(table->points[0].magnitude, pi.senseXfmrSecondaryNominal, pi.senseXfmrCoupling);
}

bool HasLoss(const WindingLossValues& v) { return HasCoreLoss(v.coreLoss) || v.acResistance > v.dcResistance; }

int32_t Failed(int code, UINT message, int32_t output = 0) {
    ReportMessage1(kModuleAnalCalc, code, FALSE);
    if (output) ReportMessage1FirstBox(message, output);
    else ReportMessageFirstBox(message);
    return 0;
}

// The output codes of the step integrals run 5938 (output 1) down to 5935 (output 4).
int OutputCode(int32_t j) { return 5938 - j; }

constexpr UINT kLineWindingMessage = 52172;

// The line filter inductors: present, and their values.
bool LineInductorPresent(const LineSourceInputRec& li, int k) {
    if (k == kLossFirstInductor) return li.firstInductorOn != 0;
    if (k == kLossSecondInductor) return li.secondInductorOn != 0;
    return li.dampingResistorOn && li.dampingInductorOn;
}
WindingLossValues LineInductorValues(const LineSourceInputRec& li, int k) {
    if (k == kLossFirstInductor)
        return {Given(li.firstInductorAcResistance), Given(li.firstInductorCoreLoss), Given(li.firstInductorResistance)};
    if (k == kLossSecondInductor)
        return {Given(li.secondInductorAcResistance), Given(li.secondInductorCoreLoss),
                Given(li.secondInductorResistance)};
    return {Given(li.dampingInductorAcResistance), Given(li.dampingInductorCoreLoss),
            Given(li.dampingInductorResistance)};
}

// The output's other inductors: the skim winding, Inductors Out 2 and Out 3 of the second
// stage, the load's two (no core loss in their records).
bool SecondStageInductor(const OutputFilterInputRec& fi) {
    return fi.hasCapB && fi.sectionQuantityFlagB != 0;
}
bool OutputInductorPresent(const AnalysisContext& ctx, int32_t j, int k) {
    const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
    const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
    switch (k) {
    case kLossSkim: return ctx.pOutputChokeInput[j]->skimWindingOn != 0;
    case kLossSecondStage: return SecondStageInductor(fi);
    case kLossOutputDamping:
        return SecondStageInductor(fi) && fi.dampingInductorOn &&
               (fi.sectionQuantityFlagB == 4 || fi.sectionQuantityFlagB == 6);
    case kLossLoad1: return ld.firstBranchOn && ld.firstInductorOn;
    case kLossSensePrimary:
    case kLossSenseSecondary: return fi.senseXfmrOn != 0;
    default: return ld.inductorOn && (ld.sectionQuantityFlagA == 1 || ld.sectionQuantityFlagA == 3);
    }
}
WindingLossValues OutputInductorValues(const AnalysisContext& ctx, int32_t j, int k) {
    const OutputChokeInputRec& ci = *ctx.pOutputChokeInput[j];
    const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
    const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
    switch (k) {
    case kLossSkim: return {Given(ci.skimAcResistance), Given(ci.skimCoreLoss), Given(ci.skimResistance)};
    case kLossSecondStage:
        return {Given(fi.secondInductorAcResistance), Given(fi.secondInductorCoreLoss),
                Given(fi.secondInductorResistance)};
    case kLossOutputDamping:
        return {Given(fi.dampingInductorAcResistance), Given(fi.dampingInductorCoreLoss),
                Given(fi.dampingInductorResistance)};
    case kLossLoad1: return {Given(ld.firstInductorAcResistance), 0.0, Given(ld.firstInductorResistance)};
    // The capacitor-sense transformer's one core loss is its primary's, the winding the sensed
    // branch drives.
    case kLossSensePrimary:
        return {Given(fi.senseXfmrAcResistance), Given(fi.senseXfmrCoreLoss), Given(fi.senseXfmrResistance)};
    case kLossSenseSecondary:
        return {Given(fi.senseXfmrSecondaryAcResistance), 0.0, Given(fi.senseXfmrSecondaryResistance)};
    default: return {Given(ld.inductorAcResistance), 0.0, Given(ld.inductorResistance)};
    }
}

// Period-end codes: the line's inductors 5900..5902; the output's skim 5905, Out 2 and Out 3
// 5908 and 5909, the load's 5910 and 5911, the capacitor-sense windings 5906 and 5907. Step
// codes: line 5924..5926, output 5915, 5919, 5920, 5921, 5922, 5917, 5918.
constexpr int kLineAverageCode[kLossLineInductors] = {5900, 5901, 5902};
constexpr int kLineStepCode[kLossLineInductors] = {5924, 5925, 5926};
constexpr int kOutputAverageCode[kLossOutputInductors] = {5905, 5908, 5909, 5910, 5911, 5906, 5907};
constexpr int kOutputStepCode[kLossOutputInductors] = {5915, 5919, 5920, 5921, 5922, 5917, 5918};
constexpr UINT kPrimarySenseMessage = 52206;
// Period-end codes of its primary and secondary, and the step code.
constexpr int kPrimarySenseAverageCode[kLossPrimarySenseWindings] = {7168, 7169};
constexpr int kPrimarySenseStepCode = 5939;

void ClearIntegrals(WindingLoss* w) {
    w->currentIntegral = w->squareCurrentIntegral = w->squareVoltageIntegral = 0.0;
}

// A core loss beyond reach across a winding, across a transformer's primary winding.
constexpr UINT kWindingCoreLossMessage = 58978, kPrimaryCoreLossMessage = 58994;
// The trials closed on the loss from either side without one taking it.
constexpr UINT kSteppedCoreLossMessage = 59004;
constexpr UINT kNoOperatingPointMessage = 58995;
constexpr UINT kBeforeChangeMessage = 59017;

// Every inductor slot in use: the line's, each output's and the primary sense transformer's.
template <class Store, class F>
void ForEachInductorSlot(Store& l, int32_t outputs, F f) {
    for (auto& phase : l.line)
        for (auto& x : phase)
            if (x.on) f(x);
    for (int32_t j = 0; j < outputs; ++j)
        for (auto& x : l.output[j])
            if (x.on) f(x);
    for (auto& x : l.primarySense)
        if (x.on) f(x);
}

}  // namespace

WindingLossValues ChokeLossValues(const AnalysisContext& ctx, int32_t j) {
    const OutputChokeInputRec& ci = *ctx.pOutputChokeInput[j];
    return {Given(ci.chokeAcResistance), Given(ci.chokeCoreLoss), Given(ci.windingResistance)};
}

double ChokeBranchCurrent(const AnalysisContext& ctx, int32_t j) {
    const OutputChokeStateRec& ch = ctx.outputChoke[j];
    const double ib = ch.reportedChokeCurrent;
    return ctx.engine.loss.chokeOn[j] && Known(ib) ? ib : ch.chokeCurrent;
}

namespace {

// The shunt's transient after an edge: the branch current steps by ΔV/Rp into the leakage L of
// the transformer's secondary (Ls - M²/Lp, the primary held by the bulk), and settles with
// τ = L/Rp. Backward Euler at h = τ/5, the step the growth rule reaches there, slows that
// exponential by some 10 %, and a fixed 4 ohm across first_config's choke took 1.7 % less than
// the circuit's 67.1 W. A bound of τ/20 over 3 τ takes it to within 0.6 %. A time constant
// below a hundredth of the period holds so little of the period's energy that it goes
// unbounded.
constexpr double kShuntStepsPerTimeConstant = 20.0;
constexpr double kShuntTransientSpan = 3.0;         // time constants
constexpr double kShortestBoundedTimeConstant = 0.01;  // of the switching period

void SetShuntTimeConstant(AnalysisContext& ctx) {
    MagneticLossStore& l = ctx.engine.loss;
    const TransformerParams& t = ctx.engine.xfmr;
    l.shuntTimeConstant = 0.0;
    l.shuntTransientEnd = 0.0;
    if (!ctx.pPrimaryInput->powerTransformerOn || !(t.lp > 0.0)) return;
    double tau = 0.0;
    for (int32_t j = 0; j < ctx.pSettings->outputCount; ++j) {
        const double leakage = t.ls[j] - t.mps[j] * t.mps[j] / t.lp;
        if (l.chokeConductance[j] > 0.0 && leakage > 0.0) tau = std::fmax(tau, leakage * l.chokeConductance[j]);
    }
    const double period = ctx.stepState.switchingPeriod > 0.0 ? ctx.stepState.switchingPeriod
                                                              : ctx.pSettings->switchingPeriodSetting;
    if (std::isfinite(tau) && tau > kShortestBoundedTimeConstant * period) l.shuntTimeConstant = tau;
}

}  // namespace

double ShuntTransientStep(AnalysisContext& ctx) {
    MagneticLossStore& l = ctx.engine.loss;
    const double t = ctx.stepState.time;
    if (ctx.engine.switchStateChanged || ctx.engine.deviceEventThisStep)
        l.shuntTransientEnd = t + kShuntTransientSpan * l.shuntTimeConstant;
    return t < l.shuntTransientEnd ? l.shuntTimeConstant / kShuntStepsPerTimeConstant : 0.0;
}

void ResetMagneticLosses(AnalysisContext& ctx) {
    MagneticLossStore& l = ctx.engine.loss;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const int32_t n = ctx.pSettings->outputCount;
    // The resistances found at the operating point outlast the run's starts.
    const MagneticLossStore::HeldPoint point = l.point;
    l = MagneticLossStore();
    l.point = point;
    bool active = false;
    if (pi.powerTransformerOn) {
        l.primaryOn = HasLoss(PrimaryValues(pi)) ? 1 : 0;
        l.resetOn = pi.resetWindingOn && HasLoss(ResetValues(pi)) ? 1 : 0;
        active = l.primaryOn || l.resetOn;
        for (int32_t j = 0; j < n; ++j) {
            l.secondaryOn[j] = HasLoss(SecondaryValues(*ctx.pSecondaryRectifierInput[j])) ? 1 : 0;
            active = active || l.secondaryOn[j];
        }
    }
    for (int32_t j = 0; j < n; ++j) {
        l.chokeOn[j] = HasLoss(ChokeLossValues(ctx, j)) ? 1 : 0;
        active = active || l.chokeOn[j];
        if (l.chokeOn[j] && ctx.pSettings->coupledOutputChokes) l.coupledShunts = 1;
    }
    const LineSourceInputRec& li = *ctx.pLineSourceInput;
    const int32_t phases = ctx.pSettings->linePhaseCount >= 1 && ctx.pSettings->linePhaseCount <= kMaxLinePhases
                               ? ctx.pSettings->linePhaseCount
                               : 1;
    for (int32_t p = 0; p < kMaxLinePhases; ++p)
        for (int k = 0; k < kLossLineInductors; ++k) {
            const WindingLossValues v = LineInductorValues(li, k);
            ResetInductorLoss(&l.line[p][k], p < phases && LineInductorPresent(li, k), v, point.line[p][k]);
            active = active || l.line[p][k].on;
        }
    for (int32_t j = 0; j < n; ++j)
        for (int k = 0; k < kLossOutputInductors; ++k) {
            const WindingLossValues v = OutputInductorValues(ctx, j, k);
            ResetInductorLoss(&l.output[j][k], OutputInductorPresent(ctx, j, k), v, point.output[j][k]);
            active = active || l.output[j][k].on;
        }
    for (int k = 0; k < kLossPrimarySenseWindings; ++k) {
        const WindingLossValues v = PrimarySenseValues(pi, k);
        ResetInductorLoss(&l.primarySense[k], pi.currentSenseTransformerOn != 0, v, point.primarySense[k]);
        active = active || l.primarySense[k].on;
    }
    l.active = active ? 1 : 0;
    ResetWindingLoss(&l.primary, PrimaryValues(pi).dcResistance);
    if (l.primaryOn && HasCoreLoss(PrimaryValues(pi).coreLoss)) HoldCoreResistance(&l.primary, point.primary);
    ResetWindingLoss(&l.reset, ResetValues(pi).dcResistance);
    for (int32_t j = 0; j < kMaxOutputs; ++j) {
        ResetWindingLoss(&l.secondary[j], j < n ? SecondaryValues(*ctx.pSecondaryRectifierInput[j]).dcResistance : 0.0);
        ResetWindingLoss(&l.choke[j], j < n ? ChokeLossValues(ctx, j).dcResistance : 0.0);
        if (j < n && l.chokeOn[j] && HasCoreLoss(ChokeLossValues(ctx, j).coreLoss))
            HoldCoreResistance(&l.choke[j], point.choke[j]);
    }
}

int32_t SeedMagneticLosses(AnalysisContext& ctx, double duty, double vin) {
    MagneticLossStore& l = ctx.engine.loss;
    if (!l.active) return 1;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const int32_t n = ctx.pSettings->outputCount;
    const double d = std::fmin(std::fmax(duty, 0.0), 1.0);
    double reflected = 0.0;
    for (int32_t j = 0; j < n; ++j) {
        const SecondaryRectifierInputRec& ri = *ctx.pSecondaryRectifierInput[j];
        const OutputChokeStateRec& ch = ctx.outputChoke[j];
        const double io = Given(ctx.loadNetwork[j].loadCurrent);
        const double ripple = std::fabs(Given(ch.currentSlope)) * d * ctx.stepState.switchingPeriod;
        const double vs = vin * ri.windingTurns / pi.primaryTurns;
        const double vo = Given(ctx.outputFilter[j].outputVoltage);
        // Secondary: the choke current in the on-time, nothing else; its voltage the reflected
        // input in the on-time and about as much reversed in the reset.
        const double b = io * io + ripple * ripple / 12.0;
        if (!SeedWindingLoss(&l.secondary[j], d * io, d * b, 2.0 * d * vs * vs, SecondaryValues(ri)) ||
            !SeedWindingLoss(&l.choke[j], io, b, d * (vs - vo) * (vs - vo) + (1.0 - d) * vo * vo,
                             ChokeLossValues(ctx, j)))
            return 0;
        reflected += io * ri.windingTurns / pi.primaryTurns;
    }
    // Primary: the reflected load in the on-time; its voltage the input in the on-time and
    // about as much reversed while the core resets.
    if (!SeedWindingLoss(&l.primary, d * reflected, d * reflected * reflected, 2.0 * d * vin * vin, PrimaryValues(pi)))
        return 0;
    // The primary's current sense transformer: its primary carries the same pulse, its secondary
    // n times it through the burden and the rectifier; the primary's voltage is its own drop and
    // n times the secondary's (its winding's drop with the burden's and the rectifier's). A
    // winding whose voltage is mostly its own AC resistance's drop would otherwise count a first
    // period at its DC resistance's.
    InductorLoss* x = l.primarySense;
    if (x[kLossPrimarySenseWinding].on || x[kLossPrimarySenseSecondary].on) {
        const double n = PrimarySenseRatio(ctx), is = n * reflected;
        const double vf = pi.senseDiodeOn ? pi.senseRectifierForwardVoltage : 0.0;
        const WindingLossValues vp = PrimarySenseValues(pi, kLossPrimarySenseWinding);
        const WindingLossValues vs = PrimarySenseValues(pi, kLossPrimarySenseSecondary);
        const double rp = EffectiveWindingResistance(d * reflected, d * reflected * reflected, vp);
        const double rsec = EffectiveWindingResistance(d * is, d * is * is, vs);
        const double secondaryVoltage = (pi.senseResistance + pi.senseSeriesResistance) * is + vf;
        const double primaryVoltage = rp * reflected + n * (rsec * is + secondaryVoltage);
        if ((x[kLossPrimarySenseWinding].on &&
             !SeedWindingLoss(&x[kLossPrimarySenseWinding].w, d * reflected, d * reflected * reflected,
                              d * primaryVoltage * primaryVoltage, vp)) ||
            (x[kLossPrimarySenseSecondary].on &&
             !SeedWindingLoss(&x[kLossPrimarySenseSecondary].w, d * is, d * is * is,
                              d * secondaryVoltage * secondaryVoltage, vs)))
            return 0;
        for (int k = 0; k < kLossPrimarySenseWindings; ++k) x[k].conductance = CoreConductance(x[k].w);
    }
    return 1;
}

int32_t ApplyMagneticLosses(AnalysisContext& ctx) {
    MagneticLossStore& l = ctx.engine.loss;
    TransformerParams& t = ctx.engine.xfmr;
    const int32_t n = ctx.pSettings->outputCount;
    // The integrals start with the period's time: what ran before (the search for the steady
    // state) would otherwise be divided by this period's length alone.
    l.periodTime = 0.0;
    l.lastCycleTime = ctx.stepState.cycleTime;
    ClearIntegrals(&l.primary);
    ClearIntegrals(&l.reset);
    for (int32_t j = 0; j < kMaxOutputs; ++j) {
        ClearIntegrals(&l.secondary[j]);
        ClearIntegrals(&l.choke[j]);
        for (int k = 0; k < kLossOutputInductors; ++k) ClearIntegrals(&l.output[j][k].w);
    }
    for (int32_t p = 0; p < kMaxLinePhases; ++p)
        for (int k = 0; k < kLossLineInductors; ++k) ClearIntegrals(&l.line[p][k].w);
    l.primary.currentPrev = ctx.primary.primaryWindingCurrent;
    l.primary.voltagePrev = Given(ctx.primary.primaryWindingVoltage);
    l.reset.currentPrev = Given(ctx.primary.resetWindingCurrent);
    l.reset.voltagePrev = Given(ctx.primary.resetWindingVoltage);
    for (int32_t j = 0; j < n; ++j) {
        l.secondary[j].currentPrev = Given(ctx.secondaryWinding[j].windingCurrent);
        l.secondary[j].voltagePrev = Given(ctx.secondaryWinding[j].windingVoltage);
        l.choke[j].currentPrev = Given(ctx.outputChoke[j].chokeCurrent);
        l.choke[j].voltagePrev = Given(ctx.outputChoke[j].windingVoltage);
    }
    for (int32_t p = 0; p < kMaxLinePhases; ++p) {
        const LinePhaseStateRec& ph = ctx.linePhase[p];
        const double current[kLossLineInductors] = {ph.firstInductorCurrent, ph.secondInductorCurrent,
                                                    ph.dampingBranchCurrent};
        const double voltage[kLossLineInductors] = {ph.firstInductorVoltage, ph.secondInductorVoltage,
                                                    ph.dampingInductorVoltage};
        for (int k = 0; k < kLossLineInductors; ++k) {
            InductorLoss& x = l.line[p][k];
            x.w.currentPrev = Given(current[k]);
            x.w.voltagePrev = Given(voltage[k]);
            x.conductance = CoreConductance(x.w);
        }
    }
    for (int32_t j = 0; j < n; ++j) {
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        const LoadNetworkStateRec& lo = ctx.loadNetwork[j];
        const OutputChokeStateRec& ch = ctx.outputChoke[j];
        const double skimCurrent = Known(ch.skimCurrent) ? ch.skimCurrent : ch.chokeCurrent;
        const double current[kLossOutputInductors] = {skimCurrent, f.secondInductorCurrent,
                                                      f.dampingInductorCurrent, lo.firstBranchCurrent,
                                                      lo.resistorCurrent, f.csValue1, f.senseXfmrSecondaryCurrent};
        const double voltage[kLossOutputInductors] = {ctx.outputChoke[j].skimVoltage, f.secondInductorVoltage,
                                                      f.dampingInductorVoltage, lo.load1Voltage, lo.load2Voltage,
                                                      f.csValue15, f.csValue14};
        for (int k = 0; k < kLossOutputInductors; ++k) {
            InductorLoss& x = l.output[j][k];
            x.w.currentPrev = Given(current[k]);
            x.w.voltagePrev = Given(voltage[k]);
            x.conductance = CoreConductance(x.w);
        }
    }
    {
        const PrimaryStateRec& pri = ctx.primary;
        InductorLoss* x = l.primarySense;
        for (int k = 0; k < kLossPrimarySenseWindings; ++k) x[k].conductance = CoreConductance(x[k].w);
        // The winding's own current: the path's less the core-loss conductance's share.
        const double v = Given(pri.senseXfmrVoltage);
        x[kLossPrimarySenseWinding].w.currentPrev = Given(pri.senseXfmrInput2) - x[kLossPrimarySenseWinding].conductance * v;
        x[kLossPrimarySenseWinding].w.voltagePrev = v;
        x[kLossPrimarySenseSecondary].w.currentPrev = Given(pri.senseXfmrSecondaryCurrent);
        x[kLossPrimarySenseSecondary].w.voltagePrev = Given(pri.senseXfmrSecondaryVoltage);
    }
    if (!l.active) return 1;
    t.rp = l.primary.windingResistance;
    ctx.primary.primaryWindingResistance = t.rp;
    l.primaryConductance = CoreConductance(l.primary);
    ctx.primary.primaryOpenResistance = l.primary.parallelResistance > 0.0 ? l.primary.parallelResistance
                                                                         : ctx.pSettings->openResistance;
    for (int32_t j = 0; j < n; ++j) {
        t.rs[j] = l.secondary[j].windingResistance;
        ctx.secondaryWinding[j].windingResistance = t.rs[j];
        l.chokeConductance[j] = CoreConductance(l.choke[j]);
        ctx.outputChoke[j].parallelResistance = l.choke[j].parallelResistance > 0.0 ? l.choke[j].parallelResistance
                                                                                  : ctx.pSettings->openResistance;
        ctx.outputChoke[j].windingResistance = l.choke[j].windingResistance;
    }
    SetShuntTimeConstant(ctx);
    return std::isfinite(t.rp) && std::isfinite(l.primaryConductance) ? 1 : 0;
}

namespace {

// A switching period ended: the windings' means and resistances.
int32_t EndLossPeriod(AnalysisContext& ctx) {
    MagneticLossStore& l = ctx.engine.loss;
    const StepStateRec& step = ctx.stepState;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const int32_t n = ctx.pSettings->outputCount;
    const double period = l.periodTime;
    l.periodTime = 0.0;
    const bool early = step.stepCount < 10 || step.time < step.switchingPeriod / 2.0;
    // On an AC line the means span a line period, over which the windings' voltages swing.
    const double line = Given(ctx.pLineSourceInput->lineFrequency);
    const double window = line > 0.0 ? std::fmax(kLossWindow, std::round(1.0 / (line * period))) : kLossWindow;
    if (pi.powerTransformerOn) {
        if (l.primaryOn && !AverageWindingCurrents(&l.primary, period, early, PrimaryValues(pi), window)) {
            ReportMessage1(kModuleAnalCalc, 5914, FALSE);
            return Failed(7166, kTransformerMessage);
        }
        if (l.resetOn && !AverageWindingCurrents(&l.reset, period, early, ResetValues(pi), window)) {
            ReportMessage1(kModuleAnalCalc, 5914, FALSE);
            return Failed(7167, kTransformerMessage);
        }
        for (int32_t j = n - 1; j >= 0; --j)
            if (l.secondaryOn[j] &&
                !AverageWindingCurrents(&l.secondary[j], period, early, SecondaryValues(*ctx.pSecondaryRectifierInput[j]),
                                        window))
                return Failed(5912, kOutputWindingMessage, j + 1);
    }
    for (int32_t j = n - 1; j >= 0; --j) {
        if (!l.chokeOn[j]) continue;
        const WindingLossValues v = ChokeLossValues(ctx, j);
        if (!AverageWindingCurrents(&l.choke[j], period, early, v, window)) return Failed(5904, kOutputWindingMessage, j + 1);
    }
    for (int32_t p = kMaxLinePhases - 1; p >= 0; --p)
        for (int k = 0; k < kLossLineInductors; ++k) {
            if (!l.line[p][k].on) continue;
            if (!AverageInductorLoss(&l.line[p][k], period, early, window))
                return Failed(kLineAverageCode[k], kLineWindingMessage);
        }
    for (int32_t j = n - 1; j >= 0; --j)
        for (int k = 0; k < kLossOutputInductors; ++k) {
            if (!l.output[j][k].on) continue;
            if (!AverageInductorLoss(&l.output[j][k], period, early, window)) {
                ReportMessage1(kModuleAnalCalc, kOutputAverageCode[k], FALSE);
                return Failed(5913, kOutputWindingMessage, j + 1);
            }
        }
    for (int k = kLossPrimarySenseWindings - 1; k >= 0; --k) {
        if (!l.primarySense[k].on) continue;
        if (!AverageInductorLoss(&l.primarySense[k], period, early, window))
            return Failed(kPrimarySenseAverageCode[k], kPrimarySenseMessage);
    }
    // The load's values are taken once a run: its inductors' new resistances go in here.
    if (ctx.loadStep.valuesReady)
        for (int32_t j = 0; j < n; ++j) {
            LoadNetworkValues& v = ctx.loadStep.values[j];
            if (l.output[j][kLossLoad1].on)
                v.seriesResistance = ctx.pLoadNetworkInput[j]->firstResistance + l.output[j][kLossLoad1].w.windingResistance;
            if (l.output[j][kLossLoad2].on) v.inductorResistance = l.output[j][kLossLoad2].w.windingResistance;
        }
    // The new resistances from the next step on.
    TransformerParams& t = ctx.engine.xfmr;
    t.rp = l.primary.windingResistance;
    ctx.primary.primaryWindingResistance = t.rp;
    l.primaryConductance = CoreConductance(l.primary);
    ctx.primary.primaryOpenResistance =
        l.primary.parallelResistance > 0.0 ? l.primary.parallelResistance : ctx.pSettings->openResistance;
    ctx.primary.resetWindingResistance = l.reset.windingResistance;
    for (int32_t j = 0; j < n; ++j) {
        t.rs[j] = l.secondary[j].windingResistance;
        ctx.secondaryWinding[j].windingResistance = t.rs[j];
        l.chokeConductance[j] = CoreConductance(l.choke[j]);
        OutputChokeStateRec& ch = ctx.outputChoke[j];
        ch.parallelResistance =
            l.choke[j].parallelResistance > 0.0 ? l.choke[j].parallelResistance : ctx.pSettings->openResistance;
        ch.windingResistance = l.choke[j].windingResistance;
        if (l.chokeOn[j]) {
            ch.meanCurrent = l.choke[j].meanCurrent;
            ch.chokeMeanSquareCurrent = l.choke[j].meanSquareCurrent;
            ch.chokeMeanSquareVoltage = l.choke[j].meanSquareVoltage;
        }
        if (l.secondaryOn[j]) {
            SecondaryWindingStateRec& w = ctx.secondaryWinding[j];
            w.windingMeanCurrent = l.secondary[j].meanCurrent;
            w.windingMeanSquareCurrent = l.secondary[j].meanSquareCurrent;
            w.windingMeanSquareVoltage = l.secondary[j].meanSquareVoltage;
        }
    }
    return 1;
}

}  // namespace

int32_t AverageMagneticLosses(AnalysisContext& ctx) {
    MagneticLossStore& l = ctx.engine.loss;
    const StepStateRec& step = ctx.stepState;
    const bool ended = step.cycleTime < l.lastCycleTime;
    l.lastCycleTime = step.cycleTime;
    if (!l.active) return 1;
    if (ended && step.stepCount != 0 && l.periodTime > 0.0 && !EndLossPeriod(ctx)) return 0;
    return 1;
}

int32_t AccumulateTransformerWindings(AnalysisContext& ctx) {
    MagneticLossStore& l = ctx.engine.loss;
    if (!l.active) return 1;
    const double h = ctx.stepState.nextTimeStep;
    l.periodTime += h;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    PrimaryStateRec& pri = ctx.primary;
    if (!pi.powerTransformerOn) return 1;
    // The primary's slot holds the core's loss, so its voltage is the one across the core-loss
    // resistance referred to the primary: while the reset winding carries the core (state 1 of
    // the reset-winding primaries) the resistance sits across it, referred by Lr/Lp, and sees
    // its voltage, Np/Nr = sqrt(Lp/Lr) times the primary's; the open primary's own voltage
    // misses what the leakage takes (most of it while the output rectifiers commutate).
    const ResetWindingParams& r = ctx.engine.reset;
    const double core = IsResetWinding(pi.topology) && pri.switchState == 1 && r.lr > 0.0
                            ? pri.resetWindingVoltage * std::sqrt(ctx.engine.xfmr.lp / r.lr)
                            : pri.primaryWindingVoltage;
    if (l.primaryOn && !AccumulateWindingStep(&l.primary, nullptr, pri.primaryWindingCurrent, core, h))
        return Failed(5927, kPrimaryWindingMessage);
    // What its resistance took of the turn-off's ring, as the square its voltage would have had.
    double& ring = ctx.engine.turnOffCoreTaken;
    ctx.engine.turnOffCoreBooked = 0.0;
    if (ring > 0.0 && l.primaryOn && l.primary.conductance > 0.0) {
        l.primary.squareVoltageIntegral += ring / l.primary.conductance;
        l.primary.heldSquareIntegral += ring / l.primary.conductance;
        ctx.engine.turnOffCoreBooked = ring;
    }
    ring = 0.0;
    if (l.resetOn && !AccumulateWindingStep(&l.reset, nullptr, pri.resetWindingCurrent, pri.resetWindingVoltage, h))
        return Failed(5928, kPrimaryWindingMessage);
    for (int32_t j = ctx.pSettings->outputCount - 1; j >= 0; --j) {
        const SecondaryWindingStateRec& w = ctx.secondaryWinding[j];
        if (l.secondaryOn[j] && !AccumulateWindingStep(&l.secondary[j], nullptr, w.windingCurrent, w.windingVoltage, h)) {
            ReportMessage1(kModuleAnalCalc, 5923, FALSE);
            return Failed(OutputCode(j), kPrimaryWindingMessage);
        }
    }
    return 1;
}

int32_t AccumulateChokeWinding(AnalysisContext& ctx, int32_t j, double current, double voltage) {
    MagneticLossStore& l = ctx.engine.loss;
    if (!l.chokeOn[j]) return 1;
    if (AccumulateWindingStep(&l.choke[j], nullptr, current, voltage, ctx.stepState.nextTimeStep)) return 1;
    ReportMessage1(kModuleAnalCalc, 5916, FALSE);
    return Failed(OutputCode(j), kOutputWindingMessage, j + 1);
}

int32_t AccumulateLineInductor(AnalysisContext& ctx, int32_t p, int k, double current, double voltage) {
    if (AccumulateWindingStep(&ctx.engine.loss.line[p][k].w, nullptr, current, voltage, ctx.stepState.nextTimeStep))
        return 1;
    ReportMessage1(kModuleAnalCalc, kLineStepCode[k], FALSE);
    return Failed(5934 - p, kLineWindingMessage);
}

int32_t AccumulateOutputInductor(AnalysisContext& ctx, int32_t j, int k, double current, double voltage) {
    if (AccumulateWindingStep(&ctx.engine.loss.output[j][k].w, nullptr, current, voltage,
                              ctx.stepState.nextTimeStep))
        return 1;
    ReportMessage1(kModuleAnalCalc, kOutputStepCode[k], FALSE);
    return Failed(OutputCode(j), kOutputWindingMessage, j + 1);
}

int32_t AccumulatePrimarySense(AnalysisContext& ctx, double windingCurrent, double windingVoltage,
                               double secondaryCurrent, double secondaryVoltage) {
    InductorLoss* x = ctx.engine.loss.primarySense;
    const double h = ctx.stepState.nextTimeStep;
    if ((x[kLossPrimarySenseWinding].on &&
         !AccumulateWindingStep(&x[kLossPrimarySenseWinding].w, nullptr, windingCurrent, windingVoltage, h)) ||
        (x[kLossPrimarySenseSecondary].on &&
         !AccumulateWindingStep(&x[kLossPrimarySenseSecondary].w, nullptr, secondaryCurrent, secondaryVoltage, h)))
        return Failed(kPrimarySenseStepCode, kPrimarySenseMessage);
    return 1;
}

namespace {

// A part with a core loss as the search's messages name it.
struct SoughtPart {
    LossPart part;
    int32_t output;  // 1-4; 0: none
    int32_t phase;   // the line phase where the line has several; 0: none
};

// Every part with a core loss: its root, its winding slot, its held resistance, its loss and
// the part.
template <class F>
void ForEachCoreLoss(AnalysisContext& ctx, CoreLossSearch* s, F f) {
    MagneticLossStore& l = ctx.engine.loss;
    MagneticLossStore::HeldPoint& pt = l.point;
    const int32_t n = ctx.pSettings->outputCount;
    if (l.primaryOn && HasCoreLoss(PrimaryValues(*ctx.pPrimaryInput).coreLoss))
        f(s->primary, l.primary, pt.primary, PrimaryValues(*ctx.pPrimaryInput).coreLoss,
          SoughtPart{LossPart::kPowerTransformer, 0, 0});
    for (int32_t j = 0; j < n; ++j)
        if (l.chokeOn[j] && HasCoreLoss(ChokeLossValues(ctx, j).coreLoss))
            f(s->choke[j], l.choke[j], pt.choke[j], ChokeLossValues(ctx, j).coreLoss, SoughtPart{LossPart::kChoke, j + 1, 0});
    const int32_t phases = ctx.pSettings->linePhaseCount;
    for (int32_t p = 0; p < kMaxLinePhases; ++p)
        for (int k = 0; k < kLossLineInductors; ++k) {
            InductorLoss& x = l.line[p][k];
            if (x.on && HasCoreLoss(x.coreLoss))
                f(s->line[p][k], x.w, pt.line[p][k], x.coreLoss, SoughtPart{LineInductorPart(*ctx.pLineSourceInput, k), 0, phases > 1 ? p + 1 : 0});
        }
    for (int32_t j = 0; j < n; ++j)
        for (int k = 0; k < kLossOutputInductors; ++k) {
            InductorLoss& x = l.output[j][k];
            if (x.on && HasCoreLoss(x.coreLoss))
                f(s->output[j][k], x.w, pt.output[j][k], x.coreLoss, SoughtPart{OutputInductorPart(k), j + 1, 0});
        }
    for (int k = 0; k < kLossPrimarySenseWindings; ++k) {
        InductorLoss& x = l.primarySense[k];
        if (x.on && HasCoreLoss(x.coreLoss))
            f(s->primarySense[k], x.w, pt.primarySense[k], x.coreLoss, SoughtPart{LossPart::kPrimarySense, 0, 0});
    }
}

std::string PartName(const SoughtPart& p) { return LossPartName(p.part, p.output, p.phase); }

}  // namespace

int32_t StartCoreLossSearch(AnalysisContext& ctx, CoreLossSearch* s) {
    ctx.engine.loss.point = MagneticLossStore::HeldPoint();
    ResetMagneticLosses(ctx);
    *s = CoreLossSearch();
    int32_t count = 0;
    CoreLossRoot* first = nullptr;
    ForEachCoreLoss(ctx, s, [&](CoreLossRoot& r, WindingLoss&, double&, double loss, const SoughtPart&) {
        StartCoreLossRoot(&r, loss);
        if (!first) first = &r;
        ++count;
    });
    if (count == 1) first->alone = true;
    return count;
}

void HoldCoreLossPoint(AnalysisContext& ctx) {
    MagneticLossStore& l = ctx.engine.loss;
    CoreLossSearch none;
    ForEachCoreLoss(ctx, &none, [](CoreLossRoot&, WindingLoss& w, double& held, double, const SoughtPart&) {
        HoldCoreResistance(&w, held);
    });
    for (auto& phase : l.line)
        for (InductorLoss& x : phase) x.conductance = CoreConductance(x.w);
    for (auto& output : l.output)
        for (InductorLoss& x : output) x.conductance = CoreConductance(x.w);
    for (InductorLoss& x : l.primarySense) x.conductance = CoreConductance(x.w);
    l.primaryConductance = CoreConductance(l.primary);
    if (l.primaryOn)
        ctx.primary.primaryOpenResistance =
            l.primary.parallelResistance > 0.0 ? l.primary.parallelResistance : ctx.pSettings->openResistance;
    for (int32_t j = 0; j < ctx.pSettings->outputCount; ++j) {
        l.chokeConductance[j] = CoreConductance(l.choke[j]);
        if (l.chokeOn[j])
            ctx.outputChoke[j].parallelResistance =
                l.choke[j].parallelResistance > 0.0 ? l.choke[j].parallelResistance : ctx.pSettings->openResistance;
    }
    SetShuntTimeConstant(ctx);
}

void ClearCoreLossMeasure(AnalysisContext& ctx) {
    CoreLossSearch none;
    ForEachCoreLoss(ctx, &none, [](CoreLossRoot&, WindingLoss& w, double&, double, const SoughtPart&) {
        w.heldSquareIntegral = 0.0;
    });
}

namespace {

// How far c is from the one at which the winding's held resistance takes its loss.
double Miss(const WindingLoss& w, double c, double loss) {
    // Tested before dividing: the steps watch the floating-point flags.
    const double held = c > 0.0 ? CoreLossResistance(c, loss) : 0.0;
    return !(w.parallelResistance > 0.0) ? 0.0
           : held > 0.0                ? std::fabs(std::log(held) - std::log(w.parallelResistance))
                                       : HUGE_VAL;
}

// How far a trial lies from what it is measured for: its loss, or, on an AC line, in a section
// narrowing on a top far below the loss, the section's best point, to the search's tolerance at
// least. There each trial settles afresh from the lossless point over whole line periods, and
// the search's periods run out before its top is measured settled, so the section's most is the
// figure a refusal names: measured to a share of the loss's miss alone, ac_bridge's transformer
// at 3300 W read its top 2763-2777 W on its way up where it takes 2784 W settled, named 2791 W,
// and 2797 W ran. (On a DC line the top is measured settled before a refusal names it, and the
// section's probes measured so closely spent sense_droop's periods before it was.)
double TrialMiss(const AnalysisContext& ctx, const CoreLossRoot& r, const WindingLoss& w, double c) {
    const double miss = Miss(w, c, r.loss);
    const bool acLine = std::fabs(ctx.pLineSourceInput->lineMagnitude) > 0.0;
    if (!acLine || !r.golden || r.settled || !std::isfinite(r.gfm) || !std::isfinite(miss)) return miss;
    return std::fmin(miss, std::fmax(std::fabs(miss - std::fabs(r.gfm)), kCoreLossTolerance));
}

}  // namespace

int32_t CoreLossMeasures(AnalysisContext& ctx, double time, double* c, double* miss, CoreLossSearch* s) {
    CoreLossSearch none;
    int32_t n = 0;
    ForEachCoreLoss(ctx, s ? s : &none, [&](CoreLossRoot& r, WindingLoss& w, double&, double loss, const SoughtPart&) {
        c[n] = time > 0.0 ? w.heldSquareIntegral / time : 0.0;
        if (miss) miss[n] = s ? TrialMiss(ctx, r, w, c[n]) : Miss(w, c[n], loss);
        ++n;
    });
    return n;
}

void CoreLossMisses(AnalysisContext& ctx, const double* c, double* miss, CoreLossSearch* s) {
    CoreLossSearch none;
    int32_t n = 0;
    ForEachCoreLoss(ctx, s ? s : &none, [&](CoreLossRoot& r, WindingLoss& w, double&, double loss, const SoughtPart&) {
        miss[n] = s ? TrialMiss(ctx, r, w, c[n]) : Miss(w, c[n], loss);
        ++n;
    });
}

double HeldCoreLossPower(AnalysisContext& ctx, double time) {
    CoreLossSearch none;
    double taken = 0.0;
    ForEachCoreLoss(ctx, &none, [&](CoreLossRoot&, WindingLoss& w, double&, double, const SoughtPart&) {
        taken += w.conductance * w.heldSquareIntegral;
    });
    return time > 0.0 ? taken / time : 0.0;
}

void SetCoreLossMeasures(AnalysisContext& ctx, double time, const double* c) {
    CoreLossSearch none;
    int32_t n = 0;
    ForEachCoreLoss(ctx, &none, [&](CoreLossRoot&, WindingLoss& w, double&, double, const SoughtPart&) {
        w.heldSquareIntegral = c[n++] * time;
    });
}

namespace {

// A loss as the messages give it.
std::string WattsText(double watts) {
    return watts >= 1e3 && watts < 1e7 ? fw::Format("%.0f W", watts) : fw::Format("%.3g W", watts);
}

// The most a part takes as the messages give it: rounded down, so that the figure a user enters
// runs (closed_loop's choke named 61.3 W for 61.285 W, and 61.3 W was refused).
std::string MostWattsText(double watts) {
    if (!(watts > 0.0) || !std::isfinite(watts)) return WattsText(watts);
    const double unit = watts >= 1e3 && watts < 1e7 ? 1.0 : std::pow(10.0, std::floor(std::log10(watts)) - 2.0);
    // (The nudge keeps a figure that is a whole number of units, 61.2 W, from reading 61.1 W.)
    return WattsText(std::floor(watts / unit * (1.0 + 1e-12)) * unit);
}

}  // namespace

LossPart LineInductorPart(const LineSourceInputRec& li, int k) {
    if (k == kLossFirstInductor) return LossPart::kLineFirst;
    if (k == kLossSecondInductor) return li.firstInductorOn ? LossPart::kLineSecond : LossPart::kLineOnly;
    return LossPart::kLineDamping;
}

LossPart OutputInductorPart(int k) {
    switch (k) {
    case kLossSkim: return LossPart::kSkim;
    case kLossSecondStage: return LossPart::kSecondStage;
    case kLossOutputDamping: return LossPart::kOutputDamping;
    default: return LossPart::kCapacitorSense;
    }
}

void ReportCoreLossBeyondReach(LossPart part, int32_t output, int32_t phase, double most) {
    ReportMessage1(kModuleAnalCalc, 5914, FALSE);
    // A transformer's resistance lies across its primary winding.
    const bool primary = part == LossPart::kPowerTransformer || part == LossPart::kPrimarySense || part == LossPart::kCapacitorSense;
    ReportTextFirstBox(fw::Substitute(res::FindString(primary ? kPrimaryCoreLossMessage : kWindingCoreLossMessage),
                                      LossPartName(part, output, phase), MostWattsText(most)));
}

int32_t StepCoreLossSearch(AnalysisContext& ctx, CoreLossSearch* s, double time) {
    bool all = true;
    const SoughtPart* refused = nullptr;
    SoughtPart named{};
    const CoreLossRoot* root = nullptr;
    ForEachCoreLoss(ctx, s, [&](CoreLossRoot& r, WindingLoss& w, double& held, double, const SoughtPart& part) {
        if (refused) return;
        const double c = time > 0.0 ? w.heldSquareIntegral / time : 0.0;
        // A root found stays while its resistance takes the loss as the others move.
        if (r.state == CoreLossRoot::kFound && std::fabs(std::log(c / r.resistance / r.loss)) >= 2.0 * kCoreLossTolerance) {
            const double resistance = r.resistance;
            StartCoreLossRoot(&r, r.loss);
            r.resistance = resistance;
        }
        const CoreLossRoot::State state = StepCoreLossRoot(&r, c);
        if (state == CoreLossRoot::kBeyondReach || state == CoreLossRoot::kStepped) {
            named = part;
            refused = &named;
            root = &r;
        }
        all = all && state == CoreLossRoot::kFound;
        held = r.resistance;
    });
    if (refused && root->state == CoreLossRoot::kStepped) {
        ReportMessage1(kModuleAnalCalc, 5914, FALSE);
        const std::string text = fw::Substitute(res::FindString(kSteppedCoreLossMessage), PartName(named), MostWattsText(root->below));
        ReportTextFirstBox(ReplaceMark(text, "%3", WattsText(root->above)));
        return 2;
    }
    if (refused) {
        ReportCoreLossBeyondReach(named.part, named.output, named.phase, NamedCoreLoss(*root));
        return 2;
    }
    return all ? 1 : 0;
}

void ReportCoreLossBeforeChange(AnalysisContext& ctx, CoreLossSearch* s, int32_t part, double change) {
    std::string name;
    int32_t n = 0;
    ForEachCoreLoss(ctx, s, [&](CoreLossRoot&, WindingLoss&, double&, double, const SoughtPart& p) {
        if (n++ == part) name = PartName(p);
    });
    ReportMessage1(kModuleAnalCalc, 5914, FALSE);
    ReportTextFirstBox(fw::Substitute(res::FindString(kBeforeChangeMessage), name, fw::Format("%.3g", change)));
}

bool RefuseCoreLossPastItsPeak(AnalysisContext& ctx, CoreLossSearch* s) {
    const CoreLossRoot* root = nullptr;
    SoughtPart named{};
    ForEachCoreLoss(ctx, s, [&](CoreLossRoot& r, WindingLoss&, double&, double, const SoughtPart& part) {
        if (root || r.state != CoreLossRoot::kSeeking) return;
        // A search begun again seeks above a loss it could not take: that one is refused, naming
        // its settled section's best point where that lies above what the searches before named.
        if (r.restarts > 0) {
            TakeSettledSectionPeak(&r);
            root = &r;
            named = part;
            return;
        }
        if (r.bracketed) return;
        TakeSettledSectionPeak(&r);
        // Without one, where the search narrows on its peak and no trial, loose or settled, took
        // the loss within the search's tolerance, the one its refusal's figure is named with: the
        // best point held would carry a loss above that figure by up to the run's check's 3 %
        // (ac_bridge's transformer named 2792 W at 3300 W while 2847.84 W ran; ac_doubler's choke
        // 18.5 W while 18.87 W ran, its resistance taking 18.44 W). On its way to a root, the
        // most so far is no peak; but where every trial fell short of the loss by no more than the
        // run's check passes, the check would carry what no trial took (ac_bridge's transformer:
        // its walk up the flat top ran out at 2783.6 W, 1.3 % under 2820 W, and 2820 W ran while
        // 3300 W named 2791 W).
        const bool peaked = r.peak > 0.0;
        const bool narrowing = r.golden || r.confirming || r.again;
        const bool checkCarries = r.most >= (1.0 - kCoreLossCheckShare) * r.loss;
        if ((peaked || narrowing || checkCarries) && r.most > 0.0 && r.most < r.loss * std::exp(-kCoreLossTolerance) &&
            NamedCoreLoss(r) < r.loss) {
            root = &r;
            named = part;
        }
    });
    if (!root) return false;
    ReportCoreLossBeyondReach(named.part, named.output, named.phase, NamedCoreLoss(*root));
    return true;
}

bool CoreLossSearchSettlesFully(AnalysisContext& ctx, CoreLossSearch* s) {
    bool any = false;
    ForEachCoreLoss(ctx, s, [&any](CoreLossRoot& r, WindingLoss&, double&, double, const SoughtPart&) {
        any = any || (r.SettlesFully() && r.state == CoreLossRoot::kSeeking);
    });
    return any;
}

bool CoreLossSearchDescends(AnalysisContext& ctx, CoreLossSearch* s) {
    bool any = false;
    ForEachCoreLoss(ctx, s, [&any](CoreLossRoot& r, WindingLoss&, double&, double, const SoughtPart&) {
        any = any || (r.descending && r.state == CoreLossRoot::kSeeking);
    });
    return any;
}

void ForgetUnsettledCoreLossPoints(AnalysisContext& ctx, CoreLossSearch* s, const bool* moving, double* c) {
    int32_t n = 0;
    ForEachCoreLoss(ctx, s, [&](CoreLossRoot& r, WindingLoss&, double&, double, const SoughtPart&) {
        const int32_t i = n++;
        if (moving[i] && r.SettlesFully() && r.state == CoreLossRoot::kSeeking) {
            c[i] = 0.0;
            r.moved = true;
        }
    });
}

void ClearCoreLossMoves(AnalysisContext& ctx, CoreLossSearch* s) {
    ForEachCoreLoss(ctx, s, [](CoreLossRoot& r, WindingLoss&, double&, double, const SoughtPart&) { r.moved = false; });
}

void ForgetCutShortCoreLossPoints(AnalysisContext& ctx, CoreLossSearch* s, const bool* moving) {
    int32_t n = 0;
    ForEachCoreLoss(ctx, s, [&](CoreLossRoot& r, WindingLoss& w, double&, double, const SoughtPart&) {
        // Past a peak measured, a point is compared with it, and may be named: a c still on its
        // way is neither (load_step's choke near a short, 8.5 mohm, its c falling from 7.6 V²
        // where the load's step ended the windows and its blocks pointing to 0.54 V², was named
        // as taking 62.9 W, which no run carries, and 61.7 W was refused beside it).
        if (moving[n++] && r.peak > 0.0 && r.state == CoreLossRoot::kSeeking) w.heldSquareIntegral = 0.0;
    });
}

bool RestartCoreLossSearches(AnalysisContext& ctx, CoreLossSearch* s) {
    bool any = false;
    ForEachCoreLoss(ctx, s, [&](CoreLossRoot& r, WindingLoss&, double& held, double, const SoughtPart&) {
        // A root narrowing on a top it has no sure peak of (the refusal below would name its
        // settled section's best point).
        if (r.state != CoreLossRoot::kSeeking || r.restarts > 0 || r.bracketed || !PeakUnsure(r) || !(r.most > 0.0))
            return;
        if (!(r.golden || r.confirming || r.again)) return;
        // What the refusal would name stays the least named: a settled section's best point, not
        // the loose probes' most.
        TakeSettledSectionPeak(&r);
        if (!RestartCoreLossRoot(&r)) return;
        held = r.resistance;
        any = true;
    });
    return any;
}

int32_t CoreLossRestarts(AnalysisContext& ctx, CoreLossSearch* s) {
    int32_t n = 0;
    ForEachCoreLoss(ctx, s, [&n](CoreLossRoot& r, WindingLoss&, double&, double, const SoughtPart&) { n += r.restarts; });
    return n;
}

void SettledCoreLossMisses(AnalysisContext& ctx, CoreLossSearch* s, const double* c, double* miss, double least) {
    int32_t n = 0;
    ForEachCoreLoss(ctx, s, [&](CoreLossRoot& r, WindingLoss& w, double&, double, const SoughtPart&) {
        const double loss = r.loss;
        const int32_t i = n++;
        if (!(miss[i] > 0.0)) return;
        const double compared = SettledComparison(r);
        const double f = c[i] > 0.0 && w.parallelResistance > 0.0 ? std::log(c[i] / w.parallelResistance / loss) : NAN;
        // Only a point below the one it is compared with: one above it may stand for the peak.
        miss[i] = std::isfinite(compared) && std::isfinite(f) && f < compared
                      ? std::fmax(least, std::fmin(compared - f, std::fabs(f)))
                      : least;
    });
}

void CoreLossVerdictLevels(AnalysisContext& ctx, CoreLossSearch* s, double* level) {
    int32_t n = 0;
    ForEachCoreLoss(ctx, s, [&](CoreLossRoot& r, WindingLoss& w, double&, double, const SoughtPart&) {
        const double below = VerdictBelow(r);
        level[n++] = std::isfinite(below) && w.parallelResistance > 0.0 ? w.parallelResistance * r.loss * std::exp(below) : 0.0;
    });
}

void HoldBestCoreLossPoint(AnalysisContext& ctx, CoreLossSearch* s) {
    ForEachCoreLoss(ctx, s, [](CoreLossRoot& r, WindingLoss&, double& held, double, const SoughtPart&) {
        // A root not measured yet keeps the resistance in place.
        if (r.best > 0.0) held = r.best;
    });
    HoldCoreLossPoint(ctx);
}

constexpr UINT kChokeStepPastWindowMessage = 59008;
constexpr UINT kChokeLossPastHystereticWindowMessage = 59009;

namespace {

// The step at an edge is the choke's whole swing over Rp: the secondary's on-voltage n·Vbulk
// (from E - Vo to -Vo), each choke's scaled by its capacitor sense gain n_cs·Rcs·weight, so
// choke j's step in sense volts is gain[j]/Rp. The sense's own rectifier passes the rise at the
// turn-on; once the steps take the window the comparator turns the drive off at once
// (hysteretic_caps' choke: 5.5 W ran on its window in both kinds, 6 W flipped at 2.4 MHz, the
// transformer walked in the steady state and the two kinds drew 27.7 W and 118 W from the line).
struct HystereticWindow {
    bool on = false;
    double band = 0.0;  // the comparator's window in sense volts
    double gain[kMaxOutputs] = {};
};

HystereticWindow HystereticWindowOf(const AnalysisContext& ctx) {
    HystereticWindow w;
    const ControlInputRec& ci = *ctx.pControlInput;
    if (ci.controlMode != 3 || ci.senseSource != 2) return w;
    const double bulk = ctx.inputCapacitor.inputVoltage;
    const HystNetwork net = HystNetworkOf(ci);
    if (!(net.ra + net.rb > 0.0)) return w;
    w.on = true;
    w.band = std::fabs(HystereticLogicLevel(ci, bulk) * net.rb / (net.ra + net.rb));
    for (int32_t j = 0; j < inss_parts::OutputsInUse(*ctx.pSettings) && j < kMaxOutputs; ++j) {
        const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
        const double e = std::fabs(fi.secondaryTurns / ctx.pPrimaryInput->primaryTurns * bulk);
        w.gain[j] = std::fabs(inss_parts::CapacitorSenseRatio(fi) * fi.senseResistance * ctx.pOutputChokeInput[j]->senseWeight) * e;
    }
    return w;
}

// A trial held this far inside the window's limit, so that a root found there passes the
// check after the search.
constexpr double kInsideWindow = 1.01;

}  // namespace

int32_t KeepChokeLossesInHystereticWindow(AnalysisContext& ctx, CoreLossSearch* s, double time) {
    const HystereticWindow w = HystereticWindowOf(ctx);
    if (!w.on) return 0;
    MagneticLossStore& l = ctx.engine.loss;
    const int32_t n = std::min(inss_parts::OutputsInUse(*ctx.pSettings), kMaxOutputs);
    for (int32_t j = 0; j < n; ++j) {
        CoreLossRoot& r = s->choke[j];
        double& held = l.point.choke[j];
        const bool atWindow = s->atWindow[j];
        s->atWindow[j] = false;
        if (!l.chokeOn[j] || !HasCoreLoss(ChokeLossValues(ctx, j).coreLoss) || r.state != CoreLossRoot::kSeeking)
            continue;
        double others = 0.0;
        for (int32_t i = 0; i < n; ++i)
            if (i != j && l.point.choke[i] > 0.0) others += w.gain[i] / l.point.choke[i];
        // Past the window with the others alone: the check after the search names it.
        if (!(w.band - others > 0.0) || !(w.gain[j] > 0.0)) continue;
        const double limit = kInsideWindow * w.gain[j] / (w.band - others);
        if (!(held > 0.0) || held >= limit) continue;
        // The root heads past the window from a trial at its edge: what that trial took is the
        // most the choke's core loss can be here.
        if (atWindow) {
            const double most = time > 0.0 ? l.choke[j].heldSquareIntegral / time / s->windowResistance[j] : r.most;
            ReportMessage1(kModuleAnalCalc, 5914, FALSE);
            const std::string text = fw::Substitute(res::FindString(kChokeLossPastHystereticWindowMessage),
                                                    LossPartName(LossPart::kChoke, j + 1),
                                                    MostWattsText(most));
            ReportTextFirstBox(ReplaceMark(text, "%3", fw::Format("%.3g V", w.band)));
            return 1;
        }
        // Trials past the window run a comparator that flips on the edges, at megahertz, and
        // settle nowhere (hysteretic_caps' choke at 7 W ran out of time in them): the next
        // trial is at the window's edge.
        s->atWindow[j] = true;
        s->windowResistance[j] = limit;
        held = r.resistance = limit;
    }
    return 0;
}

int32_t RefuseChokeLossPastHystereticWindow(AnalysisContext& ctx) {
    const HystereticWindow w = HystereticWindowOf(ctx);
    if (!w.on) return 0;
    double step = 0.0, most = 0.0;
    int32_t named = 0;
    for (int32_t j = 0; j < inss_parts::OutputsInUse(*ctx.pSettings) && j < kMaxOutputs; ++j) {
        const double rp = ctx.engine.loss.point.choke[j];
        if (!(rp > 0.0)) continue;
        const double s = w.gain[j] / rp;
        step += s;
        if (s > most) {
            most = s;
            named = j + 1;
        }
    }
    if (named == 0 || !(step >= w.band)) return 0;
    ReportMessage1(kModuleAnalCalc, 5914, FALSE);
    const std::string text = fw::Substitute(res::FindString(kChokeStepPastWindowMessage),
                                            LossPartName(LossPart::kChoke, named),
                                            fw::Format("%.3g V", step));
    ReportTextFirstBox(ReplaceMark(text, "%3", fw::Format("%.3g V", w.band)));
    return 1;
}

void ReportNoCoreLossPoint() { Failed(5914, kNoOperatingPointMessage); }

std::string ReplaceMark(std::string text, std::string_view mark, std::string_view with) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
        text.replace(at, mark.size(), with);
    return text;
}

// What the steady-state estimate's files share: the section quantities read as the step takes
// them, and the section initialisers the assembly of the initial values calls.
//
// A saturable core (AnalMSat.h) enters these forms at the chord inductance over its ripple (the
// ripple's volt-seconds over the span of current they give), a dry-running choke's from 0 to
// its peak; the period-start currents follow its flux linkage Φ back from the valley, and the
// state takes the inductance the step looks up there.
// A skim inductor Ls in series with the choke carries the choke's current: every slope of it is
// the voltage over Lc + Ls, its resistance adds to the choke's. With a saturable choke the
// branch's flux linkage is Φ(i) + Ls·i; the ripple d over volt-seconds F solves
// Φ(I + d/2) - Φ(I - d/2) + Ls·d = F, and the dry peak X holds the energy W(X) + Ls·X²/2
// (both rising, so bisections between 0 and the choke's own answer find them).
#pragma once


#include <cmath>
#include <numbers>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalTableIndex.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMSat.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/models/AnalMWind.h"
#include "records/Utils.h"

namespace inss_parts {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline int32_t Sign(int32_t s) { return s < 0 ? -1 : 1; }

// The primary current sense transformer's ratio as its step takes it (AnalMPri.h).
inline double SenseRatio(const PrimaryInputRec& pi) {
    const AnalysisContext* ctx = GetAnalysisContext();
    const TimeMagnitudeTable* table = ctx ? ctx->pTable[kSenseXfmrTable] : nullptr;
    if (!table || table->count < 1) return pi.senseXfmrPrimaryTurnsCount / pi.senseXfmrSecondaryTurnsCount;
    return SenseTransformerRatio(table->points[0].magnitude, pi.senseXfmrSecondaryNominal, pi.senseXfmrCoupling);
}

// The capacitor sense transformer's ratio M/Ls at its nominal windings (the design's primary
// inductance, the table's point at 0 A), which its step takes (AnalMFlt.h).
inline double CapacitorSenseRatio(const OutputFilterInputRec& fi) {
    return SenseTransformerRatio(fi.csScaleDen, fi.csScaleNum, fi.csCoupling);
}

// The DC the capacitor sense's bias drives round its secondary through the sense diode's pair
// (A, out of the winding's dotted end), and the sense node's DC (V). With Capacitor Bias open,
// the node is V Bias through Resistor Bias 1 over Resistor Cap Sense,
//   eN = Vb·Rcs/(Rcs + Rb1),  zN = Rcs || Rb1,
// and the winding passes DC: 0 = (Rs + Rd + zN)·Is + σ·Vf + eN. Past a knee (|eN| > Vf) one
// rectifier carries it, σ = -sign(eN):  Is = -(eN - sign(eN)·Vf)/(Rs + Rd + zN),  Vn = eN + zN·Is;
// within the knees the pair blocks it and the node holds eN.
struct CapacitorSenseDc {
    double secondaryCurrent = 0.0;
    double nodeVoltage = 0.0;
};
inline CapacitorSenseDc CapacitorSenseBiasDc(const OutputFilterInputRec& fi) {
    const double rcs = fi.csTermC, rb1 = fi.biasUpperResistance, vf = fi.sectionQuantityParamR;
    const double en = fi.biasVoltage * rcs / (rcs + rb1), zn = rcs * rb1 / (rcs + rb1);
    CapacitorSenseDc dc{0.0, en};
    if (std::fabs(en) > vf) {
        dc.secondaryCurrent = -(en - std::copysign(vf, en)) /
                              (fi.senseXfmrSecondaryResistance + fi.senseDiodeResistance + zn);
        dc.nodeVoltage = en + zn * dc.secondaryCurrent;
    }
    return dc;
}

// Primary resistance in the on-state loop: the switches (two in the two-switch forward) and
// the current sense, referred through the sense transformer when there is one.
inline double PrimaryResistance(const PrimaryInputRec& pi) {
    double rp = pi.primarySeriesResistance * (pi.diode1On ? 2.0 : 1.0);
    if (pi.directSenseOn) return rp + pi.senseResistance;
    const double ratio = SenseRatio(pi);
    return rp + (pi.senseResistance + pi.senseXfmrSecondaryResistance + pi.senseSeriesResistance) * ratio * ratio +
           pi.senseXfmrWindingResistance;
}

// Second-stage filter resistance in the load path: its inductor beside the damping branch.
inline double FilterSeriesResistance(const OutputFilterInputRec& fi) {
    const double ra = fi.hasInductorB ? fi.secondInductorResistance : 0.0;
    const double rb = (fi.dampingInductorOn ? fi.dampingInductorResistance : 0.0) +
                      (fi.hasDampingB ? fi.dampingResistance : 0.0);
    const double rt = ra + rb;
    if (rt <= 0.0) return 0.0;
    if (rb <= 0.0 || !fi.hasDampingB) return ra;
    return ra * rb / rt;
}

// Output j's skim inductor (H) as the step takes it, the first point of its table; 0 without one.
inline double SkimInductanceOf(const AnalysisContext& ctx, int32_t j) {
    if (!ctx.pOutputChokeInput[j]->skimWindingOn) return 0.0;
    const TimeMagnitudeTable* t = ctx.pTable[OutputTableIndex(j + 1, kSkimTable)];
    return t && t->count > 0 ? t->points[0].magnitude : 0.0;
}

inline double ChokeResistance(const OutputChokeInputRec& ch) {
    return ch.windingResistance + (ch.seriesElementOn ? ch.seriesResistance : 0.0) +
           (ch.skimWindingOn ? ch.skimResistance : 0.0);
}

// The windings' effective resistances above their DC ones at the operating point the losses
// were last seeded at (AnalMWind.h): 0 before, and for a winding without losses. The estimate
// runs once with the DC ones, seeds the means at its operating point and runs again with
// these, so that it starts where the effective resistances hold the output.
inline double Excess(const WindingLoss& w, int32_t on, double dc) {
    const double r = on ? w.windingResistance - dc : 0.0;
    return std::isfinite(r) ? r : 0.0;
}
inline double PrimaryExcess(const AnalysisContext& ctx) {
    const MagneticLossStore& l = ctx.engine.loss;
    return Excess(l.primary, l.primaryOn, ctx.pPrimaryInput->primaryWindingResistance);
}
inline double OutputExcess(const AnalysisContext& ctx, int32_t j) {
    const MagneticLossStore& l = ctx.engine.loss;
    return Excess(l.secondary[j], l.secondaryOn[j], ctx.pSecondaryRectifierInput[j]->windingResistance) +
           Excess(l.choke[j], l.chokeOn[j], ctx.pOutputChokeInput[j]->windingResistance) +
           (ctx.pOutputChokeInput[j]->skimWindingOn
                ? Excess(l.output[j][kLossSkim].w, l.output[j][kLossSkim].on, ctx.pOutputChokeInput[j]->skimResistance)
                : 0.0);
}
inline bool Seeded(const AnalysisContext& ctx) {
    const MagneticLossStore& l = ctx.engine.loss;
    bool on = l.primaryOn != 0;
    for (int32_t j = 0; j < kMaxOutputs; ++j) on = on || l.secondaryOn[j] || l.chokeOn[j] || l.output[j][kLossSkim].on;
    return on;
}

// The x in [lo, hi] at which a rising f(x) reaches target, by sixty halvings of the interval.
template <class F>
double RisingCrossing(const F& f, double target, double lo, double hi) {
    for (int32_t i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        if (f(mid) < target) lo = mid;
        else hi = mid;
    }
    return 0.5 * (lo + hi);
}

// A saturable core's table, or null where the inductance stays nominal.
inline const TimeMagnitudeTable* SaturableCore(const TimeMagnitudeTable* table) { return Saturable(table) ? table : nullptr; }
inline const TimeMagnitudeTable* ChokeCore(const AnalysisContext& ctx, int32_t j) {
    return SaturableCore(ctx.pTable[OutputTableIndex(j + 1, kChokeTable)]);
}
inline const TimeMagnitudeTable* TransformerCore(const AnalysisContext& ctx) {
    return SaturableCore(ctx.pTable[kPowerXfmrTable]);
}

// Output j's choke inductance over a continuous ripple around the mean current whose falling
// slope takes the volt-seconds `fall`: a saturable core's chord |fall| / ripple (AnalMSat.h),
// which puts the linear formulas at the ripple the core gives; its inductance at the mean
// without a fall. Nominal without saturation.
// With a skim inductor, the branch's: the skim's in series (see the file's head).
inline double ChokeInductanceOver(const AnalysisContext& ctx, int32_t j, double mean, double fall) {
    const TimeMagnitudeTable* core = ChokeCore(ctx, j);
    const double skim = SkimInductanceOf(ctx, j);
    if (!core) return ctx.pOutputChokeInput[j]->inductance + skim;
    const double f = std::fabs(fall);
    double ripple = RippleAtFlux(core->points, core->count, mean, f);
    if (ripple > 0.0 && skim > 0.0) {
        const auto flux = [&](double d) {
            return FluxLinkage(core->points, core->count, mean + d / 2.0) -
                   FluxLinkage(core->points, core->count, mean - d / 2.0) + skim * d;
        };
        ripple = RisingCrossing(flux, f, 0.0, ripple);
    }
    if (ripple > 0.0) return f / ripple;
    int32_t cursor = 0;
    double l = 0.0, slope = 0.0;
    InterpolateInductance(&l, &slope, core->points, core->count, &cursor, mean);
    return l + skim;
}

// Output j's choke inductance when its current runs dry: from 0 to the peak X at which the
// core holds the energy the output takes per period, the chord Φ(X) / X, so that the on-time's
// volt-seconds L·X are the core's. Nominal without saturation.
inline double ChokeInductanceToPeak(const AnalysisContext& ctx, int32_t j, double energy) {
    const TimeMagnitudeTable* core = ChokeCore(ctx, j);
    const double skim = SkimInductanceOf(ctx, j);
    if (!core) return ctx.pOutputChokeInput[j]->inductance + skim;
    double x = CurrentAtEnergy(core->points, core->count, std::fabs(energy));
    if (x > 0.0 && skim > 0.0) {
        const auto held = [&](double c) { return CoreEnergy(core->points, core->count, c) + skim * c * c / 2.0; };
        x = RisingCrossing(held, std::fabs(energy), 0.0, x);
    }
    return x > 0.0 ? FluxLinkage(core->points, core->count, x) / x + skim : core->points[0].magnitude + skim;
}

// Sum of the load's series resistances that are present.
inline double LoadSeriesSum(const LoadNetworkInputRec& ld) {
    double s = 0.0;
    if (ld.firstBranchOn) s += ld.firstResistance;
    if (ld.firstInductorOn) s += ld.firstInductorResistance;
    if (ld.resistorOn) s += ld.resistance;
    if (ld.inductorOn) s += ld.inductorResistance;
    return s;
}

// Load current at the output voltage V. With a current source and a load resistor the node
// between the branches takes (I_s·R_p + V) / S, which is also the line-power form
// I_s + (V - (R1 + RL1)·I_s) / S.
inline double LoadCurrentAt(const LoadNetworkInputRec& ld, double v, double open) {
    if (!ld.currentSourceOn) return v / LoadSeriesSum(ld);
    if (!ld.resistorOn) return ld.sourceCurrent + v / open;
    const double rl = ld.resistance + (ld.inductorOn ? ld.inductorResistance : 0.0);
    return (ld.sourceCurrent * rl + v) / LoadSeriesSum(ld);
}

inline double LoadCurrent(const LoadNetworkInputRec& ld, double open) { return LoadCurrentAt(ld, ld.outputVoltage, open); }

inline bool DiodeRectifier(const SecondaryRectifierInputRec& ri) { return !ri.resistiveRectifier; }

// A transistor in either position: the step's model of AnalMSync.h, not the resistive rectifier.
inline bool Synchronous(const SecondaryRectifierInputRec& ri) {
    return ri.frequencyAnalysisFlagA != 0 || ri.frequencyAnalysisFlagB != 0;
}

// The freewheeling position conducts either way (a driven channel), so its current never ends.
inline bool FreewheelChannel(const SecondaryRectifierInputRec& ri) {
    return Synchronous(ri) ? SyncPosition(ri, 1) : !DiodeRectifier(ri);
}

// The dry-running choke's inductance at the energy its output takes per period, the load's
// (R1 + R2)·I² + Vc·I over T (the duty's discontinuous form).
inline double ChokeDryInductance(const AnalysisContext& ctx, int32_t j, double period) {
    if (!ChokeCore(ctx, j)) return ctx.pOutputChokeInput[j]->inductance + SkimInductanceOf(ctx, j);
    const OutputChokeInputRec& ch = *ctx.pOutputChokeInput[j];
    const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
    const double i = LoadCurrent(ld, ctx.pSettings->openResistance);
    const double vc = FilterSeriesResistance(*ctx.pOutputFilterInput[j]) * i + ld.outputVoltage;
    const double r12 = ChokeResistance(ch);
    return ChokeInductanceToPeak(ctx, j, (r12 * i + vc) * i * period);
}

// Drop of the conducting forward rectifier at the load current.
inline double RectifierDrop(const SecondaryRectifierInputRec& ri, int32_t sign, double current) {
    if (DiodeRectifier(ri)) return sign * ri.dynamicResistance * current + ri.diodeDrop;
    double vd = ri.onResistance * current;
    if (ri.maximumDrop < vd) vd = ri.maximumDrop;
    if (ri.diodeDrop < vd) vd = ri.diodeDrop;
    return vd;
}

inline int32_t Stacked(int32_t flag) { return flag == 1 ? 1 : 0; }

inline int32_t OutputsInUse(const AnalysisSettingsRec& set) {
    return set.outputCount >= 1 && set.outputCount <= kMaxOutputs ? set.outputCount : 0;
}

// A failure of a routine: its own message with a box, the general one for the run's first.
inline int32_t Fail(UINT first, UINT second) {
    ReportMessage(first, TRUE);
    if (second) ReportMessageFirstBox(second);
    return 0;
}

inline int32_t FailOutput(UINT first, UINT second, int32_t k) {
    ReportMessage1(first, k, TRUE);
    ReportMessage1FirstBox(second, k);
    return 0;
}

// The sections' initial states, each in its own file, called by the assembly.
int32_t InitSteadyStateLineRectifier(AnalysisContext& ctx, double vin);
int32_t InitSteadyStateLinePhase(AnalysisContext& ctx, int32_t p, double i);
int32_t InitSteadyStateOutput(AnalysisContext& ctx, int32_t k, double duty, double vk, double* power,
                              double* current, double* ripple);
void PlaceModulatorLag(AnalysisContext& ctx, int32_t j, double duty);
double CurrentLimitedDuty(const AnalysisContext& ctx, double duty, bool* limited);
int32_t InitSteadyStateControlSection(AnalysisContext& ctx, const double* currents, double duty, double ipk, double iavg,
                                     double ripple, bool limited);

}  // namespace inss_parts

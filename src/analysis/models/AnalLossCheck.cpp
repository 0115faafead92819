#include "analysis/models/AnalLossCheck.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "analysis/context/AnalTableIndex.h"
#include "analysis/context/AnalVariants.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMSat.h"
#include "analysis/models/AnalMWind.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

constexpr UINT kNotCarriedMessage = 59010;
constexpr UINT kNotReachedMessage = 59011;
// A winding that took no more than this share of its loss in a turn-on is one the converter has
// not begun to drive.
constexpr double kIdleShare = 1e-9;
// The same where the check ends at the sources' first change (AnalTime.cpp).
constexpr UINT kNotReachedBeforeChangeMessage = 59090;
constexpr UINT kNotCarriedBeforeChangeMessage = 59091;
// The run's end past the change, where the converter runs at another point.
constexpr UINT kHeldPastChangeMessage = 59092;
constexpr UINT kEnergyGapMessage = 59130;
// The same in a run that holds no core loss.
constexpr UINT kEnergyGapLosslessMessage = 59131;
// A core-loss search's trial that took its losses and made energy.
constexpr UINT kTrialEnergyGapMessage = 59132;
// A run whose line gave more than every part the run books took: a warning, the run stands.
constexpr UINT kEnergyLostMessage = 59133;

// The last run's ledger as its end judged it (a test's and the bench's view; each run sets it,
// on its own thread).
std::mutex g_lastLedgerLock;
EnergyLedger g_lastLedger;

HeldPointHook g_hook = nullptr;

// The check's marks: the three windows' starts, its end, the start of the run's end past it.
constexpr int32_t kMarks = 5;

// The share of the gap to the loss by which a run still on its way moves from quarter to
// quarter: one that would close the gap within twenty quarters at its pace (average_current's
// steady state with 10 nH on its choke's sense resistor, which settles over some 3000 periods,
// moves by 8 % of its gap in the last quarter of 200 periods; one settled elsewhere by noise,
// some 0.1 % of the loss, against a gap of 3 % or more).
constexpr double kMovingShare = 0.05;
// The share of itself by which the bulk's voltage may move over the later window, whole periods of
// the sources, at an operating point. A bulk the line does not keep up runs down from period to
// period, and what the resistance takes runs down with it: a turn-on of acl with 3 W on its choke
// and its bulk running down 5 % a line period took 7.41 W over its end at 99.96 kHz and 100 kHz
// alike, and its move from quarter to quarter, a hair either side of a twentieth of its gap, failed
// the one run and said the other was on its way. The repeat check's share of a state's scale.
constexpr double kBulkMovingShare = 0.01;

double BulkVoltage(const AnalysisContext& ctx) {
    const int32_t variant = ctx.pSettings->inputCapacitorVariant;
    const InputCapacitorStateRec& b = ctx.inputCapacitor;
    return b.capacitorVoltage1 + (variant == 2 || variant == 3 ? b.capacitorVoltage2 : 0.0);
}

bool Held(const WindingLoss& w) { return w.conductance > 0.0; }

// Every held winding with its places in the two integral records, its entered loss and its part
// (output, line phase). Only the skim, the second stage's two and the capacitor-sense
// transformer's primary of an output's inductors carry a core loss to hold.
template <class Store, class Point, class F>
void ForEachHeld(const AnalysisContext& ctx, Store& l, Point& a, Point& b, Point& e, Point& x, F f) {
    const int32_t n = ctx.pSettings->outputCount;
    if (l.primaryOn && Held(l.primary))
        f(l.primary, a.primary, b.primary, e.primary, x.primary, Given(ctx.pPrimaryInput->transformerCoreLoss),
          LossPart::kPowerTransformer, 0, 0);
    for (int32_t j = 0; j < n && j < kMaxOutputs; ++j)
        if (l.chokeOn[j] && Held(l.choke[j]))
            f(l.choke[j], a.choke[j], b.choke[j], e.choke[j], x.choke[j], ChokeLossValues(ctx, j).coreLoss,
              LossPart::kChoke, j + 1, 0);
    const int32_t phases = ctx.pSettings->linePhaseCount;
    for (int32_t p = 0; p < kMaxLinePhases; ++p)
        for (int k = 0; k < kLossLineInductors; ++k)
            if (l.line[p][k].on && Held(l.line[p][k].w))
                f(l.line[p][k].w, a.line[p][k], b.line[p][k], e.line[p][k], x.line[p][k], l.line[p][k].coreLoss,
                  LineInductorPart(*ctx.pLineSourceInput, k), 0, phases > 1 ? p + 1 : 0);
    for (int32_t j = 0; j < n && j < kMaxOutputs; ++j)
        for (int k = 0; k < kLossOutputInductors; ++k)
            if (l.output[j][k].on && Held(l.output[j][k].w))
                f(l.output[j][k].w, a.output[j][k], b.output[j][k], e.output[j][k], x.output[j][k],
                  l.output[j][k].coreLoss, OutputInductorPart(k), j + 1, 0);
    for (int k = 0; k < kLossPrimarySenseWindings; ++k)
        if (l.primarySense[k].on && Held(l.primarySense[k].w))
            f(l.primarySense[k].w, a.primarySense[k], b.primarySense[k], e.primarySense[k], x.primarySense[k],
              l.primarySense[k].coreLoss, LossPart::kPrimarySense, 0, 0);
}

std::string Watts(double w) { return fw::Format("%.4g", w); }

// The check's message on one part: %1 its name, %2 its loss entered, %3 what it took (W), %4 the
// sources' first change (s).
void Report(UINT id, const HeldLossFigure& f, double taken, double change) {
    const char* text = res::FindString(id);
    if (!text) {
        ReportMessage(id, TRUE);
        return;
    }
    std::string all = fw::Substitute(text, HeldLossPartName(f), Watts(f.entered));
    const size_t at = all.find("%3");
    if (at != std::string::npos) all.replace(at, 2, Watts(taken));
    const size_t when = all.find("%4");
    if (when != std::string::npos) all.replace(when, 2, Watts(change));
    ReportText(all.c_str(), TRUE);
}

}  // namespace

namespace {

// J the output chokes on one core hold beyond their own: Σ k·sqrt(Lj·Lk)·ij·ik over each pair,
// their windings' inductances as the step couples them (coupled_chokes' turn-on at 101 periods
// read 4.8 % of its line short without it).
double ChokeMutualEnergy(const AnalysisContext& ctx) {
    const double* k = ctx.pSettings->outputChokeCoupling;  // k12, k13, k14, k23, k24, k34
    const int32_t n = std::min(ctx.pSettings->outputCount, kMaxOutputs);
    const int32_t pair[kMaxOutputs][kMaxOutputs] = {{-1, 0, 1, 2}, {0, -1, 3, 4}, {1, 3, -1, 5}, {2, 4, 5, -1}};
    double e = 0.0;
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = j + 1; i < n; ++i) {
            const double kji = k[pair[j][i]];
            if (kji == 0.0 || !ctx.pOutputChokeInput[j] || !ctx.pOutputChokeInput[i]) continue;
            const auto winding = [&ctx](int32_t o) {
                return Saturable(ctx.pTable[OutputTableIndex(o + 1, kChokeTable)]) ? ctx.outputChoke[o].inductance
                                                                                   : ctx.pOutputChokeInput[o]->inductance;
            };
            const double term = kji * std::sqrt(winding(j) * winding(i)) * ctx.outputChoke[j].chokeCurrent *
                                ctx.outputChoke[i].chokeCurrent;
            if (std::isfinite(term) && ctx.outputChoke[j].chokeCurrent != NOT_SET &&
                ctx.outputChoke[i].chokeCurrent != NOT_SET)
                e += term;
        }
    return e;
}

}  // namespace

double LedgerStoredEnergy(const AnalysisContext& ctx) {
    // A value the run has not written yet (a turn-on's rest before its first step) holds nothing.
    const auto half = [](double c, double x) {
        return std::isfinite(c) && std::isfinite(x) && c != NOT_SET && x != NOT_SET ? 0.5 * c * x * x : 0.0;
    };
    const int32_t variant = ctx.pSettings->inputCapacitorVariant;
    const double cb = ctx.pLineSourceInput ? ctx.pLineSourceInput->outputCapacitance : 0.0;
    double e = half(cb, ctx.inputCapacitor.capacitorVoltage1);
    if (variant == 2 || variant == 3) e += half(cb, ctx.inputCapacitor.capacitorVoltage2);
    // The line's side: the bulk's damping capacitors, and each phase's line inductance, filter
    // inductors and capacitors. The bulk rings with them behind the line, and over a window they
    // give back what they took (a fast stage's bulk ringing with the line's inductance read 2 % of
    // 1406 W short of the line while the bulk gained what the inductance gave).
    if (ctx.pLineSourceInput) {
        const LineSourceInputRec& li = *ctx.pLineSourceInput;
        if (variant == 1 || variant == 3) {
            e += half(li.outputCapacitor2Capacitance, ctx.inputCapacitor.capSlot3Voltage);
            if (variant == 3) e += half(li.outputCapacitor2Capacitance, ctx.inputCapacitor.capSlot4Voltage);
        }
        const int32_t count = ctx.pSettings->linePhaseCount;
        for (int32_t p = 0; p < (count >= 1 && count <= kMaxLinePhases ? count : 1); ++p) {
            const LinePhaseStateRec& ph = ctx.linePhase[p];
            e += half(li.lineInductance, ph.lineCurrentHeld) + half(ph.firstInductance, ph.firstInductorCurrent) +
                 half(ph.secondInductance, ph.secondInductorCurrent) +
                 half(ph.dampingInductance, ph.dampingBranchCurrent) +
                 half(li.sourceBranchCapacitance, ph.filterCapVoltage) + half(li.inputCapacitance, ph.filterCapVoltage2);
        }
    }
    // The reset capacitor of the resonant reset, the clamp's capacitor: a line step or a load
    // step moves their charge over a window (both are backward-Euler branches).
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    if (pi.clampCapacitorOn) {
        if (pi.topology == 5) e += half(pi.clampCapacitance, ctx.primary.capacitorVoltage);
        else if (pi.topology >= 6 && pi.topology <= 9) e += half(pi.clampCapacitance, ctx.primary.clampCapacitorVoltage);
    }
    const double esl = SenseEslCurrent(ctx);
    if (esl != NOT_SET) e += half(pi.senseResistorInductance, esl);
    // A walking core's current handed back through the bulk as its walk turns: 209.7 A in
    // hysteretic_caps' 0.2 mH at a window's start, 4.4 J, of which the line took 3.8 J back.
    e += MagnetisingEnergy(ctx);
    e += ChokeMutualEnergy(ctx);
    for (int32_t k = 0; k < ctx.pSettings->outputCount && k < kMaxOutputs; ++k) {
        e += half(ctx.outputChoke[k].totalInductance, ctx.outputChoke[k].chokeCurrent);
        const OutputFilterInputRec* fi = ctx.pOutputFilterInput[k];
        if (!fi) continue;
        const OutputFilterStateRec& f = ctx.outputFilter[k];
        e += half(fi->capACapacitance, f.capacitorVoltage1);
        // The first stage's damping capacitor, and the second stage behind it: a load's step or
        // a turn-on's overshoot gives their energy to the load (two_stage at 64 periods from
        // rest: its 47 uF gave 8 W over the window, which the line was short of).
        if (fi->sectionQuantityFlagA == 1 || fi->sectionQuantityFlagA == 3)
            e += half(fi->sectionQuantityParamG, f.capA2Voltage);
        if (fi->sectionQuantityFlagB != 0 && fi->hasCapB) {
            e += half(f.secondInductance, f.secondInductorCurrent);
            e += half(fi->capBCapacitance, f.capBVoltage);
            if (fi->hasCapB2) e += half(fi->filterTermParamC, f.capB2Voltage);
            if (fi->dampingInductorOn) e += half(f.dampingInductance, f.dampingInductorCurrent);
        }
    }
    return e;
}

double SenseEslCurrent(const AnalysisContext& ctx) {
    const PrimaryInputRec* pi = ctx.pPrimaryInput;
    if (!pi || pi->topology != 5 || pi->currentSenseTransformerOn) return NOT_SET;
    return Known(ctx.engine.primaryCurrent) ? ctx.engine.primaryCurrent : NOT_SET;
}

double MagnetisingEnergy(const AnalysisContext& ctx) {
    const double im = ctx.primary.magnetizingCurrent;
    if (im == NOT_SET || !std::isfinite(im) || !ctx.pPrimaryInput) return 0.0;
    const TimeMagnitudeTable* table = ctx.pTable[kPowerXfmrTable];
    if (Saturable(table)) return CoreEnergy(table->points, table->count, im);
    const double lm = ctx.pPrimaryInput->magnetizingInductanceNominal;
    return lm != NOT_SET && std::isfinite(lm) ? 0.5 * lm * im * im : 0.0;
}

const char* LedgerPartName(int32_t part) {
    static const char* const names[kLedgerPartKinds] = {
        "switches", "primary_rectifiers", "sense", "windings", "output_rectifiers",
        "chokes",   "capacitors",         "line_side", "clamp", "breakdown", "stepping"};
    return part >= 0 && part < kLedgerPartKinds ? names[part] : "";
}

void StepPartPowers(const AnalysisContext& ctx, double* watts) {
    // Summed in a local array: the caller's may be any double of the context's, for all the
    // compiler knows, and each sum would reload the fields read after it.
    double w[kLedgerPartKinds] = {};
    // A value the run has not written (a part the design does not have) takes nothing; a kind
    // that sums to no number takes nothing either (the step's own check fails such a run).
    const auto vi = [](double v, double i) { return v != NOT_SET && i != NOT_SET ? v * i : 0.0; };
    const auto ri2 = [](double r, double i) { return r != NOT_SET && i != NOT_SET ? r * i * i : 0.0; };
    const PrimaryStateRec& p = ctx.primary;
    const PrimaryInputRec* pi = ctx.pPrimaryInput;
    const TransformerParams& t = ctx.engine.xfmr;
    w[kLedgerSwitches] = vi(p.switch1Voltage, p.switch1Current) + vi(p.switch2Voltage, p.switch2Current);
    // The clamp switch: its own drain-to-source voltage and current (its record's switch voltage
    // is not the step's: read, its channel's and body diode's loss was left unbooked, 0.1 ohm
    // of active_clamp's, 1 % of the line at an eighth of its clock).
    if (pi && IsActiveClamp(pi->topology)) w[kLedgerSwitches] += vi(p.clampSwitchAux4, p.clampSwitchCurrent);
    // The sense path carries the switch's current, the resonant reset's capacitor's beside it;
    // a sense transformer's primary takes what its burden, rectifier and windings do. The
    // resonant reset's resistor takes R·i², its inductance is a store: the recorded voltage is
    // the control's signal, whose edge-shaped inductance share read 0.67 W for the resistor's
    // 0.017 W there at 2689 W of core loss, 8.5 W with 1 nH, and below none in a longer run.
    const double sensed = pi && pi->topology == 5 ? ctx.engine.primaryCurrent : p.switch1Current;
    if (SenseEslCurrent(ctx) != NOT_SET)
        w[kLedgerSense] = ri2(pi->senseResistance, sensed);
    else
        w[kLedgerSense] = vi(pi && pi->currentSenseTransformerOn ? p.senseXfmrVoltage : p.currentSenseResistorVoltage,
                             sensed);
    w[kLedgerPrimaryRectifiers] = vi(p.diode1Voltage, p.diode1Current) + vi(p.diode2Voltage, p.diode2Current) +
                                      vi(p.resetDiodeVoltage, p.clampRectifierAnodeToCathodeCurrent);
    // The reset rectifier's breakdown beside the conducting switch (AnalMPri.h) is a breakdown's.
    w[p.switchState == 2 ? kLedgerBreakdown : kLedgerPrimaryRectifiers] +=
        vi(p.senseAmpVoltage, p.resetRectifierAnodeToCathodeCurrent);
    w[kLedgerWindings] = ri2(t.rp, p.primaryWindingCurrent);
    w[kLedgerWindings] += ri2(ctx.engine.reset.rr, p.resetWindingCurrent);
    if (pi && pi->clampResistorOn) w[kLedgerClamp] = ri2(pi->clampResistance, p.clampResistorCurrent);
    for (int32_t j = 0; j < ctx.pSettings->outputCount && j < kMaxOutputs; ++j) {
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        w[kLedgerWindings] += ri2(t.rs[j], ctx.engine.secondaryCurrent[j]);
        w[kLedgerOutputRectifiers] += vi(rs.rectifier1AnodeToCathodeVoltage, rs.rectifier1AnodeToCathodeCurrent) +
                                          vi(rs.rectifierVoltage, rs.diodeCurrent);
        const OutputChokeStateRec& ch = ctx.outputChoke[j];
        w[kLedgerChokes] += ri2(ch.totalResistance, ch.chokeCurrent);
        if (const OutputFilterInputRec* fi = ctx.pOutputFilterInput[j]) {
            const OutputFilterStateRec& f = ctx.outputFilter[j];
            w[kLedgerCapacitors] += ri2(fi->rippleResistance, f.capacitorCurrent);
            // The first stage's damping branch (its resistor with the capacitor's ESR) and the
            // second stage's inductor, damping resistor and capacitors (two_stage: 23 mW, 0.09 %
            // of its line, unbooked without them).
            if (fi->sectionQuantityFlagA == 1 || fi->sectionQuantityFlagA == 3)
                w[kLedgerCapacitors] += ri2(fi->sectionQuantityParamD + fi->filterTermParamA, f.capacitor2Current);
            if (fi->sectionQuantityFlagB != 0 && fi->hasCapB) {
                w[kLedgerChokes] += ri2(fi->secondInductorResistance, f.secondInductorCurrent);
                if (fi->hasDampingB && fi->dampingResistance > 0.0)
                    w[kLedgerChokes] += vi(f.dampingResistorDrop, f.dampingResistorDrop) / fi->dampingResistance;
                if (fi->dampingInductorOn)
                    w[kLedgerChokes] += ri2(fi->dampingInductorResistance, f.dampingInductorCurrent);
                w[kLedgerCapacitors] += ri2(fi->sectionQuantityParamI, f.outputCapacitorCurrent);
                if (fi->hasCapB2)
                    w[kLedgerCapacitors] +=
                        ri2(fi->sectionQuantityParamM + fi->filterTermParamD, f.outputCapacitor2Current);
            }
            // The capacitor's sense transformer: what its primary takes, its burden, rectifiers,
            // windings and bias network's share (capacitor_sense's turn-on, the capacitor charging
            // through it, 1.2 % of its line at 80 periods).
            if (fi->senseXfmrOn) w[kLedgerSense] += vi(f.csValue15, f.csValue1);
        }
    }
    if (const LineSourceInputRec* li = ctx.pLineSourceInput) {
        // The line side as its step solves it: each phase's line resistance and filter, the line
        // rectifier's diodes, the bulk's ESRs and its damping branches.
        const LineSideInputs& in = ctx.lineStep.in;
        const LineSideSolution& sol = ctx.lineStep.sol;
        double& line = w[kLedgerLineSide];
        const int32_t count = ctx.pSettings->linePhaseCount;
        for (int32_t ph = 0; ph < (count >= 1 && count <= kMaxLinePhases ? count : 1); ++ph) {
            line += ri2(li->lineResistance, sol.phaseCurrent[ph]);
            if (in.firstInductorOn) line += ri2(li->firstInductorResistance, sol.firstInductorCurrent[ph]);
            if (in.secondInductorOn) line += ri2(li->secondInductorResistance, sol.secondInductorCurrent[ph]);
            if (in.dampingBranchOn)
                line += ri2(li->dampingResistance + (li->dampingInductorOn ? li->dampingInductorResistance : 0.0),
                         sol.dampingBranchCurrent[ph]);
            if (in.filterCapacitorOn) line += ri2(li->sourceBranchResistance, sol.filterCapacitorCurrent[ph]);
            if (in.dampingCapacitorOn)
                line += ri2(li->inputCapacitorResistance + li->inputCapacitorExtraResistance, sol.dampingCapacitorCurrent[ph]);
        }
        const uint32_t used = LineCaseDiodes(ctx.pSettings->lineRectifierVariant);
        for (int32_t d = 0; d < kLineDiodes; ++d)
            if (used >> d & 1u) line += vi(sol.diodeVoltage[d], sol.diodeCurrent[d]);
        const InputCapacitorStateRec& cap = ctx.inputCapacitor;
        const bool doubled = in.doubledCapacitor != 0;
        line += ri2(li->outputCapacitorResistance, cap.upperBulkCapacitorCurrent) +
             (doubled ? ri2(li->outputCapacitorResistance, cap.lowerBulkCapacitorCurrent) : 0.0);
        if (in.dampedCapacitor) {
            const double r = li->outputCapacitor2Resistance + li->dampingCoeffB;
            line += ri2(r, cap.upperBulkDampingCapacitorCurrent) +
                 (doubled ? ri2(r, cap.lowerBulkDampingCapacitorCurrent) : 0.0);
        }
    }
    for (int32_t k = 0; k < kLedgerPartKinds; ++k) watts[k] = std::isfinite(w[k]) ? w[k] : 0.0;
}

double StepDischarge(const AnalysisContext& ctx) {
    const PrimaryInputRec* pi = ctx.pPrimaryInput;
    // Only at the step the switch turns on: over the off-time's ring the step's ends hold the
    // capacitor's current and the step's C·dv²/2 is the stepping's own, not the switch's.
    if (!pi || pi->topology != 5 || !pi->clampCapacitorOn || !(pi->clampCapacitance > 0.0) ||
        ctx.primary.switchState != 2 || !ctx.engine.switchStateChanged)
        return 0.0;
    const double h = ctx.stepState.inverseTimeStepTermA, i = ctx.primary.resetCapacitorCurrent;
    const double e = 0.5 * h * h * i * i / pi->clampCapacitance;
    return std::isfinite(e) ? e : 0.0;
}

namespace {

// A value the run has written (a turn-on's rest has none yet). A step that leaves a number out
// fails its run; the step's sum is checked for one.
bool Written(double x) { return x != NOT_SET; }

// A backward-Euler store of size k: k·dx²/2 of its move to x; its slot moves on.
double BackwardEulerStore(double k, double x, double& value) {
    if (!Written(x)) return 0.0;
    const double dx = x - value;
    value = x;
    return k > 0.0 ? 0.5 * k * dx * dx : 0.0;
}

// The same of a capacitor whose step takes h/(2C) off its ESR c3 (AnalMBranch.h): the ESR's
// booked c3·i² holds min(c3·h, h²/(2C))·i² = min(2·c3·C/h, 1)·C·dv²/2 of it.
double OffEsrCapacitor(double c, double esr, double v, double h, double& value) {
    const double e = BackwardEulerStore(c, v, value);
    if (!(esr > 0.0) || !(c > 0.0)) return e;
    const double share = 1.0 - 2.0 * esr * c / h;
    return share > 0.0 ? e * share : 0.0;
}

// dxᵀ·K·dx/2 of n coupled currents moving to x (the chokes on one core); their slots move on.
double CoupledStore(const double (*k)[kLedgerWindingStores], const double* x, int32_t n, double* value) {
    double dx[kLedgerWindingStores] = {};
    for (int32_t j = 0; j < n; ++j) {
        dx[j] = Written(x[j]) ? x[j] - value[j] : 0.0;
        value[j] += dx[j];
    }
    double e = 0.0;
    for (int32_t j = 0; j < n; ++j) {
        double kdx = 0.0;
        for (int32_t m = 0; m < n; ++m) kdx += k[j][m] * dx[m];
        e += dx[j] * kdx;
    }
    return std::isfinite(e) ? 0.5 * e : 0.0;
}

// The windings' step: what their terminals took over it at the step's end, h·Σ v·i less their
// resistances' R·i², beyond the gain of ½·Iᵀ·L·I. A backward-Euler step from the values before
// gives dIᵀ·L·dI/2; a current the step hands over at once (a synchronous rectifier's reverse
// current taken by its secondary at the turn-on) gives the energy it makes in the leakage, less
// than none, which the leakage's later steps take back.
double WindingsStep(const AnalysisContext& ctx, const MagneticLossStore::HeldCheck& c, const double* x, double h,
                    double* value) {
    const int32_t n = c.windingCount, outputs = n - 1 - c.windingReset;
    const TransformerParams& t = ctx.engine.xfmr;
    double v[kLedgerWindingStores], r[kLedgerWindingStores], i[kLedgerWindingStores], d[kLedgerWindingStores];
    v[0] = ctx.primary.primaryWindingVoltage;
    r[0] = t.rp;
    for (int32_t j = 0; j < outputs; ++j) {
        v[1 + j] = ctx.secondaryWinding[j].windingVoltage;
        r[1 + j] = t.rs[j];
    }
    if (c.windingReset) {
        v[n - 1] = ctx.primary.resetWindingVoltage;
        r[n - 1] = ctx.engine.reset.rr;
    }
    // ½·(Iᵀ·L·I - I'ᵀ·L·I') = ½·Σ (I - I')ᵀ·L·(I + I'), L symmetric.
    double taken = 0.0, gain = 0.0;
    for (int32_t a = 0; a < n; ++a) {
        i[a] = Written(x[a]) ? x[a] : value[a];
        d[a] = i[a] - value[a];
        if (Written(v[a])) taken += (v[a] - (Written(r[a]) ? r[a] : 0.0) * i[a]) * i[a];
    }
    for (int32_t a = 0; a < n; ++a) {
        double ks = 0.0;
        for (int32_t b = 0; b < n; ++b) ks += c.windings[a][b] * (i[b] + value[b]);
        gain += d[a] * ks;
    }
    for (int32_t a = 0; a < n; ++a) value[a] = i[a];
    const double e = h * taken - 0.5 * gain;
    return std::isfinite(e) ? e : 0.0;
}

double ClampStoreCapacitance(const PrimaryInputRec& pi) {
    return pi.clampCapacitorOn && (pi.topology == 5 || (pi.topology >= 6 && pi.topology <= 9)) ? pi.clampCapacitance
                                                                                                 : 0.0;
}
double ClampStoreVoltage(const AnalysisContext& ctx) {
    return ctx.pPrimaryInput->topology == 5 ? ctx.primary.capacitorVoltage : ctx.primary.clampCapacitorVoltage;
}

// The power transformer's winding currents in the ledger's order: the primary, the
// secondaries, the reset winding where the primary has one.
void WindingCurrents(const AnalysisContext& ctx, double* x) {
    const int32_t n = std::clamp(ctx.pSettings->outputCount, 0, kMaxOutputs);
    for (int32_t k = 0; k < kLedgerWindingStores; ++k) x[k] = 0.0;
    x[0] = ctx.primary.primaryWindingCurrent;
    for (int32_t j = 0; j < n; ++j) x[1 + j] = ctx.engine.secondaryCurrent[j];
    if (IsResetWinding(ctx.pPrimaryInput->topology)) x[1 + n] = ctx.primary.resetWindingCurrent;
}

// Each store's value in its slot (0 where the run has not written it).
void StoreValues(const AnalysisContext& ctx, double* value) {
    const auto w = [](double x) { return Written(x) ? x : 0.0; };
    double windings[kLedgerWindingStores];
    WindingCurrents(ctx, windings);
    for (int32_t k = 0; k < kLedgerWindingStores; ++k) value[kStoreWindings + k] = w(windings[k]);
    value[kStoreClamp] = w(ClampStoreVoltage(ctx));
    value[kStoreSenseEsl] = w(SenseEslCurrent(ctx));
    value[kStoreBulk] = w(ctx.inputCapacitor.capacitorVoltage1);
    value[kStoreBulk + 1] = w(ctx.inputCapacitor.upperBulkCapacitorCurrent);
    value[kStoreBulk + 2] = w(ctx.inputCapacitor.capacitorVoltage2);
    value[kStoreBulk + 3] = w(ctx.inputCapacitor.lowerBulkCapacitorCurrent);
    for (int32_t j = 0; j < kMaxOutputs; ++j) {
        value[kStoreChoke + j] = w(ctx.outputChoke[j].chokeCurrent);
        value[kStoreOutputCapacitor + j] = w(ctx.outputFilter[j].capacitorVoltage1);
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        double* v = value + kStoreFilter + kFilterStores * j;
        v[kFilterStoreDamping] = w(f.capA2Voltage);
        v[kFilterStoreDampingEsl] = w(f.capacitor2Current);
        v[kFilterStoreSecond] = w(f.secondInductorCurrent);
        v[kFilterStoreSecondCapacitor] = w(f.capBVoltage);
        v[kFilterStoreSecondDamping] = w(f.capB2Voltage);
        v[kFilterStoreSecondDampingInductor] = w(f.dampingInductorCurrent);
    }
    for (int32_t p = 0; p < kMaxLinePhases; ++p) {
        const LinePhaseStateRec& ph = ctx.linePhase[p];
        double* v = value + kStoreLine + kLineStores * p;
        v[kLineStoreLine] = w(ph.lineCurrentHeld);
        v[kLineStoreFirst] = w(ph.firstInductorCurrent);
        v[kLineStoreSecond] = w(ph.secondInductorCurrent);
        v[kLineStoreDamping] = w(ph.dampingBranchCurrent);
        v[kLineStoreFilter] = w(ph.filterCapVoltage);
        v[kLineStoreFilter2] = w(ph.filterCapVoltage2);
    }
}

}  // namespace

void OpenStoreStepping(AnalysisContext& ctx) {
    MagneticLossStore::HeldCheck& c = ctx.engine.loss.check;
    StoreValues(ctx, c.storeValue);
    // The windings' inductance matrix as the step couples them (TransformerParams,
    // ResetWindingParams); a saturable core's moves with its current and is not booked.
    const TransformerParams& t = ctx.engine.xfmr;
    const ResetWindingParams& r = ctx.engine.reset;
    const int32_t n = std::clamp(ctx.pSettings->outputCount, 0, kMaxOutputs);
    const bool reset = IsResetWinding(ctx.pPrimaryInput->topology);
    for (auto& row : c.windings)
        for (double& x : row) x = 0.0;
    c.windings[0][0] = t.lp;
    for (int32_t j = 0; j < n; ++j) {
        c.windings[0][1 + j] = c.windings[1 + j][0] = t.mps[j];
        for (int32_t k = 0; k < n; ++k) c.windings[1 + j][1 + k] = j == k ? t.ls[j] : t.mss[j][k];
    }
    c.windingReset = reset ? 1 : 0;
    if (reset) {
        c.windings[1 + n][1 + n] = r.lr;
        c.windings[0][1 + n] = c.windings[1 + n][0] = r.mpr;
        for (int32_t j = 0; j < n; ++j) c.windings[1 + j][1 + n] = c.windings[1 + n][1 + j] = r.mrs[j];
    }
    c.windingCount = Saturable(ctx.pTable[kPowerXfmrTable]) ? 0 : 1 + n + c.windingReset;
    for (auto& row : c.windings)
        for (double& x : row)
            if (!std::isfinite(x)) c.windingCount = 0;
    const double* kc = ctx.pSettings->outputChokeCoupling;  // k12, k13, k14, k23, k24, k34
    const int32_t pair[kMaxOutputs][kMaxOutputs] = {{-1, 0, 1, 2}, {0, -1, 3, 4}, {1, 3, -1, 5}, {2, 4, 5, -1}};
    c.chokesCoupled = 0;
    for (int32_t j = 0; j < kMaxOutputs; ++j)
        for (int32_t k = 0; k < kMaxOutputs; ++k) {
            c.chokeCoupling[j][k] = j < n && k < n && j != k ? kc[pair[j][k]] : 0.0;
            if (c.chokeCoupling[j][k] != 0.0) c.chokesCoupled = 1;
        }
    c.storesOpen = 1;
}

double StoreStepping(AnalysisContext& ctx, double h, bool cut, bool discharge) {
    MagneticLossStore::HeldCheck& c = ctx.engine.loss.check;
    if (!c.storesOpen || !(h > 0.0)) return 0.0;
    double* value = c.storeValue;
    double s = 0.0;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    double windings[kLedgerWindingStores];
    WindingCurrents(ctx, windings);
    // The step that cuts a turn-off drops the windings' energy as the breakdown's: their values
    // move on with nothing booked.
    if (cut || c.windingCount == 0)
        for (int32_t k = 0; k < kLedgerWindingStores; ++k)
            value[kStoreWindings + k] = Written(windings[k]) ? windings[k] : 0.0;
    else
        s += WindingsStep(ctx, c, windings, h, value + kStoreWindings);
    const double cc = ClampStoreCapacitance(pi);
    if (discharge) value[kStoreClamp] = ClampStoreVoltage(ctx);
    else if (cc > 0.0) s += BackwardEulerStore(cc, ClampStoreVoltage(ctx), value[kStoreClamp]);
    const double esl = SenseEslCurrent(ctx);
    if (esl != NOT_SET) s += BackwardEulerStore(pi.senseResistorInductance, esl, value[kStoreSenseEsl]);
    const int32_t n = std::clamp(ctx.pSettings->outputCount, 0, kMaxOutputs);
    if (const LineSourceInputRec* li = ctx.pLineSourceInput) {
        // The bulk, trapezoidal: h·v·i less its energy's gain as its own step has it,
        // C·(v² - v'²)/2 = h·(i + i')·(v + v')/4, so a change of its voltage that no current
        // brings (a fault) is not taken for the step's own.
        const int32_t variant = ctx.pSettings->inputCapacitorVariant;
        const InputCapacitorStateRec& b = ctx.inputCapacitor;
        const auto trapezoid = [&](double v, double i, int32_t slot) {
            if (!Written(v) || !Written(i) || !(li->outputCapacitance > 0.0)) return;
            const double* last = value + slot;
            s += h * (v * i - 0.25 * (i + last[1]) * (v + last[0]));
            value[slot] = v;
            value[slot + 1] = i;
        };
        trapezoid(b.capacitorVoltage1, b.upperBulkCapacitorCurrent, kStoreBulk);
        if (variant == 2 || variant == 3) trapezoid(b.capacitorVoltage2, b.lowerBulkCapacitorCurrent, kStoreBulk + 2);
        const LineSideInputs& in = ctx.lineStep.in;
        const bool filtered = in.firstInductorOn || in.secondInductorOn || in.dampingBranchOn || in.filterCapacitorOn ||
                              in.dampingCapacitorOn;
        const int32_t count = ctx.pSettings->linePhaseCount;
        for (int32_t p = 0; p < (count >= 1 && count <= kMaxLinePhases ? count : 1); ++p) {
            const LinePhaseStateRec& ph = ctx.linePhase[p];
            double* v = value + kStoreLine + kLineStores * p;
            s += BackwardEulerStore(li->lineInductance, ph.lineCurrentHeld, v[kLineStoreLine]);
            if (!filtered) continue;
            if (in.firstInductorOn)
                s += BackwardEulerStore(ph.firstInductance, ph.firstInductorCurrent, v[kLineStoreFirst]);
            if (in.secondInductorOn)
                s += BackwardEulerStore(ph.secondInductance, ph.secondInductorCurrent, v[kLineStoreSecond]);
            if (in.dampingBranchOn)
                s += BackwardEulerStore(ph.dampingInductance, ph.dampingBranchCurrent, v[kLineStoreDamping]);
            if (in.filterCapacitorOn)
                s += OffEsrCapacitor(li->sourceBranchCapacitance, li->sourceBranchResistance, ph.filterCapVoltage, h,
                                     v[kLineStoreFilter]);
            if (in.dampingCapacitorOn)
                s += OffEsrCapacitor(li->inputCapacitance,
                                     li->inputCapacitorResistance + li->inputCapacitorExtraResistance,
                                     ph.filterCapVoltage2, h, v[kLineStoreFilter2]);
        }
    }
    for (int32_t j = 0; j < n; ++j) {
        const OutputFilterInputRec* fi = ctx.pOutputFilterInput[j];
        if (!fi) continue;
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        s += OffEsrCapacitor(fi->capACapacitance, fi->rippleResistance, f.capacitorVoltage1, h,
                             value[kStoreOutputCapacitor + j]);
        // The filter's further stores as the ledger holds them (LedgerStoredEnergy), and the
        // first stage's damping resistor's ESL.
        double* v = value + kStoreFilter + kFilterStores * j;
        if (fi->sectionQuantityFlagA == 1 || fi->sectionQuantityFlagA == 3) {
            s += OffEsrCapacitor(fi->sectionQuantityParamG, fi->sectionQuantityParamD + fi->filterTermParamA,
                                 f.capA2Voltage, h, v[kFilterStoreDamping]);
            s += BackwardEulerStore(fi->filterTermParamB, f.capacitor2Current, v[kFilterStoreDampingEsl]);
        }
        if (fi->sectionQuantityFlagB != 0 && fi->hasCapB) {
            s += BackwardEulerStore(f.secondInductance, f.secondInductorCurrent, v[kFilterStoreSecond]);
            s += OffEsrCapacitor(fi->capBCapacitance, fi->sectionQuantityParamI, f.capBVoltage, h,
                                 v[kFilterStoreSecondCapacitor]);
            if (fi->hasCapB2)
                s += OffEsrCapacitor(fi->filterTermParamC, fi->sectionQuantityParamM + fi->filterTermParamD,
                                     f.capB2Voltage, h, v[kFilterStoreSecondDamping]);
            if (fi->dampingInductorOn)
                s += BackwardEulerStore(f.dampingInductance, f.dampingInductorCurrent,
                                        v[kFilterStoreSecondDampingInductor]);
        }
    }
    // The chokes as the ledger holds them (ChokeMutualEnergy): each one's inductance, those on
    // one core coupled by k·sqrt(Lj·Lk).
    if (!c.chokesCoupled) {
        for (int32_t j = 0; j < n; ++j)
            s += BackwardEulerStore(ctx.outputChoke[j].totalInductance, ctx.outputChoke[j].chokeCurrent,
                                    value[kStoreChoke + j]);
    } else {
        double chokes[kLedgerWindingStores][kLedgerWindingStores] = {};
        double current[kLedgerWindingStores] = {};
        const auto winding = [&ctx](int32_t o) {
            return Saturable(ctx.pTable[OutputTableIndex(o + 1, kChokeTable)]) ? ctx.outputChoke[o].inductance
                                                                               : ctx.pOutputChokeInput[o]->inductance;
        };
        for (int32_t j = 0; j < n; ++j) {
            current[j] = ctx.outputChoke[j].chokeCurrent;
            chokes[j][j] = Written(ctx.outputChoke[j].totalInductance) ? ctx.outputChoke[j].totalInductance : 0.0;
            for (int32_t k = 0; k < n; ++k)
                if (j != k && c.chokeCoupling[j][k] != 0.0 && ctx.pOutputChokeInput[j] && ctx.pOutputChokeInput[k])
                    chokes[j][k] = c.chokeCoupling[j][k] * std::sqrt(winding(j) * winding(k));
        }
        s += CoupledStore(chokes, current, n, value + kStoreChoke);
    }
    return std::isfinite(s) ? s : 0.0;
}

StepEnergyFault g_stepEnergyFault = nullptr;

void SetStepEnergyFault(StepEnergyFault fault) { g_stepEnergyFault = fault; }

void StartCoreLossCheck(AnalysisContext& ctx, double earlierFrom, double laterFrom, double lastFrom, double checkEnd,
                        double pastFrom, double ledgerUnit) {
    MagneticLossStore::HeldCheck& c = ctx.engine.loss.check;
    c = MagneticLossStore::HeldCheck();
    c.ledgerCut = ledgerUnit > 0.0 && lastFrom < -1e-9 * ledgerUnit ? 1 : 0;
    {
        // A run that fails before its end leaves none.
        const std::lock_guard<std::mutex> lock(g_lastLedgerLock);
        g_lastLedger = EnergyLedger();
    }
    c.earlierWhole = earlierFrom >= 0.0 ? 1 : 0;
    c.marks[0] = std::fmax(earlierFrom, 0.0);
    c.marks[1] = std::fmax(laterFrom, c.marks[0]);
    c.marks[2] = std::fmax(lastFrom, c.marks[1]);
    c.marks[3] = std::fmax(checkEnd, c.marks[2]);
    c.marks[4] = checkEnd < 1e300 ? std::fmax(pastFrom, c.marks[3]) : 1e300;
    c.nextMark = c.marks[0];
    MarkCoreLossCheck(ctx);
}

void TakeCoreLossMark(AnalysisContext& ctx) {
    MagneticLossStore& l = ctx.engine.loss;
    MagneticLossStore::HeldCheck& c = l.check;
    const double now = ctx.stepState.time;
    while (c.taken < kMarks && now >= c.nextMark) {
        const int32_t mark = c.taken;
        ForEachHeld(ctx, l, c.earlier, c.beforeLast, c.atEnd, c.afterFrom,
                    [mark](WindingLoss& w, double& earlier, double& beforeLast, double& atEnd, double& afterFrom,
                           double, LossPart, int32_t, int32_t) {
                        // From the later window's start the integral runs on to the end; the last
                        // window's share is what it gains after its own start.
                        if (mark == 1) earlier = w.heldSquareIntegral;
                        if (mark == 4) afterFrom = w.heldSquareIntegral;
                        else if (mark == 3) atEnd = w.heldSquareIntegral;
                        else if (mark == 2) beforeLast = w.heldSquareIntegral;
                        else w.heldSquareIntegral = 0.0;
                    });
        // A window begins where the step ended. The line's power there opens the ledger's first
        // step (a turn-on's rest gives none).
        c.marks[mark] = now;
        const bool rest = ctx.pSettings->analysisKind == 0 && ctx.stepState.stepCount == 0;
        if (mark == 0) c.linePower = rest ? 0.0 : StepLinePower(ctx);
        // The parts' powers open the last window's first step.
        if (mark == 2) {
            OpenStoreStepping(ctx);
            StepPartPowers(ctx, c.partPower);
            if (rest)
                for (double& p : c.partPower) p = 0.0;
        }
        c.bulk[mark] = BulkVoltage(ctx);
        c.lineAt[mark] = c.lineEnergy;
        c.outputAt[mark] = c.outputEnergy;
        c.storedAt[mark] = LedgerStoredEnergy(ctx);
        for (int32_t k = 0; k < kLedgerPartKinds; ++k) c.partAt[mark][k] = c.partEnergy[k];
        c.taken = mark + 1;
        c.nextMark = c.taken < kMarks ? std::fmax(c.marks[c.taken], now) : 1e300;
    }
}

int32_t HeldLossFigures(const AnalysisContext& ctx, HeldLossFigure* out) {
    const MagneticLossStore& l = ctx.engine.loss;
    const MagneticLossStore::HeldCheck& c = l.check;
    if (c.taken < 3) return 0;
    const bool ended = c.taken >= 4;
    const double now = ended ? c.marks[3] : ctx.stepState.time;
    const double last = now - c.marks[2], later = now - c.marks[1], before = c.marks[1] - c.marks[0];
    const double past = c.taken == kMarks ? ctx.stepState.time - c.marks[4] : 0.0;
    int32_t count = 0;
    ForEachHeld(ctx, l, c.earlier, c.beforeLast, c.atEnd, c.afterFrom,
                [&](const WindingLoss& w, const double& earlier, const double& beforeLast, const double& atEnd,
                    const double& afterFrom, double entered, LossPart part, int32_t output, int32_t phase) {
                    const double integral = ended ? atEnd : w.heldSquareIntegral;
                    HeldLossFigure& f = out[count++];
                    f.part = part;
                    f.output = output;
                    f.phase = phase;
                    f.entered = entered;
                    f.taken = last > 0.0 ? w.conductance * (integral - beforeLast) / last : 0.0;
                    f.laterTaken = later > 0.0 ? w.conductance * integral / later : 0.0;
                    f.earlierTaken = before > 0.0 ? w.conductance * earlier / before : 0.0;
                    f.earlierMeasured = before > 0.0;
                    f.pastTaken = past > 0.0 ? w.conductance * (w.heldSquareIntegral - afterFrom) / past : 0.0;
                    f.pastMeasured = past > 0.0;
                });
    return count;
}

std::string HeldLossPartName(const HeldLossFigure& f) { return LossPartName(f.part, f.output, f.phase); }

EnergyLedger RunEnergyLedger(const AnalysisContext& ctx) {
    HeldLossFigure figures[kMaxHeldLosses];
    const int32_t count = HeldLossFigures(ctx, figures);
    const MagneticLossStore::HeldCheck& c = ctx.engine.loss.check;
    if (c.taken < 3) return EnergyLedger();
    // The last window, as the held resistances' figures take it.
    const bool ended = c.taken >= 4;
    const double span = (ended ? c.marks[3] : ctx.stepState.time) - c.marks[2];
    // A window cut short of the sources' period by the run's start cannot be judged: the parts
    // the ledger does not hold (a line filter, a clamp) give back over part of a line period what
    // they took over another; from a turn-on's rest they only take.
    const bool fromRest = ctx.pSettings->analysisKind == 0 && c.marks[2] <= 0.0;
    if (c.ledgerCut && !fromRest) return EnergyLedger();
    const double line = (ended ? c.lineAt[3] : c.lineEnergy) - c.lineAt[2];
    const double out = (ended ? c.outputAt[3] : c.outputEnergy) - c.outputAt[2];
    const double stored = (ended ? c.storedAt[3] : LedgerStoredEnergy(ctx)) - c.storedAt[2];
    double core = 0.0;
    for (int32_t i = 0; i < count; ++i) core += figures[i].taken;
    double parts[kLedgerPartKinds];
    for (int32_t k = 0; k < kLedgerPartKinds; ++k) parts[k] = (ended ? c.partAt[3][k] : c.partEnergy[k]) - c.partAt[2][k];
    // A line that takes energy back over the window is judged where the stores held gave it.
    return EnergyLedger::Over(span, line, out, stored, core, parts);
}

namespace {

// The gap's message: %1 the line, %2 the outputs, then the core losses where held, the stored
// energy's gain and the gap (W).
void ReportGap(UINT id, const EnergyLedger& ledger, bool held) {
    const char* text = res::FindString(id);
    if (!text) {
        ReportMessage(id, TRUE);
        return;
    }
    std::string all = fw::Substitute(text, Watts(ledger.line), Watts(ledger.outputs));
    const char* marks[] = {"%3", "%4", "%5"};
    int32_t next = 0;
    if (held) all = ReplaceMark(std::move(all), marks[next++], Watts(ledger.core));
    all = ReplaceMark(std::move(all), marks[next++], Watts(ledger.stored));
    all = ReplaceMark(std::move(all), marks[next], Watts(ledger.Gap()));
    ReportText(all.c_str(), TRUE);
}

// The unbooked loss's warning: %1 the line, %2 the outputs, %3 the parts' losses with the core
// losses, %4 the stored energy's gain, %5 the residual (W), %6 its share of the line (%).
void ReportLost(const EnergyLedger& ledger) {
    const char* text = res::FindString(kEnergyLostMessage);
    if (!text) {
        ReportMessage(kEnergyLostMessage, TRUE);
        return;
    }
    std::string all = fw::Substitute(text, Watts(ledger.line), Watts(ledger.outputs));
    all = ReplaceMark(std::move(all), "%3", Watts(ledger.Parts() + ledger.core));
    all = ReplaceMark(std::move(all), "%4", Watts(ledger.stored));
    all = ReplaceMark(std::move(all), "%5", Watts(ledger.Residual()));
    all = ReplaceMark(std::move(all), "%6", fw::Format("%.2f", 100.0 * ledger.Residual() / ledger.line));
    ReportText(all.c_str(), TRUE);
}

}  // namespace

int32_t ReportEnergyLedger(AnalysisContext& ctx) {
    const EnergyLedger ledger = RunEnergyLedger(ctx);
    {
        const std::lock_guard<std::mutex> lock(g_lastLedgerLock);
        g_lastLedger = ledger;
    }
    if (ledger.Closes()) {
        if (ledger.Loses()) ReportLost(ledger);
        return 0;
    }
    HeldLossFigure figures[kMaxHeldLosses];
    const bool held = HeldLossFigures(ctx, figures) > 0;
    ReportGap(held ? kEnergyGapMessage : kEnergyGapLosslessMessage, ledger, held);
    return 1;
}

void ReportTrialEnergyGap(const EnergyLedger& ledger) { ReportGap(kTrialEnergyGapMessage, ledger, true); }

EnergyLedger LastRunEnergyLedger() {
    const std::lock_guard<std::mutex> lock(g_lastLedgerLock);
    return g_lastLedger;
}

int32_t ReportCoreLossCheck(AnalysisContext& ctx) {
    // A run that makes energy carries no core loss, whatever its resistances took.
    if (ReportEnergyLedger(ctx)) return 1;
    HeldLossFigure figures[kMaxHeldLosses];
    const int32_t count = HeldLossFigures(ctx, figures);
    const MagneticLossStore::HeldCheck& c = ctx.engine.loss.check;
    const bool turnOn = ctx.pSettings->analysisKind == 0;
    // The bulk over the later window, to the check's end.
    const double bulkEnd = c.taken >= 4 ? c.bulk[3] : BulkVoltage(ctx);
    const bool bulkMoves = c.taken >= 2 && std::isfinite(bulkEnd) &&
                           !(std::fabs(bulkEnd - c.bulk[1]) <= kBulkMovingShare * std::fabs(bulkEnd));
    int32_t failed = 0;
    for (int32_t i = 0; i < count; ++i) {
        const HeldLossFigure& f = figures[i];
        const double band = kCoreLossCheckShare * f.entered;
        // Past the sources' change the resistance set before it stands on: the converter runs at
        // another point there, and a core would take another loss. Said where it is off.
        const bool pastOff = f.pastMeasured && !(std::fabs(f.pastTaken - f.entered) <= band);
        if (std::fabs(f.taken - f.entered) <= band) {
            if (pastOff) Report(kHeldPastChangeMessage, f, f.pastTaken, c.marks[3]);
            continue;
        }
        // A run still on its way: too short for the two quarters, or moving by a twentieth of
        // the gap to the loss or more from the one to the other or from the later to the last
        // window, either way (a loop may overshoot on its way), or a turn-on whose converter has
        // not begun to drive the winding (a soft start not yet switching took 6e-40 W of
        // closed_loop's 1 W on its choke, and nothing moved), however far it ends from its point.
        // The last window against the later quarter that holds it too: two quarters that agree
        // by chance do not show a run whose windows still scatter (hysteretic_caps' comparator
        // at 0.1 mW on its sense transformer, 500 periods: both quarters 2 % over the loss, the
        // last 50 periods 6.2 %, while 700 to 6000 periods take it within 2 %).
        const double gap = f.entered - f.taken, drift = f.laterTaken - f.earlierTaken,
                     spread = f.taken - f.laterTaken;
        // Idle: what rounding leaves, not a share of the loss (a loss far beyond reach, held at the
        // best resistance measured, takes well under 3 % of it and would pass as idle).
        const bool idle = turnOn && !(std::fabs(f.taken) > kIdleShare * f.entered);
        const bool moving = idle || !c.earlierWhole || bulkMoves || std::fabs(spread) >= kMovingShare * std::fabs(gap) ||
                            (f.earlierMeasured && std::fabs(drift) >= kMovingShare * std::fabs(gap));
        const bool ended = c.taken >= 4;
        const UINT id = ended ? (moving ? kNotReachedBeforeChangeMessage : kNotCarriedBeforeChangeMessage)
                              : (moving ? kNotReachedMessage : kNotCarriedMessage);
        Report(id, f, f.taken, c.marks[3]);
        // A run of another core loss says that alone; one still on its way there holds it on.
        if (!moving) failed = 1;
        else if (pastOff) Report(kHeldPastChangeMessage, f, f.pastTaken, c.marks[3]);
    }
    return failed;
}

void SetHeldPointHook(HeldPointHook hook) { g_hook = hook; }

void ApplyHeldPointHook(AnalysisContext& ctx) {
    if (g_hook) g_hook(ctx.engine.loss.point);
}

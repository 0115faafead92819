// The run's check of its own core losses. A held core-loss resistance (AnalMLoss.h) is the
// search's answer; the run is what carries it. Every run with one measures what each held
// resistance took, g·V² of its winding's step-end voltage as the step's solve has it, over its
// last window, and compares that with the loss entered. Off by more than 3 %: the run is of
// another core loss, and says so by the part's name with both figures. A run too short to hold
// two quarters, or whose last quarter took more or less than the quarter before, or its last
// window more or less than the last quarter, by a twentieth of the gap to the loss or more, is
// still on its way to its operating point (a turn-on's bulk charging slowly, a loop settling or
// overshooting, a steady state whose start the loop leaves over thousands of periods, a
// comparator whose windows still scatter): it says that instead, since a core takes another
// loss there too; one that has settled elsewhere has failed. A sweep is judged over its whole length.
//   Nothing allocates: the marks are one comparison per step, the windows the held
// integrals the step already keeps (WindingLoss::heldSquareIntegral).
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalPartNames.h"

// Share of the loss entered by which what a held resistance took may differ.
constexpr double kCoreLossCheckShare = 0.03;

// The windows of the run's end: the earlier from earlierFrom to laterFrom and the later from
// there to the end, which show whether the run still moves, and the last from lastFrom, where
// the loss is measured (s, on the run's clock; an earlierFrom below 0 leaves the earlier window
// short), to checkEnd where that comes before the run's end; past that, the run's own end from
// pastFrom (at checkEnd or later) is measured too. The marks are set in every run: the energy
// ledger (below) is kept over the last window with or without a held resistance.
// The ledger judges no last window that lastFrom puts before the run's start where the sources
// have a period of ledgerUnit (s; 0: none), unless it runs from a turn-on's rest.
void StartCoreLossCheck(AnalysisContext& ctx, double earlierFrom, double laterFrom, double lastFrom,
                        double checkEnd = 1e300, double pastFrom = 1e300, double ledgerUnit = 0.0);
// A mark passed (the step's time at or beyond the next one).
void TakeCoreLossMark(AnalysisContext& ctx);
// W at the present step's end: what the line gives (each phase's source voltage times its
// current) and what the outputs' loads take. The ledger takes the line's over a step as the mean
// of its ends, as the bulk's trapezoidal step is charged (a bulk charging through the line, its
// current falling over a long step, was paid more than a step-end current held over the step
// gives: reset_winding's turn-on with its switch's edges at 0, 2 % of 1406 W, and a 1 Hz
// clock's bulk 0.8 W of 0.35 W); the outputs' at the step's end, as their backward-Euler
// filters and the loads take it. 0 for a phase the run has not written yet (a turn-on's rest).
inline double StepLinePower(const AnalysisContext& ctx) {
    const int32_t count = ctx.pSettings->linePhaseCount;
    const int32_t phases = count >= 1 && count <= kMaxLinePhases ? count : 1;
    double line = 0.0;
    for (int32_t p = 0; p < phases; ++p) {
        const double v = ctx.linePhase[p].lineVoltage, i = ctx.lineStep.sol.phaseCurrent[p];
        if (v != NOT_SET && i != NOT_SET && std::isfinite(v * i)) line += v * i;
    }
    return line;
}
inline double StepOutputPower(const AnalysisContext& ctx) {
    double out = 0.0;
    for (int32_t k = 0; k < ctx.pSettings->outputCount && k < kMaxOutputs; ++k)
        out += ctx.outputFilter[k].outputVoltage * ctx.loadNetwork[k].loadCurrent;
    return out;
}
// J stored at the present step's end in the bulk's capacitors, each output's choke and first
// capacitor, the power transformer's core (below).
double LedgerStoredEnergy(const AnalysisContext& ctx);
// J the power transformer's core holds at its magnetising current im, the winding current less
// the secondaries' reflected currents and the reset winding's by its turns (AnalDABC.cpp): where
// the reset winding or a clamp carries the core's current, im still counts it, so the core's
// energy is held once, here. The coupled windings' ½·iᵀ·L·i is this and their leakages' share,
// which the ledger does not hold. A linear core: Lm·im²/2. A saturable one: its table L(|i|) is
// the incremental inductance dλ/di the step integrates (AnalMSat.h), λ(x) = ∫0..x L(|i|) di, so
// the energy the source gave it from rest is
//     W(im) = ∫ i dλ = ∫0..|im| i·L(i) di,
// on the segment from point a (L_a, slope s) to a + u: W(a) + a·L_a·u + (a·s + L_a)·u²/2 + s·u³/3
// (CoreEnergy). Even in im: a core walking either way holds it alike. The backward-Euler step
// pays v·h·i at the step's end current, ≥ the W it adds either way (i grows with λ): the
// step's own loss, at least zero, as the ledger's other stores have it. 0 where im is not yet
// written.
double MagnetisingEnergy(const AnalysisContext& ctx);

// A test's seam: a fault that makes energy on purpose, called at each step's end of a run, a
// sweep and the core-loss search's windows (search: the last).
using StepEnergyFault = void (*)(AnalysisContext& ctx, bool search);
void SetStepEnergyFault(StepEnergyFault fault);
extern StepEnergyFault g_stepEnergyFault;

// The parts whose own losses the ledger books, by kind: each is v·i or R·i² of the part at the
// step's end, taken over a step as the mean of its ends, as the line's power is (a current that
// ramps through a step read at its end alone reads its rise's half too high: first_config's
// on-time ramp and hand-overs, 2-3 % of its line). The loads' resistances are the outputs', not
// booked here again.
enum LedgerPart {
    kLedgerSwitches,            // the primary's switches and the clamp switch: v·i, on or off
    kLedgerPrimaryRectifiers,   // the reset, clamp and two-switch rectifiers: v·i
    kLedgerSense,               // the primary's sense path, the output capacitor's sense transformer
    kLedgerWindings,            // the power transformer's windings: R·i²
    kLedgerOutputRectifiers,    // each output's forward and freewheel rectifiers: v·i
    kLedgerChokes,              // each output choke's resistance
    kLedgerCapacitors,          // the output capacitors' ESRs
    kLedgerLineSide,            // the line's and its filter's resistances, the line rectifier, the bulk's ESRs
    kLedgerClamp,               // the clamp's resistor
    kLedgerBreakdown,           // what a turn-off's cut takes from the windings, its breakdowns
                                // (J at the step it happens; the core's share is the core's), what
                                // a turn-on's cut of a reset current drops, and the reset
                                // rectifier's breakdown in the on-time
    kLedgerStepping,            // the stores' own stepping (LedgerStore)
};
static_assert(kLedgerStepping + 1 == kLedgerPartKinds, "the ledger's kinds of part");
// The kind's name as the runner prints it.
const char* LedgerPartName(int32_t part);
// W each kind of part takes at the present step's end (the breakdown's share 0: booked as J).
void StepPartPowers(const AnalysisContext& ctx, double* watts);
// J the resonant reset's capacitor, across the switch, gives the switch within the step it
// turns on (0 at every other step). The capacitor empties within that step, and its
// backward-Euler step C·(v - v')²/2 = h²·i²/(2C) is what the step's ends do not show; the
// switch's end value is that step's mean current (22 nF from 50 V in 1 ns: 1070 A), paid over
// the step whole, not carried into the next one (carried, resonant_reset read 0.4 W too much).
double StepDischarge(const AnalysisContext& ctx);

// The stores' own stepping, in the ledger's measure. Every branch's equations hold at each
// step's end, so the powers there sum to none (Tellegen): h times the step-end powers balances
// the line, the outputs, the parts and the stores. A store x of size k (an inductor's current and
// L, a capacitor's voltage and C) that backward Euler steps, k·(x - x') = h·y with y its dual at
// the step's end, takes h·x·y = k·(x² - x'²)/2 + k·(x - x')²/2 at the step-end values: its energy's
// gain and backward Euler's own loss, L·di²/2 or C·dv²/2 a step. The ledger weighs the line and
// the parts by the mean of each step's ends, not by the step's end: h·(P' + P)/2 for h·P, which
// over a window telescopes only where the steps keep one length. So what the line gives in the
// ledger's measure beyond the outputs, the parts as booked, the core losses and the stores'
// energy is, a step,
//     S = Σ_stores e + h·(L' - L)/2 - Σ_parts h·(P' - P)/2,
// e each store's own step loss at its end values, L the line's power, P each part's: e alone
// over-reads a ramp (k·dx²/2 a step that the run and the circuit both keep, 1-4.6 % of the line
// on the designs' transformers), the second terms take that back where the powers change, and an
// edge's short steps weigh both alike. Nothing is divided by a step's length: a step of 1 ps
// that puts a winding's current back (an active clamp's turn-off) books k·dx²/2, not k·x·dx/h.
//   e of each kind: a backward-Euler store k·dx²/2; the chokes on one core dxᵀ·K·dx/2; the power
// transformer's windings (the primary, the secondaries and the reset winding with their
// inductance matrix as the step couples them, AnalMXfmr.h) what their terminals took at the
// step's end, h·Σ (v - R·i)·i, beyond the gain of ½·Iᵀ·L·I: dIᵀ·L·dI/2, the leakages' share with
// it, for a step from the values before, and for a current the step hands over at once (a
// synchronous rectifier's reverse current taken by its secondary at the turn-on) the energy that
// makes in the leakage, less than none (sync_rect's turn-on at 64 periods read -0.18 % of its
// line with dIᵀ·L·dI/2 booked there); a trapezoidal store (the bulk's capacitors, C·(v - v') =
// h·(i + i')/2, i its current) h·v·i - C·(v² - v'²)/2 = h·(v·i - (i + i')·(v + v')/4), taken by
// the step's own relation so that a voltage moved by no current (a fault) is not booked as the
// step's; a capacitor whose step takes h/(2C) off its ESR c3 (AnalMBranch.h: the solve's resistor
// is R' = max(c3 - h/(2C), 0)), whose c3·i² the ledger books, of which min(c3, h/(2C))·h·i² =
// min(2·c3·C/h, 1)·C·dv²/2 is the step's own: C·dv²/2·max(0, 1 - 2·c3·C/h), none while the ESR
// holds the correction. The step at which a turn-off's (or a turn-on's) cut drops the windings' energy books it as
// the breakdown's (kLedgerBreakdown), the one at which the resonant reset's capacitor empties into
// its switch as the switch's (StepDischarge): those stores are not booked at that step. A
// saturable core's inductance moves within a step: its windings are not booked. The stores are
// the ledger's own (LedgerStoredEnergy) and the first stage's damping resistor's ESL. With them
// every regression design closes within some 1e-5 of its line (hysteretic's turn-on -0.04 %), and
// an active clamp, a resonant reset and an AC bridge far from their own clocks likewise. Each store
// costs a few flops a step, over the last window alone.
// An output filter's stores beside its first capacitor: the first stage's damping capacitor and
// the ESL of its resistor, the second stage's inductor, capacitor, damping capacitor and
// damping inductor.
enum LedgerFilterStore { kFilterStoreDamping, kFilterStoreDampingEsl, kFilterStoreSecond, kFilterStoreSecondCapacitor,
                         kFilterStoreSecondDamping, kFilterStoreSecondDampingInductor, kFilterStores };
enum LedgerStore {
    kStoreWindings,                                         // the power transformer's windings
    kStoreClamp = kStoreWindings + kLedgerWindingStores,       // the clamp or reset capacitor
    kStoreBulk,                                             // the bulk's two capacitors (trapezoidal), each
                                                            // its voltage and current
    kStoreChoke = kStoreBulk + 4,                           // the output chokes (one core: coupled)
    kStoreOutputCapacitor = kStoreChoke + kMaxOutputs,      // each output's first capacitor
    kStoreFilter = kStoreOutputCapacitor + kMaxOutputs,     // each output's six (LedgerFilterStore)
    kStoreLine = kStoreFilter + kFilterStores * kMaxOutputs, // each phase's six (LedgerLineStore)
};
enum LedgerLineStore { kLineStoreLine, kLineStoreFirst, kLineStoreSecond, kLineStoreDamping, kLineStoreFilter,
                       kLineStoreFilter2, kLineStores };
// The resonant reset's sense resistor's inductance (SenseEslCurrent).
constexpr int32_t kStoreSenseEsl = kStoreLine + kLineStores * kMaxLinePhases;
static_assert(kStoreSenseEsl + 1 == kLedgerStores, "the ledger's stores");
// The current through the resonant reset's sense resistor's inductance, a store of the loop at
// every state (its whole primary current); NOT_SET where the sense path holds none the ledger
// keeps (a sense transformer, another stage).
double SenseEslCurrent(const AnalysisContext& ctx);
// The stores' values at the last window's start, where their stepping is booked from.
void OpenStoreStepping(AnalysisContext& ctx);
// J the stores' own step losses at their end values in the step of h just taken (e above,
// summed); their values move on.
double StoreStepping(AnalysisContext& ctx, double h, bool cut, bool discharge);

// The step's line and load energies into the ledger, from the first mark on: nothing before it.
inline void AddStepEnergy(AnalysisContext& ctx) {
    MagneticLossStore::HeldCheck& c = ctx.engine.loss.check;
    // A turn-off's cut is taken at the step that cuts the current.
    const double cut = ctx.engine.turnOffBreakdownBooked;
    ctx.engine.turnOffBreakdownBooked = 0.0;
    // A turn-on's hand-over: what its cut drops is the cut's, like a turn-off's.
    const double onCut = ctx.engine.turnOnCutDropped, onExtra = ctx.engine.turnOnCutExtra;
    ctx.engine.turnOnCutDropped = ctx.engine.turnOnCutExtra = 0.0;
    if (c.taken == 0) return;
    const double h = ctx.stepState.inverseTimeStepTermA, line = StepLinePower(ctx);
    const double linePrevious = c.linePower;
    c.lineEnergy += 0.5 * (linePrevious + line) * h;
    c.linePower = line;
    c.outputEnergy += StepOutputPower(ctx) * h;
    // The parts over the last window alone, which is all the ledger judges: a step's parts cost
    // some 490 instructions, 4-9 % of a cycle booked over the run's second half.
    if (c.taken != 3) return;
    double parts[kLedgerPartKinds];
    StepPartPowers(ctx, parts);
    // What the mean of the step's ends books for the line and the parts beyond their end values
    // (StoreStepping).
    double measure = 0.5 * (linePrevious - line) * h;
    for (int32_t k = 0; k < kLedgerPartKinds; ++k) {
        c.partEnergy[k] += 0.5 * (c.partPower[k] + parts[k]) * h;
        measure -= 0.5 * (c.partPower[k] - parts[k]) * h;
        c.partPower[k] = parts[k];
    }
    if (std::isfinite(cut)) c.partEnergy[kLedgerBreakdown] += cut;
    if (std::isfinite(onCut + onExtra)) {
        c.partEnergy[kLedgerBreakdown] += onCut;
        c.turnOnCutEnergy += onCut + onExtra;
    }
    const double discharge = StepDischarge(ctx);
    if (discharge > 0.0) {
        const double r = ctx.primary.switch1Resistance, i = ctx.engine.primaryCurrent;
        c.partEnergy[kLedgerSwitches] += discharge + 0.5 * h * parts[kLedgerSwitches];
        measure -= 0.5 * h * parts[kLedgerSwitches];
        c.partPower[kLedgerSwitches] = r != NOT_SET && std::isfinite(r * i * i) ? r * i * i : 0.0;
    }
    // A turn-on's cut drops the windings' energy as the breakdown's, as a turn-off's does.
    const double stepping = StoreStepping(ctx, h, cut != 0.0 || onCut != 0.0, discharge > 0.0) + measure;
    if (std::isfinite(stepping)) c.partEnergy[kLedgerStepping] += stepping;
}
inline void MarkCoreLossCheck(AnalysisContext& ctx) {
    if (g_stepEnergyFault) g_stepEnergyFault(ctx, false);
    AddStepEnergy(ctx);
    if (ctx.stepState.time >= ctx.engine.loss.check.nextMark) TakeCoreLossMark(ctx);
}

// The run's energy over the check's last window, which every time-domain run closes (both kinds,
// a sweep over its whole length), with or without a core loss: the line gives the outputs' loads,
// the core losses, the change of the energy stored in the bulk, the chokes, the output
// capacitors and the power transformer's core, and every other part's loss, which cannot be below zero (backward Euler's own
// step loss, L·di²/2 and C·dv²/2 a step, is one of them). Where the line gives less than the
// first four by more than this share of what it gives, the run made energy somewhere: it says so
// with the gap, fails, and carries no core loss. Where the outputs take more than the line gives
// (a converter stopped, its outputs drawn from their capacitors), their share is the scale: the
// energy the window moves, not a line near nothing, is what a gap is weighed against. Where the
// line takes energy back (a walking core handing its magnetising energy to the bulk and on to
// the line as its walk turns), the stores that gave it are the scale; the window is judged only
// where the stores held gave at least what the line took back, since one whose line takes back
// more is fed by stores the ledger does not hold (the windings' leakages, the devices'
// capacitances, the sense transformers' cores) or made it, and the ledger cannot tell which.
constexpr double kEnergyLedgerShare = 0.005;
struct EnergyLedger {
    bool measured = false;
    double span = 0.0;    // s
    double line = 0.0;    // W
    double outputs = 0.0; // W
    double core = 0.0;    // W, what the held resistances took
    double stored = 0.0;  // W, the stored energy's change over the window
    double parts[kLedgerPartKinds] = {};  // W, what each kind of part took (LedgerPart)
    double Parts() const {
        double sum = 0.0;
        for (double p : parts) sum += p;
        return sum;
    }
    // W: what the line gave beyond the outputs, the core losses, the parts' losses booked and the
    // stored energy's gain: the parts the ledger does not book and the stepping's own loss.
    double Residual() const { return line - outputs - core - stored - Parts(); }
    // W: what the line falls short of the outputs, the core losses and the stored energy's gain
    double Gap() const { return outputs + core + stored - line; }
    // Where the line takes energy back, what the stores gave is what the window moves.
    double Scale() const {
        const double moved = std::fmax(std::fabs(line), std::fabs(outputs));
        return line > 0.0 ? moved : std::fmax(moved, -stored);
    }
    // The line's take-back the held stores account for (a window that takes back more is not judged).
    static bool Judged(double line, double stored) { return line > 0.0 || (line < 0.0 && stored <= line); }
    bool Closes() const { return !measured || !(Gap() > kEnergyLedgerShare * Scale()); }
    // Its other side: the line gave more than the outputs, every part booked and the stores took,
    // by more than the same share of what it gave (the stepping's own loss where the ring watch
    // under-reads it, or a part the ledger does not book). Said, not failed: the run's figures are
    // the circuit's but for that share.
    bool Loses() const { return measured && line > 0.0 && Residual() > kEnergyLedgerShare * line; }
    // The ledger of a window of span s from its energies (J) and its core losses (W): not measured
    // where the window has no length or is not judged.
    static EnergyLedger Over(double span, double line, double outputs, double stored, double core,
                             const double* parts = nullptr) {
        EnergyLedger l;
        if (!(span > 0.0) || !Judged(line, stored)) return l;
        l.measured = true;
        l.span = span;
        l.line = line / span;
        l.outputs = outputs / span;
        l.stored = stored / span;
        l.core = core;
        if (parts)
            for (int32_t k = 0; k < kLedgerPartKinds; ++k) l.parts[k] = parts[k] / span;
        return l;
    }
};
EnergyLedger RunEnergyLedger(const AnalysisContext& ctx);
// The run ended: its ledger judged, and where it does not close, said with its figures (59130
// where it holds a core loss, else 59131). 1 when it does not close (the run failed), else 0.
// Where it closes and the line gave more than it books (Loses), a warning with the gap (59133).
int32_t ReportEnergyLedger(AnalysisContext& ctx);
// A core-loss search refused its losses: the trial that took them made energy over the window
// its c was taken from, that window's ledger said (59132).
void ReportTrialEnergyGap(const EnergyLedger& ledger);
// The ledger the last run's end judged (not measured before any).
EnergyLedger LastRunEnergyLedger();

// What one held resistance took over the run's last window.
struct HeldLossFigure {
    LossPart part;
    int32_t output;        // its output (1-4; 0: none)
    int32_t phase;         // its line phase where the line has several (0: none)
    double entered;        // W
    double taken;          // W over the last window
    double laterTaken;     // W over the later window
    double earlierTaken;   // W over the earlier window
    bool earlierMeasured;  // the earlier window has a length
    double pastTaken;      // W over the run's end past the check's end
    bool pastMeasured;     // the check ended before the run, and the run's end past it has a length
};
// Every held resistance with its figures, the run's end at the present step: the count
// written to out (at most kMaxHeldLosses).
constexpr int32_t kMaxHeldLosses =
    1 + kMaxOutputs + kMaxLinePhases * kLossLineInductors + kMaxOutputs * kLossOutputInductors + kLossPrimarySenseWindings;
int32_t HeldLossFigures(const AnalysisContext& ctx, HeldLossFigure* out);

// The run ended: its energy ledger judged (ReportEnergyLedger), then each held resistance,
// its message given. 1 when the ledger does not close or some resistance took
// other than its loss in a run that had settled (the run failed), else 0. Where the check ended
// at the sources' change, the run's end past it that took other than the loss is said by name:
// the resistance stands for the loss at the point before the change.
int32_t ReportCoreLossCheck(AnalysisContext& ctx);
// The part's name as the messages give it.
std::string HeldLossPartName(const HeldLossFigure& f);

// A test's seam: after the search, before the run starts, the held point may be changed.
using HeldPointHook = void (*)(MagneticLossStore::HeldPoint& point);
void SetHeldPointHook(HeldPointHook hook);
void ApplyHeldPointHook(AnalysisContext& ctx);

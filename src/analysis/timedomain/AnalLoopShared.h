// What the initialisation loop's files share: the start-state block and its snapshots, the
// trial periods, the filter states' Newton step and the shooting slots, as the loop calls them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/timedomain/AnalLoop.h"
#include "records/Utils.h"

namespace loop_parts {

// A Newton step of the output filters' solve whose trial ends no nearer than it started is tried
// again at half, a quarter... down to a 32nd of the step; then, or once a trial ends nearer, that
// trial stands and the next Newton step has its own halvings. Next gives the part of the step
// to try, or 0 where the trial stands.
class NewtonStepHalving {
public:
    static constexpr int32_t kHalvings = 5;
    double Next(bool newtonStep, double norm, double lastNorm) {
        if (newtonStep && !(norm < lastNorm) && halvings_ < kHalvings) return 1.0 / double(int64_t{1} << ++halvings_);
        halvings_ = 0;
        return 0.0;
    }

private:
    int32_t halvings_ = 0;
};

constexpr UINT kModuleAnalLoop = 56016;
constexpr int32_t kMaxFilterStates = 6 * kMaxOutputs + 2 + 6 * kMaxLinePhases + 2;
constexpr int32_t kResonantResetFamily = 5;

// A complete copy of the context's state: the start state of the next trial period. The
// step's own hand-over slots and device bookkeeping belong to the state as well.
struct AnalysisStateBlock {
    StepStateRec step;
    LinePhaseStateRec linePhase[kMaxLinePhases];
    LineRectifierStateRec lineRectifier;
    InputCapacitorStateRec inputCapacitor;
    PrimaryStateRec primary;
    SecondaryWindingStateRec secondaryWinding[kMaxOutputs];
    SecondaryRectifierStateRec secondaryRectifier[kMaxOutputs];
    OutputChokeStateRec outputChoke[kMaxOutputs];
    OutputFilterStateRec outputFilter[kMaxOutputs];
    LoadNetworkStateRec loadNetwork[kMaxOutputs];
    ControlStateRec control;
    EngineStore engine;
};
// Compared and copied bytewise by the loop.
static_assert(std::is_trivially_copyable_v<AnalysisStateBlock>);

void StoreAnalysisSnapshot(AnalysisStateBlock& b);
void LoadAnalysisSnapshot(const AnalysisStateBlock& b);

inline int32_t OutputsInUse(const AnalysisContext& ctx) {
    const int32_t n = ctx.pSettings->outputCount;
    return n >= 1 && n <= kMaxOutputs ? n : 0;
}

inline int32_t Code(int code) {
    ReportMessage1(kModuleAnalLoop, code, FALSE);
    return 0;
}

struct LoopCyclesResult {
    int32_t stateTwo = 0;
    double duty = 0.0;
    double balance = 0.0;
    double integralB = 0.0;
    double lastFlow = 0.0;
    double integralA = 0.0;
    double max1 = 0.0, min1 = 0.0, max2 = 0.0, min2 = 0.0;
};

// The trial periods (AnalLoopCyc.cpp).
class PrimaryWalk;
// Mode 1 (the stabilisation periods) tells walk of each period start.
int32_t RunLoopCycles(CycleSample* start, CycleSample* end, LoopCyclesResult& r, int32_t mode, double settle,
                      PrimaryWalk* walk = nullptr);
int32_t FindControlOffset(CycleSample* start, CycleSample* end, AnalysisStateBlock& block, double* offset,
                          LoopCyclesResult& r);
int32_t SourceCyclePeriods();

// The magnetising current over the stabilisation periods: from a periodic point it ends each
// whole period where it began. The primary's own states are taken to settle within a few of the
// search's trials; where the hand-over through the leakage takes most of the period, the
// winding sees the bulk for a sliver of it and the core resets by a sliver a period (load_step
// at 14 MHz: from the search's 2.27 A by 2 mA a period, a thousand periods to the circuit's 0 A
// at each period's start, the primary's peak 2.9 A against 0.75 A), while the outputs hardly
// move. Such a start has not settled. The walk is taken from the first period's end: a core
// whose reset brings it to rest within every period leaves nothing of the search's start to walk
// (current_limit switched at 43.7 kHz: the search's 0 A, the -1.34 mA each period starts at
// from the first on, and the run said it had not settled where it repeated to 1e-15). (Not
// judged over a periodic source's cycles, over which the bulk moves the current, nor where
// hysteretic control sets the period; nor where a clamp or reset capacitor rings with the core,
// which their own solves judge, nor through a core-loss resistance across the winding, whose
// share of the winding current the edge moves.)
class PrimaryWalk {
public:
    PrimaryWalk() = default;
    // At each period start of the stabilisation: the first ends the period that takes up the
    // search's start.
    void PeriodStarted(const AnalysisContext& ctx) {
        if (begun_) return;
        begun_ = true;
        from_ = ctx.primary.magnetizingCurrent;
        time_ = ctx.stepState.time;
    }
    bool Walks(const AnalysisContext& ctx) const {
        const double period = ctx.stepState.switchingPeriod;
        const double to = ctx.primary.magnetizingCurrent;
        if (!begun_ || !(period > 0.0) || !Known(from_) || !Known(to) || ctx.pControlInput->controlMode == 3) return false;
        if (SourceCyclePeriods() > 1 || std::fabs(ctx.pLineSourceInput->lineMagnitude) > 0.0) return false;
        const int32_t topology = ctx.pPrimaryInput->topology;
        if (IsResonantReset(topology) || IsActiveClamp(topology) || ctx.engine.loss.primaryConductance > 0.0) return false;
        const double periods = std::round((ctx.stepState.time - time_) / period);
        if (!(periods >= 1.0)) return false;
        const double moved = std::fabs(to - from_);
        const double scale = std::max(std::fabs(from_), std::fabs(to));
        return moved > kCurrentTolerance && moved > kWalkPerPeriod * periods * scale;
    }

private:
    static constexpr double kCurrentTolerance = 1e-3;  // A
    static constexpr double kWalkPerPeriod = 1e-4;
    bool begun_ = false;
    double from_ = 0.0, time_ = 0.0;
};

// The output filters' slow states, solved together by Newton steps on the drift over a
// trial: each output's first-stage capacitor and choke, its damping capacitor, and the second
// stage's inductor and capacitors. The chokes on one core, the outputs that share the
// transformer's drops and the second stage's resonance all couple them, so the drift of each
// depends on every other: the trial's Jacobian is measured by perturbing one state at a time
// and reused (chord steps) while the drifts keep shrinking by half.
enum FilterQuantity {
    kCapA, kChoke, kCapA2, kInductorB, kCapB, kCapB2,
    // The DC line side (the index is the line phase's): the bulk capacitors, the line's own
    // inductance and the line filter's inductors and capacitors.
    kBulk1, kBulk2, kLineCurrent, kLineInductor1, kLineInductor2, kLineDamping, kLineCapacitor, kLineCapacitor2,
    // The primary's clamp (or reset) capacitor, and the primary current that an active
    // clamp's capacitor rings with through the magnetising inductance.
    kClamp, kPrimaryCurrent
};

struct FilterStates {
    int32_t count = 0;
    int32_t output[kMaxFilterStates];
    FilterQuantity quantity[kMaxFilterStates];
    double tolerance[kMaxFilterStates];  // the loop's tolerance on its drift over one trial
    double perturbation[kMaxFilterStates];
};

// The filter states' Newton step (AnalLoopFlt.cpp).
void SetBlockValue(AnalysisStateBlock& b, int32_t j, FilterQuantity q, double value);
// Behind a choke's core-loss resistance the branch current differs from the winding's own by
// what the resistance takes, which settles within a period: the block takes that share from a
// trial's end (`end`: its outputs' choke records), its own currents kept. True when a share
// moved: a drift measured from the block before no longer belongs to it.
bool FoldChokeShares(AnalysisStateBlock& b, const OutputChokeStateRec* end);
FilterStates FilterStatesOf(const AnalysisStateBlock& b, int32_t periods);

// A fixed-point step over a whole source cycle, judged by the largest drift `norm` of its
// trial against the last step's: the step is taken only while each cycle shrinks it at least
// tenfold. A map that shrank the drift by rho leaves its fixed point within rho/(1 - rho)·norm
// of the trial's end, so the end is converged where that is below `bound`. The first step has
// nothing to compare with and is always taken. kHeld: not contracting, *lastNorm kept.
enum class Contraction { kHeld, kStepped, kConverged };
Contraction ContractionStep(double norm, double* lastNorm, double bound);

// The last trial over a whole source cycle: the block it started from and the state it ended
// in. A trial is a deterministic function of its block, so the shooting refinement's first
// trial from the block the filters' refinement last tried is read from here, not run again.
struct TrialMemo {
    int32_t periods = 0;  // 0: none yet
    AnalysisStateBlock start;
    AnalysisStateBlock end;
};

int32_t TrialDrifts(AnalysisStateBlock& block, const FilterStates& st, int32_t periods, CycleSample* start,
                    CycleSample* end, double* drift, TrialMemo* memo);
int32_t RefineOutputFilters(AnalysisStateBlock& block, CycleSample* start, CycleSample* end, bool first,
                            bool* converged, TrialMemo* memo);

// The shooting refinement's slow states (AnalLoopSlot.cpp).
enum class SlotKind { CapA, Choke, CapB, InductorB, Modulator, SenseWinding, Clamp, PrimaryCurrent, Control };

struct Slot {
    SlotKind kind = SlotKind::Control;
    int32_t j = 0;                          // output
    double ControlStateRec::*field = nullptr;
    double delta = 0.0;                     // finite-difference step
    double tolerance = 0.0;                 // a Newton step below it is converged
    double range = 0.0;                     // the largest step taken at once
};

constexpr int kMaxSlots = 24;

template <class State>
double& SlotValue(State& s, const Slot& k) {
    switch (k.kind) {
    case SlotKind::CapA: return s.outputFilter[k.j].capAVoltage;
    case SlotKind::Choke: return s.outputChoke[k.j].chokeCurrent;
    case SlotKind::CapB: return s.outputFilter[k.j].capBVoltage;
    case SlotKind::InductorB: return s.outputFilter[k.j].inductorBCurrent;
    case SlotKind::Modulator: return s.secondaryRectifier[k.j].modulatorVoltage;
    case SlotKind::SenseWinding: return s.outputFilter[k.j].csValue1;
    case SlotKind::Clamp: return s.primary.clampCapacitorVoltage;
    case SlotKind::PrimaryCurrent: return s.primary.primaryWindingCurrent;
    default: return s.control.*k.field;
    }
}

void SetSlot(AnalysisStateBlock& b, const AnalysisContext& ctx, const Slot& k, double v);
int32_t ShootingSlots(const AnalysisContext& ctx, const AnalysisStateBlock& b, Slot* slots);
// The periods the clamp or reset capacitor's ring with the magnetising inductance spans,
// 2·pi·sqrt(Lp·C) over the switching period; NaN where one of them is not yet known.
double ClampRingPeriods(const AnalysisContext& ctx);
// An active clamp's ring that a start off its point leaves running into the run's end: no
// core-loss resistance across the winding damps it (over 2·Rp·Cc) within the run's first tenth.
bool ActiveClampRingOutlastsTheStart(const AnalysisContext& ctx);
// An active clamp whose capacitor's ring with the magnetising inductance the shooting solves.
bool ActiveClampRingSolved(const AnalysisContext& ctx);

}  // namespace loop_parts

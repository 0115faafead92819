#include "analysis/timedomain/AnalDABC.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInit.h"
#include "analysis/models/AnalMOut.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalABCPVar.h"
#include "analysis/timedomain/AnalABCS.h"
#include "analysis/timedomain/AnalChck.h"
#include "analysis/timedomain/AnalLine.h"
#include "analysis/timedomain/AnalSetT.h"
#include "analysis/timedomain/AnalStepRules.h"
#include "records/Utils.h"

namespace {

constexpr UINT kModuleAnalDABC = 56006;

// One step of the assembly: its member, its code and the message that follows a failure
// (0: the member has reported its own).
struct AssemblyStep {
    int32_t (*member)();
    int code;
    UINT message;
};

int32_t Run(const AssemblyStep& step) {
    if (step.member()) return 1;
    ReportMessage1(kModuleAnalDABC, step.code, FALSE);
    if (step.message) ReportMessageFirstBox(step.message);
    return 0;
}

// The choke-direction test of every output.
void TestChokeDirections(AnalysisContext& ctx) {
    for (int32_t j = ctx.pSettings->outputCount - 1; j >= 0; --j)
        SetFlagIfSameSign(&ctx.outputChoke[j].chokeFlagA, ctx.pSecondaryRectifierInput[j]->resistiveRectifier,
                          ctx.engine.output[j].chokeCurrent, ctx.pOutputFilterInput[j]->outputSign);
}

constexpr AssemblyStep kForward[] = {
    {AssembleLoadNetworkPass1, 10401, 52188},
    {AssembleSecondStageFilterPass1, 10402, 52189},
    {AssembleFirstStageFilterPass1, 10403, 52190},
    {AssembleOutputChokePass1, 10404, 52191},
    {AssembleLineSourcePass1, 10405, 52192},
    {AssembleLineFilterPass1, 10406, 52088},
    {AssembleInputCapacitorPass1, 10407, 52169},
    {AssembleLineRectifierPass1, 10408, 52170},
    {CalcPrimarySectionQuantitiesPass1, 10409, 52130},
    {CalcPowerTransformerQuantitiesPass1, 10410, 52193},
};
// The primary builders log by variant (10411 + variant large, 10431 + variant small).
constexpr AssemblyStep kLargeBuilder{BuildPriTwoSwitchSenseResCoeffs, 0, 52130};
constexpr AssemblyStep kClampLargeBuilder{BuildPriPassiveClampSenseResCoeffs, 0, 52130};
constexpr AssemblyStep kResonantLargeBuilder{BuildPriResonantResetSenseResCoeffs, 0, 52130};
constexpr AssemblyStep kActiveLargeBuilder{BuildPriActiveClampSenseResCoeffs, 0, 52130};
constexpr AssemblyStep kResetLargeBuilder{BuildPriResetWindingSenseResCoeffs, 0, 52130};
constexpr AssemblyStep kSecondaries[] = {
    {AssembleSecRectifierElementsPass1, 10425, 52180},
    {CalcCoupledOutputChokeQuantities, 10427, 52191},
};
constexpr AssemblyStep kSecondariesBack[] = {
    {AssembleSecRectifierElementsPass2, 10429, 52180},
    {CalcTransformerSecondaryQuantitiesPass2, 10430, 52194},
};
constexpr AssemblyStep kSmallBuilder{UpdatePriTwoSwitchSenseResQuantities, 0, 52130};
constexpr AssemblyStep kClampSmallBuilder{UpdatePriPassiveClampSenseResQuantities, 0, 52130};
constexpr AssemblyStep kResonantSmallBuilder{UpdatePriResonantResetSenseResQuantities, 0, 52130};
constexpr AssemblyStep kActiveSmallBuilder{UpdatePriActiveClampSenseResQuantities, 0, 52130};
constexpr AssemblyStep kResetSmallBuilder{UpdatePriResetWindingSenseResQuantities, 0, 52130};
constexpr AssemblyStep kReverse[] = {
    {CalcPrimarySectionQuantitiesPass2, 10444, 52130},
    {CalcPowerTransformerQuantitiesPass2, 10445, 52193},
    {SumReflectedSecondaryCurrents, 10451, 52193},
};
constexpr AssemblyStep kOuterReverse[] = {
    {AssembleLineRectifierPass2, 10446, 52170},
    {AssembleInputCapacitorPass2, 10447, 52169},
    {AssembleLineFilterPass2, 10448, 52088},
    {AssembleLineSourcePass2, 10449, 52192},
    {AssembleOutputChokePass2, 10450, 52191},
    {AssembleFirstStageFilterPass2, 10441, 52190},
    {AssembleSecondStageFilterPass2, 10442, 52189},
    {AssembleLoadNetworkPass2, 10421, 52188},
};

// The code a variant's large builder logs for a switch state outside its own (0 where the
// variant has none: the passive clamps); the states each variant has.
constexpr int kOtherStateCode[10] = {12126, 12155, 12020, 12070, 12188, 12210, 12227, 12243, 0, 0};
bool OutsideVariantStates(int32_t variant, int32_t state) {
    if (kOtherStateCode[variant] == 0) return false;
    // The resonant reset and the active clamp have a state 3 (the reset's ring, the clamp's overlap).
    const int32_t highest = variant >= 4 && variant <= 7 ? 3 : 2;
    return state < 0 || state > highest;
}

// A table known when compiled, unrolled: its members are called directly, not through the
// table, some twenty-five times a step.
template <size_t N>
[[gnu::always_inline]] inline int32_t RunAll(const AssemblyStep (&steps)[N]) {
#pragma GCC unroll 16
    for (size_t i = 0; i < N; ++i)
        if (!Run(steps[i])) return 0;
    return 1;
}

int32_t AssembleStep(AnalysisContext& ctx) {
    if (!CheckSwitchQuantities()) {
        ReportMessage1(kModuleAnalDABC, 10452, FALSE);
        return 0;
    }
    StorePreviousStateVariables();
    // A switching period ended with the last step: the windings' means and resistances.
    if (!AverageMagneticLosses(ctx)) {
        ReportMessage1(kModuleAnalDABC, 10453, FALSE);
        return 0;
    }
    if (!RunAll(kForward)) return 0;
    // The primary variant's builders; the engine has those of one variant so far.
    const bool clamp = IsPassiveClamp(ctx.pPrimaryInput->topology);
    const bool resonant = IsResonantReset(ctx.pPrimaryInput->topology);
    const bool active = IsActiveClamp(ctx.pPrimaryInput->topology);
    // Each variant's builders serve both of its current-sense forms.
    const bool twoSwitch = IsTwoSwitch(ctx.pPrimaryInput->topology);
    const bool resetWinding = IsResetWinding(ctx.pPrimaryInput->topology);
    const bool builtVariant = twoSwitch || clamp || resonant || active || resetWinding;
    const AssemblyStep& large = clamp          ? kClampLargeBuilder
                                : resonant     ? kResonantLargeBuilder
                                : active       ? kActiveLargeBuilder
                                : resetWinding ? kResetLargeBuilder
                                               : kLargeBuilder;
    const AssemblyStep& small = clamp          ? kClampSmallBuilder
                                : resonant     ? kResonantSmallBuilder
                                : active       ? kActiveSmallBuilder
                                : resetWinding ? kResetSmallBuilder
                                               : kSmallBuilder;
    if (!builtVariant) {
        ReportMessage1(kModuleAnalDABC, 10423, FALSE);
        ReportMessageFirstBox(52130);
        return 0;
    }
    // Each variant logs its own builder codes; a large builder that fails in a switch state its
    // variant does not have logs that variant's code for it instead.
    const int32_t variant = ctx.pPrimaryInput->topology;
    if (!large.member()) {
        ReportMessage1(kModuleAnalDABC, OutsideVariantStates(variant, ctx.primary.switchState)
                                            ? kOtherStateCode[variant]
                                            : 10411 + variant,
                       FALSE);
        ReportMessageFirstBox(large.message);
        return 0;
    }
    if (!RunAll(kSecondaries)) return 0;
    TestChokeDirections(ctx);
    if (!RunAll(kSecondariesBack) || !Run({small.member, 10431 + variant, small.message}) || !RunAll(kReverse))
        return 0;
    // What the transformer's core carries: the winding current less the reflected ones.
    PrimaryStateRec& pri = ctx.primary;
    pri.magnetizingCurrent = pri.primaryWindingCurrent - pri.reflectedSecondaryCurrent;
    // While the reset winding carries the core's current it counts by its turns.
    if (resetWinding)
        pri.magnetizingCurrent += pri.resetWindingCurrent * ctx.pPrimaryInput->resetTurns / ctx.pPrimaryInput->primaryTurns;
    pri.magnetizingCurrentCopy1 = pri.magnetizingCurrent;
    return RunAll(kOuterReverse);
}

// What a step changes, kept at its start so that it can be taken again shorter: the state
// records, the step's stores and the tables' cursors (the snapshots are taken from the
// records as each step begins). Not the control's record nor the step limits' watch, which
// only the stages around the assembly write (checked in debug builds).
struct StepStart {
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
    EngineStore engine;
    int32_t lossActive;
    LineStepStore lineStep;
    LoadStepStore loadStep;
    int32_t cursor101[10];
    int32_t cursor3[3][3];
};
static_assert(std::is_trivially_copyable_v<StepStart>);
// The core-loss store closes the engine's store: the copy leaves it out where no part has a loss.
// (its head, the period's clock and the solve's centre current, is kept always).
static_assert(offsetof(EngineStore, loss) + sizeof(MagneticLossStore) == sizeof(EngineStore));
constexpr size_t kEngineWithoutLosses = offsetof(EngineStore, loss) + offsetof(MagneticLossStore, primary);
static_assert(offsetof(EngineStore, watch) == sizeof(TransformerParams));
constexpr size_t kEngineAfterWatch = offsetof(EngineStore, watch) + sizeof(StepWatchStore);

// The copy in blocks of a fixed size, which the compiler moves with vector loads and stores:
// a library copy of this size moves byte by byte in the instruction counts the runs are
// measured by. Sizes known when compiled are moved inline to their last bytes.
constexpr size_t kBlock = 256;
void CopyBytes(void* to, const void* from, size_t n) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    for (; n >= kBlock; n -= kBlock, d += kBlock, s += kBlock) __builtin_memcpy(d, s, kBlock);
    if (n) std::memcpy(d, s, n);
}
template <size_t N>
[[gnu::always_inline]] inline void CopyBytes(void* to, const void* from) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    for (size_t k = 0; k < N / kBlock; ++k) __builtin_memcpy(d + k * kBlock, s + k * kBlock, kBlock);
    if constexpr (N % kBlock != 0) __builtin_memcpy(d + N / kBlock * kBlock, s + N / kBlock * kBlock, N % kBlock);
}
template <class T>
void Copy(T* to, const T* from, size_t count = 1) {
    static_assert(std::is_trivially_copyable_v<T>);
    for (size_t k = 0; k < count; ++k) CopyBytes<sizeof(T)>(static_cast<void*>(to + k), from + k);
}

// The engine's store without the step limits' watch, and with the outputs in use only.
constexpr size_t kEngineOutputs = offsetof(EngineStore, output);
constexpr size_t kEngineAfterOutputs = kEngineOutputs + sizeof(EngineStore::output);
// The ranges follow one another in the store's order, so that a field added anywhere but in the
// watch, the outputs or the core-loss store's body is copied wherever it sits.
static_assert(kEngineAfterWatch <= kEngineOutputs && kEngineAfterOutputs <= offsetof(EngineStore, loss) &&
                  offsetof(EngineStore, loss) < kEngineWithoutLosses,
              "the engine's store: transformer, watch, the rest, outputs, the rest, core-loss store");
void CopyEngine(EngineStore* to, const EngineStore* from, int32_t outputs, int32_t lossActive) {
    Copy(&to->xfmr, &from->xfmr);
    auto* d = reinterpret_cast<unsigned char*>(to);
    const auto* s = reinterpret_cast<const unsigned char*>(from);
    CopyBytes<kEngineOutputs - kEngineAfterWatch>(d + kEngineAfterWatch, s + kEngineAfterWatch);
    Copy(to->output, from->output, outputs);
    if (lossActive) CopyBytes(d + kEngineAfterOutputs, s + kEngineAfterOutputs, sizeof(EngineStore) - kEngineAfterOutputs);
    else CopyBytes<kEngineWithoutLosses - kEngineAfterOutputs>(d + kEngineAfterOutputs, s + kEngineAfterOutputs);
}
// The load's store without its values, which a step takes from the records once per run (a
// redo takes the same again).
constexpr size_t kLoadStepKept = offsetof(LoadStepStore, values);
static_assert(kLoadStepKept + sizeof(LoadStepStore::values) == offsetof(LoadStepStore, valuesReady));
static_assert(sizeof(LoadStepStore) - offsetof(LoadStepStore, valuesReady) <= alignof(LoadStepStore),
              "the load's store ends with its values");
// Below its values the load's store is arrays by output, of which a step writes those in use only.
constexpr auto kLoadStepArrays = std::make_tuple(
    &LoadStepStore::output, &LoadStepStore::secondStage, &LoadStepStore::firstStageDamping,
    &LoadStepStore::capacitorSense, &LoadStepStore::sensedBranch, &LoadStepStore::senseCurrentSlope,
    &LoadStepStore::loadVoltage, &LoadStepStore::chokeMutual, &LoadStepStore::sourceCurrent,
    &LoadStepStore::chokePeak, &LoadStepStore::tableCursor, &LoadStepStore::tableActive);
static_assert(std::apply([](auto... m) { return (sizeof(std::declval<LoadStepStore&>().*m) + ...); },
                         kLoadStepArrays) == kLoadStepKept,
              "every array below the load's values is kept");
template <class T, size_t N>
void CopyOutputs(T (&to)[N], const T (&from)[N], int32_t outputs) {
    static_assert(N == kMaxOutputs);
    for (int32_t j = 0; j < outputs; ++j) Copy(&to[j], &from[j]);
}
void CopyLoadStep(LoadStepStore* to, const LoadStepStore* from, int32_t outputs) {
    if (outputs >= kMaxOutputs) {
        CopyBytes<kLoadStepKept>(static_cast<void*>(to), from);
        return;
    }
    std::apply([&](auto... m) { (CopyOutputs(to->*m, from->*m, outputs), ...); }, kLoadStepArrays);
}

// Only the outputs and line phases in use, and the core-loss store only where a part has a
// loss: the copy is taken on every step that may need it. One list for both ways, kept (the
// context into the step's start) and taken back, so that the two cannot drift apart.
template <bool kKeep>
void MoveStepStart(AnalysisContext& c, StepStart& s) {
    const int32_t outputs = std::clamp<int32_t>(c.pSettings->outputCount, 0, kMaxOutputs);
    const int32_t phases = std::clamp<int32_t>(c.pSettings->linePhaseCount, 1, kMaxLinePhases);
    auto move = [](auto* live, auto* kept, size_t count = 1) {
        if constexpr (kKeep) Copy(kept, live, count);
        else Copy(live, kept, count);
    };
    move(&c.stepState, &s.step);
    move(c.linePhase, s.linePhase, phases);
    move(&c.lineRectifier, &s.lineRectifier);
    move(&c.inputCapacitor, &s.inputCapacitor);
    move(&c.primary, &s.primary);
    move(c.secondaryWinding, s.secondaryWinding, outputs);
    move(c.secondaryRectifier, s.secondaryRectifier, outputs);
    move(c.outputChoke, s.outputChoke, outputs);
    move(c.outputFilter, s.outputFilter, outputs);
    move(c.loadNetwork, s.loadNetwork, outputs);
    if constexpr (kKeep) {
        s.lossActive = c.engine.loss.active;
        CopyEngine(&s.engine, &c.engine, outputs, s.lossActive);
    } else {
        CopyEngine(&c.engine, &s.engine, outputs, s.lossActive);
    }
    move(&c.lineStep, &s.lineStep);
    if constexpr (kKeep) CopyLoadStep(&s.loadStep, &c.loadStep, outputs);
    else CopyLoadStep(&c.loadStep, &s.loadStep, outputs);
    for (int k = 0; k < 10; ++k) {
        if constexpr (kKeep) s.cursor101[k] = c.pTable101[k] ? c.pTable101[k]->cursor : 0;
        else if (c.pTable101[k]) c.pTable101[k]->cursor = s.cursor101[k];
    }
    for (int k = 0; k < 3; ++k)
        for (int m = 0; m < 3; ++m) {
            if constexpr (kKeep) s.cursor3[k][m] = c.pTable3[k] ? c.pTable3[k]->cursor[m] : 0;
            else if (c.pTable3[k]) c.pTable3[k]->cursor[m] = s.cursor3[k][m];
        }
}

// A step redone to a rectifier's current end is taken again at most this often, and never
// shorter than this: a current that turns within the shortest steps is left to the next.
constexpr int32_t kMostRedos = 4;
constexpr double kShortestRedo = 1e-12;  // s

thread_local StepStart t_stepStart;
thread_local WatchedRectifiers t_watched;
thread_local StepStart t_eventStart;

// The step's start as the device rule kept it (AssembleHeldStep), until the first assembly of
// the step: a rule below that keeps the same start takes it from there rather than copying it
// again.
thread_local StepStart* t_entryStart = nullptr;

StepStart& KeepStepStart(AnalysisContext& ctx, StepStart& own) {
    if (StepStart* kept = std::exchange(t_entryStart, nullptr)) return *kept;
    MoveStepStart<true>(ctx, own);
    return own;
}

// `kept`: the step's start, where the caller has kept it already.
[[gnu::noinline]] int32_t AssembleWatchedStep(AnalysisContext& ctx, StepStart* kept = nullptr) {
    StepStateRec& step = ctx.stepState;
    if (!WatchRectifiers(ctx, step.inverseTimeStepTermA, &t_watched)) return AssembleStep(ctx);
    StepStart& start = kept ? *kept : KeepStepStart(ctx, t_stepStart);
#ifndef NDEBUG
    static thread_local ControlStateRec control;
    static thread_local StepWatchStore watch;
    std::memcpy(static_cast<void*>(&control), &ctx.control, sizeof control);
    std::memcpy(static_cast<void*>(&watch), &ctx.engine.watch, sizeof watch);
#endif
    for (int32_t redo = 0;; ++redo) {
        if (!AssembleStep(ctx)) return 0;
#ifndef NDEBUG
        assert(std::memcmp(&control, &ctx.control, sizeof control) == 0 &&
               std::memcmp(&watch, &ctx.engine.watch, sizeof watch) == 0 && "a step wrote what its redo keeps not");
#endif
        const double h = step.inverseTimeStepTermA;
        const double shorter = h * StepShareToRectifierEnd(ctx, t_watched);
        if (!(shorter < h) || redo == kMostRedos || !(shorter >= std::max(kShortestRedo, ctx.engine.edgeSwingStep))) return 1;
        MoveStepStart<false>(ctx, start);
        const double taken = step.inverseTimeStepTermA;
        step.time -= taken - shorter;
        step.cycleTime -= taken - shorter;
        step.inverseTimeStep = 1.0 / shorter;
        step.inverseTimeStepTermA = shorter;
    }
}

// The step as chosen, watched for a rectifier's current end where one may end in it; `kept`:
// its start, where the caller has kept it already.
int32_t AssembleChosenStep(AnalysisContext& ctx, StepStart* kept = nullptr) {
    return ctx.engine.rectifierWatchDue ? AssembleWatchedStep(ctx, kept) : AssembleStep(ctx);
}

// A forward rectifier carrying under this share of the primary's current into a turn-off is a
// trickle's (a choke run dry at a 1 Hz clock, 4e-16 A beside 470 A): it ends within the swing's
// rounding, and held open it would show the whole swing as reverse voltage (sync_rect's body
// diode -105 V against its 100 V rating, the bulk node at 95 V for the 1 ns step).
constexpr double kEdgeTrickle = 1e-6;

// The forward rectifiers (diodes, not driven channels) that conduct into a switch edge's first
// step, at a turn-off those carrying more than a trickle.
int32_t ConductingForwardDiodes(const AnalysisContext& ctx) {
    int32_t on = 0;
    const int32_t n = std::clamp<int32_t>(ctx.pSettings->outputCount, 0, kMaxOutputs);
    const bool turnOff = ctx.primary.switchState != 2;
    const double least = kEdgeTrickle * std::fabs(ctx.primarySnapshot.primaryWindingCurrent);
    for (int32_t j = 0; j < n; ++j) {
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        if (!rs.rectifier1On || (SyncPosition(*ctx.pSecondaryRectifierInput[j], 0) && rs.switchPathAOn)) continue;
        if (turnOff && !(ctx.engine.output[j].forwardCurrent > least)) continue;
        on |= 1 << (2 * j);
    }
    return on;
}

void PutForwardDiodesOff(AnalysisContext& ctx, int32_t rectifiers) {
    const int32_t n = std::clamp<int32_t>(ctx.pSettings->outputCount, 0, kMaxOutputs);
    for (int32_t j = 0; j < n; ++j) {
        SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        if (!(rectifiers & (1 << (2 * j)))) continue;
        rs.rectifier1On = 0;
        rs.outputConducting = rs.diodeConducting;
    }
}

thread_local StepStart t_edgeStart;

// The edge's first step is kept for a redo only where the bulk capacitor's ESL swing shows more
// than this share of the bulk across the windings (a step of a nanosecond and tens of amperes on
// 0.1 nH show a few volts): elsewhere it is taken once.
constexpr double kSwingShare = 0.5;
bool SwingReversesWindings(const AnalysisContext& ctx) {
    const double esl = BulkEsl(ctx), vin = ctx.inputCapacitor.inputVoltage;
    const double h = ctx.stepState.inverseTimeStepTermA;
    const double draw = std::fabs(ctx.engine.bulkDraw) + std::fabs(ctx.primarySnapshot.primaryWindingCurrent);
    return esl > 0.0 && h > 0.0 && vin > 0.0 && std::isfinite(draw) && esl * draw / h > kSwingShare * vin;
}

// A switch edge's first step swings the bulk capacitor's ESL with the primary's draw, L·dI/h
// across the windings: at the ideal edge the circuit's ESL and leakages share one jump of flux.
// A forward rectifier whose current that swing drives through zero opens within it, and no
// shorter step lands on its end: four_outputs at 1 nH loses 1.5 A on each output in the jump
// alone at the turn-off, more than outputs 2 and 4 carry (the step ended them at -0.32 and
// -0.88 A). Nor does one put on with the switch conduct while the swing holds the winding
// reversed: hysteretic at a tenth of its load turns on while its walking core's 20 A still
// returns through the reset diodes, the winding at -90 V for 44 ps; the forward rectifier ended
// that step carrying 2 mA backwards, which the next, with it open, forced to zero through the
// leakage: 16 V past its knee. Such a step is taken again with them open, and the next as after
// a current's end, where a rectifier goes on at its knee.
// So are the line diodes of a leg that holds the bulk node below the return (both its diodes
// on): the jump of the draw lands on them at once, the ESL holding the capacitor's current, and
// no step is short enough to end on their zero. The circuit's diodes open at the edge and the
// ESL takes the jump; line_dropout at a 1 kHz clock, its bulk run down to -2.5 V in the drop-out
// by the core's 44.8 A, ended the turn-off's 1 ns step with its diodes at -14.9 A each (their
// 22.4 A forward at its start).
[[gnu::noinline]] int32_t AssembleEdgeStep(AnalysisContext& ctx) {
    const int32_t conducting = SwingReversesWindings(ctx) ? ConductingForwardDiodes(ctx) : 0;
    const uint32_t clamping = LineDiodesClamping(ctx);
    if (!conducting && !clamping) return AssembleChosenStep(ctx);
    // (A line diode's rounding below zero is no current turned back: a trickle of the draw.)
    const double least = kEdgeTrickle * std::fabs(ctx.primarySnapshot.primaryWindingCurrent);
    StepStart& start = KeepStepStart(ctx, t_edgeStart);
    if (!AssembleChosenStep(ctx, &start)) return 0;
    int32_t open = 0;
    uint32_t lineOpen = 0;
    for (;;) {
        const int32_t back = RectifiersTurningBack(ctx, conducting & ~open);
        const uint32_t lineBack = LineDiodesTurnedBack(ctx, clamping & ~lineOpen, least);
        if (!back && !lineBack) break;
        open |= back;
        lineOpen |= lineBack;
        MoveStepStart<false>(ctx, start);
        PutForwardDiodesOff(ctx, open);
        PutLineDiodes(ctx, lineOpen, false);
        if (!AssembleChosenStep(ctx)) return 0;
    }
    // (The step after takes either back on: with forward rectifiers opened, the line diodes are
    // left to the rule after it.)
    ctx.engine.edgeDiodesOpened = open != 0 || lineOpen != 0;
    ctx.engine.edgeLineDiodesOpened = open ? 0u : lineOpen;
    return 1;
}

// The step after an edge that opened line diodes: the ESL's jump is over, and the bulk node
// falls back to where its capacitor holds it. Where that takes them past their knee, the step is
// taken again with them on, as the circuit's diodes conduct again from the edge (line_dropout at
// 1 kHz: the capacitor 2.5 V below the return, the diodes left open 0.45 V past their knee for
// a 10 ns step); where on they would carry current backwards they stay open.
[[gnu::noinline]] int32_t AssembleStepAfterLineDiodesOpened(AnalysisContext& ctx) {
    // (Its start is its own: it clears the flag that brought the step here first.)
    t_entryStart = nullptr;
    const uint32_t opened = std::exchange(ctx.engine.edgeLineDiodesOpened, 0u);
    MoveStepStart<true>(ctx, t_eventStart);
    if (!AssembleChosenStep(ctx, &t_eventStart)) return 0;
    const uint32_t past = LineDiodesPastKnee(ctx, opened);
    if (!past) return 1;
    MoveStepStart<false>(ctx, t_eventStart);
    PutLineDiodes(ctx, past, true);
    if (!AssembleChosenStep(ctx)) return 0;
    if (!LineDiodesTurnedBack(ctx, past, 0.0)) return 1;
    MoveStepStart<false>(ctx, t_eventStart);
    return AssembleChosenStep(ctx, &t_eventStart);
}

}  // namespace

// The step as chosen; where it carried a conducting rectifier's current through its end, it is
// taken again from its start, ending where the current (linear over the step) reached zero.
// Most steps can carry none through (DetermineTimeStep says so) and are taken once, as chosen.
//
// A current's end (an output rectifier's, the reset's) frees the windings it held: an idle
// winding's rectifier may be taken past its knee by the very step after it. That step is held
// (DevicesMayTurn), and the rule after it takes it again to the knee or with the rectifier on
// (AssembleHeldStep). A knee nearer than the shortest step an event gets, which the step runs
// past, is that rule's too: a turn-on
// that discharges the resonant reset's capacitor swings the winding from -48 V to +44 V in some
// 0.13 ns (resonant_reset at 14 to 20 MHz, its choke dry), and the forward rectifier, 0.4 V short
// of its knee and 0.2 ps from it, ended the 0.1 ns step open 16 V past it. In the circuit it
// conducts from its knee, a sliver into the step: the rule puts it on from the step's start.
namespace {

int32_t Dispatch(AnalysisContext& ctx) {
    if (ctx.engine.currentEndThisStep)
        return ctx.engine.edgeLineDiodesOpened ? AssembleStepAfterLineDiodesOpened(ctx) : AssembleChosenStep(ctx);
    if (ctx.engine.switchStateChanged && (ctx.primary.switchState == 2 || ctx.primarySnapshot.switchState == 2))
        return AssembleEdgeStep(ctx);
    return AssembleChosenStep(ctx);
}

// The rule after every step, for every piecewise device (AnalDevices.h): one the step held open
// that ends it past its knee, or one it held conducting that ends it carrying current backwards,
// turned within the step, and the circuit's device with it; the step did not hold. It is taken
// again from its start to where the device turned (from the last two tries: a swing the step's
// own length drives is far from linear in it), or, where that is nearer than the shortest step,
// with the device in its other state from the start. The tolerances are kKneeSlack and
// kDeviceTrickleShare (AnalDevices.h), short of the 0.1 V the runs are held to; a shortened step aims
// this far past the knee, so that the rule after the step turns the device on (V).
constexpr double kKneeAim = 0.02;
// A knee nearer than this (the shortest step an event gets) is taken as reached at the step's
// start: the device conducts through the step (s).
constexpr double kShortestKneeStep = 1e-10;
// The devices whose turn a step is taken again for: every one, the capacitor sense rectifiers
// too (unheld, capacitor_sense's ended open steps 9 V past its knee).
constexpr uint32_t kHeldDevices = (1u << kDeviceCount) - 1;
// Each step is taken at most this many times again.
constexpr int32_t kMostDeviceRedos = 6;

thread_local DeviceWatch t_devices;
thread_local StepStart t_deviceStart;

// Some device the watch last read open, less than `reach` below its knee (V).
bool OpenNearKnee(const DeviceWatch& w, double reach) {
    for (uint32_t u = w.used & ~w.conducting; u; u &= u - 1)
        if (w.margin[std::countr_zero(u)] < reach) return true;
    return false;
}

// The step may take some device past the rule's tolerance: after a device's event or a switch's
// edge (which moves the windings every device sits on), from a source table's corner
// (JudgeNextStepDevices), or where a device's margin falls at a rate that would take it that far
// by the step's end (DeviceWatch).
// Whether the step was held for a device's rate alone, and whether the one before was held for
// an event or an edge (the fall read over such a step is its jump, no rate).
thread_local bool t_heldForRate = false, t_afterEvent = false;
bool DevicesMayTurn(const AnalysisContext& ctx) {
    const EngineStore& st = ctx.engine;
    // (So from the clock's edge, the period's first step, where a device was last read open within
    // a few volts of its knee: the drive's transition begins there, and an open sense winding's
    // voltage turns about, 2.8 V below its knee to past it, which no rate read before foresees.
    // The run's first step has its own rule.)
    const StepStateRec& step = ctx.stepState;
    const bool periodStart = step.stepCount > 0 && step.cycleTime == step.inverseTimeStepTermA &&
                             OpenNearKnee(t_devices, 2.0 * kNearKnee);
    t_heldForRate = !(st.deviceEventThisStep || st.switchStateChanged || st.currentEndThisStep || periodStart);
    return !t_heldForRate || t_devices.MayPass(ctx.stepState.time);
}

// What the step just taken left its devices at, for the figures (StepEndDevices).
thread_local bool t_recordDevices = false;
thread_local DeviceFault t_stepEnd;

// A device put in its other state for the step taken again. The primary's devices go through
// the switch state's own rule, as a request the step after would have raised: what the switch
// state moves with them (the forward rectifiers at the reset's end) moves too.
void PutDevice(AnalysisContext& ctx, int32_t id, bool on) {
    PrimaryStateRec& p = ctx.primary;
    if (id < kDeviceCapacitorSense) {
        SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[id % 4];
        (id < kDeviceFreewheel ? rs.rectifier1On : rs.diodeConducting) = on ? 1 : 0;
        rs.outputConducting = rs.rectifier1On || rs.diodeConducting;
        return;
    }
    // The sense diode's two rectifiers are anti-parallel, their state one flag (1 rectifier 1
    // conducting, -1 rectifier 2): one put on puts the other off.
    if (id < kDeviceSense || id >= kDeviceCapacitorSense2) {
        const int32_t sign = id >= kDeviceCapacitorSense2 ? -1 : 1;
        int32_t& flag = ctx.outputFilter[id - (sign < 0 ? kDeviceCapacitorSense2 : kDeviceCapacitorSense)].filterFlagA;
        if (on) flag = sign;
        else if (flag == sign) flag = 0;
        return;
    }
    const int32_t topology = ctx.pPrimaryInput->topology;
    if (id == kDeviceSwitchedRectifier2 || (id == kDeviceResetPath && p.switchState == 2 && IsTwoSwitch(topology))) {
        // Beside a switch that conducts: the switch state stays.
        const int32_t bit = id == kDeviceResetPath ? 1 : 2;
        int32_t& rectifiers = ctx.engine.switchedRectifiersOn;
        rectifiers = on ? rectifiers | bit : rectifiers & ~bit;
        return;
    }
    if (id == kDeviceResetPath && p.switchState == 2 && IsResetWinding(topology)) {
        // Its breakdown beside the conducting switch: the switch state stays.
        ctx.engine.resetBreakdownOn = on ? 1 : 0;
        return;
    }
    if (id >= kDeviceLine) {
        PutLineDiodes(ctx, 1u << (id - kDeviceLine), on);
        return;
    }
    if (id == kDeviceSense) {
        ctx.engine.senseRectifierBlocked = on ? 0 : 1;
        return;
    }
    if (id == kDeviceSwitchDiode && IsResonantReset(topology)) {
        p.switch1DiodeConducting = on ? 1 : 0;
        return;
    }
    if (id == kDeviceSwitchDiode) (on ? p.switch1DiodeOnRequest : p.switch1DiodeOffRequest) = 1;
    else if (id == kDeviceClampDiode) (on ? p.clampSwitchDiodeOnRequest : p.clampSwitchDiodeOffRequest) = 1;
    else if (on) ctx.engine.resetPathOnRequest = 1;
    else if (IsPassiveClamp(topology)) p.clampRectifierOffRequest = 1;
    else if (IsResetWinding(topology)) p.resetRectifierOffRequest = 1;
    else p.resetRectifiersOffRequest = 1;
    const int32_t changed = ctx.engine.switchStateChanged;
    DeterminePrimarySwitchState();
    ctx.engine.switchStateChanged |= changed;
}

// The step's end for one device against its start (margins m0 and m1, DeviceMargins): 0 where it held,
// else the step that reaches its turn, from the two last tries where there are two (a swing that
// the step's own length drives, L·dI/h, is far from linear in it), else from the start.
struct DeviceTry {
    double h = 0.0, margin = 0.0;
};
double StepToTurn(double m0, double m1, double h, bool conducting, const DeviceTry& last) {
    const double aim = conducting ? 0.0 : -kKneeAim;
    if (last.h > 0.0 && last.h != h && last.margin != m1) {
        const double t = h + (aim - m1) * (h - last.h) / (m1 - last.margin);
        if (t > 0.0 && t < h) return t;
        // The line through the two tries reaches the turn at no step within this one: past it at a
        // step of no length (sense_droop at 37 Hz: the sense rectifier 0.28 V past its knee after
        // a 17.7 ns step and 0.26 V after 5.4 ns, the sensed current's end a step before), or
        // further past the shorter the step (capacitor_sense with 1 nH: at the clock's edge the
        // open sense winding went 1.2 V past its knee in 39 ns and 3.9 V in 0.73 ns; active_clamp
        // at 700 Hz: the clamp switch's body diode 0.6 V at 0.71 ns, 10.8 V at 78 ps). A jump at
        // the step's start, which no shorter step lands before: the device turned there.
        return 0.0;
    }
    return m0 > aim ? h * (m0 - aim) / (m0 - m1) : 0.0;
}

// Every device where the step starts: its margin, and its state as the step takes it.
struct DevicesAtStart {
    double margin[kDeviceCount];
    uint32_t used = 0, conducting = 0;
    void Take(const AnalysisContext& ctx) { used = DeviceMargins(ctx, t_devices.plan, t_devices.plan.run, margin, &conducting); }
};

// Those the held step just taken put in their other state from its start (DeviceWatch::HoldNext).
thread_local uint32_t t_putAtStart = 0;

[[gnu::noinline]] int32_t AssembleHeldStep(AnalysisContext& ctx) {
    StepStateRec& step = ctx.stepState;
    MoveStepStart<true>(ctx, t_deviceStart);
    t_entryStart = &t_deviceStart;
    DevicesAtStart start;
    start.Take(ctx);
    // (No step has solved these yet: the run's first step.)
    const uint32_t unsolved = step.stepCount == 0 ? UnsolvedDevices(t_devices.plan) : 0u;
    uint32_t conductingAtStart = start.conducting;
    DeviceTry last[kDeviceCount];
    // Those put in their other state; those that turned back from it, left as they were; those
    // that turned back once, cut to their own turn however near it is.
    uint32_t put = 0, left = 0, cut = 0;
    const double chosen = step.inverseTimeStepTermA;
    for (int32_t redo = 0;; ++redo) {
        const int32_t ok = Dispatch(ctx);
        t_entryStart = nullptr;
        if (!ok) return 0;
        const double h = step.inverseTimeStepTermA;
        const double floor = std::max(kShortestRedo, ctx.engine.edgeSwingStep);
        const double kneeFloor = std::max(kShortestKneeStep, floor);
        const bool pair = t_devices.Pair(ctx);
        // The step that reaches the first device's turn, and those that turned at once.
        double shorter = h;
        uint32_t atOnce = 0, conducting = 0;
        double now[kDeviceCount];
        const uint32_t used = DeviceMargins(ctx, t_devices.plan, t_devices.plan.run & ~left, now, &conducting);
        // One no step had solved has no margin at the step's start, nor a rate to shorten the
        // step by: where it ends past its tolerance, it was in its other state from the start,
        // as the initial values put it.
        for (uint32_t u = used & unsolved; u; u &= u - 1) {
            const int32_t id = std::countr_zero(u);
            const uint32_t bit = 1u << id;
            const bool on = conducting & bit;
            if (!(put & bit)) conductingAtStart = (conductingAtStart & ~bit) | (conducting & bit);
            if (!(now[id] < -(on ? DeviceTolerance(true, t_devices.Most(id, pair)) : kKneeSlack))) continue;
            atOnce |= bit;
        }
        // One the step brings in conducting that its start does not read (the primary's sense
        // rectifier leaving its core's reset) has no margin there either: ending backwards past the
        // trickle, it conducted at no time in the step, and is taken in its other state from the
        // start (active_clamp with its current transformer: switch 1's body diode taking the
        // clamp's -0.75 A at a turn-on, the rectifier ended the 1 ns first step 10.6 % of its most
        // backwards; with 0.3 W in the resonant reset's sense core, beside the loss shunt, 1.6 %).
        // So is the sense rectifier its rule put on again from its holding, read open at the start
        // with its current at none: its drop a hair past the knee right after its current ended,
        // the shunt already taking more than the switch's share, it ended that step backwards
        // (sense_loop with a 3 V diode into 10 ohm and 1 mW in a 10 nH core at 500 kHz: 43 % of
        // its most, where the circuit's rectifier stays open at 0.3 V).
        const uint32_t senseOpened = start.used & ~start.conducting & conducting & (1u << kDeviceSense);
        for (uint32_t u = used & conducting & (~start.used | senseOpened) & ~unsolved & ~put; u; u &= u - 1) {
            const int32_t id = std::countr_zero(u);
            if (!(now[id] < -DeviceTolerance(true, t_devices.Most(id, pair)))) continue;
            conductingAtStart |= 1u << id;
            atOnce |= 1u << id;
        }
        // (A device the step's own rules turned has its margin of the other kind: not judged.)
        for (uint32_t u = used & start.used & ~(conducting ^ start.conducting); u; u &= u - 1) {
            const int32_t id = std::countr_zero(u);
            const uint32_t bit = 1u << id;
            const bool on = conducting & bit;
            const double m0 = start.margin[id], m1 = now[id];
            // Past its knee's slack, or backwards past a trickle of the most it has carried. One
            // put on that started the step at or below zero and ends it so conducted at no time in
            // it, and StepToTurn takes it in its other state from the start (two_stage with 485 W
            // in its transformer: the reset diodes put on at the turn-off against the 28.8 A the
            // core-loss resistance takes at the reset's voltage ended the step 11.3 A backwards).
            if (!(m1 < -(on ? DeviceTolerance(true, t_devices.Most(id, pair)) : kKneeSlack))) continue;
            // The primary's sense rectifier rising from backwards is its own rule's
            // (UpdateSenseRectifier): its conduction starts below zero by its core's magnetising
            // current. Blocked from the step's start, its core takes the switch path's current in
            // one step (the resonant reset's sense transformer: the consistency checks' codes).
            // (Past the trickle it ends below zero, so one that did not fall began below zero too.)
            // One that fell further ran on where the circuit's rectifier blocks: judged. (One this
            // held step put has its start read in the state before the put, which its end does not
            // have: never here.)
            if (id == kDeviceSense && on && m1 >= m0) continue;
            const double t = StepToTurn(m0, m1, h, on, last[id]);
            last[id] = {h, m1};
            if (t >= (on || (cut & bit) ? floor : kneeFloor)) shorter = std::min(shorter, t);
            else atOnce |= bit;
        }
        if ((shorter == h && !atOnce) || redo == kMostDeviceRedos) break;
        MoveStepStart<false>(ctx, t_deviceStart);
        uint32_t again = 0;
        if (atOnce) {
            // Turned at the step's start: taken again whole, as chosen, with them in their other
            // state. (A step shortened towards a turn that its own L·dI/h drives, a hand-over
            // through the leakage, ends further past it the shorter it is.)
            // One that turns back from its other state turned within the step, not at its start:
            // a knee nearer than kShortestKneeStep to the step's end, in a step that short, is
            // no knee at its start. It is taken again as it was and cut to its turn (an unloaded
            // output's forward rectifier, 12.5 V from its knee, reached it 0.098 ns into a 0.1 ns
            // step as its choke rang on 10 fF: put on from the start it carried current backwards,
            // and left open it ended the step 0.26 V past its knee). One that turns back again is
            // left as it was.
            const uint32_t back = atOnce & put;
            again = back & ~cut;
            cut |= again;
            left |= back & ~again;
            put = (put | atOnce) & ~left & ~again;
            for (uint32_t u = atOnce; u; u &= u - 1) last[std::countr_zero(u)] = {};
            shorter = chosen;
        }
        // (Those taken back as they were have their start's state again.)
        if (put || again) {
            for (uint32_t u = put; u; u &= u - 1) {
                const int32_t id = std::countr_zero(u);
                PutDevice(ctx, id, !(conductingAtStart >> id & 1u));
            }
            start.Take(ctx);
        }
        step.time -= chosen - shorter;
        step.cycleTime -= chosen - shorter;
        step.inverseTimeStep = 1.0 / shorter;
        step.inverseTimeStepTermA = shorter;
    }
    t_putAtStart = put;
    // (One the rules turned before the step, or the step put in its other state, has its start's
    // margin of the other kind: it has no rate yet.)
    const uint32_t turned = start.used & t_devices.used & (start.conducting ^ t_devices.conducting);
    t_devices.Began(step.time - step.inverseTimeStepTermA, start.used & ~turned, start.conducting, start.margin,
                    t_heldForRate && !t_afterEvent && step.stepCount > 0);
    return 1;
}

}  // namespace

// (A source table's corner: a line that its table drops turns the current its diodes carry,
// which no rate read before showed.)
namespace {
thread_local bool t_fromCorner = false;
}  // namespace
void HoldNextStepDevices() {
    t_devices.passAt = -std::numeric_limits<double>::infinity();
}
void JudgeNextStepDevices() {
    HoldNextStepDevices();
    t_fromCorner = true;
}
void DevicesAfterChannelEdge() {
    if (OpenNearKnee(t_devices, kNearKnee)) HoldNextStepDevices();
}

namespace {
// A held step's read: after a switch edge, with the devices it found open; while the switch is on,
// with what the bulk's ESL took from the winding (DeviceWatch::HoldNextAfterSwing).
[[gnu::noinline]] void SeeAfterSwing(const AnalysisContext& ctx, DeviceWatch& w) {
    double before[kDeviceCount];
    const uint32_t watched = w.used, wasOn = w.conducting;
    for (uint32_t u = watched; u; u &= u - 1) before[std::countr_zero(u)] = w.margin[std::countr_zero(u)];
    w.Read(ctx, ctx.stepState.time, w.plan.run, ctx.stepState.inverseTimeStepTermA);
    // (The capacitors' own voltage: the bulk node carries their ESL's swing.)
    const double bulk = BulkCapacitorsVoltage(ctx);
    const double vp = ctx.primary.primaryWindingVoltage;
    const double dip = ctx.primary.switchState == 2 && Known(bulk) && Known(vp) && vp > 0.0 ? bulk / vp : 1.0;
    w.HoldNextAfterSwing(ctx.stepState.time, ctx.engine.switchStateChanged ? watched : 0u, watched, wasOn, before, dip);
}
}  // namespace

void RecordStepEndDevices(bool on) { t_recordDevices = on; }
DeviceFault StepEndDevices() { return t_stepEnd; }

int32_t AssembleStateMatrices() {
    AnalysisContext& ctx = *GetAnalysisContext();
    DeviceWatch& w = t_devices;
    // The watch holds what the step before this one showed: a run started again, or a steady
    // state's search that takes a period again from its start, begins it anew.
    const StepStateRec& at = ctx.stepState;
    bool held;
    if (at.stepCount == 0) {
        w.Start(ctx, kHeldDevices);
        // A run's first step starts from the initial values: a device no step has solved yet (a
        // turn-on's line diodes, open against the line with the bulk at rest) may start in the
        // state those values do not put it in.
        held = DevicesMayTurn(ctx) || UnsolvedDevices(w.plan);
    } else {
        // (With nothing read, a corner's step is not held, nor the one after it.)
        if (std::fabs(at.time - at.inverseTimeStepTermA - w.seenEnd) > 1e-9 * std::fabs(at.time) + 1e-15)
            w.Forget(), t_fromCorner = false;
        held = DevicesMayTurn(ctx);
    }
    const int32_t r = held ? AssembleHeldStep(ctx) : Dispatch(ctx);
    t_afterEvent = held && !t_heldForRate;
    if (held) {
        if ((ctx.engine.switchStateChanged || ctx.primary.switchState == 2) && w.used)
            SeeAfterSwing(ctx, w);
        else
            w.Read(ctx, ctx.stepState.time, w.plan.run, ctx.stepState.inverseTimeStepTermA);
        // (Put open from the step's start, a device turned before it, past its knee: read once open,
        // it did not leave its knee from a standstill over the step (kTurnedStepGrowth), and the
        // step after is held (ac_bridge switched at 227 and 231 Hz: the rectifiers beside its
        // switches, opened so 0.65 V from their knee while the bulk came back through the line's
        // inductance, and, with the step after unheld, output 1's forward rectifier ended it
        // 0.23-0.75 V past its knee).)
        if (const uint32_t put = std::exchange(t_putAtStart, 0u); put)
            w.HoldNext(ctx.stepState.time, ctx.engine.switchStateChanged ? put : put & ~w.conducting);
        // The step after a source's corner is held too: the corner changes the source's slope,
        // not the state, so a fall read over the step from it began there, and its growth is not
        // what the reads before showed.
        if (std::exchange(t_fromCorner, false)) w.passAt = -std::numeric_limits<double>::infinity();
    } else if (++w.unread >= kStepsBetweenReads || ctx.stepState.time >= w.dueAt) {
        w.Read(ctx, ctx.stepState.time, w.plan.run, ctx.stepState.inverseTimeStepTermA);
    } else if (w.near) {
        w.Read(ctx, ctx.stepState.time, w.near, ctx.stepState.inverseTimeStepTermA);
    }
    w.seenEnd = ctx.stepState.time;
    if (t_recordDevices) t_stepEnd = DevicesAtStepEnd(ctx);
    return r;
}

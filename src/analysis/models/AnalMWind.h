// The run's winding bookkeeping for the losses of the power transformer (primary, reset and
// secondary windings), the primary's current sense transformer, the output chokes, the line
// filter's inductors and each output's skim, second-stage, damping and load inductors (AnalMLoss.h for the equations): the slots reset
// at the run's start, seeded by the steady-state estimate, integrated every step and averaged
// at every switching period's end, where the effective resistances and core-loss resistances
// are handed to the transformer terms and the chokes.
//
// Which part's loss goes where. The power transformer's one core loss is the primary's
// (referred to the reset winding while that carries the core); its primary AC resistance with
// the primary's DC resistance, each secondary its own. A choke's core loss and AC resistance
// belong to its winding alone, not to the sense resistor, skim winding or series element in
// series with it. Only the windings whose parts have a loss are integrated and averaged; the
// others keep their DC resistances and no core-loss resistance, and the step builds them as
// it would without losses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalPartNames.h"
#include "analysis/models/AnalMLoss.h"

class AnalysisContext;

// Every slot back to no period counted; active when some part has a loss to model.
void ResetMagneticLosses(AnalysisContext& ctx);
// The operating point's means for the primary, the secondaries and the chokes (the estimate's
// duty and currents): the transformer windings carry rectangular pulses of the duty, the choke
// its mean with a triangular ripple.
int32_t SeedMagneticLosses(AnalysisContext& ctx, double duty, double vin);
// The slots' present resistances into the transformer terms, and the step's starting values.
int32_t ApplyMagneticLosses(AnalysisContext& ctx);
// Every step: at the first of a switching period the means and effective resistances (codes
// 5904..5914, 5927..5930, messages 52173, 52174).
int32_t AverageMagneticLosses(AnalysisContext& ctx);
// After the transformer's solve: its windings' step integrals.
int32_t AccumulateTransformerWindings(AnalysisContext& ctx);
// After output j's solve: its choke winding's step integrals.
int32_t AccumulateChokeWinding(AnalysisContext& ctx, int32_t j, double current, double voltage);

// After the line side's solve: line filter inductor k of phase p (LineLossInductor), its own
// current and voltage.
int32_t AccumulateLineInductor(AnalysisContext& ctx, int32_t p, int k, double current, double voltage);
// After output j's solve: its inductor k (OutputLossInductor).
int32_t AccumulateOutputInductor(AnalysisContext& ctx, int32_t j, int k, double current, double voltage);

// After the primary's solve: its current sense transformer's windings, the primary's own current
// and its terminals' voltage, the secondary's current and voltage.
int32_t AccumulatePrimarySense(AnalysisContext& ctx, double windingCurrent, double windingVoltage,
                               double secondaryCurrent, double secondaryVoltage);

// The search of the core-loss resistances at the operating point (AnalMLoss.h), one root per
// part with a core loss; the resistances go into the store's held point, which every start of
// the run takes.
struct CoreLossSearch {
    CoreLossRoot primary, choke[kMaxOutputs], line[kMaxLinePhases][kLossLineInductors],
        output[kMaxOutputs][kLossOutputInductors], primarySense[kLossPrimarySenseWindings];
    // Under hysteretic control sensing the output capacitors: the choke's last trial was held
    // at the comparator window's edge, at this resistance (KeepChokeLossesInHystereticWindow).
    bool atWindow[kMaxOutputs] = {};
    double windowResistance[kMaxOutputs] = {};
};
// The held point back to none (the lossless circuit) and every root at its start: the count
// of parts with a core loss.
int32_t StartCoreLossSearch(AnalysisContext& ctx, CoreLossSearch* s);
// The held point's resistances across their windings from the next step on, the run's
// state as it is.
void HoldCoreLossPoint(AnalysisContext& ctx);
// A measure of c starts: the held square integrals back to 0.
void ClearCoreLossMeasure(AnalysisContext& ctx);
// The most parts with a core loss in one design.
constexpr int32_t kMostCoreLosses =
    1 + kMaxOutputs + kMaxLinePhases * kLossLineInductors + kMaxOutputs * kLossOutputInductors + kLossPrimarySenseWindings;
// Each core-loss winding's c over a measure of the given length (V², in the search's order into
// c); the count. Where miss is given, how far each c is from the one at which its held
// resistance takes its loss, |ln(c/(Rp·P))| (0 without a resistance, infinite for a c of 0): the
// loss its root seeks where the search is given (a search begun again seeks another), else its
// part's.
int32_t CoreLossMeasures(AnalysisContext& ctx, double time, double* c, double* miss = nullptr,
                         CoreLossSearch* s = nullptr);
// The same misses for the given c, one a core-loss winding in the search's order.
void CoreLossMisses(AnalysisContext& ctx, const double* c, double* miss, CoreLossSearch* s = nullptr);
// W: what the held resistances took over a measure of the given length (s), from its start.
double HeldCoreLossPower(AnalysisContext& ctx, double time);
// The measure set to the given c, as if taken over the given length.
void SetCoreLossMeasures(AnalysisContext& ctx, double time, const double* c);
// The measure of the given length (s) ended: each root's next resistance into the held point.
// 0 while some root seeks; 1 when every resistance takes its loss; 2 when one cannot (its
// part named with a message).
int32_t StepCoreLossSearch(AnalysisContext& ctx, CoreLossSearch* s, double time);
// Hysteretic control sensing the output capacitors: a choke's core-loss resistance passes the
// step of the choke's voltage at each drive edge straight into the capacitor and its sense.
// Where the held point's steps, in sense volts, reach the comparator's window, the comparator
// flips on the edge alone and the switching runs at its delays, not on the window: the run is
// refused, naming the choke (1); 0 otherwise.
int32_t RefuseChokeLossPastHystereticWindow(AnalysisContext& ctx);
// The same while the search runs, after a measure of the given length (s): a choke's next trial
// resistance past the window is held at the window's edge instead; where the root heads past it
// again from there, the core loss is refused, naming the choke and the most that trial took
// (1); 0 otherwise.
int32_t KeepChokeLossesInHystereticWindow(AnalysisContext& ctx, CoreLossSearch* s, double time);
// The parts of a line filter's and an output's inductor slots (AnalEngine.h); an output's load
// inductors and the sense transformer's secondary carry no core loss and name none.
LossPart LineInductorPart(const LineSourceInputRec& li, int k);
LossPart OutputInductorPart(int k);
// The refusal of a core loss no resistance takes, naming its part (its output, its line phase)
// and the most it takes (W).
void ReportCoreLossBeyondReach(LossPart part, int32_t output, int32_t phase, double most);
// Where the search's work runs out: each part's best resistance measured held (the one in
// place where none was measured yet).
// Where the search's work runs out: a part whose peak was measured, below its loss, and no
// resistance took the loss, is refused by name with that peak, and so is one whose search narrows
// on its peak and whose trials all took less than the run's check allows, with the most they
// took; false where none is.
bool RefuseCoreLossPastItsPeak(AnalysisContext& ctx, CoreLossSearch* s);
// A message's mark past the two fw::Substitute fills (%3, %4 ...) replaced by its text.
std::string ReplaceMark(std::string text, std::string_view mark, std::string_view with);
// True where the next trial measures a root's best point at full settling.
bool CoreLossSearchSettlesFully(AnalysisContext& ctx, CoreLossSearch* s);
// True where a root walks down from its measured peak.
bool CoreLossSearchDescends(AnalysisContext& ctx, CoreLossSearch* s);
// Where the search's work is spent: each root narrowing on a top with no peak measured settled
// begins again (RestartCoreLossRoot); true where one does.
bool RestartCoreLossSearches(AnalysisContext& ctx, CoreLossSearch* s);
// How many times the roots began again, in all.
int32_t CoreLossRestarts(AnalysisContext& ctx, CoreLossSearch* s);
// For each root measured at full settling whose c is still moving where its trial's windows ran
// out, c set to 0 (it took nothing there).
void ForgetUnsettledCoreLossPoints(AnalysisContext& ctx, CoreLossSearch* s, const bool* moving, double* c);
// A measure begins: no root's c has moved past its windows in it yet.
void ClearCoreLossMoves(AnalysisContext& ctx, CoreLossSearch* s);
// For each root past a measured peak whose trial's c still moved where the sources' first change
// cut its windows short, the measure cleared (it took nothing there).
void ForgetCutShortCoreLossPoints(AnalysisContext& ctx, CoreLossSearch* s, const bool* moving);
// A settled trial's miss for its measure, from the mean square voltages c: where its root compares
// it with a settled point (a section's best, the walk's last), the nearer of that point and the
// loss, in ln P; otherwise least.
void SettledCoreLossMisses(AnalysisContext& ctx, CoreLossSearch* s, const double* c, double* miss, double least);
void HoldBestCoreLossPoint(AnalysisContext& ctx, CoreLossSearch* s);
// For each root, the mean square voltage (V²) across its resistance in place below which a
// falling c has its verdict (VerdictBelow); 0 where none.
void CoreLossVerdictLevels(AnalysisContext& ctx, CoreLossSearch* s, double* level);
// The refusal of the core losses where a steady state's sources first change (s) before the
// converter settles with the resistances found, naming the part (its place in the search's order).
void ReportCoreLossBeforeChange(AnalysisContext& ctx, CoreLossSearch* s, int32_t part, double change);
// The refusal of the core losses where the operating point cannot be found.
void ReportNoCoreLossPoint();

// The step's bound through the transient of a choke's core-loss shunt behind the transformer's
// leakage after a switching edge or a rectifier's event (s; 0: none). The bound comes from the
// run's held resistances, set once where they are put in place.
double ShuntTransientStep(AnalysisContext& ctx);
inline double CoreLossShuntStep(AnalysisContext& ctx) {
    return ctx.engine.loss.shuntTimeConstant > 0.0 ? ShuntTransientStep(ctx) : 0.0;
}

// A choke's loss values: its AC resistance, core loss and DC (winding) resistance.
WindingLossValues ChokeLossValues(const AnalysisContext& ctx, int32_t j);

// The current of the parts in series with choke j's winding (its sense resistor, an unshunted
// skim inductor, the rectifiers) at the step's start: the branch's. A core-loss shunt across
// the winding makes the winding's own current, the state, differ from it by what the shunt
// takes.
double ChokeBranchCurrent(const AnalysisContext& ctx, int32_t j);

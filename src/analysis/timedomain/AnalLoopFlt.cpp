// The output filters' and the line side's slow states solved together: Newton steps on their
// drift over a trial, the Jacobian measured state by state, with its dense solver.
//
// Those per-quantity steps leave an output filter's choke-capacitor resonance alone when it is
// slow against the period: the choke then drifts by less than its tolerance per period while
// the capacitor sits off its settled voltage, and the run rings at that amplitude; and where
// the outputs are coupled (chokes on one core, windings that share the transformer's drops, a
// second filter stage) correcting one quantity at a time pulls the others round. The output
// filters' slow states x (each output's capacitors, choke and second-stage inductor) are
// therefore also solved together, before the levels and after them: the trial map x -> F(x)
// over one period is nearly linear there, so Newton steps on the drift d(x) = F(x) - x,
//   J·dx = -d,   J = dF/dx - 1,
// reach its fixed point; J is measured by perturbing one state at a time (ten tolerances) and
// reused while the drift at least halves per step. With the capacitor voltage V, the choke
// current I, the load R and the choke's source voltage E constant over the period
//   C·dV/dt = I - V/R,   L·dI/dt = E - V
// the drifts over a period T are dV = (I - V/R)·T/C and dI = (E - V)·T/L, linear in the errors,
// so one step lands within the switching ripple's own nonlinearity. A choke that runs dry
// starts every period at 0 A whatever it started with: its column of J is -1 on the diagonal
// and the step puts it back to 0. The primary's clamp capacitor (and a resonant reset's
// capacitor) rings with the magnetising inductance as slowly: its voltage, and where the
// capacitor carries it at the period start the primary current, are solved the same way.
#include "analysis/timedomain/AnalLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalLoopShared.h"

using namespace loop_parts;

namespace {

constexpr int32_t kActiveClampFamily = 7;

// The trial's end state of the primary and of the line rectifier into the block; true when
// the magnetising current moved by more than the loop's current tolerance (1 mA) or a line
// rectifier diode changed its state.
bool FoldPrimaryEnd(AnalysisStateBlock& block) {
    const AnalysisContext& ctx = *GetAnalysisContext();
    double moved = std::fabs(ctx.primary.magnetizingCurrent - block.primary.magnetizingCurrent);
    // The estimate starts every line diode blocking, as at an AC line's peak; a DC line keeps
    // its rectifier conducting, and a trial that starts with it blocked charges the bulk a
    // step late every period.
    const LineRectifierStateRec& lr = ctx.lineRectifier;
    const LineRectifierStateRec& lb = block.lineRectifier;
    if (lr.diode1State != lb.diode1State || lr.diode2State != lb.diode2State || lr.diode3State != lb.diode3State ||
        lr.diode4State != lb.diode4State || lr.diode5State != lb.diode5State || lr.diode6State != lb.diode6State ||
        lr.diode7State != lb.diode7State || lr.diode8State != lb.diode8State)
        moved = 1.0;
    block.lineRectifier = ctx.lineRectifier;
    block.primary = ctx.primary;
    const EngineStore& e = ctx.engine;
    EngineStore& b = block.engine;
    b.primaryCurrent = e.primaryCurrent;
    b.primaryCurrentPrev = e.primaryCurrentPrev;
    b.primaryCurrentSlope = e.primaryCurrentSlope;
    b.resetCurrentPrev = e.resetCurrentPrev;
    b.resetCurrentSlope = e.resetCurrentSlope;
    b.senseTransformerConducting = e.senseTransformerConducting;
    return std::isfinite(moved) && moved > 0.001;
}

// A state's value in the context or in the block (the records of the same names).
template <class Records>
double ValueIn(const Records& r, int32_t j, FilterQuantity q) {
    const OutputFilterStateRec& f = r.outputFilter[j];
    switch (q) {
    case kCapA: return f.capAVoltage;
    case kChoke: return r.outputChoke[j].chokeCurrent;
    case kCapA2: return f.capA2Voltage;
    case kInductorB: return f.inductorBCurrent;
    case kCapB: return f.capBVoltage;
    case kCapB2: return f.capB2Voltage;
    case kBulk1: return r.inputCapacitor.capacitorVoltage1;
    case kBulk2: return r.inputCapacitor.capacitorVoltage2;
    case kLineCurrent: return r.linePhase[j].lineCurrentHeld;
    case kLineInductor1: return r.linePhase[j].firstInductorCurrent;
    case kLineInductor2: return r.linePhase[j].secondInductorCurrent;
    case kLineDamping: return r.linePhase[j].dampingBranchCurrent;
    case kLineCapacitor: return r.linePhase[j].filterCapVoltage;
    case kLineCapacitor2: return r.linePhase[j].filterCapVoltage2;
    case kClamp:
        return (GetAnalysisContext()->pPrimaryInput->topology | 1) == kResonantResetFamily ? r.primary.capacitorVoltage
                                                                                           : r.primary.clampCapacitorVoltage;
    default: return r.primary.primaryWindingCurrent;
    }
}

}  // namespace

namespace loop_parts {

// Writes one state into the block with every copy the step reads.
void SetBlockValue(AnalysisStateBlock& b, int32_t j, FilterQuantity q, double value) {
    const OutputFilterInputRec& fi = *GetAnalysisContext()->pOutputFilterInput[j];
    OutputFilterStateRec& f = b.outputFilter[j];
    switch (q) {
    case kCapA:
        f.capAVoltage = f.capacitorVoltage = f.capacitorVoltage1 = value;
        break;
    case kChoke: {
        OutputChokeStateRec& ch = b.outputChoke[j];
        // Behind a core-loss resistance the winding's own current (the state) and the branch's
        // (the skim's, the freewheel rectifier's) differ by what the resistance takes, settled
        // within the period: both move together, that share kept. Set equal, each trial began
        // with the shunt's current gone (skim_choke at 2.29 W: 0.15 A of 2.1), and the solve
        // found another period than the circuit's, its output 0.6 % low.
        const MagneticLossStore& loss = b.engine.loss;
        const double shift = value - ch.chokeCurrent;
        const bool shunted = loss.chokeOn[j] && std::isfinite(shift) && std::isfinite(ch.reportedChokeCurrent) &&
                             ch.reportedChokeCurrent != NOT_SET;
        const double branch = shunted ? ch.reportedChokeCurrent + shift : value;
        ch.chokeCurrent = value;
        ch.reportedChokeCurrent = branch;
        // A skim winding's own current leaves the branch's only by what its core-loss shunt
        // takes, which settles within a fraction of a period.
        ch.skimCurrent = branch;
        // The step takes the freewheeling rectifier's current as the branch's at the start.
        SecondaryRectifierStateRec& rs = b.secondaryRectifier[j];
        if (rs.diodeConducting && !rs.rectifier1On) {
            rs.diodeCurrent = rs.rectifier2TotalAnodeToCathodeCurrent = branch;
            b.engine.output[j].freewheelCurrent = branch;
        }
        rs.chokeCurrentCopy = branch;
        break;
    }
    case kCapA2:
        f.capA2Voltage = f.capacitor2Voltage = value;
        break;
    case kInductorB:
        f.inductorBCurrent = value;
        if (!fi.hasDampingB) {
            f.secondInductorCurrent = value;
            f.dampingInductorCurrent = 0.0;
        } else {
            f.secondInductorCurrent = value / fi.inductorBShareBase * fi.inductorBShare;
            f.dampingInductorCurrent = value / fi.inductorBShareBase * fi.secondInductorResistance;
        }
        break;
    case kCapB:
        f.capBVoltage = f.outputCapacitorVoltageCopy = value;
        break;
    case kCapB2:
        f.capB2Voltage = f.outputCapacitor2Voltage = value;
        break;
    case kBulk1:
        b.inputCapacitor.capacitorVoltage1 = value;
        break;
    case kBulk2:
        b.inputCapacitor.capacitorVoltage2 = value;
        break;
    case kLineCurrent:
        b.linePhase[j].lineCurrentHeld = value;
        break;
    case kLineInductor1:
        b.linePhase[j].firstInductorCurrent = value;
        break;
    case kLineInductor2:
        b.linePhase[j].secondInductorCurrent = value;
        break;
    case kLineDamping:
        b.linePhase[j].dampingBranchCurrent = value;
        if (GetAnalysisContext()->pLineSourceInput->dampingInductorOn) b.linePhase[j].dampingInductorCurrent = value;
        break;
    case kLineCapacitor:
        b.linePhase[j].filterCapVoltage = value;
        break;
    case kLineCapacitor2:
        b.linePhase[j].filterCapVoltage2 = value;
        break;
    case kClamp: {
        PrimaryStateRec& p = b.primary;
        p.capacitorVoltage = p.capacitorVoltageCopy = value;
        if ((GetAnalysisContext()->pPrimaryInput->topology | 1) != kResonantResetFamily)
            p.clampCapacitorVoltage = p.clampCapacitorVoltageState = value;
        break;
    }
    default: {
        // The period starts with the clamp switch carrying the primary current; the
        // magnetising current moves with it (the secondaries' reflected share stays).
        PrimaryStateRec& p = b.primary;
        const double delta = value - p.primaryWindingCurrent;
        p.primaryWindingCurrent = p.idleTestCurrent = value;
        p.magnetizingCurrent += delta;
        p.magnetizingCurrentCopy1 = p.transformerPrimaryCurrent = p.magnetizingCurrent;
        if (p.switchState == 1 && (GetAnalysisContext()->pPrimaryInput->topology | 1) == kActiveClampFamily) {
            p.clampCapacitorCurrent = value;
            p.clampSwitchCurrent = -value;
        }
        if ((GetAnalysisContext()->pPrimaryInput->topology | 1) == kResonantResetFamily && !p.switch1DiodeConducting)
            p.resetCapacitorCurrent = value;
        break;
    }
    }
}

bool FoldChokeShares(AnalysisStateBlock& b, const OutputChokeStateRec* end) {
    const AnalysisContext& ctx = *GetAnalysisContext();
    bool moved = false;
    for (int32_t j = 0; j < OutputsInUse(ctx); ++j) {
        if (!b.engine.loss.chokeOn[j]) continue;
        const double share = end[j].reportedChokeCurrent - end[j].chokeCurrent;
        const double own = b.outputChoke[j].chokeCurrent;
        if (!std::isfinite(share) || !Known(end[j].reportedChokeCurrent) || !Known(own)) continue;
        // (A tenth of the shooting's choke tolerance, 1e-4 of its current.)
        const double was = b.outputChoke[j].reportedChokeCurrent - own;
        moved = moved || !(std::fabs(share - was) <= 1e-5 * std::max(std::fabs(own), 0.01));
        // (SetBlockValue moves the branch with the winding, keeping the share just set.)
        b.outputChoke[j].reportedChokeCurrent = own + share;
        SetBlockValue(b, j, kChoke, own);
    }
    return moved;
}

}  // namespace loop_parts

namespace {

void Add(FilterStates& st, int32_t j, FilterQuantity q, double tolerance) {
    const double tol = std::max(std::fabs(tolerance), 0.001);
    if (!std::isfinite(tol) || st.count >= kMaxFilterStates) return;
    st.output[st.count] = j;
    st.quantity[st.count] = q;
    st.tolerance[st.count] = tol;
    st.perturbation[st.count] = 10.0 * tol;
    ++st.count;
}

}  // namespace

namespace loop_parts {

// Tolerances as the loop's levels take them: a capacitor's T·I/C/100, a choke's T·V/L/100.
FilterStates FilterStatesOf(const AnalysisStateBlock& b, int32_t periods) {
    const AnalysisContext& ctx = *GetAnalysisContext();
    FilterStates st;
    const double t = ctx.stepState.switchingPeriod * periods;
    for (int32_t j = 0; j < OutputsInUse(ctx); ++j) {
        const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
        const OutputChokeInputRec& ch = *ctx.pOutputChokeInput[j];
        const double load = b.loadNetwork[j].loadCurrent;
        if (fi.capacitorOn) Add(st, j, kCapA, t * load / fi.capACapacitance / 100.0);
        // The choke at the inductance the step starts from (a saturable core's looked-up one).
        if (ch.chokeOn)
            Add(st, j, kChoke, t * ctx.pLoadNetworkInput[j]->outputVoltage / b.outputChoke[j].inductance / 100.0);
        if (fi.hasCapA2) Add(st, j, kCapA2, t * load / fi.capACapacitance / 100.0);
        if (fi.hasInductorB) Add(st, j, kInductorB, 0.001 * load);
        if (fi.hasCapB) Add(st, j, kCapB, t * load / fi.capBCapacitance / 100.0);
        if (fi.hasCapB2) Add(st, j, kCapB2, t * load / fi.capBCapacitance / 100.0);
    }
    // A clamp capacitor charges over many periods through its resistor or the magnetising
    // inductance: 1 mV.
    const int32_t family = ctx.pPrimaryInput->topology | 1;
    if (ctx.pPrimaryInput->hasClampCapacitor || family == kResonantResetFamily) Add(st, 0, kClamp, 0.0);
    if (family == kActiveClampFamily || family == kResonantResetFamily) Add(st, 0, kPrimaryCurrent, 0.0);
    // The line side settles with its own filter's and bulk capacitor's time constants, as
    // slow as the outputs': 1 mV and 1 mA.
    const LineSourceInputRec& li = *ctx.pLineSourceInput;
    {
        const AnalysisSettingsRec& set = *ctx.pSettings;
        Add(st, 0, kBulk1, 0.0);
        if (set.inputCapacitorVariant == 2 || set.inputCapacitorVariant == 3) Add(st, 0, kBulk2, 0.0);
        const int32_t phases = set.linePhaseCount >= 1 && set.linePhaseCount <= kMaxLinePhases ? set.linePhaseCount : 1;
        for (int32_t p = 0; p < phases; ++p) {
            if (li.lineInductance > 0.0) Add(st, p, kLineCurrent, 0.0);
            if (li.firstInductorOn) Add(st, p, kLineInductor1, 0.0);
            if (li.secondInductorOn) Add(st, p, kLineInductor2, 0.0);
            if (li.dampingResistorOn) Add(st, p, kLineDamping, 0.0);
            if (li.sourceOn) Add(st, p, kLineCapacitor, 0.0);
            if (li.inputCapacitorOn) Add(st, p, kLineCapacitor2, 0.0);
        }
    }
    return st;
}

Contraction ContractionStep(double norm, double* lastNorm, double bound) {
    if (!std::isfinite(norm)) return Contraction::kHeld;
    if (!(*lastNorm > 0.0)) {
        *lastNorm = norm;
        return Contraction::kStepped;
    }
    if (!(norm < 0.1 * *lastNorm)) return Contraction::kHeld;
    const double rho = norm / *lastNorm;  // below 0.1 here, so 1 - rho never vanishes
    *lastNorm = norm;
    return norm * rho / (1.0 - rho) < bound ? Contraction::kConverged : Contraction::kStepped;
}

// One trial of `periods` switching periods from the block; the drift of every state, each
// in units of its tolerance. 0, 1 failure, 2 quit.
int32_t TrialDrifts(AnalysisStateBlock& block, const FilterStates& st, int32_t periods, CycleSample* start,
                    CycleSample* end, double* drift, TrialMemo* memo) {
    LoadAnalysisSnapshot(block);
    for (int32_t k = 0; k < periods; ++k) {
        LoopCyclesResult r;
        const int32_t run = RunLoopCycles(start, end, r, 0, 0.0);
        if (run != 0) return run;
    }
    if (memo && periods > 1) {
        std::memcpy(&memo->start, &block, sizeof block);
        StoreAnalysisSnapshot(memo->end);
        memo->periods = periods;
    }
    const AnalysisContext& ctx = *GetAnalysisContext();
    for (int32_t i = 0; i < st.count; ++i)
        drift[i] = (ValueIn(ctx, st.output[i], st.quantity[i]) - ValueIn(block, st.output[i], st.quantity[i])) /
                   st.tolerance[i];
    return 0;
}

}  // namespace loop_parts

namespace {

// Solves a·y = b in place (partial pivoting); false when singular.
bool SolveDense(double (&a)[kMaxFilterStates][kMaxFilterStates], double* b, int32_t n) {
    for (int32_t c = 0; c < n; ++c) {
        int32_t p = c;
        for (int32_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (!(std::fabs(a[p][c]) > 1e-12)) return false;
        if (p != c) {
            for (int32_t k = 0; k < n; ++k) std::swap(a[p][k], a[c][k]);
            std::swap(b[p], b[c]);
        }
        for (int32_t r = c + 1; r < n; ++r) {
            const double m = a[r][c] / a[c][c];
            for (int32_t k = c; k < n; ++k) a[r][k] -= m * a[c][k];
            b[r] -= m * b[c];
        }
    }
    for (int32_t c = n - 1; c >= 0; --c) {
        double v = b[c];
        for (int32_t k = c + 1; k < n; ++k) v -= a[c][k] * b[k];
        b[c] = v / a[c][c];
    }
    return true;
}

}  // namespace

namespace loop_parts {

// Until every drift is a hundredth of its tolerance, or the trial budget (the iteration limit)
// is spent: then the tried state with the smallest drift stays in the block, never one further
// off than the state given. A Newton step that ends further off than it started (a bulk at an
// AC line's peak, its diodes idle: the trial sees only the load discharging it, and the step
// takes the bulk past zero) is halved until it ends nearer. 0 done, 1 failure, 2 quit.
int32_t RefineOutputFilters(AnalysisStateBlock& block, CycleSample* start, CycleSample* end, bool first,
                            bool* converged, TrialMemo* memo) {
    *converged = false;
    AnalysisContext& ctx = *GetAnalysisContext();
    // A trial covers a whole cycle of the periodic sources (a load sine), over which the
    // operating point repeats. A resonant reset rings on into the next period, alternating
    // from period to period and dying away slowly: its trials take an even number of periods,
    // so that the alternation does not read as a drift, and before the first solve the whole
    // converter runs on for forty periods from the estimate, so that the ring has died down
    // in the state the solve starts from.
    const int32_t family = ctx.pPrimaryInput->topology | 1;
    int32_t periods = std::max(SourceCyclePeriods(), 1);
    if (family == kResonantResetFamily && periods % 2 != 0) periods *= 2;
    if (first && family == kResonantResetFamily) {
        LoadAnalysisSnapshot(block);
        LoopCyclesResult r;
        const double settle = ctx.stepState.time + 40.0 * ctx.stepState.switchingPeriod;
        const int32_t run = RunLoopCycles(nullptr, nullptr, r, 1, settle);
        if (run != 0) {
            Code(run == 1 ? 5007 : 5008);
            ctx.pParams->runStatus = 2;
            return run;
        }
        const ControlStateRec control = block.control;
        StoreAnalysisSnapshot(block);
        block.control = control;
    }
    const FilterStates st = FilterStatesOf(block, periods);
    const int32_t n = st.count;
    if (n == 0) return 0;
    double jac[kMaxFilterStates][kMaxFilterStates] = {};
    double lu[kMaxFilterStates][kMaxFilterStates];
    double d0[kMaxFilterStates], di[kMaxFilterStates], step[kMaxFilterStates];
    bool haveJacobian = false;
    double lastNorm = 0.0;
    int32_t relaxations = 0;
    // The step's origin and the best trial so far: whole blocks, once per call.
    const auto from = std::make_unique<AnalysisStateBlock>();
    const auto best = std::make_unique<AnalysisStateBlock>();
    std::memcpy(best.get(), &block, sizeof block);
    double bestNorm = std::numeric_limits<double>::infinity();
    bool newtonStep = false;  // the block holds a Newton step not yet tried
    NewtonStepHalving halving;  // then the last part is kept and the Jacobian measured there
    const int32_t budget = 4 * ctx.pSettings->initIterationLimit;
    for (int32_t trials = 0; trials < budget;) {
        const int32_t run = TrialDrifts(block, st, periods, start, end, d0, memo);
        ++trials;
        if (run != 0) {
            Code(run == 1 ? 5007 : 5008);
            ctx.pParams->runStatus = 2;
            return run;
        }
        // The primary's own states (magnetising current, reset and clamp circuits) settle
        // within a few periods: trials start from where the last one left them, so that the
        // filters are balanced against the primary's periodic swing, not its first one.
        // The fold takes the primary's end state; a clamp voltage the solve holds keeps its
        // start, which its drift was measured from.
        const double clamp = block.primary.clampCapacitorVoltage;
        const PrimaryStateRec before = block.primary;
        const bool moved = FoldPrimaryEnd(block);
        if (ctx.pPrimaryInput->hasClampCapacitor) SetBlockValue(block, 0, kClamp, clamp);
        if (family == kActiveClampFamily || family == kResonantResetFamily) block.primary = before;
        if (moved && relaxations < 20) {
            ++relaxations;
            continue;
        }
        double norm = 0.0;
        for (int32_t i = 0; i < n; ++i) norm = std::max(norm, std::fabs(d0[i]));
        // A step whose trial does not end nearer (a drift beyond the doubles' range included).
        if (const double part = halving.Next(newtonStep, norm, lastNorm); part > 0.0) {
            std::memcpy(&block, from.get(), sizeof block);
            for (int32_t c = 0; c < n; ++c)
                SetBlockValue(block, st.output[c], st.quantity[c],
                              ValueIn(block, st.output[c], st.quantity[c]) + part * step[c] * st.tolerance[c]);
            continue;
        }
        if (!std::isfinite(norm)) break;
        newtonStep = false;
        if (norm < bestNorm) {
            bestNorm = norm;
            std::memcpy(best.get(), &block, sizeof block);
        }
        if (norm < 0.01) {
            // Over a source cycle the block its trial confirmed, not the primary's fold, so
            // that the shooting refinement reads that trial from the memo.
            if (memo && periods > 1 && memo->periods == periods) std::memcpy(&block, &memo->start, sizeof block);
            *converged = true;
            break;
        }
        // Over a whole source cycle the line side and the filters mostly forget their start:
        // while one cycle shrinks the drifts tenfold, its end is the better start, for one
        // trial where a Jacobian takes one per state; an end within a hundredth of the fixed
        // point is taken without a further trial to confirm it.
        if (periods > 1 && !haveJacobian) {
            const Contraction step = ContractionStep(norm, &lastNorm, 0.01);
            if (step != Contraction::kHeld) {
                for (int32_t c = 0; c < n; ++c)
                    SetBlockValue(block, st.output[c], st.quantity[c], ValueIn(ctx, st.output[c], st.quantity[c]));
                if (step == Contraction::kConverged) {
                    *converged = true;
                    break;
                }
                continue;
            }
        }
        if (!haveJacobian || norm > 0.5 * lastNorm) {
            for (int32_t c = 0; c < n && trials < budget; ++c) {
                const int32_t j = st.output[c];
                const FilterQuantity q = st.quantity[c];
                const double x = ValueIn(block, j, q);
                const int32_t sign = ctx.pOutputFilterInput[j]->outputSign < 0 ? -1 : 1;
                const double h = sign * st.perturbation[c];
                SetBlockValue(block, j, q, x + h);
                const int32_t r = TrialDrifts(block, st, periods, start, end, di, memo);
                ++trials;
                SetBlockValue(block, j, q, x);
                if (r != 0) {
                    Code(r == 1 ? 5007 : 5008);
                    ctx.pParams->runStatus = 2;
                    return r;
                }
                for (int32_t row = 0; row < n; ++row) jac[row][c] = (di[row] - d0[row]) / (h / st.tolerance[c]);
            }
            haveJacobian = true;
        }
        lastNorm = norm;
        // J·y = -d, in tolerance units; the state moves by y tolerances.
        for (int32_t r = 0; r < n; ++r) {
            for (int32_t c = 0; c < n; ++c) lu[r][c] = jac[r][c];
            step[r] = -d0[r];
        }
        if (!SolveDense(lu, step, n)) break;
        bool finite = true;
        for (int32_t c = 0; c < n; ++c) finite = finite && std::isfinite(step[c]);
        if (!finite) break;
        std::memcpy(from.get(), &block, sizeof block);
        for (int32_t c = 0; c < n; ++c)
            SetBlockValue(block, st.output[c], st.quantity[c],
                          ValueIn(block, st.output[c], st.quantity[c]) + step[c] * st.tolerance[c]);
        newtonStep = true;
    }
    if (!*converged) std::memcpy(&block, best.get(), sizeof block);
    LoadAnalysisSnapshot(block);
    return 0;
}

}  // namespace loop_parts

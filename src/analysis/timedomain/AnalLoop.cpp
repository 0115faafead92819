// The initialisation loop searches the periodic steady state by shooting: the start state is
// kept in a block, one switching period is run from it, and each corrected quantity of the
// block moves by a factor times its drift over the period (end - start), level by level,
// until one period ends where it began. The factor halves when a drift grows or changes sign
// strongly and grows by 1.5 while the drift shrinks only slowly, so that a quantity whose
// drift does not shrink stops being corrected once its factor is spent.
//
// The filter refinement does not move the control networks' charge, which the closed loop sets: the
// shooting refinement (ShootingSlots) solves the slow states of the power stage and the
// control together, before the levels (so that they start from small drifts) and after the
// filter steps. A level that reaches its iteration limit ends the loop with its message only
// when the shooting refinement cannot find the periodic point either.
#include "analysis/timedomain/AnalLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInSS.h"
#include "analysis/models/AnalInit.h"
#include "analysis/models/AnalMOut.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalLoopShared.h"
#include "analysis/timedomain/AnalLpQk.h"
#include "analysis/timedomain/AnalTime.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"

using namespace loop_parts;

namespace {

constexpr int kLevels = 8;  // 1..7
constexpr UINT kQuickStartInstead = 58432;
constexpr int32_t kShootingIterations = 20;
constexpr int32_t kQuickShootingIterations = 3;
// The steps a search takes on top of its Newton steps while the point is far: cut to a slot's
// range (a fifth of an output's target; ten cross twice the target), or longer than a per cent
// of the slot's scale (a hundred tolerances).
constexpr int32_t kApproachSteps = 10;
constexpr double kFarStep = 100.0;
// A Newton step whose end the converter cannot run from is halved at most this often.
constexpr int32_t kStepHalvings = 8;

// Where the Newton steps stay far, the run-on that judges the kept state: three stretches of
// this many periods (RunOnFromBest).
constexpr int32_t kRunOnStretches = 3;
constexpr int32_t kRunOnPeriods = 10;
// A bulk drift over a source cycle, against the bulk, that the quick start solves: a 10 kHz
// to 180 kHz line's estimate drifts 0.16 to 0.6 % a cycle, a 400 Hz line's settled bulk under
// 0.02 % (ac_loop's, with its loop still moving).
constexpr double kBulkDriftToSolve = 5e-4;
// The quick start's run-out of a resonant reset's ring: it dies to a millivolt within about
// twenty periods; forty as the precise start's relaxation takes.
constexpr int32_t kResetRingPeriods = 40;
// A ring spanning more periods than this moves the outputs' point with it through a run, where
// the filters' solve with the primary no longer finds the turn-on's point: at 1 MHz (13 periods)
// it lands within 0.001 % of it; at 2 MHz (26) 1.1 % apart between its last two windows, at 5, 10
// and 20 MHz from 27 to 21 V against a turn-on of about 3 V, each said periodic.
constexpr int32_t kRingWindow = 20;

// A periodic point whose period map grows a disturbance by more than this per period is one
// the converter leaves (a loop that skips and alternates its pulses: opto_loop at 1 kHz, -1.54),
// for an orbit of its own that may be no periodic point at all. (A slow integrator sits just
// under 1.)
constexpr double kUnstableGrowth = 1.1;

// The largest growth per period of the map whose Jacobian of the drift is `jac` (the map's
// own Jacobian is jac + 1), each slot in its tolerances: the spectral radius, from the powers
// of the map on a start vector (their geometric mean growth, so that a complex pair's turning
// averages out).
double PeriodMapGrowth(int32_t n, const double (&jac)[kMaxSlots][kMaxSlots], const Slot* slots) {
    double m[kMaxSlots][kMaxSlots], v[kMaxSlots], w[kMaxSlots];
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t c = 0; c < n; ++c)
            m[r][c] = jac[r][c] * slots[c].tolerance / slots[r].tolerance + (r == c ? 1.0 : 0.0);
        v[r] = 1.0 + 0.1 * r;
    }
    constexpr int32_t kPowers = 80, kCounted = 40;
    double logGrowth = 0.0;
    int32_t counted = 0;
    for (int32_t k = 0; k < kPowers; ++k) {
        double size = 0.0, was = 0.0;
        for (int32_t r = 0; r < n; ++r) {
            w[r] = 0.0;
            for (int32_t c = 0; c < n; ++c) w[r] += m[r][c] * v[c];
            size = std::max(size, std::fabs(w[r]));
            was = std::max(was, std::fabs(v[r]));
        }
        if (!(size > 0.0) || !std::isfinite(size)) break;
        if (k >= kPowers - kCounted) {
            logGrowth += std::log(size / was);
            ++counted;
        }
        for (int32_t r = 0; r < n; ++r) v[r] = w[r] / size;
    }
    return counted > 0 ? std::exp(logGrowth / counted) : 0.0;
}

class InitLoop {
public:
    explicit InitLoop(AnalysisContext& ctx) : ctx_(ctx), limit_(ctx.pSettings->initIterationLimit) {}

    void Store() { StoreAnalysisSnapshot(block_); }

    int32_t Run() {
        // The output filters solved together first: the levels' one-quantity corrections then
        // start next to the periodic point, where coupled outputs no longer pull each other
        // round.
        if (const int32_t r = Refine()) return r;
        factor1_ = 2.0;
        previousError1_ = 0.0;
        return Level1();
    }

    // Each call runs its trials, though the levels may have left the block as the last converged
    // refinement did: taken as the point there, without them, the run was lost (load_step and
    // magnetic_losses failed their filters' solve with a NaN, the consistency log's code 13237).
    // A byte compare of the blocks that skipped them was met only where the records' holes
    // happened to hold the same bytes, so a field added to a record, never read, decided it.
    int32_t Refine() {
        const bool first = !refined_;
        refined_ = true;
        return RefineOutputFilters(block_, &start_, &end_, first, &periodic_, &memo_);
    }

    // Newton steps on the period map of the slow states (see ShootingSlots), at most the
    // given number near the point (the steps far off come on top); the
    // step from the state whose step was smallest stays in the block. 0, or 1/2 as a failed or
    // stopped trial.
    int32_t Shoot(bool* converged, int32_t iterations) {
        *converged = false;
        Slot slots[kMaxSlots];
        const int32_t n = ShootingSlots(ctx_, block_, slots);
        if (n == 0) return 0;
        double bestScore = std::numeric_limits<double>::infinity();
        // The kept step's share on the power stage's slots (the outputs' filters).
        double bestOutputScore = std::numeric_limits<double>::infinity();
        best_ = block_;
        // Over a whole source cycle every slot may forget its start (see Relax).
        bool relaxing = SourceCyclePeriods() > 1;
        double lastNorm = 0.0;
        int32_t cutSteps = 0;
        // The Newton step last taken and its scores, kept once its end has been tried.
        double dx[kMaxSlots];
        double shrink = 1.0, stepScore = 0.0, stepOutputScore = 0.0;
        bool stepped = false;
        int32_t halvings = 0;
        for (int32_t iter = 0; iter < iterations; ++iter) {
            ++shootingSteps_;
            double g0[kMaxSlots];
            if (const int32_t r = stepped ? DriftAtStepEnd(slots, n, g0) : Drift(slots, n, g0, true)) {
                if (r != 1 || !stepped) return r;
                // A step whose end the converter cannot run from is halved from its base; one
                // that fails still leaves the best state that ran (hysteretic_caps with 1 mW on
                // its sense transformer at 3.483 mohm: a step of 3e5 tolerances took the control
                // voltage to zero, the comparator never turned on, and the run was refused).
                if (halvings++ >= kStepHalvings) {
                    stepped = false;
                    break;
                }
                shrink *= 0.5;
                for (int32_t i = 0; i < n; ++i)
                    SetSlot(block_, ctx_, slots[i], SlotValue(base_, slots[i]) + shrink * dx[i]);
                --iter;
                --shootingSteps_;
                continue;
            }
            if (AlreadyPeriodic(slots, n, g0)) {
                LoadAnalysisSnapshot(block_);
                *converged = true;
                ctx_.steadyStateUnsettled = false;
                ctx_.steadyStateLeft = unstable_;
                return 0;
            }
            if (relaxing) {
                const int32_t r = Relax(slots, n, g0, &lastNorm, converged);
                if (r < 0) {
                    LoadAnalysisSnapshot(block_);
                    ctx_.steadyStateUnsettled = false;
                    return 0;
                }
                if (r > 0) continue;
                relaxing = false;  // a slot that does not forget its start: Newton steps
            }
            if (stepped && stepScore < bestScore) {
                bestScore = stepScore;
                bestOutputScore = stepOutputScore;
                best_ = block_;
            }
            stepped = false;
            base_ = block_;
            double jac[kMaxSlots][kMaxSlots];
            for (int32_t i = 0; i < n; ++i) {
                SetSlot(block_, ctx_, slots[i], SlotValue(base_, slots[i]) + slots[i].delta);
                double gi[kMaxSlots];
                if (const int32_t r = Drift(slots, n, gi)) return r;
                for (int32_t row = 0; row < n; ++row) jac[row][i] = (gi[row] - g0[row]) / slots[i].delta;
                block_ = base_;
            }
            double rhs[kMaxSlots], own[kMaxSlots];
            for (int32_t i = 0; i < n; ++i) {
                rhs[i] = -g0[i];
                own[i] = jac[i][i];  // the solve overwrites the matrix
            }
            relaxingSlots_ = n;
            for (int32_t i = 0; i < n; ++i)
                if (!(std::fabs(own[i]) >= 0.5)) relaxingSlots_ = 0;
            // (Over a periodic source's cycle the outputs move by the source's own swing: not
            // judged there.)
            unstable_ = SourceCyclePeriods() <= 1 && PeriodMapGrowth(n, jac, slots) > kUnstableGrowth;
            if (!::SolveDense(n, jac, rhs, dx)) break;
            double score = 0.0, outputScore = 0.0;
            shrink = 1.0;
            for (int32_t i = 0; i < n; ++i) {
                const double size = std::fabs(dx[i]);
                score = std::max(score, size / slots[i].tolerance);
                if (slots[i].kind != SlotKind::Control && slots[i].kind != SlotKind::Modulator)
                    outputScore = std::max(outputScore, size / slots[i].tolerance);
                // A state that relaxes within the period (its own drift undoes most of an
                // error) cannot run away: only the slow ones limit the step.
                const bool slow = std::fabs(own[i]) < 0.5;
                if (slow && size > slots[i].range) shrink = std::min(shrink, slots[i].range / size);
            }
            if (!std::isfinite(score)) break;
            // A step cut to its range, or one that moves a slot by more than a per cent of
            // its scale, walks towards the point before the Newton steps close in on it: an
            // estimate far off (a fast switch's commutation takes the output far below its
            // target, where the period map bends with the hand-over's share of the on-time)
            // needs several.
            if ((shrink < 1.0 || score > kFarStep) && cutSteps < kApproachSteps) {
                ++cutSteps;
                --iter;
                --shootingSteps_;
            }
            for (int32_t i = 0; i < n; ++i) SetSlot(block_, ctx_, slots[i], SlotValue(base_, slots[i]) + shrink * dx[i]);
            if (score < 1.0) {
                LoadAnalysisSnapshot(block_);
                *converged = true;
                ctx_.steadyStateUnsettled = false;
                ctx_.steadyStateLeft = unstable_;
                return 0;
            }
            stepped = true;
            stepScore = score;
            stepOutputScore = outputScore;
        }
        // The last step's end, untried, as the loop always took it.
        if (stepped && stepScore < bestScore) {
            bestOutputScore = stepOutputScore;
            best_ = block_;
        }
        // Out of steps while a Newton step still moved an output's capacitor or inductor by more
        // than a per cent of its scale: the outputs start off their periodic point. (A loop at
        // the edge of skipping pulses has no smooth point for its amplifier's charge, while its
        // outputs sit on theirs: closed_loop regulated to a microvolt.) Where the run-on does not
        // settle them either, the run starts off its point, and whether its outputs still move at
        // its end is the run's to say (steadyStateLeft): active_clamp with 132.8 W on its
        // transformer started its output 0.6 % high, moving away over the run-on's 30 periods,
        // and ended its 2000 within 0.02 % of a 10,000-period turn-on, repeating.
        block_ = best_;
        if (bestOutputScore > kFarStep && std::isfinite(bestOutputScore)) {
            bool settled = false;
            if (const int32_t r = RunOnFromBest(slots, n, &settled)) return r;
            if (!settled) ctx_.steadyStateLeft = true;
        }
        LoadAnalysisSnapshot(block_);
        return 0;
    }

    // Newton steps that stay large need not mean a point far off: a period map made of landed
    // device turns is rough on the scale of its finite differences (hysteretic_caps with 1 mW
    // on its sense transformer: steps of 3400 tolerances where the run itself repeats). The
    // converter runs on from the kept state over three stretches; each output slot's mean over
    // a stretch's period starts approaches its point geometrically, and *settled where what is
    // left to move (D2·r/(1 - r)) is within the step the flag allows (kFarStep tolerances). The
    // run-on's end is then the start; otherwise the block is left as it was. 0, or 1/2 as a
    // failed or stopped trial.
    int32_t RunOnFromBest(const Slot* slots, int32_t n, bool* settled) {
        *settled = false;
        if (SourceCyclePeriods() > 1) return 0;
        double mean[kRunOnStretches][kMaxSlots] = {};
        LoadAnalysisSnapshot(block_);
        for (int32_t s = 0; s < kRunOnStretches; ++s) {
            for (int32_t k = 0; k < kRunOnPeriods; ++k) {
                for (int32_t i = 0; i < n; ++i) mean[s][i] += SlotValue(ctx_, slots[i]) / kRunOnPeriods;
                LoopCyclesResult r;
                if (const int32_t run = RunLoopCycles(&start_, &end_, r, 0, 0.0)) {
                    Code(run == 1 ? 5007 : 5008);
                    ctx_.pParams->runStatus = 2;
                    return run;
                }
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            if (slots[i].kind == SlotKind::Control || slots[i].kind == SlotKind::Modulator) continue;
            const double d1 = mean[1][i] - mean[0][i], d2 = mean[2][i] - mean[1][i];
            const double rho = std::fabs(d1) > 0.0 ? std::fabs(d2 / d1) : (d2 == 0.0 ? 0.0 : 1.0);
            if (!(rho < 1.0 && std::fabs(d2) * rho / (1.0 - rho) < kFarStep * slots[i].tolerance)) {
                LoadAnalysisSnapshot(block_);
                return 0;
            }
        }
        *settled = true;
        TakeEndState();
        return 0;
    }

    int32_t ShootingSteps() const { return shootingSteps_; }

    // A DC line at the current the stage draws. The estimate puts the nominal power's current
    // through the line and takes its drop off the bulk; a stage that draws less (a fast clock:
    // first_config at 10 MHz, 1.6 W against 24.6 W) then starts with the bulk low by that
    // current's drop (47.953 V against 47.997 V), and behind the line's inductance the bulk
    // charges through the whole run (a 300-period run drew 18.9 W). The bulk's drift over a
    // period is linear in the line current the line is placed at: two trials give the current
    // where it vanishes. Only where every output the shooting found is under half its target
    // (the stage then draws under a quarter of the estimate's power): near their targets the
    // estimate's bulk is within the converter's losses' share of the line's drop, and the
    // stabilisation periods settle it. *placed: the line moved. 0, or 1/2 as a failed or
    // stopped trial.
    int32_t PlaceDcLine(bool* placed) {
        *placed = false;
        const AnalysisSettingsRec& set = *ctx_.pSettings;
        if (set.inputCapacitorVariant != 0 && set.inputCapacitorVariant != 1) return 0;
        for (int32_t j = 0; j < OutputsInUse(ctx_); ++j) {
            const double target = ctx_.pLoadNetworkInput[j]->outputVoltage;
            if (!(std::fabs(block_.outputFilter[j].capAVoltage) < 0.5 * std::fabs(target))) return 0;
        }
        const AnalysisStateBlock base = block_;
        const auto drift = [&](double current, double* d) -> int32_t {
            block_ = base;
            LoadAnalysisSnapshot(block_);
            if (!PlaceDcLineAt(current)) return 1;
            StoreAnalysisSnapshot(block_);
            LoopCyclesResult r;
            if (const int32_t run = RunLoopCycles(&start_, &end_, r, 0, 0.0)) {
                Code(run == 1 ? 5007 : 5008);
                ctx_.pParams->runStatus = 2;
                return run;
            }
            *d = ctx_.inputCapacitor.capacitorVoltage1 - block_.inputCapacitor.capacitorVoltage1;
            return 0;
        };
        const double i0 = base.linePhase[0].lineCurrentHeld;
        const double i1 = i0 > 0.0 ? 0.5 * i0 : 0.01;
        double d0 = 0.0, d1 = 0.0;
        if (const int32_t r = drift(i0, &d0)) return r;
        if (const int32_t r = drift(i1, &d1)) return r;
        const double current = i0 - d0 * (i1 - i0) / (d1 - d0);
        block_ = base;
        LoadAnalysisSnapshot(block_);
        if (!(std::isfinite(current) && current >= 0.0)) return 0;
        if (!PlaceDcLineAt(current)) return 0;
        StoreAnalysisSnapshot(block_);
        *placed = true;
        return 0;
    }

    // The quick start over a periodic source's cycle: fixed-point steps of the whole state (the
    // line side and the bulk with the outputs and the control; ContractionStep), the largest
    // drift taken with each state in its tolerance: an end within one tolerance of the fixed
    // point is the quick start's point. A cycle that does not shrink the drift
    // (a loop slower than the cycle) leaves the block where that cycle started, its trial in the
    // memo for the Newton steps. At most `cycles` cycles; *bulkDrift the bulk's drift over the
    // last one run (V). 0, or 1/2 as a failed or stopped trial.
    int32_t RunOnSourceCycles(int32_t cycles, bool* converged, double* bulkDrift) {
        *converged = false;
        *bulkDrift = 0.0;
        const int32_t periods = std::max(SourceCyclePeriods(), 1);
        const FilterStates st = FilterStatesOf(block_, periods);
        Slot slots[kMaxSlots];
        const int32_t n = ShootingSlots(ctx_, block_, slots);
        double drift[kMaxFilterStates];
        double lastNorm = 0.0;
        for (int32_t c = 0; c < cycles; ++c) {
            if (const int32_t r = TrialDrifts(block_, st, periods, &start_, &end_, drift, &memo_)) {
                Code(r == 1 ? 5007 : 5008);
                ctx_.pParams->runStatus = 2;
                return r;
            }
            double norm = 0.0;
            for (int32_t i = 0; i < st.count; ++i) norm = std::max(norm, std::fabs(drift[i]));
            *bulkDrift = 0.0;
            for (int32_t i = 0; i < st.count; ++i)
                if (st.quantity[i] == kBulk1 || st.quantity[i] == kBulk2)
                    *bulkDrift = std::max(*bulkDrift, std::fabs(drift[i]) * st.tolerance[i]);
            for (int32_t i = 0; i < n; ++i)
                norm = std::max(norm, std::fabs(SlotValue(ctx_, slots[i]) - SlotValue(block_, slots[i])) / slots[i].tolerance);
            const Contraction step = ContractionStep(norm, &lastNorm, 1.0);
            if (step == Contraction::kHeld) break;
            TakeEndState();
            if (step == Contraction::kConverged) {
                *converged = true;
                break;
            }
        }
        LoadAnalysisSnapshot(block_);
        return 0;
    }

    // A resonant reset's capacitor rings with the magnetising and leakage inductances into the
    // next period, alternating and dying away over tens of periods; the output filter's Newton
    // point moves with it. The converter runs on from the Newton point, period by period, until
    // the capacitor voltage and the primary current at the period start repeat within 1 mV and
    // 1 mA over two periods running (at most `limit` periods), and that state is the start.
    // *settled: it repeated, or what is left of the capacitor's walk, taken on as the last
    // stretches of kRingStretch periods shrank, is under kRingLeft of its voltage.
    int32_t RunOutResetRing(int32_t limit, bool* settled) {
        *settled = false;
        LoadAnalysisSnapshot(block_);
        double v = ctx_.primary.capacitorVoltage, i = ctx_.primary.primaryWindingCurrent;
        int32_t still = 0;
        // The voltage at the last three stretches' ends (an even count of periods apart, so
        // that the ring's alternation does not read as a walk).
        constexpr int32_t kRingStretch = 10;
        constexpr double kRingLeft = 0.005;
        double marks[3] = {NOT_SET, NOT_SET, NOT_SET};
        for (int32_t k = 0; k < limit && still < 2; ++k) {
            LoopCyclesResult r;
            if (const int32_t run = RunLoopCycles(&start_, &end_, r, 0, 0.0)) {
                Code(run == 1 ? 5007 : 5008);
                ctx_.pParams->runStatus = 2;
                return run;
            }
            const double dv = ctx_.primary.capacitorVoltage - v, di = ctx_.primary.primaryWindingCurrent - i;
            v = ctx_.primary.capacitorVoltage;
            i = ctx_.primary.primaryWindingCurrent;
            still = std::fabs(dv) < 0.001 && std::fabs(di) < 0.001 ? still + 1 : 0;
            if ((k + 1) % kRingStretch == 0) {
                marks[0] = marks[1];
                marks[1] = marks[2];
                marks[2] = v;
            }
        }
        if (still >= 2) {
            *settled = true;
        } else if (marks[0] != NOT_SET) {
            const double last = std::fabs(marks[2] - marks[1]), before = std::fabs(marks[1] - marks[0]);
            const double rho = before > 0.0 ? last / before : 0.0;
            *settled = rho < 1.0 && last * rho / (1.0 - rho) < kRingLeft * std::fabs(v);
        }
        TakeEndState();
        LoadAnalysisSnapshot(block_);
        return 0;
    }

    // The last refinement of the filters (with the primary's capacitor and current) ended
    // on their periodic point.
    bool Periodic() const { return periodic_; }

    // The block with the offset found (already folded into its error amplifier state).
    void FoldOffset() { LoadAnalysisSnapshot(block_); }

    // A level's iteration limit that the shooting refinement could not make good either.
    void ReportLimit() {
        if (limitCode_) Code(limitCode_);
        ReportMessage(53023, TRUE);
        if (limitSecond_) ReportMessageFirstBox(limitSecond_);
    }

private:
    // Every slot relaxed within the trial when the Jacobian was last measured (its own drift
    // undoing at least half of an error): a drift of a hundredth of its tolerance then leaves a
    // Newton step well inside it, and the trials of a new Jacobian, each a whole source cycle
    // on an AC line, are saved.
    bool AlreadyPeriodic(const Slot* slots, int32_t n, const double* g) const {
        if (relaxingSlots_ != n) return false;
        for (int32_t i = 0; i < n; ++i)
            if (!(std::fabs(g[i]) < 0.01 * slots[i].tolerance)) return false;
        return true;
    }

    // A fixed-point step of the map over a whole source cycle, for slots that forget their
    // start within it (ContractionStep, the drifts in tolerances): the end is taken as
    // converged within a tenth of every tolerance; each slot then relaxed, as AlreadyPeriodic
    // needs. 1 stepped, -1 converged, 0 not contracting (the block unchanged).
    int32_t Relax(const Slot* slots, int32_t n, const double* g, double* lastNorm, bool* converged) {
        double norm = 0.0;
        for (int32_t i = 0; i < n; ++i) norm = std::max(norm, std::fabs(g[i]) / slots[i].tolerance);
        const Contraction step = ContractionStep(norm, lastNorm, 0.1);
        if (step == Contraction::kHeld) return 0;
        for (int32_t i = 0; i < n; ++i) SetSlot(block_, ctx_, slots[i], SlotValue(block_, slots[i]) + g[i]);
        if (step == Contraction::kStepped) return 1;
        relaxingSlots_ = n;
        best_ = block_;
        *converged = true;
        return -1;
    }

    // One trial period from the block: each slot's drift into g. 0, or 1/2 as the loop.
    // With `fold`, the block first takes the trial's share of a choke's core-loss resistance
    // (FoldChokeShares), and where that moved the drift is measured again from there: the
    // Newton step and the trials around it then start from the same state.
    int32_t Drift(const Slot* slots, int32_t n, double* g, bool fold = false) {
        if (memo_.periods == std::max(SourceCyclePeriods(), 1) &&
            std::memcmp(&memo_.start, &block_, sizeof block_) == 0) {
            for (int32_t i = 0; i < n; ++i) g[i] = SlotValue(memo_.end, slots[i]) - SlotValue(block_, slots[i]);
            if (fold && FoldChokeShares(block_, memo_.end.outputChoke)) return Drift(slots, n, g);
            return 0;
        }
        LoadAnalysisSnapshot(block_);
        LoopCyclesResult r;
        int32_t run = 0;
        for (int32_t k = std::max(SourceCyclePeriods(), 1); k > 0 && run == 0; --k)
            run = RunLoopCycles(&start_, &end_, r, 0, 0.0);
        if (run == 1 || run == 2) {
            Code(run == 1 ? 5007 : 5008);
            ctx_.pParams->runStatus = 2;
            return run;
        }
        for (int32_t i = 0; i < n; ++i) g[i] = SlotValue(ctx_, slots[i]) - SlotValue(block_, slots[i]);
        if (fold && FoldChokeShares(block_, ctx_.outputChoke)) return Drift(slots, n, g);
        return 0;
    }

    // Drift from a Newton step's end: where it fails, the run's status and first message box are
    // as they were before it.
    int32_t DriftAtStepEnd(const Slot* slots, int32_t n, double* g) {
        // (A Newton step's end is the search's guess, not the converter: what its trial says, a
        // comparator that never turns on from a control voltage the step threw to zero, is not shown.)
        fw::BoxlessSink quiet(fw::GetReportSink());
        fw::ScopedReportSink scope(&quiet);
        const bool shown = FirstMessageShown();
        const int32_t status = ctx_.pParams->runStatus;
        const int32_t r = Drift(slots, n, g, true);
        if (r == 1) {
            ctx_.pParams->runStatus = status;
            if (!shown) ResetFirstMessageFlag();
        }
        return r;
    }

    // The context's state after whole periods into the block, on the block's run clock: the
    // settling that follows counts its time from there.
    void TakeEndState() {
        const StepStateRec was = block_.step;
        StoreAnalysisSnapshot(block_);
        const double shift = block_.step.time - was.time;
        block_.step.time = was.time;
        block_.step.stepCount = was.stepCount;
        if (block_.step.lastDriveEdgeTime != NOT_SET) block_.step.lastDriveEdgeTime -= shift;
    }

    int32_t Limit(int level, UINT second) {
        if (converged_[level] || counter_[level] < limit_) return 0;
        limitSecond_ = second;
        return 3;
    }

    void EnterInner(int level) {
        if (level != 2) counter_[level + 1] = 0;
        if (level >= 3 && level <= 6)
            for (IterationVar& v : var_[level + 1]) v.factor = 0.9;
    }

    // Clamp capacitor voltage and its difference term, measured by a mode-2 run.
    static void AdaptClampFactor(double& factor, double error, double previousError, int32_t sign,
                                 int32_t previousSign) {
        const double e = std::fabs(error), p = std::fabs(previousError);
        if (e > p) factor /= 2.0;
        else if (e > 0.5 * p && sign != previousSign) factor /= 2.0;
        else if (e > 0.7 * p && sign == previousSign) factor *= 1.5;
    }

    int32_t Level1() {
        const bool clamp = ctx_.pPrimaryInput->hasClampCapacitor != 0;
        do {
            ++counter_[1];
            converged_[1] = 1;
            if (counter_[1] > 1) {
                previousError1_ = error1_;
                previousSign1_ = sign1_;
            }
            EnterInner(1);
            factor2_ = 2.0;
            previousError2_ = 0.0;
            counter_[2] = 0;
            if (const int32_t r = Level2()) return r;
            if (clamp) {
                // The mean of the measured current extremes against the block's current: the
                // drift of the same quantity, so both sides are amperes.
                error1_ = (r_.max2 + r_.min2) / 2.0 - block_.primary.clampCapacitorCurrent;
                sign1_ = error1_ > 0.0 ? 1 : 0;
                AdaptClampFactor(factor1_, error1_, previousError1_, sign1_, previousSign1_);
                block_.primary.clampCapacitorCurrent += factor1_ * error1_;
                block_.primary.transformerPrimaryCurrent = block_.primary.clampCapacitorCurrent;
                block_.primary.primaryWindingCurrent = block_.primary.clampCapacitorCurrent;
                const double e = std::fabs(error1_);
                if (counter_[1] == 1 ||
                    (e > 5e-5 * std::fabs(ctx_.primary.clampCapacitorCurrent) && e > 0.001 && factor1_ > 0.01))
                    converged_[1] = 0;
            }
            if (const int32_t r = Limit(1, 52217)) return r;
        } while (!converged_[1]);
        return 0;
    }

    int32_t Level2() {
        const bool clamp = ctx_.pPrimaryInput->hasClampCapacitor != 0;
        do {
            ++counter_[2];
            converged_[2] = 1;
            if (counter_[2] > 1) {
                previousError2_ = error2_;
                previousSign2_ = sign2_;
            }
            EnterInner(2);
            if (const int32_t r = Level3()) return r;
            if (clamp) {
                LoopCyclesResult m;
                const int32_t run = RunLoopCycles(&start_, &end_, m, 2, 0.0);
                if (run == 1) {
                    Code(5036);
                    ReportMessageFirstBox(52217);
                    ctx_.pParams->runStatus = 2;
                    return 1;
                }
                if (run == 2) {
                    Code(5037);
                    ctx_.pParams->runStatus = 2;
                    return 2;
                }
                r_.max1 = m.max1;
                r_.min1 = m.min1;
                r_.max2 = m.max2;
                r_.min2 = m.min2;
                error2_ = (m.max1 + m.min1) / 2.0 - block_.primary.clampCapacitorVoltage;
                sign2_ = error2_ > 0.0 ? 1 : 0;
                AdaptClampFactor(factor2_, error2_, previousError2_, sign2_, previousSign2_);
                block_.primary.clampCapacitorVoltage += factor2_ * error2_;
                block_.primary.clampCapacitorVoltageState = block_.primary.clampCapacitorVoltage;
                const double e = std::fabs(error2_);
                if (counter_[2] == 1 ||
                    (e > 5e-5 * std::fabs(ctx_.primary.clampCapacitorVoltage) && e > 0.001 && factor2_ > 0.01))
                    converged_[2] = 0;
                LoadAnalysisSnapshot(block_);
            }
            if (const int32_t r = Limit(2, 52217)) return r;
        } while (!converged_[2]);
        return 0;
    }

    int32_t Level3() {
        const ControlInputRec& ci = *ctx_.pControlInput;
        do {
            ++counter_[3];
            EnterInner(3);
            if (const int32_t r = Level4()) return r;
            if (!ci.hasCurrentAmp) {
                converged_[3] = 1;
            } else {
                const double period = ctx_.stepState.switchingPeriod;
                // A gain the design does not set adds nothing.
                const double gainA = Given(ci.currentAmpGainA);
                const double gainB = Given(ci.currentAmpGainB);
                const double drift = gainB * r_.integralB / period;
                const double dc = end_.currentEaOutput - start_.currentEaOutput;
                const double da = end_.currentAmpStateA - start_.currentAmpStateA;
                const double db = end_.currentAmpStateB - start_.currentAmpStateB;
                // Small in size: a large negative drift is no convergence.
                if (std::fabs(drift) < 0.001 && std::fabs(dc) < 0.001 && std::fabs(db) < 0.001 &&
                    std::fabs(da) < 0.001) {
                    block_.control.currentAmpStateA += gainA * r_.integralA / period;
                    converged_[3] = 1;
                } else {
                    block_.control.currentAmpStateB += (db - drift) / 2.0;
                    block_.control.currentAmpStateA += (da - drift) / 2.0;
                }
            }
            LoadAnalysisSnapshot(block_);
            if (const int32_t r = Limit(3, 52186)) return r;
        } while (!converged_[3]);
        return 0;
    }

    // Levels 4 to 6: one correction per output and level, then the block loaded again.
    int32_t OutputLevel(int level) {
        const int32_t n = OutputsInUse(ctx_);
        do {
            ++counter_[level];
            converged_[level] = 1;
            EnterInner(level);
            if (const int32_t r = level == 6 ? Level7() : OutputLevel(level + 1)) return r;
            for (int32_t k = n; k >= 1; --k)
                if (!CorrectOutput(level, k)) {
                    static constexpr int kFirstCode[kLevels] = {0, 0, 0, 0, 5026, 5022, 5018, 5014};
                    Code(kFirstCode[level] + (4 - k));
                    ReportMessage1FirstBox(52203, k);
                    return 1;
                }
            LoadAnalysisSnapshot(block_);
            if (const int32_t r = Limit(level, 0)) return r;
        } while (!converged_[level]);
        return 0;
    }

    int32_t Level4() { return OutputLevel(4); }

    int32_t Level7() {
        const int32_t n = OutputsInUse(ctx_);
        do {
            ++counter_[7];
            converged_[7] = 1;
            const int32_t r = FindControlOffset(&start_, &end_, block_, &offset_, r_);
            if (r == 1) {
                Code(5032);
                ctx_.pParams->runStatus = 2;
                return 1;
            }
            if (r == 2) {
                Code(5033);
                ctx_.pParams->runStatus = 2;
                return 2;
            }
            if (r == 3) {
                limitCode_ = 5034;
                return 3;
            }
            for (int32_t k = n; k >= 1; --k)
                if (!CorrectOutput(7, k)) {
                    Code(5014 + (4 - k));
                    ReportMessage1FirstBox(52203, k);
                    return 1;
                }
            LoadAnalysisSnapshot(block_);
            if (const int32_t r2 = Limit(7, 0)) return r2;
        } while (!converged_[7]);
        return 0;
    }

    int32_t CorrectOutput(int level, int32_t k) {
        // Over a periodic source's cycle the outputs move from one switching period to the next
        // by the source's own swing: only the solve over whole cycles corrects them.
        if (SourceCyclePeriods() > 1) return 1;
        const int32_t j = k - 1;
        const OutputFilterInputRec& fi = *ctx_.pOutputFilterInput[j];
        const OutputFilterStateRec& f = block_.outputFilter[j];
        const double period = ctx_.stepState.switchingPeriod;
        const double load = block_.loadNetwork[j].loadCurrent;
        IterationVar& v = var_[level][j];
        int32_t* flag = &converged_[level];
        switch (level) {
        case 4: {
            const OutputChokeStateRec& ch = block_.outputChoke[j];
            const double tol = period * ctx_.pLoadNetworkInput[j]->outputVoltage / ch.inductance / 100.0;
            double value = ch.chokeCurrent;
            if (!CorrectQuantity(v, flag, &value, start_.choke[j], end_.choke[j], tol, 5009)) return 0;
            // The step takes the freewheeling rectifier's current as the choke's at the start.
            SetBlockValue(block_, j, kChoke, value);
            return 1;
        }
        case 5: {
            const double tol = period * load / fi.capACapacitance / 100.0;
            double value = f.capAVoltage;
            if (!CorrectQuantity(v, flag, &value, start_.capA[j], end_.capA[j], tol, 5010)) return 0;
            SetBlockValue(block_, j, kCapA, value);
            if (fi.hasCapA2) SetBlockValue(block_, j, kCapA2, value);
            return 1;
        }
        case 6: {
            if (!fi.hasInductorB) return 1;
            const double tol = 0.001 * load;
            double value = f.inductorBCurrent;
            if (!CorrectQuantity(v, flag, &value, start_.inductorB[j], end_.inductorB[j], tol, 5011)) return 0;
            SetBlockValue(block_, j, kInductorB, value);
            return 1;
        }
        default: {
            if (!fi.hasCapB) return 1;
            const double tol = period * load / fi.capBCapacitance / 100.0;
            double value = f.capBVoltage;
            if (!CorrectQuantity(v, flag, &value, start_.capB[j], end_.capB[j], tol, 5012)) return 0;
            SetBlockValue(block_, j, kCapB, value);
            if (fi.hasCapB2) SetBlockValue(block_, j, kCapB2, value);
            return 1;
        }
        }
    }

    AnalysisContext& ctx_;
    const int32_t limit_;
    AnalysisStateBlock block_;
    bool periodic_ = false;
    TrialMemo memo_;
    // The slot count where every slot relaxed (in the last Jacobian, or in Relax's steps), else 0.
    int32_t relaxingSlots_ = 0;
    // The last Jacobian's map grows a disturbance (kUnstableGrowth).
    bool unstable_ = false;
    AnalysisStateBlock base_;  // the shooting step's start
    AnalysisStateBlock best_;
    CycleSample start_{};
    CycleSample end_{};
    LoopCyclesResult r_;
    IterationVar var_[kLevels][kMaxOutputs];
    int32_t counter_[kLevels] = {};
    int32_t converged_[kLevels] = {};
    double offset_ = 0.0;
    int limitCode_ = 0;
    int32_t shootingSteps_ = 0;
    UINT limitSecond_ = 0;
    bool refined_ = false;
    double error1_ = 0.0, previousError1_ = 0.0, factor1_ = 2.0;
    int32_t sign1_ = 0, previousSign1_ = 0;
    double error2_ = 0.0, previousError2_ = 0.0, factor2_ = 2.0;
    int32_t sign2_ = 0, previousSign2_ = 0;
};

// The reset capacitor's ring with the magnetising inductance, 2·pi·sqrt(Lp·Cr), spans more than
// kRingWindow periods. Where the ring dies within a few periods a drift left after the run-out is
// the magnetising current's relaxation through a core-loss resistance across the winding, which
// the outputs' point hardly follows: resonant_reset at its own 100 kHz (a ring of 13 us, 1.3
// periods) with 1 kW and 2.7 kW on its transformer started 0.04 % and 0.18 % from the turn-on.
// (A ring not yet known counts as spanning it.)
bool RingSpansTheWindow(const AnalysisContext& ctx) { return !(ClampRingPeriods(ctx) <= kRingWindow); }

}  // namespace

int32_t RunQuickShootingStep() {
    AnalysisContext& ctx = *GetAnalysisContext();
    auto loop = std::make_unique<InitLoop>(ctx);
    loop->Store();
    bool converged = false;
    // On an AC line the bulk charges at the line's peaks through the line's own impedance: a
    // fast line (its period short against the bulk's discharge) leaves it well below the
    // estimate's peak, and the shooting's slots leave the bulk and the line side alone. The
    // filters' solve takes them with the outputs where the source's cycles leave the bulk
    // drifting.
    const bool acLine = std::fabs(ctx.pLineSourceInput->lineMagnitude) > 0.0;
    // Over a periodic source's cycle the line side and the bulk are off the estimate as much as
    // the outputs, and a Jacobian would take one whole cycle per state: the cycles run on first.
    if (SourceCyclePeriods() > 1) {
        double bulkDrift = 0.0;  // V over the last cycle run
        if (const int32_t r = loop->RunOnSourceCycles(kQuickShootingIterations, &converged, &bulkDrift)) return r;
        if (converged) return 0;
        if (acLine && bulkDrift > kBulkDriftToSolve * std::fabs(ctx.inputCapacitor.inputVoltage))
            if (const int32_t r = loop->Refine()) return r;
        return loop->Shoot(&converged, kQuickShootingIterations);
    }
    if (acLine)
        if (const int32_t r = loop->Refine()) return r;
    if (const int32_t r = loop->Shoot(&converged, kQuickShootingIterations)) return r;
    // The outputs found, the line placed at what the stage draws there, and the outputs again
    // against the bulk that leaves.
    bool placed = false;
    if (!acLine)
        if (const int32_t r = loop->PlaceDcLine(&placed)) return r;
    if (placed)
        if (const int32_t r = loop->Shoot(&converged, kQuickShootingIterations)) return r;
    // An active clamp's ring the steps did not close in on goes on through the run, the
    // primary's peaks differing from period to period while the outputs hardly move (20 MHz:
    // 1.6 %): it says so. (One a core-loss resistance damps within the run's first tenth is
    // gone by the windows the run's repeat check judges.)
    if (!converged && ActiveClampRingSolved(ctx) && ActiveClampRingOutlastsTheStart(ctx))
        ctx.steadyStateUnsettled = true;
    if ((ctx.pPrimaryInput->topology | 1) != kResonantResetFamily) return 0;
    bool settled = false;
    if (const int32_t r = loop->RunOutResetRing(kResetRingPeriods, &settled)) return r;
    if (settled) return loop->Shoot(&converged, kQuickShootingIterations);
    // Far above the ring's own frequency the switch cuts it short every period and the
    // capacitor and magnetising current walk to their point over a hundred periods and more
    // (resonant_reset at 1 MHz: 88.7 V of 95.9 V after the forty): the output's Newton point
    // would be solved against a primary still on its way. The filters' solve takes the
    // primary's capacitor and current with them.
    if (const int32_t r = loop->Refine()) return r;
    if (const int32_t r = loop->Shoot(&converged, kQuickShootingIterations)) return r;
    // A ring spanning many periods leaves the outputs' point moving with it through the run,
    // whatever the solve took. A shorter one whose solve ended off its point (the solve keeps
    // its nearest state, and the run starts there) is said only where the outputs still move at
    // the run's end: with 8 W on its transformer resonant_reset's solve ended unconverged on a
    // start 0.003 % from the turn-on's point.
    if (RingSpansTheWindow(ctx))
        ctx.steadyStateUnsettled = true;
    else if (!loop->Periodic())
        ctx.steadyStateLeft = true;
    return 0;
}

namespace {

// The stabilisation periods from the point found, then the run clock from 0.
int32_t SettleFromPeriodicPoint(double settle) {
    AnalysisContext& ctx = *GetAnalysisContext();
    if (const int32_t r = BalanceHystereticFilter()) {
        Code(r == 1 ? 5030 : 5031);
        ctx.pParams->runStatus = 2;
        return r;
    }
    SetSourcePhases(settle);
    PrimaryWalk walk;
    LoopCyclesResult r;
    const int32_t run = RunLoopCycles(nullptr, nullptr, r, 1, settle, &walk);
    if (run == 0 && walk.Walks(ctx)) ctx.steadyStateUnsettled = true;
    if (run == 1) {
        Code(5030);
        ctx.pParams->runStatus = 2;
        return 1;
    }
    if (run == 2) {
        Code(5031);
        ctx.pParams->runStatus = 2;
        return 2;
    }
    ResetRunClock();
    return 0;
}

}  // namespace

int32_t RunInitializationLoop() {
    AnalysisContext& ctx = *GetAnalysisContext();
    ctx.steadyStateUnsettled = false;
    ctx.steadyStateLeft = false;
    ctx.stepState.settling = 1;
    PostRunStatus(998);
    if (!InitializeAnalysis()) {
        Code(5013);
        ReportMessageFirstBox(52085);
        return 1;
    }
    if (ctx.pSettings->analysisKind == 0) return 0;
    // The trial periods step the engine: it needs its transformer values first.
    if (!PrepareStepEngine()) return 1;

    const double period = ctx.stepState.switchingPeriod > 0.0 ? ctx.stepState.switchingPeriod
                                                              : ctx.pSettings->switchingPeriodSetting;
    const double settle = ctx.pSettings->stabilisationCycles * period;
    // The sources at the phases the settling starts from, so that the state searched over
    // their cycle is the one the settling carries on.
    SetSourcePhases(settle);
    // Hysteretic control sensing the output capacitors starts the quick way. While the sense
    // diode's rectifier 1 alone conducted, the sense turned on where it fell onto the bias and
    // the period map had no smooth periodic point (the levels' 10 mV control steps and a Newton
    // solve fell off that edge); with both rectifiers a bias within their knees still leaves a
    // dead band about the node's DC. The estimate sits on the window's cycle, and the quick
    // start's three steps (the best kept) and the stabilisation periods take it onto it.
    const ControlInputRec& ci = *ctx.pControlInput;
    if (ci.controlMode == 3 && ci.senseSource == 2) {
        // The user asked for the precise search: the start found another way is said.
        ReportMessage(kQuickStartInstead, TRUE);
        if (const int32_t r = RunQuickShootingStep()) {
            Code(r == 1 ? 5030 : 5031);
            return r;
        }
        return SettleFromPeriodicPoint(settle);
    }
    // The block and its working data are large; one per call, never inside the step loop.
    auto loop = std::make_unique<InitLoop>(ctx);
    // The shooting refinement first takes the estimate to the periodic point, so that the
    // levels' corrections start where their drifts are small, and again on what they leave.
    bool converged = false;
    // The user's iteration limit bounds the shooting steps of both calls together.
    const int32_t shooting = std::min(ctx.pSettings->initIterationLimit, kShootingIterations);
    loop->Store();
    // Over a periodic source's cycle the filters' relaxation (the levels' first step) takes
    // the line side and the outputs to the point before any slot is solved: the shooting from
    // the estimate would measure its Jacobian over whole cycles from a bulk still off.
    if (SourceCyclePeriods() <= 1)
        if (const int32_t r = loop->Shoot(&converged, shooting)) return r;
    const int32_t levels = loop->Run();
    if (levels != 0 && levels != 3) return levels;
    // The levels found the point where the first shooting did not.
    if (levels == 0) ctx.steadyStateUnsettled = false;
    if (const int32_t r = loop->Refine()) return r;
    if (const int32_t r = loop->Shoot(&converged, shooting - loop->ShootingSteps())) return r;
    // A level at its limit ends the loop only when the refinement cannot find the point either.
    if (levels == 3 && !converged) {
        loop->ReportLimit();
        return 3;
    }
    if (!converged && ActiveClampRingSolved(ctx) && ActiveClampRingOutlastsTheStart(ctx))
        ctx.steadyStateUnsettled = true;
    loop->FoldOffset();
    return SettleFromPeriodicPoint(settle);
}

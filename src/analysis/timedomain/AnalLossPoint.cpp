#include "analysis/timedomain/AnalLossPoint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalSrcCycle.h"
#include "analysis/models/AnalInSS.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalChck.h"
#include "analysis/timedomain/AnalFigures.h"
#include "analysis/timedomain/AnalLoop.h"
#include "analysis/timedomain/AnalLoopShared.h"
#include "analysis/timedomain/AnalLpQk.h"
#include "analysis/timedomain/AnalRepeat.h"
#include "analysis/timedomain/AnalTime.h"
#include "platform/core/Event.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"

namespace {

// The periods c is measured over on a DC line: a hysteretic loop's cycle of a dozen periods
// and more; the sources' common period where longer.
constexpr int32_t kMeasurePeriods = 16;
// The periods run from the point found before the measure.
constexpr int32_t kSettlePeriods = 100;
// At least this many of the measure's own cycles run before it (a line's filter rings for them).
constexpr int32_t kSettleCycles = 2;

// The byte copy holds only while the context is plain data: a container or any member with a
// copy of its own added to a record later would be copied as a pointer and freed twice.
static_assert(std::is_trivially_copyable_v<AnalysisContext>, "the run context is copied byte for byte");

// A copy of the whole context: the run's start, or the lossless operating point. A search
// leaves state behind that a start does not reset (the step's clock and history, the
// rectifiers', the line's), and a search begun from the last one's, or a new search of the
// operating point for each resistance, left the slow states elsewhere each time: the same
// resistance measured a c up to 15 % apart from one trial to the next (a loop whose search
// ends at its limit), and the resistance found differed between builds.
class ContextCopy {
public:
    ContextCopy() : copy_(std::make_unique<std::byte[]>(sizeof(AnalysisContext))) {}
    void Take(const AnalysisContext& ctx) {
        std::memcpy(copy_.get(), static_cast<const void*>(&ctx), sizeof(AnalysisContext));
        taken_ = true;
    }
    bool Taken() const { return taken_; }
    void Forget() { taken_ = false; }
    // The copy back, with the given held point.
    void Restore(AnalysisContext& ctx, MagneticLossStore::HeldPoint point) const {
        std::memcpy(static_cast<void*>(&ctx), copy_.get(), sizeof(AnalysisContext));
        ctx.engine.loss.point = point;
    }

private:
    std::unique_ptr<std::byte[]> copy_;
    bool taken_ = false;
};

// The most a trial's resistances differ from the last trial's (in ln R) for it to run on from it.
constexpr double kRunOnSpread = 0.7;
// On the walk down from a measured peak, a factor e a trial: each runs on from the last. From the
// lossless point each started with its converter running down, some 1,000 steps a period for its
// first 160 periods (hysteretic's choke at 5.51 W: 1.46 million steps of trials, 0.68 run on).
constexpr double kDescentSpread = 1.01;

// The search's work, in switching periods of its trials (their settling and windows): a bound
// by count gives a design the same search on every machine and in every build, where one of
// 20 s of CPU refused ac_bridge behind a line filter on a loaded machine and in a Debug build,
// and carried it on a quiet one. The lossless point's start and measure and a trial's search of
// its operating point are bounded by their own counts (the user's iteration limit, the
// stabilisation periods, the windows). Where it runs out, the run holds the best resistances
// measured and its own check says what they took. On a DC line hysteretic_caps' sense
// transformer searches longest, its comparator's cycles leaving each trial 100 periods to settle:
// at 0.1 mW more than 40,000 periods, 5 s of CPU; at 1 mW, bounded at 12,000, its best resistance
// took 14 % more, and the run failed. Others take at most some 5,000 (uvlo's transformer at 40 W,
// four_outputs' fourth choke 2 % beyond its reach 3,000). On an
// AC line a trial holds two measures of the sources' common period and more, or, taken line
// period by line period, four line periods (60 Hz at 100 kHz: 10,000 and 6,700 periods): the
// bound is that of 12 to 19 such trials (acl's choke and ac_bridge's line filter past their
// peaks run it out).
constexpr int64_t kMostSearchPeriods = 24000;
constexpr int64_t kMostSearchMeasures = 24;
// On a DC line the bound holds every trial the search may run (kCoreLossSearches), each run to
// its windows' bound: a clock far above the converter's own filters leaves its slow states
// thousands of periods to settle, and each trial runs its whole 3,000 (magnetic_losses' 100 uF
// into 5 ohm spans 5,000 periods at 10 MHz). Held to 24,000 periods, eight such trials, the
// search of its choke's 0.5 W ran out three trials in, on its way, at 10 and 14 MHz: the run held
// a resistance taking 0.28 W and 0.20 W and failed its check. Now it is refused before the run,
// naming the most the choke takes there (0.354 W at 10 MHz, some 80,000 periods of trials to
// its peak), and at 5 MHz carried in four trials.
// A test's own bound on the trials' periods (0: the above).
int64_t g_searchPeriods = 0;
// A test's own bound on the trials (0: kCoreLossSearches).
int32_t g_searchTrials = 0;

// The periods left to the trials.
class SearchBudget {
public:
    explicit SearchBudget(int64_t periods) : left_(periods) {}
    // Spends the periods stepped; false once none are left.
    bool Spend(double periods) {
        left_ -= int64_t(std::ceil(periods - 1e-9));
        return left_ > 0;
    }
    bool Spent() const { return left_ <= 0; }
    // Once only: the periods given again, for the trials measured at full settling.
    void Renew(int64_t periods) {
        if (renewed_) return;
        renewed_ = true;
        left_ = std::max<int64_t>(left_, 0) + periods;
    }

private:
    int64_t left_;
    bool renewed_ = false;
};

// The searches' own messages are not the run's: a trial resistance that stops the converter
// says nothing, and the run's own start says what it has to.
class QuietSink : public fw::BoxlessSink {
public:
    explicit QuietSink(fw::ReportSink& to) : fw::BoxlessSink(to) {}
    // The settling's progress shows the search's, by its trial.
    bool PostToMainWindow(uint32_t message, intptr_t wParam, intptr_t lParam) override {
        if (message == WM_ANALYSIS_PROGRESS && wParam == 998) wParam = kCoreLossProgress + trial;
        return fw::BoxlessSink::PostToMainWindow(message, wParam, lParam);
    }
    int32_t trial = 0;
};

bool HystereticOnCapacitors(const AnalysisContext& ctx) {
    return ctx.pControlInput->controlMode == 3 && ctx.pControlInput->senseSource == 2;
}

// The search's run is a steady state's, whose tables the trials look at.
void AsSteadyState(AnalysisContext& ctx) {
    if (ctx.pSettings->analysisKind == 0) ctx.pSettings->analysisKind = 1;
}

// The operating point, searched as a steady-state start whatever the run's kind and start (the
// resistances are the design's, the same for every run): precise, or quick where asked: 0, 1
// failed, 2 quit.
int32_t StartAtOperatingPoint(AnalysisContext& ctx, bool quick = false) {
    AsSteadyState(ctx);
    ctx.pSettings->skipInitializationLoop = 0;
    // Hysteretic control sensing the capacitors starts as the quick start does (AnalLoop.cpp).
    int32_t start = quick || HystereticOnCapacitors(ctx) ? 3 : RunInitializationLoop();
    if (start == 3) start = RunQuickOperatingPoint();
    if (start == 0 && !PrepareStepEngine()) start = 1;
    return start == 0 || start == 2 ? start : 1;
}

// The windows c is measured over until it stops moving: each of the measure's length, at most
// this many periods of them in a trial, and the share of c within which it has settled.
constexpr int32_t kMostSettlePeriods = 3000;
constexpr int32_t kLeastWindows = 2;
constexpr double kSettledShare = 1e-3;
// A trial whose c lies far from its resistance's own takes no root there: its c is needed only
// to this share of how far (in ln c) it lies, which steers the next trial as well.
constexpr double kTrialShare = 0.1;
// The longest way, in those shares, from the last window to a limit the blocks point to that
// is taken before the windows run out.
constexpr double kMostTail = 10.0;

// Where c is headed after n windows, from the means of three blocks of n/3 windows each (the
// oldest windows left out where n is not a multiple of 3): a slow state decaying runs the
// block means as a geometric series, B2 + e2·r/(1 - r) with e the steps between them and r
// their ratio; means that turn (ripple) are settled at the last block's mean where they step by
// less than near. NaN where neither holds (still rising, or a drift not yet shaped). *last: the
// last block's mean.
double BlockLimit(const double* sums, int32_t stride, int32_t n, int32_t i, double near, double* last) {
    const int32_t m = n / 3, s = n - 3 * m;
    double b[3];
    for (int32_t k = 0; k < 3; ++k) b[k] = (sums[(s + (k + 1) * m) * stride + i] - sums[(s + k * m) * stride + i]) / m;
    *last = b[2];
    const double e1 = b[1] - b[0], e2 = b[2] - b[1];
    const double r = e1 != 0.0 ? e2 / e1 : 0.0;
    if (r > 0.0 && r < 1.0) {
        // A c that runs down to nothing (a near-short's circulating current dying away) takes
        // nothing there.
        return std::fmax(b[2] + e2 * r / (1.0 - r), 0.0);
    }
    return r <= 0.0 && std::fabs(e1) <= near && std::fabs(e2) <= near ? b[2] : NAN;
}

// The windows a falling c is judged over, and whether the means of three blocks of the first n
// windows (the oldest left out where n is not a multiple of 3) each fall below the last.
constexpr int32_t kFallingWindows = 9;
bool Falling(const double* sums, int32_t stride, int32_t n, int32_t i) {
    const int32_t m = n / 3, s = n - 3 * m;
    double b[3];
    for (int32_t k = 0; k < 3; ++k) b[k] = (sums[(s + (k + 1) * m) * stride + i] - sums[(s + k * m) * stride + i]) / m;
    return b[1] < b[0] && b[2] < b[1];
}

// Where n windows scatter about a mean rather than move (a comparator's cycles moving c from one
// window to the next): true, with the mean of the last two of three blocks of n/3 windows and its
// standard error, where both steps between the block means lie within three standard errors of
// the windows' scatter. The scatter is taken from successive windows' differences, which a smooth
// drift hardly enters; with fewer than three windows a block, a drift's steps could pass for it.
bool ScatteredMean(const double* sums, const double* jumps, int32_t stride, int32_t n, int32_t i, double* mean,
                   double* error) {
    const int32_t m = n / 3, s = n - 3 * m;
    if (m < 3) return false;
    double b[3];
    for (int32_t k = 0; k < 3; ++k) b[k] = (sums[(s + (k + 1) * m) * stride + i] - sums[(s + k * m) * stride + i]) / m;
    const int32_t from = s + m + 1;
    const double variance = (jumps[n * stride + i] - jumps[from * stride + i]) / (2.0 * (n - from));
    const double chance = 3.0 * std::sqrt(2.0 * variance / m);
    if (!(std::fabs(b[1] - b[0]) <= chance && std::fabs(b[2] - b[1]) <= chance)) return false;
    *mean = 0.5 * (b[1] + b[2]);
    *error = std::sqrt(variance / (2.0 * m));
    return true;
}

// The converter's whole state (AnalRepeat.h's), its mean over each window of the measure as the
// step samples it at each period's start. c that has stopped, or whose blocks point to a limit,
// is no point while a slower state still moves under it: uvlo's bulk, charging through its line's
// 10 ohm over some 2,000 periods, turned c from rising to falling as the control ran into its
// duty limit; c stood still for four windows at 12.49 ohm and took 39.9 W there, where the run,
// the bulk settled 1.5 V lower, took 37.8 W.
// The share of c (kTrialShare of its miss) up to which a trial is near enough its root for the
// state under it to be watched: within some 20 % of it.
constexpr double kWatchedShare = 0.02;
// A move below this is none (V or A): a ratio of two stays a number, and a square does not
// underflow.
constexpr double kNothing = 1e-100;

class StateWatch {
public:
    StateWatch(AnalysisContext& ctx, int32_t windows) : ctx_(ctx), horizon_(windows) {
        repeat_.Watch(ctx);
        count_ = repeat_.Count();
        const size_t size = size_t(windows + 2) * size_t(count_);
        sums_.assign(size, 0.0);
        variances_.assign(size, 0.0);
        limits_.assign(size, NAN);
        mean_.assign(size_t(count_), 0.0);
        variance_.assign(size_t(count_), 0.0);
        ctx_.steadyStateRepeat = &repeat_;
    }
    ~StateWatch() { ctx_.steadyStateRepeat = nullptr; }
    StateWatch(const StateWatch&) = delete;
    StateWatch& operator=(const StateWatch&) = delete;
    // The window just run, as the next sample.
    void Sample() {
        repeat_.TakeWindow(mean_.data(), variance_.data());
        const size_t at = size_t(samples_ + 1) * count_, before = size_t(samples_) * count_;
        if (at + count_ > sums_.size()) return;
        for (int32_t i = 0; i < count_; ++i) {
            sums_[at + i] = sums_[before + i] + mean_[i];
            variances_[at + i] = variances_[before + i] + variance_[i];
        }
        ++samples_;
        for (int32_t i = 0; i < count_; ++i) limits_[size_t(samples_) * count_ + i] = Limit(samples_, i, nullptr);
    }
    // Every state still (its last blocks' step within chance or the part of its scale given), or
    // a geometric run whose limit the blocks of the last n, 2n/3 and n/2 windows agree on, within it.
    bool Settled(double part) const {
        for (int32_t i = 0; i < count_; ++i) {
            if (repeat_.Clamped(i)) continue;
            double left = 0.0;
            const double limit = Limit(samples_, i, &left);
            const double share = part * repeat_.Scale(i);
            // Quiet comparisons: the steps watch the floating-point flags, and a limit may be NaN.
            if (std::islessequal(left, share)) continue;
            const int32_t n = samples_;
            if (n >= 6 && std::isfinite(limit) &&
                std::islessequal(std::fabs(limit - limits_[size_t(2 * n / 3) * count_ + i]), share) &&
                std::islessequal(std::fabs(limit - limits_[size_t(n / 2) * count_ + i]), share))
                continue;
            return false;
        }
        return true;
    }

private:
    // From the first n windows' three blocks (the oldest left out where n is not a multiple of 3):
    // the limit a geometric run points to (NaN where none), and in *left the way still to go.
    double Limit(int32_t n, int32_t i, double* left) const {
        const int32_t m = n / 3, s = n - 3 * m;
        if (m < 1) {
            if (left) *left = HUGE_VAL;
            return NAN;
        }
        const auto block = [&](const std::vector<double>& v, int32_t k) {
            return (v[size_t(s + (k + 1) * m) * count_ + i] - v[size_t(s + k * m) * count_ + i]) / m;
        };
        const double b[3] = {block(sums_, 0), block(sums_, 1), block(sums_, 2)};
        // The variance of a block's mean, from the periods' scatter within its windows.
        const double spread = std::fmax(block(variances_, 1), block(variances_, 2)) / m;
        const double e1 = b[1] - b[0], e2 = b[2] - b[1];
        if (!std::isfinite(e1) || !std::isfinite(e2) || !std::isfinite(spread)) {
            if (left) *left = HUGE_VAL;
            return NAN;
        }
        // A ratio that would leave the numbers (the steps watch the floating-point flags) stands
        // for one that does not contract, or for none.
        const double r = std::fabs(e2) < kNothing ? 0.0 : std::fabs(e1) < kNothing ? HUGE_VAL : e2 / e1;
        double way = HUGE_VAL, limit = NAN;
        // A step within three standard errors of the periods' scatter is chance (a comparator
        // that skips pulses).
        if (std::fabs(e2) <= 3.0 * std::sqrt(2.0 * spread)) way = 0.0;
        else if (r > 0.0 && r < 1.0) {
            way = std::fabs(e2) * r / (1.0 - r);
            limit = b[2] + e2 * r / (1.0 - r);
        } else if (r <= 0.0) way = std::fmax(std::fabs(e1), std::fabs(e2));
        // Steps that do not shrink: the way a drift at the last block's rate goes over all the
        // windows the measure has, as c's own drift is judged. Taken as endless, a state creeping
        // 2e-4 of its scale a block under hysteretic's comparator held each choke trial near its
        // root for five measures of 187 windows, and the search's periods ran out after five
        // trials: 6.2 W ran and failed its check, and the refusals named 4.7 to 5.46 W.
        else way = std::fabs(e2) / m * horizon_;
        if (left) *left = way;
        return limit;
    }

    AnalysisContext& ctx_;
    SteadyStateRepeat repeat_;
    int32_t count_ = 0, samples_ = 0;
    const int32_t horizon_;  // the windows the measure has
    std::vector<double> sums_, variances_, limits_, mean_, variance_;
};

// A trial run on from the lossless point or the last trial whose c still moves after this many
// windows has a slow state to carry to its own point (a regulated loop, a bulk charging through
// its line's resistance): peak_current's transformer at 6 W ran 62 windows, and its choke 72,
// c falling and rising 7 % on the way. Its operating point is then searched with the trial's
// resistances in place, and the trials that follow start from it; once in a search, or again
// only after one that settled its trial at once, since a search is dear on some designs and does
// not settle every slow state (uvlo's bulk still moved c for 40 windows after it).
// passive_clamp's transformer at 6.9 W, whose search with a resistance costs 40 windows, takes
// its far trial's limit at 12 windows instead. At 24
// windows, the search again cost hysteretic's choke at 6 W a quarter of a second of windows
// where the search itself took 0.01 s.
constexpr int32_t kMostWindowsBeforeSearch = 12;
// The references held by the undervolt lockout: the bulk has fallen to its turn-off level.
// A trial ends there rather than after windows of a stopped converter.
bool LockedOut(const AnalysisContext& ctx) { return ctx.control.referenceLockout != 0; }

// A converter that a trial resistance stops carries no core loss: what the resistance takes
// there is the stopped converter's (current_limit's transformer took 4.2 W at 1.51 ohm, its
// current limit ending every pulse at once, duty 0.003, the output at 2.5 mV of the 4.11 V it
// gives without the loss; 4.0 W ran at 42 ohm with 2.18 V). Every output's mean over the window
// c is taken from at this share of its lossless mean or below ends the trial as the lockout
// does; the refusal then names the most the part takes while the converter runs. The window
// holds whole periods of the sources: read at its end, at one phase of an AC line, ac_bridge's
// transformer at 2862 W stood at nothing at the line's trough where it ran at 3.9 V over the
// line period.
constexpr double kStoppedShare = 0.05;
// Each output's mean over the last window measured, and over the lossless point's (0: none to
// judge by).
double g_windowOutputs[kMaxOutputs] = {};
double g_losslessOutputs[kMaxOutputs] = {};

// The ledger of the window the last trial took its c from, where that window made energy (not
// measured: it did not, or was not judged).
EnergyLedger g_trialMadeEnergy;

void TakeWindowOutputs(const AnalysisContext& ctx, const OutputAreas& areas) {
    for (int32_t j = 0; j < kMaxOutputs; ++j) {
        const double v = j < ctx.pSettings->outputCount && areas.time > 0.0 ? areas.area[j] / areas.time : 0.0;
        g_windowOutputs[j] = std::isfinite(v) ? std::fabs(v) : NAN;
    }
}

void TakeLosslessOutputs() {
    for (int32_t j = 0; j < kMaxOutputs; ++j)
        g_losslessOutputs[j] = std::isfinite(g_windowOutputs[j]) ? g_windowOutputs[j] : 0.0;
}

bool ConverterStopped(const AnalysisContext& ctx) {
    bool judged = false;
    for (int32_t j = 0; j < kMaxOutputs && j < ctx.pSettings->outputCount; ++j) {
        const double v0 = g_losslessOutputs[j], v = g_windowOutputs[j];
        if (!(v0 > 0.0)) continue;
        if (!(v <= kStoppedShare * v0)) return false;
        judged = true;
    }
    return judged;
}

// The lossless point of a DC line is started quick, and searched precisely only where its c
// still moves after this many windows: resonant_reset's precise search cost 1.7e9 instructions
// of its 2.4e9, in trial periods refining its output filters, where the quick start settled in
// three windows; uvlo's bulk, charging through 10 ohm, settles over thousands of periods from
// the quick start and is searched.
constexpr int32_t kMostQuickWindows = 3;
// There a c whose last step is at most this share of the one before runs on to its point: the
// state the quick start left dies within a few windows. The precise search found the quick
// start's point again on hysteretic's choke, two_stage and peak_current, and its windows began
// anew; uvlo's bulk (c stepping 0.91 times its last step a window) it settles.
constexpr double kFadingRatio = 0.6;

// A trial's c still moving where the sources' first change leaves no more windows: the
// part's place in the search's order (-1: none) and the change (s).
struct CutShort {
    int32_t part = -1;
    double change = 0.0;
    bool moving[kMostCoreLosses] = {};  // each winding whose c still moved there
};

// The line periods in the sources' common period where an AC line is its only periodic source
// and the common period holds several of them (60 Hz at 100 kHz: three, 5000 switching periods);
// 1 otherwise.
int32_t LinesPerCycle(const AnalysisContext& ctx) {
    const double period = ctx.pSettings->switchingPeriodSetting, line = LinePeriod(ctx);
    const int32_t cycle = loop_parts::SourceCyclePeriods();
    if (!(cycle > 1 && line > 0.0 && period > 0.0) || std::fabs(SourcesPeriod(ctx) - line) > 1e-9 * line) return 1;
    const int32_t lines = int32_t(std::lround(cycle * period / line));
    if (lines < 2 || lines > kMaxSourcePeriodsPerCycle || std::fabs(lines * line - cycle * period) > 1e-6 * line)
        return 1;
    return lines;
}

// The run's core-walk watch over a trial's steps, from its start (begun by the first measure after
// the start, the measures run on from it carrying it).
CoreWalkWatch g_trialWalk;
bool g_trialWalkBegun = false;

// From the state in ctx: the settling, then c over windows of the measure until it stops
// moving: 0, 1 failed, 2 quit, 3 the search's work spent, 4 still moving after cap
// windows (where fading, not a c whose steps shrink fast), 6 a trial the undervolt lockout
// stopped (LockedOut) or that stopped the converter (ConverterStopped), and on 0 the windows it took in
// *windows. The held integrals are set to the c taken, as if over the last window, of length *time.
// sought: the search, whose roots may seek another loss than their part's.
int32_t SettleAndMeasure(AnalysisContext& ctx, double* time, SearchBudget* budget, bool fromSettled, CutShort* cut,
                         int32_t cap, bool fading = false, int32_t* windows = nullptr, CoreLossSearch* full = nullptr,
                         const double* verdict = nullptr, CoreLossSearch* sought = nullptr) {
    *cut = CutShort();
    if (full) ClearCoreLossMoves(ctx, full);
    const StepStateRec& step = ctx.stepState;
    const double period = step.switchingPeriod > 0.0 ? step.switchingPeriod : ctx.pSettings->switchingPeriodSetting;
    const int32_t measure = std::max(loop_parts::SourceCyclePeriods(), kMeasurePeriods);
    // The slow states the search leaves to the settling (a sense transformer's magnetising
    // current) run out first. A trial resistance across a line filter's inductor sets the
    // filter ringing over the line's cycle: settled over 100 periods of a 250-period cycle, c
    // was 14 % off the run's (ac_bridge, 1 mH / 1 uF, 0.5 W); over one cycle 0.3 %, two 0.05 %.
    // From a point that has settled already (the lossless one, or a trial's nearby) one window;
    // on a DC line whose table changes its sources two (the windows that follow judge the rest:
    // load_step's choke at 9 W took 1.2e9 instructions with 100, 0.36e9 with them); not under
    // hysteretic control sensing the capacitors, whose comparator cycles from a trial's start
    // (a milliwatt on its sense transformer took two windows' settling for a point and the
    // comparator's hysteresis was refused).
    const bool shortSettle = LinePeriod(ctx) == 0.0 && !HystereticOnCapacitors(ctx);
    int32_t settle = fromSettled ? measure : std::max(shortSettle ? 0 : kSettlePeriods, kSettleCycles * measure);
    const double window = measure * period;
    int32_t most = std::max(kLeastWindows + 1, kMostSettlePeriods / measure);
    // The resistance stands for the loss at the operating point the run starts from: where a
    // steady state's table changes its sources, the windows end before the change, the
    // settling cut short to leave room for the least of them (line_dropout's line falls 1 ms,
    // 100 periods, in; c taken over the fall ran down to nothing).
    const double change = FirstTableChange(ctx, HUGE_VAL);
    // On an AC line whose sources no table changes, the settling's line cycles are windows
    // themselves, and a c that has stopped moving over them is taken there: settling cycles
    // and two windows cost ac_bridge behind its 1 mH / 1 uF filter four line cycles a trial, c
    // agreeing within 1e-5 over the last two. The rest is judged as before, from the windows
    // after them (skip): the limits the blocks point to (the ringing's windows put ac_loop's
    // transformer at 2489 W 0.5 % off, and a line rectifier past its breakdown), the drift over
    // the windows left, the windows' bound and the cap.
    int32_t skip = 0;
    if (!fromSettled && LinePeriod(ctx) > 0.0 && change == HUGE_VAL && settle == kSettleCycles * measure) {
        skip = kSettleCycles;
        settle = 0;
        most += skip;
        if (cap > 0) cap += skip;
    }
    double settleEnd = step.time + settle * period;
    const int32_t uncut = most;
    const double uncutEnd = settleEnd;
    // Where the common period holds several line periods, each window runs line period by line
    // period, and a trial is taken as soon as c over the last common period of them stands
    // still: its line periods' c agree, or it moved from the common period a line period earlier
    // by no more than the windows' rule allows over the line periods the trial has. Windows of
    // three 60 Hz line periods at 100 kHz (5000 switching periods) took two a trial, where acl's
    // choke settled within its first line period after the resistance changed. One line period
    // alone is no window: the switching periods' phase against the line's repeats only over the
    // common period, and ac_bridge's line filter at 1 mW read c 0.3 % apart from one line period
    // to the next, repeating by three.
    const int32_t lines = skip > 0 ? LinesPerCycle(ctx) : 1;
    const double line = LinePeriod(ctx);
    // The last lines + 1 line periods' integrals of c and their lengths, and the window's so far.
    double lineIntegrals[kMaxSourcePeriodsPerCycle + 1][kMostCoreLosses] = {};
    double lineTimes[kMaxSourcePeriodsPerCycle + 1] = {};
    double windowIntegrals[kMostCoreLosses] = {}, windowTime = 0.0;
    int32_t linesRun = 0;
    // c over the last common period of line periods where it stands still, and that period's length.
    double lineC[kMostCoreLosses] = {}, lineSpan = 0.0;
    if (change < HUGE_VAL) {
        // A period to spare: the windows end at the period that ends after them.
        settleEnd = std::fmin(settleEnd, std::fmax(step.time, change - kLeastWindows * window - period));
        most = std::clamp(int32_t(std::floor((change - settleEnd) / window + 1e-9)), kLeastWindows, most);
    }
    const double settleFrom = step.time;
    if (!g_trialWalkBegun) WatchCoreWalk(ctx, &g_trialWalk, true);
    g_trialWalkBegun = true;
    const int32_t settled = RunSettlingSteps(settleEnd, nullptr, &g_trialWalk);
    if (settled != 0) return settled == 2 ? 2 : 1;
    if (budget && !budget->Spend((settleEnd - settleFrom) / period)) return 3;
    // A resistance far below the winding's reactance holds a current round the winding and
    // itself for L/Rp, thousands of periods (closed_loop's choke at 4 mohm: c fell 1.2 % a
    // window), and a regulated loop follows; c taken while it moves was a loss the run never
    // carried (1000 W "taken" at 0.03 ohm, which carried 0.7 W). A slow state moves c by little
    // a window and far in all: uvlo's bulk, charging through 10 ohm, moved its choke's c 0.05 %
    // a window and 4.4 % in all, over some 1000 periods. So c is taken where a drift that went on
    // over all the windows a trial has would stay within a thousandth of it, or where the block
    // means point to the same limit from n windows as from 2n/3 and n/2 of them, a limit near
    // the last window, or, where the windows run out, at the limit the last blocks point to.
    const int32_t stride = kMostCoreLosses;
    // Each winding's sums of c over the first n windows, and the limits the blocks pointed to.
    std::vector<double> sums(size_t(most + 1) * stride, 0.0), limits(size_t(most + 1) * stride, NAN);
    // And the sums of the squares of c's steps from one window to the next.
    std::vector<double> jumps(size_t(most + 1) * stride, 0.0);
    double c[3][kMostCoreLosses] = {}, taken[kMostCoreLosses] = {}, miss[kMostCoreLosses] = {};
    auto watch = std::make_unique<StateWatch>(ctx, most);
    const int32_t judgedWindows = most - skip;
    const bool lockedAtStart = LockedOut(ctx);
    // The line period just run, of the window begun at from (its integrals cleared there): true
    // where c over the last common period stands still (into lineC and lineSpan).
    const auto linesStill = [&](double from) {
        double now[kMostCoreLosses] = {};
        const int32_t count = CoreLossMeasures(ctx, 1.0, now, nullptr);
        const int32_t slot = linesRun % (lines + 1);
        for (int32_t i = 0; i < count; ++i) {
            lineIntegrals[slot][i] = now[i] - windowIntegrals[i];
            windowIntegrals[i] = now[i];
        }
        lineTimes[slot] = step.time - from - windowTime;
        windowTime = step.time - from;
        if (++linesRun < lines) return false;
        // The last common period's c, the one's before it (a line period earlier), and the least
        // and most of its line periods' c.
        double span = 0.0, spanBefore = 0.0, m[kMostCoreLosses] = {}, before[kMostCoreLosses] = {};
        double low[kMostCoreLosses], high[kMostCoreLosses];
        std::fill(low, low + count, HUGE_VAL);
        std::fill(high, high + count, -HUGE_VAL);
        for (int32_t b = 0; b <= lines && b < linesRun; ++b) {
            const int32_t at = (linesRun - 1 - b) % (lines + 1);
            if (b < lines) span += lineTimes[at];
            if (b > 0) spanBefore += lineTimes[at];
            for (int32_t i = 0; i < count; ++i) {
                const double v = lineIntegrals[at][i];
                if (b < lines) {
                    m[i] += v;
                    low[i] = std::fmin(low[i], v / lineTimes[at]);
                    high[i] = std::fmax(high[i], v / lineTimes[at]);
                }
                if (b > 0) before[i] += v;
            }
        }
        if (!(span > 0.0)) return false;
        for (int32_t i = 0; i < count; ++i) {
            m[i] /= span;
            before[i] = spanBefore > 0.0 ? before[i] / spanBefore : NAN;
        }
        const bool hasBefore = linesRun > lines;
        double misses[kMostCoreLosses] = {};
        CoreLossMisses(ctx, m, misses, sought);
        if (full) SettledCoreLossMisses(ctx, full, m, misses, kSettledShare * kSettledShare);
        // The line periods the trial's windows have, as c's drift is judged over them.
        const double horizon = double(lines) * judgedWindows;
        for (int32_t i = 0; i < count; ++i) {
            if (SilentWinding(high[i])) continue;
            const double loose = std::fmax(kSettledShare, std::fmin(kTrialShare * misses[i], 1.0)) * std::fabs(m[i]);
            const bool agree = (high[i] - low[i]) * horizon / (lines - 1) <= loose;
            const bool stands = hasBefore && std::fabs(m[i] - before[i]) * horizon <= loose;
            if (!(agree || stands)) return false;
        }
        std::copy(m, m + count, lineC);
        lineSpan = span;
        return true;
    };
    // The run's own ledger (AnalLossCheck.h) over each window, judged where c is taken from it:
    // a trial whose window made energy cannot be the one that carries its loss. Only there: a
    // trial far from its root steers the next one, and its windows hold what the ledger does not
    // (uvlo's transformer at 3000 W, 0.33 ohm across its primary: the magnetising energy the
    // resistance took as the bulk ran down read 6 % of the line as made). Judged on the window c
    // is taken from, before its integrals are set to c.
    g_trialMadeEnergy = EnergyLedger();
    EnergyLedger ledger;
    const auto windowLedger = [&](double from, double storedFrom, const OutputAreas& areas) {
        const double span = step.time - from;
        if (!budget || !(span > 0.0)) return EnergyLedger();
        // As the run's own: a window whose line takes back more than the stores held gave is not judged.
        return EnergyLedger::Over(span, areas.lineEnergy, areas.outputEnergy, LedgerStoredEnergy(ctx) - storedFrom,
                                  HeldCoreLossPower(ctx, span));
    };
    const auto judgeLedger = [&] {
        if (!ledger.Closes()) g_trialMadeEnergy = ledger;
    };
    // c over the last common period of line periods taken: 0, or 6 (as below).
    const auto takeLines = [&](int32_t n) {
        if (budget && !lockedAtStart && LockedOut(ctx)) return 6;
        if (budget && ConverterStopped(ctx)) return 6;
        judgeLedger();
        if (windows) *windows = n;
        *time = lineSpan;
        SetCoreLossMeasures(ctx, *time, lineC);
        return 0;
    };
    for (int32_t n = 1; n <= most; ++n) {
        const double from = step.time;
        ClearCoreLossMeasure(ctx);
        std::fill(windowIntegrals, windowIntegrals + kMostCoreLosses, 0.0);
        windowTime = 0.0;
        OutputAreas areas;
        areas.linePower = StepLinePower(ctx);
        const double storedFrom = LedgerStoredEnergy(ctx);
        for (int32_t j = 1; j < lines; ++j) {
            // The line period's end at the switching period's start nearest it.
            const int32_t run = RunSettlingSteps(from + j * line - 0.5 * period, &areas, &g_trialWalk);
            if (run != 0) return run == 2 ? 2 : 1;
            ledger = windowLedger(from, storedFrom, areas);
            if (linesStill(from)) {
                if (budget) budget->Spend((step.time - from) / period);
                TakeWindowOutputs(ctx, areas);
                return takeLines(n);
            }
        }
        // A window of line periods ends at the switching period's start nearest the common period's end.
        const int32_t run = RunSettlingSteps(from + window - (lines > 1 ? 0.5 * period : 0.0), &areas, &g_trialWalk);
        if (run != 0) return run == 2 ? 2 : 1;
        ledger = windowLedger(from, storedFrom, areas);
        TakeWindowOutputs(ctx, areas);
        if (budget) budget->Spend(measure);
        if (budget && !lockedAtStart && LockedOut(ctx)) return 6;
        *time = step.time - from;
        std::copy(c[1], c[1] + kMostCoreLosses, c[2]);
        std::copy(c[0], c[0] + kMostCoreLosses, c[1]);
        const int32_t count = CoreLossMeasures(ctx, *time, c[0], miss, sought);
        const bool lineStill = lines > 1 && linesStill(from);
        // A best point measured again is measured as a root would be, however far it lies from one;
        // a settled probe below the point it is compared with only as far as that comparison needs
        // (uvlo's transformer at 60 W: a settled section's probes 5-20 % below its best took
        // 3,000-9,000 periods each, its state creeping 0.1 % a window).
        if (full) SettledCoreLossMisses(ctx, full, c[0], miss, kSettledShare * kSettledShare);
        watch->Sample();
        bool still = false, moving[kMostCoreLosses] = {};
        // The states are needed to the share c is (a trial far from its root steers the next only).
        double part = 1.0, shares[kMostCoreLosses] = {};
        bool decided[kMostCoreLosses] = {};
        for (int32_t i = 0; i < count; ++i) {
            sums[size_t(n) * stride + i] = sums[size_t(n - 1) * stride + i] + c[0][i];
            const double jump = n >= 2 ? c[0][i] - c[1][i] : 0.0;
            jumps[size_t(n) * stride + i] = jumps[size_t(n - 1) * stride + i] + jump * jump;
            const double near = kSettledShare * std::fabs(c[0][i]);
            const double loose = std::fmax(kSettledShare, std::fmin(kTrialShare * miss[i], 1.0)) * std::fabs(c[0][i]);
            // A winding with no voltage of its own (the converter stopped) takes nothing, however
            // its state moves: uvlo's bulk recharging behind a stopped converter cost a trial 300 windows.
            // Nor the lossless point (no resistance in place), whose c only sets the first trial.
            shares[i] = !SilentWinding(c[0][i]) && miss[i] > 0.0
                            ? std::fmax(kSettledShare, std::fmin(kTrialShare * miss[i], 1.0))
                            : HUGE_VAL;
            double block = c[0][i];
            const int32_t judged = n - skip;
            const double limit =
                judged >= 3 ? BlockLimit(sums.data() + size_t(skip) * stride, stride, judged, i, near, &block) : NAN;
            limits[size_t(n) * stride + i] = limit;
            const double* earlier = &limits[size_t(skip) * stride + i];
            // A limit from steps near the noise may lie anywhere: where c has stopped, it is c.
            taken[i] = c[0][i];
            if (n >= kLeastWindows && std::fabs(c[0][i] - c[1][i]) * (most - skip) <= loose) continue;
            // Two windows without a voltage: a stopped converter, whose rounding moves at random
            // (uvlo's bulk below its turn-off level ran out every window there was).
            if (n >= kLeastWindows && SilentWinding(c[0][i]) && SilentWinding(c[1][i])) continue;
            // Windows that scatter about a mean give c as that mean, and more of them only narrow
            // its error: once within the share c is needed to, it is taken; where the windows run
            // out, it is still the mean, not the last window. hysteretic_caps' sense transformer at
            // 0.1 mW: its comparator's cycles move c 5-8 % a window, the means of 187 windows rose
            // smoothly with the resistance (7.43e-6 at 0.0804 ohm to 7.79e-6 at 0.121 ohm), and
            // the last windows handed the search 6.41e-6 to 8.30e-6 at random; it spent its whole
            // budget, 24,000 periods, on them.
            double scattered = NAN, error = HUGE_VAL;
            const bool scatters = ScatteredMean(sums.data() + size_t(skip) * stride, jumps.data() + size_t(skip) * stride,
                                                stride, judged, i, &scattered, &error);
            // Its share from the least miss the mean allows (the last window's own miss may be
            // the scatter's), so that a trial near its root is measured as one.
            const double least = scatters && scattered > 0.0 && c[0][i] > 0.0
                                     ? std::fmax(miss[i] - std::fabs(std::log(scattered / c[0][i])), 0.0)
                                     : 0.0;
            if (scatters &&
                error <= std::fmax(kSettledShare, std::fmin(kTrialShare * least, 1.0)) * std::fabs(scattered)) {
                taken[i] = scattered;
                continue;
            }
            // A limit above where c stands is the noise of block means that step by next to nothing
            // (four_outputs' transformer at 8257 W: c at 145 when the windows ran out, the blocks
            // pointing to 192 to 313, and a resistance "taking" the loss carried 38 % less); taking
            // one up to 3 % above moved no root found by more than 0.3 % (four_outputs' transformer
            // at 2000 W, closed_loop's choke at 61 W), and one up to 30 % above put four_outputs'
            // transformer at 5000 W 0.4 % lower. One below is a near-short's current dying away
            // (peak_current's choke at 200 W), and is taken. Where the windows scatter about their
            // mean, c stands at the last block's mean, not at the last window (hysteretic_caps' sense
            // at a milliwatt, its comparator's cycles moving c 20 % from one window to the next: a
            // limit 9 % above a low last window, near the blocks' own mean, was thrown out, and the
            // search ended at 3.48 mohm, where the run's start is refused).
            if (std::isfinite(limit) && limit <= std::fmax(c[0][i], block)) taken[i] = limit;
            // A trial run on, far from its root, needs c to its share only: a limit within that share of c,
            // which the blocks pointed to from 2n/3 and n/2 windows as well, is enough (passive_clamp's
            // transformer at 6.9 W, its first trial 22 % off: 17 windows to a drift within its share,
            // where the limit stood within it after 12).
            if (fromSettled && loose > near && judged >= kMostWindowsBeforeSearch && std::isfinite(limit) &&
                std::fabs(limit - c[0][i]) <= loose &&
                std::islessequal(std::fabs(limit - earlier[size_t(2 * judged / 3) * stride]), loose) &&
                std::islessequal(std::fabs(limit - earlier[size_t(judged / 2) * stride]), loose))
                continue;
            // Blocks of a few windows can point to one limit by chance while a slower state's
            // drift still shapes them (uvlo's transformer at 20 W: three limits agreed 28
            // windows in, 1.2 % below the last window and 3 % above the run): a limit is taken
            // once the way left to it is short.
            if (judged >= 6 && std::isfinite(limit) && std::fabs(limit - c[0][i]) <= kMostTail * near &&
                std::islessequal(std::fabs(limit - earlier[size_t(2 * judged / 3) * stride]), near) &&
                std::islessequal(std::fabs(limit - earlier[size_t(judged / 2) * stride]), near))
                continue;
            // Below what it is compared with and still falling, it only goes further below, and its
            // verdict stands: the state under it is left to fall (hysteretic's choke at 5.51 W, the
            // walk down from its 5.45 W peak at 23.3 ohm: c fell 3 % every 3,000 periods without
            // slowing, from 4.95 W to 4.5 W over 13,000 periods).
            if (verdict && verdict[i] > 0.0 && judged >= kFallingWindows &&
                Falling(sums.data() + size_t(skip) * stride, stride, judged, i) &&
                std::fmax(taken[i], block) < verdict[i]) {
                decided[i] = true;
                continue;
            }
            if (scatters) taken[i] = scattered;
            still = moving[i] = true;
        }
        for (int32_t i = 0; i < count; ++i)
            if (!decided[i]) part = std::fmin(part, shares[i]);
        // Near its root only: a trial far from it steers the next one, whatever state it ends in
        // (hysteretic's choke at 200 W, its converter running down at 5.3 ohm, ran out 900 windows).
        // And where the trials run on from the last one's state (RunsOn), which a slow state carries
        // from trial to trial: not under hysteretic control sensing the capacitors, whose
        // comparator's cycles leave a state moving 2 % of its scale at random, and whose root
        // then moved 3 % to where the run's start no longer settled.
        const bool near = fromSettled && part <= kWatchedShare;
        const bool stateMoves = near && !still && !watch->Settled(part);
        // Where the change ends the windows, a c still moving by more than the search's own
        // tolerance a window is no point (line_dropout's transformer at 2125 W: 67 periods and two
        // windows before the line falls, c rising 0.9 % a window, and the run took 17 % more).
        if (still && n == most && (most < uncut || settleEnd < uncutEnd))
            for (int32_t i = 0; i < count; ++i)
                if (std::fabs(c[0][i] - c[1][i]) > kCoreLossTolerance * std::fabs(c[0][i])) {
                    if (cut->part < 0) cut->part = i, cut->change = change;
                    cut->moving[i] = true;
                }
        if (still && lineStill) return takeLines(n);
        // Past the cap (0: none) a c still moving is left to a search of the operating point.
        if (still && n == cap) {
            bool fades = fading && n >= 3;
            for (int32_t i = 0; i < count && fades; ++i)
                fades = std::fabs(c[0][i] - c[1][i]) <= kFadingRatio * std::fabs(c[1][i] - c[2][i]);
            if (!fades) return 4;
        }
        if (!(still || stateMoves) || n == most) {
            // Judged where c is taken: a converter that stops on its way and comes back runs there.
            if (budget && ConverterStopped(ctx)) return 6;
            judgeLedger();
            if (windows) *windows = n;
            // A root's point measured at full settling whose c still moves where the windows run
            // out took nothing there: its last window is no point to name or to steer a settled
            // section by (hysteretic's choke at 2000 W: at 24.9 ohm c fell 12 % over 15,000
            // periods without slowing, was taken as the section's best at 4.37 W, and the refusal
            // named that where 5.45 W is carried). Not before a table's change, which ends the
            // windows early.
            if (full && n == most && change == HUGE_VAL) ForgetUnsettledCoreLossPoints(ctx, full, moving, taken);
            SetCoreLossMeasures(ctx, *time, taken);
            // Not past a table's change, which ends the measure where it comes.
            return (stateMoves || (near && still && !watch->Settled(part))) && change == HUGE_VAL ? 5 : 0;
        }
        if (budget && budget->Spent()) return 3;
    }
    return 0;
}

// The measures a trial whose state still moves where its windows run out runs on for, each
// as long again: uvlo's bulk, settling over some 2,000 periods, took three.
constexpr int32_t kMostMoreMeasures = 4;

// SettleAndMeasure, run on while c stands but the state under it still moves, for as many more
// measures as that allows; then c as it stands.
int32_t SettleAndMeasureWhole(AnalysisContext& ctx, double* time, SearchBudget* budget, bool fromSettled, CutShort* cut,
                              int32_t cap, bool fading = false, int32_t* windows = nullptr, CoreLossSearch* full = nullptr,
                              const double* verdict = nullptr, CoreLossSearch* sought = nullptr) {
    int32_t r = SettleAndMeasure(ctx, time, budget, fromSettled, cut, cap, fading, windows, full, verdict, sought);
    for (int32_t more = 0; r == 5; ++more)
        r = more < kMostMoreMeasures
                ? SettleAndMeasure(ctx, time, budget, true, cut, 0, false, windows, full, verdict, sought)
                : 0;
    return r;
}

// On a DC line with no table to change the sources (below).
bool RunsOn(AnalysisContext& ctx) {
    AsSteadyState(ctx);
    return loop_parts::SourceCyclePeriods() >= 1 && LinePeriod(ctx) == 0.0 &&
           FirstTableChange(ctx, HUGE_VAL) == HUGE_VAL && !HystereticOnCapacitors(ctx);
}

// Where no table changes the sources, the lossless point is started quick and searched precisely
// only where that fails or its c still moves after a few windows, on an AC line as on a DC one:
// ac_bridge's behind a 1 mH / 1 uF line filter at 60 Hz, searched precisely, cost 300 s of CPU
// and the quick start 3 s, and the trials measured the same c within 0.1 %.
bool StartsQuick(AnalysisContext& ctx) {
    AsSteadyState(ctx);
    return loop_parts::SourceCyclePeriods() >= 1 && FirstTableChange(ctx, HUGE_VAL) == HUGE_VAL &&
           !HystereticOnCapacitors(ctx);
}

// f(x, y) for each resistance of a beside b's.
template <class F>
void EachResistancePair(const MagneticLossStore::HeldPoint& a, const MagneticLossStore::HeldPoint& b, F f) {
    f(a.primary, b.primary);
    for (int32_t j = 0; j < kMaxOutputs; ++j) {
        f(a.choke[j], b.choke[j]);
        for (int32_t k = 0; k < kLossOutputInductors; ++k) f(a.output[j][k], b.output[j][k]);
    }
    for (int32_t p = 0; p < kMaxLinePhases; ++p)
        for (int32_t k = 0; k < kLossLineInductors; ++k) f(a.line[p][k], b.line[p][k]);
    for (int32_t k = 0; k < kLossPrimarySenseWindings; ++k) f(a.primarySense[k], b.primarySense[k]);
}

// The largest factor, in ln R, between two points' resistances (a resistance in one and none in
// the other: infinite).
double PointSpread(const MagneticLossStore::HeldPoint& a, const MagneticLossStore::HeldPoint& b) {
    double most = 0.0;
    EachResistancePair(a, b, [&most](double x, double y) {
        if (x == y) return;
        most = x > 0.0 && y > 0.0 ? std::fmax(most, std::fabs(std::log(x / y))) : HUGE_VAL;
    });
    return most;
}

// Every resistance of a at or below b's (none where b has none).
bool NoHigher(const MagneticLossStore::HeldPoint& a, const MagneticLossStore::HeldPoint& b) {
    bool no = true;
    EachResistancePair(a, b, [&no](double x, double y) { no = no && (x == y || (x > 0.0 && y > 0.0 && x <= y)); });
    return no;
}

// The highest point a start's trials pulled the bulk down to the lockout with: from the same
// state a lower resistance loads the bulk harder, and is not run (uvlo's transformer at 600 W
// ran eight trials below 5.2 ohm from one start, each some 800 periods to its lockout).
struct LockedFrom {
    MagneticLossStore::HeldPoint point;
    bool taken = false;
    bool Covers(const MagneticLossStore::HeldPoint& p) const { return taken && NoHigher(p, point); }
    void Add(const MagneticLossStore::HeldPoint& p) {
        if (!taken || NoHigher(point, p)) point = p;
        taken = true;
    }
};

// A winding with a core loss that has no voltage of its own over the last measure.
bool AnySilent(AnalysisContext& ctx, double time) {
    double c[kMostCoreLosses] = {};
    const int32_t n = CoreLossMeasures(ctx, time, c, nullptr);
    return std::any_of(c, c + n, [](double v) { return SilentWinding(v); });
}

// A winding whose c fell below a quarter of its lossless c0: its resistance shorts it (the
// root's own reading, AnalMLoss.cpp), or its converter is at rest, however far above the
// rounding c stands (uvlo's transformer at 1000 W: 6.4e-7 V² of 985 at 0.98 ohm, and at
// 3000 W 3.4e-3 V² at 0.33 ohm, its bulk below the turn-off level). No start for the trials
// far from it: from there every trial after it found a converter at rest.
bool AnyShorted(AnalysisContext& ctx, double time, const double* c0) {
    double c[kMostCoreLosses] = {};
    const int32_t n = CoreLossMeasures(ctx, time, c, nullptr);
    for (int32_t i = 0; i < n; ++i)
        if (!(c[i] >= 0.25 * c0[i])) return true;
    return false;
}

// A hysteretic window's slow filter (some 10,000 periods) carried from the state a trial runs on
// from stands where that state's resistance balanced it, and the trial's c drifted with it for
// longer than its windows: hysteretic's choke at 286 W, run on from 38 ohm, lost 20 % over
// 15,000 periods at 37.8 ohm, and the refusal named 5.27 W where 5.45 W is carried. The filter
// is set at its balance with the trial's resistance in place; where that fails, the trial starts
// as it was. 0, or 2 quit.
int32_t RebalanceSlowFilter(AnalysisContext& ctx, const ContextCopy& from) {
    const int32_t r = BalanceHystereticFilter();
    if (r == 1) {
        from.Restore(ctx, ctx.engine.loss.point);
        HoldCoreLossPoint(ctx);
    }
    return r == 2 ? 2 : 0;
}

}  // namespace

int64_t SetCoreLossSearchPeriods(int64_t periods) {
    const int64_t before = g_searchPeriods;
    g_searchPeriods = periods;
    return before;
}

int32_t SetCoreLossSearchTrials(int32_t trials) {
    const int32_t before = g_searchTrials;
    g_searchTrials = trials;
    return before;
}

int32_t FindCoreLossPoint() {
    AnalysisContext& ctx = *GetAnalysisContext();
    // The first search: the lossless operating point.
    auto search = std::make_unique<CoreLossSearch>();
    const int32_t losses = StartCoreLossSearch(ctx, search.get());
    if (losses == 0) return 0;
    // The run refused, its message given.
    const auto refused = [&ctx] {
        ctx.pParams->runStatus = 2;
        return 1;
    };
    if (!SourceCycleSearchable(*ctx.pParams) || !SteadyStartCovers(*ctx.pParams)) {
        ReportNoCoreLossPoint();
        return refused();
    }
    QuietSink quiet(fw::GetReportSink());
    std::fill(g_losslessOutputs, g_losslessOutputs + kMaxOutputs, 0.0);
    std::fill(g_windowOutputs, g_windowOutputs + kMaxOutputs, 0.0);
    // Whatever ends the search, the run starts from its own start: with the point found, or none.
    // The run's status lies outside the context: a trial's failed search of its operating point
    // set it to failed, and the run that followed the search ended silently.
    const int32_t status = ctx.pParams->runStatus;
    // The trials are no part of the run: their clock passing the run's end or a graph window's
    // edge landed a step there, and the search took another course with the run's length
    // (hysteretic_caps' sense transformer at 0.3 mW, its comparator's cycle moved: refused naming
    // 2.6e-5 W in a run of 500 periods, its resistance 5 % off its loss in one of 1500, carried
    // in one of 2000). Set before the first copy, which every start of a trial restores.
    struct RunEnd {
        AnalysisSettingsRec& set;
        const double end;
        const int32_t times, next;
        ~RunEnd() {
            set.endTime = end;
            set.stepSetupFlagA = times;
            set.stepSetupFlagB = next;
        }
    } runEnd{*ctx.pSettings, ctx.pSettings->endTime, ctx.pSettings->stepSetupFlagA, ctx.pSettings->stepSetupFlagB};
    ctx.pSettings->endTime = HUGE_VAL;
    ctx.pSettings->stepSetupFlagA = 0;
    ContextCopy fresh, base, last, prior, older;
    fresh.Take(ctx);
    // The trials' measure as the search runs them, a steady state's (the copy keeps the run's kind).
    AsSteadyState(ctx);
    const int64_t measure = std::max(loop_parts::SourceCyclePeriods(), kMeasurePeriods);
    const int64_t most = g_searchPeriods > 0 ? g_searchPeriods
                         : LinePeriod(ctx) > 0.0 ? std::max(kMostSearchPeriods, kMostSearchMeasures * measure)
                                                 : std::max(int64_t(kCoreLossSearches) * (kMostSettlePeriods + kSettlePeriods),
                                                            kMostSearchMeasures * measure);
    SearchBudget budget(most);
    MagneticLossStore::HeldPoint found, lastPoint, priorPoint, olderPoint;
    double lossless[kMostCoreLosses] = {};
    // On a DC line with no table to change the sources, time moves nothing but the circuit (a
    // periodic load's windows hold whole cycles wherever they start): a trial near the last one
    // runs on from where that one settled, its slow states already near their point, rather than
    // settling again from the lossless one. Not on an AC line, whose filter rings over its cycles
    // from a trial's start; not before a table's change, which comes at its time; not under
    // hysteretic control sensing the capacitors, which has no smooth periodic point (AnalLoop.cpp):
    // run on from the last trial's comparator cycle, a milliwatt on its sense transformer found a
    // resistance 4 % off, and the run from it started unsettled (RunsOn). The lossless point is
    // started quick wherever no table changes the sources, and searched precisely where that fails
    // or has not settled (StartsQuick).
    bool runOn = false, mayResearch = true, quick = false, lastFull = false;
    LockedFrom baseLocked, lastLocked, priorLocked, olderLocked;
    struct AtEnd {
        const ContextCopy& fresh;
        AnalysisContext& ctx;
        const MagneticLossStore::HeldPoint& point;
        ~AtEnd() { fresh.Restore(ctx, point); }
    } atEnd{fresh, ctx, found};
    // The resistances in place are the run's, unless a choke's steps reach its hysteretic window.
    auto takePoint = [&] {
        if (RefuseChokeLossPastHystereticWindow(ctx)) return refused();
        found = ctx.engine.loss.point;
        ctx.pParams->runStatus = status;
        return 0;
    };
    // The work or the trials spent, none taking its loss: a part whose peak was measured is refused
    // with it (uvlo's transformer at 600 W, its section settled at the edge where the converter
    // stops, ran with 4.5 ohm, which took 89 W of 600 W "on its way"), and so is one narrowing on
    // its peak none of whose trials came within the run's check of its loss; otherwise the run
    // holds the best resistances measured, and its check says what they took. The trials ran out
    // without a word where a search's confirmed peak took a trial that counts no point, and the run stopped
    // as refused.
    auto spent = [&] {
        if (RefuseCoreLossPastItsPeak(ctx, search.get())) return refused();
        HoldBestCoreLossPoint(ctx, search.get());
        return takePoint();
    };
    const int32_t trials = g_searchTrials > 0 ? g_searchTrials : kCoreLossSearches;
    // The lossless operating point is searched once; each trial starts from it with its own
    // resistances, so that c moves with the resistances alone.
    // A root that begins again (the design's only core loss) starts its search over, as a search
    // begun afresh for its loss would, its trials and work renewed: nothing a trial left carries
    // into it.
    int32_t restarts = 0;
    auto restart = [&] {
        restarts = CoreLossRestarts(ctx, search.get());
        budget = SearchBudget(most);
        base.Forget();
        last.Forget();
        prior.Forget();
        older.Forget();
        lastFull = false;
        mayResearch = true;
        baseLocked = lastLocked = priorLocked = olderLocked = LockedFrom();
    };
    for (int32_t k = 0; k <= trials; ++k) {
        double time = 0.0;
        int32_t r = 0;
        CutShort cut;
        LockedFrom* startLocked = nullptr;
        quiet.trial = k + 1;
        g_trialWalkBegun = false;
        {
            fw::ScopedReportSink scope(&quiet);
            bool rebased = false;
            if (base.Taken()) {
                const double lastSpread =
                    runOn && last.Taken() ? PointSpread(lastPoint, ctx.engine.loss.point) : HUGE_VAL;
                const double reach = CoreLossSearchDescends(ctx, search.get()) ? kDescentSpread : kRunOnSpread;
                // A settled trial runs on from the nearest of the two settled ones before the last where
                // that lies nearer: a settled section's probes fall between points walked a factor e
                // apart (uvlo's transformer at 695.8 W: 9.64 ohm, between 14.1 and 38.4, settled from
                // the lossless point over 4,000 periods, from 14.1 ohm's state over 3,100), and from a
                // far probe's state the slow states have the further to go (hysteretic's choke at 50 W:
                // 61.2 ohm from 37.5 ohm's, its converter running down, ran out its 15,000 periods).
                const bool settling = runOn && CoreLossSearchSettlesFully(ctx, search.get());
                const double priorSpread =
                    settling && prior.Taken() ? PointSpread(priorPoint, ctx.engine.loss.point) : HUGE_VAL;
                const double olderSpread =
                    settling && older.Taken() ? PointSpread(olderPoint, ctx.engine.loss.point) : HUGE_VAL;
                const bool nearOlder = olderSpread <= kRunOnSpread && olderSpread < std::min(lastSpread, priorSpread);
                const bool nearPrior = !nearOlder && priorSpread <= kRunOnSpread && priorSpread < lastSpread;
                const bool near = !nearOlder && !nearPrior && lastSpread <= reach;
                const ContextCopy& from = near ? last : nearPrior ? prior : nearOlder ? older : base;
                from.Restore(ctx, ctx.engine.loss.point);
                startLocked = near ? &lastLocked : nearPrior ? &priorLocked : nearOlder ? &olderLocked : &baseLocked;
                HoldCoreLossPoint(ctx);
                if (runOn) r = RebalanceSlowFilter(ctx, from);
                if (r == 0 && startLocked->Covers(ctx.engine.loss.point)) r = 6;
            } else {
                fresh.Restore(ctx, ctx.engine.loss.point);
                runOn = RunsOn(ctx);
                quick = StartsQuick(ctx);
                r = StartAtOperatingPoint(ctx, quick);
                if (r == 0) base.Take(ctx);
                baseLocked = LockedFrom();
            }
            // A search of a trial's own point, for one core loss alone: where several are sought at
            // once, that search moved the others' c as well, and a root read the move as its own
            // (magnetic_losses' choke, sought beside 220 W on the transformer, took a fall in c for
            // its Pmax and was refused).
            const int32_t cap = k == 0 ? (quick ? kMostQuickWindows : 0)
                                : runOn && losses == 1 && mayResearch ? kMostWindowsBeforeSearch
                                                                         : 0;
            // The lossless point's measure is bounded by its own windows; the trials share the budget.
            SearchBudget* const work = k == 0 ? nullptr : &budget;
            const bool full = k > 0 && CoreLossSearchSettlesFully(ctx, search.get());
            // A peak named is measured settled, each trial some thousands of periods where a slow
            // state moves under it, after the loose trials spent their share: uvlo's transformer
            // at 695.8 W ran out of periods in its settled section and named its best point so
            // far, 39.9 W of 42.2 W (at 100 W, 27.8 W). Where the trials run on from the last
            // one, the section's later trials cost a few hundred periods each; on an AC line each
            // settles its line cycles afresh, and the same periods again cost ac_bridge's line
            // filter at 0.5 W half as much again for the figure it named without them.
            if (full && runOn) budget.Renew(most);
            CoreLossSearch* const settled = full ? search.get() : nullptr;
            double verdict[kMostCoreLosses] = {};
            if (k > 0) CoreLossVerdictLevels(ctx, search.get(), verdict);
            if (r == 0)
                r = SettleAndMeasureWhole(ctx, &time, work, runOn, &cut, cap, k == 0 && quick, nullptr, settled, verdict,
                                          search.get());
            if (r == 6 && startLocked) startLocked->Add(ctx.engine.loss.point);
            if (k == 0 && quick && (r == 1 || r == 4)) {
                // The quick start failed or is still on its way: the lossless point searched precisely.
                quick = false;
                g_trialWalkBegun = false;
                fresh.Restore(ctx, ctx.engine.loss.point);
                const int32_t quickMeasure = r;
                r = StartAtOperatingPoint(ctx);
                if (r == 1 && quickMeasure == 4) {
                    // The precise search fails where the quick start ran (a hysteretic comparator's
                    // trial period outgrowing its limit from the estimate): the quick start's point,
                    // settled for as long as it moves, as the run itself would start.
                    fresh.Restore(ctx, ctx.engine.loss.point);
                    r = StartAtOperatingPoint(ctx, true);
                }
                if (r == 0) base.Take(ctx);
                if (r == 0) r = SettleAndMeasureWhole(ctx, &time, work, runOn, &cut, 0);
            }
            if (r == 4) {
                // The trial's operating point searched with its resistances in place; where that
                // search fails, the trial runs as it would have, from the lossless point.
                mayResearch = false;
                fresh.Restore(ctx, ctx.engine.loss.point);
                r = StartAtOperatingPoint(ctx);
                // A search that ended away from its point (a core walking over its stabilisation
                // periods, among others) found no start: sense_loop's sense core at 10 nH with
                // a 3 V rectifier left the power core run away there, the switch at 300 A where
                // the lossless point carries 2.2 A, and the trial took 20 W of a sense core that
                // takes 1.4 mW running; every later trial started from that state.
                if (r == 0 && ctx.steadyStateUnsettled) r = 1;
                rebased = r == 0;
                if (r == 1) {
                    r = 0;
                    base.Restore(ctx, ctx.engine.loss.point);
                    HoldCoreLossPoint(ctx);
                }
                int32_t windows = 0;
                if (r == 0)
                    r = SettleAndMeasureWhole(ctx, &time, work, runOn, &cut, 0, false, &windows, settled, verdict,
                                              search.get());
                // A search that settled the trial at once may settle a later one as well
                // (peak_current's transformer at 6 W: its root, run on, took 40 windows to settle).
                mayResearch = r == 0 && rebased && windows <= kLeastWindows;
            }
            // A trial that pulled the bulk down to the lockout's turn-off level takes nothing: the
            // converter stops there, and what it took on its way down, or after the bulk recharged
            // and the drive came back at once, is no point (uvlo's transformer at 1000 W named
            // 52.6 W so, where 52 W was refused naming 42.1 W).
            if (r == 6) r = 1;
            // A lossless converter whose core walks (the switch on again while its reset still
            // carries more of the core's current each period, as the run's own watch judges it)
            // runs away: it has no point a loss could be set at. hysteretic_caps' older capacitor
            // sense, its duty at the two-switch reset's limit, walked over the search's windows
            // and its trials ran to 250 A in the core, stalled the comparator, or took a
            // milliwatt: 1.46 W was refused naming 0.911 mW, itself refused as a step.
            if (k == 0 && r == 0 && g_trialWalk.warned) r = 1;
            // There the trials start from the lossless point settled, or from the one searched again
            // where the converter still runs there: uvlo's bulk, held below its turn-off level by
            // 600 W on its transformer, left every later trial a converter at rest.
            if (r == 0 && k == 0) {
                CoreLossMeasures(ctx, time, lossless, nullptr);
                TakeLosslessOutputs();
            }
            if (r == 0 && (k == 0 || (rebased && !AnyShorted(ctx, time, lossless))) && runOn) {
                base.Take(ctx);
                baseLocked = LockedFrom();
            }
            if (r == 0 && k > 0 && !AnySilent(ctx, time)) {
                // Only a settled trial's state is a settled one's start (a loose trial's converter may
                // still be running down), and a loose trial does not drop one: sense_droop's sense
                // transformer, its peak measured again from its operating point searched with the
                // resistance in place (0.2794 W), walked down loosely over it, and its top's section
                // ran on from the trial before, whose slow state had not settled (0.285-0.290 W).
                if (last.Taken() && lastFull) {
                    if (prior.Taken()) {
                        std::swap(prior, older);
                        std::swap(priorLocked, olderLocked);
                        olderPoint = priorPoint;
                    }
                    std::swap(last, prior);
                    std::swap(lastLocked, priorLocked);
                    priorPoint = lastPoint;
                }
                lastFull = full;
                last.Take(ctx);
                lastLocked = LockedFrom();
                lastPoint = ctx.engine.loss.point;
            }
        }
        if (r == 2) return 2;
        ResetFirstMessageFlag();
        if (r == 3 && k > 0 && RestartCoreLossSearches(ctx, search.get())) {
            restart();
            k = -1;
            continue;
        }
        if (r == 3 && k > 0) return spent();
        // Without the lossless point there is none; a trial that failed took nothing.
        if (r == 1 && k == 0) {
            ReportNoCoreLossPoint();
            return refused();
        }
        if (r == 0) ForgetCutShortCoreLossPoints(ctx, search.get(), cut.moving);
        const int32_t done = StepCoreLossSearch(ctx, search.get(), r == 1 ? 0.0 : time);
        if (CoreLossRestarts(ctx, search.get()) > restarts) {
            restart();
            k = -1;
            continue;
        }
        if (done == 1) {
            if (r == 0 && cut.part >= 0) {
                ReportCoreLossBeforeChange(ctx, search.get(), cut.part, cut.change);
                return refused();
            }
            // The trial that took every loss made energy over its window: no loss is carried so
            // (the run from it would fail its own ledger).
            if (r == 0 && g_trialMadeEnergy.measured) {
                ReportTrialEnergyGap(g_trialMadeEnergy);
                return refused();
            }
            return takePoint();
        }
        if (done == 2 || KeepChokeLossesInHystereticWindow(ctx, search.get(), r == 1 ? 0.0 : time)) return refused();
    }
    return spent();
}

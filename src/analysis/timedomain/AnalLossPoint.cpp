#include "analysis/timedomain/AnalLossPoint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <ctime>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalSrcCycle.h"
#include "analysis/models/AnalInSS.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalLoop.h"
#include "analysis/timedomain/AnalLoopShared.h"
#include "analysis/timedomain/AnalLpQk.h"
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
    // The copy back, with the given held point.
    void Restore(AnalysisContext& ctx, MagneticLossStore::HeldPoint point) const {
        std::memcpy(static_cast<void*>(&ctx), copy_.get(), sizeof(AnalysisContext));
        ctx.engine.loss.point = point;
    }

private:
    std::unique_ptr<std::byte[]> copy_;
    bool taken_ = false;
};

// The most CPU time the search takes (s): past it, the run is refused, naming a part still sought.
constexpr double kMostSearchSeconds = 20.0;
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The searches' own messages are not the run's: a trial resistance that stops the converter
// says nothing, and the run's own start says what it has to.
class QuietSink : public fw::ReportSink {
public:
    explicit QuietSink(fw::ReportSink& to) : to_(to) {}
    void MessageBox(const std::string&) override {}
    bool AskYesNo(const std::string& text) override { return to_.AskYesNo(text); }
    bool AskOkCancel(const std::string& text) override { return to_.AskOkCancel(text); }
    void Beep() override {}
    // The settling's progress shows the search's, by its trial.
    bool PostToMainWindow(uint32_t message, intptr_t wParam, intptr_t lParam) override {
        if (message == WM_ANALYSIS_PROGRESS && wParam == 998) wParam = kCoreLossProgress + trial;
        return to_.PostToMainWindow(message, wParam, lParam);
    }
    int32_t trial = 0;

private:
    fw::ReportSink& to_;
};

// The operating point, searched as a precise steady-state start whatever the run's kind and
// start (the resistances are the design's, the same for every run): 0, 1 failed, 2 quit.
int32_t StartAtOperatingPoint(AnalysisContext& ctx) {
    if (ctx.pSettings->analysisKind == 0) ctx.pSettings->analysisKind = 1;
    ctx.pSettings->skipInitializationLoop = 0;
    const ControlInputRec& ci = *ctx.pControlInput;
    // Hysteretic control sensing the capacitors starts as the quick start does (AnalLoop.cpp).
    int32_t start = ci.controlMode == 3 && ci.senseSource == 2 ? 3 : RunInitializationLoop();
    if (start == 3) start = RunQuickOperatingPoint();
    if (start == 0 && !PrepareStepEngine()) start = 1;
    return start == 0 || start == 2 ? start : 1;
}

// The windows c is measured over until it stops moving: each of the measure's length, at most
// this many periods of them in a trial, and the share of c within which it has settled.
constexpr int32_t kMostSettlePeriods = 3000;
constexpr int32_t kLeastWindows = 2;
constexpr double kSettledShare = 1e-3;

// Where c still moves after a window: the tail its last windows point to, as a geometric run
// (a slow state decaying, c_n + d·q/(1 - q) with d the last change and q its ratio to the one
// before), or the last change where the changes turn (ripple of a hysteretic cycle).
double Tail(double c2, double c1, double c0) {
    const double d = c0 - c1, before = c1 - c2;
    if (d == 0.0) return 0.0;
    const double q = before != 0.0 ? d / before : 0.0;
    return q > 0.0 && q < 1.0 ? d * q / (1.0 - q) : (q >= 1.0 ? HUGE_VAL : d);
}

// From the state in ctx: the settling, then c over windows of the measure until it stops
// moving: 0, 1 failed, 2 quit, 3 past the deadline (thread CPU s). The held integrals are the
// last window's, of length *time (set to the limit a slow state's run points to where taken).
int32_t SettleAndMeasure(AnalysisContext& ctx, double* time, double deadline) {
    const StepStateRec& step = ctx.stepState;
    const double period = step.switchingPeriod > 0.0 ? step.switchingPeriod : ctx.pSettings->switchingPeriodSetting;
    const int32_t measure = std::max(loop_parts::SourceCyclePeriods(), kMeasurePeriods);
    // The slow states the search leaves to the settling (a sense transformer's magnetising
    // current) run out first. A trial resistance across a line filter's inductor sets the
    // filter ringing over the line's cycle: settled over 100 periods of a 250-period cycle, c
    // was 14 % off the run's (ac_bridge, 1 mH / 1 uF, 0.5 W); over one cycle 0.3 %, two 0.05 %.
    const int32_t settle = std::max(kSettlePeriods, kSettleCycles * measure);
    const int32_t settled = RunSettlingSteps(step.time + settle * period);
    if (settled != 0) return settled == 2 ? 2 : 1;
    // A resistance far below the winding's reactance holds a current round the winding and
    // itself for L/Rp, thousands of periods (closed_loop's choke at 4 mohm: c fell 1.2 % a
    // window), and a regulated loop follows; c taken while it moves was a loss the run never
    // carried (1000 W "taken" at 0.03 ohm, which carried 0.7 W). So c is taken window by window
    // until what it still moves by is below a thousandth of it, or, where the windows run out,
    // at the limit the slow state runs to.
    const int32_t most = std::max(kLeastWindows + 1, kMostSettlePeriods / measure);
    // Each winding's c of the last three windows, newest first, and the limit the last ones
    // pointed to.
    double c[3][kMostCoreLosses] = {}, before[kMostCoreLosses] = {};
    for (int32_t n = 0; n < most; ++n) {
        const double from = step.time;
        ClearCoreLossMeasure(ctx);
        const int32_t run = RunSettlingSteps(from + measure * period);
        if (run != 0) return run == 2 ? 2 : 1;
        if (ThreadSeconds() > deadline) return 3;
        *time = step.time - from;
        std::copy(c[1], c[1] + kMostCoreLosses, c[2]);
        std::copy(c[0], c[0] + kMostCoreLosses, c[1]);
        const int32_t count = CoreLossMeasures(ctx, *time, c[0]);
        if (n + 1 < kLeastWindows) continue;
        bool still = false, extrapolated = false;
        double limit[kMostCoreLosses];
        for (int32_t i = 0; i < count; ++i) {
            const double tail = n >= 2 ? Tail(c[2][i], c[1][i], c[0][i]) : c[0][i] - c[1][i];
            const double near = kSettledShare * std::fabs(c[0][i]);
            limit[i] = std::isfinite(tail) && c[0][i] + tail > 0.0 ? c[0][i] + tail : c[0][i];
            // A slow state's geometric run shows its limit before it gets there: two windows
            // pointing to the same limit take it.
            const bool steady = n >= 3 && std::isfinite(tail) && std::fabs(limit[i] - before[i]) <= near;
            if (!(std::fabs(tail) <= near)) {
                still = still || !steady;
                extrapolated = true;
            }
            before[i] = limit[i];
        }
        if (!still || n + 1 == most) {
            if (extrapolated && n >= 2) SetCoreLossMeasures(ctx, *time, limit);
            return 0;
        }
    }
    return 0;
}

}  // namespace

int32_t FindCoreLossPoint() {
    AnalysisContext& ctx = *GetAnalysisContext();
    // The first search: the lossless operating point.
    auto search = std::make_unique<CoreLossSearch>();
    if (StartCoreLossSearch(ctx, search.get()) == 0) return 0;
    if (!SourceCycleSearchable(*ctx.pParams) || !SteadyStartCovers(*ctx.pParams)) {
        ReportNoCoreLossPoint();
        ctx.pParams->runStatus = 2;
        return 1;
    }
    const double deadline = ThreadSeconds() + kMostSearchSeconds;
    QuietSink quiet(fw::GetReportSink());
    // Whatever ends the search, the run starts from its own start: with the point found, or none.
    ContextCopy fresh, base;
    fresh.Take(ctx);
    MagneticLossStore::HeldPoint found;
    struct AtEnd {
        const ContextCopy& fresh;
        AnalysisContext& ctx;
        const MagneticLossStore::HeldPoint& point;
        ~AtEnd() { fresh.Restore(ctx, point); }
    } atEnd{fresh, ctx, found};
    // The lossless operating point is searched once; each trial starts from it with its own
    // resistances, so that c moves with the resistances alone.
    for (int32_t k = 0; k <= kCoreLossSearches; ++k) {
        double time = 0.0;
        int32_t r = 0;
        quiet.trial = k + 1;
        {
            fw::ScopedReportSink scope(&quiet);
            if (base.Taken()) {
                base.Restore(ctx, ctx.engine.loss.point);
                HoldCoreLossPoint(ctx);
            } else {
                fresh.Restore(ctx, ctx.engine.loss.point);
                r = StartAtOperatingPoint(ctx);
                if (r == 0) base.Take(ctx);
            }
            if (r == 0) r = SettleAndMeasure(ctx, &time, deadline);
            if (r == 0 && ThreadSeconds() > deadline) r = 3;
        }
        if (r == 2) return 2;
        if (r == 3) {
            ReportCoreLossOutOfTime(ctx, search.get());
            ctx.pParams->runStatus = 2;
            return 1;
        }
        ResetFirstMessageFlag();
        // Without the lossless point there is none; a trial that failed took nothing.
        if (r == 1 && k == 0) {
            ReportNoCoreLossPoint();
            ctx.pParams->runStatus = 2;
            return 1;
        }
        const int32_t done = StepCoreLossSearch(ctx, search.get(), r == 1 ? 0.0 : time);
        if (done == 1) {
            if (RefuseChokeLossPastHystereticWindow(ctx)) {
                ctx.pParams->runStatus = 2;
                return 1;
            }
            found = ctx.engine.loss.point;
            return 0;
        }
        if (done == 2) break;
    }
    // The search bounds its own trials; a loop run out of them has no point to hold, and a run
    // without its losses would be the wrong circuit.
    ctx.pParams->runStatus = 2;
    return 1;
}

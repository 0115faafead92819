#include "analysis/timedomain/AnalLossPoint.h"

#include <algorithm>
#include <memory>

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

// The search runs as a precise steady-state start whatever the run's kind and start: the
// resistances are the design's, the same for every run.
class SearchSettings {
public:
    explicit SearchSettings(AnalysisSettingsRec& s)
        : s_(s), kind_(s.analysisKind), skip_(s.skipInitializationLoop) {
        if (s.analysisKind == 0) s.analysisKind = 1;
        s.skipInitializationLoop = 0;
    }
    ~SearchSettings() {
        s_.analysisKind = kind_;
        s_.skipInitializationLoop = skip_;
    }
    SearchSettings(const SearchSettings&) = delete;
    SearchSettings& operator=(const SearchSettings&) = delete;

private:
    AnalysisSettingsRec& s_;
    int32_t kind_, skip_;
};

// The searches' own messages are not the run's: a trial resistance that stops the converter
// says nothing, and the run's own start says what it has to.
class QuietSink : public fw::ReportSink {
public:
    explicit QuietSink(fw::ReportSink& to) : to_(to) {}
    void MessageBox(const std::string&) override {}
    bool AskYesNo(const std::string& text) override { return to_.AskYesNo(text); }
    bool AskOkCancel(const std::string& text) override { return to_.AskOkCancel(text); }
    void Beep() override {}
    bool PostToMainWindow(uint32_t message, intptr_t wParam, intptr_t lParam) override {
        return to_.PostToMainWindow(message, wParam, lParam);
    }

private:
    fw::ReportSink& to_;
};

// The operating point with the held resistances, then c over the measure: 0, 1 failed, 2 quit;
// the measure's length in *time.
int32_t SearchAndMeasure(AnalysisContext& ctx, double* time) {
    QuietSink quiet(fw::GetReportSink());
    fw::ScopedReportSink scope(&quiet);
    const ControlInputRec& ci = *ctx.pControlInput;
    // Hysteretic control sensing the capacitors starts as the quick start does (AnalLoop.cpp).
    int32_t start = ci.controlMode == 3 && ci.senseSource == 2 ? 3 : RunInitializationLoop();
    if (start == 3) start = RunQuickOperatingPoint();
    if (start == 0 && !PrepareStepEngine()) start = 1;
    if (start != 0) return start == 2 ? 2 : 1;
    const StepStateRec& step = ctx.stepState;
    const double period = step.switchingPeriod > 0.0 ? step.switchingPeriod : ctx.pSettings->switchingPeriodSetting;
    // The slow states the search leaves to the settling (a sense transformer's magnetising
    // current) run out first.
    const int32_t settled = RunSettlingSteps(step.time + kSettlePeriods * period);
    if (settled != 0) return settled == 2 ? 2 : 1;
    const double from = step.time;
    ClearCoreLossMeasure(ctx);
    const int32_t run = RunSettlingSteps(from + std::max(loop_parts::SourceCyclePeriods(), kMeasurePeriods) * period);
    if (run != 0) return run == 2 ? 2 : 1;
    *time = step.time - from;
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
    SearchSettings settings(*ctx.pSettings);
    for (int32_t k = 0; k <= kCoreLossSearches; ++k) {
        double time = 0.0;
        const int32_t r = SearchAndMeasure(ctx, &time);
        if (r == 2) return 2;
        ResetFirstMessageFlag();
        // Without the lossless point there is none; a trial that failed took nothing.
        if (r == 1 && k == 0) {
            ReportNoCoreLossPoint();
            ctx.pParams->runStatus = 2;
            return 1;
        }
        const int32_t done = StepCoreLossSearch(ctx, search.get(), r == 1 ? 0.0 : time);
        if (done == 1) return 0;
        if (done == 2) {
            ctx.pParams->runStatus = 2;
            return 1;
        }
    }
    return 0;
}

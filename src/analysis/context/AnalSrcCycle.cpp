// The periodic sources' common period: its length in switching periods, and the least move of
// a source's frequency that gives it one.
#include "analysis/context/AnalSrcCycle.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalParams.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

// Switching periods T in the fewest whole source periods 1/f (at most
// kMaxSourcePeriodsPerCycle of them) that hold a whole number of T: a 60 Hz line at 100 kHz
// repeats after three line periods, 5000 switching periods. 0 when none does within the caps.
int32_t WholePeriods(double f, double t) {
    if (!(f > 0.0) || !(t > 0.0)) return 1;
    const double ratio = 1.0 / (f * t);
    if (!std::isfinite(ratio)) return 0;
    for (int32_t m = 1; m <= kMaxSourcePeriodsPerCycle; ++m) {
        const double x = m * ratio;
        const double n = std::round(x);
        if (n > kMaxPeriodsPerSourceCycle) return 0;
        if (n >= 1.0 && std::fabs(x - n) <= 1e-6 * x) return static_cast<int32_t>(n);
    }
    return 0;
}

constexpr UINT kSourceRetunedWarning = 58431;

bool LoadSineOn(const LoadNetworkInputRec* ld) {
    return ld && ld->currentSourceOn && ld->sourceSineAmplitude != NOT_SET && ld->sourceSineAmplitude != 0.0;
}

int32_t LeastCommonMultiple(int32_t a, int32_t b) {
    int32_t x = a, y = b;
    while (y != 0) {
        const int32_t r = x % y;
        x = y;
        y = r;
    }
    return a / x * b;
}

}  // namespace

int32_t SwitchingPeriodsPerSourceCycle(const AnalysisSettingsRec& set, const LineSourceInputRec& line,
                                       const LoadNetworkInputRec* const* loads) {
    const double t = set.switchingPeriodSetting;
    int32_t periods = 1;
    const auto take = [&](double f) {
        const int32_t n = WholePeriods(f, t);
        if (n == 0 || periods == 0) {
            periods = 0;
            return;
        }
        const int64_t m = LeastCommonMultiple(periods, n);
        periods = m > kMaxPeriodsPerSourceCycle ? 0 : static_cast<int32_t>(m);
    };
    if (line.lineMagnitude != 0.0) take(line.lineFrequency);
    const int32_t outputs = set.outputCount >= 1 && set.outputCount <= kMaxOutputs ? set.outputCount : 0;
    for (int32_t j = 0; j < outputs; ++j) {
        if (LoadSineOn(loads[j])) take(loads[j]->sourceFrequency);
    }
    return periods;
}

namespace {

// The least move of f (within kMaxSourceRetune) that puts a whole number of T into at most
// kMaxSourcePeriodsPerCycle of its periods; 0 when none is near enough.
double RetunedFrequency(double f, double t) {
    if (!(f > 0.0) || !(t > 0.0) || !std::isfinite(f)) return 0.0;
    const double ratio = 1.0 / (f * t);
    if (!std::isfinite(ratio)) return 0.0;
    // The fewest source periods whose move stays within the bound: the search cycle is then
    // shortest (60 Hz at 97.345 kHz: one period, 0.026 %, rather than seven at 0.004 %).
    for (int32_t m = 1; m <= kMaxSourcePeriodsPerCycle; ++m) {
        const double n = std::round(m * ratio);
        if (n < 1.0 || n > kMaxPeriodsPerSourceCycle) continue;
        if (std::fabs(m * ratio / n - 1.0) <= kMaxSourceRetune) return m / (n * t);
    }
    return 0.0;
}

}  // namespace

SourceCyclePlan PlanSourceCycle(const AnalysisSettingsRec& set, const LineSourceInputRec& line,
                                const LoadNetworkInputRec* const* loads) {
    SourceCyclePlan plan;
    plan.lineFrequency = line.lineFrequency;
    const int32_t outputs = set.outputCount >= 1 && set.outputCount <= kMaxOutputs ? set.outputCount : 0;
    for (int32_t j = 0; j < outputs; ++j)
        if (loads[j]) plan.loadFrequency[j] = loads[j]->sourceFrequency;
    plan.periods = SwitchingPeriodsPerSourceCycle(set, line, loads);
    if (plan.periods >= 1) return plan;
    // Only the sources without a whole period of their own move; the common period is then
    // searched as for exact frequencies, and refused if it is still too long.
    const double t = set.switchingPeriodSetting;
    const auto retune = [&](double* f, bool* moved) {
        if (WholePeriods(*f, t) > 0) return true;
        const double g = RetunedFrequency(*f, t);
        if (!(g > 0.0)) return false;
        *f = g;
        *moved = true;
        return true;
    };
    if (line.lineMagnitude != 0.0 && !retune(&plan.lineFrequency, &plan.lineRetuned)) return plan;
    LineSourceInputRec runLine = line;
    runLine.lineFrequency = plan.lineFrequency;
    LoadNetworkInputRec runLoads[kMaxOutputs];
    const LoadNetworkInputRec* runLoad[kMaxOutputs] = {};
    for (int32_t j = 0; j < outputs; ++j) {
        if (!LoadSineOn(loads[j])) continue;
        if (!retune(&plan.loadFrequency[j], &plan.loadRetuned[j])) return plan;
        runLoads[j] = *loads[j];
        runLoads[j].sourceFrequency = plan.loadFrequency[j];
        runLoad[j] = &runLoads[j];
    }
    plan.periods = SwitchingPeriodsPerSourceCycle(set, runLine, runLoad);
    return plan;
}

void RetuneRunSources() {
    AnalysisContext* ctx = GetAnalysisContext();
    if (!ctx || !ctx->pSettings || !ctx->pLineSourceInput || ctx->pSettings->analysisKind == 0) return;
    // The sweeps silence the load sines: only the line counts for them.
    const LoadNetworkInputRec* const silenced[kMaxOutputs] = {};
    const LoadNetworkInputRec* const* own = ctx->pLoadNetworkInput;
    const LoadNetworkInputRec* const* loads = ctx->pSettings->analysisKind >= 2 ? silenced : own;
    const SourceCyclePlan plan = PlanSourceCycle(*ctx->pSettings, *ctx->pLineSourceInput, loads);
    if (plan.periods < 1) return;
    const auto tell = [](const std::string& source, double f) {
        const char* text = res::FindString(kSourceRetunedWarning);
        if (!text) {
            ReportMessage(kSourceRetunedWarning, TRUE);
            return;
        }
        ReportText(fw::Substitute(text, source, fw::Format("%.6g", f)).c_str(), TRUE);
    };
    if (plan.lineRetuned) {
        ctx->pLineSourceInput->lineFrequency = plan.lineFrequency;
        tell("The AC line", plan.lineFrequency);
    }
    for (int32_t j = 0; j < kMaxOutputs; ++j) {
        if (!plan.loadRetuned[j] || !ctx->pLoadNetworkInput[j]) continue;
        ctx->pLoadNetworkInput[j]->sourceFrequency = plan.loadFrequency[j];
        tell(fw::Format("The sine of output %d's Current Source Load", j + 1), plan.loadFrequency[j]);
    }
}

bool SourceCycleSearchable(const AnalysisThreadParams& params) {
    const AnalysisSettingsRec* set = params.pSettings;
    const LineSourceInputRec* line = params.pLineSourceInput;
    if (!set || !line) return false;
    // An AC line or a load source's sine repeats the operating point over whole periods of it:
    // the search runs over the sources' common period. The sweeps' windows hold whole ripple
    // periods of an AC line.
    // A sweep silences the load sines before it seeks its operating point: they count for
    // the time-domain runs only.
    const LoadNetworkInputRec* const silenced[kMaxOutputs] = {};
    const bool sweep = set->analysisKind >= 2;
    return PlanSourceCycle(*set, *line, sweep ? silenced : params.pLoadNetworkInput).periods >= 1;
}

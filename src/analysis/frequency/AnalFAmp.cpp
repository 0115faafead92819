#include "analysis/frequency/AnalFAmp.h"

#include <cmath>

#include "analysis/context/AnalContext.h"
#include "analysis/frequency/AnalFSwp.h"
#include "records/Utils.h"

namespace {

constexpr uint32_t kModuleAnalFAmp = 56009;

// The amplifier's input as the loop drives it (the weighted feedback).
double Feedback(const AnalysisContext& ctx) { return ctx.control.veaReferenceCopy; }

// Whether the amplifier integrates every difference of its input from its reference (the
// networks without DC feedback): only its reference then holds its output still.
bool Integrates(const ControlInputRec& ci) { return ci.veaOn && ci.veaVariant >= 0 && ci.veaVariant <= 3; }

double Begin(AnalysisContext& ctx, double meanFeedback) {
    ControlStateRec& c = ctx.control;
    // Held anywhere else, an integrating amplifier ramps its output through the whole sweep and
    // the ramp leaks into every window's fundamental: 0.1 mV off the reference moves a hysteretic
    // design's gain at 1 kHz by 0.27 dB. The feedback's mean over the operating point's source
    // period is not its reference while the loop still rings after the operating point is found.
    // With DC feedback the input sits off the reference by the output over the DC gain: that
    // mean, as one sample carries the output's ripple (an AC line's most of all).
    if (Integrates(*ctx.pControlInput) && std::isfinite(c.veaReference))
        c.amplifierInput = c.veaReference;
    else
        c.amplifierInput = std::isfinite(meanFeedback) ? meanFeedback : c.veaReferenceCopy;
    c.amplifierInputOn = 1;
    return c.amplifierInput;
}

void Finish(AnalysisContext& ctx) { ctx.control.amplifierInputOn = 0; }

void Inject(AnalysisContext& ctx, double value) { ctx.control.amplifierInput = value; }

int32_t Read(AnalysisContext& ctx, FrequencySweepState& st) {
    st.measured[0] = ctx.control.amplifierInput;
    const int32_t out = ctx.pSettings->amplifierOutput;
    if (out < 0 || out > 3 || out >= ctx.pSettings->outputCount) {
        ReportMessage1(kModuleAnalFAmp, 5217, FALSE);
        return 1;
    }
    st.measured[1] = ctx.outputFilter[out].outputVoltage;
    return 1;
}

int32_t Evaluate(AnalysisContext& ctx, FrequencySweepState& st, int32_t n, int32_t* converged) {
    const AnalysisSettingsRec& set = *ctx.pSettings;
    *converged = n >= 2 ? 1 : 0;
    st.MeasureChannels();
    const bool limits = SweepLimitsHold(ctx, st, n);
    int32_t doubling = 0;
    if (st.plotted[0])
        ConvergeQuantity(st, 0, GainDb(st.magnitude[1], st.magnitude[0], 1000.0), false, n, limits, converged,
                         &doubling);
    if (st.plotted[1]) {
        ConvergeQuantity(st, 1, RadiansToDegrees(st.phaseOf[1] - st.phaseOf[0]), true, n, limits, converged,
                         &doubling);
        if (*converged) st.value[1] = IntoPhaseWindow(st.value[1], set.amplifierPhaseMax, set.amplifierPhaseMin);
    }
    st.ClearSums();
    if (n > 20) *converged = 1;
    if (doubling) st.windowLength *= 2.0;
    if (set.loggingOn && CheckFloatingPointStatus()) {
        ReportMessage1(kModuleAnalFAmp, 5203, FALSE);
        ReportMessage(52148, TRUE);
        ReportMessageFirstBox(52209);
    }
    return 1;
}

constexpr SweepDriver kAmplifier{kModuleAnalFAmp, 5204, 5206, 5212, 5218, 5202, 5200, 5201, 2, 2,
                                 DutyFlagClear::kNone, false, Inject, Read, Evaluate, Begin, Finish, false,
                                 true, Feedback};

}  // namespace

int32_t RunAmplifierAnalysis() { return RunFrequencySweep(kAmplifier); }

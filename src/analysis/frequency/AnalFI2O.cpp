/*
 * Runs the input-to-output frequency sweep through the shared sweep runner, supplying its
 * callbacks in one driver table. Begin chooses whether the injection rides on the line's voltage
 * or its magnitude. Inject writes each step's value into the step state. Read samples the line (or
 * its magnitude), the bulk input capacitor and the chosen output. Evaluate turns the three channel
 * fits into three gain and phase pairs and decides convergence. Finish clears the injection state.
 */
#include "analysis/frequency/AnalFI2O.h"

#include <cmath>

#include "analysis/context/AnalContext.h"
#include "analysis/frequency/AnalFSwp.h"
#include "records/Utils.h"

namespace {

constexpr uint32_t kModuleAnalFI2O = 56011;

constexpr UINT kMsgLineQuantitiesNotPlotted = 58883;
constexpr UINT kMsgOnlyLineQuantities = 58884;
// Input Filter and Line to Output, gain and phase (see the header).
constexpr uint32_t kOverTheLine = 1u << 0 | 1u << 1 | 1u << 4 | 1u << 5;

double Begin(AnalysisContext& ctx, double) {
    ctx.stepState.lineInputInjection = 0.0;
    // On a rectified AC line the sine rides on the line's magnitude (see the header).
    ctx.stepState.lineInjectionOnMagnitude = RectifiedAcLine(ctx) ? 1 : 0;
    return 0.0;
}

void Finish(AnalysisContext& ctx) {
    ctx.stepState.lineInputInjection = 0.0;
    ctx.stepState.lineInjectionOnMagnitude = 0;
}

void Inject(AnalysisContext& ctx, double value) { ctx.stepState.lineInputInjection = value; }

int32_t Read(AnalysisContext& ctx, FrequencySweepState& st) {
    // Channel 0 follows the injection target chosen in Begin, so the line-side reference is
    // whatever the sine was actually added to.
    st.measured[0] =
        ctx.stepState.lineInjectionOnMagnitude ? ctx.stepState.lineMagnitudeNow : ctx.linePhase[0].sourceVoltage;
    st.measured[1] = ctx.inputCapacitor.inputVoltage;
    const int32_t out = ctx.pSettings->inputToOutputOutput;
    if (out < 0 || out > 3 || out >= ctx.pSettings->outputCount) {
        ReportMessage1(kModuleAnalFI2O, 5417, FALSE);
        return 1;
    }
    st.measured[2] = ctx.outputFilter[out].outputVoltage;
    return 1;
}

int32_t Evaluate(AnalysisContext& ctx, FrequencySweepState& st, int32_t n, int32_t* converged) {
    const AnalysisSettingsRec& set = *ctx.pSettings;
    *converged = n >= 2 ? 1 : 0;
    st.MeasureChannels();
    // This analysis accepts a restless point after 11 windows rather than 21.
    const bool limits = n < 10 && SweepLimitsHold(ctx, st, n);
    int32_t doubling = 0;
    const int32_t* shown = st.plotted;
    const double* m = st.magnitude;
    const double* p = st.phaseOf;
    // (response, reference) channels of each gain and phase pair.
    const int pairs[3][2] = {{1, 0}, {2, 1}, {2, 0}};
    const double maxPhase[3] = {set.inputToOutputPhaseMax1, set.inputToOutputPhaseMax2, set.inputToOutputPhaseMax3};
    const double minPhase[3] = {set.inputToOutputPhaseMin1, set.inputToOutputPhaseMin2, set.inputToOutputPhaseMin3};
    for (int k = 0; k < 3; ++k) {
        const int a = pairs[k][0], b = pairs[k][1];
        const int gain = 2 * k, phase = 2 * k + 1;
        // GainDb yields 1000 dB when the reference magnitude is zero.
        if (shown[gain]) ConvergeQuantity(st, gain, GainDb(m[a], m[b], 1000.0), false, n, limits, converged, &doubling);
        // The line-to-output phase is the sum of the other two: they are kept with it.
        if (shown[phase] || (k < 2 && shown[5])) {
            double value = RadiansToDegrees(p[a] - p[b]);
            // Unwraps against the previous window, so 170 followed by -175 becomes 185, keeping
            // the change small for the convergence test.
            if (n > 0) value = ContinuePhase(value, st.value[phase]);
            ConvergeQuantity(st, phase, value, true, n, limits, converged, &doubling);
        }
    }
    if (*converged)
        for (int k = 0; k < 3; ++k)
            if (shown[2 * k + 1]) st.value[2 * k + 1] = IntoPhaseWindow(st.value[2 * k + 1], maxPhase[k], minPhase[k]);
    st.ClearSums();
    if (n > 20) *converged = 1;
    // A quantity that reversed or grew its change lengthens the next window.
    if (doubling) st.windowLength *= 2.0;
    if (set.loggingOn && CheckFloatingPointStatus()) {
        ReportMessage1(kModuleAnalFI2O, 5403, FALSE);
        ReportMessage(52148, TRUE);
        ReportMessageFirstBox(52209);
    }
    return 1;
}

constexpr SweepDriver kLineToOutput{kModuleAnalFI2O, 5404, 5406, 5412, 5418, 5402, 5400, 5401, 3, 6,
                                    DutyFlagClear::kStepFlag, true, Inject, Read, Evaluate, Begin, Finish, true,
                                    true, nullptr, kOverTheLine, kMsgLineQuantitiesNotPlotted,
                                    kMsgOnlyLineQuantities};

}  // namespace

int32_t RunLineToOutputAnalysis() { return RunFrequencySweep(kLineToOutput); }

#include "analysis/timedomain/AnalTime.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <thread>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalTableIndex.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalChck.h"
#include "analysis/timedomain/AnalDABC.h"
#include "analysis/timedomain/AnalFigures.h"
#include "analysis/timedomain/AnalLoop.h"
#include "analysis/timedomain/AnalLoopShared.h"
#include "analysis/timedomain/AnalLossPoint.h"
#include "analysis/timedomain/AnalLpQk.h"
#include "analysis/timedomain/AnalRepeat.h"
#include "analysis/timedomain/AnalSetT.h"
#include "analysis/timedomain/AnalABCPVar.h"
#include "analysis/timedomain/AnalRingStep.h"
#include "analysis/timedomain/AnalResetBreakdown.h"
#include "analysis/timedomain/AnalSenseReset.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"

namespace {

constexpr UINT kModuleAnalTime = 56029;
// The core-loss search's shortest measure, in switching periods (AnalLossPoint.cpp).
constexpr int32_t kCoreLossCheckPeriods = 16;
// The steady state's search ended away from its point (AnalLoop.cpp): said once the run has ended.
constexpr UINT kSteadyStateUnsettled = 59040;

// A steady state that started on a point the converter leaves (AnalContext::steadyStateLeft)
// has not settled where an output's average over the run's last tenth moves by more than this
// share of it from the tenth before.
constexpr double kLeftOutputMove = 0.001;

// The stepping's damping of the primary's ring is weighed over the window the figures are read
// from: the run's last tenth.
constexpr double kRingWindow = 0.9;

// Each output's average over the run's last tenth and over the tenth before it.
class OutputTenths {
public:
    void Observe(const AnalysisContext& ctx) {
        const double end = ctx.pSettings->endTime, t = ctx.stepState.time, h = ctx.stepState.inverseTimeStepTermA;
        if (!(h > 0.0) || !std::isfinite(h)) return;
        const double bounds[3] = {0.8 * end, 0.9 * end, end};
        const int32_t n = std::min(ctx.pSettings->outputCount, kMaxOutputs);
        for (int32_t w = 0; w < 2; ++w) {
            const double part = std::min(t, bounds[w + 1]) - std::max(t - h, bounds[w]);
            if (!(part > 0.0)) continue;
            span_[w] += part;
            for (int32_t j = 0; j < n; ++j)
                if (std::isfinite(ctx.outputFilter[j].outputVoltage)) area_[w][j] += ctx.outputFilter[j].outputVoltage * part;
        }
    }
    bool Moving(const AnalysisContext& ctx) const {
        if (!(span_[0] > 0.0) || !(span_[1] > 0.0)) return false;
        const int32_t n = std::min(ctx.pSettings->outputCount, kMaxOutputs);
        for (int32_t j = 0; j < n; ++j) {
            const double before = area_[0][j] / span_[0], last = area_[1][j] / span_[1];
            if (std::fabs(last - before) > kLeftOutputMove * std::fabs(last)) return true;
        }
        return false;
    }

private:
    double span_[2] = {};
    double area_[2][kMaxOutputs] = {};
};

TimeSampleEvaluatorFactory g_evaluatorFactory;
TimeStepObserver g_stepObserver;
// The last percentage the stepping loop posted, kept across runs of one program start.
int32_t g_lastPercentPosted = -1;
bool g_initFailed = false;

bool QuitRequested(const AnalysisContext& ctx) { return ctx.pQuitEvent && ctx.pQuitEvent->IsSet(); }

void SampleTimeDomainGraphs(AnalysisContext& ctx, CTimeSampleEvaluator* evaluator) {
    CGraphSampleSink* sink = ctx.pParams->pGraphSink;
    if (!evaluator || !sink) return;
    const double x = ctx.stepState.time * 1e6;
    const double weight = ctx.stepState.inverseTimeStepTermA;
    for (int g = 1; g <= 4; ++g) {
        if (!evaluator->IsValid(g) || !evaluator->IsComputed(g)) continue;
        double value = 0.0;
        if (!evaluator->Evaluate(g, value)) {
            ReportMessage1(kModuleAnalTime, 5101 + g, FALSE);
            continue;
        }
        int graph = 0;
        if (sink->GetVariableGraph(g, graph)) sink->PlotSample(graph, x, value, weight);
    }
    if (ctx.pSettings->loggingOn && CheckFloatingPointStatus()) ReportMessage1(kModuleAnalTime, 5106, FALSE);
}

// Display-only quantities: voltages the user may plot that no model needs.
void CalcDisplayQuantities(AnalysisContext& ctx) {
    ControlStateRec& c = ctx.control;
    const ControlInputRec& ci = *ctx.pControlInput;
    c.currentAmpAux2 = c.currentAmpStateB - c.currentAmpStateA;                     // R5
    c.currentAmpFlowBAux = c.currentFeedbackVoltage - c.currentEaInvertingInput;    // R4
    if (ci.currentLimitEnabled) c.comparatorCopy = c.currentLimitFeedback - ci.currentLimitThreshold;
    c.feedForwardVoltage = c.currentFeedbackVoltage - c.rampCapacitorVoltage;       // R.FF
    c.errorAmpFlowCAux = c.errorAmpStateC - c.errorAmpStateB;                       // R3
    c.errorAmpFlowAAux = c.veaReferenceCopy - c.veaInvertingInput;                  // R1
    c.errorAmpFlowBAux = c.errorAmpFlowAAux - c.errorAmpAux;                        // R2

    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    PrimaryStateRec& p = ctx.primary;
    if (pi.secondSwitchOn) p.switch2SourceVoltage = -p.diode2Voltage;
    if (!pi.currentSenseTransformerOn) {
        p.switch1DrainVoltage = p.switch1VoltageCopy + p.currentSenseResistorVoltage;
        p.switch1SourceVoltage = p.currentSenseResistorVoltage;
        if (pi.secondSwitchOn) p.switch2DrainVoltage = ctx.inputCapacitor.inputVoltage;
    } else {
        p.switch1DrainVoltage = p.switch1VoltageCopy;
        p.switch1SourceVoltage = 0.0;
        if (pi.secondSwitchOn) p.switch2DrainVoltage = p.switch2SourceVoltage + p.switch2Voltage;
    }

    // The clamp network's whole current (its capacitor, and the passive clamp's resistor beside
    // it); the clamp switch between the capacitor's top (bulk + its voltage) and switch 1's drain.
    if (pi.topology >= 6 && pi.topology <= 9)
        p.resetCurrentCopy = p.clampCapacitorCurrent + (pi.clampResistorOn ? p.clampResistorCurrent : 0.0);
    if (pi.topology == 6 || pi.topology == 7) {
        p.clampSwitchDrainVoltage = p.clampCapacitorVoltage + ctx.inputCapacitor.inputVoltage;
        p.clampSwitchSourceVoltage = p.clampSwitchDrainVoltage - p.clampSwitchAux4;
    }
    // The sense resistor's current: the switch's current (behind a sense transformer the
    // primary's model writes it); the resonant reset's capacitor returns through the resistor too.
    if (!pi.currentSenseTransformerOn)
        p.senseXfmrSecondaryCurrentCopy =
            p.switch1DrainToSourceCurrent + (pi.topology == 5 ? p.resetCapacitorCurrent : 0.0);
    // The PWM comparator's output: its logic level while it drives the switch on (the
    // hysteretic comparator writes its own).
    if (ci.controlMode != 3) {
        const double level = ci.pwmLogicVoltageInPercent ? ci.pwmLogicVoltage * ctx.inputCapacitor.inputVoltage / 100.0
                                                         : ci.pwmLogicVoltage;
        c.hystInput = ctx.stepState.driveOn ? level : 0.0;
    }

    // The op-amp inverter's reference: its DC value, unless a source wrote its present value.
    if (ci.optoVariant >= 3 && ci.optoVariant <= 5 && c.optoReferenceVoltage == NOT_SET)
        c.optoReferenceVoltage = ci.optoReferenceValue;
    // The opto-isolator's driver source: its own voltage, or the output it is taken from.
    if (ci.optoVariant != 6) {
        const int32_t k = ci.optoDriveSource;
        c.optoSupplyVoltage =
            k >= 1 && k <= ctx.pSettings->outputCount ? ctx.outputFilter[k - 1].outputVoltage : ci.optoDriveVoltage;
    }

    for (int32_t j = ctx.pSettings->outputCount - 1; j >= 0; --j) {
        // Without a second stage its total is what the first stage hands the load.
        if (ctx.pOutputFilterInput[j]->sectionQuantityFlagB == 0)
            ctx.outputFilter[j].inductorBCurrent = ctx.loadNetwork[j].loadCurrent;
        const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
        LoadNetworkStateRec& lo = ctx.loadNetwork[j];
        if (ld.inductorOn && ld.resistorOn) lo.outputNodeVoltage = lo.resistorVoltage + lo.load2Voltage;
        else if (ld.inductorOn) lo.outputNodeVoltage = lo.load2Voltage;
        else if (ld.resistorOn) lo.outputNodeVoltage = lo.resistorVoltage;
        const OutputChokeInputRec& ch = *ctx.pOutputChokeInput[j];
        if (ch.seriesElementOn && ch.seriesElementFactor != 0.0)
            ctx.outputChoke[j].seriesElementVoltage = ctx.outputChoke[j].currentSenseOutput / ch.seriesElementFactor;
    }
    if (ctx.pSettings->loggingOn && CheckFloatingPointStatus()) ReportMessage1(kModuleAnalTime, 5107, FALSE);
}

int32_t StepFailed(AnalysisContext& ctx, int code, UINT message) {
    ReportMessage1(kModuleAnalTime, code, FALSE);
    if (message) ReportMessageFirstBox(message);
    ctx.pParams->runStatus = 2;
    return 1;
}

// The core-loss check's windows (AnalLossCheck.h), in whole periods of the sources (their
// common period, not the switching periods that repeat with it): the last a tenth of the run, at
// least one such period and 16 switching periods; the two that show whether the run still moves
// a quarter each, at least as long. In whole source cycles a 60 Hz line at 100 kHz measured over
// three line periods (5000 switching periods), which reached back into a turn-on's settling: the
// line filter's 1 mW was said to take 1.7 mW at 4000 periods, where the last line period took
// 0.997 mW. A window of line periods holds no whole number of switching periods; the part of
// one left over moves the figure by its ripple over some 1700 periods. The resistance stands
// for the loss at the operating point the run starts from: where a table moves the converter to
// another (load_step's 2 A to 3 A took 3 % more loss, as a core would at the higher duty), the
// check ends where the table first changes, and the windows are those of a run that ended there;
// the run's own last window past the change is measured too, since the run's figures are taken
// there.
void StartHeldLossCheck(AnalysisContext& ctx, double runEnd) {
    const double end = FirstTableChange(ctx, runEnd);
    const double period =
        ctx.stepState.switchingPeriod > 0.0 ? ctx.stepState.switchingPeriod : ctx.pSettings->switchingPeriodSetting;
    const int32_t cycle = loop_parts::SourceCyclePeriods();
    const double sources = SourcesPeriod(ctx);
    const double unit = sources > 0.0 ? sources : cycle > 1 ? cycle * period : 0.0;
    const double least = std::fmax(unit, kCoreLossCheckPeriods * period);
    const auto whole = [&](double w) { return unit > 0.0 ? std::ceil(w / unit - 1e-9) * unit : w; };
    const double last = whole(std::fmax(0.1 * end, least)), quarter = whole(std::fmax(0.25 * end, last));
    const double past = runEnd - whole(std::fmax(0.1 * runEnd, least));
    StartCoreLossCheck(ctx, end - 2.0 * quarter, end - quarter, end - last, end < runEnd ? end : 1e300, past, unit);
}

// Hands the step the run's judge for as long as the run lasts, whichever way it ends.
class RepeatWatch {
public:
    RepeatWatch(AnalysisContext& ctx, SteadyStateRepeat* repeat) : ctx_(ctx) {
        ctx_.steadyStateRepeat = repeat->Judges() ? repeat : nullptr;
    }
    ~RepeatWatch() { ctx_.steadyStateRepeat = nullptr; }
    RepeatWatch(const RepeatWatch&) = delete;
    RepeatWatch& operator=(const RepeatWatch&) = delete;

private:
    AnalysisContext& ctx_;
};

int32_t Percent(const AnalysisContext& ctx) {
    const double end = ctx.pSettings->endTime;
    if (!(end > 0.0)) return 100;
    return static_cast<int32_t>(ctx.stepState.time * 100.0 / end);
}

}  // namespace

double FirstTableChange(const AnalysisContext& ctx, double end) {
    if (ctx.pSettings->analysisKind != 1) return end;
    const ControlInputRec& ci = *ctx.pControlInput;
    double first = end;
    const auto scan = [&](bool on, const TimeMagnitudeTable101* t) {
        if (!on || !t) return;
        for (int32_t i = 1; i < t->count && i < TimeMagnitudeTable101::kCapacity; ++i)
            if (t->points[i].magnitude != t->points[i - 1].magnitude) {
                if (t->points[i - 1].time > 0.0) first = std::fmin(first, t->points[i - 1].time);
                return;
            }
    };
    // The tables the step lands on the breakpoints of (AnalStepRules.cpp).
    scan(true, ctx.pTable101[kLineOffsetTable]);
    scan(true, ctx.pTable101[kLineMagnitudeTable]);
    scan(ci.veaReferenceAcOn, ctx.pTable101[kVeaReferenceTable]);
    scan(ci.errorInjectionOn, ctx.pTable101[kErrorInjectionTable]);
    scan(ci.currentInjectionOn, ctx.pTable101[kCurrentInjectionTable]);
    for (int32_t j = 0; j < ctx.pSettings->outputCount && j < kMaxOutputs; ++j)
        scan(ctx.pLoadNetworkInput[j]->currentSourceOn, ctx.pTable101[kLoadSourceBlockTable + j]);
    return first;
}

void SetTimeSampleEvaluatorFactory(TimeSampleEvaluatorFactory factory) { g_evaluatorFactory = std::move(factory); }
void SetTimeStepObserver(TimeStepObserver observer) { g_stepObserver = std::move(observer); }
bool TimeDomainInitFailed() { return g_initFailed; }
bool StepStayedFinite() { return std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) == 0; }
uint32_t NonFiniteStepMessage(int32_t loggingOn) { return loggingOn ? 52187 : 52227; }

namespace {

int32_t StatusKind(int32_t status) { return status >= 998 && status <= 1000 ? status : 0; }

// The last post of this thread: a worker thread lives for one run.
struct LastRunStatusPost {
    std::chrono::steady_clock::time_point at{};
    int32_t kind = -1;
};
thread_local LastRunStatusPost t_lastPost;
// Set by a test before a run starts and read by the run's thread.
std::atomic<RunStatusClock> g_runStatusClock{nullptr};

}  // namespace

void SetRunStatusClock(RunStatusClock clock) { g_runStatusClock.store(clock); }

void PostRunStatus(int32_t status, bool always) {
    AnalysisContext* ctx = GetAnalysisContext();
    if (!ctx || *ctx->pNotifyWnd == 0) return;
    const RunStatusClock clock = g_runStatusClock.load();
    const auto now = clock ? clock() : std::chrono::steady_clock::now();
    const int32_t kind = StatusKind(status);
    if (!always && status != 1000 && kind == t_lastPost.kind &&
        now - t_lastPost.at < std::chrono::milliseconds(kLeastRunStatusIntervalMs))
        return;
    t_lastPost = {now, kind};
    fw::GetReportSink().PostToMainWindow(WM_ANALYSIS_PROGRESS, status, 0);
    // The user-interface thread gets its turn to paint without the worker waiting for it.
    std::this_thread::yield();
}

int32_t RunTimeDomainAnalysis() {
    AnalysisContext& ctx = *GetAnalysisContext();
    g_initFailed = false;
    PostRunStatus(1000);
    if (QuitRequested(ctx)) {
        ReportMessage(53002, FALSE);
        return 0;
    }
    std::unique_ptr<CTimeSampleEvaluator> evaluator;
    if (g_evaluatorFactory) evaluator = g_evaluatorFactory(ctx);

    // The slow start searches the steady state and falls back on the quick settling when
    // its iteration limit is reached; a turn-on run's loop returns after the turn-on values.
    // The core-loss resistances at the operating point, held through the run.
    if (const int32_t found = FindCoreLossPoint()) {
        ReportMessage1(kModuleAnalTime, found == 2 ? 5109 : 5108, FALSE);
        g_initFailed = found == 1;
        ctx.pParams->runStatus = 2;
        return found == 2 ? 0 : 1;
    }
    ApplyHeldPointHook(ctx);
    int32_t start = 3;
    if (!ctx.pSettings->skipInitializationLoop) start = RunInitializationLoop();
    if (start == 3) start = RunQuickOperatingPoint();
    if (start == 2) {
        ReportMessage1(kModuleAnalTime, 5109, FALSE);
        ctx.pParams->runStatus = 2;
        return 0;
    }
    if (start != 0 || !PrepareStepEngine()) {
        ReportMessage1(kModuleAnalTime, 5108, FALSE);
        g_initFailed = true;
        ctx.pParams->runStatus = 2;
        return 1;
    }
    StepStateRec& step = ctx.stepState;
    step.time = 0.0;
    step.stepCount = 0;
    step.cycleTime = 0.0;
    ctx.loadSourceHeld = false;
    const AnalysisSettingsRec& set = *ctx.pSettings;
    const int32_t interval = set.progressInterval >= 1 ? set.progressInterval : 1;
    StartHeldLossCheck(ctx, set.endTime);
    OutputTenths tenths;
    const bool leftPoint = set.analysisKind == 1 && ctx.steadyStateLeft;
    // Its whole state over its last periods says whether a steady state repeats; the step tells
    // it of each period's start.
    const auto repeat = std::make_unique<SteadyStateRepeat>();
    repeat->Start(ctx);
    const RepeatWatch watch(ctx, repeat.get());
    RingStepWatch ring;
    ring.Start(ctx, kRingWindow * set.endTime);
    SenseResetWatch senseReset;
    senseReset.Start(ctx, kRingWindow * set.endTime);
    ResetBreakdownWatch resetBreakdown;
    resetBreakdown.Start(ctx);
    ctx.engine.turnOffRingPeak = ctx.engine.turnOffRingTaken = ctx.engine.turnOffCoreTaken = 0.0;
    ctx.engine.turnOffRingBreakdowns = 0;
    for (double& taken : ctx.engine.turnOffRectifierTaken) taken = 0.0;
    ctx.engine.turnOffBreakdownBooked = 0.0;
    ctx.engine.turnOnCutDropped = ctx.engine.turnOnCutExtra = 0.0;
    ctx.engine.turnOnCutCurrent = ctx.engine.turnOnCutTime = 0.0;

    do {
        CalcDisplayQuantities(ctx);
        SampleTimeDomainGraphs(ctx, evaluator.get());
        CheckStepLimits(step.stepCount == 0 ? 1 : 0);
        if (!DeterminePrimarySwitchState()) return StepFailed(ctx, 5110, 52210);
        if (!UpdateControlSectionState()) return StepFailed(ctx, 5111, 52187);
        if (!DetermineTimeStep()) return StepFailed(ctx, 5112, 52211);
        if (!AssembleStateMatrices()) return StepFailed(ctx, 5113, 0);
        const int32_t controlled = CalcControlSectionQuantities();
        if (!StepStayedFinite()) return StepFailed(ctx, 5114, NonFiniteStepMessage(set.loggingOn));
        if (!controlled) return StepFailed(ctx, 5114, 52187);
        ++step.stepCount;
        if (!DetermineTimeStepAfterStep()) return StepFailed(ctx, 5115, 52211);
        MarkCoreLossCheck(ctx);
        if (leftPoint) tenths.Observe(ctx);
        ring.Observe(ctx);
        senseReset.Observe(ctx);
        resetBreakdown.Observe(ctx);
        if (g_stepObserver) g_stepObserver(ctx);
        if (QuitRequested(ctx)) {
            ReportMessage(53002, FALSE);
            ctx.pParams->runStatus = 2;
            return 0;
        }
        if (step.stepCount % interval == 0) {
            const int32_t percent = Percent(ctx);
            if (percent != g_lastPercentPosted) {
                PostRunStatus(percent);
                g_lastPercentPosted = percent;
            }
        }
    } while (step.time < set.endTime);

    if (ctx.pParams->runStatus == 1) {
        CheckProjectedFrequencyAtRunEnd();
        if (ctx.steadyStateUnsettled || ctx.loadSourceHeld || (leftPoint && tenths.Moving(ctx)) || !repeat->Settled())
            ReportMessage(kSteadyStateUnsettled, TRUE);
        ring.Report();
        senseReset.Report(ctx);
        resetBreakdown.Report(ctx);
        ReportTurnOffRing(ctx);
        ReportTurnOnHandOver(ctx);
        CalcDisplayQuantities(ctx);
        SampleTimeDomainGraphs(ctx, evaluator.get());
        PostRunStatus(Percent(ctx), true);
        // A held resistance that took other than its loss ran another circuit than the design's.
        if (ReportCoreLossCheck(ctx)) ctx.pParams->runStatus = 2;
    }
    return 1;
}

#include "analysis/timedomain/AnalLpQk.h"

#include <algorithm>
#include <memory>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInit.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/models/AnalMHyst.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalChck.h"
#include "analysis/timedomain/AnalDABC.h"
#include "analysis/timedomain/AnalLoop.h"
#include "analysis/timedomain/AnalLoopShared.h"
#include "analysis/timedomain/AnalSetT.h"
#include "analysis/timedomain/AnalTime.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"

namespace {

constexpr UINT kModuleAnalLpQk = 56017;
constexpr UINT kNoPeriodEnd = 58960;
constexpr double kPeriodsWithoutEnd = 100.0;
// A filter whose time constant spans more than this share of a period is slow, and the trial
// periods its balance is measured over.
constexpr double kSlowFilterPeriods = 0.2;
constexpr double kFilterBalancePeriods = 32.0;

int32_t Failed(int code, UINT message) {
    ReportMessage1(kModuleAnalLpQk, code, FALSE);
    if (message) ReportMessageFirstBox(message);
    return 1;
}

// Go on while the settle time is not reached or the present period has not ended (hysteretic
// control begins its periods at the drive's rising edges, within a step).
int32_t ContinueSettling(const StepStateRec& step, double settleTime, bool periodStart) {
    if (step.time < settleTime || !periodStart) {
        if (step.stepCount % 200 == 0) PostRunStatus(998);
        return 1;
    }
    return 0;
}

}  // namespace

namespace {

// The mean of the hysteresis window's drive over whole periods (first rising edge to last):
// the comparator's output less the control voltage, each step weighted by its length.
struct DriveMean {
    bool begun = false;
    double sum = 0.0, time = 0.0;          // since the first rising edge
    double closedSum = 0.0, closedTime = 0.0;  // up to the last one
};

// The settling steps, telling walk of each period start; with kMeasure, the drive's mean as
// well, with kOutputs the outputs' areas (a template, so that the search's many settling steps
// pay nothing for either).
template <bool kMeasure, bool kOutputs = false>
int32_t Settle(double settleTime, DriveMean* drive, loop_parts::PrimaryWalk* walk, OutputAreas* areas = nullptr,
               CoreWalkWatch* coreWalk = nullptr);

}  // namespace

int32_t RunSettlingSteps(double settleTime) { return Settle<false>(settleTime, nullptr, nullptr); }

int32_t RunSettlingSteps(double settleTime, OutputAreas* areas) {
    return Settle<false, true>(settleTime, nullptr, nullptr, areas);
}

int32_t RunSettlingSteps(double settleTime, OutputAreas* areas, CoreWalkWatch* walk) {
    return areas ? Settle<false, true>(settleTime, nullptr, nullptr, areas, walk)
                 : Settle<false>(settleTime, nullptr, nullptr, nullptr, walk);
}

namespace {

// The Newton step from an estimate of the start. Under hysteretic control the estimate is a
// guess, not the converter: where the comparator stalls in a trial period from it (hysteretic_caps'
// capacitor sense at 1.43-1.46 mW, its sensed ripple near the window, a period past ten of the
// clock), the start goes on from `keep` with the run's status and messages as they were, and the
// settling that follows runs the converter itself, which says so where it does stall.
int32_t ShootFromEstimate(const loop_parts::AnalysisStateBlock& keep) {
    AnalysisContext& ctx = *GetAnalysisContext();
    if (ctx.pControlInput->controlMode != 3) return RunQuickShootingStep();
    fw::BoxlessSink quiet(fw::GetReportSink());
    const bool shown = FirstMessageShown();
    const int32_t status = ctx.pParams->runStatus;
    int32_t shot = 0;
    {
        fw::ScopedReportSink scope(&quiet);
        shot = RunQuickShootingStep();
    }
    if (shot != 1) return shot;
    loop_parts::LoadAnalysisSnapshot(keep);
    ctx.pParams->runStatus = status;
    if (!shown) ResetFirstMessageFlag();
    return 0;
}

}  // namespace

// The window's filter capacitor C8 carries (vIn - vRef - vc)/(Ra + Rb) (AnalMHyst.cpp); over a
// periodic orbit its charge ends where it began, so with the capacitor slow against the period
//     vc = mean(vIn - vRef) over whole periods.
// Its own drift takes (Ra + Rb)·C8, thousands of periods: the start's estimate puts it at the
// estimated duty's share of the level, and a steady state started there drifts through the run
// (hysteretic_caps with 286 W on its transformer: 1 % of the filter's voltage over 2000 periods).
// Trial periods from the start measure the mean; the start keeps its state, the filter at that
// mean, and the outputs are solved again against the window it moves (set alone, it left the
// first period's choke current 1 % above the turn-on's, the stabilisation periods too few for
// the loop to follow). The shooting's Newton steps do not take it: one trial period barely moves
// it, and the point they solved for it, sensing the choke, drifted as far (hysteretic with 1.3 kW
// on its transformer).
int32_t BalanceHystereticFilter() {
    AnalysisContext& ctx = *GetAnalysisContext();
    const ControlInputRec& ci = *ctx.pControlInput;
    const double period = ctx.stepState.switchingPeriod;
    if (ci.controlMode != 3 || !ci.hystOn || !(period > 0.0)) return 0;
    const HystNetwork n = HystNetworkOf(ci);
    if (!HystNetworkValid(n) || !((n.ra + n.rb) * n.cc > kSlowFilterPeriods * period)) return 0;
    auto start = std::make_unique<loop_parts::AnalysisStateBlock>();
    loop_parts::StoreAnalysisSnapshot(*start);
    DriveMean drive;
    const int32_t r = Settle<true>(ctx.stepState.time + kFilterBalancePeriods * period, &drive, nullptr);
    loop_parts::LoadAnalysisSnapshot(*start);
    if (r != 0) return r;
    if (!(drive.closedTime > 0.0)) return 0;
    ctx.control.hystFiltered = drive.closedSum / drive.closedTime;
    return ShootFromEstimate(*start);
}

namespace {

template <bool kMeasure, bool kOutputs>
int32_t Settle(double settleTime, DriveMean* drive, loop_parts::PrimaryWalk* walk, OutputAreas* areas,
               CoreWalkWatch* coreWalk) {
    AnalysisContext& ctx = *GetAnalysisContext();
    StepStateRec& step = ctx.stepState;
    // A period that never ends (the clock never restarts) must not hold the run.
    const double period = step.switchingPeriod > 0.0 ? step.switchingPeriod : ctx.pSettings->switchingPeriodSetting;
    const double deadline = step.time + settleTime + kPeriodsWithoutEnd * period;
    const bool hysteretic = ctx.pControlInput->controlMode == 3;
    bool periodStart = false;
    do {
        const int32_t wasOn = step.driveOn;
        if (!DeterminePrimarySwitchState()) return Failed(13400, 52210);
        if (!UpdateControlSectionState()) return Failed(13401, 52187);
        if (!DetermineTimeStep()) return Failed(13402, 52211);
        if (!AssembleStateMatrices()) return Failed(13403, 0);
        if (!CalcControlSectionQuantities()) return Failed(13404, 52187);
        if (ctx.pControlInput->controlMode == 3 && step.cycleTime > ctx.pSettings->comparatorHysteresisLimit) {
            ReportMessage1(kModuleAnalLpQk, 13410, FALSE);
            ReportMessageFirstBox(52083);
            return Failed(13409, 0);
        }
        ++step.stepCount;
        if (coreWalk) WatchCoreWalk(ctx, coreWalk, false);
        if constexpr (kMeasure) {
            if (drive->begun) {
                const double h = step.inverseTimeStepTermA;
                drive->sum += (ctx.control.hystInput - ctx.control.pwmControlVoltage) * h;
                drive->time += h;
            }
        }
        if constexpr (kOutputs) {
            const double h = step.inverseTimeStepTermA;
            const int32_t outputs = std::min(ctx.pSettings->outputCount, kMaxOutputs);
            for (int32_t j = 0; j < outputs; ++j) areas->area[j] += ctx.outputFilter[j].outputVoltage * h;
            areas->time += h;
            const double line = StepLinePower(ctx);
            areas->lineEnergy += 0.5 * (areas->linePower + line) * h;
            areas->linePower = line;
            areas->outputEnergy += StepOutputPower(ctx) * h;
            if (g_stepEnergyFault) g_stepEnergyFault(ctx, true);
        }
        if (!DetermineTimeStepAfterStep()) return Failed(13405, 52211);
        if (ctx.pQuitEvent && ctx.pQuitEvent->IsSet()) return 2;
        if (step.time > deadline) return Failed(13407, kNoPeriodEnd);
        periodStart = hysteretic ? step.driveOn && !wasOn : step.cycleTime == 0.0;
        if (periodStart && walk) walk->PeriodStarted(ctx);
        if constexpr (kMeasure) {
            if (periodStart && drive->begun) {
                drive->closedSum = drive->sum;
                drive->closedTime = drive->time;
            } else if (periodStart) {
                drive->begun = true;
            }
        }
    } while (ContinueSettling(step, settleTime, periodStart));
    return 0;
}

}  // namespace

int32_t RunQuickOperatingPoint() {
    AnalysisContext* ctx = GetAnalysisContext();
    ctx->steadyStateUnsettled = false;
    ctx->steadyStateLeft = false;
    ctx->stepState.settling = 1;
    PostRunStatus(998);
    if (!InitializeAnalysis()) return Failed(13406, 52085);
    // A turn-on run starts from the turn-on values; the run clock keeps running from 0.
    if (ctx->pSettings->analysisKind == 0) return 0;

    if (!PrepareStepEngine()) return Failed(13406, 0);
    // The estimate puts each output at its target and the control at the duty that gives it,
    // without the converter's commutation and switching delays: the output filter and a
    // closed loop's amplifier would start off their point and ring through the stabilisation
    // periods (the filter's resonance is far longer). One Newton step on the period map
    // takes them to within its nonlinearity.
    const double period = ctx->stepState.switchingPeriod > 0.0 ? ctx->stepState.switchingPeriod
                                                               : ctx->pSettings->switchingPeriodSetting;
    const double settle = ctx->pSettings->stabilisationCycles * period;
    // The sources at the phases the settling starts from: the state the steps solve over
    // their cycle is then the one the settling carries on.
    SetSourcePhases(settle);
    auto estimate = std::make_unique<loop_parts::AnalysisStateBlock>();
    loop_parts::StoreAnalysisSnapshot(*estimate);
    if (const int32_t r = ShootFromEstimate(*estimate)) {
        ReportMessage1(kModuleAnalLpQk, r == 1 ? 13407 : 13408, FALSE);
        return r;
    }
    if (const int32_t r = BalanceHystereticFilter()) {
        ReportMessage1(kModuleAnalLpQk, r == 1 ? 13407 : 13408, FALSE);
        return r;
    }
    SetSourcePhases(settle);
    loop_parts::PrimaryWalk walk;
    const int32_t result = Settle<false>(settle, nullptr, &walk);
    if (result == 0 && walk.Walks(*ctx)) ctx->steadyStateUnsettled = true;
    if (result == 1) {
        ReportMessage1(kModuleAnalLpQk, 13407, FALSE);
        ctx->pParams->runStatus = 2;
        return 1;
    }
    if (result == 2) {
        ReportMessage1(kModuleAnalLpQk, 13408, FALSE);
        ctx->pParams->runStatus = 2;
        return 2;
    }
    ResetRunClock();
    return 0;
}

// The run clock: the periodic sources phased to a start time, and the clock and the tables'
// cursors back to 0 where the run proper begins.
#include "analysis/timedomain/AnalLoop.h"

#include <cmath>
#include <numbers>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInit.h"
#include "analysis/timedomain/AnalLoopShared.h"

using namespace loop_parts;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

int32_t SetInitialPhase(double* phase, double frequency, double t) {
    double p = -(kTwoPi * t * frequency);
    while (p < 0.0) p += kTwoPi;
    *phase = p;
    return 1;
}

void SetSourcePhases(double t) {
    AnalysisContext& ctx = *GetAnalysisContext();
    const AnalysisSettingsRec& set = *ctx.pSettings;
    const ControlInputRec& ci = *ctx.pControlInput;
    const int32_t phases = set.linePhaseCount >= 1 && set.linePhaseCount <= kMaxLinePhases ? set.linePhaseCount : 1;
    // Each line phase keeps its own place against phase 0.
    for (int32_t p = phases - 1; p >= 0; --p) {
        SetInitialPhase(&ctx.linePhase[p].phase, ctx.pLineSourceInput->lineFrequency, t);
        ctx.linePhase[p].phase = std::fmod(ctx.linePhase[p].phase + LinePhaseOffset(phases, p), kTwoPi);
    }
    if (ci.veaReferenceAcOn) SetInitialPhase(&ctx.control.veaReferencePhase, ci.veaReferenceFrequency, t);
    if (ci.errorInjectionOn) SetInitialPhase(&ctx.control.errorInjectionPhase, ci.errorInjectionFrequency, t);
    if (ci.currentInjectionOn) SetInitialPhase(&ctx.control.currentInjectionPhase, ci.currentInjectionFrequency, t);
    for (int32_t j = OutputsInUse(ctx) - 1; j >= 0; --j)
        if (ctx.pLoadNetworkInput[j]->currentSourceOn)
            SetInitialPhase(&ctx.loadNetwork[j].sourcePhase, ctx.pLoadNetworkInput[j]->sourceFrequency, t);
}

void ResetRunClock() {
    AnalysisContext& ctx = *GetAnalysisContext();
    ctx.stepState.settling = 0;
    // The last drive edge moves with the clock: hysteretic control measures its next period
    // from it (a stale time would enter the period's mean as a negative period).
    if (ctx.stepState.lastDriveEdgeTime != NOT_SET) ctx.stepState.lastDriveEdgeTime -= ctx.stepState.time;
    ctx.stepState.time = 0.0;
    ctx.stepState.stepCount = 0;
    // Every cursor, the opto reference's too: a cursor left where the settling ended would
    // start the run's table walk from a stale point.
    for (TimeMagnitudeTable101* t : ctx.pTable101)
        if (t) t->cursor = 0;
    for (TimeMagnitudeTable3* t : ctx.pTable3)
        if (t)
            for (int32_t& c : t->cursor) c = 0;
    for (TimeMagnitudeTable* t : ctx.pTable)
        if (t)
            for (int32_t& c : t->cursor) c = 0;
}

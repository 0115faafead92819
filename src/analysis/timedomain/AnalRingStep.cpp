#include "analysis/timedomain/AnalRingStep.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalPartNames.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMWind.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

// %1 the share (per cent), %2 the ring, %3 the largest steps to its period, %4 its period (us),
// %5 the line's power (W).
constexpr UINT kRingStepMessage = 59100;
// The ring: %1 the transformer's name; the clamp's, the reset's.
constexpr UINT kClampRing = 59101;
constexpr UINT kResetRing = 59102;

// The primary switch state in which the switch conducts (AnalRec.h): the winding takes the bulk.
constexpr int32_t kSwitchOn = 2;

}  // namespace

void RingStepWatch::Start(const AnalysisContext& ctx, double windowStart) {
    *this = RingStepWatch{};
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    resonant_ = IsResonantReset(pi.topology);
    lm_ = ctx.engine.xfmr.lp;
    c_ = pi.clampCapacitance;
    largest_ = ctx.pSettings->initialTimeStep;
    on_ = (resonant_ || (IsActiveClamp(pi.topology) && pi.hasClampCapacitor)) && lm_ > 0.0 && c_ > 0.0 &&
          std::isfinite(lm_) && std::isfinite(c_);
    from_ = windowStart;
}

bool RingStepWatch::Inside(const AnalysisContext& ctx) const { return ctx.stepState.time >= from_; }

void RingStepWatch::Take(const AnalysisContext& ctx) {
    const int32_t phases = ctx.pSettings->linePhaseCount >= 1 && ctx.pSettings->linePhaseCount <= kMaxLinePhases
                               ? ctx.pSettings->linePhaseCount
                               : 1;
    double line = 0.0;
    for (int32_t p = 0; p < phases; ++p) line += ctx.linePhase[p].lineVoltage * ctx.lineStep.sol.phaseCurrent[p];
    const double h = ctx.stepState.inverseTimeStepTermA;
    const double i = ctx.primary.magnetizingCurrent, v = ctx.primary.capacitorVoltage;
    if (primed_ && ctx.stepState.time - h >= from_) {
        span_ += h;
        // The line's power runs from one step's end to the next, as the run's figures read it.
        lineEnergy_ += 0.5 * (linePrevious_ + line) * h;
        // Off, the winding rings with the capacitor alone: what backward Euler takes from the
        // pair in a step is exactly Lm·di²/2 + C·dv²/2.
        if (ctx.primary.switchState != kSwitchOn) {
            const double di = i - currentPrevious_, dv = v - voltagePrevious_;
            const double taken = 0.5 * (lm_ * di * di + c_ * dv * dv);
            if (std::isfinite(taken)) damped_ += taken;
        }
    }
    primed_ = true;
    linePrevious_ = line;
    currentPrevious_ = i;
    voltagePrevious_ = v;
}

double RingStepWatch::Damping() const { return span_ > 0.0 ? damped_ / span_ : 0.0; }

double RingStepWatch::RingPeriod() const { return 2.0 * std::numbers::pi * std::sqrt(lm_ * c_); }

int32_t RingStepWatch::Report() const {
    const double line = LinePower(), damping = Damping();
    if (!on_ || !(line > 0.0) || !(damping > kRingDampingShare * line)) return 0;
    const char* text = res::FindString(kRingStepMessage);
    const char* ring = res::FindString(resonant_ ? kResetRing : kClampRing);
    if (!text || !ring) {
        ReportMessage(kRingStepMessage, TRUE);
        return 1;
    }
    const std::string ringName = fw::Substitute(ring, LossPartName(LossPart::kPowerTransformer, 0));
    std::string all = fw::Substitute(text, fw::Format("%.2g", 100.0 * damping / line), ringName);
    all = ReplaceMark(std::move(all), "%3", fw::Format("%.0f", RingPeriod() / largest_));
    all = ReplaceMark(std::move(all), "%4", fw::Format("%.3g", RingPeriod() * 1e6));
    all = ReplaceMark(std::move(all), "%5", fw::Format("%.4g", line));
    ReportText(all.c_str(), TRUE);
    return 1;
}

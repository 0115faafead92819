#include "analysis/timedomain/AnalRingStep.h"

#include <algorithm>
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
// A ring shorter than the largest step: %1 the share, %2 the ring (kShortRing), %3 its period
// (us), %4 the largest step (us), %5 the line's power (W), %6 the period of a hundred largest
// steps (us), %7 the capacitance that gives it with the inductance (F).
constexpr UINT kShortRingMessage = 59103;
// %1 the transformer's name, %2 the capacitor's, %3 the inductance (H), %4 the capacitance (F).
constexpr UINT kShortRing = 59104;
// The leakage's hand-over taking most of it: %1 the share, %2 the transformer's name, %3 the ring
// (kClampRing, kResetRing), %4 the largest steps to its period, %5 its period (us), %6 the line's
// power (W).
constexpr UINT kLeakageStepMessage = 59105;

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
    // The secondaries' inductance with the primary's flux held: the leakage's part of a step.
    const TransformerParams& t = ctx.engine.xfmr;
    outputs_ = std::clamp(ctx.pSettings->outputCount, 0, kMaxOutputs);
    for (int32_t j = 0; j < outputs_; ++j)
        for (int32_t k = 0; k < outputs_; ++k)
            leakage_[j][k] = (j == k ? t.ls[j] : t.mss[j][k]) - (t.lp > 0.0 ? t.mps[j] * t.mps[k] / t.lp : 0.0);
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
    const double* is = ctx.engine.secondaryCurrent;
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
            // The secondaries' currents move while it is off in the turn-off's hand-over alone.
            double leaked = 0.0;
            for (int32_t j = 0; j < outputs_; ++j) {
                const double dj = is[j] - secondaryPrevious_[j];
                for (int32_t k = 0; k < outputs_; ++k) leaked += leakage_[j][k] * dj * (is[k] - secondaryPrevious_[k]);
            }
            if (std::isfinite(leaked) && leaked > 0.0) leakageDamped_ += 0.5 * leaked;
        }
    }
    for (int32_t j = 0; j < outputs_; ++j) secondaryPrevious_[j] = is[j];
    primed_ = true;
    linePrevious_ = line;
    currentPrevious_ = i;
    voltagePrevious_ = v;
}

double RingStepWatch::Damping() const { return span_ > 0.0 ? (damped_ + leakageDamped_) / span_ : 0.0; }

double RingStepWatch::LeakageDamping() const { return span_ > 0.0 ? leakageDamped_ / span_ : 0.0; }

double RingStepWatch::RingPeriod() const { return 2.0 * std::numbers::pi * std::sqrt(lm_ * c_); }

int32_t RingStepWatch::Report() const {
    const double line = LinePower(), damping = Damping();
    if (!on_ || !(line > 0.0) || !(damping > kRingDampingShare * line)) return 0;
    const double period = RingPeriod(), steps = period / largest_;
    const bool shortRing = steps < 1.0;
    // The leakage's hand-over is named where it takes the most.
    const bool leakage = !shortRing && LeakageDamping() > 0.5 * damping;
    const UINT id = shortRing ? kShortRingMessage : leakage ? kLeakageStepMessage : kRingStepMessage;
    const char* text = res::FindString(id);
    const char* ring = res::FindString(shortRing ? kShortRing : resonant_ ? kResetRing : kClampRing);
    if (!text || !ring) {
        ReportMessage(id, TRUE);
        return 1;
    }
    const std::string transformer = LossPartName(LossPart::kPowerTransformer, 0);
    const std::string share = fw::Format("%.2g", 100.0 * damping / line);
    std::string all;
    if (shortRing) {
        // The two values set the ring; a hundred largest steps to its period is what the run follows
        // at the designs' own clocks.
        std::string ringName = fw::Substitute(
            ring, transformer, LossPartName(resonant_ ? LossPart::kResetCapacitor : LossPart::kClampCapacitor, 0));
        ringName = ReplaceMark(std::move(ringName), "%3", fw::Format("%.3g", lm_));
        ringName = ReplaceMark(std::move(ringName), "%4", fw::Format("%.3g", c_));
        const double hundred = 100.0 * largest_;
        const double needed = hundred * hundred / (4.0 * std::numbers::pi * std::numbers::pi * lm_);
        all = fw::Substitute(text, share, ringName);
        all = ReplaceMark(std::move(all), "%3", fw::Format("%.3g", period * 1e6));
        all = ReplaceMark(std::move(all), "%4", fw::Format("%.3g", largest_ * 1e6));
        all = ReplaceMark(std::move(all), "%5", fw::Format("%.4g", line));
        all = ReplaceMark(std::move(all), "%6", fw::Format("%.3g", hundred * 1e6));
        all = ReplaceMark(std::move(all), "%7", fw::Format("%.3g", needed));
    } else if (leakage) {
        all = fw::Substitute(text, share, transformer);
        all = ReplaceMark(std::move(all), "%3", fw::Substitute(ring, transformer));
        all = ReplaceMark(std::move(all), "%4", fw::Format("%.0f", steps));
        all = ReplaceMark(std::move(all), "%5", fw::Format("%.3g", period * 1e6));
        all = ReplaceMark(std::move(all), "%6", fw::Format("%.4g", line));
    } else {
        all = fw::Substitute(text, share, fw::Substitute(ring, transformer));
        all = ReplaceMark(std::move(all), "%3", fw::Format("%.0f", steps));
        all = ReplaceMark(std::move(all), "%4", fw::Format("%.3g", period * 1e6));
        all = ReplaceMark(std::move(all), "%5", fw::Format("%.4g", line));
    }
    ReportText(all.c_str(), TRUE);
    return 1;
}

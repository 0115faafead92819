#include "analysis/timedomain/AnalRingStep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
// A ring shorter than two largest steps: %1 the share, %2 the ring (kShortRing), %3 its period
// (us), %4 the largest step (us), %5 the line's power (W), %6 what else gives the circuit's ring
// (kShortRingCapacitance, kShortRingNoCapacitance, or a full stop).
constexpr UINT kShortRingMessage = 59103;
// %1 the capacitance (F), %2 its ring's period (us), %3 the largest steps to it, %4 the share
// the stepping would take (per cent).
constexpr UINT kShortRingCapacitance = 59106;
// %1 the magnetising current's swing (A), %2 the largest steps in the off-time, %3 the least the
// stepping would take (W), %4 that as a share of the line's power (per cent).
constexpr UINT kShortRingNoCapacitance = 59107;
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
    reports_ = resonant_ || (IsActiveClamp(pi.topology) && pi.hasClampCapacitor);
    on_ = reports_ && lm_ > 0.0 && c_ > 0.0 && std::isfinite(lm_) && std::isfinite(c_);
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
        // The periods as the drive sets them (the switch may conduct past it, in its breakdown):
        // the magnetising current's rise over each on-time, and the time off.
        const bool driven = ctx.stepState.driveOn != 0, on = ctx.primary.switchState == kSwitchOn;
        if (driven && !wasOn_) {
            onCurrent_ = currentPrevious_;
            haveOn_ = true;
        } else if (!driven && wasOn_ && haveOn_) {
            swing_ += currentPrevious_ - onCurrent_;
            ++turnOffs_;
        }
        if (!driven) offTime_ += h;
        // Off, the winding rings with the capacitor alone: what backward Euler takes from the
        // pair in a step is exactly Lm·di²/2 + C·dv²/2.
        if (!on) {
            const double di = i - currentPrevious_, dv = v - voltagePrevious_;
            const double taken = 0.5 * (lm_ * di * di + c_ * dv * dv);
            if (std::isfinite(taken)) damped_ += taken;
            // The secondaries' currents move while it is off in the turn-off's hand-over alone.
            const double leaked = LeakageStepDamping(is);
            leakageDamped_ += leaked;
        }
    }
    for (int32_t j = 0; j < outputs_; ++j) secondaryPrevious_[j] = is[j];
    wasOn_ = ctx.stepState.driveOn != 0;
    primed_ = true;
    linePrevious_ = line;
    currentPrevious_ = i;
    voltagePrevious_ = v;
}

double RingStepWatch::LeakageStepDamping(const double* is) const {
    double leaked = 0.0;
    for (int32_t j = 0; j < outputs_; ++j) {
        const double dj = is[j] - secondaryPrevious_[j];
        for (int32_t k = 0; k < outputs_; ++k) leaked += leakage_[j][k] * dj * (is[k] - secondaryPrevious_[k]);
    }
    return std::isfinite(leaked) && leaked > 0.0 ? 0.5 * leaked : 0.0;
}

double RingStepWatch::Damping() const { return span_ > 0.0 ? (damped_ + leakageDamped_) / span_ : 0.0; }

double RingStepWatch::LeakageDamping() const { return span_ > 0.0 ? leakageDamped_ / span_ : 0.0; }

double RingStepWatch::RingPeriod() const { return 2.0 * std::numbers::pi * std::sqrt(lm_ * c_); }

// The circuit's ring with a capacitance c, from what the window measured: the magnetising
// current rises by the swing s over each on-time (the bulk across Lm, whatever the capacitor) and
// the switch is off for t of each period T. With h the largest step, w = 1/sqrt(Lm·c), a step
// takes h²/2·(v²/Lm + i²/c) of the pair (Lm·di²/2 + C·dv²/2 with di = v·h/Lm, dv = i·h/c).
//   The resonant reset: from the turn-off the pair rings half its period, the current from s/2
// to -s/2 (the reset balancing the on-time's rise), its energy E = Lm·(s/2)²/2; then the
// secondary's rectifier holds the winding. Backward Euler keeps 1/(1 + (w·h)²) of E a step, so
// over the half period π/w it takes E·(1 - (1 + (w·h)²)^(-π/(w·h))). The half period must fit
// in t, or the core does not reset in the circuit either: c <= (t/π)²/Lm.
//   The active clamp: the capacitor holds the clamp level v = Lm·s/t over the off-time (w·t <= 1,
// c >= t²/Lm) while the current falls by s through it: h/2·(v²/Lm + <i²>/c)·t, <i²> = s²/12,
// = h/2·s²·(Lm/t + t/(12·c)) a period; the first term no capacitance removes.
double RingStepWatch::RingDampingWith(double c) const {
    if (turnOffs_ <= 0 || !(span_ > 0.0) || !(c > 0.0) || !(lm_ > 0.0)) return 0.0;
    const double h = largest_;
    const double perSecond = turnOffs_ / span_, off = OffTime(), s = swing_ / turnOffs_;
    const double w = 1.0 / std::sqrt(lm_ * c);
    if (resonant_) {
        const double energy = 0.5 * lm_ * 0.25 * s * s;
        const double ring = std::min(std::numbers::pi / w, off);
        return perSecond * energy * (1.0 - std::pow(1.0 + w * w * h * h, -ring / h));
    }
    return perSecond * 0.5 * h * s * s * (lm_ / off + off / (12.0 * c));
}

// The capacitances where the circuit's ring is the one modelled above: the resonant reset's from
// two largest steps to its period up to the half period that fits the off-time, the clamp's from
// w·t = 1 up. The damping falls as the capacitance rises in both, so the least that keeps it
// within share is found by halving (by ratio). The line pays for what the stepping takes: with
// the ring's part r in place of the whole measured, r <= share·(line - damping + r).
//   Against the runs at the designs' own capacitances the model reads the ring's part within a
// quarter (resonant_reset 0.153 W for 0.122, active_clamp 0.049 for 0.053).
double RingStepWatch::LeastRingCapacitance() const {
    const double pi2 = std::numbers::pi * std::numbers::pi;
    return resonant_ ? largest_ * largest_ / (pi2 * lm_) : OffTime() * OffTime() / lm_;
}

double RingStepWatch::MostRingCapacitance() const {
    const double pi2 = std::numbers::pi * std::numbers::pi;
    return resonant_ ? OffTime() * OffTime() / (pi2 * lm_) : 1e6 * OffTime() * OffTime() / lm_;
}

double RingStepWatch::CapacitanceFor(double share) const {
    const double line = LinePower(), damping = Damping();
    if (turnOffs_ <= 0 || !(line > 0.0) || !(share > 0.0 && share < 1.0)) return 0.0;
    double lo = LeastRingCapacitance(), hi = MostRingCapacitance();
    auto within = [&](double c) {
        const double ring = RingDampingWith(c);
        return ring <= share * (line - damping + ring);
    };
    if (!(lo > 0.0 && lo <= hi) || !within(hi)) return 0.0;
    if (within(lo)) return lo;
    for (int n = 0; n < 60; ++n) {
        const double mid = std::sqrt(lo * hi);
        (within(mid) ? hi : lo) = mid;
    }
    return hi;
}

int32_t RingStepWatch::Report() const {
    const double line = LinePower(), damping = Damping();
    if (!on_ || !reports_ || !(line > 0.0) || !(damping > kRingDampingShare * line)) return 0;
    const double period = RingPeriod(), steps = period / largest_;
    // Shorter than two steps the stepping cannot show the ring at all: no clock near the
    // design's follows it, and the parts that set it are named instead.
    const bool shortRing = steps < 2.0;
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
        // The two values set the ring.
        std::string ringName = fw::Substitute(
            ring, transformer, LossPartName(resonant_ ? LossPart::kResetCapacitor : LossPart::kClampCapacitor, 0));
        ringName = ReplaceMark(std::move(ringName), "%3", fw::Format("%.3g", lm_));
        ringName = ReplaceMark(std::move(ringName), "%4", fw::Format("%.3g", c_));
        // The capacitance whose ring keeps the stepping within four fifths of the share that
        // warns, a fifth left to the leakage's hand-over, which a ring shorter than a step does
        // not show as the circuit's capacitance would, and to the model's approximations; or,
        // where none does, what decides it.
        const double advised = CapacitanceFor(0.8 * kRingDampingShare);
        std::string advice = ".";
        const char* with = res::FindString(kShortRingCapacitance);
        const char* without = res::FindString(kShortRingNoCapacitance);
        auto shareWith = [&](double c) {
            const double ring = RingDampingWith(c), paid = line - damping + ring;
            return paid > 0.0 ? 100.0 * ring / paid : 100.0;
        };
        if (advised > 0.0 && with) {
            // Shown up (a larger capacitance takes less) where that stays in the ring's range.
            double shown = std::strtod(fw::Format("%.3g", advised).c_str(), nullptr);
            if (shown < advised) shown = std::strtod(fw::Format("%.3g", advised * 1.005).c_str(), nullptr);
            if (resonant_ && shown > MostRingCapacitance()) shown = advised;
            const double ring = 2.0 * std::numbers::pi * std::sqrt(lm_ * shown);
            advice = fw::Substitute(with, fw::Format("%.3g", shown), fw::Format("%.3g", ring * 1e6));
            advice = ReplaceMark(std::move(advice), "%3", fw::Format("%.0f", ring / largest_));
            advice = ReplaceMark(std::move(advice), "%4", fw::Format("%.2g", shareWith(shown)));
        } else if (turnOffs_ > 0 && without) {
            // The least: at the most capacitance whose ring the circuit uses.
            const double best = MostRingCapacitance();
            const double least = RingDampingWith(best);
            advice = fw::Substitute(without, fw::Format("%.3g", swing_ / turnOffs_),
                                    fw::Format("%.0f", OffTime() / largest_));
            advice = ReplaceMark(std::move(advice), "%3", fw::Format("%.3g", least));
            advice = ReplaceMark(std::move(advice), "%4", fw::Format("%.2g", shareWith(best)));
        }
        all = fw::Substitute(text, share, ringName);
        all = ReplaceMark(std::move(all), "%3", fw::Format("%.3g", period * 1e6));
        all = ReplaceMark(std::move(all), "%4", fw::Format("%.3g", largest_ * 1e6));
        all = ReplaceMark(std::move(all), "%5", fw::Format("%.4g", line));
        all = ReplaceMark(std::move(all), "%6", advice);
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

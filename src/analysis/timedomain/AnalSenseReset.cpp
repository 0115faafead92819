#include "analysis/timedomain/AnalSenseReset.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalPartNames.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/timedomain/AnalABCP.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

// %1 the transformer, %2 the diode, %3 its drop (V), %4 the burden, %5 its resistance (ohm),
// %6 the core's current at a turn-on (A, the primary's), %7 the circuit's sensed peak (V), %8 the
// run's (V), %9 the share and its sense.
constexpr UINT kSenseResetMessage = 59120;

}  // namespace

void SenseResetWatch::Start(const AnalysisContext& ctx, double windowStart) {
    *this = SenseResetWatch();
    on_ = ctx.pPrimaryInput && ctx.pPrimaryInput->currentSenseTransformerOn;
    from_ = windowStart;
    if (!on_) return;
    steps_.reserve(kSenseResetSteps);
    last_.reserve(kSenseResetSteps);
}

void SenseResetWatch::ClosePeriod() {
    // The period's map's fixed point, and its peak moved with it, one step from the running
    // current: the figures where the period was not kept, and Newton's first step where it was.
    const double shift = gain_ < 1.0 ? (im_ - im0_) / (1.0 - gain_) : 0.0;
    const double circuit = periodCircuit_ - scale_ * peakGain_ * shift;
    if (!std::isfinite(circuit)) return;
    // The last whole period's: an earlier one's map may have been bent by a reset the
    // periodic state does not have.
    runPeak_ = periodRun_;
    circuitPeak_ = circuit;
    coreCurrent_ = im0_ + shift;
    ++periods_;
    std::swap(steps_, last_);
    lastKept_ = stepsKept_;
    lastFrom_ = stepsFrom_;
    lastStart_ = im0_ + shift;
    solved_ = !lastKept_;
}

double SenseResetWatch::Stepped(double start, double* gain, double* peak) const {
    SenseTransformer ct = ct_;
    double im = start, from = lastFrom_, g = 1.0;
    *peak = -INFINITY;
    for (const Step& s : last_) {
        ct.magnetizingInductance = s.inductance;
        ct.ratio = s.ratio;
        double gs = 0.0;
        im = SensePairMagnetizingCurrent(ct, 1.0 / s.h, im, from, s.winding, &gs);
        g *= gs;
        from = s.winding;
        *peak = std::max(*peak, s.ratio * ct.senseResistance * (s.winding - im));
    }
    *gain = g;
    return im;
}

void SenseResetWatch::Solve() const {
    if (solved_) return;
    solved_ = true;
    // P(x) - x falls with x (the slope G - 1 lies in [-1, 0)): Newton's steps within the bracket
    // of the points so far, halving it where a step would leave it.
    double x = lastStart_, below = -INFINITY, above = INFINITY, peak = 0.0;
    for (int32_t i = 0; i < 40; ++i) {
        double gain = 0.0;
        const double left = Stepped(x, &gain, &peak) - x;
        if (!std::isfinite(left)) return;
        if (std::fabs(left) <= 1e-12 * std::max(1.0, std::fabs(x))) break;
        (left > 0.0 ? below : above) = x;
        double next = gain < 1.0 ? x + left / (1.0 - gain) : x + left;
        if (!(next > below && next < above) && std::isfinite(below) && std::isfinite(above))
            next = 0.5 * (below + above);
        x = next;
    }
    if (!std::isfinite(peak)) return;
    circuitPeak_ = peak;
    coreCurrent_ = x;
}

void SenseResetWatch::Take(const AnalysisContext& ctx) {
    const double t = ctx.stepState.time;
    if (t < from_) return;
    const bool on = ctx.stepState.driveOn != 0;
    const bool turnOn = on && !wasOn_;
    wasOn_ = on;
    const double h = t - timePrev_;
    timePrev_ = t;
    if (!primed_) {
        primed_ = true;
        return;
    }
    if (turnOn) {
        if (started_) ClosePeriod();
        started_ = true;
        im0_ = im_;
        gain_ = 1.0;
        periodRun_ = 0.0;
        periodCircuit_ = 0.0;
        peakGain_ = 0.0;
        steps_.clear();
        stepsKept_ = true;
    }
    if (!started_ || !(h > 0.0)) return;
    // Its windings change only where the core saturates.
    if (!haveCt_ || ctx.primary.senseXfmrInductance != lp_) {
        ct_ = SteppedSenseTransformer(ctx);
        lp_ = ctx.primary.senseXfmrInductance;
        haveCt_ = true;
    }
    const SenseTransformer& ct = ct_;
    if (!(ct.magnetizingInductance > 0.0)) return;  // an ideal core: the run's is the circuit's
    const double iw = SteppedSenseWinding(ctx, ct);
    const double iwPrev = haveWinding_ ? iwPrev_ : iw;
    iwPrev_ = iw;
    haveWinding_ = true;
    double g = 0.0;
    im_ = SensePairMagnetizingCurrent(ct, 1.0 / h, im_, iwPrev, iw, &g);
    gain_ *= g;
    scale_ = ct.senseResistance * ct.ratio;
    const double circuit = scale_ * (iw - im_);
    if (circuit > periodCircuit_) {
        periodCircuit_ = circuit;
        peakGain_ = gain_;
    }
    periodRun_ = std::max(periodRun_, ctx.primary.currentSenseResistorVoltage);
    if (steps_.empty()) stepsFrom_ = iwPrev;
    if (steps_.size() < kSenseResetSteps) steps_.push_back({h, iw, ct.magnetizingInductance, ct.ratio});
    else stepsKept_ = false;
}

int32_t SenseResetWatch::Report(const AnalysisContext& ctx) const {
    Solve();
    if (periods_ <= 0 || !(runPeak_ > 0.0) || !(circuitPeak_ > 0.0)) return 0;
    const double off = runPeak_ / circuitPeak_ - 1.0;
    if (!(std::fabs(off) >= kSenseResetShare)) return 0;
    // Only the current the drawn core keeps is this note's to name: where it resets, what is
    // left between the two peaks is no reset's. It keeps one either way: a path whose current
    // turns backwards in the off-time (the resonant reset's) drives the second diode itself, and
    // the core can settle below zero (resonant_reset sensed through its transformer at 290 kHz:
    // -0.306 A, the circuit's peak 9.4 % above the run's, as the pair on the nodal oracle).
    if (!(scale_ * std::fabs(coreCurrent_) >= kSenseResetShare * circuitPeak_)) return 0;
    const char* text = res::FindString(kSenseResetMessage);
    if (!text) {
        ReportMessage(kSenseResetMessage, TRUE);
        return 1;
    }
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double drop = pi.senseDiodeOn ? pi.senseRectifierForwardVoltage : 0.0;
    std::string all = fw::Substitute(text, LossPartName(LossPart::kPrimarySense, 0),
                                     LossPartName(LossPart::kPrimarySenseDiode, 0));
    all = ReplaceMark(std::move(all), "%3", fw::Format("%.3g", drop));
    all = ReplaceMark(std::move(all), "%4", LossPartName(LossPart::kPrimarySenseResistor, 0));
    all = ReplaceMark(std::move(all), "%5", fw::Format("%.3g", pi.senseResistance));
    all = ReplaceMark(std::move(all), "%6", fw::Format("%.3g", coreCurrent_));
    all = ReplaceMark(std::move(all), "%7", fw::Format("%.4g", circuitPeak_));
    all = ReplaceMark(std::move(all), "%8", fw::Format("%.4g", runPeak_));
    all = ReplaceMark(std::move(all), "%9",
                      fw::Format("%.3g %% %s", 100.0 * std::fabs(off), off > 0.0 ? "above" : "below"));
    ReportText(all.c_str(), TRUE);
    return 1;
}

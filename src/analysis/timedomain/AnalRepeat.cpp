#include "analysis/timedomain/AnalRepeat.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "analysis/context/AnalSrcCycle.h"
#include "analysis/models/AnalMOpto.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMRamp.h"
#include "analysis/models/AnalMVea.h"
#include "analysis/timedomain/AnalTime.h"

namespace {

// A state may yet move by this share of its scale. A steady state's figures are its outputs' and
// its line's averages over the run's end, and near the point each moves with the states in
// proportion: the output with its capacitor, the power drawn with the line's current, the duty
// with the control's charge. A run whose every state lies within 1 % of where it settles gives
// figures within about 1 % of the settled ones, the accuracy a steady state owes the turn-on it
// stands for; beyond that it says it has not settled.
constexpr double kShareLeft = 1e-2;
// An output's capacitors are its figures themselves, and its power into its load goes with the
// square of their voltage: they may yet move by half that share, and the way a contraction
// leaves them is taken whole, however many runs' length it is (line_dropout switched at 6.1 MHz:
// its output 0.66 % below its point after 1000 periods, each window's move 0.955 times the one
// before, its power 1.31 % low; cut to the run's length and held to 1 %, it was 0.32 % of the
// way and silent). The other states move the figures through the outputs, their drift taken on
// for the run's length again.
constexpr double kOutputShareLeft = 5e-3;
// A move between two windows' means within three standard errors of their difference, taken
// from the scatter of the periods within them, is chance: an orbit that skips pulses at random,
// or one of several periods, repeats only on average.
constexpr double kStandardErrors = 3.0;
// The windows: a tenth of the run each, in whole source cycles.
constexpr double kWindowShare = 0.1;

// The moves left after the last of four, d[0..3], that follow two modes, d_k = a·p^k + b·q^k
// (an approach and a ring: p and q real, the ring's of some two windows' turn, or a complex
// pair), p and q the roots of the recurrence d_{k+2} = s·d_{k+1} + t·d_k the four fix; negative
// where they fit no two modes that die.
double TwoModesLeft(const double* d) {
    static_assert(SteadyStateRepeat::kWindows == 5, "four moves");
    using C = std::complex<double>;
    const double det = d[1] * d[1] - d[0] * d[2];
    if (!(det != 0.0)) return -1.0;
    const double s = (d[2] * d[1] - d[0] * d[3]) / det, t = (d[1] * d[3] - d[2] * d[2]) / det;
    const C root = std::sqrt(C(s * s + 4.0 * t));
    const C p = 0.5 * (s + root), q = 0.5 * (s - root);
    if (!(std::abs(p) < 1.0 && std::abs(q) < 1.0) || p == q) return -1.0;
    const C a = (d[3] - q * d[2]) / (p - q), b = d[2] - a;  // a·p², b·q²
    const double left = std::fabs((a * p * p / (1.0 - p) + b * q * q / (1.0 - q)).real());
    return std::isfinite(left) ? left : -1.0;
}

}  // namespace

void SteadyStateRepeat::Add(const double* value, double scale, const int32_t* clamp, bool output) {
    if (count_ >= kMaxStates || !Known(*value) || !(scale > 0.0) || !std::isfinite(scale)) return;
    states_[count_++] = {value, std::max(std::fabs(*value), scale), *value, clamp, output};
}

void SteadyStateRepeat::Start(const AnalysisContext& ctx) {
    *this = SteadyStateRepeat();
    const AnalysisSettingsRec& set = *ctx.pSettings;
    const double period = ctx.stepState.switchingPeriod;
    const double end = set.endTime;
    if (set.analysisKind != 1 || !(period > 0.0) || !(end > 0.0)) return;
    // A table that changes a source within the run (a load step, a line's dip) ends the steady
    // state there: what follows is the transient the design asks for.
    if (FirstTableChange(ctx, end) < end) return;
    // Windows of whole source cycles (an AC line's or a load sine's), so that each mean holds
    // the source's swing whole.
    const int32_t cycle = std::max<int32_t>(
        SwitchingPeriodsPerSourceCycle(set, *ctx.pLineSourceInput, ctx.pLoadNetworkInput), 1);
    const double periods = std::round(end / period);
    const double perWindow = std::max(1.0, std::ceil(kWindowShare * periods / cycle)) * cycle;
    windows_ = static_cast<int32_t>(std::min<double>(kWindows, std::floor(periods / perWindow)));
    if (windows_ < 2) return;
    // Hysteretic control sets its own periods: its windows are tenths of the run's time.
    // Elsewhere the period starts are counted from the run's (period 0), and those of periods
    // N - windows·m to N - 1 are sampled (the period that would begin at the run's end does not).
    if (ctx.pControlInput->controlMode == 3) {
        span_ = kWindowShare * end;
        from_ = end - windows_ * span_;
    } else {
        span_ = perWindow * period;
        perWindow_ = static_cast<int32_t>(perWindow);
        firstSampled_ = static_cast<int32_t>(periods) - windows_ * perWindow_;
    }
    horizon_ = end / span_;
    AddStates(ctx);
    judged_ = count_ > 0;
}

void SteadyStateRepeat::Watch(const AnalysisContext& ctx) {
    *this = SteadyStateRepeat();
    AddStates(ctx);
    watching_ = true;
}

int32_t SteadyStateRepeat::TakeWindow(double* mean, double* variance) {
    const int32_t n = watched_;
    for (int32_t i = 0; i < count_; ++i) {
        const double x = *states_[i].value - states_[i].origin;
        mean[i] = n > 0 ? watchSum_[i] / n : x;
        variance[i] = n > 1 ? std::max(watchSquare_[i] / n - mean[i] * mean[i], 0.0) / n : 0.0;
        mean[i] += states_[i].origin;
        watchSum_[i] = watchSquare_[i] = 0.0;
    }
    watched_ = 0;
    return n;
}

void SteadyStateRepeat::AddStates(const AnalysisContext& ctx) {
    const AnalysisSettingsRec& set = *ctx.pSettings;
    const double period = ctx.stepState.switchingPeriod;
    const double vin = std::max(std::fabs(ctx.inputCapacitor.inputVoltage), 1.0);
    double power = 0.0;
    const int32_t outputs = set.outputCount >= 1 && set.outputCount <= kMaxOutputs ? set.outputCount : 0;
    for (int32_t j = 0; j < outputs; ++j) {
        const double v = ctx.outputFilter[j].outputVoltage, i = ctx.loadNetwork[j].loadCurrent;
        if (Known(v) && Known(i)) power += std::fabs(v * i);
    }
    // The line side: its capacitors at the bulk's scale, its inductors at the current the stage
    // draws.
    const double lineAmps = std::max(power / vin, 0.01);
    const LineSourceInputRec& li = *ctx.pLineSourceInput;
    const int32_t phases = set.linePhaseCount >= 1 && set.linePhaseCount <= kMaxLinePhases ? set.linePhaseCount : 1;
    Add(&ctx.inputCapacitor.capacitorVoltage1, vin);
    if (set.inputCapacitorVariant == 2 || set.inputCapacitorVariant == 3) Add(&ctx.inputCapacitor.capacitorVoltage2, vin);
    for (int32_t p = 0; p < phases; ++p) {
        const LinePhaseStateRec& ph = ctx.linePhase[p];
        if (li.lineInductance > 0.0) Add(&ph.lineCurrentHeld, lineAmps);
        if (li.firstInductorOn) Add(&ph.firstInductorCurrent, lineAmps);
        if (li.secondInductorOn) Add(&ph.secondInductorCurrent, lineAmps);
        if (li.dampingResistorOn) Add(&ph.dampingBranchCurrent, lineAmps);
        if (li.sourceOn) Add(&ph.filterCapVoltage, vin);
        if (li.inputCapacitorOn) Add(&ph.filterCapVoltage2, vin);
    }

    // The core: its magnetising current at the scale of its rise over half a period at the bulk.
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double lp = ctx.engine.xfmr.lp;
    const double magnetising = lp > 0.0 ? std::max(vin * period / (2.0 * lp), 1e-3) : 1e-3;
    Add(&ctx.primary.magnetizingCurrent, magnetising);
    if (pi.hasClampCapacitor) Add(&ctx.primary.clampCapacitorVoltage, vin);
    if (IsResonantReset(pi.topology)) Add(&ctx.primary.capacitorVoltage, vin);
    if (IsActiveClamp(pi.topology) || IsResonantReset(pi.topology)) Add(&ctx.primary.primaryWindingCurrent, magnetising);
    if (pi.currentSenseTransformerOn) Add(&ctx.primary.senseXfmrCurrent, 1e-3);

    for (int32_t j = 0; j < outputs; ++j) {
        const OutputFilterInputRec& fi = *ctx.pOutputFilterInput[j];
        const OutputChokeInputRec& ch = *ctx.pOutputChokeInput[j];
        const OutputFilterStateRec& f = ctx.outputFilter[j];
        const double volts = 1.0;
        const double amps = std::max(Known(ctx.loadNetwork[j].loadCurrent) ? std::fabs(ctx.loadNetwork[j].loadCurrent) : 0.0, 0.01);
        if (fi.capacitorOn) Add(&f.capAVoltage, volts, nullptr, true);
        if (fi.hasCapA2) Add(&f.capA2Voltage, volts, nullptr, true);
        if (ch.chokeOn) Add(&ctx.outputChoke[j].chokeCurrent, amps);
        if (ch.skimWindingOn) Add(&ctx.outputChoke[j].skimCurrent, amps);
        if (fi.hasInductorB) Add(&f.inductorBCurrent, amps);
        if (fi.hasCapB) Add(&f.capBVoltage, volts, nullptr, true);
        if (fi.hasCapB2) Add(&f.capB2Voltage, volts, nullptr, true);
        if (fi.senseXfmrOn) Add(&f.csValue1, 1e-3);
        if (ctx.pSecondaryRectifierInput[j]->dutyWeight != 0.0 && fi.engineSetupParamA > 0.0)
            Add(&ctx.secondaryRectifier[j].modulatorVoltage, volts);
        // The load's own inductors: its current.
        const LoadNetworkInputRec& ld = *ctx.pLoadNetworkInput[j];
        if (ld.inductorOn || ld.firstBranchOn) Add(&ctx.loadNetwork[j].loadCurrent, amps);
    }

    // The control networks' capacitors, each at its amplifier's output span.
    const ControlInputRec& ci = *ctx.pControlInput;
    const ControlStateRec& c = ctx.control;
    const VeaNetwork vea = VeaNetworkOf(ci);
    const double span = std::max(vea.upper - vea.lower, 0.1);
    if (vea.HasC3()) Add(&c.errorAmpStateC, span, &c.veaClampState);
    if (vea.HasR3C2()) Add(&c.errorAmpStateB, span, &c.veaClampState);
    if (vea.HasInputBranch()) Add(&c.errorAmpAux, span, &c.veaClampState);
    if (ci.hasCurrentAmp) {
        const VeaNetwork ca = CurrentAmpNetworkOf(ci);
        const double caSpan = std::max(ca.upper - ca.lower, 0.1);
        Add(&c.currentAmpStateB, caSpan, &c.currentEaClampState);
        Add(&c.currentAmpStateA, caSpan, &c.currentEaClampState);
    }
    const OptoNetwork opto = OptoNetworkOf(ci);
    if (opto.topology >= 0 && opto.topology <= 5) {
        Add(&c.optoLedCurrent, 1e-4);
        if (opto.HasPole()) Add(&c.errorAmpStateA, std::max(opto.biasVoltage, 0.1), &c.optoAmpClampState);
    }
    const double clockSpan = std::max(ci.clockUpperLimit - ci.clockLowerLimit, 0.1);
    if (ci.controlMode == 0) {
        Add(&c.clockDividerVoltage, clockSpan);
        Add(&c.rampCapacitorVoltage, clockSpan);
    }
    if (ci.currentLimitEnabled) Add(&c.currentLimitFeedback, std::max(std::fabs(ci.currentLimitThreshold), 0.1));
    if (ci.hystOn) Add(&c.hystFiltered, 0.1);
}

void SteadyStateRepeat::NewPeriod(const AnalysisContext& ctx) {
    if (watching_) {
        ++watched_;
        for (int32_t i = 0; i < count_; ++i) {
            // A move below any state's scale by far is none: its square would underflow, which
            // the steps' floating-point check reports.
            double x = *states_[i].value - states_[i].origin;
            if (std::fabs(x) < 1e-100) x = 0.0;
            watchSum_[i] += x;
            watchSquare_[i] += x * x;
        }
        return;
    }
    if (!judged_) return;
    int32_t w = 0;
    if (perWindow_ > 0) {
        ++started_;
        if (started_ < firstSampled_) return;
        w = (started_ - firstSampled_) / perWindow_;
    } else {
        const double t = ctx.stepState.time;
        if (t < from_) return;
        w = static_cast<int32_t>((t - from_) / span_);
    }
    if (w >= windows_) return;
    ++samples_[w];
    for (int32_t i = 0; i < count_; ++i) {
        const double x = *states_[i].value - states_[i].origin;
        sum_[w][i] += x;
        square_[w][i] += x * x;
    }
}

double SteadyStateRepeat::WorstShare() const {
    if (!judged_) return 0.0;
    for (int32_t w = 0; w < windows_; ++w)
        if (samples_[w] == 0) return 0.0;
    double worst = 0.0;
    for (int32_t i = 0; i < count_; ++i) {
        // An amplifier held at its limit at the run's end has its loop open: its capacitors'
        // charge moves nothing the run shows (an integrator winds up while a target below the
        // least pulse holds it at its floor).
        if (states_[i].clamp && *states_[i].clamp != 0) continue;
        double mean[kWindows], variance[kWindows];
        for (int32_t w = 0; w < windows_; ++w) {
            const double n = samples_[w];
            mean[w] = sum_[w][i] / n;
            variance[w] = std::max(square_[w][i] / n - mean[w] * mean[w], 0.0);
        }
        // The move into window w, and whether it stands beyond chance.
        const auto move = [&](int32_t w) { return mean[w] - mean[w - 1]; };
        const auto beyondChance = [&](int32_t w) {
            const double n = std::min(samples_[w], samples_[w - 1]);
            return std::fabs(move(w)) > kStandardErrors * std::sqrt(std::max(variance[w], variance[w - 1]) * 2.0 / n);
        };
        const double last = move(windows_ - 1);
        if (!std::isfinite(last)) return std::numeric_limits<double>::infinity();
        if (!beyondChance(windows_ - 1)) continue;
        // How many windows' moves are left: a contraction r per window leaves r/(1 - r) of the
        // last; a state that does not yet contract is taken on at its pace for as long again as
        // the run has run; one that turned back rings round its point by the larger of its last
        // two moves.
        double windowsLeft = horizon_;
        if (windows_ >= 3) {
            const double before = move(windows_ - 2);
            const double r = last / before;
            if (!(r > 0.0)) windowsLeft = std::min(std::max(1.0, std::fabs(before / last)), horizon_);
            else if (r < 1.0) windowsLeft = states_[i].output ? r / (1.0 - r) : std::min(r / (1.0 - r), horizon_);
        }
        // Two modes the run's last half fixes: a ring of some two windows' turn riding a slow
        // approach makes the moves' ratio alternate about the approach's (closed_loop with
        // 498.8 W on its transformer: 1.55, 0.59, its approach 0.85 a window), and the last
        // ratio alone put the output 0.11 % from its point where it was 0.54 %; the two modes put
        // it at 0.56 %, and from 300 to 700 W within 0.05 % of where 3000 periods settle.
        if (windows_ == kWindows) {
            bool beyond = true;
            double d[kWindows - 1];
            for (int32_t w = 1; w < kWindows; ++w) {
                beyond = beyond && beyondChance(w);
                d[w - 1] = move(w);
            }
            const double left = beyond ? TwoModesLeft(d) / std::fabs(last) : -1.0;
            if (left > windowsLeft) windowsLeft = states_[i].output ? left : std::min(left, horizon_);
        }
        const double share = states_[i].output ? kOutputShareLeft : kShareLeft;
        // A state is judged at its own size where it has grown past its start's: a DC line's
        // current starts at what the outputs draw, and coupled_chokes' with 4393 W on its
        // transformer rose from 5 A to 130 A, its last moves of 0.16 A a window three times 1 %
        // of the 5 A, and the run said it had not settled.
        const double scale = std::max(states_[i].scale, std::fabs(mean[windows_ - 1] + states_[i].origin));
        worst = std::max(worst, std::fabs(last) * windowsLeft / (share * scale));
    }
    return worst;
}

bool SteadyStateRepeat::Settled() const { return !(WorstShare() > 1.0); }

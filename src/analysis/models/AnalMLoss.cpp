#include "analysis/models/AnalMLoss.h"

#include <cmath>
#include <limits>
#include <utility>

#include "analysis/models/AnalLossCheck.h"

// Tested before dividing, since the step watches for the overflow flag.
double CoreLossResistance(double meanSquareVoltage, double coreLoss) {
    if (!(coreLoss > 0.0 && meanSquareVoltage > 0.0)) return 0.0;
    if (coreLoss < 1.0 && meanSquareVoltage > coreLoss * std::numeric_limits<double>::max()) return 0.0;
    return meanSquareVoltage / coreLoss;
}

namespace {

// A winding below a microampere rms over a period carries no current of its own (A²).
constexpr double kUndrivenSquareCurrent = 1e-12;
// A winding below a microvolt rms at the operating point has no voltage of its own (V²).
constexpr double kSilentSquareVoltage = 1e-12;
// The Newton step's slope of f, between the fixed-point step's and four of them.
constexpr double kSteepestSlope = -1.0;
constexpr double kFlattestSlope = -0.25;
// The golden section's interior point, and the interval in ln Rp where it gives up: 3 %. About
// P's top ln P falls as a quarter of the square of the distance in ln Rp (a source behind a
// resistance), so the best point of an interval that narrow lies within 1e-4 of Pmax: narrowing
// it to 1 % cost four_outputs' fourth choke, 2 % beyond reach, half as much again.
constexpr double kGolden = 0.381966011250105;
constexpr double kGoldenWidth = 0.03;
// An upper end of the golden section not measured lies this far above its best point, in ln Rp
// at least (a factor e).
constexpr double kUnmeasuredSpan = 1.0;
// A secant point is kept this share of the bracket inside it.
constexpr double kBracketMargin = 0.1;
// The least step up, in ln Rp, from a point at the loss where P still rises.
constexpr double kRisingStep = 0.1;
// A bracket narrower than this (in ln Rp) whose ends' losses still lie on either side of the
// loss by more than twice the tolerance holds a step in c, not a root: a continuous c would
// put one end within the tolerance (hysteretic_caps' sense transformer at 10 uW: 9.39 uW and
// 14.7 uW taken at 1.22472 ohm, the comparator cycling one way or the other, and the secant
// spent its last 20 trials there before naming 14.9 uW as the most it took, while the sense
// rectifier could end a step past its knee).
constexpr double kClosedBracket = 1e-3;
// The walk down from a peak measured, a factor e a trial, gives up after this many trials
// without a higher one: on the low side of a peak P falls as R does, a factor e a step.
constexpr int32_t kMostDescents = 8;
// The parabola's vertex is taken this share of the golden section's interval inside it.
constexpr double kProbeMargin = 0.1;
// How far from its top, in ln Rp, P falls by twice the search's tolerance, as a quarter of the
// square of the distance (above): within it a fall is the top's own scatter.
const double kFlatTopSpan = 2.0 * std::sqrt(2.0 * kCoreLossTolerance);

double AcResistance(const WindingLossValues& v) { return v.acResistance > v.dcResistance ? v.acResistance : v.dcResistance; }

bool Finite(const WindingLoss& w) {
    return std::isfinite(w.meanCurrent) && std::isfinite(w.meanSquareCurrent) && std::isfinite(w.meanSquareVoltage) &&
           std::isfinite(w.parallelResistance) && std::isfinite(w.windingResistance);
}

void PushPoint(CoreLossRoot* r, double x, double f) {
    r->x[2] = r->x[1];
    r->f[2] = r->f[1];
    r->x[1] = r->x[0];
    r->f[1] = r->f[0];
    r->x[0] = x;
    r->f[0] = f;
    ++r->points;
}

// The golden section's next probe: in the larger part beside the best point.
double GoldenProbe(const CoreLossRoot& r) {
    return r.gb - r.gm > r.gm - r.ga ? r.gm + kGolden * (r.gb - r.gm) : r.gm - kGolden * (r.gm - r.ga);
}

// The parabola f = fm + s·(x - m) + q·(x - m)² through the section's three points: s the slope
// at its best point m, q the second divided difference (its top at m - s/(2q), s²/(-4q) above fm
// where q < 0).
struct SectionParabola {
    double s, q;
};
SectionParabola ParabolaOf(const CoreLossRoot& r) {
    const double s1 = (r.gfm - r.gfa) / (r.gm - r.ga), s2 = (r.gfb - r.gfm) / (r.gb - r.gm);
    const double q = (s2 - s1) / (r.gb - r.ga);
    return {s1 + q * (r.gm - r.ga), q};
}

CoreLossRoot::State Next(CoreLossRoot* r, double x) {
    r->resistance = std::exp(x);
    return CoreLossRoot::kSeeking;
}

// The golden section's next probe where the parabola through its three points is a better one:
// ln P is smooth about its top, so the vertex lands near Pmax in a probe or two where golden
// steps take six to narrow the interval tenfold. Kept a tenth of the interval inside it and a
// quarter of the section's width off the best point (where it would tell nothing new), and
// never three times running, so that the interval still shrinks where the parabola stalls.
double SectionProbe(CoreLossRoot* r) {
    const double w = r->gb - r->ga;
    if (r->parabolic < 2 && std::isfinite(r->gfa) && std::isfinite(r->gfb)) {
        const auto [s, q] = ParabolaOf(*r);
        if (q < 0.0) {
            const double v = r->gm - s / (2.0 * q);
            if (v > r->ga + kProbeMargin * w && v < r->gb - kProbeMargin * w &&
                std::fabs(v - r->gm) >= 0.25 * kGoldenWidth) {
                ++r->parabolic;
                return v;
            }
        }
    }
    r->parabolic = 0;
    return GoldenProbe(*r);
}

// The golden section's next trial, or the refusal where its interval is narrow. It narrows to
// Pmax whatever the loss, so that the refusal names the most the part takes: ended where the
// interval could no longer hold a loss far beyond it, it named 60.6 W for closed_loop's choke
// at 1000 W and 61.1 W at 100 W, and 61 W was carried.
// The walk down from a section's lower end, after its peak was measured.
CoreLossRoot::State Descend(CoreLossRoot* r, double x) {
    r->golden = false;
    r->descending = true;
    r->descents = 0;
    return Next(r, std::fmin(r->ga, x) - kUnmeasuredSpan);
}

// A peak measured settled at x (ln Rp): the refusal names the best.
void RaisePeak(CoreLossRoot* r, double peak, double x) {
    if (!(peak > r->peak)) return;
    r->peak = peak;
    r->peakX = x;
}

CoreLossRoot::State OpenSection(CoreLossRoot* r, double a, double fa, double m, double fm, double b, double fb,
                                double span = kUnmeasuredSpan);

// The refusal, once the flat top about the best peak has been sectioned at full settling: the
// loose probes that closed on it ordered the top by figures measured to a share of their distance
// from the loss, some per cent at a loss far beyond reach, while the top's points differ by less:
// closed_loop's choke at 500 W closed on 4.54 ohm (60.35 W settled) and at 80 W on 4.63 ohm
// (60.72 W), and 61.2 W ran at 4.91 ohm, which takes 60.97 W. Sectioned only where the search
// refuses, it costs a loss that is taken nothing (sectioned at every confirmed peak, a loss
// between two peaks ran out of trials on the lower peak's top).
CoreLossRoot::State Refuse(CoreLossRoot* r) {
    if (!r->topWanted || r->topSearched || !(r->peak > 0.0) || !std::isfinite(r->peakX) ||
        r->points + 1 >= kCoreLossSearches)
        return r->state = CoreLossRoot::kBeyondReach;
    r->topSearched = r->topSection = true;
    r->descending = false;
    const double x = r->peakX;
    return OpenSection(r, x - kFlatTopSpan, NAN, x, std::log(r->peak / r->loss), x + kFlatTopSpan, NAN, kFlatTopSpan);
}

// A section whose best point lies beside an end the converter does not run with (the trial
// failed there, f = -inf) is no smooth top: P may rise up to that edge as steeply as it rose to
// the best point, and a section closed at the golden width names a point as far below the edge's
// most as that slope reaches over the gap (hysteretic_caps' capacitor sense transformer, whose
// comparator stalls below some 0.65 mohm: 1.47 mW named 1.46 mW from 0.6598 mohm, 1.5 mW named
// 1.47 mW from 0.6547 mohm, and 1.47 mW was refused). Such a section halves the gap towards the
// edge until the slope reaches less than a fifth of the tolerance over it: the edge's most (the
// probe to take there, or 0 where there is none). An end whose settled measure still moved where
// its windows ran out took nothing there too, but the converter runs with it: no edge (sense_droop's
// sense transformer, its top's state drifting, met such ends among points that ran on both sides
// of them, halved its gap to them until the trials ran out, and named its section's best point
// unconfirmed: 0.29 W at 61.66 W, where 0.2862 W named 0.281 W).
double EdgeProbe(const CoreLossRoot& r) {
    const bool lowFailed = std::isinf(r.gfa) && r.gfa < 0.0 && !r.gaUnsettled,
               highFailed = std::isinf(r.gfb) && r.gfb < 0.0 && !r.gbUnsettled;
    if (lowFailed == highFailed || !std::isfinite(r.gfm)) return 0.0;
    const double other = lowFailed ? r.gb : r.ga, otherF = lowFailed ? r.gfb : r.gfa;
    const double edge = lowFailed ? r.ga : r.gb;
    if (!std::isfinite(otherF) || other == r.gm || std::fabs(edge - r.gm) < kClosedBracket) return 0.0;
    const double slope = (r.gfm - otherF) / (r.gm - other);
    if (!(std::fabs(slope) * std::fabs(edge - r.gm) > 0.2 * kCoreLossTolerance)) return 0.0;
    return 0.5 * (r.gm + edge);
}

CoreLossRoot::State SectionStep(CoreLossRoot* r) {
    if (r->gb - r->ga < kGoldenWidth) {
        const double edge = EdgeProbe(*r);
        if (edge != 0.0) return Next(r, edge);
    }
    if (r->gb - r->ga < kGoldenWidth && r->topSection) {
        // Its best point may stand in a state it leaves later, as a confirmed one may: measured
        // again before it is named.
        r->topSection = false;
        r->golden = false;
        if (!std::isfinite(r->gfm) || !(r->loss * std::exp(r->gfm) > r->peak)) return r->state = CoreLossRoot::kBeyondReach;
        r->topAgain = true;
        r->topBest = r->loss * std::exp(r->gfm);
        return Next(r, r->gm);
    }
    if (r->gb - r->ga < kGoldenWidth && r->settled) {
        // Every point of the section settled: its best is the peak.
        if (std::isfinite(r->gfm)) RaisePeak(r, r->loss * std::exp(r->gfm), r->gm);
        return Descend(r, r->gm);
    }
    if (r->gb - r->ga < kGoldenWidth) {
        // Its best point measured again, fully settled, before anything is named from it: a probe
        // far beyond reach was measured to a tenth of its distance, and uvlo's transformer at
        // 600 W named 95 W where it takes 42.2 W.
        r->golden = false;
        r->confirming = true;
        return Next(r, r->gm);
    }
    return Next(r, SectionProbe(r));
}

// The first point's c1 below the lossless c0 read as a source behind a resistance Z, which the
// winding's c follows as c0·R²/(R + Z)²: at R1, c1/c0 = (R1/(R1 + Z))², so
//     Z = R1·(sqrt(c0/c1) - 1),   Pmax = c0/(4·Z) at R = Z,   and at R1 = c0/P, P/Pmax = 4·Z/R1.
// Where c1 fell below a quarter of c0 (ln(c1/c0) < 2·ln 0.5), R1 lies below that Z: it shorts
// the winding, and a loss that made it c0/P is four times that Pmax or more. The next resistance is then that Z, where
// the section starts beside its top, not the fixed-point step's, which walks further down the
// short (line_filter's In1 at 2.3 W: c1 = 1e-4·c0, the next resistance 1e-4 of the first). Less
// far down, a regulated converter's c does not follow the source: magnetic_losses' transformer at
// 2202 W read as 44 % beyond reach, and took its loss.
constexpr double kPeakProbeF = -1.3862943611198906;  // 2·ln 0.5

// The probe at Z from a point at x whose c fell to e^fell of c0.
CoreLossRoot::State PeakProbe(CoreLossRoot* r, double x, double fell) {
    r->peakProbed = true;
    const double a = -0.5 * fell;  // ln(e^a - 1), without overflow
    return Next(r, x + a + std::log1p(-std::exp(-a)));
}

// A golden section over [a, b] about its best point m (an end's f NAN where it is unmeasured),
// and its first step.
CoreLossRoot::State OpenSection(CoreLossRoot* r, double a, double fa, double m, double fm, double b, double fb,
                                double span) {
    r->golden = true;
    r->parabolic = 0;
    r->span = span;
    r->gaUnsettled = r->gbUnsettled = false;
    r->ga = a;
    r->gfa = fa;
    r->gm = m;
    r->gfm = fm;
    r->gb = b;
    r->gfb = fb;
    return SectionStep(r);
}

// The secant's next trial in the bracket, or the refusal where it closed on a step or the trials
// ran out within it: its two ends are the figures the refusal gives.
CoreLossRoot::State BracketStep(CoreLossRoot* r) {
    const double w = r->hiX - r->loX;
    if ((std::fabs(w) < kClosedBracket && r->loF - r->hiF > 2.0 * kCoreLossTolerance) ||
        r->points + 1 >= kCoreLossSearches) {
        // An end that takes the loss within the run's check's share is no step a user must
        // avoid: the run holds it and its check says what it took (magnetic_losses' transformer at
        // 15 MHz, its trials each at their windows' bound and the choke's moving its c, closed
        // on 1.49 W and 1.51 W about its 1.5 W and was refused as a step).
        const bool high = std::fabs(r->hiF) <= std::fabs(r->loF);
        if (std::fabs(std::expm1(high ? r->hiF : r->loF)) <= kCoreLossCheckShare) {
            r->resistance = std::exp(high ? r->hiX : r->loX);
            return r->state = CoreLossRoot::kFound;
        }
        r->below = r->loss * std::exp(r->hiF);
        r->above = r->loss * std::exp(r->loF);
        return r->state = CoreLossRoot::kStepped;
    }
    // The secant's root, kept inside the bracket.
    double next = r->loX + w * r->loF / (r->loF - r->hiF);
    next = std::fmin(std::fmax(next, r->loX + kBracketMargin * w), r->hiX - kBracketMargin * w);
    return Next(r, next);
}

CoreLossRoot::State Bracket(CoreLossRoot* r, double lo, double loF, double hi, double hiF) {
    r->golden = false;
    r->bracketed = true;
    r->loX = lo;
    r->loF = loF;
    r->hiX = hi;
    r->hiF = hiF;
    return BracketStep(r);
}

}  // namespace

// Below 1e-290 W, c/P of a winding at up to a megavolt would not be a finite number.
bool HasCoreLoss(double coreLoss) { return coreLoss >= 1e-290; }

bool SilentWinding(double meanSquareVoltage) { return !(meanSquareVoltage >= kSilentSquareVoltage); }

void ResetWindingLoss(WindingLoss* w, double dcResistance) {
    *w = WindingLoss();
    w->windingResistance = dcResistance;
}

void HoldCoreResistance(WindingLoss* w, double resistance) {
    const bool given = resistance > 0.0 && std::isfinite(resistance);
    w->parallelResistance = given ? resistance : 0.0;
    w->conductance = given ? 1.0 / resistance : 0.0;
}

double EffectiveWindingResistance(double m, double b, const WindingLossValues& v) {
    const double variance = b - m * m;
    if (variance <= 0.0 || b <= 0.0) return v.dcResistance;
    return (variance * AcResistance(v) + m * m * v.dcResistance) / b;
}

int32_t AccumulateWindingStep(WindingLoss* w, double* slope, double current, double voltage, double h) {
    const double i0 = w->currentPrev, v0 = w->voltagePrev;
    if (slope) *slope = (current - i0) / h;
    const double third = h * (1.0 / 3.0);
    w->currentIntegral += (i0 + current) * 0.5 * h;
    w->squareCurrentIntegral += (current * current + i0 * current + i0 * i0) * third;
    w->squareVoltageIntegral += (voltage * voltage + v0 * voltage + v0 * v0) * third;
    // The core-loss resistance sees the step's end voltage over the whole step, as the step's
    // solve has it.
    w->heldSquareIntegral += voltage * voltage * h;
    w->currentPrev = current;
    w->voltagePrev = voltage;
    // The sum is not finite when any term is not.
    return std::isfinite(w->squareCurrentIntegral + w->squareVoltageIntegral) ? 1 : 0;
}

int32_t AverageWindingCurrents(WindingLoss* w, double period, bool early, const WindingLossValues& v, double window) {
    const double a = w->currentIntegral / period, b = w->squareCurrentIntegral / period,
                 c = w->squareVoltageIntegral / period;
    w->currentIntegral = w->squareCurrentIntegral = w->squareVoltageIntegral = 0.0;
    // A period the winding did not carry current in (a converter not yet switching) leaves the
    // means as they were.
    if (!(b > kUndrivenSquareCurrent)) return 1;
    const double n = w->periods, nv = std::fmin(n, std::fmax(window, 1.0) - 1.0);
    w->meanCurrent = (n * w->meanCurrent + a) / (n + 1.0);
    w->meanSquareCurrent = (n * w->meanSquareCurrent + b) / (n + 1.0);
    w->meanSquareVoltage = (nv * w->meanSquareVoltage + c) / (nv + 1.0);
    ++w->periods;
    w->windingResistance =
        early ? v.dcResistance : EffectiveWindingResistance(w->meanCurrent, w->meanSquareCurrent, v);
    return Finite(*w) ? 1 : 0;
}

int32_t SeedWindingLoss(WindingLoss* w, double meanCurrent, double meanSquareCurrent, double meanSquareVoltage,
                        const WindingLossValues& v) {
    w->currentIntegral = w->squareCurrentIntegral = w->squareVoltageIntegral = 0.0;
    w->meanCurrent = meanCurrent;
    w->meanSquareCurrent = meanSquareCurrent;
    w->meanSquareVoltage = meanSquareVoltage;
    w->periods = 1;
    w->windingResistance = EffectiveWindingResistance(meanCurrent, meanSquareCurrent, v);
    return Finite(*w) ? 1 : 0;
}

void StartCoreLossRoot(CoreLossRoot* r, double coreLoss) {
    *r = CoreLossRoot();
    r->loss = r->entered = coreLoss;
}

double SettledComparison(const CoreLossRoot& r) {
    if (r.state != CoreLossRoot::kSeeking || !(r.settled || r.topSection) || r.confirming || r.again || r.topAgain ||
        r.bracketed)
        return NAN;
    // The settled walk down looks for a peak above the one measured, and a point far below it is
    // needed only that far: four_outputs' fourth choke at 1000 W measured eight steps down a factor
    // e each, 0.4 to 1e-6 of its 24.2 W, to a thousandth, some 15,000 periods of its 19,500.
    if (r.descending) return r.peak > 0.0 ? std::log(r.peak / r.loss) : NAN;
    if (r.golden) return r.gfm;
    if (r.walking && r.points >= 1) return r.f[0];
    return NAN;
}

double VerdictBelow(const CoreLossRoot& r) {
    // The walk down only: a settled section's probe places the next by its figure, and its best
    // point measured again decides the section (hysteretic's choke at 50 W: a falling probe at
    // 37.5 ohm taken at its first windows, 20 % above where it fell to, closed the section on the
    // flat top's low side, naming 5.34 W of 5.45 W; forgotten instead, 5.39 W; the best point near
    // 20 ohm forgotten at once, 5.34 W).
    if (r.state != CoreLossRoot::kSeeking || !r.descending || !(r.peak > 0.0)) return NAN;
    return std::fmin(std::log(r.peak / r.loss), 0.0) - 2.0 * kCoreLossTolerance;
}

namespace {

// The search again seeks this share above the most taken, at most this many times.
constexpr double kRestartRise = 1.2;
constexpr int32_t kMostRestarts = 6;

CoreLossRoot::State SeekRoot(CoreLossRoot* r, double c) {
    if (r->state != CoreLossRoot::kSeeking) return r->state;
    // The lossless point: the first resistance c0/P.
    if (r->resistance <= 0.0) {
        // A winding without a voltage of its own (below a microvolt rms: rounding, as across
        // a second stage's damping inductor that carries no current) takes no loss: its c/P
        // was a resistance of 1e-36 ohm, "taking" 100 kW beside a line's 25 W.
        const double first = c >= kSilentSquareVoltage ? CoreLossResistance(c, r->loss) : 0.0;
        if (!(first > 0.0)) return r->state = CoreLossRoot::kBeyondReach;
        r->resistance = first;
        r->c0 = c;
        return r->state;
    }
    const double x = std::log(r->resistance);
    // A failed search (c not a number) takes nothing: below Pmax, past it; so does a resistance
    // that has shorted the winding to rounding (c/R of noise met 100 kW at 1e-36 ohm).
    const double f = c >= kSilentSquareVoltage && std::isfinite(c) ? std::log(c / r->resistance / r->loss) : -HUGE_VAL;
    const bool unsettled = r->moved && !std::isfinite(f);
    if (std::isfinite(f)) r->most = std::fmax(r->most, c / r->resistance);
    if (std::fabs(f) < r->bestMiss) {
        r->bestMiss = std::fabs(f);
        r->best = r->resistance;
    }
    if (r->topAgain) {
        r->topAgain = false;
        if (std::fabs(f) < kCoreLossTolerance) return r->state = CoreLossRoot::kFound;
        // Named only where the two agree: a point still moving between them stands in a state it
        // leaves (sense_droop's sense transformer read 0.289 W twice apart by more, and 0.2862 W
        // is refused), and the peak confirmed before stands.
        if (std::isfinite(f) && std::fabs(std::log(c / r->resistance / r->topBest)) < kCoreLossTolerance)
            RaisePeak(r, std::fmin(r->topBest, c / r->resistance), x);
        return r->state = CoreLossRoot::kBeyondReach;
    }
    if (r->again) {
        r->again = false;
        if (std::fabs(f) < kCoreLossTolerance) return r->state = CoreLossRoot::kFound;
        if (std::isfinite(f)) RaisePeak(r, std::fmin(r->confirmed, c / r->resistance), x);
        r->topWanted = true;
        // A trial of the search's count, though its point adds nothing to the walk's.
        if (++r->points + 1 >= kCoreLossSearches) return r->state = CoreLossRoot::kBeyondReach;
        // A higher peak may lie lower down (current_limit's transformer: 4.03 W near 37 ohm, 18.1 W
        // near 0.12 ohm, and the section found the nearer).
        return Descend(r, x);
    }
    if (r->confirming) {
        r->confirming = false;
        if (std::fabs(f) < kCoreLossTolerance) return r->state = CoreLossRoot::kFound;
        if (r->points + 1 >= kCoreLossSearches) {
            if (std::isfinite(f)) r->peak = std::fmax(r->peak, c / r->resistance);
            return r->state = CoreLossRoot::kBeyondReach;
        }
        PushPoint(r, x, f);
        if (f > 0.0) {
            // Settled, the best point takes more than the loss: its high root lies above.
            if (std::isfinite(r->gfb) && r->gfb < 0.0 && r->gb > x) return Bracket(r, x, f, r->gb, r->gfb);
            return Next(r, x + kUnmeasuredSpan);
        }
        if (!std::isfinite(f) || f < r->gfm - 2.0 * kCoreLossTolerance) {
            // Settled, the best point took less than its probe said (uvlo's transformer at 600 W:
            // 95 W in a probe, the converter stopped once settled): the walk up from it, and the
            // section after it, measured settled throughout.
            r->settled = true;
            r->unconfirmed = r->moved;
            // Still running there, the peak may lie on either side (uvlo's transformer at 60 W:
            // 40.6 W settled where the probe said 48.3 W, and 42.2 W lies below it; the walk up
            // named 40.8 W): a settled section about it.
            if (std::isfinite(f)) return OpenSection(r, x - kUnmeasuredSpan, NAN, x, f, x + kUnmeasuredSpan, NAN);
            r->golden = false;
            r->walking = true;
            return Next(r, x + kUnmeasuredSpan);
        }
        // Settled, a best point may stand in a state it leaves later: sense_droop's sense
        // transformer stood at 0.2895 W for six windows run on from a loose trial, and measured
        // on took 0.2796 W, as every run from its start does (0.2799 W at most); it named 0.29 W,
        // and 0.285 W entered as told was refused. The peak named is the less of the two.
        r->confirmed = c / r->resistance;
        r->again = true;
        return r->state;
    }
    if (r->descending) {
        if (!std::isfinite(f) || r->points + 1 >= kCoreLossSearches) return Refuse(r);
        // A point read loosely above the loss, under a peak measured below it, is read again
        // settled before it opens a bracket: resonant_reset's choke at 116 W read 373 W once at
        // 1.17 mohm and 0.06 W 0.1 % away, and its refusal named 0.06-373 W where the most is 65 W.
        if (f > 0.0 && !r->settled) {
            r->settled = true;
            ++r->points;
            return Next(r, x);
        }
        PushPoint(r, x, f);
        // Between a lower peak's roots: its high root lies between here and the walk's last point.
        if (f > 0.0) {
            r->descending = false;
            return Bracket(r, x, f, r->x[1], r->f[1]);
        }
        // The last point a peak above the one measured: its section, settled in its turn.
        if (r->descents >= 1 && f < r->f[1] && r->f[1] > r->f[2] &&
            r->loss * std::exp(r->f[1]) > r->peak * (1.0 + 2.0 * kCoreLossTolerance)) {
            r->descending = false;
            return OpenSection(r, x, f, r->x[1], r->f[1], r->x[2], r->f[2]);
        }
        if (++r->descents >= kMostDescents) return Refuse(r);
        return Next(r, x - kUnmeasuredSpan);
    }
    // This point is the probe at the last one's Pmax.
    const bool probed = r->peakProbed;
    r->peakProbed = false;
    // P still rising from the last point, below it, towards this one: the point may lie at the low
    // root, which is a near-short, not the core; outside a bracket of the high root it is taken
    // only where nothing says so.
    const bool rising = !r->bracketed && r->points >= 1 && r->x[0] < x && std::isfinite(r->f[0]) && r->f[0] < f;
    if (std::fabs(f) < kCoreLossTolerance && !rising) return r->state = CoreLossRoot::kFound;
    if (r->points + 1 >= kCoreLossSearches && !r->bracketed) {
        // A section about a higher peak than the one measured, cut short: its best point.
        if (r->golden && (r->peak > 0.0 || r->settled))
            r->peak = std::fmax(r->peak, r->loss * std::exp(std::fmax(r->gfm, f)));
        return r->state = CoreLossRoot::kBeyondReach;
    }
    PushPoint(r, x, f);
    if (rising && std::fabs(f) < kCoreLossTolerance) {
        // Under a point just above that takes less, within the flat top's span, this one is the
        // top, no near-short: taken. Stepping up to that point again, load_step's choke at 61.3 W
        // (4.81 ohm taking 61.03 W, 5.24 ohm 59.66 W) went round the same four trials until one
        // cut short by the load's step read high, and was refused as still on its way there,
        // while its refusal at 63 W named 61.3 W.
        if (r->gb > x && r->gb - x <= kFlatTopSpan && std::isfinite(r->gfb) && r->gfb < f)
            return r->state = CoreLossRoot::kFound;
        // The high root lies above: a step up as long as the last one, short of a point above
        // known to take less than the loss.
        r->golden = false;
        double up = x + std::fmax(x - r->x[1], kRisingStep);
        if (r->gb > x && std::isfinite(r->gfb) && r->gfb < 0.0) up = std::fmin(up, r->gb);
        return Next(r, up);
    }
    // A resistance the converter does not run with (uvlo's bulk held below its turn-off level by
    // 600 W on its transformer), or that shorts the winding to rounding, lies below those it runs
    // with: the walk goes up a factor e at a time until one runs and on while P rises, and Pmax
    // is sought about the best of the walk (the refusal named 0 W; begun at the first that ran,
    // a section about first_config's choke at 1e5 W settled in the near-short's noise at 1.19 W,
    // where 68 W is taken).
    if (!std::isfinite(f) && !r->golden && !r->bracketed && (r->points == 1 || !std::isfinite(r->f[1]))) {
        r->walking = true;
        return Next(r, x + kUnmeasuredSpan);
    }
    // A search that failed above a point that ran: no resistance that runs takes the loss. What
    // the loose trials took is no peak to name (uvlo's transformer at 5000 W: 68.9 W at 0.197 ohm,
    // its converter still running down, and at 1000 W 6.5e-7 W): the walk up from here, settled.
    if (!std::isfinite(f) && !r->golden && !(x < r->x[1])) {
        if (r->settled || r->peak > 0.0) return r->state = CoreLossRoot::kBeyondReach;
        r->settled = true;
        r->walking = true;
        return Next(r, x + kUnmeasuredSpan);
    }
    if (r->walking && f < 0.0) {
        // The first that runs still holds the winding near a short: the probe at its Pmax, as
        // for a first resistance that shorts it.
        if (!std::isfinite(r->f[1]) && r->c0 > 0.0 && std::log(c / r->c0) < kPeakProbeF) {
            r->walking = false;
            return PeakProbe(r, x, std::log(c / r->c0));
        }
        if (!(std::isfinite(r->f[1]) && f < r->f[1])) return Next(r, x + kUnmeasuredSpan);
        // P fell from the last step of the walk: Pmax lies about that one.
        r->walking = false;
        return OpenSection(r, r->x[2], r->f[2], r->x[1], r->f[1], x, f);
    }
    r->walking = false;
    if (r->bracketed) {
        if (f > 0.0) {
            r->loX = x;
            r->loF = f;
        } else {
            r->hiX = x;
            r->hiF = f;
        }
    } else if (r->golden) {
        // f above 0: between the roots; the high one lies between it and the next point above.
        if (f > 0.0) {
            r->golden = false;
            // Above the best point with none measured above (the first resistance fell below
            // the low root where c rises as R falls): the walk up from here finds the high root.
            if (x < r->gm || std::isfinite(r->gfb)) {
                r->bracketed = true;
                r->loX = x;
                r->loF = f;
                r->hiX = x < r->gm ? r->gm : r->gb;
                r->hiF = x < r->gm ? r->gfm : r->gfb;
            }
        } else if (f > r->gfm) {
            (x > r->gm ? r->ga : r->gb) = r->gm;
            (x > r->gm ? r->gfa : r->gfb) = r->gfm;
            (x > r->gm ? r->gaUnsettled : r->gbUnsettled) = false;
            r->gm = x;
            r->gfm = f;
            // Still rising towards an end not measured: that end moves on with it (an end where
            // the converter failed stays).
            if (std::isnan(r->gfb)) r->gb = std::fmax(r->gb, r->gm + std::fmax(r->gm - r->ga, r->span));
            if (std::isnan(r->gfa)) r->ga = std::fmin(r->ga, r->gm - std::fmax(r->gb - r->gm, r->span));
        } else {
            if (x > r->gm) {
                r->gb = x;
                r->gfb = f;
            } else {
                r->ga = x;
                r->gfa = f;
            }
            (x > r->gm ? r->gbUnsettled : r->gaUnsettled) = unsettled;
        }
        if (r->golden) return SectionStep(r);
    } else if (probed && f <= 0.0 && std::isfinite(r->f[1])) {
        // The probe at the first point's Pmax fell short as well: the section starts with the better
        // of the two points as its best, the other on its side, and the far end unmeasured.
        const bool zBest = f >= r->f[1];
        const double best = zBest ? x : r->x[1], bestF = zBest ? f : r->f[1];
        const double other = zBest ? r->x[1] : x, otherF = zBest ? r->f[1] : f;
        const double span = std::fmax(std::fabs(best - other), kUnmeasuredSpan);
        // The source behind Z puts P at R1 below its top by 1 - 1/cosh²(ln(Z/R1)/2), about a
        // quarter of the square of their distance in ln R: nearer than 2·sqrt(tolerance), both lie
        // within the search's tolerance of the top, and which is the better says nothing of the
        // side it lies on. hysteretic_caps' sense transformer in series with the capacitors (a
        // winding its current drives, which the source does not describe) at 1.8818 mW and
        // 1.93 mW, c1 at 0.24-0.25 of c0, put the probe 1-4 % above the first point, the
        // comparator's scatter made it the better by 0.4-5 %, and the section held above it while
        // the loss is taken 2.5 lower in ln R; settled there, 3.3e-5 W was named where 1.93 mW
        // runs. There the section starts open on both sides of the better point.
        if (std::fabs(best - other) < 2.0 * std::sqrt(kCoreLossTolerance))
            return OpenSection(r, best - kUnmeasuredSpan, NAN, best, bestF, best + kUnmeasuredSpan, NAN);
        if (other < best) return OpenSection(r, other, otherF, best, bestF, best + span, NAN);
        return OpenSection(r, best - span, NAN, best, bestF, other, otherF);
    } else if (r->points >= 2 && f > 0.0 && r->f[1] < 0.0 && r->x[1] > x) {
        r->bracketed = true;
        r->loX = x;
        r->loF = f;
        r->hiX = r->x[1];
        r->hiF = r->f[1];
    } else if (r->points >= 2 && f > 0.0 && r->f[1] > 0.0 && r->x[1] < x) {
        // Climbing below the root (c rose as Rp fell): carries on up.
    } else if (r->points >= 2 && f < 0.0 && r->f[1] < 0.0 && x < r->x[1] && f < r->f[1]) {
        // P fell as Rp fell: a step passed Pmax, which lies between this point and the one
        // before the last.
        // Without a point above the best one (the first resistance past Pmax: c0/P of a loss
        // far beyond reach), as far above it as the new point lies below, a factor e at least:
        // the lossless point above takes nothing. Bounded at the best point, the section found the most a
        // resistance takes below the first one, not Pmax (40.9 W of first_config's 68.6 W).
        const bool above = r->points >= 3 && r->x[2] > r->x[1];
        const double b = above ? r->x[2] : r->x[1] + std::fmax(r->x[1] - x, kUnmeasuredSpan), fb = above ? r->f[2] : NAN;
        // A fall within twice the tolerance is the top's own scatter, no side of it: the top may
        // lie as far below as such a fall reaches on a smooth top, and the section opens there
        // (load_step's choke at 60 W: 59.56 W at 5.41 ohm, 59.0 W at 5.34 ohm, and the section
        // above them named 59.6 W while 61.0 W is taken near 4.86 ohm).
        if (f > r->f[1] - 2.0 * kCoreLossTolerance)
            return OpenSection(r, r->x[1] - kFlatTopSpan, NAN, r->x[1], r->f[1], b, fb);
        return OpenSection(r, x, f, r->x[1], r->f[1], b, fb);
    } else if (r->points >= 2 && f < 0.0 && r->f[1] > 0.0 && x > r->x[1]) {
        r->bracketed = true;
        r->loX = r->x[1];
        r->loF = r->f[1];
        r->hiX = x;
        r->hiF = f;
    }
    if (r->bracketed) return BracketStep(r);
    // c1/c0 from the lossless point's own c: the first resistance is c0/P only where nothing
    // moved it (a choke's trial held inside a hysteretic comparator's window is not).
    const double fell = r->c0 > 0.0 ? std::log(c / r->c0) : 0.0;
    if (r->points == 1 && f < 0.0 && fell < kPeakProbeF) return PeakProbe(r, x, fell);
    // The Newton step with the slope of the last two points.
    double slope = kSteepestSlope;
    if (r->points >= 2 && r->x[1] != x && std::isfinite(r->f[1])) slope = (f - r->f[1]) / (x - r->x[1]);
    // Flatter than half the flattest slope the step takes, P levels off towards its top: the step
    // of four times f crawls there, a smaller one the closer the loss lies to the top (ac_bridge's
    // transformer: 0.03 in ln Rp a trial of 2,700 periods, and at 2797 W the search ran out 0.04
    // short of its top, while at 2820 W it came within 0.01 and named 2797 W). Where the last
    // three points bend over to a top within the search's tolerance of the loss or below it, the
    // parabola through them steps on: to its root ahead where it reaches the loss, else to its
    // top, where a point past the top opens the section about it. (A top well above the loss
    // leaves the steps as they were: on its flat side a root's resistance moves far with the
    // parabola's error in f, first_config's choke at 67 W took 3.76 ohm for the circuit's 4.)
    if (slope > 0.5 * kFlattestSlope && slope < 0.0 && r->points >= 3 && std::isfinite(r->f[2]) && r->x[2] != x &&
        r->x[2] != r->x[1] && (x - r->x[1]) * (r->x[1] - r->x[2]) > 0.0) {
        const double s1 = (r->f[1] - r->f[2]) / (r->x[1] - r->x[2]);
        const double q = (slope - s1) / (x - r->x[2]);
        const double d = slope + q * (x - r->x[1]);  // the parabola's slope at x
        const double ahead = x - r->x[1];
        if (q < 0.0 && d * ahead > 0.0 && f - d * d / (4.0 * q) < kCoreLossTolerance) {
            const double disc = d * d - 4.0 * q * f;
            // Its root ahead (f < 0 below the loss: the nearer of the two), else its top.
            const double t = disc >= 0.0 ? (-d + std::copysign(std::sqrt(disc), ahead)) / (2.0 * q) : -d / (2.0 * q);
            const double newton = -f / kFlattestSlope;
            if (t * ahead > 0.0 && std::fabs(t) > std::fabs(newton))
                return Next(r, x + std::copysign(std::fmin(std::fabs(t), kUnmeasuredSpan), t));
        }
    }
    slope = std::fmin(std::fmax(slope, kSteepestSlope), kFlattestSlope);
    return Next(r, x - f / slope);
}

}  // namespace

bool RestartCoreLossRoot(CoreLossRoot* r) {
    // The refusal's figure stays the least named; the next loss sought lies above every trial's,
    // loose ones included.
    const double most = MostCoreLoss(*r), next = std::fmax(most, r->most) * kRestartRise;
    if (!r->alone || r->restarts >= kMostRestarts || !(most > 0.0) || !(next < r->entered) || !(r->c0 > 0.0))
        return false;
    const double entered = r->entered;
    const int32_t restarts = r->restarts + 1;
    StartCoreLossRoot(r, next);
    r->entered = entered;
    r->restarts = restarts;
    r->floor = most;
    r->alone = true;
    return true;
}

CoreLossRoot::State StepCoreLossRoot(CoreLossRoot* r, double c) {
    CoreLossRoot::State state = SeekRoot(r, c);
    r->moved = false;
    // A refusal whose figure would not lie below the loss it refuses (ac_bridge's transformer at
    // 2780 W named 2797 W, a trial on its way up the top having taken 2783 W): a trial took the
    // loss within the tolerance the figure is named with, and the run holds the best one, its
    // own check saying what it took.
    if (state == CoreLossRoot::kBeyondReach && r->restarts == 0 && r->best > 0.0 && !(NamedCoreLoss(*r) < r->loss)) {
        r->resistance = r->best;
        state = r->state = CoreLossRoot::kFound;
    }
    if (r->restarts == 0) {
        if (state == CoreLossRoot::kBeyondReach && PeakUnsure(*r) && RestartCoreLossRoot(r)) return r->state;
        return state;
    }
    // A search begun again: a loss it takes runs, and the next seeks above it; one it cannot take
    // leaves the most of every search to name, for the loss entered.
    if (state == CoreLossRoot::kSeeking) return state;
    if (state == CoreLossRoot::kFound) {
        r->floor = std::fmax(r->floor, r->loss);
        r->peak = 0.0;
        r->most = r->loss;
    } else if (state == CoreLossRoot::kStepped) {
        r->floor = std::fmax(r->floor, r->below);
    }
    if (state != CoreLossRoot::kBeyondReach && RestartCoreLossRoot(r)) return r->state;
    return r->state = CoreLossRoot::kBeyondReach;
}

void ResetInductorLoss(InductorLoss* x, bool present, const WindingLossValues& v, double resistance) {
    *x = InductorLoss();
    ResetWindingLoss(&x->w, v.dcResistance);
    x->acResistance = v.acResistance;
    x->coreLoss = v.coreLoss;
    x->dcResistance = v.dcResistance;
    x->on = present && (HasCoreLoss(v.coreLoss) || v.acResistance > v.dcResistance) ? 1 : 0;
    if (x->on && HasCoreLoss(v.coreLoss)) HoldCoreResistance(&x->w, resistance);
    x->conductance = x->w.conductance;
}

int32_t AverageInductorLoss(InductorLoss* x, double period, bool early, double window) {
    return AverageWindingCurrents(&x->w, period, early, {x->acResistance, x->coreLoss, x->dcResistance}, window);
}

int32_t ShuntCoupledWindings(int32_t n, const double z[kMaxOutputs][kMaxOutputs], const double* e, const double* g,
                             double zOut[kMaxOutputs][kMaxOutputs], double* eOut) {
    if (n < 1 || n > kMaxOutputs) return 0;
    // [I + Z·G | Z | E] reduced to [I | Z' | E'].
    constexpr int kColumns = 2 * kMaxOutputs + 1;
    double a[kMaxOutputs][kColumns] = {};
    const int32_t cols = 2 * n + 1;
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t c = 0; c < n; ++c) {
            a[r][c] = (r == c ? 1.0 : 0.0) + z[r][c] * g[c];
            a[r][n + c] = z[r][c];
        }
        a[r][2 * n] = e[r];
    }
    for (int32_t col = 0; col < n; ++col) {
        int32_t pivot = col;
        for (int32_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (!(std::fabs(a[pivot][col]) > 0.0)) return 0;
        if (pivot != col)
            for (int32_t c = 0; c < cols; ++c) std::swap(a[pivot][c], a[col][c]);
        const double inverse = 1.0 / a[col][col];
        for (int32_t c = 0; c < cols; ++c) a[col][c] *= inverse;
        for (int32_t r = 0; r < n; ++r) {
            if (r == col || a[r][col] == 0.0) continue;
            const double f = a[r][col];
            for (int32_t c = 0; c < cols; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t c = 0; c < n; ++c) {
            zOut[r][c] = a[r][n + c];
            if (!std::isfinite(zOut[r][c])) return 0;
        }
        eOut[r] = a[r][2 * n];
        if (!std::isfinite(eOut[r])) return 0;
    }
    return 1;
}

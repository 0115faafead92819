#include "analysis/models/AnalMLoss.h"

#include <cmath>
#include <limits>
#include <utility>

// Tested before dividing, since the step watches for the overflow flag.
double CoreLossResistance(double meanSquareVoltage, double coreLoss) {
    if (!(coreLoss > 0.0 && meanSquareVoltage > 0.0)) return 0.0;
    if (coreLoss < 1.0 && meanSquareVoltage > coreLoss * std::numeric_limits<double>::max()) return 0.0;
    return meanSquareVoltage / coreLoss;
}

namespace {

// A winding below a microampere rms over a period carries no current of its own (A²).
constexpr double kUndrivenSquareCurrent = 1e-12;
// The most a core-loss resistance moves in one period, as a share of itself.
constexpr double kRampShare = 0.2;
// A resistance taking within this share of its loss has taken it, and stays.
constexpr double kTakenBand = 0.015;
// A winding's voltage has come up once its mean square has set no new high for this many
// periods (and a window's).
constexpr double kRisenPeriods = 8.0;
// Periods in a row a core-loss resistance may take short of its loss (under this part of it)
// while it shorts its winding, before the run stops.
constexpr int32_t kShortPeriodLimit = 8;
constexpr double kShortTaken = 0.9;
// A core-loss resistance below this part of its winding's own impedance (the period's rms
// voltage over its rms ripple current) has taken the winding's current over.
constexpr double kShortedShare = 0.02;
// A run ending with its resistance taking within this share of the loss has carried it.
constexpr double kCarriedShare = 0.03;

bool Shorting(double r, double c, double variance) {
    // Square roots, not squares: a resistance for a loss of 1e-290 W is some 1e291 ohm.
    return variance > 0.0 && r * std::sqrt(variance) < kShortedShare * std::sqrt(c);
}

double AcResistance(const WindingLossValues& v) { return v.acResistance > v.dcResistance ? v.acResistance : v.dcResistance; }

bool Finite(const WindingLoss& w) {
    return std::isfinite(w.meanCurrent) && std::isfinite(w.meanSquareCurrent) && std::isfinite(w.meanSquareVoltage) &&
           std::isfinite(w.parallelResistance) && std::isfinite(w.windingResistance);
}

// The period's move of the resistance r in place (above): towards c/P, by at most kRampShare
// of itself, up while it takes more than its band, down while it takes less and the winding's
// voltage has come up.
void MoveCoreResistance(WindingLoss* w, double c, double variance, double coreLoss, double window) {
    const double r = w->parallelResistance, taken = w->meanHeldSquareVoltage / r;
    w->shortPeriods = taken < kShortTaken * coreLoss && Shorting(r, c, variance) ? w->shortPeriods + 1 : 0;
    // Aimed at the band's high-resistance edge: the highest resistance that takes the loss.
    const double target = CoreLossResistance(w->meanHeldSquareVoltage, (1.0 - kTakenBand) * coreLoss);
    if (taken > (1.0 + kTakenBand) * coreLoss)
        w->parallelResistance = target > 0.0 ? std::fmin(target, r * (1.0 + kRampShare)) : r * (1.0 + kRampShare);
    else if (taken < (1.0 - kTakenBand) * coreLoss && w->sincePeak >= std::fmax(kRisenPeriods, window))
        w->parallelResistance = std::fmax(target, r * (1.0 - kRampShare));
}

}  // namespace

// Below 1e-290 W, c/P of a winding at up to a megavolt would not be a finite number.
bool HasCoreLoss(double coreLoss) { return coreLoss >= 1e-290; }


void ResetWindingLoss(WindingLoss* w, double dcResistance) {
    *w = WindingLoss();
    w->windingResistance = dcResistance;
}

void StartCoreResistance(WindingLoss* w, double resistance) {
    const bool given = resistance > 0.0 && std::isfinite(resistance);
    w->startResistance = given ? resistance : 0.0;
    w->parallelResistance = w->startResistance;
    w->conductance = w->conductanceFrom = given ? 1.0 / resistance : 0.0;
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
    w->shuntEnergy += w->conductance * voltage * voltage * h;
    w->currentPrev = current;
    w->voltagePrev = voltage;
    // The sum is not finite when any term is not.
    return std::isfinite(w->squareCurrentIntegral + w->squareVoltageIntegral) ? 1 : 0;
}

int32_t AverageWindingCurrents(WindingLoss* w, double period, bool early, const WindingLossValues& v, double window) {
    const double a = w->currentIntegral / period, b = w->squareCurrentIntegral / period,
                 c = w->squareVoltageIntegral / period, held = w->heldSquareIntegral / period, taken = w->shuntEnergy / period;
    w->currentIntegral = w->squareCurrentIntegral = w->squareVoltageIntegral = w->heldSquareIntegral = 0.0;
    w->shuntEnergy = 0.0;
    // The next period's ramp starts where the conductance stands.
    w->conductanceFrom = w->conductance;
    // A period the winding did not carry current in (a converter not yet switching) leaves the
    // means as they were: counted, its near-zero voltage would take the core-loss resistance
    // down towards a short across the winding.
    if (!(b > kUndrivenSquareCurrent)) return 1;
    const double n = w->periods, nv = std::fmin(n, std::fmax(window, 1.0) - 1.0);
    w->meanCurrent = (n * w->meanCurrent + a) / (n + 1.0);
    w->meanSquareCurrent = (n * w->meanSquareCurrent + b) / (n + 1.0);
    w->meanSquareVoltage = (nv * w->meanSquareVoltage + c) / (nv + 1.0);
    w->meanHeldSquareVoltage = (nv * w->meanHeldSquareVoltage + held) / (nv + 1.0);
    w->meanShuntPower = (nv * w->meanShuntPower + taken) / (nv + 1.0);
    ++w->periods;
    if (c > w->peakSquareVoltage) {
        w->peakSquareVoltage = c;
        w->sincePeak = 0;
    } else {
        ++w->sincePeak;
    }
    if (w->parallelResistance > 0.0 && HasCoreLoss(v.coreLoss) && !early)
        MoveCoreResistance(w, c, b - a * a, v.coreLoss, window);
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
    w->peakSquareVoltage = meanSquareVoltage;
    w->sincePeak = 0;
    w->shortPeriods = 0;
    // The operating point's c/P.
    if (w->startResistance > 0.0) {
        const double r = CoreLossResistance(meanSquareVoltage, v.coreLoss);
        StartCoreResistance(w, r > 0.0 ? r : w->startResistance);
        w->meanHeldSquareVoltage = meanSquareVoltage;
        w->meanShuntPower = meanSquareVoltage / w->parallelResistance;
    }
    w->windingResistance = EffectiveWindingResistance(meanCurrent, meanSquareCurrent, v);
    return Finite(*w) ? 1 : 0;
}

void ResetInductorLoss(InductorLoss* x, bool present, const WindingLossValues& v, double startResistance) {
    *x = InductorLoss();
    ResetWindingLoss(&x->w, v.dcResistance);
    x->acResistance = v.acResistance;
    x->coreLoss = v.coreLoss;
    x->dcResistance = v.dcResistance;
    x->on = present && (v.coreLoss > 0.0 || v.acResistance > v.dcResistance) ? 1 : 0;
    if (x->on && HasCoreLoss(v.coreLoss)) StartCoreResistance(&x->w, startResistance);
    x->conductance = x->w.conductance;
}

bool CoreLossBeyondReach(const WindingLoss& w) { return w.shortPeriods >= kShortPeriodLimit; }

bool CoreLossCarried(const WindingLoss& w, double coreLoss) {
    if (!(w.parallelResistance > 0.0) || w.periods < 1) return false;
    return std::fabs(w.meanShuntPower - coreLoss) <= kCarriedShare * coreLoss;
}

int32_t AverageInductorLoss(InductorLoss* x, double period, bool early, double window) {
    if (!AverageWindingCurrents(&x->w, period, early, {x->acResistance, x->coreLoss, x->dcResistance}, window))
        return 0;
    return CoreLossBeyondReach(x->w) ? 2 : 1;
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

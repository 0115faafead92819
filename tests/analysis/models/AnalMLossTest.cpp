// Winding losses: the step integrals, the period means and the resistances derived from them,
// and the core-loss resistance across the transformer's centre winding and a choke winding,
// each against the nodal oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "analysis/context/AnalEngine.h"
#include "analysis/models/AnalMBranch.h"
#include "analysis/models/AnalMLoss.h"
#include "analysis/models/AnalMXfmr.h"
#include "support/NodalOracle.h"

namespace {

// A current of mean Im with a pulse: I0 + Ipk during the duty D of the period, I0 otherwise,
// stepped in n steps per part so that each part's straight segments are flat.
void RunPulse(WindingLoss* w, double i0, double ipk, double d, double t, double v, int periods, bool early,
              const WindingLossValues& vals) {
    double slope = 0.0;
    for (int p = 0; p < periods; ++p) {
        w->currentPrev = i0 + ipk;
        w->voltagePrev = v;
        for (int k = 0; k < 10; ++k) AccumulateWindingStep(w, &slope, i0 + ipk, v, d * t / 10.0);
        w->currentPrev = i0;
        w->voltagePrev = -v;
        for (int k = 0; k < 10; ++k) AccumulateWindingStep(w, &slope, i0, -v, (1.0 - d) * t / 10.0);
        AverageWindingCurrents(w, t, early, vals);
    }
}

}  // namespace

TEST(WindingLoss, StepIntegralsAreExactOnTheStepsSegment) {
    struct Case {
        double i0, i1, v0, v1, h;
    };
    const Case cases[] = {{0.0, 2.0, 0.0, 0.0, 1e-6}, {-1.0, 3.0, 5.0, -5.0, 2e-7}, {2.0, 2.0, 12.0, 12.0, 1e-5}};
    for (const Case& c : cases) {
        WindingLoss w;
        w.currentPrev = c.i0;
        w.voltagePrev = c.v0;
        double slope = 0.0;
        ASSERT_TRUE(AccumulateWindingStep(&w, &slope, c.i1, c.v1, c.h));
        // ∫(a + b·u)² du over [0, h] for the line from x0 to x1: h·(x0² + x0·x1 + x1²)/3.
        auto square = [&](double x0, double x1) {
            double sum = 0.0;
            const int n = 20000;
            for (int k = 0; k < n; ++k) {
                const double x = x0 + (x1 - x0) * (k + 0.5) / n;
                sum += x * x * c.h / n;
            }
            return sum;
        };
        EXPECT_NEAR(slope, (c.i1 - c.i0) / c.h, 1e-9 * std::fabs(slope) + 1e-9);
        EXPECT_NEAR(w.currentIntegral, (c.i0 + c.i1) / 2.0 * c.h, 1e-15);
        EXPECT_NEAR(w.squareCurrentIntegral, square(c.i0, c.i1), 1e-8 * square(c.i0, c.i1) + 1e-18);
        EXPECT_NEAR(w.squareVoltageIntegral, square(c.v0, c.v1), 1e-8 * square(c.v0, c.v1) + 1e-18);
        EXPECT_EQ(w.currentPrev, c.i1);
    }
}

TEST(WindingLoss, PeriodMeansGiveTheEffectiveResistanceAndHoldTheCoreLossOne) {
    // A winding carrying 1 A plus a 4 A pulse for a quarter period, ±10 V across it:
    // m = 1 + 0.25·4 = 2 A, b = 0.25·25 + 0.75·1 = 7 A², σ² = 7 - 4 = 3 A², c = 100 V².
    // Rdc 0.1, Rac 0.5: Reff = (3·0.5 + 4·0.1)/7 = 0.27143 ohm. The core-loss resistance held
    // (60 ohm) stays whatever the periods' voltages.
    struct Case {
        WindingLossValues v;
        bool early;
        double held, reff;
    };
    const Case cases[] = {
        {{0.5, 2.0, 0.1}, false, 60.0, 1.9 / 7.0},
        {{0.5, 0.0, 0.1}, false, 0.0, 1.9 / 7.0},  // no core loss: no resistance across it
        {{0.0, 2.0, 0.1}, false, 60.0, 0.1},  // an AC resistance of 0 (not given) is the DC one
        {{0.5, 2.0, 0.1}, true, 60.0, 0.1},  // too early in the run: DC
    };
    for (const Case& c : cases) {
        WindingLoss w;
        ResetWindingLoss(&w, c.v.dcResistance);
        HoldCoreResistance(&w, c.held);
        RunPulse(&w, 1.0, 4.0, 0.25, 1e-5, 10.0, 9, c.early, c.v);
        EXPECT_NEAR(w.meanCurrent, 2.0, 1e-12);
        EXPECT_NEAR(w.meanSquareCurrent, 7.0, 1e-12);
        EXPECT_NEAR(w.meanSquareVoltage, 100.0, 1e-10);
        EXPECT_NEAR(w.windingResistance, c.reff, 1e-12);
        EXPECT_EQ(w.parallelResistance, c.held);
        EXPECT_EQ(CoreConductance(w), c.held > 0.0 ? 1.0 / c.held : 0.0);
        EXPECT_EQ(w.currentIntegral, 0.0);
        // The held measure runs on over the periods: 9 periods of 100 V².
        EXPECT_NEAR(w.heldSquareIntegral, 9.0 * 100.0 * 1e-5, 1e-9);
    }
}

TEST(WindingLoss, MeansRunOverThePeriodsAndWaitForACurrent) {
    const WindingLossValues v{0.5, 2.0, 0.1};
    WindingLoss w;
    ResetWindingLoss(&w, 0.1);
    HoldCoreResistance(&w, 80.0);
    // No current yet: nothing changes.
    EXPECT_TRUE(AverageWindingCurrents(&w, 1e-5, false, v));
    EXPECT_EQ(w.periods, 0);
    EXPECT_EQ(w.windingResistance, 0.1);
    // Nor a period of a winding that is not yet driven (a tenth of a microampere, nanovolts).
    RunPulse(&w, 1e-7, 0.0, 0.25, 1e-5, 1e-9, 20, false, v);
    EXPECT_EQ(w.periods, 0);
    EXPECT_EQ(w.parallelResistance, 80.0);
    // A period of a steady 2 A (b = 4), then the pulse of the case above (b = 7): the mean over
    // both, b = 5.5, m = 2, σ² = 1.5: Reff = (1.5·0.5 + 4·0.1)/5.5.
    RunPulse(&w, 2.0, 0.0, 0.25, 1e-5, 10.0, 1, false, v);
    RunPulse(&w, 1.0, 4.0, 0.25, 1e-5, 10.0, 1, false, v);
    EXPECT_EQ(w.periods, 2);
    EXPECT_NEAR(w.meanSquareCurrent, 5.5, 1e-12);
    EXPECT_NEAR(w.windingResistance, 1.15 / 5.5, 1e-12);
    // Seeding takes the operating point as one period; the core-loss resistance stays held.
    ASSERT_TRUE(SeedWindingLoss(&w, 2.0, 7.0, 100.0, v));
    EXPECT_EQ(w.periods, 1);
    EXPECT_NEAR(w.windingResistance, 1.9 / 7.0, 1e-12);
    EXPECT_EQ(w.parallelResistance, 80.0);
}

// The search of Rp = c(Rp)/P against circuits whose c(Rp) is known in closed form:
//  - a winding behind a source V0 and a series resistance Rs (Thevenin): c = V0²·(R/(R + Rs))²,
//    P(R) = V0²·R/(R + Rs)², Pmax = V0²/(4·Rs) at R = Rs; high root
//        R = Rs·(q + sqrt(q² - 1)),   q = V0²/(2·Rs·P) - 1;
//  - a winding a closed loop drives harder as the shunt takes more: c = c0·(1 + k/R), which
//    rises as R falls (the first resistance c0/P takes more than P, and the root lies above it):
//        R = c0/(2P)·(1 + sqrt(1 + 4·k·P/c0));
//  - one driven much harder, c = (1 + k/R)^8, whose f is strongly curved between the points
//    that bracket its root (found here by bisection).
// From the lossless c (R open) the search takes the resistance within 0.5 % of the loss at the
// high root in a few searches (each is a settled run of the converter): near Pmax the Newton
// step's slope bounds keep it to ten, and in a curved bracket the secant's margin keeps it from
// creeping in from one side. A loss above Pmax, one whose first resistance fails to run
// (c = 0), and one on a winding whose voltage is below a microvolt rms (at the operating point
// or once a resistance has shorted it) is beyond reach.
TEST(WindingLoss, TheCoreLossResistanceIsTheHighRootOrBeyondReach) {
    const double v0 = 10.0, rs = 4.0, pmax = v0 * v0 / (4.0 * rs);  // 6.25 W at 4 ohm
    auto thevenin = [&](double r) { return r > 0.0 ? v0 * v0 * (r / (r + rs)) * (r / (r + rs)) : v0 * v0; };
    auto highRoot = [&](double p) {
        const double q = v0 * v0 / (2.0 * rs * p) - 1.0;
        return rs * (q + std::sqrt(q * q - 1.0));
    };
    const double c0 = 50.0, k = 20.0;
    auto loop = [&](double r) { return r > 0.0 ? c0 * (1.0 + k / r) : c0; };
    auto steep = [&](double r) { return r > 0.0 ? std::pow(1.0 + k / r, 8.0) : 1.0; };
    // A closed loop raising c strongly as R falls, c0·(1 + k/R)·(R/(R + rs))^(2e): the first
    // resistance c0/P may fall below the low root (k = 50, rs = 0.5, e = 2: 0.213 ohm at 70 % of
    // Pmax, 1263 W at 0.505 ohm) or just below Pmax's, and the golden section meets the loss
    // on either side of its best point.
    auto rising = [](double k, double rs, double e) {
        return [=](double r) { return r > 0.0 ? 100.0 * (1.0 + k / r) * std::pow(r / (r + rs), 2.0 * e) : 100.0; };
    };
    struct Curve {
        std::function<double(double)> c;
        double pmax, root;  // the most c/R, and the high root at the share of it asked for
    };
    auto risingAt = [&](double k, double rs, double e, double share) {
        Curve v{rising(k, rs, e), 0.0, 0.0};
        double at = 0.0;
        for (double x = -8.0; x < 10.0; x += 1e-4)
            if (v.c(std::exp(x)) / std::exp(x) > v.pmax) {
                v.pmax = v.c(std::exp(x)) / std::exp(x);
                at = std::exp(x);
            }
        const double p = share * v.pmax;
        double lo = at, hi = 1e4;  // c/R - p above 0 at lo, below at hi
        for (int i = 0; i < 200; ++i) {
            const double mid = std::sqrt(lo * hi);
            (v.c(mid) / mid > p ? lo : hi) = mid;
        }
        v.root = lo;
        return v;
    };
    const Curve belowLow = risingAt(50.0, 0.5, 2.0, 0.7), nearTop = risingAt(10.0, 0.5, 2.0, 0.97),
                steepTop = risingAt(20.0, 0.1, 8.0, 0.99), aboveBest = risingAt(50.0, 0.1, 8.0, 0.9),
                steepPast = risingAt(10.0, 0.1, 8.0, 1.0);
    auto steepRoot = [&](double p) {
        double lo = 1.0, hi = 1e4;  // c/R - p: above 0 at lo, below at hi
        for (int i = 0; i < 200; ++i) {
            const double mid = std::sqrt(lo * hi);
            (steep(mid) / mid > p ? lo : hi) = mid;
        }
        return lo;
    };
    // P = c/R as two bumps in ln R.
    auto twoPeaks = [](double r) {
        if (!(r > 0.0)) return 1e4;
        const double a = std::log(r / 37.0), b = std::log(r / 0.12);
        return r * (4.0 * std::exp(-a * a / 2.0) + 18.0 * std::exp(-b * b / 2.0));
    };
    auto twoPeaksRoot = [&](double p) {
        double lo = 0.12, hi = 3.0;  // c/R - p: above 0 at lo, below at hi
        for (int i = 0; i < 200; ++i) {
            const double mid = std::sqrt(lo * hi);
            (twoPeaks(mid) / mid > p ? lo : hi) = mid;
        }
        return lo;
    };
    struct Case {
        const char* name;
        std::function<double(double)> c;
        double loss;
        double root;  // 0: beyond reach
        int32_t most;  // searches at most
        double peak = 0.0;  // the most c/R, where the refusal is to name it (0: not checked here)
    };
    // A refusal whose peak was confirmed from loose probes first sections the flat top about it
    // at full settling and measures the section's best point again, so that what it names bounds
    // every loss that runs: seven trials more.
    constexpr int32_t kTop = 7;
    const Case cases[] = {
        {"small loss", thevenin, 0.01, highRoot(0.01), 4},
        {"half of Pmax", thevenin, 0.5 * pmax, highRoot(0.5 * pmax), 8},
        {"just under Pmax", thevenin, 0.995 * pmax, highRoot(0.995 * pmax), 10},
        // Met by the golden section's probes on either side of its best point.
        {"two hundredths under Pmax", thevenin, 0.98 * pmax, highRoot(0.98 * pmax), 12},
        // Pmax is located to 3 % in ln R, well inside the searches allowed; a refusal adds the
        // best point's settled measure, taken twice, and the walk down a
        // factor e a search looking for a higher peak, eight at most.
        // Two peaks, 4 W near 37 ohm and 18 W near 0.12 ohm: a loss between them is the lower
        // one's, taken at its high root, and one above both names the higher.
        // (The walk down's first point above the loss is read once more, settled, before its bracket.)
        {"two peaks, a loss between them", twoPeaks, 10.0, twoPeaksRoot(10.0), 27},
        {"two peaks, a loss above both", twoPeaks, 20.0, 0.0, kCoreLossSearches, 18.0},
        // (A step past Pmax that fell by less than twice the tolerance opens the section below as
        // far as such a fall reaches on a smooth top, a trial more.)
        {"just over Pmax", thevenin, 1.02 * pmax, 0.0, 21 + kTop},
        {"twice Pmax", thevenin, 2.0 * pmax, 0.0, 21 + kTop},
        // Far beyond reach the first resistance shorts the winding: the next is where its c puts
        // Pmax, and the section narrows to Pmax about it, as for a loss just beyond it (the
        // fixed-point step walked down the short).
        {"a hundred times Pmax", thevenin, 100.0 * pmax, 0.0, 20 + kTop},
        {"c rising as R falls", loop, 2.0, c0 / 4.0 * (1.0 + std::sqrt(1.0 + 8.0 * k / c0)), 8},
        {"c rising steeply as R falls", steep, 1.0, steepRoot(1.0), 13},
        {"c rising steeply, a larger loss", steep, 10.0, steepRoot(10.0), 14},
        {"c rising as R falls, the first resistance below the low root", belowLow.c, 0.7 * belowLow.pmax, belowLow.root, 14},
        {"c rising as R falls, the first resistance just below Pmax's", nearTop.c, 0.97 * nearTop.pmax, nearTop.root, 20},
        {"c rising as R falls, met above the best point", steepTop.c, 0.99 * steepTop.pmax, steepTop.root, 12},
        // Beyond reach of such a loop, near and far: the refusal names its Pmax either way.
        {"c rising as R falls, just beyond reach", belowLow.c, 1.05 * belowLow.pmax, 0.0, 24 + kTop, belowLow.pmax},
        {"c rising as R falls, far beyond reach", belowLow.c, 100.0 * belowLow.pmax, 0.0, 22 + kTop, belowLow.pmax},
        // A converter that does not run with a resistance below 50 ohm (a bulk held below its
        // turn-off level): the walk goes up from the first resistance until one runs, and the
        // most is sought above the failures, at their edge here: P still rises towards it, and the
        // section halves its gap to the edge until that rise is under a fifth of the tolerance,
        // seven trials more.
        {"the first resistance fails", [&](double r) { return r > 0.0 && r < 50.0 ? 0.0 : thevenin(r); }, 0.5 * pmax, 0.0, 22 + kTop},
        // The same below 30 ohm with c rising as R falls: the root lies above the failures.
        {"the first resistance fails below the root", [&](double r) { return r > 0.0 && r < 30.0 ? 0.0 : loop(r); }, 2.0,
         c0 / 4.0 * (1.0 + std::sqrt(1.0 + 8.0 * k / c0)), 8},
        // A golden-section probe above its best point takes more than the loss: the high root lies
        // between it and the section's upper end (bracketed below it, the search took a root at
        // half the resistance, in 15 searches).
        {"c rising steeply, a probe above the best point between the roots", aboveBest.c, 0.9 * aboveBest.pmax,
         aboveBest.root, 7},
        // Ten per cent beyond reach the refusal names Pmax to 1e-4 (a section given up at a
        // tenfold interval named 0.9989 of it; one ended where the interval could still hold the
        // loss, 0.9997).
        {"c rising steeply, ten per cent beyond reach", steepPast.c, 1.1 * steepPast.pmax, 0.0, 18 + kTop, steepPast.pmax},
        // A converter that runs with no resistance across the winding: the walk up finds none that
        // takes anything, and the refusal names the nothing each took.
        {"every resistance fails", [](double r) { return r > 0.0 ? 0.0 : 1.0; }, 1.0, 0.0, kCoreLossSearches},
        // A quiet winding (10 uV rms, held by its source) takes a picowatt at 100 ohm.
        {"a quiet winding", [](double) { return 1e-10; }, 1e-12, 100.0, 1},
        // A winding at rounding level (0.6 fV rms): no loss, however small, is taken by it.
        {"a silent winding", [](double) { return 3.7e-31; }, 1e-6, 0.0, 0},
        // A resistance that shorts the winding to rounding (below 1 ohm here): c/R of that noise
        // would meet the loss at 1e-25 ohm; the walk up finds the most above it.
        {"a shorted winding's noise", [&](double r) { return r > 0.0 && r < 1.0 ? 1e-20 : thevenin(r); }, 1e5, 0.0, 23 + kTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreLossRoot r;
        StartCoreLossRoot(&r, c.loss);
        CoreLossRoot::State state = StepCoreLossRoot(&r, c.c(0.0));
        int32_t searches = 0;
        while (state == CoreLossRoot::kSeeking && searches < 100) {
            ++searches;
            state = StepCoreLossRoot(&r, c.c(r.resistance));
        }
        EXPECT_LE(searches, c.most);
        if (c.root > 0.0) {
            ASSERT_EQ(state, CoreLossRoot::kFound);
            EXPECT_NEAR(c.c(r.resistance) / r.resistance, c.loss, kCoreLossTolerance * c.loss);
            // The high root, not the low one (below Rs for the source).
            EXPECT_NEAR(r.resistance, c.root, 0.05 * c.root);
        } else {
            EXPECT_EQ(state, CoreLossRoot::kBeyondReach);
        }
        // What the refusal names: the most a resistance took, Pmax whatever the loss (the
        // section narrowed to it only as far as the loss needed, and named 60.6 W for a choke
        // at 1000 W that carried 61 W), never more than the loss refused, nor 0 W.
        if (c.c(10.0) == thevenin(10.0) && c.loss > pmax) {
            EXPECT_NEAR(r.most, pmax, 0.001 * pmax);
        }
        if (c.peak > 0.0) {
            EXPECT_NEAR(MostCoreLoss(r), c.peak, 1e-4 * c.peak);
        }
        if (c.root == 0.0 && c.c(10.0) > 1e-12) {
            EXPECT_GT(r.most, 0.0);
            EXPECT_LT(r.most, c.loss);
        }
    }
}

// A converter that a resistance far below its top leaves in cycles that never settle (a hysteretic
// comparator's): every later trial of that search takes nothing, and its refusal named what the
// first trial took, half of Pmax. Begun again for a loss a fifth above the most taken, its first
// measure the lossless point's again, and again above each loss it takes, it names Pmax; a root
// sought beside others does not begin again.
TEST(WindingLoss, ASearchLeftInAStateThatNeverSettlesBeginsAgainFromTheLosslessPoint) {
    const double v0 = 10.0, rs = 4.0, pmax = v0 * v0 / (4.0 * rs);
    auto thevenin = [&](double r) { return r > 0.0 ? v0 * v0 * (r / (r + rs)) * (r / (r + rs)) : v0 * v0; };
    for (const double loss : {20.0 * pmax, 1.5 * pmax}) {
        SCOPED_TRACE(loss);
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(alone);
            CoreLossRoot r;
            StartCoreLossRoot(&r, loss);
            r.alone = alone;
            CoreLossRoot::State state = StepCoreLossRoot(&r, thevenin(0.0));
            int32_t searches = 0, restarts = 0;
            bool lost = false;
            while (state == CoreLossRoot::kSeeking && searches < 400) {
                ++searches;
                if (r.restarts != restarts) lost = false, restarts = r.restarts;
                // (thevenin(0): no resistance, the lossless point.)
                const double c = lost ? 0.0 : thevenin(r.resistance);
                lost = lost || (r.resistance > 0.0 && r.resistance < 0.5 * rs);
                state = StepCoreLossRoot(&r, c);
            }
            EXPECT_EQ(state, CoreLossRoot::kBeyondReach);
            if (alone) {
                EXPECT_NEAR(MostCoreLoss(r), pmax, 0.01 * pmax);
            } else {
                EXPECT_EQ(r.restarts, 0);
            }
            EXPECT_LT(NamedCoreLoss(r), loss);
        }
    }
}

// A converter that runs one way or another about one resistance (a comparator changing its
// cycle): c of a source behind 4 ohm (10 V) steps up by 30 % below 12 ohm, the loss c/R from
// 4.69 W just above to 6.09 W just below. A loss inside the step is refused with the step's two
// figures, in a few trials; losses on either side are taken.
TEST(WindingLoss, ALossInsideAStepOfCIsRefusedWithTheStepsFigures) {
    auto c = [](double r) {
        if (!(r > 0.0)) return 100.0;
        const double share = r / (r + 4.0);
        return 100.0 * share * share * (r < 12.0 ? 1.3 : 1.0);
    };
    const double below = 100.0 * 0.75 * 0.75 / 12.0, above = 1.3 * below;
    struct Case {
        double loss;
        CoreLossRoot::State state;
    };
    for (const Case k : {Case{5.0, CoreLossRoot::kStepped}, Case{5.9, CoreLossRoot::kStepped},
                         Case{4.0, CoreLossRoot::kFound}, Case{6.5, CoreLossRoot::kFound}}) {
        SCOPED_TRACE(k.loss);
        CoreLossRoot r;
        StartCoreLossRoot(&r, k.loss);
        CoreLossRoot::State state = StepCoreLossRoot(&r, c(0.0));
        int32_t searches = 0;
        while (state == CoreLossRoot::kSeeking && searches < 100) {
            ++searches;
            state = StepCoreLossRoot(&r, c(r.resistance));
        }
        EXPECT_EQ(state, k.state);
        EXPECT_LE(searches, 16);
        if (state == CoreLossRoot::kFound) {
            EXPECT_NEAR(c(r.resistance) / r.resistance, k.loss, kCoreLossTolerance * k.loss);
        } else {
            // The figures the two sides of the step took.
            EXPECT_NEAR(r.below, below, 0.005 * below);
            EXPECT_NEAR(r.above, above, 0.005 * above);
        }
    }
}

// Where the section's best point, measured again settled, took less than its probe said (a
// converter running down to a stop), every trial after it is measured settled, the walk down
// from its peak included. That walk looks for a higher peak only: each of its points is
// compared with the peak, so that one far below it is measured only as far as that needs (to a
// thousandth, the walk down cost four_outputs' fourth choke at 1000 W three quarters of its
// search). Where the best point settled where its probe said, the walk's trials are loose ones
// and compared with nothing.
TEST(WindingLoss, TheSettledWalkDownIsComparedWithItsPeak) {
    const double v0 = 10.0, rs = 4.0, pmax = v0 * v0 / (4.0 * rs);
    auto thevenin = [&](double r) { return r > 0.0 ? v0 * v0 * (r / (r + rs)) * (r / (r + rs)) : v0 * v0; };
    for (const double settledShare : {0.8, 1.0}) {
        SCOPED_TRACE(settledShare);
        const double loss = 2.0 * pmax;
        CoreLossRoot r;
        StartCoreLossRoot(&r, loss);
        CoreLossRoot::State state = StepCoreLossRoot(&r, thevenin(0.0));
        int32_t searches = 0, walked = 0;
        bool lower = false, settledWalk = false;
        while (state == CoreLossRoot::kSeeking && searches < 100) {
            ++searches;
            double c = thevenin(r.resistance);
            // Measured settled, from the best point's measure again on, c is this share of the
            // probes'.
            lower = lower || r.confirming;
            if (lower) c *= settledShare;
            if (r.descending) {
                ++walked;
                const double compared = SettledComparison(r);
                settledWalk = settledWalk || r.settled;
                if (r.settled) {
                    ASSERT_GT(r.peak, 0.0);
                    EXPECT_NEAR(compared, std::log(r.peak / loss), 1e-12);
                    // A point far below the peak lies below its comparison.
                    EXPECT_LT(std::log(c / r.resistance / loss), compared);
                } else {
                    EXPECT_TRUE(std::isnan(compared));
                }
            }
            state = StepCoreLossRoot(&r, c);
        }
        EXPECT_EQ(settledWalk, settledShare < 1.0);
        EXPECT_EQ(r.restarts, 0);
        EXPECT_GT(walked, 0);
        EXPECT_EQ(state, CoreLossRoot::kBeyondReach);
        EXPECT_NEAR(MostCoreLoss(r), settledShare * pmax, 0.001 * pmax);
    }
}

// A settled trial whose measure still moves where its windows run out takes nothing (c = 0), as
// one whose converter stops does, but the converter runs there: a section end so measured is no
// edge of the resistances it runs with, which the section halves its gap to while P rises towards
// it. sense_droop's sense transformer, its top's slow state drifting, met such ends between points
// that ran, spent its last trials halving towards them, and named its section's best point
// unconfirmed (0.29 W where its peak measured again took 0.2794 W). A top section narrowed to
// 0.024 in ln R about its best point, P rising towards its upper end where the last trial took
// nothing: a stop there is an edge (the next probe halves the gap), a measure that moved is not
// (the best point is measured again, as the narrowed section's is).
TEST(WindingLoss, ASectionEndWhoseMeasureStillMovedIsNoEdge) {
    const double loss = 1.0, best = std::log(0.29);
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved);
        CoreLossRoot r;
        StartCoreLossRoot(&r, loss);
        r.c0 = 1.0;
        r.points = 20;
        r.peak = 0.28;
        r.peakX = 0.0;
        r.topWanted = r.topSearched = r.topSection = r.golden = true;
        r.ga = -0.012;
        r.gfa = best - 0.012;
        r.gm = 0.0;
        r.gfm = best;
        r.gb = 0.1;
        r.gfb = best - 0.1;
        r.x[0] = r.gm;
        r.f[0] = r.gfm;
        r.resistance = std::exp(0.012);
        r.moved = moved;
        EXPECT_EQ(StepCoreLossRoot(&r, 0.0), CoreLossRoot::kSeeking);
        EXPECT_NEAR(std::log(r.resistance), moved ? r.gm : 0.006, 1e-12);
        EXPECT_EQ(r.topAgain, moved);
    }
}

TEST(WindingLoss, CoreLossResistanceAcrossTheCentreMatchesOracle) {
    // Source E through Rs into the primary (Rp, Lp) with Rc across its terminals, one secondary
    // (Rs2, Ls, coupling k) into a load RL; the step from nonzero currents.
    const double s = 1.0 / 5e-8, e = 48.0, rsrc = 0.3, rp = 0.05, lp = 200e-6, rc = 750.0;
    const double ls = 200e-6, k = 0.99, rs2 = 0.02, rl = 2.5, ipPrev = 1.2, isPrev = -0.9;
    TransformerParams t;
    t.outputs = 1;
    t.lp = lp;
    t.rp = rp;
    t.ls[0] = ls;
    t.rs[0] = rs2;
    t.mps[0] = k * std::sqrt(lp * ls);
    EngineStore st;
    CalcTransformerCoeffs(t, s, ipPrev, &isPrev, &st);
    st.loopA = -rsrc;
    st.loopB = e;
    st.loss.centreConductance = 1.0 / rc;
    BuildPrimaryCentre(1, &st);
    // The load: Vs = -RL·Is.
    const double is = -st.esr[0] / (st.zsr[0][0] + rl);
    const double ip = PrimaryCurrentFromRow(1, st, &is);
    const double it = CentreTerminalCurrent(st, ip);

    test_support::NodalOracle o(s);
    const int src = o.Node(), top = o.Node(), mid = o.Node(), sec = o.Node(), sm = o.Node();
    o.VoltageSource(src, 0, e);
    o.Resistor(src, top, rsrc);
    o.Resistor(top, 0, rc);
    o.Resistor(top, mid, rp);
    const int bp = o.Inductor(mid, 0, lp, ipPrev);
    const int bs = o.Inductor(sec, sm, ls, isPrev);
    o.Resistor(sm, 0, rs2);
    o.Resistor(sec, 0, rl);
    o.Mutual(bp, bs, t.mps[0]);
    ASSERT_TRUE(o.Solve());
    EXPECT_NEAR(ip, o.Current(bp), 1e-9 * std::fabs(o.Current(bp)));
    EXPECT_NEAR(is, o.Current(bs), 1e-9 * std::fabs(o.Current(bs)));
    EXPECT_NEAR(it, (e - o.V(top)) / rsrc, 1e-9 * std::fabs(it));
    // Without a core loss the terminal current is the winding's.
    st.loss.centreConductance = 0.0;
    EXPECT_EQ(CentreTerminalCurrent(st, ip), ip);
}

// After the reset's diodes stop behind the core-loss resistance: both switches open (2·Ro in
// the loop), the winding (Rm, Lm) keeps its current and rings down through Rp; the secondary's
// rectifiers block (Roff). One step against the oracle, and with no secondary the centre's own
// closed form Iw = Lm·s·Iwprev/(Lm·s + Rm + R'), R' = Rp·Ro'/(Ro' + Rp), Vw = -R'·Iw + B'.
TEST(WindingLoss, TheWindingRingsDownThroughItsCoreLossResistanceAfterTheReset) {
    const double s = 1.0 / 1e-7, e = 48.0, rsrc = 0.01, ro = 1e6, rm = 0.05, lm = 200e-6, rp = 91.5;
    const double ls = 200e-6, k = 0.995, rs2 = 0.02, roff = 1e6, iwPrev = 0.54, isPrev = 0.0;
    for (const int32_t outputs : {0, 1}) {
        SCOPED_TRACE(outputs);
        TransformerParams t;
        t.outputs = outputs;
        t.lp = lm;
        t.rp = rm;
        t.ls[0] = ls;
        t.rs[0] = rs2;
        t.mps[0] = k * std::sqrt(lm * ls);
        EngineStore st;
        CalcTransformerCoeffs(t, s, iwPrev, &isPrev, &st);
        st.loopA = -(rsrc + 2.0 * ro);
        st.loopB = e;
        st.loss.centreConductance = 1.0 / rp;
        BuildPrimaryCentre(outputs, &st);
        const double is = outputs ? -st.esr[0] / (st.zsr[0][0] + roff) : 0.0;
        const double iw = PrimaryCurrentFromRow(outputs, st, &is);
        const double it = CentreTerminalCurrent(st, iw);

        test_support::NodalOracle o(s);
        const int src = o.Node(), top = o.Node(), mid = o.Node();
        o.VoltageSource(src, 0, e);
        o.Resistor(src, top, rsrc + 2.0 * ro);
        o.Resistor(top, 0, rp);
        o.Resistor(top, mid, rm);
        const int bp = o.Inductor(mid, 0, lm, iwPrev);
        int bs = -1;
        if (outputs) {
            const int sec = o.Node(), sm = o.Node();
            bs = o.Inductor(sec, sm, ls, isPrev);
            o.Resistor(sm, 0, rs2);
            o.Resistor(sec, 0, roff);
            o.Mutual(bp, bs, t.mps[0]);
        }
        ASSERT_TRUE(o.Solve());
        EXPECT_NEAR(iw, o.Current(bp), 1e-9 * std::fabs(o.Current(bp)));
        if (outputs) {
            EXPECT_NEAR(is, o.Current(bs), 1e-9 * std::fabs(o.Current(bs)) + 1e-15);
        }
        EXPECT_NEAR(it, (e - o.V(top)) / (rsrc + 2.0 * ro), 1e-9 * std::fabs(it));
        // The winding carries on with its current, less the step's share of the decay
        // (h·Rp/Lm = 4.6 %), through Rp: some 50 V negative.
        EXPECT_GT(iw, 0.95 * iwPrev);
        EXPECT_LT(iw, iwPrev);
        EXPECT_NEAR(o.V(top), -rp * iw, 1e-4 * rp * iw);
        if (outputs == 0) {
            const double ro2 = rsrc + 2.0 * ro, r = rp * ro2 / (ro2 + rp), b = e * rp / (ro2 + rp);
            const double closed = (lm * s * iwPrev + b) / (lm * s + rm + r);
            EXPECT_NEAR(iw, closed, 1e-12 * closed);
            EXPECT_NEAR(o.V(top), -r * iw + b, 1e-9 * rp * iw);
        }
    }
}

TEST(WindingLoss, ChokeWindingWithItsCoreLossResistanceMatchesOracle) {
    // A branch current Ib into the choke winding (R, L) shunted by Rp.
    const double s = 1.0 / 1e-7, l = 100e-6, r = 0.05, rp = 200.0, ilPrev = 2.0, ib = 2.3;
    BranchPair winding;
    CalcInductorBranchCoeffs(l, r, s, ilPrev, &winding);
    const BranchPair shunted = ShuntedBranch(winding, 1.0 / rp);
    const double v = shunted.z * ib + shunted.e;
    const double il = ib - v / rp;

    test_support::NodalOracle o(s);
    const int a = o.Node(), m = o.Node();
    o.CurrentSource(0, a, ib);
    o.Resistor(a, 0, rp);
    o.Resistor(a, m, r);
    const int bl = o.Inductor(m, 0, l, ilPrev);
    ASSERT_TRUE(o.Solve());
    EXPECT_NEAR(v, o.V(a), 1e-9 * std::fabs(o.V(a)));
    EXPECT_NEAR(il, o.Current(bl), 1e-9 * std::fabs(il));
}

TEST(WindingLoss, ChokesOnOneCoreWithTheirCoreLossResistancesMatchOracle) {
    // Three chokes on one core, branch currents Ib into each; the first two with their
    // core-loss resistances across them, the third without (g = 0: its branch is its winding).
    const double s = 1.0 / 2e-7;
    const double l[3] = {100e-6, 47e-6, 220e-6}, r[3] = {0.05, 0.02, 0.1}, rp[3] = {150.0, 80.0, 0.0};
    const double iPrev[3] = {2.0, -0.7, 1.1}, ib[3] = {2.3, -0.5, 0.9};
    const double k[3][3] = {{0.0, 0.6, 0.3}, {0.6, 0.0, 0.45}, {0.3, 0.45, 0.0}};
    double z[kMaxOutputs][kMaxOutputs] = {}, e[kMaxOutputs] = {}, g[kMaxOutputs] = {};
    for (int j = 0; j < 3; ++j) {
        BranchPair w;
        CalcInductorBranchCoeffs(l[j], r[j], s, iPrev[j], &w);
        z[j][j] = w.z;
        e[j] = w.e;
        g[j] = rp[j] > 0.0 ? 1.0 / rp[j] : 0.0;
        for (int i = 0; i < 3; ++i)
            if (i != j) {
                z[j][i] = k[j][i] * std::sqrt(l[j] * l[i]) * s;
                e[j] -= z[j][i] * iPrev[i];
            }
    }
    double zs[kMaxOutputs][kMaxOutputs], es[kMaxOutputs];
    ASSERT_EQ(ShuntCoupledWindings(3, z, e, g, zs, es), 1);

    test_support::NodalOracle o(s);
    int node[3], branch[3];
    for (int j = 0; j < 3; ++j) {
        node[j] = o.Node();
        const int m = o.Node();
        o.CurrentSource(0, node[j], ib[j]);
        if (rp[j] > 0.0) o.Resistor(node[j], 0, rp[j]);
        o.Resistor(node[j], m, r[j]);
        branch[j] = o.Inductor(m, 0, l[j], iPrev[j]);
    }
    for (int j = 0; j < 3; ++j)
        for (int i = j + 1; i < 3; ++i) o.Mutual(branch[j], branch[i], k[j][i] * std::sqrt(l[j] * l[i]));
    ASSERT_TRUE(o.Solve());
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        double v = es[j];
        for (int i = 0; i < 3; ++i) {
            v += zs[j][i] * ib[i];
            EXPECT_NEAR(zs[j][i], zs[i][j], 1e-9 * std::fabs(zs[j][j]));
        }
        EXPECT_NEAR(v, o.V(node[j]), 1e-9 * std::fabs(o.V(node[j])));
        const double own = ib[j] - g[j] * v;
        EXPECT_NEAR(own, o.Current(branch[j]), 1e-9 * std::fabs(own));
    }
}

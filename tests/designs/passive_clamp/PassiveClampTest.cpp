// The single switch with a passive clamp end to end: the design written and read back, run
// as a turn-on transient until the output and the clamp have settled, and measured over the
// last tenth of the run against the closed forms below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "designs/AnalHeadless.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/ForwardClosedForm.h"
#include "resources/StringTable.h"

namespace {

// The output and transformer are the first configuration's; the primary path holds one switch.
constexpr double kVin = 48.0, kRline = 0.1, kDuty = 0.25, kPeriod = 1e-5;
constexpr double kLp = 200e-6, kLs = 200e-6, kLeakage = 2e-6;
constexpr double kVf = 0.7, kRd = 0.01;
constexpr double kRon = 1e-3, kRsense = 1e-6;
constexpr double kClampC = 2.2e-6, kClampR = 560.0, kClampVf = 0.7;

// The clamp voltage from its charge balance: the resistor's average current Vcl/Rcl carries
// off, each period T, the charge the clamp rectifier took in two parts (Vr = Vcl + Vf, the
// voltage the winding is held at while the clamp conducts; n = sqrt(Ls/Lp)):
//   commutation: the forward rectifier's current I at the turn-off leaves the secondary through
//     the leakage seen from the primary, Llkp = Lp(1 - k²): the primary current falls by
//     dI = n·I/k in tc = Llkp·dI/Vr, from Ip0 = Iend + dI to Iend:      Qc = (Ip0 + Iend)/2 · tc
//   reset: the magnetising current falls from Iend to 0 at Vr/Lp:   Qr = Iend²·Lp/(2·Vr)
// where Iend is the primary flux linkage at turn-off, Vp·D·T, less what the commutation
// took, Llkp·dI, over Lp. Vcl·T/Rcl = Qc + Qr is solved by bisection.
// Without a core loss on the choke I is the choke's peak current ILpk. A core-loss conductance
// g across the choke carries g·(Vn - Vo) besides it through the on-time (Vn = n·Vp - Vf the
// choke node), so I0 = ILpk + g·(Vn - Vo), and the node no longer falls onto the freewheel
// rectifier at the turn-off: with the node on the shunt, Vx = Vo + (If - ILpk)/g, the leakage
// Llks = Ls(1 - k²) takes the forward current towards I∞ = ILpk - g·(n·Vr + Vf + Vo) with
// tau = Llks·g, until the node reaches -Vf' at I1 = ILpk - g·(Vo + Vf'):
//     tA = tau·ln((I0 - I∞)/(I1 - I∞)),   its reflected charge  n/k·(I∞·tA + (I0 - I1)·tau)
// (the magnetising current Iend beside it: Iend·tA); from I1 the commutation above follows
// with dI = n·I1/k.
// The run counts less: backward Euler charges the capacitor with each step's end current, so
// a falling ramp of I over steps of h loses I·h/2. At the largest step h = T/100 that is
// 0.03 uC of the 0.69 uC reset charge, and about as much again in the commutation's growing
// steps: some 6 % of the charge, so the clamp voltage (Vcl² goes nearly as the charge) sits
// about 3 % under the balance (3.9 % at steps that at most double; growing tenfold a step,
// 6.8 %). The run must lie between 5 % under it and the balance itself.
struct ClampBalance {
    double vp;    // the primary's on-state voltage (V)
    double ilpk;  // the choke's current at the turn-off (A)
    double vo;    // the output (V)
    double g;     // the core-loss conductance across the choke (S)
    double k;     // the transformer's coupling
};
double ClampVoltage(const ClampBalance& b) {
    const double n = std::sqrt(kLs / kLp);
    const double llkp = kLp * (1.0 - b.k * b.k), llks = kLs * (1.0 - b.k * b.k);
    const double i0 = b.ilpk + b.g * (n * b.vp - kVf - b.vo);
    const double iend = (b.vp * kDuty * kPeriod - llkp * n * i0 / b.k) / kLp;
    auto excess = [&](double vcl) {
        const double vr = vcl + kClampVf;
        double i1 = i0, ta = 0.0, qa = 0.0;
        if (b.g > 0.0) {
            const double tau = llks * b.g;
            const double iInf = b.ilpk - b.g * (n * vr + kVf + b.vo);
            i1 = b.ilpk - b.g * (b.vo + kVf);
            ta = tau * std::log((i0 - iInf) / (i1 - iInf));
            qa = n / b.k * (iInf * ta + (i0 - i1) * tau) + iend * ta;
        }
        const double di = n * i1 / b.k;
        const double qc = (2.0 * iend + di) / 2.0 * llkp * di / vr;
        const double qr = iend * iend * kLp / (2.0 * vr);
        return vcl * kPeriod / kClampR - (qa + qc + qr);
    };
    double lo = 1.0, hi = 500.0;
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        (excess(mid) > 0.0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

#ifdef PQ_SANITIZE
constexpr double kCycles = 800;
#else
constexpr double kCycles = 1000;
#endif

TEST(PassiveClamp, SettlesOnTheClosedForms) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("passive_clamp", &problem);
    ASSERT_TRUE(doc) << problem;
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(*doc, kCycles, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;

    const designs::ForwardSteadyState cf = designs::SolveForward(
        {kVin, kRline, kDuty, kPeriod, kLp, kLs, kLeakage, kVf, kRd, kRon + kRsense, 100e-6 + 1e-10, 2e-6, 100e-6, 5.0});
    const double vcl = ClampVoltage({cf.vp, cf.il + cf.dil / 2.0, cf.vout, 0.0, cf.k});
    struct Figure {
        const char* name;
        double measured, expected, under, over;  // the bounds relative to the expected value
    };
    const double plateau = cf.vbulk + vcl + kClampVf;  // the switch on the clamp above the bulk
    const Figure figures[] = {
        {"average output voltage", fig.OutputAverage(), cf.vout, 0.01, 0.01},
        {"clamp capacitor voltage", fig.ClampAverage(), vcl, 0.05, 0.0},
        {"switch voltage plateau", fig.SwitchPlateau(), plateau, 0.05 * vcl / plateau, 0.002},
    };
    for (const Figure& f : figures) {
        EXPECT_GE(f.measured, f.expected * (1.0 - f.under)) << f.name;
        EXPECT_LE(f.measured, f.expected * (1.0 + f.over)) << f.name;
    }
    EXPECT_NEAR(fig.Duty(), kDuty, 0.002);
    // The clamp resets the core fully: every on-time starts from no magnetising current.
    EXPECT_GT(fig.TurnOns(), 50);
    EXPECT_LT(fig.MagnetizingAtTurnOnSpread(), 1e-3);
    EXPECT_NEAR(fig.MagnetizingAtTurnOnLast(), 0.0, 1e-3);
}

// A core loss of the output power, 22.86 W, on the choke (its resistance about 16.8 ohm across
// it): through the on-time that resistance draws 2.2 A beside the choke's current, which the
// leakage hands to the clamp at each turn-off. The balance above puts the clamp at 53.0 V, the
// lossless one at 48.4 V; while the switch conducts the clamp rectifier blocks the bulk and the
// clamp, 100.9 V, past its 100 V rating, where the lossless circuit's 96.4 V is not. So the
// breakdown box the lossless run lacks is the circuit's, in both kinds.
TEST(PassiveClamp, AChokeCoreLossTakesTheClampRectifierPastItsRating) {
    for (const int32_t kind : {0, 1}) {
        SCOPED_TRACE(kind);
        std::string problem;
        double rating = 0.0;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
            "passive_clamp", kind,
            [&](CPwrQuorraDoc& d) {
                d.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = 22.86;
                rating = d.GetPrimarySection()->GetClampDiode().m_dBreakdownVoltage;
            },
            &problem);
        ASSERT_TRUE(doc) << problem;
        CRunFigures fig(0.0);
        double g = 0.0, reverse = 0.0;
        const HeadlessRun run = RunDesignHeadless(*doc, kCycles, &fig, nullptr, [&](const AnalysisContext& c) {
            g = c.engine.loss.chokeConductance[0];
            reverse = std::fmin(reverse, c.primary.resetDiodeVoltage);
        });
        ASSERT_EQ(run.ran, 1) << run.problem;
        ASSERT_GT(g, 0.0);

        const double k = std::sqrt(1.0 - kLeakage / kLs);
        const double vbulk = fig.BulkAverage();
        const double vcl = ClampVoltage(
            {vbulk, fig.ChokeAverage() + fig.ChokePeakToPeak() / 2.0, fig.OutputAverage(), g, k});
        EXPECT_GE(fig.ClampAverage(), 0.95 * vcl);
        EXPECT_LE(fig.ClampAverage(), vcl);
        EXPECT_GE(vbulk + vcl, rating);
        EXPECT_LE(reverse, -rating);
        const std::string box = res::FindString(51034);
        EXPECT_TRUE(std::any_of(run.messages.begin(), run.messages.end(),
                                [&](const std::string& m) { return m.rfind(box, 0) == 0; }));
    }
}

}  // namespace

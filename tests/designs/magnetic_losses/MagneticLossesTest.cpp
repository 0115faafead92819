// Lossy magnetics end to end: the power the converter takes beyond what it delivers grows by
// the core losses and the windings' AC losses, and the output drops by what the effective
// resistances take from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/context/AnalContext.h"
#include "analysis/frequency/AnalFSwp.h"
#include "analysis/timedomain/AnalFigures.h"
#include "designs/AnalHeadless.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/ForwardClosedForm.h"
#include "designs/SteadyStart.h"

namespace {

constexpr double kCycles = 200;
constexpr double kLoad = 5.0;

struct LossRun {
    HeadlessRun run;
    double vout = 0.0, pin = 0.0, pout = 0.0, vbulk = 0.0;
    double outputVf = 0.0, primaryVf = 0.0;  // the output rectifiers' and the reset rectifiers' drops (V)
    MagneticLossStore loss;
};

LossRun RunLosses(const MagneticLosses& m) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildMagneticLosses(doc);
    SetMagneticLosses(doc, m);
    doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    doc.CheckAllSections();
    const double end = kCycles * 1e-5;
    CRunFigures fig(FigureWindowStart(end));
    LossRun r;
    r.run = RunDesignHeadless(doc, kCycles, &fig, nullptr, [&](const AnalysisContext& c) {
        r.loss = c.engine.loss;
        r.outputVf = c.pSecondaryRectifierInput[0]->forwardVoltage;
        r.primaryVf = c.pPrimaryInput->sectionQuantityParamI;
    });
    r.vbulk = fig.BulkAverage();
    r.vout = fig.OutputAverage();
    // The bulk's 1 mF holds it within millivolts: the mean power is the product of the means.
    r.pin = fig.BulkAverage() * fig.DrawAverage();
    r.pout = r.vout * r.vout / kLoad;
    return r;
}

const MagneticLosses kLossy{0.05, 0.25, 0.02, 0.1, 1.5, 0.02, 0.1, 0.5};
const MagneticLosses kDcOnly{0.05, 0.05, 0.02, 0.02, 0.0, 0.02, 0.02, 0.0};

double Effective(double m, double b, double rdc, double rac) { return ((b - m * m) * rac + m * m * rdc) / b; }

// The lossy design and the same with its DC resistances alone, run once for the suite.
class LossyMagnetics : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lossy_ = new LossRun(RunLosses(kLossy));
        plain_ = new LossRun(RunLosses(kDcOnly));
    }
    static void TearDownTestSuite() {
        delete lossy_;
        delete plain_;
    }
    static LossRun* lossy_;
    static LossRun* plain_;
};
LossRun* LossyMagnetics::lossy_ = nullptr;
LossRun* LossyMagnetics::plain_ = nullptr;

}  // namespace

// Each winding's loss at the operating point is m²·Rdc + σ²·Rac (AnalMLoss.h), against the
// m²·Rdc + σ²·Rdc of the same winding with its DC resistance alone: σ²·(Rac - Rdc) = b·(Reff - Rdc)
// more. Each core takes its core loss. So the power taken beyond the output's grows by
//     ΔP = Pcore,x + Pcore,L + Σ_w b_w·(Reff,w - Rdc,w)
// (about 1.5 + 0.5 + 0.29 W) with b and Reff the run's own means. The semiconductors' losses
// move too (each about 1 % of ΔP, taken out below); what is left (the DC windings' losses at
// the 1.5 % lower current, the switches') is below 1 %: a tolerance of 2 %.
TEST_F(LossyMagnetics, TheExtraInputPowerIsTheCoreAndWindingLosses) {
    const LossRun& lossy = *lossy_;
    const LossRun& plain = *plain_;
    ASSERT_EQ(lossy.run.ran, 1) << lossy.run.problem;
    ASSERT_EQ(plain.run.ran, 1) << plain.run.problem;
    ASSERT_TRUE(lossy.loss.active);
    EXPECT_FALSE(plain.loss.active);
    const MagneticLossStore& l = lossy.loss;
    const double expected = 1.5 + 0.5 + l.primary.meanSquareCurrent * (l.primary.windingResistance - 0.05) +
                            l.secondary[0].meanSquareCurrent * (l.secondary[0].windingResistance - 0.02) +
                            l.choke[0].meanSquareCurrent * (l.choke[0].windingResistance - 0.02);
    // The semiconductors: the output rectifiers together carry the choke current at Vf, and
    // the primary's two reset rectifiers (Vf each) return the magnetising charge less what the
    // core-loss resistance takes in the reset, Vbulk/Rp over the reset's D·T.
    const double rectifiers = lossy.outputVf * (lossy.vout - plain.vout) / kLoad;
    const double reset = -2.0 * lossy.primaryVf * lossy.vbulk * 0.25 / l.primary.parallelResistance;
    const double measured = (lossy.pin - lossy.pout) - (plain.pin - plain.pout) - rectifiers - reset;
    EXPECT_NEAR(measured, expected, 0.02 * expected);
    // The core-loss resistances take their losses: c/Rp of the run's last window (the
    // segments' exact square, a per cent or so under the step's held voltage).
    EXPECT_NEAR(l.primary.meanSquareVoltage / l.primary.parallelResistance, 1.5, 0.03 * 1.5);
    EXPECT_NEAR(l.choke[0].meanSquareVoltage / l.choke[0].parallelResistance, 0.5, 0.03 * 0.5);
}

// The output against the closed form (ForwardClosedForm.h) with each winding's effective
// resistance in place of its DC one. At the closed form's operating point (choke current IL
// with ripple dIL, the on-time Deff·T, magnetising peak Im, turns 1:1 with coupling k):
//   choke       m = IL,          b = IL² + dIL²/12
//   secondary   m = Deff·IL,     b = Deff·(IL² + dIL²/12)              (the forward pulse)
//   primary     m = D·(k·IL + Im/2) + D·Im/2,                           (pulse and the reset's
//               b = D·(k²·(IL² + dIL²/12) + k·IL·Im + Im²/3) + D·Im²/3    magnetising return)
// The choke's core-loss resistance (the run's own, about 790 ohm) goes in as the closed
// form's shunt: the current it takes steps through the transformer's leakage at the edges
// (Llk/Rp = 2.5 ns) and adds to the forward current, some 5 mV of the output. The
// transformer's draws from the bulk (64 mA at 48 V) through the line and the primary's
// resistances, under 1 mV: left out. The closed form's own error (0.5 % of the output,
// SaturatingChokeTest.cpp) is nearly the same in both runs; their difference, about 0.115 V,
// within 5 %. (A freewheel rectifier left off for a whole step past its knee at the turn-off
// edge took 37 mV more here.)
TEST_F(LossyMagnetics, TheOutputDropsByTheEffectiveResistances) {
    const LossRun& lossy = *lossy_;
    const LossRun& plain = *plain_;
    ASSERT_EQ(lossy.run.ran, 1) << lossy.run.problem;
    ASSERT_EQ(plain.run.ran, 1) << plain.run.problem;
    designs::ForwardCircuit c{48.0, 0.1, 0.25, 1e-5, 200e-6, 200e-6, 2e-6, 0.7, 0.01, 2e-3 + 1e-6 + 0.05,
                              100e-6 + 1e-10, 2e-6 + 0.02, 100e-6, kLoad};
    c.rsec = 0.02;
    const designs::ForwardSteadyState dc = designs::SolveForward(c);
    designs::ForwardSteadyState ac = dc;
    for (int pass = 0; pass < 5; ++pass) {
        const double il = ac.il, dil2 = ac.dil * ac.dil / 12.0, d = 0.25, im = ac.im, k = ac.k;
        const double deff = d;  // the commutation's few per cent of the on-time move Reff by less
        const double rchoke = Effective(il, il * il + dil2, 0.02, 0.1);
        const double rsec = Effective(deff * il, deff * (il * il + dil2), 0.02, 0.1);
        const double mp = d * (k * il + im / 2.0) + d * im / 2.0;
        const double bp = d * (k * k * (il * il + dil2) + k * il * im + im * im / 3.0) + d * im * im / 3.0;
        designs::ForwardCircuit x = c;
        x.rpri = 2e-3 + 1e-6 + Effective(mp, bp, 0.05, 0.25);
        x.rchoke = 2e-6 + rchoke;
        x.rsec = rsec;
        x.chokeShunt = 1.0 / lossy.loss.choke[0].parallelResistance;
        ac = designs::SolveForward(x);
    }
    const double drop = dc.vout - ac.vout;
    EXPECT_NEAR(plain.vout - lossy.vout, drop, 0.05 * drop);
}

// With no losses beyond the DC resistances the bookkeeping stays off; with an AC resistance a
// part in a billion above the DC one it runs, and the output it gives differs by nothing the
// run could show (0.01 %).
TEST_F(LossyMagnetics, WithoutLossesTheRunIsTodays) {
    const LossRun& plain = *plain_;
    MagneticLosses tiny = kDcOnly;
    tiny.primaryAc *= 1.0 + 1e-9;
    tiny.secondaryAc *= 1.0 + 1e-9;
    tiny.chokeAc *= 1.0 + 1e-9;
    const LossRun active = RunLosses(tiny);
    ASSERT_EQ(plain.run.ran, 1) << plain.run.problem;
    ASSERT_EQ(active.run.ran, 1) << active.run.problem;
    EXPECT_FALSE(plain.loss.active);
    EXPECT_TRUE(active.loss.active);
    EXPECT_NEAR(active.vout, plain.vout, 1e-4 * plain.vout);
    EXPECT_NEAR(active.pin, plain.pin, 1e-4 * plain.pin);
}

// From turn-on the means start empty: the windings keep their DC resistances and no core-loss
// resistance until half a period has run, then follow the periods; the run reaches the
// steady state's output.
TEST_F(LossyMagnetics, TurnOnReachesTheSteadyOutput) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildMagneticLosses(doc);
    CRunFigures fig(FigureWindowStart(600 * 1e-5));
    const HeadlessRun run = RunDesignHeadless(doc, 600, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    EXPECT_NEAR(fig.OutputAverage(), lossy_->vout, 0.01 * lossy_->vout);
}

// The quick start begins from the estimate with the windings' effective resistances (it
// runs once with the DC ones, seeds the means at that operating point and runs again), so
// the output it starts at is the lossy steady output: 1.61 mV under 10.49 V with the core-loss
// resistances held at the operating point's (about 1.6 mV when they moved with the start's own
// periods; 2.8 mV when each resistance was measured from a search begun where the last one
// ended), where the estimate with the DC resistances (0.11 V higher before the settling
// periods) left the quick start 2.2 mV off without core losses.
TEST_F(LossyMagnetics, TheQuickStartIsTheLossySteadyOutput) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildMagneticLosses(doc);
    doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    doc.CheckAllSections();
    const SteadyStartRun r = RunSteadyStart(doc, CAnalysisConfig::INIT_FAST);
    ASSERT_EQ(r.run.ran, 1) << r.run.problem;
    EXPECT_NEAR(r.start.vout, lossy_->vout, 1.6e-4 * lossy_->vout);
}

namespace {

// The input-to-output response of the design with the given losses at one frequency.
SweepPoints SweepInputToOutput(const MagneticLosses& m, double frequency, HeadlessRun* run) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildMagneticLosses(doc);
    SetMagneticLosses(doc, m);
    doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_INPUT_TO_OUTPUT);
    doc.GetAnalysisConfig()->GetStimulusCfg().m_dAmplitude = 1.0;
    doc.GetAnalysisConfig()->GetStimulusCfg().m_dStartFrequency = frequency;
    doc.GetAnalysisConfig()->GetStimulusCfg().m_dStopFrequency = frequency;
    doc.CheckAllSections();
    InstallFrequencyDrivers();
    SweepPoints sink{frequency, frequency * 4.0};
    *run = RunDesignHeadless(doc, 0, nullptr, &sink);
    return sink;
}

}  // namespace

// A sweep of the lossy design runs, and around its operating point it is the lossless design
// with each winding's DC resistance raised to its effective one: the core-loss resistances
// (750 ohm across the primary, 860 across the choke) draw from the bulk and pass a little
// around the choke but barely damp the output filter. At 1.6 kHz, the filter's resonance,
// the series resistance is what sets the peak: the lossy sweep within 0.2 dB and 0.3 degrees of
// the one with the effective resistances, the one with the DC resistances about 1 dB apart.
TEST_F(LossyMagnetics, TheInputToOutputSweepIsTheDesignWithItsEffectiveResistances) {
    const MagneticLossStore& l = lossy_->loss;
    ASSERT_TRUE(l.active);
    const MagneticLosses effective{l.primary.windingResistance, l.primary.windingResistance,
                                   l.secondary[0].windingResistance, l.secondary[0].windingResistance, 0.0,
                                   l.choke[0].windingResistance, l.choke[0].windingResistance, 0.0};
    constexpr double kFrequency = 1600.0;
    HeadlessRun a, b, c;
    SweepPoints lossy = SweepInputToOutput(kLossy, kFrequency, &a);
    SweepPoints same = SweepInputToOutput(effective, kFrequency, &b);
    SweepPoints dc = SweepInputToOutput(kDcOnly, kFrequency, &c);
    ASSERT_EQ(a.ran, 1) << a.problem;
    ASSERT_EQ(b.ran, 1) << b.problem;
    ASSERT_EQ(c.ran, 1) << c.problem;
    ASSERT_FALSE(lossy.points.empty());
    double dcApart = 0.0;
    for (const auto& [q, values] : lossy.points) {
        ASSERT_EQ(values.size(), 1u) << q;
        const double v = values.begin()->second, ref = same.points[q].begin()->second,
                     plain = dc.points[q].begin()->second;
        if (q % 2) {
            EXPECT_NEAR(v, ref, 0.2) << q;
            dcApart = std::max(dcApart, std::fabs(plain - v));
        } else {
            EXPECT_NEAR(std::remainder(v - ref, 360.0), 0.0, 0.3) << q;
        }
    }
    EXPECT_GT(dcApart, 0.5);
}

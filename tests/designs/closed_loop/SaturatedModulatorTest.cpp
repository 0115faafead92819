// A control voltage at or above the top of what the modulator compares it with gives the
// drive the longest pulse the clock allows, in every period: in each clocked mode, with the
// drive inhibited while the clock falls (a pulse then ends at the clock's top, the first
// instant of the next period) and without. A closed loop starting from rest saturates its
// error amplifier, so a turn-on depends on it.
#include <gtest/gtest.h>

#include <string>

#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"

namespace {

// The error amplifier turned down as in the first configuration (R1 = 1 Mohm into the DC
// feedback's 1 uohm), so that the control voltage is its reference.
void FixControlVoltage(CPwrQuorraDoc& doc, double level) {
    CVoltageErrorAmp& vea = *doc.GetVoltageErrorAmp();
    vea.SetTopology(7);
    vea.SetDefaults();
    vea.GetResistor1().m_dResistance = 1e6;
    vea.GetVoltageSourceVRef().m_dDCMagnitude = level;
}

// Each mode's regression design with its control voltage held at `level`. The soft start is
// quickened (1 mA into 33 nF: 5 V in 0.17 ms) so that it no longer holds the control back
// within the short run.
void VoltageMode(CPwrQuorraDoc& doc, double level) {
    BuildFirstConfiguration(doc);
    FixControlVoltage(doc, level);
}
void PeakCurrentMode(CPwrQuorraDoc& doc, double level) {
    // At 0.9 of the period the two-switch forward's core walks (about 2 A a period): the sense
    // turned down to 1 mV/A keeps that current below the control voltage over the run.
    BuildPeakCurrent(doc);
    FixControlVoltage(doc, level);
    doc.GetPrimarySection()->GetSenseAmplifier().m_dVoltageGain = 0.01;
}
void FeedForwardMode(CPwrQuorraDoc& doc, double level) {
    BuildFeedForward(doc);  // the ramp rises 48 mV/us: 0.43 V in an on-time of 9 us
    FixControlVoltage(doc, level);
}
void AverageCurrentMode(CPwrQuorraDoc& doc, double level) {
    // The current amplifier, asked for 10 A (1 V at 0.1 V/A), stops at its upper limit: that
    // limit is the control voltage.
    BuildAverageCurrent(doc);
    FixControlVoltage(doc, 1.0);
    doc.GetControlSection()->GetOperationalAmplifier().m_dMaximumOutput = level;
}

TEST(SaturatedModulator, EveryPeriodGetsTheLongestPulse) {
    struct Mode {
        const char* name;
        void (*build)(CPwrQuorraDoc&, double);
    };
    const Mode modes[] = {{"voltage", VoltageMode},
                          {"peak current", PeakCurrentMode},
                          {"feed forward", FeedForwardMode},
                          {"average current", AverageCurrentMode}};
    // The clock ramps from 1 V to 3 V over 90 % of the period and falls back over the rest.
    // Inhibited while it falls, the drive is on for the whole rise: 0.9. Not inhibited, a
    // control voltage above the clock keeps the drive on throughout (in feed-forward control
    // until the ramp, no longer reset, reaches the control voltage after several periods); one
    // at the clock's top lets go for the one step at the top.
    constexpr double kCycles = 200, kPeriod = 1e-5, kLongest = 0.89;
    for (const Mode& m : modes)
        for (int inhibit = 0; inhibit < 2; ++inhibit)
            for (double level : {3.0, 3.5}) {
                SCOPED_TRACE(std::string(m.name) + (inhibit ? ", inhibited" : ", not inhibited") + ", " +
                             std::to_string(level) + " V");
                CPwrQuorraDoc doc;
                doc.OnNewDocument();
                m.build(doc, level);
                CControlSection& ctl = *doc.GetControlSection();
                ctl.GetCurrentSourceISS().m_dDCMagnitude = 1e-3;
                ctl.GetSawtoothClock().m_nInhibitDuringReset = inhibit;
                doc.CheckAllSections();
                CRunFigures fig(FigureWindowStart(kCycles * kPeriod));
                const HeadlessRun run = RunDesignHeadless(doc, kCycles, &fig, nullptr);
                ASSERT_EQ(run.ran, 1) << run.problem;
                EXPECT_GE(fig.Duty(), kLongest);
            }
}

// A 48 V to 5 V voltage-mode design as Setup leaves it: the first configuration's power stage
// with 2.6 secondary turns (the transformer scaled from its 10 turns), the error amplifier
// "Single Pole" with its presets (1 uohm into 10 fF, held between 0 and 5 V, reference 5 V),
// which saturates at the first step. The output needs a duty near 0.46: at half the longest
// pulse it would stop near 4.87 V.
TEST(SaturatedModulator, SetupDesignTurnsOnToItsSetPoint) {
    constexpr double kTarget = 5.0, kTurns = 2.6;
    for (int inhibit = 0; inhibit < 2; ++inhibit) {
        SCOPED_TRACE(inhibit ? "inhibited during reset" : "not inhibited");
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        BuildFirstConfiguration(doc);
        doc.GetRequirements()->GetOutput(0)->SetTargetVoltage(kTarget);
        using X = CPwrTransformer;
        X& x = doc.GetPrimarySection()->GetPowerTransformer();
        const double scale = kTurns * kTurns / (x.m_dTurns[X::kSecondary1] * x.m_dTurns[X::kSecondary1]);
        x.m_dTurns[X::kSecondary1] = kTurns;
        x.m_dOpenInductance[X::kSecondary1] *= scale;
        x.ShortedInductance(X::kPrimary, X::kSecondary1) *= scale;
        OutputEnables enables;
        enables.flags = {1, 0, 0, 0};
        x.ComputeCoupling(enables, FALSE);
        CVoltageErrorAmp& vea = *doc.GetVoltageErrorAmp();
        vea.SetTopology(3);
        vea.SetDefaults();
        doc.GetControlSection()->GetSawtoothClock().m_nInhibitDuringReset = inhibit;
        doc.CheckAllSections();
        const double end = doc.GetAnalysisConfig()->m_dTime;  // 20 ms
        CRunFigures fig(FigureWindowStart(end));
        const HeadlessRun run = RunDesignHeadless(doc, 0.0, &fig, nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        EXPECT_NEAR(fig.OutputAverage(), kTarget, 0.002 * kTarget);
    }
}

}  // namespace

// A control voltage at or above the top of what the modulator compares it with gives the
// drive the longest pulse the clock allows, in every period: in each clocked mode, with the
// drive inhibited while the clock falls (a pulse then ends at the clock's top, the first
// instant of the next period) and without. A closed loop starting from rest saturates its
// error amplifier, so a turn-on depends on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "records/PartsSrc.h"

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

// Each switching period's duty, from one turn of the clock at its top to the next (where a
// period starts), and how far any amplifier's output went past its limits at any step.
struct PeriodWatch {
    std::vector<double> duty;
    std::vector<int> errorAmpHeld;  // the error amplifier at its upper limit as the period ended
    double on = 0.0, span = 0.0, clockSlope = 0.0;
    double outside = 0.0;  // V
};

TimeStepObserver WatchPeriods(PeriodWatch& w) {
    return [&w](const AnalysisContext& ctx) {
        const StepStateRec& step = ctx.stepState;
        const ControlStateRec& ctl = ctx.control;
        const ControlInputRec& ci = *ctx.pControlInput;
        if (step.driveOn) w.on += step.inverseTimeStepTermA;
        w.span += step.inverseTimeStepTermA;
        if (w.clockSlope > 0.0 && ctl.clockSlope < 0.0) {
            w.duty.push_back(w.on / w.span);
            w.errorAmpHeld.push_back(ctl.veaClampState == 1);
            w.on = w.span = 0.0;
        }
        w.clockSlope = ctl.clockSlope;
        w.outside = std::max({w.outside, ctl.veaOutput - ctl.errorUpperClamp, ci.veaLowerLimit - ctl.veaOutput});
        if (ci.controlMode == 4)
            w.outside = std::max({w.outside, ctl.currentEaOutput - ci.currentEaUpperLimit,
                                  ci.currentEaLowerLimit - ctl.currentEaOutput});
    };
}

std::string Duties(const std::vector<double>& duty) {
    std::string text;
    for (double d : duty) text += std::to_string(d).substr(0, 5) + " ";
    return text;
}

// The first configuration's power stage with the control section as its presets leave it:
// no ramp filter (R7 1 uohm, C6 10 fF), the primary sense resistor with its preset 0.1 nH ESL.
// At 0.9 the core does not reset, and at each turn-on its magnetising current (some amperes,
// growing) passes from the reset diodes to the switches within a step: through the ESL that
// is the circuit's L·dI over the switch's edge, a few millivolts, never a swing that ends the
// pulse (each step's L·dI/h was 0.85 V at the first such turn-on, and cut every other period to
// 0.006). Feed-forward control compares its own ramp, which its presets charge to the bulk at
// once: here a ramp of 4.8 mV/us (1 Mohm into 10 nF), which stays below the control voltage
// over the run even where the drive, never let go, never resets it. Average current control holds its amplifier at its upper limit, sensing the choke as
// preset and the primary switch through the same ESL.
void PresetControl(CPwrQuorraDoc& doc, WORD topology, double level) {
    BuildFirstConfiguration(doc);
    CControlSection& ctl = *doc.GetControlSection();
    ctl.SetTopology(topology);
    ctl.SetDefaults();
    FixControlVoltage(doc, level);
}

TEST(SaturatedModulator, EveryPeriodGetsTheLongestPulseWithThePresets) {
    struct Mode {
        const char* name;
        WORD topology;
        void (*adjust)(CControlSection&);
    };
    const Mode modes[] = {
        {"voltage", CControlSection::VOLTAGE_MODE, nullptr},
        {"feed forward", CControlSection::VOLTAGE_FEED_FORWARD,
         [](CControlSection& c) {
             c.GetResistorFF().m_dResistance = 1e6;
             c.GetCapacitorFF().m_dCapacitance = 1e-8;
         }},
        {"peak current", CControlSection::PEAK_CURRENT, nullptr},
        {"average current, choke sensed", CControlSection::AVERAGE_CURRENT, nullptr},
        {"average current, switch sensed", CControlSection::AVERAGE_CURRENT,
         [](CControlSection& c) {
             c.GetFeedbackCurrentSourceVIS().m_iSensedCurrent = CCrntSensSource::SENSE_PRIMARY_SWITCH;
         }},
    };
    constexpr double kCycles = 20, kLongest = 0.89;
    for (const Mode& m : modes)
        for (int inhibit = 0; inhibit < 2; ++inhibit)
            for (double level : {3.0, 3.5}) {
                SCOPED_TRACE(std::string(m.name) + (inhibit ? ", inhibited" : ", not inhibited") + ", " +
                             std::to_string(level) + " V");
                CPwrQuorraDoc doc;
                doc.OnNewDocument();
                PresetControl(doc, m.topology, level);
                CControlSection& ctl = *doc.GetControlSection();
                if (m.adjust) m.adjust(ctl);
                ctl.GetSawtoothClock().m_nInhibitDuringReset = inhibit;
                doc.CheckAllSections();
                ASSERT_DOUBLE_EQ(doc.GetPrimarySection()->GetSenseResistor().m_dEsl, 1e-10);
                PeriodWatch w;
                CRunFigures fig(FigureWindowStart(kCycles * 1e-5));
                const HeadlessRun run = RunDesignHeadless(doc, kCycles, &fig, nullptr, WatchPeriods(w));
                ASSERT_EQ(run.ran, 1) << run.problem;
                ASSERT_GE(w.duty.size(), kCycles - 1);
                // The first period is cut short by the references, locked out while the bulk charges.
                for (size_t k = 1; k < w.duty.size(); ++k)
                    EXPECT_GE(w.duty[k], kLongest) << "period " << k << ": " << Duties(w.duty);
                EXPECT_LE(w.outside, 1e-9);
            }
}

// The first configuration closing its loop in peak current control from rest, with the
// presets of the control section and of the error amplifier "Single Pole" (1 uohm into 10 fF,
// 0 to 5 V, reference 5 V): the amplifier sits at its upper limit for the first periods, and
// the clock's inhibit then gives each of them the longest pulse, 0.897 as the circuit does (its
// core not resetting, the magnetising current's hand-over at each turn-on through the sense
// ESL), until the output's rise lets the amplifier go. No step puts an amplifier's output past
// its limits: its release within a step of a swing, which the linear form alone answers with
// its gain of 1e10, leaves it at the limit the swing reaches.
TEST(SaturatedModulator, PeakCurrentTurnOnFromRestTakesTheLongestPulses) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    PresetControl(doc, CControlSection::PEAK_CURRENT, 0.0);
    CVoltageErrorAmp& vea = *doc.GetVoltageErrorAmp();
    vea.SetTopology(3);
    vea.SetDefaults();
    doc.CheckAllSections();
    PeriodWatch w;
    constexpr double kCycles = 40;
    CRunFigures fig(FigureWindowStart(kCycles * 1e-5));
    const HeadlessRun run = RunDesignHeadless(doc, kCycles, &fig, nullptr, WatchPeriods(w));
    ASSERT_EQ(run.ran, 1) << run.problem;
    size_t held = 1;
    while (held < w.duty.size() && w.errorAmpHeld[held]) ++held;
    EXPECT_GE(held, 6u) << Duties(w.duty);
    for (size_t k = 1; k + 1 < held; ++k) {
        EXPECT_GE(w.duty[k], 0.89) << "period " << k << ": " << Duties(w.duty);
        EXPECT_LE(w.duty[k], 0.9 + 1e-4) << "period " << k << ": " << Duties(w.duty);
    }
    EXPECT_LE(w.outside, 1e-9);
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

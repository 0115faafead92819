// Where the run's own limits lie, on the regression designs as a user would change them: what the
// editors take and the run can compute runs and switches; what it cannot is refused by name,
// for the reason it cannot.
// - Switching frequency (1 Hz to 1 GHz in the Requirements; the clock's own from 0.0001 Hz): the
//   engine switches down to the editors' lowest (a long off-time decays the output filter's
//   states into the subnormal numbers, where a step proposal divided by their rate overflowed:
//   the floating-point box at 1 Hz). Upwards the delay rule limits it: each switching edge with
//   its comparator's delay must stay below a tenth of the period, at the requirement's frequency
//   and at the clock's, which the drive switches at. Past it, the run times each edge to half a
//   nanosecond, and follows switching up to 20 MHz.
// - Line frequency (up to 10 MHz in its editor): the run's largest step is a hundredth of the
//   switching period, and it follows a line of up to twice the switching frequency.
// - Output target (-100 kV to 100 kV): the feedback takes a regulated output's rectified voltage,
//   positive, over its target, so a target not above 0 is refused there, and one below a
//   microvolt, which the run cannot resolve; an output outside the feedback may have any target
//   (0 included).
// - Sawtooth rising slope: above 0 and below 100 per cent (the ramp's two slopes divide by the
//   rising and the falling time).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "circuit/SetupForms.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"

namespace {

void Switching(CPwrQuorraDoc& d, double requirement, double clock) {
    d.GetRequirements()->m_dSwitchingFrequency = requirement;
    d.GetControlSection()->GetSawtoothClock().m_dFrequency = clock;
}

// The switch's times at 1 ns and the comparators' at 2 ns.
void FastSwitches(CPwrQuorraDoc& d, double requirement, double clock) {
    Switching(d, requirement, clock);
    CTransistorFE& sw = d.GetPrimarySection()->GetSwitchSW1();
    sw.m_dTurnOnDelay = sw.m_dRiseTime = sw.m_dTurnOffDelay = sw.m_dFallTime = 1e-9;
    d.GetControlSection()->GetComparator1().m_dDelay = 2e-9;
    d.GetControlSection()->GetComparator2().m_dDelay = 2e-9;
}

void Line(CPwrQuorraDoc& d, double frequency) { d.GetLineFilter()->GetLineVoltage().m_dACFrequency = frequency; }

// Output k's target, the voltage feedback's weight on it left as the design has it.
void Target(CPwrQuorraDoc& d, int k, double volts) { d.GetRequirements()->GetOutput(k - 1)->SetTargetVoltage(volts); }

// Output 1's leakage: its winding's inductance with the primary shorted.
void Leakage(CPwrQuorraDoc& d, double henries) {
    CPwrTransformer& x = d.GetPrimarySection()->GetPowerTransformer();
    x.ShortedInductance(CPwrTransformer::kPrimary, CPwrTransformer::kSecondary1) = henries;
    OutputEnables enables;
    enables.flags = {1, 0, 0, 0};
    x.ComputeCoupling(enables, FALSE);
}

void Slope(CPwrQuorraDoc& d, double perCent) {
    d.GetControlSection()->GetSawtoothClock().m_dPositiveSlopeDutyRatio = perCent;
}

struct Case {
    const char* what;
    const char* design;
    DesignEdit edit;
    double cycles;           // switching periods of the requirement; 0: the design's own time
    const char* refusal;     // the words of the refusal; nullptr: the run ends successfully
    double output = 0.0;     // output 1's mean over the run's last tenth, when not 0
    int32_t kind = CAnalysisConfig::KIND_TURN_ON;
    // A target next to 0 V: what counts is that the run ends without a failure (the soft start
    // and the rectifier's drop leave the loop no pulse to regulate with in these periods).
    bool nearZero = false;
};

TEST(RunLimits, WhatTheRunCanComputeRunsAndWhatItCannotIsRefusedByName) {
    const char* delay = "Problem:  Primary SW1 turn on delay exceeds delay limit.";
    const char* fastLine = "is faster than the analysis can follow against its switching.";
    const Case cases[] = {
        // The loop regulates at either end of what it used to be held to and beyond.
        // (Its soft start ten times as fast: the drive starts within a thousand periods.)
        {"closed_loop at 2 MHz", "closed_loop",
         [](CPwrQuorraDoc& d) {
             Switching(d, 2e6, 2e6);
             d.GetControlSection()->GetCurrentSourceISS().m_dDCMagnitude = 1e-4;
         },
         1500, nullptr},
        {"closed_loop at 500 Hz", "closed_loop", [](CPwrQuorraDoc& d) { Switching(d, 500.0, 500.0); }, 0, nullptr},
        // The lowest the Requirements take: a period of 1 s, its off-time 0.75 s long.
        {"first_config at 1 Hz", "first_config", [](CPwrQuorraDoc& d) { Switching(d, 1.0, 1.0); }, 1, nullptr},
        {"first_config clocked at 0.1 Hz", "first_config", [](CPwrQuorraDoc& d) { Switching(d, 1.0, 0.1); }, 12,
         nullptr},
        // 30 ns of preset delays: at 2 MHz under a tenth of the period, at 3.4 MHz past it.
        {"first_config at 2 MHz", "first_config", [](CPwrQuorraDoc& d) { Switching(d, 2e6, 2e6); }, 300, nullptr},
        {"first_config at 3.4 MHz", "first_config", [](CPwrQuorraDoc& d) { Switching(d, 3.4e6, 3.4e6); }, 300, delay},
        {"first_config at 10 MHz", "first_config", [](CPwrQuorraDoc& d) { Switching(d, 1e7, 1e7); }, 300, delay},
        // With 1 ns switch times and 2 ns comparators the delay rule takes 25 MHz; the edges'
        // timing (half a nanosecond) takes up to 20 MHz, requirement and clock alike.
        {"fast first_config at 20 MHz", "first_config", [](CPwrQuorraDoc& d) { FastSwitches(d, 2e7, 2e7); }, 300,
         nullptr},
        {"fast first_config at 20.001 MHz", "first_config",
         [](CPwrQuorraDoc& d) { FastSwitches(d, 20001000.0, 20001000.0); }, 300,
         "is faster than the analysis can follow: it times each switching edge to half a nanosecond."},
        {"fast first_config clocked at 20.001 MHz", "first_config",
         [](CPwrQuorraDoc& d) { FastSwitches(d, 2e7, 20001000.0); }, 300,
         "the frequency of the Sawtooth Clock of the control section (20001000 hertz; at most 20000000 hertz)"},
        // Its delays are longer than the whole period, a knock-on of the frequency, which is named.
        {"closed_loop at 1 GHz", "closed_loop", [](CPwrQuorraDoc& d) { Switching(d, 1e9, 1e9); }, 300,
         "the frequency of the Sawtooth Clock of the control section (1000000000 hertz; at most 20000000 hertz)"},
        // The drive switches at the clock: a requirement the delays fit with a clock they do not.
        {"first_config clocked at 10 MHz", "first_config", [](CPwrQuorraDoc& d) { Switching(d, 1e5, 1e7); }, 300,
         delay},
        {"a later edge: SW1 turn off", "first_config",
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetSwitchSW1().m_dFallTime = 1e-6; }, 300,
         "Problem:  Primary SW1 turn off delay exceeds delay limit."},
        // The line against the 100 kHz switching.
        {"ac_bridge on a 20 kHz line", "ac_bridge", [](CPwrQuorraDoc& d) { Line(d, 2e4); }, 300, nullptr},
        {"ac_bridge on a 200 kHz line", "ac_bridge", [](CPwrQuorraDoc& d) { Line(d, 2e5); }, 300, nullptr},
        {"ac_bridge on a 200.001 kHz line", "ac_bridge", [](CPwrQuorraDoc& d) { Line(d, 200001.0); }, 300, fastLine},
        {"ac_bridge on a 1 MHz line", "ac_bridge", [](CPwrQuorraDoc& d) { Line(d, 1e6); }, 300, fastLine},
        // Targets: output 2 is outside the feedback, output 1 inside it.
        {"four_outputs, output 2 at -10.7 V", "four_outputs", [](CPwrQuorraDoc& d) { Target(d, 2, -10.7); }, 300,
         nullptr},
        {"four_outputs, output 2 at 0 V", "four_outputs", [](CPwrQuorraDoc& d) { Target(d, 2, 0.0); }, 300, nullptr},
        // Its steady-state estimate took the load as target over current, 0/0 at 0 V.
        {"four_outputs, output 2 at 0 V, steady state", "four_outputs", [](CPwrQuorraDoc& d) { Target(d, 2, 0.0); },
         300, nullptr, 0.0, CAnalysisConfig::KIND_STEADY_STATE},
        // Its load's powers a few hundred decades small fell out of the normal range, which the
        // line filter's check (both kinds) and the estimate (the steady state) took as a fault.
        {"four_outputs, output 2 at 1e-170 V", "four_outputs", [](CPwrQuorraDoc& d) { Target(d, 2, 1e-170); }, 300,
         nullptr},
        {"four_outputs, output 2 at the smallest double, steady state", "four_outputs",
         [](CPwrQuorraDoc& d) { Target(d, 2, std::numeric_limits<double>::denorm_min()); }, 300, nullptr, 0.0,
         CAnalysisConfig::KIND_STEADY_STATE},
        // A regulated target from the smallest the run resolves: below it the estimate's
        // products underflowed (the line filter's check failed from 1e-160 V, the steady state
        // from 1e-20 V).
        {"closed_loop, output 1 at 1e-6 V", "closed_loop", [](CPwrQuorraDoc& d) { Target(d, 1, 1e-6); }, 300, nullptr,
         0.0, CAnalysisConfig::KIND_TURN_ON, true},
        {"closed_loop, output 1 at 1e-6 V, steady state", "closed_loop", [](CPwrQuorraDoc& d) { Target(d, 1, 1e-6); },
         300, nullptr, 0.0, CAnalysisConfig::KIND_STEADY_STATE, true},
        {"closed_loop, output 1 at 1e-170 V", "closed_loop", [](CPwrQuorraDoc& d) { Target(d, 1, 1e-170); }, 300,
         "the output 1 target voltage of the requirements (1e-170 volts; a regulated output's target is at least "
         "1e-006 volts) is smaller than the analysis can resolve."},
        {"closed_loop, output 1 at the smallest double, steady state", "closed_loop",
         [](CPwrQuorraDoc& d) { Target(d, 1, std::numeric_limits<double>::denorm_min()); }, 300,
         "is smaller than the analysis can resolve.", 0.0, CAnalysisConfig::KIND_STEADY_STATE},
        {"first_config, output 1 at 0 V", "first_config", [](CPwrQuorraDoc& d) { Target(d, 1, 0.0); }, 300,
         "the output 1 target voltage of the requirements (0 volts) must be above 0 volts"},
        // The loop never meets it: the stage's rectified output is positive, its winding wound
        // either way (with a negative target it ran away to 19.8 V).
        {"closed_loop, output 1 at -10 V", "closed_loop", [](CPwrQuorraDoc& d) { Target(d, 1, -10.0); }, 300,
         "the output 1 target voltage of the requirements (-10 volts) must be above 0 volts"},
        // The primary section refuses a target at or above what the transformer gives (closed_loop's
        // two switches: half the turns ratio times the line, 24 V). Past that check, a target the
        // drops put out of reach has no duty below a whole period for the steady state to start
        // from: said as such (it failed with the general initialisation box).
        {"closed_loop, output 1 at 47.5 V, steady state", "closed_loop", [](CPwrQuorraDoc& d) { Target(d, 1, 47.5); },
         300, "Problem:  The steady state has no operating point: the regulated outputs' targets need the switch", 0.0,
         CAnalysisConfig::KIND_STEADY_STATE},
        // The same with the modulator's voltage in the feedback: there the estimate finds no duty
        // below a whole period that meets the reference and sets exactly 1.
        {"closed_loop, output 1 at 47.5 V through the modulator, steady state", "closed_loop",
         [](CPwrQuorraDoc& d) {
             Target(d, 1, 47.5);
             FeedTheModulator(d, 100.0, 0.0, 1e-5);
         },
         300, "Problem:  The steady state has no operating point: the regulated outputs' targets need the switch", 0.0,
         CAnalysisConfig::KIND_STEADY_STATE},
        // uvlo behind its line filter at a twelfth of its load resistance: the line's and the
        // filter's resistances drop more than the line at the outputs' power (the duty came out
        // negative, and the general initialisation box said nothing of why).
        {"uvlo at a twelfth of its load resistance, steady state", "uvlo",
         [](CPwrQuorraDoc& d) { d.GetLoadNetwork1()->GetResistorLoad2().m_dResistance *= 0.08; }, 300,
         "leaves the bulk capacitor no voltage. Lower the loads or those resistances", 0.0,
         CAnalysisConfig::KIND_STEADY_STATE},
        {"four_outputs, output 3 at 0 V in the feedback", "four_outputs",
         [](CPwrQuorraDoc& d) {
             Target(d, 3, 0.0);
             d.GetVoltageFeedbackNetwork()->m_bOutputEnable[2] = 1;
             d.GetVoltageFeedbackNetwork()->m_dOutputWeight[0] = 50.0;
             d.GetVoltageFeedbackNetwork()->m_dOutputWeight[2] = 50.0;
         },
         300, "the output 3 target voltage of the requirements (0 volts) must be above 0 volts"},
        // The active clamp's hand-over at its turn-off: followed from 110 nH of leakage, refused below.
        {"active_clamp at 110 nH of leakage", "active_clamp", [](CPwrQuorraDoc& d) { Leakage(d, 110e-9); }, 300,
         nullptr, 0.0},
        {"active_clamp at 100 nH of leakage", "active_clamp", [](CPwrQuorraDoc& d) { Leakage(d, 100e-9); }, 300,
         "the Power Transformer secondary 1 inductance with the primary shorted of the primary section (1e-007 henries; "
         "at least 1.1e-007 henries with an active clamp) is smaller than the analysis follows with an active clamp"},
        // The clock's rising slope just inside its bounds; the loop still regulates near 100 %.
        {"first_config rising 0.05 %", "first_config", [](CPwrQuorraDoc& d) { Slope(d, 0.05); }, 300, nullptr},
        {"closed_loop rising 99.95 %", "closed_loop", [](CPwrQuorraDoc& d) { Slope(d, 99.95); }, 0, nullptr, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc =
            OpenEditedDesign(c.design, c.kind, c.edit, &problem);
        ASSERT_TRUE(doc) << problem;
        CRunFigures fig(0.0);
        int64_t pulses = 0;
        bool before = false;
        const HeadlessRun run = RunDesignHeadless(*doc, c.cycles, &fig, nullptr, [&](const AnalysisContext& ctx) {
            if (ctx.stepState.driveOn && !before) ++pulses;
            before = ctx.stepState.driveOn != 0;
        });
        if (c.refusal) {
            EXPECT_EQ(run.ran, 0);
            EXPECT_EQ(run.steps, 0);
            EXPECT_NE(run.problem.find(c.refusal), std::string::npos) << run.problem;
            continue;
        }
        EXPECT_EQ(run.ran, 1) << run.problem;
        // Warnings may stand (a target outside the feedback far from its output); no failure.
        for (const std::string& m : run.messages) EXPECT_NE(m.rfind("Problem:", 0), 0u) << m;
        // Every run switches its drive (at 0.05 % rising the pulses are shorter than the switch's
        // delays, as in the circuit).
        if (c.nearZero) {
            EXPECT_TRUE(run.messages.empty()) << run.messages.front();
            continue;
        }
        EXPECT_GT(pulses, 0);
        if (c.output != 0.0) {
            EXPECT_NEAR(fig.OutputAverage(), c.output, 0.005 * std::fabs(c.output));
        }
    }
}

}  // namespace

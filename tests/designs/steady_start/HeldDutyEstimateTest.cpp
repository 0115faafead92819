// The steady state's estimate of a design whose error amplifier holds the duty (first_config's
// R1 = 1 Mohm and Rfb = 1 uohm: a DC gain of 1e-12, the duty 0.25 at any load): its warning that
// an output will be far from its target (more than a fifth of the output's voltage) names the
// outputs the circuit puts there, at light loads where the chokes run dry and the outputs rise
// (first_config at ten times its load: 14.9 V, which the estimate had put at its target). That
// holds on a DC line with chokes each on its own core. On an AC line (the estimate's bulk the
// line's peak) and with chokes on one core (taken one by one) the estimate keeps the loop as
// regulating: it warns of no output the circuit keeps within a fifth (ac_bridge at 12.7 V,
// coupled_chokes at a tenth of its loads at 12.5 V, both warned at the held duty), though it
// misses one the circuit puts past it (ac_bridge at a tenth of its load, 18.1 V).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "analysis/timedomain/AnalFigures.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "resources/StringTable.h"

namespace {

struct HeldCell {
    const char* design;
    double loadFactor;
    double cycles;
    double window;  // s: the figures' window at the run's end (an AC line's whole period)
    bool held;      // the estimate places the outputs at the held duty
    double rfb = 0.0;  // the amplifier's feedback resistor (ohm; 0: the design's)
};

TEST(HeldDutyEstimate, WarnsOfTheOutputsTheCircuitPutsFarFromTheirTargets) {
    const std::string far = res::FindString(53027);
    constexpr double kFarShare = 0.2;
    const HeldCell cells[] = {
        {"first_config", 1.0, 300, 3e-5, true},     {"first_config", 2.3, 300, 3e-5, true},
        {"first_config", 10.0, 300, 3e-5, true},    {"coupled_chokes", 10.0, 300, 3e-5, false},
        {"ac_bridge", 1.0, 500, 2.5e-3, false},
        // (Its DC gain of 1000 holds the feedback at the reference: the crossing is the
        // regulating duty, and the circuit keeps its outputs at their targets.)
        {"first_config", 10.0, 300, 3e-5, true, 1e9},
    };
    for (const HeldCell& c : cells) {
        SCOPED_TRACE(testing::Message() << c.design << " loads x" << c.loadFactor << " Rfb " << c.rfb);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
            c.design, CAnalysisConfig::KIND_STEADY_STATE,
            [&](CPwrQuorraDoc& d) {
                for (CLoadNetwork* l : {d.GetLoadNetwork1(), d.GetLoadNetwork2(), d.GetLoadNetwork3(), d.GetLoadNetwork4()})
                    l->GetResistorLoad2().m_dResistance *= c.loadFactor;
                if (c.rfb > 0.0) d.GetVoltageErrorAmp()->GetResistorFeedback().m_dResistance = c.rfb;
                d.CheckAllSections();
            },
            &problem);
        ASSERT_TRUE(doc) << problem;
        CRunFigures fig(c.cycles * 1e-5 - c.window);
        const HeadlessRun run = RunDesignHeadless(*doc, c.cycles, &fig, nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        for (int j = 0; j < 4; ++j) {
            if (!doc->GetRequirements()->GetOutput(j)->IsEnabled()) continue;
            const double target = doc->GetRequirements()->GetOutput(j)->GetTargetVoltage();
            const double v = fig.OutputAverage(j), share = std::fabs((v - target) / v);
            SCOPED_TRACE(testing::Message() << "output " << j + 1 << " at " << v << " V");
            // (The estimate is not exact: an output within 3 % of the edge is not judged.)
            if (std::fabs(share - kFarShare) < 0.03) continue;
            const std::string text = std::string(far).replace(far.find("%1"), 2, std::to_string(j + 1));
            const bool warned = std::find(run.messages.begin(), run.messages.end(), text) != run.messages.end();
            if (c.held) {
                EXPECT_EQ(warned, share > kFarShare);
            } else if (warned) {
                EXPECT_GT(share, kFarShare);
            }
        }
    }
}

// The same duty at a clock far below the designs' own: the on-time of a quarter period runs the
// choke dry and the outputs rise (capacitor_sense at 389 Hz to 16.95 V, line_dropout at 300 Hz to
// 34.3 V against their 10.7 V), where the regulating estimate put them at their targets. Lower,
// the magnetising current climbs in the on-time until the line's and the primary's resistance
// hold it (first_config: 200 uH behind 0.109 ohm, 440 A): the core takes at most 0.088 V·s a
// period, and the output, whose 100 uF under 5 ohm lets go within the period, follows that
// pulse. Output 1 falls with the clock and passes its target on the way (first_config 10.06 V at
// 150 Hz, 3.35 V at 37 Hz); a reset that rings the current back (resonant_reset, active_clamp)
// returns as much again with the winding forward (10.28 V and 8.61 V at 50 Hz). The estimate
// takes both, except behind a line rectifier, which keeps the reset's energy in the bulk
// (line_dropout at 30 Hz: 5.3 V, at 150 Hz 23 V), and warns where the settled turn-on is far:
// judged against a turn-on settled at that clock, the band's edges and points between included.
// (An output within 3 % of the warning's share is not judged. Not held: active_clamp's ring comes
// back short at these clocks, -271 A from 439 A at 50 Hz, where the estimate takes it as whole:
// it settles 36 % and 24 % off at 45 and 50 Hz unwarned, 15 % off at 80 Hz warned.)
TEST(HeldDutyEstimate, AtASlowClockWarnsOfTheOutputTheSettledTurnOnPutsFar) {
    std::string far = res::FindString(53027);
    far.replace(far.find("%1"), 2, "1");
    struct ClockCell {
        const char* design;
        double frequency;  // Hz
        double cycles;     // the turn-on's (tens: its windows, a tenth each, hold whole periods)
    };
    const ClockCell cells[] = {
        {"capacitor_sense", 389, 40}, {"line_dropout", 30, 60},   {"line_dropout", 300, 120},
        {"line_dropout", 4300, 600},
        {"active_clamp", 37, 20},     {"active_clamp", 55, 60},   {"active_clamp", 63, 60},
        {"active_clamp", 90, 60},     {"first_config", 37, 60},   {"first_config", 100, 60},
        {"first_config", 120, 60},    {"first_config", 135, 60},  {"first_config", 150, 60},
        {"first_config", 167, 200},   {"first_config", 200, 80},  {"first_config", 300, 120},
        {"resonant_reset", 45, 20},   {"resonant_reset", 50, 20}, {"resonant_reset", 80, 20},
    };
    for (const ClockCell& c : cells) {
        SCOPED_TRACE(testing::Message() << c.design << " at " << c.frequency << " Hz");
        const EdgeFigures on = RunEdgeCell({c.design, "frequency", c.frequency, 0, c.cycles});
        ASSERT_TRUE(on.ran) << on.problem;
        ASSERT_NEAR(on.outputsBefore[0], on.outputs[0], 1e-3 * std::fabs(on.outputs[0])) << "not settled";
        const double share = std::fabs((on.outputs[0] - on.targets[0]) / on.outputs[0]);
        if (std::fabs(share - 0.2) < 0.03) continue;
        const EdgeFigures ss = RunEdgeCell({c.design, "frequency", c.frequency, 1, 2});
        ASSERT_TRUE(ss.ran) << ss.problem;
        const bool warned = std::any_of(ss.boxes.begin(), ss.boxes.end(),
                                        [&](const std::string& b) { return b.find(far) != std::string::npos; });
        EXPECT_EQ(warned, share > 0.2) << "output 1 settles at " << on.outputs[0] << " V for " << on.targets[0] << " V";
    }
}

}  // namespace

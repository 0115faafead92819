// Voltage feed-forward control: each pulse lasts until the bulk-fed ramp reaches the control
// voltage, and the loop sets that voltage so that the output sits on its set point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "analysis/timedomain/AnalFigures.h"
#include "circuit/AnalCfg.h"
#include "designs/AnalHeadless.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "resources/StringTable.h"

namespace {

TEST(FeedForward, PulseFollowsTheBulkFedRampAndTheOutputRegulates) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("feed_forward", &problem);
    ASSERT_TRUE(doc) << problem;
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(*doc, 0.0, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;

    EXPECT_NEAR(fig.OutputAverage(), 10.0, 0.005 * 10.0);
    // The drive is on from the on-edge until the ramp reaches Vc. It starts from what the
    // closed reset switch leaves, Vb·Rs/(R + Rs) = 4.8 mV, and rises towards Vb with R·C = 1 ms:
    // t = R·C·ln((Vb - V0)/(Vb - Vc)); T = 10 us.
    const double vb = fig.BulkAverage(), v0 = vb * 10.0 / (1e5 + 10.0);
    const double duty = 1e-3 * std::log((vb - v0) / (vb - fig.ControlAverage())) / 1e-5;
    EXPECT_NEAR(fig.Duty(), duty, 0.01 * duty);
}

}  // namespace

namespace {

// With its clock at 1 MHz the loop's integrator takes some ten thousand periods to settle, at
// 10.000 V and 21.70 W from the line (a turn-on of 10,000 periods, repeating exactly after
// 40,000). A 300-period steady state either ends within 1 % of that point or says it has not
// settled; it had ended at 9.034 V and 16.77 W, its choke current still climbing 5 % per tenth
// of the run, and said nothing.
TEST(FeedForward, AOneMegahertzSteadyStateEndsAtItsPointOrSaysItHasNot) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
        "feed_forward", CAnalysisConfig::KIND_STEADY_STATE,
        [](CPwrQuorraDoc& d) {
            d.GetRequirements()->m_dSwitchingFrequency = 1e6;
            d.GetControlSection()->GetSawtoothClock().m_dFrequency = 1e6;
            d.CheckAllSections();
        },
        &problem);
    ASSERT_TRUE(doc) << problem;
    constexpr double kCycles = 300;
    CRunFigures fig(FigureWindowStart(kCycles * 1e-6));
    const HeadlessRun run = RunDesignHeadless(*doc, kCycles, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    const std::string unsettled = res::FindString(59040);
    const bool said = std::find(run.messages.begin(), run.messages.end(), unsettled) != run.messages.end();
    const bool atPoint = std::fabs(fig.OutputAverage() / 10.0 - 1.0) <= 0.01 && std::fabs(fig.InputPower() / 21.70 - 1.0) <= 0.01;
    EXPECT_TRUE(said || atPoint) << fig.OutputAverage() << " V, " << fig.InputPower() << " W";
}

}  // namespace

namespace {

// An error amplifier with a resistor across its feedback has a finite DC gain Rfb/R1; turned
// down to 1e-12 (R1 = 1 Mohm, Rfb = 1 uohm) it holds the control voltage at the reference,
// 0.11 V, and the ramp the duty at about 0.235 whatever the load. At a light load the choke
// runs dry and the output rises past its 10 V target. The steady state's estimate took the loop
// as holding the output at its target and said nothing; at the duty the control voltage gives it
// warns where the circuit puts the output more than a fifth of its voltage from the target (one
// within 3 % of that edge is not judged), and not at the design's own load.
TEST(FeedForward, AHeldControlVoltageIsEstimatedAtItsDuty) {
    const std::string far = std::string(res::FindString(53027)).replace(std::string(res::FindString(53027)).find("%1"), 2, "1");
    constexpr double kSteadyCycles = 300, kTarget = 10.0;
    bool judgedFar = false;
    for (const double factor : {1.0, 4.0, 10.0}) {
        SCOPED_TRACE(testing::Message() << "load x" << factor);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
            "feed_forward", CAnalysisConfig::KIND_STEADY_STATE,
            [&](CPwrQuorraDoc& d) {
                CVoltageErrorAmp& vea = *d.GetVoltageErrorAmp();
                vea.SetTopology(7);
                vea.GetResistor1().m_dResistance = 1e6;
                vea.GetResistorFeedback().m_dResistance = 1e-6;
                d.GetLoadNetwork1()->GetResistorLoad2().m_dResistance *= factor;
                d.CheckAllSections();
            },
            &problem);
        ASSERT_TRUE(doc) << problem;
        CRunFigures fig(FigureWindowStart(kSteadyCycles * 1e-5));
        const HeadlessRun run = RunDesignHeadless(*doc, kSteadyCycles, &fig, nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        const double v = fig.OutputAverage(), share = std::fabs((v - kTarget) / v);
        SCOPED_TRACE(testing::Message() << "output at " << v << " V");
        if (std::fabs(share - 0.2) < 0.03) continue;
        judgedFar = judgedFar || share > 0.2;
        EXPECT_EQ(std::find(run.messages.begin(), run.messages.end(), far) != run.messages.end(), share > 0.2);
    }
    EXPECT_TRUE(judgedFar);
}

}  // namespace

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
#include "resources/StringTable.h"

namespace {

struct HeldCell {
    const char* design;
    double loadFactor;
    double cycles;
    double window;  // s: the figures' window at the run's end (an AC line's whole period)
    bool held;      // the estimate places the outputs at the held duty
};

TEST(HeldDutyEstimate, WarnsOfTheOutputsTheCircuitPutsFarFromTheirTargets) {
    const std::string far = res::FindString(53027);
    constexpr double kFarShare = 0.2;
    const HeldCell cells[] = {
        {"first_config", 1.0, 300, 3e-5, true},     {"first_config", 2.3, 300, 3e-5, true},
        {"first_config", 10.0, 300, 3e-5, true},    {"coupled_chokes", 10.0, 300, 3e-5, false},
        {"ac_bridge", 1.0, 500, 2.5e-3, false},
    };
    for (const HeldCell& c : cells) {
        SCOPED_TRACE(testing::Message() << c.design << " loads x" << c.loadFactor);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
            c.design, CAnalysisConfig::KIND_STEADY_STATE,
            [&](CPwrQuorraDoc& d) {
                for (CLoadNetwork* l : {d.GetLoadNetwork1(), d.GetLoadNetwork2(), d.GetLoadNetwork3(), d.GetLoadNetwork4()})
                    l->GetResistorLoad2().m_dResistance *= c.loadFactor;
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

}  // namespace

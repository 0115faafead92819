// A transformer core loss the bridge cannot take while it runs is refused before the first step,
// naming the most it takes running; one it takes while running runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "analysis/context/AnalPartNames.h"
#include "analysis/models/AnalMLoss.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "platform/core/Format.h"
#include "resources/StringTable.h"

namespace {

// The figure a refusal names as the most the transformer took (0: not that refusal).
double NamedMost(const HeadlessRun& run) {
    std::string head = res::FindString(58994);
    head = fw::Substitute(head.substr(0, head.find("%2")), LossPartName(LossPart::kPowerTransformer, 0));
    if (run.steps != 0 || run.messages.size() != 1 || run.messages.front().compare(0, head.size(), head) != 0)
        return 0.0;
    return std::atof(run.messages.front().c_str() + head.size());
}

std::string AllMessages(const HeadlessRun& run) {
    std::string all;
    for (const std::string& m : run.messages) all += m + "\n";
    return all + run.problem;
}

// A transformer loss beyond what the bridge takes, refused naming the most it takes (W).
struct PastPeak {
    double loss;
    double named;
};

void PrintTo(const PastPeak& c, std::ostream* os) { *os << c.loss << " W"; }

class AcBridgePastPeak : public testing::TestWithParam<PastPeak> {};

// 100 kW, the editor's top value: the search walks up to the transformer's peak, some 2.75 kW,
// settles a section about it and finds the loss beyond it. That settled section's best point is
// the peak the loss is weighed against: weighed against the trials' own figures alone, which
// stay below it, the loss ran (4.7 kW from the line, the output all but lost) and its check
// after the run blamed the run's length.
// 3197 W: the trials, 11-13 line periods each, spend the search's periods before its section's
// best point is measured settled; none took more than some 2780 W, and the run held that point,
// took 2785 W and failed its own check. 2847.84 W: its search, too, runs out narrowing on the
// top; it ran, its resistance within the run's check's 3 % of it, while 3300 W named 2792 W.
// 2820 W: its walk up the flat top ran out of periods at 2783.6 W, 1.3 % short, still rising,
// and the run's check carried it while 3300 W named 2791 W; every trial short of it by more than
// the search's tolerance, it is refused naming what they took.
TEST_P(AcBridgePastPeak, IsRefusedNamingTheMostItTakes) {
    const PastPeak c = GetParam();
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("ac_bridge", CAnalysisConfig::KIND_TURN_ON, [&c](CPwrQuorraDoc& d) {
        d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = c.loss;
    }, &problem);
    ASSERT_TRUE(doc) << problem;
    const HeadlessRun run = RunDesignHeadless(*doc, 0.0, nullptr, nullptr);
    EXPECT_NE(run.ran, 1);
    EXPECT_EQ(run.steps, 0) << AllMessages(run);
    ASSERT_EQ(run.messages.size(), 1u) << AllMessages(run);
    std::string head = res::FindString(58994);
    head = fw::Substitute(head.substr(0, head.find("%2")), LossPartName(LossPart::kPowerTransformer, 0));
    const std::string& text = run.messages.front();
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    EXPECT_NEAR(std::atof(text.c_str() + head.size()), c.named, 0.02 * c.named) << text;
}

INSTANTIATE_TEST_SUITE_P(AcBridgeCoreLoss, AcBridgePastPeak,
                         testing::Values(PastPeak{100e3, 2749.0}, PastPeak{3197.0, 2780.0}, PastPeak{2847.84, 2790.0},
                                         PastPeak{2820.0, 2790.0}),
                         [](const testing::TestParamInfo<PastPeak>& i) {
                             return fw::Format("Loss%.0fW", std::floor(i.param.loss));
                         });

// The transformer's top is flat: some 2784 W settled over 0.045-0.051 ohm. Searches for losses
// above it read it 2763-2784 W: a section's probes far below the loss were measured only to a
// share of that miss (3300 W named 2791 W), and a walk up the top crawled at four times f a step
// and ran out short (2820 W ran by the run's check, taking 2785 W; 2797 W was refused naming
// 2794 W). Whatever the loss beyond reach, the figure named runs, and a watt above it is refused.
TEST(AcBridgeCoreLoss, TheFigureNamedRunsAndALossPastItsReadingIsRefused) {
    const auto run = [](double watts, double cycles) {
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("ac_bridge", CAnalysisConfig::KIND_STEADY_STATE,
                                                              [watts](CPwrQuorraDoc& d) {
                                                                  d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = watts;
                                                              },
                                                              &problem);
        EXPECT_TRUE(doc) << problem;
        return doc ? RunDesignHeadless(*doc, cycles, nullptr, nullptr) : HeadlessRun{};
    };
    double most = 0.0;
    for (const double far : {3300.0, 100e3}) {
        const HeadlessRun r = run(far, 250.0);
        SCOPED_TRACE(far);
        const double named = NamedMost(r);
        ASSERT_GT(named, 0.0) << AllMessages(r);
        most = std::fmax(most, named);
    }
    const HeadlessRun at = run(most, 250.0);
    EXPECT_EQ(NamedMost(at), 0.0) << most << " W: " << AllMessages(at);
    EXPECT_EQ(at.ran, 1) << most << " W: " << AllMessages(at);
    // Two searches read one top a settled trial's share apart, and the figure gives that share up
    // so that it runs: what lies a watt past that share above it is refused.
    const double beyond = most / (1.0 - kTopReadShare) + 1.0;
    const HeadlessRun above = run(beyond, 250.0);
    const double again = NamedMost(above);
    EXPECT_GT(again, 0.0) << beyond << " W: " << AllMessages(above);
    EXPECT_LE(again, beyond);
}

// Near the transformer's peak (some 2780 W over a trial's line periods) the output rides the
// 800 Hz bulk ripple down to nothing at its trough and back: at 2780 W it runs at some 4 V over
// the line period of its 12.6 V. A trial is judged stopped by its outputs over whole line periods,
// not at the one phase its windows end on, where 2862 W was refused naming 1294 W (2862 W now lies
// past the most the transformer takes, which the refusal names).
TEST(AcBridgeCoreLoss, ALossTakenWhileTheOutputDipsToNothingEachLineCycleRuns) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("ac_bridge", CAnalysisConfig::KIND_STEADY_STATE,
                                                          [](CPwrQuorraDoc& d) {
                                                              d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = 2780.0;
                                                          },
                                                          &problem);
    ASSERT_TRUE(doc) << problem;
    // One line period of 250 switching periods.
    const HeadlessRun run = RunDesignHeadless(*doc, 250.0, nullptr, nullptr);
    EXPECT_EQ(NamedMost(run), 0.0) << AllMessages(run);
    EXPECT_GT(run.steps, 0) << AllMessages(run);
}

}  // namespace

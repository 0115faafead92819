// A transformer core loss the bridge cannot take while it runs is refused before the first step,
// naming the most it takes running; one it takes while running runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/context/AnalPartNames.h"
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

// 100 kW, the editor's top value: the search walks up to the transformer's peak, some 2.75 kW,
// settles a section about it and finds the loss beyond it. That settled section's best point is
// the peak the loss is weighed against: weighed against the trials' own figures alone, which
// stay below it, the loss ran (4.7 kW from the line, the output all but lost) and its check
// after the run blamed the run's length.
TEST(AcBridgeCoreLoss, ATransformerLossFarPastItsPeakIsRefusedNamingThePeak) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("ac_bridge", CAnalysisConfig::KIND_TURN_ON, [](CPwrQuorraDoc& d) {
        d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = 100e3;
    }, &problem);
    ASSERT_TRUE(doc) << problem;
    const HeadlessRun run = RunDesignHeadless(*doc, 0.0, nullptr, nullptr);
    EXPECT_NE(run.ran, 1);
    EXPECT_EQ(run.steps, 0);
    ASSERT_EQ(run.messages.size(), 1u);
    std::string head = res::FindString(58994);
    head = fw::Substitute(head.substr(0, head.find("%2")), LossPartName(LossPart::kPowerTransformer, 0));
    const std::string& text = run.messages.front();
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    EXPECT_NEAR(std::atof(text.c_str() + head.size()), 2749.0, 0.02 * 2749.0) << text;
}

// Near the transformer's peak (some 2780 W over a trial's line periods) the output rides the
// 800 Hz bulk ripple down to nothing at its trough and back: at 2862 W it runs at 3.9 V over the
// line period of its 12.6 V. A trial is judged stopped by its outputs over whole line periods, not
// at the one phase its windows end on, where 2862 W was refused naming 1294 W.
TEST(AcBridgeCoreLoss, ALossTakenWhileTheOutputDipsToNothingEachLineCycleRuns) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("ac_bridge", CAnalysisConfig::KIND_STEADY_STATE,
                                                          [](CPwrQuorraDoc& d) {
                                                              d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = 2862.0;
                                                          },
                                                          &problem);
    ASSERT_TRUE(doc) << problem;
    // One line period of 250 switching periods.
    const HeadlessRun run = RunDesignHeadless(*doc, 250.0, nullptr, nullptr);
    EXPECT_EQ(NamedMost(run), 0.0) << AllMessages(run);
    EXPECT_GT(run.steps, 0) << AllMessages(run);
}

}  // namespace

// A transformer core loss the bridge cannot take while it runs is refused before the first step,
// naming the most it takes running.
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

}  // namespace

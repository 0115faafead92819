// A magnetic part's name in the run's messages is its editor's title within its section, as the
// design's sections name themselves in Problem Check: one name for a part everywhere.
#include <gtest/gtest.h>

#include <string>

#include "analysis/context/AnalPartNames.h"
#include "circuit/LinFil.h"
#include "circuit/OutChk.h"
#include "circuit/OutFil1.h"
#include "circuit/OutFil2.h"
#include "circuit/PriSec.h"

// PartTitle gives each loss part its editor's title. LossPartName adds " of the " and the
// section's own name. Output 3 matches sections numbered 2, since section numbers are zero-based.
TEST(PartNames, EachLossPartIsNamedByItsTitleInItsSection) {
    CPrimarySection primary;
    CLineFilter line;
    COutputChoke choke;
    choke.SetOutputNumber(2);
    C1StgOutputFilter first;
    first.SetOutputNumber(2);
    C2StgOutputFilter second;
    second.SetOutputNumber(2);
    struct Case {
        LossPart part;
        const CSection& section;
        const char* title;
    };
    const Case cases[] = {
        {LossPart::kPowerTransformer, primary, "Power Transformer"},
        {LossPart::kPrimarySense, primary, "Current Sense Transformer"},
        {LossPart::kLineFirst, line, "Inductor In1"},
        {LossPart::kLineSecond, line, "Inductor In2"},
        {LossPart::kLineOnly, line, "Inductor In"},
        {LossPart::kLineDamping, line, "Inductor Damp"},
        {LossPart::kChoke, choke, "Inductor Out1"},
        {LossPart::kSkim, choke, "Inductor Skim"},
        {LossPart::kSecondStage, second, "Inductor Out2"},
        {LossPart::kOutputDamping, second, "Inductor Out3"},
        {LossPart::kCapacitorSense, first, "Current Sense Transformer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_STREQ(PartTitle(c.part), c.title);
        EXPECT_EQ(LossPartName(c.part, 3), std::string(c.title) + " of the " + c.section.SectionName());
    }
    // Index 0 with phase 2 names the line filter on line phase 2.
    EXPECT_EQ(LossPartName(LossPart::kLineFirst, 0, 2), "Inductor In1 of the line filter on line phase 2");
    // Output 1 is named as output 1.
    EXPECT_EQ(LossPartName(LossPart::kChoke, 1), "Inductor Out1 of the output choke of output 1");
}

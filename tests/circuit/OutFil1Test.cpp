/*
 * Checks the first stage output filter section: CheckChosen against the enabled outputs, defaults
 * and round trip, a comparison that covers parts the chosen variant does not use, damaged records
 * logging module kModuleOutFil1 codes 1000 to 1003, and summaries of every topology compared
 * against a golden file.
 */
#include "PwrSectionsSupport.h"

using namespace circuit_test;

namespace {

using FirstStageFilter = PwrSectionTest;

// Distinct part names and a bias voltage make it visible which parts a load or a summary kept.
void NameParts(C1StgOutputFilter& f) {
    f.GetCapacitorOut1().m_strName = "C Out 1";
    f.GetCapacitorDamp1().m_strName = "C Damp 1";
    f.GetResistorDamp1().m_strName = "R Damp 1";
    f.GetCapacitorBias().m_strName = "C Bias";
    f.GetCurrentSenseDiode().m_strName = "D Sense";
    f.GetResistorBias1().m_strName = "R Bias 1";
    f.GetResistorBias2().m_strName = "R Bias 2";
    f.GetResistorCapSense().m_strName = "R Cap Sense";
    f.GetCurrentSenseTransformer().m_strName = "T Sense";
    f.GetVoltageSourceVBias().m_dDCMagnitude = 3.3;
}

}  // namespace

// Number 2 is output 3. With default requirements it is valid unchosen. Once outputs 1 and 3 are
// enabled it needs a topology, and topology 0 is enough.
TEST_F(FirstStageFilter, CheckOfEnabledAndDisabledOutputs) {
    C1StgOutputFilter f;
    f.SetOutputNumber(2);
    f.CheckChosen(TRUE);
    EXPECT_TRUE(f.IsValid());
    EXPECT_TRUE(sink_.boxes.empty());

    EnableOutputs(doc_.requirements, {1, 3});
    f.CheckChosen(TRUE);
    EXPECT_FALSE(f.IsValid());
    EXPECT_EQ(sink_.boxes, std::vector<std::string>{"Problem:  First Stage Output Filter 3 has not been chosen."});
    f.SetTopology(0);
    f.CheckChosen(TRUE);
    EXPECT_TRUE(f.IsValid());
}

TEST_F(FirstStageFilter, DefaultsRoundTripAndComparison) {
    C1StgOutputFilter f;
    f.SetOutputNumber(1);
    f.SetTopology(3);
    // SetDefaults keeps topology 3. The sense diode takes CDiode's SetDefaults(1) and the
    // transformer CTransformer's SetDefaults(0).
    f.SetDefaults();
    EXPECT_EQ(f.GetTopology(), 3);
    CDiode d1;
    d1.SetDefaults(1);
    EXPECT_FALSE(f.GetCurrentSenseDiode() != d1);
    CTransformer t0;
    t0.SetDefaults(0);
    EXPECT_FALSE(f.GetCurrentSenseTransformer() != t0);
    NameParts(f);
    C1StgOutputFilter into;
    into.SetOutputNumber(1);
    ExpectRoundTrip(f, into);

    // A part the variant does not use still counts.
    C1StgOutputFilter other;
    other = f;
    other.SetTopology(0);
    f.SetTopology(0);
    // Both use topology 0, yet the bias source's difference is still found.
    other.GetVoltageSourceVBias().m_dDCMagnitude = 1.0;
    EXPECT_TRUE(other != f);
}

TEST_F(FirstStageFilter, DamagedRecords) {
    C1StgOutputFilter f;
    f.SetOutputNumber(3);
    NameParts(f);
    // A second-stage tag logs 1000. The number 3 and the topology 2 written by BaseRecord(2) stay,
    // while the capacitors go back to defaults.
    ASSERT_TRUE(Load(f, ByteBuilder().Raw(BaseRecord(2)).Str("<2_STG_OUTPUT_FILTER_DATA>").bytes));
    EXPECT_EQ(f.GetOutputNumber(), 3);
    EXPECT_EQ(f.GetTopology(), 2);
    EXPECT_FALSE(f.GetCapacitorOut1() != CCapacitor());
    EXPECT_EQ(Logged().back(), Code(kModuleOutFil1, 1000));
    // Right tag, schema 4: code 1001.
    ASSERT_TRUE(Load(f, ByteBuilder().Raw(BaseRecord(2)).Str(k1StgOutputFilterTag).U16(4).bytes));
    EXPECT_EQ(Logged().back(), Code(kModuleOutFil1, 1001));

    ResetFileWarnings();
    sink_.Clear();
    C1StgOutputFilter stored;
    stored.SetOutputNumber(0);
    NameParts(stored);
    // Stored number 0 is replaced by the member's 3 and named as output 4, with code 1003. The
    // parts still come from the stored record.
    ASSERT_TRUE(Load(f, Store(stored)));
    EXPECT_EQ(f.GetOutputNumber(), 3);
    EXPECT_EQ(f.GetCurrentSenseTransformer().m_strName, "T Sense");
    EXPECT_TRUE(sink_.boxes.empty());
    EXPECT_EQ(TakeReplacedValues(),
              std::vector<std::string>{"The output number of the first stage output filter of output 4: read 0, used 3"});
    EXPECT_EQ(Logged().back(), Code(kModuleOutFil1, 1003));
}

TEST_F(FirstStageFilter, SummaryOfEveryVariant) {
    C1StgOutputFilter f;
    f.SetDefaults();
    NameParts(f);
    // Topologies 0 to 3 and 999, then output number 4 with topology 0, go into one golden file.
    std::string text = SummariesOf(f, {0, 1, 2, 3, 999});
    f.SetOutputNumber(4);
    text += "output number 4" + SummariesOf(f, {0});
    ExpectGolden("C1StgOutputFilter_summary.txt", text);

    f.SetOutputNumber(0);
    f.SetTopology(4);
    // Topology 4 prints only the heading and logs 1002. Output number 0 is shown as filter 1.
    EXPECT_EQ(Summary(f), "\r\n\r\nFirst Stage Output Filter 1:  ");
    EXPECT_EQ(Logged().back(), Code(kModuleOutFil1, 1002));
}

/*
 * Exercises the control section's problem checks, its defaults, its storage and its summaries. The
 * fixture owns a whole document, so checks that read other sections (requirements, primary
 * section, current feedback network, first-stage filters) see the values each test sets there.
 * Every check empties the recording sink first. CheckChosen then writes its message boxes into the
 * sink, and the tests compare those boxes by message id or by full text and read IsValid for the
 * outcome. In these tests the 53xxx warnings leave the section valid, while any 52xxx message
 * makes it invalid.
 */
#include <algorithm>

#include "PwrSectionsSupport.h"

using namespace circuit_test;

namespace {

class ControlSection : public ReportingTest {
protected:
    // SetTopology must come before SetDefaults, because DefaultsFollowTheTopology shows that the
    // defaults depend on the chosen topology, for example the sensed current of the feedback
    // source.
    void SetUp() override {
        ReportingTest::SetUp();
        Ctl().SetTopology(0);
        Ctl().SetDefaults();  // clock at 100 kHz, the target's default
    }
    CControlSection& Ctl() { return doc_.control; }
    // Clearing the sink first means the boxes hold only this call's messages. With report FALSE no
    // box is written, but IsValid is still set.
    void Check(BOOL report = TRUE) {
        sink_.Clear();
        Ctl().CheckChosen(report);
    }
    // Sensed current 2 is the setting that leads CheckChosen to examine the first-stage filters; 0
    // and 1 skip that test.
    void SenseCapacitor() { Ctl().GetFeedbackCurrentSourceVIS().m_iSensedCurrent = 2; }
    // Outputs are numbered from 1 as the messages name them, while the network arrays are indexed
    // from 0.
    void Weight(int output, BOOL enabled, double weight) {
        doc_.currentFeedbackNetwork.m_bOutputEnable[size_t(output - 1)] = enabled;
        doc_.currentFeedbackNetwork.m_dOutputWeight[size_t(output - 1)] = weight;
    }
    void Filter(int output, WORD topology) { doc_.firstStageFilters[output - 1].SetTopology(topology); }

    PwrDoc doc_;
};

}  // namespace

TEST_F(ControlSection, NotChosen) {
    // A fresh section rather than the fixture's, so no topology has been set. The check reports
    // 52102 and the summary gives only the heading and "Not Selected".
    CControlSection c;
    c.CheckChosen(TRUE);
    EXPECT_FALSE(c.IsValid());
    EXPECT_EQ(sink_.boxes, Boxes({52102}));
    EXPECT_EQ(Summary(c), "\r\n\r\nControl Section:  \r\n  Not Selected");
}

// Every output that feeds capacitor current back needs a first-stage filter
// with current sensing: one 52028 per failing output and one more when none
// was found.
TEST_F(ControlSection, CapacitorCurrentFeedbackNeedsSensingFilters) {
    struct Case {
        const char* name;
        WORD topology;
        std::vector<int> outputs;
        std::vector<std::pair<int, double>> weights;  // enabled network weights
        std::vector<WORD> filters;                    // first-stage topologies of outputs 1 to 4
        size_t messages;
    };
    // The message count is one per examined output without a sensing filter, plus one when no
    // examined output senses. In these cases filters 2 and 3 sense and 0 and 1 do not. For "three,
    // two failing", outputs 2 and 3 have filters 0 and 1, giving two messages; output 1 has filter
    // 2, so there is no extra message. For "one output examined without weight", the lone output
    // fails with filter 0, and since nothing senses, a second message follows.
    const Case cases[] = {
        {"one output, sensing filter", 0, {1}, {}, {2, 0, 0, 0}, 0},
        {"one output examined without weight", 4, {1}, {}, {0, 0, 0, 0}, 2},
        {"no enabled output", 0, {}, {}, {3, 3, 3, 3}, 1},
        {"two examined, one without sensing", 3, {1, 2}, {{1, 50}, {2, 50}}, {3, 1, 0, 0}, 1},
        {"two examined, both sensing", 0, {1, 2}, {{1, 50}, {2, 50}}, {3, 2, 0, 0}, 0},
        {"two outputs, none weighted", 0, {1, 2}, {{1, 0}}, {2, 2, 0, 0}, 1},
        {"three, two failing", 4, {1, 2, 3}, {{1, 10}, {2, 10}, {3, 80}}, {2, 0, 1, 0}, 2},
        {"voltage feed forward takes no part", 1, {1}, {}, {0, 0, 0, 0}, 0},
        {"voltage mode takes no part", 2, {1}, {}, {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // doc_ persists across cases, so every setting a case depends on is reset here: topology,
        // sensing, outputs, network, weights and all four filters.
        Ctl().SetTopology(c.topology);
        SenseCapacitor();
        EnableOutputs(doc_.requirements, {});
        for (int k : c.outputs) doc_.requirements.GetOutput(k - 1)->SetEnabled(TRUE);
        // Network defaults are restored before the weights so that weights from an earlier case do
        // not carry over.
        doc_.currentFeedbackNetwork.SetDefaults();
        for (auto [k, w] : c.weights) Weight(k, TRUE, w);
        for (int k = 1; k <= 4; ++k) Filter(k, c.filters[size_t(k - 1)]);
        Check();
        const std::vector<std::string> expected(c.messages, Msg(52028));
        std::vector<std::string> got = sink_.boxes;
        // Topology 3 adds its warning on the capacitor source; not counted here.
        got.erase(std::remove(got.begin(), got.end(), Msg(53028)), got.end());
        EXPECT_EQ(got, expected);
        // IsValid returns a BOOL, so it is compared against 1 or 0.
        EXPECT_EQ(Ctl().IsValid(), c.messages == 0 ? 1 : 0);
    }
}

TEST_F(ControlSection, OtherSensedCurrentsSkipTheFilterTest) {
    // Filter 1 at topology 0 would fail the filter test if it were examined, so the empty sink
    // proves the test was skipped.
    Filter(1, 0);
    for (int32_t sensed : {0, 1}) {
        Ctl().GetFeedbackCurrentSourceVIS().m_iSensedCurrent = sensed;
        Check();
        EXPECT_TRUE(Ctl().IsValid());
        EXPECT_TRUE(sink_.boxes.empty());
    }
}

// Limit: a tenth of the 100 kHz period, 1e-6 s.
TEST_F(ControlSection, SwitchDelaysAgainstTheLimit) {
    struct Case {
        const char* name;
        WORD control;
        WORD primary;
        double sw1[4];
        double sw2[4];
        double pwm;
        double pwm2;
        std::vector<UINT> messages;
        std::string figures = "";  // the first box's figures, after its message
    };
    // l equals the limit exactly, and reaching it already breaks the rule. b sits just below it
    // and passes. sw1 and sw2 hold turn on delay, rise time, turn off delay and fall time, in that
    // order, as the figures text shows. For "SW1 turn on": 5e-7 + 5e-7 + 0 = 1e-6, which meets the
    // limit, so 52139 is raised.
    const double l = 1e-6;
    const double b = 0.999e-6;
    const Case cases[] = {
        {"all below", 0, 6, {b, 0, b, 0}, {0, b, 0, b}, 0, 0, {}},
        {"SW1 turn on", 0, 6, {0.5 * l, 0.5 * l, 0, 0}, {0, 0, 0, 0}, 0, 0, {52139},
         "Field Effect Transistor SW1 turn on delay of the primary section (5e-007 seconds) + Field Effect Transistor "
         "SW1 rise time of the primary section (5e-007 seconds) + Comparator PWM delay of the control section (0 "
         "seconds) = 1e-006 seconds, at or above the limit of 1e-006 seconds, a tenth of the period at the switching "
         "frequency of the requirements (100000 hertz)."},
        {"SW1 turn off", 0, 6, {0, 0, 0.5 * l, 0.5 * l}, {0, 0, 0, 0}, 0, 0, {52137, 52138}},
        {"SW2 turn on", 4, 7, {0, 0, 0, 0}, {0, l, 0, 0}, 0, 0, {52141, 52142}},
        {"SW2 turn off", 0, 6, {0, 0, 0, 0}, {0, 0, l, 0}, 0, 0, {52140}},
        {"PWM comparator", 2, 6, {0, 0, 0, 0}, {0, 0, 0, 0}, l, 0, {52139, 52137, 52141, 52140}},
        {"current-limit comparator", 1, 7, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, l, {52138, 52142},
         "Field Effect Transistor SW1 turn off delay of the primary section (0 seconds) + Field Effect Transistor SW1 "
         "fall time of the primary section (0 seconds) + Comparator PWM2 delay of the control section (1e-006 seconds)"},
        {"two switches", 0, 0, {0, 0, l, 0}, {0, 0, 0, 0}, 0, 0, {52137, 52138},
         "Field Effect Transistor SW1 and SW2 turn off delay of the primary section (1e-006 seconds)"},
        {"hysteretic limits with PWM", 3, 6, {0, 0, 0, 0}, {0, 0, 0, 0}, l, 0,
         {52139, 52137, 52141, 52140, 52138, 52142}, "Comparator PWM delay of the control section (1e-006 seconds)"},
        {"hysteretic ignores PWM2", 3, 6, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, l, {}},
        {"no clamp switch", 0, 8, {0, 0, 0, 0}, {l, l, l, l}, 0, 0, {}},
        {"primary not chosen", 0, 999, {l, l, l, l}, {l, l, l, l}, l, l, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ctl().SetTopology(c.control);
        doc_.primarySection.SetTopology(c.primary);
        SetTiming(doc_.primarySection.GetSwitchSW1(), c.sw1[0], c.sw1[1], c.sw1[2], c.sw1[3]);
        SetTiming(doc_.primarySection.GetSwitchSW2(), c.sw2[0], c.sw2[1], c.sw2[2], c.sw2[3]);
        Ctl().GetComparator1().m_dDelay = c.pwm;
        Ctl().GetComparator2().m_dDelay = c.pwm2;
        // The blanking ratio is zeroed so the blanking warning cannot add a box when a comparator
        // delay is large; otherwise the box count would not match.
        Ctl().GetSawtoothClock().m_dBlankingDutyRatio = 0.0;
        Check();
        // Each message as it is written, then the figures that break its rule.
        ASSERT_EQ(sink_.boxes.size(), c.messages.size());
        // rfind at position 0 tests for a prefix: each box must start with its message text
        // followed by a newline.
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(sink_.boxes[i].rfind(Msg(c.messages[i]) + "\n", 0), 0u) << sink_.boxes[i];
        if (!c.figures.empty()) {
            // The search starts after the message, so the figures are matched only in the part
            // appended to it.
            EXPECT_NE(sink_.boxes[0].find(c.figures, Msg(c.messages[0]).size()), std::string::npos) << sink_.boxes[0];
        }
        EXPECT_EQ(Ctl().IsValid(), c.messages.empty() ? 1 : 0);
    }
}

TEST_F(ControlSection, ClockFrequencyMustEqualTheTarget) {
    struct Case {
        WORD topology;
        double target;
        double clock;
        size_t messages;
        const char* figures = "";  // the two frequencies as the box gives them
    };
    // The clock must equal the target exactly. A relative difference of 1e-15 still fails and is
    // printed to 17 significant digits. Topology 3 ignores a mismatch between 50000 and 100000,
    // yet targets of 0 and -5 are still reported, even when they equal the clock, and only once.
    const Case cases[] = {
        {0, 100000.0, 100000.0, 0},
        // Shown to the digit where they differ.
        {2, 100000.0, 100000.0 * (1 + 1e-15), 1, "(100000 hertz), the frequency of the Sawtooth Clock of the control "
                                                 "section (100000.00000000012 hertz)."},
        {4, 100000.0, 0.0, 1, "(100000 hertz), the frequency of the Sawtooth Clock of the control section (0 hertz)."},
        {3, 100000.0, 50000.0, 0},  // hysteretic mode has no clock test
        {1, 0.0, 0.0, 1, "(0 hertz), the frequency of the Sawtooth Clock of the control section (0 hertz)."},  // said once
        {3, -5.0, 100000.0, 1, "(-5 hertz), the frequency of the Sawtooth Clock of the control section (100000 hertz)."},
    };
    doc_.primarySection.SetTopology(0);
    for (const Case& c : cases) {
        SCOPED_TRACE("topology " + std::to_string(c.topology) + " target " + std::to_string(c.target) + " clock " +
                     std::to_string(c.clock));
        Ctl().SetTopology(c.topology);
        doc_.requirements.m_dSwitchingFrequency = c.target;
        Ctl().GetSawtoothClock().m_dFrequency = c.clock;
        Check();
        // The message as written, then both frequencies with their figures.
        ASSERT_EQ(sink_.boxes.size(), c.messages);
        // Each box is the message, then the fixed lead-in naming the requirements, then the two
        // figures.
        for (const std::string& box : sink_.boxes)
            EXPECT_EQ(box, Msg(52226) + "\nThe switching frequency of the requirements " + c.figures);
        EXPECT_EQ(Ctl().IsValid(), c.messages == 0 ? 1 : 0);
    }
}

// Blanking time = 5 % of 10 us = 0.5 us.
TEST_F(ControlSection, BlankingShorterThanThePropagationDelayWarns) {
    Ctl().GetSawtoothClock().m_dBlankingDutyRatio = 5.0;
    Ctl().GetComparator1().m_dDelay = 0.6e-6;
    Check();
    EXPECT_EQ(sink_.boxes, Boxes({53024}));
    EXPECT_TRUE(Ctl().IsValid());
    // With report FALSE the warning is not shown, though the condition still holds.
    Check(FALSE);
    EXPECT_TRUE(sink_.boxes.empty());
    // A delay equal to the 0.5 µs blanking time does not warn; only a longer one does.
    Ctl().GetComparator1().m_dDelay = 0.5e-6;
    Check();
    EXPECT_TRUE(sink_.boxes.empty());
    Ctl().GetComparator1().m_dDelay = 0.6e-6;
    // With no blanking, even the 0.6 µs delay raises nothing.
    Ctl().GetSawtoothClock().m_dBlankingDutyRatio = 0.0;
    Check();
    EXPECT_TRUE(sink_.boxes.empty());
}

TEST_F(ControlSection, HystereticModeWithCapacitorSensingWarns) {
    // In topology 3, capacitor sensing with sensing filter 2 gives only the warning 53028, and the
    // section stays valid.
    Ctl().SetTopology(3);
    SenseCapacitor();
    Filter(1, 2);
    Check();
    EXPECT_EQ(sink_.boxes, Boxes({53028}));
    EXPECT_TRUE(Ctl().IsValid());
    Check(FALSE);
    EXPECT_TRUE(sink_.boxes.empty());
}

TEST_F(ControlSection, DefaultsFollowTheTopology) {
    CControlSection c;
    // Before SetDefaults the constructor leaves IRef at 1.0; SetDefaults raises it to 5.0, as
    // checked after the loop.
    EXPECT_EQ(c.GetVoltageSourceIRef().m_dDCMagnitude, 1.0);
    for (WORD t : {0, 1, 2, 3, 4}) {
        c.SetTopology(t);
        c.SetDefaults();
        // Topologies 3 and 4 default the feedback source to sensed current 1 and report it as not
        // primary; topologies 0 to 2 use 0.
        EXPECT_EQ(c.GetFeedbackCurrentSourceVIS().m_iSensedCurrent, (t == 3 || t == 4) ? 1 : 0) << t;
        EXPECT_EQ(c.IsFeedbackSourceNotPrimary(), (t == 3 || t == 4) ? 1 : 0);
    }
    EXPECT_EQ(c.GetVoltageSourceIRef().m_dDCMagnitude, 5.0);
    EXPECT_EQ(c.GetCurrentSourceISS().m_dDCMagnitude, 1e-05);
    EXPECT_EQ(c.GetResistor8().m_dResistance, 1e8);
    EXPECT_EQ(c.GetResistorISCL().m_dResistance, 1000.0);
    EXPECT_EQ(c.GetCapacitorISCL().m_dCapacitance, 1e-9);
    EXPECT_EQ(c.GetSawtoothClock().m_dFrequency, 100000.0);
    // Of the values 0 (the default), 1 and 2, only sensed current 1 makes IsLimitSourceChoke true.
    EXPECT_FALSE(c.IsLimitSourceChoke());
    c.GetLimitCurrentSourceVISCL().m_iSensedCurrent = 1;
    EXPECT_TRUE(c.IsLimitSourceChoke());
    c.GetLimitCurrentSourceVISCL().m_iSensedCurrent = 2;
    EXPECT_FALSE(c.IsLimitSourceChoke());
}

TEST_F(ControlSection, StoresLoadsAndCompares) {
    CControlSection c;
    c.SetTopology(4);
    c.SetDefaults();
    // Names are set so the round trip also covers string fields, not just numbers.
    c.GetCapacitor5().m_strName = "C5";
    c.GetResistorISCL().m_strName = "R ISCL";
    CControlSection into;
    ExpectRoundTrip(c, into);

    // Sections equal in every labelled record but not in the unlabelled
    // ones (preset against built-in values): no summary shows a difference,
    // the comparison does.
    CControlSection a;
    CControlSection b;
    a.SetDefaults();
    b.GetCapacitor4() = a.GetCapacitor4();
    b.GetCapacitor5() = a.GetCapacitor5();
    b.GetCapacitor6() = a.GetCapacitor6();
    b.GetCapacitor7() = a.GetCapacitor7();
    b.GetCapacitor8() = a.GetCapacitor8();
    b.GetCapacitorFF() = a.GetCapacitorFF();
    b.GetComparator1() = a.GetComparator1();
    b.GetComparator2() = a.GetComparator2();
    b.GetFeedbackCurrentSourceVIS() = a.GetFeedbackCurrentSourceVIS();
    b.GetLimitCurrentSourceVISCL() = a.GetLimitCurrentSourceVISCL();
    b.GetOperationalAmplifier() = a.GetOperationalAmplifier();
    b.GetResetSwitch() = a.GetResetSwitch();
    b.GetResistor4() = a.GetResistor4();
    b.GetResistor5() = a.GetResistor5();
    b.GetResistor7() = a.GetResistor7();
    b.GetResistor8() = a.GetResistor8();
    b.GetResistor9() = a.GetResistor9();
    b.GetResistor10() = a.GetResistor10();
    b.GetResistorFF() = a.GetResistorFF();
    b.GetResistor9Peak() = a.GetResistor9Peak();
    b.GetSawtoothClock() = a.GetSawtoothClock();
    b.GetBipolarTransistorQ1() = a.GetBipolarTransistorQ1();
    b.GetVoltageSourceIRef() = a.GetVoltageSourceIRef();
    b.GetVoltageSourceUI() = a.GetVoltageSourceUI();
    b.GetCapacitorSS() = a.GetCapacitorSS();
    b.GetCurrentSourceISS() = a.GetCurrentSourceISS();
    b.GetVoltageSourceUE() = a.GetVoltageSourceUE();
    b.GetVoltageSourceUSS() = a.GetVoltageSourceUSS();
    b.GetResistorISCL() = a.GetResistorISCL();
    b.GetCapacitorISCL() = a.GetCapacitorISCL();
    // The summaries match for every topology, yet != still finds the difference. Assigning a to b
    // removes it.
    for (WORD t : {0, 1, 2, 3, 4}) {
        a.SetTopology(t);
        b.SetTopology(t);
        EXPECT_EQ(Summary(b), Summary(a)) << t;
    }
    EXPECT_TRUE(b != a);
    b = a;
    EXPECT_FALSE(b != a);

    // A base record followed by the primary section's tag instead of the control tag: the load
    // succeeds, code 400 is logged, the topology 2 from the base record stays, and the parts keep
    // their constructor values.
    ASSERT_TRUE(Load(into, ByteBuilder().Raw(BaseRecord(2)).Str(kPrimarySectionTag).bytes));
    EXPECT_EQ(Logged().back(), Code(kModuleCtlSec, 400));
    EXPECT_EQ(into.GetTopology(), 2);
    EXPECT_EQ(into.GetVoltageSourceIRef().m_dDCMagnitude, 1.0);
    // With the right tag followed by the 16-bit value 1, code 401 is logged and the topology is
    // still 2.
    ASSERT_TRUE(Load(into, ByteBuilder().Raw(BaseRecord(2)).Str(kControlSectionTag).U16(1).bytes));
    EXPECT_EQ(Logged().back(), Code(kModuleCtlSec, 401));
    EXPECT_EQ(into.GetTopology(), 2);
}

TEST_F(ControlSection, SummaryOfEveryVariant) {
    CControlSection c;
    c.SetDefaults();
    // Each part gets a distinct value, so the golden file shows which parts each topology lists.
    // 999 stands for the not-chosen variant.
    c.GetCapacitor4().m_dCapacitance = 4e-9;
    c.GetCapacitor5().m_dCapacitance = 5e-9;
    c.GetCapacitor6().m_dCapacitance = 6e-9;
    c.GetCapacitor7().m_dCapacitance = 7e-9;
    c.GetCapacitor8().m_dCapacitance = 8e-9;
    c.GetCapacitorFF().m_dCapacitance = 9e-9;
    c.GetCapacitorSS().m_dCapacitance = 1e-6;
    c.GetResistor4().m_dResistance = 4.0;
    c.GetResistor5().m_dResistance = 5.0;
    c.GetResistor7().m_dResistance = 7.0;
    c.GetResistor9().m_dResistance = 9.0;
    c.GetResistor9Peak().m_dResistance = 99.0;
    c.GetResistor10().m_dResistance = 10.0;
    c.GetResistorFF().m_dResistance = 11.0;
    c.GetComparator1().m_dDelay = 1e-8;
    c.GetComparator2().m_dDelay = 2e-8;
    c.GetVoltageSourceUE().m_dDCMagnitude = 3.0;
    c.GetVoltageSourceUSS().m_dDCMagnitude = 4.0;
    c.GetVoltageSourceUI().m_dDCMagnitude = 6.0;
    ExpectGolden("CControlSection_summary.txt", SummariesOf(c, {0, 1, 2, 3, 4, 999}));

    // Topology 7 matches no variant: the summary has only its heading, and code 402 is logged.
    c.SetTopology(7);
    EXPECT_EQ(Summary(c), "\r\n\r\nControl Section:  ");
    EXPECT_EQ(Logged().back(), Code(kModuleCtlSec, 402));
}

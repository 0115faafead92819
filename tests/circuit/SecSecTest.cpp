/*
 * Tests the secondary section of output 3 (output number 2, counted from 0) against a fixture
 * document with outputs 1 to 3 enabled. Check empties the sink and the document's list of
 * modified-flag calls, then runs CheckChosen with reporting on, so each test sees only that
 * check's boxes and flag calls. The primary section's variant decides whether the secondary
 * topology stays and which switches are checked for cross conduction with synchronous rectifiers.
 * The rest covers presets, the archive's leading fields, a stored output number that disagrees, a
 * wrong tag and the summaries.
 */
#include "PwrSectionsSupport.h"

using namespace circuit_test;

namespace {

class SecondarySection : public ReportingTest {
protected:
    void SetUp() override {
        ReportingTest::SetUp();
        EnableOutputs(doc_.requirements, {1, 2, 3});
        // Number 2 is output 3 as the messages show it; Msg3 puts that 3 into "%1".
        sec_.SetOutputNumber(2);
    }
    void Check() {
        sink_.Clear();
        doc_.modifiedCalls.clear();
        sec_.CheckChosen(TRUE);
    }
    // Replaces the first "%1" of the message with "3"; the message must contain it.
    std::string Msg3(UINT id) {
        std::string text = Msg(id);
        return text.replace(text.find("%1"), 2, "3");
    }

    PwrDoc doc_;
    CSecondarySection sec_;
};

void NameParts(CSecondarySection& s) {
    s.GetDiodeRectifier1().m_strName = "D Rect 1";
    s.GetDiodeRectifier2().m_strName = "D Rect 2";
    s.GetTransistorRectifier1().m_strName = "Q Rect 1";
    s.GetTransistorRectifier2().m_strName = "Q Rect 2";
}

}  // namespace

// With output 3 disabled the section is valid however it is set.
TEST_F(SecondarySection, DisabledOutputIsValid) {
    EnableOutputs(doc_.requirements, {1});
    Check();
    EXPECT_TRUE(sec_.IsValid());
    EXPECT_TRUE(sink_.boxes.empty());
}

// The topology is never set, so the check reports 52118 naming output 3, even with synchronous
// rectifiers and zero times.
TEST_F(SecondarySection, NotChosenNamesTheOutput) {
    doc_.primarySection.SetTopology(8);
    sec_.SetSynchronous(1);
    SetTiming(sec_.GetTransistorRectifier2(), 0, 0, 0, 0);
    Check();
    EXPECT_FALSE(sec_.IsValid());
    EXPECT_EQ(sink_.boxes, std::vector<std::string>{Msg3(52118)});
}

TEST_F(SecondarySection, PrimaryVariantDecidesWhetherTheTopologyStays) {
    struct Case {
        WORD primary;
        WORD before;
        WORD after;
        bool modified;
        bool valid;
    };
    // Under two-switch primary 0 a secondary topology of 1 becomes 999 with one modified-flag call
    // passing TRUE; a topology already 999 is left alone and sets no flag. Primaries 8 and 999
    // keep topology 1.
    const Case cases[] = {
        {0, 1, 999, true, false},     // damaged topology under a two-switch primary
        {7, 999, 999, false, false},  // already not chosen: no change, nothing to save
        {0, 0, 0, false, true},
        {8, 1, 1, false, true},       // a passive clamp keeps it
        {999, 1, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("primary " + std::to_string(c.primary) + " secondary " + std::to_string(c.before));
        doc_.primarySection.SetTopology(c.primary);
        sec_.SetTopology(c.before);
        Check();
        EXPECT_EQ(sec_.GetTopology(), c.after);
        EXPECT_EQ(doc_.modifiedCalls, c.modified ? std::vector<BOOL>{TRUE} : std::vector<BOOL>{});
        EXPECT_EQ(sec_.IsValid(), c.valid ? 1 : 0);
        EXPECT_EQ(sink_.boxes.size(), c.valid ? 0u : 1u);
    }
}

// Synchronous rectifiers against the clamp switch SW2 (active clamp only)
// and against the main switch SW1; equal sums pass.
TEST_F(SecondarySection, CrossConductionWithSynchronousRectifiers) {
    struct Case {
        WORD primary;
        BOOL synchronous;
        double q1[4];
        double q2[4];
        std::vector<UINT> messages;
    };
    const double t = 1e-8;
    // 52031 appears only with the active-clamp variants 6 and 7; 52133 appears with 0, 7 and 8.
    // With synchronous rectifiers off nothing is reported, whatever the times.
    const Case cases[] = {
        {6, 1, {t, t, t, t}, {t, t, t, t}, {}},
        {6, 1, {0, t, t, t}, {t, t, t, t}, {52031}},
        {7, 1, {0, t, 2 * t, t}, {0, t, 2 * t, t}, {52031, 52031, 52133, 52133}},
        {0, 1, {0, t, 2 * t, t}, {0, t, 2 * t, t}, {52133, 52133}},
        {8, 1, {0, t, 2 * t, t}, {0, t, t, t}, {52133}},
        {7, 0, {0, t, 2 * t, t}, {0, t, 2 * t, t}, {}},
    };
    sec_.SetTopology(0);
    for (const Case& c : cases) {
        SCOPED_TRACE("primary " + std::to_string(c.primary) + " synchronous " + std::to_string(c.synchronous));
        doc_.primarySection.SetTopology(c.primary);
        sec_.SetSynchronous(c.synchronous);
        SetTiming(sec_.GetTransistorRectifier1(), c.q1[0], c.q1[1], c.q1[2], c.q1[3]);
        SetTiming(sec_.GetTransistorRectifier2(), c.q2[0], c.q2[1], c.q2[2], c.q2[3]);
        Check();
        // Each message as written, then the times that overlap.
        ASSERT_EQ(sink_.boxes.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(sink_.boxes[i].rfind(Msg(c.messages[i]) + "\n", 0), 0u) << sink_.boxes[i];
        EXPECT_EQ(sec_.IsValid(), c.messages.empty() ? 1 : 0);
    }
    // The rectifier named by its output, the clamp switch by the primary section.
    doc_.primarySection.SetTopology(6);
    sec_.SetSynchronous(1);
    SetTiming(sec_.GetTransistorRectifier1(), 0, t, t, t);
    SetTiming(sec_.GetTransistorRectifier2(), t, t, t, t);
    // Rectifier 1's 0 + 1e-8 = 1e-8 s is named below SW2's turn-off 1e-8 + fall 3e-8 = 4e-8 s; the
    // rectifier is labelled by output 3, SW2 by the primary section.
    SetTiming(doc_.primarySection.GetSwitchSW2(), t, t, t, 3 * t);
    Check();
    EXPECT_EQ(sink_.boxes,
              std::vector<std::string>{
                  Msg(52031) +
                  "\nTransistor Rectifier 1 turn on delay of the secondary section of output 3 (0 seconds) + Transistor "
                  "Rectifier 1 rise time of the secondary section of output 3 (1e-008 seconds) = 1e-008 seconds, below "
                  "Field Effect Transistor SW2 turn off delay of the primary section (1e-008 seconds) + Field Effect "
                  "Transistor SW2 fall time of the primary section (3e-008 seconds) = 4e-008 seconds."});
}

TEST_F(SecondarySection, DefaultsKeepTopologyAndOutput) {
    sec_.SetTopology(0);
    sec_.SetSynchronous(1);
    sec_.SetRectifier1Kind(0);
    // SetDefaults keeps topology 0 and output number 2, clears synchronous and sets rectifier 1's
    // kind to 1.
    sec_.SetDefaults();
    EXPECT_EQ(sec_.GetTopology(), 0);
    EXPECT_EQ(sec_.GetOutputNumber(), 2);
    EXPECT_FALSE(sec_.IsSynchronous());
    EXPECT_EQ(sec_.GetRectifier1Kind(), 1);
    CDiode d0;
    d0.SetDefaults(0);
    EXPECT_FALSE(sec_.GetDiodeRectifier2() != d0);
}

TEST_F(SecondarySection, StoresLoadsAndCompares) {
    sec_.SetDefaults();
    sec_.SetTopology(0);
    sec_.SetSynchronous(1);
    sec_.SetRectifier1Kind(0);
    sec_.SetRectifier2Kind(0);
    NameParts(sec_);
    CSecondarySection into;
    into.SetOutputNumber(2);
    ExpectRoundTrip(sec_, into);

    // Fields and records in order: output number, flags, records.
    const Bytes bytes = Store(sec_);
    // The expected start: the base record with topology 0 and the current flags, the tag header,
    // output number 2 as 16 bits, then synchronous 1 and the two rectifier kinds 0 and 0 as 32
    // bits each.
    const Bytes head = ByteBuilder()
                           .Raw(BaseRecord(0, sec_.IsValid(), sec_.NeedsDefaults()))
                           .Header(kSecondarySectionTag)
                           .U16(2)
                           .I32(1)
                           .I32(0)
                           .I32(0)
                           .bytes;
    ASSERT_GT(bytes.size(), head.size());
    // Only this prefix is compared; the part records after it are covered by the round trip above.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(head.size())), head);

    CSecondarySection other;
    other = sec_;
    other.GetTransistorRectifier2().m_dFallTime = 1.0;
    EXPECT_TRUE(other != sec_);
    other = sec_;
    // The output number alone makes two sections differ.
    other.SetOutputNumber(3);
    EXPECT_TRUE(other != sec_);
}

// The output number is the member's position; a file that says otherwise
// is damaged and the number stays.
TEST_F(SecondarySection, StoredOutputNumberMustMatchThePosition) {
    sec_.SetTopology(0);
    NameParts(sec_);
    CSecondarySection into;
    into.SetOutputNumber(1);
    // A record stored for number 2 loaded into number 1 keeps 1 and still reads the rest,
    // rectifier names included; no box, one replacement line and code 1303.
    ASSERT_TRUE(Load(into, Store(sec_)));
    EXPECT_EQ(into.GetOutputNumber(), 1);
    EXPECT_EQ(into.GetDiodeRectifier2().m_strName, "D Rect 2");
    EXPECT_TRUE(sink_.boxes.empty());
    EXPECT_EQ(TakeReplacedValues(), std::vector<std::string>{"The output number of the secondary section of output 2: read 2, used 1"});
    EXPECT_EQ(Logged().back(), Code(kModuleSecSec, 1303));
}

TEST_F(SecondarySection, WrongTagKeepsOutputNumberAndTopology) {
    CSecondarySection into;
    into.SetOutputNumber(3);
    into.SetSynchronous(1);
    // A wrong tag after the base record keeps output number 3 and topology 0 but clears
    // synchronous, logging 1300.
    ASSERT_TRUE(Load(into, ByteBuilder().Raw(BaseRecord(0)).Str("<PRIMARY_SECTION_DATA>").bytes));
    EXPECT_EQ(into.GetOutputNumber(), 3);
    EXPECT_EQ(into.GetTopology(), 0);
    EXPECT_FALSE(into.IsSynchronous());
    EXPECT_EQ(Logged().back(), Code(kModuleSecSec, 1300));
    ResetFileWarnings();
    // The right tag followed by 2 in the 16-bit field after it logs 1301 instead.
    ASSERT_TRUE(Load(into, ByteBuilder().Raw(BaseRecord(0)).Str(kSecondarySectionTag).U16(2).bytes));
    EXPECT_EQ(Logged().back(), Code(kModuleSecSec, 1301));
}

TEST_F(SecondarySection, SummaryOfEveryVariant) {
    sec_.SetDefaults();
    NameParts(sec_);
    std::string text = SummariesOf(sec_, {0, 999});
    sec_.SetSynchronous(1);
    sec_.SetRectifier1Kind(0);
    sec_.SetRectifier2Kind(0);
    text += "synchronous" + SummariesOf(sec_, {0});
    sec_.SetOutputNumber(7);
    // Output number 7 still prints, under topology 999.
    text += "output number 7" + SummariesOf(sec_, {999});
    ExpectGolden("CSecondarySection_summary.txt", text);

    sec_.SetTopology(1);
    // Topology 1 prints only the heading and logs code 1302.
    EXPECT_EQ(Summary(sec_), "\r\n\r\nSecondary Section:  ");
    EXPECT_EQ(Logged().back(), Code(kModuleSecSec, 1302));
}

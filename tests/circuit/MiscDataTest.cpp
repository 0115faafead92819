/*
 * Checks the byte layout, load, copy and comparison of the miscellaneous-data record and the
 * user-specified data record, then the insertion rule of the transient time/magnitude tables. Each
 * record is built from a sample, stored and compared byte for byte against a ByteBuilder layout
 * and a golden file. It is then loaded back and compared with operator!=. Damaged inputs are
 * loaded to show what falls back to defaults and what the ReportingTest fixture captures: message
 * boxes in sink_, Logged() entries and TakeReplacedValues().
 */
#include "CircuitTestSupport.h"
#include "circuit/LoadCheck.h"

using namespace circuit_test;

namespace {

// Adds nothing to ReportingTest; it only groups these tests under one name.
class DocumentData : public ReportingTest {};

// Gives every stored field a value other than its default, so a round trip or comparison that
// drops a field shows it.
CMiscData SampleMisc() {
    CMiscData m;
    m.m_nCircuitType = 0;
    m.SetCircuitComplete(1);
    m.SetShowMessages(1);
    // Five 16-bit words stored in order after the three 32-bit fields; 0xFFFF checks that a
    // full-width word comes back unchanged.
    m.m_wReserved = {1, 2, 3, 0xFFFF, 5};
    // Written to the file as the 16-bit word 2 and read back as 2.
    m.m_nAutoDesign = CMiscData::AUTO_DESIGN_NEVER;
    // The test checks the 300-character size after the load.
    m.SetNotes(std::string(300, 'n'));
    return m;
}

// Every value differs from the CUSData() default, so the damaged-value test can count exactly one
// field that changed after a repair.
CUSData SampleUS() {
    CUSData u;
    u.m_dOffResistance = 2.5e7;
    u.m_nIterationLimit = 80;
    u.m_nStabilizationCycles = 4;
    // Stored as the 32-bit value 2.
    u.m_nDataSampling = CUSData::SAMPLING_PEAK;
    u.m_dLargeStepFactor = 0.5;
    u.m_dLargeStepLowerLimit = 2e-7;
    u.m_dSmallStepFactor = 0.75;
    u.m_dSmallStepLowerLimit = 1e-8;
    return u;
}

}  // namespace

TEST_F(DocumentData, MiscDataArchiveAndAutoDesign) {
    const CMiscData m = SampleMisc();
    // Layout: tagged header, then three 32-bit ints, five reserved 16-bit words, the auto-design
    // word as 16 bits, and the notes string.
    const Bytes expected = ByteBuilder()
                               .Header("<MISC_DATA>")
                               .I32(0)
                               .I32(1)
                               .I32(1)
                               .U16(1)
                               .U16(2)
                               .U16(3)
                               .U16(0xFFFF)
                               .U16(5)
                               .U16(2)
                               .Str(std::string(300, 'n'))
                               .bytes;
    EXPECT_EQ(Store(m), expected);
    ExpectGolden("MiscData.bin", AsString(expected));

    CMiscData loaded;
    EXPECT_TRUE(Load(loaded, expected));
    // The record has only operator!=, so equality is written as "not different".
    EXPECT_FALSE(loaded != m);
    EXPECT_EQ(loaded.GetNotes().size(), 300u);
    EXPECT_EQ(loaded.m_nAutoDesign, 2);
    // A loaded NEVER (2) is not enabled, and EnableAutoDesign leaves 2 in place. On a
    // default-constructed record the same call does enable it.
    EXPECT_FALSE(loaded.IsAutoDesignEnabled());
    loaded.EnableAutoDesign();
    EXPECT_EQ(loaded.m_nAutoDesign, 2);

    CMiscData fresh;
    fresh.EnableAutoDesign();
    EXPECT_TRUE(fresh.IsAutoDesignEnabled());

    // The 16-bit auto-design word widens without sign.
    Bytes wide = expected;
    // Builds the same fields with zero values to get the offset of the auto-design word: the
    // header plus 3 × 4 bytes plus 5 × 2 bytes.
    const size_t at = ByteBuilder().Header("<MISC_DATA>").I32(0).I32(0).I32(0).U16(0).U16(0).U16(0).U16(0).U16(0).bytes.size();
    // FE then FF, low byte first, is the word 0xFFFE. Reading it as 65534 rather than -2 shows the
    // word is zero-extended into m_nAutoDesign.
    wide[at] = 0xFE;
    wide[at + 1] = 0xFF;
    EXPECT_TRUE(Load(loaded, wide));
    EXPECT_EQ(loaded.m_nAutoDesign, 65534);
}

// Assignment copies every field but m_strTag, and != ignores the tag as well. The copy keeps
// "<OTHER>" yet still compares equal.
TEST_F(DocumentData, MiscDataCopyAndCompareEveryFieldButTheTag) {
    const CMiscData m = SampleMisc();
    CMiscData copy;
    copy.m_strTag = "<OTHER>";
    copy = m;
    EXPECT_EQ(copy.m_strTag, "<OTHER>");
    EXPECT_FALSE(copy != m);
    using Change = void (*)(CMiscData&);
    // One change for each stored field, six in all, each to a value SampleMisc does not use.
    const Change changes[] = {
        [](CMiscData& x) { x.m_nCircuitType = 2; },   [](CMiscData& x) { x.SetCircuitComplete(0); },
        [](CMiscData& x) { x.SetShowMessages(0); },   [](CMiscData& x) { x.m_wReserved[4] = 6; },
        [](CMiscData& x) { x.m_nAutoDesign = 1; },    [](CMiscData& x) { x.SetNotes("short"); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // A fresh copy for each change, so each comparison sees only one altered field.
        CMiscData changed = m;
        changes[i](changed);
        EXPECT_TRUE(changed != m) << "change " << i;
    }
}

// Two damaged inputs: a wrong tag, and the right tag followed by schema word 1. Load still returns
// true for both. The record resets to defaults with its tag restored, and the log gets box 52080
// or 52081, then module 56054's code 3200 or 3201.
TEST_F(DocumentData, MiscDataLoadFailures) {
    struct Case {
        Bytes bytes;
        UINT box;
        int code;
    };
    const Case cases[] = {{ByteBuilder().Str("<MISC>").bytes, 52080, 3200},
                          {ByteBuilder().Str("<MISC_DATA>").U16(1).bytes, 52081, 3201}};
    for (const Case& c : cases) {
        // Starts each case afresh, so Logged() holds exactly the two entries of this load.
        NewLoad();
        CMiscData m = SampleMisc();
        // Failure is reported through the log, not through the return value.
        EXPECT_TRUE(Load(m, c.bytes));
        EXPECT_FALSE(m != CMiscData());
        EXPECT_EQ(m.m_strTag, "<MISC_DATA>");
        EXPECT_EQ(Logged(), (std::vector<std::string>{Msg(c.box), Code(56054, c.code)}));
    }
}

// The expected bytes have no field for the data-logging switch. Layout: header, off resistance as
// a double, three 32-bit ints, then the four step doubles.
TEST_F(DocumentData, UserSpecifiedDataArchiveKeepsTheLoggingSwitch) {
    CUSData u = SampleUS();
    u.SetDataLogging(1);
    const Bytes expected = ByteBuilder()
                               .Header("<US_DATA>")
                               .F64(2.5e7)
                               .I32(80)
                               .I32(4)
                               .I32(2)
                               .F64(0.5)
                               .F64(2e-7)
                               .F64(0.75)
                               .F64(1e-8)
                               .bytes;
    EXPECT_EQ(Store(u), expected);
    ExpectGolden("USData.bin", AsString(expected));

    CUSData loaded;
    EXPECT_TRUE(Load(loaded, expected));
    EXPECT_FALSE(loaded.GetDataLogging());  // not in the file, so not changed by it
    EXPECT_TRUE(loaded != u);               // the switch takes part in the comparison
    // Once the switch matches, the loaded record equals the stored one.
    loaded.SetDataLogging(1);
    EXPECT_FALSE(loaded != u);

    // A damaged record falls back to its defaults but keeps the switch too.
    for (const Bytes& bad : {ByteBuilder().Str("<US>").bytes, ByteBuilder().Str("<US_DATA>").U16(1).bytes}) {
        // Starts from the sample with logging on. After the damaged load, off resistance is back
        // to its default 1e6 while the switch stays set.
        CUSData on = SampleUS();
        on.SetDataLogging(1);
        EXPECT_TRUE(Load(on, bad));
        EXPECT_EQ(on.GetOffResistance(), 1.0e6);
        EXPECT_TRUE(on.GetDataLogging());
    }
    // No NewLoad runs between the two damaged loads. The log holds one box, 52080, then code 5600
    // for the wrong tag and 5601 for the wrong schema.
    const std::vector<std::string> log = Logged();
    EXPECT_EQ(log, (std::vector<std::string>{Msg(52080), Code(56081, 5600), Code(56081, 5601)}));

    // Unlike a load, assignment does carry the logging switch.
    CUSData copy;
    copy = u;
    EXPECT_FALSE(copy != u);
    EXPECT_TRUE(copy.GetDataLogging());
}

// The default of every field, then one store-and-load per damaged value.
TEST_F(DocumentData, UserSpecifiedDataDefaultsAndDamagedValues) {
    const CUSData d;
    EXPECT_EQ(d.GetOffResistance(), 1.0e6);
    EXPECT_EQ(d.GetIterationLimit(), 50);
    EXPECT_EQ(d.GetStabilizationCycles(), 10);
    EXPECT_EQ(d.GetDataSampling(), 0);
    EXPECT_EQ(d.GetLargeStepFactor(), 0.9);
    EXPECT_EQ(d.GetLargeStepLowerLimit(), 1.0e-7);
    EXPECT_EQ(d.GetSmallStepFactor(), 0.98);
    EXPECT_EQ(d.GetSmallStepLowerLimit(), 3.0e-8);
    EXPECT_FALSE(d.GetDataLogging());

    // Each damaged field takes its default; the rest of the record is kept.
    struct Case {
        const char* name;
        // Writes an out-of-range value into one field of the sample.
        void (*damage)(CUSData&);
        // Tells whether that field came back as its default after the store and load.
        bool (*repaired)(const CUSData&);
    };
    // Probes both sides of each range. Off resistance must be a positive number. Sampling 3 and -1
    // are refused. Iteration limits 4 and 2000000000 are refused while 5 and 1000 load. Cycles -1
    // and 10001 are refused while 0 and 10000 load. Large step factors 0 and 1 are refused.
    const Case cases[] = {
        {"off resistance 0", [](CUSData& u) { u.m_dOffResistance = 0.0; },
         [](const CUSData& u) { return u.GetOffResistance() == 1.0e6; }},
        {"off resistance -1", [](CUSData& u) { u.m_dOffResistance = -1.0; },
         [](const CUSData& u) { return u.GetOffResistance() == 1.0e6; }},
        {"off resistance not a number", [](CUSData& u) { u.m_dOffResistance = std::nan(""); },
         [](const CUSData& u) { return u.GetOffResistance() == 1.0e6; }},
        {"sampling 3", [](CUSData& u) { u.m_nDataSampling = 3; },
         [](const CUSData& u) { return u.GetDataSampling() == 0; }},
        {"sampling -1", [](CUSData& u) { u.m_nDataSampling = -1; },
         [](const CUSData& u) { return u.GetDataSampling() == 0; }},
        {"iteration limit 4", [](CUSData& u) { u.m_nIterationLimit = 4; },
         [](const CUSData& u) { return u.GetIterationLimit() == 50; }},
        {"two billion iterations", [](CUSData& u) { u.m_nIterationLimit = 2000000000; },
         [](const CUSData& u) { return u.GetIterationLimit() == 50; }},
        {"negative cycles", [](CUSData& u) { u.m_nStabilizationCycles = -1; },
         [](const CUSData& u) { return u.GetStabilizationCycles() == 10; }},
        {"10001 cycles", [](CUSData& u) { u.m_nStabilizationCycles = 10001; },
         [](const CUSData& u) { return u.GetStabilizationCycles() == 10; }},
        {"large step factor 0", [](CUSData& u) { u.m_dLargeStepFactor = 0.0; },
         [](const CUSData& u) { return u.GetLargeStepFactor() == 0.9; }},
        {"large step factor 1", [](CUSData& u) { u.m_dLargeStepFactor = 1.0; },
         [](const CUSData& u) { return u.GetLargeStepFactor() == 0.9; }},
        {"large step limit 0", [](CUSData& u) { u.m_dLargeStepLowerLimit = 0.0; },
         [](const CUSData& u) { return u.GetLargeStepLowerLimit() == 1.0e-7; }},
        {"small step factor not a number", [](CUSData& u) { u.m_dSmallStepFactor = std::nan(""); },
         [](const CUSData& u) { return u.GetSmallStepFactor() == 0.98; }},
        {"small step limit negative", [](CUSData& u) { u.m_dSmallStepLowerLimit = -3e-8; },
         [](const CUSData& u) { return u.GetSmallStepLowerLimit() == 3.0e-8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty log, boxes and replaced-value list.
        NewLoad();
        CUSData u = SampleUS();
        c.damage(u);
        CUSData loaded;
        EXPECT_TRUE(Load(loaded, Store(u)));
        EXPECT_TRUE(c.repaired(loaded));
        // Whatever was damaged, the off resistance that comes back is finite and positive.
        EXPECT_TRUE(IsFinitePositive(loaded.GetOffResistance()));
        // Only the damaged field changed.
        const CUSData sample = SampleUS();
        // Each comparison adds 0 or 1. Since SampleUS differs from every default, only the
        // repaired field counts, so the sum must be 1.
        const int changed = (loaded.GetOffResistance() != sample.GetOffResistance()) +
                            (loaded.GetIterationLimit() != sample.GetIterationLimit()) +
                            (loaded.GetStabilizationCycles() != sample.GetStabilizationCycles()) +
                            (loaded.GetDataSampling() != sample.GetDataSampling()) +
                            (loaded.GetLargeStepFactor() != sample.GetLargeStepFactor()) +
                            (loaded.GetLargeStepLowerLimit() != sample.GetLargeStepLowerLimit()) +
                            (loaded.GetSmallStepFactor() != sample.GetSmallStepFactor()) +
                            (loaded.GetSmallStepLowerLimit() != sample.GetSmallStepLowerLimit());
        EXPECT_EQ(changed, 1);
        // A NaN is mended as it is read, before the record looks at it; outside a design file's
        // read it is the unspecific warning. Any other value is named.
        const bool nan = std::string(c.name).find("not a number") != std::string::npos;
        // A NaN shows box 52080 and records no replaced value. Any other bad value shows no box,
        // records a replaced value and logs code 5602 of module 56081.
        EXPECT_EQ(sink_.boxes, nan ? std::vector<std::string>{Msg(52080)} : std::vector<std::string>{});
        EXPECT_EQ(TakeReplacedValues().empty(), nan);
        const std::vector<std::string> logged =
            nan ? std::vector<std::string>{Msg(52080)} : std::vector<std::string>{Code(56081, 5602)};
        EXPECT_EQ(Logged(), logged);
    }

    // The ends of the dialog's ranges are sound.
    NewLoad();
    // The lowest values that load unchanged. Sampling keeps its default 0.
    CUSData low;
    low.m_dOffResistance = 100.0;
    low.m_nIterationLimit = 5;
    low.m_nStabilizationCycles = 0;
    low.m_dLargeStepFactor = 0.5;
    low.m_dLargeStepLowerLimit = 1.0e-9;
    low.m_dSmallStepFactor = 0.8;
    low.m_dSmallStepLowerLimit = 1.0e-10;
    // The highest values that load unchanged. Peak sampling (2) is the top of the sampling range,
    // as 3 is refused above.
    CUSData high;
    high.m_dOffResistance = 1.0e9;
    high.m_nIterationLimit = 1000;
    high.m_nStabilizationCycles = 10000;
    high.m_nDataSampling = CUSData::SAMPLING_PEAK;
    high.m_dLargeStepFactor = 0.9999;
    high.m_dLargeStepLowerLimit = 1.0e-5;
    high.m_dSmallStepFactor = 0.999;
    high.m_dSmallStepLowerLimit = 1.0e-6;
    for (const CUSData* edge : {&low, &high}) {
        CUSData loaded;
        EXPECT_TRUE(Load(loaded, Store(*edge)));
        EXPECT_FALSE(loaded != *edge);
    }
    // Values at the ends raise no box and no log entry.
    EXPECT_TRUE(sink_.boxes.empty());
    EXPECT_TRUE(Logged().empty());
}

// The table starts zeroed across all 102 points. Insert refuses a negative or NaN time and
// replaces the magnitude when the time is already stored. Otherwise it appends until 102 points
// are held.
TEST(TransientTables, InsertionRule) {
    TimeMagnitudeTable t;
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(t.points[0].time, 0.0);
    EXPECT_EQ(t.points[101].time, 0.0);
    EXPECT_EQ(t.cursor[0], 0);

    EXPECT_TRUE(t.Insert(0.0, 5.0));
    EXPECT_EQ(t.count, 1);
    EXPECT_TRUE(t.Insert(0.0, 7.0));  // same time: replaces the magnitude
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.points[0].magnitude, 7.0);
    EXPECT_FALSE(t.Insert(-1.0e-9, 1.0));
    EXPECT_FALSE(t.Insert(std::nan(""), 1.0));
    EXPECT_EQ(t.count, 1);

    // Appended in arrival order, up to 102 points; the 103rd is refused but
    // a stored time can still be updated.
    for (int i = 1; i < 102; ++i) EXPECT_TRUE(t.Insert(double(103 - i), double(i)));
    EXPECT_EQ(t.count, 102);
    EXPECT_EQ(t.points[1].time, 102.0);
    // A full table refuses a new time, but an existing time (102 at index 1) still takes a new
    // magnitude.
    EXPECT_FALSE(t.Insert(500.0, 1.0));
    EXPECT_EQ(t.count, 102);
    EXPECT_TRUE(t.Insert(102.0, -3.0));
    EXPECT_EQ(t.points[1].magnitude, -3.0);

    // Clear resets the count, every cursor and the stored times to zero, here after a cursor set
    // to 9 and one insert.
    TimeMagnitudeTable3 t3;
    t3.cursor[2] = 9;
    t3.Insert(1.0, 1.0);
    t3.Clear();
    EXPECT_EQ(t3.count, 0);
    EXPECT_EQ(t3.cursor[2], 0);
    EXPECT_EQ(t3.points[0].time, 0.0);
}

/*
 * Checks the primary section's design check and its record handling against a fixture document fed
 * 100 V DC with no line rectifier, output 1 enabled and a 10:1 primary-to-secondary turns ratio.
 * Each check test changes topology, turns, winding connections, targets or switch times, then
 * calls Check, which empties the sink and runs CheckChosen with reporting on, and compares IsValid
 * with the boxes shown. Realizability limits follow from line voltage, primary turns and each
 * output's effective secondary turns, so the cases pin the limit on both sides. The later tests
 * cover presets, archive round trips, comparison, damaged records and the summary of every
 * variant.
 */
#include <cmath>

#include "PwrSectionsSupport.h"

using namespace circuit_test;

namespace {

using X = CPwrTransformer;

// A design fed by a DC line source of `volts` without line rectifier, so
// that the rectified input voltage is the source voltage itself.
class PrimaryCheck : public ReportingTest {
protected:
    // The base SetUp runs first; then the input is made exactly the 100 V DC magnitude, so each
    // limit below is plain arithmetic on the turns.
    void SetUp() override {
        ReportingTest::SetUp();
        doc_.lineFilter.SetLineSourceType(CLineFilter::SOURCE_DC);
        doc_.lineFilter.GetLineVoltage().m_dDCMagnitude = 100.0;
        doc_.lineRectifier.SetTopology(CLineRectifier::RECT_NONE);
        EnableOutputs(doc_.requirements, {1});
        // With Np = 10 and N1 = 1 the resonant-reset limit of output 1 is 100 / 10 * 1 = 10 V, the
        // figure the later cases measure against.
        Xfmr().m_dTurns[X::kPrimary] = 10.0;
        Xfmr().m_dTurns[X::kSecondary1] = 1.0;
    }
    CPrimarySection& Primary() { return doc_.primarySection; }
    CPwrTransformer& Xfmr() { return doc_.primarySection.GetPowerTransformer(); }
    void SetTarget(int output, double volts) { doc_.requirements.GetOutput(output - 1)->SetTargetVoltage(volts); }
    // The sink is emptied first so the boxes compared afterwards come from this check alone;
    // passing TRUE asks for boxes, while FALSE shows none and leaves the verdict unchanged, as
    // EveryTestRunsInOrder proves.
    void Check() {
        sink_.Clear();
        Primary().CheckChosen(doc_.requirements, TRUE);
    }
    // The box of a target the line and turns do not reach: the message, then its output.
    static std::string Unreached(int output) {
        return Msg(52166) + "\nTarget voltage of output " + std::to_string(output) + ".";
    }

    // The fixture's whole document; the primary section, line filter, line rectifier and
    // requirements are its members and are changed in place by each test.
    PwrDoc doc_;
};

}  // namespace

// The topology is never set, so the section stays not chosen; even with Np at zero, which alone
// brings 52167 in PrimaryTurnsNotPositive, the only box is 52116.
TEST_F(PrimaryCheck, NotChosenReportsOnlyThat) {
    Xfmr().m_dTurns[X::kPrimary] = 0.0;
    Check();
    EXPECT_FALSE(Primary().IsValid());
    EXPECT_EQ(sink_.boxes, Boxes({52116}));
}

// Np = 10, N1 = 1, 100 V: the two-switch limit is 100 / 10 / 2 = 5 V, the
// single switch with Nr = 10 gives 100 / 20 = 5 V, the others 100 / 10 = 10 V.
TEST_F(PrimaryCheck, RealizabilityOfTheTargetVoltage) {
    struct Case {
        WORD topology;
        double target;
        bool valid;
    };
    // A target equal to its limit fails and one 0.01 V below passes, so the bound is strict:
    // topology 0 at 5.0 V is invalid, at 4.99 V valid; topologies 4, 5, 8 and 9 move the same edge
    // up to 10 V.
    const Case cases[] = {
        {0, 5.0, false}, {0, 4.99, true},  {1, 5.0, false}, {1, 4.99, true}, {2, 5.0, false}, {3, 4.99, true},
        {4, 9.99, true}, {4, 10.0, false}, {5, 9.99, true}, {8, 9.99, true}, {9, 10.0, false},
    };
    // Only the single-switch variants 2 and 3 use the reset winding; Nr = 10 doubles their divisor
    // to 20.
    Xfmr().m_dTurns[X::kReset] = 10.0;
    for (const Case& c : cases) {
        SCOPED_TRACE("topology " + std::to_string(c.topology) + " target " + std::to_string(c.target));
        Primary().SetTopology(c.topology);
        SetTarget(1, c.target);
        Check();
        // IsValid yields an integer flag, so the expected bool is turned into 1 or 0 before
        // comparing.
        EXPECT_EQ(Primary().IsValid(), c.valid ? 1 : 0);
        EXPECT_EQ(sink_.boxes, c.valid ? Boxes({}) : std::vector<std::string>{Unreached(1)});
    }
}

// A new section's presets on a 48 V line reach the requirements' preset targets (5 V) on every
// output, in every variant, with one to four outputs.
TEST_F(PrimaryCheck, PresetsReachThePresetTargetsFrom48V) {
    // Only the line voltage changes; the turns stay those SetUp chose until SetDefaults below
    // replaces them with the variant's presets.
    doc_.lineFilter.GetLineVoltage().m_dDCMagnitude = 48.0;
    for (int outputs = 1; outputs <= 4; ++outputs)
        for (WORD topology = 0; topology <= 9; ++topology) {
            SCOPED_TRACE(std::to_string(outputs) + " outputs, topology " + std::to_string(topology));
            // Outputs 1 to `outputs` are enabled each round, so an output left enabled by a larger
            // count cannot carry into a smaller one.
            EnableFirstOutputs(doc_.requirements, outputs);
            for (int k = 1; k <= outputs; ++k) SetTarget(k, 5.0);
            Primary().SetTopology(topology);
            // SetDefaults comes after SetTopology, so the presets are those of the variant just
            // chosen; NewSectionAndDefaults shows that the topology survives the call.
            Primary().SetDefaults();
            Check();
            EXPECT_TRUE(Primary().IsValid());
            EXPECT_TRUE(sink_.boxes.empty());
        }
}

TEST_F(PrimaryCheck, NegativePolarityReachesAnyPositiveTarget) {
    Primary().SetTopology(0);
    // End A to the rectifier gives output 1 negative polarity, as the A-to-rectifier case of
    // WindingPolarityAndEffectiveTurns shows, so a positive 1000 V target, a hundred times the 10
    // V limit, passes with no box.
    Xfmr().m_Connections[X::kEndA] = X::kRectifierOnly;
    SetTarget(1, 1000.0);
    Check();
    EXPECT_TRUE(Primary().IsValid());
    EXPECT_TRUE(sink_.boxes.empty());
}

// Without primary turns nothing can be reached; the design says so once
// and the realizability test, which would divide by them, is left out.
TEST_F(PrimaryCheck, PrimaryTurnsNotPositive) {
    // Zero and a negative count alike must stop the check before any division by Np.
    for (double np : {0.0, -10.0}) {
        SCOPED_TRACE(np);
        Primary().SetTopology(4);
        Xfmr().m_dTurns[X::kPrimary] = np;
        SetTarget(1, 1000.0);
        Check();
        EXPECT_FALSE(Primary().IsValid());
        EXPECT_EQ(sink_.boxes, Boxes({52167}));
        // Called directly, the realizability test returns false too while Np is not positive.
        EXPECT_FALSE(Primary().IsOutputVoltageRealizable(1.0, 1.0, 1, 100.0));
    }
}

TEST_F(PrimaryCheck, SingleSwitchWithoutPositiveTurnsReachesNothing) {
    Primary().SetTopology(2);
    // Variant 2 divides by the reset turns; with Nr negative the test returns false even for a
    // negative target.
    Xfmr().m_dTurns[X::kReset] = -10.0;
    EXPECT_FALSE(Primary().IsOutputVoltageRealizable(-1000.0, 1.0, 1, 100.0));
}

TEST_F(PrimaryCheck, MissingConnectionReportedOnce) {
    Primary().SetTopology(4);
    EnableOutputs(doc_.requirements, {1, 3});
    SetTarget(3, 1.0);
    Xfmr().m_dTurns[X::kSecondary3] = 1.0;
    // End E belongs to output 3's winding, which is in use because output 3 is enabled; one
    // unconnected end gives box 52165 and an invalid section.
    Xfmr().m_Connections[X::kEndE] = X::kNotConnected;
    Check();
    EXPECT_EQ(sink_.boxes, Boxes({52165}));
    EXPECT_FALSE(Primary().IsValid());

    // Winding 1 unconnected as well: still one message.
    Xfmr().m_Connections[X::kEndB] = X::kNotConnected;
    // The connection check reports once, however many used windings are unconnected.
    Check();
    EXPECT_EQ(sink_.boxes, Boxes({52165}));

    // A disabled output's winding may stay unconnected.
    EnableOutputs(doc_.requirements, {1});
    Xfmr().m_Connections[X::kEndB] = X::kRectifierOnly;
    Check();
    EXPECT_TRUE(sink_.boxes.empty());
    EXPECT_TRUE(Primary().IsValid());
}

// The clamp's cross conduction, with the times that overlap: the switch turning on (its delay 0,
// its rise 10 ns) before the other is off (10 ns and 10 ns).
const std::string kSW2OnFirst =
    "Problem:  Switch Timing enables cross conduction\nbetween clamp switch and main primary switch.\nField Effect "
    "Transistor SW2 turn on delay of the primary section (0 seconds) + Field Effect Transistor SW2 rise time of the "
    "primary section (1e-008 seconds) = 1e-008 seconds, below Field Effect Transistor SW1 turn off delay of the primary "
    "section (1e-008 seconds) + Field Effect Transistor SW1 fall time of the primary section (1e-008 seconds) = 2e-008 "
    "seconds.";
// The mirror of kSW2OnFirst: SW1's turn-on sum of 1e-8 s is below SW2's turn-off sum of 2e-8 s.
// Times print with three-digit exponents, and the expected text matches that form.
const std::string kSW1OnFirst =
    "Problem:  Switch Timing enables cross conduction\nbetween clamp switch and main primary switch.\nField Effect "
    "Transistor SW1 turn on delay of the primary section (0 seconds) + Field Effect Transistor SW1 rise time of the "
    "primary section (1e-008 seconds) = 1e-008 seconds, below Field Effect Transistor SW2 turn off delay of the primary "
    "section (1e-008 seconds) + Field Effect Transistor SW2 fall time of the primary section (1e-008 seconds) = 2e-008 "
    "seconds.";

TEST_F(PrimaryCheck, CrossConductionOfTheActiveClamp) {
    struct Case {
        WORD topology;
        double sw1[4];
        double sw2[4];
        std::vector<std::string> boxes;
    };
    // The four times per switch, in the order the messages bear out, are turn-on delay, rise,
    // turn-off delay and fall; a turn-on delay of 0 gives a turn-on sum of 1e-8 s against a
    // turn-off sum of 2e-8 s.
    const double t = 1e-8;
    const Case cases[] = {
        {6, {t, t, t, t}, {t, t, t, t}, {}},                        // equal sums pass
        {7, {t, t, t, t}, {0, t, t, t}, {kSW2OnFirst}},             // SW2 on before SW1 off
        {6, {0, t, t, t}, {t, t, t, t}, {kSW1OnFirst}},             // SW1 on before SW2 off
        {7, {0, t, t, t}, {0, t, t, t}, {kSW2OnFirst, kSW1OnFirst}},  // both
        {8, {0, t, t, t}, {0, t, t, t}, {}},                        // no clamp switch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("topology " + std::to_string(c.topology));
        Primary().SetTopology(c.topology);
        SetTarget(1, 1.0);
        SetTiming(Primary().GetSwitchSW1(), c.sw1[0], c.sw1[1], c.sw1[2], c.sw1[3]);
        SetTiming(Primary().GetSwitchSW2(), c.sw2[0], c.sw2[1], c.sw2[2], c.sw2[3]);
        Check();
        EXPECT_EQ(sink_.boxes, c.boxes);
        // The section is valid exactly when no box was shown, so each cross-conduction box also
        // marks it invalid.
        EXPECT_EQ(Primary().IsValid(), c.boxes.empty() ? 1 : 0);
    }
}

TEST_F(PrimaryCheck, EveryTestRunsInOrder) {
    Primary().SetTopology(6);
    SetTiming(Primary().GetSwitchSW1(), 0, 1e-8, 1e-8, 1e-8);
    SetTiming(Primary().GetSwitchSW2(), 0, 1e-8, 1e-8, 1e-8);
    Xfmr().m_Connections[X::kEndB] = X::kNotConnected;
    // A 10 V target equals variant 6's limit of 100 / 10 = 10 V, so the realizability box appears
    // too, after the connection box and both timing boxes.
    SetTarget(1, 10.0);
    Check();
    EXPECT_EQ(sink_.boxes, (std::vector<std::string>{Msg(52165), kSW2OnFirst, kSW1OnFirst, Unreached(1)}));

    // With Np at zero, 52167 comes first and the realizability box is left out, while the
    // connection and timing checks still run in their order.
    Xfmr().m_dTurns[X::kPrimary] = 0.0;
    Check();
    EXPECT_EQ(sink_.boxes, (std::vector<std::string>{Msg(52167), Msg(52165), kSW2OnFirst, kSW1OnFirst}));

    // Without the report flag the verdict is the same and nothing is shown.
    sink_.Clear();
    // Called without the sink being emptied by Check, so the empty sink below proves FALSE adds
    // nothing.
    Primary().CheckChosen(doc_.requirements, FALSE);
    EXPECT_FALSE(Primary().IsValid());
    EXPECT_TRUE(sink_.boxes.empty());
}

// Secondary turns 1, 2, 4 and 8, so that every effective-turns sum is
// distinct. With Np = 100 and 100 V the limit of output k is T(k) volts
// (resonant reset): a target of s(k) * (T(k) - 0.001) passes and one of
// s(k) * T(k) fails, which pins both the polarity and the effective turns.
TEST_F(PrimaryCheck, WindingPolarityAndEffectiveTurns) {
    struct Case {
        const char* name;
        int outputs;
        int32_t ends[8];  // A to H
        int polarity[4];
        double turns[4];
        bool polarityMessage;  // 52019 logged
    };
    const Case cases[] = {
        {"two linked B-C, A grounded", 2, {2, 1, 1, 3, 2, 3, 2, 3}, {1, 1}, {1, 3}, false},
        {"two linked B-C, A to rectifier", 2, {3, 1, 1, 3, 2, 3, 2, 3}, {-1, -1}, {3, 2}, false},
        {"three, D-E linked with opposite polarity", 3, {2, 3, 2, 1, 1, 2, 2, 3}, {1, 1, -1}, {1, 2, 6}, true},
        {"four stacked upward", 4, {2, 1, 1, 1, 1, 1, 1, 3}, {1, 1, 1, 1}, {1, 3, 7, 15}, false},
        {"four stacked downward", 4, {3, 1, 1, 1, 1, 1, 1, 2}, {-1, -1, -1, -1}, {15, 14, 12, 8}, false},
        {"four separate", 4, {2, 3, 2, 3, 2, 3, 2, 3}, {1, 1, 1, 1}, {1, 2, 4, 8}, false},
    };
    Primary().SetTopology(4);
    Xfmr().m_dTurns[X::kPrimary] = 100.0;
    Xfmr().m_dTurns[X::kSecondary1] = 1.0;
    Xfmr().m_dTurns[X::kSecondary2] = 2.0;
    Xfmr().m_dTurns[X::kSecondary3] = 4.0;
    Xfmr().m_dTurns[X::kSecondary4] = 8.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnableFirstOutputs(doc_.requirements, c.outputs);
        // The eight end codes are copied in order A to H; winding k owns ends 2k-1 and 2k.
        for (int e = 0; e < 8; ++e) Xfmr().m_Connections[size_t(e)] = c.ends[e];
        // Sets every enabled output to its passing target, the limit less 1 mV times its polarity;
        // it runs again before each failing output so only that one output fails.
        auto passing = [&] {
            for (int k = 1; k <= c.outputs; ++k) SetTarget(k, c.polarity[k - 1] * (c.turns[k - 1] - 0.001));
        };
        passing();
        // The log is restarted so Logged returns only this check's lines, which must hold 52019
        // exactly when the case expects it.
        RestartLog();
        Check();
        EXPECT_TRUE(Primary().IsValid());
        EXPECT_TRUE(sink_.boxes.empty());
        const std::vector<std::string> polarityLog = c.polarityMessage ? std::vector<std::string>{Msg(52019)}
                                                                       : std::vector<std::string>{};
        EXPECT_EQ(Logged(), polarityLog);
        for (int k = 1; k <= c.outputs; ++k) {
            SCOPED_TRACE("output " + std::to_string(k));
            passing();
            // For example, "four stacked upward" output 3 has effective turns 1 + 2 + 4 = 7: 6.999
            // V passes and 7 V fails with the box naming output 3.
            SetTarget(k, c.polarity[k - 1] * c.turns[k - 1]);
            Check();
            EXPECT_FALSE(Primary().IsValid());
            EXPECT_EQ(sink_.boxes, std::vector<std::string>{Unreached(k)});
        }
    }
}

TEST_F(PrimaryCheck, RealizabilityStopsAtTheHighestFailingOutput) {
    Primary().SetTopology(4);
    EnableOutputs(doc_.requirements, {1, 2});
    Xfmr().m_dTurns[X::kSecondary2] = 1.0;
    SetTarget(1, 100.0);
    SetTarget(2, 100.0);
    // Both 100 V targets exceed each winding's 10 V limit, yet the only box names output 2, the
    // highest failing output.
    Check();
    EXPECT_EQ(sink_.boxes, std::vector<std::string>{Unreached(2)});
    // Output 2 reached, output 1 not: the box names output 1.
    SetTarget(2, 1.0);
    Check();
    EXPECT_EQ(sink_.boxes, std::vector<std::string>{Unreached(1)});
}

// Input voltage after the rectifier: with Np = N1 = 10 (resonant reset)
// the limit equals it.
TEST_F(PrimaryCheck, InputVoltageAfterTheLineRectifier) {
    struct Case {
        WORD rectifier;
        WORD source;
        double temp;
        double vin;
    };
    const double vd = 0.7;
    // The diode drop at 125 degrees, 100 above 25 where ScaleToOperatingTemp leaves it unscaled
    // (DocumentHelpers in RequireTest): 0.7 * exp(-0.2) is about 0.573 V.
    const double vdHot = 0.7 * std::exp(100.0 * -0.002);
    const Case cases[] = {
        {CLineRectifier::RECT_NONE, CLineFilter::SOURCE_1_PHASE_AC, 25.0, 180.0},
        {CLineRectifier::RECT_HALF_WAVE, CLineFilter::SOURCE_1_PHASE_AC, 25.0, 180.0 - vd},
        {CLineRectifier::RECT_FULL_WAVE_BRIDGE, CLineFilter::SOURCE_1_PHASE_AC, 25.0, 180.0 - 2 * vd},
        {CLineRectifier::RECT_FULL_WAVE_BRIDGE, CLineFilter::SOURCE_1_PHASE_AC, 125.0, 180.0 - 2 * vdHot},
        {CLineRectifier::RECT_FULL_WAVE_SINGLE_CAP, CLineFilter::SOURCE_2_PHASE_AC, 25.0, 360.0 - 2 * vd},
        {CLineRectifier::RECT_FULL_WAVE_SINGLE_CAP, CLineFilter::SOURCE_3_PHASE_AC, 25.0,
         std::sqrt(3.0) * 180.0 - 2 * vd},
        {CLineRectifier::RECT_HALF_WAVE_DOUBLER, CLineFilter::SOURCE_1_PHASE_AC, 25.0, 360.0 - 2 * vd},
        {CLineRectifier::RECT_MULTI_PHASE_DOUBLER, CLineFilter::SOURCE_3_PHASE_AC, 25.0, 360.0 - 2 * vd},
    };
    Primary().SetTopology(4);
    // N1 = Np = 10 under variant 4 makes each output limit equal the rectified input voltage
    // itself.
    Xfmr().m_dTurns[X::kSecondary1] = 10.0;
    doc_.lineFilter.GetLineVoltage().m_dDCMagnitude = 10.0;
    doc_.lineFilter.GetLineVoltage().m_dACPeakMagnitude = 170.0;
    doc_.lineRectifier.GetDiode().m_dForwardVoltage = vd;
    doc_.lineRectifier.GetDiode().m_dForwardVoltageTempCoef = -0.002;
    for (const Case& c : cases) {
        SCOPED_TRACE("rectifier " + std::to_string(c.rectifier) + " source " + std::to_string(c.source));
        doc_.lineRectifier.SetTopology(c.rectifier);
        doc_.lineFilter.SetLineSourceType(c.source);
        doc_.requirements.m_dOperatingTemp = c.temp;
        // Targets one part in 1e9 below and above the expected input voltage pin the limit to it
        // within that margin.
        SetTarget(1, c.vin * (1 - 1e-9));
        Check();
        EXPECT_TRUE(Primary().IsValid());
        SetTarget(1, c.vin * (1 + 1e-9));
        Check();
        EXPECT_FALSE(Primary().IsValid());
    }
}

// ---------------------------------------------------------------------------
// Defaults, archive, comparison, summary

namespace {

// Every record carries its own name, so the summaries show which record
// stands under which caption.
void NameParts(CPrimarySection& p) {
    // The sense amplifier gets a gain of 21 instead of a name, which still sets it apart in the
    // summaries.
    p.GetSenseAmplifier().m_dVoltageGain = 21.0;
    p.GetClampCapacitor().m_strName = "C Clamp";
    p.GetResetCapacitor().m_strName = "C Reset";
    p.GetDiode1And2().m_strName = "D1 D2";
    p.GetClampDiode().m_strName = "D Clamp";
    p.GetCurrentSenseDiode().m_strName = "D Sense";
    p.GetResetDiode().m_strName = "D Reset";
    p.GetClampResistor().m_strName = "R Clamp";
    p.GetSenseResistor().m_strName = "R Sense";
    p.GetPowerTransformer().m_strName = "T Power";
    p.GetCurrentSenseTransformer().m_strName = "T Sense";
    p.GetSwitchSW2().m_strName = "Q SW2";
    p.GetSwitchSW1().m_strName = "Q SW1";
}

using PrimarySection = PwrSectionTest;

}  // namespace

// A new section is not chosen, needs its presets and has a sense resistance of 1e-8 before
// SetDefaults is called.
TEST_F(PrimarySection, NewSectionAndDefaults) {
    CPrimarySection p;
    EXPECT_EQ(p.GetTopology(), kTopologyNotChosen);
    EXPECT_TRUE(p.NeedsDefaults());
    EXPECT_EQ(p.GetClassTag(), kPrimarySectionTag);
    EXPECT_EQ(p.GetSenseResistor().m_dResistance, 1.0e-8);

    p.SetTopology(3);
    p.SetDefaults();
    EXPECT_EQ(p.GetTopology(), 3);
    CResistor r0;
    r0.SetDefaults(0);
    EXPECT_FALSE(p.GetSenseResistor() != r0);
    CTransformer t1;
    t1.SetDefaults(1);
    EXPECT_FALSE(p.GetCurrentSenseTransformer() != t1);
    const CPwrTransformer& x = p.GetPowerTransformer();
    // The presets give the reset winding the primary's turns (10), DC resistance and open
    // inductance.
    EXPECT_EQ(x.m_dTurns[X::kReset], x.m_dTurns[X::kPrimary]);
    EXPECT_EQ(x.m_dTurns[X::kPrimary], 10.0);
    EXPECT_EQ(x.m_dDcResistance[X::kReset], x.m_dDcResistance[X::kPrimary]);
    EXPECT_EQ(x.m_dOpenInductance[X::kReset], x.m_dOpenInductance[X::kPrimary]);
}

TEST_F(PrimarySection, StoresLoadsAndCompares) {
    CPrimarySection p;
    p.SetDefaults();
    p.SetTopology(7);
    NameParts(p);
    // One connection off its preset value, so the round trip covers the connection table too.
    p.GetPowerTransformer().m_Connections[X::kEndD] = X::kAdjacentWinding;
    CPrimarySection q;
    ExpectRoundTrip(p, q);

    // Any member makes a difference, the last one included.
    CPrimarySection r;
    r = p;
    EXPECT_FALSE(r != p);
    // A 1 ns change in SW1's fall time alone makes the records differ.
    r.GetSwitchSW1().m_dFallTime += 1e-9;
    EXPECT_TRUE(r != p);
    r = p;
    r.GetSenseAmplifier().m_dVoltageGain = 1.0;
    EXPECT_TRUE(r != p);
}

TEST_F(PrimarySection, WrongTagOrSchemaFallsBackToDefaults) {
    struct Case {
        Bytes own;
        UINT warning;
        int code;
    };
    // Each case writes a base record of topology 5, then either a wrong tag or the right tag
    // followed by 1 in the 16-bit field after it.
    const Case cases[] = {
        {ByteBuilder().Str("<SECONDARY_SECTION_DATA>").bytes, 52080, 1100},
        {ByteBuilder().Str(kPrimarySectionTag).U16(1).bytes, 52081, 1101},
    };
    for (const Case& c : cases) {
        NewLoad();
        CPrimarySection p;
        p.SetDefaults();
        NameParts(p);
        ASSERT_TRUE(Load(p, ByteBuilder().Raw(BaseRecord(5)).Raw(c.own).bytes));
        // The base record's topology and the class tag survive, while SW1 equals a freshly built
        // transistor and the sense resistance is a new section's 1e-8, despite the presets and
        // names set before the load.
        EXPECT_EQ(p.GetTopology(), 5);
        EXPECT_EQ(p.GetClassTag(), kPrimarySectionTag);
        CTransistorFE builtIn;
        EXPECT_FALSE(p.GetSwitchSW1() != builtIn);
        EXPECT_EQ(p.GetSenseResistor().m_dResistance, 1.0e-8);
        EXPECT_EQ(sink_.boxes, std::vector<std::string>{Msg(c.warning)});
        const std::vector<std::string> log = Logged();
        ASSERT_FALSE(log.empty());
        // The last log line carries the module code and 1100 or 1101, one code per damage.
        EXPECT_EQ(log.back(), Code(kModulePriSec, c.code));
    }
}

TEST_F(PrimarySection, SummaryOfEveryVariant) {
    EnableOutputs(doc_.requirements, {1, 2});
    CPrimarySection p;
    p.SetDefaults();
    NameParts(p);
    // Variants 0 to 9 and also 999, the value the secondary tests mark as not chosen, and 10,
    // compared against a stored golden file.
    ExpectGolden("CPrimarySection_summary.txt", SummariesOf(p, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 999, 10}));

    // Only the single-switch variants print the reset winding.
    for (WORD t = 0; t <= 9; ++t) {
        p.SetTopology(t);
        // The reset winding is printed for variants 2 and 3 only.
        EXPECT_EQ(Summary(p).find("Reset Winding") != std::string::npos, t == 2 || t == 3) << t;
    }
    RestartLog();
    p.SetTopology(10);
    // Variant 10 prints just the heading and logs code 1102.
    EXPECT_EQ(Summary(p), std::string("\r\n\r\nPrimary Section:  "));
    EXPECT_EQ(Logged(), std::vector<std::string>{Code(kModulePriSec, 1102)});
}

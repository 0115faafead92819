// Problem Check lists what a user can mend: each entry names a value that is wrong whatever else
// the user puts right, never one whose range follows another value already refused (a knock-on
// with a range no value can meet), never one value twice, and never an entry that comes and goes
// with an unrelated part. Put right the values in the list's order, and Start refuses the next one
// listed each time, until it takes the design.
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <regex>
#include <set>

#include "AppFixture.h"
#include "analysis/context/AnalPartNames.h"
#include "app/AnalSupport.h"
#include "app/DesignDoc.h"
#include "circuit/SetupForms.h"
#include "designs/Designs.h"
#include "platform/core/Format.h"

namespace {

namespace forms = part_forms;

// A quiet NaN used as a spoil. Several cases expect such a value to be listed as a value the
// design does not give, not as a figure outside a range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An entry without its range: the value it names and how it is refused.
std::string Named(const std::string& entry) { return std::regex_replace(entry, std::regex(R"( \([^()]*\))"), ""); }

// The ranges of an entry that no value can meet ("from 5 to 1", "above 3 and below 3").
std::vector<std::string> RangesNoValueMeets(const std::string& entry) {
    // Collects each range text in the entry whose ends cannot hold any value; an empty result
    // means every range the entry states can be met.
    std::vector<std::string> found;
    // A figure as the entries print it: a signed decimal with optional exponent, or inf, -inf or
    // nan, captured as one group so both ends of a range can be read.
    const std::string number = R"(([-+0-9.eE]+|inf|-inf|nan))";
    const std::regex closed("from " + number + " to " + number);
    const std::regex open("above " + number + " and below " + number);
    // A closed range is empty when its lower end is above its upper one. Writing the test as not
    // (lo <= hi) also catches a NaN at either end, because every comparison with NaN is false.
    // Example: "from 5 to 1" gives 5 <= 1 false, so it is collected; "from 1 to 5" is not.
    for (auto it = std::sregex_iterator(entry.begin(), entry.end(), closed); it != std::sregex_iterator(); ++it)
        if (!(std::stod((*it)[1]) <= std::stod((*it)[2]))) found.push_back(it->str());
    // An open range excludes both ends, so it needs a strictly lower start: "above 3 and below 3"
    // gives 3 < 3 false and is collected, while "from 3 to 3" above would pass.
    for (auto it = std::sregex_iterator(entry.begin(), entry.end(), open); it != std::sregex_iterator(); ++it)
        if (!(std::stod((*it)[1]) < std::stod((*it)[2]))) found.push_back(it->str());
    return found;
}

// Each test rebuilds the design with Make before each case, so cases share only the open document
// and the message sink, which the helpers clear before reading.
class ProblemCheckWalk : public AppTest {
protected:
    // The document factory is set before Start so the application opens design documents; an
    // assertion failure here stops the test before any case runs.
    void SetUp() override {
        AppTest::SetUp();
        app_.SetDocumentFactory(&designs_);
        ASSERT_TRUE(Start(""));
    }
    // Dereferences the open document, so it needs one to be open; Start and each File New in Make
    // provide it.
    CPwrQuorraDoc& Design() { return app_.GetDocument()->Design(); }

    // Builds a fresh design, then applies the spoil, then rechecks every section; the lists the
    // tests read come from that state.
    void Make(void (*build)(CPwrQuorraDoc&), const std::function<void(CPwrQuorraDoc&)>& spoil = nullptr) {
        // The modified flag of the design being left is cleared before File New replaces it.
        Design().SetModifiedFlag(FALSE);
        app_.OnFileNew();
        build(Design());
        // The analysis kind is set before the spoil, so a spoil may switch it again, as the sweep
        // cases do with the voltage loop kind.
        Design().GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_TURN_ON);
        if (spoil) spoil(Design());
        // Runs after the spoil so every section's state reflects the spoilt values before JudgeRun
        // or Problem Check reads it.
        Design().CheckAllSections();
    }
    // The refusal texts in JudgeRun's order; tests compare this order with what Start refuses
    // first.
    std::vector<std::string> List() {
        std::vector<std::string> texts;
        for (const RunRefusal& r : Design().JudgeRun()) texts.push_back(r.text);
        return texts;
    }
    // What Start shows when it refuses the design; "" when it takes it.
    std::string StartRefusal() {
        // Cleared first so only the boxes of this Start attempt are read.
        ui_.sink.Clear();
        // A design that is taken is stopped at once, so the next case begins with no analysis
        // running.
        if (PrepareRun(Design())) {
            Design().StopAnalysis();
            return "";
        }
        // A refusal that shows no box returns a marker text, so it still differs from the empty
        // string that means the design was taken.
        return ui_.sink.boxes.empty() ? std::string("(refused without a word)") : ui_.sink.boxes.front();
    }
    // The list holds no range that no value meets, and no value twice.
    void ExpectMendable(const std::vector<std::string>& list) {
        // Keys of the entries seen so far, each with its parenthesised figure and range removed.
        std::set<std::string> named;
        for (const std::string& e : list) {
            for (const std::string& r : RangesNoValueMeets(e)) ADD_FAILURE() << "no value meets " << r << ": " << e;
            // Named strips the bracketed figure and range, so two entries about the same value
            // count as duplicates even when their figures or ranges differ. Example: "The X of the
            // Y (5 farads; from 1 to 2 farads)" becomes "The X of the Y".
            EXPECT_TRUE(named.insert(Named(e)).second) << "listed twice: " << e;
        }
    }

    // SetUp hands this factory to the application by address, so it lives as a member for as long
    // as the fixture.
    CDesignDocFactory designs_;
};

// Counts entries that contain the words anywhere, so a short phrase such as "primary shorted" also
// counts entries with longer names around it.
size_t CountWith(const std::vector<std::string>& list, const std::string& words) {
    return size_t(std::count_if(list.begin(), list.end(),
                                [&](const std::string& e) { return e.find(words) != std::string::npos; }));
}

// Designs with values a user got wrong, some of them ranges of others: the list names those values
// (and only those, each once), with ranges some value meets, and Start refuses the first.
TEST_F(ProblemCheckWalk, TheListNamesTheRefusedValuesNotTheirKnockOns) {
    using P = CPwrTransformer;
    // Each case builds a working design, spoils one or more values, and lists exactly the entries
    // it expects.
    const struct {
        const char* name;
        void (*build)(CPwrQuorraDoc&);
        std::function<void(CPwrQuorraDoc&)> spoil;
        // Each string must occur in the entry at the same position, and the count must match, so
        // an extra knock-on entry fails the size check.
        std::vector<std::string> listed;  // words of each entry, in the list's order
    } cases[] = {
        {"a coupled choke's inductance far out: the coupling's range follows it", BuildCoupledChokes,
         [](CPwrQuorraDoc& d) { d.GetOutputChoke2()->GetInductorOut1().m_dInductance = -1e300; },
         {"inductance of the output choke of output 2 (-1e+300 henries; from 1e-009 to 100 henries)"}},
        {"a choke's DC resistance just past its range: the AC resistance's follows it", BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) { d.GetOutputChoke1()->GetInductorOut1().m_dDcResistance = 10000.00001; },
         {"DC resistance of the output choke of output 1 (10000.00001 ohms"}},
        {"an error amplifier's minimum output above the maximum's range", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetVoltageErrorAmp()->GetOperationalAmplifier().m_dMinimumOutput = 2000.0; },
         {"operational amplifier minimum output of the voltage error amplifier (2000 volts"}},
        {"a transformer secondary's open circuit inductance never set", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) {
             // The form's not-set mark is written in place of the inductance; the expected entry
             // is matched by its name alone, with no figure.
             d.GetPrimarySection()->GetPowerTransformer().m_dOpenInductance[P::kSecondary1] = forms::kNotSetMark;
         },
         {"secondary 1 open circuit inductance of the primary section"}},
        {"a primary's DC resistance far out: its AC resistance's range follows it", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetPowerTransformer().m_dDcResistance[P::kPrimary] = 1e300; },
         {"primary DC resistance of the primary section (1e+300 ohms"}},
        {"a 10 GHz design: the switches' and comparators' times follow its period", BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) { d.GetRequirements()->m_dSwitchingFrequency = 1e10; },
         {"switching frequency of the requirements (10000000000 hertz; from 1 to 1000000000 hertz)"}},
        {"a 10 GHz design with a time past the longest period", BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             // Both the frequency and the fall time are past their own ranges: 1e10 hertz is above
             // the 1e9 maximum, and 2 seconds is above the 1 second longest period, so the fall
             // time is listed on its own range, not as a knock-on of the frequency.
             d.GetRequirements()->m_dSwitchingFrequency = 1e10;
             d.GetPrimarySection()->GetSwitchSW1().m_dFallTime = 2.0;
         },
         {"switching frequency of the requirements (", "Field Effect Transistor SW1 and SW2 fall time of the primary section (2 seconds; from 1e-009 to 1 "
                                                       "seconds, the longest period the analysis takes)"}},
        {"a 1 GHz design, in range but past the edges' timing: the delays' limit follows its period",
         BuildFirstConfiguration, [](CPwrQuorraDoc& d) { d.GetRequirements()->m_dSwitchingFrequency = 1e9; },
         {"switching frequency of the requirements (1000000000 hertz; at most 20000000 hertz)"}},
        {"a transformer coupling never computed: the grid it leaves is no transformer's", BuildFourOutputs,
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetPowerTransformer().Coupling(P::kPrimary, P::kSecondary1) = 0.0; },
         {"between the primary and secondary 1."}},
        {"a sweep at a switching frequency far out", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) {
             // A negative switching frequency with the voltage loop sweep chosen; only the
             // frequency is expected, since the sweep's range follows it.
             d.GetRequirements()->m_dSwitchingFrequency = -1.0;
             d.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_VOLTAGE_LOOP);
         },
         {"switching frequency of the requirements (-1 hertz"}},
        {"a choke with DC and AC resistance both 0 ohm", BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) {
             // Both resistances are set to 0, below each one's own lower bound, so each is listed;
             // the AC entry is expected with its fixed range from 1e-006 to 10000 ohms.
             d.GetOutputChoke1()->GetInductorOut1().m_dDcResistance = 0.0;
             d.GetOutputChoke1()->GetInductorOut1().m_dAcResistance = 0.0;
         },
         {"DC resistance of the output choke of output 1 (0 ohms",
          "AC resistance of the output choke of output 1 (0 ohms; from 1e-006 to 10000 ohms)"}},
        {"a transformer winding with DC and AC resistance both 0 ohm", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) {
             // The same pair on the transformer's secondary 1 winding; again two entries, the AC
             // one with its own fixed range.
             d.GetPrimarySection()->GetPowerTransformer().m_dDcResistance[P::kSecondary1] = 0.0;
             d.GetPrimarySection()->GetPowerTransformer().m_dAcResistance[P::kSecondary1] = 0.0;
         },
         {"secondary 1 DC resistance of the primary section (0 ohms",
          "secondary 1 AC resistance of the primary section (0 ohms; from 1e-006 to 10000 ohms)"}},
        {"a regulated target just below its range", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetRequirements()->GetOutput(0)->SetTargetVoltage(-100000.0001); },
         {"output 1 target voltage of the requirements (-100000.0001 volts; from -100000 to 100000 volts)"}},
        // Whether the frequency is checked follows the peak: with the peak refused, some peak leaves
        // it unchecked.
        {"a reference's sine peak far out, and its frequency", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) {
             // Only the peak is expected: with the peak refused, the frequency at -1 hertz is left
             // out of the list.
             d.GetVoltageErrorAmp()->GetVoltageSourceVRef().m_dACPeakMagnitude = 1e300;
             d.GetVoltageErrorAmp()->GetVoltageSourceVRef().m_dACFrequency = -1.0;
         },
         {"VRef AC peak magnitude of the voltage error amplifier (1e+300 volts"}},
        {"a line's sine peak far out, and its frequency missing", BuildAcBridge,
         [](CPwrQuorraDoc& d) {
             // Unlike the reference above, the NaN frequency here is expected as its own entry,
             // worded as a value the design does not give.
             d.GetLineFilter()->GetLineVoltage().m_dACPeakMagnitude = -1e300;
             d.GetLineFilter()->GetLineVoltage().m_dACFrequency = kNaN;
         },
         {"AC peak magnitude of the line source (-1e+300 volts", "no value for AC frequency of the line source"}},
        {"a switch's delay far past the period: the delay rule is its knock-on", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetSwitchSW1().m_dTurnOnDelay = 1e300; },
         {"Field Effect Transistor SW1 and SW2 turn on delay of the primary section (1e+300 seconds"}},
    };
    // An assertion failure in any case ends the whole test, since the cases run in one loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.build, c.spoil);
        const std::vector<std::string> list = List();
        ExpectMendable(list);
        // On a size mismatch, the last entry, or "(empty)", is printed to show what was extra or
        // missing.
        ASSERT_EQ(list.size(), c.listed.size()) << (list.empty() ? std::string("(empty)") : list.back());
        for (size_t i = 0; i < list.size(); ++i) EXPECT_NE(list[i].find(c.listed[i]), std::string::npos) << list[i];
        // Start must refuse with exactly the first entry's text, so the list's order is the order
        // in which Start refuses.
        EXPECT_EQ(StartRefusal(), list.front());
    }
}

// A section's check whose figure comes from a value the list names as refused stands aside: Problem
// Check's boxes blame the refused value only, the section does not grey the design for it, and
// Start names the same value. Where nothing they read is refused, the same checks still speak.
TEST_F(ProblemCheckWalk, SectionChecksOnARefusedValueStandAside) {
    using P = CPwrTransformer;
    // Each case names section checks that must stay out of Problem Check's boxes, and the words
    // that must be there instead.
    const struct {
        const char* name;
        void (*build)(CPwrQuorraDoc&);
        std::function<void(CPwrQuorraDoc&)> spoil;
        // Messages of checks whose figures come from the refused value; an empty list marks a case
        // where the section check itself is the cause.
        std::vector<std::string> silent;  // words of the knock-ons, in no box
        // Must appear in some box, and in Start's refusal when there are silent words.
        std::string cause;                // words of the box and of Start's refusal that name the cause
    } cases[] = {
        {"a coupled choke's inductance far out", BuildCoupledChokes,
         [](CPwrQuorraDoc& d) { d.GetOutputChoke2()->GetInductorOut1().m_dInductance = -1e300; },
         {"Mutual Inductance is too high"}, "inductance of the output choke of output 2 (-1e+300 henries"},
        // The realizability check reads the turns, the line voltage, the line rectifier's drop at
        // the operating temperature and the target: one case from each.
        {"the primary turns far out", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetPowerTransformer().m_dTurns[P::kPrimary] = 1e300; },
         {"target voltage is not physically realizable"}, "Power Transformer primary turns of the primary section (1e+300"},
        {"the line's DC magnitude far out", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetLineFilter()->GetLineVoltage().m_dDCMagnitude = -20000.0; },
         {"target voltage is not physically realizable"}, "DC magnitude of the line source (-20000 volts"},
        {"the line rectifier's forward voltage far out", BuildAcBridge,
         [](CPwrQuorraDoc& d) { d.GetLineRectifier()->GetDiode().m_dForwardVoltage = 1e300; },
         {"target voltage is not physically realizable"}, "diode forward voltage of the line rectifier (1e+300 volts"},
        {"an output's target far out", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetRequirements()->GetOutput(0)->SetTargetVoltage(1e300); },
         {"target voltage is not physically realizable"}, "output 1 target voltage of the requirements (1e+300 volts"},
        {"the operating temperature far out, the line diodes' drop growing with it", BuildAcBridge,
         [](CPwrQuorraDoc& d) {
             // The negative coefficient makes the far-out temperature move the line diodes' drop,
             // so the realizability check reads a figure that follows the refused temperature.
             d.GetLineRectifier()->GetDiode().m_dForwardVoltageTempCoef = -0.002;
             d.GetRequirements()->m_dOperatingTemp = -1e300;
         },
         {"target voltage is not physically realizable"}, "operating temperature of the requirements (-1e+300"},
        // 0 turns: the one value once, by its range.
        {"no primary turns", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetPowerTransformer().m_dTurns[P::kPrimary] = 0.0; },
         {"has 0 primary turns", "target voltage is not physically realizable"},
         "Power Transformer primary turns of the primary section (0; from 0.5 to 10000)"},
        {"a switching frequency past what the edges' timing follows", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetRequirements()->m_dSwitchingFrequency = 1e9; },
         {"exceeds delay limit", "differs from the Sawtooth Clock"},
         "switching frequency of the requirements (1000000000 hertz; at most"},
        // The walk into a greyed design: the turn off delay put right, the fall time past the period.
        {"a fall time past the period", BuildPeakCurrent,
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetSwitchSW1().m_dFallTime = 10.00001e-6; },
         {"exceeds delay limit"}, "Field Effect Transistor SW1 and SW2 fall time of the primary section (1.000001e-005 seconds"},
        {"a delay past its limit, every time in range", BuildPeakCurrent,
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetSwitchSW1().m_dTurnOffDelay = 2e-6; },
         {}, "Primary SW1 turn off delay exceeds delay limit."},
        {"a choke coupling too tight, both chokes in range", BuildCoupledChokes,
         [](CPwrQuorraDoc& d) { d.GetOutputChokeMutualInd()->m_dShorted[COutputChokeMutualInd::k12] = 1e-9; },
         {}, "Output 1 to Output 2 Mutual Inductance is too high"},
    };
    // Problem Check is run once per case and its boxes are gathered.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.build, c.spoil);
        ui_.sink.Clear();
        Frame().OnAnalysisProblemCheck();
        std::string boxes;
        // The separator keeps a phrase from matching across the end of one box and the start of
        // the next.
        for (const std::string& b : ui_.sink.boxes) boxes += b + "\n--\n";
        for (const std::string& words : c.silent) EXPECT_EQ(boxes.find(words), std::string::npos) << boxes;
        EXPECT_NE(boxes.find(c.cause), std::string::npos) << boxes;
        // Cases with no silent words are the section checks speaking for themselves, so nothing
        // about completeness or Start is asserted for them.
        if (c.silent.empty()) continue;
        // Not greyed by a knock-on: the list names the cause among all Start refuses.
        EXPECT_TRUE(Design().GetCircuitComplete());
        EXPECT_NE(StartRefusal().find(c.cause), std::string::npos);
    }
}

// Each value is named once, by its part's editor and the section where it is edited: the line's
// inductance and resistance under the line source (a design without a line filter has them too),
// and an active clamp's leakage by its transformer's range alone when that range refuses it,
// never with the mark of a value not set.
TEST_F(ProblemCheckWalk, EachValueIsNamedOnceWhereItIsEdited) {
    using P = CPwrTransformer;
    // Returns a spoil that sets the shorted inductance between the primary and secondary 1 to the
    // given value, one lambda per case.
    auto leakage = [](double value) {
        return [value](CPwrQuorraDoc& d) {
            d.GetPrimarySection()->GetPowerTransformer().ShortedInductance(P::kPrimary, P::kSecondary1) = value;
        };
    };
    // The name every leakage case expects, both in a no-value entry and in an entry with a figure
    // and range.
    const std::string shorted = "Power Transformer secondary 1 inductance with the primary shorted of the primary section";
    const struct {
        const char* name;
        void (*build)(CPwrQuorraDoc&);
        std::function<void(CPwrQuorraDoc&)> spoil;
        // Must be a prefix of exactly one rendered entry.
        std::string entry;  // the one entry naming the value
    } cases[] = {
        {"the line inductance far out", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetLineFilter()->GetLineInductance().m_dInductance = 1e30; },
         "The Line Inductance of the line source (1e+030 henries; from 1e-009 to 100 henries)"},
        {"the line resistance far out", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetLineFilter()->GetLineResistance().m_dResistance = 1e30; },
         "The Line Resistance of the line source (1e+030 ohms; from 1e-008 to 10000000000 ohms)"},
        {"the line resistance's ESL far out", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetLineFilter()->GetLineResistance().m_dEsl = 1e30; },
         "The Line Resistance ESL of the line source (1e+030 henries"},
        {"an active clamp's leakage not set", BuildActiveClamp, leakage(forms::kNotSetMark),
         "The design gives no value for " + shorted + "."},
        {"an active clamp's leakage NaN", BuildActiveClamp, leakage(kNaN), "The design gives no value for " + shorted},
        {"an active clamp's leakage infinite", BuildActiveClamp, leakage(std::numeric_limits<double>::infinity()),
         "The design gives no value for " + shorted},
        {"an active clamp's leakage -infinite", BuildActiveClamp, leakage(-std::numeric_limits<double>::infinity()),
         "The design gives no value for " + shorted},
        {"an active clamp's leakage 0", BuildActiveClamp, leakage(0.0), "The " + shorted + " (0 henries; from 1e-009"},
        {"an active clamp's leakage negative", BuildActiveClamp, leakage(-1e-7),
         "The " + shorted + " (-1e-007 henries; from 1e-009"},
        // In its transformer's range but below what the run follows with the clamp: the same name.
        {"an active clamp's leakage 100 nH", BuildActiveClamp, leakage(100e-9),
         "The " + shorted + " (1e-007 henries; at least 1.1e-007 henries with an active clamp)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.build, c.spoil);
        const std::vector<std::string> list = List();
        ExpectMendable(list);
        std::string all;
        // RefusalListEntry renders each entry as the list shows it; every check below reads these
        // renderings.
        for (const std::string& e : list) all += RefusalListEntry(e) + "\n";
        // The line's inductance and resistance are named under the line source, so no entry may
        // mention the line filter.
        EXPECT_EQ(all.find("line filter"), std::string::npos) << all;
        EXPECT_EQ(all.find("-987654321"), std::string::npos) << all;
        // find returning 0 means the entry begins with the expected text, not merely contains it.
        const size_t named = size_t(std::count_if(list.begin(), list.end(), [&](const std::string& e) {
            return RefusalListEntry(e).find(c.entry) == 0;
        }));
        EXPECT_EQ(named, 1u) << all;
        // For the leakage cases no second entry may speak of the same leakage in other words, such
        // as a range that follows it.
        if (c.entry.find("shorted") != std::string::npos) {
            EXPECT_EQ(CountWith(list, "primary shorted"), 1u) << all;
        }
    }
}

// The no-value entries of the switches' edge delays (a switch's times and the control section's
// comparator delay) never come or go with a value of another part: with the comparator's delay
// missing, the list is the same with or without an unrelated value of the primary section refused
// beside it (but for that value's own entry).
TEST_F(ProblemCheckWalk, TheSwitchDelaysEntriesDoNotFollowAnUnrelatedPart) {
    // Each cause leaves one comparator's delay without a value in a design whose switch timing
    // reads it.
    const struct {
        const char* name;
        void (*build)(CPwrQuorraDoc&);
        std::function<void(CPwrQuorraDoc&)> cause;
    } causes[] = {
        {"the PWM comparator's delay missing", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetComparator1().m_dDelay = kNaN; }},
        {"the PWM2 comparator's delay missing", BuildActiveClamp,
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetComparator2().m_dDelay = kNaN; }},
        {"the PWM comparator's delay missing, transistor rectifiers", BuildSyncRectifier,
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetComparator1().m_dDelay = kNaN; }},
    };
    // The first row must stay the one with no spoil: it fills the list that every later row is
    // compared with.
    const struct {
        const char* name;
        std::function<void(CPwrQuorraDoc&)> spoil;
        const char* entry;
    } unrelated[] = {
        {"none", nullptr, nullptr},
        {"the sense resistor", [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetSenseResistor().m_dResistance = -1.0; },
         "Sense Resistor resistance of the primary section"},
        {"a rectifier diode", [](CPwrQuorraDoc& d) { d.GetSecondarySection1()->GetDiodeRectifier1().m_dForwardVoltage = -1.0; },
         "Diode Rectifier 1 forward voltage of the secondary section of output 1"},
    };
    for (const auto& c : causes) {
        SCOPED_TRACE(c.name);
        // Reset for each cause, so the comparison never reaches across causes.
        std::vector<std::string> alone;
        for (const auto& u : unrelated) {
            SCOPED_TRACE(u.name);
            // The cause is applied first, then the unrelated value, within one Make so both are
            // seen by the same section check.
            Make(c.build, [&](CPwrQuorraDoc& d) {
                c.cause(d);
                if (u.spoil) u.spoil(d);
            });
            std::vector<std::string> list = List();
            ExpectMendable(list);
            // The unrelated value must be listed exactly once and is then removed, so the rest can
            // be compared with the cause alone.
            if (u.entry) {
                EXPECT_EQ(CountWith(list, u.entry), 1u);
                std::erase_if(list, [&](const std::string& e) { return e.find(u.entry) != std::string::npos; });
            }
            // Only the row with no spoil records the expected list; if it came later, the earlier
            // rows would be compared with an empty vector.
            if (!u.spoil) {
                alone = list;
                // The comparator's delay, and nothing derived from it.
                ASSERT_EQ(list.size(), 1u) << list.back();
                EXPECT_NE(list[0].find("delay of the control section"), std::string::npos) << list[0];
            }
            // Anything other than the unrelated value's own entry must be unchanged by it.
            EXPECT_EQ(list, alone);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The walk over spoilt designs.

// A value a user can get wrong, found in the list by its name (a digit after a space in a part's
// name may go without it), with the widest range any design gives it.
struct Field {
    // Matched against list entries through KeyOf, so it must read as the list names the value.
    std::string name;
    // Reaches the value in whatever design is passed, so one field list can read, spoil and
    // restore the value.
    std::function<double&(CPwrQuorraDoc&)> ref;
    // The widest range any design gives the value; SpoilsOf steps just past these ends.
    double min, max;
    // When set, the ends themselves are refused, so SpoilsOf uses them unchanged as spoils.
    bool open = false;
    // A field checked only while this one has some values (a source's frequency, with a sine).
    std::string checkedWith;
};

// Builds a pattern that finds the field's name in an entry, with regex symbols in the name escaped
// so they match literally.
std::regex KeyOf(const std::string& name) {
    std::string pattern;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // The space before a digit becomes optional only after a letter and only in a name that
        // begins with a capital, as part titles do. Example: "Inductor Out 1 inductance of the
        // output choke of output 1" matches "Inductor Out1 inductance ..." too, while the
        // lower-case "output 1" at the end keeps its space.
        if (c == ' ' && i + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[i + 1])) && i > 0 &&
            std::isalpha(static_cast<unsigned char>(name[i - 1])) && std::isupper(static_cast<unsigned char>(name[0])))
            pattern += " ?";
        else if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += std::string("\\") + c;
        else
            pattern += c;
    }
    // The entry names the value and then its range or its end.
    return std::regex("([Tt]he |for )" + pattern + "( \\(|\\.|$)");
}

// Every row of a part's form, as its part of the design holds it. A row whose bounds follow
// another field of the part holds its widest range in its own; one that follows the period, up to
// the longest period; one that follows a flag of the part, as the part has it.
template <class Part>
void AddPart(std::vector<Field>& fields, CPwrQuorraDoc& design, std::function<Part&(CPwrQuorraDoc&)> part,
             const forms::Form<Part>& form, const std::string& name, const std::string& section) {
    // One field per row of the part's form, in the form's order.
    for (const forms::Row<Part>& r : form) {
        // Rows start with their fixed bounds from the form.
        forms::Bounds b{r.min, r.max};
        // A row whose bounds follow the part but no earlier row takes them from the part as this
        // design holds it, with the longest period standing in for the period.
        if (r.follows && !r.after) b = r.BoundsFor(part(design), forms::FormContext{forms::kLongestPeriod});
        const auto field = r.field;
        // A part named after its value ("Bias Voltage") names it once.
        auto named = [&](const char* what) {
            const std::string w = what;
            // The part name absorbs the row label when it ends with that label, ignoring case.
            // Example: part "Bias Voltage" and row "bias voltage" give "Bias Voltage of the
            // opto-isolator"; an empty part name gives the label alone.
            const bool once = name.size() > w.size() &&
                              std::equal(w.begin(), w.end(), name.end() - std::ptrdiff_t(w.size()), [](char a, char b) {
                                  return std::tolower(static_cast<unsigned char>(a)) ==
                                         std::tolower(static_cast<unsigned char>(b));
                              });
            return (name.empty() ? w : once ? name : name + " " + w) + " of the " + section;
        };
        // A checked row that comes after another row records that row's name, so the multi-value
        // walk never spoils the two together.
        const forms::Row<Part>* condition = r.checked && r.after ? form.Find(r.after) : nullptr;
        // The member pointer is captured with the part accessor, so the field's ref reaches the
        // same member in any design passed to it.
        fields.push_back({named(r.what),
                          [part, field](CPwrQuorraDoc& d) -> double& { return part(d).*field; }, b.min, b.max,
                          r.open, condition ? named(condition->what) : std::string()});
    }
}

// Adds a single value that is not a row of a part's form; such a value has closed ends and no
// condition.
void AddLimits(std::vector<Field>& fields, const forms::Limits& l, const std::string& of,
               std::function<double&(CPwrQuorraDoc&)> ref, double min, double max) {
    // The label is followed directly by the owner text, so the caller supplies its leading space.
    const std::string name = std::string(l.what) + of;
    fields.push_back({name, std::move(ref), min, max, false, ""});
}

// Reads the design's topology, enabled outputs and coupling, so it is called after Make and its
// list holds only for designs built the same way.
std::vector<Field> FieldsOf(CPwrQuorraDoc& design) {
    std::vector<Field> f;
    using P = CPwrTransformer;
    const std::string out1 = " of output 1";
    // Lone values of the requirements and the analysis settings, each with its form's full range.
    AddLimits(f, forms::kSwitchingFrequency, " of the requirements",
              [](CPwrQuorraDoc& d) -> double& { return d.GetRequirements()->m_dSwitchingFrequency; },
              forms::kSwitchingFrequency.min, forms::kSwitchingFrequency.max);
    AddLimits(f, forms::kOperatingTemp, " of the requirements",
              [](CPwrQuorraDoc& d) -> double& { return d.GetRequirements()->m_dOperatingTemp; },
              forms::kOperatingTemp.min, forms::kOperatingTemp.max);
    AddLimits(f, forms::kOffResistance, " of the analysis settings",
              [](CPwrQuorraDoc& d) -> double& { return d.GetUSData()->m_dOffResistance; }, forms::kOffResistance.min,
              forms::kOffResistance.max);
    // An empty part name leaves the row labels alone, as in "AC peak magnitude of the line
    // source".
    AddPart<CLineVoltage>(f, design, [](CPwrQuorraDoc& d) -> CLineVoltage& { return d.GetLineFilter()->GetLineVoltage(); },
                          forms::kLineVoltage, "", "line source");
    // The primary section.
    AddPart<CTransistorFE>(f, design, [](CPwrQuorraDoc& d) -> CTransistorFE& { return d.GetPrimarySection()->GetSwitchSW1(); },
                           forms::kTransistorFE,
                           PartTitle(design.GetPrimarySection()->GetTopology() <= CPrimarySection::TWO_SWITCH_RESISTOR
                                         ? LossPart::kPrimarySwitches
                                         : LossPart::kPrimarySwitch1),
                           "primary section");
    // The switch added above is titled by topology: designs up to TWO_SWITCH_RESISTOR in the enum
    // take the title naming both switches, the others SW1's own title. The sense resistor takes
    // its loss part title the same way.
    AddPart<CResistor>(f, design, [](CPwrQuorraDoc& d) -> CResistor& { return d.GetPrimarySection()->GetSenseResistor(); },
                       forms::kResistor, PartTitle(LossPart::kPrimarySenseResistor), "primary section");
    // Two windings only, the primary and secondary 1, each at its index in the transformer's
    // arrays.
    for (const int w : {int(P::kPrimary), int(P::kSecondary1)}) {
        const std::string winding = "Power Transformer " + forms::WindingName(w) + " ";
        const size_t i = size_t(w);
        // Each winding value is an element of a per-winding array, reached through a member
        // pointer and the winding's index.
        auto add = [&](const forms::Limits& l, double P::*unused, std::array<double, P::kWindings> P::*array,
                       double min) {
            (void)unused;
            // Named as the list does, for example "Power Transformer primary turns of the primary
            // section".
            const std::string name = winding + l.what + " of the primary section";
            f.push_back({name,
                         [array, i](CPwrQuorraDoc& d) -> double& {
                             return (d.GetPrimarySection()->GetPowerTransformer().*array)[i];
                         },
                         min, l.max, false, ""});
        };
        add(forms::kWindingTurns, nullptr, &P::m_dTurns, forms::kWindingTurns.min);
        add(forms::kWindingDcResistance, nullptr, &P::m_dDcResistance, forms::kWindingDcResistance.min);
        // The AC resistance takes the DC resistance's lower bound with its own upper one.
        add(forms::kWindingAcResistance, nullptr, &P::m_dAcResistance, forms::kWindingDcResistance.min);
        add(forms::kWindingOpenInductance, nullptr, &P::m_dOpenInductance, forms::kWindingOpenInductance.min);
    }
    // Output 1 and, where there is one, output 2.
    for (int k = 1; k <= std::min(2, int(design.GetRequirements()->CountEnabledOutputs())); ++k) {
        // Runs over output 1, and output 2 only when the design enables at least two outputs.
        const std::string of = fw::Format(" of output %d", k);
        // The output is captured by value, so each accessor keeps its own output after the loop
        // moves on.
        auto secondary = [k](CPwrQuorraDoc& d) -> CSecondarySection& {
            return k == 1 ? *d.GetSecondarySection1() : *d.GetSecondarySection2();
        };
        AddPart<CDiode>(f, design, [secondary](CPwrQuorraDoc& d) -> CDiode& { return secondary(d).GetDiodeRectifier1(); },
                        forms::kDiodeRectifier, "Diode Rectifier 1", "secondary section" + of);
        AddPart<CTransistorFE>(
            f, design, [secondary](CPwrQuorraDoc& d) -> CTransistorFE& { return secondary(d).GetTransistorRectifier1(); },
            forms::kTransistorFE, "Transistor Rectifier 1", "secondary section" + of);
        auto choke = [k](CPwrQuorraDoc& d) -> COutputChoke& { return k == 1 ? *d.GetOutputChoke1() : *d.GetOutputChoke2(); };
        AddPart<CInductor>(f, design, [choke](CPwrQuorraDoc& d) -> CInductor& { return choke(d).GetInductorOut1(); },
                           forms::kInductor, "Inductor Out 1", "output choke" + of);
        AddPart<CResistor>(f, design, [choke](CPwrQuorraDoc& d) -> CResistor& { return choke(d).GetSenseResistor(); },
                           forms::kResistor, "Resistor Sense", "output choke" + of);
        auto first = [k](CPwrQuorraDoc& d) -> C1StgOutputFilter& {
            return k == 1 ? *d.Get1StgOutputFilter1() : *d.Get1StgOutputFilter2();
        };
        AddPart<CCapacitor>(f, design, [first](CPwrQuorraDoc& d) -> CCapacitor& { return first(d).GetCapacitorOut1(); },
                            forms::kCapacitor, "Capacitor Out 1", "first stage output filter" + of);
        auto load = [k](CPwrQuorraDoc& d) -> CLoadNetwork& { return k == 1 ? *d.GetLoadNetwork1() : *d.GetLoadNetwork2(); };
        AddPart<CResistor>(f, design, [load](CPwrQuorraDoc& d) -> CResistor& { return load(d).GetResistorLoad2(); },
                           forms::kResistor, "Resistor Load2", "load network" + of);
        // The target voltage is added with an empty owner text, and its name is replaced just
        // after.
        AddLimits(f, forms::kTargetVoltage, "", [k](CPwrQuorraDoc& d) -> double& {
            return d.GetRequirements()->GetOutput(k - 1)->m_dTargetVoltage;
        }, forms::kTargetVoltage.min, forms::kTargetVoltage.max);
        // The list names it "output k target voltage of the requirements", not as a label with an
        // owner after it.
        f.back().name = fw::Format("output %d target voltage of the requirements", k);
    }
    // Added only when the chokes are coupled and a second output exists; its upper bound is the
    // inductor form's inductance maximum.
    if (design.GetOutputChokeMutualInd()->IsCouplingEnabled() && design.GetRequirements()->CountEnabledOutputs() > 1) {
        const std::string name = "output 2 inductance with output 1 shorted of the output choke coupling";
        f.push_back({name,
                     [](CPwrQuorraDoc& d) -> double& {
                         return d.GetOutputChokeMutualInd()->ShortedInductance(COutputChokeMutualInd::k12);
                     },
                     forms::kChokeShortedInductance.min, forms::kInductor.Find(&CInductor::m_dInductance)->max, false,
                     ""});
    }
    // The parts of the other variants, where a design has them.
    AddPart<CInductor>(f, design, [](CPwrQuorraDoc& d) -> CInductor& { return d.GetLineFilter()->GetInductorIn2(); },
                       forms::kInductor, "Inductor In", "line filter");
    // Parts of other variants are added for every design; in a design that does not read one,
    // spoiling it is expected to leave the list empty.
    AddPart<CCapacitor>(f, design, [](CPwrQuorraDoc& d) -> CCapacitor& { return d.GetInputCapacitor()->GetCapacitorIn(); },
                        forms::kCapacitor, "Capacitor In", "input capacitor");
    AddPart<CTransistorFE>(f, design, [](CPwrQuorraDoc& d) -> CTransistorFE& { return d.GetPrimarySection()->GetSwitchSW2(); },
                           forms::kTransistorFE, PartTitle(LossPart::kPrimarySwitch2), "primary section");
    AddPart<CDiode>(f, design, [](CPwrQuorraDoc& d) -> CDiode& { return d.GetPrimarySection()->GetResetDiode(); },
                    forms::kDiodeRectifier, PartTitle(LossPart::kResetDiode), "primary section");
    AddPart<CCapacitor>(f, design, [](CPwrQuorraDoc& d) -> CCapacitor& { return d.GetPrimarySection()->GetClampCapacitor(); },
                        forms::kCapacitor, PartTitle(LossPart::kClampCapacitor), "primary section");
    AddPart<CTransformer>(
        f, design, [](CPwrQuorraDoc& d) -> CTransformer& { return d.GetPrimarySection()->GetCurrentSenseTransformer(); },
        forms::kSenseTransformer, PartTitle(LossPart::kPrimarySense), "primary section");
    AddPart<CAmplifier>(f, design, [](CPwrQuorraDoc& d) -> CAmplifier& { return d.GetOutputChoke1()->GetSenseAmplifier(); },
                        forms::kAmplifier, "Sense Amplifier", "output choke of output 1");
    AddPart<CInductor>(f, design, [](CPwrQuorraDoc& d) -> CInductor& { return d.GetOutputChoke1()->GetSkimInductor(); },
                       forms::kInductor, "Inductor Skim", "output choke of output 1");
    AddPart<CTransformer>(
        f, design, [](CPwrQuorraDoc& d) -> CTransformer& { return d.Get1StgOutputFilter1()->GetCurrentSenseTransformer(); },
        forms::kSenseTransformer, PartTitle(LossPart::kCapacitorSense), "first stage output filter of output 1");
    AddPart<CCapacitor>(f, design, [](CPwrQuorraDoc& d) -> CCapacitor& { return d.Get2StgOutputFilter1()->GetCapacitorOut2(); },
                        forms::kCapacitor, "Capacitor Out 2", "second stage output filter of output 1");
    AddPart<CInductor>(f, design, [](CPwrQuorraDoc& d) -> CInductor& { return d.Get2StgOutputFilter1()->GetInductorOut2(); },
                       forms::kInductor, "Inductor Out 2", "second stage output filter of output 1");
    AddPart<CResistor>(f, design, [](CPwrQuorraDoc& d) -> CResistor& { return d.GetControlSection()->GetResistorISCL(); },
                       forms::kResistorShort, "ISCL resistor", "control section");
    AddPart<CCrntVoltSource>(f, design, [](CPwrQuorraDoc& d) -> CCrntVoltSource& { return d.GetControlSection()->GetVoltageSourceIRef(); },
                             forms::kDCSource, "IRef", "control section");
    AddPart<CCrntVoltSource>(f, design, [](CPwrQuorraDoc& d) -> CCrntVoltSource& { return d.GetVoltageErrorAmp()->GetVoltageSourceVRef(); },
                             forms::kSource, "VRef", "voltage error amplifier");
    AddPart<CUnderVoltLockOut>(f, design, [](CPwrQuorraDoc& d) -> CUnderVoltLockOut& { return d.GetVoltageErrorAmp()->GetUnderVoltLockOut(); },
                               forms::kUnderVoltLockOut, "UVLO", "voltage error amplifier");
    AddPart<CResistor>(f, design, [](CPwrQuorraDoc& d) -> CResistor& { return d.GetOptoIsolator()->GetDriveResistor(); },
                       forms::kResistorShort, "Drive Resistor", "opto-isolator");
    AddPart<CTransistorPhoto>(f, design, [](CPwrQuorraDoc& d) -> CTransistorPhoto& { return d.GetOptoIsolator()->GetPhotoTransistor(); },
                              forms::kPhotoTransistor, "Photo Transistor", "opto-isolator");
    AddPart<COptoIsoBiasVoltage>(f, design, [](CPwrQuorraDoc& d) -> COptoIsoBiasVoltage& { return d.GetOptoIsolator()->GetBiasVoltage(); },
                                 forms::kBiasVoltage, "Bias Voltage", "opto-isolator");
    // The control section, the error amplifier and the opto-isolator.
    AddPart<CSawtoothClock>(f, design, [](CPwrQuorraDoc& d) -> CSawtoothClock& { return d.GetControlSection()->GetSawtoothClock(); },
                            forms::kSawtoothClock, "Sawtooth Clock", "control section");
    AddPart<CComparator>(f, design, [](CPwrQuorraDoc& d) -> CComparator& { return d.GetControlSection()->GetComparator1(); },
                         forms::kComparatorLogic, "Comparator PWM", "control section");
    AddPart<CComparator>(f, design, [](CPwrQuorraDoc& d) -> CComparator& { return d.GetControlSection()->GetComparator2(); },
                         forms::kComparatorSoftStart, "Comparator PWM2", "control section");
    AddPart<CCapacitor>(f, design, [](CPwrQuorraDoc& d) -> CCapacitor& { return d.GetControlSection()->GetCapacitorSS(); },
                        forms::kCapacitorShort, "Capacitor SS", "control section");
    AddPart<COperationalAmplifier>(
        f, design, [](CPwrQuorraDoc& d) -> COperationalAmplifier& { return d.GetVoltageErrorAmp()->GetOperationalAmplifier(); },
        forms::kOperationalAmplifier, "operational amplifier", "voltage error amplifier");
    AddPart<CResistor>(f, design, [](CPwrQuorraDoc& d) -> CResistor& { return d.GetVoltageErrorAmp()->GetResistor1(); },
                       forms::kResistorShort, "Resistor 1", "voltage error amplifier");
    // The LED is added under two forms, so rows of both come under the same part name.
    AddPart<CDiode>(f, design, [](CPwrQuorraDoc& d) -> CDiode& { return d.GetOptoIsolator()->GetDiodeLED(); },
                    forms::kDiode, "Diode LED", "opto-isolator");
    AddPart<CDiode>(f, design, [](CPwrQuorraDoc& d) -> CDiode& { return d.GetOptoIsolator()->GetDiodeLED(); },
                    forms::kDiodeTempCoef, "Diode LED", "opto-isolator");
    // The order is fixed here, and the walks pick fields by position in it.
    return f;
}

// Values no design takes for a field: past either end of its widest range, far out, and none.
std::vector<double> SpoilsOf(const Field& f) {
    // One millionth of the bound's size past each end, at least 1e-15 so a bound of zero still
    // moves. Example: a maximum of 10000 gives 10000.01; a minimum of 1e-9 gives 1e-9 less 1e-15.
    const double below = f.open ? f.min : f.min - std::max(std::fabs(f.min) * 1e-6, 1e-15);
    const double above = f.open ? f.max : f.max + std::max(std::fabs(f.max) * 1e-6, 1e-15);
    // Six spoils: just past each end, far past both, NaN and the not-set mark; callers pick one at
    // random.
    return {below, above, -1e300, 1e300, kNaN, forms::kNotSetMark};
}

// One value spoilt, each value in a third of the designs (every value of each design would be some
// 1,800 designs): the list names that value alone, or nothing where the design does not read it.
TEST_F(ProblemCheckWalk, OneSpoiltValueIsListedAloneByItsName) {
    void (*const builds[])(CPwrQuorraDoc&) = {
        BuildFirstConfiguration, BuildClosedLoopVoltageMode, BuildPeakCurrent,   BuildAverageCurrent,
        BuildFeedForward,        BuildOptoLoop,              BuildHysteretic,    BuildCoupledChokes,
        BuildFourOutputs,        BuildAcBridge,              BuildSyncRectifier, BuildActiveClamp,
        BuildResonantReset,      BuildResetWinding,          BuildSkimChoke,     BuildCapacitorSense};
    // A fixed seed picks the same spoils on every run, so a failure repeats.
    std::mt19937 random(661);
    int listed = 0;
    for (size_t b = 0; b < std::size(builds); ++b) {
        Make(builds[b]);
        const std::vector<Field> fields = FieldsOf(Design());
        // Design b spoils the fields at b mod 3, then every third one: design 0 takes fields 0, 3,
        // 6, design 1 takes 1, 4, 7, and so on.
        for (size_t n = b % 3; n < fields.size(); n += 3) {
            const Field& f = fields[n];
            const std::vector<double> spoils = SpoilsOf(f);
            const double bad = spoils[random() % spoils.size()];
            // Saved before the write and put back after the checks, so each field starts from the
            // design as built.
            const double was = f.ref(Design());
            f.ref(Design()) = bad;
            // Rechecked after each single change, as Make does, before the list is read.
            Design().CheckAllSections();
            const std::vector<std::string> list = List();
            SCOPED_TRACE(fw::Format("design %d: ", int(b)) + f.name + " = " + fw::Format("%.17g", bad));
            ExpectMendable(list);
            // At most one entry: the spoilt value alone, or nothing where this design does not
            // read it.
            EXPECT_LE(list.size(), 1u) << list.back();
            if (!list.empty()) {
                // The one entry must name the spoilt field as KeyOf matches it.
                EXPECT_TRUE(std::regex_search(list.front(), KeyOf(f.name))) << list.front();
                ++listed;
            }
            f.ref(Design()) = was;
        }
        // With every value restored, the design must list nothing, so no earlier spoil left a
        // trace.
        Design().CheckAllSections();
        EXPECT_TRUE(List().empty());
    }
    // At least one spoil somewhere must have been listed, otherwise the walk asserted nothing.
    EXPECT_GT(listed, 0);
}

TEST_F(ProblemCheckWalk, PuttingRightEachListedValueLeavesTheNextListedForStart) {
    void (*const builds[])(CPwrQuorraDoc&) = {
        BuildFirstConfiguration, BuildClosedLoopVoltageMode, BuildPeakCurrent,   BuildAverageCurrent,
        BuildFeedForward,        BuildOptoLoop,              BuildHysteretic,    BuildCoupledChokes,
        BuildFourOutputs,        BuildAcBridge,              BuildSyncRectifier, BuildActiveClamp,
        BuildResonantReset,      BuildResetWinding,          BuildSkimChoke,     BuildCapacitorSense};
    // A fixed seed makes the chosen fields and spoils the same on each run.
    std::mt19937 random(66);
    auto below = [&random](size_t n) { return size_t(random() % n); };
    int designs = 0, steps = 0;
    for (size_t b = 0; b < std::size(builds); ++b) {
        auto* const build = builds[b];
        // Sixteen spoilt designs per build, each starting from a fresh Make.
        for (int spoilt = 0; spoilt < 16; ++spoilt) {
            Make(build);
            const std::vector<Field> fields = FieldsOf(Design());
            // One value in the first designs of each, then two to five at once. A value checked only
            // while another has some values is not spoilt with that one: which state the user puts
            // that one right to, the list cannot know.
            const size_t count = spoilt < 6 ? 1 : 2 + below(4);
            std::vector<std::pair<const Field*, double>> was;
            std::string what;
            for (size_t n = 0; n < count; ++n) {
                // Fields are drawn with replacement; a draw that repeats a field or pairs it with
                // its condition is skipped, so count is an upper bound on the values spoilt.
                const Field& f = fields[below(fields.size())];
                if (std::any_of(was.begin(), was.end(), [&](const auto& w) {
                        return w.first == &f || w.first->checkedWith == f.name || f.checkedWith == w.first->name;
                    }))
                    continue;
                const std::vector<double> spoils = SpoilsOf(f);
                const double bad = spoils[below(spoils.size())];
                // The original is saved before the spoil so the walk can put it right later.
                was.push_back({&f, f.ref(Design())});
                f.ref(Design()) = bad;
                what += f.name + " = " + fw::Format("%.17g", bad) + "; ";
            }
            Design().CheckAllSections();
            std::vector<std::regex> keys;
            // Keys are built in the same order as the saved values, so a matched key's index is
            // the value to restore.
            for (const auto& w : was) keys.push_back(KeyOf(w.first->name));
            SCOPED_TRACE(fw::Format("design %d: ", int(b)) + what);
            ++designs;
            std::vector<std::string> list = List();
            // Each pass checks the list, asks Start, puts right the first entry's value and
            // rechecks, until the list is empty and Start takes the design.
            for (;;) {
                ExpectMendable(list);
                const std::string start = StartRefusal();
                if (list.empty()) {
                    EXPECT_EQ(start, "");
                    break;
                }
                // Start must refuse with exactly the first entry before the walk mends it.
                ASSERT_EQ(start, list.front());
                // The entry names one spoilt value: put it right.
                std::vector<size_t> named;
                for (size_t i = 0; i < was.size(); ++i)
                    if (std::regex_search(list.front(), keys[i])) named.push_back(i);
                // Each entry must name exactly one of the spoilt values; one naming none is a
                // knock-on, and one naming several cannot be mended by a single change.
                ASSERT_EQ(named.size(), 1u) << "the entry names no spoilt value, or several: " << list.front();
                // Putting right means writing back the value the design held before the spoil.
                was[named[0]].first->ref(Design()) = was[named[0]].second;
                Design().CheckAllSections();
                ++steps;
                const std::vector<std::string> next = List();
                // The rest, in their order, each still naming its value.
                auto join = [](const std::vector<std::string>& l) {
                    std::string all;
                    for (const std::string& e : l) all += "\n  " + e;
                    return all;
                };
                // Mending one value must remove exactly one entry, neither clearing others nor
                // adding any.
                ASSERT_EQ(next.size() + 1, list.size()) << "before:" << join(list) << "\nafter:" << join(next);
                // The remaining entries keep their order and names; only their figures and ranges
                // may change, so Named compares them without the brackets.
                for (size_t i = 0; i < next.size(); ++i) EXPECT_EQ(Named(next[i]), Named(list[i + 1]));
                list = next;
            }
        }
    }
    // The counts are recorded in the test report.
    RecordProperty("designs", designs);
    RecordProperty("steps", steps);
    // More mending steps than designs means the multi-value walks did reach past their first
    // entry.
    EXPECT_GT(steps, designs);
}

// One value changed from a working design: Problem Check's first entry names that value with its
// figure, beside the other values of the rule it breaks and the limit with what the limit follows;
// no entry names a range that only followed it. Start names the same first.
TEST_F(ProblemCheckWalk, TheFirstEntryNamesTheChangedValueWithTheFiguresOfItsRule) {
    // Saved designs that reproduce a case are read from the fixtures directory given at build
    // time.
    const std::string fixtures = std::string(PQ_FIXTURES_DIR) + "/app/first-entry/";
    auto sw1 = [](CPwrQuorraDoc& d) -> CTransistorFE& { return d.GetPrimarySection()->GetSwitchSW1(); };
    // Sets the sweep kind and gives the sawtooth clock the same frequency as the requirements, so
    // the two stay equal.
    auto voltageLoopAt = [](double f) {
        return [f](CPwrQuorraDoc& d) {
            d.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_VOLTAGE_LOOP);
            d.GetRequirements()->m_dSwitchingFrequency = f;
            d.GetControlSection()->GetSawtoothClock().m_dFrequency = f;
        };
    };
    const struct {
        const char* name;
        std::string file;  // a reproducer; empty: build and spoil
        void (*build)(CPwrQuorraDoc&);
        std::function<void(CPwrQuorraDoc&)> spoil;
        // The last string must also appear in JudgeRun's first refusal. Example from the first
        // case: turn off delay 1e-8 plus fall time 9.9e-6 plus comparator delay 1e-8 gives 9.92e-6
        // seconds, above the limit of 1e-6, a tenth of the 1e-5 second period at 100000 hertz.
        std::vector<std::string> first;   // words of the first entry, the changed value and its figure last
        std::vector<std::string> absent;  // words of no entry
    } cases[] = {
        {"SW1's fall time 9.9 us", fixtures + "first_config_sw1_fall_time_9.9us.SEF", nullptr, nullptr,
         {"Primary SW1 turn off delay exceeds delay limit.\n",
          "Field Effect Transistor SW1 and SW2 turn off delay of the primary section (1e-008 seconds) + Field Effect "
          "Transistor SW1 and SW2 fall time of the primary section (9.9e-006 seconds) + Comparator PWM delay of the "
          "control section (1e-008 seconds) = 9.92e-006 seconds, at or above the limit of 1e-006 seconds, a tenth of "
          "the period at the switching frequency of the requirements (100000 hertz)."},
         {}},
        {"a sweep design switched at 1 GHz", fixtures + "j04118_one_loop-vm.SEF", nullptr, nullptr,
         {"switching frequency of the requirements (1000000000 hertz; at most 20000000 hertz)"}, {"sweep start"}},
        {"SW1's turn on delay", "", BuildPeakCurrent, [&](CPwrQuorraDoc& d) { sw1(d).m_dTurnOnDelay = 1e-6; },
         {"Primary SW1 turn on delay exceeds delay limit.", "limit of 1e-006 seconds",
          "Field Effect Transistor SW1 and SW2 turn on delay of the primary section (1e-006 seconds)"},
         {}},
        {"the PWM comparator's delay", "", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetComparator1().m_dDelay = 2e-6; },
         {"Primary SW1 turn on delay exceeds delay limit.", "Comparator PWM delay of the control section (2e-006 seconds)"},
         {}},
        {"the current-limit comparator's delay", "", BuildPeakCurrent,
         [](CPwrQuorraDoc& d) { d.GetControlSection()->GetComparator2().m_dDelay = 2e-6; },
         {"Primary SW1 turn off current limit delay exceeds delay limit.",
          "Comparator PWM2 delay of the control section (2e-006 seconds)"},
         {}},
        {"the clamp switch's fall time", "", BuildActiveClamp,
         [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetSwitchSW2().m_dFallTime = 5e-6; },
         {"Switch Timing enables cross conduction", "below Field Effect Transistor SW2 turn off delay",
          "Field Effect Transistor SW2 fall time of the primary section (5e-006 seconds)"},
         {}},
        // The limit follows the frequency: the frequency and its figure are named with it.
        {"the switching frequency past the delays", "", BuildFirstConfiguration,
         [](CPwrQuorraDoc& d) { d.GetRequirements()->m_dSwitchingFrequency = 3.4e6; },
         {"Primary SW1 turn on delay exceeds delay limit.", "switching frequency of the requirements (3400000 hertz)"},
         {}},
        // The sweep's range follows the switching frequency, named with its figure; past what the
        // run follows, the frequency alone.
        {"a sweep design switched at 2 MHz", "", BuildClosedLoopVoltageMode, voltageLoopAt(2e6),
         {"sweep start frequency of the analysis settings (1 hertz; from 2 to 2000000 hertz)",
          "switching frequency of the requirements (2000000 hertz)"},
         {}},
        {"a sweep design switched at 30 MHz", "", BuildClosedLoopVoltageMode,
         [](CPwrQuorraDoc& d) {
             // At 30 MHz the frequency is past the 20 MHz the run follows, so only the frequency
             // is expected and no sweep start entry; the clock is left as built.
             d.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_VOLTAGE_LOOP);
             d.GetRequirements()->m_dSwitchingFrequency = 3e7;
         },
         {"switching frequency of the requirements (30000000 hertz; at most 20000000 hertz)"}, {"sweep start"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case either builds and spoils a design or opens a saved one; the modified flag is
        // cleared before opening so the design being left is replaced as unmodified.
        if (c.file.empty()) {
            Make(c.build, c.spoil);
        } else {
            Design().SetModifiedFlag(FALSE);
            ASSERT_NE(app_.OpenDocumentFile(c.file), nullptr);
        }
        ui_.sink.Clear();
        Frame().OnAnalysisProblemCheck();
        // The case needs at least one box; only the first box is searched for the expected words.
        ASSERT_FALSE(ui_.sink.boxes.empty());
        const std::string first = ui_.sink.boxes.front();
        for (const std::string& words : c.first) {
            EXPECT_NE(first.find(words), std::string::npos) << first;
        }
        std::string boxes;
        // Every box is searched for the absent words, joined with a separator so no phrase spans
        // two boxes.
        for (const std::string& b : ui_.sink.boxes) boxes += b + "\n--\n";
        for (const std::string& words : c.absent) {
            EXPECT_EQ(boxes.find(words), std::string::npos) << boxes;
        }
        // Start's first refusal names the same value.
        const std::vector<RunRefusal> refusals = Design().JudgeRun();
        ASSERT_FALSE(refusals.empty());
        // JudgeRun's first refusal must carry the changed value with its figure, the last expected
        // string.
        EXPECT_NE(refusals.front().text.find(c.first.back()), std::string::npos) << refusals.front().text;
        // Start's refusal is compared only for a complete design; for a greyed one the test checks
        // JudgeRun alone.
        if (Design().GetCircuitComplete()) {
            EXPECT_EQ(StartRefusal(), refusals.front().text);
        }
    }
}

}  // namespace

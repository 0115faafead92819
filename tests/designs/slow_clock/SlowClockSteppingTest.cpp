// Designs switched far below the clock their parts were chosen for. The largest step, a
// hundredth of the period, then steps over the ring of an active clamp's or a resonant reset's
// capacitor with the transformer's magnetising inductance, backward Euler damps it, and the line
// pays for what the stepping takes. The run's figures are held against the same turn-on stepped
// with a largest step eight times shorter, which backward Euler's first order puts within an
// eighth of the default step's error of the circuit: where the run says its figures are off, its
// efficiency is off by about the share it names (within a factor of two); where it says
// nothing, its line power, output and efficiency are within a per cent. The figures the note
// names are the design's: the ring's period 2·pi·sqrt(L·C) of its parts and its largest steps to
// it; a ring shorter than any largest step is named by the two values that set it.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <ostream>
#include <regex>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "circuit/PriSec.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "platform/core/Format.h"
#include "resources/StringTable.h"

namespace {

// How many times shorter the reference run's largest step is.
constexpr double kReferenceShare = 8.0;

struct SlowClockRun {
    HeadlessRun run;
    double line = 0.0;    // W
    double output = 0.0;  // V
    double efficiency = 0.0;
    // The share of the line's power the run's note names (per cent; -1: no note).
    double said = -1.0;
    std::string note;
    // The design's ring, from its parts: 2·pi·sqrt(Lp·C) (s), and the largest step (s).
    double ringPeriod = 0.0;
    double largestStep = 0.0;
    double lp = 0.0, c = 0.0;  // H, F
};

// Every inductance of the power transformer scaled (the couplings kept); a capacitance of the
// clamp or reset capacitor put in place of the design's (0: the design's).
struct Change {
    double inductances = 1.0;
    double capacitance = 0.0;
};

void Apply(CPwrQuorraDoc& doc, const Change& change) {
    CPrimarySection& pri = *doc.GetPrimarySection();
    CPwrTransformer& x = pri.GetPowerTransformer();
    for (double& l : x.m_dOpenInductance) l *= change.inductances;
    for (double& l : x.m_dShortedInductance) l *= change.inductances;
    if (change.capacitance > 0.0) {
        pri.GetClampCapacitor().m_dCapacitance = change.capacitance;
        pri.GetResetCapacitor().m_dCapacitance = change.capacitance;
    }
}

// The number the note puts before " % of the".
double SaidShare(const std::string& note) {
    const size_t at = note.find(" % of the ");
    if (at == std::string::npos) return -1.0;
    size_t from = at;
    while (from > 0 && (std::isdigit(static_cast<unsigned char>(note[from - 1])) || note[from - 1] == '.')) --from;
    return std::atof(note.substr(from, at - from).c_str());
}

SlowClockRun RunAtClock(const char* design, double divisor, double cycles, double stepShare,
                        const Change& change = {}, int32_t kind = 0) {
    SlowClockRun r;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> own = OpenRegressionDesign(design, &problem);
    if (!own) {
        r.run.problem = problem;
        return r;
    }
    const double f = own->GetRequirements()->m_dSwitchingFrequency / divisor;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(EdgeCell{design, "frequency", f, kind, cycles}, &problem);
    if (!doc) {
        r.run.problem = problem;
        return r;
    }
    Apply(*doc, change);
    {
        CPrimarySection& pri = *doc->GetPrimarySection();
        r.lp = pri.GetPowerTransformer().m_dOpenInductance[CPwrTransformer::kPrimary];
        r.c = (pri.HasClampSwitch() ? pri.GetClampCapacitor() : pri.GetResetCapacitor()).m_dCapacitance;
        r.ringPeriod = 2.0 * std::numbers::pi * std::sqrt(r.lp * r.c);
        r.largestStep = 1.0 / (100.0 * f);
    }
    CRunFigures fig(0.0);
    bool cut = stepShare == 1.0;
    r.run = RunDesignHeadless(*doc, cycles, &fig, nullptr, [&](const AnalysisContext& c) {
        if (cut) return;
        c.pSettings->initialTimeStep /= stepShare;
        cut = true;
    });
    r.line = fig.InputPower();
    r.output = fig.OutputAverage();
    r.efficiency = fig.Efficiency();
    for (const std::string& m : r.run.messages)
        if (IsSteppingLossNote(m)) r.note = m, r.said = SaidShare(m);
    return r;
}

struct Case {
    const char* design;
    double divisor;  // the clock a divisor of the design's own
    double cycles;
    bool says;       // the run says its figures are the stepping's
    const char* ring = "";  // what it names
    double inductances = 1.0;  // the transformer's inductances scaled
    int32_t kind = 0;          // 0 turn-on, 1 steady state
};

// The largest steps to the ring's period and the period (us) a note names.
bool NamedRing(const std::string& note, double* steps, double* periodUs) {
    static const std::regex figures(R"(: (\d+) steps to its ([0-9.e+-]+) us period)");
    std::smatch m;
    if (!std::regex_search(note, m, figures)) return false;
    *steps = std::atof(m[1].str().c_str());
    *periodUs = std::atof(m[2].str().c_str());
    return true;
}

constexpr const char* kClampRing = "magnetising inductance of the Power Transformer of the primary section with the clamp capacitor";
constexpr const char* kResetRing = "magnetising inductance of the Power Transformer of the primary section with the reset capacitor";
constexpr const char* kLeakage = "the hand-over of the output current through the leakage inductance of the Power Transformer";

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.design << " at 1/" << c.divisor << " of its clock";
    if (c.inductances != 1.0) *os << ", its transformer's inductances times " << c.inductances;
    if (c.kind) *os << ", steady state";
}

class SlowClock : public ::testing::TestWithParam<Case> {};

TEST_P(SlowClock, TheFiguresAreTheCircuitsOrTheRunSaysHowFarOff) {
    const Case& c = GetParam();
    const Change change{c.inductances};
    const SlowClockRun run = RunAtClock(c.design, c.divisor, c.cycles, 1.0, change, c.kind);
    ASSERT_EQ(run.run.ran, 1) << run.run.problem;
    const SlowClockRun fine = RunAtClock(c.design, c.divisor, c.cycles, kReferenceShare, change, c.kind);
    ASSERT_EQ(fine.run.ran, 1) << fine.run.problem;
    ASSERT_GT(fine.line, 0.0);
    const double lineError = 100.0 * (run.line - fine.line) / fine.line;
    const double outputError = 100.0 * (run.output - fine.output) / fine.output;
    const double efficiencyError = 100.0 * (fine.efficiency - run.efficiency) / fine.efficiency;
    const std::string errors = "line " + std::to_string(lineError) + " %, output " + std::to_string(outputError) +
                               " %, efficiency " + std::to_string(efficiencyError) + " % low";
    // Within a per cent of the circuit or a note whose share is true; where the error is far past
    // a per cent, the note.
    if (!c.says && run.said < 0.0) {
        EXPECT_LT(fine.said, 0.0) << fine.note;
        EXPECT_LT(std::fabs(lineError), 1.0) << errors;
        EXPECT_LT(std::fabs(outputError), 1.0) << errors;
        EXPECT_LT(std::fabs(efficiencyError), 1.0) << errors;
        return;
    }
    ASSERT_GE(run.said, 0.0) << errors << ", no note";
    EXPECT_GT(run.said, 0.5 * efficiencyError) << errors << "\n" << run.note;
    EXPECT_LT(run.said, 2.0 * efficiencyError) << errors << "\n" << run.note;
    if (!c.says) return;
    EXPECT_NE(run.note.find(c.ring), std::string::npos) << run.note;
    EXPECT_GT(std::fmax(efficiencyError, std::fabs(lineError)), 1.0);
    // The shorter step damps the ring in proportion (it may still say so, by an eighth).
    EXPECT_LT(std::fmax(fine.said, 0.0), 0.25 * run.said) << fine.note;
    // The ring it names is the design's: its period from the parts, and the largest steps to it.
    double steps = 0.0, periodUs = 0.0;
    ASSERT_TRUE(NamedRing(run.note, &steps, &periodUs)) << run.note;
    EXPECT_NEAR(periodUs, run.ringPeriod * 1e6, 0.005 * run.ringPeriod * 1e6) << run.note;
    EXPECT_NEAR(steps, run.ringPeriod / run.largestStep, 0.51) << run.note;
}

// The two rings at their designs' own clocks, where the error begins to pass a per cent
// (active_clamp at a quarter: 1.5 %) and far below; a passive clamp, whose resistor damps its
// ring, and a two-switch stage, which has none, far below theirs. active_clamp with its
// transformer's inductances ten times the design's (3 mH, the couplings kept) at a quarter and an
// eighth of its clock: the leakage's hand-over at the switch's turn-off takes most of its 1.7 %
// and 3.0 % (the note says 1.7 % and 2.8 %). resonant_reset just below its own clock, both kinds
// and with ten times its inductances: the turn-on meets the reset capacitor's ring with the
// leakage at a phase each clock sets, and the line power once jumped from +1.5 % to -0.8 % of
// the circuit's a tenth of the clock apart, silent; at a half it is within 0.6 % now.
INSTANTIATE_TEST_SUITE_P(Clocks, SlowClock,
                         ::testing::Values(Case{"active_clamp", 1.0, 100, false},
                                           Case{"active_clamp", 4.0, 60, true, kClampRing},
                                           Case{"active_clamp", 8.0, 60, true, kClampRing},
                                           Case{"resonant_reset", 1.0, 100, false},
                                           Case{"resonant_reset", 1.12, 300, false},
                                           Case{"resonant_reset", 1.33, 300, false},
                                           Case{"resonant_reset", 1.47, 300, false, "", 1.0, 1},
                                           Case{"resonant_reset", 1.27, 300, false, "", 10.0},
                                           Case{"resonant_reset", 1.63, 300, false, "", 10.0, 1},
                                           Case{"resonant_reset", 2.0, 60, false},
                                           Case{"resonant_reset", 6.0, 60, true, kResetRing},
                                           Case{"active_clamp", 4.0, 60, true, kLeakage, 10.0},
                                           Case{"active_clamp", 8.0, 60, true, kLeakage, 10.0},
                                           Case{"passive_clamp", 8.0, 60, false},
                                           Case{"first_config", 12.0, 60, false}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             const long hundredths = std::lround(i.param.divisor * 100.0);
                             const std::string divisor = hundredths % 100 == 0 ? std::to_string(hundredths / 100)
                                                                              : std::to_string(hundredths / 100) + "p" +
                                                                                    std::to_string(hundredths % 100);
                             return std::string(i.param.design) + "_div" + divisor +
                                    (i.param.inductances != 1.0 ? "_L" + std::to_string(int(i.param.inductances)) : "") +
                                    (i.param.kind ? "_steady" : "");
                         });

// A ring shorter than two largest steps, which no step of the run can follow: the designs'
// capacitors at their editors' preset (1e-14 F, a tenth of a step), at 1e-12 F (nine tenths) and
// at 3.5e-12 F (five thirds, which rounds to two), at the designs' own clocks, and the presets a
// new design of each kind has (no load, a duty of 0.9). The note names the two values that set
// the ring, its period against the step, and either a capacitance with which the stepping gives
// the circuit's figures (run here: no note at all) or why none does (held at the end of the
// range the note speaks of: the note stays).
struct ShortRingCase {
    const char* design;  // a regression design, or a fixture (a preset)
    bool preset;
    const char* capacitor;
    double capacitance;  // F
    bool namesCapacitance;
};

void PrintTo(const ShortRingCase& c, std::ostream* os) { *os << c.design << " with its " << c.capacitor << " at " << c.capacitance << " F"; }

struct ShortRingRun {
    HeadlessRun run;
    std::string note;
    double lp = 0.0, largestStep = 0.0;
};

ShortRingRun RunWithCapacitance(const ShortRingCase& c, double capacitance, double cycles) {
    ShortRingRun r;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc =
        c.preset ? OpenDesignHeadless(std::string(PQ_SOURCE_DIR) + "/tests/fixtures/designs/" + c.design + ".SEF", &problem)
                 : OpenRegressionDesign(c.design, &problem);
    if (!doc) {
        r.run.problem = problem;
        return r;
    }
    Apply(*doc, Change{1.0, capacitance});
    r.lp = doc->GetPrimarySection()->GetPowerTransformer().m_dOpenInductance[CPwrTransformer::kPrimary];
    r.largestStep = 1.0 / (100.0 * doc->GetRequirements()->m_dSwitchingFrequency);
    CRunFigures fig(0.0);
    r.run = RunDesignHeadless(*doc, cycles, &fig, nullptr);
    for (const std::string& m : r.run.messages)
        if (IsSteppingLossNote(m)) r.note = m;
    return r;
}

class ShortRing : public ::testing::TestWithParam<ShortRingCase> {};

TEST_P(ShortRing, ARingShorterThanTwoStepsIsNamedByItsPartsAndTheAdviceHolds) {
    const ShortRingCase& c = GetParam();
    const ShortRingRun run = RunWithCapacitance(c, c.capacitance, 200);
    ASSERT_EQ(run.run.ran, 1) << run.run.problem;
    std::string messages;
    for (const std::string& m : run.run.messages) messages += m + "\n";
    ASSERT_NE(run.note, "") << "no note among\n" << messages;
    const double period = 2.0 * std::numbers::pi * std::sqrt(run.lp * c.capacitance);
    ASSERT_LT(period, 2.0 * run.largestStep);
    const std::string opening = res::FindString(59103);
    EXPECT_EQ(run.note.compare(0, opening.find('%'), opening, 0, opening.find('%')), 0) << run.note;
    const std::string values = "the primary open circuit inductance of the Power Transformer of the primary section (" +
                               fw::Format("%.3g", run.lp) + " H) with the capacitance of the " + c.capacitor +
                               " of the primary section (" + fw::Format("%.3g", c.capacitance) + " F)";
    EXPECT_NE(run.note.find(values), std::string::npos) << run.note;
    const std::string figures = "has a period of " + fw::Format("%.3g", period * 1e6) +
                                " us, shorter than two of the largest time steps of this run, " +
                                fw::Format("%.3g", run.largestStep * 1e6) + " us each";
    EXPECT_NE(run.note.find(figures), std::string::npos) << run.note;
    // No count of steps and no other clock: the parts set the ring.
    EXPECT_FALSE(std::regex_search(run.note, std::regex(R"(: \d+ steps to its)"))) << run.note;
    EXPECT_EQ(run.note.find("switching frequency nearer"), std::string::npos) << run.note;

    static const std::regex advised(R"(a capacitance of (\S+) F gives a ring of (\S+) us, (\d+) time steps)");
    static const std::regex none(R"(no capacitance with this inductance gives the circuit's figures.*off for (\d+) time steps)");
    std::smatch m;
    if (c.namesCapacitance) {
        ASSERT_TRUE(std::regex_search(run.note, m, advised)) << run.note;
        const double capacitance = std::atof(m[1].str().c_str());
        EXPECT_NEAR(std::atof(m[2].str().c_str()), 2e6 * std::numbers::pi * std::sqrt(run.lp * capacitance),
                    0.006 * 2e6 * std::numbers::pi * std::sqrt(run.lp * capacitance)) << run.note;
        // Set, the capacitance leaves no note of the stepping's: neither ring's nor the leakage's.
        const ShortRingRun followed = RunWithCapacitance(c, capacitance, 200);
        ASSERT_EQ(followed.run.ran, 1) << followed.run.problem;
        EXPECT_EQ(followed.note, "") << "at the advised " << capacitance << " F";
    } else {
        ASSERT_TRUE(std::regex_search(run.note, m, none)) << run.note;
        EXPECT_EQ(run.note.find("a capacitance of"), std::string::npos) << run.note;
        // At the far end of the range the note speaks of (the reset's ring half the off-time; the
        // clamp's a hundred times its least) the stepping still takes more than the share.
        const double off = std::atof(m[1].str().c_str()) * run.largestStep;
        const double end = std::string(c.capacitor) == "Reset Capacitor"
                               ? off * off / (std::numbers::pi * std::numbers::pi * run.lp)
                               : 100.0 * off * off / run.lp;
        const ShortRingRun far = RunWithCapacitance(c, end, 200);
        ASSERT_EQ(far.run.ran, 1) << far.run.problem;
        EXPECT_NE(far.note, "") << "no note at " << end << " F";
    }
}

INSTANTIATE_TEST_SUITE_P(Capacitances, ShortRing,
                         ::testing::Values(ShortRingCase{"active_clamp", false, "Clamp Capacitor", 1e-14, true},
                                           ShortRingCase{"active_clamp", false, "Clamp Capacitor", 1e-12, true},
                                           ShortRingCase{"active_clamp", false, "Clamp Capacitor", 3.5e-12, true},
                                           ShortRingCase{"resonant_reset", false, "Reset Capacitor", 1e-14, true},
                                           ShortRingCase{"resonant_reset", false, "Reset Capacitor", 1e-12, true},
                                           ShortRingCase{"resonant_reset", false, "Reset Capacitor", 3.5e-12, true},
                                           ShortRingCase{"active_clamp_preset", true, "Clamp Capacitor", 1e-14, false},
                                           ShortRingCase{"resonant_reset_preset", true, "Reset Capacitor", 1e-14, false}),
                         [](const ::testing::TestParamInfo<ShortRingCase>& i) {
                             std::string name = std::string(i.param.design) + "_" + fw::Format("%.2g", i.param.capacitance);
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace

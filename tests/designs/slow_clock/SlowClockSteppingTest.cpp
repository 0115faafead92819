// Designs switched far below the clock their parts were chosen for. The largest step, a
// hundredth of the period, then steps over the ring of an active clamp's or a resonant reset's
// capacitor with the transformer's magnetising inductance, backward Euler damps it, and the line
// pays for what the stepping takes. The run's figures are held against the same turn-on stepped
// with a largest step eight times shorter, which backward Euler's first order puts within an
// eighth of the default step's error of the circuit: where the run says its figures are off, its
// efficiency is off by about the share it names (within a factor of two); where it says
// nothing, its line power, output and efficiency are within a per cent.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"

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
};

// The number the note puts before " % of the".
double SaidShare(const std::string& note) {
    const size_t at = note.find(" % of the ");
    if (at == std::string::npos) return -1.0;
    size_t from = at;
    while (from > 0 && (std::isdigit(static_cast<unsigned char>(note[from - 1])) || note[from - 1] == '.')) --from;
    return std::atof(note.substr(from, at - from).c_str());
}

SlowClockRun RunAtClock(const char* design, double divisor, double cycles, double stepShare) {
    SlowClockRun r;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> own = OpenRegressionDesign(design, &problem);
    if (!own) {
        r.run.problem = problem;
        return r;
    }
    const double f = own->GetRequirements()->m_dSwitchingFrequency / divisor;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(EdgeCell{design, "frequency", f, 0, cycles}, &problem);
    if (!doc) {
        r.run.problem = problem;
        return r;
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
};

constexpr const char* kClampRing = "magnetising inductance of the Power Transformer of the primary section with the clamp capacitor";
constexpr const char* kResetRing = "magnetising inductance of the Power Transformer of the primary section with the reset capacitor";

void PrintTo(const Case& c, std::ostream* os) { *os << c.design << " at 1/" << c.divisor << " of its clock"; }

class SlowClock : public ::testing::TestWithParam<Case> {};

TEST_P(SlowClock, TheFiguresAreTheCircuitsOrTheRunSaysHowFarOff) {
    const Case& c = GetParam();
    const SlowClockRun run = RunAtClock(c.design, c.divisor, c.cycles, 1.0);
    ASSERT_EQ(run.run.ran, 1) << run.run.problem;
    const SlowClockRun fine = RunAtClock(c.design, c.divisor, c.cycles, kReferenceShare);
    ASSERT_EQ(fine.run.ran, 1) << fine.run.problem;
    ASSERT_GT(fine.line, 0.0);
    const double lineError = 100.0 * (run.line - fine.line) / fine.line;
    const double outputError = 100.0 * (run.output - fine.output) / fine.output;
    const double efficiencyError = 100.0 * (fine.efficiency - run.efficiency) / fine.efficiency;
    if (!c.says) {
        EXPECT_LT(run.said, 0.0) << run.note;
        EXPECT_LT(fine.said, 0.0) << fine.note;
        EXPECT_LT(std::fabs(lineError), 1.0);
        EXPECT_LT(std::fabs(outputError), 1.0);
        EXPECT_LT(std::fabs(efficiencyError), 1.0);
        return;
    }
    ASSERT_GE(run.said, 0.0) << "efficiency " << efficiencyError << " % low, no note";
    EXPECT_NE(run.note.find(c.ring), std::string::npos) << run.note;
    EXPECT_GT(std::fmax(efficiencyError, std::fabs(lineError)), 1.0);
    EXPECT_GT(run.said, 0.5 * efficiencyError) << run.note;
    EXPECT_LT(run.said, 2.0 * efficiencyError) << run.note;
    // The shorter step damps the ring in proportion (it may still say so, by an eighth).
    EXPECT_LT(std::fmax(fine.said, 0.0), 0.25 * run.said) << fine.note;
}

// The two rings at their designs' own clocks, where the error begins to pass a per cent
// (active_clamp at a quarter: 1.5 %, resonant_reset at a half: 1.3 %, its line power 2 %) and far
// below; a passive clamp, whose resistor damps its ring, and a two-switch stage, which has none,
// far below theirs.
INSTANTIATE_TEST_SUITE_P(Clocks, SlowClock,
                         ::testing::Values(Case{"active_clamp", 1.0, 100, false},
                                           Case{"active_clamp", 4.0, 60, true, kClampRing},
                                           Case{"active_clamp", 8.0, 60, true, kClampRing},
                                           Case{"resonant_reset", 1.0, 100, false},
                                           Case{"resonant_reset", 2.0, 60, true, kResetRing},
                                           Case{"resonant_reset", 6.0, 60, true, kResetRing},
                                           Case{"passive_clamp", 8.0, 60, false},
                                           Case{"first_config", 12.0, 60, false}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.design) + "_div" + std::to_string(int(i.param.divisor));
                         });

}  // namespace

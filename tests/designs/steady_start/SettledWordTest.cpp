// Whether a steady state says it has not settled: a run that repeats from its first periods says
// nothing at any length, and one still drifting says so.
//
// Switched at 43.7 kHz, current_limit, four_outputs and passive_clamp reset their cores to a
// little below 0 A every period (current_limit: -1.34 mA; its error amplifier held at its limit).
// The search leaves the core at 0 A, the first stabilisation period takes it to its rest, and
// from there every period starts alike: 300, 1000 and 3000 periods gave the same figures
// (current_limit 3.27619 V and 6.62406 W, as 8000- and 12000-period turn-ons do), yet each said
// it had not settled, the core's move over the first period taken for a walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "analysis/timedomain/AnalFigures.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/EdgeScan.h"

namespace {

struct Case {
    const char* design;
    const char* variant;
    double value;
    double cycles;
    bool saysUnsettled;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.design << " " << c.variant << " " << c.value << ", " << c.cycles << " periods";
}

class SettledWord : public ::testing::TestWithParam<Case> {};

bool Says(const EdgeFigures& f) { return std::any_of(f.boxes.begin(), f.boxes.end(), SaysUnsettled); }

TEST_P(SettledWord, ARunSaysItHasNotSettledOnlyWhereItDrifts) {
    const Case& c = GetParam();
    const EdgeFigures run = RunEdgeCell({c.design, c.variant, c.value, 1, c.cycles});
    ASSERT_TRUE(run.ran) << run.problem;
    EXPECT_EQ(Says(run), c.saysUnsettled);
    if (c.saysUnsettled) return;
    // What it says is what a run ten times as long gives: it had settled.
    const EdgeFigures longer = RunEdgeCell({c.design, c.variant, c.value, 1, 10.0 * c.cycles});
    ASSERT_TRUE(longer.ran) << longer.problem;
    EXPECT_FALSE(Says(longer));
    EXPECT_NEAR(run.vout, longer.vout, 1e-3 * std::fabs(longer.vout));
    EXPECT_NEAR(run.linePower, longer.linePower, 1e-3 * std::fabs(longer.linePower));
}

INSTANTIATE_TEST_SUITE_P(
    Designs, SettledWord,
    ::testing::Values(Case{"current_limit", "frequency", 43.7e3, 30, false},
                      Case{"four_outputs", "frequency", 43.7e3, 30, false},
                      Case{"passive_clamp", "frequency", 43.7e3, 30, false},
                      // Between the scan's clocks, the core resetting to its rest as well.
                      Case{"current_limit", "frequency", 61e3, 30, false},
                      // uvlo charges its 1 mF bulk through 10 ohm over a thousand periods: after
                      // 300 its line draws 20.93 W of the 24.10 W it settles at.
                      Case{"uvlo", "nominal", 0.0, 300, true},
                      // The search leaves load_step's core at 2.27 A, and the reset takes it down
                      // by 2 mA a period towards 0 A: it walks on after the first period.
                      Case{"load_step", "frequency", 14e6, 300, true}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = std::string(info.param.design) + "_" + info.param.variant;
        if (info.param.value > 0.0) name += "_" + std::to_string(static_cast<int>(info.param.value / 100.0));
        return name + "_" + std::to_string(static_cast<int>(info.param.cycles));
    });

// A core that walks is the only word of a steady state whose sources change within it: the repeat
// check judges no run past a table's change, so what the start left is said from its own
// stabilisation periods alone. Switched at 14 MHz, load_step's start leaves its core at 2.27 A,
// and the reset takes it down by some 2 mA a period towards the circuit's 0 A while the outputs
// hardly move; its load's step is moved to 10 us, inside the run's 300 periods (21.4 us), so that
// the repeat check is off. Either initialisation walks (each tells the walk of its own
// stabilisation's period starts), and the walk is measured from the first period's end, not the
// last's. At the design's own 100 kHz its core rests at every period's start: nothing is said.
struct WalkCase {
    int32_t init;
    double frequency;
    bool saysUnsettled;
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << (c.init == CAnalysisConfig::INIT_FAST ? "fast" : "precise") << " start at " << c.frequency << " Hz";
}

class WalkAlone : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkAlone, AWalkingCoreIsSaidWhereNoOtherRuleJudges) {
    const WalkCase& c = GetParam();
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell({"load_step", "frequency", c.frequency, 1, 300}, &problem);
    ASSERT_TRUE(doc) << problem;
    doc->GetAnalysisConfig()->m_nInitMode = c.init;
    CObArrayTimeMagnitude& table = doc->GetLoadNetwork1()->GetCurrentSourceILoad().m_Transient;
    table.DeleteAll();
    const double points[][2] = {{0.0, 0.0}, {1e-5, 0.0}, {1.001e-5, 1.0}};
    for (int i = 0; i < 3; ++i) {
        CObTimeMagnitude p;
        p.m_dTime = points[i][0];
        p.m_dMagnitude = points[i][1];
        table.AddCopy(i, p);
    }
    doc->CheckAllSections();
    const HeadlessRun run = RunDesignHeadless(*doc, 300, nullptr, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    std::string all;
    for (const std::string& m : run.messages) all += m + "\n";
    EXPECT_EQ(std::any_of(run.messages.begin(), run.messages.end(), SaysUnsettled), c.saysUnsettled) << all;
}

INSTANTIATE_TEST_SUITE_P(Designs, WalkAlone,
                         ::testing::Values(WalkCase{CAnalysisConfig::INIT_SLOW_PRECISE, 14e6, true},
                                           WalkCase{CAnalysisConfig::INIT_FAST, 14e6, true},
                                           WalkCase{CAnalysisConfig::INIT_SLOW_PRECISE, 1e5, false},
                                           WalkCase{CAnalysisConfig::INIT_FAST, 1e5, false}),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             return std::string(info.param.init == CAnalysisConfig::INIT_FAST ? "fast" : "precise") +
                                    "_" + std::to_string(static_cast<int>(info.param.frequency / 1e3)) + "kHz";
                         });

}  // namespace

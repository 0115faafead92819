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

}  // namespace

// Runs at 10-20 MHz: a steady state starts at its operating point, and an end the step lands
// near is landed on.
//
// passive_clamp's clamp (2.2 uF beside 560 ohm, 1.23 ms) takes the leakage's energy each period:
// at 15 MHz, ½·2 uH·(0.3 A)²·15 MHz = 1.35 W, which 560 ohm holds at √(1.35 W·560 ohm) = 27 V
// (the settled run: 29.0 V at the period start). The estimate counts the magnetising energy
// alone (3.5 V), and from there the reset is a fifth of what the on-time put on the core: the
// core walked for thousands of periods, the primary's peak differed by up to 21 % between
// periods and the 300-period steady state ended at 3.96 V against the settled 1.61 V.
#include <gtest/gtest.h>

#include <cmath>

#include "designs/EdgeScan.h"

namespace {

TEST(FastRuns, APassiveClampsSteadyStateStartsAtItsSettledVoltage) {
    // The comparators' delay at 15 MHz (a 2 uF output that a turn-on settles within 3000
    // periods), and the 100 uF stage at 10 and 20 MHz, whose turn-on takes tens of thousands
    // of periods: there its two last windows must agree, and its periods.
    struct Case {
        const char* variant;
        double value;
        bool turnOnSettles;
    } const cases[] = {
        {"delay", 1e-9, true},
        {"delay", 3e-9, true},
        {"frequency", 1e7, false},
        {"frequency", 2e7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.variant << " " << c.value);
        const EdgeFigures steady = RunEdgeCell({"passive_clamp", c.variant, c.value, 1, 300});
        ASSERT_TRUE(steady.ran) << steady.problem;
        EXPECT_TRUE(steady.boxes.empty()) << steady.boxes.front();
        EXPECT_LT(steady.periodSpread, 0.005);
        EXPECT_NEAR(steady.vout / steady.voutBefore, 1.0, 1e-3);
        if (c.turnOnSettles) {
            const EdgeFigures on = RunEdgeCell({"passive_clamp", c.variant, c.value, 0, 3000});
            ASSERT_TRUE(on.ran) << on.problem;
            EXPECT_NEAR(steady.vout / on.vout, 1.0, 0.005);
        }
    }
}

// four_outputs at 15 MHz: the comparators' common delay shifts both edges alike, so the outputs
// and the powers stay where they are. At 1.5 ns a step stopped 0.11 ns short of the reset
// diodes' current end (8.5 mA at 7.6e7 A/s), which was then taken as reached: the rest went
// into the core, output 3's forward rectifier carried it through every off-time, it grew to
// -0.11 A, and the output power came out 3 % above the 1 and 2 ns runs' (period peaks 0.59 %
// apart).
TEST(FastRuns, TheComparatorsDelayLeavesNoCurrentInTheCore) {
    const EdgeFigures base = RunEdgeCell({"four_outputs", "delay", 1e-9, 0, 3000});
    ASSERT_TRUE(base.ran) << base.problem;
    for (const double delay : {1.5e-9, 3e-9}) {
        SCOPED_TRACE(::testing::Message() << "delay " << delay);
        const EdgeFigures r = RunEdgeCell({"four_outputs", "delay", delay, 0, 3000});
        ASSERT_TRUE(r.ran) << r.problem;
        EXPECT_NEAR(r.outputPower / base.outputPower, 1.0, 0.005);
        EXPECT_NEAR(r.linePower / base.linePower, 1.0, 0.005);
        EXPECT_LT(r.periodSpread, 0.005);
    }
}

}  // namespace

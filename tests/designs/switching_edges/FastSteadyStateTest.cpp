// A steady state at 10-20 MHz starts at its operating point.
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

TEST(FastSteadyState, APassiveClampStartsAtItsSettledVoltage) {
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

}  // namespace

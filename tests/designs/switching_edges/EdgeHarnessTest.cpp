// The edge scan's own cells (tests/designs/EdgeScan.cpp): what a cell changes in its design
// before it runs, and where its figures are measured.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "circuit/Doc.h"
#include "designs/EdgeScan.h"

namespace {

// active_clamp's clamp switch turns on 90 ns after the drive's off-edge: at 1 MHz with its rise
// and the comparator's delay that passes a tenth of the period, and from 14 MHz the period
// itself. A user switching that fast shortens it; the cell must run and keep the dead times'
// order (the clamp switch on no sooner than switch 1 off).
TEST(EdgeHarness, AFasterClockShortensTheSwitchDelaysThatWouldNotFit) {
    struct Case {
        const char* design;
        const char* variant;
        double value;
    };
    const Case cases[] = {
        {"active_clamp", "frequency", 1e6},  {"active_clamp", "frequency", 1e7}, {"active_clamp", "frequency", 1.4e7},
        {"active_clamp", "frequency", 2e7},  {"active_clamp", "delay", 0.5e-9},  {"active_clamp", "delay", 3e-9},
        {"first_config", "frequency", 1e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + c.variant + " " + std::to_string(c.value));
        for (int32_t kind : {0, 1}) {
            const EdgeCell cell{c.design, c.variant, c.value, kind, 20};
            std::string problem;
            const std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(cell, &problem);
            ASSERT_TRUE(doc) << problem;
            CPrimarySection& pri = *doc->GetPrimarySection();
            if (pri.HasClampSwitch()) {
                const CTransistorFE& sw1 = pri.GetSwitchSW1();
                const CTransistorFE& sw2 = pri.GetSwitchSW2();
                EXPECT_GE(sw2.m_dTurnOnDelay + sw2.m_dRiseTime, sw1.m_dTurnOffDelay + sw1.m_dFallTime);
            }
            const EdgeFigures f = RunEdgeCell(cell);
            EXPECT_TRUE(f.ran) << f.problem;
        }
    }
    // Where they fit the clock keeps the design's own (first_config's 10 ns at 1 MHz).
    std::string problem;
    const std::unique_ptr<CPwrQuorraDoc> own = OpenEdgeCell({"first_config", "nominal", 0.0, 0, 20}, &problem);
    const std::unique_ptr<CPwrQuorraDoc> fast = OpenEdgeCell({"first_config", "frequency", 1e6, 0, 20}, &problem);
    ASSERT_TRUE(own && fast) << problem;
    EXPECT_EQ(fast->GetPrimarySection()->GetSwitchSW1().m_dTurnOnDelay,
              own->GetPrimarySection()->GetSwitchSW1().m_dTurnOnDelay);
}

// A steady state plays its sources' time tables; a turn-on does not. line_dropout's steady
// state lost its line at 1 ms, and its output over the run's last tenth (2.7 to 3 ms, 8.47 V)
// was set against the turn-on's settled 10.31 V: the window now ends where a table first
// changes a source.
TEST(EdgeHarness, ASteadyStatesWindowEndsWhereItsTablesFirstChangeASource) {
    struct Case {
        const char* design;
        int32_t kind;
        double cycles;     // periods of 10 us
        double windowEnd;  // s (0: the run's end)
    };
    const Case cases[] = {
        {"line_dropout", 1, 300, 1e-3},
        {"line_dropout", 1, 50, 0.0},   // the run ends before the drop
        {"line_dropout", 0, 300, 0.0},  // a turn-on keeps the line
        {"load_step", 1, 600, 5e-3},
        {"load_step", 1, 300, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " kind " + std::to_string(c.kind) + ", " + std::to_string(c.cycles));
        const EdgeFigures f = RunEdgeCell({c.design, "nominal", 0.0, c.kind, c.cycles});
        ASSERT_TRUE(f.ran) << f.problem;
        EXPECT_NEAR(f.windowEnd, c.windowEnd, 1e-9);
    }
    // Before the drop the steady state stands where the turn-on settles.
    const EdgeFigures on = RunEdgeCell({"line_dropout", "nominal", 0.0, 0, 2000});
    const EdgeFigures steady = RunEdgeCell({"line_dropout", "nominal", 0.0, 1, 300});
    ASSERT_TRUE(on.ran && steady.ran);
    EXPECT_NEAR(steady.vout / on.vout, 1.0, 0.005) << steady.vout << " V against " << on.vout << " V";
    // ... and its periods are alike up to the drop (the drop's own changed them by 22 %).
    EXPECT_LT(steady.periodSpread, 0.005);
}

}  // namespace

// The edge scan's own cells (tests/designs/EdgeScan.cpp): what a cell changes in its design
// before it runs, and where its figures are measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "circuit/Doc.h"
#include "circuit/LinFil.h"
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

// The delay cells' fast stage puts a 20 uF bulk behind the line: at turn-on it rings up through
// the line's own inductance (reset_winding and first_config: 48 V through 1 uH and 0.1 ohm,
// 71.3 V, a series LC's step response). The circuit's bounds left that inductance out (the bulk
// bound 49.6 V), so the reset rectifier's 142 V, twice the bulk on a reset winding of the
// primary's turns, stood past them as if a step had made it.
TEST(EdgeHarness, AFastStagesBulkRingsBehindTheLineWithinTheCircuitsBounds) {
    struct Case {
        const char* design;
        const char* variant;
        double value;
        double cycles;
        bool box;  // the reset rectifier's breakdown box
    };
    const Case cases[] = {
        {"reset_winding", "delay", 0.5e-9, 600, true},
        {"reset_winding", "delay", 3e-9, 600, true},
        {"first_config", "delay", 0.5e-9, 600, false},
        {"reset_winding", "nominal", 0.0, 200, false},  // its own bulk: no ring past the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + c.variant + " " + std::to_string(c.value));
        const EdgeCell cell{c.design, c.variant, c.value, 0, c.cycles};
        std::string problem;
        const std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(cell, &problem);
        ASSERT_TRUE(doc) << problem;
        CLineFilter& line = *doc->GetLineFilter();
        const auto& bulkPart = doc->GetInputCapacitor()->GetCapacitorIn();
        const double vs = line.GetLineVoltage().m_dDCMagnitude, l = line.GetLineInductance().m_dInductance;
        const double r = line.GetLineResistance().m_dResistance + bulkPart.m_dEsr, cb = bulkPart.m_dCapacitance;
        const EdgeFigures f = RunEdgeCell(cell);
        ASSERT_TRUE(f.ran) << f.problem;
        EXPECT_NEAR(f.lineInductance, l, 1e-12);
        EXPECT_GE(f.bulkBound, f.bulkPeak);
        const double zeta = 0.5 * r * std::sqrt(cb / (l + bulkPart.m_dEsl));
        if (zeta < 1.0) {
            // The series RLC's step from rest: its first peak over the source.
            const double peak = vs * (1.0 + std::exp(-zeta * M_PI / std::sqrt(1.0 - zeta * zeta)));
            EXPECT_NEAR(f.bulkPeak, peak, 0.005 * peak) << "zeta " << zeta;
        }
        const auto at = std::find_if(f.breakdowns.begin(), f.breakdowns.end(), [](const EdgeFigures::Breakdown& b) {
            return b.box.find("reset rectifier") != std::string::npos;
        });
        ASSERT_EQ(at != f.breakdowns.end(), c.box);
        if (!c.box) continue;
        // The reset winding (the primary's turns) stands the bulk on top of the bulk.
        EXPECT_GT(std::fabs(at->voltage), at->rating);
        EXPECT_NEAR(std::fabs(at->voltage), 2.0 * f.bulkPeak, 0.015 * 2.0 * f.bulkPeak);
        EXPECT_LE(std::fabs(at->voltage), CircuitBound(f, at->box));
        EXPECT_NEAR(CircuitBound(f, at->box), 2.0 * f.bulkBound, 1e-9 * f.bulkBound);
    }
}

}  // namespace

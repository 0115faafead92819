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

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/EdgeScan.h"
#include "resources/StringTable.h"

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
        // Nothing but the ledger's gap: the steps lose some 3.2 % of the line at 10-20 MHz
        // (the leakage's hand-over, stepped over in a few steps), which the run says.
        for (const std::string& b : steady.boxes)
            if (!IsUnbookedLossNote(b)) ADD_FAILURE() << b;
        EXPECT_LT(steady.periodSpread, 0.005);
        EXPECT_NEAR(steady.vout / steady.voutBefore, 1.0, 1e-3);
        if (c.turnOnSettles) {
            const EdgeFigures on = RunEdgeCell({"passive_clamp", c.variant, c.value, 0, 3000});
            ASSERT_TRUE(on.ran) << on.problem;
            EXPECT_NEAR(steady.vout / on.vout, 1.0, 0.005);
        }
    }
}

// The clamp capacitor's voltage averaged over a run's first and last periods, and the output
// over its last tenth.
struct ClampPeriods {
    bool ran = false;
    std::string problem;
    double first = 0.0, last = 0.0;
    double vout = 0.0;
};

ClampPeriods ClampVoltages(const EdgeCell& cell) {
    ClampPeriods r;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(cell, &r.problem);
    if (!doc) return r;
    const double period = 1.0 / doc->GetRequirements()->GetSwitchingFrequency();
    const double end = cell.cycles * period;
    double area[2] = {}, span[2] = {};
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(*doc, cell.cycles, &fig, nullptr, [&](const AnalysisContext& c) {
        const double t = c.stepState.time, h = c.stepState.inverseTimeStepTermA;
        const double v = c.primary.clampCapacitorVoltage;
        if (t <= period) area[0] += v * h, span[0] += h;
        if (t > end - period) area[1] += v * h, span[1] += h;
    });
    r.ran = run.ran == 1;
    if (!r.ran) r.problem = run.problem;
    r.first = span[0] > 0.0 ? area[0] / span[0] : 0.0;
    r.last = span[1] > 0.0 ? area[1] / span[1] : 0.0;
    r.vout = fig.OutputAverage();
    return r;
}

// active_clamp's capacitor (1 uF) rings with the magnetising inductance over about 125 us. The
// estimate leaves out what the hand-over through the leakage pushes into the clamp each period,
// which at 10 MHz holds it at 16.1 V with the magnetising current at -0.17 A at the period
// start (the estimate: 15.1 V and 0.2 mA): from there the ring ran through the whole 300-period
// steady state and the primary's peak walked 0.21 % a period (5.9 % between periods). At 1 MHz
// the ring spans 126 periods (the clamp started 4.4 % high), at the design's own 100 kHz about
// 13 (2 % low). The steady state's bulk still charges through its run at 10 MHz (as
// first_config's does), and the clamp stands on it: 0.34 % under the turn-on's at the start.
TEST(FastRuns, AnActiveClampsSteadyStateStartsAtItsSettledClamp) {
    struct Case {
        const char* variant;
        double value;
        double turnOnCycles;
    } const cases[] = {
        {"nominal", 0.0, 2000},
        {"frequency", 1e6, 10000},
        {"frequency", 1e7, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.variant << " " << c.value);
        const EdgeFigures steady = RunEdgeCell({"active_clamp", c.variant, c.value, 1, 300});
        ASSERT_TRUE(steady.ran) << steady.problem;
        // Off its own clock the bulk still charges behind the line through the 300 periods (the
        // line's 0.47 A moves 3 mA per tenth of the run at its end): the run says it has not
        // settled, and that its steps take the leakage's hand-over (at 1 MHz 0.89 % for an
        // efficiency 0.82 % low, at 10 MHz 2.5 % for 1.4 %, against steps eight times shorter),
        // and what its ledger leaves unbooked, and nothing else.
        const std::string unsettled = res::FindString(59040);
        for (const std::string& b : steady.boxes)
            if (c.value == 0.0 || (b.find(unsettled.substr(0, 40)) == std::string::npos && !IsSteppingLossNote(b) &&
                                   !IsUnbookedLossNote(b)))
                ADD_FAILURE() << b;
        EXPECT_LT(steady.periodSpread, 0.005);
        const ClampPeriods on = ClampVoltages({"active_clamp", c.variant, c.value, 0, c.turnOnCycles});
        const ClampPeriods clamp = ClampVoltages({"active_clamp", c.variant, c.value, 1, 300});
        ASSERT_TRUE(on.ran && clamp.ran) << on.problem << clamp.problem;
        EXPECT_NEAR(steady.vout / on.vout, 1.0, 0.005);
        EXPECT_NEAR(clamp.first / on.last, 1.0, 0.005) << clamp.first << " V against " << on.last;
        EXPECT_NEAR(clamp.last / on.last, 1.0, 0.005) << clamp.last << " V against " << on.last;
    }
}

// Faster, the clamp's ring spans some 2500 periods and its map is too flat for the search to
// close in on (active_clamp at 20 MHz stopped with the clamp at 18.1 V against the turn-on's
// 16.6 V; 15 MHz with 3 ns of delay likewise): the outputs hardly move through the 300 periods,
// but the primary's peaks differ by up to 1.6 % from period to period. Such a run says that it
// has not settled; one whose periods are alike need not.
TEST(FastRuns, AnActiveClampsRingTheSearchDoesNotCloseInOnIsSaid) {
    const EdgeCell cells[] = {{"active_clamp", "frequency", 2e7, 1, 300},
                              {"active_clamp", "frequency", 1.5e7, 1, 300},
                              {"active_clamp", "delay", 3e-9, 1, 300}};
    for (const EdgeCell& cell : cells) {
        SCOPED_TRACE(::testing::Message() << cell.variant << " " << cell.value);
        const EdgeFigures steady = RunEdgeCell(cell);
        ASSERT_TRUE(steady.ran) << steady.problem;
        const bool said = std::any_of(steady.boxes.begin(), steady.boxes.end(), SaysUnsettled);
        EXPECT_TRUE(said || steady.periodSpread < 0.005) << steady.periodSpread;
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

// On a DC line the estimate drew the nominal power's current through the line's resistance and
// took its drop off the bulk. At 10-20 MHz the stage draws a fifteenth of that (first_config at
// 10 MHz: 1.6 W against 24.6 W), so the bulk started 44 mV low (47.953 V against 47.997 V) and
// charged through the line's inductance for the whole run: 300 periods drew 18.9 W, 17.5 W of it
// into the bulk (1000 periods 9.9 W). At its operating point a DC line's bulk gives and takes
// nothing over a run; the line then carries what the stage draws. The designs' own clocks too,
// and a line through its filter's inductors (line_filter at 10 MHz: 22.5 W against 1.6 W).
TEST(FastRuns, ASteadyStateOnADcLineStartsWithItsBulkAtItsPoint) {
    struct Case {
        const char* design;
        const char* variant;
        double value;
    } const cases[] = {
        {"first_config", "frequency", 1e7}, {"first_config", "frequency", 2e7},
        {"line_filter", "frequency", 1e7},  {"first_config", "nominal", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.design << " " << c.variant << " " << c.value);
        const EdgeFigures r = RunEdgeCell({c.design, c.variant, c.value, 1, 300.0});
        ASSERT_TRUE(r.ran) << r.problem;
        EXPECT_LT(std::fabs(r.bulkPower), 0.01 * r.linePower);
        EXPECT_GT(r.linePower, r.outputPower);
    }
}

// load_step from 14 MHz: its 1 A sink takes more than the hand-over through the leakage lets
// through (the forward current reaches the choke's 0.74 A at the on-time's end and hands it
// back through most of the off-time), so the output stays dead and the winding sees the bulk
// for a sliver of each period. The search left the core at 2.27 A, and the reset takes it down
// by 2 mA a period towards the circuit's 0 A at each period's start: over the 300 periods the
// primary's peak falls from 2.9 A (the circuit's 0.75 A) and its periods differ by 2.3 %
// within the last tenth, while the output hardly moves. Such a run says that it has not
// settled; 3000 periods reach the point, where the periods agree. The nominal point needs no
// such word.
TEST(FastRuns, ACoreTheSearchLeftWalkingIsSaid) {
    struct Case {
        const char* variant;
        double value;
    } const cases[] = {{"frequency", 1.4e7}, {"frequency", 1.5e7}, {"frequency", 2e7}, {"delay", 1e-9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.variant << " " << c.value);
        const EdgeFigures steady = RunEdgeCell({"load_step", c.variant, c.value, 1, 300});
        ASSERT_TRUE(steady.ran) << steady.problem;
        const bool said = std::any_of(steady.boxes.begin(), steady.boxes.end(), SaysUnsettled);
        EXPECT_TRUE(said || steady.periodSpread < 0.005) << steady.periodSpread;
    }
    const EdgeFigures settled = RunEdgeCell({"load_step", "frequency", 1.4e7, 1, 3000});
    ASSERT_TRUE(settled.ran) << settled.problem;
    EXPECT_LT(settled.periodSpread, 1e-4);
    const EdgeFigures nominal = RunEdgeCell({"load_step", "nominal", 0.0, 1, 300});
    ASSERT_TRUE(nominal.ran) << nominal.problem;
    EXPECT_FALSE(std::any_of(nominal.boxes.begin(), nominal.boxes.end(), SaysUnsettled));
}

}  // namespace

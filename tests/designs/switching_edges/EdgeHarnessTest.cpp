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
// primary's turns, stood past them as if a step had made it. (That rectifier's breakdown is now
// stepped: its box names its 100 V rating.)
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
        // The reset winding (the primary's turns) would stand the bulk on top of the bulk; the
        // rectifier breaks down at its rating first, and the run steps that breakdown.
        EXPECT_GT(2.0 * f.bulkPeak, at->rating);
        EXPECT_GE(std::fabs(at->voltage), at->rating);
        EXPECT_NEAR(std::fabs(at->voltage), at->rating, 0.1);
        EXPECT_LE(std::fabs(at->voltage), CircuitBound(f, at->box));
        EXPECT_NEAR(CircuitBound(f, at->box), 2.0 * f.bulkBound, 1e-9 * f.bulkBound);
    }
}

// A half-wave doubler charges each of its two bulk capacitors to the line's peak on its own
// half-wave: ac_doubler's 30 V line stands its bulk at 58.2 V. The bound took one peak (33 V),
// under the bulk's own voltage, so that no box on its line rectifiers could be weighed against
// what the circuit puts there.
TEST(EdgeHarness, ADoublersBulkBoundTakesTwiceTheLinesPeak) {
    const EdgeCell cell{"ac_doubler", "nominal", 0.0, 0, 2000};
    std::string problem;
    const std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(cell, &problem);
    ASSERT_TRUE(doc) << problem;
    const double peak = doc->GetLineFilter()->GetLineVoltage().m_dACPeakMagnitude;
    const EdgeFigures f = RunEdgeCell(cell);
    ASSERT_TRUE(f.ran) << f.problem;
    // Less two diode drops and the line's and diodes' resistance at the charging peaks.
    EXPECT_GT(f.bulkPeak, 2.0 * peak - 4.0);
    EXPECT_GE(f.bulkBound, f.bulkPeak);
    EXPECT_LT(f.bulkBound, 1.25 * 2.0 * peak);
}

// An output that follows its sources' sines (an AC line's bulk ripple, a load source's sine)
// stands at its operating point only over whole periods of them. At 1 MHz ac_bridge's 400 Hz
// line spans 2500 switching periods and load_source's 5 kHz load 200: the scan's steady states
// of 300 periods, measured over their last 30, gave 9.436 V and 6.939 V against turn-ons
// settled at 9.565 V and 7.250 V (-1.35 % and -4.29 %, flagged as the steady state's fault).
// The steady state now runs a whole period of its sources (and a hundredth: a run may retune
// a source by 0.1 %), and its window holds whole ones: 9.565 V and 7.250 V.
TEST(EdgeHarness, ASteadyStatesWindowHoldsWholePeriodsOfItsSources) {
    struct Case {
        const char* design;
        const char* variant;
        double value;
        double sourcePeriod;  // s: 1/400 Hz, 1/5 kHz; 0 without a periodic source
        double steadyCycles;  // the scan's, from its least 300
        double onCycles;      // a turn-on settled over its last windows (0: none run)
    };
    const Case cases[] = {
        {"ac_bridge", "frequency", 1e6, 2.5e-3, 2525, 7500},   // 1.01 x 2500
        {"load_source", "frequency", 1e6, 2e-4, 300, 4000},    // 202 under the least
        {"ac_bridge", "nominal", 0.0, 2.5e-3, 300, 0},         // 250 periods at 100 kHz
        {"first_config", "frequency", 1e6, 0.0, 300, 0},       // a DC line, no load sine
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + c.variant + " " + std::to_string(c.value));
        EdgeCell cell{c.design, c.variant, c.value, 1, 0.0};
        cell.cycles = EdgeCellSteadyCycles(cell, 300);
        EXPECT_EQ(cell.cycles, c.steadyCycles);
        if (c.onCycles == 0.0) continue;
        const EdgeFigures steady = RunEdgeCell(cell);
        const EdgeFigures on = RunEdgeCell({c.design, c.variant, c.value, 0, c.onCycles});
        ASSERT_TRUE(steady.ran && on.ran) << steady.problem << on.problem;
        EXPECT_NEAR(steady.sourcePeriod, c.sourcePeriod, 1e-12);
        EXPECT_TRUE(HoldsWholeSourcePeriods(steady)) << steady.windowSpan << " s";
        EXPECT_TRUE(HoldsWholeSourcePeriods(on)) << on.windowSpan << " s";
        // The turn-on has settled (its last two windows: 9.56500 V alike; load_source's 4 ms,
        // 7.25045 and 7.25043 V, as its 20 ms turn-on's 7.25051 V), and the steady state stands
        // there within the scan's 0.5 %.
        ASSERT_NEAR(on.vout / on.voutBefore, 1.0, 0.0025);
        EXPECT_NEAR(steady.vout / on.vout, 1.0, 0.005) << steady.vout << " V against " << on.vout << " V";
    }
    // A run shorter than its sources' period holds no whole one, and says so.
    const EdgeFigures shortRun = RunEdgeCell({"ac_bridge", "frequency", 1e6, 1, 300});
    ASSERT_TRUE(shortRun.ran) << shortRun.problem;
    EXPECT_FALSE(HoldsWholeSourcePeriods(shortRun)) << shortRun.windowSpan << " s";
    // One of under two periods holds its last whole, but no whole window before it: it shows no
    // settling (load_source's delay cells at 15 MHz, 3000 periods of its load's 3000, set a
    // turn-on averaged from its start, 1.091 V, against the steady state's 1.122 V).
    const EdgeFigures once = RunEdgeCell({"load_source", "frequency", 1e6, 0, 300});
    ASSERT_TRUE(once.ran) << once.problem;
    EXPECT_TRUE(HoldsWholeSourcePeriods(once)) << once.windowSpan << " s";
    EXPECT_EQ(once.voutBefore, 0.0);
}

// four_outputs at a tenth of its load: the steady state's estimate warns that outputs 2, 3 and 4
// will be far from their 10.7 V target (13.8, 8.1 and 17.5 V: it sets the duty for output 1's
// target, which the design's fixed 0.25 does not follow). The scan holds each warning to the
// settled run's output: outputs 2 and 4, their chokes run dry, settle at 19.6 and 24.6 V (the
// circuit's own), output 3 at 11.05 V, 3 % from its target (the estimate's). The figures it
// judges by are each output's own over the window, with its target.
TEST(EdgeHarness, EachOutputIsMeasuredWithItsTarget) {
    const EdgeFigures on = RunEdgeCell({"four_outputs", "load", 10.0, 0, 2000});
    ASSERT_TRUE(on.ran) << on.problem;
    EXPECT_DOUBLE_EQ(on.outputs[0], on.vout);
    const double least[4] = {14.0, 19.0, 10.9, 24.0}, most[4] = {15.5, 20.5, 11.2, 25.5};
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE("output " + std::to_string(j + 1));
        EXPECT_DOUBLE_EQ(on.targets[j], 10.7);
        EXPECT_GT(on.outputs[j], least[j]);
        EXPECT_LT(on.outputs[j], most[j]);
    }
    // Each over the window before too (settled: within 1 %).
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(on.outputsBefore[j] / on.outputs[j], 1.0, 0.01) << "output " << j + 1;
    // A design of one output measures that one alone.
    const EdgeFigures one = RunEdgeCell({"first_config", "nominal", 0.0, 0, 100});
    ASSERT_TRUE(one.ran) << one.problem;
    EXPECT_DOUBLE_EQ(one.outputs[0], one.vout);
    EXPECT_EQ(one.outputs[1], 0.0);
    EXPECT_EQ(one.outputsBefore[1], 0.0);
    EXPECT_EQ(one.targets[1], 0.0);
}

// The scan holds hysteretic control's warning that its frequency is far from its target to the
// settled turn-on's own periods: their mean over the window's whole periods, first turn-on to
// last, and the target. hysteretic_caps at a tenth of its load runs dry at 20.2 us
// (HystereticCapsTest.cpp) against its 10 us; a clocked design has no target, and its periods
// are its clock's to rounding (one period more or fewer in the count is 0.5 % of 200).
TEST(EdgeHarness, AHystereticRunsPeriodsAreMeasuredWithItsTarget) {
    const EdgeFigures dry = RunEdgeCell({"hysteretic_caps", "load", 10.0, 0, 2000});
    ASSERT_TRUE(dry.ran) << dry.problem;
    EXPECT_DOUBLE_EQ(dry.targetPeriod, 10e-6);
    EXPECT_NEAR(dry.windowPeriod, 20.2e-6, 0.01 * 20.2e-6);
    const EdgeFigures clocked = RunEdgeCell({"closed_loop", "nominal", 0.0, 0, 2000});
    ASSERT_TRUE(clocked.ran) << clocked.problem;
    EXPECT_EQ(clocked.targetPeriod, 0.0);
    EXPECT_NEAR(clocked.windowPeriod, 10e-6, 1e-4 * 10e-6);
}

// A turn-on has settled when every output has, not output 1 alone: four_outputs at 12.1 MHz
// moved output 1 by +0.087 % over its last window and output 4 by +2.4 % (1.9247 -> 1.9264 V,
// 4.6534 -> 4.7658 V), and the scan held its steady states to it, +5 % in power. An output
// left at its open parts' leaks (under the dead share of its nominal figure) moves by any
// share of nothing: not weighed.
TEST(EdgeHarness, ATurnOnSettlesOnEveryOutput) {
    EdgeFigures nominal;
    for (int j = 0; j < 4; ++j) nominal.outputs[j] = 10.0;
    struct Case {
        const char* what;
        double before[4], last[4];
        double move;
        int output;
    };
    const Case cases[] = {
        {"output 4 still rising", {1.9247, 3.2160, 1.0548, 4.6534}, {1.9264, 3.2431, 1.0548, 4.7658}, 4.7658 / 4.6534 - 1.0, 4},
        {"output 1 the one moving", {5.0, 3.0, 1.0, 4.0}, {4.9, 3.0, 1.0, 4.0}, 4.9 / 5.0 - 1.0, 1},
        {"a dead output 2", {5.0, 0.2, 1.0, 0.0}, {5.0, 0.4, 1.0, 0.0}, 0.0, 1},
        {"no window before", {0.0, 0.0, 0.0, 0.0}, {5.0, 3.0, 1.0, 4.0}, 0.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdgeFigures f;
        f.vout = c.last[0], f.voutBefore = c.before[0];
        for (int j = 0; j < 4; ++j) f.outputs[j] = c.last[j], f.outputsBefore[j] = c.before[j];
        int output = 0;
        EXPECT_NEAR(SettleMove(f, nominal, 0.05, &output), c.move, 1e-12);
        EXPECT_EQ(output, c.output);
    }
}

}  // namespace

// The scans take a box as the circuit's own only on the run's own figures: a breakdown where
// every run that showed it stayed within its circuit's bound (and 5 % for the steps' peaks), the
// frequency warning where the run's periods lie a factor of 2 or more from the target.
TEST(EdgeHarness, ABoxIsTheCircuitsOwnOnlyWhereTheRunsFiguresBearItOut) {
    const std::string clamp = "Reverse Break Down Volt Problem with primary clamp rectifier, D.CLAMP.";
    const auto run = [&](double voltage, double bound) {
        EdgeFigures f;
        f.primaryBound = bound;
        EdgeFigures::Breakdown b;
        b.box = clamp;
        b.voltage = -voltage;
        b.rating = 100.0;
        f.breakdowns.push_back(b);
        return f;
    };
    const EdgeFigures inside = run(102.0, 150.0), edge = run(157.4, 150.0), past = run(158.0, 150.0);
    const EdgeFigures none;
    struct Case {
        std::initializer_list<const EdgeFigures*> runs;
        bool own;
    };
    const Case breakdowns[] = {
        {{&inside}, true},          {{&edge}, true},  {{&past}, false}, {{&inside, &past}, false},
        {{&inside, nullptr}, true}, {{&none}, false}, {{nullptr}, false},
    };
    for (const Case& c : breakdowns) {
        std::string why;
        EXPECT_EQ(BreakdownsWithinCircuit(c.runs, clamp, &why), c.own) << why;
        EXPECT_EQ(why.empty(), !c.own);
    }
    std::string why;
    EXPECT_FALSE(BreakdownsWithinCircuit({&inside}, "Reverse Break Down Volt Problem with output rectifier", &why));

    const std::string warning = "Warning:  Projected switching frequency differs significantly";
    struct Clock {
        double period, target;
        bool own;
    };
    const Clock clocks[] = {{20.2e-6, 10e-6, true}, {20e-6, 10e-6, true},  {19.9e-6, 10e-6, false},
                            {5e-6, 10e-6, true},    {5.1e-6, 10e-6, false}, {38e-6, 0.0, false},
                            {0.0, 10e-6, false}};
    for (const Clock& c : clocks) {
        EdgeFigures f;
        f.windowPeriod = c.period;
        f.targetPeriod = c.target;
        std::string w;
        EXPECT_EQ(ClockFarFromTarget(f, warning, &w), c.own) << c.period << " " << w;
    }
    EdgeFigures far;
    far.windowPeriod = 40e-6;
    far.targetPeriod = 10e-6;
    std::string other;
    EXPECT_FALSE(ClockFarFromTarget(far, clamp, &other));
    EXPECT_TRUE(other.empty());

    // The sense core's note with a 0.7 V drop and a 1.57 V peak: the core keeps a current only
    // above a duty of 0.7 / (1.57 + 1.4) = 0.2357.
    const std::string sense =
        "Warning:  In the off-time the core of the Current Sense Transformer of the primary section would not reset "
        "through the Current Sense Diode of the primary section (0.7 V) and the Sense Resistor of the primary section "
        "(10 ohm), where the run resets it at each turn-off: ... For the switch current of this run the circuit's "
        "sensed peak is 1.57 V; the run reads 1.597 V, 1.7 % above the circuit's.";
    struct Duty {
        double duty;
        bool own;
    };
    for (const Duty& d : {Duty{0.24, true}, Duty{0.236, true}, Duty{0.235, false}, Duty{0.1, false}, Duty{0.0, false}}) {
        EdgeFigures f;
        f.duty = d.duty;
        std::string w;
        EXPECT_EQ(SenseCoreKeepsCurrent(f, sense, &w), d.own) << d.duty << " " << w;
        EXPECT_FALSE(w.empty());
    }
    EdgeFigures keeps;
    keeps.duty = 0.5;
    std::string notSense;
    EXPECT_FALSE(SenseCoreKeepsCurrent(keeps, clamp, &notSense));
    EXPECT_TRUE(notSense.empty());
}

// The edge scan's cells that failed (bench/EdgeScan.cpp runs them all): a core loss on a
// transformer whose rectifier's current turns within a step.
//
// capacitor_sense with 0.6 to 1.26 mW on its capacitor sense transformer (32.6 to 70.3 ohm
// across its primary): the sense rectifier's current hovers near zero while the output
// capacitor's current changes sign, rising when a 40 ns step was chosen and turning within it.
// Left at -21 uA, that current was forced to zero by the next, open step, the primary's current
// jumped to match, and the winding showed 99.5 uH x 27.7 mA / 23.7 ns = 116 V, growing each
// time round to the 100 V breakdown box at 530.7 us. The step is now redone to the current's
// zero. The lossless run then took the secondary to 12.86 V with rectifier 2 never on; with the
// pair conducting as drawn it stays far below that bound.
//
// sync_rect with 1 W (1142 ohm) and 10 % of its output power, 2.565 W (432 ohm), on its
// transformer: at the turn-off the forward channel's current handed over to the primary,
// which took the terminal current as the winding's and so lost the core-loss resistance's
// 43 mA in one step; read as the reset diodes' current falling at 4.3e9 A/s, that ended their
// conduction with 0.56 A flowing, and the open primary showed -679 V (three boxes at 613.5 us).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/EdgeScan.h"

namespace {

// The cell's run made to cover `seconds` in whole periods of its own switching.
void CoverTime(EdgeCell& cell, double seconds) {
    const double f = EdgeCellFrequency(cell);
    ASSERT_GT(f, 0.0);
    cell.cycles = std::ceil(seconds * f);
}

// The same design's nominal run over the cell's time and kind: what the cell's boxes are judged
// against.
EdgeFigures RunNominalOf(EdgeCell cell) {
    cell.variant = "nominal";
    return RunEdgeCell(cell);
}

// No step ends with a rectifier past its knee and its resistance's drop, or carrying more than a
// hundredth of its peak backwards.
void ExpectNoRectifierPastItsKneeOrBackwards(const EdgeFigures& r) {
    EXPECT_LE(r.forwardExcess, 0.0) << r.excessWhere << " at " << r.excessTime << " s";
    EXPECT_LE(r.reverseShare, 0.01) << r.reverseWhere << " " << r.reverseCurrent << " A";
}

TEST(EdgeCells, ARectifierCurrentThatTurnsWithinAStepEndsWhereItTurns) {
    struct Case {
        const char* design;
        const char* variant;
        double watts;
        double senseLimit;  // V: output 1's capacitor sense secondary (0: none)
    };
    const Case cases[] = {
        {"capacitor_sense", "loss:csense", 0.6e-3, 12.9}, {"capacitor_sense", "loss:csense", 1.0e-3, 12.9},
        {"capacitor_sense", "loss:csense", 1.1e-3, 12.9}, {"capacitor_sense", "loss:csense", 1.26e-3, 12.9},
        {"sync_rect", "loss:xfmr", 1.0, 0.0},             {"sync_rect", "loss:xfmr", 2.565, 0.0},
    };
    // Past the first failures (530.7 and 613.5 us).
    constexpr double kRunTime = 650e-6;  // s
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + c.variant + " " + std::to_string(c.watts) + " W");
        EdgeCell cell{c.design, c.variant, c.watts, 0, 0.0};
        ASSERT_NO_FATAL_FAILURE(CoverTime(cell, kRunTime));
        const EdgeFigures base = RunNominalOf(cell);
        const EdgeFigures r = RunEdgeCell(cell);
        ASSERT_TRUE(r.ran) << r.problem;
        EXPECT_TRUE(r.held);
        EXPECT_TRUE(NewBoxes(r, base).empty()) << NewBoxes(r, base).front();
        // What a rectifier carries backwards is its open resistance's, or a landing's rounding.
        EXPECT_LE(r.reverseShare, 0.01) << r.reverseWhere << " " << r.reverseCurrent << " A";
        if (c.senseLimit > 0.0) {
            EXPECT_LE(r.senseWindingPeak, c.senseLimit);
        }
    }
}

// capacitor_sense with its transformer's leakage at 1 nH and 10 nH: at 540 us the loop skips a
// period, the output capacitor discharges into the load at -2.38 A through the sense primary, and
// the open sense winding's voltage dithers about zero. Put on at +0.41 V, the rectifier's current
// ran backwards in its first step (-27 uA); the open step that followed took the secondary's
// current as already ended and showed the primary's jump to match, M²/Lp·s·|Is|, forward: the
// rectifier went on again, each round further, to 390 V and 1.7 kV on the winding and the 100 V
// breakdown box. The open step now sees the winding's whole voltage, the leakage's share of that
// current's end. The circuit's winding follows the output: -14.5 V at the turn-on's overshoot
// (the output at 14.75 V, the nominal's 12.9 V), 1.9 V in the steady state.
TEST(EdgeCells, AnOpenSenseWindingSeesTheCurrentItsStepEnds) {
    constexpr double kRunTime = 560e-6;  // s, past the chatter's start at 540 us
    for (const double leakage : {1e-9, 1e-8})
        for (const int32_t kind : {0, 1}) {
            SCOPED_TRACE(std::to_string(leakage) + " H, kind " + std::to_string(kind));
            EdgeCell cell{"capacitor_sense", "leakage", leakage, kind, 0.0};
            ASSERT_NO_FATAL_FAILURE(CoverTime(cell, kRunTime));
            const EdgeFigures base = RunNominalOf(cell);
            const EdgeFigures r = RunEdgeCell(cell);
            ASSERT_TRUE(r.ran) << r.problem;
            EXPECT_TRUE(NewBoxes(r, base).empty()) << NewBoxes(r, base).front();
            EXPECT_LE(r.senseWindingPeak, kind == 0 ? 14.9 : 2.0);
            EXPECT_LE(r.reverseShare, 0.01) << r.reverseWhere << " " << r.reverseCurrent << " A";
        }
}

// current_limit at a tenth of its load: the choke runs dry, and the forward rectifier carries
// the magnetising current's 73 uA into the dead time. The step after the freewheel rectifier's
// end turned that trickle to -0.7 mA; forced to zero by the next step the winding showed 7.9 V,
// and the turn-on that followed began from the reversed current, so the forward rectifier was
// put off after its first step and blocked the winding's 34 V for the next (at 8.03 ms).
TEST(EdgeCells, AnOutputRectifiersTrickleEndsWhereItTurns) {
    EdgeCell cell{"current_limit", "load", 10.0, 0, 0.0};
    ASSERT_NO_FATAL_FAILURE(CoverTime(cell, 8.1e-3));
    const EdgeFigures r = RunEdgeCell(cell);
    ASSERT_TRUE(r.ran) << r.problem;
    EXPECT_LE(r.forwardExcess, 0.0) << r.excessWhere << " at " << r.excessTime << " s";
}

// hysteretic at a tenth of its load: its core walks, and at 2.088 ms the switch turns on while the
// reset diodes still return its 20 A to the bulk. The first step swings the bulk capacitor's ESL
// with that current (the bulk node at -44 V, the winding at -90 V for 44 ps), and the forward
// rectifier, put on with the switch, ended it carrying 2 mA backwards; the next step, with it
// open, forced that through the leakage to zero and left it 16 V past its knee. It stays open
// through the swing and goes on at its knee. (The steady state is refused: the comparator's
// hysteresis cannot give the switching frequency there.)
TEST(EdgeCells, AForwardRectifierStaysOpenThroughTheTurnOnsSwing) {
    EdgeCell cell{"hysteretic", "load", 10.0, 0, 0.0};
    ASSERT_NO_FATAL_FAILURE(CoverTime(cell, 2.1e-3));
    const EdgeFigures r = RunEdgeCell(cell);
    ASSERT_TRUE(r.ran) << r.problem;
    ExpectNoRectifierPastItsKneeOrBackwards(r);
}

// passive_clamp at its nominal point: where the clamp rectifier's current ends each period, the
// open switch's resistance alone holds the drain and the winding rises (the bulk over what the
// core's current drops across that resistance). The step after the end left the forward rectifier
// open, 2.62 V past its knee in the turn-on (0.42 V in the steady state), until the next solve put
// it on. It now takes the core's current at the end, with the freewheel rectifier conducting.
TEST(EdgeCells, TheForwardRectifierTakesTheCoreAtThePassiveClampsEnd) {
    for (const int32_t kind : {0, 1}) {
        SCOPED_TRACE(kind);
        EdgeCell cell{"passive_clamp", "nominal", 0.0, kind, 20.0};
        const EdgeFigures r = RunEdgeCell(cell);
        ASSERT_TRUE(r.ran) << r.problem;
        ExpectNoRectifierPastItsKneeOrBackwards(r);
    }
}

// line_dropout's steady state: at 1 ms its DC line falls to 0 V in 1 us, and the bridge's
// current falls ever faster behind the line inductance. Its end was planned at 0.7 of the way
// its last rate gave, but the step was not watched (a line diode was watched only from 0.9 of
// the way), and it ended with the diodes at -0.114 A, 22 % of the most they carried; the next
// step forced that through the line inductance to zero. Its rate read over the held step from
// the ramp's corner alone, unread again until that step, so did the device watch.
TEST(EdgeCells, ALineDiodesCurrentThatBendsDownEndsWhereItEnds) {
    EdgeCell cell{"line_dropout", "nominal", 1.0, 1, 0.0};
    ASSERT_NO_FATAL_FAILURE(CoverTime(cell, 1.1e-3));  // past the drop-out's edge
    const EdgeFigures r = RunEdgeCell(cell);
    ASSERT_TRUE(r.ran) << r.problem;
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    EXPECT_LE(r.reverseShare, 0.01) << r.reverseWhere << " " << r.reverseCurrent << " A";
}

// line_dropout's turn-on with 1 nH of leakage (the least the editor takes): a bridge diode put on
// after a step carries only its open resistance's current. Watched as a trickle and redone to that
// current's "zero", the step beside the leakage's hand-over was cut to picoseconds: the freewheel
// rectifier ended 197 V past its knee and the line diodes 206 A reversed (at 71 us). A diode that
// has not conducted through a step has no end to land on.
TEST(EdgeCells, ALineDiodeJustPutOnIsNotLandedOn) {
    EdgeCell cell{"line_dropout", "leakage", 1e-9, 0, 0.0};
    ASSERT_NO_FATAL_FAILURE(CoverTime(cell, 80e-6));
    const EdgeFigures r = RunEdgeCell(cell);
    ASSERT_TRUE(r.ran) << r.problem;
    ExpectNoRectifierPastItsKneeOrBackwards(r);
}

// line_dropout switched at 1 kHz, its transformer saturating, as a steady state: while the line
// is out the bridge holds the bulk at two drops below the return, 22.4 A in each diode. The ideal
// switch's turn-off reverses the primary's draw (44.8 A) at once, and the bulk capacitor's ESL
// keeps its current, so that step leaves the bridge reversed whatever its length: 14.9 A over the
// edge's 1 ns step. Redone shorter for the diodes' zero, the ESL's L·dI/h only grew it (21.6 A
// over 93 ps): a switch edge's first step is not cut for a line diode. The circuit's diodes open
// at the edge and the ESL takes the jump (0.1 nH x 44.8 A: the bulk node at +2 V for the 1 ns
// step): the step is taken again with them open. Left open for the next, 10 ns step they ended
// it 0.45 V past their knee, the capacitor still 2.5 V below the return: that step is taken
// again with them on, as the circuit's conduct again from the edge (14.9 A each at its end).
// (Earlier, at 199.8 us, the bulk falling to the line takes an open diode 0.26 V past its knee at
// the end of a 1 us step, 0.155 V past the scan's 0.1 V: an open line diode's rise from zero to
// its knee has no landing of its own yet. The bound sits between that and the edge's 0.35 V.)
TEST(EdgeCells, ASwitchEdgesStepIsNotCutForALineDiode) {
    EdgeCell cell{"line_dropout", "frequency", 1e3, 1, 2.0};
    const EdgeFigures r = RunEdgeCell(cell);
    ASSERT_TRUE(r.ran) << r.problem;
    ExpectNoRectifierPastItsKneeOrBackwards(r);
    EXPECT_LE(r.lineExcess, 0.2) << "at " << r.lineExcessTime << " s";
}

// ac_doubler switched at 262 Hz: the dry core's 47 A drawn through the primary pulls the bulk
// below the return, both doubler diodes on (71.6 and 23.4 A: they differ by what the line's
// inductance carries). The turn-off's jump turns both back within the edge's step; both were
// opened, and the line's current (0.098 A at 0.715 s) went through their open resistances,
// 49 kV past the knee and a breakdown box for each, from the second period on. The one further
// back opens; the other carries the line's current on. (The step after the edge, the ESL's
// swing over, still ends the opened one up to 0.84 V past its knee.)
TEST(EdgeCells, OfADoublersClampingDiodesTheOneFurtherBackOpensAtAnEdge) {
    const EdgeFigures r = RunEdgeCell({"ac_doubler", "frequency", 262, 0, 2.0});
    ASSERT_TRUE(r.ran) << r.problem;
    EXPECT_TRUE(r.breakdowns.empty()) << r.breakdowns.front().box << " " << r.breakdowns.front().voltage << " V";
    EXPECT_LE(r.lineExcess, 1.0) << "at " << r.lineExcessTime << " s";
}

}  // namespace

// The switch's edges, where a rectifier's current starts or hands over.
//   four_outputs at a tenth of its load: outputs 1, 2 and 4 run their chokes dry, and their
//   open rectifiers carry the output capacitor's trickle backwards through the winding. The
//   switch's turn-on puts the forward rectifier on; its current starts from that trickle
//   (-15 uA) and rises through zero a picosecond into the first step. Read at -1.5 uA as ended,
//   the rectifier was taken off, and the next step found it blocking the winding's 12 V.
//   skim_choke with 10 % of its output power on its choke: the skim inductor in series holds
//   the branch's current, so at the turn-off the node falls to the freewheel rectifier at once;
//   the choke's shunt was taken for a second path and the fall followed, the open freewheel
//   rectifier at +47 V for the first step.
//   sense_droop's soft start: the sensed current, microamperes in the first periods, is below
//   its 50 nH sense core's magnetising current, and the circuit's sense rectifier blocks; put
//   on at the turn-on, it went on carrying the core's current backwards (-2.7 mA against the
//   2.7 mA it carries forward later) through the first 13 us.
//   four_outputs again, in the dead time: output 4's freewheel current ends, and the step after
//   it swings the idle windings of outputs 1 to 3 on their open resistances, their forward
//   rectifiers 2.25 V past the knee (at 9.37 ms) until the next step put them on; the step after
//   a current's end is now taken again with them on.
//   first_config's stage at 15 MHz (2 uF output, 1 ns comparator delay): the reset's end frees
//   the winding, and the step after it left the forward rectifier open 1.66 V past its knee.
//   four_outputs with 1 nH of leakage: a current's end in the turn-off's ring left all four
//   forward rectifiers open 53 V past their knee for a 4 ps step. Taken again with all four
//   on, two of them ended it backwards (-0.56 and -1.58 A): only the other two conduct.
//   coupled_chokes' stage at 15 MHz (0.5 and 3 ns comparator delay): at the turn-on both outputs'
//   freewheel rectifiers hand over through the one transformer. Output 1's ends first, and output
//   2's then takes the primary's whole rise and falls half again as fast: the step after the end,
//   which output 2's last rate took 0.81 to 0.86 of the way, ended it at -3 to -8 mA (1.1 to 2.3 %
//   of the most it carried; the turn-on from 13.2 us, the steady state from 7 us) instead of
//   landing on its end.
// Both kinds.
TEST(EdgeCells, ARectifierAtTheSwitchsEdgeConductsFromItsFirstStep) {
    struct Case {
        const char* design;
        const char* variant;
        double value;
        double runTime;  // s, each kind
        bool judgeReverse;
    };
    const Case cases[] = {
        {"four_outputs", "load", 10.0, 9.4e-3, true},  // past the dead time's event at 9.37 ms
        {"skim_choke", "loss:choke", 2.28744, 1.2e-3, true},  // 10 % of its 22.87 W
        {"sense_droop", "nominal", 0.0, 40e-6, true},
        {"first_config", "delay", 1e-9, 21e-6, true},  // the reset's end at 20.18 us
        {"four_outputs", "leakage", 1e-9, 0.42e-3, true},  // the first such end at 0.4135 ms
        {"coupled_chokes", "delay", 0.5e-9, 15.1e-6, true},  // past the turn-on's at 13.3 and 14.9 us
        {"coupled_chokes", "delay", 3e-9, 15.1e-6, true},
    };
    for (const Case& c : cases)
        for (int32_t kind : {0, 1}) {
            SCOPED_TRACE(std::string(c.design) + " " + c.variant + " kind " + std::to_string(kind));
            EdgeCell cell{c.design, c.variant, c.value, kind, 0.0};
            ASSERT_NO_FATAL_FAILURE(CoverTime(cell, c.runTime));
            const EdgeFigures r = RunEdgeCell(cell);
            ASSERT_TRUE(r.ran) << r.problem;
            EXPECT_TRUE(r.held);
            if (c.judgeReverse) {
                ExpectNoRectifierPastItsKneeOrBackwards(r);
            } else {
                EXPECT_LE(r.forwardExcess, 0.0) << r.excessWhere << " at " << r.excessTime << " s";
            }
        }
}

// feed_forward switched at 10 MHz, where the ramp never reaches the control voltage and the
// drive runs at its longest: the core walks to 117 A of magnetising current, which reverses in
// the bulk capacitor at each edge. Its ESL sags the bulk to 24 V for the turn-on's first step, the
// dry choke's forward rectifier (put on at the edge) runs 0.3 mA backwards and is taken off; the
// step after it, 0.1 ns, found it 14 to 25 V past its knee, and put on again its current rose
// only halfway back from the trickle within that short step, so it was left open. It now conducts.
// (At the knee with a dry choke a microampere's trickle still swings it up to 5.6 V past the knee
// for a step: the open resistances' share, a fault of its own; so is the freewheel rectifier 10 V
// past its knee after the turn-off at 0.5507 ms.)
TEST(EdgeCells, ARectifierRisingFromATrickleAfterAnEndConducts) {
    EdgeCell cell{"feed_forward", "frequency", 1e7, 0, 0.0};
    ASSERT_NO_FATAL_FAILURE(CoverTime(cell, 0.548e-3));  // past the first such turn-ons, 0.46-0.54 ms
    const EdgeFigures r = RunEdgeCell(cell);
    ASSERT_TRUE(r.ran) << r.problem;
    EXPECT_LT(r.forwardExcess, 6.0) << r.excessWhere << " at " << r.excessTime << " s";
    EXPECT_LE(r.reverseShare, 0.01) << r.reverseWhere << " " << r.reverseCurrent << " A";
}

// A switch edge that reverses the primary's draw through the bulk capacitor's ESL: a walking core
// still returning its current through the primary rectifiers at the turn-on, and a two-switch
// stage's turn-off. In the circuit the rectifiers and the switches conduct together until the ESL
// has swung, the bus held near zero. A rectifier's current end femtoseconds ahead cut those edges'
// first steps to a picosecond, which put the swing across the windings: peak_current at 10 MHz,
// the bus at -157 V and its primary rectifiers at 259 V (rated 100 V) in the steady state at 27 us;
// feed_forward at 10 MHz, 12.5 kV on a primary rectifier at a turn-on and 15.5 kV across the
// switches at the turn-off of 78 A. The hand-over begins after the swing: a first step of 45 ps,
// 29 ps of it the swing, showed the freewheel current hardly moving, and the nanosecond after it
// carried that rectifier 23 mA backwards at 1.47 ms (1.2 % of the most it carried). (At 1.14 ms a
// turn-off's swing, the bus at twice the bulk, still takes its output rectifier 7.6 V past its
// 100 V rating: what the edge does to a winding the switch's ideal turn-off leaves open.)
TEST(EdgeCells, AnEdgeThatReversesTheBulksDrawShowsNoSwingAcrossTheWindings) {
    struct Case {
        const char* design;
        int32_t kind;
        double until;  // s
        bool boxes;    // judged for breakdown boxes over that time
    };
    for (const Case& c : {Case{"peak_current", 1, 30e-6, true}, Case{"feed_forward", 0, 0.552e-3, true},
                          Case{"feed_forward", 0, 1.48e-3, false}}) {
        SCOPED_TRACE(std::string(c.design) + " to " + std::to_string(c.until));
        EdgeCell cell{c.design, "frequency", 1e7, c.kind, 0.0};
        ASSERT_NO_FATAL_FAILURE(CoverTime(cell, c.until));
        const EdgeFigures r = RunEdgeCell(cell);
        ASSERT_TRUE(r.ran) << r.problem;
        for (const std::string& box : c.boxes ? r.boxes : std::vector<std::string>{})
            EXPECT_TRUE(box.find("Break Down") == std::string::npos) << box;
        EXPECT_LE(r.reverseShare, 0.01) << r.reverseWhere << " " << r.reverseCurrent << " A at " << r.reverseTime << " s";
    }
}

// first_config at a 1 Hz clock: its choke has run dry when the switch turns on, and the freewheel
// rectifier sits at its knee, a microampere through it. After its current ends, the next step
// held open takes it 0.27 V past the knee, and with it on the choke runs backwards through it
// within the step. Kept on, it ended each step at up to -0.73 A, each end's step was taken again
// with it on, and a period took 370 000 steps of a nanosecond instead of 1400. It stays open.
TEST(EdgeCells, ARectifierThatTurnsBackInTheStepAfterAnEndStaysOpen) {
    for (int32_t kind : {0, 1}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const EdgeFigures r = RunEdgeCell({"first_config", "frequency", 1.0, kind, 1.0});
        ASSERT_TRUE(r.ran) << r.problem;
        EXPECT_LT(r.reverseCurrent, 1e-3) << r.reverseWhere;
    }
}

// An output's hand-over through the transformer's leakage at the editor's least (1 nH) and at
// 10 nH: a step ends where the outgoing rectifier's current does.
//   The AC designs at 1 nH: at the turn-on the freewheel rectifier hands ac_bridge's 2.04 A to
//   the forward one in 38 ps. After a first step of half that, its end 26 ps ahead was taken as
//   reached (anything within 150 ps was), and the next step forced the 1.19 A left through the
//   leakage at once: the winding swung the open freewheel rectifier 20 V forward (ac_loop 51 V,
//   ac_doubler 135 V with five breakdown boxes) and, on again, it carried the choke backwards.
//   Such an end is held off only while a tenth of the choke's current is left: resonant_reset at
//   1 nH turns on in the reset's ring-back with 11 mA (3 %) left in the freewheel rectifier, whose
//   end the switch's first, slow step does not show; held off, the next step ran it to -1.48 A.
//   At 10 nH the forward rectifier's hand-over at the turn-off (1.0 ns of 4.79 A on
//   hysteretic_caps) was a hair longer than the edge's 1 ns first step, taken whole: it ended
//   3.9 % of the current past the end, which the redo took as landed. Where the winding's
//   voltage still moves (opto_loop's turn-on straight from its reset) a landing ran 4.4 % past.
//   four_outputs at 1 nH: at the turn-off the bulk capacitor's ESL (0.1 nH) swings the primary's
//   draw from 10.8 A to its reverse, and that jump alone takes about 1.5 A off each output; a
//   first step of the hand-over's 10.6 ps ended outputs 2 and 4's forward rectifiers at -0.32
//   and -0.88 A (87 % of what output 4 carried), each period. The first step now covers the
//   swing, 45 ps, and a forward rectifier it takes through zero is open within it.
// Both kinds; each run covers the first such period.
TEST(EdgeCells, AHandOverThroughTheLeakageEndsWhereItsCurrentEnds) {
    struct Case {
        const char* design;
        double leakage;  // H
        int32_t kind;
        double cycles;
    };
    const Case cases[] = {
        {"ac_bridge", 1e-9, 0, 100},        {"ac_bridge", 1e-9, 1, 100},      {"ac_loop", 1e-9, 0, 100},
        {"ac_loop", 1e-9, 1, 100},          {"ac_doubler", 1e-9, 0, 100},     {"ac_doubler", 1e-9, 1, 100},
        {"resonant_reset", 1e-9, 0, 70},    {"opto_loop", 1e-9, 0, 1000},     {"opto_loop", 1e-8, 0, 1000},
        {"feed_forward", 1e-8, 0, 100},     {"resonant_reset", 1e-8, 0, 100}, {"four_outputs", 1e-8, 0, 20},
        {"four_outputs", 1e-8, 1, 20},      {"four_outputs", 1e-9, 0, 20},    {"four_outputs", 1e-9, 1, 20},
        {"load_source", 1e-8, 0, 100},    {"skim_choke", 1e-8, 0, 20},
        {"line_filter", 1e-8, 0, 20},       {"hysteretic_caps", 1e-8, 0, 100}, {"magnetic_losses", 1e-8, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + std::to_string(c.leakage) + " H, kind " + std::to_string(c.kind));
        const EdgeFigures r = RunEdgeCell({c.design, "leakage", c.leakage, c.kind, c.cycles});
        ASSERT_TRUE(r.ran) << r.problem;
        ExpectNoRectifierPastItsKneeOrBackwards(r);
        EXPECT_TRUE(NewBoxes(r, EdgeFigures{}).empty()) << NewBoxes(r, EdgeFigures{}).front();
    }
}

// four_outputs at 1 nH: at the turn-off its four outputs hand over at once, and the first step's
// winding voltage grows as the step shrinks (-216 V over 7.5 ps, -144 V over 1.4 ps). Chasing a
// forward rectifier's end 1.4 ps ahead put 142 V on the open ones of outputs 2 and 4, past their
// 100 V rating (boxes at 443.5 us); an end within 5 ps is reached. (Its turn-on still leaves
// those outputs' forward rectifiers a step late, past their knee: not judged here.)
TEST(EdgeCells, AnEndWithinPicosecondsOfAHandOverIsNotChased) {
    EdgeCell cell{"four_outputs", "leakage", 1e-9, 0, 0.0};
    ASSERT_NO_FATAL_FAILURE(CoverTime(cell, 500e-6));
    const EdgeFigures r = RunEdgeCell(cell);
    ASSERT_TRUE(r.ran) << r.problem;
    EXPECT_TRUE(NewBoxes(r, EdgeFigures{}).empty()) << NewBoxes(r, EdgeFigures{}).front();
}

// active_clamp switched at 1 kHz: in the clamp's ring after the turn-off the forward rectifier
// hands its 33 A over to the freewheel one, its current falling ever faster with the ring (28.4 A,
// 19.8 A, then -16 and -27 A/us over the last two steps). The step that doubled to 0.64 us went
// 0.87 of the way the last rate gave and ended with the forward rectifier at -5.9 A (a tenth of
// the most it carried); the next step forced that to zero and the primary's current jumped 5.9 A.
TEST(EdgeCells, AForwardCurrentBentByTheClampsRingEndsWhereItEnds) {
    EdgeCell cell{"active_clamp", "frequency", 1e3, 0, 1.0};  // the ring at 0.35 ms
    const EdgeFigures r = RunEdgeCell(cell);
    ASSERT_TRUE(r.ran) << r.problem;
    ExpectNoRectifierPastItsKneeOrBackwards(r);
}

// At a 1 Hz clock the on-time takes the primary to what its winding's resistance lets through
// (470 A) and runs the choke dry. sync_rect's turn-off at 0.35 s handed over the forward
// channel's 4e-16 A through the leakage in a first step of half tc = Llk·I/E, 4e-22 s: the step
// took the primary's 470 A off through the bulk capacitor's ESL, L·dI/h = 2.3e14 V on the bulk,
// and boxed both switches and both primary rectifiers. load_source likewise at 3.35 s (8e-13 s,
// 1.2e5 V). A hand-over under a picosecond is none a step can show; the circuit's reset puts the
// bulk and the line's kick, under 100 V, on those parts, rated 10 kV and 100 V.
TEST(EdgeCells, AHandOverUnderAPicosecondTakesNoStep) {
    struct Case {
        const char* design;
        double cycles;  // of 1 s, past the first faulty edge
    };
    for (const Case& c : {Case{"sync_rect", 1.0}, Case{"load_source", 4.0}}) {
        SCOPED_TRACE(c.design);
        const EdgeFigures r = RunEdgeCell({c.design, "frequency", 1.0, 0, c.cycles});
        ASSERT_TRUE(r.ran) << r.problem;
        EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    }
    // The turn-ons after: the dry choke's freewheel current is rounding's (1e-30 A), and its
    // hand-over step, 1e-38 s, is below what the clock at seconds resolves; taken, it put 4e14 V on
    // the primary rectifiers at 2.1 s. (Output 1's rectifier sees the circuit's own 105 V there.)
    const EdgeFigures r = RunEdgeCell({"sync_rect", "frequency", 1.0, 0, 3.0});
    ASSERT_TRUE(r.ran) << r.problem;
    for (const std::string& box : r.boxes) EXPECT_EQ(box.find("primary"), std::string::npos) << box;
}

// resonant_reset switched at 1 kHz: after the turn-off the reset's ring takes the winding down at
// 3.6 V/ns. The freewheel rectifier's turn-on was landed on at its 0.7 V knee (within the band
// below it that its turn-on aims past), but not taken there; the next step could be no shorter
// than an event's 0.1 ns floor and ended with the rectifier open 0.35 V past its knee, each
// period (1.35 ms, 2.35 ms ...).
TEST(EdgeCells, AKneeLandedOnInAFastRingIsTakenThere) {
    EdgeCell cell{"resonant_reset", "frequency", 1e3, 0, 2.0};
    const EdgeFigures r = RunEdgeCell(cell);
    ASSERT_TRUE(r.ran) << r.problem;
    ExpectNoRectifierPastItsKneeOrBackwards(r);
}

// reset_winding at 15 MHz, with the fast stage (2 uF output, 20 uF bulk) and with its own. At
// each turn-off the primary's current was handed to the reset winding through their mutual
// alone, the secondary left as it was: with 2 uH of leakage between each pair that left the
// secondary the primary's flux seen through the reset winding rather than its own, and the energy
// it made held the core's current trapped at -0.47 A (both output rectifiers on while the core
// rests). The turn-on settled at 3.64 V, drawing 1.26 W from the line for 2.66 W out; the steady
// state, started near the point, stayed at 1.62 V. With the core's current reversed the reset
// winding's current ended while the forward rectifier still handed over, and ran on backwards
// (1.3 % of its peak, on the design's own stage). Every winding that goes on conducting now keeps
// its flux linkage.
TEST(EdgeCells, AResetWindingsCutLeavesEachConductingWindingItsFlux) {
    struct Case {
        const char* variant;
        double value;
        double cycles;  // of the turn-on, settled
    };
    for (const Case& c : {Case{"delay", 2e-9, 3000.0}, Case{"frequency", 1.5e7, 40000.0}}) {
        SCOPED_TRACE(c.variant);
        const EdgeFigures on = RunEdgeCell({"reset_winding", c.variant, c.value, 0, c.cycles});
        const EdgeFigures ss = RunEdgeCell({"reset_winding", c.variant, c.value, 1, 300.0});
        ASSERT_TRUE(on.ran) << on.problem;
        ASSERT_TRUE(ss.ran) << ss.problem;
        // Settled, and where the steady state is.
        EXPECT_NEAR(on.vout, on.voutBefore, 5e-3 * on.vout);
        EXPECT_NEAR(on.vout, ss.vout, 5e-3 * ss.vout);
        // No more out than in.
        EXPECT_GT(on.linePower, on.outputPower);
        ExpectNoRectifierPastItsKneeOrBackwards(on);
        ExpectNoRectifierPastItsKneeOrBackwards(ss);
    }
}

// reset_winding's cut at its edges where it can go wrong: each output's current moves at the cut
// only where its freewheel rectifier conducts beside the forward one.
//   10 % of the output's power on the choke: its shunt delays the freewheel rectifier at the
//   turn-off. Cut with that rectifier open, the forward current's drop went into the shunt alone:
//   690 V past the freewheel rectifier's knee and breakdown boxes.
//   1 and 10 nH of leakage: the hand-over after the cut is a few picoseconds, and the step after
//   the edge moves a current through the bulk capacitor's ESL whatever its length (at 1 nH the
//   forward current ran 0.12 A backwards, the reset's a whole share backwards, with the first
//   step taken from the current before the cut).
//   20 MHz, whose reset outlasts the off-time while the bulk charges: the turn-on cuts the reset
//   winding's current over to the primary; a secondary the cut ends drops its current, and that
//   drop moves the others' linkage (left out, the core walked to 25 A, -545 W from the line).
//   A hundredth of the load: the core's current is most of the primary's, and the share the cut
//   takes from the secondary passes its forward current (kept, 0.11 A backwards by 20 ms).
TEST(EdgeCells, AResetWindingsCutLeavesNoRectifierPastItsKneeOrBackwards) {
    struct Case {
        const char* variant;
        double value;
        int32_t kind;
        double cycles;
    };
    const Case cases[] = {
        {"loss:choke", 2.29, 0, 300}, {"loss:choke", 2.29, 1, 300}, {"leakage", 1e-9, 0, 300},
        {"leakage", 1e-9, 1, 300},    {"leakage", 1e-8, 0, 300},    {"frequency", 2e7, 0, 1000},
        {"load", 100.0, 0, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + " " + std::to_string(c.value) + ", kind " + std::to_string(c.kind));
        const EdgeFigures r = RunEdgeCell({"reset_winding", c.variant, c.value, c.kind, c.cycles});
        ASSERT_TRUE(r.ran) << r.problem;
        ExpectNoRectifierPastItsKneeOrBackwards(r);
        // (The start-up's turn-off rings the switch to its 10 kV: a breakdown the circuit puts there.)
        for (const std::string& b : NewBoxes(r, EdgeFigures{})) {
            std::string why;
            EXPECT_TRUE(BreakdownsWithinCircuit({&r}, b, &why)) << b;
        }
    }
}

// resonant_reset switched at 10 MHz: the core cannot reset in the off-time, and 30 A of
// magnetising current ring the reset capacitor at 1.4 V/ns. A step stretched 0.4 ns onto the
// drive's edge passed the freewheel rectifier's knee in that ring: open, 0.14 V past it (turn-on,
// at 81 us), and in the steady state the rectifier came on only with the switch and the step
// after carried 23 mA backwards through it (all it had carried, at 26.7 us). Where the knee came
// nearer than an event's 0.1 ns floor step, that step ran 0.14 V past it (turn-on, at 818 us). A
// knee in a ring is now stepped onto, and no step stretched onto an edge passes one.
TEST(EdgeCells, AFreewheelKneeInAFastResetRingIsSteppedOnto) {
    struct Case {
        int32_t kind;
        double cycles;  // past the first faulty step
    };
    for (const Case& c : {Case{0, 8300.0}, Case{1, 300.0}}) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        const EdgeFigures r = RunEdgeCell({"resonant_reset", "frequency", 1e7, c.kind, c.cycles});
        ASSERT_TRUE(r.ran) << r.problem;
        ExpectNoRectifierPastItsKneeOrBackwards(r);
    }
}

// A blocking rectifier's knee nearer than the shortest step an event gets (0.1 ns, 1 ps while a
// freewheel rectifier still conducts across the edge): the step ran past it, open.
//   resonant_reset from 14 MHz: the core cannot reset in the off-time, and each turn-on discharges
//   the reset capacitor through the switch, the winding from -48 V to +44 V in some 0.13 ns.
//   While its choke runs dry into the turn-on (from 0.54 ms of the turn-on), the forward
//   rectifier ended the edge's second step 0.4 V short of its knee, 0.2 ps from it at the
//   winding's 1.8 V/ps; the next step ended with it open 16.3-16.8 V past the knee. Once the
//   freewheel rectifier conducts into the turn-on, the 1 ps floor left it 1.4-1.5 V past. Each
//   run covers the last such turn-on.
//   four_outputs at a tenth of its load: in a dead time at 9.516 ms the forward rectifiers of
//   outputs 1-3 ended a 0.1 ns step 0.08 V past their knee and its resistance's drop.
TEST(EdgeCells, AKneeNearerThanTheShortestStepConductsFromIt) {
    struct Case {
        const char* design;
        const char* variant;
        double value;
        double until;  // s
    };
    const Case cases[] = {
        {"resonant_reset", "frequency", 1.4e7, 0.566e-3},
        {"resonant_reset", "frequency", 2e7, 0.705e-3},
        {"four_outputs", "load", 10.0, 9.52e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + c.variant + " " + std::to_string(c.value));
        EdgeCell cell{c.design, c.variant, c.value, 0, 0.0};
        ASSERT_NO_FATAL_FAILURE(CoverTime(cell, c.until));
        const EdgeFigures r = RunEdgeCell(cell);
        ASSERT_TRUE(r.ran) << r.problem;
        ExpectNoRectifierPastItsKneeOrBackwards(r);
    }
}

// resonant_reset switched from 1 MHz up: its reset capacitor (22 nF) rings with the magnetising
// inductance over about 13 us, tens to hundreds of switching periods, and dies away slowly; the
// quick start's forty periods of run-out leave it far from its end. At 10 MHz the core cannot
// reset in the off-time and the turn-on settles near 3 V, while the steady state started with the
// forward rectifier conducting through the ring and drifted at 15-16 V with no word of it. Such
// a start says that the steady state has not settled; where the ring dies within the run-out
// (its own 100 kHz, 300 kHz) the steady state is the turn-on's and says nothing. So does a core
// loss of 1 kW or 2.7 kW on its transformer at 100 kHz: the magnetising current relaxes through
// the loss's 0.7 to 2 ohm for tens of periods after the run-out, but the ring is done and the
// outputs' point stays (0.04 % and 0.18 % from the turn-on). With 8 W (116 ohm) the run-out ends
// unsettled and the solve with the filters off its point, on a start 0.003 % from the turn-on's.
struct ResonantRingCase {
    const char* name;
    const char* variant;
    double value;  // Hz for the clock, W for the transformer's core loss
    // s, the turn-on's run to its settled output (at 10 MHz still falling from above at 2 ms,
    // 3.65 V against 3.29 V at 4 ms: far enough for what the steady state shows)
    double onTime;
    bool mayWarn;  // a ring too slow for the run-out: the steady state may say it has not settled
};

class ResonantRing : public ::testing::TestWithParam<ResonantRingCase> {};

// One case a test: each runs a turn-on of thousands of periods.
TEST_P(ResonantRing, AResonantResetsSteadyStateFarFromItsTurnOnSaysSo) {
    const ResonantRingCase& c = GetParam();
    EdgeCell on{"resonant_reset", c.variant, c.value, 0, 0.0};
    ASSERT_NO_FATAL_FAILURE(CoverTime(on, c.onTime));
    const EdgeFigures settled = RunEdgeCell(on);
    const EdgeFigures steady = RunEdgeCell({"resonant_reset", c.variant, c.value, 1, 300.0});
    ASSERT_TRUE(settled.ran) << settled.problem;
    ASSERT_TRUE(steady.ran) << steady.problem;
    const bool unsettled = std::any_of(steady.boxes.begin(), steady.boxes.end(), SaysUnsettled);
    const double off = std::fabs(steady.vout / settled.vout - 1.0);
    if (!c.mayWarn) {
        EXPECT_FALSE(unsettled) << steady.vout << " V against " << settled.vout << " V";
        EXPECT_LE(off, 0.005) << steady.vout << " V against " << settled.vout << " V";
    } else {
        EXPECT_TRUE(off <= 0.005 || unsettled) << steady.vout << " V against " << settled.vout << " V";
    }
}

INSTANTIATE_TEST_SUITE_P(EdgeCells, ResonantRing,
                         ::testing::Values(ResonantRingCase{"nominal", "nominal", 0.0, 10e-3, false},
                                           ResonantRingCase{"clock_300kHz", "frequency", 3e5, 13e-3, false},
                                           ResonantRingCase{"clock_1MHz", "frequency", 1e6, 4e-3, true},
                                           ResonantRingCase{"clock_10MHz", "frequency", 1e7, 2e-3, true},
                                           ResonantRingCase{"core_loss_1kW", "loss:xfmr", 1000.0, 20e-3, false},
                                           ResonantRingCase{"core_loss_2689W", "loss:xfmr", 2689.0, 20e-3, false},
                                           // a ring run out, its solve ended off its point on a start at the turn-on's
                                           ResonantRingCase{"core_loss_8W", "loss:xfmr", 8.06673, 20e-3, false}),
                         [](const ::testing::TestParamInfo<ResonantRingCase>& i) { return std::string(i.param.name); });

// Steady states whose start the quick search left off the operating point the turn-on settles to,
// the output still on its way after the stabilisation periods. resonant_reset switched at 1 MHz:
// the switch cuts the reset's ring short every period, and the reset capacitor and magnetising
// current walk to their point (95.9 V, 1.8 A) over a hundred periods and more; after the forty
// periods run out for the ring they stood at 88.7 V and 1.45 A, and the output solved against
// them started 2.4 % high (12.34 V, settling to 12.054 V over 600 periods). skim_choke with 2.29 W
// on its choke: each trial of the search began with the branch carrying the winding's own current,
// the core-loss resistance's 0.15 A dropped, and the search found another period than the
// circuit's (the output 0.6 % low, settling over a thousand periods).
TEST(EdgeCells, AQuickSteadyStateStartsWhereTheTurnOnSettles) {
    struct Case {
        const char* design;
        const char* variant;
        double value;
        double turnOnCycles;  // enough for the turn-on to settle within 1e-5
    };
    const Case cases[] = {
        {"resonant_reset", "frequency", 1e6, 3000.0},
        {"skim_choke", "loss:choke", 2.29, 2000.0},
        // 132.8 W on active_clamp's transformer (5.7 ohm) damps its clamp's ring within a period
        // and leaves the precise search's Newton steps no point on a map that flat: its start's
        // output 0.6 % high ran on away from it, and the run, within 0.01 % of the turn-on and
        // repeating, said that it had not settled.
        {"active_clamp", "loss:xfmr", 132.841, 3000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + c.variant + " " + std::to_string(c.value));
        const EdgeFigures on = RunEdgeCell({c.design, c.variant, c.value, 0, c.turnOnCycles});
        ASSERT_TRUE(on.ran) << on.problem;
        ASSERT_NEAR(on.vout, on.voutBefore, 1e-4 * std::fabs(on.vout));  // the reference has settled
        const EdgeFigures ss = RunEdgeCell({c.design, c.variant, c.value, 1, 300.0});
        ASSERT_TRUE(ss.ran) << ss.problem;
        EXPECT_NEAR(ss.vout, on.vout, 1e-3 * std::fabs(on.vout));
        // No longer on its way: its last tenth and the tenth before agree.
        EXPECT_NEAR(ss.voutBefore, ss.vout, 1e-3 * std::fabs(on.vout));
        for (const std::string& box : ss.boxes) EXPECT_FALSE(SaysUnsettled(box)) << box;
    }
}

// opto_loop switched at 1 kHz alternates its pulses (the primary's peak differs by 97 % from one
// period to the next, in the turn-on as in the steady state): the one-period point the search
// solves is one the converter leaves, its map growing a disturbance 1.54 times a period with a
// turn of sign. The run from it rang 0.6 % above the regulated 10 V after 300 periods (still
// 0.05 % after 1000), and said nothing; it now says that it has not settled.
TEST(EdgeCells, ASteadyStateOnAPointTheConverterLeavesSaysItHasNotSettled) {
    const EdgeFigures ss = RunEdgeCell({"opto_loop", "frequency", 1e3, 1, 300.0});
    ASSERT_TRUE(ss.ran) << ss.problem;
    const bool said = std::any_of(ss.boxes.begin(), ss.boxes.end(), SaysUnsettled);
    EXPECT_TRUE(said);
}

// Steady states still on their way at the run's end. line_dropout switched at 6.1 MHz settles
// over thousands of periods: a 40,000-period turn-on puts its output at 3.1477 V and 1.9816 W.
// After 1000 periods the steady state's output stood at 3.1269 V (-0.66 %, its power -1.31 %),
// each window's move 0.955 times the one before; what was left was cut to the run's length
// (0.32 %) and held to 1 % of the output, and the run said nothing. closed_loop with 498.8 W on
// its transformer starts its DC line's current and its magnetising current off their point and
// approaches 10 V over a few hundred periods (0.85 a tenth of a 300-period run) under a ring of
// some two tenths' period: after 300 periods its output stood at 9.9457 V (-0.54 %, its power
// -1.1 %; 3000 periods settle at 10.000 V and 20.0 W), its last two moves' ratio 0.59, and the
// run said nothing. A steady state gives its figures within 1 % of the settled ones or says it
// has not settled.
TEST(EdgeCells, AnOutputSettlingSlowerThanItsRunSaysSo) {
    const struct {
        EdgeCell cell;
        double settledVolts, settledWatts;
    } cases[] = {
        {{"line_dropout", "frequency", 6.1e6, 1, 1000.0}, 3.1477, 1.9816},
        {{"closed_loop", "loss:xfmr", 498.8, 1, 300.0}, 10.000, 20.000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell.design + " " + c.cell.variant);
        const EdgeFigures ss = RunEdgeCell(c.cell);
        ASSERT_TRUE(ss.ran) << ss.problem;
        const bool said = std::any_of(ss.boxes.begin(), ss.boxes.end(), SaysUnsettled);
        const bool near = std::fabs(ss.vout / c.settledVolts - 1.0) <= 0.005 &&
                          std::fabs(ss.outputPower / c.settledWatts - 1.0) <= 0.01;
        EXPECT_TRUE(said || near) << ss.vout << " V, " << ss.outputPower << " W";
    }
}

// load_source's current source is held to the most its choke has carried in the run. At 15 MHz
// (2 uF output, 20 uF bulk, 0.5 to 3 ns of comparator delay) the stage gives a tenth of its
// target and the source's 1.5 A crest asks far more than the choke carries: the turn-on holds it
// to its start's 0.529 A and settles at 1.0965 V, the steady state to the 0.379 A of its own
// periods and repeated at 1.1152 V (+1.7 %) saying nothing (with 0.529 A it lands on 1.0966 V).
// It now says that it has not settled. Where the loop holds the output at its target (a tenth
// of the load, the source held at its crest: 0.06 % from the turn-on), where the source is never
// held (the nominal point), or where the output is low but the choke carries the source (1 MHz,
// 7.25 V, 0.005 % from the turn-on), the run says nothing.
struct HeldSourceCase {
    const char* name;
    const char* variant;
    double value;
    bool said;
};
class HeldLoadSource : public ::testing::TestWithParam<HeldSourceCase> {};

// One case a test: each runs a steady state of 600 periods.
TEST_P(HeldLoadSource, ASteadyStateWhoseLoadSourceIsHeldPastItsChokesPeakSaysItHasNotSettled) {
    const HeldSourceCase& c = GetParam();
    const EdgeFigures ss = RunEdgeCell({"load_source", c.variant, c.value, 1, 600.0});
    ASSERT_TRUE(ss.ran) << ss.problem;
    EXPECT_EQ(std::any_of(ss.boxes.begin(), ss.boxes.end(), SaysUnsettled), c.said);
}

INSTANTIATE_TEST_SUITE_P(EdgeCells, HeldLoadSource,
                         ::testing::Values(HeldSourceCase{"delay_0_5ns", "delay", 0.5e-9, true},
                                           HeldSourceCase{"delay_3ns", "delay", 3e-9, true},
                                           HeldSourceCase{"clock_10MHz", "frequency", 1e7, true},
                                           HeldSourceCase{"tenth_load", "load", 10.0, false},
                                           HeldSourceCase{"nominal", "nominal", 0.0, false},
                                           HeldSourceCase{"clock_1MHz", "frequency", 1e6, false}),
                         [](const ::testing::TestParamInfo<HeldSourceCase>& i) { return std::string(i.param.name); });

// sync_rect switched at 3.05 MHz: its largest step (a hundredth of the period) fell 0.49 ns short
// of the switch's turn-on timer, 30 ns after the drive's rise, and the timer was taken as due at
// that step's end. The turn-on then ran every period with an on-time 0.49 ns longer than the
// steady state's, whose steps a device's event had shifted onto the timer: two periodic states,
// their outputs 0.6 % apart (5.3797 against 5.3476 V). Every switch edge now follows the drive's
// by the delay its timer was loaded with, whatever the step's grid.
TEST(EdgeCells, ASwitchEdgeFollowsTheDriveByItsDelayAtAnyStepGrid) {
    for (const double f : {1.3e6, 2.2e6, 3.05e6, 4.4e6}) {
        SCOPED_TRACE(std::to_string(f) + " Hz");
        const EdgeCell cell{"sync_rect", "frequency", f, 0, 100.0};
        std::string problem;
        const std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell(cell, &problem);
        ASSERT_TRUE(doc) << problem;
        // The drive edge's step start and the delay its timer was loaded with; then the
        // switch's edge, at the start of the first step in its new state.
        double driveAt = -1.0, delay = -1.0, worst = 0.0, worstAt = 0.0;
        int32_t state = -1, edges = 0;
        const HeadlessRun run = RunDesignHeadless(*doc, cell.cycles, nullptr, nullptr, [&](const AnalysisContext& c) {
            const StepStateRec& step = c.stepState;
            const double h = step.inverseTimeStepTermA;
            const double start = step.time - h;
            if (step.driveOn != step.driveOnPrevious) {
                const double timer = step.driveOn ? c.engine.onEdgeTimer : c.engine.offEdgeTimer;
                driveAt = start;
                delay = timer > 0.0 ? timer + h : -1.0;  // (counted down by this step)
            }
            const int32_t now = c.primary.switchState;
            const bool on = now == 2, was = state == 2;
            if (state >= 0 && on != was && delay > 0.0) {
                const double off = std::fabs(start - driveAt - delay);
                if (off > worst) worst = off, worstAt = start;
                ++edges;
                delay = -1.0;
            }
            state = now;
        });
        ASSERT_TRUE(run.ran) << run.problem;
        EXPECT_GE(edges, 20);
        EXPECT_LE(worst, 1e-12) << "at " << worstAt << " s";
    }
}

// Every piecewise device at every step's end (DeviceExcess): none ends a step more than 0.1 V
// past its knee while the step held it open, nor carries current backwards while it held it
// conducting, wherever it sits. Each cell showed one kind of device doing it:
//
// active_clamp with 150 nH of leakage on secondary 1: the clamp switch's body diode 28 V past its
// knee at 91 us, and at 731 us switch 1's 2.74 kV, the step that ended the clamp diode's current
// ending with the drain far below the return: output 1's freewheel rectifier showed -2.78 kV and
// "Reverse Break Down Volt Problem with output rectifier, D.2, output 1".
//
// current_limit with 1 % of its output power as core loss on output 1's choke (84.5 mW): the
// first 1 ns step after every turn-off ended with the freewheel rectifier open 5.5 V past its knee.
//
// sync_rect switched at 6.1 MHz: each turn-on's first step put the bulk on the winding while
// the forward position's channel was not yet driven, its body diode open 3-46 V past its knee
// (the switch edge was left to its own rule even where it swung nothing beside the bulk).
//
// capacitor_sense's turn-on: open steps ended with the sense rectifier 9 V past its knee (451 us).
//
// feed_forward switched at 1 MHz: its dry choke's trickle through the forward rectifier, within
// tolerance, ended by the step's own rule; the next 0.1 ns step forced it through the open
// resistance, 14 V past the knee, a step no rule judged.
//
// active_clamp switched at 800 Hz: the magnetising current rings the clamp capacitor past the
// bulk while the clamp switch conducts, the drain kilovolts below the return with no path for
// switch 1's body diode there; with that path, the steps that grew through the ring passed its
// knee by 12.7 V (16493 steps) until the turn-on was proposed from the winding's rate. At 1 kHz,
// where the diode hands the ring back to the clamp switch, which conducted throughout, the
// windings keep their sense: taken for a turn-off, the freewheel rectifier put on with the
// forward one, the drain passed the knee again by 1.6 V; and so it did in the fourth period where
// a step ended at the knee and only the held step's rule, not the one after the step, could turn
// the diode on. (The clamp capacitor charged to some 800 V at the turn-off, output 1's forward
// rectifier past its rating, is the circuit's own at a clock a hundred times below the design's.)
//
// active_clamp with 2.3 W of core loss in its transformer: the body diodes carry the winding's
// current and the loss resistance's; ended on the winding's alone, switch 1's carried 71 mA
// backwards for 40 steps.
//
// closed_loop and two_stage switched at 37 Hz, sync_rect at 1 Hz: the on-time saturates the core
// and runs the bulk down to about 1 V, and the turn-off takes 470 A back into it through the bulk
// capacitor's ESL. A first step of 1 ns showed that swing as 94 V on the bulk and -105 V on the
// winding: the freewheel rectifier, left open through it, ended 8.06 V past its knee; put on, it
// put the swing on the forward one, "Reverse Break Down Volt Problem with output rectifier, D.1,
// output 1" (rated 100 V), a box the circuit lacks: its swing holds the bus near twice the bulk.
//
// ac_doubler with 1 nH of leakage: at a turn-on line diode 1 sits at its knee, charging its
// capacitor, and the hand-over dips the bus through the capacitors' ESL (8 V in the first 19 ps):
// steps that showed that swing were left to the edge's own rule, and the diode ended them open
// 4.7 V past its knee (20.4 V in a 4.7 ps step landed on the freewheel rectifier's end).
//
// peak_current switched at 6.1 MHz: its core walks, and a turn-on of its steady state found the
// two-switch stage's reset diodes still carrying 0.36 A; the first step spanned the bulk's swing
// alone, and the sense resistor's inductance put 23 V past its knee on the low-side drain's diode
// (so hysteretic at ten times its load, 20 A in the reset).
//
// current_limit with 0.85 W of core loss in its transformer: a 33 ns on-time at the start turned
// off onto the reset diodes 23 mA that the loss resistance takes at the reset's voltage, and the
// diodes ended the step 70 mA backwards.
//
// reset_winding with 2.29 W of core loss in its transformer: the reset rectifier was ended where
// the winding's own current ends, not its own, and carried 97 mA backwards through each reset's
// last stretch while the loss resistance took the winding's current.
//
// line_dropout's turn-on: its first step started from rest, the bridge open against the 48 V
// line, and ended with two line diodes 23.2 V past their knee; no step had solved them, so the
// rule had no margin to judge.
//
// ac_doubler switched at 1 kHz: its line rises from 0 V, and the first 10 us step left line diode
// 1 0.05 V short of its knee; read once, it had no rate, and the second step ended 0.71 V past it.
//
// feed_forward switched at 6.1 MHz: its walking core's 94 A still in the reset diodes at a
// turn-on, and the drive's edge 1 ns ahead: the step that would have stopped just short of it
// went halfway, 0.50 ns of the 0.53 ns swing, and the drain's diode ended it 2.9 V past its knee.
// With 1 nH of leakage its soft start's first turn-on handed the freewheel rectifier's 82 uA
// over within the edge's first step, which ended it carrying 31 A backwards.
//
// passive_clamp switched at 4.3 kHz: after a turn-off the steps doubled from 1 ns while the
// forward rectifier's hand-over sped up (1.07, 2.37, then 6.08 A over 0.32, 0.64 and 1.28 us);
// its rate read over the first nanosecond, then over the step before, foresaw its end beyond the
// last step, which ended it 0.8 A backwards.
//
// line_dropout switched at 4.3 kHz, its steady state: the line's table drops the line at 1 ms and
// brings it back at 3 ms, flat before each; the steps from those corners ended two line diodes
// 9.2 A backwards, then 10 V past their knee.
//
// capacitor_sense's turn-on with a choke or sense core loss, or 1-10 nH of leakage: at the clock's
// edge the open sense winding turns about, and the period's first step, unheld, ended its sense
// rectifier 0.56-2.3 V past its knee at 530-540 us; held but cut short towards the turn, it ended
// further past the shorter the step (3.9 V in 0.73 ns at 1 nH). With 0.24 W of transformer loss
// the sense rectifier, opened at its current's end with the freewheel's, ended the second step
// after 1.6 V past its knee (12.28 ms): read once open, it had no rate.
//
// passive_clamp, resonant_reset and active_clamp switched at 37 Hz: the core's kilovolt reset
// leaks milliamperes through the forward rectifier's open resistance, which the dry choke
// carries; put at 0 A where both rectifiers opened, it forced them through the open
// resistances, and the freewheel rectifier ended steps 40 to 631 V past its knee. (The reset's
// kilovolts, and that leak's L·dI/h on the freewheel one where the reset ends, are the circuit's.)
//
// sense_droop switched at 37 Hz: the step after the sensed current's end left the primary's
// sense rectifier 0.26 V past its knee however short it was taken (0.28 V at 17.7 ns, 0.26 V at
// 5.4 ns): a jump at the step's start, shortened towards six times and left.
//
// active_clamp switched at 700 Hz: the turn-off took the clamp switch's body diode past its knee
// by the swing the step's own L·dI/h drives; each shortening ended it further past (0.6 V at
// 0.71 ns, 10.8 V at 78 ps) until the redos ran out.
//
// line_dropout with 3 and 10 nH of leakage, ac_doubler with 10 nH: a turn-off's first step swung
// the bus up through the bulk's ESL, an open line diode near its knee with it; the next, unheld,
// swung it back below, the diode 0.2-0.74 V past its knee.
//
// load_source switched at 37 Hz: its choke dry, the output held at 0 V by the load source's short,
// the steps grew to 124 us over its 5 kHz sine, whose current the step's end sets for the whole
// step: at 65 ms the output went to -1.46 V, both rectifiers 0.76 V past their knee, and at
// 226 ms the freewheel one carried 1.5 % backwards.
//
// uvlo switched at 23 and 37 Hz, line_dropout at 37 Hz, 300 Hz and 1 kHz: the on-time saturates the
// two-switch stage's core, whose 80-330 A run the bulk below the return with the switches on; the
// rectifiers beside them, which no state let conduct there, ended steps 2.4-22 V past their knee.
// (line_dropout's boxes are its bulk's, rung to 425 V behind the line's inductance: the circuit's.)
//
// two_stage with 300 W and saturating_choke with 600 W in their transformers: the loss
// resistance takes more at the reset's voltage than the winding carries, and the reset diodes put
// on at the turn-off ended its step 4.3 and 11.8 A backwards, all they carried.
//
// active_clamp with 50-990 W of core loss in its transformer: at the clamp switch's turn-off the
// loss resistance's current ran the terminals' against the winding's; handed on by the winding's,
// the clamp's body diode took 0.35-0.91 A backwards through each dead time. Early in the turn-on,
// where the terminal current was under what the diode's own drop sends through the resistance, it
// still carried some per cent backwards for a step.
//
// resonant_reset switched at 12 Hz: where the freewheel rectifier opened beside the open forward
// one, the hand-over put the forward's leak (34 mA of the reset's 34 kV ring) at 0 A in the
// winding, and the next steps drove it back: the freewheel rectifier 2.6 V past its knee.
//
// resonant_reset with 734 W in its transformer: in the ring after each turn-off the steps that land
// on the freewheel rectifier's knee shrink to tens of picoseconds, where the winding's voltage
// stalls or turns back for a step (the short step's own swing through the leakage); read at that
// rate, the next step of 1.8-5.9 ns went unheld and ended 2.9 V past the knee.
//
// passive_clamp with 758 W and active_clamp with 990 W in their transformers, early in the
// turn-on: the turn-off put the clamp rectifier (the clamp switch's body diode) on against what the
// loss resistance takes at the clamp's voltage; judged against a current its start showed of the
// state before (11.8 A for the clamp rectifier), it ended the step 0.21 A (0.50 A) backwards, 5 %
// (7 %) of its peak.
//
// two_stage with 163 W and line_filter with 69 W in their transformers: at the turn-off the sense
// resistor's L·dI/h, shared evenly by the open switches, put rectifier 2 alone 0.71 and 0.21 V
// past its knee; the reset diodes then put on, their current's rate read across the put-on (and
// the bulk's ESL settling) as a rise, the next step ran on and ended them 15 and 4.4 % backwards.
//
// ac_doubler switched at 380 Hz: in the reset its line diode 2 rose from 0.34 to 0.66 V short of
// its knee, then turned about within the four steps to the next read, which saw 0.22 V short and
// a fall over the four steps' span far slower than the last step's: the next 26 us step, unheld,
// ended it 0.46 V past its knee.
//
// line_dropout switched at 122 Hz, its steady state: the two-switch stage's rectifiers, put on
// beside the switches with 30 A, were read once in that state (no rate) and then not for eight
// steps, over which their current fell through zero: 5.4 A backwards, 1.9 % of their most.
//
// four_outputs with 79-90 W in its transformer: output 4's choke runs dry, and at a turn-on its
// forward rectifier rose towards its knee as the bulk came back from the edge's dip through its
// ESL, 0.78 then 1.72 V in two picosecond steps. The second was held for that rate, and the read
// after it took its rate over that step alone, with no growth; the next step landed on the knee
// by that rate and, unheld, ended 0.12-1.05 V past it. So, by the same read, did ac_bridge's
// output 1 forward rectifier switched at 522 and 227 Hz (0.24 V; 0.75 V over 79 steps). (Their
// boxes are the slow clock's own: the output rectifier at 174.9 and 282.3 V within the
// circuit's 773 and 1144 V.)
//
// ac_bridge with 1157 W and ac_loop with 731, 993 and 1418 W in their transformers: each
// turn-off's first step, which spans the bulk's ESL swing, ended the reset diodes 0.11-0.57 A
// backwards (2.4-3.3 % of their most) where the loss resistance took more at the swung bus than
// the winding carried; judged against 5 % of a current their start showed of the switches' state,
// the step held.
//
// ac_bridge with 1290 and 1500 W in its transformer: a turn-off's first step ended the reset
// diodes 0.15 and 0.21 A backwards, within 1 % of what rectifier 1 carried beside its switch
// (21 A) but not of rectifier 2's own most (14.7 A at 1290 W: 1.02 %); the pair was judged as
// rectifier 1.
//
// line_dropout with 65 W in its transformer, its steady state: the line's drop at 1 ms ended a line
// diode 1.8 % of its most backwards, within 5 % of the 1.14 A it carried into the step.
//
// ac_loop switched at 492 Hz: the reset's current ramps the bulk up while a line diode conducts,
// its current rising as it was read; it turned and fell through zero within four unread steps,
// 1.2 % of its most backwards.
//
// capacitor_sense switched at 369 Hz: the sense rectifier, opened at its current's end, was read
// 1.05 V short of its knee and moving away from it; it turned about within the eight unread steps
// that followed and ended the sixth 0.14 V past its knee (19.79 ms).
//
// ac_bridge switched at 231 Hz: a turn-off's swing through the bulk's ESL drove a conducting line
// diode backwards, and the step's rule opened it from the edge, 24.6 V from its knee at the step's
// end; the swing came back in the next 0.89 ns step, unheld, which ended it 0.107 V past (261 ms).
//
// four_outputs with 1702 and 2386 W in its transformer, its steady state: the loss resistance
// has the primary take 12-39 A at each turn-on, which the bulk's ESL swings through the edge's
// 1 ns first step, the winding at 19-28 V for a 43-45 V bulk. The freewheel rectifiers' fall read
// over that step was half the hand-over's pace after it, and the 10 ns step after, unheld, ended
// output 2's or 4's 0.06-0.09 A backwards (3.7 and 10.7 % of its most). With 1555 W the edge went
// in picosecond steps and the forward rectifiers came on at their knee with the winding at
// 0.25 V: output 4's freewheel rectifier had all but no fall, and ended the next 10 ns step
// 0.21 A backwards, 22 % of its most. So closed_loop with 2777 W in its transformer early in its
// turn-on: the loss resistance's draw took the winding to 25 V for a 48 V bulk through the first
// step, and the next ended the freewheel rectifier 86 mA backwards, 2.6 % of its most.
//
// line_dropout switched at 152.6 Hz, its steady state: the rectifiers beside the two-switch
// stage's switches, put on within a switch-on interval, fell through zero over an unheld 1 us step
// and ended the next 1.5 % of their most backwards, where the step after a put-on was held.
//
// line_dropout at 3.24-4.2 times its load resistance, its steady state: the step from the line's
// drop at 1 ms was held, and over it the line diodes' current fell 0.16 to 0.10 A; their fall
// behind the line's inductance grows with the time from the corner, and its growth, read against
// the rate of the 0.73 us before the corner, came out a twentieth of its own. The next 41.5 ns
// step, unheld, ended them 0.05 A backwards, 30 % of their most (11 % at 4.2 times).
//
// resonant_reset with 1275-2016 W in its transformer: in the ring after a turn-off the freewheel
// rectifier's fall slowed over a sub-quarter-nanosecond step to just above a quarter of its rate
// before (0.2501 at 2016 W), or turned back over two such steps; read at that rate, the next step,
// landed on the knee or longer, went unheld and ended 0.16-0.45 V past it.
//
// ac_loop switched at 709.5 Hz: its core saturated, the rectifier beside switch 2 was put on within a
// switch-on interval and rose from 5.30 to 5.55 A over the next step, under a twentieth of what it
// carried; left to the reads every eight steps, it turned and fell through zero within them and
// ended the eighth 0.98 A backwards, 1.04 % of its most (2.0526 s). So at 683.7 Hz (4.02 to 4.08 A,
// then 1.82 A backwards, 1.9 %, at 0.3076 s) and 737.3 Hz (6.42 to 6.47 A, then 1.03 A, 1.2 %, at
// 1.0326 s).
//
// capacitor_sense switched at 389 Hz, its steady state: the sense rectifier, opened at its
// current's end, stood 2.44 V from its knee after the first 1 ns open step; read once open and
// beyond a fixed 2 V, it had the next step unheld, which grew tenfold to 10 ns and ended it 1.62 V
// past its knee (21.35 ms). So at 387.2 Hz, 1.42 V past its knee in the steady state's second
// period (3.37 ms).
//
// ac_bridge with 1212 W in its transformer, its turn-on: output 1's forward rectifier, put on by a
// turn-on's 1 ns first step as the bulk dipped through its ESL, ended it 27 uA backwards and was
// read 0.052 V from its knee after the 0.1 ns open step; its move there was the swing's, not a pace
// it left its knee with, and the 0.18 ns step after, unheld, ended it 0.82 V past its knee as the
// bulk came back (9961 us).
//
// active_clamp switched at 3 and 3.52 MHz: 13.7 us into the turn-on, the bulk at 2.94 V, a turn-on
// took the clamp's 14.6 mA off it at once and its first 0.54 ps step put it on the bulk's 0.1 nH
// ESL, which took the whole bulk and more; the clamp switch's body diode, which had no state
// beside switch 1, ended the step 1.7 V past its knee.
//
// active_clamp switched at 9548 Hz: in its overlap state the clamp switch's drive let it go 9 ns
// before switch 1's turn-on, its body diode took the current and its drop took the winding from
// -0.22 to -1.16 V at once. The switch state stayed, so the step from that edge was judged by the
// freewheel rectifier's rate before it (0.05 V in 21 ns) and ended it 0.77 V past its knee
// (534.17 us).
//
// active_clamp switched at 4783 Hz, its turn-on: the freewheel rectifier, let go at its current's
// end (2.2 uA) as the winding swung through zero, stood 0.094 V from its knee after 10 ns; held
// only where the step grew past 1 + sqrt(2) times that, the doubled 20 ns step after ended it
// 0.14-0.40 V past its knee (first at 6.55 ms).
//
// capacitor_sense switched at 312.15 and 695.46 kHz, its steady state: the sense rectifier, opened at
// its current's end by the freewheel rectifier's 0.19 ns turn-off, read 0.0065 then 0.022 V from its
// knee over two short steps, moving away ever faster, and the 10 ns step after, unheld, ended it
// 1.69 and 1.75 V past its knee (480.98 and 103.78 us).
//
// active_clamp with its current transformer: at each turn-on switch 1's body diode takes the
// clamp's magnetising current, -0.75 A, and the sense rectifier, put on by the open switch's
// zero, ended the 1 ns first step 7.2 mA backwards, 10.6 % of its most (241.022 us; 11 % in the
// steady state, 41 % switched at 1 MHz, 60 % at 37 Hz). The resonant reset with its current
// transformer: its path carries the capacitor's ring-back, below zero at each turn-on, and the
// rectifier ended steps 2.3 % of its most backwards (7.3 and 8.6 % switched at 290 kHz and
// 1 MHz); with 0.3 W in its sense core the shunt leaves the winding -0.07 A as the path's current
// turns forward, and the rectifier, blocked while it carried current backwards, put the core's
// current through its open state in one step: "Reverse Break Down Volt Problem with primary
// current sense rectifier, D.CS." at -1846 V against the circuit's 901 V. Held open instead,
// from a core at 0 A, the same jump put it at -420 V.
//
// The steady state's warning that output 1 will be far from its target ("Preliminary
// calculations predict") is the circuit's own in the slow-clock cells that name it: their error
// amplifiers' DC gain of 1e-12 holds the duty at 0.25 whatever the clock, and turn-ons settled at
// those clocks put output 1 at 6.55 V (line_dropout, 37 Hz), 19.7, 23.4, 34.3, 40.7 and 20.6 V
// (122, 152.6, 300, 1000 and 4300 Hz), 6.57 V (active_clamp, 37 Hz), 16.90 and 16.95 V
// (capacitor_sense, 387.2 and 389 Hz), against 10.7 V (HeldDutyEstimateTest.cpp holds the warning).
//
// Each cell is judged twice: by the engine's own reading of its devices, and by the outside
// measure that reads each device from the state records (DeviceEnds.h), which sees what the
// engine does not model (the body diode in the clamp's state, a current it takes from the
// wrong winding).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "analysis/timedomain/AnalDABC.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/DeviceEnds.h"
#include "designs/EdgeScan.h"
#include "platform/core/Format.h"
#include "resources/StringTable.h"
#include "support/SanitizedShare.h"

namespace {

bool OwnBox(const char* own, const std::string& box) {
    for (std::string_view rest = own ? own : "";;) {
        const size_t bar = rest.find('|');
        const std::string_view words = rest.substr(0, bar);
        if (!words.empty() && box.find(words) != std::string::npos) return true;
        if (bar == std::string_view::npos) return false;
        rest.remove_prefix(bar + 1);
    }
}

// A cell whose boxes are all the circuit's own.
constexpr const char* kEveryBoxOwn = "*";

// Each cell is its own test: together they run for minutes in a Debug build.
struct KneeCell {
    const char* design;
    const char* variant;
    double value;
    int32_t kind;
    double cycles;  // past the first failing step
    // Words of the boxes of the circuit's own at this cell, not the nominal's ('|' between).
    const char* ownBox = nullptr;
    // Backwards, a current a device that never carried much may leave at its end (A): what it
    // carried into that step is no step end's, so its share of the most it carried is no measure.
    double backwardAmperes = 0.0;
};
// ctest lists a parameter with its test: its figures, not its bytes (which hold addresses).
void PrintTo(const KneeCell& c, std::ostream* os) {
    *os << c.design << " " << c.variant << " " << c.value << " kind " << c.kind << ", " << c.cycles << " periods";
}

const KneeCell kKneeCells[] = {
    {"active_clamp", "leakage", 150e-9, 0, 80},
    {"current_limit", "loss:choke", 0.08451, 1, 5},
    {"sync_rect", "frequency", 6.1e6, 0, 100},
    {"capacitor_sense", "nominal", 0.0, 0, 50},
    // (At 1 MHz the core walks in the turn-on's first milliseconds: the circuit's own box, and
    // the forward rectifier's 101.5 V against its 100 V rating in the walk's reset, within
    // the circuit's 372 V bound.)
    {"feed_forward", "frequency", 1e6, 0, 580, "core is walking|D.1, output 1"},
    {"active_clamp", "frequency", 800, 0, 6, "D.1, output 1"},
    {"active_clamp", "frequency", 1e3, 0, 4, "D.1, output 1"},
    {"active_clamp", "loss:xfmr", 2.304, 1, 40},
    {"closed_loop", "frequency", 37, 0, 2},
    {"two_stage", "frequency", 37, 0, 2},
    {"sync_rect", "frequency", 1, 0, 1},
    {"ac_doubler", "leakage", 1e-9, 0, 300},
    // (Its search for the steady state does not settle either: the circuit's own too.)
    {"peak_current", "frequency", 6.1e6, 1, 300, "core is walking|has not settled"},
    // (Its reset diodes carry some milliamperes for a fraction of a nanosecond at each turn-off.)
    {"current_limit", "loss:xfmr", 0.8451, 0, 1100, nullptr, 1e-3},
    {"reset_winding", "loss:xfmr", 2.286, 1, 300},
    // (At 15 MHz behind the fast stage's bulk, ringing to 71 V, its 100 V reset rectifier breaks
    // down in the on-times and carries that current into each turn-off, whose cut handed the
    // output's winding more than its choke carried: the freewheel rectifier, turned on and off at
    // the edge, ended 119 steps 21.7 V past its knee. The reset rectifier's box is the circuit's.)
    {"reset_winding", "delay", 0.5e-9, 0, 300, "primary reset rectifier"},
    {"line_dropout", "nominal", 0.0, 0, 2},
    {"ac_doubler", "frequency", 1e3, 0, 0.1},
    // (Its core walks only a millisecond into the turn-on, and every box is the walking
    // core's: no nominal run of as many periods to weigh them against.)
    {"feed_forward", "frequency", 6.1e6, 0, 6750, kEveryBoxOwn},
    {"feed_forward", "leakage", 1e-9, 0, 85},
    {"passive_clamp", "frequency", 4300, 0, 1},
    {"line_dropout", "frequency", 4300, 1, 300, "Preliminary calculations predict"},
    {"capacitor_sense", "loss:choke", 0.1304, 0, 55},
    {"capacitor_sense", "loss:choke", 1.2, 0, 55},
    {"capacitor_sense", "loss:csense", 0.005, 0, 55},
    {"capacitor_sense", "leakage", 1e-9, 0, 55},
    {"capacitor_sense", "leakage", 3e-9, 0, 55},
    {"capacitor_sense", "loss:xfmr", 0.2447, 0, 1230},
    {"passive_clamp", "frequency", 37, 0, 14, "D.1, output 1|D.CLAMP|D.2, output 1"},
    {"resonant_reset", "frequency", 37, 0, 4, "D.1, output 1|SW.1|C.RS|D.2, output 1"},
    {"active_clamp", "frequency", 37, 1, 4, "D.1, output 1|D.2, output 1|Preliminary calculations predict"},
    {"sense_droop", "frequency", 37, 0, 2},
    {"active_clamp", "frequency", 700, 0, 3, "D.1, output 1"},
    {"line_dropout", "leakage", 3e-9, 0, 15},
    {"line_dropout", "leakage", 1e-8, 0, 15},
    {"ac_doubler", "leakage", 1e-8, 0, 100},
    {"load_source", "frequency", 37, 0, 9},
    {"uvlo", "frequency", 37, 1, 2},
    {"uvlo", "frequency", 23, 1, 2},
    {"line_dropout", "frequency", 37, 1, 1, "primary rectifier|line rectifier|output rectifier|Preliminary calculations predict"},
    {"line_dropout", "frequency", 300, 1, 2, "primary rectifier|line rectifier|output rectifier|Preliminary calculations predict"},
    {"line_dropout", "frequency", 1e3, 1, 2, "primary rectifier|line rectifier|output rectifier|Preliminary calculations predict"},
    {"two_stage", "loss:xfmr", 300, 0, 20},
    {"saturating_choke", "loss:xfmr", 600, 0, 20},
    {"active_clamp", "loss:xfmr", 80, 1, 40},
    {"active_clamp", "loss:xfmr", 130, 0, 10},
    {"resonant_reset", "frequency", 12, 0, 0.5, "D.1, output 1|SW.1|C.RS|D.2, output 1"},
    {"resonant_reset", "loss:xfmr", 733.7, 0, 40},
    {"passive_clamp", "loss:xfmr", 758.5, 0, 4},
    {"active_clamp", "loss:xfmr", 989.7, 0, 4},
    {"two_stage", "loss:xfmr", 163.4, 0, 40},
    {"line_filter", "loss:xfmr", 69.47, 0, 95},
    {"ac_doubler", "frequency", 380, 0, 1},
    {"line_dropout", "frequency", 122, 1, 3, "primary rectifier|line rectifier|output rectifier|Preliminary calculations predict"},
    {"four_outputs", "loss:xfmr", 79.1, 0, 225},
    {"four_outputs", "loss:xfmr", 88.29, 0, 225},
    {"four_outputs", "loss:xfmr", 89.89, 0, 225},
    {"ac_bridge", "frequency", 522, 0, 160, "output rectifier|primary rectifier|line rectifier"},
    {"ac_bridge", "frequency", 227, 0, 240, "output rectifier|primary rectifier|line rectifier"},
    {"ac_bridge", "loss:xfmr", 1156.5, 0, 375},
    {"ac_loop", "loss:xfmr", 992.6, 0, 995},
    {"ac_loop", "loss:xfmr", 1418, 0, 868},
    {"ac_loop", "loss:xfmr", 731, 0, 631},
    {"line_dropout", "loss:xfmr", 64.93, 1, 101},
    // (Its core saturates at a clock two hundred times below its own: the rectifiers' boxes,
    // 130-136 V against 100 V, are within the circuit's bound.)
    {"ac_loop", "frequency", 492, 0, 307, "primary rectifier|output rectifier"},
    {"capacitor_sense", "frequency", 369, 0, 8},
    {"ac_bridge", "frequency", 231, 0, 61, "output rectifier|primary rectifier|line rectifier"},
    // (Their 300-period steady states start off their point and say so: at 2386 W one of 3000
    // periods and a turn-on of 20,000 agree within 0.006 %.)
    {"four_outputs", "loss:xfmr", 1702, 1, 20, "has not settled"},
    {"four_outputs", "loss:xfmr", 2386, 1, 120, "has not settled"},
    {"four_outputs", "loss:xfmr", 1555, 1, 60, "has not settled"},
    {"closed_loop", "loss:xfmr", 2777, 0, 2000},
    {"resonant_reset", "loss:xfmr", 1275, 0, 100},
    {"resonant_reset", "loss:xfmr", 1302, 0, 100},
    {"resonant_reset", "loss:xfmr", 1390, 0, 100},
    {"resonant_reset", "loss:xfmr", 1500, 0, 100},
    {"resonant_reset", "loss:xfmr", 2016, 0, 100},
    // (Its core saturates at a clock far below its own, the bulk run down: the boxes are the
    // circuit's.)
    {"line_dropout", "frequency", 152.6, 1, 4, "output rectifier|primary rectifier|line rectifier|Preliminary calculations predict"},
    {"line_dropout", "load", 3.24, 1, 101},
    {"line_dropout", "load", 3.5, 1, 101},
    {"line_dropout", "load", 4.2, 1, 101},
    // (Its core saturates at a clock far below its own: the rectifiers' boxes are within the
    // circuit's bound.)
    {"ac_loop", "frequency", 683.7, 0, 215, "primary rectifier|output rectifier"},
    {"ac_loop", "frequency", 709.5, 0, 1460, "primary rectifier|output rectifier"},
    {"ac_loop", "frequency", 737.3, 0, 765, "primary rectifier|output rectifier"},
    {"capacitor_sense", "frequency", 389, 1, 10, "Preliminary calculations predict"},
    {"capacitor_sense", "frequency", 387.2, 1, 2, "Preliminary calculations predict"},
    {"ac_bridge", "loss:xfmr", 1212.2, 0, 997},
    {"ac_bridge", "loss:xfmr", 1290, 0, 250},
    {"ac_bridge", "loss:xfmr", 1500, 0, 375},
    {"active_clamp", "frequency", 3.5223e6, 0, 50},
    {"active_clamp", "frequency", 3e6, 0, 43},
    {"active_clamp", "frequency", 9548, 0, 6},
    {"active_clamp", "frequency", 4783, 0, 32, "output rectifier"},
    {"capacitor_sense", "frequency", 3.1215e5, 1, 152},
    // (Its 73 periods are too few for the repeat check to call it settled.)
    {"capacitor_sense", "frequency", 6.9546e5, 1, 73, "has not settled"},
    {"active_clamp@6", "nominal", 0.0, 0, 25},
    {"active_clamp@6", "nominal", 0.0, 1, 10},
    {"active_clamp@6", "frequency", 1e6, 0, 234},
    {"active_clamp@6", "frequency", 1e6, 1, 2},
    {"active_clamp@6", "frequency", 37, 0, 4, "D.1, output 1|D.2, output 1"},
    {"resonant_reset@4", "nominal", 0.0, 0, 51},
    // (Its sense path carries the reset's ring backwards in the off-time, and the drawn pair's
    // core, τ = Lm/r of 0.12 s behind the 1e-6 ohm burden, settles off zero: -0.306 A at
    // 290 kHz, 2.71 A at 1 MHz, 0.082 A with 0.3 W in its core, the pair on the nodal oracle
    // over the run's last period within 0.001 % of the note's figures. The note is the circuit's.)
    {"resonant_reset@4", "frequency", 2.9e5, 0, 115, "would not reset through the"},
    {"resonant_reset@4", "frequency", 1e6, 0, 220, "would not reset through the"},
    // (The turn-on's note that the sense core's loss is not yet at its operating point is the
    // run's own.)
    {"resonant_reset@4", "loss:psense", 0.3, 0, 68,
     "The run ended before the converter reached its operating point|would not reset through the"},
};

class DeviceKnees : public ::testing::TestWithParam<KneeCell> {};

TEST_P(DeviceKnees, NoStepEndsWithADevicePastItsKneeOrCarryingBackwards) {
    const KneeCell& c = GetParam();
    const EdgeCell cell{c.design, c.variant, c.value, c.kind, c.cycles};
    const EdgeFigures r = RunEdgeCell(cell);
    ASSERT_TRUE(r.ran) << r.problem;
    EXPECT_TRUE(r.held);
    const DeviceExcess& d = r.devices;
    EXPECT_LE(d.pastKnee, DeviceExcess::kKneeTolerance) << d.kneeWhere << " at " << d.kneeTime << " s";
    EXPECT_EQ(d.stepsPastKnee, 0);
    // A current's end is landed on from its rate, linear, the current not quite: what is left
    // backwards is a few per cent of what the device carried into the step.
    EXPECT_TRUE(d.backwardShare <= 0.1 || d.backward <= c.backwardAmperes) << d.backWhere << " " << d.backward << " A at " << d.backTime << " s";
    // So too judged from outside the step code, against each device's own fields (DeviceEnds.h):
    // a device the step rule reads through another current (the reset winding's for its
    // rectifier) is no device held.
    EXPECT_EQ(r.deviceKnee, 0.0) << r.deviceKneeWhere << " at " << r.deviceKneeTime << " s, "
                                 << r.deviceKneeSteps << " steps";
    EXPECT_EQ(r.deviceBackShare, 0.0) << r.deviceBackWhere << " " << r.deviceBack << " A at " << r.deviceBackTime << " s";
    if (c.ownBox == kEveryBoxOwn) return;
    EdgeCell nominal = cell;
    nominal.variant = "nominal";
    for (const std::string& box : NewBoxes(r, RunEdgeCell(nominal)))
        EXPECT_TRUE(OwnBox(c.ownBox, box)) << box;
}

// A new design's presets with the reset winding and three outputs (the fixture the new-design
// dialogs leave): no load, 10 fF on each output behind its 100 uH choke, which rings at 159 MHz
// about six 1 ns steps a period, its rectifiers' open resistances carrying its tens of microamperes;
// the core walks to 50-70 A. Each turn-off's cut opens the forward rectifiers within the step's
// assembly, after the hand-over had noted them conducting: the next step took their open leak for
// an ended current and put the chokes at 0 A, and the freewheel rectifiers ended 1 ps steps 16-22 V
// past their knee (174 steps in 150 periods). Then, in the ring, the watch missed turns its rates
// did not show: a freewheel rectifier that moved away 6.7 V over 0.1 ns and turned back within two
// unread 1 ns steps (5.6 V past), one that stalled after an edge's 16.7 V jump (0.65 V), a forward
// rectifier that fell back after opening (0.2-0.3 V), and one whose knee came 0.098 ns into a 0.1 ns
// step, put on from the start and left past it (0.26 V). Judged by the engine's own reading and
// from outside (DeviceEnds.h): the outside measure read the reset rectifier some 12 kV forward
// through each turn-on's first step, the walking core's reset current cut at the edge and taken
// from zero by the current-sense transformer's 200 nH leakage in one 1 ns step; the circuit's
// rectifier conducts through that hand-over, and ends it at its knee. Its breakdown in the
// on-time, where the bulk's ring behind the line filter puts twice 61 V on its 100 V, is a device
// of the rule too (held open, it read up to 121.8 V); judged from outside as a device of its own.
TEST(DeviceKneesPreset, ThreeOutputResetWindingKeepsEveryDeviceInItsRegion) {
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
        SCOPED_TRACE(kind);
        std::string problem;
        const std::unique_ptr<CPwrQuorraDoc> doc = OpenDesignHeadless(
            std::string(PQ_SOURCE_DIR) + "/tests/fixtures/designs/reset_winding_three_outputs_preset.SEF", &problem);
        ASSERT_TRUE(doc) << problem;
        doc->GetAnalysisConfig()->SetAnalysisKind(kind);
        doc->CheckAllSections();
        DeviceExcess d;
        DeviceEndWatch ends;
        RecordStepEndDevices(true);
        const HeadlessRun run = RunDesignHeadless(*doc, 150.0, nullptr, nullptr, [&](const AnalysisContext& c) {
            d.See(c);
            ends.Observe(c);
        });
        RecordStepEndDevices(false);
        d.Finish();
        ASSERT_EQ(run.ran, 1) << run.problem;
        EXPECT_LE(d.pastKnee, DeviceExcess::kKneeTolerance) << d.kneeWhere << " at " << d.kneeTime << " s";
        EXPECT_EQ(d.stepsPastKnee, 0);
        EXPECT_LE(d.backwardShare, 0.1) << d.backWhere << " " << d.backward << " A at " << d.backTime << " s";
        // Judged from outside the step code, against each device's own fields (DeviceEnds.h).
        if (const DeviceWorst* w = ends.WorstKnee())
            ADD_FAILURE() << DeviceName(w->device) << " " << w->knee << " V past its knee at " << w->kneeTime
                          << " s, " << w->kneeSteps << " steps, switch state " << w->kneeState << ", step "
                          << w->kneeStep << " s, voltage " << w->device.voltage << " V";
        if (const DeviceWorst* w = ends.WorstBackward())
            ADD_FAILURE() << DeviceName(w->device) << " " << w->backward << " A backwards at " << w->backwardTime
                          << " s";
        // The stress boxes name what the circuit puts on each part: every winding's device at most
        // twice the bulk's 60 V peak through the windings' equal turns (the switch's 10 kV is the
        // turn-off ring's). The step that cuts the walking core's reset current at a turn-on put
        // kilovolts on them (the reset rectifier 2.9 kV forward, the forward rectifiers 2.9 kV
        // backwards in the steady state). The reset rectifier is named in the turn-on, whose
        // on-time the bulk's ring behind the line filter drives past its 100 V; the steady state's
        // bulk stays below half of that.
        const std::string resetBox = res::FindString(51037), switchBox = res::FindString(51039);
        int resetBoxes = 0, notes = 0;
        double boxTime = -1.0;
        ResetBreakdownNote note;
        for (const std::string& m : run.messages) {
            if (ParseResetBreakdownNote(m, &note)) ++notes;
            const size_t cut = m.find(" \n\n");
            double v = 0.0, rating = 0.0;
            if (cut == std::string::npos || std::sscanf(m.c_str() + cut, " %lf", &v) != 1) continue;
            if (m.rfind(switchBox, 0) == 0) continue;
            EXPECT_LT(std::fabs(v), 125.0) << m;
            if (m.rfind(resetBox, 0) != 0) continue;
            ++resetBoxes;
            EXPECT_LE(v, -100.0) << m;
            std::sscanf(m.c_str() + cut, " %lf \t Volt %lf \t Break Down Volt %lf", &v, &rating, &boxTime);
        }
        EXPECT_EQ(resetBoxes, kind == CAnalysisConfig::KIND_TURN_ON ? 1 : 0);
        // The run steps that rectifier's breakdown (0.48 ms of the 1.5 ms, where the circuit's
        // would reach 121.8 V), so it is held open past it nowhere and the run does not say so.
        EXPECT_EQ(notes, 0);
    }
}

// Named by the design, the variant, its value and the kind: active_clamp_loss_xfmr_2p304_steady.
// Under the sanitizers every third cell (test_support::SanitizedShare).
INSTANTIATE_TEST_SUITE_P(Cells, DeviceKnees,
                         ::testing::ValuesIn(test_support::SanitizedShare(
                             std::vector<KneeCell>(std::begin(kKneeCells), std::end(kKneeCells)), 3)),
                         [](const ::testing::TestParamInfo<KneeCell>& info) {
                             const KneeCell& c = info.param;
                             std::string name = std::string(c.design) + "_" + c.variant + "_" +
                                                fw::Format("%g", c.value) + (c.kind ? "_steady" : "_turn_on");
                             for (char& ch : name)
                                 if (ch == '.') ch = 'p';
                                 else if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') ch = '_';
                             return name;
                         });

}  // namespace

// Cells of the core-loss scan (bench/CoreLossScan.cpp), each its own test: the loss is taken
// within 3 % in both kinds (measured here from the run's steps, g·V² of the winding's step-end
// voltage over the run's last tenth, on an AC line over the whole line periods in it) with no
// box the lossless run of that kind lacks, or refused by name in both before a step. Runs as
// long as the scan's: 2000 periods, five line periods on an AC line, or the design's own
// analysis time where longer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "records/DbParts.h"
#include "resources/StringTable.h"
#include "support/SanitizedShare.h"

namespace {

enum Part { kXfmr, kChoke, kPrimarySense, kCapacitorSense };

struct GridCell {
    const char* design;
    Part part;
    int output;    // from 0
    double watts;  // as the scan's row gives it
    // s: where a steady state's table first changes its sources (0: none), the end of what
    // the steady state is measured over (a turn-on does not play the tables).
    double change = 0.0;
    // A box the cell's own circuit shows, found by its design's test (0: none): its string.
    uint32_t circuitBox = 0;
};

COutputChoke* Choke(CPwrQuorraDoc& doc, int j) {
    COutputChoke* const all[] = {doc.GetOutputChoke1(), doc.GetOutputChoke2(), doc.GetOutputChoke3(),
                                 doc.GetOutputChoke4()};
    return all[j];
}

double* LossOf(CPwrQuorraDoc& doc, const GridCell& c) {
    switch (c.part) {
    case kXfmr: return &doc.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss;
    case kChoke: return &Choke(doc, c.output)->GetInductorOut1().m_dCorePowerLoss;
    case kPrimarySense: return &doc.GetPrimarySection()->GetCurrentSenseTransformer().m_dCorePowerLoss;
    default: return &doc.Get1StgOutputFilter1()->GetCurrentSenseTransformer().m_dCorePowerLoss;
    }
}

const WindingLoss& SlotOf(const AnalysisContext& ctx, const GridCell& c) {
    const MagneticLossStore& l = ctx.engine.loss;
    switch (c.part) {
    case kXfmr: return l.primary;
    case kChoke: return l.choke[c.output];
    case kPrimarySense: return l.primarySense[kLossPrimarySenseWinding].w;
    default: return l.output[c.output][kLossSensePrimary].w;
    }
}

double Periods(CPwrQuorraDoc& doc) {
    const double fs = doc.GetRequirements()->m_dSwitchingFrequency;
    double n = 2000.0;
    if (!(fs > 0.0)) return n;
    n = std::max(n, std::ceil(doc.GetAnalysisConfig()->m_dTime * fs));
    const CLineVoltage& line = doc.GetLineFilter()->GetLineVoltage();
    if (line.GetACPeakMagnitude() > 0.0 && line.m_dACFrequency > 0.0)
        n = std::max(n, std::ceil(5.0 * fs / line.m_dACFrequency));
    return n;
}

struct CellRun {
    HeadlessRun run;
    double taken = 0.0;  // W
};

CellRun RunCell(const GridCell& c, int32_t kind, double watts) {
    CellRun r;
    std::string problem;
    GridCell cell = c;
    auto doc = OpenEditedDesign(c.design, kind, [&](CPwrQuorraDoc& d) { *LossOf(d, cell) = watts; }, &problem);
    if (!doc) {
        r.run.problem = problem;
        return r;
    }
    double from = -1.0, span = 0.0, energy = 0.0;
    const double until = kind == 1 && c.change > 0.0 ? c.change : 1e300;
    r.run = RunDesignHeadless(*doc, Periods(*doc), nullptr, nullptr, [&](const AnalysisContext& ctx) {
        const double end = std::fmin(ctx.pSettings->endTime, until);
        if (from < 0.0) from = PowerWindowStart(end, FigureWindowStart(end), SourcesPeriod(ctx));
        if (ctx.stepState.time <= from || ctx.stepState.time > until) return;
        const WindingLoss& w = SlotOf(ctx, cell);
        const double h = ctx.stepState.inverseTimeStepTermA;
        span += h;
        energy += w.conductance * w.voltagePrev * w.voltagePrev * h;
        // (The transformer's resistance also takes a share of the turn-off's ring, booked at its step.)
        if (&w == &ctx.engine.loss.primary) energy += ctx.engine.turnOffCoreBooked;
    });
    if (span > 0.0) r.taken = energy / span;
    return r;
}

// A box's text before the figures a breakdown box adds after it (its lines joined, the figures
// after a blank run).
std::string Key(std::string m) {
    for (char& ch : m)
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    return m.substr(0, m.find("   "));
}

// One cell: the design, the part, its loss and the name its test instance bears.
struct NamedCell {
    GridCell cell;
    const char* name;
};

void PrintTo(const NamedCell& c, std::ostream* os) { *os << c.name; }

std::string CellName(const testing::TestParamInfo<NamedCell>& info) { return info.param.name; }

// Taken: each kind carries the loss within 3 % with no box its lossless run lacks (but for one
// its own circuit shows), or one kind says it has not reached its operating point (a turn-on
// still settling after 2000 periods, a steady state whose sources change before it settles or
// that has not settled)
// while the other carries it.
void ExpectTakenOrRefused(const GridCell& c) {
    CellRun r[2];
    bool carried[2] = {}, noted[2] = {}, refused = true;
    std::string why;
    for (int32_t kind : {0, 1}) {
        const HeadlessRun base = RunCell(c, kind, 0.0).run;
        r[kind] = RunCell(c, kind, c.watts);
        bool clean = r[kind].run.steps > 0;
        for (const std::string& m : r[kind].run.messages) {
            // A steady state whose whole state still moves at its end (59040) has not reached it
            // either: 2 to 4 kW across the transformer leave its magnetising current a few per
            // cent from its point after the run.
            if (IsNotReachedNote(m) || SaysUnsettled(m)) {
                noted[kind] = true;
                continue;
            }
            // Past its sources' change a steady state runs elsewhere; what the cell judges ends there.
            if (kind == 1 && c.change > 0.0 && IsHeldPastChangeNote(m)) continue;
            const bool known = std::any_of(base.messages.begin(), base.messages.end(),
                                           [&](const std::string& b) { return Key(b) == Key(m); }) ||
                               (c.circuitBox != 0 && Key(m) == Key(res::FindString(c.circuitBox)));
            if (!known) clean = false, why += "kind " + std::to_string(kind) + ": " + m + "\n";
        }
        carried[kind] = clean && !noted[kind] && std::fabs(r[kind].taken / c.watts - 1.0) <= 0.03;
        noted[kind] = noted[kind] && clean;
        if (noted[kind]) why += "kind " + std::to_string(kind) + " has not reached its operating point\n";
        refused = refused && r[kind].run.steps == 0 && r[kind].run.messages.size() == 1 &&
                  r[kind].run.messages.front().find("core loss") != std::string::npos;
    }
    refused = refused && r[0].run.messages == r[1].run.messages;
    const bool taken = (carried[0] || noted[0]) && (carried[1] || noted[1]) && (carried[0] || carried[1]);
    EXPECT_TRUE(taken || refused) << "turn-on took " << r[0].taken << " W, steady state " << r[1].taken << " W\n"
                                  << why;
}

class CoreLossGrid : public testing::TestWithParam<NamedCell> {};

TEST_P(CoreLossGrid, IsTakenOrRefused) { ExpectTakenOrRefused(GetParam().cell); }

}  // namespace

// Losses beyond what a resistance takes, once run on a near-short or carried 8 to 40 % off,
// and losses of 10 % and 30 % of the output power once carried 3 to 15 % off: the search took
// c while a regulated loop or the resistance's own L/Rp still settled, and ended near a c the
// run never had. Each is now carried within 3 % or refused by name before a step.
// load_step's steady state steps its load from 2 A to 3 A at 5 ms, where the resistance set at
// the operating point takes 3 % more, as a core would, and says so: it is measured before the step.
// hysteretic_caps' choke at 6 W walked its core and took 5.7 % less in the steady state: its
// resistance steps the capacitor sense across the comparator's window at each edge, and it is
// refused by the choke's name.
// resonant_reset's transformer at 2689 W left 0.6 % of its line unbooked, and said so, while its
// sense resistor's ESL stepped from the winding's current, not the terminals' it carries.
// Under the sanitizers every third cell (test_support::SanitizedShare).
INSTANTIATE_TEST_SUITE_P(
    SearchedLoss, CoreLossGrid,
    testing::ValuesIn(test_support::SanitizedShare(std::vector<NamedCell>{
                    NamedCell{{"first_config", kXfmr, 0, 2286}, "first_config_transformer_2286W"},
                    NamedCell{{"breakdown", kXfmr, 0, 2286}, "breakdown_transformer_2286W"},
                    NamedCell{{"closed_loop", kXfmr, 0, 2000}, "closed_loop_transformer_2000W"},
                    NamedCell{{"current_limit", kChoke, 0, 84.51}, "current_limit_choke_84W"},
                    NamedCell{{"opto_loop", kXfmr, 0, 2000}, "opto_loop_transformer_2000W"},
                    NamedCell{{"uvlo", kXfmr, 0, 20}, "uvlo_transformer_20W"},
                    NamedCell{{"uvlo", kXfmr, 0, 200}, "uvlo_transformer_200W"},
                    NamedCell{{"uvlo", kChoke, 0, 20}, "uvlo_choke_20W"},
                    NamedCell{{"average_current", kXfmr, 0, 2000}, "average_current_transformer_2000W"},
                    NamedCell{{"peak_current", kXfmr, 0, 6}, "peak_current_transformer_6W"},
                    NamedCell{{"peak_current", kChoke, 0, 2}, "peak_current_choke_2W"},
                    NamedCell{{"peak_current", kChoke, 0, 6}, "peak_current_choke_6W"},
                    NamedCell{{"peak_current", kChoke, 0, 200}, "peak_current_choke_200W"},
                    NamedCell{{"feed_forward", kXfmr, 0, 2000}, "feed_forward_transformer_2000W"},
                    NamedCell{{"passive_clamp", kXfmr, 0, 2286}, "passive_clamp_transformer_2286W"},
                    NamedCell{{"resonant_reset", kXfmr, 0, 2689}, "resonant_reset_transformer_2689W"},
                    NamedCell{{"four_outputs", kChoke, 0, 825.7}, "four_outputs_choke1_826W"},
                    NamedCell{{"four_outputs", kChoke, 1, 825.7}, "four_outputs_choke2_826W"},
                    NamedCell{{"four_outputs", kChoke, 2, 825.7}, "four_outputs_choke3_826W"},
                    NamedCell{{"four_outputs", kChoke, 3, 24.77}, "four_outputs_choke4_25W"},
                    NamedCell{{"four_outputs", kChoke, 3, 825.7}, "four_outputs_choke4_826W"},
                    NamedCell{{"active_clamp", kXfmr, 0, 2304}, "active_clamp_transformer_2304W"},
                    NamedCell{{"load_source", kXfmr, 0, 2771}, "load_source_transformer_2771W"},
                    NamedCell{{"two_stage", kXfmr, 0, 2282}, "two_stage_transformer_2282W"},
                    NamedCell{{"coupled_chokes", kXfmr, 0, 4393}, "coupled_chokes_transformer_4393W"},
                    NamedCell{{"coupled_chokes", kChoke, 0, 439.3}, "coupled_chokes_choke1_439W"},
                    NamedCell{{"coupled_chokes", kChoke, 1, 439.3}, "coupled_chokes_choke2_439W"},
                    NamedCell{{"voltage_loop", kXfmr, 0, 2289}, "voltage_loop_transformer_2289W"},
                    NamedCell{{"skim_choke", kXfmr, 0, 2287}, "skim_choke_transformer_2287W"},
                    NamedCell{{"hysteretic", kXfmr, 0, 2000}, "hysteretic_transformer_2000W"},
                    NamedCell{{"hysteretic", kChoke, 0, 200}, "hysteretic_choke_200W"},
                    NamedCell{{"line_dropout", kXfmr, 0, 21.25}, "line_dropout_transformer_21W"},
                    NamedCell{{"load_step", kXfmr, 0, 30, 5e-3}, "load_step_transformer_30W"},
                    NamedCell{{"load_step", kXfmr, 0, 300, 5e-3}, "load_step_transformer_300W"},
                    NamedCell{{"load_step", kXfmr, 0, 3000, 5e-3}, "load_step_transformer_3000W"},
                    NamedCell{{"load_step", kChoke, 0, 300, 5e-3}, "load_step_choke_300W"},
                    NamedCell{{"saturating_choke", kXfmr, 0, 2234}, "saturating_choke_transformer_2234W"},
                    NamedCell{{"sync_rect", kXfmr, 0, 2565}, "sync_rect_transformer_2565W"},
                    NamedCell{{"hysteretic_caps", kXfmr, 0, 2000}, "hysteretic_caps_transformer_2000W"},
                    NamedCell{{"magnetic_losses", kXfmr, 0, 2202}, "magnetic_losses_transformer_2202W"},
                    NamedCell{{"capacitor_sense", kXfmr, 0, 2287}, "capacitor_sense_transformer_2287W"},
                    NamedCell{{"hysteretic_caps", kChoke, 0, 6}, "hysteretic_caps_choke_6W"}}, 3)),
    CellName);

// A tiny loss's run shows no box the lossless run lacks: feed_forward's transformer at a
// microwatt and a milliwatt once showed a rectifier's breakdown, capacitor_sense's transformer at
// 1 % too; capacitor_sense's sense transformer at a milliwatt and sync_rect's transformer at 0.1 %
// did until a step that carried a rectifier's current through its end was redone to that end.
INSTANTIATE_TEST_SUITE_P(SmallLoss, CoreLossGrid,
                         testing::Values(NamedCell{{"feed_forward", kXfmr, 0, 1e-6}, "feed_forward_transformer_1uW"},
                                         NamedCell{{"feed_forward", kXfmr, 0, 1e-3}, "feed_forward_transformer_1mW"},
                                         NamedCell{{"capacitor_sense", kXfmr, 0, 22.87},
                                                   "capacitor_sense_transformer_23W"},
                                         NamedCell{{"capacitor_sense", kCapacitorSense, 0, 1e-3},
                                                   "capacitor_sense_sense_1mW"},
                                         NamedCell{{"sync_rect", kXfmr, 0, 2.565}, "sync_rect_transformer_2W"}),
                         CellName);

// A sense transformer's magnetising current settles over thousands of periods: the 2000-period
// turn-on still takes 3.3 % more and says it has not reached its operating point (20000 periods
// take 1.2 % more); the steady state carries the loss within 0.3 %.
INSTANTIATE_TEST_SUITE_P(
    SettlingTurnOn, CoreLossGrid,
    testing::Values(NamedCell{{"sense_droop", kPrimarySense, 0, 1e-6}, "sense_droop_primary_sense_1uW"},
                    NamedCell{{"sense_droop", kPrimarySense, 0, 1e-3}, "sense_droop_primary_sense_1mW"}),
    CellName);

// A loss that changes the circuit so that it takes a part past its rating: passive_clamp's choke
// at its output power, whose resistance hands the clamp 2.2 A more at each turn-off, raising the
// clamp to 53 V and the clamp rectifier's blocking voltage, the bulk and the clamp, to 100.9 V
// against its 100 V rating (PassiveClamp.AChokeCoreLossTakesTheClampRectifierPastItsRating).
INSTANTIATE_TEST_SUITE_P(CircuitBox, CoreLossGrid,
                         testing::Values(NamedCell{{"passive_clamp", kChoke, 0, 22.86, 0.0, 51034},
                                                   "passive_clamp_choke_23W"}),
                         CellName);

// ac_loop's transformer at 100 times its output power (0.186 ohm across its primary): each
// switch edge moves the primary's draw by some 90 A, which the bulk capacitor's 0.1 nH ESL
// turns into a swing of the bulk node below the return until the bridge holds it there, its
// four diodes on. Their currents then move at the ESL's rate and turn within a step; near the
// line's zero crossing a diode carries microamperes that the swing turns. A diode left with its
// current reversed, or put off with the phase's current still in it, forced the line inductor's
// current to zero in one step: -803 V across the bridge in the steady state, -999 V in the
// turn-on, where the circuit (60 V peak through 1 uH and 0.1 ohm into 150 uF) holds the bridge
// below about 65 V.
INSTANTIATE_TEST_SUITE_P(LineBridge, CoreLossGrid,
                         testing::Values(NamedCell{{"ac_loop", kXfmr, 0, 2489}, "ac_loop_transformer_2489W"}),
                         CellName);

// uvlo's choke at 6 W was carried 4.4 % low in both kinds: its bulk, charging through 10 ohm,
// moves the choke's c by 0.05 % a window and 4.4 % over some 1000 periods, and the search took c
// after two windows. It now takes c where the windows' block means point to one limit.
INSTANTIATE_TEST_SUITE_P(SlowBulk, CoreLossGrid,
                         testing::Values(NamedCell{{"uvlo", kChoke, 0, 6}, "uvlo_choke_6W"}), CellName);

// line_dropout's line falls 1 ms into its steady state. On a DC line the search's trials run on
// from the last one's settled state, but not before a table's change: run on there, the trials'
// clock reached the fall, and the transformer's 30 % was carried 17 % high.
INSTANTIATE_TEST_SUITE_P(TableChange, CoreLossGrid,
                         testing::Values(NamedCell{{"line_dropout", kXfmr, 0, 6.375}, "line_dropout_transformer_6W"}),
                         CellName);

// Cells the block-mean limits once broke. four_outputs' transformer at 10,000 % of its output
// power was run and carried 38 % low: where its windows ran out, the block means stepped by next
// to nothing and pointed 33 to 116 % above the last window, and that limit was taken; it is
// beyond reach again. line_dropout's transformer at 2125 W is searched in the 67 periods and two
// windows before the line falls at 1 ms, where c still rose 0.9 % a window: carried 17 % high, it
// is refused by name for the change.
INSTANTIATE_TEST_SUITE_P(BlockLimit, CoreLossGrid,
                         testing::Values(NamedCell{{"four_outputs", kXfmr, 0, 8256.75}, "four_outputs_transformer_8257W"},
                                         NamedCell{{"line_dropout", kXfmr, 0, 2125, 1e-3},
                                                   "line_dropout_transformer_2125W"}),
                         CellName);

// hysteretic_caps' sense transformer at a milliwatt takes it at 3.5 mohm across the primary (its
// voltage is held by the reflected burden, so V²/Rp grows as Rp falls); that resistance takes half
// an ampere of the capacitors' current from the sense, the comparator sees less ripple and both
// kinds warn that the switching frequency differs from its target, which the lossless runs do not:
// the warning is that circuit's own. The turn-on takes 3.8 % less in 2000 periods and says it has
// not settled (20000 periods take 2.8 % less, settled); the steady state carries it within 0.1 %.
INSTANTIATE_TEST_SUITE_P(CircuitWarning, CoreLossGrid,
                         testing::Values(NamedCell{{"hysteretic_caps", kCapacitorSense, 0, 1e-3, 0.0, 53026},
                                                   "hysteretic_caps_sense_1mW"}),
                         CellName);


// average_current's choke at 20 W, 18.7 ohm across it: the shunt swings the sensed current, and
// the current amplifier with it, so the control voltage closes on the clock faster than the
// clock alone. Steps landed by the clock's rate passed the crossing and ended the pulse at a
// step's end: the duty moved in whole steps, the steady state's Newton steps on that staircase
// found no point, and the run warned that it had not settled (19.5 W and 20 W did, 20.5 W not).
INSTANTIATE_TEST_SUITE_P(MovingControl, CoreLossGrid,
                         testing::Values(NamedCell{{"average_current", kChoke, 0, 20}, "average_current_choke_20W"}),
                         CellName);

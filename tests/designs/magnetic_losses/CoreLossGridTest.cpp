// The cells of the core-loss scan (bench/CoreLossScan.cpp) that failed when the run began to
// check its own losses: each must be taken within 3 % of its loss in both kinds (measured
// here from the run's steps, g·V² of the winding's step-end voltage over the run's last tenth,
// on an AC line over the whole line periods in it) with no box the lossless run of that kind
// lacks, or refused by name in both before a step. Runs as long as the scan's: 2000 periods,
// five line periods on an AC line, or the design's own analysis time where longer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "records/DbParts.h"

namespace {

enum Part { kXfmr, kChoke, kPrimarySense, kCapacitorSense };

struct GridCell {
    const char* design;
    Part part;
    int output;    // from 0
    double watts;  // as the scan's row gives it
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
    r.run = RunDesignHeadless(*doc, Periods(*doc), nullptr, nullptr, [&](const AnalysisContext& ctx) {
        const double end = ctx.pSettings->endTime;
        if (from < 0.0) from = PowerWindowStart(end, FigureWindowStart(end), LinePeriod(ctx));
        if (ctx.stepState.time <= from) return;
        const WindingLoss& w = SlotOf(ctx, cell);
        const double h = ctx.stepState.inverseTimeStepTermA;
        span += h;
        energy += w.conductance * w.voltagePrev * w.voltagePrev * h;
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

void ExpectTakenOrRefused(const std::vector<GridCell>& cells) {
    std::map<std::string, HeadlessRun> lossless[2];
    for (const GridCell& c : cells) {
        SCOPED_TRACE(std::string(c.design) + " part " + std::to_string(c.part) + " output " +
                     std::to_string(c.output + 1) + " " + std::to_string(c.watts) + " W");
        CellRun r[2];
        bool taken = true, refused = true;
        std::string why;
        for (int32_t kind : {0, 1}) {
            if (!lossless[kind].count(c.design)) lossless[kind][c.design] = RunCell(c, kind, 0.0).run;
            r[kind] = RunCell(c, kind, c.watts);
            const HeadlessRun& base = lossless[kind][c.design];
            for (const std::string& m : r[kind].run.messages) {
                const bool known = std::any_of(base.messages.begin(), base.messages.end(),
                                               [&](const std::string& b) { return Key(b) == Key(m); });
                if (!known) taken = false, why += "kind " + std::to_string(kind) + ": " + m + "\n";
            }
            taken = taken && r[kind].run.steps > 0 && std::fabs(r[kind].taken / c.watts - 1.0) <= 0.03;
            refused = refused && r[kind].run.steps == 0 && r[kind].run.messages.size() == 1 &&
                      r[kind].run.messages.front().find("core loss") != std::string::npos;
        }
        refused = refused && r[0].run.messages == r[1].run.messages;
        EXPECT_TRUE(taken || refused) << "turn-on took " << r[0].taken << " W, steady state " << r[1].taken << " W\n"
                                      << why;
    }
}

}  // namespace

// Cells where the search's answer was not carried and not refused: a loss beyond what a
// resistance takes run on a near-short or carried 8 to 40 % off, and losses of 10 % and 30 %
// of the output power carried 3 to 15 % off. The runs now fail by the part's name (the run's
// own check), but the rule wants them taken or refused before the run. Enabled by the mend of
// the core-loss search (its trials settled as long as the loop needs, beyond-reach losses
// refused by name), issue 64 section 1.
TEST(CoreLossGrid, DISABLED_TheSearchsCellsAreTakenOrRefused) {
    ExpectTakenOrRefused({
        {"first_config", kXfmr, 0, 2286},      {"breakdown", kXfmr, 0, 2286},
        {"closed_loop", kXfmr, 0, 2000},       {"current_limit", kChoke, 0, 84.51},
        {"opto_loop", kXfmr, 0, 2000},         {"uvlo", kXfmr, 0, 20},
        {"uvlo", kXfmr, 0, 200},               {"uvlo", kChoke, 0, 6},
        {"uvlo", kChoke, 0, 20},               {"average_current", kXfmr, 0, 2000},
        {"peak_current", kXfmr, 0, 6},         {"peak_current", kChoke, 0, 2},
        {"peak_current", kChoke, 0, 6},        {"peak_current", kChoke, 0, 200},
        {"feed_forward", kXfmr, 0, 2000},      {"passive_clamp", kXfmr, 0, 2286},
        {"resonant_reset", kXfmr, 0, 2689},    {"four_outputs", kChoke, 0, 825.7},
        {"four_outputs", kChoke, 1, 825.7},    {"four_outputs", kChoke, 2, 825.7},
        {"four_outputs", kChoke, 3, 24.77},    {"four_outputs", kChoke, 3, 825.7},
        {"active_clamp", kXfmr, 0, 2304},      {"load_source", kXfmr, 0, 2771},
        {"two_stage", kXfmr, 0, 2282},         {"coupled_chokes", kXfmr, 0, 4393},
        {"coupled_chokes", kChoke, 0, 439.3},  {"coupled_chokes", kChoke, 1, 439.3},
        {"voltage_loop", kXfmr, 0, 2289},      {"skim_choke", kXfmr, 0, 2287},
        {"hysteretic", kXfmr, 0, 2000},        {"hysteretic", kChoke, 0, 200},
        {"line_dropout", kXfmr, 0, 21.25},     {"load_step", kXfmr, 0, 30},
        {"load_step", kXfmr, 0, 300},          {"load_step", kXfmr, 0, 3000},
        {"load_step", kChoke, 0, 300},         {"saturating_choke", kXfmr, 0, 2234},
        {"sync_rect", kXfmr, 0, 2565},         {"hysteretic_caps", kXfmr, 0, 2000},
        {"hysteretic_caps", kChoke, 0, 6},     {"magnetic_losses", kXfmr, 0, 2202},
        {"sense_droop", kPrimarySense, 0, 1e-6}, {"sense_droop", kPrimarySense, 0, 1e-3},
        {"ac_loop", kXfmr, 0, 2489},           {"capacitor_sense", kXfmr, 0, 2287},
    });
}

// Cells where even a small loss's run shows a box the lossless run does not: a breakdown of a
// rectifier (feed_forward's transformer at a microwatt and a milliwatt, passive_clamp's choke
// and capacitor_sense's transformer at 1 %, capacitor_sense's sense transformer at a milliwatt,
// sync_rect's transformer at 0.1 %), the switching frequency's warning of hysteretic_caps with a
// milliwatt on its capacitor-sense transformer (which also takes 4 % less in the turn-on). The
// loss's model changes those runs, not the search: the search's mend does not enable this; it
// is to be enabled once a run with a tiny core loss steps as the lossless one does.
TEST(CoreLossGrid, DISABLED_ASmallLossShowsNoBoxTheLosslessRunLacks) {
    ExpectTakenOrRefused({
        {"feed_forward", kXfmr, 0, 1e-6},
        {"feed_forward", kXfmr, 0, 1e-3},
        {"passive_clamp", kChoke, 0, 22.86},
        {"capacitor_sense", kXfmr, 0, 22.87},
        {"capacitor_sense", kCapacitorSense, 0, 1e-3},
        {"sync_rect", kXfmr, 0, 2.565},
        {"hysteretic_caps", kCapacitorSense, 0, 1e-3},
    });
}

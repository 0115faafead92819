// The edge scan, run by hand on a Release build: every regression design and example at the
// ends of the ranges a user reaches and at points between them off any round grid, each cell
// as a turn-on and as a steady state:
//   nominal; the transformer's leakage at the editor's least (1 nH) and at 10 nH, and on a design
//   with an active clamp from the least it takes up to 2 uH (ten points); switching at 1 Hz to
//   20 MHz (kFrequencies), each with steady states of 300 and 1000 periods against a turn-on of
//   the nominal one's time (2000 to 40,000 periods); 15 MHz with the comparators' delay from 0.5 to
//   3 ns; a light load (ten times each load resistance); output 2 at -1000 V; and a core loss of
//   1 mW, of 0.3 to 3 % of the output power (seven points) and of 10 % on each magnetic part the
//   design has.
// Each cell is judged:
//   KNEE  a step ended with a piecewise device past its knee plus its resistance's drop (+0.1 V):
//         every one the design has (DeviceEnds.h): output forward and freewheel rectifiers (a
//         transistor's not driven: its body diode), the capacitor and primary sense rectifiers,
//         the clamp, reset and two-switch rectifiers, the line diodes, the switches' body diodes
//   BACK  a step ended with one of them carrying current backwards past what its open
//         resistance gives, by more than 1 % of the most it carried
//         (knee_where and back_where name the device, the run (on, ss, ss1k), its time, and for
//         the knee the steps that ended past it; PQ_EDGE_DEVICES on a --cell run lists each)
//   BOX   a message box the lossless nominal run of the same kind did not show (the steady
//         state's own warning that it has not settled is no box: it is the answer a run may
//         give instead of its point, and then neither its output nor its periods are judged;
//         at a light load the estimate's warning that an output will be far from its target is
//         the circuit's own where the settled turn-on puts that output as far, and the cell
//         gives each such output's figures; so is hysteretic control's warning that its
//         switching frequency is far from its target where the settled turn-on's periods lie
//         as far (its choke running dry at a light load, its sense shunted by a core loss), and
//         the cell gives its period and the target)
//   SS, SS1000  the steady state's output more than 0.5 % from the settled turn-on's (a clock's
//         cell: its steady states of 300 and 1000 periods, output or output power more than 1 %) (with an AC line
//         or a load's sine both over whole periods of them, the steady state run for at least
//         one; a run without one is not judged; a turn-on with any output still moving by 0.1 % between its last two
//         windows, or whose line gives less than its outputs take with its bulk capacitor
//         giving the difference, is not settled, and the cell says so instead). A steady state
//         plays its sources' time tables, a turn-on does not: the steady state's window ends
//         where a table first changes a source (line_dropout's drop at 1 ms), at the operating
//         point the turn-on settles to, and is not judged without a whole period before it
//   dead  at a changed clock, a run whose output stays under a twentieth of the nominal one's
//         (the clock's own, or a turn-on whose soft start has not let the drive through yet):
//         its rectifiers' knee and reverse current are not judged, nor a steady state against
//         a turn-on still dead; two dead outputs (the steady state's and the turn-on's, or the
//         15 MHz delay cells') are held to 0.5 % of the nominal output, not of their own leaks
//         (and the ss_pct column, against a dead turn-on, gives the two apart in per cent of the
//         nominal output: load_step's turn-on at 14 MHz, still held by its soft start, stays at
//         -4e-16 V, which as a divisor printed -1.5e15 %)
//   PER   from 5 MHz: the primary's peak differs by more than 0.5 % between the periods of the
//         last tenth (a core that walks is the circuit's own, and the cell says so; a turn-on
//         still moving, or a design whose nominal periods already differ, is not judged; nor
//         a steady state that says it has not settled: load_step from 14 MHz, its output dead
//         behind the hand-over through the leakage, started its core at the search's 2.27 A,
//         which the reset takes down by 2 mA a period to the circuit's 0 A at each period's
//         start, a thousand periods, and the run now says so; at 3000 periods its peaks agree
//         within 1e-5)
//   FAIL  the run started and stopped on the steady state's general failure or a floating-point
//         error, or gave no figures
//   REFUSED  the cell's run was refused by name; its message follows (not counted as failed)
//   LEAK  (design row) the line power moves by more than 1 % between 10 nH and 1 nH of leakage
//   DELAY (design row) the comparators' delay from 0.5 to 3 ns moves the 15 MHz output (with a
//         fast stage's 2 uF output and 20 uF bulk) by more than 0.5 %
// A faster clock shortens the switches' and comparators' delays that would not fit in its period
// (from 5 MHz to 1 ns and 2 ns; below, each keeping its share of the period: active_clamp's
// 90 ns clamp switch turn-on at 1 MHz), as a user switching that fast would.
// Below the design's own clock (1 Hz, 1 kHz) the on-time runs the choke dry and takes the
// magnetising current to what the winding's resistance passes: a breakdown box there is the
// circuit's own where the part's voltage stays within what the circuit can put on it, from the
// run's peaks (EdgeFigures::bulkBound ...), and the cell says so with those figures (stderr of
// --cell lists each box's most, its rating and the bulk, output, winding and line at that
// step). So is one in the 15 MHz delay cells' fast stage, on the same bound: its 20 uF bulk
// rings up behind the line's inductance at turn-on (reset_winding: 71.3 V from its 48 V line
// through 1 uH and 0.1 ohm).
// Cells run as separate processes (the engine runs one analysis per process), several at once.
//   pq_edge_scan [--jobs N] [--only VARIANT,...] [--frequencies F,...] [DESIGN ...]   the table
//     (every design when none is named; only those variants besides the nominal; the frequency
//     cells at those clocks, Hz)
//   pq_edge_scan [--jobs N] --points FILE   the table of the cells FILE lists, one a line:
//     DESIGN VARIANT VALUE (points the scan's own lists do not hold; a regression design as
//     NAME@N with its primary's topology set to N: resonant_reset@4, its current transformer)
//   pq_edge_scan --cell DESIGN VARIANT VALUE KIND CYCLES   one cell's figures; with
//     PQ_EDGE_TRACE=t0:t1 each step between those times, with PQ_EDGE_EXCESS each step past a
//     knee or with an output rectifier backwards, on stderr
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "circuit/Doc.h"
#include "circuit/PriSec.h"
#include "circuit/SetupForms.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"

namespace {

constexpr double kSettledCycles = 2000;  // the turn-on, long enough to settle
constexpr double kSteadyCycles = 300;
constexpr double kLongSteadyCycles = 1000;
// A clock's steady states within this share of its settled turn-on (output and output power).
constexpr double kClockSteadyShare = 0.01;
constexpr double kMostCycles = 40000;
// The ends and points between them off any round grid (a check next time uses points we do
// not know): 1 Hz to 20 MHz.
const double kFrequencies[] = {1.0, 37.0, 1e3, 4.3e3, 2.9e5, 1e6, 2.3e6, 6.1e6, 1e7, 1.21e7, 1.4e7, 1.5e7, 1.73e7, 2e7};
// Core losses in a band around 1 % of the output power, where a freewheel rectifier's first
// step after the turn-off ended kilovolts past its knee on some designs, besides the ends (1 mW
// and 10 %).
const double kLossShares[] = {0.0031, 0.0057, 0.0083, 0.0107, 0.0141, 0.0223, 0.0287, 0.1};
constexpr double kLeastLoss = 1e-3;  // W
// An active clamp's leakage from the least it is let take up to 2 uH, as multiples of that least.
const double kClampLeakages[] = {1.0, 1.13, 1.29, 1.57, 1.93, 2.71, 3.77, 5.3, 8.2, 12.7};
constexpr double kMostClampLeakage = 2e-6;  // H
// The comparators' common delay at 15 MHz: it shifts both edges alike and leaves the circuit's
// on-time as it is.
const double kDelays[] = {0.5e-9, 1e-9, 1.5e-9, 2e-9, 2.5e-9, 3e-9};
// Their turn-on: the stage's 2 uF output settles within these periods, and runs four periods of
// its sources where those fit under kMostCycles (load_source's 5 kHz load: 3000 switching periods
// each; its turn-on settles at 1.096 V, which one period, averaged from the start, cannot show).
constexpr double kDelayCycles = 3000;
constexpr double kDelaySourcePeriods = 4.0;
// Output 2 (outside the feedback where a design has it) far from what its winding gives.
constexpr double kFarTarget = -1000.0;  // V
const char* const kExamples[] = {"ac_bridge", "closed_loop", "first_config", "four_outputs", "peak_current"};

void PrintFigures(const EdgeFigures& f) {
    // (A part's name is one field: its spaces written as '_'.)
    const auto word = [](std::string s) {
        if (s.empty()) return std::string("-");
        std::replace(s.begin(), s.end(), ' ', '_');
        return s;
    };
    std::printf("duty=%.6g ", f.duty);
    std::printf("outs_before=%.9g,%.9g,%.9g,%.9g ", f.outputsBefore[0], f.outputsBefore[1], f.outputsBefore[2],
                f.outputsBefore[3]);
    std::printf("outs=%.9g,%.9g,%.9g,%.9g targets=%.6g,%.6g,%.6g,%.6g ", f.outputs[0], f.outputs[1], f.outputs[2],
                f.outputs[3], f.targets[0], f.targets[1], f.targets[2], f.targets[3]);
    std::printf("ran=%d held=%d failed=%d vout=%.8g before=%.8g until=%.6g source=%.9g span=%.9g periods=%d period=%.9g target_period=%.9g bulk_power=%.6g spread=%.4g line=%.6g out=%.6g excess=%.4g at=%.6g excess_where=%s rev=%.4g share=%.4g where=%s rev_at=%.6g sense=%.4g dknee=%.4g dknee_at=%.10g dknee_step=%.3g dknee_steps=%d dknee_where=%s dback=%.4g dback_share=%.4g dback_at=%.10g dback_where=%s unmodelled=%.4g bounds=%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g,%.6g boxes=",
                f.ran ? 1 : 0, f.held ? 1 : 0, f.failed ? 1 : 0, f.vout, f.voutBefore, f.windowEnd, f.sourcePeriod,
                f.windowSpan, f.windowPeriods, f.windowPeriod, f.targetPeriod, f.bulkPower, f.periodSpread, f.linePower,
                f.outputPower, f.forwardExcess, f.excessTime, word(f.excessWhere).c_str(), f.reverseCurrent,
                f.reverseShare, word(f.reverseWhere).c_str(), f.reverseTime, f.senseWindingPeak, f.deviceKnee,
                f.deviceKneeTime, f.deviceKneeStep, f.deviceKneeSteps, word(f.deviceKneeWhere).c_str(), f.deviceBack,
                f.deviceBackShare, f.deviceBackTime, word(f.deviceBackWhere).c_str(), f.unmodelledKnee, f.bulkBound,
                f.resetBound, f.primaryBound, f.secondaryBound, f.ringCurrent, f.ringImpedance, f.resetRectifierBound,
                f.lineInductance, f.lineResistance, f.bulkPeak);
    for (size_t k = 0; k < f.boxes.size(); ++k) std::printf("%s%s", k ? " || " : "", f.boxes[k].c_str());
    // (On stderr: what each breakdown box saw, for reading a cell by hand.)
    for (const EdgeFigures::Breakdown& b : f.breakdowns)
        std::fprintf(stderr, "breakdown %s %.5g V (rating %.5g V, the circuit's bound %.5g V) at %.9g s, switch state %d, bulk %.5g V (its most %.5g V, its bound %.5g V), output %.5g V, primary winding %.5g V, line source %.5g V carrying %.5g A through %.4g H and %.4g ohm\n",
                     b.box.c_str(), b.voltage, b.rating, CircuitBound(f, b.box), b.time, b.switchState, b.bulk, f.bulkPeak,
                     f.bulkBound, b.output, b.winding, b.source, b.lineCurrent, f.lineInductance, f.lineResistance);
    if (!f.ran) {
        std::string problem = f.problem;
        std::replace(problem.begin(), problem.end(), '\n', ' ');
        std::printf("%sNOT RUN: %s", f.boxes.empty() ? "" : " || ", problem.c_str());
    }
    // Each breakdown's most, after the boxes: " ## V|box || V|box".
    for (size_t k = 0; k < f.breakdowns.size(); ++k)
        std::printf("%s%.6g|%s", k ? " || " : " ## ", f.breakdowns[k].voltage, f.breakdowns[k].box.c_str());
    std::printf("\n");
}

// One cell's figures read back from its process's line.
EdgeFigures ParseFigures(const std::string& line) {
    EdgeFigures f;
    const auto field = [&](const char* key) -> std::string {
        const std::string k = std::string(" ") + key + "=";
        const size_t at = (" " + line).find(k);
        if (at == std::string::npos) return "";
        const size_t from = at + k.size() - 1;
        const size_t end = std::strcmp(key, "boxes") == 0 ? line.size() : line.find(' ', from);
        return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
    };
    f.ran = field("ran") == "1";
    f.held = field("held") != "0";
    f.failed = field("failed") == "1";
    f.vout = std::atof(field("vout").c_str());
    f.voutBefore = std::atof(field("before").c_str());
    f.windowEnd = std::atof(field("until").c_str());
    f.sourcePeriod = std::atof(field("source").c_str());
    f.windowSpan = std::atof(field("span").c_str());
    f.windowPeriods = std::atoi(field("periods").c_str());
    f.windowPeriod = std::atof(field("period").c_str());
    f.targetPeriod = std::atof(field("target_period").c_str());
    f.duty = std::atof(field("duty").c_str());
    f.bulkPower = std::atof(field("bulk_power").c_str());
    f.periodSpread = std::atof(field("spread").c_str());
    f.linePower = std::atof(field("line").c_str());
    f.outputPower = std::atof(field("out").c_str());
    f.forwardExcess = std::atof(field("excess").c_str());
    f.reverseCurrent = std::atof(field("rev").c_str());
    f.reverseShare = std::atof(field("share").c_str());
    f.senseWindingPeak = std::atof(field("sense").c_str());
    const auto words = [](std::string s) {
        if (s == "-") return std::string();
        std::replace(s.begin(), s.end(), '_', ' ');
        return s;
    };
    f.reverseWhere = words(field("where"));
    f.reverseTime = std::atof(field("rev_at").c_str());
    f.excessWhere = words(field("excess_where"));
    f.excessTime = std::atof(field("at").c_str());
    f.deviceKnee = std::atof(field("dknee").c_str());
    f.deviceKneeTime = std::atof(field("dknee_at").c_str());
    f.deviceKneeStep = std::atof(field("dknee_step").c_str());
    f.deviceKneeSteps = std::atoi(field("dknee_steps").c_str());
    f.deviceKneeWhere = words(field("dknee_where"));
    f.deviceBack = std::atof(field("dback").c_str());
    f.deviceBackShare = std::atof(field("dback_share").c_str());
    f.deviceBackTime = std::atof(field("dback_at").c_str());
    f.deviceBackWhere = words(field("dback_where"));
    f.unmodelledKnee = std::atof(field("unmodelled").c_str());
    std::sscanf(field("bounds").c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &f.bulkBound, &f.resetBound, &f.primaryBound,
                &f.secondaryBound, &f.ringCurrent, &f.ringImpedance, &f.resetRectifierBound, &f.lineInductance,
                &f.lineResistance, &f.bulkPeak);
    std::sscanf(field("outs").c_str(), "%lf,%lf,%lf,%lf", &f.outputs[0], &f.outputs[1], &f.outputs[2], &f.outputs[3]);
    std::sscanf(field("outs_before").c_str(), "%lf,%lf,%lf,%lf", &f.outputsBefore[0], &f.outputsBefore[1],
                &f.outputsBefore[2], &f.outputsBefore[3]);
    std::sscanf(field("targets").c_str(), "%lf,%lf,%lf,%lf", &f.targets[0], &f.targets[1], &f.targets[2], &f.targets[3]);
    std::string rest = field("boxes");
    std::replace(rest.begin(), rest.end(), '\n', ' ');
    if (const size_t worst = rest.find(" ## "); worst != std::string::npos) {
        std::string list = rest.substr(worst + 4);
        rest = rest.substr(0, worst);
        while (!list.empty()) {
            const size_t bar = list.find(" || ");
            const std::string one = list.substr(0, bar);
            if (const size_t sep = one.find('|'); sep != std::string::npos) {
                EdgeFigures::Breakdown b;
                b.voltage = std::atof(one.substr(0, sep).c_str());
                b.box = one.substr(sep + 1);
                f.breakdowns.push_back(b);
            }
            list = bar == std::string::npos ? "" : list.substr(bar + 4);
        }
    }
    while (!rest.empty()) {
        const size_t bar = rest.find(" || ");
        // (What stopped a run that did not run follows its boxes: no box of its own.)
        const std::string box = rest.substr(0, bar);
        if (box.rfind("NOT RUN: ", 0) == 0) f.problem = box.substr(9);
        else f.boxes.push_back(box);
        rest = bar == std::string::npos ? "" : rest.substr(bar + 4);
    }
    // A cell whose process printed nothing (a crash) failed.
    if (line.empty()) {
        f.problem = "no figures";
        f.failed = true;
    }
    return f;
}

std::string Self;

EdgeFigures RunInProcess(const EdgeCell& c) {
    char cmd[1024];
    std::snprintf(cmd, sizeof cmd, "'%s' --cell '%s' '%s' %.17g %d %.17g 2>/dev/null", Self.c_str(), c.design.c_str(),
                  c.variant.c_str(), c.value, c.kind, c.cycles);
    FILE* p = popen(cmd, "r");
    if (!p) return EdgeFigures{};
    std::string line;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) line += buf;
    pclose(p);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return ParseFigures(line);
}

// Runs every cell, `jobs` at once.
std::vector<EdgeFigures> RunAll(const std::vector<EdgeCell>& cells, int jobs) {
    std::vector<EdgeFigures> out(cells.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int k = 0; k < jobs; ++k)
        pool.emplace_back([&] {
            for (size_t i; (i = next++) < cells.size();) out[i] = RunInProcess(cells[i]);
        });
    for (std::thread& t : pool) t.join();
    return out;
}

std::string Label(const EdgeCell& c) {
    char v[64];
    if (c.variant == "nominal") return "nominal";
    if (c.variant == "leakage") std::snprintf(v, sizeof v, "leakage %.3g H", c.value);
    else if (c.variant == "frequency") std::snprintf(v, sizeof v, "f %.3g Hz", c.value);
    else if (c.variant == "load") std::snprintf(v, sizeof v, "load x%.3g", c.value);
    else if (c.variant == "delay") std::snprintf(v, sizeof v, "15 MHz, comp. %.3g s", c.value);
    else if (c.variant == "target2") std::snprintf(v, sizeof v, "output 2 at %.3g V", c.value);
    else std::snprintf(v, sizeof v, "%s %.4g W", c.variant.c_str(), c.value);
    return v;
}

struct Row {
    EdgeCell cell;  // its turn-on; the steady state is the same with kind 1
    EdgeFigures on, steady;
    double steadyCycles = 0.0;
    // A clock's cell: its steady state of kLongSteadyCycles too.
    bool hasLong = false;
    EdgeFigures longSteady;
};

// A turn-on whose output moves by more than this share between the figures' window and the
// one before has not settled: its steady state is not judged against it.
constexpr double kSettledMove = 0.001;
// The switching periods of a fast run are alike within this share of the primary's peak.
constexpr double kPeriodSpread = 0.005;
constexpr double kFastFrequency = 5e6;  // Hz: where the edge-landing rules apply
// A frequency cell whose output stays under this share of the nominal one's is dead.
constexpr double kDeadShare = 0.05;
// The comparators' delay moves the output by no more than this share.
constexpr double kDelayMove = 0.005;
// The steady state's estimate warns of an output this share of itself from its target.
constexpr double kFarFromTarget = 0.2;

bool Has(const EdgeFigures& f, const char* text) {
    for (const std::string& b : f.boxes)
        if (b.find(text) != std::string::npos) return true;
    return false;
}

std::string Judge(const Row& r, const Row& nominal, bool* failed, std::string* notes) {
    std::string flags;
    const auto add = [&](const char* f) { flags += (flags.empty() ? "" : ","), flags += f; };
    // (Once each: a turn-on's and a steady state's box may say the same.)
    const auto note = [&](const std::string& n) {
        if (notes->find(" | " + n) == std::string::npos) *notes += " | " + n;
    };
    // An output that the circuit itself leaves dead (at 1 Hz the transformer's core takes the
    // bulk through its winding's resistance, hundreds of amperes, and the output stays under a
    // twentieth of its nominal) leaves its rectifiers the open resistances' microamperes: a knee
    // or a reverse share there measures those, not a step. So does a turn-on whose soft start
    // has not yet let the drive through at a fast clock (closed_loop at 15 MHz: 10 uA into
    // 33 nF lets the first pulses through between 2.7 and 4 ms, past the 0.2 to 2.7 ms a
    // cell's turn-on runs there; a 30 ms turn-on settles at the steady state's 2.98 V)
    // and an output the clock leaves dead (load_step at 15 MHz: the stage cannot feed its 1 A
    // sink, 0.7 mV): each run's own.
    const bool clock = r.cell.variant == "frequency" || r.cell.variant == "delay";
    const auto deadRun = [&](const EdgeFigures& f) {
        return clock && f.ran && nominal.on.vout != 0.0 && std::fabs(f.vout) < kDeadShare * std::fabs(nominal.on.vout);
    };
    const bool deadOn = deadRun(r.on), deadSteady = deadRun(r.steady), dead = deadOn && deadSteady;
    // Every piecewise device (DeviceEnds.h), not the output rectifiers alone.
    const auto reversed = [](const EdgeFigures& f) { return f.deviceBackShare > 0.0; };
    const auto kneed = [](const EdgeFigures& f) { return f.deviceKnee > 0.0; };
    const bool edge = (!deadOn && kneed(r.on)) || (!deadSteady && kneed(r.steady)) ||
                      (r.hasLong && !deadRun(r.longSteady) && kneed(r.longSteady));
    const bool reverse = (!deadOn && reversed(r.on)) || (!deadSteady && reversed(r.steady)) ||
                         (r.hasLong && !deadRun(r.longSteady) && reversed(r.longSteady));
    if ((deadOn && (kneed(r.on) || reversed(r.on))) || (deadSteady && (kneed(r.steady) || reversed(r.steady))))
        note(std::string(dead ? "output" : deadOn ? "turn-on's output" : "steady state's output") +
             " dead at this clock: its rectifiers' knee and reverse current not judged");
    if (edge) add("KNEE");
    // A device whose model gives it no current: said, not flagged (the model's, not a step's).
    if (const double u = std::max({r.on.unmodelledKnee, r.steady.unmodelledKnee, r.longSteady.unmodelledKnee}); u > 0.0) {
        char n[120];
        std::snprintf(n, sizeof n, "capacitor sense reset rectifier (no current modelled) %.3g V past its knee", u);
        note(n);
    }
    if (reverse) add("BACK");
    // Below the design's own frequency an on-time hundreds of times its nominal runs the choke
    // dry and rings the output filter up (first_config at 1 kHz: 60 V on the output in the
    // reset, its forward rectifier blocking the reset's 48 V plus that, 108 V, over the whole
    // reset): an output rectifier's breakdown box there, with no step past a knee or
    // backwards, is the circuit's own.
    // (A refusal's own message is no new box.)
    const auto refusal = [&](const std::string& b) {
        return (!r.on.ran && r.on.problem.find(b) != std::string::npos) ||
               (!r.steady.ran && r.steady.problem.find(b) != std::string::npos);
    };
    const std::vector<std::string> boxes = [&] {
        std::vector<std::string> b;
        for (const std::string& x : NewBoxes(r.on, nominal.on))
            if (!refusal(x)) b.push_back(x);
        for (const std::string& x : NewBoxes(r.steady, nominal.steady))
            if (!refusal(x) && !SaysUnsettled(x)) b.push_back(x);
        if (r.hasLong)
            for (const std::string& x : NewBoxes(r.longSteady, nominal.steady))
                if (!refusal(x) && !SaysUnsettled(x) && std::find(b.begin(), b.end(), x) == b.end()) b.push_back(x);
        return b;
    }();
    // A steady state that says it has not settled answers as the run may: its output and its
    // periods are then not held to the turn-on's.
    const bool said = std::any_of(r.steady.boxes.begin(), r.steady.boxes.end(), SaysUnsettled);
    if (said) note("the steady state says it has not settled");
    const bool slowClock = r.cell.variant == "frequency" && r.cell.value < EdgeCellFrequency({r.cell.design, "nominal"});
    // At a changed clock a part's breakdown box is the circuit's own where its voltage stays
    // within what the circuit can put there (EdgeFigures::bulkBound ...): the bulk with the line's
    // current kicked into it when the switch lets go, the magnetising current (up to what the
    // winding's resistance passes below the design's clock; a walking core's above it) returned
    // into the bulk and ringing into a reset or clamp capacitor, an output charged to the
    // winding's peak. Nothing of it holds at one clock only (feed_forward at 2.3-20 MHz: the
    // walking core's 93 A returned at a turn-off puts 107.6 V on output 1's rectifier, within
    // the 142 V the bulk and its reset take). Below the design's clock, the steady state's
    // estimate saying the output will not meet its target there says what the design does.
    // So is one in a delay cell's fast stage, on the same measured bound and nothing else: its
    // 20 uF bulk behind the line's inductance rings up at turn-on (reset_winding: 71.3 V from the
    // 48 V line through 1 uH and 0.1 ohm, a series LC's 1.49 times its step), and a reset
    // winding of the primary's turns puts the bulk twice on its rectifier, 142 V past 100 V.
    const bool fastStage = r.cell.variant == "delay";
    std::string within;
    const auto circuitOwn = [&](const std::string& b) {
        if (slowClock && b.find("Preliminary calculations predict a substantial difference") != std::string::npos) return true;
        // (Every run that showed it, each within its own run's bound.)
        std::string n;
        // The warning that the run holds the reset rectifier open past its breakdown says what
        // its breakdown box says: the circuit's own where that box is.
        if (ParseResetBreakdownNote(b, nullptr)) {
            for (const EdgeFigures* f : {&r.on, &r.steady})
                for (const std::string& box : f->boxes)
                    if (box.find("primary reset rectifier") != std::string::npos &&
                        BreakdownsWithinCircuit({&r.on, &r.steady, r.hasLong ? &r.longSteady : nullptr}, box, &n)) {
                        within += std::string(within.empty() ? "" : "; ") + "held open past its breakdown: " + n;
                        return true;
                    }
            return false;
        }
        if (!BreakdownsWithinCircuit({&r.on, &r.steady, r.hasLong ? &r.longSteady : nullptr}, b, &n)) return false;
        within += std::string(within.empty() ? "" : "; ") + n;
        return true;
    };
    // (A dead output's knee and reverse current are not judged: nor do they speak against a box.)
    const bool ringing = (r.cell.variant == "frequency" || fastStage) && (dead || (!edge && !reverse));
    // Others are the circuit's own where they say what the design does rather than what a step
    // showed: a core that does not reset at a clock its reset was not made for (far faster
    // than the design's own, the loop takes the duty up as the hand-over eats the on-time), and
    // a target for output 2 that its winding does not give.
    // So is the estimate's warning that an output will be far from its target at a light load,
    // where the settled turn-on puts that output as far (the warning's own measure): an output
    // whose choke runs dry charges towards its winding's peak (four_outputs at a tenth of its
    // load, its duty held by its amplifier's 1e-12 gain: outputs 1, 2 and 4 at 14.9, 19.6 and
    // 24.9 V against 10.7 V). Where the run puts it near its target the warning is the
    // estimate's, not the circuit's: a box.
    const auto farOutput = [&](const std::string& b, std::string* why) {
        static const std::string head =
            "Preliminary calculations predict a substantial difference between target voltage and output ";
        const size_t at = b.find(head);
        if (r.cell.variant != "load" || at == std::string::npos) return false;
        const int k = std::atoi(b.c_str() + at + head.size());
        if (k < 1 || k > EdgeFigures::kOutputs) return false;
        const double v = r.on.outputs[k - 1], t = r.on.targets[k - 1];
        const bool far = v != 0.0 && std::fabs((v - t) / v) > kFarFromTarget;
        char n[200];
        std::snprintf(n, sizeof n, "output %d settles at %.4g V against its %.4g V target (%+.1f %% of it)%s", k, v, t,
                      100.0 * (v - t) / v, far ? "" : ": the estimate's warning, not the circuit's");
        *why = n;
        return far;
    };
    // So is hysteretic control's warning that its switching frequency is far from its target at a
    // light load, where the settled turn-on's own periods lie as far from it (the warning's
    // measure, a factor of 2): the window's swing of the choke current passes twice the load's,
    // the choke runs dry, and the periods last, on their mean, while the load takes one pulse's
    // charge (hysteretic_caps at a tenth of its load: 0.818 A pulses of 4.04 uC over 0.2 A, 20.2 us
    // against its 10 us; HystereticCaps.AtATenthOfItsLoadTheChokeRunsDryAndTheCircuitSwitchesPastTwiceItsTarget).
    // So at a core loss on its capacitor sense transformer: a milliwatt takes it at 3.5 mohm across
    // the primary, which takes half an ampere of the capacitors' current from the sense, and the
    // comparator, seeing less ripple, switches every 61 us (the grid's CircuitWarning cell).
    // Where the run's periods lie within the factor the warning is the projection's: a box.
    // So is the note that the primary's sense core would not reset, where the run's duty lets
    // the drawn core keep a current at the note's drop and peak.
    const auto farClock = [&](const std::string& b, std::string* why) {
        return ClockFarFromTarget(r.on, b, why) || SenseCoreKeepsCurrent(r.on, b, why);
    };
    // So is a steady state's note that it ran a load's or the line's sine at the nearest frequency
    // whose periods hold whole switching periods (load_source at 46.3 kHz: its 5 kHz sine at
    // 5003.24 Hz): what the run did, said.
    const auto own = [&](const std::string& b) {
        std::string why;
        return b.find("core is walking") != std::string::npos ||
               b.find("the nearest frequency at which a whole number of its") != std::string::npos ||
               (r.cell.variant == "target2" &&
                b.find("substantial difference between target voltage and output 2") != std::string::npos) ||
               farOutput(b, &why) || farClock(b, &why);
    };
    for (const std::string& b : boxes) {
        std::string why;
        farOutput(b, &why);
        if (!why.empty()) note(why);
        why.clear();
        farClock(b, &why);
        if (!why.empty()) note(why);
    }
    // (Each box once: circuitOwn gathers its figures.)
    bool rung = false, told = false, flagged = false;
    for (const std::string& b : boxes) {
        if (ringing && circuitOwn(b)) rung = true;
        else if (own(b)) told = true;
        else flagged = true;
    }
    if (flagged) add("BOX");
    else {
        if (rung) note((fastStage ? "own: the fast stage's turn-on " : "own: at this clock ") + within);
        if (told) note("own: the boxes say what the design does");
    }
    // (Not judged where the turn-on was cut short of the nominal one's time, nor where it has
    // not settled: a light load's output still falling, uvlo's bulk still charging.)
    // (A clock's turn-on is judged by whether it settled, whatever its length.)
    const bool full = r.cell.variant != "delay" || r.cell.cycles < kMostCycles;
    // (A turn-on of under two of its sources' periods has no whole window before its last:
    // load_source's 15 MHz delay cells, 3000 periods of its 5 kHz load's 3000, its output
    // averaged from the start.)
    // (Every output: four_outputs at 12.1 MHz settled output 1 while output 3 still rose.)
    const bool before = r.on.voutBefore != 0.0;
    int moving = 1;
    const double move = SettleMove(r.on, nominal.on, kDeadShare, &moving);
    char movesText[80];
    std::snprintf(movesText, sizeof movesText, "the turn-on's output %d moves %+.2f %% over its last window", moving,
                  100.0 * move);
    // A turn-on whose line gives less than its outputs take, its bulk capacitor giving at least
    // half the difference, runs on the charge its start left in the bulk, however little its
    // output moves over a window (line_dropout at 15 MHz: the inrush through the line's
    // inductance left the bulk at 62.6 V, 14 V over what the bridge passes, and 0.93 W from
    // 20 uF takes it down over milliseconds): it has not settled. (Without the bulk's share
    // the missing power is a run's fault, and the steady state is judged.) Nor is a steady
    // state whose tables change a source within its first period (line_dropout's drop at 1 ms
    // at a 1 kHz clock): it has no whole period before it.
    const bool stored = r.on.outputPower > 0.0 && r.on.linePower < r.on.outputPower &&
                        r.on.bulkPower >= 0.5 * (r.on.outputPower - r.on.linePower);
    // A clock's cells hold their steady states of 300 and 1000 periods to the turn-on within 1 %,
    // output and output power both; the rest their output within 0.5 %.
    const bool clockCell = r.cell.variant == "frequency";
    const auto judgeSteady = [&](const EdgeFigures& st, double cycles, bool longer) {
        // The run's note that its largest step damps the primary's ring says its figures, either
        // kind's, are off by some per cent.
        const bool saidHere = std::any_of(st.boxes.begin(), st.boxes.end(), SaysUnsettled) ||
                              std::any_of(st.boxes.begin(), st.boxes.end(), IsSteppingLossNote) ||
                              std::any_of(r.on.boxes.begin(), r.on.boxes.end(), IsSteppingLossNote);
        const double limit = clockCell ? kClockSteadyShare : 0.005;
        const double off = r.on.vout != 0.0 ? st.vout / r.on.vout - 1.0 : 0.0;
        // (The output power is the run's last tenth: where a source's sine or a table runs, that
        // is not the window the output is held over, and the power is not compared.)
        const bool plain = !(r.on.sourcePeriod > 0.0) && !(st.sourcePeriod > 0.0) && st.windowEnd == 0.0;
        const double offPower =
            clockCell && plain && r.on.outputPower > 0.0 ? st.outputPower / r.on.outputPower - 1.0 : 0.0;
        if (!(full && r.on.ran && st.ran && r.on.vout != 0.0 && std::max(std::fabs(off), std::fabs(offPower)) > limit))
            return;
        char n[200];
        const bool deadSt = deadRun(st);
        // A window short of its sources' common period holds one phase of their sines, not the
        // operating point: not judged (the table runs its steady states over a whole one).
        const bool partial = !HoldsWholeSourcePeriods(r.on) || !HoldsWholeSourcePeriods(st);
        if (st.windowEnd > 0.0 && st.windowPeriods < 1)
            std::snprintf(n, sizeof n, "ss%.0f not judged: the steady state's tables change a source within its first period, at %.4g s", cycles, st.windowEnd), note(n);
        else if (partial)
            std::snprintf(n, sizeof n, "ss%.0f not judged: a run shorter than its sources' %.4g s period", cycles,
                          std::max(r.on.sourcePeriod, st.sourcePeriod)), note(n);
        else if (deadOn && !deadSt)
            std::snprintf(n, sizeof n, "ss%.0f not judged: the turn-on's output still dead after its %.6g periods", cycles, r.cell.cycles), note(n);
        // Two dead outputs differ by what the open parts leak: held to the nominal output's scale.
        else if (deadOn && deadSt && std::fabs(st.vout - r.on.vout) <= 0.005 * std::fabs(nominal.on.vout))
            std::snprintf(n, sizeof n, "ss%.0f dead as its turn-on, %.3g V apart", cycles, st.vout - r.on.vout), note(n);
        else if (!before)
            std::snprintf(n, sizeof n, "ss%.0f not judged: the turn-on's run holds no whole window before its last", cycles), note(n);
        else if (std::fabs(move) > kSettledMove)
            std::snprintf(n, sizeof n, "ss%.0f not judged: %s", cycles, movesText), note(n);
        else if (stored)
            std::snprintf(n, sizeof n, "ss%.0f not judged: the turn-on's line gives %.4g W of the %.4g W its outputs take (its bulk still falls)",
                          cycles, r.on.linePower, r.on.outputPower), note(n);
        else if (saidHere)
            std::snprintf(n, sizeof n, "ss%.0f %+.2f %% off (power %+.2f %%), said", cycles, 100.0 * off, 100.0 * offPower), note(n);
        else {
            std::snprintf(n, sizeof n, "ss%.0f %+.2f %% off (power %+.2f %%), silent", cycles, 100.0 * off, 100.0 * offPower), note(n);
            add(longer ? "SS1000" : "SS");
        }
    };
    judgeSteady(r.steady, r.steadyCycles, false);
    if (r.hasLong) judgeSteady(r.longSteady, std::max(r.steadyCycles, kLongSteadyCycles), true);
    if (r.steady.windowEnd > 0.0) {
        char n[160];
        std::snprintf(n, sizeof n, "ss before the steady state's tables first change a source, at %.4g s", r.steady.windowEnd);
        note(n);
    }
    // Periodicity, where the fast runs' edge rules act. Only at an operating point: a turn-on
    // still on its way (a soft start that takes its time, not its periods: closed_loop's first
    // pulses at 10 MHz, on-times of a few nanoseconds beside the comparators' 2 ns) changes from
    // period to period, and a design whose own sources vary the load or the line (load_source's
    // 5.9 % at its own clock) does at any clock.
    const double f = r.cell.variant == "delay" ? 15e6 : r.cell.variant == "frequency" ? r.cell.value : 0.0;
    const double onSpread = before && std::fabs(move) <= kSettledMove ? r.on.periodSpread : 0.0;
    const double steadySpread = said ? 0.0 : r.steady.periodSpread;
    if (f >= kFastFrequency && std::max(r.on.periodSpread, steadySpread) > kPeriodSpread) {
        char n[160];
        // A core that does not reset walks from period to period: the circuit's own.
        if (Has(r.on, "core is walking") || Has(r.steady, "core is walking")) note("periods differ: the core walks");
        else if (std::max(nominal.on.periodSpread, nominal.steady.periodSpread) > kPeriodSpread)
            note("periods not judged: the design's own sources vary them at its own clock");
        else if (std::max(onSpread, steadySpread) > kPeriodSpread) add("PER");
        else if (!before) note("periods not judged: the turn-on's run holds no whole window before its last");
        else std::snprintf(n, sizeof n, "periods not judged: %s", movesText), note(n);
    }
    // A run refused by name at Start is an answer; one that stopped on the steady state's
    // general failure, naming nothing, is not.
    if (r.on.failed || r.steady.failed) {
        add("FAIL");
    } else if (!r.on.ran || !r.steady.ran) {
        add("REFUSED");
    }
    *failed = !flags.empty() && flags != "REFUSED";
    return flags.empty() ? "ok" : flags;
}

}  // namespace

int main(int argc, char** argv) {
    Self = argv[0];
    if (argc >= 7 && std::strcmp(argv[1], "--cell") == 0) {
        const EdgeCell c{argv[2], argv[3], std::atof(argv[4]), std::atoi(argv[5]), std::atof(argv[6])};
        PrintFigures(RunEdgeCell(c));
        return 0;
    }
    int jobs = 6;
    std::string only;  // the variants run besides the nominal cells (a comma list; all when empty)
    std::vector<double> frequencies(std::begin(kFrequencies), std::end(kFrequencies));
    std::vector<std::string> designs;
    std::vector<EdgeCell> points;  // --points: these cells in place of the scan's own
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--jobs") == 0 && k + 1 < argc) jobs = std::max(1, std::atoi(argv[++k]));
        else if (std::strcmp(argv[k], "--only") == 0 && k + 1 < argc) only = argv[++k];
        else if (std::strcmp(argv[k], "--frequencies") == 0 && k + 1 < argc) {
            frequencies.clear();
            for (std::stringstream list(argv[++k]); list.good();) {
                std::string f;
                std::getline(list, f, ',');
                if (!f.empty()) frequencies.push_back(std::atof(f.c_str()));
            }
        }
        else if (std::strcmp(argv[k], "--points") == 0 && k + 1 < argc) {
            FILE* in = std::fopen(argv[++k], "r");
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", argv[k]);
                return 2;
            }
            char design[128], variant[128];
            double value = 0.0;
            while (std::fscanf(in, "%127s %127s %lf", design, variant, &value) == 3) {
                points.push_back({design, variant, value});
                if (std::find(designs.begin(), designs.end(), design) == designs.end()) designs.push_back(design);
            }
            std::fclose(in);
            // (A list that names no cell is no request for the whole scan.)
            if (points.empty()) {
                std::fprintf(stderr, "%s lists no cell (DESIGN VARIANT VALUE a line)\n", argv[k]);
                return 2;
            }
        }
        else if (argv[k][0] == '-') {
            // (--help included: a word the scan does not know is no design to run.)
            std::fprintf(stderr,
                         "usage: pq_edge_scan [--jobs N] [--only VARIANT,...] [--frequencies HZ,...] "
                         "[--points FILE] [DESIGN ...]\n");
            return 2;
        }
        else designs.push_back(argv[k]);
    }
    // Each design named must open: a misspelt one would scan as rows of refusals.
    for (const std::string& d : designs) {
        std::string problem;
        if (!OpenEdgeCell({d, "nominal", 0.0, 1, 0.0}, &problem)) {
            std::fprintf(stderr, "pq_edge_scan: no design %s (%s)\n", d.c_str(), problem.c_str());
            return 2;
        }
    }
    if (designs.empty()) {
        for (const RegressionDesign& d : RegressionDesigns()) designs.push_back(d.name);
        for (const char* e : kExamples) designs.push_back(std::string("example:") + e);
    }
    // The nominal runs first: the losses take a share of their output power.
    std::vector<EdgeCell> nominal;
    for (const std::string& d : designs) {
        nominal.push_back({d, "nominal", 0.0, 0, kSettledCycles});
        const EdgeCell steady{d, "nominal", 0.0, 1, 0.0};
        nominal.push_back({d, "nominal", 0.0, 1, EdgeCellSteadyCycles(steady, kSteadyCycles)});
    }
    const std::vector<EdgeFigures> base = RunAll(nominal, jobs);
    std::vector<double> nominalFrequency;
    std::vector<bool> clamped;
    for (const std::string& d : designs) {
        nominalFrequency.push_back(EdgeCellFrequency({d, "nominal", 0.0, 0, 0.0}));
        std::string problem;
        const std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell({d, "nominal", 0.0, 1, 0.0}, &problem);
        clamped.push_back(doc && doc->GetPrimarySection()->HasClampSwitch());
    }
    std::vector<EdgeCell> cells;
    for (size_t k = 0; k < designs.size(); ++k) {
        const std::string& d = designs[k];
        const double power = base[2 * k].outputPower;
        std::vector<EdgeCell> one = {{d, "leakage", 1e-9}, {d, "leakage", 1e-8}, {d, "load", 10.0}, {d, "target2", kFarTarget}};
        if (clamped[k])
            for (double share : kClampLeakages)
                if (share * part_forms::kLeastActiveClampLeakage < kMostClampLeakage)
                    one.push_back({d, "leakage", share * part_forms::kLeastActiveClampLeakage});
        if (clamped[k]) one.push_back({d, "leakage", kMostClampLeakage});
        for (double delay : kDelays) one.push_back({d, "delay", delay});
        for (double f : frequencies) one.push_back({d, "frequency", f});
        for (const char* part : kEdgeLossParts) {
            // (A part the design does not have takes no loss: no cell.)
            if (!EdgeCellHasLossPart({d, std::string("loss:") + part, 1.0})) continue;
            one.push_back({d, std::string("loss:") + part, kLeastLoss});
            if (power > 0.0)
                for (double share : kLossShares) one.push_back({d, std::string("loss:") + part, share * power});
        }
        // Hysteretic control sets its own frequency.
        const bool hysteretic = d == "hysteretic" || d == "hysteretic_caps";
        if (!points.empty()) {
            one.clear();
            for (const EdgeCell& c : points)
                if (c.design == d) one.push_back(c);
        }
        if (!only.empty())
            one.erase(std::remove_if(one.begin(), one.end(),
                                     [&](const EdgeCell& c) {
                                         return ("," + only + ",").find("," + c.variant + ",") == std::string::npos;
                                     }),
                      one.end());
        for (EdgeCell& c : one) {
            const bool fast = c.variant == "frequency" || c.variant == "delay";
            if (hysteretic && fast) continue;
            // A settled turn-on of a slow clock would take hours: a few periods show its edges.
            // A faster one settles over the nominal turn-on's time, up to kMostCycles periods.
            const bool slow = c.variant == "frequency" && c.value < 100.0;
            c.kind = 0;
            c.cycles = slow ? 20 : kSettledCycles;
            if (c.variant == "frequency" && !slow && nominalFrequency[k] > 0.0)
                c.cycles = std::clamp(kSettledCycles * c.value / nominalFrequency[k], kSettledCycles, kMostCycles);
            if (c.variant == "delay") {
                const double sources = kDelaySourcePeriods * EdgeCellSteadyCycles(c, 0.0);
                c.cycles = sources <= kMostCycles ? std::max(kDelayCycles, sources) : kDelayCycles;
            }
            cells.push_back(c);
            c.kind = 1;
            // (A run shorter than its sources' period sets one phase of their sines against the
            // turn-on's whole periods: ac_bridge at 1 MHz, 300 periods of its 400 Hz line's 2500,
            // 9.436 V against 9.565 V.)
            c.cycles = slow ? 20 : EdgeCellSteadyCycles(c, kSteadyCycles);
            cells.push_back(c);
        }
    }
    // A clock's cells run a steady state of kLongSteadyCycles besides (or of its sources' period
    // where that is longer), after the pairs.
    const size_t pairs = cells.size();
    std::vector<size_t> longOf(pairs, 0);
    for (size_t i = 0; i < pairs; i += 2)
        if (cells[i].variant == "frequency" && cells[i].value >= 100.0) {
            EdgeCell c = cells[i + 1];
            c.cycles = std::max(c.cycles, kLongSteadyCycles);
            longOf[i] = cells.size();
            cells.push_back(c);
        }
    const std::vector<EdgeFigures> figures = RunAll(cells, jobs);

    std::printf("%-20s %-22s %10s %10s %8s %-34s %9s %-34s %10s %8s %8s %8s  %s\n", "design", "cell", "vout_on",
                "line_on", "knee_V", "knee_where", "back", "back_where", "vout_ss", "ss_pct", "ss1k_pct", "spread",
                "verdict / new boxes");
    int failedCells = 0;
    for (size_t k = 0; k < designs.size(); ++k) {
        Row nom;
        nom.cell = nominal[2 * k], nom.on = base[2 * k], nom.steady = base[2 * k + 1];
        nom.steadyCycles = nominal[2 * k + 1].cycles;
        std::vector<Row> rows = {nom};
        for (size_t i = 0; i < pairs; i += 2)
            if (cells[i].design == designs[k]) {
                Row row;
                row.cell = cells[i], row.on = figures[i], row.steady = figures[i + 1];
                row.steadyCycles = cells[i + 1].cycles;
                if (longOf[i]) row.hasLong = true, row.longSteady = figures[longOf[i]];
                rows.push_back(row);
            }
        std::map<double, double> leakage, delayed;
        for (const Row& r : rows) {
            // A part the design does not have takes no loss: not a cell.
            if (r.on.ran && r.steady.ran && !r.on.held && !r.steady.held) continue;
            bool failed = false;
            std::string notes;
            std::string verdict = Judge(r, nom, &failed, &notes) + notes;
            std::vector<std::string> added = NewBoxes(r.on, nom.on);
            for (const std::string& b : NewBoxes(r.steady, nom.steady))
                if (std::find(added.begin(), added.end(), b) == added.end()) added.push_back(b);
            if (r.hasLong)
                for (const std::string& b : NewBoxes(r.longSteady, nom.steady))
                    if (std::find(added.begin(), added.end(), b) == added.end()) added.push_back(b);
            for (const std::string& b : added) verdict += " | " + b;
            if (!r.on.ran) verdict += " | " + r.on.problem;
            else if (!r.steady.ran) verdict += " | steady state: " + r.steady.problem;
            failedCells += failed ? 1 : 0;
            // The worst device of the cell's runs, past its knee and backwards, with the run's kind
            // and time.
            const EdgeFigures* runs[3] = {&r.on, &r.steady, r.hasLong ? &r.longSteady : nullptr};
            const char* kinds[3] = {"on", "ss", "ss1k"};
            std::string kneeWhere = "-", backWhere = "-";
            double knee = 0.0, back = 0.0;
            for (int q = 0; q < 3; ++q) {
                if (!runs[q]) continue;
                char w[160];
                if (runs[q]->deviceKnee > knee) {
                    knee = runs[q]->deviceKnee;
                    std::snprintf(w, sizeof w, "%s@%s:%.6gus/%dst", runs[q]->deviceKneeWhere.c_str(), kinds[q],
                                  1e6 * runs[q]->deviceKneeTime, runs[q]->deviceKneeSteps);
                    kneeWhere = w;
                }
                if (runs[q]->deviceBackShare > back) {
                    back = runs[q]->deviceBackShare;
                    std::snprintf(w, sizeof w, "%s@%s:%.4gA@%.6gus", runs[q]->deviceBackWhere.c_str(), kinds[q],
                                  runs[q]->deviceBack, 1e6 * runs[q]->deviceBackTime);
                    backWhere = w;
                }
            }
            std::replace(kneeWhere.begin(), kneeWhere.end(), ' ', '_');
            std::replace(backWhere.begin(), backWhere.end(), ' ', '_');
            // A turn-on the clock leaves dead (femtovolts) is no scale for the steady state's:
            // the two apart against the nominal output instead.
            const bool deadOn = (r.cell.variant == "frequency" || r.cell.variant == "delay") && r.on.ran &&
                                std::fabs(r.on.vout) < kDeadShare * std::fabs(nom.on.vout);
            const auto pct = [&](const EdgeFigures& st) {
                return deadOn ? 100.0 * (st.vout - r.on.vout) / std::fabs(nom.on.vout)
                       : r.on.vout != 0.0 ? 100.0 * (st.vout / r.on.vout - 1.0)
                                          : 0.0;
            };
            char longPct[16] = "-";
            if (r.hasLong) std::snprintf(longPct, sizeof longPct, "%.3f", pct(r.longSteady));
            std::printf("%-20s %-22s %10.5g %10.5g %8.3g %-34s %9.3g %-34s %10.5g %8.3f %8s %8.3g  %s\n",
                        r.cell.design.c_str(), Label(r.cell).c_str(), r.on.vout, r.on.linePower, knee,
                        kneeWhere.c_str(), back, backWhere.c_str(), r.steady.vout, pct(r.steady), longPct,
                        std::max(r.on.periodSpread, r.steady.periodSpread), verdict.c_str());
            if (r.cell.variant == "leakage" && (r.cell.value == 1e-9 || r.cell.value == 1e-8))
                leakage[r.cell.value] = r.on.linePower;
            // (Only settled turn-ons: a soft start still on its way after the cell's periods
            // says nothing of the delay.)
            if (r.cell.variant == "delay" && r.on.ran && NewBoxes(r.on, nom.on).empty() && r.on.voutBefore != 0.0 &&
                std::fabs(SettleMove(r.on, nom.on, kDeadShare)) <= kSettledMove)
                delayed[r.cell.value] = r.on.vout;
        }
        if (leakage.size() == 2 && nom.on.linePower > 0.0) {
            const double move = std::fabs(leakage.begin()->second - leakage.rbegin()->second) / nom.on.linePower;
            std::printf("%-26s %-22s %10s %10.5g %8s %9s %-26s %10s %8.3f  %s\n", designs[k].c_str(), "leakage 10->1 nH", "",
                        leakage.begin()->second, "", "", "line power moves (%)", "", 100.0 * move,
                        move > 0.01 ? "LEAK" : "ok");
            failedCells += move > 0.01 ? 1 : 0;
        }
        if (delayed.size() == std::size(kDelays) && delayed.begin()->second != 0.0) {
            double least = delayed.begin()->second, most = least;
            for (const auto& [delay, vout] : delayed) least = std::min(least, vout), most = std::max(most, vout);
            // Outputs the clock leaves dead differ by leaks: their spread is of the nominal output.
            const bool deadAll = std::fabs(most) < kDeadShare * std::fabs(nom.on.vout);
            const double move = (most - least) / (deadAll ? std::fabs(nom.on.vout) : least);
            std::printf("%-26s %-22s %10.5g %10s %8s %9s %-26s %10s %8.3f %8s  %s\n", designs[k].c_str(),
                        "15 MHz, comp. 0.5..3 ns", delayed.begin()->second, "", "", "", "output spread (%)", "",
                        100.0 * move, "", move > kDelayMove ? "DELAY" : "ok");
            failedCells += move > kDelayMove ? 1 : 0;
        }
        std::fflush(stdout);
    }
    std::printf("failed_cells=%d\n", failedCells);
    return 0;
}

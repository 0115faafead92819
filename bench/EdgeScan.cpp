// The edge scan, run by hand on a Release build: every regression design and example at the
// ends of the ranges a user reaches, each cell as a turn-on and as a steady state:
//   nominal; the transformer's leakage at the editor's least (1 nH) and at 10 nH; switching at
//   1 Hz, 1 kHz, 1, 10 and 20 MHz; a light load (ten times each load resistance); and a core
//   loss of 1 mW and of 10 % of the output power on each magnetic part the design has.
// Each cell is judged:
//   EDGE  a step ended with an output rectifier past its knee plus its resistance's drop (+0.1 V)
//   REV   a step ended with a rectifier carrying reverse current past what its open resistance
//         gives, by more than 1 % of the most it carried
//   BOX   a message box the lossless nominal run of the same kind did not show
//   SS    the steady state's output more than 0.5 % from the settled turn-on's
//   REFUSED  the cell's run did not run; its message follows (not counted as failed)
//   LEAK  (design row) the line power moves by more than 1 % between 10 nH and 1 nH of leakage
// A flagged cell whose own circuit puts a voltage on a part (a transformer that saturates at
// 1 Hz) is read by hand.
// Cells run as separate processes (the engine runs one analysis per process), several at once.
//   pq_edge_scan [--jobs N] [DESIGN ...]      the table (every design when none is named)
//   pq_edge_scan --cell DESIGN VARIANT VALUE KIND CYCLES   one cell's figures
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "designs/Designs.h"
#include "designs/EdgeScan.h"

namespace {

constexpr double kSettledCycles = 2000;  // the turn-on, long enough to settle
constexpr double kSteadyCycles = 300;
constexpr double kMostCycles = 40000;
const double kFrequencies[] = {1.0, 1e3, 1e6, 1e7, 2e7};
const char* const kExamples[] = {"ac_bridge", "closed_loop", "first_config", "four_outputs", "peak_current"};

void PrintFigures(const EdgeFigures& f) {
    std::printf("ran=%d held=%d vout=%.6g line=%.6g out=%.6g excess=%.4g at=%.6g excess_where=%s rev=%.4g share=%.4g where=%s sense=%.4g boxes=",
                f.ran ? 1 : 0, f.held ? 1 : 0, f.vout, f.linePower, f.outputPower, f.forwardExcess, f.excessTime, f.excessWhere.empty() ? "-" : f.excessWhere.c_str(), f.reverseCurrent,
                f.reverseShare, f.reverseWhere.empty() ? "-" : f.reverseWhere.c_str(), f.senseWindingPeak);
    for (size_t k = 0; k < f.boxes.size(); ++k) std::printf("%s%s", k ? " || " : "", f.boxes[k].c_str());
    if (!f.ran) {
        std::string problem = f.problem;
        std::replace(problem.begin(), problem.end(), '\n', ' ');
        std::printf("%sNOT RUN: %s", f.boxes.empty() ? "" : " || ", problem.c_str());
    }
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
    f.vout = std::atof(field("vout").c_str());
    f.linePower = std::atof(field("line").c_str());
    f.outputPower = std::atof(field("out").c_str());
    f.forwardExcess = std::atof(field("excess").c_str());
    f.reverseCurrent = std::atof(field("rev").c_str());
    f.reverseShare = std::atof(field("share").c_str());
    f.senseWindingPeak = std::atof(field("sense").c_str());
    f.reverseWhere = field("where");
    f.excessWhere = field("excess_where");
    std::string rest = field("boxes");
    std::replace(rest.begin(), rest.end(), '\n', ' ');
    while (!rest.empty()) {
        const size_t bar = rest.find(" || ");
        f.boxes.push_back(rest.substr(0, bar));
        rest = bar == std::string::npos ? "" : rest.substr(bar + 4);
    }
    if (line.empty()) f.problem = "no figures";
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
    else std::snprintf(v, sizeof v, "%s %.3g W", c.variant.c_str(), c.value);
    return v;
}

struct Row {
    EdgeCell cell;  // its turn-on; the steady state is the same with kind 1
    EdgeFigures on, steady;
};

std::string Judge(const Row& r, const Row& nominal, bool* failed) {
    std::string flags;
    const auto add = [&](const char* f) { flags += (flags.empty() ? "" : ","), flags += f; };
    if (r.on.forwardExcess > 0.0 || r.steady.forwardExcess > 0.0) add("EDGE");
    const auto reversed = [](const EdgeFigures& f) { return f.reverseShare > 0.01 && f.reverseCurrent > 1e-9; };
    if (reversed(r.on) || reversed(r.steady)) add("REV");
    if (!NewBoxes(r.on, nominal.on).empty() || !NewBoxes(r.steady, nominal.steady).empty()) add("BOX");
    // (Not judged where the turn-on was cut short of the nominal one's time.)
    const bool settled = r.cell.variant != "frequency" || r.cell.cycles < kMostCycles;
    if (settled && r.on.ran && r.steady.ran && r.on.vout != 0.0 && std::fabs(r.steady.vout / r.on.vout - 1.0) > 0.005)
        add("SS");
    // A run refused by name at Start is an answer; one that stopped without a name is not.
    if (!r.on.ran || !r.steady.ran) add("REFUSED");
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
    std::vector<std::string> designs;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--jobs") == 0 && k + 1 < argc) jobs = std::max(1, std::atoi(argv[++k]));
        else designs.push_back(argv[k]);
    }
    if (designs.empty()) {
        for (const RegressionDesign& d : RegressionDesigns()) designs.push_back(d.name);
        for (const char* e : kExamples) designs.push_back(std::string("example:") + e);
    }
    // The nominal runs first: the losses take a share of their output power.
    std::vector<EdgeCell> nominal;
    for (const std::string& d : designs) {
        nominal.push_back({d, "nominal", 0.0, 0, kSettledCycles});
        nominal.push_back({d, "nominal", 0.0, 1, kSteadyCycles});
    }
    const std::vector<EdgeFigures> base = RunAll(nominal, jobs);
    std::vector<double> nominalFrequency;
    for (const std::string& d : designs) nominalFrequency.push_back(EdgeCellFrequency({d, "nominal", 0.0, 0, 0.0}));
    std::vector<EdgeCell> cells;
    for (size_t k = 0; k < designs.size(); ++k) {
        const std::string& d = designs[k];
        const double power = base[2 * k].outputPower;
        std::vector<EdgeCell> one = {{d, "leakage", 1e-9}, {d, "leakage", 1e-8}, {d, "load", 10.0}};
        for (double f : kFrequencies) one.push_back({d, "frequency", f});
        for (const char* part : kEdgeLossParts) {
            one.push_back({d, std::string("loss:") + part, 1e-3});
            if (power > 0.0) one.push_back({d, std::string("loss:") + part, 0.1 * power});
        }
        // Hysteretic control sets its own frequency.
        const bool hysteretic = d == "hysteretic" || d == "hysteretic_caps";
        for (EdgeCell& c : one) {
            if (hysteretic && c.variant == "frequency") continue;
            // A settled turn-on of a slow clock would take hours: a few periods show its edges.
            // A faster one settles over the nominal turn-on's time, up to kMostCycles periods.
            const bool slow = c.variant == "frequency" && c.value < 100.0;
            c.kind = 0;
            c.cycles = slow ? 20 : kSettledCycles;
            if (c.variant == "frequency" && !slow && nominalFrequency[k] > 0.0)
                c.cycles = std::clamp(kSettledCycles * c.value / nominalFrequency[k], kSettledCycles, kMostCycles);
            cells.push_back(c);
            c.kind = 1;
            c.cycles = slow ? 20 : kSteadyCycles;
            cells.push_back(c);
        }
    }
    const std::vector<EdgeFigures> figures = RunAll(cells, jobs);

    std::printf("%-26s %-22s %10s %10s %8s %9s %-26s %10s %8s  %s\n", "design", "cell", "vout_on", "line_on",
                "excess", "rev_share", "rev_where", "vout_ss", "ss_pct", "verdict / new boxes");
    int failedCells = 0;
    for (size_t k = 0; k < designs.size(); ++k) {
        const Row nom{nominal[2 * k], base[2 * k], base[2 * k + 1]};
        std::vector<Row> rows = {nom};
        for (size_t i = 0; i < cells.size(); i += 2)
            if (cells[i].design == designs[k]) rows.push_back({cells[i], figures[i], figures[i + 1]});
        std::map<double, double> leakage;
        for (const Row& r : rows) {
            // A part the design does not have takes no loss: not a cell.
            if (r.on.ran && r.steady.ran && !r.on.held && !r.steady.held) continue;
            bool failed = false;
            std::string verdict = Judge(r, nom, &failed);
            std::vector<std::string> added = NewBoxes(r.on, nom.on);
            for (const std::string& b : NewBoxes(r.steady, nom.steady))
                if (std::find(added.begin(), added.end(), b) == added.end()) added.push_back(b);
            for (const std::string& b : added) verdict += " | " + b;
            if (!r.on.ran) verdict += " | " + r.on.problem;
            failedCells += failed ? 1 : 0;
            const EdgeFigures& worse = r.on.reverseShare >= r.steady.reverseShare ? r.on : r.steady;
            std::printf("%-26s %-22s %10.5g %10.5g %8.3g %9.3g %-26s %10.5g %8.3f  %s\n", r.cell.design.c_str(),
                        Label(r.cell).c_str(), r.on.vout, r.on.linePower,
                        std::max(r.on.forwardExcess, r.steady.forwardExcess), worse.reverseShare,
                        worse.reverseWhere.empty() ? "-" : worse.reverseWhere.c_str(), r.steady.vout,
                        r.on.vout != 0.0 ? 100.0 * (r.steady.vout / r.on.vout - 1.0) : 0.0, verdict.c_str());
            if (r.cell.variant == "leakage") leakage[r.cell.value] = r.on.linePower;
        }
        if (leakage.size() == 2 && nom.on.linePower > 0.0) {
            const double move = std::fabs(leakage.begin()->second - leakage.rbegin()->second) / nom.on.linePower;
            std::printf("%-26s %-22s %10s %10.5g %8s %9s %-26s %10s %8.3f  %s\n", designs[k].c_str(), "leakage 10->1 nH", "",
                        leakage.begin()->second, "", "", "line power moves (%)", "", 100.0 * move,
                        move > 0.01 ? "LEAK" : "ok");
            failedCells += move > 0.01 ? 1 : 0;
        }
        std::fflush(stdout);
    }
    std::printf("failed_cells=%d\n", failedCells);
    return 0;
}

// The oracle for the core-loss rule, run by hand in a Release build: every core loss a user can
// type is carried as entered or refused by name. Every regression design (the examples are
// regression designs written out byte for byte, ExamplesTest, and are covered by theirs), every
// part of it with a core loss (on every output), at several losses a decade (--per-decade, 3 by
// default, at 10^(e + (k + phase)/n): --phase shifts them off the last run's points) from 1 uW
// to 100 times its lossless steady state's output power, both ends included, one part at a
// time, as a turn-on and as a steady state. Each cell is
//   taken:   both kinds ran and the part's resistance took its loss within 3 % over the run's
//            last tenth (on an AC line over the whole line periods in it), measured here from
//            the run's steps (g·V² of the winding's step-end voltage), not from the search, with
//            no box the lossless run of that kind did not show;
//   refused: neither kind took a step, both with the same message naming a core loss;
//   FAIL also: a refusal whose figure for the most the part took is 0, not below the loss it
//            refuses, or not the most (a smaller loss of the part refused, or a larger carried);
//   noted:   a kind ran and said it ended before its operating point (the loss it took on its
//            way, or a steady state's warning that it has not settled), or that the resistance set before its sources' first change took another
//            loss over the run's end past it, the other carried within 3 %, and no other new box;
//   circuit: carried as a taken or noted cell is, where each box the lossless run lacks is the
//            circuit's own by the edge scan's rules, each kind run again as the edge scan's loss
//            cell: a part's breakdown within what the run's circuit can put on it, hysteretic
//            control's warning of a switching frequency far from its target where the run's own
//            periods lie as far (the grid's test derives such cells: CircuitBox, CircuitWarning);
//   FAIL:    anything else.
// A run is 2000 periods, or on an AC line at least five line periods, or the design's own
// analysis time where longer. The cells run in child
// processes (the engine keeps process-wide state: the current context's pointer, the step
// observer, the checks' latches, so two runs in one process are not independent), -j of them
// at once. Prints one row per cell and a summary.
//     pq_core_loss_scan [-j N] [--per-decade N] [--phase X] [DESIGN...]   the grid (all designs
//                                                           by default), with each cell's search CPU
//     pq_core_loss_scan [-j N] --points FILE                the cells FILE lists, one a line:
//                                                           DESIGN PART WATTS (points the grid does not hold)
//     pq_core_loss_scan --time [-j N] [DESIGN...]           the DC designs at 10 % and 30 %, with
//                                                           the search's CPU per cell and kind
//     pq_core_loss_scan DESIGN PART WATTS KIND PERIODS [LOAD_OHMS]   one run (DESIGN: a name, or a
//                                                           .SEF file)
// PART: xfmr, psense, line1, line2, lined, choke, skim, out2, out3, csense (output 1), the
// output parts with @k for output k (choke@4), none; or lc1: a line filter of 1 mH (In1) and
// 1 uF (Capacitor In) put in before the rectifier, with the loss on In1.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/timedomain/AnalFigures.h"
#include "analysis/timedomain/AnalThrd.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "platform/core/ReportSink.h"
#include "records/DbParts.h"

namespace {

const char* const kLineParts[] = {"xfmr", "psense", "line1", "line2", "lined"};
const char* const kOutputParts[] = {"choke", "skim", "out2", "out3", "csense"};

// "choke@3" -> ("choke", 2); "choke" -> ("choke", 0).
std::pair<std::string, int> Split(const std::string& part) {
    const size_t at = part.find('@');
    if (at == std::string::npos) return {part, 0};
    return {part.substr(0, at), std::max(0, std::min(3, std::atoi(part.c_str() + at + 1) - 1))};
}

COutputChoke* Choke(CPwrQuorraDoc& doc, int j) {
    switch (j) {
    case 1: return doc.GetOutputChoke2();
    case 2: return doc.GetOutputChoke3();
    case 3: return doc.GetOutputChoke4();
    default: return doc.GetOutputChoke1();
    }
}
C1StgOutputFilter* Filter1(CPwrQuorraDoc& doc, int j) {
    switch (j) {
    case 1: return doc.Get1StgOutputFilter2();
    case 2: return doc.Get1StgOutputFilter3();
    case 3: return doc.Get1StgOutputFilter4();
    default: return doc.Get1StgOutputFilter1();
    }
}
C2StgOutputFilter* Filter2(CPwrQuorraDoc& doc, int j) {
    switch (j) {
    case 1: return doc.Get2StgOutputFilter2();
    case 2: return doc.Get2StgOutputFilter3();
    case 3: return doc.Get2StgOutputFilter4();
    default: return doc.Get2StgOutputFilter1();
    }
}

double* LossOf(CPwrQuorraDoc& doc, const std::string& name) {
    const auto [part, j] = Split(name);
    if (part == "xfmr") return &doc.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss;
    if (part == "psense") return &doc.GetPrimarySection()->GetCurrentSenseTransformer().m_dCorePowerLoss;
    if (part == "choke") return &Choke(doc, j)->GetInductorOut1().m_dCorePowerLoss;
    if (part == "skim") return &Choke(doc, j)->GetSkimInductor().m_dCorePowerLoss;
    if (part == "line1" || part == "lc1") return &doc.GetLineFilter()->GetInductorIn1().m_dCorePowerLoss;
    if (part == "line2") return &doc.GetLineFilter()->GetInductorIn2().m_dCorePowerLoss;
    if (part == "lined") return &doc.GetLineFilter()->GetInductorDamp().m_dCorePowerLoss;
    if (part == "out2") return &Filter2(doc, j)->GetInductorOut2().m_dCorePowerLoss;
    if (part == "out3") return &Filter2(doc, j)->GetInductorOut3().m_dCorePowerLoss;
    if (part == "csense") return &Filter1(doc, j)->GetCurrentSenseTransformer().m_dCorePowerLoss;
    return nullptr;
}

// The part's core-loss slots (a line inductor has one per line phase); none by that name: 0.
int SlotsOf(const AnalysisContext& c, const std::string& name, const WindingLoss* out[kMaxLinePhases]) {
    const MagneticLossStore& l = c.engine.loss;
    const auto [part, j] = Split(name);
    const auto line = [&](int k) {
        for (int p = 0; p < kMaxLinePhases; ++p) out[p] = &l.line[p][k].w;
        return kMaxLinePhases;
    };
    if (part == "xfmr") return out[0] = &l.primary, 1;
    if (part == "choke") return out[0] = &l.choke[j], 1;
    if (part == "line1" || part == "lc1") return line(kLossFirstInductor);
    if (part == "line2") return line(kLossSecondInductor);
    if (part == "lined") return line(kLossDampingInductor);
    if (part == "skim") return out[0] = &l.output[j][kLossSkim].w, 1;
    if (part == "out2") return out[0] = &l.output[j][kLossSecondStage].w, 1;
    if (part == "out3") return out[0] = &l.output[j][kLossOutputDamping].w, 1;
    if (part == "csense") return out[0] = &l.output[j][kLossSensePrimary].w, 1;
    if (part == "psense") return out[0] = &l.primarySense[kLossPrimarySenseWinding].w, 1;
    return 0;
}

// Whether the design has the part with its loss reaching the engine, as the run's start sets
// its slots (ResetMagneticLosses): the part given 1 W, filled, and its slot looked at.
struct Shape {
    bool opened = false;
    double switchingPeriod = 0.0, linePeriod = 0.0, time = 0.0;  // s
};
bool HasPart(CPwrQuorraDoc& doc, const std::string& name, Shape* shape) {
    fw::RecordingSink quiet;
    fw::ScopedReportSink scoped(&quiet);
    if (!doc.PrepareAnalysis()) return false;
    bool has = false;
    {
        AnalysisRun run(doc.GetThreadParams());
        AnalysisContext* c = run.Context();
        if (c) {
            ResetMagneticLosses(*c);
            const MagneticLossStore& l = c->engine.loss;
            const auto [part, j] = Split(name);
            if (part == "xfmr") has = l.primaryOn && c->pPrimaryInput->transformerCoreLoss > 0.0;
            else if (part == "choke") has = j < c->pSettings->outputCount && l.chokeOn[j] && ChokeLossValues(*c, j).coreLoss > 0.0;
            else if (part == "line1") has = l.line[0][kLossFirstInductor].on && l.line[0][kLossFirstInductor].coreLoss > 0.0;
            else if (part == "line2") has = l.line[0][kLossSecondInductor].on && l.line[0][kLossSecondInductor].coreLoss > 0.0;
            else if (part == "lined") has = l.line[0][kLossDampingInductor].on && l.line[0][kLossDampingInductor].coreLoss > 0.0;
            else if (part == "psense") has = l.primarySense[0].on && l.primarySense[0].coreLoss > 0.0;
            else {
                const int k = part == "skim" ? kLossSkim : part == "out2" ? kLossSecondStage
                            : part == "out3" ? kLossOutputDamping : kLossSensePrimary;
                has = j < c->pSettings->outputCount && l.output[j][k].on && l.output[j][k].coreLoss > 0.0;
            }
            if (shape) {
                shape->opened = true;
                shape->switchingPeriod = c->pSettings->switchingPeriodSetting;
                shape->linePeriod = LinePeriod(*c);
                shape->time = doc.GetAnalysisConfig()->m_dTime;
            }
        }
    }
    doc.EndAnalysis();
    return has;
}

struct Result {
    bool ran = false;      // the run ended as a success
    bool stepped = false;  // it took steps (a refusal before the run takes none)
    bool held = false;
    double resistance = 0.0;  // the held core-loss resistance of the part (ohm; the first phase's)
    double vout = 0.0, taken = 0.0, line = 0.0, output = 0.0;
    // CPU of this thread from the run's start to its first step, or to its end where it took
    // none (s): the core-loss search and the run's own start; the lossless run's is the start
    // alone.
    double start = 0.0;
    std::string messages;  // " | " between them
};

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::string OneLine(std::string s) {
    for (char& ch : s)
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    return s;
}

// A regression design by name, or a design file (a name ending in .SEF), edited for one cell.
std::unique_ptr<CPwrQuorraDoc> OpenCell(const std::string& design, int32_t kind, const DesignEdit& edit,
                                        std::string* problem) {
    if (design.size() < 4 || design.compare(design.size() - 4, 4, ".SEF") != 0)
        return OpenEditedDesign(design, kind, edit, problem);
    std::unique_ptr<CPwrQuorraDoc> doc = OpenDesignHeadless(design, problem);
    if (!doc) return nullptr;
    edit(*doc);
    doc->GetAnalysisConfig()->SetAnalysisKind(kind);
    doc->CheckAllSections();
    return doc;
}

Result Run(const std::string& design, const std::string& part, double watts, int32_t kind, double periods,
           double load) {
    Result r;
    std::string problem;
    auto doc = OpenCell(design, kind, [&](CPwrQuorraDoc& d) {
        if (part == "lc1") {
            CLineFilter& f = *d.GetLineFilter();
            f.SetTopology(3);
            f.SetDefaults();
            f.GetInductorIn1().m_dInductance = 1e-3;
            f.GetCapacitorIn().m_dCapacitance = 1e-6;
        }
        if (double* loss = LossOf(d, part)) *loss = watts;
        if (load > 0.0) d.GetLoadNetwork1()->GetResistorLoad2().m_dResistance = load;
        d.CheckAllSections();
    }, &problem);
    if (!doc) {
        r.messages = OneLine(problem);
        return r;
    }
    // The part's power over the run's last tenth, on an AC line over the whole line periods in
    // it (at least one), as the figures' powers.
    double from = -1.0, span = 0.0, energy[kMaxLinePhases] = {};
    const WindingLoss* slots[kMaxLinePhases] = {};
    int count = -1;
    const double begun = ThreadSeconds();
    CRunFigures fig(0.0);
    HeadlessRun run = RunDesignHeadless(*doc, periods, &fig, nullptr, [&](const AnalysisContext& c) {
        if (count < 0) {
            r.start = ThreadSeconds() - begun;
            count = SlotsOf(c, part, slots);
            const double end = c.pSettings->endTime;
            from = PowerWindowStart(end, FigureWindowStart(end), SourcesPeriod(c));
        }
        if (c.stepState.time <= from) return;
        const double h = c.stepState.inverseTimeStepTermA;
        span += h;
        for (int p = 0; p < count; ++p) {
            const WindingLoss& w = *slots[p];
            energy[p] += w.conductance * w.voltagePrev * w.voltagePrev * h;
            // (The transformer's resistance also takes a share of the turn-off's ring, booked at its step.)
            if (&w == &c.engine.loss.primary) energy[p] += c.engine.turnOffCoreBooked;
        }
        if (count > 0) r.resistance = slots[0]->parallelResistance;
    });
    // Refused before a step: the search and the start were all of it.
    if (count < 0) r.start = ThreadSeconds() - begun;
    r.ran = run.ran != 0;
    if (r.ran) {
        r.vout = fig.OutputAverage();
        r.line = fig.InputPower();
        r.output = fig.OutputPower();
    }
    r.stepped = run.steps > 0;
    for (const std::string& m : run.messages) r.messages += (r.messages.empty() ? "" : " | ") + OneLine(m);
    if (!r.ran && r.messages.empty()) r.messages = OneLine(run.problem);
    // The phase farthest from the loss (the phases the part is in: those with a resistance).
    double worst = -1.0;
    for (int p = 0; p < count; ++p) {
        if (!(slots[p] && energy[p] > 0.0)) continue;
        const double taken = span > 0.0 ? energy[p] / span : 0.0;
        if (worst < 0.0 || std::fabs(taken - watts) > std::fabs(r.taken - watts)) r.taken = taken;
        worst = 0.0;
        r.held = true;
    }
    return r;
}

// The lossless run's figures needed: the output power over the run's end.
Result RunLossless(const std::string& design, int32_t kind, double periods) {
    Result r;
    std::string problem;
    auto doc = OpenCell(design, kind, [](CPwrQuorraDoc&) {}, &problem);
    if (!doc) {
        r.messages = OneLine(problem);
        return r;
    }
    CRunFigures fig(0.0);
    const double begun = ThreadSeconds();
    bool first = true;
    HeadlessRun run = RunDesignHeadless(*doc, periods, &fig, nullptr, [&](const AnalysisContext&) {
        if (first) r.start = ThreadSeconds() - begun;
        first = false;
    });
    r.ran = run.ran != 0;
    r.stepped = run.steps > 0;
    for (const std::string& m : run.messages) r.messages += (r.messages.empty() ? "" : " | ") + OneLine(m);
    if (!r.ran && r.messages.empty()) r.messages = OneLine(run.problem);
    r.vout = fig.OutputAverage();
    r.line = fig.InputPower();
    r.output = fig.OutputPower();
    return r;
}

void PrintMachine(const Result& r) {
    std::printf("ran=%d stepped=%d held=%d rp=%.6g vout=%.6g taken=%.6g line=%.6g output=%.6g start=%.6g messages=%s\n",
                r.ran ? 1 : 0, r.stepped ? 1 : 0, r.held ? 1 : 0, r.resistance, r.vout, r.taken, r.line, r.output,
                r.start, r.messages.c_str());
    std::fflush(stdout);
}

double Field(const std::string& line, const char* key) {
    const std::string k = std::string(key) + "=";
    size_t at = line.rfind(k, 0) == 0 ? 0 : line.find(" " + k);
    if (at == std::string::npos) return 0.0;
    if (at != 0) ++at;
    return std::atof(line.c_str() + at + k.size());
}

Result ParseMachine(const std::string& line) {
    Result r;
    r.ran = Field(line, "ran") != 0.0;
    r.stepped = Field(line, "stepped") != 0.0;
    r.held = Field(line, "held") != 0.0;
    r.resistance = Field(line, "rp");
    r.vout = Field(line, "vout");
    r.taken = Field(line, "taken");
    r.line = Field(line, "line");
    r.output = Field(line, "output");
    r.start = Field(line, "start");
    const size_t m = line.find(" messages=");
    if (m != std::string::npos) r.messages = line.substr(m + 10);
    while (!r.messages.empty() && (r.messages.back() == '\n' || r.messages.back() == '\r')) r.messages.pop_back();
    return r;
}

std::string g_self;

// What a child process of this program, run in the given mode on one cell, printed; false where
// it could not be started. *status: its exit status.
bool RunSelf(const char* mode, const std::string& design, const std::string& part, double watts, int32_t kind,
             double periods, std::string* out, int* status) {
    char command[1024];
    std::snprintf(command, sizeof command, "'%s' %s '%s' '%s' %.17g %d %.17g 2>/dev/null", g_self.c_str(), mode,
                  design.c_str(), part.c_str(), watts, kind, periods);
    FILE* pipe = popen(command, "r");
    if (!pipe) return false;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) *out += buffer;
    *status = pclose(pipe);
    return true;
}

// One run in a child process of this program.
Result RunChild(const std::string& design, const std::string& part, double watts, int32_t kind, double periods) {
    Result r;
    std::string out;
    int status = 0;
    if (!RunSelf("--one", design, part, watts, kind, periods, &out, &status)) {
        r.messages = "the child process could not be started";
        return r;
    }
    const size_t at = out.rfind("ran=");
    if (at == std::string::npos) {
        r.messages = "the child process ended without a result (status " + std::to_string(status) + ")";
        return r;
    }
    return ParseMachine(out.substr(at));
}

// The key a message is compared by: its text before the figures a box may add after a blank
// run (a breakdown box's voltage, rating and time, which differ from run to run), and the
// reset winding's note of its drain's ring before the peak it names: the circuit's own figure,
// which a loss that raises the primary's current takes to the switch's breakdown.
std::string Key(const std::string& message) {
    if (IsTurnOffRingNote(message)) return message.substr(0, message.find(" up to "));
    return message.substr(0, message.find("   "));
}

std::vector<std::string> SplitMessages(const std::string& all) {
    std::vector<std::string> out;
    std::string rest = all;
    while (!rest.empty()) {
        const size_t bar = rest.find(" | ");
        out.push_back(rest.substr(0, bar));
        rest = bar == std::string::npos ? "" : rest.substr(bar + 3);
    }
    return out;
}

// The messages of r that the lossless run of the same kind did not show. The ledger's unbooked
// share is the steps' and the run's own, not the loss's, as in the edge scan.
std::string NewMessages(const Result& r, const Result& base) {
    std::vector<std::string> known;
    for (const std::string& m : SplitMessages(base.messages)) known.push_back(Key(m));
    std::string out;
    for (const std::string& m : SplitMessages(r.messages))
        if (!IsUnbookedLossNote(m) && std::find(known.begin(), known.end(), Key(m)) == known.end())
            out += (out.empty() ? "" : " | ") + m;
    return out;
}

struct Cell {
    std::string design, part, label;
    double watts = 0.0, periods = 0.0;
    Result r[2];
    std::string verdict, why;
    // A FAIL carried as a taken or noted cell but for these boxes of each kind: the circuit's own?
    bool boxedOnly = false;
    std::vector<std::string> boxes[2];
};

bool Refused(const Result& r) { return !r.stepped && r.messages.find("core loss") != std::string::npos; }

// A run that ends before the converter reaches its operating point stands with the note that
// says so (the core loss it took on its way), a steady state with its warning that it has not
// settled (as the grid's test takes it: kilowatts across a transformer leave its magnetising
// current a few per cent from its point), and a steady state whose sources move it to
// another point with the one that says the loss is held from before the change: "noted", not a fault, where every other message is
// the lossless run's and the other kind is carried.
bool SaysNotReached(const std::string& messages) {
    for (const std::string& m : SplitMessages(messages))
        if (IsNotReachedNote(m) || IsHeldPastChangeNote(m) || SaysUnsettled(m)) return true;
    return false;
}
std::string WithoutNotReached(const std::string& messages) {
    std::string out;
    for (const std::string& m : SplitMessages(messages))
        if (!IsNotReachedNote(m) && !IsHeldPastChangeNote(m) && !SaysUnsettled(m)) out += (out.empty() ? "" : " | ") + m;
    return out;
}

// The figure a refusal gives as the most the part took (W; -1: none given).
double QuotedMost(const std::string& messages) {
    for (const char* key : {"the most one took was ", "the most a resistance within the window takes is "}) {
        const size_t at = messages.find(key);
        if (at != std::string::npos) return std::atof(messages.c_str() + at + std::strlen(key));
    }
    return -1.0;
}

void Judge(Cell& c, const Result base[2]) {
    const std::string added[2] = {NewMessages(c.r[0], base[0]), NewMessages(c.r[1], base[1])};
    bool taken = true, noted = true, said = false;
    // Carried (within 3 %, or a note that the run has not reached its point, the other kind
    // within) whatever boxes the lossless run lacks, and whether there are any.
    bool carried = true, within1 = false, boxed = false;
    for (int k = 0; k < 2; ++k) {
        const bool within = std::fabs(c.r[k].taken / c.watts - 1.0) <= 0.03;
        const bool ran = c.r[k].stepped && c.r[k].held;
        taken = taken && ran && within && added[k].empty();
        const bool note = c.r[k].ran && SaysNotReached(added[k]);
        said = said || note;
        const std::string rest = WithoutNotReached(added[k]);
        carried = carried && ran && (within || note);
        within1 = within1 || within;
        noted = noted && rest.empty();
        if (!rest.empty()) c.boxes[k] = SplitMessages(rest), boxed = true;
    }
    noted = noted && carried;
    const bool refused = Refused(c.r[0]) && Refused(c.r[1]) && c.r[0].messages == c.r[1].messages;
    c.verdict = taken ? "taken" : refused ? "refused" : noted && said ? "noted" : "FAIL";
    c.boxedOnly = c.verdict == "FAIL" && carried && within1 && boxed;
    if (!taken && !refused)
        for (int k = 0; k < 2; ++k)
            if (!added[k].empty()) c.why += "kind" + std::to_string(k) + ": " + added[k] + "  ";
}

std::string Carried(const Result& r, double watts) {
    char text[96];
    if (Refused(r)) return "refused";
    if (!r.stepped) return "not run";
    std::snprintf(text, sizeof text, "%.4g W (%+.1f %%)%s", r.taken, 100.0 * (r.taken / watts - 1.0), r.ran ? "" : " failed");
    return text;
}

// Each box of one kind's run as the edge scan's loss cell runs it (a child process), with
// whether it is the circuit's own and why: Key(the box's first line) to that.
struct Own {
    bool own = false;
    std::string why;
};
std::map<std::string, Own> RunCircuitChild(const std::string& design, const std::string& part, double watts, int32_t kind,
                                           double periods) {
    std::map<std::string, Own> out;
    std::string text;
    int status = 0;
    if (!RunSelf("--circuit", design, part, watts, kind, periods, &text, &status)) return out;
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        if (line.rfind("box=", 0) != 0) continue;
        const size_t a = line.find('\t'), b = line.find('\t', a == std::string::npos ? a : a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        out[Key(line.substr(a + 1, b - a - 1))] = {line.compare(4, a - 4, "1") == 0, line.substr(b + 1)};
    }
    return out;
}

// The child's side: each box of the edge scan's loss cell, "box=OWN<tab>BOX<tab>WHY".
int PrintCircuitBoxes(const std::string& design, const std::string& part, double watts, int32_t kind, double periods) {
    if (std::find(std::begin(kEdgeLossParts), std::end(kEdgeLossParts), part) == std::end(kEdgeLossParts)) return 0;
    const EdgeFigures f = RunEdgeCell({design, "loss:" + part, watts, kind, periods});
    for (const std::string& b : f.boxes) {
        std::string why;
        const bool own = BreakdownsWithinCircuit({&f}, b, &why) || ClockFarFromTarget(f, b, &why) ||
                         SenseCoreKeepsCurrent(f, b, &why);
        std::printf("box=%d\t%s\t%s\n", own ? 1 : 0, OneLine(b).c_str(), why.c_str());
    }
    return 0;
}

// Runs the jobs on n threads, each job in its own child process.
template <class Job>
void RunAll(std::vector<Job>& jobs, int n) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < n; ++t)
        pool.emplace_back([&] {
            for (size_t i = next++; i < jobs.size(); i = next++) jobs[i]();
        });
    for (std::thread& t : pool) t.join();
}

// The grid's losses for a lossless output power of `power` (W): `perDecade` a decade from
// kLeastLoss to kMostShare times the power, at 10^(e + (k + phase)/perDecade) (a phase off any
// round grid: the check next time uses points we do not know), and both ends.
constexpr double kLeastLoss = 1e-6;  // W
constexpr double kMostShare = 100.0;
std::vector<double> GridLosses(double power, int perDecade, double phase) {
    std::vector<double> out = {kLeastLoss};
    const double most = kMostShare * power;
    for (int e = -6; e <= int(std::ceil(std::log10(most))); ++e)
        for (int k = 0; k < perDecade; ++k) {
            const double w = std::pow(10.0, e + (k + phase) / perDecade);
            if (w > kLeastLoss * 1.01 && w < most / 1.01) out.push_back(w);
        }
    out.push_back(most);
    return out;
}

// timing: the DC designs alone at 10 % and 30 %, with the search's CPU per cell.
struct Point {
    std::string design, part;
    double watts = 0.0;
};

int Grid(int threads, std::vector<std::string> only, bool timing, int perDecade, double phase,
         const std::vector<Point>& points) {
    constexpr double kPeriods = 2000;
    const std::vector<double> kShares = {0.1, 0.3};
    struct Design {
        std::string name;
        bool ac = false;
        double periods = kPeriods;
        Result base[2];
        std::vector<std::string> parts;
    };
    for (const Point& p : points)
        if (std::find(only.begin(), only.end(), p.design) == only.end()) only.push_back(p.design);
    std::vector<Design> designs;
    for (const RegressionDesign& d : RegressionDesigns()) {
        if (!only.empty() && std::find(only.begin(), only.end(), d.name) == only.end()) continue;
        Design x;
        x.name = d.name;
        std::vector<std::string> names(std::begin(kLineParts), std::end(kLineParts));
        for (int j = 1; j <= 4; ++j)
            for (const char* p : kOutputParts) names.push_back(j == 1 ? std::string(p) : std::string(p) + "@" + std::to_string(j));
        for (const std::string& part : names) {
            std::string problem;
            auto doc = OpenEditedDesign(d.name, CAnalysisConfig::KIND_STEADY_STATE, [&](CPwrQuorraDoc& doc) {
                if (double* loss = LossOf(doc, part)) *loss = 1.0;
            }, &problem);
            Shape shape;
            if (doc && HasPart(*doc, part, &shape)) x.parts.push_back(part);
            // On an AC line at least five line periods: the measure holds whole ones. A design
            // that keeps a longer analysis time (a bulk charging slowly) runs that long.
            if (shape.opened && shape.switchingPeriod > 0.0) {
                x.ac = x.ac || shape.linePeriod > 0.0;
                if (shape.linePeriod > 0.0)
                    x.periods = std::max(x.periods, std::ceil(5.0 * shape.linePeriod / shape.switchingPeriod));
                if (shape.time > 0.0) x.periods = std::max(x.periods, std::ceil(shape.time / shape.switchingPeriod));
            }
        }
        if (!(timing && x.ac)) designs.push_back(x);
    }
    std::vector<std::function<void()>> jobs;
    for (Design& d : designs)
        for (int k = 0; k < 2; ++k)
            jobs.push_back([&d, k] { d.base[k] = RunChild(d.name, "none", 0.0, k, d.periods); });
    RunAll(jobs, threads);
    std::vector<Cell> cells;
    for (Design& d : designs) {
        if (!d.base[1].ran || !(d.base[1].output > 0.0)) {
            std::printf("design=%s lossless steady state not run: %s\n", d.name.c_str(), d.base[1].messages.c_str());
            continue;
        }
        if (!points.empty()) {
            for (const Point& p : points) {
                if (p.design != d.name) continue;
                if (std::find(d.parts.begin(), d.parts.end(), p.part) == d.parts.end()) {
                    std::printf("design=%s has no part %s with a core loss: not a cell\n", d.name.c_str(), p.part.c_str());
                    continue;
                }
                Cell c;
                c.design = d.name;
                c.part = p.part;
                c.watts = p.watts;
                c.periods = d.periods;
                cells.push_back(c);
            }
            continue;
        }
        std::vector<double> losses;
        if (timing)
            for (double s : kShares) losses.push_back(s * d.base[1].output);
        else
            losses = GridLosses(d.base[1].output, perDecade, phase);
        for (const std::string& part : d.parts)
            for (double w : losses) {
                Cell c;
                c.design = d.name;
                c.part = part;
                c.watts = w;
                c.periods = d.periods;
                cells.push_back(c);
            }
    }
    jobs.clear();
    std::mutex printing;
    for (Cell& c : cells)
        for (int k = 0; k < 2; ++k)
            jobs.push_back([&c, k, &printing] {
                c.r[k] = RunChild(c.design, c.part, c.watts, k, c.periods);
                std::lock_guard<std::mutex> lock(printing);
                std::fprintf(stderr, "done design=%s part=%s loss=%.4g kind=%d taken=%.4g ran=%d\n", c.design.c_str(),
                             c.part.c_str(), c.watts, k, c.r[k].taken, c.r[k].ran ? 1 : 0);
            });
    RunAll(jobs, threads);
    std::map<std::string, const Design*> byName;
    for (const Design& d : designs) byName[d.name] = &d;
    if (timing) {
        // The search's CPU: the cell's time to its first step less the lossless run's.
        std::printf("%-16s %-9s %-11s %-9s %-9s %-26s %-26s\n", "design", "part", "loss W", "search0 s", "search1 s",
                    "kind 0 carried", "kind 1 carried");
        double most = 0.0, sum = 0.0;
        int over = 0, n = 0;
        for (Cell& c : cells) {
            const Design& d = *byName[c.design];
            double s[2];
            for (int k = 0; k < 2; ++k) {
                s[k] = std::max(0.0, c.r[k].start - d.base[k].start);
                most = std::max(most, s[k]);
                sum += s[k];
                over += s[k] > 0.1 ? 1 : 0;
                ++n;
            }
            std::printf("%-16s %-9s %-11.4g %-9.3f %-9.3f %-26s %-26s\n", c.design.c_str(), c.part.c_str(), c.watts,
                        s[0], s[1], Carried(c.r[0], c.watts).c_str(), Carried(c.r[1], c.watts).c_str());
        }
        std::printf("\nsummary: %d searches, %d above 0.1 s, mean %.3f s, most %.3f s\n", n, over,
                    n ? sum / n : 0.0, most);
        std::fflush(stdout);
        return 0;
    }
    std::printf("%-16s %-9s %-11s %-26s %-26s %-9s %s\n", "design", "part", "loss W", "kind 0 carried", "kind 1 carried",
                "search s", "verdict");
    int taken = 0, refused = 0, noted = 0, failed = 0;
    std::vector<const Cell*> failures;
    // A refusal's figure ("the most one took was X") must be true: above 0, below the loss it
    // refuses, and the most the part takes at any loss: no loss under it refused, none over it
    // carried (a user told to stay under X, who does, is carried).
    std::map<std::string, std::pair<double, double>> quoted;  // design/part: least and most X quoted
    for (Cell& c : cells) {
        Judge(c, byName[c.design]->base);
        const double x = c.verdict == "refused" ? QuotedMost(c.r[1].messages) : -1.0;
        if (x < 0.0) continue;
        if (!(x > 0.0) || x >= c.watts) {
            c.verdict = "FAIL";
            char why[96];
            std::snprintf(why, sizeof why, "refused saying the most the part took was %.4g W  ", x);
            c.why += why;
        }
        auto& q = quoted.try_emplace(c.design + "/" + c.part, x, x).first->second;
        if (x > 0.0) q = {q.first > 0.0 ? std::min(q.first, x) : x, std::max(q.second, x)};
    }
    for (Cell& c : cells) {
        const auto q = quoted.find(c.design + "/" + c.part);
        if (q == quoted.end() || !(q->second.first > 0.0)) continue;
        char why[128] = "";
        if (c.verdict == "refused" && c.watts < q->second.second)
            std::snprintf(why, sizeof why, "refused under the %.4g W another refusal says the part took  ", q->second.second);
        else if (c.verdict == "taken" && c.watts > q->second.first)
            std::snprintf(why, sizeof why, "carried over the %.4g W a refusal says is the most  ", q->second.first);
        if (!*why) continue;
        c.verdict = "FAIL";
        c.why += why;
    }
    // The cells carried but for boxes the lossless run lacks, each kind run again as the edge
    // scan's loss cell: "circuit" where every such box is the circuit's own.
    jobs.clear();
    std::vector<std::map<std::string, Own>> owns(2 * cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        for (int k = 0; k < 2; ++k)
            if (cells[i].boxedOnly)
                jobs.push_back([&cells, &owns, i, k] {
                    const Cell& c = cells[i];
                    owns[2 * i + k] = RunCircuitChild(c.design, c.part, c.watts, k, c.periods);
                });
    RunAll(jobs, threads);
    int circuit = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        Cell& c = cells[i];
        if (!c.boxedOnly) continue;
        std::string why;
        bool own = true;
        for (int k = 0; k < 2 && own; ++k)
            for (const std::string& b : c.boxes[k]) {
                // (The edge cell keeps a box's first line, the scan its lines joined.)
                const std::map<std::string, Own>& seen = owns[2 * i + k];
                const auto at = std::find_if(seen.begin(), seen.end(), [&](const auto& e) {
                    return !e.first.empty() && Key(b).rfind(e.first, 0) == 0;
                });
                own = own && at != seen.end() && at->second.own;
                if (!own) break;
                why += "kind" + std::to_string(k) + ": " + at->second.why + "  ";
            }
        if (!own) continue;
        c.verdict = "circuit";
        c.why = why;
    }
    for (Cell& c : cells) {
        // The search's CPU, the longer kind's: the cell's time to its first step less the lossless run's.
        const Design& d = *byName[c.design];
        const double search = std::max({0.0, c.r[0].start - d.base[0].start, c.r[1].start - d.base[1].start});
        // A refusal's figure, for the next probe's points either side of it.
        if (c.verdict == "refused" && c.why.empty()) {
            char named[64];
            std::snprintf(named, sizeof named, "names %.6g W", QuotedMost(c.r[1].messages));
            c.why = named;
        }
        std::printf("%-16s %-9s %-11.4g %-26s %-26s %-9.2f %s%s%s\n", c.design.c_str(), c.part.c_str(), c.watts,
                    Carried(c.r[0], c.watts).c_str(), Carried(c.r[1], c.watts).c_str(), search, c.verdict.c_str(),
                    c.why.empty() ? "" : "  ", c.why.c_str());
        if (c.verdict == "taken") ++taken;
        else if (c.verdict == "refused") ++refused;
        else if (c.verdict == "noted") ++noted;
        else if (c.verdict == "circuit") ++circuit;
        else ++failed, failures.push_back(&c);
    }
    std::printf("\nsummary: %zu designs, %zu cells: %d taken, %d refused, %d noted, %d circuit, %d FAIL\n",
                designs.size(), cells.size(), taken, refused, noted, circuit, failed);
    for (const Cell* c : failures)
        std::printf("FAIL design=%s part=%s loss=%.6g kind0=\"%s\" kind1=\"%s\" messages0=\"%s\" messages1=\"%s\"\n",
                    c->design.c_str(), c->part.c_str(), c->watts, Carried(c->r[0], c->watts).c_str(),
                    Carried(c->r[1], c->watts).c_str(), c->r[0].messages.c_str(), c->r[1].messages.c_str());
    std::fflush(stdout);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    g_self = argv[0];
    if (argc >= 7 && std::string(argv[1]) == "--circuit")
        return PrintCircuitBoxes(argv[2], argv[3], std::atof(argv[4]), std::atoi(argv[5]), std::atof(argv[6]));
    if (argc >= 7 && std::string(argv[1]) == "--one") {
        const std::string part = argv[3];
        const int32_t kind = std::atoi(argv[5]);
        const double periods = std::atof(argv[6]);
        PrintMachine(part == "none" ? RunLossless(argv[2], kind, periods)
                                    : Run(argv[2], part, std::atof(argv[4]), kind, periods, 0.0));
        return 0;
    }
    int threads = 3;
    bool timing = false;
    int perDecade = 3;
    double phase = 0.37;
    std::vector<std::string> only;
    std::vector<Point> points;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--time") timing = true;
        else if (a == "--points" && i + 1 < argc) {
            FILE* f = std::fopen(argv[++i], "r");
            if (!f) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            char design[128], part[32];
            double watts = 0.0;
            while (std::fscanf(f, "%127s %31s %lf", design, part, &watts) == 3) points.push_back({design, part, watts});
            std::fclose(f);
            if (points.empty()) {
                std::fprintf(stderr, "%s lists no cell (DESIGN PART WATTS a line)\n", argv[i]);
                return 2;
            }
        }
        else if (a == "-j" && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
        else if (a == "--per-decade" && i + 1 < argc) perDecade = std::max(1, std::atoi(argv[++i]));
        else if (a == "--phase" && i + 1 < argc) phase = std::fmod(std::fabs(std::atof(argv[++i])), 1.0);
        else if (i == 1 && argc >= 6 && a != "-j") {
            const double load = argc >= 7 ? std::atof(argv[6]) : 0.0;
            const Result r = Run(argv[1], argv[2], std::atof(argv[3]), std::atoi(argv[4]), std::atof(argv[5]), load);
            std::printf("design=%s part=%s loss=%s kind=%s ", argv[1], argv[2], argv[3], argv[4]);
            PrintMachine(r);
            return 0;
        } else if (a[0] == '-') {
            // (--help included: a word the scan does not know is no design to scan.)
            std::fprintf(stderr, "usage: pq_core_loss_scan [-j N] [--time] [--per-decade N] [--phase F] "
                                 "[--points FILE] [DESIGN ...]\n");
            return 2;
        } else only.push_back(a);
    }
    // Each design named must be a regression design: a misspelt one would scan nothing and pass.
    for (const std::string& name : only) {
        const std::vector<RegressionDesign>& all = RegressionDesigns();
        if (std::none_of(all.begin(), all.end(), [&](const RegressionDesign& d) { return d.name == name; })) {
            std::fprintf(stderr, "pq_core_loss_scan: no regression design %s\n", name.c_str());
            return 2;
        }
    }
    return Grid(threads, only, timing, perDecade, phase, points);
}

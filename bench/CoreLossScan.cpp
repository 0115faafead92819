// Core losses on the regression designs, run by hand: each inductor and transformer of each
// design given a core loss of 1 % of its output power, one at a time, run as a 2000-period
// turn-on and as a 2000-period steady state; prints what the part's core-loss resistance took
// against the loss over each run's last tenth, the output, the messages, and a verdict: taken
// (within 3 % in both kinds, no message the lossless run of that kind did not show), refused
// (by the same message naming a core loss in both kinds), or FAIL. With arguments, one run:
//     pq_core_loss_scan DESIGN PART WATTS KIND PERIODS [LOAD_OHMS]
// PART: xfmr, choke, line1, line2, lined, skim, out2, out3, csense, psense; or lc1: a line filter
// of 1 mH (In1) and 1 uF (Capacitor In) put in before the rectifier, with the loss on In1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

const char* const kParts[] = {"xfmr", "choke", "line1", "line2", "lined", "skim", "out2", "out3", "csense", "psense"};

double* LossOf(CPwrQuorraDoc& doc, const std::string& part) {
    if (part == "xfmr") return &doc.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss;
    if (part == "psense") return &doc.GetPrimarySection()->GetCurrentSenseTransformer().m_dCorePowerLoss;
    if (part == "choke") return &doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss;
    if (part == "skim") return &doc.GetOutputChoke1()->GetSkimInductor().m_dCorePowerLoss;
    if (part == "line1" || part == "lc1") return &doc.GetLineFilter()->GetInductorIn1().m_dCorePowerLoss;
    if (part == "line2") return &doc.GetLineFilter()->GetInductorIn2().m_dCorePowerLoss;
    if (part == "lined") return &doc.GetLineFilter()->GetInductorDamp().m_dCorePowerLoss;
    if (part == "out2") return &doc.Get2StgOutputFilter1()->GetInductorOut2().m_dCorePowerLoss;
    if (part == "out3") return &doc.Get2StgOutputFilter1()->GetInductorOut3().m_dCorePowerLoss;
    if (part == "csense") return &doc.Get1StgOutputFilter1()->GetCurrentSenseTransformer().m_dCorePowerLoss;
    return nullptr;
}

// The part's own core-loss slot (nullptr: none by that name).
const WindingLoss* SlotOf(const AnalysisContext& c, const std::string& part) {
    const MagneticLossStore& l = c.engine.loss;
    if (part == "xfmr") return &l.primary;
    if (part == "choke") return &l.choke[0];
    if (part == "line1" || part == "lc1") return &l.line[0][kLossFirstInductor].w;
    if (part == "line2") return &l.line[0][kLossSecondInductor].w;
    if (part == "lined") return &l.line[0][kLossDampingInductor].w;
    if (part == "skim") return &l.output[0][kLossSkim].w;
    if (part == "out2") return &l.output[0][kLossSecondStage].w;
    if (part == "out3") return &l.output[0][kLossOutputDamping].w;
    if (part == "csense") return &l.output[0][kLossSensePrimary].w;
    if (part == "psense") return &l.primarySense[kLossPrimarySenseWinding].w;
    return nullptr;
}

// What the part's core-loss resistance takes in the step: g·V² of its winding's step-end voltage.
double ShuntPower(const AnalysisContext& c, const std::string& part) {
    const WindingLoss* w = SlotOf(c, part);
    return w ? w->conductance * w->voltagePrev * w->voltagePrev : 0.0;
}

// The part's held core-loss resistance (ohm; 0: none).
double HeldResistance(const AnalysisContext& c, const std::string& part) {
    const MagneticLossStore::HeldPoint& p = c.engine.loss.point;
    if (part == "xfmr") return p.primary;
    if (part == "choke") return p.choke[0];
    if (part == "line1" || part == "lc1") return p.line[0][kLossFirstInductor];
    if (part == "line2") return p.line[0][kLossSecondInductor];
    if (part == "lined") return p.line[0][kLossDampingInductor];
    if (part == "skim") return p.output[0][kLossSkim];
    if (part == "out2") return p.output[0][kLossSecondStage];
    if (part == "out3") return p.output[0][kLossOutputDamping];
    if (part == "csense") return p.output[0][kLossSensePrimary];
    if (part == "psense") return p.primarySense[kLossPrimarySenseWinding];
    return 0.0;
}

struct Result {
    bool ran = false, held = false;
    double resistance = 0.0;  // the held core-loss resistance of the part (ohm)
    double vout = 0.0, taken = 0.0, line = 0.0, output = 0.0;
    std::string messages;
};

Result Run(const std::string& design, const std::string& part, double watts, int32_t kind, double periods,
           double load) {
    Result r;
    std::string problem;
    auto doc = OpenEditedDesign(design, kind, [&](CPwrQuorraDoc& d) {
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
        r.messages = problem;
        return r;
    }
    double period = 0.0;
    CRunFigures fig(0.0);
    double span = 0.0, energy = 0.0, from = 0.0;
    HeadlessRun run = RunDesignHeadless(*doc, periods, &fig, nullptr, [&](const AnalysisContext& c) {
        period = c.stepState.switchingPeriod;
        from = FigureWindowStart(periods * period);
        r.resistance = HeldResistance(c, part);
        if (r.resistance > 0.0) r.held = true;
        if (c.stepState.time < from) return;
        const double h = c.stepState.inverseTimeStepTermA;
        span += h;
        energy += ShuntPower(c, part) * h;
    });
    r.ran = run.ran != 0;
    for (const std::string& m : run.messages) {
        std::string one = m;
        for (char& ch : one)
            if (ch == '\n') ch = ' ';
        r.messages += (r.messages.empty() ? "" : " | ") + one;
    }
    if (!r.ran && r.messages.empty()) r.messages = run.problem;
    r.vout = fig.OutputAverage();
    r.line = fig.InputPower();
    r.output = fig.OutputPower();
    r.taken = span > 0.0 ? energy / span : 0.0;
    return r;
}

// The messages of r that the lossless run of the same kind did not show.
std::string NewMessages(const Result& r, const Result& base) {
    if (!r.ran) return r.messages;
    std::string out, rest = r.messages;
    while (!rest.empty()) {
        const size_t bar = rest.find(" | ");
        const std::string one = rest.substr(0, bar);
        if (base.messages.find(one) == std::string::npos) out += (out.empty() ? "" : " | ") + one;
        rest = bar == std::string::npos ? "" : rest.substr(bar + 3);
    }
    return out;
}

void Print(const char* design, const char* part, double watts, int32_t kind, const Result& r) {
    std::printf("design=%s part=%s loss=%.4g kind=%d ran=%d rp=%.5g vout=%.5g taken=%.4g taken_share=%.4f line_power=%.5g "
                "output_power=%.5g messages=\"%s\"\n",
                design, part, watts, kind, r.ran ? 1 : 0, r.resistance, r.vout, r.taken, watts > 0.0 ? r.taken / watts : 0.0, r.line,
                r.output, r.messages.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 6) {
        const double load = argc >= 7 ? std::atof(argv[6]) : 0.0;
        const Result r = Run(argv[1], argv[2], std::atof(argv[3]), std::atoi(argv[4]), std::atof(argv[5]), load);
        Print(argv[1], argv[2], std::atof(argv[3]), std::atoi(argv[4]), r);
        return 0;
    }
    // Both kinds over 2000 periods: a steady state on an AC line over whole line periods.
    constexpr double kPeriods = 2000;
    for (const RegressionDesign& d : RegressionDesigns()) {
        const Result base[2] = {Run(d.name, "", 0.0, 0, kPeriods, 0.0), Run(d.name, "", 0.0, 1, kPeriods, 0.0)};
        if (!base[1].ran || !(base[1].output > 0.0)) {
            std::printf("design=%s lossless steady state not run: %s\n", d.name, base[1].messages.c_str());
            continue;
        }
        const double watts = 0.01 * base[1].output;
        for (const char* part : kParts) {
            Result r[2];
            r[0] = Run(d.name, part, watts, 0, kPeriods, 0.0);
            // A part the design does not have takes nothing and is not judged.
            if (r[0].ran && !r[0].held) continue;
            r[1] = Run(d.name, part, watts, 1, kPeriods, 0.0);
            Print(d.name, part, watts, 0, r[0]);
            Print(d.name, part, watts, 1, r[1]);
            const std::string added[2] = {NewMessages(r[0], base[0]), NewMessages(r[1], base[1])};
            const bool taken = r[0].ran && r[1].ran && std::fabs(r[0].taken / watts - 1.0) < 0.03 &&
                               std::fabs(r[1].taken / watts - 1.0) < 0.03 && added[0].empty() && added[1].empty();
            const bool refused = !r[0].ran && !r[1].ran && r[0].messages == r[1].messages &&
                                 r[0].messages.find("core loss") != std::string::npos;
            std::printf("verdict design=%s part=%s loss=%.4g rp=%.5g share0=%.4f share1=%.4f vout0=%.5g vout1=%.5g "
                        "base_vout1=%.5g result=%s new0=\"%s\" new1=\"%s\"\n",
                        d.name, part, watts, r[1].resistance, r[0].taken / watts, r[1].taken / watts, r[0].vout,
                        r[1].vout, base[1].vout, taken ? "taken" : refused ? "refused" : "FAIL", added[0].c_str(),
                        added[1].c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}

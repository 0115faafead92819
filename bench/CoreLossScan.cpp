// Core losses on the regression designs, run by hand: each inductor and transformer of each
// design given a core loss of 1 % of its output power, one at a time, run as a 2000-period
// turn-on and as a steady state; prints what the core-loss resistances took against the loss,
// the output, and the messages (a refusal names the part). With arguments, one run:
//     pq_core_loss_scan DESIGN PART WATTS KIND PERIODS [LOAD_OHMS]
// PART: xfmr, choke, line1, line2, lined, skim, out2, out3, csense, psense.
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
    if (part == "line1") return &doc.GetLineFilter()->GetInductorIn1().m_dCorePowerLoss;
    if (part == "line2") return &doc.GetLineFilter()->GetInductorIn2().m_dCorePowerLoss;
    if (part == "lined") return &doc.GetLineFilter()->GetInductorDamp().m_dCorePowerLoss;
    if (part == "out2") return &doc.Get2StgOutputFilter1()->GetInductorOut2().m_dCorePowerLoss;
    if (part == "out3") return &doc.Get2StgOutputFilter1()->GetInductorOut3().m_dCorePowerLoss;
    if (part == "csense") return &doc.Get1StgOutputFilter1()->GetCurrentSenseTransformer().m_dCorePowerLoss;
    return nullptr;
}

// What every core-loss resistance takes in the step: g·V² of its winding's step-end voltage.
double ShuntPower(const AnalysisContext& c) {
    const MagneticLossStore& l = c.engine.loss;
    auto p = [](const WindingLoss& w) { return w.conductance * w.voltagePrev * w.voltagePrev; };
    double sum = p(l.primary);
    for (int32_t j = 0; j < c.pSettings->outputCount; ++j) sum += p(l.choke[j]);
    for (const auto& phase : l.line)
        for (const InductorLoss& x : phase) sum += x.on ? p(x.w) : 0.0;
    for (int32_t j = 0; j < c.pSettings->outputCount; ++j)
        for (const InductorLoss& x : l.output[j]) sum += x.on ? p(x.w) : 0.0;
    for (const InductorLoss& x : l.primarySense) sum += x.on ? p(x.w) : 0.0;
    return sum;
}

// The part's held core-loss resistance (ohm; 0: none).
double HeldResistance(const AnalysisContext& c, const std::string& part) {
    const MagneticLossStore::HeldPoint& p = c.engine.loss.point;
    if (part == "xfmr") return p.primary;
    if (part == "choke") return p.choke[0];
    if (part == "line1") return p.line[0][kLossFirstInductor];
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
        if (ShuntPower(c) > 0.0 || c.engine.loss.point.primary > 0.0) r.held = true;
        r.resistance = HeldResistance(c, part);
        if (c.stepState.time < from) return;
        const double h = c.stepState.inverseTimeStepTermA;
        span += h;
        energy += ShuntPower(c) * h;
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
    for (const RegressionDesign& d : RegressionDesigns()) {
        const Result base = Run(d.name, "", 0.0, 1, 200, 0.0);
        if (!base.ran || !(base.output > 0.0)) {
            std::printf("design=%s lossless steady state not run: %s\n", d.name, base.messages.c_str());
            continue;
        }
        const double watts = 0.01 * base.output;
        for (const char* part : kParts) {
            for (const int32_t kind : {0, 1}) {
                const Result r = Run(d.name, part, watts, kind, kind == 0 ? 2000 : 200, 0.0);
                // A part the design does not have takes nothing and is not listed.
                if (r.ran && !r.held) break;
                Print(d.name, part, watts, kind, r);
            }
        }
    }
    return 0;
}

// A core-loss resistance Rp = c/P_core from the running mean square voltage c of its winding
// (AnalMLoss.h): a turn-on's first periods put a volt or two across an output choke, where
// any core loss is more than the winding can take. Held at the winding's rms voltage over its
// rms current there, the shunt cannot short the winding, takes the entered loss once the
// converter is up, and a loss the winding cannot take at the operating point stops a run that
// starts there with a message naming the part.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "records/DbParts.h"

namespace {

using DesignEdit = std::function<void(CPwrQuorraDoc&)>;
using Quantity = std::function<double(const AnalysisContext&)>;

struct ShuntFigures {
    HeadlessRun run;
    double vout = 0.0;   // output 1 over the run's last tenth (V)
    double power = 0.0;  // the shunt's mean power over the same (W)
};

ShuntFigures RunWithLoss(const char* design, int32_t kind, double cycles, const DesignEdit& set,
                         const Quantity& power) {
    ShuntFigures r;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign(design, &problem);
    if (!doc) {
        r.run.problem = problem;
        return r;
    }
    set(*doc);
    doc->GetAnalysisConfig()->SetAnalysisKind(kind);
    doc->CheckAllSections();
    const double from = FigureWindowStart(cycles * 1e-5);
    CRunFigures fig(from);
    double span = 0.0, energy = 0.0;
    r.run = RunDesignHeadless(*doc, cycles, &fig, nullptr, [&](const AnalysisContext& c) {
        if (c.stepState.time < from) return;
        const double h = c.stepState.inverseTimeStepTermA;
        span += h;
        energy += power(c) * h;
    });
    r.vout = fig.OutputAverage();
    if (span > 0.0) r.power = energy / span;
    return r;
}

// Output 1's choke shunt: g·V² with V its winding's voltage from the step's branch current.
double ChokeShuntPower(const AnalysisContext& c) {
    const MagneticLossStore& l = c.engine.loss;
    const double v = l.chokeWinding[0].z * c.engine.output[0].chokeCurrent + l.chokeWinding[0].e;
    return l.chokeConductance[0] * v * v;
}

double SkimShuntPower(const AnalysisContext& c) {
    const double v = c.outputChoke[0].skimVoltage;
    return c.engine.loss.output[0][kLossSkim].conductance * v * v;
}

DesignEdit ChokeLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts; };
}

}  // namespace

// magnetic_losses' choke (100 uH, about 19.5 V rms and 2.1 A rms at the operating point: 41 VA)
// with 10 W: within reach, the shunt takes it, from a turn-on as from the steady state, and
// the turn-on comes up where the steady state settles (within 1 %). Without the hold the
// turn-on's third period set Rp = 0.55 V²/10 W = 55 mohm and the means ran away to a short
// (21.8 V out). The turn-on's means still carry its first periods after 2000 (their mean
// square voltage below the operating point's), so its shunt takes a little more: 5 %. The
// same choke with 50 W, beyond its winding, is refused by the steady state, whose means start
// at the operating point. skim_choke's skim inductor with 0.2 W (the steady state's shunt takes
// it, CoreLossShuntTest.cpp) runs from a turn-on too: its soft start is no reason to refuse it.
TEST(CoreLossTurnOn, TheShuntTakesTheLossOrTheRunSaysWhy) {
    struct Case {
        const char* name;
        const char* design;
        int32_t kind;
        double cycles;
        DesignEdit set;
        Quantity power;
        double loss;          // W the shunt takes (0: refused)
        double tolerance;     // of the loss
        const char* message;  // the refusal's words
    };
    const char* choke = "core loss of the output choke of output 1";
    const Case cases[] = {
        {"10 W, turn-on", "magnetic_losses", CAnalysisConfig::KIND_TURN_ON, 2000, ChokeLoss(10.0), ChokeShuntPower, 10.0,
         0.05, nullptr},
        {"10 W, steady state", "magnetic_losses", CAnalysisConfig::KIND_STEADY_STATE, 200, ChokeLoss(10.0),
         ChokeShuntPower, 10.0, 0.02, nullptr},
        {"50 W, steady state", "magnetic_losses", CAnalysisConfig::KIND_STEADY_STATE, 200, ChokeLoss(50.0),
         ChokeShuntPower, 0.0, 0.0, choke},
        {"skim 0.2 W, turn-on", "skim_choke", CAnalysisConfig::KIND_TURN_ON, 2000,
         [](CPwrQuorraDoc& doc) { doc.GetOutputChoke1()->GetSkimInductor().m_dCorePowerLoss = 0.2; }, SkimShuntPower,
         0.2, 0.05, nullptr},
    };
    ShuntFigures results[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const ShuntFigures& r = results[i] = RunWithLoss(c.design, c.kind, c.cycles, c.set, c.power);
        if (c.message) {
            EXPECT_NE(r.run.ran, 1);
            EXPECT_NE(r.run.problem.find(c.message), std::string::npos) << r.run.problem;
            continue;
        }
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        EXPECT_NEAR(r.power, c.loss, c.tolerance * c.loss);
    }
    EXPECT_NEAR(results[0].vout, results[1].vout, 0.01 * results[1].vout);
}

// A core-loss resistance Rp = c/P_core from the mean square voltage c of its winding
// (AnalMLoss.h): the shunt takes the entered loss, from a turn-on as from the steady state, and
// both come to the same output; a loss no resistance across the winding can take in the circuit
// stops both with a message naming the part. A turn-on puts the resistance in place once its
// winding's voltage has come up: from the soft start's first periods (a volt or two across an
// output choke) it would short the winding.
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
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(design, kind, set, &problem);
    if (!doc) {
        r.run.problem = problem;
        return r;
    }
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


DesignEdit SkimLoss(double henries, double watts) {
    return [henries, watts](CPwrQuorraDoc& doc) {
        CInductor& skim = doc.GetOutputChoke1()->GetSkimInductor();
        skim.m_dInductance = henries;
        skim.m_dCorePowerLoss = watts;
    };
}

// ac_bridge (60 V, 400 Hz) behind a 1 mH / 1 uF line filter (Inductor In1, Capacitor In, a
// 1 uH Inductor In2) with the given core loss on In1.
DesignEdit LineFilterLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) {
        CLineFilter& f = *doc.GetLineFilter();
        f.SetTopology(3);
        f.SetDefaults();
        f.GetInductorIn1().m_dInductance = 1e-3;
        f.GetInductorIn1().m_dDcResistance = f.GetInductorIn1().m_dAcResistance = 0.1;
        f.GetInductorIn1().m_dCorePowerLoss = watts;
        f.GetCapacitorIn().m_dCapacitance = 1e-6;
        f.GetInductorIn2().m_dInductance = 1e-6;
        f.GetInductorIn2().m_dDcResistance = f.GetInductorIn2().m_dAcResistance = 0.01;
    };
}

double LineFilterShuntPower(const AnalysisContext& c) {
    const double v = c.linePhase[0].firstInductorVoltage;
    return c.engine.loss.line[0][kLossFirstInductor].conductance * v * v;
}

DesignEdit PrimarySenseLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetPrimarySection()->GetCurrentSenseTransformer().m_dCorePowerLoss = watts; };
}

double PrimarySenseShuntPower(const AnalysisContext& c) {
    const double v = c.primary.senseXfmrVoltage;
    return c.engine.loss.primarySense[kLossPrimarySenseWinding].conductance * v * v;
}

}  // namespace

// Each case runs as a turn-on and as a steady state; both take the loss (within the tolerance)
// and give the same output (within 0.5 %), or both stop with the message naming the part.
//   first_config, 50 W on its choke (100 uH; 19.6 V rms and 2.1 A rms at the operating point,
//   so more than its Vrms·Irms): a fixed resistance across the winding in an independent
//   circuit simulator runs steadily at 10.10 V, taking 49.8 W; both runs within 3 % of each
//   figure. (The same engine with the resistance fixed: 7.0 ohm takes 49.5 W at 9.99 V.) With
//   the winding's current dropped whenever both rectifiers let go (the branch open, the current
//   circulating in the resistance) 7 ohm gave 6.9 V; with the resistance held at Vrms/Irms the
//   turn-on oscillated between 5.5 and 12.4 V; at half c/P the turn-on did not come up.
//   first_config, 100 W: a fixed resistance takes at most 67 W there (at about 3 ohm: 4 ohm
//   66 W, 2 ohm 64 W, 1 ohm 47 W): beyond reach, refused.
//   magnetic_losses, 10 W: within reach.
//   skim_choke's skim at 1 nH with 1 mW: its voltage is mostly its 20 mohm drop (0.12 V rms),
//   so a resistance of some 15 ohm across it takes the loss.
//   ac_bridge's 1 mH line filter inductor with 0.5 W: its voltage swings with the line, so the
//   means span a line period; the figures over two line periods (a fixed 90 ohm takes 0.496 W
//   at 11.553 V, against 11.898 V without the loss).
//   sense_droop's primary current sense transformer with 0.1 mW, from a turn-on too.
TEST(CoreLossTurnOn, TheShuntTakesTheLossOrTheRunSaysWhy) {
    struct Case {
        const char* name;
        const char* design;
        double cycles;
        DesignEdit set;
        Quantity power;
        double loss;          // W the shunt takes (0: refused)
        double tolerance;     // of the loss
        double vout;          // the reference output (0: none)
        const char* message;  // the refusal's words
    };
    const char* choke = "core loss of the output choke of output 1";
    const Case cases[] = {
        {"first_config 50 W", "first_config", 3000, ChokeLoss(50.0), ChokeShuntPower, 49.8, 0.03, 10.10, nullptr},
        {"first_config 100 W", "first_config", 3000, ChokeLoss(100.0), ChokeShuntPower, 0.0, 0.0, 0.0, choke},
        {"magnetic_losses 10 W", "magnetic_losses", 2000, ChokeLoss(10.0), ChokeShuntPower, 10.0, 0.03, 0.0, nullptr},
        {"skim 1 nH, 1 mW", "skim_choke", 2000, SkimLoss(1e-9, 1e-3), SkimShuntPower, 1e-3, 0.03, 0.0, nullptr},
        {"line filter 0.5 W", "ac_bridge", 5000, LineFilterLoss(0.5), LineFilterShuntPower, 0.5, 0.03, 0.0, nullptr},
        {"primary sense 0.1 mW", "sense_droop", 1000, PrimarySenseLoss(1e-4), PrimarySenseShuntPower, 1e-4, 0.03, 0.0,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShuntFigures r[2];
        const int32_t kinds[2] = {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE};
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(kinds[k]);
            r[k] = RunWithLoss(c.design, kinds[k], c.cycles, c.set, c.power);
            if (c.message) {
                EXPECT_NE(r[k].run.ran, 1);
                EXPECT_NE(r[k].run.problem.find(c.message), std::string::npos) << r[k].run.problem;
                continue;
            }
            ASSERT_EQ(r[k].run.ran, 1) << r[k].run.problem;
            EXPECT_NEAR(r[k].power, c.loss, c.tolerance * c.loss);
            if (c.vout > 0.0) {
                EXPECT_NEAR(r[k].vout, c.vout, 0.03 * c.vout);
            }
        }
        if (!c.message) {
            EXPECT_NEAR(r[0].vout, r[1].vout, 0.005 * r[1].vout);
        }
    }
}

// A loss too small for any resistance to stand for it (a subnormal watt figure: its resistance
// overflows) runs as no loss, in both kinds, instead of stopping the run.
TEST(CoreLossTurnOn, ASubnormalLossRunsAsNone) {
    const int32_t kinds[2] = {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE};
    for (int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        const ShuntFigures none = RunWithLoss("first_config", kind, 300, ChokeLoss(0.0), ChokeShuntPower);
        const ShuntFigures tiny = RunWithLoss("first_config", kind, 300, ChokeLoss(5e-315), ChokeShuntPower);
        ASSERT_EQ(none.run.ran, 1) << none.run.problem;
        ASSERT_EQ(tiny.run.ran, 1) << tiny.run.problem;
        EXPECT_NEAR(tiny.vout, none.vout, 1e-9 * none.vout);
        EXPECT_EQ(tiny.power, 0.0);
    }
}

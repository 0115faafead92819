// A core-loss resistance Rp = c/P_core from the mean square voltage c of its winding
// (AnalMLoss.h): the shunt takes the entered loss, from a turn-on as from the steady state, and
// both come to the same output; a loss no resistance across the winding can take in the circuit
// stops both with a message naming the part. The resistance is across the winding from a run's
// first step, started at the operating point's c/P; it is lowered only once the winding's
// voltage has come up (from the soft start's first periods, a volt or two across an output
// choke, it would short the winding), and it moves over each period's steps.
#include <gtest/gtest.h>

#include <cmath>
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
#include "platform/core/Format.h"
#include "records/DbParts.h"
#include "resources/StringTable.h"

namespace {

using Quantity = std::function<double(const AnalysisContext&)>;

struct ShuntFigures {
    HeadlessRun run;
    double vout = 0.0;   // output 1 over the run's last tenth (V)
    double power = 0.0;  // the shunt's mean power over the same (W)
    double peak = 0.0;   // the largest |watched quantity| from the 20th period on
    double periods = 0.0;  // periods run (to the refusal, when refused)
};

ShuntFigures RunWithLoss(const char* design, int32_t kind, double cycles, const DesignEdit& set,
                         const Quantity& power, const Quantity& watch = nullptr) {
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
        r.periods = c.stepState.time / c.stepState.switchingPeriod;
        if (watch && r.periods >= 20.0) r.peak = std::fmax(r.peak, std::fabs(watch(c)));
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

DesignEdit ChokeLossAtLoad(double watts, double ohms) {
    return [watts, ohms](CPwrQuorraDoc& doc) {
        doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts;
        doc.GetLoadNetwork1()->GetResistorLoad2().m_dResistance = ohms;
    };
}

DesignEdit CapacitorSenseLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.Get1StgOutputFilter1()->GetCurrentSenseTransformer().m_dCorePowerLoss = watts; };
}

double ChokeWindingVoltage(const AnalysisContext& c) { return c.outputChoke[0].windingVoltage; }
double SenseSecondaryVoltage(const AnalysisContext& c) { return c.outputFilter[0].csValue14; }

double CapacitorSenseShuntPower(const AnalysisContext& c) {
    const double v = c.outputFilter[0].csValue15;
    return c.engine.loss.output[0][kLossSensePrimary].conductance * v * v;
}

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

// A loss too small for any resistance to stand for it (below 1e-290 W, where c/P of a winding's
// voltage would overflow; a subnormal watt figure among them) runs as no loss, in both kinds,
// instead of stopping the run. Just above that limit the resistance stands, at some 1e291 ohm,
// and takes its loss; the output is the lossless one (to the steps' own error: the shunted
// winding's solve rounds its last bits apart from the plain one's, which moves a predicted
// current end, and after it every step, by an ulp; over 300 periods the two runs part by a
// step, and the figure by some 1e-7).
TEST(CoreLossTurnOn, ASubnormalLossRunsAsNone) {
    const int32_t kinds[2] = {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE};
    for (int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        const ShuntFigures none = RunWithLoss("first_config", kind, 300, ChokeLoss(0.0), ChokeShuntPower);
        ASSERT_EQ(none.run.ran, 1) << none.run.problem;
        for (const double watts : {5e-315, 0.9e-290}) {
            const ShuntFigures tiny = RunWithLoss("first_config", kind, 300, ChokeLoss(watts), ChokeShuntPower);
            ASSERT_EQ(tiny.run.ran, 1) << tiny.run.problem;
            EXPECT_NEAR(tiny.vout, none.vout, 1e-6 * none.vout);
            EXPECT_EQ(tiny.power, 0.0);
        }
        const ShuntFigures least = RunWithLoss("first_config", kind, 300, ChokeLoss(1.1e-290), ChokeShuntPower);
        ASSERT_EQ(least.run.ran, 1) << least.run.problem;
        EXPECT_TRUE(least.run.messages.empty());
        EXPECT_NEAR(least.vout, none.vout, 1e-6 * none.vout);
        EXPECT_NEAR(least.power, 1.1e-290, 0.03 * 1.1e-290);
    }
}

// The resistance is across the winding from the first step, at the operating point's c/P
// (AnalMLoss.h): a 50-period turn-on of magnetic_losses, over before its soft start has
// settled, already carries part of the choke's loss (11.59 V with 50 W against 13.04 V
// without), and says that it has not carried all of it; so does first_config's 100 W, which
// a longer run refuses. The lossless run says nothing.
TEST(CoreLossTurnOn, AShortTurnOnCarriesPartOfTheLossAndSaysSo) {
    const std::string uncarried = fw::Substitute(res::FindString(58988), "1");
    const ShuntFigures none = RunWithLoss("magnetic_losses", CAnalysisConfig::KIND_TURN_ON, 50, ChokeLoss(0.0),
                                          ChokeShuntPower);
    ASSERT_EQ(none.run.ran, 1) << none.run.problem;
    EXPECT_TRUE(none.run.messages.empty());
    struct Case {
        const char* design;
        double watts;
    };
    const Case cases[] = {{"magnetic_losses", 50.0}, {"first_config", 100.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        const ShuntFigures r =
            RunWithLoss(c.design, CAnalysisConfig::KIND_TURN_ON, 50, ChokeLoss(c.watts), ChokeShuntPower);
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        EXPECT_GT(r.power, 0.2 * c.watts);
        EXPECT_LT(r.power, 0.97 * c.watts);
        ASSERT_EQ(r.run.messages.size(), 1u);
        EXPECT_EQ(r.run.messages[0], uncarried);
    }
    const ShuntFigures lossy = RunWithLoss("magnetic_losses", CAnalysisConfig::KIND_TURN_ON, 50, ChokeLoss(50.0),
                                           ChokeShuntPower);
    EXPECT_LT(lossy.vout, none.vout - 1.0);
}

// A resistance moved at once (put in mid-period, or a period's whole change in one step) made
// steps the circuit does not have: the choke's winding current, switched into it while both
// rectifiers were off, put +96 V across the winding for one step and both output rectifiers
// into reverse breakdown (first_config at 50 ohm, its choke current discontinuous, 2 W on the
// choke); the capacitor sense's secondary jumped from 12.9 V to 1-2 kV for a few steps and
// D.CS broke down (0.3, 1 and 2 mW on its transformer). With the resistance in place from the
// first step and moving over each period's steps, no part breaks down, and the watched
// voltage stays within a tenth of its lossless run's largest (the loss only lowers it).
TEST(CoreLossTurnOn, TheResistanceMakesNoStepTheCircuitDoesNotHave) {
    struct Case {
        const char* name;
        const char* design;
        double cycles;
        std::function<DesignEdit(double)> set;
        double watts;
        Quantity power, watch;
    };
    const Case cases[] = {
        {"discontinuous choke, 2 W", "first_config", 1000, [](double w) { return ChokeLossAtLoad(w, 50.0); }, 2.0,
         ChokeShuntPower, ChokeWindingVoltage},
        {"capacitor sense, 0.3 mW", "capacitor_sense", 400, CapacitorSenseLoss, 0.3e-3, CapacitorSenseShuntPower,
         SenseSecondaryVoltage},
        {"capacitor sense, 1 mW", "capacitor_sense", 400, CapacitorSenseLoss, 1e-3, CapacitorSenseShuntPower,
         SenseSecondaryVoltage},
        {"capacitor sense, 2 mW", "capacitor_sense", 400, CapacitorSenseLoss, 2e-3, CapacitorSenseShuntPower,
         SenseSecondaryVoltage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShuntFigures none = RunWithLoss(c.design, CAnalysisConfig::KIND_TURN_ON, c.cycles, c.set(0.0), c.power,
                                              c.watch);
        const ShuntFigures lossy = RunWithLoss(c.design, CAnalysisConfig::KIND_TURN_ON, c.cycles, c.set(c.watts),
                                               c.power, c.watch);
        ASSERT_EQ(lossy.run.ran, 1) << lossy.run.problem;
        EXPECT_TRUE(lossy.run.messages.empty()) << lossy.run.messages.front();
        EXPECT_LT(lossy.peak, 1.1 * none.peak);
        EXPECT_NEAR(lossy.power, c.watts, 0.03 * c.watts);
    }
}

// Near the most a resistance across first_config's choke takes (the circuit: a fixed 4 ohm
// takes 67.1 W at 11.80 V out, 3 ohm the most, 68.6 W). This engine's fixed resistances take a
// little less (4 ohm: 65.95 W at 11.70 V; 3.5 ohm 67.0 W at 12.59 V; 3 ohm 67.35 W): the rule
// settles at the highest resistance taking 67 W within its 1.5 % band, about 4 ohm, within 3 %
// of the circuit's output and power, from a turn-on and from the steady state. A resistance at
// the loss exactly (3.5 ohm) gives 12.59 V, 6.7 % high. 100 W, beyond any resistance there, is
// refused by name in runs of 100 periods: from the steady state at 31 periods, from the turn-on
// at 79 (its soft start's voltage sets its last high at 48 periods; the resistance, started at
// c/P = 3.8 ohm, moves down from 57 on, and shorts the winding, below 0.02 of its own
// impedance, for the last 8 periods).
TEST(CoreLossTurnOn, NearTheMostAResistanceTakesTheRunTakesTheHighOne) {
    const ShuntFigures kinds[2] = {
        RunWithLoss("first_config", CAnalysisConfig::KIND_TURN_ON, 1000, ChokeLoss(67.0), ChokeShuntPower),
        RunWithLoss("first_config", CAnalysisConfig::KIND_STEADY_STATE, 300, ChokeLoss(67.0), ChokeShuntPower)};
    for (const ShuntFigures& r : kinds) {
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        EXPECT_TRUE(r.run.messages.empty());
        EXPECT_NEAR(r.vout, 11.80, 0.03 * 11.80);
        EXPECT_NEAR(r.power, 67.1, 0.03 * 67.1);
    }
    struct Refusal {
        int32_t kind;
        double earliest, latest;  // periods
    };
    const Refusal refusals[] = {{CAnalysisConfig::KIND_TURN_ON, 77.0, 81.0},
                                {CAnalysisConfig::KIND_STEADY_STATE, 29.0, 33.0}};
    for (const Refusal& k : refusals) {
        SCOPED_TRACE(k.kind);
        const ShuntFigures r = RunWithLoss("first_config", k.kind, 100, ChokeLoss(100.0), ChokeShuntPower);
        EXPECT_NE(r.run.ran, 1);
        EXPECT_NE(r.run.problem.find("core loss of the output choke of output 1"), std::string::npos) << r.run.problem;
        EXPECT_GE(r.periods, k.earliest);
        EXPECT_LE(r.periods, k.latest);
    }
}

// Started at the operating point's c/P, a core-loss resistance takes its loss there and less
// below it: through a turn-on the power it takes over its window (a line period on an AC line)
// stays within 5 % of the loss, the start-up's overshoot of the winding's voltage included
// (measured: magnetic_losses' transformer 1.55 W of 1.5, its choke 0.508 W of 0.5; ac_bridge's
// choke 2.066 W of 2). Started at the winding's impedance instead, the transformer's took
// 2.56 W and the choke's 1.35 W; on the AC line, lowered before a whole line period had passed
// without a new high of its voltage, the choke's took 2.19 W.
TEST(CoreLossTurnOn, AResistanceStartedAtTheOperatingPointTakesNoMoreThanItsLoss) {
    struct Case {
        const char* name;
        const char* design;
        double cycles;
        DesignEdit set;
        double primaryLoss, chokeLoss;  // W (0: none)
    };
    const Case cases[] = {
        {"magnetic_losses", "magnetic_losses", 300, [](CPwrQuorraDoc&) {}, 1.5, 0.5},
        {"ac_bridge, 2 W on the choke", "ac_bridge", 1500, ChokeLoss(2.0), 0.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        auto doc = OpenEditedDesign(c.design, CAnalysisConfig::KIND_TURN_ON, c.set, &problem);
        ASSERT_TRUE(doc) << problem;
        double primary = 0.0, choke = 0.0;
        const HeadlessRun run = RunDesignHeadless(*doc, c.cycles, nullptr, nullptr, [&](const AnalysisContext& x) {
            primary = std::fmax(primary, x.engine.loss.primary.meanShuntPower);
            choke = std::fmax(choke, x.engine.loss.choke[0].meanShuntPower);
        });
        ASSERT_EQ(run.ran, 1) << run.problem;
        EXPECT_LE(primary, 1.05 * c.primaryLoss);
        EXPECT_LE(choke, 1.05 * c.chokeLoss);
        EXPECT_GE(choke, 0.97 * c.chokeLoss);
    }
}

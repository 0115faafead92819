// A core-loss resistance Rp across its winding, found once for the design at its operating
// point as the high root of Rp = c(Rp)/P (AnalMLoss.h) and held through every run: a turn-on
// and a steady state run the same circuit and agree; a soft start cannot short an idle
// winding; a loss no resistance takes is refused by the part's name before the run.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "analysis/context/AnalPartNames.h"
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
double ChokeWindingVoltage(const AnalysisContext& c) { return c.outputChoke[0].windingVoltage; }

// The primary sense transformer's shunt: g·V² of its winding's step-end voltage.
double PrimarySenseShuntPowerHeld(const AnalysisContext& c) {
    const WindingLoss& w = c.engine.loss.primarySense[kLossPrimarySenseWinding].w;
    return w.conductance * w.voltagePrev * w.voltagePrev;
}

[[maybe_unused]] double ChokeShuntPower(const AnalysisContext& c) {
    const MagneticLossStore& l = c.engine.loss;
    const double v = l.chokeWinding[0].z * c.engine.output[0].chokeCurrent + l.chokeWinding[0].e;
    return l.chokeConductance[0] * v * v;
}

[[maybe_unused]] double SkimShuntPower(const AnalysisContext& c) {
    const double v = c.outputChoke[0].skimVoltage;
    return c.engine.loss.output[0][kLossSkim].conductance * v * v;
}

DesignEdit TransformerLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = watts; };
}

DesignEdit PrimarySenseLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetPrimarySection()->GetCurrentSenseTransformer().m_dCorePowerLoss = watts; };
}

DesignEdit CapacitorSenseLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.Get1StgOutputFilter1()->GetCurrentSenseTransformer().m_dCorePowerLoss = watts; };
}

DesignEdit ChokeLossAtLoad(double watts, double ohms) {
    return [watts, ohms](CPwrQuorraDoc& doc) {
        doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts;
        doc.GetLoadNetwork1()->GetResistorLoad2().m_dResistance = ohms;
    };
}

double TransformerShuntPower(const AnalysisContext& c) {
    const WindingLoss& w = c.engine.loss.primary;
    return w.conductance * w.voltagePrev * w.voltagePrev;
}

double NoPower(const AnalysisContext&) { return 0.0; }

// Output 1's choke shunt: g·V² of its winding's step-end voltage, as the step's solve has it.
double ChokeShuntPowerHeld(const AnalysisContext& c) {
    const WindingLoss& w = c.engine.loss.choke[0];
    return w.conductance * w.voltagePrev * w.voltagePrev;
}

DesignEdit ChokeLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts; };
}

}  // namespace

// closed_loop's soft start holds the switches off for some 330 periods: the transformer's
// resistance, held at the operating point's, waits across an idle winding. A 2000-period
// turn-on regulates at 10 V with the loss taken, and the line's power rises by the loss over
// the lossless run's efficiency (measured: 21.60 W lossless, 0.926; with 2 W 23.58 W, the
// loss taken straight from the bulk: 21.60 + 2 within 0.1 %), saying nothing.
// A beyond-reach refusal up to its figure: the part named by its output.
static std::string RefusalOpening(UINT id, const std::string& part) {
    std::string text = res::FindString(id);
    text = text.substr(0, text.find("%2"));
    return text.replace(text.find("%1"), 2, part);
}

TEST(CoreLossTurnOn, ASoftStartRegulatesWithItsLossTaken) {
    const ShuntFigures plain = RunWithLoss("closed_loop", CAnalysisConfig::KIND_TURN_ON, 2000, TransformerLoss(0.0), NoPower);
    ASSERT_EQ(plain.run.ran, 1) << plain.run.problem;
    for (const double watts : {0.01, 2.0}) {
        SCOPED_TRACE(watts);
        const ShuntFigures r = RunWithLoss("closed_loop", CAnalysisConfig::KIND_TURN_ON, 2000, TransformerLoss(watts),
                                           TransformerShuntPower);
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        EXPECT_TRUE(r.run.messages.empty()) << r.run.messages.front();
        EXPECT_NEAR(r.vout, 10.0, 0.01);
        EXPECT_NEAR(r.power, watts, 0.03 * watts);
    }
}

// The turn-on and the steady state run one circuit: sense_droop's primary sense transformer
// with 0.2 W gives the same output both ways (measured 10.370 and 10.374 V), and each takes the
// loss (within 3 % in the steady state; the turn-on's last tenth, 2000 periods in, a little
// more).
TEST(CoreLossTurnOn, BothKindsRunTheSameCircuit) {
    const ShuntFigures on = RunWithLoss("sense_droop", CAnalysisConfig::KIND_TURN_ON, 2000, PrimarySenseLoss(0.2),
                                        PrimarySenseShuntPowerHeld);
    const ShuntFigures steady = RunWithLoss("sense_droop", CAnalysisConfig::KIND_STEADY_STATE, 200,
                                            PrimarySenseLoss(0.2), PrimarySenseShuntPowerHeld);
    ASSERT_EQ(on.run.ran, 1) << on.run.problem;
    ASSERT_EQ(steady.run.ran, 1) << steady.run.problem;
    EXPECT_TRUE(on.run.messages.empty());
    EXPECT_TRUE(steady.run.messages.empty());
    EXPECT_NEAR(on.vout, steady.vout, 0.002 * steady.vout);
    EXPECT_NEAR(steady.power, 0.2, 0.03 * 0.2);
    EXPECT_NEAR(on.power, 0.2, 0.1 * 0.2);
}

// A loss no resistance across its winding can take is refused by the part's name before the
// run, in both kinds: hysteretic_caps' capacitor sense transformer carries 5 mV rms at its
// lossless point, so 0.2 W would need a resistance of 0.1 mohm, which stops the converter.
TEST(CoreLossTurnOn, ALossBeyondReachIsRefusedByNameBeforeTheRun) {
    const std::string named = RefusalOpening(58994, LossPartName(LossPart::kCapacitorSense, 1));
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
        SCOPED_TRACE(kind);
        int64_t steps = -1;
        const ShuntFigures r = RunWithLoss("hysteretic_caps", kind, 200, CapacitorSenseLoss(0.2), NoPower,
                                           [&steps](const AnalysisContext&) { return double(++steps); });
        EXPECT_NE(r.run.ran, 1);
        ASSERT_EQ(r.run.messages.size(), 1u);
        EXPECT_EQ(r.run.messages.front().substr(0, named.size()), named);
        EXPECT_EQ(steps, -1);  // not one step of the run
    }
}

// first_config at 50 ohm runs its choke discontinuously. A loss so small that no resistance is
// put in (1e-300 W) runs as the lossless run, figure for figure; a small one (1e-6 W, 1 mW, at
// megohms to kilohms) and 2 W raise nothing: where both rectifiers let go, the winding keeps
// only what its shunt carried, not the step's overshoot of the branch's current past 0 (kept,
// it made +96 V for one step and both rectifiers broke down).
TEST(CoreLossTurnOn, ADiscontinuousLossyChokeStepsAsTheLosslessOne) {
    const ShuntFigures plain = RunWithLoss("first_config", CAnalysisConfig::KIND_TURN_ON, 1000, ChokeLossAtLoad(0.0, 50.0), NoPower,
                                           ChokeWindingVoltage);
    ASSERT_EQ(plain.run.ran, 1) << plain.run.problem;
    ASSERT_TRUE(plain.run.messages.empty());
    for (const double watts : {1e-300, 1e-6, 1e-3, 2.0}) {
        SCOPED_TRACE(watts);
        const ShuntFigures r = RunWithLoss("first_config", CAnalysisConfig::KIND_TURN_ON, 1000, ChokeLossAtLoad(watts, 50.0),
                                           NoPower, ChokeWindingVoltage);
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        EXPECT_TRUE(r.run.messages.empty()) << r.run.messages.front();
        if (watts < 1e-290) {
            EXPECT_EQ(r.vout, plain.vout);
            EXPECT_EQ(r.peak, plain.peak);
        } else {
            EXPECT_NEAR(r.vout, plain.vout, 0.02 * plain.vout);
            EXPECT_LE(r.peak, 1.05 * plain.peak);
        }
    }
}

// Near the most a resistance across first_config's choke takes. The circuit with a fixed 4 ohm
// across the winding takes 67.1 W at 11.80 V out; 3 ohm takes the most, 68.6 W. 67 W is taken
// at 4.01 ohm, within 1 % of the circuit's figures in both kinds (measured 66.65 W at 11.744 V
// from the turn-on, 66.61 W at 11.751 V from the steady state), the resistance within 1 % of
// the circuit's 4 ohm. The shunt's transient behind
// the transformer's leakage (2 uH / 4 ohm = 0.5 us), stepped at the growth rule's pace, took
// 65.95 W at 4 ohm, and the search then settled at 3.69 ohm and 12.24 V. 100 W, beyond any
// resistance there, is refused by the choke's name before the run in both kinds.
TEST(CoreLossTurnOn, NearTheMostAResistanceTakesTheCircuitsFigures) {
    double held[2] = {0.0, 0.0};
    const auto power = [&held](int k) {
        return [&held, k](const AnalysisContext& c) {
            held[k] = c.engine.loss.choke[0].parallelResistance;
            return ChokeShuntPowerHeld(c);
        };
    };
    const ShuntFigures kinds[2] = {
        RunWithLoss("first_config", CAnalysisConfig::KIND_TURN_ON, 1000, ChokeLoss(67.0), power(0)),
        RunWithLoss("first_config", CAnalysisConfig::KIND_STEADY_STATE, 200, ChokeLoss(67.0), power(1))};
    for (int k = 0; k < 2; ++k) {
        const ShuntFigures& r = kinds[k];
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        EXPECT_TRUE(r.run.messages.empty()) << r.run.messages.front();
        EXPECT_NEAR(r.vout, 11.80, 0.01 * 11.80);
        EXPECT_NEAR(r.power, 67.1, 0.01 * 67.1);
        // Near the most it takes, P moves little with R: the resistance shows the step's error
        // first (3.957 ohm and 11.85 V with the bound held over half a time constant).
        EXPECT_NEAR(held[k], 4.0, 0.01 * 4.0);
    }
    const std::string named = RefusalOpening(58978, LossPartName(LossPart::kChoke, 1));
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
        SCOPED_TRACE(kind);
        const ShuntFigures r = RunWithLoss("first_config", kind, 200, ChokeLoss(100.0), NoPower);
        EXPECT_NE(r.run.ran, 1);
        ASSERT_EQ(r.run.messages.size(), 1u);
        const std::string& text = r.run.messages.front();
        EXPECT_EQ(text.substr(0, named.size()), named);
        // The most a resistance takes there, which the search found: 68.6 W at 3 ohm.
        double most = 0.0;
        ASSERT_TRUE(fw::ParseDouble(text.substr(named.size(), text.find(" W.", named.size()) - named.size()), most)) << text;
        EXPECT_NEAR(most, 68.6, 0.02 * 68.6);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(r.periods, 0.0);  // not one step of the run
    }
}

// The core losses are resistances set at the design's operating point; where the steady state
// that finds it is refused (ac_bridge on a 4 Hz line, whose period holds no short enough
// cycle of switching periods to search), a turn-on with a core loss is refused, naming the
// core losses, before any step, and the same turn-on without one runs.
TEST(CoreLossTurnOn, WithoutAnOperatingPointTheCoreLossesAreRefused) {
    const auto slowLine = [](double watts) {
        return [watts](CPwrQuorraDoc& doc) {
            doc.GetLineFilter()->GetLineVoltage().m_dACFrequency = 4.0;
            doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts;
        };
    };
    const ShuntFigures plain = RunWithLoss("ac_bridge", CAnalysisConfig::KIND_TURN_ON, 20, slowLine(0.0), NoPower);
    ASSERT_EQ(plain.run.ran, 1) << plain.run.problem;
    const ShuntFigures r = RunWithLoss("ac_bridge", CAnalysisConfig::KIND_TURN_ON, 20, slowLine(0.3), NoPower);
    EXPECT_NE(r.run.ran, 1);
    ASSERT_EQ(r.run.messages.size(), 1u);
    EXPECT_EQ(r.run.messages.front(), res::FindString(58995));
    EXPECT_EQ(r.periods, 0.0);
}

// average_current's loop ends its steady-state search at the limit and starts from the quick
// one, whose slow states settle over hundreds of periods. Each trial resistance measured from a
// search of its own found c 15 % apart for resistances 1e-5 apart, and 0.3 W on the choke was
// refused as beyond reach in one build and taken in another. Measured from one operating
// point, the loss is taken in both kinds (0.2994 W, 10.000 V both ways).
TEST(CoreLossTurnOn, ALoopWhoseSearchEndsAtItsLimitTakesItsLoss) {
    const ShuntFigures on = RunWithLoss("average_current", CAnalysisConfig::KIND_TURN_ON, 1000, ChokeLoss(0.3),
                                        ChokeShuntPowerHeld);
    const ShuntFigures steady = RunWithLoss("average_current", CAnalysisConfig::KIND_STEADY_STATE, 200,
                                            ChokeLoss(0.3), ChokeShuntPowerHeld);
    for (const ShuntFigures* r : {&on, &steady}) {
        ASSERT_EQ(r->run.ran, 1) << r->run.problem;
        EXPECT_TRUE(r->run.messages.empty()) << r->run.messages.front();
        EXPECT_NEAR(r->power, 0.3, 0.03 * 0.3);
    }
    EXPECT_NEAR(on.vout, steady.vout, 0.005 * steady.vout);
}

// line_dropout's line falls to 0 V 1 ms (100 periods) in. Each trial resistance starts from the
// operating point: the transformer's 0.2 W is taken over the steady state's periods 81 to 90.
// Trials run on one from the last ran into the drop-out, where c fell with the line, and the
// loss was refused as beyond reach. Its trials' windows end before the fall: at 300 W c still
// moves, by less than the search's tolerance a window, and is taken; at 2125 W it still rose
// 0.9 % a window there, and the loss is refused by name for the change (carried, the run took
// 17 % more after it).
TEST(CoreLossTurnOn, ALineThatDropsOutTakesItsLoss) {
    const std::string change = res::FindString(59017);
    for (const double watts : {0.2, 300.0, 2125.0}) {
        SCOPED_TRACE(watts);
        const ShuntFigures r = RunWithLoss("line_dropout", CAnalysisConfig::KIND_STEADY_STATE, 90,
                                           TransformerLoss(watts), TransformerShuntPower);
        if (watts > 1000.0) {
            EXPECT_NE(r.run.ran, 1);
            ASSERT_EQ(r.run.messages.size(), 1u);
            EXPECT_EQ(r.run.messages.front().rfind(change.substr(0, change.find("%1")), 0), 0u) << r.run.messages.front();
            continue;
        }
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        EXPECT_TRUE(r.run.messages.empty()) << r.run.messages.front();
        EXPECT_NEAR(r.power, watts, 0.03 * watts);
    }
}

namespace {

// The primary of a forward with its core-loss resistance Rp across the magnetising inductance
// Lm, over one steady-state period T (AnalMLoss.h): on for Ton at Von, the magnetising current
// rising from Im0 to Ipk = Im0 + Von·Ton/Lm; the diodes clamp the winding at -Vc, carrying
// Im - Vc/Rp, for t1 = Lm·(Ipk - Vc/Rp)/Vc while that is positive; from Im1 = min(Ipk, Vc/Rp)
// the winding rings down through Rp alone, Vw = -Rp·Im, Im = Im1·exp(-t·Rp/Lm), for
// t2 = T - Ton - t1, so that Im0 = Im1·exp(-t2·Rp/Lm) (a fixed point: each pass shrinks the
// error by exp(-t2·Rp/Lm), 0.04 here). The mean square of the winding's voltage:
//     c(Rp) = (Von²·Ton + Vc²·t1 + Rp·Im1²·Lm/2·(1 - exp(-2·t2·Rp/Lm)))/T
// The secondaries' reflected currents pass the winding while it is on and leave the
// magnetising current to the rest; the leakage's commutation (tens of ns) is left out.
struct ForwardPrimary {
    double lm, ton, von, vc, period;
    double MeanSquare(double rp) const {
        double im0 = 0.0, t1 = 0.0, im1 = 0.0, t2 = 0.0;
        for (int pass = 0; pass < 50; ++pass) {
            const double ipk = im0 + von * ton / lm;
            im1 = std::fmin(ipk, vc / rp);
            t1 = lm * (ipk - im1) / vc;
            t2 = period - ton - t1;
            im0 = im1 * std::exp(-t2 * rp / lm);
        }
        return (von * von * ton + vc * vc * t1 + rp * im1 * im1 * lm / 2.0 * (1.0 - std::exp(-2.0 * t2 * rp / lm))) /
               period;
    }
    // The high root of Rp = c(Rp)/P: the fixed-point walk down from the lossless c.
    double ResistanceTaking(double watts) const {
        double rp = von * von * ton / period / watts * 2.0;
        for (int pass = 0; pass < 200; ++pass) rp = MeanSquare(rp) / watts;
        return rp;
    }
};

}  // namespace

// first_config with 10 W on its power transformer (two switches, diodes to the 48 V bulk,
// Lp = Ls = 200 uH at k = 0.995: Lm = k·Lp). The diodes stop where the magnetising current
// has fallen to Vc/Rp, 0.54 A, and the winding rings down through Rp to the next turn-on; the
// reset lasts 0.33 us instead of the lossless 2.43 us. Against the closed form above, fed with
// the run's own on-time (2.50 us), on and clamp voltages (47.92 and 49.33 V): the resistance
// that takes 10 W (closed form 92.1 ohm, measured 91.5) and the mean square at the run's
// resistance (closed form 919.9 V², measured 914.7; lossless 1165 both ways) within 3 %. Ended where the winding's own current ends, the reset kept
// its lossless length and the mean square its lossless 1165 V², and 116 ohm took the 10 W.
TEST(CoreLossTurnOn, TheTransformersShuntShortensItsReset) {
    constexpr double kPeriods = 300, kWatts = 10.0;
    std::unique_ptr<CPwrQuorraDoc> doc;
    std::string problem;
    doc = OpenEditedDesign("first_config", CAnalysisConfig::KIND_STEADY_STATE, TransformerLoss(kWatts), &problem);
    ASSERT_TRUE(doc) << problem;
    const double from = FigureWindowStart(kPeriods * 1e-5);
    double span = 0.0, v2 = 0.0, on = 0.0, von = 0.0, reset = 0.0, vc = 0.0, rp = 0.0, lm = 0.0, period = 0.0;
    const HeadlessRun run = RunDesignHeadless(*doc, kPeriods, nullptr, nullptr, [&](const AnalysisContext& c) {
        rp = c.engine.loss.point.primary;
        const TransformerParams& t = c.engine.xfmr;
        lm = t.mps[0] * std::sqrt(t.lp / t.ls[0]);
        period = c.stepState.switchingPeriod;
        if (c.stepState.time < from) return;
        const double h = c.stepState.inverseTimeStepTermA, v = c.primary.primaryWindingVoltage;
        span += h;
        v2 += v * v * h;
        if (c.primary.switchState == 2) on += h, von += v * h;
        if (c.primary.switchState == 1) reset += h, vc -= v * h;
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    ASSERT_GT(on, 0.0);
    ASSERT_GT(reset, 0.0);
    const double periods = span / period;
    const ForwardPrimary circuit{lm, on / periods, von / on, vc / reset, period};
    EXPECT_NEAR(v2 / span, circuit.MeanSquare(rp), 0.03 * circuit.MeanSquare(rp));
    const double taking = circuit.ResistanceTaking(kWatts);
    EXPECT_NEAR(rp, taking, 0.03 * taking);
    // The diodes stop early: a seventh of the lossless reset.
    EXPECT_LT(reset / periods, 0.5e-6);
}

// On an AC line the winding's voltage swings with the line, so c is taken over the sources'
// whole cycle (ac_bridge: 400 Hz, 250 periods). Over the last two line periods of a steady
// state the shunt takes its loss; c taken over 16 periods, a fraction of the cycle, put the
// resistance 1.2 % (choke) to 2 % (transformer) off its root. Switched at 100.2 kHz a line
// period holds 250.5 switching periods and the sources' cycle two line periods: the trials are
// taken line period by line period, over the last cycle of them. Behind a 1 mH / 1 uF line
// filter its inductor's c differs from one line period to the next (the switching periods'
// phase against the line repeats over the cycle): a trial taken over its last line period
// alone put the shunt 0.44 % off its loss, over the cycle 0.25 %.
TEST(CoreLossTurnOn, OnAnACLineTheLossIsTakenOverTheLinesCycle) {
    struct Case {
        const char* name;
        DesignEdit set;
        Quantity power;
        int32_t periods;  // four line periods
    };
    const DesignEdit halfPeriodLine = [](CPwrQuorraDoc& d) {
        TransformerLoss(1.5)(d);
        d.GetRequirements()->m_dSwitchingFrequency = 100.2e3;
        d.GetControlSection()->GetSawtoothClock().m_dFrequency = 100.2e3;
    };
    const DesignEdit filteredHalfPeriodLine = [](CPwrQuorraDoc& d) {
        CLineFilter& f = *d.GetLineFilter();
        f.SetTopology(3);
        f.SetDefaults();
        f.GetInductorIn1().m_dInductance = 1e-3;
        f.GetCapacitorIn().m_dCapacitance = 1e-6;
        f.GetInductorIn1().m_dCorePowerLoss = 1.5;
        d.GetRequirements()->m_dSwitchingFrequency = 100.2e3;
        d.GetControlSection()->GetSawtoothClock().m_dFrequency = 100.2e3;
    };
    const Quantity filterPower = [](const AnalysisContext& c) {
        const double v = c.linePhase[0].firstInductorVoltage;
        return c.engine.loss.line[0][kLossFirstInductor].conductance * v * v;
    };
    const Case cases[] = {{"choke", ChokeLoss(1.5), ChokeShuntPowerHeld, 1000},
                          {"transformer", TransformerLoss(1.5), TransformerShuntPower, 1000},
                          {"transformer, 250.5 periods a line period", halfPeriodLine, TransformerShuntPower, 1002},
                          {"line filter, 250.5 periods a line period", filteredHalfPeriodLine, filterPower, 1002}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc =
            OpenEditedDesign("ac_bridge", CAnalysisConfig::KIND_STEADY_STATE, c.set, &problem);
        ASSERT_TRUE(doc) << problem;
        constexpr double kFrom = 2.0 / 400.0;  // the last two of four line periods (s)
        double span = 0.0, energy = 0.0;
        const HeadlessRun run = RunDesignHeadless(*doc, c.periods, nullptr, nullptr, [&](const AnalysisContext& ctx) {
            if (ctx.stepState.time < kFrom) return;
            const double h = ctx.stepState.inverseTimeStepTermA;
            span += h;
            energy += c.power(ctx) * h;
        });
        ASSERT_EQ(run.ran, 1) << run.problem;
        ASSERT_GT(span, 0.0);
        EXPECT_NEAR(energy / span, 1.5, 0.004 * 1.5);
    }
}

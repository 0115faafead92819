// The parts in series with a lossy choke, seen through the waveforms a user plots. A choke
// with a core loss is its winding beside the core-loss resistance Rp; the parts in series with
// that pair (the choke's sense element with its inductance, an unshunted skim inductor) carry
// the branch's current, which steps by ΔV/Rp wherever the winding's voltage steps (the switch's
// edges) while the winding's own current does not. An inductance L in that series path then
// holds, over any interval, the volt-seconds L·ΔI of the branch current (backward Euler keeps
// the identity step by step):
//     ∫ v_L dt = L·(I_b(end) - I_b(start)),
// and a saturable one the flux its own current sets, ∫ v_L dt = Φ(I_b(end)) - Φ(I_b(start)),
// Φ(I) = ∫ L(i) di over its table. Each on-time, from the last step before the switch turns on
// to its last step on, holds the turn-on's step of the branch current, ΔV/Rp: read from the
// winding's current instead, the figure misses L·ΔV/Rp, several per cent of the on-time's L·ΔI
// at the losses below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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


// One on-time of output 1's choke branch: the branch's current (and the winding's) at the
// step before the turn-on and at the on-time's last step, and the integrals over the on-time's
// steps of the skim's voltage, the sense element's (the sense output over its gain, less
// R·I_b) and of the branch current.
struct OnTime {
    double ib0 = 0.0, ib1 = 0.0, iw0 = 0.0, iw1 = 0.0;
    double skimArea = 0.0, senseArea = 0.0, currentArea = 0.0;
};

struct BranchRun {
    HeadlessRun run;
    double vout = 0.0;
    OnTime last;  // the run's last whole on-time
    int onTimes = 0;
    // Over the whole run: the largest voltage of the sense element's inductance (the sense
    // output over its gain less R·I_b), the largest slope of the winding's own current, the
    // range of the shunt's current (branch less winding) and the switch's shortest edge.
    double senseLMax = 0.0, windingSlopeMax = 0.0;
    double shuntMin = 1e300, shuntMax = -1e300, edgeMin = 1e300;
};

BranchRun RunBranch(const char* design, int32_t kind, double cycles, const DesignEdit& edit) {
    BranchRun r;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(design, kind, edit, &problem);
    if (!doc) {
        r.run.problem = problem;
        return r;
    }
    CRunFigures fig(FigureWindowStart(cycles * 1e-5));
    OnTime now;
    bool wasOn = false;
    double ib = 0.0, iw = 0.0;
    r.run = RunDesignHeadless(*doc, cycles, &fig, nullptr, [&](const AnalysisContext& c) {
        const OutputChokeStateRec& ch = c.outputChoke[0];
        const OutputChokeInputRec& ci = *c.pOutputChokeInput[0];
        const bool on = c.primary.switchState == 2;
        const double h = 1.0 / c.stepState.inverseTimeStep;
        if (on && !wasOn) {
            now = OnTime();
            now.ib0 = ib;
            now.iw0 = iw;
        }
        if (ci.seriesElementOn) {
            const double vl = ch.currentSenseOutput / ci.seriesElementFactor - ci.seriesResistance * ch.reportedChokeCurrent;
            r.senseLMax = std::max(r.senseLMax, std::fabs(vl));
        }
        r.windingSlopeMax = std::max(r.windingSlopeMax, std::fabs(ch.currentSlope));
        r.shuntMin = std::min(r.shuntMin, ch.reportedChokeCurrent - ch.chokeCurrent);
        r.shuntMax = std::max(r.shuntMax, ch.reportedChokeCurrent - ch.chokeCurrent);
        r.edgeMin = std::min({r.edgeMin, c.pPrimaryInput->turnOnDelay, c.pPrimaryInput->stepSetupParamP});
        if (on) {
            now.skimArea += ch.skimVoltage * h;
            if (ci.seriesElementOn)
                now.senseArea += (ch.currentSenseOutput / ci.seriesElementFactor -
                                  ci.seriesResistance * ch.reportedChokeCurrent) * h;
            now.currentArea += ch.reportedChokeCurrent * h;
            now.ib1 = ch.reportedChokeCurrent;
            now.iw1 = ch.chokeCurrent;
        } else if (wasOn) {
            r.last = now;
            ++r.onTimes;
        }
        wasOn = on;
        ib = ch.reportedChokeCurrent;
        iw = ch.chokeCurrent;
    });
    r.vout = fig.OutputAverage();
    return r;
}

void SetChokeLoss(CPwrQuorraDoc& doc, double watts) { doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts; }

// The flux linkage of a table of (current, incremental inductance) points at current i: the
// first point's inductance below it, straight lines between the points, the last beyond.
double Flux(const std::vector<std::pair<double, double>>& table, double i) {
    const double sign = i < 0.0 ? -1.0 : 1.0;
    const double a = std::fabs(i);
    double phi = 0.0, x = 0.0;
    const auto l = [&](double at) {
        if (at <= table.front().first) return table.front().second;
        for (size_t k = 1; k < table.size(); ++k)
            if (at <= table[k].first) {
                const double u = (at - table[k - 1].first) / (table[k].first - table[k - 1].first);
                return table[k - 1].second + u * (table[k].second - table[k - 1].second);
            }
        return table.back().second;
    };
    constexpr int kSub = 20000;
    for (int k = 0; k < kSub; ++k) {
        const double x1 = a * (k + 1) / kSub;
        phi += 0.5 * (l(x) + l(x1)) * (x1 - x);
        x = x1;
    }
    return sign * phi;
}

}  // namespace

// average_current (its choke sensed through 1 mohm, gain 100, into the current amplifier) with
// 0.3 W on its choke (Rp about 1.3 kohm) and 10 nH on the sense resistor: over an on-time the
// sense element's volt-seconds, the sense output over its gain less R·I_b, are L·ΔI_b, the
// branch's step at the turn-on in them (the run: 7.88 nVs, equal to 1e-6; with the element
// following the winding's slope alone 7.94 nVs against the branch's 8.32, 4.5 % short). The
// shunt's steps, given out over the switch's edge, end within the on-time that holds them.
TEST(ChokeSeriesParts, TheSenseElementFollowsTheBranchCurrent) {
    const BranchRun r = RunBranch("average_current", CAnalysisConfig::KIND_STEADY_STATE, 200, [](CPwrQuorraDoc& doc) {
        SetChokeLoss(doc, 0.3);
        doc.GetOutputChoke1()->GetSenseResistor().m_dEsl = 10e-9;
    });
    ASSERT_EQ(r.run.ran, 1) << r.run.problem;
    ASSERT_GT(r.onTimes, 10);
    const OnTime& t = r.last;
    const double expected = 10e-9 * (t.ib1 - t.ib0);
    ASSERT_GT(expected, 0.0);
    EXPECT_NEAR(t.senseArea, expected, 1e-3 * expected);
}

// The same design, 10 nH on its sense element: the shunt's current steps by dV/Rp (about 35 mA)
// wherever the winding's voltage steps, and the step takes that within one step of 1 ns or less,
// the circuit over the switch's edge. The element shows its winding's own L·dIw/dt and the
// shunt's flux L·dIsh over the edge tau (the fill's turn-on or turn-off time, at least 1 ns),
//     |v_L| <= L·(max |dIw/dt| + (range of Ish)/tau),
// here 3.8 mV + 14.3 mV (0.38 A/us; 43 mA over 30 ns). The run: 14.6 mV; given out in one step
// it was L·dIsh/h, 0.30 V, 30 V at the current amplifier's input after the gain of 100.
TEST(ChokeSeriesParts, TheSenseElementShowsNoOneStepSpike) {
    const BranchRun r = RunBranch("average_current", CAnalysisConfig::KIND_STEADY_STATE, 200, [](CPwrQuorraDoc& doc) {
        SetChokeLoss(doc, 0.3);
        doc.GetOutputChoke1()->GetSenseResistor().m_dEsl = 10e-9;
    });
    ASSERT_EQ(r.run.ran, 1) << r.run.problem;
    ASSERT_GT(r.shuntMax - r.shuntMin, 0.02);  // the loss's steps are there
    const double tau = std::max(r.edgeMin, 1e-9);
    const double bound = 10e-9 * (r.windingSlopeMax + (r.shuntMax - r.shuntMin) / tau);
    EXPECT_GT(r.senseLMax, 10e-9 * r.windingSlopeMax * 0.5);
    EXPECT_LE(r.senseLMax, bound);
}

// The same design: how much the sense element's inductance may move the output. Its L·dI/dt is
// a square wave on the sense voltage, 100·L·dI/dt = +0.38 V through the on-time (0.38 A/us) and
// -0.09 V through the off-time at 10 nH, which the current amplifier's high-frequency gain (R4
// into C5, 1 us) integrates into a ramp of its output of about 0.56 V over the on-time (0.09 V p-p
// at 0 nH): at 10 nH its output reaches its 2 V limit in every off-time. That does not move the
// output's steady state: the voltage error amplifier is an integrator (R1 into C3), C3's charge
// returns over a periodic steady state, so the feedback averages the reference and the output its
// set point, whatever the current loop's ripple, as long as no amplifier is held at a limit through
// a whole period. What the inductance does move is the way there: the steady-state start sets the
// current amplifier without the ripple, and the outer loop then settles with a time constant of
// about 280 periods, as run (10 nH with the loss: 8.64 V after 200 periods, 9.927 V after 1000, 9.99999 V
// after 3000; 1 nH 10.0147 V after 200). Over 3000 periods every case is its 0 nH output within 0.01 %.
TEST(ChokeSeriesParts, TheSenseElementsInductanceLeavesTheSettledOutput) {
    struct Case {
        double loss, esl;  // W, H
    };
    const Case cases[] = {{0.3, 1e-9}, {0.3, 10e-9}, {0.0, 10e-9}};
    const auto run = [](double loss, double esl) {
        return RunBranch("average_current", CAnalysisConfig::KIND_STEADY_STATE, 3000, [=](CPwrQuorraDoc& doc) {
            SetChokeLoss(doc, loss);
            doc.GetOutputChoke1()->GetSenseResistor().m_dEsl = esl;
        });
    };
    const BranchRun bare[] = {run(0.0, 0.0), run(0.3, 0.0)};
    for (const Case& c : cases) {
        const BranchRun& base = bare[c.loss > 0.0 ? 1 : 0];
        const BranchRun esl = run(c.loss, c.esl);
        ASSERT_EQ(base.run.ran, 1) << base.run.problem;
        ASSERT_EQ(esl.run.ran, 1) << esl.run.problem;
        EXPECT_NEAR(esl.vout, base.vout, 1e-4 * base.vout) << c.loss << " W, " << c.esl << " H";
    }
}

// skim_choke (50 uH skim of 20 mohm, unshunted, after the 100 uH choke) with 0.3 W on its choke:
// the skim's volt-seconds over an on-time are R·∫I_b dt + L·ΔI_b, the branch's step at the
// turn-on in them (the run: 30.54 uVs, equal to 1e-6; from the winding's slope 27.84 uVs, 8.9 %
// short).
TEST(ChokeSeriesParts, TheUnshuntedSkimsVoltageIsItsOwnCurrentsSlope) {
    const BranchRun r = RunBranch("skim_choke", CAnalysisConfig::KIND_STEADY_STATE, 200,
                                  [](CPwrQuorraDoc& doc) { SetChokeLoss(doc, 0.3); });
    ASSERT_EQ(r.run.ran, 1) << r.run.problem;
    ASSERT_GT(r.onTimes, 10);
    const OnTime& t = r.last;
    const double l = 50e-6, rs = 0.02;
    const double expected = rs * t.currentArea + l * (t.ib1 - t.ib0);
    ASSERT_GT(expected, 0.0);
    EXPECT_NEAR(t.skimArea, expected, 1e-3 * expected);
}

// skim_choke's skim saturating, 50 uH up to 2.2 A, falling to 10 uH at 2.4 A, beside a choke with
// 3 W of core loss (Rp about 150 ohm): through the on-time the branch runs from 1.75 A to 2.94 A,
// the winding from 1.88 A to 2.40 A, so the skim's own current passes its knee where the winding's
// only reaches it. Its volt-seconds over the on-time are the flux its own current moves,
// Φ(I_b(end)) - Φ(I_b(start)) plus R·∫I_b (33.9 uVs): the engine's chord across each step's flux
// keeps that within 1 % (the run: 0.5 %). Looked up at the winding's current the skim stays
// unsaturated: 57.0 uVs against 36.8.
TEST(ChokeSeriesParts, ASaturableSkimSaturatesAtItsOwnCurrent) {
    const double knee = 2.2;
    const std::vector<std::pair<double, double>> table = {{knee, 50e-6}, {knee + 0.2, 10e-6}, {20.0, 10e-6}};
    const BranchRun r = RunBranch("skim_choke", CAnalysisConfig::KIND_STEADY_STATE, 200, [&](CPwrQuorraDoc& doc) {
        SetChokeLoss(doc, 3.0);
        CObArrayCurrentInductance& points = doc.GetOutputChoke1()->GetSkimInductor().m_CoreSatChar.m_arPoints;
        points.DeleteAll();
        for (size_t k = 0; k < table.size(); ++k)
            points.AddCopy(static_cast<int>(k), CObCurrentInductance(table[k].first, table[k].second));
    });
    ASSERT_EQ(r.run.ran, 1) << r.run.problem;
    ASSERT_GT(r.onTimes, 10);
    const OnTime& t = r.last;
    // The skim past its knee at the on-time's end, the winding well below the branch.
    ASSERT_GT(t.ib1, knee + 0.2);
    ASSERT_LT(t.iw1, t.ib1 - 0.3);
    const double expected = 0.02 * t.currentArea + Flux(table, t.ib1) - Flux(table, t.ib0);
    ASSERT_GT(expected, 0.0);
    EXPECT_NEAR(t.skimArea, expected, 1e-2 * expected);
}

// The current amplifier at 10 nH against the continuous stage. The same design with 0.3 W on its
// choke and 10 nH on its sense element; over the run's last three periods the engine's branch
// current I_b and the amplifier's reference drive a stage of the design's own values (R4 10 kohm
// in; C5 100 pF across R5 30 kohm + C4 5.3 nF; output 0 to 2 V) with an op-amp of 320 MHz
// unity-gain bandwidth whose output stage stops at the limits (its integrator holds there):
//     n = out - vf,  C5·dvf/dt = -(Vs - n)/R4 - (vf - vC4)/R5,  R5·C4·dvC4/dt = vf - vC4,
//     dout/dt = wt·(Vr - n) within the limits,  Vs = w·g·(R·I_b + L·dI_b/dt),
// I_b straight between the engine's steps, integrated by RK4 in steps of at most 0.25 ns. The
// sense voltage's L·dI/dt square wave takes both to the 2 V limit in the off-time and down by
// about 0.56 V through the on-time; from 200 ns after each switch edge on, the engine's output is
// the continuous one within 5 mV (the run: 2.5 mV), the limit's touch included. Within the edge
// the stage takes the shunt's step of I_b at once and the engine over the edge: they part by at
// most the step's flux through R4 into C5, w·g·L·dIsh/(R4·C5) (43 mV; the run: 33 mV).
TEST(ChokeSeriesParts, TheCurrentAmplifierFollowsTheContinuousStage) {
    struct Sample {
        double t, ib, vr, out, edge;  // edge: the time of the switch's last change
    };
    std::vector<Sample> samples;
    double vf0 = 0.0, vc40 = 0.0, w = 0.0, g = 0.0, rs = 0.0, ls = 0.0, edge = 0.0;
    double shuntMin = 1e300, shuntMax = -1e300;
    int32_t state = -1;
    constexpr double kCycles = 200, kPeriod = 1e-5;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("average_current", &problem);
    ASSERT_TRUE(doc) << problem;
    SetChokeLoss(*doc, 0.3);
    doc->GetOutputChoke1()->GetSenseResistor().m_dEsl = 10e-9;
    doc->GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    doc->CheckAllSections();
    CRunFigures fig(FigureWindowStart(kCycles * kPeriod));
    const HeadlessRun run = RunDesignHeadless(*doc, kCycles, &fig, nullptr, [&](const AnalysisContext& c) {
        if (c.stepState.time < (kCycles - 3) * kPeriod) return;
        const ControlStateRec& ctl = c.control;
        if (samples.empty()) {
            vf0 = ctl.currentAmpStateB;
            vc40 = ctl.currentAmpStateA;
            const OutputChokeInputRec& ci = *c.pOutputChokeInput[0];
            w = ci.senseWeight;
            g = ci.seriesElementFactor;
            rs = ci.seriesResistance;
            ls = ci.seriesInductance;
        }
        if (c.primary.switchState != state) edge = c.stepState.time;
        state = c.primary.switchState;
        const OutputChokeStateRec& ch = c.outputChoke[0];
        shuntMin = std::min(shuntMin, ch.reportedChokeCurrent - ch.chokeCurrent);
        shuntMax = std::max(shuntMax, ch.reportedChokeCurrent - ch.chokeCurrent);
        samples.push_back({c.stepState.time, ch.reportedChokeCurrent, ctl.limitedError, ctl.currentEaOutput, edge});
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    ASSERT_GT(samples.size(), 100u);
    ASSERT_NEAR(ls, 10e-9, 1e-12);

    constexpr double r4 = 1e4, r5 = 3e4, c4 = 5.3e-9, c5 = 100e-12, lo = 0.0, hi = 2.0, wt = 2e9, dtMax = 0.25e-9;
    struct State {
        double vf, vc4, out;
    };
    const auto derivative = [&](const State& s, double vs, double vr) {
        const double n = s.out - s.vf;
        State d;
        d.vf = (-(vs - n) / r4 - (s.vf - s.vc4) / r5) / c5;
        d.vc4 = (s.vf - s.vc4) / (r5 * c4);
        d.out = wt * (vr - n);
        if ((s.out >= hi && d.out > 0.0) || (s.out <= lo && d.out < 0.0)) d.out = 0.0;
        return d;
    };
    State s{vf0, vc40, samples.front().out};
    constexpr double kEdgeWindow = 200e-9;  // s
    double worst = 0.0, worstAtEdge = 0.0, engineTop = 0.0, stageTop = 0.0, stageBottom = hi;
    for (size_t k = 1; k < samples.size(); ++k) {
        const Sample& a = samples[k - 1];
        const Sample& b = samples[k];
        const double h = b.t - a.t;
        if (!(h > 0.0)) continue;
        const double slope = (b.ib - a.ib) / h;
        const int n = static_cast<int>(std::ceil(h / dtMax));
        const double dt = h / n;
        for (int i = 0; i < n; ++i) {
            const auto vs = [&](double u) { return w * g * (rs * (a.ib + slope * u) + ls * slope); };
            const double u0 = i * dt;
            const auto add = [](const State& x, const State& d, double f) {
                return State{x.vf + f * d.vf, x.vc4 + f * d.vc4, x.out + f * d.out};
            };
            const State k1 = derivative(s, vs(u0), b.vr);
            const State k2 = derivative(add(s, k1, dt / 2), vs(u0 + dt / 2), b.vr);
            const State k3 = derivative(add(s, k2, dt / 2), vs(u0 + dt / 2), b.vr);
            const State k4 = derivative(add(s, k3, dt), vs(u0 + dt), b.vr);
            s.vf += dt / 6 * (k1.vf + 2 * k2.vf + 2 * k3.vf + k4.vf);
            s.vc4 += dt / 6 * (k1.vc4 + 2 * k2.vc4 + 2 * k3.vc4 + k4.vc4);
            s.out = std::clamp(s.out + dt / 6 * (k1.out + 2 * k2.out + 2 * k3.out + k4.out), lo, hi);
        }
        if (b.t - b.edge > kEdgeWindow) worst = std::max(worst, std::fabs(s.out - b.out));
        worstAtEdge = std::max(worstAtEdge, std::fabs(s.out - b.out));
        engineTop = std::max(engineTop, b.out);
        stageTop = std::max(stageTop, s.out);
        stageBottom = std::min(stageBottom, s.out);
    }
    EXPECT_LT(worst, 5e-3);
    EXPECT_LT(worstAtEdge, w * g * ls * (shuntMax - shuntMin) / (r4 * c5) + 5e-3);
    EXPECT_NEAR(stageTop, hi, 1e-3);
    EXPECT_NEAR(engineTop, hi, 1e-3);
    EXPECT_GT(stageTop - stageBottom, 0.4);
}

// The peak-current loop sensing the switch current through a current transformer, and the
// run's word where the drawn circuit's core would not reset through its diode and burden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalFigures.h"
#include "analysis/timedomain/AnalSenseReset.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "records/DbParts.h"
#include "support/NodalOracle.h"

namespace {

// The drawn pair's parts as entered: the transformer's windings, the diodes' drop at the run's
// temperature and resistance, the burden.
struct DrawnPair {
    double lp = 0.0, ls = 0.0, k = 0.0, rsec = 0.0;  // H, H, -, ohm
    double vf = 0.0, rd = 0.0, burden = 0.0;         // V, ohm, ohm
};

struct SwitchSample {
    double t, current;
    bool on;
};

struct SenseRun {
    HeadlessRun run;
    double output = 0.0, control = 0.0, primaryPeak = 0.0, switchMean = 0.0;
    double runPeak = 0.0, circuitPeak = 0.0;  // the watch's: the burden's peak in the run, the drawn pair's
    std::string warning;                       // the sense core's, if the run gave it
    DrawnPair pair;
    std::vector<SwitchSample> window;          // the switch's current at each step of the window
};

struct Variant {
    double drop = 0.7;      // the diode's forward voltage (V)
    double burden = 10.0;   // ohm
    double line = 48.0;     // V
    double load = 5.0;      // ohm
};

// The design run with the watch beside it, the sense winding's path current recorded over the
// figures' window (the resonant reset's carries its capacitor's current too).
SenseRun RunSense(CPwrQuorraDoc& doc, int kind, double cycles) {
    CPrimarySection& pri = *doc.GetPrimarySection();
    if (kind == 1) doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    CRunFigures fig(0.0);
    SenseRun r;
    SenseResetWatch watch;
    bool started = false;
    double span = 0.0, area = 0.0, last = 0.0, secondaryResistance = 0.0;
    r.run = RunDesignHeadless(doc, cycles, &fig, nullptr, [&](const AnalysisContext& c) {
        if (!started) {
            started = true;
            watch.Start(c, FigureWindowStart(c.pSettings->endTime));
        }
        watch.Observe(c);
        const double t = c.stepState.time;
        if (t >= FigureWindowStart(c.pSettings->endTime)) {
            // The secondary's resistance the run holds: its DC resistance, or with a loss means
            // the one its AC resistance gives at the run's clock.
            secondaryResistance = SteppedSenseTransformer(c).secondaryResistance;
            const bool resonant = c.pPrimaryInput->topology == CPrimarySection::RESONANT_RESET_XFMR;
            r.window.push_back({t, resonant ? c.engine.primaryCurrent : c.primary.switch1Current, c.stepState.driveOn != 0});
            span += t - last;
            area += (t - last) * c.primary.switch1Current;
        }
        last = t;
    });
    r.output = fig.OutputAverage();
    r.control = fig.ControlAverage();
    r.primaryPeak = fig.PrimaryPeak();
    r.switchMean = span > 0.0 ? area / span : 0.0;
    r.runPeak = watch.RunPeak();
    r.circuitPeak = watch.CircuitPeak();
    for (const std::string& m : r.run.messages)
        if (m.find("would not reset") != std::string::npos) r.warning = m;
    const CTransformer& ct = pri.GetCurrentSenseTransformer();
    r.pair = {ct.m_dPrimaryInductance, ct.m_dSecondaryInductance, ct.m_dCoupling, secondaryResistance,
              doc.ScaleToOperatingTemp(pri.GetCurrentSenseDiode()), pri.GetCurrentSenseDiode().m_dDynamicResistance,
              pri.GetSenseResistor().m_dResistance};
    return r;
}

SenseRun RunSenseLoop(const Variant& v, int kind, double cycles) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildSenseLoop(doc);
    CPrimarySection& pri = *doc.GetPrimarySection();
    pri.GetCurrentSenseDiode().m_dForwardVoltage = v.drop;
    pri.GetSenseResistor().m_dResistance = v.burden;
    doc.GetLineFilter()->GetLineVoltage().m_dDCMagnitude = v.line;
    doc.GetLoadNetwork1()->GetResistorLoad2().m_dResistance = v.load;
    doc.CheckAllSections();
    return RunSense(doc, kind, cycles);
}

// The drawn pair on the nodal oracle over one period of the run's switch current, samples
// w[k0..k1] joined by straight lines and each cut into `cuts` steps: the switch current into
// the primary winding, coupled to the secondary, which drives the burden through one diode or
// the other (each its drop and resistance while it conducts, open while it blocks). From the
// secondary's current at the period's start, its current at the end; the burden's peak (V).
double DrawnPairPeriod(const DrawnPair& p, const std::vector<SwitchSample>& w, size_t k0, size_t k1, int cuts,
                       double secondary, double* peak) {
    const double m = p.k * std::sqrt(p.lp * p.ls);
    double primary = w[k0].current;
    int state = 0;  // 1 the first diode conducts, -1 the second, 0 both block
    *peak = 0.0;
    for (size_t k = k0 + 1; k <= k1; ++k) {
        const double h = (w[k].t - w[k - 1].t) / cuts;
        if (!(h > 0.0)) continue;
        for (int j = 1; j <= cuts; ++j) {
            const double now = w[k - 1].current + (w[k].current - w[k - 1].current) * j / cuts;
            double burden = 0.0, next = secondary;
            for (int tries = 0; tries < 4; ++tries) {
                test_support::NodalOracle o(1.0 / h);
                const int top = o.Node(), dot = o.Node(), anode = o.Node(), sense = o.Node();
                const int l1 = o.Inductor(top, 0, p.lp, primary);
                const int l2 = o.Inductor(dot, 0, p.ls, secondary);
                o.Mutual(l1, l2, m);
                o.CurrentSource(0, top, now);
                o.Resistor(dot, anode, p.rsec);
                o.Resistor(sense, 0, p.burden);
                int diode = -1;
                if (state != 0) {
                    const int x = o.Node();
                    diode = o.VoltageSource(anode, x, state * p.vf);
                    o.Resistor(x, sense, p.rd);
                }
                if (!o.Solve()) return NAN;
                burden = o.V(sense);
                next = o.Current(l2);
                const double across = o.V(anode) - o.V(sense);
                const int was = state;
                if (state == 0 && std::fabs(across) > p.vf) state = across > 0.0 ? 1 : -1;
                else if (state != 0 && o.Current(diode) * state < 0.0) state = 0;
                if (state == was) break;
            }
            primary = now;
            secondary = next;
            *peak = std::max(*peak, burden);
        }
    }
    return secondary;
}

// The drawn pair's periodic burden peak (V) over the run's last whole period: the period's map
// of the core's current, λ2/M (the secondary's flux over the mutual, continuous where the switch
// current is not, a run's period not quite ending where it began), is affine between changes of
// the diodes' course, so a few secant steps reach its fixed point.
double DrawnPairPeak(const SenseRun& r, int cuts) {
    std::vector<size_t> ons;
    for (size_t k = 1; k < r.window.size(); ++k)
        if (r.window[k].on && !r.window[k - 1].on) ons.push_back(k - 1);
    if (ons.size() < 2) return NAN;
    const size_t k0 = ons[ons.size() - 2], k1 = ons.back();
    const double perAmpere = r.pair.ls / (r.pair.k * std::sqrt(r.pair.lp * r.pair.ls));  // Ls/M
    double peak = 0.0;
    const auto left = [&](double core) {
        const double secondary = (core - r.window[k0].current) / perAmpere;
        const double end = DrawnPairPeriod(r.pair, r.window, k0, k1, cuts, secondary, &peak);
        return r.window[k1].current + perAmpere * end - core;
    };
    // P(x) - x falls with x (its slope lies in [-1, 0)): a bracket by doubling steps, then
    // regula falsi with the Illinois halving, which the map's kinks do not stall.
    double x0 = 0.0, f0 = left(x0), step = f0, x1 = x0 + step, f1 = left(x1);
    for (int i = 0; i < 60 && f0 * f1 > 0.0; ++i) {
        x0 = x1, f0 = f1, step *= 2.0;
        x1 = x0 + step, f1 = left(x1);
    }
    for (int i = 0; i < 200 && std::fabs(f1) > 1e-13 && f0 * f1 < 0.0; ++i) {
        const double x2 = x1 - f1 * (x1 - x0) / (f1 - f0), f2 = left(x2);
        if (f2 * f1 < 0.0) x0 = x1, f0 = f1;
        else f0 *= 0.5;
        x1 = x2, f1 = f2;
    }
    return std::fabs(left(x1)) <= 1e-12 ? peak : NAN;
}

// The figure a warning states after `mark` (V or per cent).
double StatedAfter(const std::string& text, const std::string& mark) {
    const size_t at = text.find(mark);
    return at == std::string::npos ? NAN : std::atof(text.c_str() + at + mark.size());
}

// The loop as drawn, 1:100 turns (n = 0.01) into Rs = 10 ohm: 0.1 V per ampere, as the
// peak-current design's resistor. Its core Lm = k²·1 uH, τ = Ls/R = 10 mH / 10 ohm = 1 ms. In the
// on-time the magnetising current rises from 0 towards Iw + Vf/(n·R) = Iw + 7 A, over the
// on-time D·T by (<Iw>on + 7 A)·D·T/τ ≈ (1.9 + 7)·0.235·10 us / 1 ms = 0.021 A; the pulse ends where
// n·Rs·(Ip - Im) reaches the control voltage, and the peak-current design's 30 ns of switch and
// comparator delay and the 10 ns filter later at 0.67 A/us:
//     Ipk = Vc/(n·Rs) + Im(D·T) + 0.67 A/us · 40 ns.
// In the off-time the pair returns Im through the burden and the second diode: the core sees
// -(n·Vf + n²·R·Im), 7 mV, and resets in Lm·Im/(n·Vf) ≈ 1 uH · 0.021 A / 7 mV = 3 us of the
// 7.6 us off-time: the one path, which resets it at once, reads the drawn pair's sensed peak
// (the watch's figure) within 0.1 %, and the run says nothing.
TEST(SenseLoop, TheLoopEndsEachPulseOnTheTransformersReadingInBothKinds) {
    const SenseRun turnOn = RunSenseLoop({}, 0, 0.0);
    const SenseRun steady = RunSenseLoop({}, 1, 0.0);
    for (const SenseRun* r : {&turnOn, &steady}) {
        SCOPED_TRACE(r == &turnOn ? "turn-on" : "steady state");
        ASSERT_EQ(r->run.ran, 1) << r->run.problem;
        EXPECT_NEAR(r->output, 10.0, 0.005 * 10.0);
        const double duty = 0.235, onMean = r->switchMean / duty;
        const double im = (onMean + 0.7 / (0.01 * 10.0)) * duty * 10e-6 / 1e-3;
        const double expected = r->control / 0.1 + im + 0.67e6 * 40e-9;
        EXPECT_NEAR(r->primaryPeak, expected, 0.01 * expected);
        ASSERT_GT(r->circuitPeak, 0.0);
        EXPECT_NEAR(r->runPeak, r->circuitPeak, 0.001 * r->circuitPeak);
        EXPECT_EQ(r->warning, "");
    }
    EXPECT_NEAR(steady.output, turnOn.output, 0.002 * turnOn.output);
    EXPECT_NEAR(steady.primaryPeak, turnOn.primaryPeak, 0.005 * turnOn.primaryPeak);
}

// Where the drawn circuit's core would not reset, the run names it with the circuit's sensed
// peak. Each cell's figures are held against the pair as drawn, stepped on the nodal oracle over
// the run's last period of switch current (DrawnPairPeak): the watch's peak within 0.005 % of it,
// the warning where the run's reading is 1 % or more off it. Seen from the primary r = n²·R ≈
// 1 mohm per 10 ohm of burden, d = n·Vf, τ = Lm/r. With Im nearly constant over a period the
// core's volt-seconds balance, D·(r·(<Iw>on - Im) + d) = (1 - D)·(r·Im + d):
//     Im = D·<Iw>on - (d/r)·(1 - 2·D),   at least 0,
// and the burden reads n·Rs·(Ipk - Im - the on-time's rise).
// - 0 V, 10 ohm: Im = D·<Iw>on, the switch current's mean, 0.53 A at 48 V; 0.1 V/A·(2.97 - 0.53
//   - 0.03) = 0.241 V where the run reads 0.293 V, 22 % above. The pair as drawn, run on its own
//   operating point, read 0.2459 V: the stated figure is held to that within 3 %.
// - 0 V at a 2.6 ohm load: the switch's mean 0.88 A, 0.1·(4.52 - 0.88 - 0.03) = 0.36 V against
//   the run's 0.452 V, 24 % above.
// - 0 V into 100 ohm: 1 V/A holds the pulse at the control's limit, the switch's mean is 0.014 A
//   and τ = 0.1 ms ten periods: 3 % above (the watch's 0.463 V against 0.477 V).
// - 0.7 V preset: d/r = 7 A, the on-time's rise (1.9 + 7 A)·2.35 us/1 ms = 0.021 A returns in
//   3 us of the 7.6 us off-time: no share.
// - 0.1 V: d/r = 1 A; the rise (1.9 + 1 A)·2.35 us/1 ms = 0.0068 A against the off-time's
//   (1 A)·7.6 us/1 ms = 0.0076 A: the core just resets, no share (from 0.098 V down it keeps
//   a current: 1.4 % at 0.09 V).
// - 0.15 V at a 2.6 ohm load: d/r = 1.5 A, (1 - 2·D) = 0.54, D·<Iw>on = 0.88 A: Im ≈ 0.07 A
//   (0.059 A stepped), the run 1.3 % above.
// - 0.7 V about a 26 V line, D = 0.43-0.44: d/r·(1 - 2·D) = 0.85 A nearly cancels D·<Iw>on, and
//   what is left moves 9 points of the share a volt of the line (dIm/dD = <Iw>on + 2·d/r,
//   16 A): 0.72 % at 26 V, 0.90 % at 25.98 V, 1.16 % at 25.95 V. Stepped with the switch
//   current at each step's end held over the step, the mean is high by the on-time's ramp times
//   half a step, and the share 0.18 points high: 25.98 V would warn.
struct ResetCase {
    const char* name;
    Variant variant;
    bool warns;
    double circuitPeak;  // V, the pair as drawn on its own operating point; 0 where not held
};

TEST(SenseLoop, TheRunSaysWhereTheDrawnCoreWouldNotReset) {
    const ResetCase cases[] = {
        {"0.7 V preset", {}, false, 0.0},
        {"0 V", {0.0}, true, 0.2459},
        {"0 V at a 2.6 ohm load", {0.0, 10.0, 48.0, 2.6}, true, 0.0},
        {"0 V into 100 ohm", {0.0, 100.0}, true, 0.0},
        {"0.1 V", {0.1}, false, 0.0},
        {"0.15 V at a 2.6 ohm load", {0.15, 10.0, 48.0, 2.6}, true, 0.0},
        {"0.7 V at a 26 V line", {0.7, 10.0, 26.0}, false, 0.0},
        {"0.7 V at a 25.98 V line", {0.7, 10.0, 25.98}, false, 0.0},
        {"0.7 V at a 25.95 V line", {0.7, 10.0, 25.95}, true, 0.0},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SenseRun r = RunSenseLoop(c.variant, 1, 100.0);
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        ASSERT_GT(r.circuitPeak, 0.0);
        const double drawn = DrawnPairPeak(r, 200);
        ASSERT_GT(drawn, 0.0);
        EXPECT_NEAR(r.circuitPeak, drawn, 5e-5 * drawn);
        const double share = 100.0 * (r.runPeak / drawn - 1.0);
        EXPECT_EQ(std::fabs(share) >= 1.0, c.warns) << share;
        EXPECT_EQ(!r.warning.empty(), c.warns) << share << " % " << r.warning;
        if (r.warning.empty()) continue;
        // The message states the circuit's peak, the run's and the share, and names the parts.
        const double circuit = StatedAfter(r.warning, "sensed peak is ");
        const double run = StatedAfter(r.warning, "the run reads ");
        EXPECT_NEAR(circuit, drawn, 5e-4 * circuit);
        EXPECT_NEAR(run, r.runPeak, 0.001 * run);
        EXPECT_NEAR(StatedAfter(r.warning, " V, "), share, 0.05 * share);
        char diode[80];
        std::snprintf(diode, sizeof diode, "Current Sense Diode of the primary section (%g V)", c.variant.drop);
        EXPECT_NE(r.warning.find(diode), std::string::npos);
        if (c.circuitPeak > 0.0) {
            EXPECT_NEAR(circuit, c.circuitPeak, 0.03 * c.circuitPeak);
        }
    }
}

// The resonant reset sensed through its transformer into a 1e-6 ohm burden: its path carries the
// reset's ring backwards in the off-time, which drives the second diode itself, and behind the
// burden and the secondary's 0.8 ohm, τ = Lm/r = 9.8 uH/82 uohm = 0.12 s, so that the period's
// map has the slope 0.9998 and the core settles where the diodes' volt-seconds balance: at
// 290 kHz below zero (the circuit reading above the run), at 1 MHz 2.7 A above it. One step
// to the fixed point from the window's running current (1/(1 - G) = 5000 times its miss) read
// 54 A and a sensed peak below zero, and said nothing; so did a gate on the kept current above
// zero at 290 kHz. Each within 0.01 % of the pair on the nodal oracle, warned where 1 % off it.
TEST(SenseLoop, AResonantResetsRingDrivesTheSecondDiodeAndTheCoreSettlesWhereItsVoltSecondsBalance) {
    struct Cell {
        double frequency, cycles;
        bool warns;
        double share;  // per cent, the run's reading against the pair's
    } const cells[] = {{2.9e5, 115, true, -9.4}, {1e6, 220, true, 202.0}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.frequency);
        std::string problem;
        const std::unique_ptr<CPwrQuorraDoc> doc =
            OpenEdgeCell(EdgeCell{"resonant_reset@4", "frequency", c.frequency, 0, c.cycles}, &problem);
        ASSERT_TRUE(doc) << problem;
        const SenseRun r = RunSense(*doc, 0, c.cycles);
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        const double drawn = DrawnPairPeak(r, 50);
        ASSERT_GT(drawn, 0.0);
        EXPECT_NEAR(r.circuitPeak, drawn, 1e-4 * drawn);
        const double share = 100.0 * (r.runPeak / drawn - 1.0);
        EXPECT_NEAR(share, c.share, 0.01 * std::fabs(c.share));
        EXPECT_EQ(!r.warning.empty(), c.warns) << share << " % " << r.warning;
        EXPECT_NEAR(StatedAfter(r.warning, "sensed peak is "), drawn, 5e-4 * drawn);
    }
}

}  // namespace

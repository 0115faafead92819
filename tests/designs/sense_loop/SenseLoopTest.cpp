// The peak-current loop sensing the switch current through a current transformer, and the
// run's word where the drawn circuit's core would not reset through its diode and burden.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "analysis/timedomain/AnalSenseReset.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "records/DbParts.h"

namespace {

struct SenseRun {
    HeadlessRun run;
    double output = 0.0, control = 0.0, primaryPeak = 0.0, switchMean = 0.0;
    double runPeak = 0.0, circuitPeak = 0.0;  // the watch's: the burden's peak in the run, the drawn pair's
    std::string warning;                       // the sense core's, if the run gave it
};

struct Variant {
    double drop = 0.7;      // the diode's forward voltage (V)
    double burden = 10.0;   // ohm
    double line = 48.0;     // V
    double load = 5.0;      // ohm
};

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
    if (kind == 1) doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    CRunFigures fig(0.0);
    SenseRun r;
    SenseResetWatch watch;
    bool started = false;
    double span = 0.0, area = 0.0, last = 0.0;
    r.run = RunDesignHeadless(doc, cycles, &fig, nullptr, [&](const AnalysisContext& c) {
        if (!started) {
            started = true;
            watch.Start(c, FigureWindowStart(c.pSettings->endTime));
        }
        watch.Observe(c);
        const double t = c.stepState.time;
        if (t >= FigureWindowStart(c.pSettings->endTime)) {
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
    return r;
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
// peak; the watch's share (the run's peak over the circuit's, less 1) is held in each case. Seen
// from the primary r = n²·R ≈ 1 mohm per 10 ohm of burden, d = n·Vf, τ = Lm/r. With Im nearly
// constant over a period the core's volt-seconds balance, D·(r·(<Iw>on - Im) + d) = (1 - D)·(r·Im + d):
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
//   (1 A)·7.6 us/1 ms = 0.0076 A: the core just resets, no share.
// - 0.7 V at a 26 V line, D = 0.44: d/r·(1 - 2·D) = 0.85 A nearly cancels D·<Iw>on, and the
//   balance leaves Im ≈ 0.027 A, 0.9 % of the 0.279 V peak: below the 1 % the run says so from.
struct ResetCase {
    const char* name;
    Variant variant;
    bool warns;
    double share;        // per cent, the run's reading above the circuit's
    double tolerance;    // per cent points
    double circuitPeak;  // V, the pair as drawn on its own operating point; 0 where not held
};

TEST(SenseLoop, TheRunSaysWhereTheDrawnCoreWouldNotReset) {
    const ResetCase cases[] = {
        {"0.7 V preset", {}, false, 0.0, 0.1, 0.0},
        {"0 V", {0.0}, true, 21.6, 2.0, 0.2459},
        {"0 V at a 2.6 ohm load", {0.0, 10.0, 48.0, 2.6}, true, 23.7, 2.0, 0.0},
        {"0 V into 100 ohm", {0.0, 100.0}, true, 3.0, 0.5, 0.0},
        {"0.1 V", {0.1}, false, 0.0, 0.1, 0.0},
        {"0.7 V at a 26 V line", {0.7, 10.0, 26.0}, false, 0.9, 0.3, 0.0},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SenseRun r = RunSenseLoop(c.variant, 1, 100.0);
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        ASSERT_GT(r.circuitPeak, 0.0);
        EXPECT_NEAR(100.0 * (r.runPeak / r.circuitPeak - 1.0), c.share, c.tolerance);
        EXPECT_EQ(!r.warning.empty(), c.warns) << r.warning;
        if (!c.warns) continue;
        // The message states the circuit's peak, the run's and the share, and names the parts.
        const double circuit = StatedAfter(r.warning, "sensed peak is ");
        const double run = StatedAfter(r.warning, "the run reads ");
        EXPECT_NEAR(circuit, r.circuitPeak, 0.001 * circuit);
        EXPECT_NEAR(run, r.runPeak, 0.001 * run);
        EXPECT_NEAR(StatedAfter(r.warning, " V, "), 100.0 * (run / circuit - 1.0), 0.05 * c.share);
        EXPECT_NE(r.warning.find("Current Sense Diode of the primary section (0 V)"), std::string::npos);
        if (c.circuitPeak > 0.0) {
            EXPECT_NEAR(circuit, c.circuitPeak, 0.03 * c.circuitPeak);
        }
    }
}

}  // namespace

// The sweeps of a closed loop fed from a rectified AC line, against the averaged small-signal
// models of the DC-line designs they come from, taken at the bulk's mean voltage.
//
// The bulk ripples at 800 Hz (the 400 Hz line through the bridge) by several volts; the loop
// modulates the duty by the error amplifier's answer to the output ripple. Each window holds
// whole periods of the injection and of the ripple (the line retuned to fit), so the ripple
// and the sidebands it folds onto the injection (f ± 800 Hz, f ± 1600 Hz ...) integrate out of
// the sums; what is left at f is the average of the converter's response over the ripple. The
// plant's gain is linear in the input voltage, so that average is the response at the mean
// bulk voltage Vb.
//
// Voltage loop (the voltage_loop design's model, its output filter 100 uH and 10 uF here):
//   Gc(s) = -(Rfb/R1) / (1 + s·Rfb·C3)        error amplifier x1/x2
//   H(s)  = Zo / (Zo + s·L + Ro),  Zo = R || (ESR + s·ESL + 1/(s·C))
//   loop  x1/x3 = Gc·Kfb·Fm·Vb·k·H,  Kfb = feedback gain·weight/target,  Fm = 1/(s2·T)
//   amplifier vo/x2 = Gc·Fm·Vb·k·H (the loop opened before the amplifier)
// with k the transformer's coupling (2 uH leakage on 200 uH) and Ro = Llk/T + 0.01 ohm the
// leakage's duty loss and the rectifier (as the AC bridge's input-to-output test derives it):
// with the 5 kHz resonance of 10 uF the damping matters at 4 kHz.
// Average current (the average_current design's model, x_b = x_c + v the injection point):
//   modulator x_c/x_a = P = Fm·Vb·k·Ks / (s·L + Zo + Ro), Ks = 0.1 V/A;
//   error amplifier x_a = -Zca·x_b + (1 + Zca)·v_ref, Zca = Zf/R4 (Zf = 1/(s·C5) || (R5 +
//   1/(s·C4))), the outer loop's reference v_ref = Gv·vo = Gv·Zo·x_c/Ks, Gv = -Kfb/(s·R1·C3):
//     x_a/x_b = -Zca / (1 - P·(1 + Zca)·Gv·Zo/Ks),  loop x_c/x_b = P·x_a/x_b.
// At 1 kHz the outer term moves the error amplifier's quantity by 1.5 dB and 12 degrees.
//
// Vb is measured, not derived: the steady-state run's first line period (the state the sweeps
// start from) averages the bulk voltage over whole ripple periods.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iterator>
#include <memory>
#include <numbers>

#include "analysis/context/AnalContext.h"
#include "analysis/frequency/AnalFSwp.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/SweepLine.h"
#include "designs/SweepMath.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kStart = 1000.0, kStop = 4000.0;
#ifdef PQ_SANITIZE
constexpr double kLast = kStart;  // one point under the sanitizers
#else
constexpr double kLast = kStop;
#endif
constexpr double kLeakage = 2e-6, kPeriod = 1e-5;
const double kCoupling = std::sqrt(1.0 - kLeakage / 200e-6);
constexpr double kRo = kLeakage / kPeriod + 0.01;


// The mean bulk voltage over the steady state's first line period (250 switching periods).
double MeanBulk(CPwrQuorraDoc& doc) {
    CAnalysisConfig& config = *doc.GetAnalysisConfig();
    const int32_t kind = config.GetAnalysisKind();
    config.SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    double area = 0.0, span = 0.0, last = 0.0;
    const HeadlessRun run = RunDesignHeadless(doc, 250.0, nullptr, nullptr, [&](const AnalysisContext& c) {
        const double t = c.stepState.time;
        if (t > last) {
            area += c.inputCapacitor.inputVoltage * (t - last);
            span += t - last;
        }
        last = t;
    });
    config.SetAnalysisKind(kind);
    EXPECT_EQ(run.ran, 1) << run.problem;
    return span > 0.0 ? area / span : 0.0;
}

struct Plant {
    double fm, vb, l, c, esr, esl, r;
    cd Zo(cd s) const {
        const cd zc = esr + s * esl + 1.0 / (s * c);
        return r * zc / (r + zc);
    }
    // Output voltage per volt of control (x3 or x_a), and the choke current's.
    cd Voltage(double f) const {
        const cd s(0, 2 * kPi * f);
        return fm * vb * kCoupling * Zo(s) / (Zo(s) + s * l + kRo);
    }
    cd Current(double f) const {
        const cd s(0, 2 * kPi * f);
        return fm * vb * kCoupling / (Zo(s) + s * l + kRo);
    }
};

Plant PlantOf(CPwrQuorraDoc& doc, double vb) {
    const ControlInputRec& ci = *doc.GetControlInput();
    const OutputFilterInputRec& of = *doc.GetOutputFilterInput(0);
    const double span = ci.clockUpperLimit - ci.clockLowerLimit;
    const double period = span * (1.0 / std::fabs(ci.clockFirstSlope) + 1.0 / ci.clockSecondSlope);
    return {1.0 / (ci.clockSecondSlope * period),
            vb,
            doc.GetOutputChokeInput(0)->inductance,
            of.capACapacitance,
            of.rippleResistance,
            of.rippleInductance,
            doc.GetLoadNetworkInput(0)->resistance};
}

struct AcSweep {
    std::unique_ptr<CPwrQuorraDoc> doc;
    SweepLinePoints sink{kStart, kStop};
    HeadlessRun run;
    double vb = 0.0;
};

// Every window moves the line by its own amount: the run tells once, before it starts, the
// largest move it makes (that of the plotted points, whose windows the run fitted), after
// what the steady state's start told (`before`).
void ExpectLineMoveTold(const AcSweep& s, size_t before = 0) {
    ASSERT_EQ(s.run.messages.size(), before + 1);
    const std::string& notice = s.run.messages[before];
    EXPECT_EQ(LineMoveNotices(s.run.messages).size(), 1u);
    EXPECT_NE(notice.find(LineMoveText(s.sink.LargestMovePercent(400.0), 400.0)), std::string::npos) << notice;
}

// The design (built from its generator, written and read back) on the AC line, swept.
void Sweep(void (*build)(CPwrQuorraDoc&), int32_t kind, double amplitude, AcSweep& s) {
    s.doc = std::make_unique<CPwrQuorraDoc>();
    s.doc->OnNewDocument();
    build(*s.doc);
    if (build != &BuildAcLoop) FeedFromAcLine(*s.doc, false);
    s.vb = MeanBulk(*s.doc);
    s.run = RunFrequencySweep(*s.doc, kind, {kStart, kLast, 3, amplitude}, &s.sink);
}

// The voltage loop's plotted gains and phases against the model at the sweep's mean bulk.
void ExpectVoltageLoopModel(AcSweep& s) {
    const ControlInputRec& ci = *s.doc->GetControlInput();
    const LoadNetworkInputRec& ld = *s.doc->GetLoadNetworkInput(0);
    const Plant p = PlantOf(*s.doc, s.vb);
    const double kfb = ci.feedbackGain * ld.rippleWeight / ld.outputVoltage;
    const auto gc = [&](double f) {
        return -(ci.veaFeedbackResistor / ci.veaResistor1) /
               (1.0 + cd(0, 2 * kPi * f) * ci.veaFeedbackResistor * ci.veaCapacitor3);
    };
    for (const auto& [f, db] : s.sink.points[1]) {
        const cd loop = gc(f) * kfb * p.Voltage(f);
        EXPECT_NEAR(db, Db(loop), 1.0) << f;
        EXPECT_NEAR(PhaseOff(s.sink.points[2][f], Deg(loop)), 0.0, 5.0) << f;
        EXPECT_NEAR(s.sink.points[5][f], Db(gc(f)), 0.5) << f;
        EXPECT_NEAR(PhaseOff(s.sink.points[6][f], Deg(gc(f))), 0.0, 3.0) << f;
    }
}

TEST(AcLoop, VoltageLoopFollowsTheAveragedModelAtTheMeanBulk) {
    AcSweep s;
    Sweep(&BuildAcLoop, CAnalysisConfig::KIND_VOLTAGE_LOOP, 0.02, s);
    ASSERT_EQ(s.run.ran, 1) << s.run.problem;
    // 1 kHz: four injection periods in three ripples of a 375 Hz line (6.25 %); 2.15 kHz: five
    // in two (7.7 %); 4 kHz: eleven in two (9.09 %).
    ExpectLineMoveTold(s);
#ifndef PQ_SANITIZE
    EXPECT_NEAR(s.sink.LargestMovePercent(400.0), 100.0 / 11.0, 1e-6);
#endif
    // The bulk sits a few volts under the 60 V peak: the ripple is in the window's way.
    ASSERT_GT(s.vb, 50.0);
    ASSERT_LT(s.vb, 58.5);
    const auto& gain = s.sink.points[1];
#ifndef PQ_SANITIZE
    ASSERT_EQ(gain.size(), 3u);
    EXPECT_EQ(gain.rbegin()->first, kStop);
#else
    ASSERT_EQ(gain.size(), 1u);
#endif
    ExpectVoltageLoopModel(s);
}

// The same loop on a 50 Hz line (2000 switching periods a line period; the bulk droops about
// 22 V between the peaks), started by the quick search over the whole line period (the
// precise one at 50 Hz has its own test), one point at 1 kHz. Its window holds 21 injection
// periods and two ripple periods of the line retuned to 1000/21 Hz (the fit that moves the line
// least within 10 %), so the model stands at the mean bulk over that line's period: 48.19 V,
// measured as MeanBulk does over the steady state's first 2100 switching periods with the
// line at 1000/21 Hz (a Release build; not run here, where it would double the test's time).
// The run lands within 0.1 dB and 1 degree of the model at it.
TEST(AcLoop, VoltageLoopOnA50HzLineFollowsTheAveragedModelAtItsMeanBulk) {
#ifdef PQ_SANITIZE
    GTEST_SKIP() << "whole 50 Hz line periods: too long under the sanitizers";
#endif
    AcSweep s;
    s.doc = std::make_unique<CPwrQuorraDoc>();
    s.doc->OnNewDocument();
    BuildAcLoop(*s.doc);
    s.doc->GetAnalysisConfig()->m_nInitMode = CAnalysisConfig::INIT_FAST;
    s.doc->GetLineFilter()->GetLineVoltage().m_dACFrequency = 50.0;
    s.doc->CheckAllSections();
    s.vb = 48.19;
    s.run = RunFrequencySweep(*s.doc, CAnalysisConfig::KIND_VOLTAGE_LOOP, {kStart, kStart, 3, 0.02}, &s.sink);
    ASSERT_EQ(s.run.ran, 1) << s.run.problem;
    ASSERT_EQ(s.run.messages.size(), 1u);
    EXPECT_NE(s.run.messages[0].find("up to 4.76 % off its 50 Hz"), std::string::npos) << s.run.messages[0];
    ASSERT_EQ(s.sink.points[1].size(), 1u);
    ExpectVoltageLoopModel(s);
}

// A line just off the switching grid (399.968 Hz: 250.02 switching periods a period) runs moved
// to 400 Hz (0.008 %), and the sweep then fits its windows to the moved line as to any other:
// the same model holds at one point, and the move is told once for the whole sweep.
TEST(AcLoop, VoltageLoopOnALineMovedOntoTheSwitchingGrid) {
    AcSweep s;
    s.doc = std::make_unique<CPwrQuorraDoc>();
    s.doc->OnNewDocument();
    BuildAcLoop(*s.doc);
    s.doc->GetLineFilter()->GetLineVoltage().m_dACFrequency = 1.0 / (250.02 * kPeriod);
    s.doc->CheckAllSections();
    s.vb = MeanBulk(*s.doc);
    s.run = RunFrequencySweep(*s.doc, CAnalysisConfig::KIND_VOLTAGE_LOOP, {kStart, kStart, 3, 0.02}, &s.sink);
    ASSERT_EQ(s.run.ran, 1) << s.run.problem;
    ASSERT_GE(s.run.messages.size(), 1u);
    EXPECT_NE(s.run.messages[0].find("The AC line was run at 400 Hz"), std::string::npos) << s.run.messages[0];
    ExpectLineMoveTold(s, 1);
    ASSERT_EQ(s.sink.points[1].size(), 1u);
    ExpectVoltageLoopModel(s);
}

TEST(AcLoop, AmplifierFollowsTheOpenLoopModelAtTheMeanBulk) {
    AcSweep s;
    // The output answers far below the sine at 4 kHz: a larger one stands above the ripple.
    Sweep(&BuildAcLoop, CAnalysisConfig::KIND_AMPLIFIER, 0.2, s);
    ASSERT_EQ(s.run.ran, 1) << s.run.problem;
    ExpectLineMoveTold(s);
    const ControlInputRec& ci = *s.doc->GetControlInput();
    const Plant p = PlantOf(*s.doc, s.vb);
    const auto& gain = s.sink.points[1];
    ASSERT_GE(gain.size(), 1u);
    for (const auto& [f, db] : gain) {
        const cd gc = -(ci.veaFeedbackResistor / ci.veaResistor1) /
                      (1.0 + cd(0, 2 * kPi * f) * ci.veaFeedbackResistor * ci.veaCapacitor3);
        const cd h = gc * p.Voltage(f);
        EXPECT_NEAR(db, Db(h), 1.0) << f;
        EXPECT_NEAR(PhaseOff(s.sink.points[2][f], Deg(h)), 0.0, 5.0) << f;
    }
}

TEST(AcLoop, CurrentLoopFollowsTheAveragedModelAtTheMeanBulk) {
    AcSweep s;
    Sweep(&BuildAverageCurrent, CAnalysisConfig::KIND_CURRENT_LOOP, 0.02, s);
    ASSERT_EQ(s.run.ran, 1) << s.run.problem;
    ExpectLineMoveTold(s);
    const ControlInputRec& ci = *s.doc->GetControlInput();
    const OutputChokeInputRec& ch = *s.doc->GetOutputChokeInput(0);
    const Plant p = PlantOf(*s.doc, s.vb);
    const double ks = ch.senseWeight * ch.seriesResistance * ch.seriesElementFactor;
    const LoadNetworkInputRec& ld = *s.doc->GetLoadNetworkInput(0);
    const double kfb = ci.feedbackGain * ld.rippleWeight / ld.outputVoltage;
    const auto& gain = s.sink.points[1];
    ASSERT_GE(gain.size(), 1u);
    for (const auto& [f, db] : gain) {
        const cd sw(0, 2 * kPi * f);
        const cd zf = 1.0 / (sw * ci.currentAmpParallelCapacitance +
                             1.0 / (ci.currentAmpSeriesResistance + 1.0 / (sw * ci.currentAmpSeriesCapacitance)));
        const cd zca = zf / ci.currentAmpInputResistance;
        const cd modulator = p.Current(f) * ks;
        const cd gv = -kfb / (sw * ci.veaResistor1 * ci.veaCapacitor3);
        const cd amp = -zca / (1.0 - modulator * (1.0 + zca) * gv * p.Zo(sw) / ks);
        EXPECT_NEAR(s.sink.points[3][f], Db(amp), 0.3) << f;
        EXPECT_NEAR(PhaseOff(s.sink.points[4][f], Deg(amp)), 0.0, 1.0) << f;
        EXPECT_NEAR(s.sink.points[5][f], Db(modulator), 1.0) << f;
        EXPECT_NEAR(PhaseOff(s.sink.points[6][f], Deg(modulator)), 0.0, 5.0) << f;
        EXPECT_NEAR(db, Db(amp * modulator), 1.0) << f;
    }
}

}  // namespace

namespace {

// The amplifier analysis on the 60 Hz mains loop, whose error amplifier integrates (no DC path
// across it): the loop holds the mean of the amplifier's input at the reference, the output's
// 120 Hz ripple riding on it. The analysis opens the loop at the amplifier's input and holds it
// at the feedback's mean over the operating point's line period; any other value (one sample
// of the rippling feedback, 2 mV under the reference) the amplifier integrates for the whole
// sweep, walking the control voltage and the output off their operating point.
//
// Against the voltage-loop sweep of the same design: with x1 the amplifier's output, x2 its
// input (Kfb·vo) and x3 the control voltage,
//   loop      x1/x3 = Gc·Kfb·(vo/x3)
//   amplifier vo/x2 = Gc·(vo/x3) = loop / Kfb     (x2 driven by the sine, the loop open)
// so the amplifier's gain is the loop gain less 20·log10(Kfb) and its phase the loop phase,
// whatever the plant; the two sweeps meet within 0.06 dB and 0.1 degree. A sweep of the one
// middle point lands on the same figure.
struct MainsSweep {
    std::unique_ptr<CPwrQuorraDoc> doc;
    SweepLinePoints sink{1000.0, 10e3};
    HeadlessRun run;
};

void SweepMains(int32_t kind, double start, double stop, double amplitude, MainsSweep& s) {
    s.doc = std::make_unique<CPwrQuorraDoc>();
    s.doc->OnNewDocument();
    BuildAcMainsLoop(*s.doc);
    s.doc->GetAnalysisConfig()->m_nInitMode = CAnalysisConfig::INIT_FAST;
    s.doc->CheckAllSections();
    s.run = RunFrequencySweep(*s.doc, kind, {start, stop, 2, amplitude}, &s.sink);
    ASSERT_EQ(s.run.ran, 1) << s.run.problem;
    // The line's move, nothing else: no breakdown, no duty extreme.
    ASSERT_EQ(s.run.messages.size(), 1u);
    EXPECT_EQ(LineMoveNotices(s.run.messages).size(), 1u) << s.run.messages[0];
}

TEST(AcLoop, IntegratingAmplifierOnA60HzLineFollowsItsLoopGain) {
    [[maybe_unused]] const double middle = 1000.0 * std::sqrt(10.0);
#ifdef PQ_SANITIZE
    const double start = middle, stop = middle;  // one point under the sanitizers
#else
    const double start = 1000.0, stop = 10e3;
#endif
    MainsSweep loop, amp;
    SweepMains(CAnalysisConfig::KIND_VOLTAGE_LOOP, start, stop, 0.02, loop);
    SweepMains(CAnalysisConfig::KIND_AMPLIFIER, start, stop, 0.2, amp);
    const ControlInputRec& ci = *loop.doc->GetControlInput();
    const LoadNetworkInputRec& ld = *loop.doc->GetLoadNetworkInput(0);
    const double kfbDb = 20.0 * std::log10(ci.feedbackGain * ld.rippleWeight / ld.outputVoltage);
#ifndef PQ_SANITIZE
    ASSERT_EQ(amp.sink.points[1].size(), 3u);
#endif
    ASSERT_EQ(amp.sink.points[1].size(), loop.sink.points[1].size());
    for (const auto& [f, db] : amp.sink.points[1]) {
        ASSERT_EQ(loop.sink.points[1].count(f), 1u) << f;
        EXPECT_NEAR(db, loop.sink.points[1][f] - kfbDb, 1.0) << f;
        EXPECT_NEAR(PhaseOff(amp.sink.points[2][f], loop.sink.points[2][f]), 0.0, 5.0) << f;
    }
#ifndef PQ_SANITIZE
    // The point swept alone (under the sanitizers the sweep above is that one point).
    const double f = std::next(amp.sink.points[1].begin(), amp.sink.points[1].size() / 2)->first;
    MainsSweep one;
    SweepMains(CAnalysisConfig::KIND_AMPLIFIER, f, f, 0.2, one);
    ASSERT_EQ(one.sink.points[1].size(), 1u);
    EXPECT_NEAR(one.sink.points[1][f], loop.sink.points[1][f] - kfbDb, 1.0);
    EXPECT_NEAR(PhaseOff(one.sink.points[2][f], loop.sink.points[2][f]), 0.0, 5.0);
#endif
}

}  // namespace

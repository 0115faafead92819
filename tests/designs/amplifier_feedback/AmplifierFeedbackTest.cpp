// The amplifier analysis of an error amplifier with DC feedback (a resistor across its feedback
// network, variants 4-7), against the voltage-loop sweep of the same design. With x1 the
// amplifier's output, x2 its input (Kfb·vo) and x3 the control voltage,
//   loop      x1/x3 = Gc·Kfb·(vo/x3)
//   amplifier vo/x2 = Gc·(vo/x3) = loop / Kfb     (x2 driven by the sine, the loop open)
// so the amplifier's gain is the loop's less 20·log10(Kfb) and its phase the loop's, whatever the
// plant, provided the opened loop stays at the closed loop's operating point. With DC feedback
// that point has the amplifier's input off its reference by the amplifier's output over its DC
// gain: the analysis holds the input at the feedback's mean over the operating point's source
// period. Held at the reference instead, the amplifier's output moves by its DC gain times that
// offset (on the voltage_loop design, gain 1, by volts) and the control and the plant with it;
// held at one sample of the feedback, it carries that sample's share of the output's ripple (on
// a 60 Hz line the 120 Hz ripple, tens of millivolts at the amplifier's input) into the whole
// sweep. The two sweeps meet within 0.1 dB and 1 degree (the runs: DC line 0.035 dB and 0.63
// degrees at most; 60 Hz line 0.078 dB and 0.05 degrees). On the 60 Hz line one sample takes the
// amplifier 0.15 to 0.29 dB off, the reference 0.15 dB at 3.2 and 10 kHz; on the DC line the
// reference turns the phase at 5 kHz by 1.06 degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "circuit/VErAmp.h"
#include "designs/Designs.h"
#include "designs/SweepLine.h"
#include "designs/SweepMath.h"

namespace {

struct Sweeps {
    SweepLinePoints loop{1.0, 1e6}, amp{1.0, 1e6};
    double kfbDb = 0.0;
};

// The design built fresh for each kind, both swept over the same points.
void SweepBoth(void (*build)(CPwrQuorraDoc&), double start, double stop, int perDecade, Sweeps& s) {
    for (int32_t kind : {CAnalysisConfig::KIND_VOLTAGE_LOOP, CAnalysisConfig::KIND_AMPLIFIER}) {
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        build(doc);
        SweepLinePoints& sink = kind == CAnalysisConfig::KIND_AMPLIFIER ? s.amp : s.loop;
        sink.start = start;
        sink.stop = stop;
        const double amplitude = kind == CAnalysisConfig::KIND_AMPLIFIER ? 0.2 : 0.02;
        const HeadlessRun run = RunFrequencySweep(doc, kind, {start, stop, perDecade, amplitude}, &sink);
        ASSERT_EQ(run.ran, 1) << run.problem;
        const ControlInputRec& ci = *doc.GetControlInput();
        const LoadNetworkInputRec& ld = *doc.GetLoadNetworkInput(0);
        s.kfbDb = 20.0 * std::log10(ci.feedbackGain * ld.rippleWeight / ld.outputVoltage);
    }
}

void ExpectAmplifierIsLoopLessFeedback(Sweeps& s, size_t points) {
    ASSERT_EQ(s.amp.points[1].size(), points);
    ASSERT_EQ(s.loop.points[1].size(), points);
    for (const auto& [f, db] : s.amp.points[1]) {
        ASSERT_EQ(s.loop.points[1].count(f), 1u) << f;
        EXPECT_NEAR(db, s.loop.points[1][f] - s.kfbDb, 0.1) << f;
        EXPECT_NEAR(PhaseOff(s.amp.points[2][f], s.loop.points[2][f]), 0.0, 1.0) << f;
    }
}

// The mains loop's compensated amplifier (variant 0's network) with 1 Mohm across it: variant
// 4, a DC gain of 100.
void BuildMainsWithDcFeedback(CPwrQuorraDoc& doc) {
    BuildAcMainsLoop(doc);
    CVoltageErrorAmp& vea = *doc.GetVoltageErrorAmp();
    vea.SetTopology(4);
    vea.GetResistorFeedback().m_dResistance = 1e6;
    doc.GetAnalysisConfig()->m_nInitMode = CAnalysisConfig::INIT_FAST;
    doc.CheckAllSections();
}

}  // namespace

// voltage_loop: variant 7 (R1 = Rfb = 100 kohm, C3 = 53 nF) on its 48 V line, 5 to 20 kHz.
TEST(AmplifierFeedback, OnADcLineTheAmplifierIsTheLoopLessItsFeedback) {
#ifdef PQ_SANITIZE
    const double stop = 5000.0;  // one point under the sanitizers
    const size_t points = 1;
#else
    const double stop = 20e3;
    const size_t points = 3;
#endif
    Sweeps s;
    SweepBoth(&BuildVoltageLoop, 5000.0, stop, 3, s);
    ExpectAmplifierIsLoopLessFeedback(s, points);
}

// The 60 Hz mains loop switched at 120 kHz, its amplifier given DC feedback, 1 to 10 kHz.
TEST(AmplifierFeedback, OnA60HzLineTheAmplifierIsTheLoopLessItsFeedback) {
#ifdef PQ_SANITIZE
    const double start = 1000.0 * std::sqrt(10.0), stop = start;  // one point under the sanitizers
    const size_t points = 1;
#else
    const double start = 1000.0, stop = 10e3;
    const size_t points = 3;
#endif
    Sweeps s;
    SweepBoth(&BuildMainsWithDcFeedback, start, stop, 2, s);
    ExpectAmplifierIsLoopLessFeedback(s, points);
}

// The input-to-output analysis on the AC bridge design. On a rectified line a sine added to the
// line would reach the bulk with the line's polarity (nothing left at its own frequency over whole
// line periods): the sine rides on the line's magnitude instead, so that it reaches the bulk with
// one sign, and each window holds whole line periods and whole injection periods, the injection
// on no harmonic of the line (the line moved to make it so). The ripple and the sidebands the
// rectifier folds about the injection then integrate out, and the converter's gain from the bulk
// to the output is left. The quantities taken over the line, whose answer the rectifier passes
// only near the line's peaks and not in proportion to the sine, are not plotted: the run says so.
//
// Averaged model (fixed duty D = 0.25, the first configuration's control voltage at its
// reference; 10:10 transformer with coupling k; continuous conduction): the output follows the
// bulk through the duty and the output filter,
//   Vout/Vbulk = D·k·Zo / (Zo + s·L + Ro),  Zo = R || (ESR + s·ESL + 1/(s·C))
// with L = 100 uH, C = 10 uF (resonance 5 kHz), R = 5 ohm. Ro is the converter's output
// resistance: the leakage Llk delays each on-edge by Llk·IL/E (the rectifiers commutate), a
// duty loss that takes Llk·IL/T off the output, i.e. Llk/T = 0.2 ohm, plus the rectifier's
// 0.01 ohm (the primary switches' milliohms and the choke's sense resistor are below the
// measurement's resolution). Ro damps the resonance: without it the model stands 1 dB above
// the run at 4 kHz. The points are 1, 3.16 and 10 kHz (either side of the filter's resonance);
// the run follows the model within 0.15 dB and 0.5 degrees, checked to 0.5 dB and 2 degrees,
// and a 0.5 V and a 2 V sine give the same figures within 0.02 dB (checked to 0.5 dB).
//
// The sweep runs as the program runs it: the design read back from its file, the steady state
// found over whole line periods by the initialisation loop, then the sweep from there.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalGraphSink.h"
#include "analysis/frequency/AnalFSwp.h"
#include "designs/AnalHeadless.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/SweepLine.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kStart = 1000.0, kStop = 10e3, kDuty = 0.25;
#ifdef PQ_SANITIZE
constexpr double kLast = kStart;  // one point under the sanitizers
#else
constexpr double kLast = kStop;
#endif
// The first configuration's transformer: Ls = 200 uH with 2 uH of leakage, 10 us period;
// its rectifiers' 0.01 ohm.
constexpr double kLeakage = 2e-6, kPeriod = 1e-5;
const double kCoupling = std::sqrt(1.0 - kLeakage / 200e-6);
constexpr double kSeries = kLeakage / kPeriod + 0.01;

class PointSink : public SweepLinePoints {
public:
    PointSink() : SweepLinePoints(kStart, kStop) {}
};

// Only the quantities taken over the line are plotted.
class OverTheLineOnly : public SweepPoints {
public:
    OverTheLineOnly() : SweepPoints(kStart, kStop) {}
    BOOL GetVariableGraph(int q, int& g) override {
        g = q;
        return q == 1 || q == 2 || q == 5 || q == 6;
    }
};

// The notice that Input to Output is all that is plotted on a rectified line.
bool OverTheLineNotice(const std::string& m) {
    return m.find("plots Input to Output Gain and\nPhase only") != std::string::npos;
}

// Every plotted bulk-to-output gain and phase against the averaged model above.
void ExpectAveragedModel(CPwrQuorraDoc& doc, PointSink& sink) {
    const double l = doc.GetOutputChokeInput(0)->inductance;
    const double c = doc.GetOutputFilterInput(0)->capACapacitance;
    const double esr = doc.GetOutputFilterInput(0)->rippleResistance;
    const double esl = doc.GetOutputFilterInput(0)->rippleInductance;
    const double r = doc.GetLoadNetworkInput(0)->resistance;
    for (const auto& [f, db] : sink.points[3]) {
        const cd s(0.0, 2.0 * kPi * f);
        const cd zc = esr + s * esl + 1.0 / (s * c);
        const cd zo = r * zc / (r + zc);
        const cd h = kDuty * kCoupling * zo / (zo + s * l + kSeries);
        EXPECT_NEAR(db, 20.0 * std::log10(std::abs(h)), 0.5) << f;
        EXPECT_NEAR(std::remainder(sink.points[4][f] - std::arg(h) * 180.0 / kPi, 360.0), 0.0, 2.0) << f;
    }
}

TEST(AcBridge, InputToOutputOnTheRectifiedLineFollowsTheAveragedModel) {
    std::map<double, PointSink> sinks;  // by stimulus
    for (const double amplitude : {0.5, 2.0}) {
        SCOPED_TRACE(amplitude);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("ac_bridge", &problem);
        ASSERT_TRUE(doc) << problem;
        PointSink& sink = sinks[amplitude];
        const HeadlessRun run =
            RunFrequencySweep(*doc, CAnalysisConfig::KIND_INPUT_TO_OUTPUT, {kStart, kLast, 2, amplitude}, &sink);
        ASSERT_EQ(run.ran, 1) << run.problem;
        // Told once each: the quantities over the line are not plotted; the line moves, by 5.41 %
        // at 3.16 kHz (15 injection periods in two line periods of 421.6 Hz; 1 kHz fits five in
        // two of the design's 400 Hz, and alone moves nothing).
        ASSERT_GE(run.messages.size(), 1u);
        EXPECT_TRUE(OverTheLineNotice(run.messages[0])) << run.messages[0];
        EXPECT_DOUBLE_EQ(sink.line[kStart], 400.0);
#ifndef PQ_SANITIZE
        ASSERT_EQ(run.messages.size(), 2u);
        EXPECT_NEAR(sink.LargestMovePercent(400.0), 5.41, 0.005);
        EXPECT_NE(run.messages[1].find("up to 5.41 % off its 400 Hz"), std::string::npos) << run.messages[1];
#else
        EXPECT_EQ(run.messages.size(), 1u);
#endif
        for (int q : {1, 2, 5, 6}) EXPECT_TRUE(sink.points[q].empty()) << q;

        const auto& gain = sink.points[3];
#ifndef PQ_SANITIZE
        ASSERT_EQ(gain.size(), 3u);
#else
        ASSERT_EQ(gain.size(), 1u);
#endif
        ExpectAveragedModel(*doc, sink);
    }
    // The figures are the converter's, not the sine's size.
    for (const auto& [f, db] : sinks[0.5].points[3]) {
        EXPECT_NEAR(sinks[2.0].points[3][f], db, 0.5) << f;
        EXPECT_NEAR(std::remainder(sinks[2.0].points[4][f] - sinks[0.5].points[4][f], 360.0), 0.0, 2.0) << f;
    }
}

// With only the quantities over the line asked for there is nothing to measure: refused, and
// why, before anything runs.
TEST(AcBridge, InputToOutputWithOnlyTheLineQuantitiesIsRefused) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("ac_bridge", &problem);
    ASSERT_TRUE(doc) << problem;
    OverTheLineOnly sink;
    const HeadlessRun run =
        RunFrequencySweep(*doc, CAnalysisConfig::KIND_INPUT_TO_OUTPUT, {kStart, kStart, 2, 1.0}, &sink);
    EXPECT_NE(run.ran, 1);
    EXPECT_EQ(run.steps, 0);
    EXPECT_TRUE(sink.points.empty());
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_NE(run.messages[0].find("Analysis was not run: on a rectified AC line the input to output analysis plots\n"
                                   "Input to Output Gain and Phase only (the rectifier passes a sine on the line"),
              std::string::npos)
        << run.messages[0];
}

// A run after another in one process, as the program runs them: what the first left behind
// must not change the second. A refusal whose box the run before had taken (a core-loss
// refusal on a 4 Hz line; the same refusal) was said in no box, and the run looked refused
// for no reason.
TEST(AcBridge, InputToOutputRefusedAfterAnotherRunSaysWhatItSaysAlone) {
    const auto refused = [] {
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("ac_bridge", &problem);
        EXPECT_TRUE(doc) << problem;
        OverTheLineOnly sink;
        return doc ? RunFrequencySweep(*doc, CAnalysisConfig::KIND_INPUT_TO_OUTPUT, {kStart, kStart, 2, 1.0}, &sink)
                   : HeadlessRun{};
    };
    const auto coreLossRefused = [] {
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc =
            OpenEditedDesign("ac_bridge", CAnalysisConfig::KIND_TURN_ON,
                             [](CPwrQuorraDoc& d) {
                                 d.GetLineFilter()->GetLineVoltage().m_dACFrequency = 4.0;
                                 d.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = 0.3;
                             },
                             &problem);
        EXPECT_TRUE(doc) << problem;
        return doc ? RunDesignHeadless(*doc, 20.0, nullptr, nullptr) : HeadlessRun{};
    };
    const HeadlessRun alone = refused();
    ASSERT_EQ(alone.messages.size(), 1u);
    const std::pair<const char*, std::function<HeadlessRun()>> before[] = {{"core loss refused", coreLossRefused},
                                                                          {"itself", refused}};
    for (const auto& [name, first] : before) {
        SCOPED_TRACE(name);
        const HeadlessRun earlier = first();
        ASSERT_EQ(earlier.messages.size(), 1u) << earlier.problem;
        const HeadlessRun next = refused();
        EXPECT_EQ(next.ran, alone.ran);
        EXPECT_EQ(next.steps, alone.steps);
        EXPECT_EQ(next.messages, alone.messages);
    }
}

// The same design on a 50 Hz line (2000 switching periods a line period, the bulk drooping
// about 22 V between the peaks): the start searched over the whole line period (the quick one:
// the precise search at 50 Hz has its own test), then one point at 1 kHz, the line's 20th
// harmonic: its window holds 41 injection periods in two line periods of 48.78 Hz (moved by
// 2.44 %). The bulk-to-output gain does not depend on the bulk's level, so the model and
// tolerances are the 400 Hz line's.
TEST(AcBridge, InputToOutputOnA50HzLineFollowsTheSameModel) {
#ifdef PQ_SANITIZE
    GTEST_SKIP() << "whole 50 Hz line periods: too long under the sanitizers";
#endif
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("ac_bridge", &problem);
    ASSERT_TRUE(doc) << problem;
    doc->GetLineFilter()->GetLineVoltage().m_dACFrequency = 50.0;
    doc->GetAnalysisConfig()->m_nInitMode = CAnalysisConfig::INIT_FAST;
    doc->CheckAllSections();
    PointSink sink;
    const HeadlessRun run =
        RunFrequencySweep(*doc, CAnalysisConfig::KIND_INPUT_TO_OUTPUT, {kStart, kStart, 2, 2.0}, &sink);
    ASSERT_EQ(run.ran, 1) << run.problem;
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_TRUE(OverTheLineNotice(run.messages[0])) << run.messages[0];
    EXPECT_NE(run.messages[1].find("up to 2.44 % off its 50 Hz"), std::string::npos) << run.messages[1];
    EXPECT_NEAR(sink.line[kStart], 2.0 * kStart / 41.0, 1e-9);
    ASSERT_EQ(sink.points[3].size(), 1u);
    ExpectAveragedModel(*doc, sink);
}

// A line just off the switching grid (250.02 switching periods a period) runs moved to 400 Hz,
// told once; the window at 1 kHz then fits the moved line as it fits the design's own 400 Hz
// (five injection periods in two line periods), which the sweep does not move again.
TEST(AcBridge, InputToOutputOnALineMovedOntoTheSwitchingGrid) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("ac_bridge", &problem);
    ASSERT_TRUE(doc) << problem;
    doc->GetLineFilter()->GetLineVoltage().m_dACFrequency = 1.0 / (250.02 * 1e-5);
    doc->CheckAllSections();
    PointSink sink;
    const HeadlessRun run =
        RunFrequencySweep(*doc, CAnalysisConfig::KIND_INPUT_TO_OUTPUT, {kStart, kStart, 2, 2.0}, &sink);
    ASSERT_EQ(run.ran, 1) << run.problem;
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_NE(run.messages[0].find("The AC line was run at 400 Hz"), std::string::npos) << run.messages[0];
    EXPECT_TRUE(OverTheLineNotice(run.messages[1])) << run.messages[1];
    EXPECT_DOUBLE_EQ(sink.line[kStart], 400.0);
    ASSERT_EQ(sink.points[3].size(), 1u);
    ExpectAveragedModel(*doc, sink);
}

}  // namespace

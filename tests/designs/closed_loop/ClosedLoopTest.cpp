// The voltage-mode loop closed through the integrating error amplifier: the output reaches
// its set point at the end of the soft start and settles on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "analysis/timedomain/AnalFigures.h"
#include "designs/AnalHeadless.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"

namespace {

// The design's values (ClosedLoopDesign.cpp).
constexpr double kTarget = 10.0, kReference = 1.5, kFeedbackGain = 1.5;
constexpr double kSoftStartRate = 1e-5 / 33e-9;          // ISS/CSS, V/s
constexpr double kClockLow = 1.0, kClockSpan = 2.0, kRising = 0.9;

// The set point: the feedback Vout·gain/target equals the reference at Vout = target·VRef/gain.
constexpr double kSetPoint = kTarget * kReference / kFeedbackGain;

// The control voltage the set point needs: the first configuration's closed form gives
// 10.695 V at a duty of 0.25 with 0.2428 effective; the stage is near linear in the duty,
// Vout ≈ Deff·46.28 - (1 - Deff)·0.716, so 10 V takes Deff = 0.2281 and D = 0.2353 (the same
// commutation loss of 0.0072). The drive is on while the control voltage is above the rising
// clock: D = (Vc - 1 V)·0.9/2 V, Vc = 1 + D·2/0.9 = 1.523 V.
constexpr double kDutyAtSetPoint = (kSetPoint + 0.716) / (46.28 + 0.716) + 0.0072;
constexpr double kControlAtSetPoint = kClockLow + kDutyAtSetPoint * kClockSpan / kRising;
// The soft-start capacitor charges from 0 V; the output follows the duty with the filter's
// short lag (sqrt(LC) = 0.1 ms), so it first reaches the set point when the soft start
// reaches that control voltage.
constexpr double kSoftStartTime = kControlAtSetPoint / kSoftStartRate;

TEST(ClosedLoopVoltageMode, SoftStartsAndRegulatesToTheSetPoint) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("closed_loop", &problem);
    ASSERT_TRUE(doc) << problem;
    CRunFigures fig(0.0);
    fig.WatchOutputLevel(kSetPoint);
    const HeadlessRun run = RunDesignHeadless(*doc, 0.0, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;

    EXPECT_NEAR(fig.OutputAverage(), kSetPoint, 0.005 * kSetPoint);
    EXPECT_NEAR(fig.LevelReachedTime(), kSoftStartTime, 0.1 * kSoftStartTime);
}

// The shortest delays the part editors take (1 ns per switching time, 0.1 ns per comparator; a
// run refuses delays of zero): the switch follows its drive within a few nanoseconds and the loop
// regulates as before.
TEST(ClosedLoopVoltageMode, ShortestDelaysSwitchNormally) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildClosedLoopVoltageMode(doc);
    auto& sw = doc.GetPrimarySection()->GetSwitchSW1();
    sw.m_dTurnOnDelay = sw.m_dRiseTime = sw.m_dTurnOffDelay = sw.m_dFallTime = 1e-9;
    doc.GetControlSection()->GetComparator1().m_dDelay = 1e-10;
    doc.GetControlSection()->GetComparator2().m_dDelay = 1e-10;
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(doc, 0.0, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    EXPECT_NEAR(fig.OutputAverage(), kSetPoint, 0.005 * kSetPoint);
    EXPECT_GT(fig.Duty(), 0.2);
    // As settled as with the delays (10 mV of ripple there): a switch that followed its drive
    // a whole step late kept the loop ringing at 0.7 V.
    EXPECT_LT(fig.OutputPeakToPeak(), 0.05);
}

}  // namespace

// On a slowly charging bulk the lockout holds the references, the soft start and so the
// drive until the bulk reaches the turn-on level; then the loop starts and regulates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "analysis/context/AnalPartNames.h"
#include "analysis/timedomain/AnalFigures.h"
#include "designs/AnalHeadless.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "analysis/context/AnalContext.h"
#include "designs/Designs.h"
#include "platform/core/Format.h"
#include "resources/StringTable.h"

namespace {

// The sanitizer build stops after the start (20 ms) and leaves the settling to the others.
#ifdef PQ_SANITIZE
constexpr double kCycles = 2000;
constexpr bool kSettles = false;
#else
constexpr double kCycles = 0;  // the design's own 80 ms
constexpr bool kSettles = true;
#endif

TEST(Uvlo, TheLoopStartsWhenTheBulkReachesTheTurnOnLevel) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("uvlo", &problem);
    ASSERT_TRUE(doc) << problem;
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(*doc, kCycles, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;

    // Nothing loads the bulk before the drive starts: it charges from 48 V through the line's
    // 10 ohm (and 1 uH, negligible here), V(t) = 48·(1 - exp(-t/RC)), RC = 10 ohm·1 mF; it
    // passes the 30 V turn-on level at t = -RC·ln(1 - 30/48) = 9.81 ms.
    const double rc = 10.0 * 1e-3;
    const double tOn = -rc * std::log(1.0 - 30.0 / 48.0);
    EXPECT_NEAR(fig.ReferenceStartBulk(), 30.0, 0.005 * 30.0);
    EXPECT_NEAR(fig.ReferenceStartTime(), tOn, 0.01 * tOn);
    // The drive waits for the soft start, which charges only from then on.
    EXPECT_GE(fig.FirstDriveTime(), fig.ReferenceStartTime());
    // Then the loop regulates at its set point, 10 V (the closed-loop design).
    if (kSettles) {
        EXPECT_NEAR(fig.OutputAverage(), 10.0, 0.005 * 10.0);
    }
}

}  // namespace

namespace {

// The line falls slowly from a steady state: a steady-state run (the line's transient table
// plays only there), the line's resistance back at the first configuration's 0.1 ohm, and
// its DC value ramping from 48 V at 1 ms down by 4 V/ms. The lockout lets go of the
// references where the bulk falls to its turn-off level, 20 V; the drive ends with them.
TEST(Uvlo, TheLoopStopsWhenTheBulkFallsToTheTurnOffLevel) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("uvlo", &problem);
    ASSERT_TRUE(doc) << problem;
    doc->GetLineFilter()->GetLineResistance().m_dResistance = 0.1;
    CObArrayTimeMagnitude& table = doc->GetLineFilter()->GetLineVoltage().GetDCMagnitudeTable();
    table.DeleteAll();
    CObTimeMagnitude point;
    point.m_dTime = 1e-3;
    point.m_dMagnitude = 0.0;
    table.AddCopy(0, point);
    point.m_dTime = 11e-3;
    point.m_dMagnitude = -40.0;
    table.AddCopy(1, point);
    doc->GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    doc->GetAnalysisConfig()->m_dTime = 0.01;

    double stopTime = -1.0, stopBulk = -1.0, lastTurnOn = -1.0;
    int32_t restarts = 0, previous = -1;
    const HeadlessRun run = RunDesignHeadless(*doc, 0.0, nullptr, nullptr, [&](const AnalysisContext& ctx) {
        const int32_t running = ctx.control.referenceLockout ? 0 : 1;
        if (previous == 1 && running == 0 && stopTime < 0.0) {
            stopTime = ctx.stepState.time;
            stopBulk = ctx.inputCapacitor.inputVoltage;
        }
        if (previous == 0 && running == 1 && stopTime >= 0.0) ++restarts;
        previous = running;
        if (ctx.stepState.driveOn && !ctx.stepState.driveOnPrevious) lastTurnOn = ctx.stepState.time;
    });
    ASSERT_EQ(run.ran, 1) << run.problem;

    // The bulk follows the line through its 0.1 ohm: C·dVb/dt = (Vline - Vb)/R - Iconv, so while
    // the line falls at 4 V/ms the 1 mF bulk gives 4 A back to it, Vb = Vline + R·(4 A - Iconv).
    // It reaches 20 V when the line stands at 19.6 V + R·Iconv, at
    //   t = 1 ms + (48 - 19.6) V / 4 V/ms = 8.1 ms,
    // earlier by R·Iconv/(4 V/ms) = 25 us for each ampere the converter still draws then (its
    // 20 W output needs about 1 A at 20 V; by then it has fallen out of regulation).
    const double tOff = 1e-3 + (48.0 - 19.6) / 4000.0;
    ASSERT_GT(stopTime, 0.0);
    EXPECT_LE(stopTime, tOff);
    EXPECT_GE(stopTime, tOff - 1.0 * 25e-6);
    EXPECT_NEAR(stopBulk, 20.0, 0.005 * 20.0);
    EXPECT_LE(stopBulk, 20.0);
    // No pulse after the references stop, and they do not start again on the falling line.
    EXPECT_LT(lastTurnOn, stopTime);
    EXPECT_EQ(restarts, 0);
}

// The bulk charges through 10 ohm over some 1000 periods, and a core loss moves it: the
// search's windows see c drift by 0.05 % a window and several per cent in all. Blocks of a few
// windows once pointed to one limit by chance 28 windows in, and the transformer's 20 W was
// carried 3 % low in both kinds; a limit is now taken only near the last window, and the loss is
// carried as closely as the search's own tolerance allows. At 40 W the control runs into its duty
// limit on the way and c turns from rising to falling while the bulk still falls: c stood still
// for four windows at 12.49 ohm, 1.5 V above where the bulk settles, and both kinds took 5 % less
// than the loss over the design's own 8000 periods; c is now taken where the whole state has
// stopped moving.
TEST(Uvlo, ATransformerCoreLossIsTakenWhereTheBulkSettles) {
    for (const double loss : {20.0, 40.0}) {
        SCOPED_TRACE(loss);
        double taken[2] = {};
        for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            SCOPED_TRACE(kind);
            std::string problem;
            std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("uvlo", kind, [loss](CPwrQuorraDoc& d) {
                d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = loss;
            }, &problem);
            ASSERT_TRUE(doc) << problem;
            double span = 0.0, energy = 0.0;
            const HeadlessRun run = RunDesignHeadless(*doc, 0.0, nullptr, nullptr, [&](const AnalysisContext& ctx) {
                if (ctx.stepState.time < FigureWindowStart(ctx.pSettings->endTime)) return;
                const WindingLoss& w = ctx.engine.loss.primary;
                const double h = ctx.stepState.inverseTimeStepTermA;
                span += h;
                energy += w.conductance * w.voltagePrev * w.voltagePrev * h;
            });
            ASSERT_EQ(run.ran, 1) << run.problem;
            ASSERT_GT(span, 0.0);
            taken[kind] = energy / span;
            EXPECT_NEAR(taken[kind], loss, 0.015 * loss);
        }
        EXPECT_NEAR(taken[0], taken[1], 0.005 * taken[1]);
    }
}

// 600 W on the transformer holds the bulk below the turn-off level with every resistance the
// loss puts across it at first: the converter stops. The refusal names the most a resistance
// the converter runs with took, above those it stopped with, never 0 W (a trial that stopped
// the converter had been the start of every trial after it). Settled, the transformer takes
// 42.2 W at most, at the edge of the resistances that stop the converter, and that is the
// figure at every loss beyond it: loose trials, its bulk still running down, named 40.8 W at
// 60 W (walked up from a point below the peak), 39.9 W at 695.8 W (the periods ran out in the
// settled section), 0.0104 W at 3000 W (a trial that stopped the converter the start of those
// after it) and 68.9 W at 5000 W (a resistance that held the converter running down).
TEST(Uvlo, ATransformerLossThatStopsTheConverterIsRefusedWithWhatItTakesRunning) {
    struct Case {
        double loss;
        int32_t kind;
    };
    // Each row a search of some 3 s of a Release build: each walks its own way
    // to the peak, and each of the faults above fails one of them.
    const Case cases[] = {{60.0, CAnalysisConfig::KIND_STEADY_STATE},
                          {695.8, CAnalysisConfig::KIND_TURN_ON},
                          {3000.0, CAnalysisConfig::KIND_STEADY_STATE},
                          {5000.0, CAnalysisConfig::KIND_TURN_ON}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loss) + " W, kind " + std::to_string(c.kind));
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("uvlo", c.kind, [&c](CPwrQuorraDoc& d) {
            d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = c.loss;
        }, &problem);
        ASSERT_TRUE(doc) << problem;
        // The design's own length: the refusal comes before its first step.
        const HeadlessRun run = RunDesignHeadless(*doc, 0.0, nullptr, nullptr);
        EXPECT_NE(run.ran, 1);
        EXPECT_EQ(run.steps, 0);
        ASSERT_EQ(run.messages.size(), 1u);
        std::string head = res::FindString(58994);
        head = fw::Substitute(head.substr(0, head.find("%2")), LossPartName(LossPart::kPowerTransformer, 0));
        const std::string& text = run.messages.front();
        ASSERT_EQ(text.substr(0, head.size()), head) << text;
        EXPECT_NEAR(std::atof(text.c_str() + head.size()), 42.2, 0.01 * 42.2) << text;
    }
}

}  // namespace

namespace {

// Started at its operating point, a steady state of 300 periods leaves the bulk still charging
// through the line's 10 ohm: the line's current and power stand some 13 % under where they settle
// (20.9 W against 24.1 W), the output on its set point all the while. The output's capacitor has
// settled; the bulk has not, and the run says so: a run that stayed silent here would give a line
// power and an efficiency (95 % against 83 %) the converter does not have.
TEST(Uvlo, ASteadyStateWhoseBulkStillChargesSaysItHasNotSettled) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc =
        OpenEditedDesign("uvlo", CAnalysisConfig::KIND_STEADY_STATE, [](CPwrQuorraDoc&) {}, &problem);
    ASSERT_TRUE(doc) << problem;
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(*doc, 300.0, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    EXPECT_NEAR(fig.OutputAverage(), 10.0, 0.005 * 10.0);
    EXPECT_LT(fig.InputPower(), 0.9 * 24.1);
    const std::string unsettled = res::FindString(59040);
    int32_t said = 0;
    for (const std::string& m : run.messages) said += m == unsettled;
    EXPECT_EQ(said, 1);
}

}  // namespace

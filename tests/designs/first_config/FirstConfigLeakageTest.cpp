// The first configuration with its transformer's leakage taken down to the least the editor
// takes (1 nH, "Inductance, Primary Shorted"): the circuit converges on the ideally coupled
// stage, and so must the run. Held to the continuous circuit's closed form at each leakage
// (FirstConfigLine.h): the line's power and the output, and at every step of the last tenth
// that no rectifier, output or reset, carries current backwards and the primary stays under its
// peak k·(IL + dIL/2) + Im. The hand-over at each edge takes tc = Llk·I/E, 46 ps at 1 nH: a
// step across it drove the forward rectifier to -41 A at each turn-off, the reset diodes with
// it, and the reset ended at once with the magnetising energy dropped, the line 14 % high
// (+13 % still at 10 nH).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/first_config/FirstConfigLine.h"

namespace {

void SetLeakage(CPwrQuorraDoc& doc, double leakage) {
    using X = CPwrTransformer;
    X& x = doc.GetPrimarySection()->GetPowerTransformer();
    x.ShortedInductance(X::kPrimary, X::kSecondary1) = leakage;
    OutputEnables enables;
    enables.flags = {1, 0, 0, 0};
    x.ComputeCoupling(enables, FALSE);
}

TEST(FirstConfigLeakage, ConvergesOnTheCoupledCircuitAsTheLeakageFalls) {
    constexpr double kCycles = 400, kPeriod = 1e-5;
    double lastPower = 0.0;
    for (const double leakage : {100e-9, 30e-9, 10e-9, 3e-9, 1e-9}) {
        SCOPED_TRACE(leakage);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
            "first_config", CAnalysisConfig::KIND_TURN_ON, [&](CPwrQuorraDoc& d) { SetLeakage(d, leakage); }, &problem);
        ASSERT_TRUE(doc) << problem;
        const double end = kCycles * kPeriod;
        CRunFigures fig(FigureWindowStart(end));
        double reverse = 0.0, primaryPeak = 0.0;
        const HeadlessRun run = RunDesignHeadless(*doc, kCycles, &fig, nullptr, [&](const AnalysisContext& c) {
            if (c.stepState.time < FigureWindowStart(end)) return;
            const OutputStepStore& o = c.engine.output[0];
            reverse = std::max({reverse, -o.forwardCurrent, -o.freewheelCurrent, -c.primary.diode1Current,
                                -c.primary.diode2Current});
            primaryPeak = std::max(primaryPeak, c.primary.transformerPrimaryCurrent);
        });
        ASSERT_EQ(run.ran, 1) << run.problem;
        const designs::LineBalance cf = designs::FirstConfigLine(leakage);
        const designs::ForwardSteadyState f = designs::FirstConfigOperatingPoint(leakage);
        EXPECT_NEAR(fig.InputPower(), cf.power, 0.01 * cf.power);
        EXPECT_NEAR(fig.OutputAverage(), cf.vout, 0.005 * cf.vout);
        EXPECT_LT(reverse, 1e-3);
        EXPECT_LT(primaryPeak, 1.03 * f.ipk);
        // Less leakage, less of the line's power in the hand-overs' drops and the duty they take.
        if (lastPower > 0.0) {
            EXPECT_GT(fig.InputPower(), lastPower - 0.002 * lastPower);
        }
        lastPower = fig.InputPower();
    }
}

// The steady state at the least leakage starts at the operating point the turn-on settles to.
TEST(FirstConfigLeakage, TheSteadyStateAtTheLeastLeakageMeetsTheTurnOn) {
    constexpr double kCycles = 400, kPeriod = 1e-5;
    double figures[2][2] = {};  // kind -> output, line power
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
        SCOPED_TRACE(kind);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc =
            OpenEditedDesign("first_config", kind, [](CPwrQuorraDoc& d) { SetLeakage(d, 1e-9); }, &problem);
        ASSERT_TRUE(doc) << problem;
        const double cycles = kind == CAnalysisConfig::KIND_TURN_ON ? kCycles : 100;
        CRunFigures fig(FigureWindowStart(cycles * kPeriod));
        const HeadlessRun run = RunDesignHeadless(*doc, cycles, &fig, nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        figures[kind][0] = fig.OutputAverage();
        figures[kind][1] = fig.InputPower();
    }
    EXPECT_NEAR(figures[1][0], figures[0][0], 0.005 * figures[0][0]);
    EXPECT_NEAR(figures[1][1], figures[0][1], 0.005 * figures[0][1]);
}

// closed_loop regulates the same stage's output to 10 V: its line power hardly moves with the
// leakage (21.60 W at its 2 uH, 21.57 W at 100 nH), and at 1 nH it was 15 % high.
TEST(FirstConfigLeakage, TheRegulatedStageTakesTheSamePowerAtTheLeastLeakage) {
    double power[2] = {};
    const double leakages[2] = {2e-6, 1e-9};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(leakages[k]);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
            "closed_loop", CAnalysisConfig::KIND_TURN_ON, [&](CPwrQuorraDoc& d) { SetLeakage(d, leakages[k]); },
            &problem);
        ASSERT_TRUE(doc) << problem;
        constexpr double kCycles = 2000;  // its soft start takes most of the first thousand
        CRunFigures fig(FigureWindowStart(kCycles * 1e-5));
        const HeadlessRun run = RunDesignHeadless(*doc, kCycles, &fig, nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        power[k] = fig.InputPower();
    }
    EXPECT_NEAR(power[1], power[0], 0.005 * power[0]);
}

}  // namespace

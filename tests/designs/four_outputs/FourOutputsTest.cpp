// Four outputs on one transformer end to end: the design written and read back, run as a
// turn-on transient until every output has settled, and each output's average measured over
// the last tenth of the run against its closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInSS.h"
#include "analysis/timedomain/AnalFigures.h"
#include "designs/AnalHeadless.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/ForwardClosedForm.h"
#include "resources/StringTable.h"

namespace {

#ifdef PQ_SANITIZE
constexpr double kCycles = 600;
#else
constexpr double kCycles = 1000;
#endif

// Each output is the first configuration's output with its own load. The secondaries are
// coupled to each other by the product of their couplings to the primary (k(Sj;Sk) = k²),
// so with the primary held by the bulk each output's commutation sees its own leakage
// Ls(1 - k²) alone (the mutual that remains between two secondaries, Ls·(k(Sj;Sk) - k²),
// is zero) and each output follows the single-output closed form. The outputs meet only in
// the primary current: the line and the switch carry all four choke currents, a fixed point
// over the four outputs.
TEST(FourOutputs, EveryOutputSettlesOnItsClosedForm) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("four_outputs", &problem);
    ASSERT_TRUE(doc) << problem;
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(*doc, kCycles, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;

    const double loads[4] = {5.0, 10.0, 2.5, 20.0};
    double il[4] = {2.0, 1.0, 4.0, 0.5};
    designs::ForwardSteadyState cf[4];
    for (int pass = 0; pass < 20; ++pass) {
        for (int j = 0; j < 4; ++j) {
            const double others = il[0] + il[1] + il[2] + il[3] - il[j];
            cf[j] = designs::SolveForward({48.0, 0.1, 0.25, 1e-5, 200e-6, 200e-6, 2e-6, 0.7, 0.01, 2e-3 + 1e-6,
                                           100e-6 + 1e-10, 2e-6, 100e-6, loads[j], others});
        }
        for (int j = 0; j < 4; ++j) il[j] = cf[j].il;
    }
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j + 1);
        EXPECT_NEAR(fig.OutputAverage(j), cf[j].vout, 0.01 * cf[j].vout);
    }
    EXPECT_NEAR(fig.Duty(), 0.25, 0.002);
}

// At the turn-on each output's freewheel rectifier hands its valley current Iv to the forward
// one through its leakage Llk = Ls - Mps²/Lp. Both rectifiers on, their drops cancel around the
// secondary loop (vs = rd·(i_fwd - i_fw), a few tens of mV), so with the primary held at the
// bulk V the secondary current ramps at (Mps/Lp)·V/Llk and the hand-over lasts
//   tc = Llk·Iv·Lp/(Mps·V).
// The outputs' valleys differ (0.1 A to 3.7 A): the shortest hand-over, a few ns, shows a start
// one step late as plainly as the longest shows a wrong rate.
TEST(FourOutputs, HandOversLastTheirClosedForms) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("four_outputs", &problem);
    ASSERT_TRUE(doc) << problem;
    constexpr int kRunCycles = 400;
    const double measureFrom = 350 * 10e-6;
    double turnOn = -1.0, bulk = 0.0, valley[4] = {}, duration[4] = {}, closedForm[4] = {};
    int counted[4] = {};
    int32_t lastState = 0;
    const HeadlessRun run = RunDesignHeadless(*doc, kRunCycles, nullptr, nullptr, [&](const AnalysisContext& ctx) {
        const double t = ctx.stepState.time, h = ctx.stepState.inverseTimeStepTermA;
        const int32_t state = ctx.primary.switchState;
        if (state == 2 && lastState != 2) {
            turnOn = t - h;
        } else if (state != 2) {
            turnOn = -1.0;
            bulk = ctx.inputCapacitor.capacitorVoltage1;
            for (int j = 0; j < 4; ++j)
                valley[j] = ctx.secondaryRectifier[j].diodeConducting ? ctx.engine.output[j].freewheelCurrent : 0.0;
        }
        lastState = state;
        if (turnOn < measureFrom) return;
        const TransformerParams& x = ctx.engine.xfmr;
        for (int j = 0; j < 4; ++j) {
            if (ctx.secondaryRectifier[j].diodeConducting || valley[j] <= 0.0) continue;
            const double llk = x.ls[j] - x.mps[j] * x.mps[j] / x.lp;
            duration[j] += t - turnOn;
            closedForm[j] += llk * valley[j] * x.lp / (std::fabs(x.mps[j]) * bulk);
            ++counted[j];
            valley[j] = 0.0;
        }
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j + 1);
        ASSERT_GT(counted[j], 10);
        const double mean = duration[j] / counted[j], expected = closedForm[j] / counted[j];
        // The run's first step after the turn-on is 0.1 ns: output 4's hand-over reads 4.84 ns
        // against 4.77 ns; starting at the 1 ns restart step instead, 5.74 ns (+20 %).
        EXPECT_NEAR(mean, expected, 0.01 * expected + 0.2e-9);
    }
}

}  // namespace

// Output 2 is outside the feedback: its voltage is what its winding gives at output 1's duty,
// and its target plays no part in the circuit. The steady state's estimate took that target for
// the output's power: at -1000 V, 100 kW into its 10 ohm, the bulk at -160 V and the duty below
// 0, and the steady state failed. Any target there runs both kinds, at the nominal run's output;
// nor does the line filter's check take that power (it warned of its impedance at -1000 V).
TEST(FourOutputs, AnOutputOutsideTheFeedbackRunsWhateverItsTarget) {
    const std::string lineFilterWarning = std::string(res::FindString(53025)).substr(0, 40);
    constexpr double kRunCycles = 200;
    double nominal[2] = {};
    for (const double target : {10.7, -700.0, -1000.0, -1e5, 1e5}) {
        for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            SCOPED_TRACE(testing::Message() << "target " << target << " V, kind " << kind);
            std::string problem;
            std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
                "four_outputs", kind,
                [&](CPwrQuorraDoc& d) {
                    d.GetRequirements()->GetOutput(1)->SetTargetVoltage(target);
                    d.CheckAllSections();
                },
                &problem);
            ASSERT_TRUE(doc) << problem;
            CRunFigures fig(FigureWindowStart(kRunCycles * 1e-5));
            const HeadlessRun run = RunDesignHeadless(*doc, kRunCycles, &fig, nullptr);
            ASSERT_EQ(run.ran, 1) << run.problem;
            for (const std::string& m : run.messages) EXPECT_EQ(m.find(lineFilterWarning), std::string::npos) << m;
            if (target == 10.7) nominal[kind] = fig.OutputAverage(1);
            EXPECT_NEAR(fig.OutputAverage(1), nominal[kind], 0.01 * nominal[kind]);
        }
    }
}

// An output outside the feedback runs at its winding's share of the regulated output: with output
// 2's winding at twice the turns (its inductances four times, its couplings kept) it settles near
// 2·(10.7 V + Vd) - Vd, about 22 V. The steady state's estimate takes it at the regulated target
// times its turns over the regulated winding's, 21.4 V: the power the start puts on the line and
// the line filter's check rest on it. Within 10 % of the run; with the ratio upside down, 5.35 V.
TEST(FourOutputs, AnOutputOutsideTheFeedbackIsEstimatedByItsTurns) {
    using X = CPwrTransformer;
    constexpr double kRunCycles = 300;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
        "four_outputs", CAnalysisConfig::KIND_STEADY_STATE,
        [](CPwrQuorraDoc& d) {
            CPwrTransformer& x = d.GetPrimarySection()->GetPowerTransformer();
            constexpr int kOut2 = X::kPrimary + 2;
            x.m_dTurns[kOut2] *= 2.0;
            x.m_dOpenInductance[kOut2] *= 4.0;
            x.ShortedInductance(X::kPrimary, kOut2) *= 4.0;
            x.ShortedInductance(X::kPrimary + 1, kOut2) *= 4.0;
            OutputEnables enables;
            enables.flags = {1, 1, 1, 1};
            x.ComputeCoupling(enables, FALSE);
            d.CheckAllSections();
        },
        &problem);
    ASSERT_TRUE(doc) << problem;
    double estimate = 0.0;
    CRunFigures fig(FigureWindowStart(kRunCycles * 1e-5));
    const HeadlessRun run = RunDesignHeadless(*doc, kRunCycles, &fig, nullptr, [&](const AnalysisContext& ctx) {
        if (estimate == 0.0) estimate = EstimatedOutputVoltage(ctx, 1);
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    EXPECT_NEAR(estimate, 21.4, 1e-9);
    EXPECT_NEAR(fig.OutputAverage(1), estimate, 0.1 * estimate);
}

namespace {

// The design's loads times `factor`, as a light-load cell scales them.
std::unique_ptr<CPwrQuorraDoc> OpenLightLoad(double factor, int32_t kind, std::string* problem) {
    return OpenEditedDesign(
        "four_outputs", kind,
        [&](CPwrQuorraDoc& d) {
            for (CLoadNetwork* l : {d.GetLoadNetwork1(), d.GetLoadNetwork2(), d.GetLoadNetwork3(), d.GetLoadNetwork4()})
                l->GetResistorLoad2().m_dResistance *= factor;
            d.CheckAllSections();
        },
        problem);
}

}  // namespace

// The error amplifier's gain is 1e-12 (R1 = 1 Mohm, Rfb = 1 uohm): the duty stays at 0.25 at any
// load, and at a light load every choke runs dry and its output rises past its target (at ten
// times the loads 14.9, 19.6, 11.05 and 24.9 V). The estimate took the loop as holding output 1
// at its target, started it there at a duty near 0.14, and warned that output 3 (11.05 V) would
// be far from its target while output 1 (14.9 V) would not. Estimated at the duty the control
// voltage gives, it puts each output near where it settles and warns of those the circuit puts
// more than a fifth of their voltage from the target. At each load the warnings name those
// outputs (one within 3 % of that edge is not judged: the estimate is not exact; at twice the
// loads output 4 sits at 20.8 %), and at ten times the steady state meets a settled turn-on.
TEST(FourOutputs, ALightLoadOnAHeldDutyIsEstimatedAtThatDuty) {
    const std::string far = res::FindString(53027);
    const auto warned = [&](const HeadlessRun& run, int k) {
        const std::string text = std::string(far).replace(far.find("%1"), 2, std::to_string(k));
        return std::find(run.messages.begin(), run.messages.end(), text) != run.messages.end();
    };
    constexpr double kTarget = 10.7, kFarShare = 0.2, kSteadyCycles = 300;
    for (const double factor : {1.0, 3.3, 5.0, 10.0, 27.0}) {
        SCOPED_TRACE(testing::Message() << "loads x" << factor);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenLightLoad(factor, CAnalysisConfig::KIND_STEADY_STATE, &problem);
        ASSERT_TRUE(doc) << problem;
        CRunFigures steady(FigureWindowStart(kSteadyCycles * 1e-5));
        const HeadlessRun run = RunDesignHeadless(*doc, kSteadyCycles, &steady, nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        for (int j = 0; j < 4; ++j) {
            const double v = steady.OutputAverage(j), share = std::fabs((v - kTarget) / v);
            SCOPED_TRACE(testing::Message() << "output " << j + 1 << " at " << v << " V");
            if (std::fabs(share - kFarShare) < 0.03) continue;
            EXPECT_EQ(warned(run, j + 1), share > kFarShare);
        }
        if (factor != 10.0) continue;
        // Output 4's 200 ohm and 100 uF settle over thousands of periods.
        constexpr double kTurnOnCycles = 6000;
        doc = OpenLightLoad(factor, CAnalysisConfig::KIND_TURN_ON, &problem);
        ASSERT_TRUE(doc) << problem;
        CRunFigures on(FigureWindowStart(kTurnOnCycles * 1e-5));
        const HeadlessRun turnOn = RunDesignHeadless(*doc, kTurnOnCycles, &on, nullptr);
        ASSERT_EQ(turnOn.ran, 1) << turnOn.problem;
        EXPECT_NEAR(on.Duty(), 0.25, 0.002);
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(j + 1);
            EXPECT_NEAR(steady.OutputAverage(j), on.OutputAverage(j), 0.005 * on.OutputAverage(j));
            EXPECT_EQ(warned(run, j + 1), std::fabs(on.OutputAverage(j) - kTarget) > kFarShare * on.OutputAverage(j));
        }
    }
}

// Hysteretic current control sensing the output capacitor's current: the capacitor carries
// the choke current less the load's, whose ripple is the output ripple over the load, so the
// sense swings with the choke's slopes through the comparator's window as a choke sense would,
// and the error amplifier alone holds the output on its set point (the capacitor's mean
// current is 0 whatever the window's place, the sense's mean the node's DC, which the bias
// sets: see the design).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalPartNames.h"
#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/timedomain/AnalFigures.h"
#include "analysis/timedomain/AnalThrd.h"
#include "designs/AnalHeadless.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/ForwardClosedForm.h"
#include "designs/DeviceEnds.h"
#include "designs/SteadyStart.h"
#include "support/NodalOracle.h"
#include "platform/core/Format.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

// The closed form of the hysteretic design (HystereticTest.cpp) with the capacitor's sense:
//   the transformer's secondary carries Ic·M/Ls (M = k·sqrt(Lp·Ls), k = sqrt(0.99), Lp = 1 uH,
//   Ls = 10 mH: 0.995/100) on the bias's DC through rectifier 2, its magnetising time
//   Ls/(Rs + Rd + zN) = 1 ms far beyond a period, into Rcs = 11 ohm beside Rbias1 = 100 ohm:
//   G = 0.995/100·(11 || 100) = 0.0986 V/A; Capacitor Bias (10 pF through Rbias2 = 1 kohm
//   from the ~10 ohm node) adds 10 ns to the sense filter's R7·C6 = 10 ns.
//   a = (E - Vf - (rd + Rl)·IL - Vo)/(L + Llk),  b = (Vo + Vf + (rd + Rl)·IL)/L, E = k·Vbulk
//   (Rl = 1 mohm of winding and 1 mohm of the choke's sense resistor, still in the path)
//   dI = band/G + (a + b)·tau + a·t_off + b·(t_on + tc),  T = dI·(1/a + 1/b)
// with the window band = 5 V·1.6/101.6 and the switch's 30 ns either way, tc the forward
// rectifier's take-over through the leakage, Llk·Ivalley/(E - 2·Vf - rd·IL).
designs::HystereticWindow Expected(double vo, double il, double vbulk) {
    const double gain = std::sqrt(0.99) / 100.0 * (11.0 * 100.0 / (11.0 + 100.0));
    const double band = 5.0 * 1.6e3 / (1e5 + 1.6e3), tau = 100.0 * 100e-12 + 1e3 * 10e-12;
    return designs::HystereticWindowClosedForm(gain, band, tau, vo, il, vbulk);
}

void ExpectWindowAndRegulation(int32_t kind) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("hysteretic_caps", &problem);
    ASSERT_TRUE(doc) << problem;
    doc->GetAnalysisConfig()->SetAnalysisKind(kind);
    CRunFigures fig(0.0);
    // The drive's rising edges in the figures' window, and the choke current's swing within
    // each period between them (the window's own extremes would add the loop's slow wander).
    double first = -1.0, last = -1.0, low = 1e300, high = -1e300, swings = 0.0;
    int edges = 0;
    const HeadlessRun run = RunDesignHeadless(*doc, 0.0, &fig, nullptr, [&](const AnalysisContext& ctx) {
        const StepStateRec& step = ctx.stepState;
        if (step.time < FigureWindowStart(ctx.pSettings->endTime)) return;
        const double il = ctx.outputChoke[0].chokeCurrent;
        if (step.driveOn && !step.driveOnPrevious) {
            if (edges == 0) first = step.time;
            else swings += high - low;
            last = step.time;
            ++edges;
            low = high = il;
        }
        low = std::min(low, il);
        high = std::max(high, il);
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    EXPECT_NEAR(fig.OutputAverage(), 10.0, 0.005 * 10.0);
    // The amplifier inside its range: the window where the bias puts it (see the design).
    EXPECT_GT(fig.ErrorAmpAverage(), 0.1);
    EXPECT_LT(fig.ErrorAmpAverage(), 0.4);
    const designs::HystereticWindow cf = Expected(fig.OutputAverage(), fig.ChokeAverage(), fig.BulkAverage());
    ASSERT_GT(edges, 10);
    const double ripple = swings / (edges - 1);
    EXPECT_NEAR(ripple, cf.ripple, 0.02 * cf.ripple);
    const double period = (last - first) / (edges - 1);
    EXPECT_NEAR(period, cf.period, 0.02 * cf.period);
}

// From a turn-on, and from the steady-state start (which begins on the window's cycle rather
// than settling into it).
TEST(HystereticCaps, SwitchesWithTheWindowAndRegulates) {
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
        SCOPED_TRACE(kind);
        ExpectWindowAndRegulation(kind);
    }
}

// The precise search has no smooth periodic point to find here: a steady state asked for it
// starts the fast way, and says so once; asked for the fast way it says nothing.
TEST(HystereticCaps, PreciseStartAskedForSaysItStartsFast) {
    ASSERT_NE(res::FindString(58432), nullptr);
    const std::string told = res::FindString(58432);
    for (const int32_t mode : {CAnalysisConfig::INIT_SLOW_PRECISE, CAnalysisConfig::INIT_FAST}) {
        SCOPED_TRACE(mode);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("hysteretic_caps", &problem);
        ASSERT_TRUE(doc) << problem;
        const SteadyStartRun ss = RunSteadyStart(*doc, mode, 2.0);
        ASSERT_EQ(ss.run.ran, 1) << ss.run.problem;
        EXPECT_EQ(std::count(ss.run.messages.begin(), ss.run.messages.end(), told),
                  mode == CAnalysisConfig::INIT_SLOW_PRECISE ? 1 : 0);
    }
}

// A core loss on the choke: its resistance Rp passes the choke's swing E (from E - Vo to -Vo)
// at each drive edge straight into the capacitor, a step G·E/Rp on the sense (G = 0.0986 V/A,
// E about 47 V). Within the window (0.0787 V) both kinds run the same circuit: 2 W (10 % of
// the output) takes Rp = 193 ohm, a step of 0.024 V; 5 W is just inside (the most within the
// window is 5.39 W with the sense diode's pair biased on; 5.5 W, inside while rectifier 1
// alone conducted, is now refused). 6 W (30 %) takes 41 ohm, 0.115 V: the comparator flipped on the edge alone at
// 2.4 MHz, the transformer walked in the steady state and the kinds drew 27.7 W and 118 W
// from the line. It is refused by the choke's name in both kinds, with the most a resistance
// within the window takes, which itself runs. 6.2 W was refused as beyond reach, "the most one
// took was 6.14 W", a loss the window refuses.
struct ChokeLossRun {
    HeadlessRun run;
    double line = 0.0, taken = 0.0, output = 0.0;
};

ChokeLossRun RunChokeLoss(double watts, int32_t kind) {
    ChokeLossRun r;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("hysteretic_caps", kind, [&](CPwrQuorraDoc& d) {
        d.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts;
    }, &problem);
    EXPECT_TRUE(doc) << problem;
    if (!doc) return r;
    constexpr double kCycles = 400;
    CRunFigures fig(0.0);
    double span = 0.0, energy = 0.0;
    r.run = RunDesignHeadless(*doc, kCycles, &fig, nullptr, [&](const AnalysisContext& ctx) {
        if (ctx.stepState.time < FigureWindowStart(kCycles * ctx.stepState.switchingPeriod)) return;
        const WindingLoss& w = ctx.engine.loss.choke[0];
        const double h = ctx.stepState.inverseTimeStepTermA;
        span += h;
        energy += w.conductance * w.voltagePrev * w.voltagePrev * h;
    });
    if (span > 0.0) r.taken = energy / span;
    r.line = fig.InputPower();
    r.output = fig.OutputAverage();
    return r;
}

// Runs the loss in both kinds: each carries it within 3 % at the regulated output, and the two
// draw the same line power.
void ExpectRunsAlike(double watts) {
    SCOPED_TRACE(watts);
    double line[2] = {};
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
        SCOPED_TRACE(kind);
        const ChokeLossRun r = RunChokeLoss(watts, kind);
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        EXPECT_NEAR(r.taken, watts, 0.03 * watts);
        EXPECT_NEAR(r.output, 10.0, 0.005 * 10.0);
        line[kind] = r.line;
    }
    EXPECT_NEAR(line[1], line[0], 0.03 * line[0]);
}

TEST(HystereticCaps, ChokeCoreLossRunsAlikeInBothKindsOrIsRefusedPastTheWindow) {
    for (const double watts : {2.0, 5.0}) ExpectRunsAlike(watts);
    const std::string refusal = res::FindString(59009);
    const std::string named =
        fw::Substitute(refusal.substr(0, refusal.find("%3")), LossPartName(LossPart::kChoke, 1));
    const std::string before = "the most a resistance within the window takes is ";
    ASSERT_NE(refusal.find(before), std::string::npos);
    double most = 0.0;
    // Far past the window as well: its first trial, held at the window's edge, is not the
    // lossless c over the loss, and the search reads no short from it.
    for (const double watts : {6.0, 6.2, 2000.0}) {
        SCOPED_TRACE(watts);
        for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            SCOPED_TRACE(kind);
            const ChokeLossRun r = RunChokeLoss(watts, kind);
            EXPECT_EQ(r.run.ran, 0);
            ASSERT_EQ(r.run.messages.size(), 1u) << r.run.problem;
            const std::string& told = r.run.messages.front();
            EXPECT_EQ(told.rfind(named, 0), 0u) << told;
            EXPECT_EQ(told.find('\n'), std::string::npos);
            const size_t at = told.find(before);
            ASSERT_NE(at, std::string::npos) << told;
            double figure = 0.0;
            ASSERT_TRUE(fw::ParseDouble(told.substr(at + before.size(), told.find(" W.", at) - at - before.size()), figure))
                << told;
            // One figure, whatever was entered and whichever kind: the window's.
            if (most == 0.0) most = figure;
            EXPECT_EQ(figure, most);
        }
    }
    EXPECT_GT(most, 5.0);
    EXPECT_LT(most, 6.0);
    ExpectRunsAlike(most);
}

// A 2000-period steady state of hysteretic_caps with `loss` W on its capacitor sense transformer:
// the energy its resistance took over the figures' window, and the window.
struct SenseLossRun {
    bool opened = false;
    std::string problem;
    HeadlessRun run;
    double span = 0.0, energy = 0.0;
};
SenseLossRun RunSenseLoss(double loss, int kind = CAnalysisConfig::KIND_STEADY_STATE) {
    SenseLossRun r;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("hysteretic_caps", kind,
                                                          [loss](CPwrQuorraDoc& d) {
        d.Get1StgOutputFilter1()->GetCurrentSenseTransformer().m_dCorePowerLoss = loss;
    }, &r.problem);
    if (!(r.opened = doc != nullptr)) return r;
    r.run = RunDesignHeadless(*doc, 2000, nullptr, nullptr, [&r](const AnalysisContext& ctx) {
        if (ctx.stepState.time < FigureWindowStart(ctx.pSettings->endTime)) return;
        const WindingLoss& w = ctx.engine.loss.output[0][kLossSensePrimary].w;
        const double h = ctx.stepState.inverseTimeStepTermA;
        r.span += h;
        r.energy += w.conductance * w.voltagePrev * w.voltagePrev * h;
    });
    return r;
}

// A milliwatt on the capacitor sense transformer is taken at 3.5 mohm across its primary, where
// the winding's current runs down over Lp/Rp, 29 periods. The steady state's shooting holds
// that current among its slow states: without it the start ended away from its point and the
// run warned that it had not settled (59040), though it carried the loss.
TEST(HystereticCaps, ASenseCoreLossAtMilliohmsStartsSettled) {
    // The grid's run: over the last tenth of 400 periods the comparator's cycles alone move the
    // loss by 3 %.
    const SenseLossRun r = RunSenseLoss(1e-3);
    ASSERT_TRUE(r.opened) << r.problem;
    ASSERT_EQ(r.run.ran, 1) << r.run.problem;
    const std::string unsettled = res::FindString(59040);
    for (const std::string& m : r.run.messages) EXPECT_NE(m, unsettled);
    ASSERT_GT(r.span, 0.0);
    EXPECT_NEAR(r.energy / r.span, 1e-3, 0.03 * 1e-3);
}

// Near the most the capacitor sense transformer takes (some 1.47 mW) its resistance leaves the
// comparator a sensed ripple close to its window. The steady state's start estimates the window's
// slow filter and takes a Newton step from there; from 1.43 to 1.46 mW a trial period of that
// estimate outgrew ten of the clock, and the run stopped with the comparator's hysteresis problem
// (52083) where the turn-on with the same resistance ran and took the loss. Both kinds run.
TEST(HystereticCaps, ASenseLossNearItsMostRunsInBothKinds) {
    for (const double loss : {1.43e-3, 1.44e-3, 1.46e-3}) {
        for (const int kind : {int(CAnalysisConfig::KIND_TURN_ON), int(CAnalysisConfig::KIND_STEADY_STATE)}) {
            SCOPED_TRACE(std::to_string(loss) + " W, kind " + std::to_string(kind));
            const SenseLossRun r = RunSenseLoss(loss, kind);
            ASSERT_TRUE(r.opened) << r.problem;
            ASSERT_EQ(r.run.ran, 1) << r.run.problem;
            ASSERT_GT(r.span, 0.0);
            EXPECT_NEAR(r.energy / r.span, loss, 0.03 * loss);
        }
    }
}

// 10 uW on the capacitor sense transformer. With the sense rectifier let past its knee at steps'
// ends, about 1.2247 ohm the comparator cycled one way or another and a resistance took 9.39 uW
// or 14.7 uW, never 10 uW, and the search refused. With the rectifier held at its knee that step
// is gone: the loss is taken, and the steady state carries it.
TEST(HystereticCaps, ATenMicrowattSenseLossIsTakenAndCarried) {
    const SenseLossRun r = RunSenseLoss(1e-5);
    ASSERT_TRUE(r.opened) << r.problem;
    ASSERT_EQ(r.run.ran, 1) << r.run.problem;
    for (const std::string& m : r.run.messages) ADD_FAILURE() << m;
    ASSERT_GT(r.span, 0.0);
    EXPECT_NEAR(r.energy / r.span, 1e-5, 0.03 * 1e-5);
}

// 0.1 mW on the capacitor sense transformer. Its comparator's cycles move c 5-8 % from one window
// to the next about a mean that moves smoothly with the resistance. The search took the last window
// of each trial: trials near the root measured c 20 % apart at resistances 2 % apart, and the search
// spent its whole bound, 24,000 periods, to hold a resistance the steady state carried 10 % low.
// Taking the windows' mean, it finds the root (the repro file: 4,800 periods). A trial near its
// root is measured as one, to the windows' bound, even where its last window lay far off: judged
// by that window's miss, 0.25 mW was measured loosely near its root, and refused as a step of c
// (59004) between trials that took 1.6 % below and above it.
TEST(HystereticCaps, ASenseLossWhoseWindowsScatterIsTakenAtTheirMean) {
    for (const double loss : {1e-4, 2.5e-4}) {
        SCOPED_TRACE(loss);
        const SenseLossRun r = RunSenseLoss(loss);
        ASSERT_TRUE(r.opened) << r.problem;
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        ASSERT_GT(r.span, 0.0);
        EXPECT_NEAR(r.energy / r.span, loss, 0.03 * loss);
    }
}

// The figure in text after `before`, up to its unit (" W", " V").
double FigureAfter(const std::string& text, const std::string& before, const char* unit) {
    const size_t at = text.find(before);
    if (at == std::string::npos) return NAN;
    const size_t from = at + before.size();
    double x = NAN;
    if (!fw::ParseDouble(text.substr(from, text.find(unit, from) - from), x)) return NAN;
    return x;
}

// The sense transformer's most lies at the edge of the resistances the comparator runs with (it
// stalls below some 0.65 mohm): P still rises there, and a section closed at its golden width named
// 1.46 mW at 1.47 mW and 1.47 mW at 1.5 mW, so that 1.47 mW, named, was refused. Whatever the
// loss beyond reach, the figure named runs in both kinds, and a hundredth above it is refused.
TEST(HystereticCaps, ASenseLossAtItsEdgeIsNamedAFigureThatRuns) {
    const auto named = [](const HeadlessRun& run) {
        return run.steps == 0 && run.messages.size() == 1 ? FigureAfter(run.messages.front(), "the most one took was ", " W")
                                                            : 0.0;
    };
    double most = 0.0;
    for (const double far : {1.5e-3, 1e-2}) {
        const SenseLossRun r = RunSenseLoss(far);
        ASSERT_TRUE(r.opened) << r.problem;
        SCOPED_TRACE(far);
        ASSERT_GT(named(r.run), 0.0) << r.run.problem;
        most = std::fmax(most, named(r.run));
    }
    for (const int kind : {int(CAnalysisConfig::KIND_TURN_ON), int(CAnalysisConfig::KIND_STEADY_STATE)}) {
        SCOPED_TRACE(kind);
        const SenseLossRun at = RunSenseLoss(most, kind);
        EXPECT_EQ(at.run.ran, 1) << most << " W: " << at.run.problem;
        const SenseLossRun above = RunSenseLoss(1.01 * most, kind);
        EXPECT_GT(named(above.run), 0.0) << 1.01 * most << " W: " << above.run.problem;
    }
}

// A loss inside a step of c (the converter running one way or another about one resistance) is
// refused by the part's name with the two figures the trials closed on (59004). The one grid cell
// found to reach it, hysteretic_caps' sense transformer at 4.841723675840999e-5 W, was refused so
// while the search took the last of its scattering windows (and 4.841723675840989e-5 W carried),
// and is carried taking their mean. So the search is fed c of the root's own step case (a source
// behind 4 ohm, 10 V, c up 30 % below 12 ohm: 4.69 W just above, 6.09 W just below) as that
// part's measure.
TEST(HystereticCaps, ALossInsideAStepOfCIsRefusedByThePartsNameWithBothFigures) {
    const auto c = [](double r) {
        if (!(r > 0.0)) return 100.0;
        const double share = r / (r + 4.0);
        return 100.0 * share * share * (r < 12.0 ? 1.3 : 1.0);
    };
    const double below = 100.0 * 0.75 * 0.75 / 12.0, above = 1.3 * below;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("hysteretic_caps", CAnalysisConfig::KIND_STEADY_STATE,
                                                          [](CPwrQuorraDoc& d) {
        d.Get1StgOutputFilter1()->GetCurrentSenseTransformer().m_dCorePowerLoss = 5.0;
    }, &problem);
    ASSERT_TRUE(doc) << problem;
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    ASSERT_TRUE(doc->PrepareAnalysis());
    {
        AnalysisRun run(doc->GetThreadParams());
        AnalysisContext* ctx = run.Context();
        ASSERT_NE(ctx, nullptr);
        ResetFirstMessageFlag();
        auto search = std::make_unique<CoreLossSearch>();
        ASSERT_EQ(StartCoreLossSearch(*ctx, search.get()), 1);
        int32_t done = 0, trials = 0;
        for (; done == 0 && trials < kCoreLossSearches + 1; ++trials) {
            const double rp = ctx->engine.loss.point.output[0][kLossSensePrimary];
            ctx->engine.loss.output[0][kLossSensePrimary].w.heldSquareIntegral = c(rp);
            done = StepCoreLossSearch(*ctx, search.get(), 1.0);
        }
        EXPECT_EQ(done, 2);
        ASSERT_EQ(sink.boxes.size(), 1u);
        const std::string& told = sink.boxes.front();
        const std::string text = res::FindString(59004);
        EXPECT_EQ(told.substr(0, told.find("Current Sense Transformer")), text.substr(0, text.find("%1"))) << told;
        EXPECT_NE(told.find(LossPartName(LossPart::kCapacitorSense, 1)), std::string::npos) << told;
        EXPECT_NEAR(FigureAfter(told, "the two nearest took ", " W"), below, 0.005 * below) << told;
        EXPECT_NEAR(FigureAfter(told, " W and ", " W"), above, 0.005 * above) << told;
    }
    doc->EndAnalysis();
}

}  // namespace

// After the search, a choke's held resistance whose voltage step at each switching edge, passed
// into the capacitor sense, reaches the comparator's window is refused by the choke's name with
// the step and the window; one whose step stays inside is not. Where the refusal begins, the step
// it names is the window itself (5 V·1.6/101.6 = 78.7 mV): a refusal that began at twice the
// window named 157 mV there.
TEST(HystereticCaps, AHeldChokeResistanceIsRefusedWhereItsEdgeStepReachesTheWindow) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("hysteretic_caps", CAnalysisConfig::KIND_STEADY_STATE,
                                                          [](CPwrQuorraDoc& d) {
        d.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = 1.0;
    }, &problem);
    ASSERT_TRUE(doc) << problem;
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    ASSERT_TRUE(doc->PrepareAnalysis());
    {
        AnalysisRun run(doc->GetThreadParams());
        AnalysisContext* ctx = run.Context();
        ASSERT_NE(ctx, nullptr);
        ResetMagneticLosses(*ctx);
        ctx->inputCapacitor.inputVoltage = 48.0;
        const auto refused = [&](double rp) {
            sink.boxes.clear();
            ResetFirstMessageFlag();
            ctx->engine.loss.point.choke[0] = rp;
            return RefuseChokeLossPastHystereticWindow(*ctx) != 0;
        };
        double lo = 1e-6, hi = 1e9;  // refused at lo, not at hi
        ASSERT_TRUE(refused(lo));
        ASSERT_FALSE(refused(hi));
        for (int i = 0; i < 200; ++i) {
            const double mid = std::sqrt(lo * hi);
            (refused(mid) ? lo : hi) = mid;
        }
        ASSERT_TRUE(refused(lo));
        ASSERT_EQ(sink.boxes.size(), 1u);
        const std::string& told = sink.boxes.front();
        const double step = FigureAfter(told, "current sense, ", " V"), band = FigureAfter(told, "window of ", " V");
        EXPECT_NEAR(band, 5.0 * 1.6 / 101.6, 1e-3) << told;
        EXPECT_NEAR(step, band, 1e-3) << told;
    }
    doc->EndAnalysis();
}

// The window's filter (C8 through R10 + R9: 0.1 s, ten thousand periods) starts where its charge
// balances over the start's orbit, mean(vIn - vRef). Started at the estimated duty's share of the
// drive's level it drifted through the run, 1 % of its voltage over 2000 periods with 286 W on the
// transformer or 1.3 W on the choke, and the run said that it had not settled, its outputs and
// powers still. Sensing the choke (the hysteretic design), the shooting's Newton point for it
// drifted as far with 1.3 kW on the transformer.
TEST(HystereticCaps, ASteadyStateStartsItsWindowFilterWhereItsChargeBalances) {
    const struct {
        const char* design;
        const char* part;
        double watts;
        double* (*loss)(CPwrQuorraDoc&);
        const WindingLoss& (*winding)(const AnalysisContext&);
    } cases[] = {
        {"hysteretic_caps", "transformer", 286.2, [](CPwrQuorraDoc& d) { return &d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss; },
         [](const AnalysisContext& c) -> const WindingLoss& { return c.engine.loss.primary; }},
        {"hysteretic_caps", "choke", 1.328, [](CPwrQuorraDoc& d) { return &d.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss; },
         [](const AnalysisContext& c) -> const WindingLoss& { return c.engine.loss.choke[0]; }},
        {"hysteretic", "transformer", 1328.41, [](CPwrQuorraDoc& d) { return &d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss; },
         [](const AnalysisContext& c) -> const WindingLoss& { return c.engine.loss.primary; }},
    };
    const std::string unsettled = res::FindString(59040);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.design) + " " + c.part);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(c.design, CAnalysisConfig::KIND_STEADY_STATE,
                                                              [&](CPwrQuorraDoc& d) { *c.loss(d) = c.watts; }, &problem);
        ASSERT_TRUE(doc) << problem;
        double span = 0.0, energy = 0.0;
        const HeadlessRun run = RunDesignHeadless(*doc, 2000, nullptr, nullptr, [&](const AnalysisContext& ctx) {
            if (ctx.stepState.time < FigureWindowStart(ctx.pSettings->endTime)) return;
            const WindingLoss& w = c.winding(ctx);
            const double h = ctx.stepState.inverseTimeStepTermA;
            span += h;
            energy += w.conductance * w.voltagePrev * w.voltagePrev * h;
        });
        ASSERT_EQ(run.ran, 1) << run.problem;
        for (const std::string& m : run.messages) EXPECT_NE(m, unsettled);
        ASSERT_GT(span, 0.0);
        EXPECT_NEAR(energy / span, c.watts, 0.03 * c.watts);
    }
}

namespace {

// The sense diode's pair as every step leaves it: the furthest each rectifier ends past its knee
// plus its drop (DeviceEnds.h), what rectifier 2 carried at most, and over the figures' window
// the node's and rectifier 2's means.
struct SensePairRun {
    HeadlessRun run;
    double pastKnee[2] = {-1e300, -1e300};
    double most2 = 0.0, span = 0.0, node = 0.0, current2 = 0.0, on2 = 0.0;
    double output = 0.0, vea = 0.0, duty = 0.0, outputPeak = 0.0;
};
SensePairRun RunSensePair(CPwrQuorraDoc& doc, double cycles) {
    SensePairRun r;
    CRunFigures fig(0.0);
    r.run = RunDesignHeadless(doc, cycles, &fig, nullptr, [&r](const AnalysisContext& ctx) {
        ForEachDeviceEnd(ctx, [&r](const DeviceEnd& d) {
            const int k = d.kind == DeviceKind::kCapacitorSense ? 0 : d.kind == DeviceKind::kCapacitorSense2 ? 1 : -1;
            if (k >= 0) r.pastKnee[k] = std::max(r.pastKnee[k], PastKnee(d));
        });
        const OutputFilterStateRec& f = ctx.outputFilter[0];
        if (Known(f.firstStageCurrentSenseRectifier2AnodeToCathodeCurrent))
            r.most2 = std::max(r.most2, f.firstStageCurrentSenseRectifier2AnodeToCathodeCurrent);
        r.outputPeak = std::max(r.outputPeak, f.outputVoltage);
        if (ctx.stepState.time < FigureWindowStart(ctx.pSettings->endTime)) return;
        const double h = ctx.stepState.inverseTimeStepTermA;
        r.span += h;
        r.node += f.biasNodeVoltage * h;
        r.current2 += f.firstStageCurrentSenseRectifier2AnodeToCathodeCurrent * h;
        if (f.filterFlagA < 0) r.on2 += h;
    });
    if (r.span > 0.0) r.node /= r.span, r.current2 /= r.span, r.on2 /= r.span;
    r.output = fig.OutputAverage();
    r.vea = fig.ErrorAmpAverage();
    r.duty = fig.Duty();
    return r;
}

// Both regression designs that sense their capacitor, in both kinds: each rectifier of the pair
// conducts where the circuit's does, none ends a step more than the device rule's 0.05 V past
// its knee (rectifier 2, never put on, ended hysteretic_caps' turn-on 12.0 V past it and
// capacitor_sense's 12.9 V), and rectifier 2 carries current.
TEST(CapacitorSensePair, EachRectifierConductsWhereTheCircuitsDoesInBothDesignsAndKinds) {
    for (const char* design : {"hysteretic_caps", "capacitor_sense"}) {
        for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            SCOPED_TRACE(std::string(design) + (kind ? " steady state" : " turn-on"));
            std::string problem;
            std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign(design, &problem);
            ASSERT_TRUE(doc) << problem;
            doc->GetAnalysisConfig()->SetAnalysisKind(kind);
            const SensePairRun r = RunSensePair(*doc, kind ? 300 : 0);
            ASSERT_EQ(r.run.ran, 1) << r.run.problem;
            EXPECT_LE(r.pastKnee[0], 0.05);
            EXPECT_LE(r.pastKnee[1], 0.05);
            EXPECT_GT(r.most2, 1e-3);
        }
    }
}

// The regression design's sense at DC: V Bias through Resistor Bias 1 onto the node, Resistor Cap
// Sense to the return, and rectifier 2 (its knee and resistance) from the node back through the
// secondary's resistance and its winding (a short at DC) to the return; Capacitor Bias open.
// Solved by the nodal oracle, against the means of the run's window: rectifier 2 conducts all
// through it, carrying the design's 24.5 mA, and the node sits on its 0.2527 V. The DC builds
// round the winding over Ls/(Rs + Rd + zN) = 1 ms: the turn-on runs ten of them (its 3 ms
// leave it 7 % short, the amplifier taking up the difference), the steady state starts on it.
TEST(CapacitorSensePair, TheRegressionDesignsSenseSitsOnTheBiasDcTheOracleSolves) {
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
        SCOPED_TRACE(kind);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("hysteretic_caps", &problem);
        ASSERT_TRUE(doc) << problem;
        doc->GetAnalysisConfig()->SetAnalysisKind(kind);
        const SensePairRun r = RunSensePair(*doc, kind ? 300 : 1000);
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        test_support::NodalOracle o(1.0);
        const int b = o.Node(), n = o.Node(), a = o.Node(), t = o.Node(), w = o.Node();
        o.VoltageSource(b, 0, 5.0);
        o.Resistor(b, n, 100.0);
        o.Resistor(n, 0, 11.0);
        o.VoltageSource(n, a, 0.25);
        o.Resistor(a, t, 0.01);
        o.Resistor(t, w, 0.1);
        const int winding = o.VoltageSource(w, 0, 0.0);
        ASSERT_TRUE(o.Solve());
        const double node = o.V(n), current2 = o.Current(winding);
        EXPECT_NEAR(node, 0.2527, 1e-4);
        EXPECT_NEAR(current2, 0.02450, 1e-5);
        EXPECT_GT(r.on2, 0.999);
        EXPECT_NEAR(r.current2, current2, 0.01 * current2);
        EXPECT_NEAR(r.node, node, 0.01 * node);
        EXPECT_NEAR(r.output, 10.0, 0.01 * 10.0);
    }
}

// hysteretic_caps as it was stored before its rectifier 2 conducted (V Bias 1 V through 10 kohm
// onto Resistor Cap Sense of 10 ohm, a sense diode without drop): the sense swings about the
// node's 11 uV, the window would need the amplifier below its 0 V floor, and the circuit does not
// regulate (an independent simulation: the drive sticks on, the output passes 11 V within
// 0.25 ms and 38 V within 3 ms). The run shows that: the amplifier at its floor, the duty far
// above the 0.21 that 10 V takes, the output far above 10 V. It once showed 10.00 V.
TEST(CapacitorSensePair, TheStoredHystereticCapsWithoutItsBiasDoesNotRegulateAndSaysSoByItsFigures) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("hysteretic_caps", &problem);
    ASSERT_TRUE(doc) << problem;
    C1StgOutputFilter& f1 = *doc->Get1StgOutputFilter1();
    f1.GetResistorCapSense().m_dResistance = 10.0;
    f1.GetResistorBias1().m_dResistance = 10e3;
    f1.GetVoltageSourceVBias().m_dDCMagnitude = 1.0;
    f1.GetCurrentSenseDiode().m_dForwardVoltage = 0.0;
    doc->CheckAllSections();
    const SensePairRun r = RunSensePair(*doc, 0);
    ASSERT_EQ(r.run.ran, 1) << r.run.problem;
    EXPECT_LT(r.vea, 1e-3);
    EXPECT_GT(r.output, 11.0);
    EXPECT_GT(r.outputPeak, 11.0);
    EXPECT_GT(r.duty, 0.3);
    EXPECT_LE(r.pastKnee[0], 0.05);
    EXPECT_LE(r.pastKnee[1], 0.05);
}

}  // namespace

namespace {

// hysteretic_caps at a tenth of its load (50 ohm: 0.2 A at 10 V). The window's swing of the
// choke current, band/G = 78.7 mV / 0.0986 V/A = 0.80 A, is four times the load's current: a
// choke current about 0.2 A would need its valley at -0.2 A, and the freewheel rectifier stops it
// at 0. So the choke runs dry each period; while it is idle the capacitor carries -Io, the sense
// sits flat, and the window's lower edge, raised by the amplifier as the output falls, meets it
// there: the drive turns on from 0 A. Each pulse rises to Ipk = band/G + a·(tau + t_off) (the
// sense filter's 20 ns and the switch's 30 ns), runs down to 0, and the load takes its charge
// over the mean period:
//   a = (k·Vbulk - Vf - Vo)/(L + Llk) = 3.63e5 A/s,  b = (Vo + Vf)/L = 1.07e5 A/s
//   Ipk = 0.80 + 3.63e5·50 ns = 0.818 A,  Q = Ipk²/2·(1/a + 1/b) = 4.04 uC
//   T = Q/Io = 20.2 us (49.5 kHz)
// against the design's 10 us target: 2.02 times it, past the factor 2 at which the run warns
// that its switching frequency is far from its target. The warning is the circuit's.
// The pulses come in pairs: the amplifier, its output below the set point through the first,
// has raised the window's lower edge past the idle sense by its end, and the second follows as
// the choke runs dry (its pulse's length and the 50 ns); above the set point after the second,
// it lowers it, and a long idle follows (9.92 and 30.55 us in the turn-on; the whole loop
// stepped on the oracle, amplifier and window included, settled on 9.96 and 30.57 us within
// 4 ms). Q/Io is
// their mean whatever the grouping; a mean over an odd count of periods is off it by up to half
// their difference over the count (the 2000-period turn-on's 97 periods: 0.5 %).
// The oracle steps one such pulse through the drawn parts: the forward winding (k·Vbulk behind
// the 2 uH leakage) and the rectifiers, the choke, the load, the capacitor returning through the
// sense transformer's primary, the secondary into rectifier 2 on the bias's DC, Resistor Cap
// Sense, Resistor Bias 1, Resistor Bias 2 into Capacitor Bias, the sense filter R7·C6, and the
// comparator's upper edge a band above the idle sense, the switch opening 30 ns after it.
struct DryPulse {
    double charge = 0.0, onTime = 0.0, peak = 0.0, length = 0.0;  // length: turn-on to dry (s)
    double leastRectifier2 = 1e300;  // A: rectifier 2 stays on through the pulse
};

DryPulse StepDryPulse(double vbulk, double vo, double rload, double h) {
    const double k = std::sqrt(0.99), e = k * vbulk, llk = 2e-6, vf = 0.7, rd = 0.01;
    const double lp = 1e-6, ls = 10e-3, m = k * std::sqrt(lp * ls), io = vo / rload;
    const double band = 5.0 * 1.6e3 / (1e5 + 1.6e3), tOff = 30e-9, idle = 1e-6;
    // Idle: the choke dry, the capacitor giving the load its current, the secondary carrying
    // that share over the DC rectifier 2 takes from the bias (24.5 mA).
    double il = 0.0, ilk = 0.0, ip = -io, iesl = -io, is = m / ls * ip - 0.0245, vc = vo + 0.01 * io;
    double vb = 0.4955 + 9.910 * is, v6 = vb;
    enum { kIdle, kOn, kOff } phase = kIdle;
    double t = 0.0, start = 0.0, senseIdle = 0.0, opens = -1.0;
    DryPulse p;
    for (int n = 0; n < 100000; ++n) {
        test_support::NodalOracle o(1.0 / h);
        const int x = o.Node(), y = o.Node(), out = o.Node(), p1 = o.Node(), p2 = o.Node(), p3 = o.Node(), p4 = o.Node();
        const int w = o.Node(), d = o.Node(), node = o.Node(), r2 = o.Node(), bias = o.Node(), b = o.Node(), bf = o.Node(),
                  f = o.Node();
        int choke = -1, leak = -1;
        if (phase == kOn) {
            const int s1 = o.Node(), s2 = o.Node(), s3 = o.Node();
            o.VoltageSource(s1, 0, e);
            leak = o.Inductor(s1, s2, llk, ilk);
            o.VoltageSource(s2, s3, vf);
            o.Resistor(s3, x, rd);
        } else if (phase == kOff) {
            const int f1 = o.Node();
            o.VoltageSource(0, f1, vf);
            o.Resistor(f1, x, rd);
        }
        if (phase != kIdle) choke = o.Inductor(x, y, 100e-6, il);
        else o.Resistor(x, 0, 1.0);
        o.Resistor(y, out, 2e-3);  // the choke's winding and its sense resistor
        o.Resistor(out, 0, rload);
        const int primary = o.Inductor(out, p1, lp, ip);
        o.Resistor(p1, p2, 1e-3);
        const int esl = o.Inductor(p2, p3, 1e-9, iesl);
        o.Resistor(p3, p4, 0.01);
        o.Capacitor(p4, 0, 100e-6, vc);
        // The secondary's current out of its dotted end is -(its branch current to the return).
        const int secondary = o.Inductor(w, 0, ls, -is);
        o.Mutual(primary, secondary, m);
        o.Resistor(w, d, 0.1);
        o.VoltageSource(node, r2, 0.25);  // rectifier 2, from the node back into the winding
        o.Resistor(r2, d, 0.01);
        o.Resistor(node, 0, 11.0);
        o.VoltageSource(bias, 0, 5.0);
        o.Resistor(bias, node, 100.0);
        o.Resistor(node, b, 1e3);
        o.Capacitor(b, 0, 10e-12, vb);
        o.IdealOpAmp(b, bf, bf);  // the control's sense filter reads the sense output
        o.Resistor(bf, f, 100.0);
        o.Capacitor(f, 0, 100e-12, v6);
        if (!o.Solve()) return p;
        const double before = il;
        if (choke >= 0) il = o.Current(choke);
        if (leak >= 0) ilk = o.Current(leak);
        ip = o.Current(primary), iesl = o.Current(esl), is = -o.Current(secondary);
        vc = o.V(p4), vb = o.V(b), v6 = o.V(f);
        p.leastRectifier2 = std::min(p.leastRectifier2, -is);
        t += h;
        if (phase == kIdle && t >= idle) {
            phase = kOn, start = t, senseIdle = v6;
        } else if (phase == kOn) {
            p.charge += 0.5 * (il + before) * h;
            p.peak = std::max(p.peak, il);
            if (opens < 0.0 && v6 >= senseIdle + band) opens = t + tOff;
            if (opens > 0.0 && t >= opens - 0.5 * h) phase = kOff, p.onTime = t - start;
        } else if (phase == kOff) {
            if (il > 0.0) {
                p.charge += 0.5 * (il + before) * h;
                continue;
            }
            const double share = before / (before - il);  // to the zero, not past it
            p.charge += 0.5 * before * share * h;
            p.length = t - h + share * h - start;
            return p;
        }
    }
    return DryPulse{};
}

// One kind's run: the drive's turn-ons over the figures' window, the mean period over the most
// whole pairs of them, the shortest and the longest, the choke's charge a period between the
// first and the last, its peak in each period and its least, and the drive's on-time.
struct LightLoadRun {
    HeadlessRun run;
    double bulk = 0.0, period = 0.0, shortest = 1e300, longest = 0.0, charge = 0.0, peak = 0.0, onTime = 0.0;
    double least = 1e300, target = 0.0;
};

LightLoadRun RunLightLoad(int32_t kind, double cycles) {
    LightLoadRun r;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("hysteretic_caps", kind, [](CPwrQuorraDoc& d) {
        d.GetLoadNetwork1()->GetResistorLoad2().m_dResistance *= 10.0;
    }, &problem);
    EXPECT_TRUE(doc) << problem;
    if (!doc) return r;
    CRunFigures fig(0.0);
    double rose = -1.0, high = 0.0, peaks = 0.0, on = 0.0, area = 0.0, areaAtLast = 0.0;
    std::vector<double> turnOns;
    int falls = 0;
    r.run = RunDesignHeadless(*doc, cycles, &fig, nullptr, [&](const AnalysisContext& ctx) {
        const StepStateRec& step = ctx.stepState;
        r.target = ctx.pSettings->targetSwitchingPeriod;
        if (step.time < FigureWindowStart(ctx.pSettings->endTime)) return;
        const double il = ctx.outputChoke[0].chokeCurrent;
        if (!turnOns.empty()) area += il * step.inverseTimeStepTermA;
        if (step.driveOn && !step.driveOnPrevious) {
            if (!turnOns.empty()) peaks += high;
            turnOns.push_back(rose = step.time);
            areaAtLast = area;
            high = il;
        }
        if (!step.driveOn && step.driveOnPrevious && rose >= 0.0) on += step.time - rose, ++falls;
        high = std::max(high, il);
        r.least = std::min(r.least, il);
    });
    r.bulk = fig.BulkAverage();
    const size_t periods = turnOns.size() > 1 ? turnOns.size() - 1 : 0;
    if (periods > 1) {
        const size_t pairs = periods / 2;
        r.period = (turnOns[2 * pairs] - turnOns[0]) / (2 * pairs);
        for (size_t i = 1; i < turnOns.size(); ++i) {
            r.shortest = std::min(r.shortest, turnOns[i] - turnOns[i - 1]);
            r.longest = std::max(r.longest, turnOns[i] - turnOns[i - 1]);
        }
        r.charge = areaAtLast / periods;
        r.peak = peaks / periods;
    }
    if (falls > 0) r.onTime = on / falls;
    return r;
}

}  // namespace

// Both kinds as the edge scan runs them (a 2000-period turn-on, a 300-period steady state). Each
// pulse carries the oracle's charge within 0.5 % (its step, 2 ns against 0.5 ns, moves it 0.05 %,
// the amplifier's move of the window over a pulse a few tenths of a per cent; the runs come 0.2
// and 0.3 % from it), rises to its peak within 0.5 % and the choke runs dry (its least
// within 1 mA of 0). Over whole pairs the periods' mean comes within 1 % of Q/Io (20.24 and
// 20.14 us: the two kinds' pulses 0.5 % apart in charge), the second of a pair follows the first
// by its length and the 50 ns within 1 % (9.92 us), the other waits three times as long. The
// turn-on warns, once. The steady state says nothing: it judges the periods its start measured,
// and over its window's 13 periods, 7 short and 6 long, its own mean is 19.35 us.
TEST(HystereticCaps, AtATenthOfItsLoadTheChokeRunsDryAndTheCircuitSwitchesPastTwiceItsTarget) {
    const std::string warning = res::FindString(53026);
    ASSERT_FALSE(warning.empty());
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
        SCOPED_TRACE(kind);
        const bool turnOn = kind == CAnalysisConfig::KIND_TURN_ON;
        const LightLoadRun r = RunLightLoad(kind, turnOn ? 2000 : 300);
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        const double vo = 10.0, rload = 50.0;
        const DryPulse p = StepDryPulse(r.bulk, vo, rload, 2e-9);
        ASSERT_GT(p.charge, 0.0);
        EXPECT_GT(p.leastRectifier2, 0.01);
        const double derived = p.charge / (vo / rload);
        EXPECT_NEAR(derived, 20.2e-6, 0.005 * 20.2e-6);
        EXPECT_GT(derived, 2.0 * r.target);
        EXPECT_NEAR(r.charge, p.charge, 0.005 * p.charge);
        EXPECT_NEAR(r.peak, p.peak, 0.005 * p.peak);
        EXPECT_NEAR(r.onTime, p.onTime, 0.01 * p.onTime);
        EXPECT_NEAR(r.least, 0.0, 1e-3);
        EXPECT_NEAR(r.period, derived, 0.01 * derived);
        const double following = p.length + 50e-9;
        EXPECT_NEAR(r.shortest, following, 0.01 * following);
        EXPECT_GT(r.longest, 2.5 * r.shortest);
        if (turnOn) {
            EXPECT_EQ(std::count(r.run.messages.begin(), r.run.messages.end(), warning), 1);
        }
    }
}

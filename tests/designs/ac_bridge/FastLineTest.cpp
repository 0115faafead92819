// The bridge design on lines up to twice its 100 kHz switching: a steady-state run starts at the
// point a long turn-on run settles to. On a fast line the bulk sits well below the line's peak
// (the 1 uH of line inductance passes less charge per half period as the line speeds up: 56.8 V
// at 10 kHz, 52.5 V at 200 kHz against a 57.9 V peak less two drops), so a start at the peak
// discharges the bulk over milliseconds, its rectifier idle, and the diodes flip as the line
// current first crosses zero with the bulk off its point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "analysis/timedomain/AnalLoop.h"
#include "analysis/timedomain/AnalLpQk.h"
#include "analysis/timedomain/AnalThrd.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "platform/core/ReportSink.h"

namespace {

constexpr double kSwitching = 100e3;  // Hz, the design's

struct Window {
    double vout = 0.0, bulk = 0.0, linePower = 0.0, efficiency = 0.0;
};

struct LineRun {
    HeadlessRun run;
    Window window;
};

// The design on a line of `line` hertz, run as `kind` for `cycles` periods, its figures over
// [from, to] of the run's time.
LineRun RunOnLine(double line, int32_t kind, int32_t init, double cycles, double from, double to,
                  int32_t iterationLimit = 50) {
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildAcBridge(doc);
    doc.GetLineFilter()->GetLineVoltage().m_dACFrequency = line;
    doc.GetAnalysisConfig()->SetAnalysisKind(kind);
    doc.GetAnalysisConfig()->m_nInitMode = init;
    doc.GetUSData()->m_nIterationLimit = iterationLimit;
    doc.CheckAllSections();
    CRunFigures fig(0.0);
    LineRun r;
    r.run = RunDesignHeadless(doc, cycles, nullptr, nullptr, [&](const AnalysisContext& c) {
        if (c.stepState.time > from && c.stepState.time <= to) fig.Observe(c);
    });
    r.window = {fig.OutputAverage(), fig.BulkAverage(), fig.InputPower(), fig.Efficiency()};
    return r;
}

// The common period of the line and the switching: the fewest line periods holding whole
// switching periods (10 kHz: one; 180 kHz: nine, five switching periods).
double CommonPeriod(double line) {
    for (int n = 1;; ++n) {
        const double periods = n * kSwitching / line;
        if (std::fabs(periods - std::round(periods)) < 1e-9) return n / line;
    }
}

// From 100 kHz the line's period is a few dozen steps, whose own loss in its filter (0.87-2.2 % of
// the line; a sixteenth of the step moves the efficiency 2 %) the ledger books; a note of an
// unbooked loss would be no box either.
long Boxes(const std::vector<std::string>& messages) {
    return std::count_if(messages.begin(), messages.end(), [](const std::string& m) { return !IsUnbookedLossNote(m); });
}

TEST(FastLine, SteadyStateStartsAtTheSettledTurnOnAndRaisesNoBox) {
    // The turn-on has settled to 0.02 % on every figure by 10 ms (the 200 kHz line's line power
    // is the slowest); its last 2 ms are the reference.
    constexpr double kTurnOnCycles = 1500;
    const double end = kTurnOnCycles / kSwitching;
    // 300 periods: the 200 kHz line's boxes came at 444 us.
    constexpr double kSteadyCycles = 300;
    for (const double line : {10e3, 50e3, 100e3, 180e3, 200e3}) {
        SCOPED_TRACE(line);
        const LineRun on = RunOnLine(line, CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::INIT_FAST, kTurnOnCycles,
                                     end - 2e-3, end);
        ASSERT_EQ(on.run.ran, 1) << on.run.problem;
        EXPECT_EQ(Boxes(on.run.messages), 0) << on.run.messages.front();
        for (const int32_t init : {CAnalysisConfig::INIT_FAST, CAnalysisConfig::INIT_SLOW_PRECISE}) {
            SCOPED_TRACE(init == CAnalysisConfig::INIT_FAST ? "fast start" : "precise start");
            const LineRun ss =
                RunOnLine(line, CAnalysisConfig::KIND_STEADY_STATE, init, kSteadyCycles, 0.0, CommonPeriod(line));
            ASSERT_EQ(ss.run.ran, 1) << ss.run.problem;
            EXPECT_EQ(Boxes(ss.run.messages), 0) << ss.run.messages.front();
            const Window& a = ss.window;
            const Window& b = on.window;
            EXPECT_NEAR(a.vout, b.vout, 0.005 * b.vout);
            EXPECT_NEAR(a.bulk, b.bulk, 0.005 * b.bulk);
            EXPECT_NEAR(a.linePower, b.linePower, 0.005 * b.linePower);
            EXPECT_NEAR(a.efficiency, b.efficiency, 0.005 * b.efficiency);
        }
    }
}

// The lowest iteration limits give the filters' solve 20 to 32 trials: enough from the line's
// peak, where a step that overshoots is cut back (taken whole, the steps left a bulk of 21 V
// drawing 650 W from the line, or 86 V over the line's peak, neither with a box).
TEST(FastLine, TheLowestIterationLimitsStartAtThePoint) {
    constexpr double kLine = 200e3, kTurnOnCycles = 1500;
    const double end = kTurnOnCycles / kSwitching;
    const LineRun on =
        RunOnLine(kLine, CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::INIT_FAST, kTurnOnCycles, end - 2e-3, end);
    ASSERT_EQ(on.run.ran, 1) << on.run.problem;
    const Window& b = on.window;
    // 5 the lowest the settings take; 7 and 8 the limits whose last untried step left the bulk
    // furthest off.
    for (const int32_t limit : {5, 7, 8}) {
        SCOPED_TRACE(limit);
        for (const int32_t init : {CAnalysisConfig::INIT_FAST, CAnalysisConfig::INIT_SLOW_PRECISE}) {
            SCOPED_TRACE(init == CAnalysisConfig::INIT_FAST ? "fast start" : "precise start");
            const LineRun ss = RunOnLine(kLine, CAnalysisConfig::KIND_STEADY_STATE, init, 300, 0.0,
                                         CommonPeriod(kLine), limit);
            ASSERT_EQ(ss.run.ran, 1) << ss.run.problem;
            EXPECT_EQ(Boxes(ss.run.messages), 0) << ss.run.messages.front();
            const Window& a = ss.window;
            // The lowest limit leaves the fast start 1 % off on the line power. The turn-on is
            // itself no nearer the circuit: at the design's largest step (T/100, 50 steps a line
            // period) its efficiency is 2.0 % below, its line power 1.0 % above, what a sixteenth
            // of that step gives (0.8858 and 31.37 W against 0.9041 and 31.06 W, the same with
            // the line diodes held at their turns or not), and the two runs' step patterns differ:
            // half the turn-on's step error.
            EXPECT_NEAR(a.vout, b.vout, 0.01 * b.vout);
            EXPECT_NEAR(a.bulk, b.bulk, 0.01 * b.bulk);
            EXPECT_NEAR(a.linePower, b.linePower, 0.01 * b.linePower);
            EXPECT_NEAR(a.efficiency, b.efficiency, 0.015 * b.efficiency);
        }
    }
}

// The bulk a steady-state start leaves on the line of `line` hertz, its search given
// `limit` iterations on the run's own settings (below the settings' range: a solve cut within
// its first steps). NaN where the start failed.
double StartBulk(double line, int32_t init, int32_t limit) {
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildAcBridge(doc);
    doc.GetLineFilter()->GetLineVoltage().m_dACFrequency = line;
    doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    doc.CheckAllSections();
    if (!doc.PrepareAnalysis()) return std::nan("");
    AnalysisThreadParams& block = doc.GetThreadParams();
    block.runStatus = 1;
    double bulk = std::nan("");
    {
        AnalysisRun run(block);
        AnalysisContext& ctx = *run.Context();
        ctx.pSettings->initIterationLimit = limit;
        const int32_t r = init == CAnalysisConfig::INIT_FAST ? RunQuickOperatingPoint() : RunInitializationLoop();
        if (r == 0) bulk = ctx.inputCapacitor.capacitorVoltage1;
    }
    doc.EndAnalysis();
    return bulk;
}

// A solve out of trials within its first steps (two and three iterations: under the settings'
// range) leaves the best state it tried: the bulk between its settled 52.5 V and the estimate's
// 58.4 V (the line's peak less two drops), never the untried step on from the peak (20 to 35 V).
TEST(FastLine, ASolveOutOfTrialsLeavesTheBestStateItTried) {
    for (const int32_t limit : {2, 3}) {
        SCOPED_TRACE(limit);
        for (const int32_t init : {CAnalysisConfig::INIT_FAST, CAnalysisConfig::INIT_SLOW_PRECISE}) {
            SCOPED_TRACE(init == CAnalysisConfig::INIT_FAST ? "fast start" : "precise start");
            const double bulk = StartBulk(200e3, init, limit);
            EXPECT_GT(bulk, 52.0);
            EXPECT_LT(bulk, 58.41);
        }
    }
}

}  // namespace

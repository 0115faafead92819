// The run figures read currents and powers that ramp through a step as the step's mean, not
// its end value: a ramp from 0 to 1 over uneven steps averages 1/2 over its span whatever
// the steps, and a window that opens inside a step counts only the step's part inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "support/FirstConfigRecords.h"

namespace {

using test_support::FirstConfigRecords;

struct FigureRun {
    FirstConfigRecords rec;
    AnalysisThreadParams block;
    std::unique_ptr<AnalysisRun> run;
    AnalysisContext* ctx = nullptr;

    FigureRun() {
        rec.Attach(block);
        run = std::make_unique<AnalysisRun>(block);
        ctx = run->Context();
    }

    // The state at time t: a 48 V line whose current, the primary's draw and the load's
    // current all run as x = t/1 ms; the output holds 10 V.
    void Step(CRunFigures& fig, double t, double h) {
        const double x = t / 1e-3;
        ctx->stepState.time = t;
        ctx->stepState.inverseTimeStepTermA = h;
        ctx->engine.bulkDraw = x;
        ctx->linePhase[0].lineVoltage = 48.0;
        ctx->lineStep.sol.phaseCurrent[0] = x;
        ctx->outputFilter[0].outputVoltage = 10.0;
        ctx->loadNetwork[0].loadCurrent = x;
        fig.Observe(*ctx);
    }
};

TEST(RunFigures, RampsAverageAsTheirStepsMeanOverUnevenSteps) {
    struct Case {
        const char* name;
        double windowStart;  // ms
        double mean;         // of x over the window: (start + 1)/2
    };
    const Case cases[] = {
        {"window from the start", 0.0, 0.5},
        {"window opening inside a long step", 0.3, 0.65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FigureRun r;
        ASSERT_TRUE(r.ctx);
        r.ctx->pSettings->outputCount = 1;
        r.ctx->pSettings->linePhaseCount = 1;
        CRunFigures fig(c.windowStart * 1e-3);
        // Short steps and long ones in turn (0.05 and 0.15 ms): an end-value reading counts the
        // long steps' high ends three times as much and reads 0.5625 from the start.
        r.Step(fig, 0.0, 0.05e-3);
        double t = 0.0;
        for (int k = 0; t < 1e-3 - 1e-12; ++k) {
            const double h = (k % 2 ? 0.15 : 0.05) * 1e-3;
            t += h;
            r.Step(fig, t, h);
        }
        EXPECT_NEAR(fig.Span(), (1.0 - c.windowStart) * 1e-3, 1e-15);
        EXPECT_NEAR(fig.DrawAverage(), c.mean, 1e-12);
        EXPECT_NEAR(fig.InputCurrentAverage(), c.mean, 1e-12);
        EXPECT_NEAR(fig.InputPower(), 48.0 * c.mean, 1e-10);
        EXPECT_NEAR(fig.OutputPower(), 10.0 * c.mean, 1e-10);
        EXPECT_NEAR(fig.Efficiency(), 10.0 / 48.0, 1e-12);
    }
}

// On an AC line the line's power swings with the bulk's charge over each line period: the
// powers are taken over whole line periods ending at the run's end (at least one), whatever
// share of a period the figures' window holds; on a DC line, and in a run shorter than a line
// period, over the figures' window.
TEST(RunFigures, LinePowersOverWholeLinePeriods) {
    struct Case {
        const char* name;
        double magnitude;     // V peak; 0: a DC line
        double frequency;     // Hz
        double end, tenth;    // ms: the run's end and its figures' window
        bool whole;           // the powers' window holds whole line periods (or the line is DC)
    };
    const Case cases[] = {
        {"400 Hz, the tenth 0.8 of a period", 60.0, 400.0, 20.0, 2.0, true},
        {"400 Hz, the tenth 2.4 periods", 60.0, 400.0, 60.0, 6.0, true},
        {"400 Hz, the tenth one period", 60.0, 400.0, 25.0, 2.5, true},
        {"DC line", 0.0, 400.0, 20.0, 2.0, true},
        {"run shorter than a line period", 60.0, 40.0, 20.0, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FigureRun r;
        ASSERT_TRUE(r.ctx);
        r.ctx->pSettings->outputCount = 1;
        r.ctx->pSettings->linePhaseCount = 1;
        r.ctx->pLineSourceInput->lineMagnitude = c.magnitude;
        r.ctx->pLineSourceInput->lineFrequency = c.frequency;
        const double end = c.end * 1e-3, start = end - c.tenth * 1e-3;
        CRunFigures fig(start, PowerWindowStart(end, start, LinePeriod(*r.ctx)));
        // The line's current 1 A with a swing of 1 A at the line's frequency (the bulk's charge
        // and discharge), the loads' 10 W steady.
        const double w = 2.0 * std::numbers::pi * c.frequency, h = 1e-6;
        for (int k = 0; k <= static_cast<int>(std::lround(end / h)); ++k) {
            const double t = k * h;
            r.ctx->stepState.time = t;
            r.ctx->stepState.inverseTimeStepTermA = h;
            r.ctx->linePhase[0].lineVoltage = 48.0;
            r.ctx->lineStep.sol.phaseCurrent[0] = 1.0 + (c.magnitude != 0.0 ? std::sin(w * t) : 0.0);
            r.ctx->outputFilter[0].outputVoltage = 10.0;
            r.ctx->loadNetwork[0].loadCurrent = 1.0;
            fig.Observe(*r.ctx);
        }
        EXPECT_NEAR(fig.Span(), c.tenth * 1e-3, 1e-9);
        if (!c.whole) {
            // The window holds a part of a period only: nothing better to measure over.
            EXPECT_NEAR(fig.OutputPower(), 10.0, 1e-9);
            continue;
        }
        EXPECT_NEAR(fig.InputCurrentAverage(), 1.0, 1e-4);
        EXPECT_NEAR(fig.InputPower(), 48.0, 5e-3);
        EXPECT_NEAR(fig.Efficiency(), 10.0 / 48.0, 1e-4);
    }
}

// A load's sine swings the output power as the line's swings the input: the powers are taken
// over whole periods of every periodic source, the line's and the load's sines together (a
// 300-period run of a 5 kHz load at 100 kHz holds 1.5 of its periods in the figures' window,
// and read the output power 8 % low).
TEST(RunFigures, PowersOverWholePeriodsOfTheLoadsSine) {
    struct Case {
        const char* name;
        double line;  // Hz; 0: a DC line
        double load;  // Hz, the load source's sine
        double end, tenth;  // ms
    };
    const Case cases[] = {
        {"DC line, the tenth 1.5 periods of the load's", 0.0, 5000.0, 3.0, 0.3},
        {"DC line, the tenth 0.4 of a period of the load's", 0.0, 5000.0, 1.0, 0.08},
        {"400 Hz line and 5 kHz load: 5 ms in common", 400.0, 5000.0, 30.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FigureRun r;
        ASSERT_TRUE(r.ctx);
        r.ctx->pSettings->outputCount = 1;
        r.ctx->pSettings->linePhaseCount = 1;
        r.ctx->pLineSourceInput->lineMagnitude = c.line > 0.0 ? 60.0 : 0.0;
        r.ctx->pLineSourceInput->lineFrequency = c.line;
        LoadNetworkInputRec& ld = *r.ctx->pLoadNetworkInput[0];
        ld.currentSourceOn = 1;
        ld.sourceSineAmplitude = 1.0;
        ld.sourceFrequency = c.load;
        const double end = c.end * 1e-3, start = end - c.tenth * 1e-3;
        CRunFigures fig(start, PowerWindowStart(end, start, SourcesPeriod(*r.ctx)));
        const double wl = 2.0 * std::numbers::pi * c.line, wo = 2.0 * std::numbers::pi * c.load, h = 1e-6;
        for (int k = 0; k <= static_cast<int>(std::lround(end / h)); ++k) {
            const double t = k * h;
            r.ctx->stepState.time = t;
            r.ctx->stepState.inverseTimeStepTermA = h;
            r.ctx->linePhase[0].lineVoltage = 48.0;
            r.ctx->lineStep.sol.phaseCurrent[0] = 1.0 + std::sin(wl * t) + 0.2 * std::sin(wo * t);
            r.ctx->outputFilter[0].outputVoltage = 10.0;
            r.ctx->loadNetwork[0].loadCurrent = 0.5 + std::sin(wo * t);
            fig.Observe(*r.ctx);
        }
        EXPECT_NEAR(fig.OutputPower(), 5.0, 5e-3);
        EXPECT_NEAR(fig.InputPower(), 48.0, 5e-2);
    }
}

}  // namespace

// Whether a steady-state run repeats: the output capacitor of the smallest converter driven
// period by period as a run would leave it, and the judgement at the run's end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalRepeat.h"
#include "platform/core/ReportSink.h"
#include "support/FirstConfigRecords.h"

namespace {

using test_support::FirstConfigRecords;

constexpr double kPeriod = 1e-5;
constexpr int kPeriods = 100;  // windows of 10 periods: periods 50-59, ..., 90-99

class RunRepeat : public ::testing::Test {
protected:
    // A run of kPeriods whose capacitor reads v(k) as period k starts.
    bool Settled(const std::function<double(int)>& v, int32_t kind = 1) {
        rec_.settings.analysisKind = kind;
        rec_.settings.endTime = kPeriods * kPeriod;
        rec_.Attach(block_);
        for (int j = 1; j < 4; ++j) block_.pLoadNetworkInput[j] = &rec_.load;
        run_.reset();
        run_ = std::make_unique<AnalysisRun>(block_);
        EXPECT_TRUE(run_->Context());
        if (!run_->Context()) return false;
        AnalysisContext& ctx = *run_->Context();
        ctx.stepState.switchingPeriod = kPeriod;
        ctx.inputCapacitor.inputVoltage = 48.0;
        ctx.outputFilter[0].capAVoltage = v(0);
        SteadyStateRepeat repeat;
        repeat.Start(ctx);
        for (int k = 1; k < kPeriods; ++k) {
            ctx.outputFilter[0].capAVoltage = v(k);
            ctx.stepState.time = k * kPeriod;
            repeat.NewPeriod(ctx);
        }
        return repeat.Settled();
    }
    fw::RecordingSink sink_;
    fw::ScopedReportSink scoped_{&sink_};
    FirstConfigRecords rec_;
    AnalysisThreadParams block_;
    std::unique_ptr<AnalysisRun> run_;
};

// The mean of a + b·rho^k over the last window (periods 90-99), less a: where a geometric
// approach still is after the run.
double LeftAfterTheRun(double b, double rho) {
    double sum = 0.0;
    for (int k = 90; k < 100; ++k) sum += b * std::pow(rho, k);
    return sum / 10.0;
}

TEST_F(RunRepeat, SettledWhereNoStateHasToMoveBeyondItsShare) {
    // An output capacitor's share: 0.5 % of its 10 V start (its power goes with its square).
    const double tolerance = 5e-3 * 10.0;
    // An approach of 0.99 a period, sized so that the last window's mean is 0.8 and 1.25
    // tolerances from the point (the windows' ratio r = 0.99^10 gives exactly that distance).
    const double unit = LeftAfterTheRun(1.0, 0.99);
    // One of 0.9954 a period (0.955 a window: 21 windows' moves left, twice the run's length),
    // 1.3 tolerances from the point: cut to the run's length it would lie within its share.
    const double slowUnit = LeftAfterTheRun(1.0, 0.9954);
    const struct {
        const char* name;
        std::function<double(int)> v;
        bool settled;
    } cases[] = {
        {"repeats to rounding", [](int k) { return 10.0 + (k % 2 ? 1e-12 : -1e-12); }, true},
        // Pulses that skip every other period: each window holds both.
        {"alternates period by period", [](int k) { return 10.0 + (k % 2 ? 0.05 : -0.05); }, true},
        {"relaxes fast", [](int k) { return 10.0 + 1.0 * std::pow(0.9, k); }, true},
        {"relaxes to within its share", [&](int k) { return 10.0 + 0.8 * tolerance / unit * std::pow(0.99, k); }, true},
        {"relaxes to beyond its share", [&](int k) { return 10.0 + 1.25 * tolerance / unit * std::pow(0.99, k); }, false},
        {"relaxes over two runs' length to beyond its share",
         [&](int k) { return 10.0 + 1.3 * tolerance / slowUnit * std::pow(0.9954, k); }, false},
        // feed_forward at 1 MHz: 9.03 V after 300 periods on its way to 10 V over thousands.
        {"walks a volt over hundreds of periods", [](int k) { return 10.0 - 1.0 * std::exp(-k / 500.0); }, false},
        {"drifts two millivolts a period", [](int k) { return 10.0 + 2e-3 * k; }, false},
        {"rings slowly round its point", [](int k) { return 10.0 + 0.5 * std::sin(k / 16.0); }, false},
        // closed_loop with 498.8 W on its transformer: an approach of 0.85 a window under a ring
        // of two windows' period, 1.12 tolerances from the point after the run; its last two
        // moves' ratio (0.58) put it at 0.22.
        {"approaches beyond its share under a ring of two windows",
         [](int k) {
             return 10.0 - 0.25 * std::pow(0.853, k / 10.0) + 0.02 * std::pow(0.97, k) * std::cos(0.1 * M_PI * k + 5.0);
         },
         false},
        // A state far from its start (a DC line's current set at the outputs' draw, 26 times
        // smaller than what a core loss then draws) is judged at its own size.
        {"relaxes to within its share of what it grew to",
         [&](int k) { return k == 0 ? 1.0 : 20.0 + 0.8 * 2.0 * tolerance / unit * std::pow(0.99, k); }, true},
        {"relaxes to beyond its share of what it grew to",
         [&](int k) { return k == 0 ? 1.0 : 20.0 + 1.25 * 2.0 * tolerance / unit * std::pow(0.99, k); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Settled(c.v), c.settled);
    }
}

TEST_F(RunRepeat, ATurnOnRunIsNotJudged) {
    EXPECT_TRUE(Settled([](int k) { return 10.0 * k; }, 0));
}

}  // namespace

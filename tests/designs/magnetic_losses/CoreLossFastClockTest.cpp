// magnetic_losses switched far above its own filters (100 uF into 5 ohm: 5,000 periods at 10 MHz):
// every trial of its choke's core-loss search runs its windows' whole bound, and the search's
// periods held only eight such trials. At 10 and 14 MHz it ran out three trials in, on its way,
// and the run held a resistance taking 0.28 W and 0.20 W of the 0.5 W entered and failed its
// check. The loss is carried, or refused before the run naming a most that runs in both kinds (at
// 15 MHz 0.193 W; 0.221 W was named there once, and refused when entered naming 0.197 W).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalPartNames.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/models/AnalMLoss.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/timedomain/AnalThrd.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "platform/core/Format.h"
#include "platform/core/ReportSink.h"
#include "records/DbParts.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

constexpr uint32_t kNotCarried = 59010;
constexpr uint32_t kBeyondReach = 58978;
constexpr double kCycles = 300;

struct ClockRun {
    HeadlessRun run;
    double held = 0.0;  // ohm: the choke's core-loss resistance in the run
};

// The edge scan's clock cell with the choke's core loss at `watts` (0: the design's own 0.5 W).
ClockRun RunAtClock(double hz, int32_t kind, double watts) {
    ClockRun r;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEdgeCell({"magnetic_losses", "frequency", hz, kind, kCycles}, &r.run.problem);
    if (!doc) return r;
    if (watts > 0.0) {
        doc->GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts;
        doc->CheckAllSections();
    }
    r.run = RunDesignHeadless(*doc, kCycles, nullptr, nullptr,
                              [&r](const AnalysisContext& ctx) { r.held = ctx.engine.loss.choke[0].parallelResistance; });
    return r;
}

bool Says(const HeadlessRun& r, uint32_t message) {
    const std::string text = res::FindString(message);
    const std::string opening = fw::Substitute(text.substr(0, text.find("%2")), LossPartName(LossPart::kChoke, 1));
    for (const std::string& m : r.messages)
        if (m.compare(0, opening.size(), opening) == 0) return true;
    return false;
}

// The most a refusal before the run names (0: none).
double Named(const HeadlessRun& r) {
    const std::string text = res::FindString(kBeyondReach);
    const std::string opening = fw::Substitute(text.substr(0, text.find("%2")), LossPartName(LossPart::kChoke, 1));
    if (r.steps != 0 || r.messages.size() != 1 || r.messages.front().compare(0, opening.size(), opening) != 0) return 0.0;
    return std::atof(r.messages.front().c_str() + opening.size());
}

std::string AllMessages(const HeadlessRun& r) {
    std::string all = r.problem;
    for (const std::string& m : r.messages) all += m + "\n";
    return all;
}

struct ClockCase {
    double hz;
    int32_t kind;
    bool carried;  // the 0.5 W is, else refused
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.hz << " Hz, kind " << c.kind; }

class CoreLossFastClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(CoreLossFastClock, TheChokesLossIsCarriedOrRefusedNamingAMostThatRuns) {
    const ClockCase& c = GetParam();
    const ClockRun entered = RunAtClock(c.hz, c.kind, 0.0);
    EXPECT_FALSE(Says(entered.run, kNotCarried)) << AllMessages(entered.run);
    if (c.carried) {
        EXPECT_EQ(entered.run.ran, 1) << AllMessages(entered.run);
        EXPECT_GT(entered.held, 0.0);
        return;
    }
    const double named = Named(entered.run);
    ASSERT_GT(named, 0.0) << AllMessages(entered.run);
    EXPECT_LT(named, 0.5);
    // The figure named, entered, runs and is carried, in both kinds.
    for (const int32_t kind : {int32_t(CAnalysisConfig::KIND_STEADY_STATE), int32_t(CAnalysisConfig::KIND_TURN_ON)}) {
        SCOPED_TRACE(kind);
        const ClockRun most = RunAtClock(c.hz, kind, named);
        EXPECT_GT(most.run.steps, 0) << named << " W: " << AllMessages(most.run);
        EXPECT_EQ(most.run.ran, 1) << named << " W: " << AllMessages(most.run);
        EXPECT_FALSE(Says(most.run, kNotCarried)) << AllMessages(most.run);
    }
}

INSTANTIATE_TEST_SUITE_P(CoreLoss, CoreLossFastClock,
                         ::testing::Values(ClockCase{5e6, CAnalysisConfig::KIND_STEADY_STATE, true},
                                           ClockCase{1e7, CAnalysisConfig::KIND_STEADY_STATE, false},
                                           ClockCase{1.2e7, CAnalysisConfig::KIND_TURN_ON, false},
                                           ClockCase{1.4e7, CAnalysisConfig::KIND_STEADY_STATE, false},
                                           ClockCase{1.5e7, CAnalysisConfig::KIND_STEADY_STATE, false},
                                           ClockCase{1.5e7, CAnalysisConfig::KIND_TURN_ON, false}),
                         [](const ::testing::TestParamInfo<ClockCase>& info) {
                             return std::to_string(int(info.param.hz / 1e5)) + "00kHz_kind" +
                                    std::to_string(info.param.kind);
                         });

// A root closed on a step of c whose nearer end takes the loss within the run's check's share is
// held there, the run's check judging it; one whose ends both lie beyond that share is refused
// with both figures (59004). magnetic_losses' transformer at 15 MHz, its trials each at their
// windows' bound, closed on 1.49 W and 1.51 W about its 1.5 W and was refused as a step, ahead of
// the choke the converter cannot carry there. The search is fed c of a source behind 4 ohm, 10 V,
// stepping up by `step` below 12 ohm, as first_config's choke's measure: 4.6875 W just above.
TEST(CoreLossStep, AStepWhoseEndTakesTheLossWithinTheChecksShareIsHeldThere) {
    constexpr double kStepAt = 12.0;
    const double above = 100.0 * 0.75 * 0.75 / kStepAt;
    struct Case {
        double step, loss;
        bool held;
    } const cases[] = {
        {1.02, above * 1.01, true},   // ends -1 % and +1 %
        {1.05, above * 1.025, true},  // -2.4 % and +2.4 %
        {1.1, above * 1.05, false},   // -4.8 % and +4.8 %
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        const auto c = [&k](double r) {
            if (!(r > 0.0)) return 100.0;
            const double share = r / (r + 4.0);
            return 100.0 * share * share * (r < kStepAt ? k.step : 1.0);
        };
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("first_config", CAnalysisConfig::KIND_STEADY_STATE,
                                                              [&k](CPwrQuorraDoc& d) {
            d.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = k.loss;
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
            int32_t done = 0;
            for (int32_t trials = 0; done == 0 && trials < kCoreLossSearches + 1; ++trials) {
                ctx->engine.loss.choke[0].heldSquareIntegral = c(ctx->engine.loss.point.choke[0]);
                done = StepCoreLossSearch(*ctx, search.get(), 1.0);
            }
            if (k.held) {
                EXPECT_EQ(done, 1);
                EXPECT_TRUE(sink.boxes.empty()) << sink.boxes.front();
                const double rp = ctx->engine.loss.point.choke[0];
                EXPECT_NEAR(c(rp) / rp, k.loss, kCoreLossCheckShare * k.loss) << rp << " ohm";
            } else {
                EXPECT_EQ(done, 2);
                ASSERT_EQ(sink.boxes.size(), 1u);
                const std::string text = res::FindString(59004);
                EXPECT_EQ(sink.boxes.front().substr(0, text.find("%1")), text.substr(0, text.find("%1")));
            }
        }
        doc->EndAnalysis();
    }
}

}  // namespace

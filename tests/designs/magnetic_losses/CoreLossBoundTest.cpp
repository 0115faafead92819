// The core-loss search's bound on its CPU time holds over the whole search, the lossless
// steady-state search it starts with included: ac_bridge behind a 1 mH / 1 uF line filter
// spent 13 of its 15 s there, unbounded. The bound is lowered through the search's hook; the
// lossless search posts its progress every 200 steps, at most every 250 ms, so the trial-1
// posts show whether it ran on (a dozen and more a run) or was cut.
#include <gtest/gtest.h>

#include "designs/AnalHeadless.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalPartNames.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/models/AnalMLoss.h"
#include "analysis/timedomain/AnalLossPoint.h"
#include "analysis/timedomain/AnalThrd.h"
#include "analysis/timedomain/AnalTime.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "platform/core/Event.h"
#include "platform/core/Format.h"
#include "platform/core/ReportSink.h"
#include "records/DbParts.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

struct BoundRun {
    int32_t status = 0;
    std::vector<std::string> boxes;
    int32_t searchPosts = 0;  // progress posts of the search's first trial (the lossless one)
    int32_t laterPosts = 0;   // of its later trials
    int64_t steps = 0;
};

// Stop pressed as the search first shows its progress.
class StopInSearch : public fw::RecordingSink {
public:
    explicit StopInSearch(fw::Event* quit) : quit_(quit) {}
    bool PostToMainWindow(uint32_t message, intptr_t wParam, intptr_t lParam) override {
        if (quit_ && message == WM_ANALYSIS_PROGRESS && wParam > kCoreLossProgress) quit_->Set();
        return fw::RecordingSink::PostToMainWindow(message, wParam, lParam);
    }

private:
    fw::Event* quit_;
};

// The design's run of `periods` switching periods with its messages in `sink` (Stop pressed
// through `quit` where one is given), its steps counted where asked.
BoundRun RunBounded(CPwrQuorraDoc& doc, fw::RecordingSink& sink, fw::Event* quit, double periods, bool countSteps) {
    BoundRun r;
    fw::ScopedReportSink scoped(&sink);
    EXPECT_TRUE(doc.PrepareAnalysis());
    AnalysisThreadParams& block = doc.GetThreadParams();
    block.runStatus = 1;
    block.hNotifyWnd = 1;
    block.hQuitEvent = quit;
    {
        AnalysisRun run(block);
        AnalysisContext* ctx = run.Context();
        EXPECT_NE(ctx, nullptr);
        if (ctx) {
            ctx->pSettings->endTime = periods * ctx->pSettings->switchingPeriodSetting;
            if (countSteps) SetTimeStepObserver([&r](const AnalysisContext&) { ++r.steps; });
            RunAnalysisOfKind(ctx->pSettings->analysisKind);
            if (countSteps) SetTimeStepObserver(nullptr);
        }
    }
    r.status = block.runStatus;
    block.hQuitEvent = nullptr;
    block.hNotifyWnd = 0;
    doc.EndAnalysis();
    r.boxes = sink.boxes;
    for (const fw::RecordingSink::Post& p : sink.posts) {
        if (p.message != WM_ANALYSIS_PROGRESS) continue;
        if (p.wParam == kCoreLossProgress + 1) ++r.searchPosts;
        if (p.wParam > kCoreLossProgress + 1) ++r.laterPosts;
    }
    return r;
}

// ac_bridge with the line filter and 0.5 W on its first inductor, a 2-period steady state;
// with a quit event, Stop is pressed within the search.
BoundRun RunFilteredLine(fw::Event* quit) {
    std::string problem;
    auto doc = OpenEditedDesign("ac_bridge", CAnalysisConfig::KIND_STEADY_STATE, [](CPwrQuorraDoc& d) {
        CLineFilter& f = *d.GetLineFilter();
        f.SetTopology(3);
        f.SetDefaults();
        f.GetInductorIn1().m_dInductance = 1e-3;
        f.GetCapacitorIn().m_dCapacitance = 1e-6;
        f.GetInductorIn1().m_dCorePowerLoss = 0.5;
        d.CheckAllSections();
    }, &problem);
    EXPECT_TRUE(doc) << problem;
    if (!doc) return {};
    StopInSearch sink(quit);
    return RunBounded(*doc, sink, quit, 2.0, true);
}

// A search whose trials run out of their work, or out of trials, is no refusal: the run holds
// the best resistance measured (the first one where none was), and its own check says what it
// took. first_config's choke with 10 mW, where the first resistance c0/P takes it, stands
// without a word; with 30 W, where the first resistance takes 27.8 W, the run fails naming the
// part with both figures (out of trials, it was refused without a word).
TEST(CoreLossBound, SpentWorkRunsWithTheBestResistanceMeasured) {
    struct Case {
        double watts;
        bool carried;
        bool outOfTrials;  // else out of periods
    };
    for (const Case c : {Case{0.01, true, false}, Case{30.0, false, false}, Case{30.0, false, true}}) {
        SCOPED_TRACE(c.watts);
        SCOPED_TRACE(c.outOfTrials ? "out of trials" : "out of periods");
        const ScopedCoreLossSearchPeriods least(c.outOfTrials ? 0 : 1);
        const ScopedCoreLossSearchTrials few(c.outOfTrials ? 1 : 0);
        std::string problem;
        auto doc = OpenEditedDesign("first_config", CAnalysisConfig::KIND_STEADY_STATE, [&](CPwrQuorraDoc& d) {
            d.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = c.watts;
        }, &problem);
        ASSERT_TRUE(doc) << problem;
        double rp = 0.0;
        const HeadlessRun r = RunDesignHeadless(*doc, 200, nullptr, nullptr, [&rp](const AnalysisContext& ctx) {
            rp = ctx.engine.loss.choke[0].parallelResistance;
        });
        EXPECT_GT(r.steps, 0);
        EXPECT_GT(rp, 0.0);
        if (c.carried) {
            EXPECT_EQ(r.ran, 1) << r.problem;
            EXPECT_TRUE(r.messages.empty()) << r.messages.front();
            continue;
        }
        EXPECT_NE(r.ran, 1);
        ASSERT_EQ(r.messages.size(), 1u);
        const std::string opening = fw::Substitute(res::FindString(59010), LossPartName(LossPart::kChoke, 1), "30");
        EXPECT_EQ(r.messages.front().substr(0, opening.find("%3")), opening.substr(0, opening.find("%3")));
    }
}

// Stop within the search, the lossless part of it included, stops the run there, as it did
// before the search had a bound of its own, and is no refusal.
TEST(CoreLossBound, StopWithinTheSearchStopsTheRun) {
    fw::Event quit(true);
    const BoundRun r = RunFilteredLine(&quit);
    EXPECT_EQ(r.status, 2);
    for (const std::string& box : r.boxes) EXPECT_EQ(box.find("core loss"), std::string::npos) << box;
    EXPECT_EQ(r.steps, 0);
    EXPECT_LE(r.searchPosts, 3);
    EXPECT_EQ(r.laterPosts, 0);
}

// hysteretic with its choke's core loss, a 20-period steady state, the search's trials bounded
// at the given periods (0: its own bound).
BoundRun RunHystereticChoke(double watts, int64_t periods) {
    std::string problem;
    auto doc = OpenEditedDesign("hysteretic", CAnalysisConfig::KIND_STEADY_STATE, [watts](CPwrQuorraDoc& d) {
        d.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts;
    }, &problem);
    EXPECT_TRUE(doc) << problem;
    if (!doc) return {};
    const ScopedCoreLossSearchPeriods bound(periods);
    fw::RecordingSink sink;
    return RunBounded(*doc, sink, nullptr, 20.0, false);
}

// hysteretic's choke takes 5.45 W at most. Past it, each trial far below the peak leaves the
// converter running down with the window's slow filter, some 10,000 periods: the walk down from
// the peak measured 23 ohm for 13,000 periods, c falling 3 % every 3,000 without slowing, and a
// settled probe run on from a far one's state ran its 15,000. Bounded at 17,500 periods of trials,
// 5.6 W ran with its best resistance and failed its check; it is refused naming the peak, as with
// the search's own bound. The figure named is one the part takes near its most: the flat top's
// settled points differ by 1-2 % with the comparator's cycle a trial locks into (50 W names
// 5.34 W, which is carried), so any figure within the check's share under the peak.
TEST(CoreLossBound, AHystereticChokePastItsPeakIsRefusedWithinAFewTrialsWork) {
    const std::string part = [] {
        const std::string text = res::FindString(58978);
        return fw::Substitute(text.substr(0, text.find("%2")), LossPartName(LossPart::kChoke, 1));
    }();
    for (const double watts : {5.51, 5.6, 50.0, 2000.0}) {
        SCOPED_TRACE(watts);
        const BoundRun r = RunHystereticChoke(watts, 17500);
        EXPECT_EQ(r.status, 2);
        ASSERT_EQ(r.boxes.size(), 1u) << (r.boxes.empty() ? "" : r.boxes.front());
        ASSERT_EQ(r.boxes.front().substr(0, part.size()), part) << r.boxes.front();
        const double named = std::atof(r.boxes.front().c_str() + part.size());
        EXPECT_GE(named, (1.0 - kCoreLossCheckShare) * 5.445) << r.boxes.front();
        // (Named with the search's tolerance above the most a trial took.)
        EXPECT_LE(named, 5.465 * std::exp(kCoreLossTolerance)) << r.boxes.front();
    }
}

}  // namespace

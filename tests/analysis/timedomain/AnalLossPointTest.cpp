// The search of the core-loss resistances before a run: where it cannot run it refuses by
// name before any step; while it runs the status bar hears how far it has got.
#include <gtest/gtest.h>

#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalTime.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"
#include "resources/StringTable.h"
#include "support/FirstConfigRecords.h"

namespace {

struct Search {
    test_support::FirstConfigRecords rec;
    AnalysisThreadParams block;
    fw::RecordingSink sink;
    int64_t steps = 0;

    int32_t Run() {
        rec.Attach(block);
        block.runStatus = 1;
        block.hNotifyWnd = 1;
        fw::ScopedReportSink scoped(&sink);
        AnalysisRun run(block);
        SetTimeStepObserver([this](const AnalysisContext&) { ++steps; });
        const int32_t r = RunTimeDomainAnalysis();
        SetTimeStepObserver(nullptr);
        return r;
    }
};

// A design the steady state does not cover (here an opto-isolator arrangement beyond its
// seven) has no operating point for its core losses, though its DC line's cycle could be
// searched: the turn-on is refused naming the core losses, before any step and before any
// search.
TEST(CoreLossPoint, WithoutASteadyStateTheCoreLossesAreRefused) {
    Search s;
    s.rec.settings.endTime = 100e-6;
    s.rec.primary.transformerCoreLoss = 0.5;
    s.rec.control.optoVariant = 7;
    s.Run();
    EXPECT_EQ(s.block.runStatus, 2);
    ASSERT_FALSE(s.sink.boxes.empty());
    EXPECT_EQ(s.sink.boxes.front(), res::FindString(58995));
    EXPECT_EQ(s.steps, 0);
    for (const fw::RecordingSink::Post& p : s.sink.posts)
        EXPECT_FALSE(p.message == WM_ANALYSIS_PROGRESS && p.wParam > kCoreLossProgress) << p.wParam;
}

// The search posts its trials as the run's progress (codes above 1000), the settling's
// symbols in their place; the run then posts its own per cents.
TEST(CoreLossPoint, TheSearchPostsItsTrials) {
    Search s;
    s.rec.settings.endTime = 100e-6;
    s.rec.primary.transformerCoreLoss = 0.5;
    ASSERT_EQ(s.Run(), 1);
    ASSERT_EQ(s.block.runStatus, 1) << (s.sink.boxes.empty() ? "" : s.sink.boxes.front());
    bool trial = false;
    for (const fw::RecordingSink::Post& p : s.sink.posts)
        if (p.message == WM_ANALYSIS_PROGRESS && p.wParam > kCoreLossProgress) trial = true;
    EXPECT_TRUE(trial);
    EXPECT_GT(s.steps, 0);
}

}  // namespace

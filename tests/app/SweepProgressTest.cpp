// The progress a sweep posts to the frame as the program runs it (the worker): the spinner's
// code keeps coming while the sweep steps, so the status bar turns, yet the posts stay bounded
// in time however many steps the sweep takes, and the start and end codes always arrive. How
// fast the frame takes them on a real machine is the sweep benchmark's (bench/).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "analysis/timedomain/AnalTime.h"
#include "app/AnalEngineLink.h"
#include "app/DesignDoc.h"
#include "circuit/AnalCfg.h"
#include "circuit/AppServices.h"
#include "designs/Designs.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"

namespace {

// The program's services as far as a run needs them: a main window to post to.
class WithAWindow : public CAppServices {
public:
    void SetDocument(CPwrQuorraDoc*) override {}
    void RefreshMainFrame(int) override {}
    BOOL IsLoggingOn() override { return FALSE; }
    intptr_t GetMainWindowHandle() override { return 1; }
    void ServeWorkerRequests() override {}
};

// The sweep's pace is counted, not timed: each read of the run's status clock moves it on by
// a tenth of an interval, so a repeat of the spinner's code may go at every tenth post and the
// figures do not depend on how fast or how busy the machine is.
std::atomic<int64_t> g_clockReads{0};
constexpr int64_t kMsPerRead = kLeastRunStatusIntervalMs / 10;
std::chrono::steady_clock::time_point CountedClock() {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(kMsPerRead * ++g_clockReads));
}

TEST(SweepProgress, SpinnerTurnsAtABoundedRate) {
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    WithAWindow program;
    CAppServices* previous = SetAppServices(&program);
    g_clockReads = 0;
    SetRunStatusClock(&CountedClock);
    CDesignDocument host;
    CPwrQuorraDoc& doc = host.Design();
    ASSERT_TRUE(doc.OnNewDocument());
    BuildVoltageLoop(doc);
    // Points of at least three windows of 100 periods: several intervals of stepping.
    CFreqDomainStimulusCfg& stim = doc.GetAnalysisConfig()->GetStimulusCfg();
    stim.m_dStartFrequency = 300.0;
    stim.m_dStopFrequency = 5000.0;
    stim.m_nPointsPerDecade = 20;
    ASSERT_TRUE(doc.PrepareAnalysis());
    ASSERT_TRUE(CheckAnalysisCanRun(doc));
    ASSERT_TRUE(doc.StartAnalysis());
    const auto done = [&] {
        for (const auto& p : sink.PostsSoFar())
            if (p.message == WM_ANALYSIS_DONE) return true;
        return false;
    };
    // However long the sweep takes (some 30 s under ThreadSanitizer); ctest's timeout bounds it.
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    doc.EndAnalysis();
    SetRunStatusClock(nullptr);
    SetAppServices(previous);
    ASSERT_TRUE(done());
    EXPECT_EQ(doc.GetRunStatus(), 1);
    const double ms = double(kMsPerRead * g_clockReads.load());
    std::vector<intptr_t> codes;
    for (const auto& p : sink.posts)
        if (p.message == WM_ANALYSIS_PROGRESS) codes.push_back(p.wParam);
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), 1000);
    EXPECT_EQ(codes.back(), 1000);
    const auto count = [&](intptr_t code) { return std::count(codes.begin(), codes.end(), code); };
    // The sweep steps for far longer than one interval (hundreds of periods): the spinner
    // turns more than once; each kind's repeats come at most once an interval.
    ASSERT_GT(ms, 4.0 * kLeastRunStatusIntervalMs);
    EXPECT_GE(count(999), 2);
    EXPECT_LE(count(998) + count(999), 2 + ms / kLeastRunStatusIntervalMs);
}

}  // namespace

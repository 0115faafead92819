/*
 * Opens a design file and runs its analysis on the calling thread. Each call installs a
 * RecordingSink through ScopedReportSink for its own scope, and the message boxes it collects
 * become the problem text. OpenDesignHeadless needs only a path. RunDesignHeadless takes an opened
 * document, prepares it, checks the engine can run it, and steps it inside an AnalysisRun scope.
 * Once preparation has succeeded, every path ends with EndAnalysis.
 */
#include "designs/AnalHeadless.h"

#include <chrono>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalCaps.h"
#include "analysis/timedomain/AnalFigures.h"
#include "analysis/timedomain/AnalThrd.h"
#include "analysis/timedomain/AnalTime.h"
#include "circuit/Doc.h"
#include "platform/core/ReportSink.h"

namespace {

// Puts a newline only between boxes, so {"a","b"} gives "a\nb" and an empty list gives an empty
// string.
std::string Joined(const std::vector<std::string>& boxes) {
    std::string text;
    for (const std::string& b : boxes) {
        if (!text.empty()) text += "\n";
        text += b;
    }
    return text;
}

}  // namespace

std::unique_ptr<CPwrQuorraDoc> OpenDesignHeadless(const std::string& path, std::string* problem) {
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    auto doc = std::make_unique<CPwrQuorraDoc>();
    // A failed open that recorded no box still gets a fixed reason, so *problem is never left
    // empty. problem is dereferenced here, so it must not be null.
    if (!doc->OnOpenDocument(path)) {
        *problem = sink.boxes.empty() ? "the design could not be opened" : Joined(sink.boxes);
        return nullptr;
    }
    return doc;
}

HeadlessRun RunDesignHeadless(CPwrQuorraDoc& doc, double cycles, CRunFigures* figures, CGraphSampleSink* sink,
                              TimeStepObserver observer) {
    HeadlessRun result;
    fw::RecordingSink reports;
    fw::ScopedReportSink scoped(&reports);
    if (!doc.PrepareAnalysis()) {
        result.problem = Joined(reports.boxes);
        return result;
    }
    AnalysisThreadParams& block = doc.GetThreadParams();
    // Marks the run as live. After stepping, the run counts as successful only if this still reads
    // 1.
    block.runStatus = 1;
    block.pGraphSink = sink;
    const EngineRefusal refusal = CheckTimeDomainCapability(block);
    // A nonzero messageId is a refusal; EndAnalysis undoes the preparation before returning.
    if (refusal.messageId) {
        result.problem = EngineRefusalText(refusal);
        doc.EndAnalysis();
        return result;
    }
    {
        // The braces make the run's destructor finish before the sink is cleared and the analysis
        // ended below.
        AnalysisRun run(block);
        AnalysisContext* ctx = run.Context();
        if (!ctx) {
            result.problem = "no analysis context";
            doc.EndAnalysis();
            return result;
        }
        result.switchingPeriod = ctx->pSettings->switchingPeriodSetting;
        // The run's own copy of the settings: the design keeps its analysis time.
        if (cycles > 0.0) ctx->pSettings->endTime = cycles * result.switchingPeriod;
        if (figures) {
            const double level = figures->WatchedLevel();
            const double end = ctx->pSettings->endTime;
            *figures = CRunFigures(FigureWindowStart(end), PowerWindowStart(end, FigureWindowStart(end), SourcesPeriod(*ctx)));
            figures->WatchOutputLevel(level);
        }
        // observer is captured by reference, which holds because the observer is cleared below
        // before this frame returns. The figures see each step before the observer.
        SetTimeStepObserver([figures, &observer](const AnalysisContext& c) {
            if (figures) figures->Observe(c);
            if (observer) observer(c);
        });
        // The timing covers only the stepping, not preparation or setup.
        const auto start = std::chrono::steady_clock::now();
        RunAnalysisOfKind(ctx->pSettings->analysisKind);
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        SetTimeStepObserver(nullptr);
        result.steps = ctx->stepState.stepCount;
        result.ran = block.runStatus == 1 ? 1 : 0;
        result.messages = reports.boxes;
        if (!result.ran) result.problem = Joined(reports.boxes);
    }
    block.pGraphSink = nullptr;
    doc.EndAnalysis();
    return result;
}

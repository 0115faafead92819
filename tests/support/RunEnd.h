// Waiting for a run started through the document to end, without a clock: a main window for the
// worker to post its end to, and the post looked for. A test waits for its figures or for the
// end, however long a loaded machine takes; ctest's timeout is the only bound.
#pragma once

#include "circuit/AppServices.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"

namespace test_support {

// The program's services as far as a run needs them: a main window to post to. Registered
// while it lives.
class RunWindow : public CAppServices {
public:
    RunWindow() : previous_(SetAppServices(this)) {}
    ~RunWindow() override { SetAppServices(previous_); }
    RunWindow(const RunWindow&) = delete;
    RunWindow& operator=(const RunWindow&) = delete;
    void SetDocument(CPwrQuorraDoc*) override {}
    void RefreshMainFrame(int) override {}
    BOOL IsLoggingOn() override { return FALSE; }
    intptr_t GetMainWindowHandle() override { return 1; }
    void ServeWorkerRequests() override {}

private:
    CAppServices* previous_;
};

// The worker has posted the run's end: everything it drew has been handed on.
inline bool RunEnded(fw::RecordingSink& sink) {
    for (const auto& p : sink.PostsSoFar())
        if (p.message == WM_ANALYSIS_DONE) return true;
    return false;
}

}  // namespace test_support

/*
 * Builds one analysis run's context and makes it the process's single current context. The
 * constructor points each record and table pointer at the context's own copy, then TakeRunInputs
 * fills those copies from the parameter block. AnalysisRun wraps construction and publishes the
 * context with a compare-exchange on g_currentContext, so of two overlapping runs only the first
 * installs its context. Its destructor clears the pointer only while it still holds that run's
 * context.
 */
#include "analysis/context/AnalContext.h"

#include <atomic>
#include <new>

#include "records/Utils.h"

std::atomic<AnalysisContext*> g_currentContext{nullptr};

namespace {

template <class T>
void CopyOrPreset(T& copy, const T* source) {
    // A null source leaves the copy as a value-initialised T, which is its presets.
    copy = source ? *source : T();
}

template <class Table>
void CopyTable(Table& copy, const Table* source) {
    // A null source empties the table through Clear instead of leaving the previous run's
    // segments.
    if (source) copy = *source;
    else copy.Clear();
}

}  // namespace

AnalysisContext::AnalysisContext(AnalysisThreadParams& params)
    : pParams(&params),
      pNotifyWnd(&params.hNotifyWnd),
      pStartEvent(params.hStartEvent),
      pBusyEvent(params.hBusyEvent),
      pQuitEvent(params.hQuitEvent),
      pFinishedEvent(params.hFinishedEvent),
      pSettings(&settings_),
      pLineSourceInput(&lineSourceInput_),
      pPrimaryInput(&primaryInput_),
      pControlInput(&controlInput_) {
    stepState.settings = &settings_;
    for (int k = 0; k < kMaxOutputs; ++k) {
        pSecondaryRectifierInput[k] = &secondaryRectifierInput_[k];
        pOutputChokeInput[k] = &outputChokeInput_[k];
        pOutputFilterInput[k] = &outputFilterInput_[k];
        pLoadNetworkInput[k] = &loadNetworkInput_[k];
    }
    for (int i = 0; i < 10; ++i) pTable101[i] = &table101_[i];
    for (int i = 0; i < 3; ++i) pTable3[i] = &table3_[i];
    for (int i = 0; i < 30; ++i) pTable[i] = &table_[i];
    for (int i = 0; i < 4; ++i) pEquation[i] = params.pEquation[i];
    TakeRunInputs();
}

void AnalysisContext::TakeRunInputs() {
    // Each run's first problem gets a box, a refusal before its initialisation too: the flag is
    // the process's, and a run that starts without it would lose that box to the run before.
    ResetFirstMessageFlag();
    const AnalysisThreadParams& block = *pParams;
    CopyOrPreset(settings_, block.pSettings);
    CopyOrPreset(lineSourceInput_, block.pLineSourceInput);
    CopyOrPreset(primaryInput_, block.pPrimaryInput);
    CopyOrPreset(controlInput_, block.pControlInput);
    for (int k = 0; k < kMaxOutputs; ++k) {
        CopyOrPreset(secondaryRectifierInput_[k], block.pSecondaryRectifierInput[k]);
        CopyOrPreset(outputChokeInput_[k], block.pOutputChokeInput[k]);
        CopyOrPreset(outputFilterInput_[k], block.pOutputFilterInput[k]);
        CopyOrPreset(loadNetworkInput_[k], block.pLoadNetworkInput[k]);
    }
    // A cursor only moves forward within a run; a run that began part-way into a table
    // would skip its start, so every copy starts at its first segment.
    for (int i = 0; i < 10; ++i) {
        // Context table i reads block table kTable101BlockIndex[i]; for example, i = 2
        // (kOptoReferenceTable) reads the block's table 0.
        CopyTable(table101_[i], block.pTable101[kTable101BlockIndex[i]]);
        table101_[i].cursor = 0;
    }
    for (int i = 0; i < 3; ++i) {
        CopyTable(table3_[i], block.pTable3[i]);
        // Every cursor of a three-point table restarts; for the 30 general tables only cursor[0]
        // is reset.
        for (int32_t& c : table3_[i].cursor) c = 0;
    }
    for (int i = 0; i < 30; ++i) {
        CopyTable(table_[i], block.pTable[i]);
        table_[i].cursor[0] = 0;
    }
    for (int i = 0; i < 4; ++i) pEquation[i] = block.pEquation[i];
}

// Status starts as kOutOfMemory, so the early return on bad_alloc reports it with no context
// built.
AnalysisRun::AnalysisRun(AnalysisThreadParams& params) : status_(Status::kOutOfMemory) {
    try {
        context_ = std::make_unique<AnalysisContext>(params);
    } catch (const std::bad_alloc&) {
        return;
    }
    AnalysisContext* expected = nullptr;
    // The exchange succeeds only while no context is current; otherwise the live context stays
    // installed and only this run's unused one is freed.
    if (!g_currentContext.compare_exchange_strong(expected, context_.get(), std::memory_order_acq_rel)) {
        context_.reset();
        status_ = Status::kAnotherRunLive;
        return;
    }
    status_ = Status::kLive;
}

AnalysisRun::~AnalysisRun() {
    if (!context_) return;
    AnalysisContext* mine = context_.get();
    // Comparing against this run's own pointer means a context another run installed is never
    // cleared; unique_ptr frees this context after the body.
    g_currentContext.compare_exchange_strong(mine, nullptr, std::memory_order_acq_rel);
}

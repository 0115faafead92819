/*
 * Checks a run in two stages around PrepareAnalysis: the analysis kind before the design is
 * prepared, and the engine's capability after. Each refusal is reported and leaves nothing
 * started.
 */
#include "app/AnalSupport.h"

#include "analysis/timedomain/AnalCaps.h"
#include "app/AnalEngineLink.h"
#include "circuit/Doc.h"
#include "records/Utils.h"

namespace {
constexpr UINT kMsgNotRunInitialValues = 52012;
constexpr UINT kMsgNotRunSerious = 52014;
}  // namespace

BOOL CanRunAnalysis(CPwrQuorraDoc&, int32_t kind) {
    if (EngineRunsKind(kind)) return TRUE;
    ReportMessage(KindRefusal().messageId, TRUE);
    return FALSE;
}

BOOL CanRunPreparedAnalysis(CPwrQuorraDoc& doc) { return CheckAnalysisCanRun(doc); }

BOOL PrepareRun(CPwrQuorraDoc& doc) {
    if (!CanRunAnalysis(doc, doc.GetAnalysisConfig()->GetAnalysisKind())) return FALSE;
    if (!doc.PrepareAnalysis()) {
        // The message depends on the document's initial-values flag at the time of the failure.
        ReportMessage(doc.GetInitValuesOk() ? kMsgNotRunSerious : kMsgNotRunInitialValues, TRUE);
        return FALSE;
    }
    if (!CanRunPreparedAnalysis(doc)) {
        // Gives back the run's events; no worker exists yet.
        doc.StopAnalysis();
        return FALSE;
    }
    return TRUE;
}

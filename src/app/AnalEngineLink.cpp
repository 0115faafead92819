/*
 * Connects the analysis engine to the document and the graphs. InstallAnalysisEngine registers the
 * frequency drivers, a factory that gives each run an evaluator over that run's records, the
 * document's Problem Check callback and its worker procedure. CheckAnalysisCanRun puts the same
 * capability check to the document's thread parameters and reports any refusal. The evaluator
 * binds every waveform id to its field once, and each of its four quantities goes through its own
 * equation evaluator sharing that one table.
 */
#include "app/AnalEngineLink.h"

#include <memory>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalVarTable.h"
#include "analysis/frequency/AnalFSwp.h"
#include "analysis/timedomain/AnalCaps.h"
#include "analysis/timedomain/AnalThrd.h"
#include "analysis/timedomain/AnalTime.h"
#include "circuit/Doc.h"
#include "circuit/EquObj.h"
#include "graphs/ParsCalc.h"
#include "records/Utils.h"

namespace {

// The graphs' evaluator over the run's own records: every waveform id bound to its field.
class CEquationSampleEvaluator : public CTimeSampleEvaluator {
public:
    // table_ is declared before the evaluators, so it exists when they take its address; the
    // bindings follow in the body.
    explicit CEquationSampleEvaluator(AnalysisContext& ctx)
        : equations_{ctx.pEquation[0], ctx.pEquation[1], ctx.pEquation[2], ctx.pEquation[3]},
          evaluators_{{ctx.pEquation[0], &table_},
                      {ctx.pEquation[1], &table_},
                      {ctx.pEquation[2], &table_},
                      {ctx.pEquation[3], &table_}} {
        for (int id = 0; id < kWaveformVariableCount; ++id) table_.Bind(id, GetWaveformAddress(ctx, id));
    }
    // Quantities are numbered from 1: quantity 1 uses evaluators_[0], so only 1 to 4 are in range.
    BOOL IsValid(int quantity) override { return evaluators_[quantity - 1].IsValid(); }
    BOOL Evaluate(int quantity, double& value) override { return evaluators_[quantity - 1].Evaluate(value); }
    // A turn-on from rest computes many quantities first in its first step: until then they
    // hold the not-set mark, which is no value to plot.
    BOOL IsComputed(int quantity) override {
        const CEquation* eq = equations_[quantity - 1];
        if (!eq) return TRUE;
        const CObArrayEquation& tokens = eq->GetTokens();
        for (int i = 0; i < tokens.GetCount(); ++i) {
            const CObEquation* t = tokens.GetTokenAt(i);
            if (!t || t->m_nKind != CObEquation::KIND_VARIABLE) continue;
            // A variable with no bound field does not count as unset; only a bound field holding
            // NOT_SET does.
            const double* v = table_.GetPtr(t->m_nVarId);
            if (v && *v == NOT_SET) return FALSE;
        }
        return TRUE;
    }

private:
    CVarPtrTable table_;
    const CEquation* equations_[4];
    CEquationEvaluator evaluators_[4];
};

}  // namespace

void InstallAnalysisEngine(CPwrQuorraDoc& doc) {
    InstallFrequencyDrivers();
    SetTimeSampleEvaluatorFactory(
        [](AnalysisContext& ctx) -> std::unique_ptr<CTimeSampleEvaluator> {
            return std::make_unique<CEquationSampleEvaluator>(ctx);
        });
    // Captured by address, so the document must outlive the installed worker procedure.
    CPwrQuorraDoc* owner = &doc;
    // Problem Check asks the engine what Start will ask it.
    doc.SetEngineCheck([](const AnalysisThreadParams& params) {
        const EngineRefusal refusal = CheckTimeDomainCapability(params);
        // A zero message id means the engine accepts, and the check then gives an empty string.
        return refusal.messageId ? EngineRefusalText(refusal) : std::string();
    });
    doc.SetAnalysisWorkerProc([owner](AnalysisThreadParams& params) {
        AnalysisThreadProc(params, [owner] { owner->ClearInitValuesOk(); });
    });
}

BOOL CheckAnalysisCanRun(CPwrQuorraDoc& doc) {
    const EngineRefusal refusal = CheckTimeDomainCapability(doc.GetThreadParams());
    if (!refusal.messageId) return TRUE;
    // The message form follows the refusal's filled fields: with both output and other, with the
    // output alone, or with neither.
    if (refusal.other) ReportMessage2(refusal.messageId, refusal.output, refusal.other, TRUE);
    else if (refusal.output) ReportMessage1(refusal.messageId, refusal.output, TRUE);
    else ReportMessage(refusal.messageId, TRUE);
    return FALSE;
}

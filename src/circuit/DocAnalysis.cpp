// The document's side of an analysis run: the settings word it owns, the run's events and
// the parameter block, the start, and the end or stop of the worker.
#include "circuit/AnalFill.h"

#include <memory>
#include <string>
#include <vector>

#include "circuit/AppServices.h"
#include "circuit/Doc.h"
#include "circuit/GraphServices.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

BOOL CPwrQuorraDoc::PrepareAnalysis() {
    // A live worker still reads the block and its events.
    if (m_analysis.HasWorker()) return FALSE;
    // A failed calculation of initial values refuses the run it happened in, not every
    // later one: each start tries again.
    m_analysis.RearmInitValues();
    // From the logging state of this run, whatever an earlier run had.
    m_runInputs.settings.loggingOn = (AppIsLoggingOn() || m_pDesign->m_USData.GetDataLogging()) ? 1 : 0;
    // Never run on a design the records cannot stand for.
    CAnalysisFill fill(*this);
    if (!fill.FillAnalysisRecords()) {
        ReportText(fill.GetProblem().c_str(), TRUE);
        return FALSE;
    }
    if (!m_analysis.CreateRunEvents()) return FALSE;
    FillThreadParams();
    return TRUE;
}

namespace {
constexpr UINT kRefusedAtStartMessage = 58350;
}  // namespace

std::string RefusalListEntry(const std::string& refusal) {
    std::string entry = refusal;
    for (const char* lead : {"Problem:  ", "Analysis was not run: "})
        if (entry.rfind(lead, 0) == 0) entry.erase(0, std::char_traits<char>::length(lead));
    if (!entry.empty() && entry[0] >= 'a' && entry[0] <= 'z') entry[0] = char(entry[0] - 'a' + 'A');
    return entry;
}

std::unique_ptr<CAnalysisInputs> CPwrQuorraDoc::FillScratch(CAnalysisFill& fill) {
    auto scratch = std::make_unique<CAnalysisInputs>();
    scratch->settings.loggingOn = m_runInputs.settings.loggingOn;
    // The fill writes through the document's accessors: for this judgement they give the
    // scratch records, so every check the fill makes is made here as at Start.
    struct Redirect {
        CPwrQuorraDoc& doc;
        CAnalysisInputs* was;
        ~Redirect() {
            doc.m_pFillInputs = was;
            doc.m_judgingFill = false;
        }
    } redirect{*this, m_pFillInputs};
    m_pFillInputs = scratch.get();
    m_judgingFill = true;
    fill.FillAnalysisRecords();
    return scratch;
}

std::vector<RunRefusal> CPwrQuorraDoc::JudgeRun() {
    CAnalysisFill fill(*this);
    std::unique_ptr<CAnalysisInputs> scratch = FillScratch(fill);
    std::vector<RunRefusal> refusals = fill.GetRefusals();
    // The engine judges only what a passing fill hands it, as at Start.
    if (refusals.empty() && m_engineCheck) {
        AnalysisThreadParams params;
        scratch->PointParams(params);
        std::string text = m_engineCheck(params);
        if (!text.empty()) refusals.push_back({0, std::move(text)});
    }
    return refusals;
}

bool CPwrQuorraDoc::AnyRefusedIn(std::initializer_list<std::string> sections) {
    // A check the fill itself makes is judged by the fill's own rules.
    if (m_judgingFill) return false;
    if (!m_refusedSections || !m_checkingSections) {
        CAnalysisFill fill(*this);
        FillScratch(fill);
        m_refusedSections = fill.GetRefusedSections();
    }
    for (const std::string& s : sections)
        if (m_refusedSections->count(s)) return true;
    return false;
}

void CPwrQuorraDoc::ReportRunRefusals() {
    std::vector<RunRefusal> refusals = JudgeRun();
    // Start is offered for a complete design only: before that, only a value no editor takes is
    // the design's own fault; what is missing the sections' checks have named.
    if (!GetCircuitComplete())
        std::erase_if(refusals, [](const RunRefusal& r) { return r.messageId != kRefusalOutsideRange; });
    if (refusals.empty()) return;
    // Every entry: a damaged file's hundreds scroll in the box, none is left for a second round.
    std::string list;
    for (const RunRefusal& r : refusals) list += "\n\n" + RefusalListEntry(r.text);
    const char* text = res::FindString(kRefusedAtStartMessage);
    ReportText(fw::Substitute(text ? text : "%1", list).c_str(), TRUE);
}

void CAnalysisInputs::PointParams(AnalysisThreadParams& p) const {
    p.pSettings = &settings;
    p.pLineSourceInput = &line;
    for (size_t n = 0; n < 4; ++n) {
        p.pLoadNetworkInput[n] = &load[n];
        p.pOutputChokeInput[n] = &choke[n];
        p.pSecondaryRectifierInput[n] = &secondary[n];
        p.pOutputFilterInput[n] = &filter[n];
    }
    p.pPrimaryInput = &primary;
    p.pControlInput = &control;
    for (size_t i = 0; i < table101.size(); ++i) p.pTable101[i] = &table101[i];
    for (size_t i = 0; i < table3.size(); ++i) p.pTable3[i] = &table3[i];
    for (size_t i = 0; i < table.size(); ++i) p.pTable[i] = &table[i];
}

void CPwrQuorraDoc::FillThreadParams() {
    AnalysisThreadParams& p = m_analysis.Params();
    m_runInputs.PointParams(p);
    for (int v = 1; v <= CAnalysisConfig::kVariables; ++v)
        p.pEquation[v - 1] = m_pDesign->m_AnalysisConfig.GetEquation(v);
}

BOOL CPwrQuorraDoc::StartAnalysis() {
    return m_analysis.Start(AppGetMainWindowHandle(), [] {
        if (CGraphMgrServices* mgr = GetCurrentGraphMgr()) mgr->RebuildPage();
    });
}

void CPwrQuorraDoc::EndAnalysis() {
    m_analysis.End();
    ReportMessage1(kModuleDoc, 300, FALSE);
    ReportMessage2(56083, 300, m_analysis.GetRunStatus(), FALSE);
}

void CPwrQuorraDoc::StopAnalysis() { m_analysis.Stop(); }

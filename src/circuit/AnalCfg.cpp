/*
 * Holds a design's analysis settings (run time, kind, initialization mode, the variable equations,
 * graph settings and the frequency stimulus) and maps them onto the result page's four graphs.
 * Serialize writes or reads the record: on reading it checks the scalars and names any variable
 * whose equation was dropped, but only after the graph titles are in. A user graph uses settings
 * 0-3 in the time domain and the working copy 4-7 otherwise. AssignGraphNumbers records graph
 * numbers in the current graph manager, and the frequency title and Y-label getters read back the
 * quantity recorded there. Lookups that fail report their own module code and return a fallback.
 */
#include "circuit/AnalCfg.h"

#include <new>

#include "circuit/DocServices.h"
#include "circuit/GraphServices.h"
#include "circuit/LoadCheck.h"
#include "circuit/Section.h"
#include "platform/core/Fields.h"
#include "platform/core/Format.h"
#include "records/Record.h"
#include "records/Utils.h"

namespace {
fw::RegisterClass<CAnalysisConfig> g_register("CAnalysisConfig");

constexpr int kMaxGraphs = 4;
// Graph settings 4-7 are a working copy: neither archived nor compared.
constexpr int kFirstWorkingSetting = 4;
// From here on there are four settings per frequency kind, in the order of GraphName's kinds list.
constexpr int kFirstKindSetting = 8;

// Each getter below passes its own code, so a report shows which lookup failed.
void Code(int code) { ReportMessage1(kModuleAnalCfg, code, FALSE); }

// Text from the file, kept to a line's share of the box.
std::string Shortened(std::string text) {
    // Leading blanks are dropped, an all-blank text becomes empty, and anything over 40 characters
    // is cut to 40 followed by "...".
    constexpr size_t kLongest = 40;
    const size_t start = text.find_first_not_of(' ');
    text.erase(0, start == std::string::npos ? text.size() : start);
    if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
    return text;
}

// Graph settings i as the Analysis dialog shows it: a time graph by its caption, the graphs of a
// frequency kind by their button under the kind's name.
std::string GraphName(int i) {
    // For example, i 2 gives "Time 3 Graph"; i 13 gives kind (13-8)/4 = 1 and button (13-8)%4+1 =
    // 2, so "Current Loop Graph 2". The working settings 4-7 get an empty name.
    if (i < kFirstWorkingSetting) return fw::Format("Time %d Graph", i + 1);
    static const char* const kinds[] = {"Voltage Loop Response", "Current Loop", "Input To Output", "Amplifier"};
    const int kind = (i - kFirstKindSetting) / 4;
    if (i < kFirstKindSetting || kind >= 4) return "";
    return fw::Format("%s Graph %d", kinds[kind], (i - kFirstKindSetting) % 4 + 1);
}

// A variable whose equation the read dropped, named as the Analysis dialog shows it: the
// graph it feeds (with the title the user gave it), its button, and what it held.
void NameDroppedVariable(int variable, const CGraphCfg& graph, const std::string& text, const std::string& why) {
    // Led by its name as the equation's numbers are named.
    std::string line = "The " + NameOfValue("", fw::Format("variable %d equation", variable), "analysis settings") +
                       fw::Format(" (Time %d Graph", variable);
    // The title is added only when something is left of it after trimming.
    if (!Shortened(graph.m_strTitle).empty()) line += " (\"" + Shortened(graph.m_strTitle) + "\")";
    line += fw::Format(", Variable %d", variable);
    if (!Shortened(text).empty()) line += " \"" + Shortened(text) + "\"";
    NoteReplacedLine(line + "): " + why + "; the variable was dropped");
}
}  // namespace

CAnalysisConfig::CAnalysisConfig() { InitDefaults(); }

// Delegates first so every equation slot exists, because the assignment skips null sources.
CAnalysisConfig::CAnalysisConfig(const CAnalysisConfig& other) : CAnalysisConfig() { *this = other; }

void CAnalysisConfig::InitDefaults() {
    m_strTag = kAnalysisConfigTag;
    // Existing equations are kept and emptied rather than reallocated. If an allocation fails,
    // 52094 is reported and the rest is left as it was, including the graph settings and the
    // stimulus.
    m_bDefaults = 0;
    m_dTime = 0.001;
    m_nAnalysisKind = KIND_STEADY_STATE;
    m_nInitMode = INIT_FAST;
    for (auto& eq : m_pEquations) {
        if (eq) {
            eq->GetTokens().DeleteAll();
            continue;
        }
        eq.reset(new (std::nothrow) CEquation());
        if (!eq) {
            ReportMessage(52094, TRUE);
            return;
        }
    }
    for (CGraphCfg& cfg : m_GraphCfg) cfg.InitDefaults();
    m_Stimulus.SetDefaults();
}

// Only raises the flag; the values themselves are not reset here.
void CAnalysisConfig::SetDefaults() { m_bDefaults = 1; }

void CAnalysisConfig::EnsureEquations() {
    for (auto& eq : m_pEquations)
        if (!eq) eq = std::make_unique<CEquation>();
}

void CAnalysisConfig::Serialize(fw::Archive& ar) {
    // Both branches below dereference every equation slot, so they are filled in first.
    EnsureEquations();
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        ar.WriteI32(m_bDefaults);
        ar.WriteF64(m_dTime);
        ar.WriteI32(m_nAnalysisKind);
        ar.WriteI32(m_nInitMode);
    } else {
        // A negative result stops the read before any field is taken.
        if (ReadRecordHeader(ar, m_strTag, kAnalysisConfigTag, kModuleAnalCfg, 200, [this] { InitDefaults(); }) < 0)
            return;
        m_bDefaults = ar.ReadI32();
        m_dTime = ar.ReadF64();
        m_nAnalysisKind = ar.ReadI32();
        m_nInitMode = ar.ReadI32();
        const char* const section = "analysis settings";
        // Time must be finite and positive (fallback 0.001), the kind must lie in
        // KIND_TURN_ON..KIND_AMPLIFIER, and the mode in INIT_SLOW_PRECISE..INIT_FAST. The |= runs
        // all three checks even after a failure, and any damage is logged once with code 219.
        bool damaged = !CheckRead(m_dTime, IsFinitePositive(m_dTime), 0.001, section, "analysis time");
        damaged |= !CheckRead(m_nAnalysisKind, InRange(m_nAnalysisKind, KIND_TURN_ON, KIND_AMPLIFIER),
                              int32_t(KIND_STEADY_STATE), section, "analysis kind");
        damaged |= !CheckRead(m_nInitMode, InRange(m_nInitMode, INIT_SLOW_PRECISE, INIT_FAST), int32_t(INIT_FAST),
                              section, "initialization mode");
        if (damaged) LogDamagedValue(kModuleAnalCfg, 219);
    }
    // A variable the read drops is named once its graph's title is read.
    std::array<std::string, kVariables> dropped, droppedText;
    for (size_t k = 0; k < m_pEquations.size(); ++k) {
        if (ar.IsStoring()) m_pEquations[k]->Serialize(ar);
        else dropped[k] = m_pEquations[k]->Load(ar, &droppedText[k]);
    }
    // The working copy 4-7 is skipped on both write and read, so files hold only time and kind
    // settings, and both directions must skip the same set.
    for (int i = 0; i < kGraphSettings; ++i)
        if (i < kFirstWorkingSetting || i >= kFirstKindSetting) m_GraphCfg[size_t(i)].Serialize(ar, GraphName(i));
    // Runs after the graph loop so the titles are loaded; variable k+1 is named together with
    // setting k, the time graph it feeds.
    for (size_t k = 0; k < dropped.size(); ++k)
        if (!dropped[k].empty()) NameDroppedVariable(int(k + 1), m_GraphCfg[k], droppedText[k], dropped[k]);
    m_Stimulus.Serialize(ar);
}

CAnalysisConfig& CAnalysisConfig::operator=(const CAnalysisConfig& other) {
    if (this == &other) return *this;
    m_strTag = other.m_strTag;
    m_bDefaults = other.m_bDefaults;
    m_dTime = other.m_dTime;
    m_nAnalysisKind = other.m_nAnalysisKind;
    m_nInitMode = other.m_nInitMode;
    for (size_t k = 0; k < m_pEquations.size(); ++k) {
        const auto& src = other.m_pEquations[k];
        // A null source leaves this slot's equation unchanged; otherwise the source is copied into
        // the existing object or into a new one.
        if (!src) continue;
        if (m_pEquations[k])
            *m_pEquations[k] = *src;
        else
            m_pEquations[k] = std::make_unique<CEquation>(*src);
    }
    m_GraphCfg = other.m_GraphCfg;
    m_Stimulus = other.m_Stimulus;
    return *this;
}

BOOL CAnalysisConfig::operator!=(const CAnalysisConfig& other) const {
    // The time is compared with DoublesDiffer instead of !=.
    if (m_strTag != other.m_strTag || m_bDefaults != other.m_bDefaults || fw::DoublesDiffer(m_dTime, other.m_dTime) ||
        m_nAnalysisKind != other.m_nAnalysisKind || m_nInitMode != other.m_nInitMode)
        return TRUE;
    for (size_t k = 0; k < m_pEquations.size(); ++k) {
        const CEquation* a = m_pEquations[k].get();
        const CEquation* b = other.m_pEquations[k].get();
        // Two null equations count as equal; one null against one present counts as a difference.
        if (a && b) {
            if (*a != *b) return TRUE;
        } else if (a != b) {
            return TRUE;
        }
    }
    for (int i = 0; i < kGraphSettings; ++i) {
        // The working copy is left out, as in Serialize.
        if (i >= kFirstWorkingSetting && i < kFirstKindSetting) continue;
        if (m_GraphCfg[size_t(i)] != other.m_GraphCfg[size_t(i)]) return TRUE;
    }
    return m_Stimulus != other.m_Stimulus;
}

BOOL CAnalysisConfig::IsAverageCurrentMode() const {
    CDocServices* doc = GetCurrentDoc();
    const CSection* control = doc ? doc->GetControlSection() : nullptr;
    // Decides the current-loop branch of QuantitiesOf: average-current mode has six quantities
    // over four graphs, otherwise there are two over two.
    return (control && control->GetTopology() == kAverageCurrentModeTopology) ? TRUE : FALSE;
}

BOOL CAnalysisConfig::QuantitiesOf(int& count, int& firstChoice, int& firstTitle, int& graphs) const {
    using S = CFreqDomainStimulusCfg;
    switch (m_nAnalysisKind) {
        case KIND_VOLTAGE_LOOP:
            // Outputs: the number of quantities, the first stimulus choice, the first title index
            // and the number of graphs; an unknown kind returns FALSE and leaves them untouched.
            count = 6, firstChoice = S::CHOICE_VOLTAGE_LOOP, firstTitle = S::TITLE_VOLTAGE_LOOP, graphs = 4;
            return TRUE;
        case KIND_CURRENT_LOOP:
            if (IsAverageCurrentMode())
                count = 6, firstChoice = S::CHOICE_AVG_CURRENT, firstTitle = S::TITLE_AVG_CURRENT, graphs = 4;
            else
                count = 2, firstChoice = S::CHOICE_PEAK_CURRENT, firstTitle = S::TITLE_PEAK_CURRENT, graphs = 2;
            return TRUE;
        case KIND_INPUT_TO_OUTPUT:
            count = 6, firstChoice = S::CHOICE_INPUT_TO_OUTPUT, firstTitle = S::TITLE_INPUT_TO_OUTPUT, graphs = 4;
            return TRUE;
        case KIND_AMPLIFIER:
            count = 2, firstChoice = S::CHOICE_AMPLIFIER, firstTitle = S::TITLE_AMPLIFIER, graphs = 2;
            return TRUE;
        default:
            return FALSE;
    }
}

int CAnalysisConfig::CountGraphsWithData() const {
    CDocServices* doc = GetCurrentDoc();
    // Zero unless an analysis is running or its setup is open.
    if (!doc || (!doc->IsAnalysisRunning() && !doc->IsAnalysisSetupOpen())) return 0;
    int count = 0;
    // Time domain counts equations in use; frequency domain counts quantities whose choice is
    // above 0, that is, quantities assigned to a graph.
    if (IsTimeDomain()) {
        for (const auto& eq : m_pEquations)
            if (eq && eq->IsInUse()) ++count;
    } else {
        int quantities = 0, firstChoice = 0, firstTitle = 0, graphs = 0;
        if (!QuantitiesOf(quantities, firstChoice, firstTitle, graphs)) {
            Code(202);
            return 0;
        }
        for (int q = 0; q < quantities; ++q)
            if (m_Stimulus.GetChoice(firstChoice + q) > 0) ++count;
    }
    // More than four is reported and gives 0 rather than being capped.
    if (count > kMaxGraphs) {
        Code(203);
        return 0;
    }
    return count;
}

void CAnalysisConfig::AssignGraphNumbers() const {
    CGraphMgrServices* mgr = GetCurrentGraphMgr();
    int32_t n = 0;
    if (IsTimeDomain()) {
        // Variables in use take graphs 1..4 in order; for example, variables 2 and 4 in use get
        // graphs 1 and 2, and a fifth variable in use gets none.
        for (int32_t k = 1; k <= kVariables && n < kMaxGraphs; ++k) {
            const CEquation* eq = m_pEquations[size_t(k - 1)].get();
            if (!eq || !eq->IsInUse()) continue;
            ++n;
            if (mgr) {
                mgr->SetQuantityGraph(k, n);
                mgr->SetGraphSource(k, n);
            }
        }
        return;
    }
    int quantities = 0, firstChoice = 0, firstTitle = 0, graphs = 0;
    if (!QuantitiesOf(quantities, firstChoice, firstTitle, graphs)) {
        Code(204);
        return;
    }
    // The page has four graph slots: a fifth quantity would run past them.
    for (int32_t g = 1; g <= graphs; ++g) {
        // Graphs are the outer loop, so numbering follows the chosen graph. For example, q1 chosen
        // for graph 2 and q2 for graph 1 gives q2 graph 1 and q1 graph 2.
        for (int32_t q = 1; q <= quantities; ++q) {
            if (m_Stimulus.GetChoice(firstChoice + q - 1) != g) continue;
            if (n >= kMaxGraphs) return;
            ++n;
            if (mgr) {
                mgr->SetQuantityGraph(q, n);
                mgr->SetGraphSource(g, n);
                mgr->SetGraphQuantity(q, n);
                mgr->SetChoiceQuantity(q, g);
            }
        }
    }
}

const CGraphCfg* CAnalysisConfig::SettingOf(int graph) const {
    if (graph < 1 || graph > kMaxGraphs) return nullptr;
    // Graph 2 maps to setting 1 in the time domain and to setting 5 otherwise; graphs outside 1..4
    // give null.
    return &m_GraphCfg[size_t(IsTimeDomain() ? graph - 1 : graph + 3)];
}

int CAnalysisConfig::GetTraceColor(int graph) const {
    const CGraphCfg* s = SettingOf(graph);
    if (!s) {
        Code(205);
        // Falls back to the same value as cyan.
        return 11;
    }
    switch (s->m_nTraceColor) {
        case CGraphCfg::COLOR_BLUE: return 9;
        case CGraphCfg::COLOR_GREEN: return 10;
        case CGraphCfg::COLOR_CYAN: return 11;
        case CGraphCfg::COLOR_RED: return 12;
        case CGraphCfg::COLOR_MAGENTA: return 13;
        default: return 11;
    }
}

int CAnalysisConfig::GetAxisColor(int graph) const {
    const CGraphCfg* s = SettingOf(graph);
    if (!s) {
        Code(206);
        return 4;
    }
    int c = s->m_nAxisColor;
    // An in-range axis colour is shifted up by one; anything else, or a missing setting, gives 4.
    return (c >= CGraphCfg::COLOR_BLUE && c <= CGraphCfg::COLOR_MAGENTA) ? c + 1 : 4;
}

double CAnalysisConfig::GetXMin(int graph) const {
    const CGraphCfg* s = SettingOf(graph);
    if (!s) Code(207);
    return s ? s->m_dXMin : 0.0;
}

double CAnalysisConfig::GetXMax(int graph) const {
    const CGraphCfg* s = SettingOf(graph);
    if (!s) Code(208);
    return s ? s->m_dXMax : 0.0;
}

double CAnalysisConfig::GetYMin(int graph) const {
    const CGraphCfg* s = SettingOf(graph);
    if (!s) Code(209);
    return s ? s->m_dYMin : 0.0;
}

double CAnalysisConfig::GetYMax(int graph) const {
    const CGraphCfg* s = SettingOf(graph);
    if (!s) Code(210);
    return s ? s->m_dYMax : 0.0;
}

int CAnalysisConfig::GetXMinorTicks(int graph) const {
    const CGraphCfg* s = SettingOf(graph);
    if (!s) Code(211);
    return s ? s->m_nXMinorTicks : 0;
}

int CAnalysisConfig::GetYMinorTicks(int graph) const {
    const CGraphCfg* s = SettingOf(graph);
    if (!s) Code(212);
    return s ? s->m_nYMinorTicks : 0;
}

int CAnalysisConfig::GetGridType(int graph) const {
    const CGraphCfg* s = SettingOf(graph);
    if (!s) {
        Code(213);
        return -1;
    }
    switch (s->m_nGridType) {
        case CGraphCfg::GRID_MAJOR: return 0;
        case CGraphCfg::GRID_MINOR: return 1;
        case CGraphCfg::GRID_BOTH: return 2;
        // An unknown grid type gives -1, as a missing setting does.
        default: return -1;
    }
}

int CAnalysisConfig::GetGridColor(int graph) const {
    const CGraphCfg* s = SettingOf(graph);
    if (!s) {
        Code(214);
        return -1;
    }
    switch (s->m_nGridColor) {
        case CGraphCfg::GRID_OFF_WHITE: return 19;
        case CGraphCfg::GRID_LIGHT_GRAY: return 7;
        case CGraphCfg::GRID_MEDIUM_GRAY: return 18;
        default: return -1;
    }
}

const std::string* CAnalysisConfig::GetXAxisLabel(int graph) const {
    if (IsTimeDomain()) {
        const CGraphCfg* s = SettingOf(graph);
        return s ? &s->m_strXAxisLabel : nullptr;
    }
    // Every frequency graph shares one X label, so the graph number is not checked here.
    if (IsFrequencyDomain()) return &m_Stimulus.GetFrequencyLabel();
    Code(215);
    return nullptr;
}

namespace {
// The quantity that user graph g shows, as the graph manager recorded it.
int32_t ChoiceQuantity(int graph) {
    // Outside 1..4, or with no graph manager, this gives 0, which the callers below reject as no
    // quantity.
    if (graph < 1 || graph > kMaxGraphs) return 0;
    CGraphMgrServices* mgr = GetCurrentGraphMgr();
    return mgr ? mgr->GetChoiceQuantity(graph) : 0;
}
}  // namespace

const std::string* CAnalysisConfig::GetYAxisLabel(int graph) const {
    if (IsTimeDomain()) {
        const CGraphCfg* s = SettingOf(graph);
        return s ? &s->m_strYAxisLabel : nullptr;
    }
    if (!IsFrequencyDomain()) {
        Code(216);
        return nullptr;
    }
    int32_t q = ChoiceQuantity(graph);
    // Odd quantities are gains and even ones phases; for example, q 3 gives the gain label and q 4
    // the phase label. Amplifier has only two quantities.
    int32_t highest = m_nAnalysisKind == KIND_AMPLIFIER ? 2 : 6;
    if (q < 1 || q > highest) return nullptr;
    return (q % 2 == 1) ? &m_Stimulus.GetGainLabel() : &m_Stimulus.GetPhaseLabel();
}

const std::string* CAnalysisConfig::GetGraphTitle(int graph) const {
    if (IsTimeDomain()) {
        const CGraphCfg* s = SettingOf(graph);
        return s ? &s->m_strTitle : nullptr;
    }
    int quantities = 0, firstChoice = 0, firstTitle = 0, graphs = 0;
    if (!QuantitiesOf(quantities, firstChoice, firstTitle, graphs)) {
        Code(217);
        return nullptr;
    }
    int32_t q = ChoiceQuantity(graph);
    if (q < 1 || q > quantities) return nullptr;
    // Quantity q reads title firstTitle + q - 1, so q 2 reads the second title of its kind.
    return m_Stimulus.GetTitle(firstTitle + q - 1);
}

const std::string* CAnalysisConfig::GetVariableText(int variable) const {
    const CEquation* eq = GetEquation(variable);
    // A null equation here is reported with 218 instead of being dereferenced.
    if (!eq) {
        Code(218);
        return nullptr;
    }
    return &eq->GetText();
}

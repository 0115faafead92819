#include "circuit/OpenCheck.h"

#include <string>
#include <vector>

#include "circuit/AnalFill.h"
#include "circuit/Doc.h"
#include "circuit/LoadCheck.h"
#include "circuit/NonePresets.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {
constexpr unsigned kReplacedValuesMessage = 58307;

// A visitor that names each number of a record that the read replaced: as the run's refusals
// name it where they do (the fill names the parts' numbers by their forms, the power
// transformer's grid as "<field> of the <section>"). A default there that the value's editor
// refuses would be named at open as used and then refused by Start for its range: the value is
// left without one instead, so that Problem Check and Start name it as missing, and a save
// keeps it so.
NumberVisitor NameReplaced(const std::string& section, const CAnalysisFill* names = nullptr) {
    return [section, names](double& number, const std::string& field) {
        double read = 0.0;
        if (!TakeNonFiniteRead(&number, read)) return;
        std::string named = names ? names->ValueName(&number) : std::string();
        if (named.empty()) named = NameOfValue("", field, section);
        if (names && names->Refused(named)) {
            number = part_forms::kNotSetMark;
            NoteReplacedNamed(named, read, "left without a value");
        } else {
            NoteReplacedNamed(named, read, "used " + fw::Format("%.15g", number));
        }
    };
}

std::vector<double> PartNumbersOf(CSection& section) {
    std::vector<double> numbers;
    section.ForEachPartNumber([&numbers](double& number, const std::string&) { numbers.push_back(number); });
    return numbers;
}

// A number the presets would replace that is not the one a new section holds there was set.
// Numbers are compared as stored: a number that is not one was not a default either. A "None"
// variant's parts hold its own presets, which no picture shows: they were not set.
template <class S>
bool PresetsOverSetValues(const S& section) {
    if (!section.NeedsDefaults() || !section.HasListedVariant() || IsNoneVariant(section)) return false;
    S held, fresh, preset;
    held = section;
    fresh = section;
    fresh.InitDefaults(FALSE);
    preset = section;
    preset.SetDefaults();
    const std::vector<double> h = PartNumbersOf(held), f = PartNumbersOf(fresh), p = PartNumbersOf(preset);
    if (h.size() != f.size() || h.size() != p.size()) return false;
    for (size_t k = 0; k < h.size(); ++k)
        if (!(h[k] == p[k]) && !(h[k] == f[k])) return true;
    return false;
}

// Each section of the design as its own class.
template <class Visit>
void VisitSections(CPwrQuorraDoc& doc, Visit visit) {
    visit(*doc.GetLineFilter());
    visit(*doc.GetLineRectifier());
    visit(*doc.GetInputCapacitor());
    visit(*doc.GetPrimarySection());
    visit(*doc.GetVoltageErrorAmp());
    visit(*doc.GetOptoIsolator());
    visit(*doc.GetControlSection());
    for (CSecondarySection* s : {doc.GetSecondarySection1(), doc.GetSecondarySection2(), doc.GetSecondarySection3(),
                                 doc.GetSecondarySection4()})
        visit(*s);
    for (COutputChoke* s : {doc.GetOutputChoke1(), doc.GetOutputChoke2(), doc.GetOutputChoke3(), doc.GetOutputChoke4()})
        visit(*s);
    for (C1StgOutputFilter* s : {doc.Get1StgOutputFilter1(), doc.Get1StgOutputFilter2(), doc.Get1StgOutputFilter3(),
                                 doc.Get1StgOutputFilter4()})
        visit(*s);
    for (C2StgOutputFilter* s : {doc.Get2StgOutputFilter1(), doc.Get2StgOutputFilter2(), doc.Get2StgOutputFilter3(),
                                 doc.Get2StgOutputFilter4()})
        visit(*s);
    for (CLoadNetwork* s : {doc.GetLoadNetwork1(), doc.GetLoadNetwork2(), doc.GetLoadNetwork3(), doc.GetLoadNetwork4()})
        visit(*s);
}
}  // namespace

bool ReportOpenedValues(CPwrQuorraDoc& doc) {
    const std::vector<std::string> replaced = TakeReplacedValues();
    if (!replaced.empty()) {
        std::string lines;
        for (const std::string& line : replaced) lines += "\n" + line;
        const char* text = res::FindString(kReplacedValuesMessage);
        ReportText(fw::Substitute(text ? text : "%1", lines).c_str(), TRUE);
    }
    CAnalysisFill fill(doc);
    fill.FillAnalysisRecords();
    // A value the read replaced without naming it (the once-per-load warning) counts as well.
    return !replaced.empty() || FileWarningShown() || !fill.GetValueOutsideRange().empty();
}

void ForgetReplacedValues() { TakeReplacedValues(); }

std::vector<std::string> SectionsWithPresetsOverSetValues(CPwrQuorraDoc& d) {
    std::vector<std::string> names;
    VisitSections(d, [&names](auto& section) {
        if (PresetsOverSetValues(section)) names.push_back(section.SectionName());
    });
    return names;
}

void KeepValuesSetUnderPendingPresets(CPwrQuorraDoc& d) {
    VisitSections(d, [](auto& section) {
        if (PresetsOverSetValues(section)) section.ClearNeedsDefaults();
    });
}

std::vector<CSection*> SectionsOf(CDesignRecords& d) {
    std::vector<CSection*> sections = {&d.m_LineFilter,     &d.m_LineRectifier, &d.m_InputCapacitor,
                                       &d.m_PrimarySection, &d.m_VoltageErrorAmp, &d.m_OptoIsolator,
                                       &d.m_ControlSection};
    for (size_t n = 0; n < 4; ++n)
        sections.insert(sections.end(), {&d.m_SecondarySection[n], &d.m_OutputChoke[n], &d.m_1StgOutputFilter[n],
                                         &d.m_2StgOutputFilter[n], &d.m_LoadNetwork[n]});
    return sections;
}

void NameNonFiniteNumbers(CPwrQuorraDoc& doc, CDesignRecords& d) {
    if (!AnyNonFiniteHeld()) return;
    // The names the run's refusals give the parts' numbers; the fill also sees the defaults in
    // place of what the read replaced.
    CAnalysisFill names(doc);
    names.FillAnalysisRecords();
    for (CSection* s : SectionsOf(d)) s->ForEachPartNumber(NameReplaced(s->SectionName(), &names));

    // The records beside the sections, named as the run's refusals name them.
    const NumberVisitor coupling = NameReplaced("output choke coupling", &names);
    COutputChokeMutualInd& mutual = d.m_OutputChokeMutualInd;
    static const int kPairs[COutputChokeMutualInd::kPairs][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    for (size_t p = 0; p < size_t(COutputChokeMutualInd::kPairs); ++p) {
        coupling(mutual.m_dShorted[p], fw::Format("output %d inductance with output %d shorted", kPairs[p][1], kPairs[p][0]));
        coupling(mutual.m_dCoupling[p], fw::Format("output %d coupling to output %d", kPairs[p][1], kPairs[p][0]));
    }
    for (size_t k = 0; k < mutual.m_dOpen.size(); ++k)
        coupling(mutual.m_dOpen[k], fw::Format("output %d inductance", int(k + 1)));

    const NumberVisitor voltage = NameReplaced("voltage feedback network", &names);
    CVoltageFeedbackNetwork& vfn = d.m_VoltageFeedbackNetwork;
    for (size_t k = 0; k < 4; ++k) {
        const std::string output = fw::Format("output %d ", int(k + 1));
        voltage(vfn.m_dOutputWeight[k], output + "weight");
        voltage(vfn.m_dModulatorWeight[k], output + "modulator weight");
        voltage(vfn.m_dModulatorRC[k], output + "modulator RC");
    }
    for (auto [network, name] : {std::pair<CCurrentNetworkBase*, const char*>{&d.m_CurrentFeedbackNetwork, "current feedback network"},
                                 {&d.m_CurrentLimitNetwork, "current limit network"}}) {
        const NumberVisitor named = NameReplaced(name, &names);
        for (size_t k = 0; k < 4; ++k) named(network->m_dOutputWeight[k], fw::Format("output %d weight", int(k + 1)));
    }

    // The choice of what a current source senses.
    CControlSection& control = d.m_ControlSection;
    for (auto [source, name] :
         {std::pair<CCrntSensSource*, const char*>{&control.GetFeedbackCurrentSourceVIS(), "Feedback Current Source VIS"},
          {&control.GetLimitCurrentSourceVISCL(), "Limit Current Source VISCL"}}) {
        int32_t read = 0;
        if (TakeReplacedChoice(&source->m_iSensedCurrent, read))
            NoteReplacedValue(control.SectionName(), std::string(name) + " sensed current", read,
                              source->m_iSensedCurrent);
    }

    const NumberVisitor equations = NameReplaced("analysis settings");
    for (int v = 1; v <= CAnalysisConfig::kVariables; ++v) {
        CEquation* equation = d.m_AnalysisConfig.GetEquation(v);
        if (!equation) continue;
        for (int t = 0; t < equation->GetTokens().GetCount(); ++t)
            if (CObEquation* token = equation->GetTokens().TokenAt(t))
                equations(token->m_dNumber, fw::Format("variable %d equation entry %d", v, t + 1));
    }
}

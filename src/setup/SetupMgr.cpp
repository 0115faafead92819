/*
 * Runs the setup commands that let the user edit the document's design records through dialogs.
 * Whole-record commands copy a record, let a dialog edit the copy, and write it back only when it
 * differs. Variant commands first let a select dialog pick a topology variant, then pass it to an
 * editor member. Per-output commands also pick one of the outputs and remember that choice in the
 * misc data. Every editor goes through EditSection, which copies the section, applies the none
 * presets or runs the variant's schematic dialog, and writes back only on a real change. Each
 * command keeps its document current through CurrentDesign while it runs.
 */
#include "setup/SetupMgr.h"

#include <memory>
#include <new>
#include <type_traits>

#include "circuit/AppServices.h"
#include "circuit/DocServices.h"
#include "circuit/NonePresets.h"
#include "records/Utils.h"
#include "setup/RequireDg.h"
#include "setup/SelctDlg.h"
#include "setup/WeightDg.h"

namespace {

// Message numbers for ReportMessage: the shared out-of-memory report that follows a per-command
// code, and the report for a variant that has no schematic dialog.
constexpr UINT kMsgInsufficientMemory = 52094;
constexpr UINT kMsgCannotEditVariant = 58600;

// Remembered output slots of the document's misc data.
constexpr int kSlotSecondary = 0;
constexpr int kSlotChoke = 1;
constexpr int kSlotFirstStage = 2;
constexpr int kSlotSecondStage = 3;
// Indices into CMiscData::m_wReserved, one per per-output command. Each slot keeps the output last
// chosen for that command, so the select dialog opens on it. The slots go up to 4, so the array
// must hold at least five entries.
constexpr int kSlotLoad = 4;

// Reports the caller's own copy-failure code to this module first, then the shared out-of-memory
// message. The callers pass codes such as 1800 to 1805 for the whole-record commands, or
// EditCodes::copy for the editors.
void ReportNoCopy(int code) {
    ReportMessage1(kModuleSetupMgr, code, FALSE);
    ReportMessage(kMsgInsufficientMemory, TRUE);
}

// The manager's document is the current one while a command runs: the
// dialogs and the records' checks read the design through it.
class CurrentDesign {
public:
    // Commands nest: SetupLineFilter makes its document current, and then EditLineFilter, through
    // EditSection, does so again. The previous document is saved before the switch and restored in
    // the destructor, so the inner scope hands back what the outer one set.
    explicit CurrentDesign(CDocServices* doc) : previous_(GetCurrentDoc()) { SetCurrentDoc(doc); }
    ~CurrentDesign() { SetCurrentDoc(previous_); }
    // Copying is deleted so that each saved document is restored exactly once.
    CurrentDesign(const CurrentDesign&) = delete;
    CurrentDesign& operator=(const CurrentDesign&) = delete;

private:
    CDocServices* previous_;
};

template <class T>
std::unique_ptr<T> NewCopy() {
    // Nothrow new gives null instead of throwing when allocation fails. Every caller tests for
    // null and reports through ReportNoCopy.
    return std::unique_ptr<T>(new (std::nothrow) T);
}

}  // namespace

// Gives the variant number that means "no part" for a section kind. EditSection compares the
// chosen variant with it and, on a match, applies presets instead of opening a schematic dialog.
// Kinds not listed use kTopologyNotChosen.
WORD CSetupMgr::NoneVariant(SectionKind kind) {
    switch (kind) {
    case SectionKind::LineFilter: return CLineFilter::FILTER_NONE;
    case SectionKind::LineRectifier: return 0;
    case SectionKind::SecondStageOutputFilter: return 0;
    case SectionKind::OptoIsolator: return 6;
    default: return kTopologyNotChosen;
    }
}

// ---------------------------------------------------------------------------
// Whole-record commands

template <class Rec, class Run, class Check>
void CSetupMgr::EditWholeRecord(Rec& record, int copyCode, bool requirements, Run run, Check check) {
    // The dialog only ever works on a heap copy, so Cancel leaves the document's record untouched.
    // Only after OK is the copy compared with the record and, if it differs, assigned back. The
    // record's own check and the document's check then run. Requirements take copy code 1800; the
    // four network and line source commands take 1801 to 1804.
    std::unique_ptr<Rec> copy = NewCopy<Rec>();
    if (!copy) {
        ReportNoCopy(copyCode);
        return;
    }
    *copy = record;
    // Any result other than IDOK returns here, before the auto-design mode is touched.
    if (run(*copy) != fw::IDOK) return;
    CMiscData& misc = *m_pDoc->GetMiscData();
    // The mode is set on every OK, even when nothing changed. Requirements turn auto design on;
    // every other record sets it to never.
    if (requirements) misc.EnableAutoDesign();
    else misc.m_nAutoDesign = CMiscData::AUTO_DESIGN_NEVER;
    // An unchanged copy stops here, so the document is not marked modified and no checks run.
    if (!(*copy != record)) return;
    record = *copy;
    // The check runs on the stored record after the assignment, so it sees the new values before
    // the document-wide check.
    check(record);
    m_pDoc->SetModifiedAndCheck();
    // Only a change to the requirements refreshes the main frame.
    if (requirements) AppRefreshMainFrame(0);
}

void CSetupMgr::SetupRequirements() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    EditWholeRecord(
        *m_pDoc->GetRequirements(), 1800, true,
        [](CRequirements& copy) { return CRequirementsDlg(&copy, IDD_REQUIREMENTS, nullptr).DoModal(); },
        [](CRequirements& r) { r.CheckOutputs(FALSE); });
}

void CSetupMgr::SetupVoltageFeedbackNetwork() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    EditWholeRecord(
        *m_pDoc->GetVoltageFeedbackNetwork(), 1801, false,
        [](CVoltageFeedbackNetwork& copy) {
            return CVoltageFeedbackWeightingDlg(&copy, IDD_VOLTAGE_FEEDBACK_WEIGHTING, nullptr).DoModal();
        },
        [](CVoltageFeedbackNetwork& r) { r.CheckChosen(FALSE); });
}

void CSetupMgr::SetupCurrentFeedbackNetwork() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    EditWholeRecord(
        *m_pDoc->GetCurrentFeedbackNetwork(), 1802, false,
        [](CCurrentFeedbackNetwork& copy) {
            return CCurrentFeedbackWeightingDlg(&copy, IDD_CURRENT_FEEDBACK_WEIGHTING, nullptr).DoModal();
        },
        [](CCurrentFeedbackNetwork& r) { r.CheckChosen(FALSE); });
}

void CSetupMgr::SetupCurrentLimitNetwork() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    EditWholeRecord(
        *m_pDoc->GetCurrentLimitNetwork(), 1803, false,
        [](CCurrentLimitNetwork& copy) {
            return CCurrentLimitWeightingDlg(&copy, IDD_CURRENT_LIMIT_WEIGHTING, nullptr).DoModal();
        },
        [](CCurrentLimitNetwork& r) { r.CheckChosen(FALSE); });
}

// This edits the whole line filter record through the line source dialog. SetupLineFilter, by
// contrast, only picks a variant for the same record and hands it to EditLineFilter.
void CSetupMgr::SetupLineSource() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    EditWholeRecord(
        *m_pDoc->GetLineFilter(), 1804, false,
        [](CLineFilter& copy) { return CSelectLineSourceDlg(&copy, IDD_SELECT_LINE_SOURCE, nullptr).DoModal(); },
        [](CLineFilter& r) { r.CheckChosen(FALSE); });
}

// ---------------------------------------------------------------------------
// Variant commands

template <class SelectDlg>
void CSetupMgr::SetupSingle(UINT templateId, const CSection& section, void (CSetupMgr::*edit)(WORD)) {
    // The select dialog starts from the section's current topology and writes the choice into this
    // local. On OK, the editor member runs with that variant even when it equals the current one,
    // so the schematic dialog still opens.
    WORD variant = section.GetTopology();
    SelectDlg dlg(templateId, &variant, nullptr);
    if (dlg.DoModal() != fw::IDOK) return;
    (this->*edit)(variant);
}

void CSetupMgr::SetupLineFilter() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupSingle<CSelectLineFilterDlg>(IDD_SELECT_LINE_FILTER, *m_pDoc->GetLineFilter(), &CSetupMgr::EditLineFilter);
}

void CSetupMgr::SetupLineRectifier() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupSingle<CSelectLineRectifierDlg>(IDD_SELECT_LINE_RECTIFIER, *m_pDoc->GetLineRectifier(),
                                         &CSetupMgr::EditLineRectifier);
}

void CSetupMgr::SetupInputCapacitor() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupSingle<CSelectInputCapacitorDlg>(IDD_SELECT_INPUT_CAPACITOR, *m_pDoc->GetInputCapacitor(),
                                          &CSetupMgr::EditInputCapacitor);
}

void CSetupMgr::SetupPrimarySection() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupSingle<CSelectPrimarySectionDlg>(IDD_SELECT_PRIMARY_SECTION, *m_pDoc->GetPrimarySection(),
                                          &CSetupMgr::EditPrimarySection);
}

void CSetupMgr::SetupVoltageErrorAmplifier() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupSingle<CSelectVoltageErrorAmpDlg>(IDD_SELECT_VOLTAGE_ERROR_AMP, *m_pDoc->GetVoltageErrorAmp(),
                                           &CSetupMgr::EditVoltageErrorAmplifier);
}

void CSetupMgr::SetupOptoIsolator() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupSingle<CSelectOptoIsolatorDlg>(IDD_SELECT_OPTO_ISOLATOR, *m_pDoc->GetOptoIsolator(),
                                        &CSetupMgr::EditOptoIsolator);
}

void CSetupMgr::SetupControlSection() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupSingle<CSelectControlSectionDlg>(IDD_SELECT_CONTROL_SECTION, *m_pDoc->GetControlSection(),
                                          &CSetupMgr::EditControlSection);
}

// ---------------------------------------------------------------------------
// Per-output commands

template <class SelectDlg>
void CSetupMgr::SetupPerOutput(UINT templateId, SectionKind kind, int slot) {
    // The remembered output seeds the dialog's output. The variant starts as kTopologyNotChosen
    // rather than a section's topology, because which output's section applies is not known until
    // the dialog closes.
    CMiscData& misc = *m_pDoc->GetMiscData();
    WORD output = misc.m_wReserved[size_t(slot)];
    WORD variant = kTopologyNotChosen;
    SelectDlg dlg(templateId, &variant, &output, m_pDoc, nullptr);
    if (dlg.DoModal() != fw::IDOK) return;
    // The dialog returns an output only when it names an enabled one; a
    // remembered index outside 0-3 would go into the design file.
    if (output <= 3 && output != misc.m_wReserved[size_t(slot)]) {
        misc.m_wReserved[size_t(slot)] = output;
        // Only the modified flag is set here. SetModifiedAndCheck is left to the editor, which
        // calls it when a section really changes.
        m_pDoc->SetModifiedFlag(TRUE);
    }
    RunEditor(kind, variant, output);
}

void CSetupMgr::SetupSecondarySection() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupPerOutput<CSelectSecondarySectionDlg>(IDD_SELECT_SECONDARY_SECTION, SectionKind::SecondarySection,
                                               kSlotSecondary);
}

void CSetupMgr::SetupFirstStageOutputFilter() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupPerOutput<CSelectFirstStageOutputFilterDlg>(IDD_SELECT_FIRST_STAGE_FILTER,
                                                     SectionKind::FirstStageOutputFilter, kSlotFirstStage);
}

void CSetupMgr::SetupSecondStageOutputFilter() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupPerOutput<CSelectSecondStageOutputFilterDlg>(IDD_SELECT_SECOND_STAGE_FILTER,
                                                      SectionKind::SecondStageOutputFilter, kSlotSecondStage);
}

void CSetupMgr::SetupLoadNetwork() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    SetupPerOutput<CSelectLoadNetworkDlg>(IDD_SELECT_LOAD_NETWORK, SectionKind::LoadNetwork, kSlotLoad);
}

void CSetupMgr::SetupOutputChoke() {
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    // The choke's select dialog also edits the mutual-inductance coupling record, again through a
    // heap copy. That copy is written back before the choke editor runs, so a coupling accepted
    // here stays even if the editor is then cancelled.
    COutputChokeMutualInd& coupling = *m_pDoc->GetOutputChokeMutualInd();
    std::unique_ptr<COutputChokeMutualInd> copy = NewCopy<COutputChokeMutualInd>();
    if (!copy) {
        ReportNoCopy(1805);
        return;
    }
    *copy = coupling;
    CMiscData& misc = *m_pDoc->GetMiscData();
    WORD output = misc.m_wReserved[size_t(kSlotChoke)];
    WORD variant = kTopologyNotChosen;
    CSelectOutputChokeDlg dlg(IDD_SELECT_OUTPUT_CHOKE, &variant, &output, copy.get(), m_pDoc, nullptr);
    if (dlg.DoModal() != fw::IDOK) return;
    // As in EditWholeRecord, only a differing copy is stored and triggers the document check.
    if (*copy != coupling) {
        coupling = *copy;
        m_pDoc->SetModifiedAndCheck();
    }
    if (output <= 3 && output != misc.m_wReserved[size_t(kSlotChoke)]) {
        misc.m_wReserved[size_t(kSlotChoke)] = output;
        m_pDoc->SetModifiedFlag(TRUE);
    }
    RunEditor(SectionKind::OutputChoke, variant, output);
}

// Dispatches only the per-output kinds; any other kind does nothing.
void CSetupMgr::RunEditor(SectionKind kind, WORD variant, WORD output) {
    switch (kind) {
    case SectionKind::SecondarySection: EditSecondarySection(variant, output); break;
    case SectionKind::OutputChoke: EditOutputChoke(variant, output); break;
    case SectionKind::FirstStageOutputFilter: EditFirstStageOutputFilter(variant, output); break;
    case SectionKind::SecondStageOutputFilter: EditSecondStageOutputFilter(variant, output); break;
    case SectionKind::LoadNetwork: EditLoadNetwork(variant, output); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// The editors

template <class Section>
void CSetupMgr::EditSection(SectionKind kind, Section* section, WORD variant, int output, const EditCodes& codes) {
    // The order of the early exits decides which code is reported. A failed allocation reports
    // codes.copy even when the output section is also missing. A missing section reports
    // codes.output, and an out-of-range variant reports codes.variant. Single sections pass 0 as
    // their output code.
    if (!m_pDoc) return;
    CurrentDesign current(m_pDoc);
    std::unique_ptr<Section> copy = NewCopy<Section>();
    if (!copy) {
        ReportNoCopy(codes.copy);
        return;
    }
    // A per-output editor passes null when OutputSectionOf has no section for the chosen output.
    if (!section) {
        ReportMessage1(kModuleSetupMgr, codes.output, FALSE);
        return;
    }
    *copy = *section;
    // Valid variants run from 0 to VariantCount(kind) - 1. Any higher number is reported and edits
    // nothing.
    if (variant >= VariantCount(kind)) {
        ReportMessage1(kModuleSetupMgr, codes.variant, FALSE);
        return;
    }
    bool edited = false;
    // The none variant needs no dialog: the topology and presets are set on the copy and count as
    // an accepted edit.
    if (variant == NoneVariant(kind)) {
        copy->SetTopology(variant);
        ApplyNonePresets(kind, *copy);
        edited = true;
    } else if (const SchematicDialogFn* run = FindSchematicDialog(kind, variant)) {
        SchematicDialogArgs args;
        args.variant = variant;
        // Single sections pass -1 and send 0; output k sends k + 1. For example, output 2 reaches
        // the schematic dialog as 3.
        args.output = output < 0 ? 0 : output + 1;
        args.requirements = m_pDoc->GetRequirements();
        args.pictureId = SchematicPictureId(kind, variant);
        args.listId = SchematicListId(kind, variant);
        edited = (*run)(*copy, args) == fw::IDOK;
    } else {
        // A valid variant with no schematic dialog is reported and leaves the section as it was.
        ReportMessage(kMsgCannotEditVariant, TRUE);
        return;
    }
    if (!edited) return;
    // Any accepted edit, changed or not, sets the auto-design mode to never.
    m_pDoc->GetMiscData()->m_nAutoDesign = CMiscData::AUTO_DESIGN_NEVER;
    if (!(*copy != *section)) return;
    *section = *copy;
    // Only the primary section's check takes the requirements; the other sections' checks take
    // just the flag.
    if constexpr (std::is_same_v<Section, CPrimarySection>) section->CheckChosen(*m_pDoc->GetRequirements(), FALSE);
    else section->CheckChosen(FALSE);
    m_pDoc->SetModifiedAndCheck();
    // Only these three kinds refresh the main frame after a change.
    if (kind == SectionKind::VoltageErrorAmp || kind == SectionKind::OptoIsolator ||
        kind == SectionKind::ControlSection)
        AppRefreshMainFrame(0);
}

// The kind is ignored; the copy goes to the global ApplyNonePresets.
void CSetupMgr::ApplyNonePresets(SectionKind, CSection& copy) { ::ApplyNonePresets(copy); }

void CSetupMgr::EditLineFilter(WORD variant) {
    // Single-section editors pass -1 as the output, which EditSection turns into 0 for the
    // schematic dialog.
    if (m_pDoc) EditSection(SectionKind::LineFilter, m_pDoc->GetLineFilter(), variant, -1, {1806, 0, 1807});
}

void CSetupMgr::EditLineRectifier(WORD variant) {
    if (m_pDoc) EditSection(SectionKind::LineRectifier, m_pDoc->GetLineRectifier(), variant, -1, {1808, 0, 1809});
}

void CSetupMgr::EditInputCapacitor(WORD variant) {
    if (m_pDoc) EditSection(SectionKind::InputCapacitor, m_pDoc->GetInputCapacitor(), variant, -1, {1810, 0, 1811});
}

void CSetupMgr::EditPrimarySection(WORD variant) {
    if (m_pDoc) EditSection(SectionKind::PrimarySection, m_pDoc->GetPrimarySection(), variant, -1, {1812, 0, 1813});
}

void CSetupMgr::EditSecondarySection(WORD variant, WORD output) {
    if (!m_pDoc) return;
    // The cast relies on OutputSectionOf returning the section of the kind it was asked for. Null
    // passes through to EditSection, which reports codes.output.
    auto* s = static_cast<CSecondarySection*>(OutputSectionOf(*m_pDoc, SectionKind::SecondarySection, output));
    EditSection(SectionKind::SecondarySection, s, variant, output, {1814, 1815, 1816});
}

void CSetupMgr::EditOutputChoke(WORD variant, WORD output) {
    if (!m_pDoc) return;
    auto* s = static_cast<COutputChoke*>(OutputSectionOf(*m_pDoc, SectionKind::OutputChoke, output));
    EditSection(SectionKind::OutputChoke, s, variant, output, {1817, 1818, 1819});
}

void CSetupMgr::EditFirstStageOutputFilter(WORD variant, WORD output) {
    if (!m_pDoc) return;
    auto* s = static_cast<C1StgOutputFilter*>(OutputSectionOf(*m_pDoc, SectionKind::FirstStageOutputFilter, output));
    EditSection(SectionKind::FirstStageOutputFilter, s, variant, output, {1820, 1821, 1822});
}

void CSetupMgr::EditSecondStageOutputFilter(WORD variant, WORD output) {
    if (!m_pDoc) return;
    auto* s = static_cast<C2StgOutputFilter*>(OutputSectionOf(*m_pDoc, SectionKind::SecondStageOutputFilter, output));
    EditSection(SectionKind::SecondStageOutputFilter, s, variant, output, {1823, 1824, 1825});
}

void CSetupMgr::EditLoadNetwork(WORD variant, WORD output) {
    if (!m_pDoc) return;
    auto* s = static_cast<CLoadNetwork*>(OutputSectionOf(*m_pDoc, SectionKind::LoadNetwork, output));
    EditSection(SectionKind::LoadNetwork, s, variant, output, {1826, 1827, 1828});
}

void CSetupMgr::EditVoltageErrorAmplifier(WORD variant) {
    if (m_pDoc) EditSection(SectionKind::VoltageErrorAmp, m_pDoc->GetVoltageErrorAmp(), variant, -1, {1829, 0, 1830});
}

void CSetupMgr::EditOptoIsolator(WORD variant) {
    if (m_pDoc) EditSection(SectionKind::OptoIsolator, m_pDoc->GetOptoIsolator(), variant, -1, {1831, 0, 1832});
}

void CSetupMgr::EditControlSection(WORD variant) {
    if (m_pDoc) EditSection(SectionKind::ControlSection, m_pDoc->GetControlSection(), variant, -1, {1833, 0, 1834});
}

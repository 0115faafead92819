/*
 * Keeps the three part records of the input capacitor section and ties them to the chosen
 * topology. Archiving, copying and comparing run over the records in RecordsOf order, and the
 * CSection base is handled by its own members. The summary and the part-number walk pick captions
 * by topology. CheckChosen clears a topology that the document's line rectifier cannot use.
 */
#include "circuit/InCap.h"

#include "circuit/DocServices.h"
#include "circuit/LinRec.h"
#include "platform/core/Fields.h"
#include "records/Record.h"
#include "records/Utils.h"

namespace {
fw::RegisterClass<CInputCapacitor> g_register("CInputCapacitor");
}  // namespace

void CInputCapacitor::InitDefaults(BOOL withBase) {
    // The base section is reset only when asked. SetDefaults passes FALSE, so the base state
    // survives a reset of the parts.
    if (withBase) InitSectionBase();
    m_strTag = kInputCapacitorTag;
    m_CapacitorIn.InitDefaults();
    m_CapacitorDamp.InitDefaults();
    m_ResistorDamp.InitDefaults();
}

void CInputCapacitor::SetDefaults() {
    InitDefaults(FALSE);
    m_CapacitorIn.SetDefaults(3);
    m_CapacitorDamp.SetDefaults(0);
    m_ResistorDamp.SetDefaults(0);
}

void CInputCapacitor::Serialize(fw::Archive& ar) {
    // The shared section routine handles the header and reads or writes the three records in
    // RecordsOf order.
    SerializeSectionRecord(ar, kInputCapacitorTag, kModuleInCap, 500, RecordsOf(*this));
}

CInputCapacitor& CInputCapacitor::operator=(const CInputCapacitor& other) {
    // The base is assigned first, then the three records.
    CSection::operator=(other);
    fw::CopyFields(RecordsOf(*this), RecordsOf(other));
    return *this;
}

BOOL CInputCapacitor::operator!=(const CInputCapacitor& other) const {
    // Parts are compared before the base, and a difference in either makes the sections differ.
    if (fw::FieldsDiffer(RecordsOf(*this), RecordsOf(other))) return TRUE;
    return CSection::operator!=(other);
}

BOOL CInputCapacitor::WriteSummary(fw::File& file) {
    auto part = [&file](const char* caption, const auto& record) {
        file.Write(std::string(caption));
        record.WriteSummary(file);
    };
    file.Write(std::string("\r\n\r\nInput Capacitor:  "));
    WriteLabel(file, kFirstLabel);
    // The doubler variants write the same three records under paired captions such as "In1 and
    // In2".
    switch (m_wTopology) {
        case CAP_SINGLE: part("\r\n  Capacitor In:  ", m_CapacitorIn); break;
        case CAP_SINGLE_DAMPED:
            part("\r\n  Capacitor In:  ", m_CapacitorIn);
            part("\r\n  Capacitor Damp:  ", m_CapacitorDamp);
            part("\r\n  Resistor Damp:  ", m_ResistorDamp);
            break;
        case CAP_DOUBLER: part("\r\n  Capacitors In1 and In2:  ", m_CapacitorIn); break;
        case CAP_DOUBLER_DAMPED:
            part("\r\n  Capacitors In1 and In2:  ", m_CapacitorIn);
            part("\r\n  Capacitors Damp1 and Damp2:  ", m_CapacitorDamp);
            part("\r\n  Resistors Damp1 and Damp2:  ", m_ResistorDamp);
            break;
        case kTopologyNotChosen: file.Write(std::string("\r\n  Not Selected")); break;
        // An unrecognised topology logs code 502, but the summary still returns TRUE.
        default: ReportMessage1(kModuleInCap, 502, FALSE); break;
    }
    return TRUE;
}

BOOL CInputCapacitor::SuitsRectifier(WORD topology, WORD rectifierTopology) {
    switch (rectifierTopology) {
        case CLineRectifier::RECT_NONE:
        case CLineRectifier::RECT_HALF_WAVE:
        case CLineRectifier::RECT_FULL_WAVE_BRIDGE:
        case CLineRectifier::RECT_FULL_WAVE_SINGLE_CAP:
            // Single variants suit no rectifier, half-wave and both full-wave rectifiers. Doubler
            // variants suit the two doubler rectifiers. Any other rectifier topology suits
            // neither.
            return (topology == CAP_SINGLE || topology == CAP_SINGLE_DAMPED) ? TRUE : FALSE;
        case CLineRectifier::RECT_HALF_WAVE_DOUBLER:
        case CLineRectifier::RECT_MULTI_PHASE_DOUBLER:
            return (topology == CAP_DOUBLER || topology == CAP_DOUBLER_DAMPED) ? TRUE : FALSE;
        default: return FALSE;
    }
}

void CInputCapacitor::CheckChosen(BOOL report) {
    m_bValid = 1;
    CDocServices* doc = GetCurrentDoc();
    const CLineRectifier* rectifier = doc ? doc->GetLineRectifier() : nullptr;
    // Without a document or a rectifier, the rectifier topology is taken as kTopologyNotChosen and
    // judged by SuitsRectifier like any other.
    const WORD rectTopology = rectifier ? rectifier->GetTopology() : kTopologyNotChosen;
    // Only a chosen topology is tested, so one that is already unchosen is not reset again and
    // does not mark the document modified.
    if (m_wTopology != kTopologyNotChosen && !SuitsRectifier(m_wTopology, rectTopology)) {
        m_wTopology = kTopologyNotChosen;
        if (doc) doc->SetModifiedFlag(TRUE);
    }
    // m_bValid was set to 1 above and drops to 0 only here, whether the topology was unchosen on
    // entry or has just been reset.
    if (m_wTopology == kTopologyNotChosen) {
        m_bValid = 0;
        if (report) ReportMessage(52106, TRUE);
    }
}

void CInputCapacitor::ForEachPartNumber(const NumberVisitor& visit) {
    const bool doubler = m_wTopology == CAP_DOUBLER || m_wTopology == CAP_DOUBLER_DAMPED;
    // Captions follow RecordsOf order, so each name lands on its record. The doubler variants get
    // the paired names.
    if (doubler)
        VisitParts(RecordsOf(*this), std::array{"Capacitors In1 and In2", "Capacitors Damp1 and Damp2", "Resistors Damp1 and Damp2"},
                   visit);
    else
        VisitParts(RecordsOf(*this), std::array{"Capacitor In", "Capacitor Damp", "Resistor Damp"}, visit);
}

/*
 * Holds the line-rectifier section, whose diode record stands for every diode of the chosen
 * circuit. The chosen topology only picks how that record is captioned and named. CheckChosen
 * reads the source type from the current document's line filter through SuitsLineSource. A
 * topology that the source type does not allow is therefore cleared whenever the filter's type
 * changes and the check runs again.
 */
#include "circuit/LinRec.h"

#include "circuit/DocServices.h"
#include "circuit/LinFil.h"
#include "records/Record.h"
#include "records/Utils.h"

namespace {
fw::RegisterClass<CLineRectifier> g_register("CLineRectifier");
}  // namespace

void CLineRectifier::InitDefaults(BOOL withBase) {
    if (withBase) InitSectionBase();
    m_strTag = kLineRectifierTag;
    m_Diode.InitDefaults();
}

void CLineRectifier::SetDefaults() {
    // Resets the tag and diode but not the section base, then applies diode preset 0.
    InitDefaults(FALSE);
    m_Diode.SetDefaults(0);
}

void CLineRectifier::Serialize(fw::Archive& ar) {
    // The tag, module code 56050, base code 700 and the diode record go to the shared section
    // read/write.
    SerializeSectionRecord(ar, kLineRectifierTag, kModuleLinRec, 700, std::tie(m_Diode));
}

CLineRectifier& CLineRectifier::operator=(const CLineRectifier& other) {
    CSection::operator=(other);
    m_Diode = other.m_Diode;
    return *this;
}

BOOL CLineRectifier::operator!=(const CLineRectifier& other) const {
    if (m_Diode != other.m_Diode) return TRUE;
    return CSection::operator!=(other);
}

// Every diode shares one record, so the topology only changes the caption. Topologies 3, 4 and 5
// all read "Both Diodes".
BOOL CLineRectifier::WriteSummary(fw::File& file) {
    file.Write(std::string("\r\n\r\nLine Rectifier:  "));
    WriteLabel(file, kFirstLabel);
    const char* caption = nullptr;
    switch (m_wTopology) {
        case RECT_NONE: file.Write(std::string("\r\n  None")); return TRUE;
        case RECT_HALF_WAVE: caption = "\r\n  Diode:  "; break;
        case RECT_FULL_WAVE_BRIDGE: caption = "\r\n  All Diodes:  "; break;
        case RECT_HALF_WAVE_DOUBLER:
        case RECT_FULL_WAVE_SINGLE_CAP:
        case RECT_MULTI_PHASE_DOUBLER: caption = "\r\n  Both Diodes:  "; break;
        case kTopologyNotChosen: file.Write(std::string("\r\n  Not Selected")); return TRUE;
        // An unlisted topology is reported with code 702, and the summary still reports success.
        default: ReportMessage1(kModuleLinRec, 702, FALSE); return TRUE;
    }
    file.Write(std::string(caption));
    m_Diode.WriteSummary(file, FALSE);
    return TRUE;
}

// For example, DC allows only none or half-wave, and a full-wave bridge on three-phase AC gives
// FALSE. An unknown or not-chosen source rejects every topology, RECT_NONE included.
BOOL CLineRectifier::SuitsLineSource(WORD topology, WORD lineSourceType) {
    switch (lineSourceType) {
        case CLineFilter::SOURCE_DC: return (topology == RECT_NONE || topology == RECT_HALF_WAVE) ? TRUE : FALSE;
        case CLineFilter::SOURCE_1_PHASE_AC:
            return (topology == RECT_HALF_WAVE || topology == RECT_FULL_WAVE_BRIDGE ||
                    topology == RECT_HALF_WAVE_DOUBLER)
                       ? TRUE
                       : FALSE;
        case CLineFilter::SOURCE_2_PHASE_AC:
        case CLineFilter::SOURCE_3_PHASE_AC:
            return (topology == RECT_HALF_WAVE || topology == RECT_FULL_WAVE_SINGLE_CAP ||
                    topology == RECT_MULTI_PHASE_DOUBLER)
                       ? TRUE
                       : FALSE;
        default: return FALSE;
    }
}

void CLineRectifier::CheckChosen(BOOL report) {
    m_bValid = 1;
    // With no document or no line filter, the source counts as not chosen, so any chosen topology
    // fails SuitsLineSource and is cleared.
    CDocServices* doc = GetCurrentDoc();
    const CLineFilter* filter = doc ? doc->GetLineFilter() : nullptr;
    const WORD source = filter ? filter->GetLineSourceType() : kTopologyNotChosen;
    // Only a chosen topology can be cleared here, so the design is marked modified only when the
    // topology really changes.
    if (m_wTopology != kTopologyNotChosen && !SuitsLineSource(m_wTopology, source)) {
        m_wTopology = kTopologyNotChosen;
        if (doc) doc->SetModifiedFlag(TRUE);
    }
    if (m_wTopology == kTopologyNotChosen) {
        m_bValid = 0;
        if (report) ReportMessage(52110, TRUE);
    }
}

void CLineRectifier::ForEachPartNumber(const NumberVisitor& visit) {
    // Topology 2 gives "All Diodes", 3 to 5 give "Both Diodes", and anything else, not chosen
    // included, gives "Diode", matching WriteSummary's captions.
    const char* name = m_wTopology == RECT_FULL_WAVE_BRIDGE ? "All Diodes" : m_wTopology >= 3 && m_wTopology <= 5 ? "Both Diodes" : "Diode";
    ForEachNumber(m_Diode, name, visit);
}

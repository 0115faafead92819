/*
 * Builds, copies, compares, archives and summarizes the voltage error amplifier section, whose ten
 * part records are reached through RecordsOf in one fixed order. InitDefaults applies each
 * record's own defaults, and SetDefaults then sets each part with a per-part argument. Serialize,
 * operator=, operator!= and ForEachPartNumber all walk that same tuple, so a record added to
 * RecordsOf joins every one of them at once. WriteSummary and CheckChosen both read the topology:
 * the first picks which parts it prints, and the second clears m_bValid when no topology has been
 * chosen.
 */
#include "circuit/VErAmp.h"

#include "platform/core/Fields.h"
#include "records/Record.h"
#include "records/Utils.h"

namespace {
fw::RegisterClass<CVoltageErrorAmp> g_register("CVoltageErrorAmp");
constexpr UINT kLabelBase = 51700;
}  // namespace

// The qualified call runs this class's InitDefaults, with the section base included.
CVoltageErrorAmp::CVoltageErrorAmp() { CVoltageErrorAmp::InitDefaults(TRUE); }

void CVoltageErrorAmp::InitDefaults(BOOL withBase) {
    // SetDefaults passes FALSE, so resetting to defaults leaves the base section's state as it is.
    if (withBase) InitSectionBase();
    m_strTag = kVoltageErrorAmpTag;
    // Folds InitDefaults over every record in RecordsOf order.
    std::apply([](auto&... r) { (r.InitDefaults(), ...); }, RecordsOf(*this));
}

void CVoltageErrorAmp::SetDefaults() {
    InitDefaults(FALSE);
    m_Capacitor1.SetDefaults(0);
    m_Capacitor2.SetDefaults(0);
    m_Capacitor3.SetDefaults(0);
    m_Resistor1.SetDefaults(0);
    m_Resistor2.SetDefaults(0);
    m_Resistor3.SetDefaults(0);
    m_ResistorFeedback.SetDefaults(0);
    m_OpAmp.SetDefaults(0);
    m_UnderVoltLockOut.SetDefaults(0);
    // The reference source is the only part whose defaults take 1; every other part takes 0.
    m_VoltageSourceVRef.SetDefaults(1);
}

void CVoltageErrorAmp::Serialize(fw::Archive& ar) {
    // The records are archived in RecordsOf order, so reordering that tuple changes the record
    // layout.
    SerializeSectionRecord(ar, kVoltageErrorAmpTag, kModuleVErAmp, 1400, RecordsOf(*this));
}

CVoltageErrorAmp& CVoltageErrorAmp::operator=(const CVoltageErrorAmp& other) {
    // The self-assignment guard skips copying an object onto itself.
    if (this == &other) return *this;
    CSection::operator=(other);
    fw::CopyFields(RecordsOf(*this), RecordsOf(other));
    return *this;
}

BOOL CVoltageErrorAmp::operator!=(const CVoltageErrorAmp& other) const {
    // The part records are compared first; the base section is compared only when they all match.
    if (fw::FieldsDiffer(RecordsOf(*this), RecordsOf(other))) return TRUE;
    return CSection::operator!=(other);
}

BOOL CVoltageErrorAmp::WriteSummary(fw::File& file) {
    file.Write(std::string("\r\n\r\nVoltage Error Amp:  "));
    WriteLabel(file, kLabelBase);
    const WORD topology = GetTopology();
    // Only the label and "Not Selected" are written when no topology is chosen, and this still
    // counts as success.
    if (topology == kTopologyNotChosen) {
        file.Write(std::string("\r\n  Not Selected"));
        return TRUE;
    }
    // A topology above 7 gets message 1402, and the summary stops after the label.
    if (topology > 7) {
        ReportMessage1(kModuleVErAmp, 1402, FALSE);
        return TRUE;
    }
    auto part = [&file](const char* caption) { file.Write(std::string(caption)); };
    // Variant n + 4 adds the DC feedback resistor to variant n.
    const WORD base = topology % 4;
    const bool dcFeedback = topology >= 4;
    if (base == 0) {
        part("\r\n  Capacitor 1:  ");
        m_Capacitor1.WriteSummaryShort(file);
    }
    if (base <= 2) {
        part("\r\n  Capacitor 2:  ");
        m_Capacitor2.WriteSummaryShort(file);
    }
    if (base != 2) {
        part("\r\n  Capacitor 3:  ");
        m_Capacitor3.WriteSummaryShort(file);
    }
    part("\r\n  Operational Amplifier:  ");
    m_OpAmp.WriteSummary(file);
    part("\r\n  Resistor 1:  ");
    m_Resistor1.WriteSummaryShort(file);
    if (base == 0) {
        part("\r\n  Resistor 2:  ");
        m_Resistor2.WriteSummaryShort(file);
    }
    if (base <= 2) {
        part("\r\n  Resistor 3:  ");
        m_Resistor3.WriteSummaryShort(file);
    }
    if (dcFeedback) {
        part("\r\n  Resistor Feedback:  ");
        m_ResistorFeedback.WriteSummaryShort(file);
    }
    part("\r\n  Undervoltage Lock Out:  ");
    m_UnderVoltLockOut.WriteSummary(file);
    part("\r\n  Voltage Source VRef:  ");
    m_VoltageSourceVRef.WriteSummary(file, 0);
    return TRUE;
}

void CVoltageErrorAmp::CheckChosen(BOOL report) {
    // The flag is set valid first, so a chosen topology always leaves it valid.
    m_bValid = 1;
    if (GetTopology() == kTopologyNotChosen) {
        m_bValid = 0;
        // The message is raised only when the caller asks for a report.
        if (report) ReportMessage(52120, TRUE);
    }
}

void CVoltageErrorAmp::ForEachPartNumber(const NumberVisitor& visit) {
    // The captions follow RecordsOf order, one for each record.
    VisitParts(RecordsOf(*this),
               std::array{"Capacitor 1", "Capacitor 2", "Capacitor 3", "Operational Amplifier", "Resistor 1", "Resistor 2",
                          "Resistor 3", "Resistor Feedback", "Undervoltage Lock Out", "Voltage Source VRef"},
               visit);
}

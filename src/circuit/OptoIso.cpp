/*
 * Implements the opto-isolator section. Defaults, archiving, copying, comparison and part visiting
 * all run over the twelve part records that RecordsOf lists in one fixed order, so a record added
 * there takes part in all of them at once. WriteSummary writes the section label and then only the
 * parts that the chosen variant uses. CheckChosen marks the section invalid when no variant is
 * chosen or when the driver source lies outside 0 to 4. A section built by the constructor starts
 * at variant 6, which the summary writes as "None" with no parts.
 */
#include "circuit/OptoIso.h"

#include "platform/core/Fields.h"
#include "records/Record.h"
#include "records/Utils.h"

namespace {
// Registers the class with the framework under the same name that StaticClassName returns.
fw::RegisterClass<COptoIsolator> g_register("COptoIsolator");
constexpr UINT kLabelBase = 51710;
}  // namespace

COptoIsolator::COptoIsolator() { COptoIsolator::InitDefaults(TRUE); }

void COptoIsolator::InitDefaults(BOOL withBase) {
    // Only the constructor passes TRUE, which resets the section base and sets variant 6.
    // SetDefaults passes FALSE, so the chosen variant survives a reset of the parts.
    if (withBase) {
        InitSectionBase();
        SetTopology(kTopologyNone);
    }
    m_strTag = kOptoIsolatorTag;
    // The fold expression calls InitDefaults on every record, in RecordsOf order.
    std::apply([](auto&... r) { (r.InitDefaults(), ...); }, RecordsOf(*this));
}

void COptoIsolator::SetDefaults() {
    InitDefaults(FALSE);
    // After InitDefaults has reset the parts, each record also gets SetDefaults(0); all twelve
    // receive the same argument.
    std::apply([](auto&... r) { (r.SetDefaults(0), ...); }, RecordsOf(*this));
}

void COptoIsolator::Serialize(fw::Archive& ar) {
    // Reads or writes the tag and then the twelve records in RecordsOf order, so reordering
    // RecordsOf changes the file layout.
    SerializeSectionRecord(ar, kOptoIsolatorTag, kModuleOptoIso, 10100, RecordsOf(*this));
}

COptoIsolator& COptoIsolator::operator=(const COptoIsolator& other) {
    // The self-assignment guard keeps the base and the records from being copied onto themselves.
    if (this == &other) return *this;
    CSection::operator=(other);
    fw::CopyFields(RecordsOf(*this), RecordsOf(other));
    return *this;
}

BOOL COptoIsolator::operator!=(const COptoIsolator& other) const {
    // The part records are compared first and the base last; a difference in either one gives
    // TRUE.
    if (fw::FieldsDiffer(RecordsOf(*this), RecordsOf(other))) return TRUE;
    return CSection::operator!=(other);
}

BOOL COptoIsolator::WriteSummary(fw::File& file) {
    auto part = [&file](const char* caption) { file.Write(std::string(caption)); };
    part("\r\n\r\nOpto-Isolator:  ");
    WriteLabel(file, kLabelBase);
    const WORD topology = GetTopology();
    // Variant 6 writes only "None" and skips every part.
    if (topology == kTopologyNone) {
        part("\r\n  None");
        return TRUE;
    }
    // Every other value, "not chosen" included, lists the common parts.
    part("\r\n  Driver Source:  ");
    m_DriverSource.WriteSummary(file);
    part("\r\n  Drive Resistor:  ");
    m_DriveResistor.WriteSummaryShort(file);
    part("\r\n  Diode LED:  ");
    m_DiodeLED.WriteSummaryShort(file);
    // The drive transistor is listed only for variants 1 and 3.
    if (topology == 1 || topology == 3) {
        part("\r\n  Drive Transistor:  ");
        m_DriveTransistor.WriteSummary(file);
    }
    part("\r\n  Bias Voltage:  ");
    m_BiasVoltage.WriteSummary(file);
    part("\r\n  Photo Transistor:  ");
    m_PhotoTransistor.WriteSummary(file);
    part("\r\n  Load Resistor:  ");
    m_LoadResistor.WriteSummaryShort(file);

    auto poleCapacitor = [&] {
        part("\r\n  Pole Capacitor:  ");
        m_PoleCapacitor.WriteSummaryShort(file);
    };
    auto opAmpInverter = [&] {
        part("\r\n  Resistor Amp1:  ");
        m_ResistorAmp1.WriteSummaryShort(file);
        part("\r\n  Resistor Amp2:  ");
        m_ResistorAmp2.WriteSummaryShort(file);
        part("\r\n  Operational Amplifier:  ");
        m_OpAmp.WriteSummary(file);
        part("\r\n  Voltage Source VRef:  ");
        m_VoltageSourceVRef.WriteSummary(file, 0);
    };
    // Variants 0 and 1 add nothing beyond the common parts. Variant 2 adds the pole capacitor,
    // variants 3 and 4 add the op-amp group, and variant 5 adds both. For example, variant 3
    // writes the drive transistor plus Amp1, Amp2, the op amp and VRef. Not chosen writes "Not
    // Selected" after the common parts. Any other value logs internal code 10102, and the method
    // still returns TRUE.
    switch (topology) {
    case 0:
    case 1:
        break;
    case 2:
        poleCapacitor();
        break;
    case 3:
    case 4:
        opAmpInverter();
        break;
    case 5:
        poleCapacitor();
        opAmpInverter();
        break;
    case kTopologyNotChosen:
        part("\r\n  Not Selected");
        break;
    default:
        ReportMessage1(kModuleOptoIso, 10102, FALSE);
        break;
    }
    return TRUE;
}

void COptoIsolator::CheckChosen(BOOL report) {
    // Validity is assumed first and then cleared by either failing check.
    m_bValid = 1;
    if (GetTopology() == kTopologyNotChosen) {
        m_bValid = 0;
        if (report) ReportMessage(52113, TRUE);
        return;
    }
    const int32_t driver = m_DriverSource.m_nDriverSource;
    // Even with a variant chosen, a driver source outside 0 to 4 makes the section invalid, and
    // the same message 52113 is reported.
    if (driver < 0 || driver > 4) {
        m_bValid = 0;
        if (report) ReportMessage(52113, TRUE);
    }
}

void COptoIsolator::ForEachPartNumber(const NumberVisitor& visit) {
    // The twelve captions follow the RecordsOf order, one caption per record.
    VisitParts(RecordsOf(*this),
               std::array{"Driver Source", "Diode LED", "Drive Resistor", "Drive Transistor", "Bias Voltage",
                          "Photo Transistor", "Load Resistor", "Pole Capacitor", "Resistor Amp 1", "Resistor Amp 2",
                          "Operational Amplifier", "Voltage Source VRef"},
               visit);
}

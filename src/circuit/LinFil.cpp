/*
 * Holds the line-filter section: the line source type, the three line records (voltage,
 * inductance, resistance) and seven filter part records. RecordsOf fixes one order that reset,
 * archive, copy, comparison and part naming all share, so the file layout and the `!=` test stay
 * in step. A load reads the section base first, then this record's header, the source type and the
 * records. An unknown source type or variant becomes not chosen and is noted. CheckChosen,
 * WriteSummary and ForEachPartNumber pick out the parts each variant uses.
 */
#include "circuit/LinFil.h"
#include "analysis/context/AnalPartNames.h"

#include "circuit/LoadCheck.h"
#include "platform/core/Fields.h"
#include "records/Record.h"
#include "records/Utils.h"

namespace {
// Registered under the same name that StaticClassName returns.
fw::RegisterClass<CLineFilter> g_register("CLineFilter");

// Source types 0 to 3 (SOURCE_3_PHASE_AC) and the not-chosen value pass; for example 4 fails and
// is replaced at load.
bool IsKnownSourceType(WORD type) { return type <= CLineFilter::SOURCE_3_PHASE_AC || type == kTopologyNotChosen; }
// Variants 0 to 9 (FILTER_NONE) and the not-chosen value pass; 10 and above, other than not
// chosen, fail.
bool IsKnownVariant(WORD variant) { return variant <= CLineFilter::FILTER_NONE || variant == kTopologyNotChosen; }
}  // namespace

// Serialize's fallback at a bad header passes FALSE, so the base that CSection::Serialize has just
// read is not reset.
void CLineFilter::InitDefaults(BOOL withBase) {
    if (withBase) InitSectionBase();
    m_strTag = kLineFilterTag;
    m_wLineSourceType = kTopologyNotChosen;
    m_bSourceTypeReplaced = false;
    // Resets every record, the line voltage, inductance and resistance included, unlike
    // SetDefaults.
    std::apply([](auto&... record) { (record.InitDefaults(), ...); }, RecordsOf(*this));
}

// Each filter part is cleared first, then given a preset. Capacitors and damping resistors take 0
// and inductors take 1; ApplyNonePresets gives inductors 0 and resistors 1 instead.
void CLineFilter::SetDefaults() {
    m_CapacitorIn.InitDefaults();
    m_CapacitorDamp.InitDefaults();
    m_ResistorDamp1.InitDefaults();
    m_InductorIn1.InitDefaults();
    m_InductorDamp.InitDefaults();
    m_InductorIn2.InitDefaults();
    m_ResistorDamp2.InitDefaults();
    m_CapacitorIn.SetDefaults(0);
    m_CapacitorDamp.SetDefaults(0);
    m_InductorIn1.SetDefaults(1);
    m_InductorIn2.SetDefaults(1);
    m_InductorDamp.SetDefaults(1);
    m_ResistorDamp1.SetDefaults(0);
    m_ResistorDamp2.SetDefaults(0);
}

void CLineFilter::Serialize(fw::Archive& ar) {
    // The base goes first so that m_wTopology is already read when it is checked below.
    CSection::Serialize(ar);
    // The check only asks whether a variant was chosen, so a variant that no
    // dialog offers would pass it.
    if (!ar.IsStoring() && !IsKnownVariant(m_wTopology)) ReplaceVariantAtOpen(kModuleLinFil, 603);
    // The store order is header, source type, then the records in RecordsOf order; the load below
    // must read in exactly this order.
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        ar.WriteU16(m_wLineSourceType);
        fw::StoreFields(ar, RecordsOf(*this));
        return;
    }
    // A negative result ends the load of this record, leaving the source type and records unread.
    if (ReadRecordHeader(ar, m_strTag, kLineFilterTag, kModuleLinFil, 600, [this] { InitDefaults(FALSE); }) < 0)
        return;
    m_wLineSourceType = ar.ReadU16();
    // Left not chosen, the section no longer passes its check: the design is not complete.
    if (!CheckRead(m_wLineSourceType, IsKnownSourceType(m_wLineSourceType), WORD(kTopologyNotChosen), "line filter",
                   "line source type")) {
        // CheckRead has already set the type to not chosen and noted it. The flag lets
        // SourceTypeLeftNotChosenAtOpen tell this case apart from a type the user never chose.
        m_bValid = 0;
        m_bSourceTypeReplaced = true;
        LogDamagedValue(kModuleLinFil, 603);
    }
    fw::LoadFields(ar, RecordsOf(*this));
}

// m_bSourceTypeReplaced is not copied, so it stays with the target.
CLineFilter& CLineFilter::operator=(const CLineFilter& other) {
    CSection::operator=(other);
    m_wLineSourceType = other.m_wLineSourceType;
    fw::CopyFields(RecordsOf(*this), RecordsOf(other));
    return *this;
}

// The source type and records are compared first, and m_bSourceTypeReplaced is not compared.
BOOL CLineFilter::operator!=(const CLineFilter& other) const {
    if (m_wLineSourceType != other.m_wLineSourceType || fw::FieldsDiffer(RecordsOf(*this), RecordsOf(other)))
        return TRUE;
    return CSection::operator!=(other);
}

// Writes the source kind, then the line records only for a known kind, then the parts of the
// chosen variant. Variants 0 to 2 are one-stage and variants 3 to 8 are two-stage.
BOOL CLineFilter::WriteSummary(fw::File& file) {
    auto part = [&file](const char* caption, const auto& record) {
        file.Write(std::string(caption));
        record.WriteSummary(file);
    };

    switch (m_wLineSourceType) {
        case SOURCE_DC: file.Write(std::string("\r\n\r\nLine Source:  DC")); break;
        case SOURCE_1_PHASE_AC: file.Write(std::string("\r\n\r\nLine Source:  Single Phase AC")); break;
        case SOURCE_2_PHASE_AC: file.Write(std::string("\r\n\r\nLine Source:  Two Phase AC")); break;
        case SOURCE_3_PHASE_AC: file.Write(std::string("\r\n\r\nLine Source:  Three Phase AC")); break;
        default:
            file.Write(std::string("\r\n\r\nLine Source:"));
            file.Write(std::string("\r\n  Not Selected"));
            break;
    }
    // Not chosen (or any value above 3) skips the line voltage, inductance and resistance.
    if (m_wLineSourceType <= SOURCE_3_PHASE_AC) {
        part("\r\n  Line Voltage:  ", m_LineVoltage);
        part("\r\n  Line Inductance:  ", m_LineInductance);
        part("\r\n  Line Resistance:  ", m_LineResistance);
    }

    file.Write(std::string("\r\n\r\nLine Filter:  "));
    WriteLabel(file, kFirstLabel);
    const WORD variant = m_wTopology;
    // One-stage variants use m_InductorIn2 under the title "Inductor In". For example, variant 2
    // writes Inductor In, Resistor Damp (m_ResistorDamp2) and Inductor Damp.
    if (variant <= 2) {
        part("\r\n  Inductor In:  ", m_InductorIn2);
        if (variant >= 1) part("\r\n  Resistor Damp:  ", m_ResistorDamp2);
        if (variant == 2) part("\r\n  Inductor Damp:  ", m_InductorDamp);
        return TRUE;
    }
    if (variant <= 8) {
        part("\r\n  Inductor In1:  ", m_InductorIn1);
        part("\r\n  Inductor In2:  ", m_InductorIn2);
        part("\r\n  Capacitor In:  ", m_CapacitorIn);
        // Variant 3 reaches the default case and lists only the two inductors and the input
        // capacitor.
        switch (variant) {
            case 4:
                part("\r\n  Capacitor Damp:  ", m_CapacitorDamp);
                part("\r\n  Resistor Damp:  ", m_ResistorDamp1);
                break;
            case 5: part("\r\n  Resistor Damp:  ", m_ResistorDamp2); break;
            case 6:
                part("\r\n  Resistor Damp:  ", m_ResistorDamp2);
                part("\r\n  Inductor Damp:  ", m_InductorDamp);
                break;
            case 7:
            case 8:
                part("\r\n  Capacitor Damp:  ", m_CapacitorDamp);
                part("\r\n  Resistor Damp1:  ", m_ResistorDamp1);
                part("\r\n  Resistor Damp2:  ", m_ResistorDamp2);
                if (variant == 8) part("\r\n  Inductor Damp:  ", m_InductorDamp);
                break;
            default: break;
        }
        return TRUE;
    }
    // Only 9, not chosen, or an unlisted value get here; an unlisted value is reported with code
    // 602 and writes no parts.
    if (variant == FILTER_NONE)
        file.Write(std::string("\r\n  None"));
    else if (variant == kTopologyNotChosen)
        file.Write(std::string("\r\n  Not Selected"));
    else
        ReportMessage1(kModuleLinFil, 602, FALSE);
    return TRUE;
}

// Starts valid, and each failed test clears m_bValid. Every test runs, so one call can report
// several messages.
void CLineFilter::CheckChosen(BOOL report) {
    m_bValid = 1;
    auto fail = [this, report](UINT message) {
        m_bValid = 0;
        if (report) ReportMessage(message, TRUE);
    };
    const double ac = m_LineVoltage.GetACPeakMagnitude();
    if (m_wLineSourceType == kTopologyNotChosen) fail(52111);
    // Neither an AC peak nor a DC magnitude is set, so the line supplies nothing.
    if (ac == 0.0 && m_LineVoltage.GetDCMagnitude() == 0.0) fail(52091);
    // The analysis divides by the line frequency.
    if (ac != 0.0 && !(m_LineVoltage.GetACFrequency() > 0.0)) fail(52092);
    if (m_wTopology == kTopologyNotChosen) fail(52109);
}

// Variant 4 uses only m_ResistorDamp1 (see WriteSummary), so that one is titled without a number.
const char* CLineFilter::ResistorDamp1Title(WORD variant) { return variant == 4 ? "Resistor Damp" : "Resistor Damp1"; }

// Variants 1, 2, 5 and 6 use only m_ResistorDamp2, matching the captions WriteSummary gives them.
const char* CLineFilter::ResistorDamp2Title(WORD variant) {
    return variant == 1 || variant == 2 || variant == 5 || variant == 6 ? "Resistor Damp" : "Resistor Damp2";
}

void CLineFilter::ForEachPartNumber(const NumberVisitor& visit) {
    // The one-stage variants call Inductor In2 "Inductor In".
    const WORD v = m_wTopology;
    // Names line up by position with RecordsOf: index 6 is m_InductorIn2, and 8 and 9 are the two
    // damping resistors.
    std::array names{"Line Inductance", "Line Resistance", "Line Voltage", "Capacitor In", "Capacitor Damp",
                     PartTitle(LossPart::kLineFirst), PartTitle(LossPart::kLineSecond), PartTitle(LossPart::kLineDamping), "Resistor Damp1", "Resistor Damp2"};
    if (v <= 2) names[6] = PartTitle(LossPart::kLineOnly);
    names[8] = ResistorDamp1Title(v);
    names[9] = ResistorDamp2Title(v);
    // VisitParts pairs each record with the name at the same index.
    VisitParts(RecordsOf(*this), names, visit);
}

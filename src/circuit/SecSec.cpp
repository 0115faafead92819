/*
 * Holds one output's secondary section: two rectifiers, each a diode with an optional transistor
 * for synchronous rectification. Archive, copy and comparison all walk the FieldsOf list after the
 * base class's part, so the three agree on field order. WriteSummary prints the output heading and
 * the rectifiers. CheckChosen reads the current document's primary section to drop a variant the
 * primary variant does not allow, then, with synchronous rectification, tests the transistor
 * rectifiers against the primary switches for cross conduction.
 */
#include "circuit/SecSec.h"

#include "circuit/DocServices.h"
#include "circuit/PriSec.h"
#include "platform/core/Fields.h"
#include "records/Utils.h"

namespace {
fw::RegisterClass<CSecondarySection> g_register("CSecondarySection");
// WriteLabel writes string kLabelBase + topology, so variant 0 prints string 51640.
constexpr UINT kLabelBase = 51640;
// Logged when a stored output number disagrees with the section's position; 1300 is the own header
// code, 1301 a wrong schema, and 1302 an unknown variant in the summary.
constexpr int kCodeOutputNumberMismatch = 1303;
}  // namespace

CSecondarySection::CSecondarySection() { CSecondarySection::InitDefaults(TRUE); }

// With FALSE, topology and output number stay and only this class's fields reset; that is the
// fallback of a damaged own header.
void CSecondarySection::InitDefaults(BOOL withBase) {
    COutputSection::InitDefaults(withBase);
    m_strTag = kSecondarySectionTag;
    m_bSynchronous = 0;
    m_nRectifier1Kind = NON_SYNCHRONOUS;
    m_nRectifier2Kind = NON_SYNCHRONOUS;
    m_DiodeRectifier1.InitDefaults();
    m_DiodeRectifier2.InitDefaults();
    m_TransistorRectifier1.InitDefaults();
    m_TransistorRectifier2.InitDefaults();
}

void CSecondarySection::SetDefaults() {
    InitDefaults(FALSE);
    SetSynchronous(0);
    SetRectifier1Kind(NON_SYNCHRONOUS);
    SetRectifier2Kind(NON_SYNCHRONOUS);
    m_DiodeRectifier1.SetDefaults(0);
    m_DiodeRectifier2.SetDefaults(0);
    m_TransistorRectifier1.SetDefaults(0);
    m_TransistorRectifier2.SetDefaults(0);
}

void CSecondarySection::Serialize(fw::Archive& ar) {
    // The header code and the FieldsOf order fix the file layout; reordering FieldsOf makes
    // existing files read into the wrong fields.
    SerializeOutputRecord(ar, {kSecondarySectionTag, kModuleSecSec, 1300, kCodeOutputNumberMismatch},
                          FieldsOf(*this));
}

CSecondarySection& CSecondarySection::operator=(const CSecondarySection& other) {
    if (this == &other) return *this;
    COutputSection::operator=(other);
    // The base copies neither tag; the own fields follow the archive's FieldsOf list.
    fw::CopyFields(FieldsOf(*this), FieldsOf(other));
    return *this;
}

BOOL CSecondarySection::operator!=(const CSecondarySection& other) const {
    if (fw::FieldsDiffer(FieldsOf(*this), FieldsOf(other))) return TRUE;
    return COutputSection::operator!=(other);
}

BOOL CSecondarySection::WriteSummary(fw::File& file) {
    static const char* const kHeaders[] = {"\r\n\r\nSecondary Section 1:  ", "\r\n\r\nSecondary Section 2:  ",
                                           "\r\n\r\nSecondary Section 3:  ", "\r\n\r\nSecondary Section 4:  "};
    auto part = [&file](const char* caption) { file.Write(std::string(caption)); };
    WriteOutputHeading(file, kHeaders, "\r\n\r\nSecondary Section:  ", kLabelBase);
    // Variant 0 is the only listed one (the section table gives this class one variant); any other
    // value but 999 is reported under 1302, and the summary still returns TRUE.
    switch (GetTopology()) {
    case 0:
        part("\r\n  Diode Rectifier 1:  ");
        m_DiodeRectifier1.WriteSummary(file, 0);
        // SYNCHRONOUS is 0, so the transistor is printed only for kind 0.
        if (m_nRectifier1Kind == SYNCHRONOUS) {
            part("\r\n  Transistor Rectifier 1:  ");
            m_TransistorRectifier1.WriteSummary(file);
        }
        part("\r\n  Diode Rectifier 2:  ");
        m_DiodeRectifier2.WriteSummary(file, 0);
        if (m_nRectifier2Kind == SYNCHRONOUS) {
            part("\r\n  Transistor Rectifier 2:  ");
            m_TransistorRectifier2.WriteSummary(file);
        }
        break;
    case kTopologyNotChosen:
        part("\r\n  Not Selected");
        break;
    default:
        ReportMessage1(kModuleSecSec, 1302, FALSE);
        break;
    }
    return TRUE;
}

void CSecondarySection::CheckChosen(BOOL report) {
    // Messages count outputs from 1: output number 2 is named output 3.
    const int outputShown = m_wOutputNumber + 1;
    auto fail = [&](UINT message) {
        m_bValid = 0;
        if (report) ReportMessage1(message, outputShown, TRUE);
    };
    // Valid unless a check below fails; a disabled output returns valid before any check.
    m_bValid = 1;
    CDocServices* doc = GetCurrentDoc();
    if (!IsOutputEnabled()) return;
    const CPrimarySection* primary = doc ? doc->GetPrimarySection() : nullptr;
    const WORD p = primary ? primary->GetTopology() : kTopologyNotChosen;
    // Only a real change marks the design: a section already not chosen would
    // otherwise make every check (and every reopening) ask to save.
    if (p <= CPrimarySection::ACTIVE_CLAMP_RESISTOR && GetTopology() != 0 && GetTopology() != kTopologyNotChosen) {
        SetTopology(kTopologyNotChosen);
        doc->SetModifiedFlag(TRUE);
    }
    if (GetTopology() == kTopologyNotChosen) {
        fail(52118);
        return;
    }
    if (!m_bSynchronous || !primary) return;
    // The timings sum the switches' and the transistor rectifiers' times.
    const std::string own = "secondary section of output " + std::to_string(outputShown);
    // Each named with the times that overlap.
    auto cross = [&](UINT message, const SwitchTimes& on, const SwitchTimes& off) {
        // Flags the pair when the incoming switch is fully on before the outgoing one is fully
        // off: 20 ns delay + 10 ns rise = 30 ns against 25 ns delay + 15 ns fall = 40 ns is
        // flagged; 40 against 40 is not.
        if (!(on.onDelay.seconds + on.rise.seconds < off.offDelay.seconds + off.fall.seconds)) return;
        if (KnockOnOfRefused({"primary section", own})) return;
        m_bValid = 0;
        if (report)
            ReportText(WithFigures(message, CrossConductionFigures(on.onDelay, on.rise, off.offDelay, off.fall)).c_str(),
                       TRUE);
    };
    const SwitchTimes q1 = TimesOf(m_TransistorRectifier1, "Transistor Rectifier 1", own);
    const SwitchTimes q2 = TimesOf(m_TransistorRectifier2, "Transistor Rectifier 2", own);
    if (primary->HasClampSwitch()) {
        const SwitchTimes sw2 = TimesOf(primary->GetSwitchSW2(), primary->SwitchTitle(2), "primary section");
        // Tested in both orders, as either switch can be the one turning on while the other turns
        // off.
        cross(52031, q1, sw2);
        cross(52031, sw2, q1);
    }
    // SW1 is tested only against rectifier 2, and only for variant 0 with a chosen primary.
    if (p != kTopologyNotChosen && GetTopology() == 0) {
        const SwitchTimes sw1 = TimesOf(primary->GetSwitchSW1(), primary->SwitchTitle(1), "primary section");
        cross(52133, q2, sw1);
        cross(52133, sw1, q2);
    }
}

void CSecondarySection::ForEachPartNumber(const NumberVisitor& visit) {
    // Names follow the tuple's order; VisitParts refuses at compile time a count that differs.
    VisitParts(std::tie(m_DiodeRectifier1, m_DiodeRectifier2, m_TransistorRectifier1, m_TransistorRectifier2),
               std::array{"Diode Rectifier 1", "Diode Rectifier 2", "Transistor Rectifier 1", "Transistor Rectifier 2"},
               visit);
}

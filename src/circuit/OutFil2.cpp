/*
 * Implements the second-stage output filter of one output, which holds two capacitors, two
 * inductors and two resistors. RecordsOf ties the six records together, and that one tuple drives
 * default setup, archiving, copying, comparison and part-number visiting, so all of them share one
 * record order. WriteSummary writes the heading first and then decides by topology. A topology of
 * 0 means no filter. Values 1 to 6 pick the parts to list, in the order given in kVariants. Larger
 * values report message 1052 and write no parts.
 */
#include "circuit/OutFil2.h"
#include "analysis/context/AnalPartNames.h"

#include <vector>

#include "platform/core/Fields.h"
#include "records/Utils.h"

namespace {
// Registers the class under the same name that StaticClassName returns.
fw::RegisterClass<C2StgOutputFilter> g_register("C2StgOutputFilter");
constexpr UINT kLabelBase = 51670;
constexpr int kCodeOutputNumberMismatch = 1053;

// These tags only set the order of the summary: that order comes from each kVariants row, not from
// the order of this enum.
enum Part { kCapOut2, kIndOut2, kIndOut3, kCapDamp2, kResDamp2, kResDamp3 };
}  // namespace

// The qualified call binds to this class's InitDefaults, and TRUE asks the output-section base to
// set up its defaults as well.
C2StgOutputFilter::C2StgOutputFilter() { C2StgOutputFilter::InitDefaults(TRUE); }

void C2StgOutputFilter::InitDefaults(BOOL withBase) {
    // Unlike the primary section, this passes withBase on to the base, and the base decides what
    // it means.
    COutputSection::InitDefaults(withBase);
    m_strTag = k2StgOutputFilterTag;
    // The fold calls InitDefaults on every record in RecordsOf order, so a newly added record is
    // reset once it is added to the tie.
    std::apply([](auto&... r) { (r.InitDefaults(), ...); }, RecordsOf(*this));
}

void C2StgOutputFilter::SetDefaults() {
    // FALSE leaves the base section's own settings as they are, and only the records are reset
    // before their individual defaults are applied.
    InitDefaults(FALSE);
    m_CapacitorOut2.SetDefaults(0);
    m_CapacitorDamp2.SetDefaults(0);
    m_InductorOut2.SetDefaults(1);
    m_InductorOut3.SetDefaults(1);
    m_ResistorDamp2.SetDefaults(0);
    m_ResistorDamp3.SetDefaults(0);
}

void C2StgOutputFilter::Serialize(fw::Archive& ar) {
    // The archive holds the records in RecordsOf order, and 1053 is the output-number mismatch
    // code used when reading.
    SerializeOutputRecord(ar, {k2StgOutputFilterTag, kModuleOutFil2, 1050, kCodeOutputNumberMismatch}, RecordsOf(*this));
}

C2StgOutputFilter& C2StgOutputFilter::operator=(const C2StgOutputFilter& other) {
    // The self-assignment guard skips copying onto itself, and the base part is copied before the
    // records.
    if (this == &other) return *this;
    COutputSection::operator=(other);
    fw::CopyFields(RecordsOf(*this), RecordsOf(other));
    return *this;
}

BOOL C2StgOutputFilter::operator!=(const C2StgOutputFilter& other) const {
    // Any differing record is enough to return TRUE, and only when all six match does the base
    // comparison decide.
    if (fw::FieldsDiffer(RecordsOf(*this), RecordsOf(other))) return TRUE;
    return COutputSection::operator!=(other);
}

BOOL C2StgOutputFilter::WriteSummary(fw::File& file) {
    static const char* const kHeaders[] = {
        "\r\n\r\nSecond Stage Output Filter 1:  ", "\r\n\r\nSecond Stage Output Filter 2:  ",
        "\r\n\r\nSecond Stage Output Filter 3:  ", "\r\n\r\nSecond Stage Output Filter 4:  "};
    // Parts of variants 1 to 6, in summary order.
    static const std::vector<Part> kVariants[] = {
        {kCapOut2, kIndOut2},
        {kCapOut2, kIndOut2, kResDamp2},
        {kIndOut2, kCapOut2, kCapDamp2, kResDamp3},
        {kCapOut2, kIndOut2, kIndOut3, kResDamp2},
        {kCapDamp2, kCapOut2, kIndOut2, kResDamp2, kResDamp3},
        {kCapDamp2, kCapOut2, kIndOut2, kIndOut3, kResDamp2, kResDamp3},
    };
    auto part = [&file](const char* caption) { file.Write(std::string(caption)); };
    WriteOutputHeading(file, kHeaders, "\r\n\r\nSecond Stage Output Filter:  ", kLabelBase);

    // Example: topology 3 selects kVariants[2] and lists Inductor Out 2, Capacitor Out 2,
    // Capacitor Damp 2 and Resistor Damp 3.
    const WORD topology = GetTopology();
    if (topology == kTopologyNotChosen) {
        part("\r\n  Not Selected");
        return TRUE;
    }
    if (topology == 0) {
        part("\r\n  None");
        return TRUE;
    }
    // WORD is unsigned, so this bound keeps topology - 1 within the six rows, and the function
    // still returns TRUE after the report.
    if (topology > 6) {
        ReportMessage1(kModuleOutFil2, 1052, FALSE);
        return TRUE;
    }
    for (Part p : kVariants[topology - 1]) {
        switch (p) {
        case kCapOut2:
            part("\r\n  Capacitor Out 2:  ");
            m_CapacitorOut2.WriteSummary(file);
            break;
        case kIndOut2:
            part("\r\n  Inductor Out 2:  ");
            m_InductorOut2.WriteSummary(file);
            break;
        case kIndOut3:
            part("\r\n  Inductor Out 3:  ");
            m_InductorOut3.WriteSummary(file);
            break;
        case kCapDamp2:
            part("\r\n  Capacitor Damp 2:  ");
            m_CapacitorDamp2.WriteSummary(file);
            break;
        case kResDamp2:
            part("\r\n  Resistor Damp 2:  ");
            m_ResistorDamp2.WriteSummary(file);
            break;
        case kResDamp3:
            part("\r\n  Resistor Damp 3:  ");
            m_ResistorDamp3.WriteSummary(file);
            break;
        }
    }
    return TRUE;
}

void C2StgOutputFilter::CheckChosen(BOOL report) { CheckOutputChosen(report, 52100); }

void C2StgOutputFilter::ForEachPartNumber(const NumberVisitor& visit) {
    // The titles follow RecordsOf order position by position: the third and fourth entries title
    // Inductor Out 2 and Inductor Out 3 through PartTitle.
    VisitParts(RecordsOf(*this),
               std::array{"Capacitor Damp2", "Capacitor Out2", PartTitle(LossPart::kSecondStage), PartTitle(LossPart::kOutputDamping), "Resistor Damp2",
                          "Resistor Damp3"},
               visit);
}

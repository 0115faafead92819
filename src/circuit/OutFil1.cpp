/*
 * Implements the first-stage output filter of one output, built from ten part records. They are
 * archived, copied, compared and visited in the RecordsOf order that follows the output number.
 * Variants 0 to 3 combine two options. Damping (variants 1 and 3) adds the damping capacitor and
 * resistor. Capacitor current sensing (variants 2 and 3) adds the sense diode, transformer, sense
 * and bias resistors, bias capacitor and bias source. WriteSummary writes exactly the parts of the
 * chosen variant; not chosen writes "Not Selected", and a variant above 3 logs code 1002.
 */
#include "circuit/OutFil1.h"
#include "analysis/context/AnalPartNames.h"

#include "platform/core/Fields.h"
#include "records/Utils.h"

namespace {
fw::RegisterClass<C1StgOutputFilter> g_register("C1StgOutputFilter");
constexpr UINT kLabelBase = 51660;
constexpr int kCodeOutputNumberMismatch = 1003;
}  // namespace

C1StgOutputFilter::C1StgOutputFilter() { C1StgOutputFilter::InitDefaults(TRUE); }

// The output section base is initialised first; then the tag is set and every record is reset.
void C1StgOutputFilter::InitDefaults(BOOL withBase) {
    COutputSection::InitDefaults(withBase);
    m_strTag = k1StgOutputFilterTag;
    std::apply([](auto&... r) { (r.InitDefaults(), ...); }, RecordsOf(*this));
}

void C1StgOutputFilter::SetDefaults() {
    InitDefaults(FALSE);
    // The current sense diode alone gets SetDefaults(1); every other part gets 0.
    m_CapacitorOut1.SetDefaults(0);
    m_CapacitorDamp1.SetDefaults(0);
    m_CapacitorBias.SetDefaults(0);
    m_ResistorDamp1.SetDefaults(0);
    m_ResistorCapSense.SetDefaults(0);
    m_ResistorBias1.SetDefaults(0);
    m_ResistorBias2.SetDefaults(0);
    m_CurrentSenseDiode.SetDefaults(1);
    m_CurrentSenseTransformer.SetDefaults(0);
    m_VoltageSourceVBias.SetDefaults(0);
}

void C1StgOutputFilter::Serialize(fw::Archive& ar) {
    // Passes the tag, the module, codes 1000 and 1003, and the records in RecordsOf order.
    SerializeOutputRecord(ar, {k1StgOutputFilterTag, kModuleOutFil1, 1000, kCodeOutputNumberMismatch}, RecordsOf(*this));
}

C1StgOutputFilter& C1StgOutputFilter::operator=(const C1StgOutputFilter& other) {
    // The self-assignment guard skips copying the base and the records onto themselves.
    if (this == &other) return *this;
    COutputSection::operator=(other);
    fw::CopyFields(RecordsOf(*this), RecordsOf(other));
    return *this;
}

BOOL C1StgOutputFilter::operator!=(const C1StgOutputFilter& other) const {
    // The records are compared before the output section base.
    if (fw::FieldsDiffer(RecordsOf(*this), RecordsOf(other))) return TRUE;
    return COutputSection::operator!=(other);
}

BOOL C1StgOutputFilter::WriteSummary(fw::File& file) {
    static const char* const kHeaders[] = {
        "\r\n\r\nFirst Stage Output Filter 1:  ", "\r\n\r\nFirst Stage Output Filter 2:  ",
        "\r\n\r\nFirst Stage Output Filter 3:  ", "\r\n\r\nFirst Stage Output Filter 4:  "};
    auto part = [&file](const char* caption) { file.Write(std::string(caption)); };
    WriteOutputHeading(file, kHeaders, "\r\n\r\nOutput Filter:  ", kLabelBase);

    const WORD topology = GetTopology();
    if (topology == kTopologyNotChosen) {
        part("\r\n  Not Selected");
        return TRUE;
    }
    // Any variant above 3 logs code 1002 and lists no parts, since only 0 to 3 are known.
    if (topology > 3) {
        ReportMessage1(kModuleOutFil1, 1002, FALSE);
        return TRUE;
    }
    // Example: variant 2 gives sensing without damping; variant 0 lists Capacitor Out 1 alone.
    const bool damping = topology == 1 || topology == 3;
    const bool sensing = topology == 2 || topology == 3;
    part("\r\n  Capacitor Out 1:  ");
    m_CapacitorOut1.WriteSummary(file);
    if (sensing) {
        part("\r\n  Current Sense Diode:  ");
        m_CurrentSenseDiode.WriteSummary(file, 1);
        part("\r\n  Current Sense Transformer:  ");
        m_CurrentSenseTransformer.WriteSummary(file);
        part("\r\n  Resistor Cap Sense:  ");
        m_ResistorCapSense.WriteSummary(file);
        part("\r\n  Resistor Bias 1:  ");
        m_ResistorBias1.WriteSummary(file);
        part("\r\n  Resistor Bias 2:  ");
        m_ResistorBias2.WriteSummary(file);
        part("\r\n  Capacitor Bias:  ");
        m_CapacitorBias.WriteSummaryShort(file);
    }
    if (damping) {
        part("\r\n  Capacitor Damp 1:  ");
        m_CapacitorDamp1.WriteSummary(file);
        part("\r\n  Resistor Damp 1:  ");
        m_ResistorDamp1.WriteSummary(file);
    }
    // The bias source is written after the damping parts, so the summary order differs from the
    // record order.
    if (sensing) {
        part("\r\n  Voltage Source V Bias:  ");
        m_VoltageSourceVBias.WriteSummary(file, 0);
    }
    return TRUE;
}

void C1StgOutputFilter::CheckChosen(BOOL report) { CheckOutputChosen(report, 52099); }

void C1StgOutputFilter::ForEachPartNumber(const NumberVisitor& visit) {
    // The ten captions follow the RecordsOf order. The transformer's caption is the loss-part
    // title for capacitor sensing.
    VisitParts(RecordsOf(*this),
               std::array{"Capacitor Bias", "Capacitor Damp1", "Capacitor Out1", "Current Sense Diode", "Resistor Bias 1",
                          "Resistor Bias 2", "Resistor Cap Sense", "Resistor Damp1", PartTitle(LossPart::kCapacitorSense),
                          "Voltage Source V Bias"},
               visit);
}

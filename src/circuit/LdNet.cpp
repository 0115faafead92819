/*
 * Holds the five part records of one output's load network and archives, copies and compares them
 * in RecordsOf order after the COutputSection base. The topology, read through GetTopology,
 * decides which records the summary writes. Topologies 0 and 1 use only the second resistor and,
 * for 1, the second inductor. Topology 2 writes only the current source, and topology 3 writes all
 * five records.
 */
#include "circuit/LdNet.h"

#include "platform/core/Fields.h"
#include "records/Utils.h"

namespace {
fw::RegisterClass<CLoadNetwork> g_register("CLoadNetwork");
constexpr UINT kLabelBase = 51690;
constexpr int kCodeOutputNumberMismatch = 803;
}  // namespace

CLoadNetwork::CLoadNetwork() { CLoadNetwork::InitDefaults(TRUE); }

void CLoadNetwork::InitDefaults(BOOL withBase) {
    COutputSection::InitDefaults(withBase);
    m_strTag = kLoadNetworkTag;
    // Every record is reset through a fold over RecordsOf, so a record added to that tuple is
    // reset without another line here.
    std::apply([](auto&... r) { (r.InitDefaults(), ...); }, RecordsOf(*this));
}

void CLoadNetwork::SetDefaults() {
    InitDefaults(FALSE);
    m_InductorLoad1.SetDefaults(0);
    m_InductorLoad2.SetDefaults(0);
    m_ResistorLoad1.SetDefaults(0);
    // Only the second resistor gets argument 1 rather than 0. It is the resistor that topologies
    // 0, 1 and 3 write.
    m_ResistorLoad2.SetDefaults(1);
    m_CurrentSourceILoad.SetDefaults(0);
}

void CLoadNetwork::Serialize(fw::Archive& ar) {
    // The tag, module, code 800 and the output-number mismatch code 803 go to the shared output
    // routine, which archives the records in RecordsOf order.
    SerializeOutputRecord(ar, {kLoadNetworkTag, kModuleLdNet, 800, kCodeOutputNumberMismatch}, RecordsOf(*this));
}

CLoadNetwork& CLoadNetwork::operator=(const CLoadNetwork& other) {
    // Self-assignment returns early, before the base or the records are touched.
    if (this == &other) return *this;
    COutputSection::operator=(other);
    fw::CopyFields(RecordsOf(*this), RecordsOf(other));
    return *this;
}

BOOL CLoadNetwork::operator!=(const CLoadNetwork& other) const {
    // Records are compared before the base, and a difference in either makes the networks differ.
    if (fw::FieldsDiffer(RecordsOf(*this), RecordsOf(other))) return TRUE;
    return COutputSection::operator!=(other);
}

BOOL CLoadNetwork::WriteSummary(fw::File& file) {
    static const char* const kHeaders[] = {"\r\n\r\nLoad Network 1:  ", "\r\n\r\nLoad Network 2:  ",
                                           "\r\n\r\nLoad Network 3:  ", "\r\n\r\nLoad Network 4:  "};
    WriteOutputHeading(file, kHeaders, "\r\n\r\nLoad Network:  ", kLabelBase);
    auto part = [&file](const char* caption) { file.Write(std::string(caption)); };

    auto resistor = [&](const char* caption, const CResistor& r) {
        part(caption);
        r.WriteSummary(file);
    };
    auto inductor = [&](const char* caption, const CInductor& l) {
        part(caption);
        l.WriteSummary(file);
    };
    auto source = [&] {
        part("\r\n  Current Source I Load:  ");
        m_CurrentSourceILoad.WriteSummary(file, 1);
    };
    // Topology 0 writes the second resistor and 1 adds the second inductor. Topology 2 writes only
    // the source, and 3 writes both branches and the source. Any value other than these and
    // kTopologyNotChosen logs code 802 and still returns TRUE.
    switch (GetTopology()) {
    case 0:
        resistor("\r\n  Resistor Load:  ", m_ResistorLoad2);
        break;
    case 1:
        resistor("\r\n  Resistor Load:  ", m_ResistorLoad2);
        inductor("\r\n  Inductor Load:  ", m_InductorLoad2);
        break;
    case 2:
        source();
        break;
    case 3:
        resistor("\r\n  Resistor Load1:  ", m_ResistorLoad1);
        inductor("\r\n  Inductor Load1:  ", m_InductorLoad1);
        resistor("\r\n  Resistor Load2:  ", m_ResistorLoad2);
        inductor("\r\n  Inductor Load2:  ", m_InductorLoad2);
        source();
        break;
    case kTopologyNotChosen:
        part("\r\n  Not Selected");
        break;
    default:
        ReportMessage1(kModuleLdNet, 802, FALSE);
        break;
    }
    return TRUE;
}

// Delegates to the shared output check, with message 52107 for the report.
void CLoadNetwork::CheckChosen(BOOL report) { CheckOutputChosen(report, 52107); }

void CLoadNetwork::ForEachPartNumber(const NumberVisitor& visit) {
    // Captions are listed in RecordsOf order, so each name matches its record. Unlike
    // WriteSummary, this visits all five records whatever the topology.
    VisitParts(RecordsOf(*this),
               std::array{"Current Source I Load", "Inductor Load1", "Inductor Load2", "Resistor Load1", "Resistor Load2"},
               visit);
}

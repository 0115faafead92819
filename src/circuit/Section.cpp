/*
 * Implements the section base: the variant count per class name, message names, the base record
 * and the open's replacement of an unlisted variant. Every section archives this base record
 * first, then its own. An output section's own record starts with a header and the output number,
 * which the section's place in the document decides; the file can only confirm it. Checks,
 * messages and summary headings take the output from that same field, and messages count outputs
 * from 1.
 */
#include "circuit/Section.h"

#include "circuit/DocServices.h"
#include "circuit/LoadCheck.h"
#include "circuit/Require.h"
#include "records/Record.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {
fw::RegisterClass<CSection> g_register("CSection");

// Each section class: the length of its Select One list, and the section as messages name it.
struct SectionKind {
    const char* className;
    int variants;
    const char* name;
};
// A class missing here gets VariantCount 0, so MendUnlistedVariant replaces any variant it reads
// other than 999.
constexpr SectionKind kSectionKinds[] = {
    {"CLineFilter", 10, "line filter"},
    {"CLineRectifier", 6, "line rectifier"},
    {"CInputCapacitor", 4, "input capacitor"},
    {"CPrimarySection", 10, "primary section"},
    {"CSecondarySection", 1, "secondary section"},
    {"COutputChoke", 2, "output choke"},
    {"C1StgOutputFilter", 4, "first stage output filter"},
    {"C2StgOutputFilter", 7, "second stage output filter"},
    {"CLoadNetwork", 4, "load network"},
    {"CVoltageErrorAmp", 8, "voltage error amplifier"},
    {"COptoIsolator", 7, "opto-isolator"},
    {"CControlSection", 5, "control section"},
};

// Matches the exact GetClassName string; nullptr when no row has it.
const SectionKind* KindOf(const std::string& className) {
    for (const SectionKind& kind : kSectionKinds)
        if (className == kind.className) return &kind;
    return nullptr;
}
}  // namespace

// Also the fallback when the base record's header reads damaged.
void CSection::InitSectionBase() {
    m_strSignature = kPwrQuorraSignature;
    m_strTag = kNotInitializedTag;
    m_bValid = 0;
    m_bNeedsDefaults = 1;
    m_wTopology = kTopologyNotChosen;
    m_strBaseTag = kBaseSectionTag;
    m_bVariantReplaced = false;
}

BOOL CSection::WriteLabel(fw::File& file, UINT baseId) const {
    // baseId 51640 with topology 2 asks for string 51642; not chosen asks for 52639.
    if (const char* label = res::FindString(baseId + m_wTopology)) file.Write(std::string(label));
    return TRUE;
}

void CSection::InitDefaults(BOOL withBase) {
    if (withBase) InitSectionBase();
}

void CSection::SetDefaults() { InitDefaults(FALSE); }

BOOL CSection::WriteSummary(fw::File&) { return TRUE; }

int CSection::VariantCount() const {
    const SectionKind* kind = KindOf(GetClassName());
    return kind ? kind->variants : 0;
}

// An output section gets its 1-based output: a CLoadNetwork with output number 1 is named "load
// network of output 2"; an unlisted class keeps its class name.
std::string CSection::SectionName() const {
    const std::string className = GetClassName();
    const SectionKind* kind = KindOf(className);
    std::string name = kind ? kind->name : className;
    if (const auto* output = dynamic_cast<const COutputSection*>(this))
        name += " of output " + std::to_string(output->GetOutputNumber() + 1);
    return name;
}

void CSection::MendUnlistedVariant() {
    // For a class with 4 variants, topology 3 and 999 stay, and 4 is replaced.
    if (m_wTopology == kTopologyNotChosen || HasListedVariant()) return;
    ReplaceVariantAtOpen(kModuleSection, 4702);
}

void CSection::ReplaceVariantAtOpen(UINT moduleId, int code) {
    // The old variant is noted before the overwrite below; m_bVariantReplaced keeps
    // LeftNotChosenAtOpen true until a variant is chosen.
    NoteReplacedValue(SectionName(), "variant", m_wTopology, kTopologyNotChosen);
    LogDamagedValue(moduleId, code);
    m_wTopology = kTopologyNotChosen;
    m_bValid = 0;
    m_bVariantReplaced = true;
}

// Valid exactly when a variant is chosen; nothing is reported here.
void CSection::CheckChosen(BOOL) { m_bValid = m_wTopology != kTopologyNotChosen ? 1 : 0; }

void CSection::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        // Loading reads the same three values in this order; changing one side misreads stored
        // files.
        WriteRecordHeader(ar, m_strBaseTag, 0);
        ar.WriteU16(m_wTopology);
        ar.WriteI32(m_bValid);
        ar.WriteI32(m_bNeedsDefaults);
        return;
    }
    // A negative result means a damaged header: InitSectionBase has run, and the three values are
    // not read.
    if (ReadRecordHeader(ar, m_strBaseTag, kBaseSectionTag, kModuleSection, 4700, [this] { InitSectionBase(); }) < 0)
        return;
    m_wTopology = ar.ReadU16();
    m_bValid = ar.ReadI32();
    m_bNeedsDefaults = ar.ReadI32();

}

// Neither tag nor m_bVariantReplaced is copied.
CSection& CSection::operator=(const CSection& other) {
    m_wTopology = other.m_wTopology;
    m_bValid = other.m_bValid;
    m_bNeedsDefaults = other.m_bNeedsDefaults;
    return *this;
}

// Compares the class tag but not the base tag or the replaced flag.
BOOL CSection::operator!=(const CSection& other) const {
    return (m_wTopology != other.m_wTopology || m_bValid != other.m_bValid ||
            m_bNeedsDefaults != other.m_bNeedsDefaults || m_strTag != other.m_strTag)
               ? TRUE
               : FALSE;
}

// ---------------------------------------------------------------------------
// COutputSection

void COutputSection::InitDefaults(BOOL withBase) {
    CSection::InitDefaults(withBase);
    // Without the base, the output number stays, so a damaged own header keeps the section at its
    // place.
    if (withBase) m_wOutputNumber = 0;
}

COutputSection& COutputSection::operator=(const COutputSection& other) {
    CSection::operator=(other);
    m_wOutputNumber = other.m_wOutputNumber;
    return *this;
}

BOOL COutputSection::operator!=(const COutputSection& other) const {
    return (m_wOutputNumber != other.m_wOutputNumber || CSection::operator!=(other)) ? TRUE : FALSE;
}

const CRequirements& COutputSection::CurrentRequirements() {
    CDocServices* doc = GetCurrentDoc();
    const CRequirements* req = doc ? doc->GetRequirements() : nullptr;
    // Built once and returned by reference, so callers may keep it past the call.
    static const CRequirements kDefaults;
    return req ? *req : kDefaults;
}

BOOL COutputSection::SerializeOutputHeader(fw::Archive& ar, const OwnRecord& record) {
    CSection::Serialize(ar);
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        ar.WriteU16(m_wOutputNumber);
        return TRUE;
    }
    if (!ReadOwnHeader(ar, record)) return FALSE;
    // The output a record belongs to is where it stands in the file; a number that disagrees is
    // named, and the place holds.
    const WORD stored = ar.ReadU16();
    // The position wins: a stored 2 read into output number 0 is named and logged under
    // mismatchCode, 0 stays, and the fields still load.
    if (stored != m_wOutputNumber) {
        NoteReplacedValue(SectionName(), "output number", stored, m_wOutputNumber);
        LogDamagedValue(record.moduleId, record.mismatchCode);
    }
    return TRUE;
}

BOOL COutputSection::ReadOwnHeader(fw::Archive& ar, const OwnRecord& record) {
    return ReadRecordHeader(ar, m_strTag, record.tag, record.moduleId, record.headerCode,
                            [this] { InitDefaults(FALSE); }) >= 0
               ? TRUE
               : FALSE;
}

BOOL COutputSection::IsOutputEnabled() const { return CurrentRequirements().IsOutputEnabled(m_wOutputNumber); }

void COutputSection::CheckOutputChosen(BOOL report, UINT notChosenMessage) {
    m_bValid = 1;
    // A disabled output counts as valid whatever its variant.
    if (!IsOutputEnabled()) return;
    if (GetTopology() == kTopologyNotChosen) {
        m_bValid = 0;
        if (report) ReportMessage1(notChosenMessage, m_wOutputNumber + 1, TRUE);
    }
}

void COutputSection::WriteOutputHeading(fw::File& file, const char* const (&headings)[4], const char* otherNumber,
                                        UINT labelBase) const {
    // Output number 1 writes headings[1]; 4 or more writes otherNumber.
    file.Write(std::string(m_wOutputNumber < 4 ? headings[m_wOutputNumber] : otherNumber));
    WriteLabel(file, labelBase);
}

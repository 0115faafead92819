/*
 * Archives, copies and compares equation tokens, their owning list and the equation record. A
 * token writes a tagged header and four fixed-width fields. The list hands archiving to its owning
 * array. The equation writes its tag header and then the fields that FieldsOf ties, in that order.
 * On load the equation checks that its tokens and counters could have come from the editor. Load
 * empties an equation that fails and hands back the reason and the dropped text, so that Serialize
 * or an owner can report it.
 */
#include "circuit/EquObj.h"

#include <memory>
#include <new>

#include "platform/core/Fields.h"
#include "platform/core/Format.h"
#include "records/Record.h"
#include "records/Utils.h"

namespace {

fw::RegisterClass<CObEquation> g_regToken("CObEquation");
fw::RegisterClass<CEquation> g_regEquation("CEquation");

constexpr const char* kTokenTag = "<OB_EQUATION_DATA>";
constexpr const char* kEquationTag = "<EQUATION_DATA>";
constexpr UINT kInsufficientMemory = 52094;

}  // namespace

// ---------------------------------------------------------------- CObEquation

void CObEquation::InitDefaults() {
    // The tag and every field are reset, so two default tokens compare equal under operator!=,
    // which includes the tag.
    m_strTag = kTokenTag;
    m_nKind = 0;
    m_nOperator = 0;
    m_nVarId = 0;
    m_dNumber = 0.0;
}

void CObEquation::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        // Kind and operator are narrowed to 16 bits, while the variable id and the number keep
        // full width. The load below must read the same four fields in the same order.
        ar.WriteU16(static_cast<uint16_t>(m_nKind));
        ar.WriteU16(static_cast<uint16_t>(m_nOperator));
        ar.WriteI32(m_nVarId);
        ar.WriteF64(m_dNumber);
        return;
    }
    // A negative header result stops the load and leaves the four fields unread.
    if (ReadRecordHeader(ar, m_strTag, kTokenTag, kModuleEquObj, 2500, [this] { InitDefaults(); }) < 0) return;
    m_nKind = ar.ReadU16();
    m_nOperator = ar.ReadU16();
    m_nVarId = ar.ReadI32();
    m_dNumber = ar.ReadFiniteF64(m_dNumber, &m_dNumber);
}

CObEquation& CObEquation::operator=(const CObEquation& other) {
    // Copies every field that FieldsOf names, the tag included. Self-assignment does nothing.
    if (this != &other) fw::CopyFields(FieldsOf(*this), FieldsOf(other));
    return *this;
}

BOOL CObEquation::operator!=(const CObEquation& other) const {
    return fw::FieldsDiffer(FieldsOf(*this), FieldsOf(other)) ? TRUE : FALSE;
}

// ----------------------------------------------------------- CObArrayEquation

void CObArrayEquation::AddCopy(const CObEquation& token) {
    // Appending is an insert at the current count, so both share the out-of-memory handling.
    InsertCopy(GetCount(), token);
}

void CObArrayEquation::InsertCopy(int index, const CObEquation& token) {
    try {
        // The token is copied through CObEquation's copy constructor, so the list owns its copy
        // and the caller keeps the original. A bad_alloc is reported and nothing is inserted.
        m_tokens.InsertAt(index, std::make_unique<CObEquation>(token));
    } catch (const std::bad_alloc&) {
        ReportMessage(kInsufficientMemory, TRUE);
    }
}

CObArrayEquation& CObArrayEquation::operator=(const CObArrayEquation& other) {
    if (this == &other) return *this;
    // The old tokens go first, so a copy that cannot be allocated leaves this list shorter than
    // the other rather than mixing old and new tokens.
    DeleteAll();
    for (int i = 0; i < other.GetCount(); ++i) {
        if (const CObEquation* token = other.GetTokenAt(i)) InsertCopy(i, *token);
    }
    return *this;
}

BOOL CObArrayEquation::operator!=(const CObArrayEquation& other) const {
    if (GetCount() != other.GetCount()) return TRUE;
    for (int i = 0; i < GetCount(); ++i) {
        const CObEquation* a = GetTokenAt(i);
        const CObEquation* b = other.GetTokenAt(i);
        // A null slot matches only a null slot at the same index. Two present tokens are compared
        // field by field, tag included.
        if (!a || !b) {
            if (a != b) return TRUE;
            continue;
        }
        if (*a != *b) return TRUE;
    }
    return FALSE;
}

void CObArrayEquation::Serialize(fw::Archive& ar) {
    m_tokens.Serialize(ar);
}

// ------------------------------------------------------------------ CEquation

void CEquation::InitDefaults() {
    m_strTag = kEquationTag;
    m_nLeftParens = 0;
    m_nRightParens = 0;
    m_nLastEntry = LAST_NOTHING;
    m_strText.clear();
    // Tokens are deleted along with the counters, so an emptied equation reports IsInUse as FALSE.
    m_Tokens.DeleteAll();
}

void CEquation::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        // Only the tag goes into the header. The counters, last entry, text and tokens follow in
        // FieldsOf order.
        fw::StoreFields(ar, FieldsOf(*this));
        return;
    }
    std::string text;
    // The dropped text is not used here. Any non-empty reason from Load means the equation was
    // emptied, and that raises the general damaged-file warning.
    if (!Load(ar, &text).empty()) WarnFileCorrupted();
}

std::string CEquation::Load(fw::Archive& ar, std::string* droppedText) {
    // A header failure returns an empty reason, so it never counts as an implausible equation
    // here.
    if (ReadRecordHeader(ar, m_strTag, kEquationTag, kModuleEquObj, 2502, [this] { InitDefaults(); }) < 0) return {};
    fw::LoadFields(ar, FieldsOf(*this));
    std::string why = WhyImplausible();
    if (why.empty()) return why;
    ReportMessage1(kModuleEquObj, 2504, FALSE);
    // The text is captured before InitDefaults clears it, so the owner can name the equation it
    // lost.
    if (droppedText) *droppedText = m_strText;
    // A number of a dropped token that the read replaced goes with it, unnamed on its own.
    for (int i = 0; i < m_Tokens.GetCount(); ++i) {
        double read = 0.0;
        if (const CObEquation* t = m_Tokens.GetTokenAt(i)) TakeNonFiniteRead(&t->m_dNumber, read);
    }
    InitDefaults();
    return why;
}

// The counts are those of the parentheses the user entered; the editor rewrites each negation
// as one more parenthesised pair without counting it, so the tokens hold at least as many of
// each kind as counted, with the same surplus.
std::string CEquation::WhyImplausible() const {
    // The last-entry kind must lie in LAST_NOTHING through LAST_OPERATOR, that is 0 to 4. Entries
    // in the reasons are numbered from 1.
    if (m_nLastEntry < LAST_NOTHING || m_nLastEntry > LAST_OPERATOR)
        return fw::Format("its last entry is of kind %d, which the editor does not make", int(m_nLastEntry));
    int lefts = 0;
    int rights = 0;
    for (int i = 0; i < m_Tokens.GetCount(); ++i) {
        const CObEquation* t = m_Tokens.GetTokenAt(i);
        if (!t) return fw::Format("entry %d is missing", i + 1);
        switch (t->m_nKind) {
        case CObEquation::KIND_OPERATOR:
            // Operators must lie in OP_POWER through OP_RIGHT_PAREN. Only the parentheses are
            // counted for the final check.
            if (t->m_nOperator < CObEquation::OP_POWER || t->m_nOperator > CObEquation::OP_RIGHT_PAREN)
                return fw::Format("entry %d is operator %d, which the editor does not offer", i + 1,
                                  int(t->m_nOperator));
            if (t->m_nOperator == CObEquation::OP_LEFT_PAREN) ++lefts;
            if (t->m_nOperator == CObEquation::OP_RIGHT_PAREN) ++rights;
            break;
        case CObEquation::KIND_VARIABLE:
            // Variable ids must lie in 0 to kHighestTimeVarId. Number tokens pass whatever their
            // value.
            if (t->m_nVarId < 0 || t->m_nVarId > kHighestTimeVarId)
                return fw::Format("entry %d is waveform variable %d, which the catalogue does not hold", i + 1,
                                  int(t->m_nVarId));
            break;
        case CObEquation::KIND_NUMBER:
            break;
        default:
            return fw::Format("entry %d is of kind %d, which no entry has", i + 1, int(t->m_nKind));
        }
    }
    // Each kind needs at least its counted number, and both surpluses must match. With counts of 1
    // left and 1 right plus one negation, the tokens hold 2 and 2, a surplus of 1 and 1, which
    // passes. Tokens of 2 left and 1 right give surpluses of 1 and 0, which fails.
    if (lefts < m_nLeftParens || rights < m_nRightParens || lefts - m_nLeftParens != rights - m_nRightParens)
        return fw::Format("its stored parentheses counts (%d left, %d right) do not fit its entries (%d left, %d right)",
                          int(m_nLeftParens), int(m_nRightParens), lefts, rights);
    return {};
}

CEquation& CEquation::operator=(const CEquation& other) {
    if (this == &other) return *this;
    // The tag is copied on its own because FieldsOf leaves it out. The counters, text and tokens
    // follow FieldsOf.
    m_strTag = other.m_strTag;
    fw::CopyFields(FieldsOf(*this), FieldsOf(other));
    return *this;
}

BOOL CEquation::operator!=(const CEquation& other) const {
    // The tag is compared first, since FieldsOf does not include it.
    if (m_strTag != other.m_strTag) return TRUE;
    return fw::FieldsDiffer(FieldsOf(*this), FieldsOf(other)) ? TRUE : FALSE;
}

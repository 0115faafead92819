/*
 * These are archived records for signal sources: a single time and magnitude point, a table of
 * such points, a current or voltage source with DC, AC and transient parts, and a choice of sensed
 * current. Each is stored as its tag, schema 0, then the fields FieldsOf lists. Loading checks the
 * tag and schema through ReadRecordHeader, and on a mismatch it returns with InitDefaults applied.
 * Copying and comparison go through the tag plus that field list, except for the table, which
 * walks its slots. A caller's kind chooses units: zero volts, nonzero amperes.
 */
#include "records/PartsSrc.h"

#include <memory>
#include <new>

#include "platform/core/Fields.h"
#include "records/Record.h"
#include "records/Utils.h"

namespace {

fw::RegisterClass<CObTimeMagnitude> g_regPoint("CObTimeMagnitude");
fw::RegisterClass<CObArrayTimeMagnitude> g_regTable("CObArrayTimeMagnitude");
fw::RegisterClass<CCrntVoltSource> g_regVoltSource("CCrntVoltSource");
fw::RegisterClass<CCrntSensSource> g_regSensSource("CCrntSensSource");

constexpr const char* kPointTag = "<OB_TIME_MAGNITUDE_DATA>";
constexpr const char* kVoltSourceTag = "<CRNT_VOLT_SOURCE_DATA>";
constexpr const char* kSensSourceTag = "<CRNT_SENS_SOURCE_DATA>";

// This message id is reported in a box when AddCopy fails to allocate a point.
constexpr UINT kMsgInsufficientMemory = 52094;

// Any nonzero kind gives "amperes"; for example, kind 1 prints amperes and kind 0 prints volts.
// WriteSummaryDC uses its own unit words.
const char* UnitWord(int kind) { return kind ? "amperes" : "volts"; }

}  // namespace

// ---------------------------------------------------------------- point

void CObTimeMagnitude::InitDefaults() {
    m_strTag = kPointTag;
    m_dTime = 0.0;
    m_dMagnitude = 0.0;
}

void CObTimeMagnitude::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        // Schema 0 is written. Loading passes no schema list, so only schema 0 is accepted.
        WriteRecordHeader(ar, m_strTag, 0);
        fw::StoreFields(ar, FieldsOf(*this));
        return;
    }
    // A result of -1 means the defaults are in place and no fields follow.
    if (ReadRecordHeader(ar, m_strTag, kPointTag, kModulePartsSrc, 3800, [this] { InitDefaults(); }) < 0) return;
    fw::LoadFields(ar, FieldsOf(*this));
}

CObTimeMagnitude& CObTimeMagnitude::operator=(const CObTimeMagnitude& other) {
    // The tag is copied alongside the listed fields, and operator!= compares the same two things.
    m_strTag = other.m_strTag;
    fw::CopyFields(FieldsOf(*this), FieldsOf(other));
    return *this;
}

BOOL CObTimeMagnitude::operator!=(const CObTimeMagnitude& other) const {
    return m_strTag != other.m_strTag || fw::FieldsDiffer(FieldsOf(*this), FieldsOf(other));
}

BOOL CObTimeMagnitude::WriteSummary(fw::File& f, int kind) const {
    WriteValueLine(f, "\r\n      Time: ", m_dTime, "seconds");
    WriteValueLine(f, "\r\n      Magnitude: ", m_dMagnitude, UnitWord(kind));
    return TRUE;
}

// ---------------------------------------------------------------- table

void CObArrayTimeMagnitude::Serialize(fw::Archive& ar) {
    // Storing writes a count and then the objects. Loading hands the whole table to
    // m_points.Serialize.
    if (ar.IsLoading()) {
        m_points.Serialize(ar);
        return;
    }
    // A null element would make the file unreadable, so empty slots are left out.
    size_t stored = 0;
    // The first pass counts only non-null slots, so the count matches the objects written. For
    // example, slots {p, null, q} give a count of 2, and only p and q are written.
    for (int i = 0; i < GetCount(); ++i)
        if (GetPointAt(i)) ++stored;
    ar.WriteCount(stored);
    for (int i = 0; i < GetCount(); ++i)
        if (const CObTimeMagnitude* p = GetPointAt(i)) ar.WriteObject(p);
}

CObArrayTimeMagnitude& CObArrayTimeMagnitude::operator=(const CObArrayTimeMagnitude& other) {
    // Without this check, DeleteAll would free the very points that are about to be copied.
    if (this == &other) return *this;
    DeleteAll();
    for (int i = 0; i < other.GetCount(); ++i)
        if (const CObTimeMagnitude* p = other.GetPointAt(i)) AddCopy(i, *p);
    return *this;
}

BOOL CObArrayTimeMagnitude::operator!=(const CObArrayTimeMagnitude& other) const {
    // Tables with different counts differ even when the extra slots are empty.
    if (GetCount() != other.GetCount()) return TRUE;
    for (int i = 0; i < GetCount(); ++i) {
        const CObTimeMagnitude* a = GetPointAt(i);
        const CObTimeMagnitude* b = other.GetPointAt(i);
        if (!a || !b) {
            if (a != b) return TRUE;  // an empty slot against a point
            continue;
        }
        if (*a != *b) return TRUE;
    }
    return FALSE;
}

void CObArrayTimeMagnitude::AddCopy(int index, const CObTimeMagnitude& point) {
    // A negative index is ignored without any report.
    if (index < 0) return;
    try {
        // An allocation failure is reported in a box and not rethrown, so operator= goes on with
        // the next point.
        m_points.SetAtGrow(index, std::make_unique<CObTimeMagnitude>(point));
    } catch (const std::bad_alloc&) {
        ReportMessage(kMsgInsufficientMemory, TRUE);
    }
}

BOOL CObArrayTimeMagnitude::WriteSummary(fw::File& f, int kind) const {
    // Empty slots are skipped. Points are written in index order with the caller's kind.
    for (int i = 0; i < GetCount(); ++i)
        if (const CObTimeMagnitude* p = GetPointAt(i)) p->WriteSummary(f, kind);
    return TRUE;
}

// ---------------------------------------------------------------- current or voltage source

void CCrntVoltSource::InitDefaults() {
    m_strTag = kVoltSourceTag;
    m_dACPeakMagnitude = 0.0;
    m_dACFrequency = 0.0;
    m_dDCMagnitude = 0.0;
    // The transient table is emptied, so a defaulted source holds no points.
    m_Transient.DeleteAll();
}

void CCrntVoltSource::InitDefaultsUnitDC() {
    InitDefaults();
    // Only the DC part changes; the AC values and the transient table keep the InitDefaults
    // values.
    m_dDCMagnitude = 1.0;
}

void CCrntVoltSource::SetDefaults(int32_t variant) {
    InitDefaults();
    // Variant 0 gives 0, 1 gives 5.0, and 2 gives 1e-05. Any other variant is reported and keeps
    // the InitDefaults values.
    switch (variant) {
    case 0: m_dDCMagnitude = 0.0; break;
    case 1: m_dDCMagnitude = 5.0; break;
    case 2: m_dDCMagnitude = 1e-05; break;
    default: ReportMessage1(kModulePartsSrc, 3802, FALSE); break;
    }
}

void CCrntVoltSource::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        fw::StoreFields(ar, FieldsOf(*this));
        return;
    }
    // On a wrong tag or schema the table is emptied and its points stay unread.
    if (ReadRecordHeader(ar, m_strTag, kVoltSourceTag, kModulePartsSrc, 3803, [this] { InitDefaults(); }) < 0)
        return;
    fw::LoadFields(ar, FieldsOf(*this));
}

CCrntVoltSource& CCrntVoltSource::operator=(const CCrntVoltSource& other) {
    m_strTag = other.m_strTag;
    fw::CopyFields(FieldsOf(*this), FieldsOf(other));
    return *this;
}

BOOL CCrntVoltSource::operator!=(const CCrntVoltSource& other) const {
    return m_strTag != other.m_strTag || fw::FieldsDiffer(FieldsOf(*this), FieldsOf(other));
}

BOOL CCrntVoltSource::WriteSummary(fw::File& f, int kind) const {
    WriteValueLine(f, "\r\n    DC Magnitude: ", m_dDCMagnitude, UnitWord(kind));
    WriteValueLine(f, "\r\n    AC Peak Magnitude: ", m_dACPeakMagnitude, UnitWord(kind));
    WriteValueLine(f, "\r\n    AC Frequency: ", m_dACFrequency, "hertz");
    return TRUE;
}

BOOL CCrntVoltSource::WriteSummaryDC(fw::File& f, int kind) const {
    // This writes "amps" rather than "amperes" for a nonzero kind.
    WriteValueLine(f, "\r\n    DC Magnitude: ", m_dDCMagnitude, kind ? "amps" : "volts");
    return TRUE;
}

// ---------------------------------------------------------------- current sense source

void CCrntSensSource::InitDefaults() {
    m_strTag = kSensSourceTag;
    m_iSensedCurrent = SENSE_PRIMARY_SWITCH;
}

void CCrntSensSource::SetDefaults(int32_t variant) {
    // InitDefaults is not called here, so an unknown variant sets only the tag and leaves
    // m_iSensedCurrent as it was.
    m_strTag = kSensSourceTag;
    switch (variant) {
    case 0: m_iSensedCurrent = SENSE_PRIMARY_SWITCH; break;
    case 1: m_iSensedCurrent = SENSE_CHOKE; break;
    default: ReportMessage1(kModulePartsSrc, 3813, FALSE); break;
    }
}

void CCrntSensSource::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        fw::StoreFields(ar, FieldsOf(*this));
        return;
    }
    if (ReadRecordHeader(ar, m_strTag, kSensSourceTag, kModulePartsSrc, 3814, [this] { InitDefaults(); }) < 0)
        return;
    fw::LoadFields(ar, FieldsOf(*this));
    // The program never writes another value; one in a file is damage, logged
    // apart from a wrong tag so that the log tells the two apart, and named by
    // the open (held until then).
    if (m_iSensedCurrent < SENSE_PRIMARY_SWITCH || m_iSensedCurrent > SENSE_OUTPUT_CAPACITOR) {
        // The value read is saved before InitDefaults overwrites it, so the hold records what the
        // file held. With no NonFiniteHold active, HoldReplacedChoice warns of a corrupted file
        // instead.
        const int32_t read = m_iSensedCurrent;
        ReportMessage1(kModulePartsSrc, 3817, FALSE);
        InitDefaults();
        HoldReplacedChoice(&m_iSensedCurrent, read);
    }
}

CCrntSensSource& CCrntSensSource::operator=(const CCrntSensSource& other) {
    m_strTag = other.m_strTag;
    fw::CopyFields(FieldsOf(*this), FieldsOf(other));
    return *this;
}

BOOL CCrntSensSource::operator!=(const CCrntSensSource& other) const {
    return m_strTag != other.m_strTag || fw::FieldsDiffer(FieldsOf(*this), FieldsOf(other));
}

BOOL CCrntSensSource::WriteSummary(fw::File& f) const {
    switch (m_iSensedCurrent) {
    case SENSE_PRIMARY_SWITCH: f.Write("\r\n    Primary Source"); break;
    case SENSE_CHOKE: f.Write("\r\n    Choke Source"); break;
    case SENSE_OUTPUT_CAPACITOR: f.Write("\r\n    Capacitor Source"); break;
    // This covers any value outside the three known choices.
    default: f.Write("\r\n    Unknown Source"); break;
    }
    return TRUE;
}

#include "circuit/LinVlt.h"

#include "circuit/LoadCheck.h"
#include "circuit/SetupForms.h"
#include "platform/core/Fields.h"
#include "records/Record.h"

namespace {
fw::RegisterClass<CLineVoltage> g_register("CLineVoltage");
constexpr int kVoltageKind = 0;
}  // namespace

void CLineVoltage::InitDefaults() {
    m_strTag = kLineVoltageTag;
    m_dACPeakMagnitude = 0.0;
    m_dACFrequency = 0.0;
    m_dDCMagnitude = 0.0;
    m_DCMagnitudeTable.DeleteAll();
    m_ACMagnitudeTable.DeleteAll();
}

void CLineVoltage::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        fw::StoreFields(ar, FieldsOf(*this));
        return;
    }
    if (ReadRecordHeader(ar, m_strTag, kLineVoltageTag, kModuleLinVlt, 13100, [this] { InitDefaults(); }) < 0) return;
    // Each number as it was stored: a finite value outside the editor's form stays for Problem
    // Check and Start to name; only a value no number stands for is replaced by 0, and named
    // once the design is read, as Problem Check names it.
    m_dACPeakMagnitude = ar.ReadFiniteF64(0.0, &m_dACPeakMagnitude);
    m_dACFrequency = ar.ReadFiniteF64(0.0, &m_dACFrequency);
    m_dDCMagnitude = ar.ReadFiniteF64(0.0, &m_dDCMagnitude);
    fw::LoadFields(ar, std::tie(m_DCMagnitudeTable, m_ACMagnitudeTable));
}

CLineVoltage& CLineVoltage::operator=(const CLineVoltage& other) {
    m_strTag = other.m_strTag;
    fw::CopyFields(FieldsOf(*this), FieldsOf(other));
    return *this;
}

BOOL CLineVoltage::operator!=(const CLineVoltage& other) const {
    return (m_strTag != other.m_strTag || fw::FieldsDiffer(FieldsOf(*this), FieldsOf(other))) ? TRUE : FALSE;
}

BOOL CLineVoltage::WriteSummary(fw::File& file) const {
    WriteValueLine(file, "\r\n    DC Magnitude: ", m_dDCMagnitude, "volts");
    WriteValueLine(file, "\r\n    AC Peak Magnitude: ", m_dACPeakMagnitude, "volts");
    WriteValueLine(file, "\r\n    AC Frequency: ", m_dACFrequency, "hertz");
    m_DCMagnitudeTable.WriteSummary(file, kVoltageKind);
    m_ACMagnitudeTable.WriteSummary(file, kVoltageKind);
    return TRUE;
}

void ForEachNumber(CLineVoltage& voltage, const NumberVisitor& visit) {
    for (const part_forms::Row<CLineVoltage>& row : part_forms::kLineVoltage) visit(voltage.*(row.field), row.what);
    ForEachNumber(voltage.m_DCMagnitudeTable, "DC magnitude transient", visit);
    ForEachNumber(voltage.m_ACMagnitudeTable, "AC magnitude transient", visit);
}

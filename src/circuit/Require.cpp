/*
 * Defines two records, COutput, which holds an enable flag and a target voltage, and
 * CRequirements, which holds the switching frequency, operating temperature, output count and
 * four-slot output array. Both archive through FieldsOf: the record header is written first on
 * store, and on load it is checked, with InitDefaults passed as a callback. Loading CRequirements
 * then replaces damaged values, names non-finite targets, and enables any outputs missing below
 * the last enabled one. CheckOutputs recounts m_wOutputCount from the outputs that are enabled and
 * valid.
 */
#include "circuit/Require.h"

#include <cmath>

#include "circuit/LoadCheck.h"
#include "platform/core/Fields.h"
#include "records/Record.h"
#include "records/Utils.h"

namespace {
fw::RegisterClass<COutput> g_registerOutput("COutput");
fw::RegisterClass<CRequirements> g_registerRequirements("CRequirements");
}  // namespace

// ---------------------------------------------------------------------------
// COutput

void COutput::InitDefaults() {
    m_strTag = kOutputTag;
    m_bValid = 0;
    // A fresh output is disabled, and CRequirements::InitDefaults then enables only the first.
    m_bEnabled = 0;
    m_dTargetVoltage = 5.0;
}

void COutput::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        fw::StoreFields(ar, FieldsOf(*this));
        return;
    }
    // A negative result from the header read stops loading before any field is read.
    if (ReadRecordHeader(ar, m_strTag, kOutputTag, kModuleRequire, 1200, [this] { InitDefaults(); }) < 0) return;
    fw::LoadFields(ar, FieldsOf(*this));
}

COutput& COutput::operator=(const COutput& other) {
    // There is no self-check here: copying the tag and fields onto themselves changes nothing.
    m_strTag = other.m_strTag;
    fw::CopyFields(FieldsOf(*this), FieldsOf(other));
    return *this;
}

BOOL COutput::operator!=(const COutput& other) const {
    return (m_strTag != other.m_strTag || fw::FieldsDiffer(FieldsOf(*this), FieldsOf(other))) ? TRUE : FALSE;
}

// An output's check always sets it valid, whatever the report flag is.
void COutput::Check(BOOL) { m_bValid = 1; }

BOOL COutput::WriteSummary(fw::File& file) const {
    file.Write(std::string("\r\n  Output Requirements:"));
    WriteValueLine(file, "\r\n    Target Voltage", m_dTargetVoltage, "volts");
    return TRUE;
}

// ---------------------------------------------------------------------------
// CRequirements

void CRequirements::InitDefaults() {
    m_strTag = kRequirementsTag;
    m_bValid = 0;
    m_dSwitchingFrequency = 100000.0;
    m_dOperatingTemp = 25.0;
    m_wOutputCount = 1;
    for (COutput& out : m_Outputs) out.InitDefaults();
    m_Outputs[0].SetEnabled(1);
}

void CRequirements::Serialize(fw::Archive& ar) {
    if (ar.IsStoring()) {
        WriteRecordHeader(ar, m_strTag, 0);
        fw::StoreFields(ar, FieldsOf(*this));
        return;
    }
    if (ReadRecordHeader(ar, m_strTag, kRequirementsTag, kModuleRequire, 1203, [this] { InitDefaults(); }) < 0)
        return;
    fw::LoadFields(ar, FieldsOf(*this));
    const char* const section = "requirements";
    // The replacement values match InitDefaults, and |= makes sure all three checks run and
    // report.
    bool damaged = !CheckRead(m_dSwitchingFrequency, IsFinitePositive(m_dSwitchingFrequency), 100000.0, section,
                              "switching frequency");
    damaged |= !CheckRead(m_dOperatingTemp, bool(std::isfinite(m_dOperatingTemp)), 25.0, section,
                          "operating temperature");
    // An output count above kOutputs is replaced by 1.
    damaged |= !CheckRead(m_wOutputCount, m_wOutputCount <= kOutputs, WORD(1), section, "output count");
    // The target is kept as it is (the run names one outside its range); only a number that is
    // none is named here.
    for (int i = 0; i < kOutputs; ++i) {
        NameNonFiniteRead(m_Outputs[size_t(i)].m_dTargetVoltage, section,
                          "output " + std::to_string(i + 1) + " target voltage");
    }
    if (damaged) LogDamagedValue(kModuleRequire, 1205);
    // The checks take the enabled outputs to run from output 1 on, as the
    // Requirements dialog keeps them. A gap is damage; filling it up to the
    // last enabled output keeps every enabled output's data.
    int last = -1;
    // Example: enable flags 1, 0, 1, 0 give last = 2, so output 2 is enabled and 1206 is logged.
    // With no enabled output, last stays −1 and nothing changes.
    for (int i = 0; i < kOutputs; ++i)
        if (m_Outputs[size_t(i)].IsEnabled()) last = i;
    bool gap = false;
    for (int i = 0; i < last; ++i) {
        if (!m_Outputs[size_t(i)].IsEnabled()) {
            m_Outputs[size_t(i)].SetEnabled(1);
            NoteReplacedValue(section, "output " + std::to_string(i + 1) + " enabled", 0, 1);
            gap = true;
        }
    }
    if (gap) LogDamagedValue(kModuleRequire, 1206);
}

CRequirements& CRequirements::operator=(const CRequirements& other) {
    m_strTag = other.m_strTag;
    fw::CopyFields(FieldsOf(*this), FieldsOf(other));
    return *this;
}

BOOL CRequirements::operator!=(const CRequirements& other) const {
    return (m_strTag != other.m_strTag || fw::FieldsDiffer(FieldsOf(*this), FieldsOf(other))) ? TRUE : FALSE;
}

int CRequirements::CountEnabledOutputs() const {
    int n = 0;
    for (const COutput& out : m_Outputs)
        if (out.IsEnabled()) ++n;
    return n;
}

void CRequirements::CheckOutputs(BOOL report) {
    // The loaded count is overwritten here by the number of enabled outputs that pass their check.
    m_wOutputCount = 0;
    m_bValid = 1;
    for (COutput& out : m_Outputs) {
        out.Check(report);
        if (!out.IsEnabled()) continue;
        if (out.IsValid())
            ++m_wOutputCount;
        else
            m_bValid = 0;
    }
    // A run with no enabled valid output fails and reports 52114.
    if (m_wOutputCount == 0) {
        m_bValid = 0;
        if (report) ReportMessage(52114, TRUE);
    }
}

BOOL CRequirements::WriteSummary(fw::File& file) const {
    file.Write(std::string("\r\nRequirements:"));
    WriteValueLine(file, "\r\n  Target Switching Frequency: ", m_dSwitchingFrequency, "hertz");
    WriteValueLine(file, "\r\n  Operating Temperature: ", m_dOperatingTemp, "Celsius");
    for (const COutput& out : m_Outputs)
        if (out.IsEnabled()) out.WriteSummary(file);
    return TRUE;
}

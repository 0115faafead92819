// The line voltage of the line source: AC peak magnitude and frequency, DC
// magnitude, and a transient table for each magnitude.
#pragma once

#include <string>
#include <tuple>

#include "platform/core/Archive.h"
#include "platform/core/File.h"
#include "platform/core/Types.h"
#include "records/PartNumbers.h"
#include "records/PartsSrc.h"

constexpr UINT kModuleLinVlt = 56052;
constexpr const char* kLineVoltageTag = "<LINE_VOLTAGE_DATA>";
// What the line voltage's editor takes: a magnitude within +-10 kV, a frequency up to 10 MHz
// (the run refuses a line too fast for its switching, the fill).
constexpr double kLineMagnitudeLimit = 10000.0;
constexpr double kLineMaxFrequency = 10000000.0;

class CLineVoltage : public fw::Object {
public:
    CLineVoltage() { InitDefaults(); }
    CLineVoltage(const CLineVoltage&) = default;
    static const char* StaticClassName() { return "CLineVoltage"; }
    const char* GetClassName() const override { return StaticClassName(); }

    void InitDefaults();
    // Archived AC peak first, then frequency, then DC magnitude, then the DC
    // and AC tables. A value read from a file outside what the editor takes is
    // kept (the run refuses it by name); a NaN or an infinity reads as 0 and is
    // named once the file is open.
    void Serialize(fw::Archive& ar) override;
    // The tag, the three values and both tables.
    CLineVoltage& operator=(const CLineVoltage& other);
    BOOL operator!=(const CLineVoltage& other) const;
    // Shows the DC magnitude first.
    BOOL WriteSummary(fw::File& file) const;

    double GetACPeakMagnitude() const { return m_dACPeakMagnitude; }
    double GetACFrequency() const { return m_dACFrequency; }
    double GetDCMagnitude() const { return m_dDCMagnitude; }
    CObArrayTimeMagnitude& GetDCMagnitudeTable() { return m_DCMagnitudeTable; }
    CObArrayTimeMagnitude& GetACMagnitudeTable() { return m_ACMagnitudeTable; }

    std::string m_strTag;
    double m_dACPeakMagnitude = 0.0;  // volts
    double m_dACFrequency = 0.0;      // hertz
    double m_dDCMagnitude = 0.0;      // volts
    CObArrayTimeMagnitude m_DCMagnitudeTable;  // "DC Magnitude Transient"
    CObArrayTimeMagnitude m_ACMagnitudeTable;  // "AC Magnitude Transient"

private:
    template <class Self>
    static auto FieldsOf(Self& s) {
        return std::tie(s.m_dACPeakMagnitude, s.m_dACFrequency, s.m_dDCMagnitude, s.m_DCMagnitudeTable,
                        s.m_ACMagnitudeTable);
    }
};

// The line voltage's numbers as its editor names them, with the points of its two tables.
void ForEachNumber(CLineVoltage& voltage, const NumberVisitor& visit);

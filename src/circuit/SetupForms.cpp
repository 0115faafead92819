/*
 * Builds the line voltage form from its rows; each row binds a CLineVoltage member to a name, a
 * unit and limits.
 */
#include "circuit/SetupForms.h"

namespace part_forms {

namespace {
// Magnitudes may be negative; the frequency row depends on a non-zero peak magnitude.
constexpr Row<CLineVoltage> kLineVoltageRows[] = {
    {&CLineVoltage::m_dACPeakMagnitude, "AC peak magnitude", "volts", -kLineMagnitudeLimit, kLineMagnitudeLimit},
    {&CLineVoltage::m_dACFrequency, "AC frequency", "hertz", 0.0, kLineMaxFrequency, nullptr,
     [](const CLineVoltage& v) { return v.m_dACPeakMagnitude != 0.0; }, false, &CLineVoltage::m_dACPeakMagnitude},
    {&CLineVoltage::m_dDCMagnitude, "DC magnitude", "volts", -kLineMagnitudeLimit, kLineMagnitudeLimit},
};
}  // namespace

const Form<CLineVoltage> kLineVoltage = MakeForm(kLineVoltageRows);

}  // namespace part_forms

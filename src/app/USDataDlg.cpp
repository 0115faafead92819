/*
 * Lays out the "User Specified Data" form as a static control table that is registered when the
 * program loads, and binds its controls to one CUSData record. The dialog keeps a pointer to that
 * record and edits it in place through DoDataExchange, checking each number against the part_forms
 * limits as it is read back. The Default button resets the record and copies the new values back
 * into the controls.
 */
#include "app/USDataDlg.h"

#include "circuit/SetupForms.h"

namespace {

using fw::ControlKind;
// Every edit box gets a tab stop and a border; the first box of a group adds kGroup on top of
// this.
constexpr unsigned kEdit = fw::kTabStop | fw::kBorder;

// Each row gives id, kind, caption, x, y, width, height and optional style bits. The three
// sampling radio buttons form one group that starts at None, and the exchange below is handed only
// the None button's id, so None must stay first and Average and Peak must follow it without a
// group bit.
const fw::FormTable kUSDataForm{
    IDD_US_DATA,
    "User Specified Data",
    330,
    226,
    fw::kFormCenter,
    {
        {fw::IDC_STATIC, ControlKind::GroupBox, "Off Resistance", 7, 5, 154, 34},
        {fw::IDC_STATIC, ControlKind::Static, "Off Resistance", 14, 20, 56, 9},
        {IDC_US_OFF_RESISTANCE, ControlKind::Edit, "", 72, 18, 54, 13, kEdit | fw::kGroup},
        {fw::IDC_STATIC, ControlKind::Static, "ohms", 130, 20, 24, 9},

        {fw::IDC_STATIC, ControlKind::GroupBox, "Steady State Initialization", 169, 5, 154, 34},
        {fw::IDC_STATIC, ControlKind::Static, "Slow and More Precise Iteration Limit", 176, 16, 84, 18},
        {IDC_US_ITERATION_LIMIT, ControlKind::Edit, "", 264, 18, 52, 13, kEdit},

        {fw::IDC_STATIC, ControlKind::GroupBox, "Initialization Stabilization Run", 7, 43, 154, 34},
        {fw::IDC_STATIC, ControlKind::Static, "Number of Switching Cycles", 14, 58, 100, 9},
        {IDC_US_STABILIZATION_CYCLES, ControlKind::Edit, "", 116, 56, 38, 13, kEdit},

        {fw::IDC_STATIC, ControlKind::GroupBox, "Data Sampling for Time Domain Graphs", 169, 43, 154, 34},
        {IDC_US_SAMPLING_NONE, ControlKind::RadioButton, "None", 178, 58, 40, 10, fw::kGroup | fw::kTabStop},
        {IDC_US_SAMPLING_AVERAGE, ControlKind::RadioButton, "Average", 222, 58, 46, 10},
        {IDC_US_SAMPLING_PEAK, ControlKind::RadioButton, "Peak", 274, 58, 40, 10},

        {fw::IDC_STATIC, ControlKind::GroupBox, "Time Step Adjustment", 7, 81, 316, 82, fw::kGroup},
        {fw::IDC_STATIC, ControlKind::Static, "Large Time Step Attenuation Factor", 14, 96, 230, 9},
        {IDC_US_LARGE_STEP_FACTOR, ControlKind::Edit, "", 250, 94, 66, 13, kEdit},
        {fw::IDC_STATIC, ControlKind::Static, "Large Time Step Size Attenuation Lower Limit", 14, 112, 230, 9},
        {IDC_US_LARGE_STEP_LIMIT, ControlKind::Edit, "", 250, 110, 66, 13, kEdit},
        {fw::IDC_STATIC, ControlKind::Static, "Small Time Step Attenuation Factor", 14, 128, 230, 9},
        {IDC_US_SMALL_STEP_FACTOR, ControlKind::Edit, "", 250, 126, 66, 13, kEdit},
        {fw::IDC_STATIC, ControlKind::Static, "Small Time Step Size Attenuation Lower Limit", 14, 144, 230, 9},
        {IDC_US_SMALL_STEP_LIMIT, ControlKind::Edit, "", 250, 142, 66, 13, kEdit},

        {fw::IDC_STATIC, ControlKind::GroupBox, "Data Logging", 7, 167, 316, 30},
        {IDC_US_DATA_LOGGING, ControlKind::CheckBox, "Enable Data Logging", 14, 180, 120, 10,
         fw::kGroup | fw::kTabStop},

        {fw::IDOK, ControlKind::DefPushButton, "OK", 75, 204, 50, 14, fw::kGroup | fw::kTabStop},
        {fw::IDCANCEL, ControlKind::PushButton, "Cancel", 140, 204, 50, 14, fw::kTabStop},
        {IDC_US_DEFAULT, ControlKind::PushButton, "Default", 205, 204, 50, 14, fw::kTabStop},
    },
};
// Registered at namespace scope, so the table is in place before any CUSDataDlg is constructed.
fw::FormRegistrar g_usDataForm(kUSDataForm);

}  // namespace

// The record is not owned and is dereferenced on every exchange, so it must be non-null and
// outlive the dialog.
CUSDataDlg::CUSDataDlg(CUSData* data, fw::Window* parent)
    : CComponentDlgBase(IDD_US_DATA, nullptr, parent), m_pUSData(data) {
    OnClicked(IDC_US_DEFAULT, [this] { OnDefault(); });
}

// Runs both ways: with dx.m_bSaveAndValidate false it fills the controls from the record, and with
// it true it reads them back and validates.
void CUSDataDlg::DoDataExchange(fw::DataExchange& dx) {
    CUSData& d = *m_pUSData;
    using namespace part_forms;
    ExchangeLimits(dx, IDC_US_OFF_RESISTANCE, d.m_dOffResistance, kOffResistance);
    fw::DDX_Text(dx, IDC_US_ITERATION_LIMIT, d.m_nIterationLimit);
    // The limit's bounds are truncated to int because the field is an integer.
    fw::DDV_MinMaxInt(dx, d.m_nIterationLimit, int(kIterationLimit.min), int(kIterationLimit.max));
    fw::DDX_Text(dx, IDC_US_STABILIZATION_CYCLES, d.m_nStabilizationCycles);
    fw::DDV_MinMaxInt(dx, d.m_nStabilizationCycles, int(kStabilizationCycles.min), int(kStabilizationCycles.max));
    DDX_RadioKeep(dx, IDC_US_SAMPLING_NONE, d.m_nDataSampling);
    ExchangeLimits(dx, IDC_US_LARGE_STEP_FACTOR, d.m_dLargeStepFactor, kLargeStepFactor);
    ExchangeLimits(dx, IDC_US_LARGE_STEP_LIMIT, d.m_dLargeStepLowerLimit, kLargeStepLowerLimit);
    ExchangeLimits(dx, IDC_US_SMALL_STEP_FACTOR, d.m_dSmallStepFactor, kSmallStepFactor);
    ExchangeLimits(dx, IDC_US_SMALL_STEP_LIMIT, d.m_dSmallStepLowerLimit, kSmallStepLowerLimit);
    // The check box exchanges an int, so the flag goes through a local copy and is written back
    // only when saving, which keeps filling the form from ever changing the record.
    int logging = d.m_bDataLogging ? 1 : 0;
    fw::DDX_Check(dx, IDC_US_DATA_LOGGING, logging);
    if (dx.m_bSaveAndValidate) d.m_bDataLogging = logging;
}

void CUSDataDlg::OnDefault() {
    // The record is reset first, then UpdateData(FALSE) shows its new values in the controls.
    m_pUSData->SetDefaults();
    UpdateData(FALSE);
}

/*
 * Builds the layouts of the source-editing dialogs, hands each to an fw::FormRegistrar, and
 * implements the dialogs that edit a current or voltage source record in place. The full source
 * dialog moves the transient points between the record and its list helper, exchanges the DC and
 * AC fields through the kSource part form, and closes only after validation, OK focus and a check
 * of zero-time points. The DC-only dialog exchanges the magnitude alone and takes its unit from
 * the template id. The point dialog edits a time and a magnitude held in its own members, titled
 * by mode and labelled by kind. The sensed-current dialog maps the record's index onto a radio
 * group, shifting it by one for the template that has no primary-switch button.
 */
#include "setup/PartsSrcDlg.h"

#include "records/Utils.h"

namespace {

using fw::ControlKind;
using fw::FormControl;
using fw::FormTable;

// Every edit and list control gets a tab stop and a border, and kGroup is added only to the first
// field of a form.
constexpr unsigned kField = fw::kTabStop | fw::kBorder;
// Only the first radio button carries kGroup, so the unflagged buttons after it belong to its
// group until the OK button starts the next group.
constexpr unsigned kFirstRadio = fw::kGroup | fw::kTabStop;

// Source with DC, AC and transient parts (214 amps, 271 volts).
FormTable SourceForm(UINT id, const char* title, const char* unit) {
    // The same unit text labels both the DC magnitude and the AC peak magnitude. Transient points
    // are shown only in the list box, and the Add, Delete and Modify buttons edit that list.
    return {id,
            title,
            232,
            214,
            fw::kFormCenter,
            {
                {fw::IDC_STATIC, ControlKind::GroupBox, "DC", 7, 5, 218, 30},
                {fw::IDC_STATIC, ControlKind::Static, "Magnitude", 15, 18, 60, 8},
                {IDC_DC_MAGNITUDE, ControlKind::Edit, "", 82, 16, 70, 12, kField | fw::kGroup},
                {fw::IDC_STATIC, ControlKind::Static, unit, 158, 18, 40, 8},
                {fw::IDC_STATIC, ControlKind::GroupBox, "AC", 7, 39, 218, 46},
                {fw::IDC_STATIC, ControlKind::Static, "Peak Magnitude", 15, 52, 62, 8},
                {IDC_AC_PEAK_MAGNITUDE, ControlKind::Edit, "", 82, 50, 70, 12, kField},
                {fw::IDC_STATIC, ControlKind::Static, unit, 158, 52, 40, 8},
                {fw::IDC_STATIC, ControlKind::Static, "Frequency", 15, 68, 62, 8},
                {IDC_AC_FREQUENCY, ControlKind::Edit, "", 82, 66, 70, 12, kField},
                {fw::IDC_STATIC, ControlKind::Static, "hertz", 158, 68, 40, 8},
                {fw::IDC_STATIC, ControlKind::GroupBox, "Transient", 7, 89, 218, 98},
                {fw::IDC_STATIC, ControlKind::Static, "Time         Magnitude", 15, 101, 140, 8, fw::kNoPrefix},
                {IDC_TRANSIENT_LIST, ControlKind::ListBox, "", 15, 111, 140, 70, kField | fw::kVScroll},
                {IDC_TRANSIENT_ADD, ControlKind::PushButton, "Add", 165, 111, 50, 14, fw::kTabStop},
                {IDC_TRANSIENT_DELETE, ControlKind::PushButton, "Delete", 165, 129, 50, 14, fw::kTabStop},
                {IDC_TRANSIENT_MODIFY, ControlKind::PushButton, "Modify", 165, 147, 50, 14, fw::kTabStop},
                {fw::IDOK, ControlKind::DefPushButton, "OK", 58, 194, 50, 14, fw::kTabStop | fw::kGroup},
                {fw::IDCANCEL, ControlKind::PushButton, "Cancel", 124, 194, 50, 14, fw::kTabStop},
            }};
}

// DC value only (215 amps, 272 volts).
FormTable DCSourceForm(UINT id, const char* title, const char* unit) {
    // This is the same DC group as the full form, with nothing below it but OK and Cancel.
    return {id,
            title,
            180,
            64,
            fw::kFormCenter,
            {
                {fw::IDC_STATIC, ControlKind::GroupBox, "DC", 7, 5, 166, 30},
                {fw::IDC_STATIC, ControlKind::Static, "Magnitude", 15, 18, 50, 8},
                {IDC_DC_MAGNITUDE, ControlKind::Edit, "", 68, 16, 60, 12, kField | fw::kGroup},
                {fw::IDC_STATIC, ControlKind::Static, unit, 134, 18, 34, 8},
                {fw::IDOK, ControlKind::DefPushButton, "OK", 32, 43, 50, 14, fw::kTabStop | fw::kGroup},
                {fw::IDCANCEL, ControlKind::PushButton, "Cancel", 98, 43, 50, 14, fw::kTabStop},
            }};
}

// The current and voltage variants share one layout and differ only in id, title and unit label.
// CDCSourceDlg picks its exchange unit by comparing its template with IDD_DC_CURRENT_SOURCE, so
// these ids must stay distinct.
const FormTable kCurrentSourceForm = SourceForm(IDD_CURRENT_SOURCE, "Current Source", "amps");
const FormTable kVoltageSourceForm = SourceForm(IDD_VOLTAGE_SOURCE, "Voltage Source", "volts");
const FormTable kDCCurrentSourceForm = DCSourceForm(IDD_DC_CURRENT_SOURCE, "Current Source", "amps");
const FormTable kDCVoltageSourceForm = DCSourceForm(IDD_DC_VOLTAGE_SOURCE, "Voltage Source", "volts");

// One transient point; the title and the unit text are set when it opens.
const FormTable kTransientDataForm{
    IDD_TRANSIENT_DATA,
    "",
    190,
    80,
    fw::kFormCenter,
    {
        {fw::IDC_STATIC, ControlKind::GroupBox, "", 7, 5, 176, 48},
        {fw::IDC_STATIC, ControlKind::Static, "Time", 15, 18, 40, 8},
        {IDC_TRANSIENT_TIME, ControlKind::Edit, "", 60, 16, 70, 12, kField | fw::kGroup},
        {fw::IDC_STATIC, ControlKind::Static, "seconds", 136, 18, 40, 8},
        {fw::IDC_STATIC, ControlKind::Static, "Magnitude", 15, 35, 40, 8},
        {IDC_TRANSIENT_MAGNITUDE, ControlKind::Edit, "", 60, 33, 70, 12, kField},
        {IDC_TRANSIENT_UNITS, ControlKind::Static, "", 136, 35, 40, 8},
        {fw::IDOK, ControlKind::DefPushButton, "OK", 37, 60, 50, 14, fw::kTabStop | fw::kGroup},
        {fw::IDCANCEL, ControlKind::PushButton, "Cancel", 103, 60, 50, 14, fw::kTabStop},
    },
};

// DDX_Radio numbers these buttons 0, 1 and 2 from the first one, and with an offset of 0 these are
// also the stored m_iSensedCurrent values.
const FormTable kFeedbackSenseForm{
    IDD_FEEDBACK_CURRENT_SOURCE,
    "Feedback Current Source",
    170,
    86,
    fw::kFormCenter,
    {
        {fw::IDC_STATIC, ControlKind::GroupBox, "", 7, 5, 156, 54},
        {IDC_SENSE_PRIMARY_SWITCH, ControlKind::RadioButton, "Primary Switch", 17, 16, 130, 10, kFirstRadio},
        {IDC_SENSE_CHOKE, ControlKind::RadioButton, "Choke", 17, 29, 130, 10},
        {IDC_SENSE_OUTPUT_CAPACITOR, ControlKind::RadioButton, "Output Filter Capacitor", 17, 42, 130, 10},
        {fw::IDOK, ControlKind::DefPushButton, "OK", 27, 66, 50, 14, fw::kTabStop | fw::kGroup},
        {fw::IDCANCEL, ControlKind::PushButton, "Cancel", 93, 66, 50, 14, fw::kTabStop},
    },
};

// With only two buttons, positions 0 and 1 cover stored values 0 and 1, and a stored 2 leaves no
// button checked.
const FormTable kPrimaryChokeSenseForm{
    IDD_CURRENT_SOURCE_PRI_CHOKE,
    "",
    170,
    73,
    fw::kFormCenter,
    {
        {fw::IDC_STATIC, ControlKind::GroupBox, "", 7, 5, 156, 41},
        {IDC_SENSE_PRIMARY_SWITCH, ControlKind::RadioButton, "Primary Switch", 17, 16, 130, 10, kFirstRadio},
        {IDC_SENSE_CHOKE, ControlKind::RadioButton, "Choke", 17, 29, 130, 10},
        {fw::IDOK, ControlKind::DefPushButton, "OK", 27, 53, 50, 14, fw::kTabStop | fw::kGroup},
        {fw::IDCANCEL, ControlKind::PushButton, "Cancel", 93, 53, 50, 14, fw::kTabStop},
    },
};

// Without a primary-switch button, the offset of 1 maps the choke to value 1 and the capacitor to
// value 2. This form has an OK button but no Cancel.
const FormTable kChokeCapacitorSenseForm{
    IDD_CURRENT_SOURCE_CHOKE_CAP,
    "",
    170,
    73,
    fw::kFormCenter,
    {
        {fw::IDC_STATIC, ControlKind::GroupBox, "", 7, 5, 156, 41},
        {IDC_SENSE_CHOKE, ControlKind::RadioButton, "Choke", 17, 16, 130, 10, kFirstRadio},
        {IDC_SENSE_OUTPUT_CAPACITOR, ControlKind::RadioButton, "Output Filter Capacitor", 17, 29, 130, 10},
        {fw::IDOK, ControlKind::DefPushButton, "OK", 60, 53, 50, 14, fw::kTabStop | fw::kGroup},
    },
};

// These registrars follow the tables in the same translation unit, so each table is constructed
// before the registrar that receives it during static initialisation.
fw::FormRegistrar g_currentSourceForm(kCurrentSourceForm);
fw::FormRegistrar g_voltageSourceForm(kVoltageSourceForm);
fw::FormRegistrar g_dcCurrentSourceForm(kDCCurrentSourceForm);
fw::FormRegistrar g_dcVoltageSourceForm(kDCVoltageSourceForm);
fw::FormRegistrar g_transientDataForm(kTransientDataForm);
fw::FormRegistrar g_feedbackSenseForm(kFeedbackSenseForm);
fw::FormRegistrar g_primaryChokeSenseForm(kPrimaryChokeSenseForm);
fw::FormRegistrar g_chokeCapacitorSenseForm(kChokeCapacitorSenseForm);

// The unit of a source's magnitudes: 0 volts, 1 amperes.
const char* SourceUnit(int kind) { return kind == 1 ? "amperes" : "volts"; }

// Internal codes of the point dialog.
constexpr int kCodeBadMode = 3810;
constexpr int kCodeNoUnitControl = 3811;
constexpr int kCodeBadKind = 3812;

}  // namespace

// ---------------------------------------------------------------------------
// CCrntVoltSourceDlg

CCrntVoltSourceDlg::CCrntVoltSourceDlg(CCrntVoltSource* source, int16_t kind, UINT templateId, const char* caption,
                                       fw::Window* parent)
    : CComponentDlgBase(templateId, caption, parent), m_pSource(source), m_nKind(kind), m_list(*this, IDC_TRANSIENT_LIST, kind) {
    // m_list is built from the kind parameter rather than m_nKind, so its construction does not
    // depend on member declaration order.
    OnClicked(IDC_TRANSIENT_ADD, [this] { OnAdd(); });
    OnClicked(IDC_TRANSIENT_DELETE, [this] { OnDelete(); });
    OnClicked(IDC_TRANSIENT_MODIFY, [this] { OnModify(); });
}

void CCrntVoltSourceDlg::DoDataExchange(fw::DataExchange& dx) {
    // The transient points live in the list, not in edit controls, so they are saved from it or
    // filled into it according to the exchange direction.
    if (dx.m_bSaveAndValidate) m_list.Save(m_pSource->m_Transient);
    else m_list.Fill(m_pSource->m_Transient);

    // The unit is set before every exchange, so Exchange runs with amperes for kind 1 and with
    // volts for any other kind.
    m_valueUnit = SourceUnit(m_nKind);
    Exchange(dx, *m_pSource, part_forms::kSource, {IDC_AC_PEAK_MAGNITUDE, IDC_AC_FREQUENCY, IDC_DC_MAGNITUDE});
}

void CCrntVoltSourceDlg::OnOK() {
    // A failed validation keeps the dialog open with the faulty field as the user left it.
    if (!UpdateData(TRUE)) return;
    // Enter in a field only takes the data.
    if (GetFocusId() != fw::IDOK) return;
    // This check runs after UpdateData has already written the fields and the list into the
    // record, so a refusal here leaves the dialog open over an updated record.
    if (!m_list.ConfirmZeroTimePoints()) return;
    fw::Dialog::OnOK();
}

// ---------------------------------------------------------------------------
// CDCSourceDlg

CDCSourceDlg::CDCSourceDlg(CCrntVoltSource* source, UINT templateId, const char* caption, fw::Window* parent)
    : CComponentDlgBase(templateId, caption, parent), m_pSource(source) {}

void CDCSourceDlg::DoDataExchange(fw::DataExchange& dx) {
    // Only IDD_DC_CURRENT_SOURCE yields amperes, and every other template, including the DC
    // voltage one, yields volts.
    m_valueUnit = SourceUnit(GetTemplateId() == IDD_DC_CURRENT_SOURCE ? 1 : 0);
    Exchange(dx, *m_pSource, part_forms::kDCSource, {IDC_DC_MAGNITUDE});
}

// ---------------------------------------------------------------------------
// CTransientDataDlg

CTransientDataDlg::CTransientDataDlg(int16_t kind, int32_t mode, double time, double magnitude, const char* caption,
                                     fw::Window* parent)
    : CComponentDlgBase(IDD_TRANSIENT_DATA, caption, parent),
      m_nKind(kind),
      m_nMode(mode),
      m_dTime(time),
      m_dMagnitude(magnitude) {}

BOOL CTransientDataDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    // An unknown mode is reported under code 3810, but the dialog still opens, keeping the form's
    // empty title.
    switch (m_nMode) {
    case MODE_ADD: SetWindowText("Add Transient Data"); break;
    case MODE_MODIFY: SetWindowText("Modify Transient Data"); break;
    default: ReportMessage1(kModulePartsSrc, kCodeBadMode, FALSE); break;
    }
    // A missing unit label or an unknown kind is likewise only reported, and initialisation
    // continues.
    if (fw::Control* units = GetDlgItem(IDC_TRANSIENT_UNITS)) {
        switch (m_nKind) {
        case 0: units->SetWindowText("volts"); break;
        case 1: units->SetWindowText("amperes"); break;
        default: ReportMessage1(kModulePartsSrc, kCodeBadKind, FALSE); break;
        }
    } else {
        ReportMessage1(kModulePartsSrc, kCodeNoUnitControl, FALSE);
    }
    FocusFirstControl();
    // FocusFirstControl has already placed the focus, and returning FALSE follows the dialog
    // convention that keeps the framework from moving it.
    return FALSE;
}

void CTransientDataDlg::DoDataExchange(fw::DataExchange& dx) {
    // The time is checked against the kTransientTime limits. The magnitude may be negative,
    // accepted from -kSourceLimit to kSourceLimit, and its range message names volts or amperes by
    // kind.
    ExchangeLimits(dx, IDC_TRANSIENT_TIME, m_dTime, part_forms::kTransientTime);
    DDX_Exact(dx, IDC_TRANSIENT_MAGNITUDE, m_dMagnitude);
    fw::DDV_MinMaxDouble(dx, m_dMagnitude, -part_forms::kSourceLimit, part_forms::kSourceLimit, SourceUnit(m_nKind));
}

// ---------------------------------------------------------------------------
// CCrntSensSourceDlg

CCrntSensSourceDlg::CCrntSensSourceDlg(CCrntSensSource* source, UINT templateId, const char* caption,
                                       fw::Window* parent)
    : CComponentDlgBase(templateId, caption, parent), m_pSource(source) {}

// FirstButton and Offset key on the same template, so the button numbering and the stored value
// always shift together.
int CCrntSensSourceDlg::FirstButton() const {
    return GetTemplateId() == IDD_CURRENT_SOURCE_CHOKE_CAP ? IDC_SENSE_CHOKE : IDC_SENSE_PRIMARY_SWITCH;
}

int CCrntSensSourceDlg::Offset() const { return GetTemplateId() == IDD_CURRENT_SOURCE_CHOKE_CAP ? 1 : 0; }

void CCrntSensSourceDlg::DoDataExchange(fw::DataExchange& dx) {
    // With no button checked (a value this template has no button for) the
    // record keeps its value.
    const int32_t value = m_pSource->m_iSensedCurrent;
    // On the choke-capacitor template, a stored 2 gives position 1, which checks the capacitor
    // button, while a stored 0 gives -1 and checks nothing. Saving position 1 stores 2 again.
    int position = value < Offset() ? -1 : value - Offset();
    fw::DDX_Radio(dx, FirstButton(), position);
    // The guard skips the write when the exchange reports no checked button as a negative
    // position, so the stored index is kept.
    if (dx.m_bSaveAndValidate && position >= 0) m_pSource->m_iSensedCurrent = position + Offset();
}

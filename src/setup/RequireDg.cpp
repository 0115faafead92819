/*
 * Builds and registers the requirements form: two edit fields for switching frequency and
 * operating temperature, and a grid of four output columns, each with an enable box and a
 * target-voltage field. It also implements the dialog that edits a CRequirements record through
 * that form. The dialog keeps the enabled outputs contiguous from output 1. DoDataExchange moves
 * the values, ApplyEnableRules forces output 1 on, clears the boxes after a cleared one and greys
 * the controls beyond it, and every enable-box click runs it again. CanCloseWithOK checks the same
 * rule once more before the dialog may close.
 */
#include "setup/RequireDg.h"

#include "circuit/SetupForms.h"
#include "records/Utils.h"

namespace {

using fw::ControlKind;

// Style shared by every edit field on this form: a tab stop and a border.
constexpr unsigned kField = fw::kTabStop | fw::kBorder;
// Worked: column k's header and voltage field start at 72 + 46k, so at 72, 118, 164 and 210; the
// last 40-unit field ends at 250, before the "volts" label at 256.
constexpr int kColumn = 46;  // dialog units between output columns

// Positions and sizes are in dialog units; the kGroup flags on the first edit field and on OK each
// start a new group.
std::vector<fw::FormControl> RequirementsControls() {
    std::vector<fw::FormControl> c = {
        {fw::IDC_STATIC, ControlKind::Static, "Target Switching Frequency", 12, 12, 100, 8},
        {IDC_REQ_SWITCHING_FREQUENCY, ControlKind::Edit, "", 116, 10, 72, 12, kField | fw::kGroup},
        {fw::IDC_STATIC, ControlKind::Static, "hertz", 194, 12, 40, 8},
        {fw::IDC_STATIC, ControlKind::Static, "Operating Temperature", 12, 30, 100, 8},
        {IDC_REQ_OPERATING_TEMP, ControlKind::Edit, "", 116, 28, 72, 12, kField},
        {fw::IDC_STATIC, ControlKind::Static, "Celsius", 194, 30, 40, 8},
        {fw::IDC_STATIC, ControlKind::GroupBox, "OUTPUTS", 7, 48, 286, 66},
        {fw::IDC_STATIC, ControlKind::Static, "Enabled", 14, 78, 56, 8},
        {fw::IDC_STATIC, ControlKind::Static, "Target Voltage", 14, 95, 56, 8},
        {fw::IDC_STATIC, ControlKind::Static, "volts", 256, 95, 30, 8},
    };
    // One centred header per output column, above the enable boxes at y 77 and the voltage fields
    // at y 93.
    static const char* const kHeads[] = {"1", "2", "3", "4"};
    for (int k = 0; k < 4; ++k)
        c.push_back({fw::IDC_STATIC, ControlKind::Static, kHeads[k], 72 + k * kColumn, 62, 40, 8, fw::kCenter});
    // Each enable box sits 16 units into its column; its ID is IDC_REQ_OUTPUT1_ENABLED + k, and
    // the dialog code reaches every output's controls by this same offset arithmetic.
    for (int k = 0; k < 4; ++k)
        c.push_back({IDC_REQ_OUTPUT1_ENABLED + k, ControlKind::CheckBox, "", 88 + k * kColumn, 77, 10, 10, fw::kTabStop});
    for (int k = 0; k < 4; ++k)
        c.push_back({IDC_REQ_OUTPUT1_VOLTAGE + k, ControlKind::Edit, "", 72 + k * kColumn, 93, 40, 12, kField});
    c.push_back({fw::IDOK, ControlKind::DefPushButton, "OK", 92, 122, 50, 14, fw::kTabStop | fw::kGroup});
    c.push_back({fw::IDCANCEL, ControlKind::PushButton, "Cancel", 158, 122, 50, 14, fw::kTabStop});
    return c;
}

// The form is 300 by 144 dialog units and centred; it is defined before g_requirementsForm, so it
// is already constructed when the registrar receives it.
const fw::FormTable kRequirementsForm{IDD_REQUIREMENTS, "Requirements", 300, 144, fw::kFormCenter,
                                      RequirementsControls()};
fw::FormRegistrar g_requirementsForm(kRequirementsForm);


// Message shown by CanCloseWithOK when the enabled outputs do not run unbroken from output 1.
constexpr UINT kMsgOutputsNotConsecutive = 52043;

}  // namespace

// The requirements record is only pointed to, not owned; every enable box's click is routed to
// OnOutputEnabledClicked.
CRequirementsDlg::CRequirementsDlg(CRequirements* requirements, UINT templateId, fw::Window* parent)
    : CComponentDlgBase(templateId, nullptr, parent), m_pRequirements(requirements) {
    for (int k = 0; k < CRequirements::kOutputs; ++k)
        OnClicked(IDC_REQ_OUTPUT1_ENABLED + k, [this] { OnOutputEnabledClicked(); });
}

void CRequirementsDlg::DoDataExchange(fw::DataExchange& dx) {
    CRequirements& r = *m_pRequirements;
    ExchangeLimits(dx, IDC_REQ_SWITCHING_FREQUENCY, r.m_dSwitchingFrequency, part_forms::kSwitchingFrequency);
    ExchangeLimits(dx, IDC_REQ_OPERATING_TEMP, r.m_dOperatingTemp, part_forms::kOperatingTemp);
    for (int k = 0; k < CRequirements::kOutputs; ++k)
        fw::DDX_Check(dx, IDC_REQ_OUTPUT1_ENABLED + k, r.m_Outputs[size_t(k)].m_bEnabled);
    // A disabled output's voltage is still exchanged and kept, but not checked: its field is
    // greyed, so a stored value the editor would refuse could not be mended, and no run reads it.
    bool inUse = true;
    // inUse turns false at the first disabled output and stays false. Example: with outputs 1 and
    // 3 enabled and 2 disabled, output 3's voltage is exchanged without its limits too.
    for (int k = 0; k < CRequirements::kOutputs; ++k) {
        COutput& out = r.m_Outputs[size_t(k)];
        inUse = inUse && out.m_bEnabled;
        if (inUse)
            ExchangeLimits(dx, IDC_REQ_OUTPUT1_VOLTAGE + k, out.m_dTargetVoltage, part_forms::kTargetVoltage);
        else
            DDX_Exact(dx, IDC_REQ_OUTPUT1_VOLTAGE + k, out.m_dTargetVoltage);
    }
    // On loading, the greying is brought in line with the stored boxes.
    if (!dx.m_bSaveAndValidate) ApplyEnableRules();
}

// On a failed UpdateData the m_bEnabled flags may not all have been read, so they are read
// straight from the boxes before the rules run.
void CRequirementsDlg::OnOutputEnabledClicked() {
    // A field that fails its check keeps the focus; the boxes still follow
    // the rules, so no box is left enabled after a disabled output.
    if (!UpdateData(TRUE)) {
        for (int k = 0; k < CRequirements::kOutputs; ++k)
            m_pRequirements->m_Outputs[size_t(k)].m_bEnabled =
                static_cast<BOOL>(IsDlgButtonChecked(IDC_REQ_OUTPUT1_ENABLED + k));
    }
    ApplyEnableRules();
}

void CRequirementsDlg::ApplyEnableRules() {
    auto& out = m_pRequirements->m_Outputs;
    auto enable = [this](int id, bool on) {
        if (fw::Control* c = GetDlgItem(id)) c->EnableWindow(on ? TRUE : FALSE);
    };
    auto clear = [this, &out](int k) {
        out[size_t(k)].m_bEnabled = 0;
        CheckDlgButton(IDC_REQ_OUTPUT1_ENABLED + k, fw::BST_UNCHECKED);
    };
    // Output 1 is always enabled: a cleared flag is set again and its box re-ticked.
    if (!out[0].m_bEnabled) {
        out[0].m_bEnabled = 1;
        CheckDlgButton(IDC_REQ_OUTPUT1_ENABLED, fw::BST_CHECKED);
    }
    // clear(2) runs before out[2] is tested, so clearing output 2 cascades to output 4 as well.
    if (!out[1].m_bEnabled) clear(2);
    if (!out[2].m_bEnabled) clear(3);
    // Output 1's voltage and output 2's box are always usable.
    enable(IDC_REQ_OUTPUT1_VOLTAGE, true);
    enable(IDC_REQ_OUTPUT1_ENABLED + 1, true);
    if (!out[1].m_bEnabled) {
        for (int id : {IDC_REQ_OUTPUT1_VOLTAGE + 1, IDC_REQ_OUTPUT1_ENABLED + 2, IDC_REQ_OUTPUT1_VOLTAGE + 2,
                       IDC_REQ_OUTPUT1_ENABLED + 3, IDC_REQ_OUTPUT1_VOLTAGE + 3})
            enable(id, false);
    } else {
        enable(IDC_REQ_OUTPUT1_VOLTAGE + 1, true);
        enable(IDC_REQ_OUTPUT1_ENABLED + 2, true);
    }
    if (!out[2].m_bEnabled) {
        for (int id : {IDC_REQ_OUTPUT1_VOLTAGE + 2, IDC_REQ_OUTPUT1_ENABLED + 3, IDC_REQ_OUTPUT1_VOLTAGE + 3})
            enable(id, false);
    } else {
        enable(IDC_REQ_OUTPUT1_VOLTAGE + 2, true);
        enable(IDC_REQ_OUTPUT1_ENABLED + 3, true);
    }
    // Output 4's box was enabled above only when output 3 is on; its voltage follows its own flag.
    enable(IDC_REQ_OUTPUT1_VOLTAGE + 3, out[3].m_bEnabled != 0);
}

// Passes only when output 1 is enabled and no enabled output follows a disabled one. Example: 1,
// 1, 0, 1 sets gap at output 3, so output 4 makes ok false, and the message is shown.
BOOL CRequirementsDlg::CanCloseWithOK() {
    const auto& out = m_pRequirements->m_Outputs;
    bool ok = out[0].m_bEnabled != 0;
    bool gap = false;
    for (const COutput& o : out) {
        if (!o.m_bEnabled) gap = true;
        else if (gap) ok = false;
    }
    if (ok) return TRUE;
    ReportMessage(kMsgOutputsNotConsecutive, TRUE);
    return FALSE;
}

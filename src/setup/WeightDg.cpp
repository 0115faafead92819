/*
 * Builds and registers three weighting dialog forms and provides the dialogs that edit a feedback
 * or limit network's weights through them. Each form has one row per output with an enable check
 * box and a percentage weight. The voltage feedback form adds four modulator rows, each with an RC
 * time constant. CWeightingDlgBase reaches the network's arrays through the Fields pointers given
 * by each derived constructor. It disables the rows of outputs the requirements leave off, and OK
 * closes only when the weight sum passes IsWeightSumValid.
 */
#include "setup/WeightDg.h"

#include "circuit/DocServices.h"
#include "circuit/Require.h"
#include "circuit/Section.h"
#include "circuit/SetupForms.h"
#include "records/Utils.h"

namespace {

using fw::ControlKind;

constexpr unsigned kField = fw::kTabStop | fw::kBorder;
constexpr int kRowTop = 30;
constexpr int kRowStep = 17;

// Row r sits at y = 30 + 17r. Rows 0-3 are outputs; rows 4-7 are modulators, numbered r % 4. For
// example, row 5 is "Modulator 2" at y = 115, with its enable, weight and RC boxes at index 1.
std::vector<fw::FormControl> WeightingControls(bool modulators) {
    static const char* const kOutputs[] = {"Output 1", "Output 2", "Output 3", "Output 4"};
    static const char* const kModulators[] = {"Modulator 1", "Modulator 2", "Modulator 3", "Modulator 4"};
    std::vector<fw::FormControl> c = {
        {fw::IDC_STATIC, ControlKind::Static, "Enable", 66, 18, 30, 8, fw::kCenter},
        {fw::IDC_STATIC, ControlKind::Static, "Weight", 100, 10, 56, 8, fw::kCenter},
        {fw::IDC_STATIC, ControlKind::Static, "(per cent)", 100, 18, 56, 8, fw::kCenter},
    };
    if (modulators) {
        c.push_back({fw::IDC_STATIC, ControlKind::Static, "RC Time Constant", 164, 10, 70, 8, fw::kCenter});
        c.push_back({fw::IDC_STATIC, ControlKind::Static, "(seconds)", 164, 18, 70, 8, fw::kCenter});
    }
    const int rows = modulators ? 8 : 4;
    // Tab order runs along each row.
    for (int r = 0; r < rows; ++r) {
        const int y = kRowTop + r * kRowStep;
        const bool mod = r >= 4;
        const int k = r % 4;
        c.push_back({fw::IDC_STATIC, ControlKind::Static, mod ? kModulators[k] : kOutputs[k], 12, y + 2, 50, 8});
        c.push_back({(mod ? IDC_WEIGHT_MODULATOR1_ENABLE : IDC_WEIGHT_OUTPUT1_ENABLE) + k, ControlKind::CheckBox, "",
                     77, y + 1, 10, 10, fw::kTabStop | (r == 0 ? fw::kGroup : 0u)});
        c.push_back({(mod ? IDC_WEIGHT_MODULATOR1 : IDC_WEIGHT_OUTPUT1) + k, ControlKind::Edit, "", 102, y, 52, 12,
                     kField});
        if (mod)
            c.push_back({IDC_WEIGHT_MODULATOR1_RC + k, ControlKind::Edit, "", 168, y, 62, 12, kField});
    }
    const int width = modulators ? 242 : 168;
    const int buttons = kRowTop + rows * kRowStep + 6;
    // The buttons are centred on the form. At width 168, OK spans 26-76 and Cancel spans 92-142,
    // both about the centre at 84.
    c.push_back({fw::IDOK, ControlKind::DefPushButton, "OK", width / 2 - 58, buttons, 50, 14, fw::kTabStop | fw::kGroup});
    c.push_back({fw::IDCANCEL, ControlKind::PushButton, "Cancel", width / 2 + 8, buttons, 50, 14, fw::kTabStop});
    return c;
}

fw::FormTable WeightingForm(UINT id, const char* title, bool modulators) {
    const int rows = modulators ? 8 : 4;
    // The height leaves 28 units below the last row: with 4 rows, the buttons sit at y = 104 and
    // the form is 126 high.
    return {id, title, modulators ? 242 : 168, kRowTop + rows * kRowStep + 28, fw::kFormCenter,
            WeightingControls(modulators)};
}

const fw::FormTable kVoltageFeedbackForm =
    WeightingForm(IDD_VOLTAGE_FEEDBACK_WEIGHTING, "Voltage Feedback Weighting", true);
const fw::FormTable kCurrentFeedbackForm =
    WeightingForm(IDD_CURRENT_FEEDBACK_WEIGHTING, "Current Feedback Weighting", false);
const fw::FormTable kCurrentLimitForm = WeightingForm(IDD_CURRENT_LIMIT_WEIGHTING, "Current Limit Weighting", false);
// Within this file, the form tables are defined before the registrars, so each table is built
// before its registrar is constructed with it.
fw::FormRegistrar g_voltageFeedbackForm(kVoltageFeedbackForm);
fw::FormRegistrar g_currentFeedbackForm(kCurrentFeedbackForm);
fw::FormRegistrar g_currentLimitForm(kCurrentLimitForm);

constexpr UINT kMsgWeightSum = 53029;

}  // namespace

CWeightingDlgBase::CWeightingDlgBase(const Fields& fields, UINT templateId, fw::Window* parent)
    : CComponentDlgBase(templateId, nullptr, parent), m_fields(fields) {}

// Modulator k shares its output's enable: for each output the requirements leave off, the output
// row and, in the modulator form, the modulator row with the same index are disabled. For example,
// a disabled output 3 disables "Output 3" and "Modulator 3" with its RC box.
BOOL CWeightingDlgBase::OnInitDialog() {
    CComponentDlgBase::OnInitDialog();
    const CRequirements& req = COutputSection::CurrentRequirements();
    for (int k = 0; k < 4; ++k) {
        if (req.IsOutputEnabled(k)) continue;
        std::vector<int> row = {IDC_WEIGHT_OUTPUT1_ENABLE + k, IDC_WEIGHT_OUTPUT1 + k};
        // A null modulatorEnable marks the forms that have no modulator rows; the current feedback
        // and current limit dialogs bind only the two output arrays.
        if (m_fields.modulatorEnable)
            row.insert(row.end(), {IDC_WEIGHT_MODULATOR1_ENABLE + k, IDC_WEIGHT_MODULATOR1 + k,
                                   IDC_WEIGHT_MODULATOR1_RC + k});
        for (int id : row)
            if (fw::Control* c = GetDlgItem(id)) c->EnableWindow(FALSE);
    }
    // The first control that can still take the focus: the base chose one
    // before the rows were disabled.
    if (fw::Control* focus = GetFocus(); focus && !focus->CanTakeFocus()) {
        for (const auto& c : Controls()) {
            if (c->CanTakeFocus()) {
                GotoDlgCtrl(c.get());
                break;
            }
        }
    }
    return FALSE;
}

void CWeightingDlgBase::DoDataExchange(fw::DataExchange& dx) {
    const Fields& f = m_fields;
    // The exchange runs in this order: the enable check boxes, then the output weights, then the
    // modulator weights and RC time constants.
    for (int k = 0; k < 4; ++k) fw::DDX_Check(dx, IDC_WEIGHT_OUTPUT1_ENABLE + k, (*f.outputEnable)[size_t(k)]);
    if (f.modulatorEnable)
        for (int k = 0; k < 4; ++k)
            fw::DDX_Check(dx, IDC_WEIGHT_MODULATOR1_ENABLE + k, (*f.modulatorEnable)[size_t(k)]);
    for (int k = 0; k < 4; ++k) ExchangeLimits(dx, IDC_WEIGHT_OUTPUT1 + k, (*f.outputWeight)[size_t(k)], part_forms::kWeight);
    // The two-array dialogs stop after the output weights.
    if (!f.modulatorEnable) return;
    for (int k = 0; k < 4; ++k)
        ExchangeLimits(dx, IDC_WEIGHT_MODULATOR1 + k, (*f.modulatorWeight)[size_t(k)], part_forms::kWeight);
    for (int k = 0; k < 4; ++k)
        ExchangeLimits(dx, IDC_WEIGHT_MODULATOR1_RC + k, (*f.modulatorRC)[size_t(k)], part_forms::kModulatorRC);
}

// OK stays open with a message until IsWeightSumValid accepts the weights just exchanged.
BOOL CWeightingDlgBase::CanCloseWithOK() {
    if (IsWeightSumValid()) return TRUE;
    ReportMessage(kMsgWeightSum, TRUE);
    return FALSE;
}

// Only the voltage feedback dialog binds all five arrays, which gives it the modulator rows in
// OnInitDialog and DoDataExchange.
CVoltageFeedbackWeightingDlg::CVoltageFeedbackWeightingDlg(CVoltageFeedbackNetwork* network, UINT templateId,
                                                           fw::Window* parent)
    : CWeightingDlgBase({&network->m_bOutputEnable, &network->m_dOutputWeight, &network->m_bModulatorEnable,
                         &network->m_dModulatorWeight, &network->m_dModulatorRC},
                        templateId, parent),
      m_pNetwork(network) {}

CCurrentFeedbackWeightingDlg::CCurrentFeedbackWeightingDlg(CCurrentFeedbackNetwork* network, UINT templateId,
                                                           fw::Window* parent)
    : CWeightingDlgBase({&network->m_bOutputEnable, &network->m_dOutputWeight}, templateId, parent),
      m_pNetwork(network) {}

CCurrentLimitWeightingDlg::CCurrentLimitWeightingDlg(CCurrentLimitNetwork* network, UINT templateId,
                                                     fw::Window* parent)
    : CWeightingDlgBase({&network->m_bOutputEnable, &network->m_dOutputWeight}, templateId, parent),
      m_pNetwork(network) {}

/*
 * Edits the magnetic coupling between the output windings of an output choke with up to four
 * outputs. The form has one column per output and three kinds of row. One read-only row shows the
 * open-circuit inductance. Three editable rows take the inductance measured with a lower-numbered
 * winding shorted, and three read-only rows show the coupling coefficients, with one edit per pair
 * of outputs. Pairs are numbered 0 to 5 in the order 1-2, 1-3, 1-4, 2-3, 2-4, 3-4, and that number
 * is both the control ID offset and the COutputChokeMutualInd::Pair value. Controls for outputs
 * the record lacks are disabled and blanked, and the registered entry point edits a heap copy,
 * copying it back only on OK.
 */
#include "setup/OutChkCplDg.h"

#include <memory>
#include <new>

#include "circuit/SetupForms.h"
#include "platform/core/Format.h"
#include "platform/ui/DDX.h"
#include "records/Utils.h"
#include "setup/SchemDlgReg.h"

namespace {

using P = COutputChokeMutualInd::Pair;

// The output whose winding each pair's shorted inductance is measured on.
constexpr int kMeasured[] = {2, 3, 4, 3, 4, 4};
// The fewest outputs a pair needs.
constexpr int kNeeds[] = {2, 3, 4, 3, 4, 4};

// Builds the layout in code, with the columns for outputs 1 to 4 at x 150, 200, 250 and 300. Only
// outputs 3 and 4 get real IDs for their heading and Winding labels, which OnInitDialog disables
// for a choke with fewer outputs.
fw::FormTable MakeForm() {
    using K = fw::ControlKind;
    std::vector<fw::FormControl> c;
    const int col[] = {150, 200, 250, 300};
    const char* outputs[] = {"Output 1", "Output 2", "Output 3", "Output 4"};
    const int headIds[] = {fw::IDC_STATIC, fw::IDC_STATIC, 1277, 1279};
    const int windIds[] = {fw::IDC_STATIC, fw::IDC_STATIC, 1278, 1280};
    for (int i = 0; i < 4; ++i) {
        c.push_back({headIds[i], K::Static, outputs[i], col[i], 6, 46, 9, fw::kCenter});
        c.push_back({windIds[i], K::Static, "Winding", col[i], 15, 46, 9, fw::kCenter});
    }
    c.push_back({fw::IDC_STATIC, K::Static, "Open Circuit Inductance", 6, 30, 140, 9});
    c.push_back({fw::IDC_STATIC, K::Static, "( Inductor Out1 Zero Current Inductance )", 6, 39, 140, 9});
    for (int i = 0; i < 4; ++i) c.push_back({IDC_CPL_OPEN + i, K::Edit, nullptr, col[i], 30, 46, 12, fw::kReadOnly | fw::kDisabled});
    c.push_back({fw::IDC_STATIC, K::Static, "henries", 350, 32, 30, 9});
    const char* shortedRows[] = {"Inductance with Output 1 Winding Shorted", "Inductance with Output 2 Winding Shorted",
                                 "Inductance with Output 3 Winding Shorted"};
    const char* kRows[] = {"Coupling Coefficient to Winding 1", "Coupling Coefficient to Winding 2",
                           "Coupling Coefficient to Winding 3"};
    // p counts pairs across the rows. Row 0 gives 1-2, 1-3 and 1-4 (p 0 to 2), row 1 gives 2-3 and
    // 2-4 (p 3 and 4), and row 2 gives 3-4 (p 5). Each edit sits in the column of its pair's
    // higher output.
    int p = 0;
    for (int row = 0; row < 3; ++row) {
        c.push_back({fw::IDC_STATIC, K::Static, shortedRows[row], 6, 56 + 17 * row, 140, 9});
        for (int j = row + 1; j < 4; ++j, ++p)
            c.push_back({IDC_CPL_SHORTED + p, K::Edit, nullptr, col[j], 54 + 17 * row, 46, 12, fw::kTabStop | fw::kBorder});
    }
    // p is restarted so the coefficient edits use the same pair offsets under IDC_CPL_K.
    p = 0;
    for (int row = 0; row < 3; ++row) {
        c.push_back({fw::IDC_STATIC, K::Static, kRows[row], 6, 112 + 17 * row, 140, 9});
        for (int j = row + 1; j < 4; ++j, ++p)
            c.push_back({IDC_CPL_K + p, K::Edit, nullptr, col[j], 110 + 17 * row, 46, 12, fw::kReadOnly | fw::kDisabled});
    }
    c.push_back({fw::IDOK, K::DefPushButton, "OK", 135, 170, 50, 14, fw::kTabStop});
    c.push_back({fw::IDCANCEL, K::PushButton, "Cancel", 205, 170, 50, 14, fw::kTabStop});
    return {IDD_OUTPUT_CHOKE_COUPLING, "Output Choke Inductor Magnetic Coupling", 390, 192, fw::kFormCenter, c};
}

const fw::FormTable kCouplingForm = MakeForm();
// Defined after kCouplingForm, so the table is built before the registrar reads it.
const fw::FormRegistrar kRegisterCouplingForm(kCouplingForm);

}  // namespace

COutputChokeCouplingDlg::COutputChokeCouplingDlg(COutputChokeMutualInd* record, UINT templateId, fw::Window* parent)
    : CComponentDlgBase(templateId, nullptr, parent), m_pRecord(record) {}

BOOL COutputChokeCouplingDlg::OnInitDialog() {
    // The record is checked once before the base init. Only the result of the second check, made
    // after the base init, decides whether a message is reported.
    m_pRecord->CheckMutualInductance(FALSE);
    CComponentDlgBase::OnInitDialog();
    if (!m_pRecord->CheckMutualInductance(FALSE)) ReportMessage1(kModuleOutChkDg, 3300, FALSE);
    const int n = m_pRecord->GetOutputCount();
    auto disable = [this](std::initializer_list<int> ids) {
        for (int id : ids)
            if (fw::Control* c = GetDlgItem(id)) c->EnableWindow(FALSE);
    };
    // With two outputs, everything touching output 3 is disabled: its labels and pairs 1-3 and
    // 2-3. With two or three outputs, the same is done for output 4.
    if (n == 2) disable({1277, 1278, IDC_CPL_K + P::k13, IDC_CPL_K + P::k23, IDC_CPL_SHORTED + P::k13,
                         IDC_CPL_SHORTED + P::k23});
    if (n == 2 || n == 3)
        disable({1279, 1280, IDC_CPL_K + P::k14, IDC_CPL_K + P::k24, IDC_CPL_K + P::k34, IDC_CPL_SHORTED + P::k14,
                 IDC_CPL_SHORTED + P::k24, IDC_CPL_SHORTED + P::k34});
    // The kill-focus handler is bound to all six shorted fields, disabled ones included.
    for (int p = 0; p < P::kPairs; ++p) OnNotify(IDC_CPL_SHORTED + p, fw::EN_KILLFOCUS, [this] { OnKillFocusShorted(); });
    return FALSE;
}

void COutputChokeCouplingDlg::ShowCouplings() {
    m_pRecord->CheckMutualInductance(FALSE);
    const int n = m_pRecord->GetOutputCount();
    for (int p = 0; p < P::kPairs; ++p) {
        // Example: n = 3 shows pairs 1-2, 1-3 and 2-3 and blanks 1-4, 2-4 and 3-4. A count other
        // than 2, 3 or 4 leaves the text of absent pairs as it is.
        const bool present = n >= kNeeds[p];
        if (present) SetDlgItemText(IDC_CPL_K + p, fw::Format("%1.3e", m_pRecord->Coupling(P(p))));
        else if (n == 2 || n == 3) SetDlgItemText(IDC_CPL_K + p, "");
    }
}

void COutputChokeCouplingDlg::DoDataExchange(fw::DataExchange& dx) {
    const int n = m_pRecord->GetOutputCount();
    if (!dx.m_bSaveAndValidate) {
        ShowCouplings();
        for (int j = 1; j <= 4; ++j) {
            // Output 1 is always shown. Output j is shown only when the choke has at least j
            // outputs.
            if (j == 1 || n >= j) SetDlgItemText(IDC_CPL_OPEN + j - 1, fw::Format("%.15g", m_pRecord->OpenInductance(j)));
            else if (n == 2 || n == 3) SetDlgItemText(IDC_CPL_OPEN + j - 1, "");
        }
    }
    for (int p = 0; p < P::kPairs; ++p) {
        if (n >= kNeeds[p]) {
            // Each shorted inductance is bounded above by the open inductance of the pair's higher
            // output; for example, pair 1-3 is bounded by OpenInductance(3). Absent pairs are
            // neither read nor validated on save.
            ExchangeLimits(dx, IDC_CPL_SHORTED + p, m_pRecord->ShortedInductance(P(p)), part_forms::kChokeShortedInductance,
                           part_forms::kChokeShortedInductance.min, m_pRecord->OpenInductance(kMeasured[p]));
        } else if (!dx.m_bSaveAndValidate && (n == 2 || n == 3)) {
            SetDlgItemText(IDC_CPL_SHORTED + p, "");
        }
    }
}

void COutputChokeCouplingDlg::OnKillFocusShorted() {
    // The range message takes the focus from another field; its own
    // kill-focus must not ask again.
    if (m_bInKillFocus) return;
    m_bInKillFocus = true;
    // The couplings are recomputed only when the save succeeded.
    if (UpdateData(TRUE)) ShowCouplings();
    m_bInKillFocus = false;
}

bool COutputChokeCouplingDlg::AnyNonZero(const COutputChokeMutualInd& record) {
    // const_cast lets the non-const accessors be called; the loop only compares values.
    COutputChokeMutualInd& r = const_cast<COutputChokeMutualInd&>(record);
    const int n = r.GetOutputCount();
    for (int p = 0; p < P::kPairs; ++p)
        if (n >= kNeeds[p] && r.ShortedInductance(P(p)) > 0.0) return true;
    return false;
}

BOOL COutputChokeCouplingDlg::CanCloseWithOK() {
    // At least one present pair must be positive. The mutual inductance is then checked with TRUE
    // before the dialog may close.
    if (!AnyNonZero(*m_pRecord)) {
        ReportMessage(52151, TRUE);
        return FALSE;
    }
    m_pRecord->CheckMutualInductance(TRUE);
    return TRUE;
}

void RegisterOutputChokeCouplingDialog() {
    RegisterCouplingDialog([](COutputChokeMutualInd& record) {
        CouplingDialogResult out;
        // nothrow makes a failed allocation return null, which is reported and treated as a cancel
        // instead of throwing.
        std::unique_ptr<COutputChokeMutualInd> copy(new (std::nothrow) COutputChokeMutualInd);
        if (!copy) {
            ReportMessage(52094, TRUE);
            out.result = fw::IDCANCEL;
        } else {
            *copy = record;
            COutputChokeCouplingDlg dlg(copy.get(), IDD_OUTPUT_CHOKE_COUPLING, nullptr);
            out.result = dlg.DoModal();
            // The copy is written back only on OK; otherwise the caller's record is untouched.
            if (out.result == fw::IDOK) record = *copy;
        }
        // anyNonZero is computed from the record after the possible write-back, so a cancel
        // reports on the unchanged record.
        out.anyNonZero = COutputChokeCouplingDlg::AnyNonZero(record);
        return out;
    });
}

/*
 * Edits an inductor core's saturation curve as a list of current and inductance points.
 * CCoreSatCharListDlg fills its rows from the characteristic's point array when the dialog loads,
 * and Add, Delete and Modify change only those rows. On save it replaces the whole array with the
 * rows in list order. Add and Modify each open a modal CCoreSatCharDlg on one point; its mode
 * picks the caption, and its OK is refused for a zero current. Both form tables are handed to
 * FormRegistrar objects at static initialisation.
 */
#include "setup/CoreSatDlg.h"

#include "platform/core/Format.h"
#include "records/Utils.h"
#include "setup/PartsForms.h"

namespace {

using fw::ControlKind;
constexpr unsigned kField = fw::kTabStop | fw::kBorder;

// The header's run of spaces is set by hand so the two words sit over the two tab-separated
// columns that FormatRow writes.
const fw::FormTable kListForm{
    IDD_CORE_SAT_LIST,
    "Core Saturation Characteristics",
    214,
    136,
    fw::kFormCenter,
    {
        {fw::IDC_STATIC, ControlKind::Static, "Current                 Inductance", 7, 7, 140, 8, fw::kNoPrefix},
        {IDC_CORE_SAT_LIST, ControlKind::ListBox, "", 7, 17, 140, 90, kField | fw::kVScroll | fw::kGroup},
        {IDC_CORE_SAT_ADD, ControlKind::PushButton, "Add", 156, 17, 50, 14, fw::kTabStop},
        {IDC_CORE_SAT_DELETE, ControlKind::PushButton, "Delete", 156, 35, 50, 14, fw::kTabStop},
        {IDC_CORE_SAT_MODIFY, ControlKind::PushButton, "Modify", 156, 53, 50, 14, fw::kTabStop},
        {fw::IDOK, ControlKind::DefPushButton, "OK", 45, 116, 50, 14, fw::kTabStop | fw::kGroup},
        {fw::IDCANCEL, ControlKind::PushButton, "Cancel", 119, 116, 50, 14, fw::kTabStop},
    },
};

// The caption is left empty because CCoreSatCharDlg::OnInitDialog sets it from the mode.
const fw::FormTable kPointForm = parts_forms::ValueForm(IDD_CORE_SAT_POINT, "", false,
                                                        {
                                                            parts_forms::Field(IDC_CORE_SAT_CURRENT, "Current", "amps"),
                                                            parts_forms::Field(IDC_CORE_SAT_INDUCTANCE, "Inductance",
                                                                               "henries"),
                                                        },
                                                        false);

// The registrars are defined after the tables in this file, so both tables are already built when
// the registrars read them; moving these lines above the tables would pass unbuilt tables.
const fw::FormRegistrar g_listForm(kListForm);
const fw::FormRegistrar g_pointForm(kPointForm);

constexpr int kCodeBadMode = 3605;

}  // namespace

// ---------------------------------------------------------------------------
// CCoreSatCharListDlg

CCoreSatCharListDlg::CCoreSatCharListDlg(CCoreSatChar* characteristic, UINT templateId, const char* caption,
                                         fw::Window* parent)
    : CPartDlgBase(templateId, caption, parent),
      m_pCoreSatChar(characteristic),
      m_rows(*this, IDC_CORE_SAT_LIST, &FormatRow) {
    // Each handler works on m_rows alone, so the characteristic itself changes only when a save
    // exchange runs ReadList.
    OnClicked(IDC_CORE_SAT_ADD, [this] { OnAdd(); });
    OnClicked(IDC_CORE_SAT_DELETE, [this] { OnDelete(); });
    OnClicked(IDC_CORE_SAT_MODIFY, [this] { OnModify(); });
}

// Example: (1.0, 1e-9) gives "1.000e+00\t1.000e-09". The tab splits each row into the two columns
// under the header.
std::string CCoreSatCharListDlg::FormatRow(double current, double inductance) {
    return fw::Format("%7.3e\t%7.3e", current, inductance);
}

// Loading rebuilds the rows from the record; saving overwrites the record from the rows. The
// record is therefore written only by a save exchange.
void CCoreSatCharListDlg::DoDataExchange(fw::DataExchange& dx) {
    if (dx.m_bSaveAndValidate) ReadList();
    else FillList();
}

// Null entries in the array are skipped, so the list can hold fewer rows than the array has
// entries. The first row is selected so Delete and Modify have a row to act on at once.
void CCoreSatCharListDlg::FillList() {
    m_rows.Clear();
    const CObArrayCurrentInductance& points = m_pCoreSatChar->m_arPoints;
    for (int i = 0; i < points.GetCount(); ++i)
        if (const CObCurrentInductance* p = points.GetPointAt(i)) InsertPoint(p->m_dCurrent, p->m_dInductance);
    m_rows.SelectFirst();
}

// DeleteAll runs first, so the array ends up holding exactly the rows, at indexes 0 to n-1 in list
// order. An empty list leaves an empty characteristic.
void CCoreSatCharListDlg::ReadList() {
    CObArrayCurrentInductance& points = m_pCoreSatChar->m_arPoints;
    points.DeleteAll();
    const std::vector<Point>& rows = m_rows.Points();
    for (size_t i = 0; i < rows.size(); ++i)
        points.AddCopy(static_cast<int>(i), CObCurrentInductance(rows[i].first, rows[i].second));
}

void CCoreSatCharListDlg::InsertPoint(double current, double inductance) { m_rows.Insert(current, inductance); }

void CCoreSatCharListDlg::OnAdd() {
    // A new point starts at 1 A and 1e-9 H. The list changes only if the point dialog closes with
    // OK.
    CCoreSatCharDlg dlg(CCoreSatCharDlg::MODE_ADD, 1.0, 1e-9, nullptr, nullptr);
    if (dlg.DoModal() == fw::IDOK) InsertPoint(dlg.m_dCurrent, dlg.m_dInductance);
}

void CCoreSatCharListDlg::OnDelete() { m_rows.DeleteSelected(); }

void CCoreSatCharListDlg::OnModify() {
    // A negative index means no row is chosen, and nothing is edited.
    const int sel = m_rows.SelectedPoint(53020);
    if (sel < 0) return;
    // The point is copied by value, so its starting values do not depend on the list after this
    // line.
    const Point p = m_rows.Points()[size_t(sel)];
    CCoreSatCharDlg dlg(CCoreSatCharDlg::MODE_MODIFY, p.first, p.second, nullptr, nullptr);
    if (dlg.DoModal() != fw::IDOK) return;
    // The old row is removed only after OK, so a cancelled edit keeps it. The new values go in
    // through InsertPoint, the same way an added point does.
    m_rows.Remove(sel);
    InsertPoint(dlg.m_dCurrent, dlg.m_dInductance);
}

// ---------------------------------------------------------------------------
// CCoreSatCharDlg

CCoreSatCharDlg::CCoreSatCharDlg(int mode, double current, double inductance, const char* caption, fw::Window* parent)
    : CPartDlgBase(IDD_CORE_SAT_POINT, caption, parent),
      m_dCurrent(current),
      m_dInductance(inductance),
      m_nMode(mode) {}

// For an unknown mode a message is reported and the caption stays as the constructor gave it.
// FALSE is returned after FocusFirstControl has placed the focus.
BOOL CCoreSatCharDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    switch (m_nMode) {
    case MODE_ADD: SetWindowText("Add Core Saturation Characteristics"); break;
    case MODE_MODIFY: SetWindowText("Modify Core Saturation Characteristics"); break;
    default: ReportMessage1(kModulePartsDlg, kCodeBadMode, FALSE); break;
    }
    FocusFirstControl();
    return FALSE;
}

// Each value is exchanged against its own bounds entry from part_forms: one for the saturation
// current, one for the inductance.
void CCoreSatCharDlg::DoDataExchange(fw::DataExchange& dx) {
    ExchangeLimits(dx, IDC_CORE_SAT_CURRENT, m_dCurrent, part_forms::kSaturationCurrent);
    ExchangeLimits(dx, IDC_CORE_SAT_INDUCTANCE, m_dInductance, part_forms::kSaturationInductance);
}

// A current of exactly zero is refused with a message and the dialog stays open. Any other value,
// negative included, passes this check.
BOOL CCoreSatCharDlg::CanCloseWithOK() {
    if (m_dCurrent == 0.0) {
        ReportMessage(52033, TRUE);
        return FALSE;
    }
    return TRUE;
}

/*
 * Builds the dialog forms for power transformers, with or without a reset winding column, and for
 * current sense transformers, and runs the dialogs that edit them. CCouplingDlgBase checks each
 * value box as the user leaves it and counts typing order, so that when two related values
 * conflict the one typed last is blamed. It phrases the acceptable range with bounds that survive
 * being typed back. CPwrTransformerDlg exchanges only the windings of enabled outputs and checks
 * each AC resistance against its DC resistance and each shorted inductance against the open
 * inductance. It then checks that the whole inductance grid is realizable and computes the
 * read-only coupling coefficients. CTransformerDlg does the same for a single secondary.
 */
#include "setup/XfmrDlg.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"
#include "setup/PartsForms.h"

namespace {

using fw::ControlKind;
using W = CPwrTransformer;

constexpr unsigned kField = fw::kTabStop | fw::kBorder;
constexpr int kMargin = 7;
constexpr int kRowStep = 15;
constexpr int kCellWidth = 56;
constexpr int kCellStep = 60;
constexpr int kEditHeight = 12;

// The editor lives in a function-local static, set through SetWindingConnectionsEditor. While it
// is empty, the connections button is disabled and clicks on it do nothing.
WindingConnectionsEditor& Editor() {
    static WindingConnectionsEditor editor;
    return editor;
}

// A pair's box id is its base plus W::PairIndex of the two windings, so the shorted-inductance and
// coupling rows share one indexing.
int PairBox(int base, int earlier, int later) { return base + W::PairIndex(earlier, later); }

constexpr UINT kMsgMendGrid = 58913;              // the windings and the range of the value to change
constexpr UINT kMsgGridNoTransformerHas = 58914;  // no value alone mends them
constexpr UINT kMsgMendGridWithOthers = 58916;    // the value to change first, and the windings after it
constexpr UINT kMsgMustBeBelow = 59171;           // two values named, the typed one's range first
constexpr UINT kMsgMustBeAtLeast = 59172;

constexpr const char* kColumnNames[] = {"Primary", "Secondary 1", "Secondary 2", "Secondary 3", "Secondary 4",
                                        "Reset"};

// A bound of a range as a message prints it: the shortest text that, typed back, the range
// takes (inside sends it towards the range's other end where rounding put it just outside).
std::string BoundText(double bound, double inside, const std::function<bool(double)>& takes) {
    // Tries the bound and then up to seven neighbours stepped towards inside, at 15, 16 and 17
    // significant digits. It returns the first text that parses and the range accepts. For
    // example, a maximum of 0.1 + 0.2 = 0.30000000000000004 prints as "0.3", which parses to just
    // below it and is accepted. If no candidate passes, the bound is printed at 15 digits.
    double b = bound;
    for (int step = 0; step < 8; ++step, b = std::nextafter(b, inside)) {
        for (int digits : {15, 16, 17}) {
            const std::string text = fw::Format("%.*g", digits, b);
            double typed = 0.0;
            if (fw::ParseDialogDouble(text, typed) && takes(typed)) return text;
        }
    }
    return fw::Format("%.*g", 15, bound);
}

// "%1" to "%9" replaced literally by the arguments in order.
std::string SubstituteAll(const std::string& text, const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // n is the digit after the character as a zero-based index: "%1" gives 0. Characters below
        // '1' wrap to huge values that fail n < args.size(). At the last character, n is
        // args.size() and fails as well. For example, "%2 m" with {"a", "b"} gives "b m".
        const size_t n = i + 1 < text.size() ? size_t(text[i + 1] - '1') : args.size();
        if (text[i] == '%' && n < args.size() && n < 9) {
            out += args[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Unknown string ids give an empty text rather than null.
std::string Text(UINT id) {
    const char* s = res::FindString(id);
    return s ? s : "";
}

// The power transformer grid, with or without the reset column.
fw::FormTable GridForm(UINT id, bool withReset) {
    const int columns = withReset ? 6 : 5;
    struct Row {
        const char* label;
        const char* unit;
        int firstColumn;  // the grid's first column with a box on this row
        int (*box)(int column);
        bool display;     // read-only coupling boxes
    };
    // A shorted-inductance or coupling row starts at the column after its earlier winding, so each
    // pair of windings gets one box, above the diagonal. Rows whose first column is the reset
    // column (5) are skipped on the five-column form.
    static const Row rows[] = {
        {"Turns", nullptr, 0, [](int w) { return IDC_XFMR_TURNS + w; }, false},
        {"DC Component Winding Resistance", "ohms", 0, [](int w) { return IDC_XFMR_DC_RESISTANCE + w; }, false},
        {"AC Component Winding Resistance", "ohms", 0, [](int w) { return IDC_XFMR_AC_RESISTANCE + w; }, false},
        {"Open Circuit Inductance", "henries", 0, [](int w) { return IDC_XFMR_OPEN_INDUCTANCE + w; }, false},
        {"Inductance, Primary Shorted", "henries", 1, [](int w) { return PairBox(IDC_XFMR_SHORTED_INDUCTANCE, 0, w); },
         false},
        {"Inductance, Secondary 1 Shorted", "henries", 2,
         [](int w) { return PairBox(IDC_XFMR_SHORTED_INDUCTANCE, 1, w); }, false},
        {"Inductance, Secondary 2 Shorted", "henries", 3,
         [](int w) { return PairBox(IDC_XFMR_SHORTED_INDUCTANCE, 2, w); }, false},
        {"Inductance, Secondary 3 Shorted", "henries", 4,
         [](int w) { return PairBox(IDC_XFMR_SHORTED_INDUCTANCE, 3, w); }, false},
        {"Inductance, Secondary 4 Shorted", "henries", 5,
         [](int w) { return PairBox(IDC_XFMR_SHORTED_INDUCTANCE, 4, w); }, false},
        {"Intrawinding Capacitance", "farads", 0, [](int w) { return IDC_XFMR_CAPACITANCE + w; }, false},
        {"Coupling Coefficient to Primary", nullptr, 1, [](int w) { return PairBox(IDC_XFMR_COUPLING, 0, w); }, true},
        {"Coupling Coefficient to Secondary 1", nullptr, 2, [](int w) { return PairBox(IDC_XFMR_COUPLING, 1, w); },
         true},
        {"Coupling Coefficient to Secondary 2", nullptr, 3, [](int w) { return PairBox(IDC_XFMR_COUPLING, 2, w); },
         true},
        {"Coupling Coeffieient to Secondary 3", nullptr, 4, [](int w) { return PairBox(IDC_XFMR_COUPLING, 3, w); },
         true},
        {"Coupling Coefficient to Secondary 4", nullptr, 5, [](int w) { return PairBox(IDC_XFMR_COUPLING, 4, w); },
         true},
    };
    int labelWidth = 0;
    for (const Row& r : rows) labelWidth = std::max(labelWidth, parts_forms::TextWidth(r.label));
    const int unitX = kMargin + labelWidth + 4;
    const int unitWidth = parts_forms::TextWidth("henries");
    const int gridX = unitX + unitWidth + 4;
    // The width is the last cell's right edge plus the margin. The last cell ends at gridX +
    // (columns - 1) * 60 + 56, which is gridX + columns * 60 - 4. With 6 columns the form is gridX
    // + 363 wide.
    const int cx = gridX + columns * kCellStep + kMargin - (kCellStep - kCellWidth);

    std::vector<fw::FormControl> c;
    int y = kMargin;
    c.push_back({fw::IDC_STATIC, ControlKind::Static, "Name or Part Number", kMargin, y + 2, labelWidth, 8});
    c.push_back({1000, ControlKind::Edit, "", unitX, y, cx - kMargin - unitX, kEditHeight, kField | fw::kGroup});
    y += kRowStep + 6;
    static const char* const headers[] = {"Primary ", "Secondary 1", "Secondary 2", "Secondary 3", "Secondary 4",
                                          "Reset "};
    for (int w = 0; w < columns; ++w) {
        // Only the four secondary headers get ids, so OnInitDialog can grey the header of a
        // disabled output; the primary and reset headers stay static.
        const int headerId = (w >= 1 && w <= 4) ? IDC_XFMR_SECONDARY_HEADER + w : fw::IDC_STATIC;
        c.push_back({headerId, ControlKind::Static, headers[w], gridX + w * kCellStep, y, kCellWidth, 8, fw::kCenter});
    }
    y += 11;
    for (const Row& r : rows) {
        if (r.firstColumn >= columns) continue;
        c.push_back({fw::IDC_STATIC, ControlKind::Static, r.label, kMargin, y + 2, labelWidth, 8});
        if (r.unit) c.push_back({fw::IDC_STATIC, ControlKind::Static, r.unit, unitX, y + 2, unitWidth, 8});
        for (int w = r.firstColumn; w < columns; ++w) {
            // The coupling rows are shown only: they are read-only and have no tab stop.
            c.push_back({r.box(w), ControlKind::Edit, "", gridX + w * kCellStep, y, kCellWidth, kEditHeight,
                         r.display ? fw::kBorder | fw::kReadOnly : kField});
        }
        y += kRowStep;
    }
    y += 4;
    c.push_back({fw::IDC_STATIC, ControlKind::Static, "Core Power Loss", kMargin, y + 2, labelWidth, 8});
    c.push_back({IDC_XFMR_CORE_POWER_LOSS, ControlKind::Edit, "", gridX, y, kCellWidth, kEditHeight, kField});
    c.push_back({fw::IDC_STATIC, ControlKind::Static, "watts", gridX + kCellWidth + 4, y + 2, 30, 8});
    y += kRowStep + 6;
    const char* const satText = "Core Saturation Characteristics ...";
    const char* const connText = "Secondary Winding Connections ...";
    const int satWidth = parts_forms::TextWidth(satText) + 12;
    const int connWidth = parts_forms::TextWidth(connText) + 12;
    c.push_back({IDC_CORE_SAT_BUTTON, ControlKind::PushButton, satText, kMargin, y, satWidth, 14, fw::kTabStop});
    c.push_back({IDC_XFMR_WINDING_CONNECTIONS, ControlKind::PushButton, connText, kMargin + satWidth + 8, y,
                 connWidth, 14, fw::kTabStop});
    y += 14 + 10;
    parts_forms::AddButtonRow(c, cx, y, true);
    return {id, "Transformer", cx, y + 14 + 6, fw::kFormCenter, std::move(c)};
}

fw::FormTable SenseForm() {
    struct Row {
        const char* label;
        const char* unit;
        int primary;  // -1: none
        int secondary;
        bool display;
    };
    static const Row rows[] = {
        {"Turns", nullptr, IDC_CS_PRIMARY_TURNS, IDC_CS_SECONDARY_TURNS, false},
        {"DC Component Winding Resistance", "ohms", IDC_CS_PRIMARY_DC_RESISTANCE, IDC_CS_SECONDARY_DC_RESISTANCE,
         false},
        {"AC Component Winding Resistance", "ohms", IDC_CS_PRIMARY_AC_RESISTANCE, IDC_CS_SECONDARY_AC_RESISTANCE,
         false},
        {"Open Circuit Inductance", "henries", IDC_CS_PRIMARY_INDUCTANCE, IDC_CS_SECONDARY_INDUCTANCE, false},
        {"Inductance, Primary Shorted", "henries", -1, IDC_CS_SHORTED_INDUCTANCE, false},
        {"Coupling Coefficient to Primary", nullptr, -1, IDC_CS_COUPLING, true},
    };
    int labelWidth = 0;
    for (const Row& r : rows) labelWidth = std::max(labelWidth, parts_forms::TextWidth(r.label));
    const int unitX = kMargin + labelWidth + 4;
    const int unitWidth = parts_forms::TextWidth("henries");
    const int gridX = unitX + unitWidth + 4;
    // The width is the larger of the two-column grid and 4 * 50 + 3 * 8 + 2 * 7 = 238, which fits
    // four 50-unit buttons, three 8-unit gaps and both margins.
    const int cx = std::max(gridX + 2 * kCellStep + kMargin - (kCellStep - kCellWidth), 4 * 50 + 3 * 8 + 2 * kMargin);

    std::vector<fw::FormControl> c;
    int y = kMargin;
    c.push_back({fw::IDC_STATIC, ControlKind::Static, "Name or Part Number", kMargin, y + 2, labelWidth, 8});
    c.push_back({1000, ControlKind::Edit, "", unitX, y, cx - kMargin - unitX, kEditHeight, kField | fw::kGroup});
    y += kRowStep + 6;
    c.push_back({fw::IDC_STATIC, ControlKind::Static, "Primary ", gridX, y, kCellWidth, 8, fw::kCenter});
    c.push_back({fw::IDC_STATIC, ControlKind::Static, "Secondary 1", gridX + kCellStep, y, kCellWidth, 8, fw::kCenter});
    y += 11;
    for (const Row& r : rows) {
        c.push_back({fw::IDC_STATIC, ControlKind::Static, r.label, kMargin, y + 2, labelWidth, 8});
        if (r.unit) c.push_back({fw::IDC_STATIC, ControlKind::Static, r.unit, unitX, y + 2, unitWidth, 8});
        // Rows marked -1 have no primary box; only the secondary column gets one.
        if (r.primary >= 0) c.push_back({r.primary, ControlKind::Edit, "", gridX, y, kCellWidth, kEditHeight, kField});
        c.push_back({r.secondary, ControlKind::Edit, "", gridX + kCellStep, y, kCellWidth, kEditHeight,
                     r.display ? fw::kBorder | fw::kReadOnly : kField});
        y += kRowStep;
    }
    y += 4;
    c.push_back({fw::IDC_STATIC, ControlKind::Static, "Core Power Loss", kMargin, y + 2, labelWidth, 8});
    c.push_back({IDC_CORE_POWER_LOSS, ControlKind::Edit, "", gridX, y, kCellWidth, kEditHeight, kField});
    c.push_back({fw::IDC_STATIC, ControlKind::Static, "watts", gridX + kCellWidth + 4, y + 2, 30, 8});
    y += kRowStep + 6;
    const char* const satText = "Core Saturation Characteristics...";
    c.push_back({IDC_CORE_SAT_BUTTON, ControlKind::PushButton, satText, kMargin, y,
                 parts_forms::TextWidth(satText) + 12, 14, fw::kTabStop});
    y += 14 + 10;
    parts_forms::AddButtonRow(c, cx, y, true);
    return {IDD_TRANSFORMER, "Transformer", cx, y + 14 + 6, fw::kFormCenter, std::move(c)};
}

const fw::FormTable kResetForm = GridForm(IDD_PWR_TRANSFORMER_RESET, true);
const fw::FormTable kNoResetForm = GridForm(IDD_PWR_TRANSFORMER, false);
const fw::FormTable kSenseForm = SenseForm();
const fw::FormRegistrar g_forms[] = {fw::FormRegistrar(kResetForm), fw::FormRegistrar(kNoResetForm),
                                     fw::FormRegistrar(kSenseForm)};

void SetBox(fw::Dialog& dlg, int id, const std::string& text) {
    // Writes only to boxes the form has. The form without reset has no reset column, so its reset
    // couplings are skipped.
    if (dlg.GetDlgItem(id)) dlg.SetDlgItemText(id, text);
}

}  // namespace

void SetWindingConnectionsEditor(WindingConnectionsEditor editor) { Editor() = std::move(editor); }

// ---------------------------------------------------------------------------
// The check on leaving a value box

BOOL CCouplingDlgBase::OnCommand(UINT id, UINT code) {
    // Leaving a value box runs its check and ends the command there. If that check failed, the OK
    // click that caused the focus loss is swallowed once, so OK does not validate again and show a
    // second message. Any other command except EN_SETFOCUS clears the flag, and each edit records
    // an increasing typing count for its box.
    if (code == fw::EN_KILLFOCUS && IsValueBox(int(id))) {
        OnKillFocusValue();
        return TRUE;
    }
    if (code == fw::BN_CLICKED && id == UINT(fw::IDOK) && m_bFocusCheckFailed) {
        m_bFocusCheckFailed = false;
        return TRUE;
    }
    if (code == fw::EN_CHANGE && IsValueBox(int(id))) m_typedAt[int(id)] = ++m_typings;
    if (code != fw::EN_SETFOCUS) m_bFocusCheckFailed = false;
    return CPartDlgBase::OnCommand(id, code);
}

// A box never typed in counts as 0, older than any typed one.
int CCouplingDlgBase::TypedAt(int id) const {
    auto it = m_typedAt.find(id);
    return it == m_typedAt.end() ? 0 : it->second;
}

void CCouplingDlgBase::ExchangeValue(fw::DataExchange& dx, int id, double& value, const part_forms::Limits& limits) {
    // During a focus check, an empty box whose value is still kNoValue is passed over, so the user
    // can move through unfilled boxes. The full exchange on OK validates it.
    if (dx.m_bSaveAndValidate && InFocusCheck() && value == fw::kNoValue && GetDlgItemText(id).empty()) {
        dx.PrepareCtrl(id);
        return;
    }
    DDX_Exact(dx, id, value);
    fw::DDV_MinMaxDouble(dx, value, limits.min, limits.max, limits.unit);
}

void CCouplingDlgBase::CheckOrder(fw::DataExchange& dx, int lowId, double low, const part_forms::Limits& lowLimits,
                                  int highId, double high, const part_forms::Limits& highLimits, double gap,
                                  Order order) {
    // Leaving a box takes each value alone: a check there that named the other box would send the
    // focus to it each time the user left it to mend the first.
    if (!dx.m_bSaveAndValidate || InFocusCheck() || low <= high - gap) return;
    struct Mend {
        int id;
        double min, max;
        const char* unit;
        std::function<bool(double)> takes;
        std::string Min() const { return BoundText(min, max, takes); }
        std::string Max() const {  // with the unit, as the range prompt gives it
            const std::string text = BoundText(max, min, takes);
            return unit && *unit ? text + " " + unit : text;
        }
        std::string Range() const { return Min() + " and " + Max(); }
    };
    // Each value's mending range is its own limits cut by the other value and the gap. The
    // predicate repeats the cut exactly, so BoundText prints only bounds that are accepted when
    // typed back.
    const Mend lowMend{lowId, lowLimits.min, std::min(lowLimits.max, high - gap), lowLimits.unit, [=](double v) {
                           return v >= lowLimits.min && v <= lowLimits.max && v <= high - gap;
                       }};
    const Mend highMend{highId, std::max(highLimits.min, low + gap), highLimits.max, highLimits.unit, [=](double v) {
                            return v >= highLimits.min && v <= highLimits.max && low <= v - gap;
                        }};
    // The value typed last is the one to mend; with neither typed, the one whose range the other
    // bounds (the shorted inductance, the AC resistance).
    const bool below = order == Order::Below;
    // For example, after typing the DC resistance and then the AC one, TypedAt gives 1 and 2, so
    // the AC box is blamed first. When neither box was typed, the counts tie and order decides:
    // Below blames the low value, AtLeast the high one.
    const bool lowFirst = TypedAt(lowId) != TypedAt(highId) ? TypedAt(lowId) > TypedAt(highId) : below;
    const Mend* first = lowFirst ? &lowMend : &highMend;
    const Mend* second = lowFirst ? &highMend : &lowMend;
    // A range is empty when neither end is accepted. If the blamed value has no valid range, the
    // other value is named first instead.
    auto empty = [](const Mend& m) { return !(m.takes(m.min) || m.takes(m.max)); };
    if (empty(*first)) std::swap(first, second);
    dx.PrepareCtrl(first->id);
    std::string text;
    // If only one value can be mended, the plain range prompt names that box alone. Otherwise the
    // full message names both values and gives both ranges, the first one's before the second's.
    if (empty(*second)) {
        text = fw::Substitute(Text(fw::kPromptNamedField), FieldName(first->id),
                              fw::Substitute(Text(fw::kPromptNumberRange), first->Min(), first->Max()));
    } else {
        text = SubstituteAll(Text(below ? kMsgMustBeBelow : kMsgMustBeAtLeast),
                             {FieldName(below ? lowId : highId), FieldName(below ? highId : lowId), first->Range(),
                              FieldName(first->id), second->Range(), FieldName(second->id)});
    }
    fw::MessageBox(text, fw::MB_ICONEXCLAMATION);
    dx.Fail();
}

void CCouplingDlgBase::OnKillFocusValue() {
    // The message box of a failed check takes the focus itself; that must
    // not start another check.
    if (m_bInFocusCheck) return;
    m_bInFocusCheck = true;
    // A successful check refreshes the couplings at once. A failed one sets the flag that
    // OnCommand uses to swallow the OK click.
    if (UpdateData(TRUE)) UpdateCouplingDisplay();
    else m_bFocusCheckFailed = true;
    m_bInFocusCheck = false;
}

// ---------------------------------------------------------------------------
// Power transformer

CPwrTransformerDlg::CPwrTransformerDlg(CPwrTransformer* record, CRequirements* requirements, UINT templateId,
                                       const char* caption, fw::Window* parent)
    : CPwrTransformerDlg(record, requirements, templateId, caption, parent, false) {}

// The five-argument constructor builds the plain grid; CPwrTransformerResetDlg passes true to add
// the reset winding.
CPwrTransformerDlg::CPwrTransformerDlg(CPwrTransformer* record, CRequirements* requirements, UINT templateId,
                                       const char* caption, fw::Window* parent, bool withReset)
    : CCouplingDlgBase(templateId, caption, parent),
      m_pRecord(record),
      m_pRequirements(requirements),
      m_bReset(withReset) {
    UseDatabaseButtons(record, &CPartsDbMgr::LoadPwrTransformer, &CPartsDbMgr::StorePwrTransformer);
    OnClicked(IDC_CORE_SAT_BUTTON, [this] { OnCoreSatChar(); });
    OnClicked(IDC_XFMR_WINDING_CONNECTIONS, [this] { OnWindingConnections(); });
}

CPwrTransformerResetDlg::CPwrTransformerResetDlg(CPwrTransformer* record, CRequirements* requirements,
                                                 UINT templateId, const char* caption, fw::Window* parent)
    : CPwrTransformerDlg(record, requirements, templateId, caption, parent, true) {}

// Outputs are numbered 1-4 here and 0-3 in the requirements. Without requirements, every output
// counts as disabled.
bool CPwrTransformerDlg::OutputEnabled(int output) const {
    return m_pRequirements && m_pRequirements->IsOutputEnabled(output - 1);
}

OutputEnables CPwrTransformerDlg::Enables() const {
    OutputEnables e;
    for (int k = 1; k <= 4; ++k) e.flags[size_t(k - 1)] = OutputEnabled(k) ? 1 : 0;
    return e;
}

BOOL CPwrTransformerDlg::OnInitDialog() {
    CComponentDlgBase::OnInitDialog();
    ArrangeDatabaseButtons();
    auto disable = [this](int id) {
        if (fw::Control* c = GetDlgItem(id)) c->EnableWindow(FALSE);
    };
    // A disabled output loses its header, its column of boxes, its inductance with the primary
    // shorted and, on the reset form, its reset inductance.
    for (int k = 1; k <= 4; ++k) {
        if (OutputEnabled(k)) continue;
        for (int id : {IDC_XFMR_SECONDARY_HEADER + k, IDC_XFMR_TURNS + k, IDC_XFMR_DC_RESISTANCE + k,
                       IDC_XFMR_AC_RESISTANCE + k, IDC_XFMR_OPEN_INDUCTANCE + k,
                       PairBox(IDC_XFMR_SHORTED_INDUCTANCE, W::kPrimary, k), IDC_XFMR_CAPACITANCE + k})
            disable(id);
        if (m_bReset) disable(PairBox(IDC_XFMR_SHORTED_INDUCTANCE, k, W::kReset));
    }
    // A shorted inductance between two secondaries stays editable only while both outputs are
    // enabled.
    for (int i = 1; i <= 4; ++i)
        for (int j = i + 1; j <= 4; ++j)
            if (!(OutputEnabled(i) && OutputEnabled(j))) disable(PairBox(IDC_XFMR_SHORTED_INDUCTANCE, i, j));
    if (!Editor()) disable(IDC_XFMR_WINDING_CONNECTIONS);
    return FALSE;
}

void CPwrTransformerDlg::ExchangeWinding(fw::DataExchange& dx, int w, bool withOpenInductance) {
    CPwrTransformer& r = *m_pRecord;
    const size_t i = size_t(w);
    using namespace part_forms;
    ExchangeValue(dx, IDC_XFMR_TURNS + w, r.m_dTurns[i], kWindingTurns);
    ExchangeValue(dx, IDC_XFMR_DC_RESISTANCE + w, r.m_dDcResistance[i], kWindingDcResistance);
    // At least the DC resistance, which is at least its own minimum.
    const Limits ac = {kWindingAcResistance.what, kWindingAcResistance.unit, kWindingDcResistance.min,
                       kWindingAcResistance.max};
    ExchangeValue(dx, IDC_XFMR_AC_RESISTANCE + w, r.m_dAcResistance[i], ac);
    CheckOrder(dx, IDC_XFMR_DC_RESISTANCE + w, r.m_dDcResistance[i], kWindingDcResistance, IDC_XFMR_AC_RESISTANCE + w,
               r.m_dAcResistance[i], ac, 0.0, Order::AtLeast);
    if (withOpenInductance)
        ExchangeValue(dx, IDC_XFMR_OPEN_INDUCTANCE + w, r.m_dOpenInductance[i], kWindingOpenInductance);
}

// The column rows name the winding from the id's offset: IDC_XFMR_DC_RESISTANCE + 2 gives
// "Secondary 2 DC Component Winding Resistance". Pair boxes name the later winding with the
// earlier one shorted. Any other id gives an empty name.
std::string CPwrTransformerDlg::FieldName(int id) const {
    struct Row {
        int first;
        const char* name;
    };
    static const Row rows[] = {{IDC_XFMR_TURNS, "Turns"},
                               {IDC_XFMR_DC_RESISTANCE, "DC Component Winding Resistance"},
                               {IDC_XFMR_AC_RESISTANCE, "AC Component Winding Resistance"},
                               {IDC_XFMR_OPEN_INDUCTANCE, "Open Circuit Inductance"},
                               {IDC_XFMR_CAPACITANCE, "Intrawinding Capacitance"}};
    for (const Row& r : rows)
        if (id >= r.first && id < r.first + W::kWindings) return std::string(kColumnNames[id - r.first]) + " " + r.name;
    for (int earlier = W::kPrimary; earlier < W::kReset; ++earlier)
        for (int later = earlier + 1; later <= W::kReset; ++later)
            if (id == PairBox(IDC_XFMR_SHORTED_INDUCTANCE, earlier, later))
                return std::string(kColumnNames[later]) + " Inductance, " + kColumnNames[earlier] + " Shorted";
    if (id == IDC_XFMR_CORE_POWER_LOSS) return "Core Power Loss";
    return {};
}

void CPwrTransformerDlg::DoDataExchange(fw::DataExchange& dx) {
    CPwrTransformer& r = *m_pRecord;
    // Each shorted inductance is exchanged and then checked below the later winding's open
    // inductance minus kShortedMargin. The later winding must therefore be exchanged before its
    // shorted boxes, as the loop below does.
    auto shorted = [&](int earlier, int later) {
        const int id = PairBox(IDC_XFMR_SHORTED_INDUCTANCE, earlier, later);
        double& value = r.ShortedInductance(earlier, later);
        ExchangeValue(dx, id, value, part_forms::kWindingShortedInductance);
        CheckOrder(dx, id, value, part_forms::kWindingShortedInductance, IDC_XFMR_OPEN_INDUCTANCE + later,
                   r.m_dOpenInductance[size_t(later)], part_forms::kWindingOpenInductance, part_forms::kShortedMargin,
                   Order::Below);
    };
    auto capacitance = [&](int w) {
        ExchangeValue(dx, IDC_XFMR_CAPACITANCE + w, r.m_dCapacitance[size_t(w)], part_forms::kWindingCapacitance);
    };

    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    ExchangeWinding(dx, W::kPrimary, true);
    capacitance(W::kPrimary);
    // The reset winding's open circuit inductance bounds the secondaries'
    // reset inductances, so it is taken before them.
    if (m_bReset)
        ExchangeValue(dx, IDC_XFMR_OPEN_INDUCTANCE + W::kReset, r.m_dOpenInductance[W::kReset],
                      part_forms::kWindingOpenInductance);
    // Disabled outputs are not exchanged at all, so their stored values stay as they were.
    for (int k = 1; k <= 4; ++k) {
        if (!OutputEnabled(k)) continue;
        ExchangeWinding(dx, k, true);
        shorted(W::kPrimary, k);
        if (m_bReset) shorted(k, W::kReset);
        capacitance(k);
    }
    for (int i = 1; i <= 4; ++i)
        for (int j = i + 1; j <= 4; ++j)
            if (OutputEnabled(i) && OutputEnabled(j)) shorted(i, j);
    if (m_bReset) {
        ExchangeWinding(dx, W::kReset, false);
        shorted(W::kPrimary, W::kReset);
        capacitance(W::kReset);
    }
    // The grid check runs only in the full validation, never while the user leaves a box.
    if (dx.m_bSaveAndValidate && !InFocusCheck()) CheckGrid(dx);
    ExchangeValue(dx, IDC_XFMR_CORE_POWER_LOSS, r.m_dCorePowerLoss, part_forms::kTransformerCoreLoss);
    // On load, the coupling boxes are filled from the record's values.
    if (!dx.m_bSaveAndValidate) UpdateCouplingDisplay();
    if (!m_bReset) {
        // The hidden reset winding mirrors the primary; its couplings follow the copy, as the
        // file's reader derives them, so the design reopens as it was saved.
        r.CopyPrimaryToResetWinding();
        r.DeriveHeldCouplings();
    }
}

void CPwrTransformerDlg::CheckGrid(fw::DataExchange& dx) {
    // Inductances that give no coupling at all are OK's to name.
    CPwrTransformer computed;
    // A grid whose couplings can't be computed is left to CanCloseWithOK, which reports it.
    if (!ComputeCoupling(computed)) return;
    int outputs = 0;
    for (int k = 1; k <= 4; ++k) outputs += OutputEnabled(k) ? 1 : 0;
    const part_forms::GridMend mend = part_forms::MendUnrealizableGrid(computed, outputs, m_bReset);
    if (mend.windings.empty()) return;
    const std::string names = part_forms::WindingsText(mend.windings);
    // The box of the value to change, as a range check puts the focus on its own box; with none
    // that mends them alone, the latest winding's inductance with the first shorted.
    const int later = mend.later >= 0 ? mend.later : mend.windings.back();
    // There are three cases. With a pair to change, its shorted box gets the focus; with only a
    // winding, that winding's open inductance gets it; with neither, the box of the first and last
    // named windings gets it.
    const int id = mend.later < 0 || mend.earlier >= 0
                       ? PairBox(IDC_XFMR_SHORTED_INDUCTANCE, mend.later >= 0 ? mend.earlier : mend.windings.front(), later)
                       : IDC_XFMR_OPEN_INDUCTANCE + later;
    dx.PrepareCtrl(id);
    // A range is given only when one value alone can mend the grid, with the further changes
    // appended when there are any.
    const std::string range =
        mend.later >= 0 ? fw::Format("between %.15g and %.15g ", mend.min, mend.max) +
                              part_forms::kWindingShortedInductance.unit +
                              (mend.alsoChange.empty() ? std::string() : part_forms::ThenChangeText(mend))
                        : std::string();
    // The message depends on the mend. With no single value, it names only the windings; with only
    // one value to change, it gives that value's range; otherwise it gives the range and then the
    // other changes.
    const char* text = res::FindString(mend.later < 0                ? kMsgGridNoTransformerHas
                                       : mend.alsoChange.empty() ? kMsgMendGrid
                                                                 : kMsgMendGridWithOthers);
    fw::MessageBox(fw::Substitute(text ? text : "", names, range), fw::MB_ICONEXCLAMATION);
    dx.Fail();
}

// Works on a copy, so the record's couplings change only where a caller assigns them.
BOOL CPwrTransformerDlg::ComputeCoupling(CPwrTransformer& shown) const {
    shown = *m_pRecord;
    return shown.ComputeCoupling(Enables(), m_bReset ? TRUE : FALSE);
}

void CPwrTransformerDlg::UpdateCouplingDisplay() {
    // The record keeps what is shown; a computation that fails leaves its
    // couplings as they were (OK refuses to close then).
    CPwrTransformer shown;
    const BOOL ok = ComputeCoupling(shown);
    if (ok) {
        m_pRecord->m_dCoupling = shown.m_dCoupling;
        m_pRecord->m_nOutputPresent = shown.m_nOutputPresent;
    }
    // Only the pairs above the diagonal are shown, up to the reset winding on the reset form. A
    // pair's box is blanked when the computation failed or either winding belongs to a disabled
    // output.
    const int last = m_bReset ? W::kReset : W::kSecondary4;
    auto present = [this](int w) { return w == W::kPrimary || w == W::kReset || OutputEnabled(w); };
    for (int earlier = W::kPrimary; earlier < last; ++earlier) {
        for (int later = earlier + 1; later <= last; ++later) {
            std::string text;
            if (ok && present(earlier) && present(later))
                text = fw::Format("%1.3e", shown.Coupling(earlier, later));
            SetBox(*this, PairBox(IDC_XFMR_COUPLING, earlier, later), text);
        }
    }
}

// Only edit controls are value boxes, never the part name. The read-only coupling boxes fall
// outside these ranges.
bool CPwrTransformerDlg::IsValueBox(int id) const {
    const fw::Control* c = GetDlgItem(id);
    if (!c || !c->IsEdit() || id == IDC_PART_NAME) return false;
    return (id >= IDC_XFMR_TURNS && id < IDC_XFMR_COUPLING) || (id >= IDC_XFMR_CAPACITANCE && id <= 1424);
}

BOOL CPwrTransformerDlg::CanCloseWithOK() {
    const CPwrTransformer& r = *m_pRecord;
    auto acBelowDc = [&r](int w) { return r.m_dAcResistance[size_t(w)] < r.m_dDcResistance[size_t(w)]; };
    // Only the primary, the reset winding on the reset form and the enabled outputs are compared;
    // disabled outputs' stale values can't block OK.
    bool bad = acBelowDc(W::kPrimary) || (m_bReset && acBelowDc(W::kReset));
    for (int k = 1; k <= 4; ++k) bad = bad || (OutputEnabled(k) && acBelowDc(k));
    if (bad) {
        ReportMessage(52008, TRUE);
        return FALSE;
    }
    CPwrTransformer computed;
    // A failed computation blanks the coupling boxes before the message, so nothing stale is shown
    // beside it.
    if (!ComputeCoupling(computed)) {
        UpdateCouplingDisplay();
        ReportMessage(52027, TRUE);
        return FALSE;
    }
    // What the dialog showed is what the design runs with, edited or not:
    // couplings stored before an output was enabled would leave it uncoupled.
    m_pRecord->m_dCoupling = computed.m_dCoupling;
    m_pRecord->m_nOutputPresent = computed.m_nOutputPresent;
    return TRUE;
}

void CPwrTransformerDlg::OnCoreSatChar() { EditCoreSatChar(*this, m_pRecord->m_CoreSatChar); }

void CPwrTransformerDlg::OnWindingConnections() {
    if (!Editor()) return;
    static const CRequirements kNoRequirements;
    // Without requirements, the editor gets a default-constructed CRequirements.
    const CRequirements& requirements = m_pRequirements ? *m_pRequirements : kNoRequirements;
    // The connections editor works through EditCopy, and the dialog is repainted only when
    // EditCopy returns true.
    if (EditCopy(*m_pRecord, [&](CPwrTransformer& copy) { return Editor()(copy, requirements); })) Invalidate(FALSE);
}

// ---------------------------------------------------------------------------
// Current sense transformer

CTransformerDlg::CTransformerDlg(CTransformer* record, UINT templateId, const char* caption, fw::Window* parent)
    : CCouplingDlgBase(templateId, caption, parent), m_pRecord(record) {
    UseDatabaseButtons(record, &CPartsDbMgr::LoadTransformer, &CPartsDbMgr::StoreTransformer);
    OnClicked(IDC_CORE_SAT_BUTTON, [this] { OnCoreSatChar(); });
}

BOOL CTransformerDlg::OnInitDialog() {
    CComponentDlgBase::OnInitDialog();
    ArrangeDatabaseButtons();
    // A sense transformer has one secondary, so no box depends on the requirements.
    return FALSE;
}

void CTransformerDlg::DoDataExchange(fw::DataExchange& dx) {
    CTransformer& r = *m_pRecord;
    fw::DDX_Text(dx, IDC_PART_NAME, r.m_strName);
    // ids[i] is the box for form.rows[i], so this list must keep the form's row order.
    static const int ids[] = {IDC_CS_PRIMARY_TURNS,           IDC_CS_SECONDARY_TURNS,
                              IDC_CS_PRIMARY_DC_RESISTANCE,   IDC_CS_SECONDARY_DC_RESISTANCE,
                              IDC_CS_PRIMARY_AC_RESISTANCE,   IDC_CS_SECONDARY_AC_RESISTANCE,
                              IDC_CS_PRIMARY_INDUCTANCE,      IDC_CS_SECONDARY_INDUCTANCE,
                              IDC_CS_SHORTED_INDUCTANCE,      IDC_CORE_POWER_LOSS};
    const part_forms::Form<CTransformer>& form = part_forms::kSenseTransformer;
    // A form and its controls out of step is the editor's fault: nothing is exchanged.
    if (form.count != std::size(ids)) dx.Fail();
    auto limits = [&form](double CTransformer::*field) {
        const part_forms::Row<CTransformer>* row = form.Find(field);
        return part_forms::Limits{row->what, row->unit, row->min, row->max};
    };
    // Each order check runs only once both of its values are exchanged. Each DC resistance comes
    // before its AC one, and the secondary inductance comes before the shorted one.
    for (size_t i = 0; i < form.count; ++i) {
        const part_forms::Row<CTransformer>& row = form.rows[i];
        ExchangeValue(dx, ids[i], r.*(row.field), limits(row.field));
        if (ids[i] == IDC_CS_PRIMARY_AC_RESISTANCE)
            CheckOrder(dx, IDC_CS_PRIMARY_DC_RESISTANCE, r.m_dPrimaryDcResistance,
                       limits(&CTransformer::m_dPrimaryDcResistance), ids[i], r.m_dPrimaryAcResistance,
                       limits(row.field), 0.0, Order::AtLeast);
        if (ids[i] == IDC_CS_SECONDARY_AC_RESISTANCE)
            CheckOrder(dx, IDC_CS_SECONDARY_DC_RESISTANCE, r.m_dSecondaryDcResistance,
                       limits(&CTransformer::m_dSecondaryDcResistance), ids[i], r.m_dSecondaryAcResistance,
                       limits(row.field), 0.0, Order::AtLeast);
        if (ids[i] == IDC_CS_SHORTED_INDUCTANCE)
            CheckOrder(dx, ids[i], r.m_dSecondaryShortedInductance, limits(row.field), IDC_CS_SECONDARY_INDUCTANCE,
                       r.m_dSecondaryInductance, limits(&CTransformer::m_dSecondaryInductance),
                       part_forms::kShortedMargin, Order::Below);
    }
    if (!dx.m_bSaveAndValidate) UpdateCouplingDisplay();
}

std::string CTransformerDlg::FieldName(int id) const {
    switch (id) {
        case IDC_CS_PRIMARY_TURNS: return "Primary Turns";
        case IDC_CS_SECONDARY_TURNS: return "Secondary 1 Turns";
        case IDC_CS_PRIMARY_DC_RESISTANCE: return "Primary DC Component Winding Resistance";
        case IDC_CS_SECONDARY_DC_RESISTANCE: return "Secondary 1 DC Component Winding Resistance";
        case IDC_CS_PRIMARY_AC_RESISTANCE: return "Primary AC Component Winding Resistance";
        case IDC_CS_SECONDARY_AC_RESISTANCE: return "Secondary 1 AC Component Winding Resistance";
        case IDC_CS_PRIMARY_INDUCTANCE: return "Primary Open Circuit Inductance";
        case IDC_CS_SECONDARY_INDUCTANCE: return "Secondary 1 Open Circuit Inductance";
        case IDC_CS_SHORTED_INDUCTANCE: return "Secondary 1 Inductance, Primary Shorted";
        case IDC_CORE_POWER_LOSS: return "Core Power Loss";
        default: return {};
    }
}

// Unlike the power transformer, the coupling is computed on the record itself. A failure leaves
// the box empty.
void CTransformerDlg::UpdateCouplingDisplay() {
    const BOOL ok = m_pRecord->ComputeCoupling();
    SetBox(*this, IDC_CS_COUPLING, ok ? fw::Format("%1.3e", m_pRecord->m_dCoupling) : std::string());
}

bool CTransformerDlg::IsValueBox(int id) const {
    return id >= IDC_CS_PRIMARY_TURNS && id <= IDC_CS_SHORTED_INDUCTANCE;
}

BOOL CTransformerDlg::CanCloseWithOK() {
    const CTransformer& r = *m_pRecord;
    if (r.m_dPrimaryAcResistance < r.m_dPrimaryDcResistance ||
        r.m_dSecondaryAcResistance < r.m_dSecondaryDcResistance) {
        ReportMessage(52008, TRUE);
        return FALSE;
    }
    // The coupling is computed on the record itself, so a successful close keeps the value just
    // computed.
    if (!m_pRecord->ComputeCoupling()) {
        UpdateCouplingDisplay();
        ReportMessage(52027, TRUE);
        return FALSE;
    }
    return TRUE;
}

void CTransformerDlg::OnCoreSatChar() { EditCoreSatChar(*this, m_pRecord->m_CoreSatChar); }

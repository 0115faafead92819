/*
 * Moves single values between dialog controls and a dialog's members, with m_bSaveAndValidate
 * choosing the direction. When filling, values are written as text, checks or selections. When
 * reading, text is trimmed of blanks and tabs, parsed and range-checked. Every failure goes
 * through FailWith, which shows a string-table prompt, prefixed by the field's name when the
 * dialog gives one. FailWith never returns, so the member being read keeps its old value.
 */
#include "platform/ui/DDX.h"

#include <limits>

#include "platform/core/Format.h"
#include "resources/StringTable.h"

namespace fw {

namespace {

// A prompt missing from the string table yields an empty string rather than a null pointer.
std::string Prompt(UINT id) {
    const char* s = res::FindString(id);
    return s ? s : "";
}

// The dialog's FieldName for the last prepared control is substituted with the text into the
// named-field prompt; Fail never returns, so the caller's assignment after this call is skipped.
[[noreturn]] void FailWith(DataExchange& dx, const std::string& text) {
    // Where several boxes hold alike values, the prompt alone does not tell which box it is about.
    const std::string name = dx.m_pDlgWnd ? dx.m_pDlgWnd->FieldName(dx.m_idLastControl) : std::string();
    MessageBox(name.empty() ? text : Substitute(Prompt(kPromptNamedField), name, text), MB_ICONEXCLAMATION);
    dx.Fail();
}

// Only spaces and tabs are stripped, from both ends; an all-blank text becomes empty.
std::string TrimBlanksAndTabs(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::string G15(double v) { return Format("%.*g", 15, v); }

// The value passes through an int, so the result never lies outside int's range, whatever the
// text.
bool ParseLong(const std::string& text, long long& out) {
    std::string t = TrimBlanksAndTabs(text);
    int v = 0;
    if (!ParseInt(t, v)) return false;
    out = v;
    return true;
}

template <class T>
void IntegerText(DataExchange& dx, int id, T& value) {
    Control* c = dx.PrepareCtrl(id);
    if (!dx.m_bSaveAndValidate) {
        c->SetWindowText(std::to_string(value));
        return;
    }
    long long v = 0;
    // The bounds come from T: for uint16_t, "70000" and "-1" both fail and "65535" is stored.
    if (!ParseLong(c->GetWindowText(), v) || v < static_cast<long long>(std::numeric_limits<T>::min()) ||
        v > static_cast<long long>(std::numeric_limits<T>::max())) {
        FailWith(dx, Prompt(kPromptInteger));
    }
    value = static_cast<T>(v);
}

}  // namespace

bool ParseDialogDouble(const std::string& text, double& value) {
    // The whole text is read: a long number cut short would be taken as a
    // different value.
    std::string t = TrimBlanksAndTabs(text);
    double v = 0;
    // Empty or all-blank text is refused, so a cleared box fails rather than reading as zero.
    if (t.empty() || !ParseDouble(t, v)) return false;
    // A result of zero counts only when written as zero: ".0", "-0" and a
    // number too small to hold are refused.
    if (v == 0.0 && t[0] != '0') return false;
    value = v;
    return true;
}

void DDX_Text(DataExchange& dx, int id, std::string& value) {
    Control* c = dx.PrepareCtrl(id);
    if (dx.m_bSaveAndValidate) value = c->GetWindowText();
    else c->SetWindowText(value);
}

void DDX_Text(DataExchange& dx, int id, double& value) {
    Control* c = dx.PrepareCtrl(id);
    if (!dx.m_bSaveAndValidate) {
        // kNoValue shows as an empty box, and reading that empty box back fails as not a number.
        c->SetWindowText(value == kNoValue ? std::string() : G15(value));
        return;
    }
    double v = 0;
    if (!ParseDialogDouble(c->GetWindowText(), v)) FailWith(dx, Prompt(kPromptNumber));
    value = v;
}

void DDX_Text(DataExchange& dx, int id, int& value) { IntegerText(dx, id, value); }

void DDX_Text(DataExchange& dx, int id, UINT& value) {
    Control* c = dx.PrepareCtrl(id);
    if (!dx.m_bSaveAndValidate) {
        c->SetWindowText(std::to_string(value));
        return;
    }
    unsigned v = 0;
    if (!ParseUInt(TrimBlanksAndTabs(c->GetWindowText()), v)) FailWith(dx, Prompt(kPromptInteger));
    value = v;
}

void DDX_Text(DataExchange& dx, int id, int16_t& value) { IntegerText(dx, id, value); }
void DDX_Text(DataExchange& dx, int id, uint16_t& value) { IntegerText(dx, id, value); }

void DDX_Check(DataExchange& dx, int id, int& value) {
    Control* c = dx.PrepareCtrl(id);
    if (dx.m_bSaveAndValidate) value = c->GetCheck();
    else c->SetCheck(value);
}

void DDX_Radio(DataExchange& dx, int id, int& value) {
    dx.PrepareCtrl(id);
    std::vector<int> group = dx.m_pDlgWnd->RadioGroupOf(id);
    // Reading starts from -1 and stops at the first checked button, so with several checked the
    // lowest index wins.
    if (dx.m_bSaveAndValidate) value = -1;
    for (size_t i = 0; i < group.size(); ++i) {
        Control* r = dx.m_pDlgWnd->GetDlgItem(group[i]);
        if (dx.m_bSaveAndValidate) {
            if (r->GetCheck()) {
                value = static_cast<int>(i);
                break;
            }
        } else {
            // Filling checks only the button whose index equals value; -1 or an index past the
            // group clears them all.
            r->SetCheck(static_cast<int>(i) == value ? BST_CHECKED : BST_UNCHECKED);
        }
    }
}

void DDX_CBIndex(DataExchange& dx, int id, int& index) {
    Control* c = dx.PrepareCtrl(id);
    if (dx.m_bSaveAndValidate) index = c->GetCurSel();
    else c->SetCurSel(index);
}

void DDX_LBIndex(DataExchange& dx, int id, int& index) { DDX_CBIndex(dx, id, index); }

void DDX_CBString(DataExchange& dx, int id, std::string& value) {
    Control* c = dx.PrepareCtrl(id);
    if (dx.m_bSaveAndValidate) {
        value = c->GetWindowText();
        return;
    }
    // The search starts after -1, so it covers the whole list; a value with no exact row goes into
    // the box's text instead.
    int at = c->FindStringExact(-1, value);
    if (at >= 0) c->SetCurSel(at);
    else c->SetWindowText(value);
}

void DDV_MinMaxDouble(DataExchange& dx, double value, double minVal, double maxVal) {
    DDV_MinMaxDouble(dx, value, minVal, maxVal, "");
}

void DDV_MinMaxDouble(DataExchange& dx, double value, double minVal, double maxVal, const char* unit) {
    if (!dx.m_bSaveAndValidate) return;
    // Written so that a NaN value or bound fails rather than slipping past
    // both comparisons.
    if (!(value >= minVal && value <= maxVal)) {
        // The unit follows the upper bound, so that the bounds still read as numbers.
        const std::string max = unit && *unit ? G15(maxVal) + " " + unit : G15(maxVal);
        FailWith(dx, Substitute(Prompt(kPromptNumberRange), G15(minVal), max));
    }
}

void DDV_MinMaxInt(DataExchange& dx, int value, int minVal, int maxVal) {
    if (!dx.m_bSaveAndValidate) return;
    // The bounds are inclusive: with 1..10, both 1 and 10 pass and 11 fails.
    if (value < minVal || value > maxVal)
        FailWith(dx, Substitute(Prompt(kPromptIntegerRange), std::to_string(minVal), std::to_string(maxVal)));
}

void DDV_MinMaxUInt(DataExchange& dx, UINT value, UINT minVal, UINT maxVal) {
    if (!dx.m_bSaveAndValidate) return;
    if (value < minVal || value > maxVal)
        FailWith(dx, Substitute(Prompt(kPromptIntegerRange), std::to_string(minVal), std::to_string(maxVal)));
}

}  // namespace fw

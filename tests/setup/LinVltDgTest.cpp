/*
 * Tests the line-voltage dialog and the transient-table dialog it opens. The fixture runs
 * CLineVoltageDlg on a member voltage record with a script registered for its template.
 * ScriptPoint queues a script for the next point-entry dialog, so a table script that clicks Add
 * finds one waiting. The tests cover the frequency rule for a non-zero AC peak, field ranges and
 * where the focus lands, the RMS display, and a focus-loss check under a box that steals focus.
 * They also cover the popup OK, tables edited on a copy, and the table dialog's zero question and
 * row deletion.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SetupTestSupport.h"
#include "setup/LinVltDg.h"
#include "setup/PartsSrcDlg.h"

namespace {

// The box OK shows when the AC peak is non-zero and the frequency is zero; both the button test
// and the popup test expect it.
constexpr const char* kNeedsFrequency = "Problem:  If the AC Magnitude is non-zero, the Frequency must be non-zero.";

struct Pt {
    double time;
    double magnitude;
};

// One record object is reused for every row: it is filled and then added at index i, so the rows
// keep the vector's order.
void SetTable(CObArrayTimeMagnitude& t, const std::vector<Pt>& points) {
    t.DeleteAll();
    CObTimeMagnitude p;
    for (size_t i = 0; i < points.size(); ++i) {
        p.m_dTime = points[i].time;
        p.m_dMagnitude = points[i].magnitude;
        t.AddCopy(static_cast<int>(i), p);
    }
}

// Reads a table back as (time, magnitude) pairs so a whole table can be compared in one EXPECT_EQ.
std::vector<std::pair<double, double>> Table(const CObArrayTimeMagnitude& t) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < t.GetCount(); ++i) out.emplace_back(t.GetPointAt(i)->m_dTime, t.GetPointAt(i)->m_dMagnitude);
    return out;
}

class LineVoltageDlgTest : public DialogTest {
protected:
    // Each call builds a fresh dialog on voltage_, so values stored by OK, or by Enter, are read
    // back from voltage_ once Run returns.
    int Run(std::function<void(fw::Dialog&)> script) {
        CLineVoltageDlg dlg(&voltage_, nullptr);
        ui.windows.Script(IDD_LINE_VOLTAGE, std::move(script));
        return dlg.DoModal();
    }
    // The next point dialog: type both fields and OK.
    void ScriptPoint(const char* time, const char* magnitude) {
        // The two texts are captured by value because the script runs later, when the table dialog
        // opens its point dialog, after this call has returned.
        ui.windows.Script(IDD_TRANSIENT_DATA, [=](fw::Dialog& d) {
            d.UserTyped(IDC_TRANSIENT_TIME, time);
            d.UserTyped(IDC_TRANSIENT_MAGNITUDE, magnitude);
            d.UserClicked(fw::IDOK);
        });
    }
    // Reassigned before each table case so one case's stored values do not leak into the next.
    CLineVoltage voltage_;
};

TEST_F(LineVoltageDlgTest, FrequencyIsNeededOnlyWithAnACMagnitude) {
    struct Case {
        const char* peak;
        const char* frequency;
        bool accepted;
    };
    // A zero peak needs no frequency. A non-zero peak of either sign needs a non-zero frequency,
    // so -1 is refused just like 1.
    const Case cases[] = {{"0", "0", true}, {"1", "0", false}, {"325", "50", true}, {"-1", "0", false}};
    for (const Case& c : cases) {
        ui.sink.Clear();
        voltage_ = CLineVoltage();
        const int r = Run([&](fw::Dialog& d) {
            d.UserTyped(IDC_AC_PEAK_MAGNITUDE, c.peak);
            d.UserTyped(IDC_AC_FREQUENCY, c.frequency);
            d.UserClicked(fw::IDOK);
            // A refused OK leaves the dialog open, and Escape then ends it; that is why refused
            // cases return IDCANCEL.
            if (!d.IsEnded()) d.UserPressedEscape();
        });
        EXPECT_EQ(r, c.accepted ? fw::IDOK : fw::IDCANCEL) << c.peak << " " << c.frequency;
        EXPECT_EQ(ui.sink.boxes.size(), c.accepted ? 0u : 1u);
        // Each refusal beeps once along with its single box.
        EXPECT_EQ(ui.sink.beeps, c.accepted ? 0 : 1);
        if (!c.accepted) {
            EXPECT_EQ(ui.sink.boxes[0], kNeedsFrequency);
        }
    }
}

TEST_F(LineVoltageDlgTest, RangesAndTheirFocus) {
    struct Case {
        int id;
        const char* text;
        const char* box;
    };
    // Each case types one bad text and expects OK to show the field's range and leave the focus in
    // that field. The text "inf" gets the plain number message rather than a range.
    const Case cases[] = {
        {IDC_AC_PEAK_MAGNITUDE, "10001", "Please enter a number between -10000 and 10000 volts."},
        {IDC_DC_MAGNITUDE, "-10000.5", "Please enter a number between -10000 and 10000 volts."},
        {IDC_AC_FREQUENCY, "1e8", "Please enter a number between 0 and 10000000 hertz."},
        {IDC_AC_FREQUENCY, "inf", "Please enter a number."},
    };
    for (const Case& c : cases) {
        ui.sink.Clear();
        voltage_ = CLineVoltage();
        int focus = 0;
        Run([&](fw::Dialog& d) {
            // A non-zero peak comes first so that the frequency's range applies; without it the
            // frequency is not checked, as the last run shows.
            d.UserTyped(IDC_AC_PEAK_MAGNITUDE, "100");
            d.UserTyped(c.id, c.text);
            d.UserClicked(fw::IDOK);
            focus = d.GetFocusId();
            d.UserPressedEscape();
        });
        EXPECT_EQ(focus, c.id) << c.text;
        EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{c.box}) << c.text;
    }
    // Without an AC magnitude any frequency the field holds is taken.
    voltage_ = CLineVoltage();
    EXPECT_EQ(Run([](fw::Dialog& d) {
                  d.UserTyped(IDC_AC_FREQUENCY, "1e8");
                  d.UserClicked(fw::IDOK);
              }),
              fw::IDOK);
}

TEST_F(LineVoltageDlgTest, RmsFollowsThePeakAndEnterOnlyTakesTheValues) {
    // A 325 V peak gives 325/sqrt(2) = 229.809704 V RMS, shown with six decimals in a field the
    // user cannot edit.
    voltage_.m_dACPeakMagnitude = 325;
    Run([](fw::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_LINE_RMS_MAGNITUDE), "229.809704");
        EXPECT_FALSE(d.GetDlgItem(IDC_LINE_RMS_MAGNITUDE)->IsWindowEnabled());
        d.UserFocus(IDC_AC_PEAK_MAGNITUDE);
        // The RMS is blanked while the peak field has the focus and recomputed when the focus
        // leaves it: 100 gives 100/sqrt(2) = 70.710678.
        EXPECT_EQ(d.GetDlgItemText(IDC_LINE_RMS_MAGNITUDE), "");
        d.UserTyped(IDC_AC_PEAK_MAGNITUDE, "100");
        d.UserFocus(IDC_AC_FREQUENCY);
        EXPECT_EQ(d.GetDlgItemText(IDC_LINE_RMS_MAGNITUDE), "70.710678");
        // A negative peak, the sine in opposite phase, has the same RMS.
        d.UserTyped(IDC_AC_PEAK_MAGNITUDE, "-100");
        d.UserFocus(IDC_AC_FREQUENCY);
        EXPECT_EQ(d.GetDlgItemText(IDC_LINE_RMS_MAGNITUDE), "70.710678");
        d.UserTyped(IDC_AC_FREQUENCY, "60");
        d.UserPressedEnter();  // stays open, no beep
        EXPECT_FALSE(d.IsEnded());
        d.UserPressedEscape();
    });
    EXPECT_EQ(ui.sink.beeps, 0);
    // Escape ended the dialog, yet the 60 typed before Enter is in the record, so Enter stored the
    // values without closing.
    EXPECT_EQ(voltage_.m_dACFrequency, 60.0);
}

// A message box that takes the focus from the field and gives it back, as a
// window system may: the field loses the focus again under the first check.
class FocusStealingSink : public fw::RecordingSink {
public:
    // Records the box as the base sink does, then moves the focus into the peak field and back
    // out. This raises the focus-loss check again while the first check is still showing its box.
    void MessageBox(const std::string& text) override {
        fw::RecordingSink::MessageBox(text);
        if (!dialog || boxes.size() > 3) return;  // a runaway would stop here
        dialog->UserFocus(IDC_AC_PEAK_MAGNITUDE);
        dialog->UserFocus(IDC_DC_MAGNITUDE);
    }
    // Set only around the focus change under test, so boxes shown at other times leave the focus
    // alone.
    fw::Dialog* dialog = nullptr;
};

TEST_F(LineVoltageDlgTest, FocusLossCheckDoesNotReenter) {
    FocusStealingSink stealing;
    Run([&](fw::Dialog& d) {
        d.UserFocus(IDC_AC_PEAK_MAGNITUDE);
        // 20000 is outside the -10000 to 10000 V range, so leaving the field shows a box.
        d.UserTyped(IDC_AC_PEAK_MAGNITUDE, "20000");
        // The stealing sink takes over reporting only from here to the end of the script's scope,
        // after the value has been typed.
        fw::ScopedReportSink scoped(&stealing);
        stealing.dialog = &d;
        d.UserFocus(IDC_DC_MAGNITUDE);
        stealing.dialog = nullptr;
        d.UserPressedEscape();
    });
    // Exactly one box: the check raised again by the stolen focus must not show a second one.
    EXPECT_EQ(stealing.boxes, std::vector<std::string>{"Please enter a number between -10000 and 10000 volts."});
}

TEST_F(LineVoltageDlgTest, PopupOKChecksTheFrequencyToo) {
    EXPECT_EQ(Run([](fw::Dialog& d) {
                  d.UserTyped(IDC_AC_PEAK_MAGNITUDE, "10");
                  // The popup OK applies the same frequency rule: it refuses with the box and
                  // keeps the dialog open until a frequency is given.
                  d.UserCommand(ID_POPUP_OK);
                  EXPECT_FALSE(d.IsEnded());
                  d.UserTyped(IDC_AC_FREQUENCY, "50");
                  d.UserCommand(ID_POPUP_OK);
              }),
              fw::IDOK);
    EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{kNeedsFrequency});
}

TEST_F(LineVoltageDlgTest, TransientTablesAreEditedOnACopy) {
    // The AC table starts with one row so the added point can be seen appended after it.
    SetTable(voltage_.m_ACMagnitudeTable, {{1e-3, 10}});
    // DC: points added then Cancel: nothing changes.
    ScriptPoint("1e-3", "5");
    // Two scripts are queued for each of the table and point templates. The DC button uses the
    // first pair and the AC button the second, as the captions checked in each show.
    ui.windows.Script(IDD_TRANSIENT_TABLE, [](fw::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "DC Magnitude Transient");
        d.UserClicked(IDC_TRANSIENT_ADD);
        d.UserClicked(fw::IDCANCEL);
    });
    // AC: a point entered with more digits than the rows show is kept whole.
    ScriptPoint("1.23456e-3", "1.23456");
    ui.windows.Script(IDD_TRANSIENT_TABLE, [](fw::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "AC Magnitude Transient");
        d.UserClicked(IDC_TRANSIENT_ADD);
        // Rows show times in three-decimal exponent form and magnitudes with four decimals, yet
        // the stored point checked below keeps every digit typed.
        EXPECT_EQ(d.GetDlgItem(IDC_TRANSIENT_LIST)->Rows(),
                  (std::vector<std::string>{"1.000e-003\t10.0000", "1.235e-003\t1.2346"}));
        d.UserClicked(fw::IDOK);
    });
    // Both table buttons are clicked before OK; the main OK then decides what the record keeps.
    EXPECT_EQ(Run([](fw::Dialog& d) {
                  d.UserClicked(IDC_LINE_DC_TRANSIENT);
                  d.UserClicked(IDC_LINE_AC_TRANSIENT);
                  d.UserClicked(fw::IDOK);
              }),
              fw::IDOK);
    // The DC table stays empty because its dialog was cancelled, so the point added there never
    // reached the record.
    EXPECT_EQ(voltage_.m_DCMagnitudeTable.GetCount(), 0);
    EXPECT_EQ(Table(voltage_.m_ACMagnitudeTable),
              (std::vector<std::pair<double, double>>{{1e-3, 10}, {1.23456e-3, 1.23456}}));
}

// Runs the table dialog alone on table_, with a DC caption and no parent, keyed by its template
// id.
class TransientTableDlgTest : public DialogTest {
protected:
    int Run(std::function<void(fw::Dialog&)> script) {
        CTransientTableDlg dlg(&table_, "DC Magnitude Transient", nullptr);
        ui.windows.Script(IDD_TRANSIENT_TABLE, std::move(script));
        return dlg.DoModal();
    }
    CObArrayTimeMagnitude table_;
};

TEST_F(TransientTableDlgTest, ZeroTimeMagnitudeIsQuestionedOnEveryOK) {
    // One row has a zero time and the other a zero magnitude, so every OK has a zero to question.
    SetTable(table_, {{0.0, 5.0}, {1e-3, 0.0}});
    // No keeps the dialog open, for the OK button and the popup alike.
    ui.sink.answers = {false, false, true};
    // The answers are consumed in order: No to the OK button, No to the popup OK, then Yes to the
    // last OK, which closes the dialog.
    EXPECT_EQ(Run([](fw::Dialog& d) {
                  d.UserClicked(fw::IDOK);
                  EXPECT_FALSE(d.IsEnded());
                  d.UserCommand(ID_POPUP_OK);
                  EXPECT_FALSE(d.IsEnded());
                  d.UserClicked(fw::IDOK);
              }),
              fw::IDOK);
    EXPECT_EQ(ui.sink.questions.size(), 3u);
}

TEST_F(TransientTableDlgTest, DeleteSelectsTheNextRowAndRefusesWithoutOne) {
    SetTable(table_, {{1e-3, 1}, {2e-3, 2}});
    EXPECT_EQ(Run([](fw::Dialog& d) {
                  fw::Control* list = d.GetDlgItem(IDC_TRANSIENT_LIST);
                  // After the second of two rows is deleted, the selection moves to the row before
                  // it, now the last. Deleting the only row leaves none selected (-1).
                  d.UserSelected(IDC_TRANSIENT_LIST, 1);
                  d.UserClicked(IDC_TRANSIENT_DELETE);
                  EXPECT_EQ(list->GetCurSel(), 0);  // the new last row
                  d.UserClicked(IDC_TRANSIENT_DELETE);
                  EXPECT_EQ(list->GetCurSel(), -1);
                  d.UserClicked(IDC_TRANSIENT_DELETE);  // empty: a beep
                  d.UserFocus(IDC_TRANSIENT_LIST);
                  d.UserPressedEnter();  // stays open without a beep
                  EXPECT_FALSE(d.IsEnded());
                  d.UserClicked(fw::IDOK);
              }),
              fw::IDOK);
    // Only the delete on the empty table beeps; Enter in the list does not.
    EXPECT_EQ(ui.sink.beeps, 1);
    EXPECT_EQ(table_.GetCount(), 0);
}

}  // namespace

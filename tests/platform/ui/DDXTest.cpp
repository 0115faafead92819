/*
 * Drives a dialog's data exchange through the fake UI. Each test scripts what the user types and
 * clicks, runs DoModal, and then checks the message boxes, the focused control, whether OK ended
 * the dialog and what reached the record. DoDataExchange pairs each DDX_ call with a range check
 * in a fixed order. The first failure stops the pass, so fields before it are stored and those
 * after it are not. ParseDialogDouble is also tested directly for which texts count as numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/DDX.h"
#include "platform/ui/Fakes.h"

namespace {

// Three number fields in a row, an integer, a check box and a radio group.
const fw::FormTable kForm{
    9001,
    "Values",
    200,
    120,
    0,
    {
        {1001, fw::ControlKind::Edit, "", 10, 10, 60, 12},
        {1002, fw::ControlKind::Edit, "", 10, 26, 60, 12},
        {1003, fw::ControlKind::Edit, "", 10, 42, 60, 12},
        {1004, fw::ControlKind::Edit, "", 10, 58, 60, 12},
        {1005, fw::ControlKind::CheckBox, "Enable", 10, 74, 60, 10},
        {1010, fw::ControlKind::RadioButton, "None", 100, 10, 60, 10, fw::kGroup},
        {1011, fw::ControlKind::RadioButton, "Average", 100, 22, 60, 10},
        {1012, fw::ControlKind::RadioButton, "Peak", 100, 34, 60, 10},
        {1020, fw::ControlKind::Static, "unit", 100, 50, 40, 10, fw::kGroup},
        {fw::IDOK, fw::ControlKind::DefPushButton, "OK", 40, 100, 50, 14, fw::kGroup},
        {fw::IDCANCEL, fw::ControlKind::PushButton, "Cancel", 100, 100, 50, 14},
    },
};

// The record the dialog edits; these starting values are what the control texts and the
// unchanged-field checks below rely on.
struct Values {
    double a = 1.0, b = 0.5, c = 3.0;
    int n = 7;
    int check = 0;
    // Index into the radio group that starts at 1010, so 1 selects 1011.
    int mode = 1;
};

class ValuesDlg : public fw::Dialog {
public:
    explicit ValuesDlg(Values& v) : fw::Dialog(kForm), v_(v) {}
    // Runs both ways: it fills the controls when the dialog opens and reads them back on OK,
    // checking each field right after it is read.
    void DoDataExchange(fw::DataExchange& dx) override {
        fw::DDX_Text(dx, 1001, v_.a);
        fw::DDV_MinMaxDouble(dx, v_.a, 0.1, 100000);
        fw::DDX_Text(dx, 1002, v_.b);
        fw::DDV_MinMaxDouble(dx, v_.b, 1e-14, 1.0);
        fw::DDX_Text(dx, 1003, v_.c);
        // The bound is the field stored just before.
        fw::DDV_MinMaxDouble(dx, v_.c, v_.b, 10000);
        fw::DDX_Text(dx, 1004, v_.n);
        fw::DDV_MinMaxInt(dx, v_.n, 5, 1000);
        fw::DDX_Check(dx, 1005, v_.check);
        fw::DDX_Radio(dx, 1010, v_.mode);
    }

private:
    Values& v_;
};

class DataExchangeTest : public ::testing::Test {
protected:
    // Runs the dialog with the typed texts, presses OK; returns the result.
    int Run(const std::vector<std::pair<int, std::string>>& typed) {
        // The fake runs this script once dialog 9001 is shown. Focus and the ended state are
        // captured inside it, because after DoModal returns they can no longer be read.
        ui.windows.Script(9001, [&](fw::Dialog& d) {
            for (const auto& [id, text] : typed) d.UserTyped(id, text);
            d.UserClicked(fw::IDOK);
            focusAfter = d.GetFocusId();
            endedByOk = d.IsEnded();
        });
        // The dialog holds v by reference, so the tests read exactly what the exchange stored.
        ValuesDlg dlg(v);
        return dlg.DoModal();
    }
    fw::FakeUi ui;
    Values v;
    int focusAfter = 0;
    bool endedByOk = false;
};

TEST_F(DataExchangeTest, OutOfRangeNamesTheBoundsAndKeepsTheFocusOnTheField) {
    // 0.09 parses as a number but lies below the lower bound of 0.1.
    Run({{1001, "0.09"}});
    ASSERT_EQ(ui.sink.boxes.size(), 1u);
    EXPECT_EQ(ui.sink.boxes[0], "Please enter a number between 0.1 and 100000.");
    EXPECT_EQ(focusAfter, 1001);
    EXPECT_FALSE(endedByOk);
    // The parsed value is stored before its range check fails.
    EXPECT_EQ(v.a, 0.09);
}

TEST_F(DataExchangeTest, TextThatIsNotANumber) {
    // Parsing fails on the trailing letters, so the range check never runs and b is left alone.
    Run({{1002, "12abc"}});
    ASSERT_EQ(ui.sink.boxes.size(), 1u);
    EXPECT_EQ(ui.sink.boxes[0], "Please enter a number.");
    EXPECT_EQ(focusAfter, 1002);
    EXPECT_EQ(v.b, 0.5);  // not stored
}

TEST_F(DataExchangeTest, FieldsBeforeTheFailureAreStoredThoseAfterAreNot) {
    // All four fields are typed, but n comes after the failing c, so the typed 9 is never stored
    // and n keeps its 7.
    Run({{1001, "5"}, {1002, "0.5"}, {1003, "0.25"}, {1004, "9"}});
    // c's lower bound is b as just stored (0.5), so 0.25 fails.
    ASSERT_EQ(ui.sink.boxes.size(), 1u);
    EXPECT_EQ(ui.sink.boxes[0], "Please enter a number between 0.5 and 10000.");
    EXPECT_EQ(v.a, 5.0);
    EXPECT_EQ(v.b, 0.5);
    EXPECT_EQ(v.c, 0.25);
    EXPECT_EQ(v.n, 7);
    EXPECT_EQ(focusAfter, 1003);
}

// Any comparison with NaN is false, so a check that only refuses values below the bound would let
// every value through.
TEST_F(DataExchangeTest, ANaNBoundRefusesTheValue) {
    // A bound taken from a damaged record must not let every value through.
    Values stored;
    double bound = std::nan("");
    // Only OK is clicked. With the value refused the dialog is not ended by OK, and DoModal
    // returns IDCANCEL.
    ui.windows.Script(9001, [&](fw::Dialog& d) { d.UserClicked(fw::IDOK); });
    class NaNBoundDlg : public fw::Dialog {
    public:
        NaNBoundDlg(Values& v, double& lo) : fw::Dialog(kForm), v_(v), lo_(lo) {}
        void DoDataExchange(fw::DataExchange& dx) override {
            fw::DDX_Text(dx, 1001, v_.a);
            fw::DDV_MinMaxDouble(dx, v_.a, lo_, 10.0);
        }
        Values& v_;
        double& lo_;
    } dlg(stored, bound);
    EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
    ASSERT_EQ(ui.sink.boxes.size(), 1u);
    // rfind from position 0 tests for a prefix, so only the start of the message is fixed and not
    // how the NaN bound is printed.
    EXPECT_EQ(ui.sink.boxes[0].rfind("Please enter a number between ", 0), 0u);
}

// The unit follows the upper bound, so that both bounds still read as numbers; a field
// without a unit shows none.
TEST_F(DataExchangeTest, ARangeMessageGivesTheUnit) {
    // The same refusal is run with a unit and without one. 1e-9 prints with a three-digit exponent
    // as 1e-009.
    for (const auto& [unit, box] : {std::pair<const char*, const char*>{"henries", "Please enter a number between 1e-009 and 100 henries."},
                                    {"", "Please enter a number between 1e-009 and 100."}}) {
        // The sink keeps earlier boxes, so each pass clears it before comparing the whole list.
        ui.sink.Clear();
        Values stored;
        ui.windows.Script(9001, [&](fw::Dialog& d) {
            d.UserTyped(1001, "200");
            d.UserClicked(fw::IDOK);
        });
        class UnitDlg : public fw::Dialog {
        public:
            UnitDlg(Values& v, const char* u) : fw::Dialog(kForm), v_(v), u_(u) {}
            void DoDataExchange(fw::DataExchange& dx) override {
                fw::DDX_Text(dx, 1001, v_.a);
                fw::DDV_MinMaxDouble(dx, v_.a, 1e-9, 100.0, u_);
            }
            Values& v_;
            const char* u_;
        } dlg(stored, unit);
        EXPECT_EQ(dlg.DoModal(), fw::IDCANCEL);
        EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{box});
    }
}

TEST_F(DataExchangeTest, AllValidEndsWithOkAndStoresEverything) {
    // The spaces around 100000 are accepted. 100000, 1e-14 and 1000 are exactly the bounds, so
    // both ends of each range are allowed. mode stays 1 because no radio button is clicked.
    EXPECT_EQ(Run({{1001, " 100000 "}, {1002, "1e-14"}, {1003, "0.5"}, {1004, "1000"}}), fw::IDOK);
    EXPECT_TRUE(ui.sink.boxes.empty());
    EXPECT_EQ(v.a, 100000.0);
    EXPECT_EQ(v.b, 1e-14);
    EXPECT_EQ(v.n, 1000);
    EXPECT_EQ(v.mode, 1);
}

TEST_F(DataExchangeTest, IntegerMessages) {
    // 4 is one below the lower bound of 5.
    Run({{1004, "4"}});
    ASSERT_EQ(ui.sink.boxes.size(), 1u);
    EXPECT_EQ(ui.sink.boxes[0], "Please enter an integer between 5 and 1000.");
    ui.sink.Clear();
    // 5.5 is a valid number but not an integer, so it gets the plain integer prompt.
    Run({{1004, "5.5"}});
    ASSERT_EQ(ui.sink.boxes.size(), 1u);
    EXPECT_EQ(ui.sink.boxes[0], "Please enter an integer.");
    EXPECT_EQ(focusAfter, 1004);
}

// Checks the opening direction only: what each control shows before the user does anything.
TEST_F(DataExchangeTest, ValuesAreWrittenWithFifteenDigitsAndThreeDigitExponents) {
    v.b = 1e-14;
    v.a = 0.1;
    v.mode = 2;
    v.check = 1;
    ui.windows.Script(9001, [](fw::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(1001), "0.1");
        EXPECT_EQ(d.GetDlgItemText(1002), "1e-014");
        EXPECT_EQ(d.GetDlgItemText(1003), "3");
        EXPECT_EQ(d.GetDlgItemText(1004), "7");
        EXPECT_EQ(d.IsDlgButtonChecked(1005), 1u);
        // mode 2 is the third button of the group, 1012.
        EXPECT_EQ(d.GetCheckedRadioButton(1010, 1012), 1012);
    });
    ValuesDlg dlg(v);
    dlg.DoModal();
}

// A value the record has none of: an empty box, never the number that marks it; OK asks for a
// number there and leaves the record as it was until one is typed.
TEST_F(DataExchangeTest, AValueWithoutOneShowsAnEmptyBoxAndOkAsksForANumber) {
    // kNoValue marks b as having no value.
    v.b = fw::kNoValue;
    std::string shown;
    std::vector<std::string> boxes;
    int focus = 0;
    // The script clicks OK twice. The empty box refuses the first click and keeps the dialog open,
    // and the second click succeeds after 0.25 is typed.
    ui.windows.Script(9001, [&](fw::Dialog& d) {
        shown = d.GetDlgItemText(1002);
        d.UserClicked(fw::IDOK);
        boxes = ui.sink.boxes;
        focus = d.GetFocusId();
        d.UserTyped(1002, "0.25");
        d.UserClicked(fw::IDOK);
    });
    ValuesDlg dlg(v);
    EXPECT_EQ(dlg.DoModal(), fw::IDOK);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(boxes, std::vector<std::string>{"Please enter a number."});
    EXPECT_EQ(focus, 1002);
    EXPECT_EQ(v.b, 0.25);
}

// A dialog that names its fields: each failure's message starts with the failing field's name.
TEST_F(DataExchangeTest, ANamedFieldsMessageStartsWithItsName) {
    class NamedDlg : public ValuesDlg {
    public:
        using ValuesDlg::ValuesDlg;
        // An empty name for 1004 makes its message the prompt alone, with no prefix.
        std::string FieldName(int id) const override { return id == 1004 ? "" : "Field " + std::to_string(id); }
    };
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {1001, "0.09", "Field 1001: Please enter a number between 0.1 and 100000."},
        {1002, "x", "Field 1002: Please enter a number."},
        {1004, "4", "Please enter an integer between 5 and 1000."},  // no name: the prompt alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ui.sink.Clear();
        Values values;
        ui.windows.Script(9001, [&](fw::Dialog& d) {
            d.UserTyped(c.id, c.text);
            d.UserClicked(fw::IDOK);
        });
        NamedDlg dlg(values);
        dlg.DoModal();
        EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{c.message});
    }
}

// Only texts written as zero may give zero. .0, -0 and +0 are refused, and so is 1e-400, which
// underflows to zero. 1e400 overflows, and nan, inf, hex, empty text and two numbers are all
// refused.
TEST(DialogNumberParsing, ZeroOnlyWhenWrittenAsZero) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"0", true, 0.0},      {"0.0", true, 0.0},     {"0e5", true, 0.0},     {" \t0 ", true, 0.0},
        {".0", false, 0},      {"-0", false, 0},       {"+0", false, 0},       {"1e-400", false, 0},
        {"-2.5", true, -2.5},  {".5", true, 0.5},      {"1e400", false, 0},    {"nan", false, 0},
        {"inf", false, 0},     {"0x10", false, 0},     {"", false, 0},         {"1 2", false, 0},
        {"4.7e-6", true, 4.7e-6},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a successful parse has to write the value.
        double v = -1;
        EXPECT_EQ(fw::ParseDialogDouble(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(DialogNumberParsing, TheWholeTextIsRead) {
    // A long number keeps its later digits instead of being cut to 31
    // characters, and junk after them is not overlooked.
    std::string text = "1." + std::string(29, '0') + "9999";
    double v = 0;
    ASSERT_TRUE(fw::ParseDialogDouble(text, v));
    EXPECT_DOUBLE_EQ(v, 1.0);
    // 31 ones and then x, so the junk sits at the 32nd character.
    std::string junk = std::string(31, '1') + "x";
    EXPECT_FALSE(fw::ParseDialogDouble(junk, v));
    // Cut after 31 characters this would read as zero and pass the zero rule.
    EXPECT_TRUE(fw::ParseDialogDouble("0.000000000000000000000000000001234", v));
    // The value is kept, not rounded to zero.
    EXPECT_EQ(v, 1.234e-30);
}

}  // namespace

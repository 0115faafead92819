/*
 * Drives the requirements and weighting dialogs through scripted user actions and checks what they
 * show, what they store, and which message boxes or beeps they raise. Each fixture builds a dialog
 * over a record it owns and registers a script with ui.windows under the dialog's template id,
 * then calls DoModal. The script acts while the dialog is open and has to end it itself, by OK,
 * Escape or a popup command. Outcomes are read from the return code, from the record afterwards,
 * and from ui.sink, which collects box texts and beeps and is cleared before each case of a loop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SetupTestSupport.h"
#include "circuit/Doc.h"
#include "platform/core/Format.h"
#include "setup/RequireDg.h"
#include "setup/WeightDg.h"

namespace {

// Expected box texts, compared verbatim with ui.sink.boxes, so any change of wording in the
// dialogs must be copied here.
constexpr const char* kConsecutive = "Enabled outputs must be consecutive starting with output 1.";
constexpr const char* kWeights = "Enabled weights must add up to 100%.";

// Enabled uses the control returned for the id directly, so it is only called with ids that exist
// on the open form.
bool Enabled(fw::Dialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
bool Checked(fw::Dialog& d, int id) { return d.IsDlgButtonChecked(id) != 0; }

// ---------------------------------------------------------------------------
// Requirements

class RequirementsDlgTest : public DialogTest {
protected:
    // The script is registered before DoModal so that it is in place when the dialog opens; Run
    // hands back the code the script ended the dialog with.
    int Run(std::function<void(fw::Dialog&)> script) {
        CRequirementsDlg dlg(&req_, IDD_REQUIREMENTS, nullptr);
        ui.windows.Script(IDD_REQUIREMENTS, std::move(script));
        return dlg.DoModal();
    }
    // Leaves outputs 0 to n-1 on and the rest off, which is the consecutive pattern the dialog
    // enforces; n = 2 gives on, on, off, off.
    void EnableOutputs(int n) {
        for (int k = 0; k < 4; ++k) req_.m_Outputs[size_t(k)].m_bEnabled = k < n;
    }
    // The dialog reads this record on opening and writes it on OK through its pointer; tests that
    // loop reset it for each case.
    CRequirements req_;
};

TEST_F(RequirementsDlgTest, FieldsShowTheRecordAndOKStoresThem) {
    req_.m_dSwitchingFrequency = 123456.789;
    req_.m_Outputs[2].m_dTargetVoltage = 0.1 + 0.2;  // not exactly shown in 15 digits
    EXPECT_EQ(Run([](fw::Dialog& d) {
                  EXPECT_EQ(d.GetWindowText(), "Requirements");
                  // 123456.789 comes back exactly as stored, and 25 is what a new CRequirements
                  // holds for the temperature, since this test never sets it.
                  EXPECT_EQ(d.GetDlgItemText(IDC_REQ_SWITCHING_FREQUENCY), "123456.789");
                  EXPECT_EQ(d.GetDlgItemText(IDC_REQ_OPERATING_TEMP), "25");
                  d.UserTyped(IDC_REQ_OPERATING_TEMP, "-40");
                  d.UserTyped(IDC_REQ_OUTPUT1_VOLTAGE, "3.3");
                  d.UserClicked(fw::IDOK);
              }),
              fw::IDOK);
    // The typed texts parse to exactly the doubles these literals denote, so exact equality is a
    // fair check here.
    EXPECT_EQ(req_.m_dOperatingTemp, -40.0);
    EXPECT_EQ(req_.m_Outputs[0].m_dTargetVoltage, 3.3);
    EXPECT_EQ(req_.m_Outputs[2].m_dTargetVoltage, 0.1 + 0.2);  // left alone, kept exactly
}

TEST_F(RequirementsDlgTest, EnableRulesKeepOutputsConsecutive) {
    // The enable box of output k+1 is IDC_REQ_OUTPUT1_ENABLED + k and its voltage field is
    // IDC_REQ_OUTPUT1_VOLTAGE + k, so the four outputs have consecutive ids.
    EnableOutputs(4);
    Run([](fw::Dialog& d) {
        // Output 1 cannot be turned off.
        d.UserClicked(IDC_REQ_OUTPUT1_ENABLED);
        EXPECT_TRUE(Checked(d, IDC_REQ_OUTPUT1_ENABLED));
        // Unchecking output 2 unchecks and disables 3 and 4.
        d.UserClicked(IDC_REQ_OUTPUT1_ENABLED + 1);
        for (int k : {1, 2, 3}) EXPECT_FALSE(Checked(d, IDC_REQ_OUTPUT1_ENABLED + k)) << k;
        for (int id : {IDC_REQ_OUTPUT1_VOLTAGE + 1, IDC_REQ_OUTPUT1_ENABLED + 2, IDC_REQ_OUTPUT1_VOLTAGE + 2,
                       IDC_REQ_OUTPUT1_ENABLED + 3, IDC_REQ_OUTPUT1_VOLTAGE + 3})
            EXPECT_FALSE(Enabled(d, id)) << id;
        // Output 2's own box stays enabled, because output 1 is on, so the user can turn it back
        // on.
        EXPECT_TRUE(Enabled(d, IDC_REQ_OUTPUT1_ENABLED + 1));
        // Checking it again enables box 3 only, still unchecked.
        d.UserClicked(IDC_REQ_OUTPUT1_ENABLED + 1);
        EXPECT_TRUE(Enabled(d, IDC_REQ_OUTPUT1_VOLTAGE + 1));
        EXPECT_TRUE(Enabled(d, IDC_REQ_OUTPUT1_ENABLED + 2));
        EXPECT_FALSE(Checked(d, IDC_REQ_OUTPUT1_ENABLED + 2));
        // Output 3 is still unchecked, so its field and output 4's box stay greyed: each box opens
        // only the next one.
        EXPECT_FALSE(Enabled(d, IDC_REQ_OUTPUT1_VOLTAGE + 2));
        EXPECT_FALSE(Enabled(d, IDC_REQ_OUTPUT1_ENABLED + 3));
        d.UserClicked(fw::IDOK);
    });
    // Outputs 1 and 2 were checked at OK, so the stored record went from four enabled outputs to
    // two.
    EXPECT_EQ(req_.CountEnabledOutputs(), 2);
}

// A field that fails its check does not stop the boxes from following the
// rules.
TEST_F(RequirementsDlgTest, EnableRulesRunWhenAFieldFails) {
    EnableOutputs(3);
    Run([](fw::Dialog& d) {
        // 0 is below the 1 hertz minimum, so this field fails its check, yet the click that
        // follows still clears and greys output 3.
        d.UserTyped(IDC_REQ_SWITCHING_FREQUENCY, "0");
        d.UserClicked(IDC_REQ_OUTPUT1_ENABLED + 1);
        EXPECT_FALSE(Checked(d, IDC_REQ_OUTPUT1_ENABLED + 2));
        EXPECT_FALSE(Enabled(d, IDC_REQ_OUTPUT1_ENABLED + 2));
        EXPECT_FALSE(Enabled(d, IDC_REQ_OUTPUT1_VOLTAGE + 1));
        d.UserPressedEscape();
    });
    // Exactly one box, the frequency refusal; the checks above show the click was applied anyway,
    // and Escape adds no further message.
    EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{"Please enter a number between 1 and 1000000000 hertz."});
}

TEST_F(RequirementsDlgTest, OpeningFollowsTheRules) {
    // A record with a gap (from a file) opens with the outputs after it off.
    req_.m_Outputs[0].m_bEnabled = 0;
    req_.m_Outputs[1].m_bEnabled = 0;
    req_.m_Outputs[2].m_bEnabled = 1;
    Run([](fw::Dialog& d) {
        EXPECT_TRUE(Checked(d, IDC_REQ_OUTPUT1_ENABLED));
        EXPECT_FALSE(Checked(d, IDC_REQ_OUTPUT1_ENABLED + 2));
        EXPECT_FALSE(Enabled(d, IDC_REQ_OUTPUT1_ENABLED + 2));
        d.UserPressedEscape();
    });
}

// Each case types one failing value and presses OK. The dialog stays open, shows one box naming
// the allowed range or asking for a number, and moves the focus to that field. The script then
// records the focus and escapes, so DoModal returns IDCANCEL.
TEST_F(RequirementsDlgTest, RangesRefuseWithFocusOnTheField) {
    struct Case {
        int id;
        const char* text;
        const char* box;
    };
    // Ranges, as the texts give them: frequency 1 to 1e9 hertz, temperature -273 to 300 degrees,
    // voltage -100000 to 100000 volts; "nan" and "12abc" fail as not a number rather than as out
    // of range.
    const Case cases[] = {
        {IDC_REQ_SWITCHING_FREQUENCY, "0.5", "Please enter a number between 1 and 1000000000 hertz."},
        {IDC_REQ_SWITCHING_FREQUENCY, "1.1e9", "Please enter a number between 1 and 1000000000 hertz."},
        {IDC_REQ_OPERATING_TEMP, "-300", "Please enter a number between -273 and 300 degrees Celsius."},
        {IDC_REQ_OUTPUT1_VOLTAGE, "100001", "Please enter a number between -100000 and 100000 volts."},
        {IDC_REQ_OUTPUT1_VOLTAGE, "-100001", "Please enter a number between -100000 and 100000 volts."},
        {IDC_REQ_OPERATING_TEMP, "nan", "Please enter a number."},
        {IDC_REQ_OUTPUT1_VOLTAGE, "12abc", "Please enter a number."},
    };
    for (const Case& c : cases) {
        ui.sink.Clear();
        req_ = CRequirements();  // a refused exchange has stored what it read
        int focus = 0;
        EXPECT_EQ(Run([&](fw::Dialog& d) {
                      d.UserTyped(c.id, c.text);
                      d.UserClicked(fw::IDOK);
                      // Read before Escape, while the refusal has just placed the focus.
                      focus = d.GetFocusId();
                      d.UserPressedEscape();
                  }),
                  fw::IDCANCEL)
            << c.text;
        EXPECT_EQ(focus, c.id) << c.text;
        EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{c.box}) << c.text;
    }
}

TEST_F(RequirementsDlgTest, OKRefusesNonConsecutiveOutputsFromAnyOK) {
    // Only a record that bypassed the boxes can have a gap: the popup OK
    // exchanges the fields first, so set the gap where the exchange reads it.
    for (UINT how : {UINT(fw::IDOK), UINT(ID_POPUP_OK)}) {
        ui.sink.Clear();
        // Only output 1 is enabled in the record, so output 3's box opens unchecked and greyed.
        EnableOutputs(1);
        EXPECT_EQ(Run([&](fw::Dialog& d) {
                      // CheckDlgButton sets the state without a user click, so the enable rules do
                      // not run, and output 3 is still checked with output 2 off when OK reads the
                      // boxes.
                      d.CheckDlgButton(IDC_REQ_OUTPUT1_ENABLED + 2, 1);  // a gap at output 2
                      // The popup OK is a command id rather than a button, so it goes through
                      // UserCommand; both paths must produce the same single box.
                      if (how == fw::IDOK) d.UserClicked(fw::IDOK);
                      else d.UserCommand(how);
                      d.UserPressedEscape();
                  }),
                  fw::IDCANCEL);
        EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{kConsecutive}) << how;
    }
}

TEST_F(RequirementsDlgTest, EnterInAFieldBeepsAndStays) {
    EXPECT_EQ(Run([](fw::Dialog& d) {
                  d.UserFocus(IDC_REQ_OPERATING_TEMP);
                  d.UserTyped(IDC_REQ_OPERATING_TEMP, "30");
                  // Enter with a field focused beeps instead of acting as OK, and the dialog stays
                  // open.
                  d.UserPressedEnter();
                  EXPECT_FALSE(d.IsEnded());
                  d.UserPressedEscape();
              }),
              fw::IDCANCEL);
    EXPECT_EQ(ui.sink.beeps, 1);
    EXPECT_EQ(req_.m_dOperatingTemp, 30.0);  // exchanged, for the caller to discard
}

// A disabled output's greyed field keeps its stored voltage, whatever it is (a file may hold one
// the field would refuse): OK closes and the value is kept exactly. An enabled output's is checked.
TEST_F(RequirementsDlgTest, ADisabledOutputKeepsItsVoltageAndNeverBlocksOK) {
    // Some of these values would be refused by an enabled field (1e6 and -2e5 lie outside ±100000
    // volts), and 0.1 + 0.2 does not survive 15-digit formatting. Together they cover both the
    // range checks and exact storage.
    const double stored[] = {48.0, 0.0, -5.0, 1e6, -2e5, 0.1 + 0.2};
    for (const double v : stored) {
        // With 1 to 3 outputs on, indices enabled to 3 are the disabled outputs that hold v.
        for (int enabled = 1; enabled <= 3; ++enabled) {
            SCOPED_TRACE(fw::Format("%g with %d outputs", v, enabled));
            ui.sink.Clear();
            req_ = CRequirements();
            EnableOutputs(enabled);
            for (int k = enabled; k < 4; ++k) req_.m_Outputs[size_t(k)].m_dTargetVoltage = v;
            EXPECT_EQ(Run([&](fw::Dialog& d) {
                          for (int k = enabled; k < 4; ++k) EXPECT_FALSE(Enabled(d, IDC_REQ_OUTPUT1_VOLTAGE + k));
                          d.UserClicked(fw::IDOK);
                          // If OK was refused, Escape ends the dialog, so the failure shows up as
                          // IDCANCEL rather than leaving the dialog open.
                          if (!d.IsEnded()) d.UserPressedEscape();
                      }),
                      fw::IDOK);
            // The streamed front() is evaluated only when the expectation fails, which is exactly
            // when boxes is not empty.
            EXPECT_TRUE(ui.sink.boxes.empty()) << ui.sink.boxes.front();
            for (int k = enabled; k < 4; ++k) EXPECT_EQ(req_.m_Outputs[size_t(k)].m_dTargetVoltage, v);
        }
    }
    // Enabled, the same stored 1 MV is refused, the focus on its field.
    ui.sink.Clear();
    req_ = CRequirements();
    EnableOutputs(2);
    // Output 2 is enabled here, so its 1e6 is checked and exceeds the 100000 volt limit.
    req_.m_Outputs[1].m_dTargetVoltage = 1e6;
    int focus = 0;
    EXPECT_EQ(Run([&](fw::Dialog& d) {
                  d.UserClicked(fw::IDOK);
                  focus = d.GetFocusId();
                  d.UserPressedEscape();
              }),
              fw::IDCANCEL);
    EXPECT_EQ(focus, IDC_REQ_OUTPUT1_VOLTAGE + 1);
    EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{"Please enter a number between -100000 and 100000 volts."});
}

// ---------------------------------------------------------------------------
// Weighting

class WeightingDlgTest : public DialogTest {
protected:
    // A new document supplies the requirements record that EnableOutputs edits, and whose enabled
    // outputs decide which weight rows are enabled, as the row test below shows.
    void SetUp() override {
        DialogTest::SetUp();
        doc_.OnNewDocument();
    }
    void EnableOutputs(int n) {
        for (int k = 0; k < 4; ++k) doc_.GetRequirements()->m_Outputs[size_t(k)].m_bEnabled = k < n;
    }
    int RunVoltage(std::function<void(fw::Dialog&)> script) {
        CVoltageFeedbackWeightingDlg dlg(&voltage_, IDD_VOLTAGE_FEEDBACK_WEIGHTING, nullptr);
        ui.windows.Script(IDD_VOLTAGE_FEEDBACK_WEIGHTING, std::move(script));
        return dlg.DoModal();
    }
    CPwrQuorraDoc doc_;
    CVoltageFeedbackNetwork voltage_;
};

// Voltage weighting: the enabled output and modulator weights must add up to about 100 per cent.
TEST_F(WeightingDlgTest, SumOfEnabledWeightsDecidesOK) {
    EnableOutputs(2);
    struct Case {
        const char* w1;
        const char* w2;
        const char* m1;  // modulator 1 weight, enabled
        bool accepted;
    };
    // Sums of w1, w2 and m1: 99, 102 and 98 pass, while 97, 102.5 and 0 fail, so the accepted band
    // spans at least 98 to 102.
    const Case cases[] = {
        {"49", "50", "0", true}, {"49", "48", "0", false}, {"50", "50", "2", true},
        {"50", "50", "2.5", false}, {"40", "40", "18", true}, {"0", "0", "0", false},
    };
    for (const Case& c : cases) {
        ui.sink.Clear();
        voltage_ = CVoltageFeedbackNetwork();
        const int r = RunVoltage([&](fw::Dialog& d) {
            // All three rows are ticked directly, so every typed weight counts toward the sum.
            d.CheckDlgButton(IDC_WEIGHT_OUTPUT1_ENABLE, 1);
            d.CheckDlgButton(IDC_WEIGHT_OUTPUT1_ENABLE + 1, 1);
            d.CheckDlgButton(IDC_WEIGHT_MODULATOR1_ENABLE, 1);
            d.UserTyped(IDC_WEIGHT_OUTPUT1, c.w1);
            d.UserTyped(IDC_WEIGHT_OUTPUT1 + 1, c.w2);
            d.UserTyped(IDC_WEIGHT_MODULATOR1, c.m1);
            d.UserClicked(fw::IDOK);
            if (!d.IsEnded()) d.UserPressedEscape();
        });
        EXPECT_EQ(r, c.accepted ? fw::IDOK : fw::IDCANCEL) << c.w1 << " " << c.w2 << " " << c.m1;
        // A refused sum gives exactly the one kWeights box, and an accepted sum gives none.
        EXPECT_EQ(ui.sink.boxes, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{kWeights});
    }
}

TEST_F(WeightingDlgTest, RowsOfDisabledOutputsAreOffAndDoNotCount) {
    EnableOutputs(1);
    // The record has output 2 ticked with 30, but the requirements enable only output 1. That row
    // is therefore greyed and its 30 is left out, so 100 alone passes.
    voltage_.m_bOutputEnable = {1, 1, 0, 0};
    voltage_.m_dOutputWeight = {100, 30, 0, 0};
    EXPECT_EQ(RunVoltage([](fw::Dialog& d) {
                  for (int k = 1; k < 4; ++k)
                      for (int id : {IDC_WEIGHT_OUTPUT1_ENABLE, IDC_WEIGHT_OUTPUT1, IDC_WEIGHT_MODULATOR1_ENABLE,
                                     IDC_WEIGHT_MODULATOR1, IDC_WEIGHT_MODULATOR1_RC})
                          EXPECT_FALSE(Enabled(d, id + k)) << id + k;
                  for (int id : {IDC_WEIGHT_OUTPUT1_ENABLE, IDC_WEIGHT_OUTPUT1, IDC_WEIGHT_MODULATOR1_RC})
                      EXPECT_TRUE(Enabled(d, id));
                  d.UserClicked(fw::IDOK);
              }),
              fw::IDOK);
    EXPECT_TRUE(ui.sink.boxes.empty());
}

// An out-of-range value gives only its range box, never the weights box, so ranges are checked
// first: weights 0 to 100 per cent, RC 0 to 10 seconds, with the focus moved to the field.
TEST_F(WeightingDlgTest, RangesComeBeforeTheSum) {
    struct Case {
        int id;
        const char* text;
        const char* box;
    };
    const Case cases[] = {
        {IDC_WEIGHT_OUTPUT1, "100.5", "Please enter a number between 0 and 100 per cent."},
        {IDC_WEIGHT_MODULATOR1 + 2, "-1", "Please enter a number between 0 and 100 per cent."},
        {IDC_WEIGHT_MODULATOR1_RC + 3, "10.01", "Please enter a number between 0 and 10 seconds."},
    };
    // All four outputs are on, so the row 3 and row 4 fields used by the cases are enabled.
    EnableOutputs(4);
    for (const Case& c : cases) {
        ui.sink.Clear();
        voltage_ = CVoltageFeedbackNetwork();
        int focus = 0;
        RunVoltage([&](fw::Dialog& d) {
            d.UserTyped(c.id, c.text);
            d.UserClicked(fw::IDOK);
            focus = d.GetFocusId();
            d.UserPressedEscape();
        });
        EXPECT_EQ(focus, c.id);
        EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{c.box});
    }
}

TEST_F(WeightingDlgTest, PopupOKChecksTheSumAndEnterBeeps) {
    EnableOutputs(1);
    EXPECT_EQ(RunVoltage([](fw::Dialog& d) {
                  d.UserTyped(IDC_WEIGHT_OUTPUT1, "50");
                  d.CheckDlgButton(IDC_WEIGHT_OUTPUT1_ENABLE, 1);
                  // 50 alone falls short of the band, so the kWeights box appears and the dialog
                  // stays open.
                  d.UserCommand(ID_POPUP_OK);
                  EXPECT_FALSE(d.IsEnded());
                  d.UserFocus(IDC_WEIGHT_OUTPUT1);
                  d.UserTyped(IDC_WEIGHT_OUTPUT1, "100");
                  // Enter beeps without closing; the second popup OK then accepts 100 and stores
                  // it.
                  d.UserPressedEnter();
                  EXPECT_FALSE(d.IsEnded());
                  d.UserCommand(ID_POPUP_OK);
              }),
              fw::IDOK);
    EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{kWeights});
    EXPECT_EQ(ui.sink.beeps, 1);
    EXPECT_EQ(voltage_.m_dOutputWeight[0], 100.0);
}

TEST_F(WeightingDlgTest, CurrentDialogsHaveOutputRowsOnly) {
    EnableOutputs(2);
    struct Case {
        UINT id;
        const char* title;
    };
    for (const Case& c : {Case{IDD_CURRENT_FEEDBACK_WEIGHTING, "Current Feedback Weighting"},
                          Case{IDD_CURRENT_LIMIT_WEIGHTING, "Current Limit Weighting"}}) {
        CCurrentFeedbackNetwork feedback;
        CCurrentLimitNetwork limit;
        // Both current dialogs edit a CCurrentNetworkBase, and net refers to whichever one this
        // case opens, so the same checks can read it afterwards.
        CCurrentNetworkBase& net = c.id == IDD_CURRENT_FEEDBACK_WEIGHTING ? static_cast<CCurrentNetworkBase&>(feedback)
                                                                          : static_cast<CCurrentNetworkBase&>(limit);
        ui.windows.Script(c.id, [&](fw::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), c.title);
            // These forms have no modulator controls, so looking one up yields null.
            EXPECT_EQ(d.GetDlgItem(IDC_WEIGHT_MODULATOR1), nullptr);
            d.CheckDlgButton(IDC_WEIGHT_OUTPUT1_ENABLE, 1);
            d.CheckDlgButton(IDC_WEIGHT_OUTPUT1_ENABLE + 1, 1);
            // 60 + 40 = 100, so OK passes.
            d.UserTyped(IDC_WEIGHT_OUTPUT1, "60");
            d.UserTyped(IDC_WEIGHT_OUTPUT1 + 1, "40");
            d.UserClicked(fw::IDOK);
        });
        int r = c.id == IDD_CURRENT_FEEDBACK_WEIGHTING
                    ? CCurrentFeedbackWeightingDlg(&feedback, c.id, nullptr).DoModal()
                    : CCurrentLimitWeightingDlg(&limit, c.id, nullptr).DoModal();
        EXPECT_EQ(r, fw::IDOK) << c.title;
        EXPECT_EQ(net.m_dOutputWeight[0], 60.0);
        EXPECT_EQ(net.m_bOutputEnable[1], 1);
    }
}

}  // namespace

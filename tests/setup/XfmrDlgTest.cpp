/*
 * Tests for the power transformer dialogs (plain and reset-winding forms) and the current sense
 * transformer dialog, each driven through a scripted modal run. Each test builds a record, opens a
 * dialog on it, and feeds typing, focus moves and button clicks through a script that runs while
 * the dialog is modal. It then checks the message boxes the sink recorded, the focus, the enabled
 * controls and the values left in the record. The fixture's shared state is the requirements
 * record, whose enabled outputs choose the grid's columns, and a power transformer record whose
 * values all lie in range. Each test leaves the global editor hook and report sink as it found
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SetupTestSupport.h"
#include "platform/core/Format.h"
#include "platform/core/ReportSink.h"
#include "setup/XfmrDlg.h"

namespace {

using W = CPwrTransformer;

// Control id of a pair's shorted inductance box: the shorted inductance block starts at
// IDC_XFMR_SHORTED_INDUCTANCE and is offset by the pair's W::PairIndex, so callers pass the two
// windings in the order PairIndex expects.
int Shorted(int earlier, int later) { return IDC_XFMR_SHORTED_INDUCTANCE + W::PairIndex(earlier, later); }
// Same offsetting for the read-only coupling boxes, so Shorted(a, b) and CouplingBox(a, b) name
// the edit box and the coupling it feeds.
int CouplingBox(int earlier, int later) { return IDC_XFMR_COUPLING + W::PairIndex(earlier, later); }

// A current sense transformer whose values all lie in their ranges.
CTransformer ASenseTransformer() {
    CTransformer ct;
    ct.m_dPrimaryTurns = ct.m_dSecondaryTurns = 1;
    ct.m_dPrimaryDcResistance = ct.m_dSecondaryDcResistance = 0.1;
    ct.m_dPrimaryAcResistance = ct.m_dSecondaryAcResistance = 0.1;
    ct.m_dPrimaryInductance = ct.m_dSecondaryInductance = 1e-3;
    // Shorted 1e-5 below the 1e-3 open circuit inductance gives a coupling of sqrt(0.99); typing
    // the secondary inductance below 1e-5 breaks that order, which one case below relies on.
    ct.m_dSecondaryShortedInductance = 1e-5;
    return ct;
}

// Fixture with outputs 1 and 3 enabled and every winding set to the same in-range values, so a
// test need only change what it checks.
class XfmrDlg : public DialogTest {
protected:
    // Only the outputs' enable flags are set here; the dialogs read them to choose which secondary
    // columns are live.
    CRequirements req_;
    // Shared record the dialogs edit in place; tests that must keep it unchanged copy it first.
    CPwrTransformer pt_;

    void SetUp() override {
        DialogTest::SetUp();
        // Outputs are numbered 1 to 4, as Enable expects.
        Enable({1, 3});
        for (int w = 0; w < W::kWindings; ++w) {
            pt_.m_dTurns[size_t(w)] = 10;
            pt_.m_dDcResistance[size_t(w)] = 0.01;
            pt_.m_dAcResistance[size_t(w)] = 0.02;
            pt_.m_dOpenInductance[size_t(w)] = 1e-3;
            pt_.m_dCapacitance[size_t(w)] = 1e-11;
        }
        // Every pair gets shorted 1e-5 against open 1e-3, so each shown coupling is sqrt((1e-3 -
        // 1e-5) / 1e-3) = sqrt(0.99), about 0.995.
        pt_.m_dShortedInductance.fill(1e-5);
    }
    // Output k maps to slot k - 1; any output not in the set is switched off, so each call
    // replaces the whole enable pattern.
    void Enable(const std::set<int>& outputs) {
        for (int k = 1; k <= 4; ++k) req_.m_Outputs[size_t(k - 1)].m_bEnabled = outputs.count(k) ? 1 : 0;
    }
    // The script is registered under the dialog's template id before DoModal, so it runs inside
    // the modal loop; the return is the dialog's end code, such as IDOK or IDCANCEL.
    int Run(fw::Dialog& dlg, std::function<void(fw::Dialog&)> script) {
        ui.windows.Script(dlg.GetTemplateId(), std::move(script));
        return dlg.DoModal();
    }
};

// With outputs 1 and 3 on, the boxes of the off columns are disabled, the on ones enabled, and
// each coupling box shows either the formatted coupling or nothing.
TEST_F(XfmrDlg, ColumnsFollowTheEnabledOutputs) {
    struct Case {
        UINT templateId;
        std::vector<int> disabled;
        std::vector<int> enabled;
        std::vector<int> emptyCouplings;
        std::vector<int> shownCouplings;
    };
    // The column2 and column4 id lists are shared by both forms; the reset form adds 1395 and 1398
    // to its disabled list.
    const std::vector<int> column2 = {1416, 1362, 1368, 1374, 1380, 1385, 1421};
    const std::vector<int> column4 = {1418, 1364, 1370, 1376, 1382, 1387, 1423};
    std::vector<int> disabled = {1389, 1391, 1393, 1394, 1396};
    disabled.insert(disabled.end(), column2.begin(), column2.end());
    disabled.insert(disabled.end(), column4.begin(), column4.end());
    std::vector<int> disabledReset = disabled;
    disabledReset.insert(disabledReset.end(), {1395, 1398});
    const Case cases[] = {
        {IDD_PWR_TRANSFORMER, disabled, {1390, 1361, 1363, 1384, 1386},
         {1400, 1402, 1404, 1406, 1408, 1409, 1411}, {1399, 1401, 1405}},
        {IDD_PWR_TRANSFORMER_RESET, disabledReset, {1390, 1392, 1397, 1365, 1388, 1424},
         {1400, 1402, 1404, 1406, 1408, 1409, 1410, 1411, 1413}, {1399, 1401, 1403, 1405, 1407, 1412}},
    };
    // Both forms are run on the same record and requirements, so any difference in the checks
    // comes from the template alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId);
        std::unique_ptr<fw::Dialog> dlg;
        if (c.templateId == IDD_PWR_TRANSFORMER)
            dlg.reset(new CPwrTransformerDlg(&pt_, &req_, c.templateId, "Power Transformer", nullptr));
        else
            dlg.reset(new CPwrTransformerResetDlg(&pt_, &req_, c.templateId, "Power Transformer", nullptr));
        // sqrt(0.99) = 0.99499 formatted with "%1.3e" gives the text every shown coupling box must
        // hold.
        const std::string k = fw::Format("%1.3e", std::sqrt((1e-3 - 1e-5) / 1e-3));
        Run(*dlg, [&](fw::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "Power Transformer");
            // Streaming the id names the failing control, since one EXPECT covers the whole list.
            for (int id : c.disabled) EXPECT_FALSE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
            for (int id : c.enabled) EXPECT_TRUE(d.GetDlgItem(id)->IsWindowEnabled()) << id;
            for (int id : c.emptyCouplings) EXPECT_EQ(d.GetDlgItemText(id), "") << id;
            for (int id : c.shownCouplings) EXPECT_EQ(d.GetDlgItemText(id), k) << id;
        });
    }
}

// One grid field: its control id, a value inside its range, one outside it, and the range as the
// message prints it.
struct FieldCase {
    int id;
    const char* valid;
    const char* invalid;
    const char* bounds;
    const char* name = "";  // as the grid's column and row label it
};

// With outputs 1 and 3: the primary, the reset winding's open circuit
// inductance (it bounds the secondaries' reset inductances), each enabled
// secondary, the pair of secondaries, the rest of the reset winding, the core
// power loss, each outside its own range. Each OK click shows one message: the
// check made when the focus leaves the box, whose failure also swallows the
// click. The bounds values set on one another are OK's (below).
const std::vector<FieldCase> kResetGridFields = {
    {1360, "12", "0.4", "0.5 and 10000", "Primary Turns"},
    {1366, "0.011", "0", "1e-006 and 10000 ohms", "Primary DC Component Winding Resistance"},
    {1372, "0.021", "10001", "1e-006 and 10000 ohms", "Primary AC Component Winding Resistance"},
    {1378, "0.0011", "101", "1e-007 and 100 henries", "Primary Open Circuit Inductance"},
    {1419, "1.1e-11", "1e-4", "1e-013 and 1e-005 farads", "Primary Intrawinding Capacitance"},
    {1383, "0.0005", "5e-8", "1e-007 and 100 henries", "Reset Open Circuit Inductance"},
    {1361, "13", "10001", "0.5 and 10000", "Secondary 1 Turns"},
    {1367, "0.012", "10001", "1e-006 and 10000 ohms", "Secondary 1 DC Component Winding Resistance"},
    {1373, "0.022", "0", "1e-006 and 10000 ohms", "Secondary 1 AC Component Winding Resistance"},
    {1379, "0.002", "0", "1e-007 and 100 henries", "Secondary 1 Open Circuit Inductance"},
    {1384, "1.2e-05", "101", "1e-009 and 100 henries", "Secondary 1 Inductance, Primary Shorted"},
    {1392, "1.3e-05", "0", "1e-009 and 100 henries", "Reset Inductance, Secondary 1 Shorted"},
    {1420, "1.2e-11", "1e-14", "1e-013 and 1e-005 farads", "Secondary 1 Intrawinding Capacitance"},
    {1363, "14", "0", "0.5 and 10000", "Secondary 3 Turns"},
    {1369, "0.013", "-1", "1e-006 and 10000 ohms", "Secondary 3 DC Component Winding Resistance"},
    {1375, "0.023", "20000", "1e-006 and 10000 ohms", "Secondary 3 AC Component Winding Resistance"},
    {1381, "0.003", "200", "1e-007 and 100 henries", "Secondary 3 Open Circuit Inductance"},
    {1386, "1.4e-05", "0", "1e-009 and 100 henries", "Secondary 3 Inductance, Primary Shorted"},
    {1397, "1.5e-05", "200", "1e-009 and 100 henries", "Reset Inductance, Secondary 3 Shorted"},
    {1422, "1.3e-11", "1", "1e-013 and 1e-005 farads", "Secondary 3 Intrawinding Capacitance"},
    {1390, "1.6e-05", "1000", "1e-009 and 100 henries", "Secondary 3 Inductance, Secondary 1 Shorted"},
    {1365, "15", "0.1", "0.5 and 10000", "Reset Turns"},
    {1371, "0.014", "0", "1e-006 and 10000 ohms", "Reset DC Component Winding Resistance"},
    {1377, "0.024", "-1", "1e-006 and 10000 ohms", "Reset AC Component Winding Resistance"},
    {1388, "1.7e-05", "1e-10", "1e-009 and 100 henries", "Reset Inductance, Primary Shorted"},
    {1424, "1.4e-11", "0", "1e-013 and 1e-005 farads", "Reset Intrawinding Capacitance"},
    {1414, "2.5", "-2.5", "0 and 100000 watts", "Core Power Loss"},
};

// All fields are made invalid at once; each OK then reports only the first still-invalid field in
// the list's order, so the list order is the order the dialog checks them.
TEST_F(XfmrDlg, ResetGridChecksItsFieldsInOrder) {
    CPwrTransformerResetDlg dlg(&pt_, &req_, IDD_PWR_TRANSFORMER_RESET, "Power Transformer", nullptr);
    std::vector<std::vector<std::string>> boxes;
    std::vector<int> focus;
    EXPECT_EQ(Run(dlg,
                  [&](fw::Dialog& d) {
                      // Typing alone shows no message here, since focus is never moved from box to
                      // box before the first OK.
                      for (const FieldCase& f : kResetGridFields) d.UserTyped(f.id, f.invalid);
                      // Each round clears the sink, clicks OK, records exactly what that click
                      // showed and where the focus went, then mends that one field so the next OK
                      // reaches the next field.
                      for (const FieldCase& f : kResetGridFields) {
                          ui.sink.Clear();
                          d.UserClicked(fw::IDOK);
                          boxes.push_back(ui.sink.boxes);
                          focus.push_back(d.GetFocusId());
                          d.UserTyped(f.id, f.valid);
                      }
                      ui.sink.Clear();
                      // With every field mended, this last OK must close the dialog without a
                      // message.
                      d.UserClicked(fw::IDOK);
                  }),
              fw::IDOK);
    EXPECT_TRUE(ui.sink.boxes.empty());
    for (size_t i = 0; i < kResetGridFields.size(); ++i) {
        const FieldCase& f = kResetGridFields[i];
        EXPECT_EQ(boxes[i], std::vector<std::string>{std::string(f.name) + ": Please enter a number between " +
                                                     f.bounds + "."})
            << "field " << f.id;
        EXPECT_EQ(focus[i], f.id);
    }
    // Values of the reset column, the pair of secondaries and the core loss reach the record, so
    // OK writes every checked field back.
    EXPECT_EQ(pt_.m_dTurns[W::kReset], 15.0);
    EXPECT_EQ(pt_.ShortedInductance(W::kSecondary3, W::kReset), 1.5e-5);
    EXPECT_EQ(pt_.ShortedInductance(W::kSecondary1, W::kSecondary3), 1.6e-5);
    EXPECT_EQ(pt_.m_dCorePowerLoss, 2.5);
    // Fields of disabled outputs are neither checked nor changed.
    EXPECT_EQ(pt_.m_dTurns[W::kSecondary2], 10.0);
    // OK also stores which outputs were present: 1 and 3 from the fixture's Enable({1, 3}).
    EXPECT_EQ(pt_.m_nOutputPresent, (std::array<int32_t, 4>{1, 0, 1, 0}));
}

// The record's value behind a box of the grid.
double& GridValue(CPwrTransformer& x, int id) {
    // Each block of per-winding ids spans W::kWindings controls, and the offset into the block is
    // the winding index.
    if (id >= IDC_XFMR_DC_RESISTANCE && id < IDC_XFMR_DC_RESISTANCE + W::kWindings)
        return x.m_dDcResistance[size_t(id - IDC_XFMR_DC_RESISTANCE)];
    if (id >= IDC_XFMR_AC_RESISTANCE && id < IDC_XFMR_AC_RESISTANCE + W::kWindings)
        return x.m_dAcResistance[size_t(id - IDC_XFMR_AC_RESISTANCE)];
    if (id >= IDC_XFMR_OPEN_INDUCTANCE && id < IDC_XFMR_OPEN_INDUCTANCE + W::kWindings)
        return x.m_dOpenInductance[size_t(id - IDC_XFMR_OPEN_INDUCTANCE)];
    // Any id outside the three per-winding blocks is taken as a shorted inductance id, so callers
    // pass only ids from those four blocks.
    return x.m_dShortedInductance[size_t(id - IDC_XFMR_SHORTED_INDUCTANCE)];
}

// Sense dialog counterpart of GridValue: maps an edited control to the record field it writes.
double& SenseValue(CTransformer& t, int id) {
    switch (id) {
        case IDC_CS_SECONDARY_DC_RESISTANCE: return t.m_dSecondaryDcResistance;
        case IDC_CS_SECONDARY_AC_RESISTANCE: return t.m_dSecondaryAcResistance;
        case IDC_CS_SECONDARY_INDUCTANCE: return t.m_dSecondaryInductance;
        // Every id other than the three named ones, IDC_CS_SHORTED_INDUCTANCE among them, lands
        // here.
        default: return t.m_dSecondaryShortedInductance;
    }
}

// Two values that bound each other, one typed so that they no longer go together: leaving the
// box takes it, OK names both, puts the focus on the one typed with the range that mends it and
// gives the other's range; the user can then leave that box to mend the other, or mend the typed
// one, and OK takes them. Each printed end is one the box takes when typed back: 1e-6 less the
// 1 nH margin is just below the double nearest 9.99e-7, so it takes more digits.
TEST_F(XfmrDlg, TwoValuesThatDoNotGoTogetherAreNamedAtOkAndEitherCanBeMended) {
    const std::string kShortedBelowOpen =
        "The Secondary 2 Inductance, Primary Shorted must be below the Secondary 2 Open Circuit Inductance. ";
    // One pair check per case: which form, the box typed and its text, the single OK message
    // expected, and the box then mended with its text.
    struct Case {
        const char* name;
        UINT form;
        int typed;
        const char* text;
        std::string message;
        int mend;  // the box the user mends then
        const char* mendText;
    };
    const Case cases[] = {
        {"open circuit inductance typed below its shorted one, the shorted one mended", IDD_PWR_TRANSFORMER, 1380, "1e-6",
         kShortedBelowOpen + "Please enter a number between 1.0001000000000001e-005 and 100 henries for the Secondary 2 Open "
                             "Circuit Inductance, or between 1e-009 and 9.989999999999999e-007 henries for the Secondary 2 "
                             "Inductance, Primary Shorted.",
         1385, "9.989999999999999e-007"},  // the printed end
        {"open circuit inductance typed below its shorted one, mended itself", IDD_PWR_TRANSFORMER, 1380, "1e-6",
         kShortedBelowOpen + "Please enter a number between 1.0001000000000001e-005 and 100 henries for the Secondary 2 Open "
                             "Circuit Inductance, or between 1e-009 and 9.989999999999999e-007 henries for the Secondary 2 "
                             "Inductance, Primary Shorted.",
         1380, "1.0001000000000001e-005"},  // the printed end
        {"shorted inductance typed above its open circuit one", IDD_PWR_TRANSFORMER, 1385, "0.002",
         kShortedBelowOpen + "Please enter a number between 1e-009 and 0.000999999 henries for the Secondary 2 "
                             "Inductance, Primary Shorted, or between 0.002000001 and 100 henries for the Secondary 2 "
                             "Open Circuit Inductance.",
         1380, "0.003"},
        // No open circuit inductance goes above 100 H: only the typed value mends it.
        {"shorted inductance typed at the top of its own range", IDD_PWR_TRANSFORMER, 1385, "100",
         "Secondary 2 Inductance, Primary Shorted: Please enter a number between 1e-009 and 0.000999999 henries.",
         1385, "0.0005"},
        {"DC resistance typed above the AC one", IDD_PWR_TRANSFORMER, 1368, "0.5",
         "The Secondary 2 AC Component Winding Resistance must be at least the Secondary 2 DC Component Winding "
         "Resistance. Please enter a number between 1e-006 and 0.02 ohms for the Secondary 2 DC Component Winding "
         "Resistance, or between 0.5 and 10000 ohms for the Secondary 2 AC Component Winding Resistance.",
         1374, "0.5"},
        {"reset winding's inductance typed below a reset inductance", IDD_PWR_TRANSFORMER_RESET, 1383, "5e-6",
         "The Reset Inductance, Secondary 2 Shorted must be below the Reset Open Circuit Inductance. Please enter "
         "a number between 1.0001000000000001e-005 and 100 henries for the Reset Open Circuit Inductance, or between 1e-009 and "
         "4.999e-006 henries for the Reset Inductance, Secondary 2 Shorted.",
         1383, "0.002"},
        {"current sense transformer: secondary inductance typed below its shorted one", IDD_TRANSFORMER,
         IDC_CS_SECONDARY_INDUCTANCE, "1e-6",
         "The Secondary 1 Inductance, Primary Shorted must be below the Secondary 1 Open Circuit Inductance. Please "
         "enter a number between 1.0001000000000001e-005 and 100 henries for the Secondary 1 Open Circuit Inductance, or between "
         "1e-009 and 9.989999999999999e-007 henries for the Secondary 1 Inductance, Primary Shorted.",
         IDC_CS_SHORTED_INDUCTANCE, "5e-7"},
        {"current sense transformer: DC resistance typed above the AC one", IDD_TRANSFORMER,
         IDC_CS_SECONDARY_DC_RESISTANCE, "1",
         "The Secondary 1 AC Component Winding Resistance must be at least the Secondary 1 DC Component Winding "
         "Resistance. Please enter a number between 1e-006 and 0.1 ohms for the Secondary 1 DC Component Winding "
         "Resistance, or between 1 and 10000 ohms for the Secondary 1 AC Component Winding Resistance.",
         IDC_CS_SECONDARY_AC_RESISTANCE, "1.5"},
    };
    // Only output 2 is on, so the grid cases use the Secondary 2 column and its pairs.
    Enable({2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.sink.Clear();
        // Each case edits a fresh copy so a stored value from one case never leaks into the next.
        CPwrTransformer rec = pt_;
        CTransformer ct = ASenseTransformer();
        std::unique_ptr<fw::Dialog> dlg;
        if (c.form == IDD_PWR_TRANSFORMER_RESET)
            dlg.reset(new CPwrTransformerResetDlg(&rec, &req_, c.form, nullptr, nullptr));
        else if (c.form == IDD_PWR_TRANSFORMER)
            dlg.reset(new CPwrTransformerDlg(&rec, &req_, c.form, nullptr, nullptr));
        else
            dlg.reset(new CTransformerDlg(&ct, c.form, nullptr, nullptr));
        // Picks the record behind a box for the form in use, so the same assertions serve the grid
        // and the sense dialog.
        auto value = [&](int id) -> double& {
            return c.form == IDD_TRANSFORMER ? SenseValue(ct, id) : GridValue(rec, id);
        };
        std::vector<std::string> atOk, onLeaving;
        int focus = 0;
        bool ended = true;
        EXPECT_EQ(Run(*dlg,
                      [&](fw::Dialog& d) {
                          // Focus goes into the box first, so leaving it later is a real focus
                          // change that runs the leave check.
                          d.UserFocus(c.typed);
                          d.UserTyped(c.typed, c.text);
                          d.UserClicked(fw::IDOK);
                          atOk = ui.sink.boxes;
                          focus = d.GetFocusId();
                          ended = d.IsEnded();
                          ui.sink.Clear();
                          // Bouncing the focus between the two boxes must show nothing: the leave
                          // check takes each value inside its own range, and only OK judges the
                          // pair.
                          d.UserFocus(c.mend);
                          d.UserFocus(c.typed);
                          d.UserFocus(c.mend);
                          onLeaving = ui.sink.boxes;
                          d.UserTyped(c.mend, c.mendText);
                          d.UserClicked(fw::IDOK);
                      }),
                  fw::IDOK);
        EXPECT_EQ(atOk, std::vector<std::string>{c.message});
        EXPECT_EQ(focus, c.typed);
        EXPECT_FALSE(ended);
        // Empty here means the pair check never fires on leaving a box.
        EXPECT_EQ(onLeaving, std::vector<std::string>{});
        double typed = 0, mended = 0;
        ASSERT_TRUE(fw::ParseDialogDouble(c.text, typed) && fw::ParseDialogDouble(c.mendText, mended));
        // When the other box is mended, the typed value is kept as typed; when the typed box is
        // mended itself, only the mended value is checked.
        if (c.mend != c.typed) {
            EXPECT_EQ(value(c.typed), typed);
        }
        EXPECT_EQ(value(c.mend), mended);
    }
}

// A value the design has none of: its box is empty, leaving boxes passes over it, OK asks for a
// number there and Cancel keeps the record without one.
TEST_F(XfmrDlg, AValueWithoutOneIsAnEmptyBoxThatOkAsksFor) {
    // Output 2 alone so that 1385, the Secondary 2 shorted inductance box used by the other cases,
    // is live.
    Enable({2});
    // fw::kNoValue marks a value the design lacks; it must show as an empty box, not as a number.
    pt_.ShortedInductance(W::kPrimary, W::kSecondary2) = fw::kNoValue;
    for (bool typeOne : {false, true}) {
        SCOPED_TRACE(typeOne);
        ui.sink.Clear();
        CPwrTransformer rec = pt_;
        CPwrTransformerDlg dlg(&rec, &req_, IDD_PWR_TRANSFORMER, nullptr, nullptr);
        std::string shown;
        std::vector<std::string> onLeaving, atOk;
        int focus = 0;
        const int result = Run(dlg, [&](fw::Dialog& d) {
            // Read before any focus move, so this is the box as the dialog first filled it.
            shown = d.GetDlgItemText(1385);
            d.UserFocus(1385);
            d.UserFocus(IDC_XFMR_TURNS);
            d.UserTyped(IDC_XFMR_TURNS, "20");
            d.UserFocus(1380);
            onLeaving = ui.sink.boxes;
            d.UserClicked(fw::IDOK);
            atOk = ui.sink.boxes;
            focus = d.GetFocusId();
            if (typeOne) {
                d.UserTyped(1385, "2e-5");
                d.UserClicked(fw::IDOK);
            } else {
                d.UserClicked(fw::IDCANCEL);
            }
        });
        EXPECT_EQ(shown, "");
        // Leaving the empty box and editing turns must not prompt; only OK asks for the missing
        // value.
        EXPECT_EQ(onLeaving, std::vector<std::string>{});
        EXPECT_EQ(atOk, std::vector<std::string>{"Secondary 2 Inductance, Primary Shorted: Please enter a number."});
        EXPECT_EQ(focus, 1385);
        EXPECT_EQ(result, typeOne ? fw::IDOK : fw::IDCANCEL);
        // Cancel leaves kNoValue in the record even though turns was edited, so nothing from a
        // cancelled run is written back.
        EXPECT_EQ(rec.ShortedInductance(W::kPrimary, W::kSecondary2), typeOne ? 2e-5 : fw::kNoValue);
    }
}

// The fixture's couplings were never computed: OK stores the couplings the dialog shows, edited or
// not, so the design never runs with a dead winding; an OK that finds them stored changes nothing.
TEST_F(XfmrDlg, OkStoresTheCouplingsItShows) {
    // Same coupling as the fixture gives: shorted 1e-5 against open 1e-3.
    const double k = std::sqrt((1e-3 - 1e-5) / 1e-3);
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        CPwrTransformer rec = pt_;
        CPwrTransformerResetDlg dlg(&rec, &req_, IDD_PWR_TRANSFORMER_RESET, nullptr, nullptr);
        EXPECT_EQ(Run(dlg,
                      [edit](fw::Dialog& d) {
                          if (edit) d.UserTyped(IDC_XFMR_CORE_POWER_LOSS, "1");
                          d.UserClicked(fw::IDOK);
                      }),
                  fw::IDOK);
        EXPECT_EQ(rec.Coupling(W::kPrimary, W::kReset), k);
        EXPECT_EQ(rec.Coupling(W::kSecondary3, W::kReset), k);
        // A pair with a disabled output gets no coupling, so it stays 0.
        EXPECT_EQ(rec.Coupling(W::kPrimary, W::kSecondary2), 0.0);  // output 2 is off
        // The fixture never stored couplings, so even an OK with nothing edited changes the
        // record.
        EXPECT_TRUE(rec != pt_);

        // Snapshot after the first OK; a second untouched OK must leave the record equal to it.
        const CPwrTransformer stored = rec;
        CPwrTransformerResetDlg again(&rec, &req_, IDD_PWR_TRANSFORMER_RESET, nullptr, nullptr);
        EXPECT_EQ(Run(again, [](fw::Dialog& d) { d.UserClicked(fw::IDOK); }), fw::IDOK);
        EXPECT_FALSE(rec != stored);
    }
    // An output enabled after its coupling was stored: the untouched OK couples it.
    CPwrTransformer rec = pt_;
    // Couplings stored with only outputs 1 and 3 on, so the pair with secondary 2 starts at 0.
    rec.ComputeCoupling(OutputEnables{{1, 0, 1, 0}}, TRUE);
    Enable({1, 2, 3});
    CPwrTransformerDlg dlg(&rec, &req_, IDD_PWR_TRANSFORMER, nullptr, nullptr);
    EXPECT_EQ(Run(dlg, [](fw::Dialog& d) { d.UserClicked(fw::IDOK); }), fw::IDOK);
    EXPECT_EQ(rec.Coupling(W::kPrimary, W::kSecondary2), k);
}

// Inductances each within its own range that no transformer has together: OK names the windings,
// puts the focus on the value to change and gives its range, as a range check does; a value in
// that range is taken. Secondary 2 at 10 H: its angles to the primary and secondary 1 (both
// asin(sqrt(10 uH / L))) must reach asin(0.1) together, so L <= 10 uH / sin²(asin(0.1) / 2) = 3.98998 mH.
TEST_F(XfmrDlg, OkNamesTheValueThatMakesTheGridATransformers) {
    // Outputs 1 and 2 on; secondary 2 at 10 H is in its own range but cannot sit with the primary
    // and secondary 1 at their fixture values.
    Enable({1, 2});
    pt_.m_dOpenInductance[W::kSecondary2] = 10.0;
    CPwrTransformerDlg dlg(&pt_, &req_, IDD_PWR_TRANSFORMER, nullptr, nullptr);
    int focus = 0;
    std::vector<std::string> boxes;
    EXPECT_EQ(Run(dlg,
                  [&](fw::Dialog& d) {
                      d.UserClicked(fw::IDOK);
                      boxes = ui.sink.boxes;
                      focus = d.GetFocusId();
                      EXPECT_FALSE(d.IsEnded());
                      // 0.00398 H lies just below the 3.98998 mH limit, so this OK is taken.
                      d.UserTyped(IDC_XFMR_OPEN_INDUCTANCE + W::kSecondary2, "0.00398");
                      d.UserClicked(fw::IDOK);
                  }),
              fw::IDOK);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "No transformer has the inductances between the primary, secondary 1 and secondary 2 "
                         "together.\nPlease enter a number between 1.01e-005 and 0.00398 henries: with the other "
                         "values as they are, a transformer has them there."});
    EXPECT_EQ(focus, IDC_XFMR_OPEN_INDUCTANCE + W::kSecondary2);
    EXPECT_EQ(pt_.m_dOpenInductance[W::kSecondary2], 0.00398);
}

// In the form without a reset column the reset winding copies turns, DC resistance and open
// circuit inductance from the primary on OK.
TEST_F(XfmrDlg, WithoutResetColumnTheResetMirrorsThePrimary) {
    pt_.m_dTurns[W::kReset] = 99;
    CPwrTransformerDlg dlg(&pt_, &req_, IDD_PWR_TRANSFORMER, nullptr, nullptr);
    EXPECT_EQ(Run(dlg,
                  [](fw::Dialog& d) {
                      // No reset turns control exists in this template, so the mirror cannot come
                      // from a box.
                      EXPECT_EQ(d.GetDlgItem(1365), nullptr);
                      d.UserTyped(IDC_XFMR_TURNS, "20");
                      d.UserTyped(IDC_XFMR_DC_RESISTANCE, "0.5");
                      d.UserTyped(IDC_XFMR_AC_RESISTANCE, "0.6");
                      d.UserTyped(IDC_XFMR_OPEN_INDUCTANCE, "0.004");
                      d.UserClicked(fw::IDOK);
                  }),
              fw::IDOK);
    // The 99 set before the run is overwritten by the primary's 20.
    EXPECT_EQ(pt_.m_dTurns[W::kReset], 20.0);
    EXPECT_EQ(pt_.m_dDcResistance[W::kReset], 0.5);
    EXPECT_EQ(pt_.m_dOpenInductance[W::kReset], 0.004);
    // Not part of the mirror.
    EXPECT_EQ(pt_.m_dAcResistance[W::kReset], 0.02);
}

// Leaving a box checks all fields and recomputes the couplings into both the boxes and the record.
TEST_F(XfmrDlg, LeavingABoxChecksEveryFieldAndRefreshesTheCouplings) {
    CPwrTransformerResetDlg dlg(&pt_, &req_, IDD_PWR_TRANSFORMER_RESET, nullptr, nullptr);
    std::string before, after, afterBad;
    std::vector<std::string> boxes;
    int focus = 0;
    Run(dlg, [&](fw::Dialog& d) {
        before = d.GetDlgItemText(CouplingBox(W::kPrimary, W::kSecondary1));
        d.UserFocus(Shorted(W::kPrimary, W::kSecondary1));
        d.UserTyped(Shorted(W::kPrimary, W::kSecondary1), "2e-5");
        d.UserFocus(IDC_XFMR_TURNS);
        after = d.GetDlgItemText(CouplingBox(W::kPrimary, W::kSecondary1));
        // The record keeps what the box shows.
        EXPECT_EQ(fw::Format("%1.3e", pt_.Coupling(W::kPrimary, W::kSecondary1)), after);
        // Another box out of range: its message, and the focus goes there.
        d.UserTyped(IDC_XFMR_CAPACITANCE + 3, "1");
        // Leaving a box runs the full check, so the out-of-range capacitance typed earlier is
        // reported even though the focus leaves a different box.
        d.UserFocus(IDC_XFMR_DC_RESISTANCE);
        boxes = ui.sink.boxes;
        focus = d.GetFocusId();
        afterBad = d.GetDlgItemText(CouplingBox(W::kPrimary, W::kSecondary1));
    });
    // Before any edit the coupling is sqrt(0.99), the fixture's value.
    EXPECT_EQ(before, fw::Format("%1.3e", std::sqrt(0.99)));
    // With shorted 2e-5: sqrt((1e-3 - 2e-5) / 1e-3) = sqrt(0.98) = 0.98995, shown as 9.899e-001.
    EXPECT_EQ(after, "9.899e-001");
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "Secondary 3 Intrawinding Capacitance: Please enter a number between 1e-013 and 1e-005 farads."});
    EXPECT_EQ(focus, IDC_XFMR_CAPACITANCE + 3);
    // A failed check leaves the coupling boxes as they were.
    EXPECT_EQ(afterBad, after);
}

// A message box takes the focus from the box being checked; the focus move
// that brings must not start a second check (and a second box, and so on).
TEST_F(XfmrDlg, AFocusCheckDoesNotReenterThroughItsMessageBox) {
    // Sink whose message box moves the focus again, the way a real message box takes the focus
    // from the box being checked.
    class FocusMovingSink : public fw::RecordingSink {
    public:
        void MessageBox(const std::string& text) override {
            fw::RecordingSink::MessageBox(text);
            // depth caps the chain at four nested calls, so if the dialog did re-enter the test
            // still ends and shows the extra boxes instead of recursing without end.
            if (onBox && depth < 4) {
                ++depth;
                onBox();
                --depth;
            }
        }
        std::function<void()> onBox;
        int depth = 0;
    } sink;
    // The dialog reports through the global sink; the previous one is restored after the run so
    // later tests use the fixture's sink.
    fw::ReportSink* previous = fw::SetReportSink(&sink);
    CPwrTransformerDlg dlg(&pt_, &req_, IDD_PWR_TRANSFORMER, nullptr, nullptr);
    int next = IDC_XFMR_OPEN_INDUCTANCE;
    Run(dlg, [&](fw::Dialog& d) {
        d.UserFocus(IDC_XFMR_TURNS);
        d.UserTyped(IDC_XFMR_DC_RESISTANCE, "0");
        // next++ moves the focus to a fresh box on each message, so any re-entered check would
        // meet a new box.
        sink.onBox = [&] { d.UserFocus(next++); };
        d.UserFocus(IDC_XFMR_AC_RESISTANCE);
        sink.onBox = nullptr;
    });
    fw::SetReportSink(previous);
    EXPECT_EQ(sink.boxes, std::vector<std::string>{
                              "Primary DC Component Winding Resistance: Please enter a number between 1e-006 and 10000 ohms."});
}

// The message of a failed check on leaving a box stands for the OK click
// that moved the focus; what the user does next is handled as usual.
TEST_F(XfmrDlg, AFailedFocusCheckTakesOnlyTheClickThatMovedTheFocus) {
    // A fresh in-range sense record, so the only bad value is the one typed here.
    CTransformer ct = ASenseTransformer();
    CTransformerDlg dlg(&ct, IDD_TRANSFORMER, nullptr, nullptr);
    std::vector<size_t> boxes;
    std::vector<int> beeps;
    EXPECT_EQ(Run(dlg,
                  [&](fw::Dialog& d) {
                      d.UserFocus(IDC_CS_PRIMARY_TURNS);
                      d.UserTyped(IDC_CS_PRIMARY_TURNS, "0");
                      // The click moves the focus out of the turns box; the failed leave check
                      // shows its message and the click does not reach OK.
                      d.UserClicked(fw::IDOK);  // one message, the click taken by it
                      boxes.push_back(ui.sink.boxes.size());
                      d.UserTyped(IDC_CS_PRIMARY_TURNS, "2");
                      d.UserPressedEnter();  // checks, beeps, stays open
                      boxes.push_back(ui.sink.boxes.size());
                      beeps.push_back(ui.sink.beeps);
                      d.UserClicked(fw::IDOK);
                  }),
              fw::IDOK);
    // Enter after the mend shows no new message: the count stays at 1.
    EXPECT_EQ(boxes, (std::vector<size_t>{1, 1}));
    EXPECT_EQ(beeps, std::vector<int>{1});
    EXPECT_EQ(ct.m_dPrimaryTurns, 2.0);
}

// A shorted inductance above its open circuit one gives no coupling for any pair, so every
// coupling box is blanked, not just that pair's.
TEST_F(XfmrDlg, InductancesThatGiveNoCouplingEmptyEveryCouplingBox) {
    Enable({1, 2, 3, 4});
    // 2e-3 against the fixture's 1e-3 open circuit inductance.
    pt_.ShortedInductance(W::kPrimary, W::kSecondary4) = 2e-3;  // above its open circuit inductance
    CPwrTransformerResetDlg dlg(&pt_, &req_, IDD_PWR_TRANSFORMER_RESET, nullptr, nullptr);
    std::vector<std::string> texts;
    Run(dlg, [&](fw::Dialog& d) {
        for (int id = IDC_XFMR_COUPLING; id < IDC_XFMR_COUPLING + W::kPairs; ++id)
            texts.push_back(d.GetDlgItemText(id));
    });
    // All W::kPairs coupling boxes, including those of pairs not involving secondary 4.
    EXPECT_EQ(texts, std::vector<std::string>(W::kPairs, ""));
}

// The winding connections button runs an installed editor on a copy of the record; only OK copies
// the edit back.
TEST_F(XfmrDlg, WindingConnectionsEditACopy) {
    struct Case {
        const char* name;
        bool installed;
        int answer;
        int32_t endA;
    };
    const Case cases[] = {
        {"no editor: the button is greyed", false, fw::IDOK, 0},
        {"OK takes the change", true, fw::IDOK, W::kGround},
        {"Cancel drops it", true, fw::IDCANCEL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pt_.m_Connections[W::kEndA] = 0;
        int runs = 0;
        if (c.installed) {
            // The editor is a global hook; it gets the copy and the requirements, and its return
            // plays the role of its dialog's result.
            SetWindingConnectionsEditor([&](CPwrTransformer& copy, const CRequirements& req) {
                ++runs;
                // A different address shows the editor works on a copy, not on the record the
                // dialog edits.
                EXPECT_NE(&copy, &pt_);
                EXPECT_TRUE(req.IsOutput3Enabled());
                copy.m_Connections[W::kEndA] = W::kGround;
                return c.answer;
            });
        } else {
            // With no editor installed the button is disabled, and clicking it neither runs
            // anything nor changes the connections.
            SetWindingConnectionsEditor(nullptr);
        }
        CPwrTransformerDlg dlg(&pt_, &req_, IDD_PWR_TRANSFORMER, nullptr, nullptr);
        BOOL enabled = FALSE;
        Run(dlg, [&](fw::Dialog& d) {
            enabled = d.GetDlgItem(IDC_XFMR_WINDING_CONNECTIONS)->IsWindowEnabled();
            d.UserClicked(IDC_XFMR_WINDING_CONNECTIONS);
        });
        EXPECT_EQ(enabled, c.installed ? TRUE : FALSE);
        EXPECT_EQ(runs, c.installed ? 1 : 0);
        // OK leaves kGround in the record; Cancel and the no-editor case leave the 0 set at the
        // top of the loop.
        EXPECT_EQ(pt_.m_Connections[W::kEndA], c.endA);
    }
    // Clears the global hook so no later test sees this test's editor.
    SetWindingConnectionsEditor(nullptr);
}

// ---------------------------------------------------------------------------
// Current sense transformer

TEST_F(XfmrDlg, SenseTransformerChecksItsFieldsInOrder) {
    // Same order-of-checks test as the reset grid, for the sense dialog's fields; the shorted
    // inductance's top end is 100 less the 1 nH margin.
    const std::vector<FieldCase> fields = {
        {1140, "1", "0", "0.5 and 10000", "Primary Turns"},
        {1141, "100", "20000", "0.5 and 10000", "Secondary 1 Turns"},
        {1142, "0.001", "0", "1e-006 and 10000 ohms", "Primary DC Component Winding Resistance"},
        {1143, "2", "0", "1e-006 and 10000 ohms", "Secondary 1 DC Component Winding Resistance"},
        {1144, "0.002", "0", "1e-006 and 10000 ohms", "Primary AC Component Winding Resistance"},
        {1145, "3", "10001", "1e-006 and 10000 ohms", "Secondary 1 AC Component Winding Resistance"},
        {1146, "1e-05", "1e-9", "1e-008 and 100 henries", "Primary Open Circuit Inductance"},
        {1147, "0.1", "101", "1e-008 and 100 henries", "Secondary 1 Open Circuit Inductance"},
        {1148, "0.001", "100", "1e-009 and 99.999999999 henries", "Secondary 1 Inductance, Primary Shorted"},
        {1190, "0.25", "-1", "0 and 100000 watts", "Core Power Loss"},
    };
    // Default-constructed record: every field starts from the constructor's values until typed.
    CTransformer ct;
    CTransformerDlg dlg(&ct, IDD_TRANSFORMER, "Current Sense Transformer", nullptr);
    std::vector<std::vector<std::string>> boxes;
    std::vector<int> focus;
    std::string coupling;
    EXPECT_EQ(Run(dlg,
                  [&](fw::Dialog& d) {
                      for (const FieldCase& f : fields) d.UserTyped(f.id, f.invalid);
                      for (const FieldCase& f : fields) {
                          ui.sink.Clear();
                          d.UserClicked(fw::IDOK);
                          boxes.push_back(ui.sink.boxes);
                          focus.push_back(d.GetFocusId());
                          d.UserTyped(f.id, f.valid);
                      }
                      // Moving the focus from box to box runs the leave check, which refreshes the
                      // coupling box before it is read.
                      d.UserFocus(1140);
                      d.UserFocus(1141);
                      coupling = d.GetDlgItemText(IDC_CS_COUPLING);
                      ui.sink.Clear();
                      d.UserClicked(fw::IDOK);
                  }),
              fw::IDOK);
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(boxes[i], std::vector<std::string>{std::string(fields[i].name) + ": Please enter a number between " +
                                                     fields[i].bounds + "."})
            << "field " << fields[i].id;
        EXPECT_EQ(focus[i], fields[i].id);
    }
    // From the valid values: secondary 0.1 H and shorted 0.001 H give sqrt((0.1 - 0.001) / 0.1) =
    // sqrt(0.99).
    EXPECT_EQ(coupling, fw::Format("%1.3e", std::sqrt((0.1 - 0.001) / 0.1)));
    EXPECT_EQ(ct.m_dSecondaryShortedInductance, 0.001);
    EXPECT_EQ(ct.m_dCorePowerLoss, 0.25);
    // The stored coupling is compared within floating-point tolerance, since it may be computed
    // differently from the test's sqrt(0.99).
    EXPECT_DOUBLE_EQ(ct.m_dCoupling, std::sqrt(0.99));
}

}  // namespace

/*
 * Tests the schematic dialog for the line-filter section class found for topology 4. The checks
 * cover the window and button layout, painting of the picture and its value labels, and cursor and
 * click hit-testing over the parts. They also cover the Default, Print and Copy buttons, the
 * right-click menu, defaults pending at construction, and how a missing list or picture is
 * reported. The fixture gives a line filter a known input inductance and looks up the schematic
 * class. Each test passes a script to Run, which registers it for the schematic template and runs
 * the dialog modally so the script acts while the dialog is open. A separate table-driven test
 * checks how LabelStarts spaces label texts that share a row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "circuit/LinFil.h"
#include "platform/ui/Canvas.h"
#include "schematics/SchemDlg.h"
#include "setup/PartsDlg.h"
#include "setup/SetupTestSupport.h"

namespace {

class SchemBase : public DialogTest {
protected:
    // Clearing the pending-defaults flag first keeps the dialog's constructor from replacing the
    // filter's values, so the 4.7e-6 H set next is what the first label shows; the DefaultsPending
    // test shows that a pending flag would overwrite it.
    void SetUp() override {
        DialogTest::SetUp();
        filter_.ClearNeedsDefaults();
        filter_.GetInductorIn1().m_dInductance = 4.7e-6;
        // Every dialog in these tests is built from this class. A fatal failure in SetUp skips the
        // test body, so Run never dereferences a null class.
        cls_ = FindSchematicClass(SectionKind::LineFilter, 4);
        ASSERT_NE(cls_, nullptr);
    }
    void TearDown() override {
        // Reset after each test because the print test installs a callback that captures its
        // locals by reference, and those locals are gone once that test ends.
        SetSchematicPrinter(nullptr);
        DialogTest::TearDown();
    }
    // Runs the line filter dialog of topology 4 with the script acting on it.
    int Run(std::function<void(CSectionSchematicDlg&)> act) {
        // The picture id is what the print test expects handed back. The list and picture ids are
        // the ones the missing-resource test replaces with ids that have nothing behind them.
        SchematicDialogArgs args;
        args.variant = 4;
        args.pictureId = 404;
        args.listId = 804;
        CSectionSchematicDlg dlg(*cls_, &filter_, args);
        // The script is registered under the schematic template before DoModal and acts on the
        // dialog while it is modal. The host passes the base fw::Dialog, so the cast recovers the
        // schematic dialog the script needs.
        ui.windows.Script(IDD_SCHEMATIC, [&](fw::Dialog& d) { act(static_cast<CSectionSchematicDlg&>(d)); });
        // Returns DoModal's result so the right-click test can see which button the menu choice
        // acted as.
        return dlg.DoModal();
    }
    // Reaches the fake host behind a running dialog to read its counters, such as invalidates; the
    // cast relies on the test harness having installed a FakeDialogHost.
    static fw::FakeDialogHost& Host(fw::Dialog& d) { return static_cast<fw::FakeDialogHost&>(*d.GetDialogHost()); }

    // The design record the dialog edits. Run passes its address, so values changed by Default or
    // OK are read back from here after Run returns, and a later Run sees earlier changes.
    CLineFilter filter_;
    // Set once in SetUp and only read afterwards.
    const SchematicClass* cls_ = nullptr;
};

TEST_F(SchemBase, OpensSizedToThePictureWithTheButtonsBelowIt) {
    Run([&](CSectionSchematicDlg& d) {
        EXPECT_EQ(d.GetWindowText(), "2 Stage with Capacitor Damping");
        const fw::Rect w = d.GetWindowRect();
        // Width is the picture plus a kPictureX margin on each side plus the frame's extra width.
        // Height is the picture plus a kPictureY margin on each side plus 100 below for the two
        // button rows.
        EXPECT_EQ(w.Width(), 2 * kPictureX + d.GetPictureWidth() + d.GetFrameExtra().cx);
        EXPECT_EQ(w.Height(), 2 * kPictureY + d.GetPictureHeight() + 100);
        const int centre = w.Width() / 2;
        const fw::Rect def = d.GetDlgItem(IDC_SCHEM_DEFAULT)->GetRect();
        const fw::Rect print = d.GetDlgItem(IDC_SCHEM_PRINT)->GetRect();
        const fw::Rect copy = d.GetDlgItem(IDC_SCHEM_COPY)->GetRect();
        const fw::Rect ok = d.GetDlgItem(fw::IDOK)->GetRect();
        const fw::Rect cancel = d.GetDlgItem(fw::IDCANCEL)->GetRect();
        // First row, 100 up from the bottom: Default ends 50 left of centre, Print is centred and
        // Copy starts 50 right of centre. Second row, 65 up: OK ends 10 left of centre and Cancel
        // starts 10 right of it.
        EXPECT_EQ(def.top, w.Height() - 100);
        EXPECT_EQ(def.right, centre - 50);
        EXPECT_EQ(print.left, centre - print.Width() / 2);
        EXPECT_EQ(copy.left, centre + 50);
        EXPECT_EQ(ok.top, w.Height() - 65);
        EXPECT_EQ(ok.right, centre - 10);
        EXPECT_EQ(cancel.left, centre + 10);
        // The lists' rectangles lie on the picture.
        for (int i = 0; i < d.GetHotSpotCount(); ++i) {
            EXPECT_LE(d.GetHotSpot(i).GetRect().right, kPictureX + d.GetPictureWidth());
            EXPECT_LE(d.GetHotSpot(i).GetRect().bottom, kPictureY + d.GetPictureHeight());
        }
        d.UserClicked(fw::IDOK);
    });
}

TEST_F(SchemBase, PaintsThePictureThenEachLabelAtItsRectangle) {
    Run([&](CSectionSchematicDlg& d) {
        fw::RecordingCanvas dc;
        d.OnPaint(dc);
        ASSERT_FALSE(dc.ops.empty());
        // The picture must be painted before any label. Only part of the first operation's text is
        // matched, so other details of the record may change.
        EXPECT_NE(dc.ops.front().find("-> 11,14-"), std::string::npos) << dc.ops.front();
        auto texts = dc.OpsStartingWith("text ");
        // Five text operations are expected. The first carries the input inductance set in SetUp,
        // in three-decimal exponent form followed by its unit.
        ASSERT_EQ(texts.size(), 5u);
        EXPECT_EQ(texts[0], "text 75,88 4.700e-006 H");
        EXPECT_EQ(dc.GetFont().height, 0);  // the label font is taken back
    });
    // A value the design has none of: its label says so, never the number that marks it.
    filter_.GetInductorIn1().m_dInductance = fw::kNoValue;
    // Run builds a new dialog on the same record, so this second opening paints the changed
    // inductance.
    Run([&](CSectionSchematicDlg& d) {
        fw::RecordingCanvas dc;
        d.OnPaint(dc);
        auto texts = dc.OpsStartingWith("text ");
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], "text 75,88 no value");
    });
}

TEST_F(SchemBase, CursorIsTheHandOverAPartOnly) {
    Run([&](CSectionSchematicDlg& d) {
        // Each point is moved over and the cursor read back. Only the part's rectangle and its
        // label strip give the hand; a point just past the right edge and the blank corner keep
        // the arrow.
        const struct {
            fw::Point p;
            fw::CursorKind cursor;
        } cases[] = {{{94, 63}, fw::CursorKind::Hand},
                     {{121, 70}, fw::CursorKind::Arrow},  // the right edge
                     {{80, 90}, fw::CursorKind::Hand},    // the label strip
                     {{5, 5}, fw::CursorKind::Arrow}};
        // The failure message streams x,y so a wrong case can be identified.
        for (const auto& c : cases) {
            d.UserMouse(fw::MouseEvent::Move, c.p);
            EXPECT_EQ(d.GetCursor(), c.cursor) << c.p.x << "," << c.p.y;
        }
    });
}

TEST_F(SchemBase, ClickOutsideEveryPartOpensNothing) {
    Run([&](CSectionSchematicDlg& d) {
        d.UserMouse(fw::MouseEvent::LButtonUp, {5, 5});
        // -1 means no group was hit, and the cursor stays the arrow. modalRuns below, listing only
        // the schematic template, shows that no part dialog was opened.
        EXPECT_EQ(d.GetClickedGroup(), -1);
        EXPECT_EQ(d.GetCursor(), fw::CursorKind::Arrow);
    });
    EXPECT_EQ(ui.windows.modalRuns, std::vector<UINT>{IDD_SCHEMATIC});
    EXPECT_FALSE(LoggedAnyCode());
}

TEST_F(SchemBase, GroupWithoutAPartIsReportedWithTheEditCode) {
    Run([&](CSectionSchematicDlg& d) {
        // Neither index names a part. The test expects each to log the edit code and open no
        // dialog, leaving the schematic the only modal run.
        d.EditComponent(5);
        d.EditComponent(-1);
    });
    EXPECT_TRUE(Logged("LinFilDg:  CODE ", 2909));
    EXPECT_EQ(ui.windows.modalRuns, std::vector<UINT>{IDD_SCHEMATIC});
}

TEST_F(SchemBase, DefaultResetsThePartsAndRepaints) {
    // Moved away from the default so the reset is visible. preset holds the values SetDefaults
    // gives, for comparison after Run.
    filter_.GetCapacitorIn().m_dCapacitance = 3.3;
    CLineFilter preset;
    preset.SetDefaults();
    Run([&](CSectionSchematicDlg& d) {
        int before = Host(d).invalidates;
        d.UserClicked(IDC_SCHEM_DEFAULT);
        // Default must also request a repaint, counted by the fake host's invalidates, so the
        // labels show the reset values.
        EXPECT_GT(Host(d).invalidates, before);
        d.UserClicked(fw::IDOK);
    });
    EXPECT_EQ(filter_.GetCapacitorIn().m_dCapacitance, preset.GetCapacitorIn().m_dCapacitance);
    // Resetting the parts must not change the topology the dialog was opened for.
    EXPECT_EQ(filter_.GetTopology(), 4);
}

TEST_F(SchemBase, DefaultsPendingAreAppliedOnOpeningOnlyThen) {
    // The constructor alone is exercised, once with defaults pending and once with them cleared;
    // the dialog is never shown.
    for (bool pending : {true, false}) {
        SCOPED_TRACE(pending);
        CLineFilter s;
        s.GetInductorIn1().m_dInductance = 7.0;
        // Topology 0 differs from the class's 4, and args.variant is not set here. Reaching 4
        // below therefore shows that the constructor sets the topology from the class in both
        // cases.
        s.SetTopology(0);
        if (!pending) s.ClearNeedsDefaults();
        SchematicDialogArgs args;
        args.pictureId = 404;
        args.listId = 804;
        CSectionSchematicDlg dlg(*cls_, &s, args);
        EXPECT_EQ(s.GetTopology(), 4);
        EXPECT_FALSE(s.NeedsDefaults());
        // The inductance moves away from 7.0 exactly when defaults were pending, and the flag is
        // cleared either way, so a second opening would keep the user's values.
        EXPECT_EQ(s.GetInductorIn1().m_dInductance != 7.0, pending);
    }
}

TEST_F(SchemBase, PrintHandsOnThePictureOrReportsThatThereIsNoView) {
    // With no printer installed, the click only logs the no-view code and shows no picture.
    Run([&](CSectionSchematicDlg& d) { d.UserClicked(IDC_SCHEM_PRINT); });
    EXPECT_TRUE(Logged("BaseDlg:   CODE ", 1632));
    ClearLogAndBoxes();
    int picture = 0, title = 0, output = -1;
    // The callback stores its three arguments and returns true for success. The picture id comes
    // from args; the title and output values are the dialog's own.
    SetSchematicPrinter([&](int p, int t, int o) {
        picture = p;
        title = t;
        output = o;
        return true;
    });
    Run([&](CSectionSchematicDlg& d) { d.UserClicked(IDC_SCHEM_PRINT); });
    // The picture handed over is the one the dialog loaded.
    EXPECT_EQ(picture, 404);
    EXPECT_EQ(title, 51554);
    EXPECT_EQ(output, 0);
    EXPECT_FALSE(LoggedAnyCode());
}

TEST_F(SchemBase, CopyPutsTheBarePictureOnTheClipboard) {
    int w = 0, h = 0;
    Run([&](CSectionSchematicDlg& d) {
        w = d.GetPictureWidth();
        h = d.GetPictureHeight();
        d.UserClicked(IDC_SCHEM_COPY);
    });
    ASSERT_EQ(ui.clipboard.images.size(), 1u);
    // The image has the picture's size, not the window's, so neither the buttons nor the margins
    // are copied.
    EXPECT_EQ(ui.clipboard.images[0].Width(), w);
    EXPECT_EQ(ui.clipboard.images[0].Height(), h);
    EXPECT_TRUE(ui.sink.boxes.empty());

    // Making the fake clipboard fail exercises the error path: one message box and a logged code,
    // on a fresh run of the dialog.
    ui.clipboard.result = false;
    Run([&](CSectionSchematicDlg& d) { d.UserClicked(IDC_SCHEM_COPY); });
    EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{"Problem:  Could not copy the bitmap to the clipboard."});
    EXPECT_TRUE(Logged("BaseDlg:   CODE ", 1635));
}

TEST_F(SchemBase, RightClickMenuChoiceActsAsItsButton) {
    // The fake popup answers IDOK, and that choice must end the dialog exactly as the OK button
    // would, so Run returns IDOK.
    ui.windows.popupAnswer = fw::IDOK;
    EXPECT_EQ(Run([&](CSectionSchematicDlg& d) { d.UserMouse(fw::MouseEvent::RButtonDown, {20, 20}); }), fw::IDOK);
    // Exactly one popup was shown for the single right click.
    ASSERT_EQ(ui.windows.popupsAt.size(), 1u);
}

// A missing list leaves a dialog without parts; a missing picture keeps the
// template's size and says so; neither stops the dialog.
TEST_F(SchemBase, MissingListOrPictureIsReportedAndTheDialogStillRuns) {
    SchematicDialogArgs args;
    args.pictureId = 404;
    // No list has this id, so the dialog is built with no hot spots and the logged code reports
    // it.
    args.listId = 1234;
    {
        CSectionSchematicDlg dlg(*cls_, &filter_, args);
        EXPECT_EQ(dlg.GetHotSpotCount(), 0);
        ui.windows.Script(IDD_SCHEMATIC, [](fw::Dialog& d) {
            // A click on the picture with no parts must neither open a part dialog nor stop the
            // run; OK still ends it.
            d.UserMouse(fw::MouseEvent::LButtonUp, {100, 70});
            d.UserClicked(fw::IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), fw::IDOK);
    }
    EXPECT_TRUE(Logged("BaseDlg:   CODE ", 1623));
    EXPECT_EQ(ui.windows.modalRuns, std::vector<UINT>{IDD_SCHEMATIC});

    ClearLogAndBoxes();
    args.pictureId = 409;  // no picture of that id
    args.listId = 804;
    CSectionSchematicDlg dlg(*cls_, &filter_, args);
    ui.windows.Script(IDD_SCHEMATIC, [](fw::Dialog& d) {
        // Without a picture the window keeps the template's own caption instead of the class's
        // title.
        EXPECT_EQ(d.GetWindowText(), "Use SetWindowText()");
        // Copy with no picture puts nothing on the clipboard and logs its own code, next to the
        // load failure's box and code.
        d.UserClicked(IDC_SCHEM_COPY);
        d.UserClicked(fw::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), fw::IDOK);
    EXPECT_EQ(ui.sink.boxes, std::vector<std::string>{"Problem:  Could Not Load Bitmap"});
    EXPECT_TRUE(Logged("BaseDlg:   CODE ", 1628));
    EXPECT_TRUE(Logged("BaseDlg:   CODE ", 1634));
    EXPECT_TRUE(ui.clipboard.images.empty());
}

// Labels on one row keep a gap between their texts: the one before moves
// left while the picture has room, the one after takes the rest; labels on
// other rows, or already apart, stay at their rectangles.
TEST(LabelStarts, TouchingLabelsOnARowAreSetApart) {
    struct Case {
        const char* what;
        std::vector<fw::Rect> at;
        std::vector<int> widths;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"apart", {{10, 50, 60, 60}, {100, 50, 150, 60}}, {80, 80}, {10, 100}},
        {"touching, room on the left", {{40, 50, 90, 60}, {122, 50, 170, 60}}, {80, 40}, {34, 122}},
        {"touching at the picture's edge", {{12, 50, 60, 60}, {90, 50, 150, 60}}, {80, 40}, {10, 98}},
        {"given right to left", {{90, 50, 150, 60}, {12, 50, 60, 60}}, {40, 80}, {98, 10}},
        {"another row", {{10, 50, 60, 60}, {60, 70, 150, 80}}, {80, 80}, {10, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In both touching cases the texts end up 8 apart: 34+80=114 against 122, and 10+80=90
        // against 98. In the edge case the first start stops at 10, so the second moves right
        // instead. Starts come back in the order the rectangles were given.
        EXPECT_EQ(LabelStarts(c.at, c.widths, 10), c.starts);
    }
}

}  // namespace

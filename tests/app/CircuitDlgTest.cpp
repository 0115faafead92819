// View > Circuit and the printed picture page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/CircuitDlg.h"
#include "app/DesignDoc.h"
#include "app/MainFrm.h"
#include "app/CircuitPage.h"
#include "circuit/Doc.h"
#include "platform/ui/ScreenPlace.h"
#include "schematics/Pictures.h"
#include "schematics/SchemBase.h"
#include "setup/SetupTestSupport.h"

namespace {

// Both the dialog tests and the pure picture, title and page-rectangle functions share this
// fixture, whose ui.windows scripts answer each modal dialog.
class CircuitDlgTest : public DialogTest {};

// Each case pairs a grid column and a variant with the expected picture id. Variant 999 gives 541
// in both column 0 and column 11. Several column and variant pairs, such as (0, 9), (1, 0) and (7,
// 0), all give 540.
TEST_F(CircuitDlgTest, PicturesOfVariantsNotChosenAndWithoutParts) {
    const struct {
        int column;
        WORD variant;
        UINT picture;
    } cases[] = {{0, 4, 404},    {0, 9, 540},  {0, 999, 541}, {1, 0, 540}, {1, 2, 411}, {2, 3, 423},
                 {4, 0, 450},    {5, 1, 461},  {7, 0, 540},   {7, 6, 485}, {10, 6, 540}, {10, 5, 515},
                 {11, 999, 541}, {11, 4, 524}};
    // The column and variant are streamed into the failure message so a failing case can be found
    // in the table.
    for (const auto& c : cases) EXPECT_EQ(CircuitPictureId(c.column, c.variant), c.picture) << c.column << " " << c.variant;
}

TEST_F(CircuitDlgTest, GridFollowsPhasesAndOutputsAndOnlyRealPicturesEnlarge) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    doc.GetLineFilter()->SetLineSourceType(CLineFilter::SOURCE_3_PHASE_AC);
    doc.GetLineFilter()->SetTopology(4);
    doc.GetLineRectifier()->SetTopology(0);
    // Enabling three outputs leaves output 4 off, so its per-output button shows no picture.
    for (int i = 0; i < 3; ++i) doc.GetRequirements()->GetOutput(i)->SetEnabled(TRUE);
    doc.GetOutputChoke2()->SetTopology(1);
    CCircuitDlg dlg(&doc);
    std::vector<UINT> bitmaps;
    // A script runs while DoModal shows the dialog with that id, so bitmaps and title are filled
    // by the time DoModal returns.
    ui.windows.Script(IDD_CIRCUIT, [&](fw::Dialog& d) {
        auto& c = static_cast<CCircuitDlg&>(d);
        // The bitmaps are read before any click, so they record the grid exactly as the document
        // set it up.
        for (int id = IDC_PICTURE_FIRST; id < IDC_PICTURE_FIRST + kPictureButtons; ++id) bitmaps.push_back(c.GetBitmapId(id));
        c.UserClicked(1903);  // line rectifier "None": 540
        c.UserClicked(1911);  // output 4 is off: no picture
        c.UserClicked(1913);  // output 2's choke
    });
    std::string title;
    // This script answers the enlarged picture opened by the click on 1913, the only click
    // expected to open one.
    ui.windows.Script(IDD_ENLARGED_PICTURE, [&](fw::Dialog& d) { title = d.GetWindowText(); });
    dlg.DoModal();
    EXPECT_EQ(title, "Output Choke 2: Output Choke with Skim Inductor");
    // There are 31 picture buttons, indexed from 1900 so that bitmaps[id - 1900] is button id.
    ASSERT_EQ(bitmaps.size(), 31u);
    // The three-phase line filter fills three buttons with CircuitPictureId(0, 4) = 404. The
    // rectifier with topology 0 fills the next three with CircuitPictureId(1, 0) = 540.
    EXPECT_EQ((std::vector<UINT>(bitmaps.begin(), bitmaps.begin() + 6)), (std::vector<UINT>{404, 404, 404, 540, 540, 540}));
    // Choke 2 with topology 1 shows CircuitPictureId(5, 1) = 461, which the title above names as
    // the skim inductor variant.
    EXPECT_EQ(bitmaps[1913 - 1900], 461u);
    EXPECT_NE(bitmaps[1910 - 1900], 0u);
    EXPECT_EQ(bitmaps[1911 - 1900], 0u);
    EXPECT_EQ(bitmaps[1927 - 1900], 0u);
    // Clicking 1903 ("None") and 1911 (no picture) opened nothing, so the enlarged picture ran
    // only once.
    EXPECT_EQ(ui.windows.modalRuns, (std::vector<UINT>{IDD_CIRCUIT, IDD_ENLARGED_PICTURE}));
}

// The hand shows only over a picture that a click enlarges.
TEST_F(CircuitDlgTest, HandCursorOnlyOverPicturesThatEnlarge) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    doc.GetLineFilter()->SetTopology(4);
    doc.GetLineRectifier()->SetTopology(0);
    doc.GetRequirements()->GetOutput(0)->SetEnabled(TRUE);
    CCircuitDlg dlg(&doc);
    std::vector<std::pair<int, fw::CursorKind>> seen;
    ui.windows.Script(IDD_CIRCUIT, [&](fw::Dialog& d) {
        // Button 1900 is checked again at the end, to show the hand returns after passing over
        // pictures that do not enlarge.
        for (int id : {1900, 1903, 1906, 1911, 1900}) {  // a picture, "None", not chosen, no picture
            const fw::Rect r = d.GetDlgItem(id)->GetRect();
            // The point is centred horizontally and one pixel above the bottom edge, so it lies
            // inside the control's rectangle.
            d.UserMouse(fw::MouseEvent::Move, {(r.left + r.right) / 2, r.bottom - 1}, 0);
            seen.push_back({id, d.GetCursor()});
        }
        d.UserMouse(fw::MouseEvent::Move, {1, 1}, 0);  // the dialog's background
        seen.push_back({0, d.GetCursor()});
    });
    dlg.DoModal();
    using C = fw::CursorKind;
    EXPECT_EQ(seen, (std::vector<std::pair<int, C>>{
                        {1900, C::Hand}, {1903, C::Arrow}, {1906, C::Arrow}, {1911, C::Arrow}, {1900, C::Hand}, {0, C::Arrow}}));
}

// At 1024x768 the grid is wider than the screen: shrunk, the window and its
// frame fit the available area, every picture keeps its place in the grid and
// its heading above it, and OK stays under the pictures. Where the grid fits,
// it keeps its size. The frame is known (the window rectangle holds it) or,
// as before a real window is shown, allowed for.
TEST_F(CircuitDlgTest, GridFitsTheScreensAvailableArea) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    const fw::Rect areas[] = {{0, 0, 1024, 768}, {0, 0, 800, 600}, {0, 0, 1600, 1000}};
    // {8, 30} models a frame already counted in the window rectangle. {0, 0} models the case
    // before a real window exists, where FrameAllowance must be added.
    const fw::Size frames[] = {{8, 30}, {0, 0}};
    fw::Size natural;
    for (const fw::Size& frame : frames)
        for (const fw::Rect& area : areas) {
            SCOPED_TRACE(::testing::Message() << area.Width() << " frame " << frame.cx);
            ui.windows.workArea = area;
            ui.windows.frameExtra = frame;
            CCircuitDlg dlg(&doc);
            ui.windows.Script(IDD_CIRCUIT, [&](fw::Dialog& d) {
                const fw::Rect w = d.GetWindowRect(), client = d.GetClientRect();
                // With a known frame the window rectangle already holds it, so no extra margins
                // are added.
                const fw::FrameMargins m =
                    frame.cx ? fw::FrameMargins{} : fw::FrameAllowance(ui.windows.GetDialogBaseUnits().baseY);
                EXPECT_LE(w.Width() + m.left + m.right, area.Width());
                EXPECT_LE(w.Height() + m.top + m.bottom, area.Height());
                // Only the widest area records the size, and the second pass over frames
                // overwrites the first. Either value is checked against 1024 after both loops.
                if (area.Width() == 1600) natural = client.GetSize();
                std::vector<fw::Rect> buttons;
                int lowest = 0;
                for (const auto& c : d.Controls()) {
                    const fw::Rect r = c->GetRect();
                    // Every control must lie wholly inside the client area, whatever shrinking was
                    // applied.
                    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.Width() && r.bottom <= client.Height())
                        << c->GetDlgCtrlID();
                    if (c->GetKind() != fw::ControlKind::OwnerDrawButton) continue;
                    // A width of at least 50 keeps shrunk pictures from collapsing.
                    EXPECT_GE(r.Width(), 50);
                    for (const fw::Rect& o : buttons)
                        EXPECT_FALSE(r.left < o.right && o.left < r.right && r.top < o.bottom && o.top < r.bottom);
                    buttons.push_back(r);
                    lowest = std::max(lowest, r.bottom);
                }
                // Each heading on the button under it, with room for its two lines.
                const auto& all = d.Controls();
                // This relies on Controls() listing each heading directly before the button it
                // labels.
                for (size_t i = 0; i + 1 < all.size(); ++i) {
                    if (all[i]->GetKind() != fw::ControlKind::Static) continue;
                    EXPECT_LE(all[i]->GetRect().bottom, all[i + 1]->GetRect().top);
                    EXPECT_GE(all[i]->GetRect().Height(), 2 * ui.windows.GetDialogBaseUnits().baseY);
                }
                // OK's top must lie below the lowest picture button's bottom.
                EXPECT_GT(d.GetDlgItem(fw::IDOK)->GetRect().top, lowest);
            });
            dlg.DoModal();
        }
    // The 1600 pixel screen keeps the grid wider than the 1024 pixel one.
    EXPECT_GT(natural.cx, 1024);
}

// The enlarged picture's title bar names the section (and the output of a
// per-output section) and the variant, not the program.
TEST_F(CircuitDlgTest, EnlargedPictureIsTitledWithTheSection) {
    const struct {
        int button;
        UINT picture;
        const char* title;
    } cases[] = {{1901, 404, "Line Filter: 2 Stage with Capacitor Damping"},
                 {1907, 430, "Primary Section: Two Switch with Current Transformer"},
                 {1910, 450, "Secondary Section 3: Double Rectifier Half Wave"},
                 {1929, 512, "Opto-Isolator: Voltage Drive Transmitter, Inverter Receiver with Compensation Pole"}};
    for (const auto& c : cases) EXPECT_EQ(CircuitPictureTitle(c.button, c.picture), c.title) << c.button;
}

TEST_F(CircuitDlgTest, EnlargedPictureIsSizedToThePicture) {
    fw::Image picture;
    ASSERT_TRUE(LoadSectionPicture(404, picture));
    CEnlargedPictureDlg dlg(404);
    ui.windows.Script(IDD_ENLARGED_PICTURE, [&](fw::Dialog& d) {
        const fw::Rect w = d.GetWindowRect();
        // The window is the picture plus kPictureX on each side plus the frame. Its height adds
        // kPictureY on each side and a 50 pixel row for OK, which starts at that row.
        EXPECT_EQ(w.Width(), 2 * kPictureX + picture.Width() + d.GetFrameExtra().cx);
        EXPECT_EQ(w.Height(), 2 * kPictureY + picture.Height() + 50);
        EXPECT_EQ(d.GetDlgItem(fw::IDOK)->GetRect().top, w.Height() - 50);
        fw::RecordingCanvas dc;
        d.OnPaint(dc);
        ASSERT_EQ(dc.ops.size(), 1u);
        // A single paint operation must occur, and its recorded text must name the picture's
        // destination.
        EXPECT_NE(dc.ops[0].find("-> 11,14-"), std::string::npos) << dc.ops[0];
    });
    dlg.DoModal();
}

// The picture keeps its shape and never gets a negative or mirrored size.
TEST_F(CircuitDlgTest, PrintedPictureFitsThePageEvenly) {
    // Sizes scale by ppi/96. For example, 400x300 at 600 ppi gives 2500x1875, offset to 100,200,
    // which is 2600,2075. Too wide: 1250/2500 halves both sides, so 1250x937, with 937.5
    // truncated. Too tall: 300/1875 gives 400x300. At 48 ppi the result is 200x150. An area of
    // zero width, or one whose top is below its bottom, gives an empty rectangle.
    const struct {
        const char* name;
        fw::Rect area;
        int w0, h0, ppi;
        fw::Rect expect;
    } cases[] = {
        {"natural size at 600 dpi", {100, 200, 5000, 7000}, 400, 300, 600, {100, 200, 2600, 2075}},
        {"too wide: shrunk evenly", {0, 0, 1250, 7000}, 400, 300, 600, {0, 0, 1250, 937}},
        {"too tall: shrunk evenly", {0, 0, 5000, 300}, 400, 300, 600, {0, 0, 400, 300}},
        {"screen resolution", {0, 0, 800, 800}, 400, 300, 96, {0, 0, 400, 300}},
        {"low resolution is not enlarged", {0, 0, 800, 800}, 400, 300, 48, {0, 0, 200, 150}},
        {"no room", {0, 0, 0, 100}, 400, 300, 600, {}},
        {"header below the page", {0, 500, 800, 400}, 400, 300, 600, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same ppi is passed for both axes, so each case scales evenly.
        const fw::Rect r = CircuitPictureRect(c.area, c.w0, c.h0, c.ppi, c.ppi);
        EXPECT_EQ(r, c.expect) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        EXPECT_GE(r.Width(), 0);
        EXPECT_GE(r.Height(), 0);
    }
}

TEST_F(CircuitDlgTest, PageTitleNamesTheSectionAndItsOutput) {
    EXPECT_EQ(CircuitPageTitle(51554, 0), "Line Filter:  2 Stage with Capacitor Damping");
    EXPECT_EQ(CircuitPageTitle(51650, 2), "Output Choke  2 :  Output Choke");
    EXPECT_EQ(CircuitPageTitle(51640, 1), "Secondary Section  1 :  Double Rectifier Half Wave");
    // Known codes produce their titles without logging anything.
    EXPECT_FALSE(LoggedAnyCode());
    EXPECT_EQ(CircuitPageTitle(999, 0), "Unknown Title");
    // An unknown code falls back to "Unknown Title" and logs the code under 1500.
    EXPECT_TRUE(Logged("View:      CODE ", 1500));
}

// The Circuit dialog opens after a design file was opened, and from View.
class CircuitFromTheFrame : public AppTest {};

TEST_F(CircuitFromTheFrame, OpenedDesignAndViewCircuitShowIt) {
    CDesignDocFactory designs;
    app_.SetDocumentFactory(&designs);
    ASSERT_TRUE(Start(""));
    const std::string path = ::testing::TempDir() + "pq-circuit-open.SEF";
    ASSERT_TRUE(app_.GetDocument()->OnSaveDocument(path));
    // Clearing here drops dialogs from startup, so the check after opening counts only the Circuit
    // dialog that opening the design shows.
    ui_.windows.modalRuns.clear();
    ASSERT_TRUE(app_.CloseCurrentDocument());
    ASSERT_NE(app_.OpenDocumentFile(path), nullptr);
    EXPECT_EQ(ui_.windows.modalRuns, std::vector<UINT>{IDD_CIRCUIT});
    Frame().UpdateCommandUI();
    // UpdateCommandUI runs first so that View > Circuit is enabled when the command is sent.
    ASSERT_TRUE(Frame().OnUserCommand(ID_VIEW_CIRCUIT));
    EXPECT_EQ(ui_.windows.modalRuns, (std::vector<UINT>{IDD_CIRCUIT, IDD_CIRCUIT}));
    // The design was saved under TempDir, so it is removed once both dialogs are confirmed.
    std::remove(path.c_str());
}

}  // namespace

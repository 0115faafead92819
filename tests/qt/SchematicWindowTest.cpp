// The picture dialogs, the winding connections, the choke coupling and the
// Circuit dialog as real windows: every control inside, texts whole, the
// picture and its labels painted; pictures stay in /tmp for a look.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "WindowChecks.h"
#include "app/CircuitDlg.h"
#include "circuit/CircuitTestSupport.h"
#include "circuit/CtlSec.h"
#include "circuit/Doc.h"
#include "circuit/InCap.h"
#include "circuit/LdNet.h"
#include "circuit/LinFil.h"
#include "circuit/LinRec.h"
#include "circuit/OptoIso.h"
#include "circuit/OutChk.h"
#include "circuit/OutFil1.h"
#include "circuit/OutFil2.h"
#include "circuit/PriSec.h"
#include "circuit/Require.h"
#include "circuit/SecSec.h"
#include "circuit/VErAmp.h"
#include "designs/Designs.h"
#include "platform/ui/ScreenPlace.h"
#include "qt/QtDialog.h"
#include "qt/QtServices.h"
#include "schematics/Pictures.h"
#include "schematics/SchemDlg.h"
#include "schematics/WndConDg.h"
#include "setup/OutChkCplDg.h"

namespace {

// Creates the dialog without a modal loop, shows it, and checks that every control with its own id
// lies inside the window's rect and that its texts fit. The grab is saved as "pq-<name>.png" in
// the scratch folder and returned. A dialog with no Qt window gives a null image for the caller to
// assert on. The caller still owns the window and must DestroyWindow it.
QImage Show(fw::Dialog& dlg, const std::string& name) {
    EXPECT_TRUE(dlg.Create(nullptr)) << name;
    auto* window = static_cast<fw::qt::QtDialog*>(fw::qt::WidgetOf(&dlg));
    if (!window) return {};
    window->show();
    const QRect client = window->rect();
    for (const auto& c : dlg.Controls()) {
        QWidget* w = window->ControlWidget(c->GetDlgCtrlID());
        // Controls with no widget, or with the IDC_STATIC id, are skipped.
        if (!w || c->GetDlgCtrlID() == fw::IDC_STATIC) continue;
        EXPECT_TRUE(client.contains(w->geometry())) << name << " control " << c->GetDlgCtrlID();
    }
    ExpectTextsFit(window, name);
    QImage img = window->grab().toImage();
    EXPECT_TRUE(img.save(ScratchPath(QString::fromStdString("pq-" + name + ".png"))));
    return img;
}

// Counts the pixels in r whose grey level is below `below`, with r clamped to the image and its
// right and bottom edges inclusive as QRect keeps them. A rect wholly outside the image counts 0.
int Darker(const QImage& img, const QRect& r, int below) {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
            n += qGray(img.pixel(x, y)) < below ? 1 : 0;
    return n;
}

// "Dark" means a grey level below 96 of 255.
int Dark(const QImage& img, const QRect& r) { return Darker(img, r, 96); }

TEST(QtSchematics, PictureDialogShowsPictureAndLabels) {
    fw::qt::QtUi ui;
    const struct {
        SectionKind kind;
        WORD topology;
        const char* name;
    } cases[] = {{SectionKind::LineFilter, 8, "schematic-line-filter-8"},
                 {SectionKind::ControlSection, 0, "schematic-control-0"}};
    for (const auto& c : cases) {
        std::unique_ptr<CSection> section;
        // With just the two kinds in the table, every other case is the control section.
        if (c.kind == SectionKind::LineFilter) section = std::make_unique<CLineFilter>();
        else section = std::make_unique<CControlSection>();
        SchematicDialogArgs args;
        args.pictureId = SchematicPictureId(c.kind, c.topology);
        args.listId = SchematicListId(c.kind, c.topology);
        // FindSchematicClass is dereferenced at once, so each case must name a class that exists.
        CSectionSchematicDlg dlg(*FindSchematicClass(c.kind, c.topology), section.get(), args);
        QImage img = Show(dlg, c.name);
        ASSERT_FALSE(img.isNull());
        // Every label strip has the label's ink in it.
        for (const SchematicLabel& l : dlg.GetClass().labels) {
            const fw::Rect r = dlg.GetHotSpot(l.record).GetRect();
            // The hot-spot rectangle is widened by 20 pixels and deepened by 6, so label ink that
            // runs past its rectangle still counts.
            EXPECT_GT(Dark(img, QRect(r.left, r.top, r.Width() + 20, r.Height() + 6)), 0)
                << c.name << " label at record " << l.record;
        }
        dlg.DestroyWindow();
    }
}

// A fresh default section for each kind. A value the switch does not name gives nullptr, which the
// caller's ASSERT_TRUE catches.
std::unique_ptr<CSection> NewSection(SectionKind kind) {
    switch (kind) {
    case SectionKind::LineFilter: return std::make_unique<CLineFilter>();
    case SectionKind::LineRectifier: return std::make_unique<CLineRectifier>();
    case SectionKind::InputCapacitor: return std::make_unique<CInputCapacitor>();
    case SectionKind::PrimarySection: return std::make_unique<CPrimarySection>();
    case SectionKind::SecondarySection: return std::make_unique<CSecondarySection>();
    case SectionKind::OutputChoke: return std::make_unique<COutputChoke>();
    case SectionKind::FirstStageOutputFilter: return std::make_unique<C1StgOutputFilter>();
    case SectionKind::SecondStageOutputFilter: return std::make_unique<C2StgOutputFilter>();
    case SectionKind::LoadNetwork: return std::make_unique<CLoadNetwork>();
    case SectionKind::VoltageErrorAmp: return std::make_unique<CVoltageErrorAmp>();
    case SectionKind::OptoIsolator: return std::make_unique<COptoIsolator>();
    case SectionKind::ControlSection: return std::make_unique<CControlSection>();
    }
    return nullptr;
}

// Every variant's dialog at its parts' presets: each value label lies whole
// inside the white picture, on no line of it (the label's room, as the
// label font measures the text, holds no ink). With PQ_CONTACT_DIR set, the
// dialogs are kept there as PNG files to be looked at.
TEST(QtSchematics, EveryLabelLiesInsideItsPictureOffTheLines) {
    fw::qt::QtUi ui;
    const char* keep = std::getenv("PQ_CONTACT_DIR");
    if (keep) QDir().mkpath(keep);
    // Label widths are measured with Arial at 14 pixels, which the test main maps to Liberation
    // Sans.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    const QFontMetrics fm(font);
    CRequirements requirements;
    for (const SchematicClass* cls : AllSchematicClasses()) {
        const UINT pictureId = SchematicPictureId(cls->kind, cls->topology);
        SCOPED_TRACE(pictureId);
        std::unique_ptr<CSection> section = NewSection(cls->kind);
        ASSERT_TRUE(section);
        SchematicDialogArgs args;
        args.pictureId = pictureId;
        args.listId = SchematicListId(cls->kind, cls->topology);
        args.requirements = &requirements;
        // Labels are filled in as for output 1, with default requirements.
        args.output = 1;
        CSectionSchematicDlg dlg(*cls, section.get(), args);
        fw::Image picture;
        ASSERT_TRUE(LoadSectionPicture(pictureId, picture));
        for (const SchematicLabel& l : cls->labels) {
            const fw::Rect at = dlg.GetHotSpot(l.record).GetRect();
            const QString text = QString::fromStdString(l.text(*section));
            // Where the text's ink can fall, less the last pixel column of a
            // wide glyph's bearing.
            const QRect room(at.left - kPictureX, at.top - kPictureY, fm.horizontalAdvance(text), fm.height());
            EXPECT_LE(room.right(), picture.Width() - 4) << text.toStdString();
            EXPECT_LE(room.bottom(), picture.Height() - 2) << text.toStdString();
            int ink = 0;
            for (int y = std::max(0, room.top()); y <= std::min(picture.Height() - 1, room.bottom()); ++y)
                for (int x = std::max(0, room.left()); x <= std::min(picture.Width() - 1, room.right()); ++x)
                    ink += picture.Pixel(x, y) != 0xFFFFFFFFu ? 1 : 0;
            EXPECT_EQ(ink, 0) << "under \"" << text.toStdString() << "\"";
        }
        // With PQ_CONTACT_DIR set, each dialog is saved twice: plain, and with its hot spots
        // outlined.
        if (keep) {
            ASSERT_TRUE(dlg.Create(nullptr));
            auto* window = static_cast<fw::qt::QtDialog*>(fw::qt::WidgetOf(&dlg));
            window->show();
            QImage shot = window->grab().toImage();
            shot.save(QString("%1/%2.png").arg(keep).arg(pictureId));
            QPainter p(&shot);  // and with the click rectangles outlined
            for (int i = 0; i < dlg.GetHotSpotCount(); ++i) {
                const fw::Rect r = dlg.GetHotSpot(i).GetRect();
                // Hues step by 67 degrees per group, so neighbouring groups differ: group 0 is at
                // 0, group 1 at 67, group 2 at 134, and group 6 at 42.
                p.setPen(QColor::fromHsv(dlg.GetHotSpot(i).GetGroup() * 67 % 360, 200, 220));
                // Width - 1 and Height - 1, because a pen-drawn rectangle covers one pixel more
                // than its size.
                p.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
            }
            p.end();
            shot.save(QString("%1/%2-r.png").arg(keep).arg(pictureId));
            dlg.DestroyWindow();
        }
    }
    // Everything below only writes files for looking at; without the folder the test ends here.
    if (!keep) return;
    // The Circuit dialog with every section chosen, three line phases and four outputs.
    {
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        doc.GetLineFilter()->SetLineSourceType(CLineFilter::SOURCE_3_PHASE_AC);
        doc.GetLineFilter()->SetTopology(8);
        doc.GetLineRectifier()->SetTopology(2);
        doc.GetInputCapacitor()->SetTopology(3);
        doc.GetPrimarySection()->SetTopology(0);
        for (int i = 0; i < 4; ++i) doc.GetRequirements()->GetOutput(i)->SetEnabled(TRUE);
        CSection* const outputs[4][5] = {
            {doc.GetSecondarySection1(), doc.GetOutputChoke1(), doc.Get1StgOutputFilter1(), doc.Get2StgOutputFilter1(), doc.GetLoadNetwork1()},
            {doc.GetSecondarySection2(), doc.GetOutputChoke2(), doc.Get1StgOutputFilter2(), doc.Get2StgOutputFilter2(), doc.GetLoadNetwork2()},
            {doc.GetSecondarySection3(), doc.GetOutputChoke3(), doc.Get1StgOutputFilter3(), doc.Get2StgOutputFilter3(), doc.GetLoadNetwork3()},
            {doc.GetSecondarySection4(), doc.GetOutputChoke4(), doc.Get1StgOutputFilter4(), doc.Get2StgOutputFilter4(), doc.GetLoadNetwork4()}};
        // One row per output. The columns give the topology of its secondary, choke, first-stage
        // filter, second-stage filter and load network, in the order of `outputs`; for example,
        // output 2 gets choke 1, filters 3 and 5, and load 3.
        const WORD variants[4][5] = {{0, 0, 1, 3, 0}, {0, 1, 3, 5, 3}, {0, 0, 2, 6, 2}, {0, 1, 0, 1, 1}};
        for (int o = 0; o < 4; ++o)
            for (int k = 0; k < 5; ++k) outputs[o][k]->SetTopology(variants[o][k]);
        doc.GetVoltageErrorAmp()->SetTopology(2);
        doc.GetOptoIsolator()->SetTopology(3);
        doc.GetControlSection()->SetTopology(4);
        CCircuitDlg circuit(&doc);
        ASSERT_TRUE(circuit.Create(nullptr));
        auto* window = static_cast<fw::qt::QtDialog*>(fw::qt::WidgetOf(&circuit));
        window->show();
        window->grab().toImage().save(QString("%1/circuit.png").arg(keep));
        circuit.DestroyWindow();
    }
    // Designs to try the program on, beside the sheets.
    for (const RegressionDesign& d : RegressionDesigns())
        WriteRegressionDesign(d, std::string(keep) + "/" + d.name + ".SEF");
    // The contact sheets: six dialogs a page, in picture order.
    const std::vector<UINT> ids = AllPictureIds();
    // Each sheet is a 2-by-3 grid of 780x560 cells. Slot i - first sets the column (modulo 2) and
    // the row (divided by 2), so the fifth dialog on a page lands at x 0, y 1120. Each shot is
    // cropped to 772x538 and drawn below its picture id.
    for (size_t first = 0; first < ids.size(); first += 6) {
        QImage sheet(2 * 780, 3 * 560, QImage::Format_RGB32);
        sheet.fill(Qt::darkGray);
        QPainter p(&sheet);
        for (size_t i = first; i < std::min(ids.size(), first + 6); ++i) {
            // Reads back the PNG saved earlier in this test for that id.
            const QImage one(QString("%1/%2.png").arg(keep).arg(ids[i]));
            const int x = int((i - first) % 2) * 780, y = int((i - first) / 2) * 560;
            p.drawImage(x + 4, y + 18, one.copy(0, 0, 772, 538));
            p.setPen(Qt::white);
            p.drawText(x + 6, y + 14, QString::number(ids[i]));
        }
        p.end();
        sheet.save(QString("%1/sheet-%2.png").arg(keep).arg(first / 6 + 1));
    }
}

TEST(QtSchematics, WindingCouplingAndCircuitWindows) {
    fw::qt::QtUi ui;
    circuit_test::FakeDoc doc;
    // All four outputs enabled, so the winding-connections form has four windings to draw.
    for (int i = 0; i < 4; ++i) doc.requirements.GetOutput(i)->SetEnabled(TRUE);
    doc.requirements.CheckOutputs(FALSE);
    CPwrTransformer xfmr;
    CSecondaryWindingConnectionsDlg winding(&xfmr, &doc.requirements, nullptr);
    QImage img = Show(winding, "winding-connections");
    // More than 100 dark pixels in a 150x300 area at the picture's origin show that the winding
    // drawing was painted.
    EXPECT_GT(Dark(img, QRect(kPictureX, kPictureY, 150, 300)), 100) << "the winding drawing";
    winding.DestroyWindow();

    COutputChokeMutualInd coupling;
    COutputChokeCouplingDlg cpl(&coupling, IDD_OUTPUT_CHOKE_COUPLING, nullptr);
    Show(cpl, "choke-coupling");
    cpl.DestroyWindow();
}

TEST(QtSchematics, CircuitWindowDrawsEachChosenSection) {
    fw::qt::QtUi ui;
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    // One output and a few sections are chosen, so the window holds both chosen sections and
    // sections that are not chosen.
    doc.GetLineFilter()->SetTopology(4);
    doc.GetControlSection()->SetTopology(0);
    doc.GetPrimarySection()->SetTopology(6);
    doc.GetRequirements()->GetOutput(0)->SetEnabled(TRUE);
    doc.GetSecondarySection1()->SetTopology(0);
    doc.GetOutputChoke1()->SetTopology(1);
    doc.GetLoadNetwork1()->SetTopology(2);
    CCircuitDlg circuit(&doc);
    QImage img = Show(circuit, "circuit");
    ASSERT_FALSE(img.isNull());
    auto* window = static_cast<fw::qt::QtDialog*>(fw::qt::WidgetOf(&circuit));
    for (int id : {1900, 1906, 1930}) {  // a picture, a section not chosen, the control section
        const QRect r = window->ControlWidget(id)->geometry();
        // A threshold of 200 counts grey as well as the near-black that Dark counts.
        EXPECT_GT(Darker(img, r, 200), 0) << id;
    }
    // The window and its frame on the screen: at most as wide as the screen
    // allows, each heading still over its column.
    const QRect work = window->screen()->availableGeometry();
    // The frame allowance grows with the font height. Window plus frame must fit the screen's
    // available area in both directions.
    const fw::FrameMargins allowance = fw::FrameAllowance(QFontMetrics(window->font()).height());
    EXPECT_LE(window->width() + allowance.left + allowance.right, work.width());
    EXPECT_LE(window->height() + allowance.top + allowance.bottom, work.height());
    for (int first : {1900, 1907, 1908, 1924, 1930}) {
        // A heading's id is its picture's id moved from IDC_PICTURE_FIRST to IDC_HEADING_FIRST.
        // Each heading must end above its button and be centred on it to within one pixel.
        const QRect heading = window->ControlWidget(IDC_HEADING_FIRST + first - IDC_PICTURE_FIRST)->geometry();
        const QRect button = window->ControlWidget(first)->geometry();
        EXPECT_LE(heading.bottom(), button.top()) << first;
        EXPECT_LE(std::abs(heading.center().x() - button.center().x()), 1) << first;
    }
    // The densest pictures, the primary and the control section, are drawn
    // at least 0.4 of their size where the grid has its own size, their lines
    // black: small and averaged down they were grey tangles. A grid shrunk to
    // the screen shrinks them alike.
    const fw::Rect natural = circuit.MapDialogRect({0, 0, circuit.GetForm()->cx, circuit.GetForm()->cy});
    // The scale the grid was shrunk by, capped at 1. For example, a window 900 wide with a natural
    // width of 1200 gives 0.75.
    const double shrunk = std::min(1.0, double(window->width()) / natural.Width());
    for (const auto& [id, pictureId] : {std::pair{1907, 436u}, std::pair{1930, 520u}}) {
        fw::Image picture;
        ASSERT_TRUE(LoadSectionPicture(pictureId, picture));
        const QRect r = window->ControlWidget(id)->geometry();
        // Seeded reversed, so a picture with no pixel under 64 leaves right - left negative and
        // fails the check below.
        int left = r.right(), right = r.left();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 64) left = std::min(left, x), right = std::max(right, x);
        // Width * 2 / 5 is integer division before the scale: a 500-pixel picture needs 200, or
        // floor(150) at a scale of 0.75.
        EXPECT_GE(right - left, std::floor(picture.Width() * 2 / 5 * shrunk)) << id;
    }
    // The hand over a picture that opens on a click, the arrow over one that does not.
    for (const auto& [id, shape] : {std::pair{1900, Qt::PointingHandCursor}, std::pair{1906, Qt::ArrowCursor},
                                    std::pair{1907, Qt::PointingHandCursor}}) {
        QWidget* button = window->ControlWidget(id);
        const QPointF at(button->width() / 2, button->height() / 2);
        // A button-less move at each button's centre, sent at once, makes the widget show the
        // cursor it sets for hovering.
        QMouseEvent move(QEvent::MouseMove, at, button->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &move);
        EXPECT_EQ(button->cursor().shape(), shape) << id;
    }
    circuit.DestroyWindow();

    // The enlarged picture names its section in the title bar.
    CEnlargedPictureDlg enlarged(461, nullptr, CircuitPictureTitle(1913, 461));
    Show(enlarged, "circuit-enlarged");
    EXPECT_EQ(fw::qt::WidgetOf(&enlarged)->windowTitle().toStdString(), "Output Choke 2: Output Choke with Skim Inductor");
    enlarged.DestroyWindow();
}

}  // namespace

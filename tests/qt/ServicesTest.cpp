#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTimer>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/core/ReportSink.h"
#include "platform/ui/Frame.h"
#include "platform/ui/UiThread.h"
#include "qt/QtServices.h"
#include "qt/QtText.h"

namespace {

// A page with a framed header and a picture.
class TestPage : public fw::Printable {
public:
    void OnPrint(fw::Canvas& dc, fw::PrintInfo& info) override {
        ppi = dc.PixelsPerInchY();
        area = info.drawArea;
        dc.SelectPen(fw::Pen{fw::Pen::Solid, 8, fw::colors::Black});
        dc.SelectFont(fw::Font{"Arial", dc.PixelsPerInchY() / 7});
        dc.MoveTo(0, 0);
        dc.LineTo(info.drawArea.right, 0);
        fw::Rect rc{0, 40, info.drawArea.right, info.drawArea.bottom};
        dc.DrawText("File Name:  Buck converter.SEF\r\nType:  Single Ended Forward", rc,
                    fw::DT_WORDBREAK | fw::DT_EXPANDTABS | fw::DT_EXTERNALLEADING | fw::DT_NOPREFIX);
        fw::Image picture(40, 30, 0xFF0000FFu);
        dc.StretchImage(picture, fw::Rect::FromXYWH(0, 1000, 400, 300), {0, 0, 40, 30});
    }
    int ppi = 0;
    fw::Rect area;
};

TEST(QtPrinting, PrintsToPdf) {
    fw::qt::QtUi ui;
    std::string pdf = ::testing::TempDir() + "/pq-summary.pdf";
    std::remove(pdf.c_str());
    ui.printing.SetPdfOutput(pdf);
    TestPage page;
    ASSERT_TRUE(fw::Printing().Print(page, "Buck converter.SEF", true));
    EXPECT_GE(page.ppi, 300);
    EXPECT_GT(page.area.Width(), page.ppi * 7);  // a letter or A4 page less its margins
    QFile f(QString::fromStdString(pdf));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    f.close();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    if (text.waitForStarted(-1) && text.waitForFinished(-1)) {
        QString out = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("Buck converter.SEF"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Single Ended Forward")));
    }
    std::remove(pdf.c_str());
}

// A missing folder, and a file its owner has made read-only (kept from root too, who could
// open it): the page is not printed, the user is told, the file keeps its bytes.
TEST(QtPrinting, AnOutputThatCannotBeOpenedIsReported) {
    fw::qt::QtUi ui;
    fw::RecordingSink sink;
    fw::ScopedReportSink scoped(&sink);
    const std::string readOnly = ::testing::TempDir() + "/pq-read-only.pdf";
    std::remove(readOnly.c_str());
    { std::ofstream(readOnly) << "previous"; }
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const struct {
        std::string pdf;
        const char* reason;
    } cases[] = {
        {::testing::TempDir() + "/no-such-folder/pq-summary.pdf", ""},
        {readOnly, "\ncannot replace file: the file is read-only (Permission denied)"},
    };
    for (const auto& c : cases) {
        sink.boxes.clear();
        ui.printing.SetPdfOutput(c.pdf);
        TestPage page;
        EXPECT_FALSE(fw::Printing().Print(page, "Buck converter.SEF", true));
        EXPECT_TRUE(fw::Printing().LastPrintFailed());
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_NE(sink.boxes[0].find("could not be printed"), std::string::npos) << sink.boxes[0];
        EXPECT_EQ(sink.boxes[0].substr(sink.boxes[0].find("could not be opened.") + 20), c.reason);
    }
    std::ifstream in(readOnly);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "previous");
    ::chmod(readOnly.c_str(), 0644);
    std::remove(readOnly.c_str());
}

// Each print job offers its own file: the one printer never proposes the file the last job wrote.
TEST(QtPrinting, EachJobProposesItsOwnFile) {
    fw::qt::QtUi ui;
    const std::string dir = ::testing::TempDir();
    const std::string summary = dir + "/pq-design - Summary.pdf";
    ui.printing.SetPdfOutput(summary);
    TestPage page;
    ASSERT_TRUE(fw::Printing().Print(page, "pq-design", true));
    ui.printing.SetPdfOutput("");
    fw::Printing().ProposeOutputFile(dir + "/pq-design - Graphs.pdf");
    QString offered;
    QTimer::singleShot(0, [&offered] {
        if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            offered = d->printer()->outputFileName();
            d->reject();
        }
    });
    EXPECT_FALSE(fw::Printing().Print(page, "pq-design", true));
    EXPECT_FALSE(fw::Printing().LastPrintFailed());  // cancelled, not failed
    EXPECT_EQ(offered.toStdString(), dir + "/pq-design - Graphs.pdf");
    std::remove(summary.c_str());
}

TEST(QtReporting, MessageBoxesKeepTheirCaptionAndTellGoodNewsAsInformation) {
    fw::qt::QtUi ui;
    EXPECT_EQ(fw::qt::IconFor("Analysis was successful."), QMessageBox::Information);
    EXPECT_EQ(fw::qt::IconFor("Analysis was not successful."), QMessageBox::Warning);
    EXPECT_EQ(fw::qt::IconFor("Problem:  Stop Frequency must be larger than Start Frequency."), QMessageBox::Warning);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Power Quorra Designer"), QStringLiteral("Done."));
    fw::qt::FitCaption(box);
    const int caption = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle());
    EXPECT_GE(box.sizeHint().width(), caption + 100);
}

// A box of any length keeps its buttons on the screen, and every line of its text can be
// scrolled to; a text that fits shows as it always did.
TEST(QtReporting, ABoxTallerThanTheScreenScrollsItsTextAndKeepsItsButtons) {
    fw::qt::QtUi ui;
    QString longText = QStringLiteral("Problem:  Analysis > Start will not run this design:");
    for (int i = 1; i <= 283; ++i)
        longText += QStringLiteral("\n\nthe on resistance of SW1 of the primary section, entry %1, is -1e+300 ohms; "
                                   "from 0.0001 to 1000 ohms.").arg(i);
    longText += QStringLiteral("\n\nthe last entry.");
    for (const QRect& area : {QRect(0, 0, 1600, 1000), QRect(0, 0, 1024, 768), QRect(0, 24, 1024, 744)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(area.width()).arg(area.height()).toStdString());
        for (const QMessageBox::StandardButtons buttons :
             {QMessageBox::StandardButtons(QMessageBox::Ok), QMessageBox::Ok | QMessageBox::Cancel}) {
            fw::qt::ScreenFitBox box(QMessageBox::Warning, QStringLiteral("Power Quorra Designer"), longText, buttons);
            box.SetScreenArea(area);
            box.show();
            QCoreApplication::processEvents();
            // The box lays itself out again later (as on a real screen): it keeps its fitted size.
            for (const QEvent::Type again : {QEvent::LayoutRequest, QEvent::FontChange, QEvent::StyleChange}) {
                QEvent e(again);
                QApplication::sendEvent(&box, &e);
                QCoreApplication::processEvents();
            }
            EXPECT_EQ(box.text(), longText);
            EXPECT_GE(box.height(), area.height() / 2);
            // The whole box, with room for a title bar, on the screen.
            const QRect g = box.frameGeometry();
            EXPECT_TRUE(area.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
            EXPECT_LE(g.bottom() + 2 * box.fontMetrics().height(), area.bottom());
            QAbstractButton* ok = box.button(QMessageBox::Ok);
            ASSERT_NE(ok, nullptr);
            const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
            EXPECT_TRUE(ok->isVisible());
            EXPECT_TRUE(area.contains(okOnScreen)) << okOnScreen.y() << " " << okOnScreen.height();
            // The text scrolls, down to its last line.
            QScrollArea* pane = box.TextPane();
            ASSERT_NE(pane, nullptr);
            auto* label = qobject_cast<QLabel*>(pane->widget());
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), longText);
            QScrollBar* bar = pane->verticalScrollBar();
            EXPECT_TRUE(bar->isVisible());
            EXPECT_GT(bar->maximum(), 0);
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
            const int labelBottom = label->mapTo(pane->viewport(), QPoint(0, label->height())).y();
            EXPECT_LE(labelBottom, pane->viewport()->height());
            EXPECT_GE(label->heightForWidth(pane->viewport()->width()), label->height() - 1);
            // Within the screen's width, no line cut off at its side.
            EXPECT_TRUE(label->wordWrap());
            EXPECT_LE(label->width(), pane->viewport()->width());
            // Return still closes it.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(&box, &enter);
            EXPECT_FALSE(box.isVisible());
        }
    }
    // A text that fits is shown as before.
    fw::qt::ScreenFitBox small(QMessageBox::Warning, QStringLiteral("Power Quorra Designer"),
                               QStringLiteral("Problem:  Analysis was not run."), QMessageBox::Ok);
    small.SetScreenArea(QRect(0, 0, 1024, 768));
    small.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(small.TextPane(), nullptr);
    EXPECT_LT(small.height(), 300);
}

// A box a little shorter than the screen but taller than the room a title bar leaves: it scrolls
// too, so that its buttons stay on the screen with the frame above them. Every text whose box
// would be within two lines of the screen's height is tried.
TEST(QtReporting, ABoxAsTallAsTheScreenLeavesRoomForItsTitleBar) {
    fw::qt::QtUi ui;
    const QRect area(0, 0, 1024, 768);
    auto textOf = [](int entries) {
        QString text = QStringLiteral("Problem:  Analysis > Start will not run this design:\n");
        for (int i = 1; i <= entries; ++i) text += QStringLiteral("\nThe value of entry %1 is refused.").arg(i);
        return text;
    };
    int tried = 0;
    for (int entries = 1; entries < 200; ++entries) {
        // Its own height, where nothing limits it.
        fw::qt::ScreenFitBox free(QMessageBox::Warning, QStringLiteral("Power Quorra Designer"), textOf(entries),
                                  QMessageBox::Ok);
        free.SetScreenArea(QRect(0, 0, 1024, 100000));
        free.show();
        QCoreApplication::processEvents();
        const int line = free.fontMetrics().height();
        const int natural = free.height();
        free.close();
        if (natural <= area.height() - 2 * line) continue;
        if (natural > area.height()) break;
        SCOPED_TRACE(entries);
        ++tried;
        fw::qt::ScreenFitBox box(QMessageBox::Warning, QStringLiteral("Power Quorra Designer"), textOf(entries),
                                 QMessageBox::Ok);
        box.SetScreenArea(area);
        box.show();
        QCoreApplication::processEvents();
        EXPECT_NE(box.TextPane(), nullptr) << natural;
        const QRect g = box.frameGeometry();
        EXPECT_TRUE(area.contains(g)) << g.y() << " " << g.height();
        // The title bar's room is the box's to keep, above it or below, wherever it is placed.
        EXPECT_LE(g.height() + 2 * line, area.height()) << g.y() << " " << g.height();
        QAbstractButton* ok = box.button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        EXPECT_TRUE(area.contains(okOnScreen)) << okOnScreen.y();
        box.close();
    }
    EXPECT_GT(tried, 0);
}

class PostFrame : public fw::FrameWnd {
public:
    void OnPostedMessage(UINT m, intptr_t w, intptr_t) override {
        received.push_back({m, w});
        onUiThread &= fw::IsUiThread();
    }
    std::vector<std::pair<UINT, intptr_t>> received;
    bool onUiThread = true;
};

TEST(QtReporting, PostsFromWorkersAreHandledOnTheUiThreadInOrder) {
    fw::qt::QtUi ui;
    PostFrame frame;
    ASSERT_TRUE(frame.LoadFrame(101));
    ui.sink.SetFrame(&frame);
    std::thread worker([] {
        for (int i = 0; i < 100; ++i) fw::GetReportSink().PostToMainWindow(0x8001, i, 0);
        fw::GetReportSink().PostToMainWindow(0x8002, 0, 0);
    });
    worker.join();
    while (frame.received.size() < 101) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(frame.received.size(), 101u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(frame.received[i].second, i);
    EXPECT_EQ(frame.received.back().first, 0x8002u);
    EXPECT_TRUE(frame.onUiThread);
    ui.sink.SetFrame(nullptr);
    frame.DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A worker's question is asked on the user-interface thread, and the worker
// waits for the answer while that thread waits for the worker.
TEST(QtReporting, WorkerQuestionsAreAskedOnTheUiThread) {
    fw::qt::QtUi ui;
    std::atomic<bool> sawBox{false};
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            sawBox = box->text() == QStringLiteral("Continue?");
            box->button(QMessageBox::Yes)->click();
        }
    });
    closer.start(10);
    fw::Event done(true);
    bool answer = false;
    std::thread worker([&] {
        answer = fw::GetReportSink().AskYesNo("Continue?");
        done.Set();
    });
    EXPECT_TRUE(fw::WaitServingUi(done));
    worker.join();
    EXPECT_TRUE(sawBox);
    EXPECT_TRUE(answer);
}

TEST(QtFileDialogFilters, FrameworkFiltersBecomeQtFilters) {
    EXPECT_EQ(fw::qt::QtFileDialogs::ToQtFilter("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"),
              QStringLiteral("Text Files (*.txt);;All Files (*.*)"));
    EXPECT_EQ(fw::qt::QtFileDialogs::ToQtFilter("Files (*.SEF)|*.SEF|All Files (*.*)|*.*||"),
              QStringLiteral("Files (*.SEF);;All Files (*.*)"));
    EXPECT_EQ(fw::qt::QtFileDialogs::ToQtFilter("Designs|*.SEF;*.sef||"), QStringLiteral("Designs (*.SEF *.sef)"));
}

TEST(QtText, Windows1252RoundTrip) {
    std::string s = "\x80 5\xB5H \xE9t\xE9 \x96";
    QString q = fw::qt::ToQ(s);
    EXPECT_EQ(q, QString::fromUtf8("€ 5µH été –"));
    EXPECT_EQ(fw::qt::FromQ(q), s);
    EXPECT_EQ(fw::qt::FromQ(QString::fromUtf8("Ω")), "?");
}

}  // namespace

/*
 * Implements the platform services on Qt: windows and dialogs, timers, file dialogs, clipboard,
 * printing, single-instance signalling and user messages, all bundled in QtUi. QtUi's constructor
 * installs them as the current services and report sink and marks this thread as the UI thread. It
 * opens cross-thread UI calls, with a waker that queues ServeUiCalls on the application, and hooks
 * idle time to the dispatcher's aboutToBlock. A registry maps platform Window objects to widgets
 * so that dialogs and menus find Qt parents. Message boxes run through CallOnUiThread and
 * ScreenFitBox, which moves the text of an overtall box into a scroll pane.
 */
#include "qt/QtServices.h"

#include <algorithm>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

#include "platform/core/Archive.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/System.h"
#include "platform/ui/UiThread.h"
#include "qt/QtCanvas.h"
#include "qt/QtDialog.h"
#include "qt/QtFrame.h"
#include "qt/QtScreenPlace.h"
#include "qt/QtText.h"
#include "resources/StringTable.h"

namespace fw::qt {

namespace {

std::map<const Window*, QWidget*>& Registry() {
    // The map is a function-local static created on first use. Entries are keyed by the platform
    // object's address and removed on unregister or when the widget is destroyed.
    static std::map<const Window*, QWidget*> r;
    return r;
}

QWidget* ActiveParent() {
    // A running modal dialog is preferred so that new boxes stack above it; otherwise the active
    // window is used, which may be null.
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    return QApplication::activeWindow();
}

QString Caption() {
    // An unknown string id gives an empty caption rather than a null pointer.
    const char* s = res::FindString(57344);
    return ToQ(s ? s : "");
}

}  // namespace

void FitCaption(QMessageBox& box) {
    // A box as narrow as a short message elides its caption in the title
    // bar: the grid gets a strut as wide as the caption and the title bar's
    // buttons.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const int width = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle()) + 160;
    // The strut sits in a new last row that spans every column at zero height, so it widens the
    // box without making it taller.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

QMessageBox::Icon IconFor(const std::string& text) {
    // The program's own news (a run went well, logging is on) is no warning.
    for (unsigned id : {53001u, 53010u}) {
        const char* s = res::FindString(id);
        if (s && text == s) return QMessageBox::Information;
    }
    return QMessageBox::Warning;
}

bool ScreenFitBox::event(QEvent* e) {
    // The base class handles the event first, since that is where the box resizes itself. fitted_
    // is the size FitToScreen settled on, and it is restored only once a pane exists.
    const bool handled = QMessageBox::event(e);
    // A font, style or layout change makes the box size itself to its text again, the pane left out.
    if (pane_ && fitted_.isValid() && size() != fitted_) setFixedSize(fitted_);
    return handled;
}

void ScreenFitBox::showEvent(QShowEvent* e) {
    // The box sizes itself to its text first; what it then lacks of the screen comes off the text.
    QMessageBox::showEvent(e);
    FitToScreen();
}

void ScreenFitBox::FitToScreen() {
    QRect area = area_;
    if (!area.isValid()) area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // The window manager's frame is unknown until the box is mapped: room for a title bar.
    const int frame = std::max(frameGeometry().height() - height(), 2 * fontMetrics().height() + 8);
    const int room = area.height() - frame;
    auto* grid = qobject_cast<QGridLayout*>(layout());
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // A pane is built at most once per box, only when the box is taller than the room, and only
    // when the box's text label sits in its grid.
    if (!pane_ && height() > room && grid && label && grid->indexOf(label) >= 0) {
        int row = 0, column = 0, rows = 1, columns = 1;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        const int textWidth = label->width(), textHeight = label->height();
        // rest is everything except the text: buttons, icon and margins. It keeps its full height.
        const int rest = height() - textHeight;
        // The box's own label, which it re-sizes (and unwraps) as it sees fit, steps aside for
        // a copy in the pane; it keeps the text the box reports.
        grid->removeWidget(label);
        label->hide();
        auto* text = new QLabel(label->text());
        text->setObjectName(QStringLiteral("pq_msgbox_text"));
        text->setTextFormat(label->textFormat());
        text->setTextInteractionFlags(label->textInteractionFlags());
        text->setAlignment(label->alignment());
        text->setContentsMargins(label->contentsMargins());
        // Word wrap keeps the copy within the pane's width, since the pane has no horizontal bar.
        text->setWordWrap(true);
        pane_ = new QScrollArea(this);
        pane_->setObjectName(QStringLiteral("pq_msgbox_pane"));
        pane_->setFrameShape(QFrame::NoFrame);
        pane_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        pane_->setWidgetResizable(true);
        pane_->setWidget(text);
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pane_);
        // The pane takes the room the rest leaves, but never less than three lines: with room 700
        // and rest 120 it is 580 high.
        const int paneHeight = std::max(fontMetrics().height() * 3, room - rest);
        pane_->setFixedSize(textWidth + bar, paneHeight);
        grid->addWidget(pane_, row, column, rows, columns);
        // The box widens by the scroll bar's extent, and its height becomes the rest plus the
        // pane: 120+580 = 700, exactly the room.
        fitted_ = QSize(width() + bar, rest + paneHeight);
        setFixedSize(fitted_);
        // Activating the layout applies the new cell now, before the box is placed.
        layout()->activate();
    }
    // On the screen with its title bar: where the box was placed for its full height it may
    // have run off the bottom.
    PlaceFrameInArea(this, area);
    // FitToScreen runs on every show, but the keeper is attached only once.
    KeepFrameOnScreen(this, area);
}

namespace {

// A canvas for measuring text in the dialog font.
struct MeasureSurface {
    // The image is declared before the painter, so it is built first and destroyed last; the
    // painter draws on this 1×1 image.
    QImage image{1, 1, QImage::Format_ARGB32_Premultiplied};
    QPainter painter{&image};
};

// MeasureSurface is the first base, so its image and painter exist before QtCanvas receives the
// painter.
class MeasuringCanvas : private MeasureSurface, public QtCanvas {
public:
    MeasuringCanvas() : QtCanvas(painter, {1, 1}, image.logicalDpiX(), image.logicalDpiY()) {
        // Text is measured at the dialog font's pixel size.
        SetDefaultFontHeight(DialogFont().pixelSize());
    }
};

}  // namespace

QWidget* WidgetOf(const Window* w) {
    if (!w) return nullptr;
    auto it = Registry().find(w);
    // A null or unregistered window gives null, which callers treat as no parent or replace with
    // the active one.
    return it == Registry().end() ? nullptr : it->second;
}

// Registering the same object again replaces its widget.
void RegisterWidget(const Window* w, QWidget* widget) { Registry()[w] = widget; }

void UnregisterWidget(const Window* w) { Registry().erase(w); }

// ---------------------------------------------------------------------------

int QtWindowSystem::RunModal(Dialog& dlg) {
    // A dialog without a form returns -1 and shows nothing.
    if (!dlg.GetForm()) return -1;
    QWidget* parent = WidgetOf(dlg.GetParent());
    if (!parent) parent = ActiveParent();
    // The result stays IDCANCEL unless the dialog ended, for example when the window closes
    // without ending it.
    int result = IDCANCEL;
    {
        QtDialog window(dlg, parent, true);
        RegisterWidget(&dlg, &window);
        // A dialog that already ended while being built is never shown; exec otherwise runs a
        // nested loop until the window closes.
        if (!dlg.IsEnded()) window.exec();
        if (dlg.IsEnded()) result = dlg.GetResult();
        // The entry is removed inside the scope, before the QtDialog is destroyed, so the registry
        // never points at a destroyed stack widget.
        UnregisterWidget(&dlg);
    }
    return result;
}

bool QtWindowSystem::CreateModeless(Dialog& dlg, Window* parent) {
    if (!dlg.GetForm()) return false;
    auto* window = new QtDialog(dlg, WidgetOf(parent), false);
    RegisterWidget(&dlg, window);
    // The modeless dialog unregisters itself when its widget is destroyed.
    QObject::connect(window, &QObject::destroyed, [&dlg] { UnregisterWidget(&dlg); });
    return true;
}

bool QtWindowSystem::CreateFrame(FrameWnd& frame) {
    auto* window = new QtFrame(frame);
    frame.AttachFrameHost(window);
    RegisterWidget(&frame, window);
    QObject::connect(window, &QObject::destroyed, [&frame] { UnregisterWidget(&frame); });
    QRect g = window->geometry();
    // The model's geometry starts out as the new window's.
    frame.SetGeometryFromHost(FromQRect(g), {0, 0}, {0, 0});
    return true;
}

UINT QtWindowSystem::TrackPopupMenu(const Menu& popup, Point screen, Window& owner) {
    QMenu menu(WidgetOf(&owner));
    // fill recurses into each popup so that nested submenus keep their shape; separators and
    // popups carry no id.
    std::function<void(QMenu*, const std::vector<MenuItem>&)> fill = [&](QMenu* m, const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            if (item.kind == MenuItem::Separator) m->addSeparator();
            else if (item.kind == MenuItem::Popup) fill(m->addMenu(ToQ(item.text)), item.items);
            else {
                QAction* a = m->addAction(ToQ(item.text));
                a->setData(item.id);
                a->setEnabled(item.enabled);
            }
        }
    };
    fill(&menu, popup.items);
    QAction* chosen = menu.exec(QPoint(screen.x, screen.y));
    // A dismissed menu gives 0; otherwise the result is the chosen item's id.
    return chosen ? chosen->data().toUInt() : 0;
}

Rect QtWindowSystem::GetWorkArea() {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen, the work area is a fixed 1024×768 rectangle at the origin.
    return s ? FromQRect(s->availableGeometry()) : Rect{0, 0, 1024, 768};
}

DialogUnits QtWindowSystem::GetDialogBaseUnits() { return DialogBaseUnitsOf(DialogFont()); }

Size QtWindowSystem::GetIconSize() {
    // Large icons are square, so one metric gives both sides.
    int s = QApplication::style()->pixelMetric(QStyle::PM_LargeIconSize);
    return {s, s};
}

// The window is ignored; each call makes a fresh canvas on its own image.
std::unique_ptr<Canvas> QtWindowSystem::GetMeasuringCanvas(Window&) { return std::make_unique<MeasuringCanvas>(); }

void QtWindowSystem::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

// Override cursors stack, so each BeginWaitCursor needs its own EndWaitCursor.
void QtWindowSystem::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

int QtWindowSystem::AskYesNoCancel(const std::string& text) {
    int answer = IDCANCEL;
    // The lambda writes answer by reference, and answer is read only after CallOnUiThread returns.
    CallOnUiThread([&] {
        ScreenFitBox box(QMessageBox::Question, Caption(), ToQ(text),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, ActiveParent());
        FitCaption(box);
        int r = box.exec();
        // Closing the box counts as IDCANCEL, as does any button other than Yes or No.
        answer = r == QMessageBox::Yes ? IDYES : r == QMessageBox::No ? IDNO : IDCANCEL;
    });
    return answer;
}

void QtWindowSystem::RunIdleNow() {
    if (!onIdle) return;
    // Runs at most 16 idle passes, with counts 0 to 15, and stops at the first pass that reports
    // no more work.
    for (long n = 0; n < 16 && onIdle(n); ++n) {
    }
}

// ---------------------------------------------------------------------------

bool QtTimers::SetTimer(Window& w, UINT id, UINT elapseMs) {
    // There is one QTimer per window and id, made on first use and reused, so setting it again
    // restarts it with the new interval.
    QTimer*& t = timers_[{&w, id}];
    if (!t) {
        t = new QTimer(this);
        Window* target = &w;
        QObject::connect(t, &QTimer::timeout, this, [target, id] { target->OnTimer(id); });
    }
    // A QTimer repeats until stopped, so OnTimer fires once every interval.
    t->start(static_cast<int>(elapseMs));
    return true;
}

bool QtTimers::KillTimer(Window& w, UINT id) {
    auto it = timers_.find({&w, id});
    if (it == timers_.end()) return false;
    it->second->stop();
    // deleteLater keeps the timer object alive while any timeout currently running finishes.
    it->second->deleteLater();
    timers_.erase(it);
    return true;
}

void QtTimers::KillAll(Window& w) {
    // erase returns the next iterator, so removing entries does not break the walk.
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == &w) {
            it->second->stop();
            it->second->deleteLater();
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

// ---------------------------------------------------------------------------

QString QtFileDialogs::ToQtFilter(const std::string& filter) {
    // The filter is made of name|pattern pairs: "Text files|*.txt;*.log|" becomes "Text files
    // (*.txt *.log)", and the trailing empty part is dropped.
    QStringList parts = ToQ(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i], pattern = parts[i + 1];
        // An empty name ends the list, as a double bar does.
        if (name.isEmpty()) break;
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A name that already contains a parenthesis is kept as written.
        out << (name.contains(QLatin1Char('(')) ? name : name + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

// The folder the dialog opens in, then the file it proposes there.
void PlaceDialog(QFileDialog& dialog, const FileDialogRequest& r) {
    if (!r.initialFolder.empty()) dialog.setDirectory(PathToQ(r.initialFolder));
    if (!r.initialPath.empty()) dialog.selectFile(PathToQ(r.initialPath));
}

}  // namespace

bool QtFileDialogs::GetOpenFileName(const FileDialogRequest& r, std::string& path) {
    QFileDialog dialog(ActiveParent(), ToQ(r.title), QString(), ToQtFilter(r.filter));
    PlaceDialog(dialog, r);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Cancel or an empty selection returns false and leaves path untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = PathFromQ(dialog.selectedFiles().front());
    return true;
}

bool QtFileDialogs::GetSaveFileName(const FileDialogRequest& r, std::string& path) {
    QFileDialog dialog(ActiveParent(), ToQ(r.title), QString(), ToQtFilter(r.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(ToQ(r.defaultExtension));
    // The overwrite confirmation is shown exactly when the request asks for it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
    PlaceDialog(dialog, r);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = PathFromQ(dialog.selectedFiles().front());
    return true;
}

bool QtClipboard::SetImage(const Image& image) {
    QClipboard* c = QGuiApplication::clipboard();
    // A null image is refused, and so is a request when there is no clipboard.
    if (!c || image.IsNull()) return false;
    c->setImage(ToQImage(image));
    return true;
}

bool QtClipboard::SetText(const std::string& text) {
    QClipboard* c = QGuiApplication::clipboard();
    if (!c) return false;
    c->setText(ToQ(text));
    return true;
}

// ---------------------------------------------------------------------------

QtPrintService::QtPrintService() : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

QtPrintService::~QtPrintService() = default;

bool QtPrintService::PrintSetup() {
    // With a PDF path set, page setup is skipped and counts as accepted.
    if (!pdfPath_.empty()) return true;
    QPageSetupDialog dialog(printer_.get(), ActiveParent());
    return dialog.exec() == QDialog::Accepted;
}

namespace {

constexpr const char* kPrintFailed = "Problem:  The page could not be printed.\nThe printer or the output file could not be opened.";

PrintInfo PageInfo(QPrinter& printer, bool preview) {
    PrintInfo info;
    info.preview = preview;
    QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    // The draw area is the page's paintable rectangle in printer pixels at the current resolution,
    // with its origin at 0,0.
    info.drawArea = Rect{0, 0, paint.width(), paint.height()};
    return info;
}

// Draws the prepared job's pages; the drawing area is the page's as the
// printer now has it (the print dialog may have changed printer or paper).
bool RenderPrepared(QPrinter& printer, Printable& job, PrintInfo info) {
    PrintInfo page = PageInfo(printer, info.preview);
    info.drawArea = page.drawArea;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    QtCanvas canvas(painter, {info.drawArea.Width(), info.drawArea.Height()}, printer.resolution(),
                    printer.resolution());
    job.OnBeginPrinting(canvas, info);
    // Pages run from 1 to the maxPage set by OnPreparePrinting, and each page after the first
    // starts a new sheet.
    for (info.currentPage = 1; info.currentPage <= info.maxPage; ++info.currentPage) {
        if (info.currentPage > 1) printer.newPage();
        job.OnPrint(canvas, info);
    }
    // The loop leaves currentPage one past the end, so it is set back to the last page for
    // OnEndPrinting.
    info.currentPage = info.maxPage;
    job.OnEndPrinting(canvas, info);
    return painter.end();
}

}  // namespace

bool QtPrintService::Render(QPrinter& printer, Printable& job, bool preview) {
    PrintInfo info = PageInfo(printer, preview);
    // A job that declines preparation draws nothing.
    if (!job.OnPreparePrinting(info)) return false;
    return RenderPrepared(printer, job, info);
}

void QtPrintService::SetResolution(int dpi) { printer_->setResolution(dpi); }

std::string QtPrintService::TakeProposal() {
    std::string p;
    // Swapping empties the stored proposal, so each proposal serves at most one job.
    p.swap(proposal_);
    return p;
}

bool QtPrintService::Print(Printable& job, const std::string& documentName, bool showDialog) {
    failed_ = false;
    printer_->setDocName(ToQ(documentName));
    // The one printer keeps the last job's output file: a job that prints to
    // a file (the last one did, or there is no printer but a file) offers
    // its own instead.
    const std::string proposal = TakeProposal();
    if (!proposal.empty() && (!printer_->outputFileName().isEmpty() || QPrinterInfo::availablePrinters().isEmpty()))
        printer_->setOutputFileName(PathToQ(proposal));
    PrintInfo info = PageInfo(*printer_, false);
    // Preparation runs before the dialog, so the job's page facts, such as noPageNumbers, can
    // shape it.
    if (!job.OnPreparePrinting(info)) return false;
    // A PDF path overrides the printer and skips the dialog.
    if (!pdfPath_.empty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(PathToQ(pdfPath_));
    } else if (showDialog) {
        QPrintDialog dialog(printer_.get(), ActiveParent());
        if (info.noPageNumbers) dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        // hidePrintToFile is not honoured here: on this platform printing to
        // a PDF file is an ordinary printer, not a printer-data file.
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    // The printer writes its output file in place, which root may do to any file: one its owner
    // has made read-only is kept, as a save keeps it.
    std::string readOnly;
    // MayReplaceFile supplies in readOnly the reason that is appended to the message.
    if (!printer_->outputFileName().isEmpty() && !MayReplaceFile(PathFromQ(printer_->outputFileName()), &readOnly)) {
        failed_ = true;
        MessageBox(std::string(kPrintFailed) + "\n" + readOnly, MB_ICONEXCLAMATION);
        return false;
    }
    // failed_ stays false on success, on a declined preparation and on a cancelled dialog; it is
    // set only when output could not be produced.
    if (RenderPrepared(*printer_, job, info)) return true;
    // The printer or the output file could not be opened: the user asked for
    // a page and gets none, so say so.
    failed_ = true;
    MessageBox(kPrintFailed, MB_ICONEXCLAMATION);
    return false;
}

void QtPrintService::SizePreview(QPrintPreviewDialog& dialog, const QRect& workArea) {
    // The preview takes 90% of the work area each way, centred: a 1920×1080 area gives 1728×972.
    QRect r(QPoint(), workArea.size() * 9 / 10);
    r.moveCenter(workArea.center());
    dialog.setGeometry(r);
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>()) view->fitToWidth();
}

bool QtPrintService::PrintPreview(Printable& job, const std::string& documentName) {
    printer_->setDocName(ToQ(documentName));
    // A preview discards any pending file proposal.
    TakeProposal();
    if (!pdfPath_.empty()) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(PathToQ(pdfPath_));
        // With a PDF path, the preview is rendered straight to that file, with no dialog.
        return Render(*printer_, job, true);
    }
    QPrintPreviewDialog dialog(printer_.get(), ActiveParent());
    // The dialog asks for a render whenever it needs pages, and each render prepares the job
    // again.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&job](QPrinter* p) { Render(*p, job, true); });
    QScreen* screen = QGuiApplication::primaryScreen();
    SizePreview(dialog, screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    dialog.exec();
    // A preview returns true whatever the dialog's outcome.
    return true;
}

// ---------------------------------------------------------------------------

QtInstanceGuard::~QtInstanceGuard() {
    if (server_) server_->close();
}

InstanceGuard::Result QtInstanceGuard::Acquire(const std::string& name) { return InstanceLock::Acquire(name); }

std::string QtInstanceGuard::SocketPath(const std::string& windowClass) { return RuntimeDirectory() + windowClass; }

bool QtInstanceGuard::IsRunning(const std::string& windowClass) {
    QLocalSocket s;
    s.connectToServer(PathToQ(SocketPath(windowClass)));
    // A connection within 500 ms means another instance is listening.
    if (!s.waitForConnected(500)) return false;
    s.disconnectFromServer();
    return true;
}

bool QtInstanceGuard::BringToFront(const std::string& windowClass) {
    QLocalSocket s;
    s.connectToServer(PathToQ(SocketPath(windowClass)));
    if (!s.waitForConnected(1000)) return false;
    s.write("front\n");
    bool written = s.waitForBytesWritten(1000);
    s.disconnectFromServer();
    // Waiting for the disconnect lets the written line go out before the socket is destroyed.
    if (s.state() != QLocalSocket::UnconnectedState) s.waitForDisconnected(1000);
    return written;
}

bool QtInstanceGuard::Listen(const std::string& windowClass, std::function<void()> onBringToFront) {
    onBringToFront_ = std::move(onBringToFront);
    // The server is made only once; later calls replace the callback and try listening again.
    if (!server_) {
        server_ = new QLocalServer(this);
        // UserAccessOption restricts the socket to the user running this process.
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* c = server_->nextPendingConnection()) {
                auto handle = [this, c] {
                    // pqDone makes each connection trigger the callback at most once, although
                    // handle runs on every readyRead and again on disconnect.
                    if (c->property("pqDone").toBool()) return;
                    QByteArray data = c->readAll();
                    // The received data only needs to contain the word, so a longer message still
                    // counts.
                    if (data.contains("front")) {
                        c->setProperty("pqDone", true);
                        if (onBringToFront_) onBringToFront_();
                    }
                };
                QObject::connect(c, &QLocalSocket::readyRead, this, handle);
                QObject::connect(c, &QLocalSocket::disconnected, this, [c, handle] {
                    handle();
                    c->deleteLater();
                });
                // Data that arrived before the connections were made is handled at once.
                if (c->bytesAvailable()) handle();
            }
        });
    }
    if (server_->isListening()) return true;
    // The socket lives in the runtime directory, named after the window class.
    QString path = PathToQ(SocketPath(windowClass));
    if (server_->listen(path)) return true;
    // A socket left behind by an instance that died: this process holds the
    // instance lock, so nobody else is listening there.
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

// ---------------------------------------------------------------------------

void QtReportSink::MessageBox(const std::string& text) {
    // The caption is copied at call time, and an empty one falls back to the program's caption.
    std::string caption = caption_;
    CallOnUiThread([&] {
        ScreenFitBox box(IconFor(text), caption.empty() ? Caption() : ToQ(caption), ToQ(text), QMessageBox::Ok,
                        ActiveParent());
        FitCaption(box);
        box.exec();
    });
}

bool QtReportSink::AskYesNo(const std::string& text) {
    bool yes = false;
    std::string caption = caption_;
    CallOnUiThread([&] {
        ScreenFitBox box(QMessageBox::Question, caption.empty() ? Caption() : ToQ(caption), ToQ(text),
                        QMessageBox::Yes | QMessageBox::No, ActiveParent());
        FitCaption(box);
        yes = box.exec() == QMessageBox::Yes;
    });
    return yes;
}

bool QtReportSink::AskOkCancel(const std::string& text) {
    bool ok = false;
    std::string caption = caption_;
    CallOnUiThread([&] {
        // Ok/Cancel questions carry a warning icon rather than a question icon.
        ScreenFitBox box(QMessageBox::Warning, caption.empty() ? Caption() : ToQ(caption), ToQ(text),
                        QMessageBox::Ok | QMessageBox::Cancel, ActiveParent());
        FitCaption(box);
        ok = box.exec() == QMessageBox::Ok;
    });
    return ok;
}

void QtReportSink::Beep() {
    CallOnUiThread([] { QApplication::beep(); });
}

bool QtReportSink::PostToMainWindow(uint32_t message, intptr_t wParam, intptr_t lParam) {
    // The frame pointer is read atomically, so posts may come from any thread; with no frame the
    // post fails.
    FrameWnd* f = frame_.load();
    return f && f->PostMessage(message, wParam, lParam);
}

// ---------------------------------------------------------------------------

QtUi::QtUi() {
    Services s;
    s.windows = &windows;
    s.timers = &timers;
    s.files = &files;
    s.printing = &printing;
    s.instances = &instances;
    s.clipboard = &clipboard;
    // The previous services and sink are kept so the destructor can restore them.
    previous_ = InstallServices(s);
    previousSink_ = SetReportSink(&sink);
    SetUiThread();
    OpenUiCalls();
    SetUiWaker([] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { ServeUiCalls(); }, Qt::QueuedConnection);
    });
    // Idle time: whenever the loop is about to wait for events.
    idleHook_ = new QObject;
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, idleHook_, [this] {
            // The static guard stops onIdle from re-entering if it runs a nested loop that blocks
            // again; the guard is shared by all QtUi objects.
            static bool inIdle = false;
            if (inIdle || !windows.onIdle) return;
            inIdle = true;
            // Each wait gives a single pass with count 0, whereas RunIdleNow gives up to 16.
            windows.onIdle(0);
            inIdle = false;
        });
    }
}

QtUi::~QtUi() {
    // The idle hook goes first so that no idle call arrives during teardown; the rest is undone in
    // the reverse of the constructor's order.
    delete idleHook_;
    CloseUiCalls();
    SetUiWaker(nullptr);
    SetReportSink(previousSink_);
    RestoreServices(previous_);
}

}  // namespace fw::qt

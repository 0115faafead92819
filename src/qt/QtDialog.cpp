/*
 * Shows a dialog model as a Qt window. The constructor has the model lay out its controls in
 * dialog units of the dialog font, builds one widget per control and attaches itself as the
 * model's host. After that, user actions on widgets go to the model's User* calls, and the model's
 * host calls go back through SyncControl to the widgets. The syncing_ flag stops widget signals
 * raised by that push from echoing back as user input. The destroyed_ flag keeps the model's
 * DestroyWindow to a single call, and keeps late events from reaching an ended model.
 */
#include "qt/QtDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "qt/QtCanvas.h"
#include "qt/QtScreenPlace.h"
#include "qt/QtText.h"

namespace fw::qt {

namespace {

// The dynamic property that tags each control's widget with its control id; IdOf reads it back.
constexpr const char* kIdProperty = "pqControlId";

// Static texts show "&" as the access-key mark unless told otherwise.
QString LabelText(const std::string& text, unsigned style) {
    // Otherwise each "&" is dropped and the character after it is kept, so "&File" shows "File"
    // and "A&&B" shows "A&B"; a "&" at the very end stays.
    if (style & kNoPrefix) return ToQ(text);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return ToQ(out);
}

// Multi-line fields keep "\r\n" line ends in the model.
QString EditToQ(const std::string& text) {
    // Drops a '\r' only where a '\n' follows, so "a\r\nb" becomes "a\nb" for the widget.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return ToQ(out);
}

std::string EditFromQ(const QString& text) {
    // The reverse of EditToQ: each '\n' becomes "\r\n", so "a\nb" becomes "a\r\nb".
    std::string in = FromQ(text), out;
    for (char c : in) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

UINT MouseFlags(const QMouseEvent* e) {
    // Built from the buttons held during the event, not from the one that changed, plus Shift and
    // Ctrl.
    UINT f = 0;
    if (e->buttons() & Qt::LeftButton) f |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) f |= MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) f |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// An owner-drawn button: the dialog draws it. It does not erase its
// background: it is drawn over what the dialog shows beneath it.
class OwnerDrawButton : public QAbstractButton {
public:
    OwnerDrawButton(Dialog& model, int id, QWidget* parent) : QAbstractButton(parent), model_(model), id_(id) {
        // Tracking makes moves with no button held reach mouseMoveEvent, so the model can set the
        // cursor on hover.
        setMouseTracking(true);
    }

protected:
    // The dialog decides the cursor over its drawn buttons (a picture that
    // opens on a click shows the hand): it sees the moves in its own client
    // pixels, and the button shows the dialog's cursor.
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint at = mapToParent(e->position().toPoint());
        model_.UserMouse(MouseEvent::Move, {at.x(), at.y()}, MouseFlags(e));
        QAbstractButton::mouseMoveEvent(e);
        e->accept();
    }
    void paintEvent(QPaintEvent*) override {
        // Drawn off-screen on the dialog's window colour, so the model draws over a known
        // background and the result is copied in one step.
        QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
        buffer.fill(parentWidget() ? parentWidget()->palette().color(QPalette::Window) : Qt::lightGray);
        {
            // The inner block ends this painter on the buffer before the buffer is copied to the
            // widget.
            QPainter p(&buffer);
            QtCanvas canvas(p, {width(), height()}, logicalDpiX(), logicalDpiY(), &buffer);
            model_.OnDrawItem(id_, canvas, Rect{0, 0, width(), height()});
        }
        QPainter(this).drawImage(0, 0, buffer);
    }

private:
    Dialog& model_;
    int id_;
};

// A group box as the forms are laid out for: the title sits on the frame's
// top line, so that the first row of controls a form puts below the title
// lies inside the frame (a style that puts the title above the frame would
// run its top line through that row).
class FormGroupBox : public QGroupBox {
public:
    explicit FormGroupBox(QWidget* parent) : QGroupBox(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics fm(font());
        // The frame's top line runs through the middle of the title's line height; a 13 px font
        // puts it at y = 6.
        const int top = fm.height() / 2;
        // Two pixels are kept free on the right and bottom for the lighter copy drawn one pixel
        // down and right, which gives the etched look.
        const QRect frame(0, top, width() - 2, height() - top - 2);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(frame);
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(frame.translated(1, 1));
        const QString text = title();
        if (text.isEmpty()) return;
        // The title starts 6 px in, with 2 px of margin each side, and is clipped to the box width
        // less 8.
        const QRect label(6, 0, std::min(fm.horizontalAdvance(text) + 4, width() - 8), fm.height());
        // Filling the title's rectangle erases the frame line under the text.
        p.fillRect(label, palette().brush(QPalette::Window));
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
};

}  // namespace

QFont DialogFont() {
    QFont f(QStringLiteral("Liberation Sans"));
    // A pixel size, so the font, and with it every form's layout, doesn't change with the screen's
    // DPI.
    f.setPixelSize(11);
    return f;
}

DialogUnits DialogBaseUnitsOf(const QFont& font) {
    QFontMetrics fm(font);
    int width52 = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // width52 / 26 is twice the mean letter width; adding 1 and halving rounds it. A width52 of
    // 338 gives 13, then 7; a width52 of 312 gives 12, then 6. The height is the font's line
    // height.
    return {(width52 / 26 + 1) / 2, fm.height()};
}

QtDialog::QtDialog(Dialog& model, QWidget* parent, bool modal) : QDialog(parent), model_(model), modal_(modal) {
    // The font is set first: the base units passed to BuildControls come from font().
    setFont(DialogFont());
    const FormTable* form = model_.GetForm();
    bool noCaption = form && (form->style & kFormNoCaption);
    // Only a modeless form without a caption becomes a tool window; a modal one stays a dialog
    // either way.
    Qt::WindowFlags flags = modal ? Qt::Dialog : (noCaption ? Qt::Tool : Qt::Dialog);
    if (noCaption) flags |= Qt::FramelessWindowHint;
    else flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    setWindowFlags(flags);
    setModal(modal);
    if (!modal) setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);

    // The model lays out its controls before BuildWidgets, which creates one widget per control in
    // the model's order.
    model_.BuildControls(DialogBaseUnitsOf(font()), {0, 0}, {0, 0});
    BuildWidgets();
    model_.AttachDialogHost(this);
    setWindowTitle(ToQ(model_.GetWindowText()));
    GeometryChanged();
    KeepFrameOnScreen(this);
    // Focus moves anywhere in the application are reported to the model only for this window (see
    // OnFocusChanged).
    focusConnection_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });

    // InitDialog may change controls, so each widget is synced again afterwards, and the model's
    // chosen focus is applied.
    model_.InitDialog();
    for (const auto& c : model_.Controls()) SyncControl(*c);
    if (model_.GetFocusId()) FocusChanged(model_.GetFocusId());
}

QtDialog::~QtDialog() {
    // The widgets that go with this window move the focus as they go.
    disconnect(focusConnection_);
    // Destroy may already have told the model; this keeps DestroyWindow from being called a second
    // time.
    if (!destroyed_) {
        destroyed_ = true;
        model_.DestroyWindow();
    }
}

void QtDialog::BuildWidgets() {
    for (const auto& cp : model_.Controls()) {
        const Control& c = *cp;
        const int id = c.GetDlgCtrlID();
        const unsigned style = c.GetStyle();
        QWidget* w = nullptr;
        switch (c.GetKind()) {
        case ControlKind::Static: {
            auto* l = new QLabel(this);
            // Static texts are top-aligned; kCenter wins over kRight.
            Qt::Alignment a = (style & kCenter) ? Qt::AlignHCenter : (style & kRight) ? Qt::AlignRight : Qt::AlignLeft;
            l->setAlignment(a | Qt::AlignTop);
            // Word wrap only for a label taller than one and a half text lines.
            l->setWordWrap(c.GetRect().Height() > QFontMetrics(font()).height() * 3 / 2);
            if (style & kSunken) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            w = l;
            break;
        }
        case ControlKind::EtchedLine: {
            auto* f = new QFrame(this);
            // A line at least as wide as tall is horizontal.
            f->setFrameShape(c.GetRect().Width() >= c.GetRect().Height() ? QFrame::HLine : QFrame::VLine);
            f->setFrameShadow(QFrame::Sunken);
            w = f;
            break;
        }
        case ControlKind::GroupBox:
            w = new FormGroupBox(this);
            break;
        case ControlKind::Edit:
            if (style & kMultiLine) {
                auto* e = new QPlainTextEdit(this);
                e->setReadOnly(style & kReadOnly);
                e->setTabChangesFocus(true);
                // textChanged also fires when SyncControl sets the text, hence the syncing_ check.
                connect(e, &QPlainTextEdit::textChanged, this, [this, e, id] {
                    if (!syncing_) model_.UserTyped(id, EditFromQ(e->toPlainText()));
                });
                w = e;
            } else {
                auto* e = new QLineEdit(this);
                e->setReadOnly(style & kReadOnly);
                e->setAlignment((style & kRight) ? Qt::AlignRight : (style & kCenter) ? Qt::AlignHCenter : Qt::AlignLeft);
                connect(e, &QLineEdit::textEdited, this, [this, id](const QString& t) {
                    if (!syncing_) model_.UserTyped(id, FromQ(t));
                });
                w = e;
            }
            break;
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* b = new QPushButton(this);
            // Enter is the dialog model's business, not the button's.
            b->setAutoDefault(false);
            b->setDefault(false);
            connect(b, &QPushButton::clicked, this, [this, id] { model_.UserClicked(id); });
            w = b;
            break;
        }
        case ControlKind::CheckBox: {
            auto* b = new QCheckBox(this);
            connect(b, &QCheckBox::clicked, this, [this, id] { model_.UserClicked(id); });
            w = b;
            break;
        }
        case ControlKind::RadioButton: {
            auto* b = new QRadioButton(this);
            // The model keeps the groups; Qt would join every radio button
            // of the window into one.
            b->setAutoExclusive(false);
            // Not exclusive, Qt unchecks a checked button clicked again, where the model keeps
            // it checked and so says nothing: the widget is set back from the model.
            connect(b, &QRadioButton::clicked, this, [this, id] {
                model_.UserClicked(id);
                if (!destroyed_) ControlChanged(id);
            });
            w = b;
            break;
        }
        case ControlKind::ComboBox: {
            auto* cb = new QComboBox(this);
            cb->setEditable(style & kDropDown);
            // activated fires only for a choice the user makes, so it needs no syncing_ check.
            connect(cb, &QComboBox::activated, this, [this, id](int i) { model_.UserSelected(id, i); });
            if (style & kDropDown)
                connect(cb, &QComboBox::editTextChanged, this, [this, id](const QString& t) {
                    if (!syncing_) model_.UserTyped(id, FromQ(t));
                });
            w = cb;
            break;
        }
        case ControlKind::ListBox: {
            auto* lb = new QListWidget(this);
            // currentRowChanged also fires on setCurrentRow and clear in SyncControl, hence the
            // syncing_ check.
            connect(lb, &QListWidget::currentRowChanged, this, [this, id](int row) {
                if (!syncing_) model_.UserSelected(id, row);
            });
            connect(lb, &QListWidget::itemDoubleClicked, this, [this, id] { model_.UserDoubleClicked(id); });
            w = lb;
            break;
        }
        case ControlKind::OwnerDrawButton: {
            auto* b = new OwnerDrawButton(model_, id, this);
            connect(b, &QAbstractButton::clicked, this, [this, id] { model_.UserClicked(id); });
            w = b;
            break;
        }
        }
        w->setProperty(kIdProperty, id);
        QRect r = ToQRect(c.GetRect());
        // A combo box keeps no more than the widget's own preferred height, even if the form's
        // rectangle is taller.
        if (c.GetKind() == ControlKind::ComboBox) r.setHeight(std::min(r.height(), w->sizeHint().height()));
        w->setGeometry(r);
        // Lowered so the controls laid inside the group's frame stay above it.
        if (c.GetKind() == ControlKind::GroupBox) w->lower();
        // IDC_STATIC controls get no id lookup entry, but every widget goes into all_, in the
        // model's control order, which SyncControl relies on.
        if (id != IDC_STATIC) widgets_[id] = w;
        all_.push_back(w);
        SyncControl(c);
    }
}

QWidget* QtDialog::ControlWidget(int id) const {
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

int QtDialog::IdOf(QWidget* w) const {
    // Walks up from inner widgets, such as an editable combo's line edit, to the control widget
    // that carries the id; 0 when none does.
    for (; w && w != this; w = w->parentWidget()) {
        QVariant v = w->property(kIdProperty);
        if (v.isValid()) return v.toInt();
    }
    return 0;
}

void QtDialog::SyncControl(const Control& c) {
    QWidget* w = nullptr;
    const auto& controls = model_.Controls();
    // A control's widget is the one at the same index in all_ as the control in the model's list.
    for (size_t i = 0; i < controls.size() && i < all_.size(); ++i)
        if (controls[i].get() == &c) w = all_[i];
    if (!w) return;
    syncing_ = true;
    w->setEnabled(c.IsWindowEnabled());
    w->setVisible(c.IsWindowVisible());
    const QString text = ToQ(c.GetWindowText());
    if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(LabelText(c.GetWindowText(), c.GetStyle()));
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Text is set only when it differs, so an unchanged push leaves the cursor and selection
        // alone.
        if (e->text() != text) e->setText(text);
        // A limit of 0 or less gives a maximum length of 32767.
        e->setMaxLength(c.GetLimitText() > 0 ? c.GetLimitText() : 32767);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        QString t = EditToQ(c.GetWindowText());
        if (pe->toPlainText() != t) pe->setPlainText(t);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(text);
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        QStringList rows;
        for (const auto& r : c.Rows()) rows << ToQ(r);
        QStringList have;
        for (int i = 0; i < cb->count(); ++i) have << cb->itemText(i);
        // The rows are rebuilt only when the list differs; the selection is then set every time.
        if (rows != have) {
            cb->clear();
            cb->addItems(rows);
        }
        cb->setCurrentIndex(c.GetCurSel());
        if (cb->isEditable() && cb->currentText() != text) cb->setEditText(text);
    } else if (auto* lb = qobject_cast<QListWidget*>(w)) {
        QStringList rows;
        for (const auto& r : c.Rows()) rows << ToQ(r);
        QStringList have;
        for (int i = 0; i < lb->count(); ++i) have << lb->item(i)->text();
        if (rows != have) {
            lb->clear();
            lb->addItems(rows);
        }
        lb->setCurrentRow(c.GetCurSel());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // Owner-drawn buttons have no text of their own; update() has the model draw them again.
        if (c.GetKind() != ControlKind::OwnerDrawButton) b->setText(text);
        if (c.GetKind() == ControlKind::CheckBox || c.GetKind() == ControlKind::RadioButton) {
            b->setCheckable(true);
            b->setChecked(c.GetCheck() != 0);
        }
        b->update();
    }
    syncing_ = false;
}

void QtDialog::OnFocusChanged(QWidget* now) {
    // Focus moving to another window, or to nothing, is ignored.
    if (destroyed_ || !now || now->window() != this) return;
    int id = IdOf(now);
    // The model hears only of a real change, so a FocusChanged push from the model doesn't come
    // back to it.
    if (id && id != model_.GetFocusId()) model_.UserFocus(id);
}

void QtDialog::TitleChanged() { setWindowTitle(ToQ(model_.GetWindowText())); }

void QtDialog::GeometryChanged() {
    Rect r = model_.GetWindowRect();
    move(r.left, r.top);
    // At least 1 by 1, even for an empty model rectangle.
    setFixedSize(std::max(1, r.Width()), std::max(1, r.Height()));
}

void QtDialog::VisibilityChanged() {
    if (!model_.IsWindowVisible()) hide();
    else if (model_.IsIconic()) showMinimized();
    else show();
}

void QtDialog::Invalidate(bool) { update(); }

void QtDialog::UpdateNow() { repaint(); }

void QtDialog::CursorChanged() {
    switch (model_.GetCursor()) {
    case CursorKind::Hand: setCursor(Qt::PointingHandCursor); break;
    case CursorKind::Wait: setCursor(Qt::WaitCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
}

void QtDialog::BringToFront() {
    raise();
    activateWindow();
}

void QtDialog::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    hide();
    // Only a modeless window deletes itself, and later; a modal one is only hidden.
    if (!modal_) deleteLater();
}

void QtDialog::ControlChanged(int id) {
    if (const Control* c = model_.GetDlgItem(id)) SyncControl(*c);
}

void QtDialog::ControlGeometryChanged(int id) {
    const Control* c = model_.GetDlgItem(id);
    QWidget* w = ControlWidget(id);
    if (c && w) w->setGeometry(ToQRect(c->GetRect()));
}

void QtDialog::FocusChanged(int id) {
    QWidget* w = ControlWidget(id);
    if (!w) return;
    w->setFocus(Qt::OtherFocusReason);
    // A single-line field gets its text selected as it takes the focus.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
}

void QtDialog::EndModal(int result) {
    // Modal: ends the dialog's exec with the result; modeless: only hides.
    if (modal_) QDialog::done(result);
    else hide();
}

void QtDialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (auto* pe = qobject_cast<QPlainTextEdit*>(focusWidget())) {
            const Control* c = model_.GetDlgItem(IdOf(pe));
            // A multi-line field with kWantReturn keeps Enter: the model isn't told.
            if (c && (c->GetStyle() & kWantReturn)) return;
        }
        e->accept();
        model_.UserPressedEnter();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        model_.UserPressedEscape();
        return;
    }
    QDialog::keyPressEvent(e);
}

void QtDialog::reject() {
    // The model decides whether Escape ends the dialog; once it has ended, nothing more is sent.
    if (!model_.IsEnded()) model_.UserPressedEscape();
}

void QtDialog::closeEvent(QCloseEvent* e) {
    // The window never closes itself: the close button acts as Escape, and the model decides.
    e->ignore();
    if (!destroyed_ && !model_.IsEnded()) model_.UserPressedEscape();
}

void QtDialog::paintEvent(QPaintEvent* e) {
    // Qt's background first, then the model paints over it in the dialog's client pixels.
    QDialog::paintEvent(e);
    QPainter p(this);
    QtCanvas canvas(p, {width(), height()}, logicalDpiX(), logicalDpiY());
    model_.OnPaint(canvas);
}

void QtDialog::mousePressEvent(QMouseEvent* e) {
    Point pt{e->position().toPoint().x(), e->position().toPoint().y()};
    // Only the left and right buttons are passed on; other buttons are dropped.
    if (e->button() == Qt::LeftButton) model_.UserMouse(MouseEvent::LButtonDown, pt, MouseFlags(e));
    else if (e->button() == Qt::RightButton) model_.UserMouse(MouseEvent::RButtonDown, pt, MouseFlags(e));
}

void QtDialog::mouseReleaseEvent(QMouseEvent* e) {
    Point pt{e->position().toPoint().x(), e->position().toPoint().y()};
    if (e->button() == Qt::LeftButton) model_.UserMouse(MouseEvent::LButtonUp, pt, MouseFlags(e));
    else if (e->button() == Qt::RightButton) model_.UserMouse(MouseEvent::RButtonUp, pt, MouseFlags(e));
}

void QtDialog::mouseDoubleClickEvent(QMouseEvent* e) {
    Point pt{e->position().toPoint().x(), e->position().toPoint().y()};
    // Only a left double click reaches the model.
    if (e->button() == Qt::LeftButton) model_.UserMouse(MouseEvent::LButtonDblClk, pt, MouseFlags(e));
}

void QtDialog::mouseMoveEvent(QMouseEvent* e) {
    Point pt{e->position().toPoint().x(), e->position().toPoint().y()};
    model_.UserMouse(MouseEvent::Move, pt, MouseFlags(e));
}

}  // namespace fw::qt

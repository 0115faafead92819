/*
 * Draws charts and hosts graph pages with Qt. QtChartSurface turns chart drawing calls into
 * QPainter work at a given vertical dpi. QtGraphPageWidget passes paint, resize, mouse and key
 * events on to a CGraphPage. QtGraphPageWindow owns that widget for the page. InstallChartDevices
 * and InstallGraphPageWindows register these factories, so that chart code and graph runs can
 * reach Qt without depending on it.
 */
#include "qt/QtChart.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QVBoxLayout>
#include <cmath>

#include "graphs/GraphPageRun.h"
#include "qt/QtCanvas.h"
#include "qt/QtText.h"

namespace fw::qt {

namespace {

QColor ToQColor(fw::Color c) { return QColor(c.r, c.g, c.b); }

}  // namespace

QFont QtChartSurface::FontOf(const chart::TextStyle& style) const {
    fw::Font f;
    f.face = "Arial";
    // Points are converted to pixels rounded to the nearest: 10 pt at 96 dpi gives (960+36)/72 =
    // 13 px. The result is never below 6 px.
    f.height = std::max(6, (style.points * dpi_ + 36) / 72);
    f.weight = style.bold ? 700 : 400;
    return ToQFont(f, f.height);
}

void QtChartSurface::Fill(const fw::Rect& r, fw::Color c) { p_.fillRect(ToQRect(r), ToQColor(c)); }

void QtChartSurface::Lines(const std::vector<chart::Segment>& lines, fw::Color c, int width, bool dotted) {
    if (lines.empty()) return;
    QPen pen(ToQColor(c));
    pen.setWidth(std::max(1, width));
    pen.setCapStyle(Qt::FlatCap);
    pen.setStyle(dotted ? Qt::DotLine : Qt::SolidLine);
    p_.setPen(pen);
    // lines_ is a buffer reused from call to call, cleared here so that only this batch is drawn.
    lines_.clear();
    for (const chart::Segment& s : lines) {
        // Whole pixels, as on any canvas: a stroke shorter than a pixel is
        // still a dot, never nothing.
        const double x0 = std::round(s.x0), y0 = std::round(s.y0), x1 = std::round(s.x1), y1 = std::round(s.y1);
        if (x0 == x1 && y0 == y1) {
            // A segment that rounds to a single point is drawn as a width-by-width square at that
            // point.
            p_.fillRect(QRectF(x0, y0, width, width), ToQColor(c));
            continue;
        }
        // Pixel centres: a one-pixel line lands on one row or column.
        lines_.emplace_back(x0 + 0.5, y0 + 0.5, x1 + 0.5, y1 + 0.5);
    }
    // All the segments go out in one drawLines call, using the pen set above.
    p_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
}

void QtChartSurface::Text(int x, int y, const std::string& text, const chart::TextStyle& style, unsigned align) {
    if (text.empty()) return;
    const QFont font = FontOf(style);
    const QFontMetrics fm(font, p_.device());
    const QString q = ToQ(text);
    const int w = fm.horizontalAdvance(q), h = fm.height();
    // The alignment moves the anchor: centred text 40 px wide at x 100 starts at 80. Top and left
    // need no shift.
    if (align & chart::kCenter) x -= w / 2;
    else if (align & chart::kRight) x -= w;
    if (align & chart::kMiddle) y -= h / 2;
    else if (align & chart::kBottom) y -= h;
    p_.setFont(font);
    p_.setPen(ToQColor(style.color));
    p_.drawText(x, y + fm.ascent(), q);
}

void QtChartSurface::VerticalText(int x, int y, const std::string& text, const chart::TextStyle& style) {
    if (text.empty()) return;
    const QFont font = FontOf(style);
    const QFontMetrics fm(font, p_.device());
    const QString q = ToQ(text);
    p_.save();
    p_.translate(x, y);
    p_.rotate(-90.0);
    p_.setFont(font);
    p_.setPen(ToQColor(style.color));
    // Once the painter is rotated, text runs upward and is centred on (x, y) in both directions.
    p_.drawText(-fm.horizontalAdvance(q) / 2, -fm.height() / 2 + fm.ascent(), q);
    p_.restore();
}

fw::Size QtChartSurface::Measure(const std::string& text, const chart::TextStyle& style) {
    const QFontMetrics fm(FontOf(style), p_.device());
    return {fm.horizontalAdvance(ToQ(text)), fm.height()};
}

// ---------------------------------------------------------------------------

QtGraphPageWidget::QtGraphPageWidget(CGraphPage& page, QWidget* parent) : QWidget(parent), page_(page) {
    // No background is erased before painting, so Paint must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button held are reported as well.
    setMouseTracking(true);
    // Focus is taken by clicks and by Tab; keyPressEvent then sees Tab because focusNextPrevChild
    // refuses to move focus.
    setFocusPolicy(Qt::StrongFocus);
}

void QtGraphPageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtChartSurface surface(painter, logicalDpiY());
    page_.Paint(surface, {width(), height()});
}

void QtGraphPageWidget::resizeEvent(QResizeEvent*) { page_.SetSize({width(), height()}); }

namespace {

fw::Point PointOf(const QMouseEvent* e) {
    return {static_cast<int>(std::floor(e->position().x())), static_cast<int>(std::floor(e->position().y()))};
}

bool Ctrl(const QMouseEvent* e) { return (e->modifiers() & Qt::ControlModifier) != 0; }

}  // namespace

void QtGraphPageWidget::mousePressEvent(QMouseEvent* e) {
    // A press takes focus, so keys that follow a click go to the page.
    setFocus(Qt::MouseFocusReason);
    switch (e->button()) {
    case Qt::LeftButton: page_.OnMouse(GraphMouse::LeftDown, PointOf(e), Ctrl(e)); break;
    case Qt::RightButton: page_.OnMouse(GraphMouse::RightDown, PointOf(e), Ctrl(e)); break;
    case Qt::MiddleButton: page_.OnMouse(GraphMouse::MiddleDown, PointOf(e), Ctrl(e)); break;
    default: break;
    }
}

void QtGraphPageWidget::mouseReleaseEvent(QMouseEvent* e) {
    switch (e->button()) {
    case Qt::LeftButton: page_.OnMouse(GraphMouse::LeftUp, PointOf(e), Ctrl(e)); break;
    case Qt::MiddleButton: page_.OnMouse(GraphMouse::MiddleUp, PointOf(e), Ctrl(e)); break;
    default: break;
    }
}

void QtGraphPageWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    switch (e->button()) {
    // A left double-click is passed on as a second LeftDown, and a middle one as a MiddleDown;
    // only the right button has its own double-click event.
    case Qt::LeftButton: page_.OnMouse(GraphMouse::LeftDown, PointOf(e), Ctrl(e)); break;
    case Qt::RightButton: page_.OnMouse(GraphMouse::RightDoubleClick, PointOf(e), Ctrl(e)); break;
    case Qt::MiddleButton: page_.OnMouse(GraphMouse::MiddleDown, PointOf(e), Ctrl(e)); break;
    default: break;
    }
}

void QtGraphPageWidget::mouseMoveEvent(QMouseEvent* e) { page_.OnMouse(GraphMouse::Move, PointOf(e), Ctrl(e)); }

void QtGraphPageWidget::keyPressEvent(QKeyEvent* e) {
    // Typed characters only; keys that type nothing (Shift, arrows) are not
    // the page's.
    if (e->key() == Qt::Key_Tab) page_.OnChar(9);
    else if (e->key() == Qt::Key_Escape) page_.OnChar(27);
    else if (!e->text().isEmpty()) page_.OnChar(e->text().at(0).unicode());
    else QWidget::keyPressEvent(e);
}

// Returning false keeps Tab and Shift+Tab inside this widget.
bool QtGraphPageWidget::focusNextPrevChild(bool) { return false; }

QtGraphPageWindow::~QtGraphPageWindow() {
    // A page held until the program's exit outlives Qt: its widget is left
    // to the end of the process then.
    if (QCoreApplication::instance()) delete widget_.data();
}

// update() only schedules a repaint; paintEvent draws it later.
void QtGraphPageWindow::Invalidate() {
    if (widget_) widget_->update();
}

std::unique_ptr<QtGraphPageWindow> MakeGraphPageWindow(CGraphPage& page, QWidget* parent) {
    auto* widget = new QtGraphPageWidget(page, parent);
    if (parent) {
        if (!parent->layout()) {
            // A zero-margin layout is added when the parent has none, so the page fills the
            // parent.
            auto* layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        parent->layout()->addWidget(widget);
        widget->show();
    }
    // The page is given the widget's current size now; later sizes arrive through resizeEvent.
    page.SetSize({widget->width(), widget->height()});
    return std::make_unique<QtGraphPageWindow>(widget);
}

void InstallChartDevices() {
    ChartDevices d;
    d.surfaceFor = [](fw::Canvas& dc) -> std::unique_ptr<chart::ChartSurface> {
        auto* canvas = dynamic_cast<QtCanvas*>(&dc);
        // Only a QtCanvas has a painter to draw on; any other canvas gets no chart surface.
        if (!canvas) return nullptr;
        return std::make_unique<QtChartSurface>(canvas->Painter(), dc.PixelsPerInchY());
    };
    d.renderImage = [](fw::Size size, const std::function<void(chart::ChartSurface&)>& paint, fw::Image& out) {
        if (size.cx <= 0 || size.cy <= 0) return false;
        QImage image(size.cx, size.cy, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) return false;
        // Off-screen images start white and are drawn at 96 dpi, whatever the screen's resolution.
        image.fill(Qt::white);
        QPainter painter(&image);
        QtChartSurface surface(painter, 96);
        paint(surface);
        // Painting is ended before the image is converted.
        painter.end();
        out = FromQImage(image);
        return !out.IsNull();
    };
    SetChartDevices(d);
}

void InstallGraphPageWindows(std::function<QWidget*()> designWindow) {
    CRunGraphPage::SetWindowFactory(
        [designWindow = std::move(designWindow)](CGraphPage& page) -> std::unique_ptr<CGraphPageWindow> {
            // With no design window, or none available now, the factory returns no window for the
            // page.
            QWidget* parent = designWindow ? designWindow() : nullptr;
            if (!parent) return nullptr;
            return MakeGraphPageWindow(page, parent);
        });
}

// Clears the factory, so later graph runs get no Qt window.
void UninstallGraphPageWindows() { CRunGraphPage::SetWindowFactory(nullptr); }

}  // namespace fw::qt

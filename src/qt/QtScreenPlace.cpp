/*
 * Keeps top-level windows inside a screen area, with the frame included. PlaceFrameInArea measures
 * the frame as the difference between the frame and client geometry. Before the window manager has
 * framed the window, it uses an allowance based on the font height instead. PlaceInArea then picks
 * the smallest move. KeepFrameOnScreen attaches at most one FrameKeeper, a child event filter that
 * re-places the window right after each show and again once the frame becomes known, with a
 * half-second fallback.
 */
#include "qt/QtScreenPlace.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "platform/ui/ScreenPlace.h"

namespace fw::qt {

namespace {

QRect AreaFor(QWidget* w, const QRect& area) {
    // A valid caller area wins. Otherwise the area comes from the window's screen, then the
    // primary screen, and with no screen at all it is a fixed 1024×768 rectangle at the origin.
    if (area.isValid()) return area;
    QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

bool Framed(const QWidget* w) {
    // A frameless window counts as framed: it has no frame to wait for, so its geometry is already
    // final.
    return w->frameGeometry() != w->geometry() || (w->windowFlags() & Qt::FramelessWindowHint);
}

// Re-places its window when shown and when the frame first becomes known.
class FrameKeeper : public QObject {
public:
    // The keeper is parented to the window, so it goes when the window does; its object name is
    // how KeepFrameOnScreen finds it.
    FrameKeeper(QWidget* w, const QRect& area) : QObject(w), area_(area) {
        setObjectName(QStringLiteral("pq_frame_keeper"));
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = static_cast<QWidget*>(o);
        switch (e->type()) {
        case QEvent::Show:
            // waiting_ holds while no frame is known, and the first Move or Resize that reveals a
            // frame ends it.
            waiting_ = !Framed(w);
            // After the widget's own show handling, which may still size it.
            QTimer::singleShot(0, this, [this, w] { PlaceFrameInArea(w, area_); });
            // A window manager that never says its frame leaves the allowance in place.
            QTimer::singleShot(500, this, [this, w] {
                if (waiting_ && w->isVisible()) PlaceFrameInArea(w, area_);
                waiting_ = false;
            });
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (waiting_ && Framed(w)) {
                waiting_ = false;
                QTimer::singleShot(0, this, [this, w] { PlaceFrameInArea(w, area_); });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QRect area_;
    bool waiting_ = false;
};

}  // namespace

void PlaceFrameInArea(QWidget* w, const QRect& area) {
    if (!w || !w->isWindow()) return;
    const QRect a = AreaFor(w, area), g = w->geometry(), f = w->frameGeometry();
    // Margins are how far the frame extends beyond the client area on each side: a client at
    // (10,40) inside a frame at (5,10) gives left 5 and top 30.
    const FrameMargins margins = Framed(w) ? FrameMargins{g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                                                          f.bottom() - g.bottom()}
                                           : FrameAllowance(QFontMetrics(w->font()).height());
    const Point p = PlaceInArea(Rect::FromXYWH(g.x(), g.y(), g.width(), g.height()), margins,
                                Rect::FromXYWH(a.x(), a.y(), a.width(), a.height()));
    // Only the position ever changes, and only when PlaceInArea moved it, so a window larger than
    // the area keeps its size.
    if (p.x != g.x() || p.y != g.y()) w->setGeometry(p.x, p.y, g.width(), g.height());
}

void KeepFrameOnScreen(QWidget* w, const QRect& area) {
    // Only direct children are searched. A second call on the same window does nothing, and its
    // area argument is ignored.
    if (!w || w->findChild<FrameKeeper*>(QStringLiteral("pq_frame_keeper"), Qt::FindDirectChildrenOnly)) return;
    w->installEventFilter(new FrameKeeper(w, area));
}

}  // namespace fw::qt

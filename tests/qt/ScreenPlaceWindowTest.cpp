// Real windows kept on the screen with their frames: a window placed with its
// client area at the top of the screen comes down until its title bar is on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>

#include "platform/ui/ScreenPlace.h"
#include "qt/QtScreenPlace.h"
#include "qt/QtServices.h"

namespace {

TEST(QtScreenPlace, WindowsComeOntoTheScreenFrameIncluded) {
    fw::qt::QtUi ui;
    const QRect area(0, 0, 1024, 768);
    // Not yet framed: the title bar is allowed for.
    {
        QWidget w;
        w.setGeometry(300, 0, 400, 300);
        fw::qt::PlaceFrameInArea(&w, area);
        EXPECT_EQ(w.geometry(), QRect(300, fw::FrameAllowance(QFontMetrics(w.font()).height()).top, 400, 300));
    }
    // Shown, the frame the platform gives: inside, as little moved as that takes.
    const struct {
        const char* what;
        QRect at;
    } cases[] = {{"above the top", QRect(300, -40, 400, 300)},
                 {"off the bottom right", QRect(900, 600, 400, 300)},
                 {"taller than the screen", QRect(100, 10, 400, 900)},
                 {"inside", QRect(300, 200, 400, 300)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDialog d;
        fw::qt::KeepFrameOnScreen(&d, area);
        d.setGeometry(c.at);
        d.show();
        QApplication::processEvents();
        const QRect f = d.frameGeometry();
        EXPECT_GE(f.top(), area.top());
        EXPECT_GE(f.left(), area.left());
        EXPECT_LE(f.right(), area.right());
        if (c.at.height() < area.height() - 50) {
            EXPECT_LE(f.bottom(), area.bottom());
        }
        if (area.contains(c.at.adjusted(-10, -40, 10, 10))) {
            EXPECT_EQ(d.geometry().topLeft(), c.at.topLeft());
        }
    }
}

}  // namespace

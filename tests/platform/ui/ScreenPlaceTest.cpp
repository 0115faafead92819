/*
 * Checks the placement helpers for a framed window. PlaceInArea returns the client's top-left so
 * that the frame, title bar included, lies inside the work area. FitScale returns the factor an
 * over-large client must shrink by, and FrameAllowance returns margins for a title bar.
 */
#include "platform/ui/ScreenPlace.h"

#include <gtest/gtest.h>

namespace {

using fw::FrameMargins;
using fw::Point;
using fw::Rect;

// As the expected points show, 24 is the top margin holding the title bar and 4 is the border on
// each other side.
const FrameMargins kFrame{4, 24, 4, 4};
const Rect k1024{0, 0, 1024, 768};

struct PlaceCase {
    const char* what;
    Rect client;
    Rect area;
    Point expected;  // the client's top-left
};

// The frame, title bar included, ends inside the area wherever it fits; a
// window that does not fit keeps its title bar on the area's top-left.
TEST(ScreenPlace, FramedWindowLiesInsideTheArea) {
    // Worked examples follow. Off the bottom: 768 - 4 - 300 gives 464. Off the right: 1024 - 4 -
    // 400 gives 620. For the area at 60,30 the point is 60 + 4 and 30 + 24, giving 64,54.
    const PlaceCase cases[] = {
        {"inside already: untouched", Rect::FromXYWH(300, 200, 400, 300), k1024, {300, 200}},
        {"client at the top: the title bar comes down onto the screen", Rect::FromXYWH(300, 0, 400, 300), k1024, {300, 24}},
        {"just inside at the top", Rect::FromXYWH(300, 24, 400, 300), k1024, {300, 24}},
        {"off the bottom: up until the lower border is in", Rect::FromXYWH(300, 600, 400, 300), k1024, {300, 464}},
        {"off the right: left until the right border is in", Rect::FromXYWH(800, 100, 400, 300), k1024, {620, 100}},
        {"off the left", Rect::FromXYWH(-50, 100, 400, 300), k1024, {4, 100}},
        {"taller than the area: the title bar at its top", Rect::FromXYWH(300, 10, 400, 900), k1024, {300, 24}},
        {"wider than the area: the left border at its left", Rect::FromXYWH(-100, 100, 1236, 600), k1024, {4, 100}},
        {"an area below a panel and right of a dock",
         Rect::FromXYWH(10, 0, 400, 300), Rect{60, 30, 1600, 1000}, {64, 54}},
        {"exactly the area's size less the frame", Rect::FromXYWH(0, 0, 1016, 740), k1024, {4, 24}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Point p = fw::PlaceInArea(c.client, kFrame, c.area);
        EXPECT_EQ(p, c.expected);
        // The outer size adds the frame: width + 8 and height + 28 here.
        const int outerW = c.client.Width() + kFrame.left + kFrame.right;
        const int outerH = c.client.Height() + kFrame.top + kFrame.bottom;
        EXPECT_GE(p.y - kFrame.top, c.area.top);
        EXPECT_GE(p.x - kFrame.left, c.area.left);
        // The far edges are checked only when the whole frame fits. A window larger than the area
        // keeps its top-left inside instead.
        if (outerH <= c.area.Height()) {
            EXPECT_LE(p.y + c.client.Height() + kFrame.bottom, c.area.bottom);
        }
        if (outerW <= c.area.Width()) {
            EXPECT_LE(p.x + c.client.Width() + kFrame.right, c.area.right);
        }
    }
}

// The Circuit window's 1236 pixels at 1024x768, and what needs no shrinking.
TEST(ScreenPlace, FitScaleShrinksOnlyWhatDoesNotFit) {
    // 1236 wide needs 1244 with the frame, but the room is 1024 - 8 = 1016, so the scale is
    // 1016/1236.
    EXPECT_DOUBLE_EQ(fw::FitScale({1236, 613}, kFrame, k1024), 1016.0 / 1236);
    EXPECT_DOUBLE_EQ(fw::FitScale({1236, 613}, kFrame, Rect{0, 0, 1600, 1000}), 1.0);
    // The height limits here: 768 - 28 = 740 of room for 900 pixels.
    EXPECT_DOUBLE_EQ(fw::FitScale({600, 900}, kFrame, k1024), 740.0 / 900);
    // Exactly the room: no shrinking.
    EXPECT_DOUBLE_EQ(fw::FitScale({1016, 740}, kFrame, k1024), 1.0);
    // A tiny screen: shrunk no further than legible.
    EXPECT_DOUBLE_EQ(fw::FitScale({1236, 613}, kFrame, Rect{0, 0, 320, 240}), 0.5);
    // An empty client fits anywhere and is left at scale 1.
    EXPECT_DOUBLE_EQ(fw::FitScale({0, 0}, kFrame, k1024), 1.0);
}

TEST(ScreenPlace, AllowanceLeavesRoomForATitleBar) {
    // The top margin must be at least twice the argument, and the sides and bottom must be
    // non-zero.
    const FrameMargins m = fw::FrameAllowance(13);
    EXPECT_GE(m.top, 2 * 13);
    EXPECT_GT(m.left, 0);
    EXPECT_GT(m.bottom, 0);
}

}  // namespace

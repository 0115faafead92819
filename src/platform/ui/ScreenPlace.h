// Where a window goes on the screen: its whole frame, title bar included,
// inside the screen's available area, so that it can always be moved and
// closed; and how far a window too large for that area is shrunk.
#pragma once

#include "platform/ui/Geometry.h"

namespace fw {

// What a window manager's frame adds round a window's client area.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const FrameMargins&, const FrameMargins&) = default;
};

// Room for a frame not yet known (the window not yet shown): a title bar
// of the given text height and thin borders, on the generous side.
FrameMargins FrameAllowance(int textHeight);

// The client area's new top-left: moved as little as it takes to put the
// client and its frame inside the area. A window larger than the area keeps
// its frame's top-left corner (the title bar and its buttons) on the area.
Point PlaceInArea(const Rect& client, const FrameMargins& frame, const Rect& area);

// The scale, at most 1, at which a client area of this size fits the area
// with its frame round it. Never below `least`, so that what is shrunk
// stays legible; a window that needs more is left to be moved.
double FitScale(Size client, const FrameMargins& frame, const Rect& area, double least = 0.5);

}  // namespace fw

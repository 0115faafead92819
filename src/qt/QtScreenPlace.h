// Top-level windows kept on the screen: the whole frame, title bar
// included, inside the available area, so that a window can always be moved.
#pragma once

#include <QRect>

class QWidget;

namespace fw::qt {

// Moves the window as little as it takes to put its frame (known, or
// allowed for while the window manager has not yet framed it) inside the
// area; an empty area is the available area of the window's screen.
void PlaceFrameInArea(QWidget* window, const QRect& area = {});

// Places the window each time it is shown, and once more when the window
// manager has framed it and its frame's size is known. Once is enough per window.
void KeepFrameOnScreen(QWidget* window, const QRect& area = {});

}  // namespace fw::qt

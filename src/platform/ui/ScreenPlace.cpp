#include "platform/ui/ScreenPlace.h"

#include <algorithm>

namespace fw {

FrameMargins FrameAllowance(int textHeight) {
    // Two lines of text and a little for the title bar, the borders' share included.
    const int border = 2;
    return {border, 2 * textHeight + 8 - border, border, border};
}

Point PlaceInArea(const Rect& client, const FrameMargins& frame, const Rect& area) {
    const int outerW = client.Width() + frame.left + frame.right;
    const int outerH = client.Height() + frame.top + frame.bottom;
    // The frame's left and top edges first: where both ends cannot be inside, the
    // title bar is the end to keep.
    auto fit = [](int start, int length, int lo, int hi) {
        return std::max(lo, std::min(start, hi - length));
    };
    const int x = fit(client.left - frame.left, outerW, area.left, area.right);
    const int y = fit(client.top - frame.top, outerH, area.top, area.bottom);
    return {x + frame.left, y + frame.top};
}

double FitScale(Size client, const FrameMargins& frame, const Rect& area, double least) {
    if (client.cx <= 0 || client.cy <= 0) return 1.0;
    const double roomW = area.Width() - frame.left - frame.right;
    const double roomH = area.Height() - frame.top - frame.bottom;
    const double s = std::min({1.0, roomW / client.cx, roomH / client.cy});
    return std::max(least, s);
}

}  // namespace fw

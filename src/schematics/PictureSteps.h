// How a section picture is made, in steps shared by the files that make it:
// each part placed in its rectangles, the nets wired between them, the wiring
// tidied. All in picture pixels (client pixels less the picture's margin).
#pragma once

#include <algorithm>
#include <vector>

#include "schematics/HotSpot.h"
#include "schematics/Pictures.h"

namespace pictures {

constexpr int kMargin = 14;
constexpr int kStep = 4;  // the wiring grid
constexpr int kMinWidth = 300;

inline fw::Rect ToPicture(const fw::Rect& r) {
    return {r.left - kPictureX, r.top - kPictureY, r.right - kPictureX, r.bottom - kPictureY};
}

inline bool Intersects(const fw::Rect& a, const fw::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The pixels a straight wire segment covers, one pixel wide.
inline fw::Rect SegmentBox(fw::Point a, fw::Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

struct Layout {
    PictureDescription& d;
    std::vector<fw::Rect> all;  // every rectangle of the list, in picture pixels, with its group
    std::vector<int> groupOf;
};

inline fw::Rect Union(const fw::Rect& a, const fw::Rect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

struct PictureNets;
const PictureNets* FindPictureNets(UINT pictureId);
// Each net grown as a tree on the grid: its first terminal starts it, every
// further terminal is routed to the nearest point of it, a ground drops from
// it to the ground row and a section terminal runs out to its edge. Where a
// later wire meets the tree there is a junction.
void WireNets(Layout& lay, PictureDescription& d, int maxBottom, const PictureNets& nets);

// Where wires of different nets cross: the wire across hops over the one
// going down, so that no crossing reads as a connection.
void FindHops(PictureDescription& d);
// A dot says that three or more wires meet. The wiring lays a terminal's
// stub and the route on from it as two wires of one net; where nothing else
// meets their common end, they are one wire and carry no dot there.
void JoinWiresThroughBareJunctions(PictureDescription& d);
// A part's lead lies a pixel or two off the wiring grid, so a wire from it
// steps sideways where it reaches the grid. Where the run after the step can
// move across onto the lead's line, it does and the step goes: its far end
// turns into the next run of the wire or is a section terminal, and every
// other wire ending on it leaves it square.
void StraightenSteps(PictureDescription& d);

// The picture of a variant from its list: its parts placed, wired and tidied.
void Describe(const SchematicClass& cls, const HotSpotList& list, PictureDescription& d);

}  // namespace pictures

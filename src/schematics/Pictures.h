// The section pictures. They are drawn from their descriptions (symbols in
// the hot-spot rectangles of the picture's list, wires and ground); this one
// function is where the program's pictures come from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "schematics/HotSpot.h"
#include "schematics/SchemDlg.h"

// False (and a null image) when the program has no picture of the id.
bool LoadSectionPicture(UINT pictureId, fw::Image& out);
// The same picture drawn line by line on a canvas, stretched over dest: on
// a printer it stays lines, sharp at any size. False (nothing drawn) when
// the program has no picture of the id.
bool DrawSectionPicture(UINT pictureId, fw::Canvas& dc, const fw::Rect& dest);

// What a picture is made of, in picture pixels (client pixels less the
// picture's margin).
struct PlacedSymbol {
    Symbol symbol;
    fw::Rect box;    // the symbol is drawn inside it
    int group;
    bool turned = false;  // as schem::DrawSymbol takes it
    std::string text = {};  // written inside a block: what it is
};
struct PictureDescription {
    int width = 0;
    int height = 0;
    std::vector<PlacedSymbol> symbols;
    std::vector<fw::Rect> strips;  // where labels are painted: kept clear
    std::vector<std::vector<fw::Point>> wires;
    std::vector<int> wireNets;  // the net of each wire, numbered in the picture's connections
    // Where a wire across bridges a wire of another net, and how far its
    // gap may reach either way (the wire's own ends).
    struct Hop {
        fw::Point at;
        int left, right;
    };
    std::vector<Hop> hops;
    std::vector<fw::Point> grounds;
    std::vector<fw::Point> junctions;
    std::vector<fw::Point> marks;  // the section's terminals, open circles
    // Wired from the picture's own connections (a picture without them has
    // no wires), and the terminals that wiring could not reach: none in a
    // finished picture.
    bool connected = false;
    int unrouted = 0;
    // Each net's part terminals as the connections name them (wireNets
    // numbers them), and whether it is tied to ground.
    struct Net {
        std::vector<fw::Point> terminals;
        bool ground = false;
    };
    std::vector<Net> nets;
};
bool DescribePicture(UINT pictureId, PictureDescription& out);
// The rectangles a picture is laid out in: the parts are placed and grown from
// them and the wires routed round them. They differ from the hot-spot list's
// only where a click rectangle was widened over a part drawn beyond it.
const HotSpotList* PictureLayoutList(UINT listId);
// The outline drawn round an opto-coupler: its LED standing beside its photo
// transistor, facing the light arrows, close enough to read as one part.
// None where the picture has no such pair.
inline constexpr int kOptoGap = 8;  // the most room between an opto-coupler's LED and its transistor
std::optional<fw::Rect> OptoCouplerOutline(const PictureDescription& d);
// The string id of the title of the variant a picture shows; 0 when none.
UINT PictureTitleId(UINT pictureId);
// Every picture id the program has.
std::vector<UINT> AllPictureIds();

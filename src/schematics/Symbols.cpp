/*
 * Draws part symbols inside a box on a canvas and works out the pins where wires attach to them.
 * DrawSymbol first checks that a symbol fits. For a turned symbol it draws the unturned one
 * through a mirroring TransformCanvas. SymbolPins mirrors the unturned pins by the same rule, so
 * pins stay on the drawn leads. Two-lead symbols are laid out in a Frame along their axis, which
 * Upright makes standing or lying. Shared helpers such as TransformerWindings and
 * CurrentTransformerWinding give the same geometry to both drawing and pins. ImageCanvas
 * rasterises lines and fills into an image and records the inked extent.
 */
#include "schematics/Symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace schem {

namespace {

// Symbol geometry in a frame along the symbol's axis: u runs from lead to
// lead, v across it; Map turns (u, v) into pixels.
struct Frame {
    fw::Rect box;
    bool vertical;
    // Len is one less than the box side, so u = 0 and u = Len land on the first and last pixel.
    // Example: width 41, left 10 gives Len 40, and u = 40 maps to x = 50.
    int Len() const { return vertical ? box.Height() - 1 : box.Width() - 1; }
    int Across() const { return vertical ? box.Width() - 1 : box.Height() - 1; }
    fw::Point Map(double u, double v) const {
        const double cu = vertical ? box.top : box.left;
        // The axis runs through the middle pixel across the box. Example: top 10, bottom 21 gives
        // cv = (10 + 20) / 2 = 15.
        const double cv = (vertical ? box.left + box.right - 1 : box.top + box.bottom - 1) / 2.0;
        const int a = static_cast<int>(std::lround(cu + u));
        const int b = static_cast<int>(std::lround(cv + v));
        // Standing, u runs down the y axis and v runs along x; lying, the reverse.
        return vertical ? fw::Point{b, a} : fw::Point{a, b};
    }
};

void Line(fw::Canvas& dc, fw::Point a, fw::Point b) {
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
}
void Line(fw::Canvas& dc, const Frame& f, double u0, double v0, double u1, double v1) {
    Line(dc, f.Map(u0, v0), f.Map(u1, v1));
}

// The middle part of the axis that the body takes; the leads fill the rest.
void Body(const Frame& f, double share, double most, double& u0, double& u1) {
    const double len = f.Len();
    // The body is the given share of the axis, capped at most and at least 4 pixels. Example: Len
    // 100 with share 0.75 and most 48 gives body 48, u0 26, u1 74.
    const double body = std::max(4.0, std::min(most, len * share));
    u0 = (len - body) / 2;
    u1 = u0 + body;
}

void Leads(fw::Canvas& dc, const Frame& f, double u0, double u1) {
    Line(dc, f, 0, 0, u0, 0);
    Line(dc, f, u1, 0, f.Len(), 0);
}

void Circle(fw::Canvas& dc, double cx, double cy, double r) {
    // About three segments per pixel of radius, with at least 12. Example: r = 10 gives 30 chords.
    const int n = std::max(12, static_cast<int>(r * 3));
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        Line(dc, {static_cast<int>(std::lround(cx + r * std::cos(a0))), static_cast<int>(std::lround(cy + r * std::sin(a0)))},
             {static_cast<int>(std::lround(cx + r * std::cos(a1))), static_cast<int>(std::lround(cy + r * std::sin(a1)))});
    }
}

void Arrow(fw::Canvas& dc, fw::Point from, fw::Point to) {
    Line(dc, from, to);
    // The length is held at 1 or more, so a zero-length arrow gives no division by zero. Each barb
    // goes 3 pixels back from the tip and 2 to one side.
    const double dx = to.x - from.x, dy = to.y - from.y, l = std::max(1.0, std::hypot(dx, dy));
    const double ux = dx / l, uy = dy / l;
    const fw::Point p1{static_cast<int>(std::lround(to.x - 3 * ux - 2 * uy)), static_cast<int>(std::lround(to.y - 3 * uy + 2 * ux))};
    const fw::Point p2{static_cast<int>(std::lround(to.x - 3 * ux + 2 * uy)), static_cast<int>(std::lround(to.y - 3 * uy - 2 * ux))};
    Line(dc, to, p1);
    Line(dc, to, p2);
}

void Resistor(fw::Canvas& dc, const Frame& f) {
    double u0, u1;
    Body(f, 0.75, 48, u0, u1);
    Leads(dc, f, u0, u1);
    // Teeth no finer than a few pixels, as tall as the box lets them be.
    const double h = std::min(f.Across() / 2.0 - 1, std::max(4.0, (u1 - u0) / 5));
    const int teeth = std::clamp(static_cast<int>((u1 - u0) / 6), 3, 6);
    double pu = u0, pv = 0;
    for (int i = 1; i <= teeth * 2; ++i) {
        const double u = u0 + (u1 - u0) * i / (teeth * 2);
        // The last vertex goes back onto the axis, so the zigzag meets the far lead.
        const double v = (i == teeth * 2) ? 0 : ((i % 2) ? -h : h);
        Line(dc, f, pu, pv, u, v);
        pu = u;
        pv = v;
    }
}

void Capacitor(fw::Canvas& dc, const Frame& f, bool polar) {
    const double mid = f.Len() / 2.0;
    // Half the plate spacing. Example: Len 40 gives min(3, 10, 5) = 3, plates 6 apart; Len 8 gives
    // min(3, 2, 2) = 2.
    const double gap = std::max(1.0, std::min({3.0, f.Len() / 4.0, std::max(2.0, f.Len() / 8.0)}));  // plates apart, or they read as one
    // Half the plate height: at most 12, within the box across, and at least 2.
    const double h = std::max(2.0, std::min({12.0, f.Across() / 2.0 - 1, f.Len() * 1.2}));
    Leads(dc, f, mid - gap, mid + gap);
    Line(dc, f, mid - gap, -h, mid - gap, h);
    Line(dc, f, mid + gap, -h, mid + gap, h);
    if (polar) {
        Line(dc, f, mid - gap - 1, -h, mid - gap - 1, h);  // the thick plate is the positive one
        if (h >= 4 && mid - gap >= 5) {
            // The plus sign sits 4 pixels outside the thick plate near its top end, drawn only
            // where there is room for it.
            Line(dc, f, mid - gap - 4, -h + 1, mid - gap - 4, -h + 3);
            Line(dc, f, mid - gap - 5, -h + 2, mid - gap - 3, -h + 2);
        }
    }
}

void Inductor(fw::Canvas& dc, const Frame& f) {
    double u0, u1;
    Body(f, 0.8, 56, u0, u1);
    Leads(dc, f, u0, u1);
    const int loops = 4;
    // Four equal loops fill the body. The bulge is r, flattened to half the box across in a narrow
    // box.
    const double w = (u1 - u0) / loops, r = w / 2;
    const double h = std::min(r, f.Across() / 2.0);
    for (int i = 0; i < loops; ++i) {
        const double c = u0 + w * i + r;
        double pu = c - r, pv = 0;
        for (int k = 1; k <= 8; ++k) {
            const double a = M_PI - M_PI * k / 8;
            // The angle runs from pi down to 0, so each loop goes from c - r to c + r and bulges
            // toward negative v.
            const double u = c + r * std::cos(a), v = -h * std::sin(a);
            Line(dc, f, pu, pv, u, v);
            pu = u;
            pv = v;
        }
    }
}

void Diode(fw::Canvas& dc, const Frame& f, bool led) {
    const double len = f.Len();
    // As wide as the box lets it be, up to a resistor's length in a roomy box.
    const double h = std::max(2.0, std::min({15.0, f.Across() / 2.0 - 1 - (led ? 3 : 0), (len - 2) / 2}));
    const double body = std::min(len - 2, 2 * h);
    const double u0 = (len - body) / 2, u1 = u0 + body;
    Leads(dc, f, u0, u1);
    Line(dc, f, u0, -h, u0, h);
    Line(dc, f, u0, -h, u1, 0);
    Line(dc, f, u0, h, u1, 0);
    Line(dc, f, u1, -h, u1, h);
    if (led && f.vertical && f.Across() >= 10) {
        // Standing, it faces right, where an opto-coupler's transistor takes its light.
        for (const double u : {u0 + body * 0.3, u0 + body * 0.75}) Arrow(dc, f.Map(u, h + 1), f.Map(u, f.Across() / 2.0));
    } else if (led && f.Across() >= 10) {
        // Lying, the two light arrows leave from just above the triangle and point 3 pixels up and
        // forward along the axis.
        const double v = -h - 1;
        Arrow(dc, f.Map(u0 + body / 2, v), f.Map(u0 + body / 2 + 3, v - 3));
        Arrow(dc, f.Map(u1, v), f.Map(u1 + 3, v - 3));
    }
}

fw::Rect Inset(const fw::Rect& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

void Coils(fw::Canvas& dc, int x, int top, int bottom, bool facingRight, double room) {
    // One loop per 10 pixels of height, at least 2. Example: top 10, bottom 70 gives 6 loops, each
    // 10 high, r = 5.
    const int loops = std::max(2, (bottom - top) / 10);
    const double h = (bottom - top) / static_cast<double>(loops), r = h / 2;
    // The bulge is capped at 5 pixels, at the loop radius, and at the room to the box edge, so
    // that the coil stays inside the box.
    const double bulge = std::max(1.0, std::min({r, 5.0, room}));
    for (int i = 0; i < loops; ++i) {
        const double c = top + h * i + r;
        double px = x, py = c - r;
        for (int k = 1; k <= 8; ++k) {
            const double a = -M_PI / 2 + M_PI * k / 8;
            // The sign sends the half-turns right of x or left of it.
            const double yy = c + r * std::sin(a), xx = x + (facingRight ? 1 : -1) * bulge * std::cos(a);
            Line(dc, {static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py))},
                 {static_cast<int>(std::lround(xx)), static_cast<int>(std::lround(yy))});
            px = xx;
            py = yy;
        }
    }
}

// The primary's (and the reset winding's) span on the left side: with a
// reset winding the primary takes the upper part and the reset winding the
// lower, a wide gap between them so that they read as two coils.
struct Windings {
    int left, right, top, bottom, priBottom, resetTop;
};
Windings TransformerWindings(const fw::Rect& box, bool reset) {
    const fw::Rect b = Inset(box, 1);
    const int mid = (b.left + b.right) / 2;
    Windings w{mid - 3, mid + 3, b.top + 2, b.bottom - 2, b.bottom - 2, b.bottom - 2};
    if (reset) {
        // Example: with inset top 10 and bottom 94, top 12 and bottom 92 give span 80. Then gap =
        // max(12, 20) = 20, priBottom = 12 + 60 * 3 / 5 = 48 and resetTop = 68.
        const int gap = std::max(12, (w.bottom - w.top) / 4);
        w.priBottom = w.top + (w.bottom - w.top - gap) * 3 / 5;
        w.resetTop = w.priBottom + gap;
    }
    return w;
}

// The polarity dot of a winding: a round spot of four pixels across, its
// middle at (x, y).
void PolarityDot(fw::Canvas& dc, int x, int y) {
    // A 2-by-4 and a 4-by-2 rectangle overlap into a 4-pixel spot without its corners, in the
    // pen's colour.
    dc.FillRect({x - 1, y - 2, x + 1, y + 2}, dc.GetPen().color);
    dc.FillRect({x - 2, y - 1, x + 2, y + 1}, dc.GetPen().color);
}

void Transformer(fw::Canvas& dc, const fw::Rect& box, bool reset) {
    const fw::Rect b = Inset(box, 1);
    const int mid = (b.left + b.right) / 2;
    const Windings w = TransformerWindings(box, reset);
    const int left = w.left, right = w.right;
    // The left windings bulge left into the room up to the box's inner edge; the secondary bulges
    // right.
    Coils(dc, left, w.top, w.priBottom, false, left - b.left);
    if (reset) Coils(dc, left, w.resetTop, w.bottom, false, left - b.left);
    Coils(dc, right, b.top + 2, b.bottom - 2, true, b.right - 1 - right);
    // The core is two lines at mid - 1 and mid + 1, between the windings at mid ± 3.
    Line(dc, {mid - 1, b.top}, {mid - 1, b.bottom - 1});
    Line(dc, {mid + 1, b.top}, {mid + 1, b.bottom - 1});
    // Each winding's top is its dotted end, clear of the coil's bulge and of
    // the lead that leaves the top sideways.
    const int out = std::min(9, std::max(3, left - b.left - 2));
    PolarityDot(dc, left - out, w.top + 7);
    PolarityDot(dc, right + std::min(9, std::max(3, b.right - 3 - right)), b.top + 9);
    if (reset) PolarityDot(dc, left - out, w.resetTop + 7);
}

// Room left of the current transformer's winding for the dots of both its
// windings.
constexpr int kCtDotRoom = 6;

// The current transformer's winding: its ends, how many turns and how
// round, and the height of the turns' middle; the conductor's height.
struct CtWinding {
    int x0, x1, turns, bottom, conductor;
    double r, cy;
};
CtWinding CurrentTransformerWinding(const fw::Rect& box) {
    const fw::Rect b = Inset(box, 1);
    const int w = b.Width();
    CtWinding c{};
    c.conductor = b.top + 2;
    // A tall box takes turns as large as a resistor; a low one keeps them small
    // enough to stand clear of the conductor.
    c.r = std::clamp(std::min(w / 10.0, (b.Height() - 8) / 3.0), 2.0, std::max(5.0, (b.Height() - 8) / 4.0));
    // The winding starts at least kCtDotRoom in, or a sixth of the width. Example: w 60 gives x0 =
    // left + 10.
    c.x0 = b.left + std::max(kCtDotRoom, w / 6);
    // Turns fill about two thirds of the width. Example: 40 / 12 truncates to 3 turns, so x1 = x0
    // + 36.
    c.turns = std::max(2, static_cast<int>((w * 2 / 3) / (2 * c.r)));
    c.x1 = c.x0 + static_cast<int>(std::lround(c.turns * 2 * c.r));
    // The tops of the turns sit 7 below the box top, that is, 5 under the conductor at top + 2.
    c.cy = b.top + 7 + c.r;
    c.bottom = b.bottom - 1;
    return c;
}

// The conductor straight along the top, two pixels thick (it carries the
// sensed current), the core under it, and the winding's turns bulging up
// towards it, its leads down to the box's edge. The conductor's left end
// and the winding's left end are dotted.
void CurrentTransformer(fw::Canvas& dc, const fw::Rect& box) {
    const fw::Rect b = Inset(box, 1);
    const CtWinding c = CurrentTransformerWinding(box);
    Line(dc, {b.left, c.conductor}, {b.right - 1, c.conductor});
    // A second line, shortened by 3 at each end, thickens the conductor.
    Line(dc, {b.left + 3, c.conductor + 1}, {b.right - 4, c.conductor + 1});
    // The core lies 4 below the conductor, from x0 to one past x1.
    Line(dc, {c.x0, c.conductor + 4}, {c.x1 + 1, c.conductor + 4});
    for (int i = 0; i < c.turns; ++i) {
        const double m = c.x0 + c.r + 2 * c.r * i;
        double px = m - c.r, py = c.cy;
        for (int k = 1; k <= 8; ++k) {
            const double a = M_PI - M_PI * k / 8;
            // The y value is cy minus r·sin, so each half-turn bulges up toward the core.
            const double xx = m + c.r * std::cos(a), yy = c.cy - c.r * std::sin(a);
            Line(dc, {static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py))},
                 {static_cast<int>(std::lround(xx)), static_cast<int>(std::lround(yy))});
            px = xx;
            py = yy;
        }
    }
    const int y = static_cast<int>(std::lround(c.cy));
    Line(dc, {c.x0, y}, {c.x0, c.bottom});
    Line(dc, {c.x1, y}, {c.x1, c.bottom});
    // One dot just below the conductor's left end and one left of the winding's first lead.
    PolarityDot(dc, b.left + 2, c.conductor + 5);
    PolarityDot(dc, c.x0 - 4, y + 5);
}

// Its turns within the box, and the winding's leads reaching below its dot.
bool CurrentTransformerFits(const fw::Rect& box) {
    const fw::Rect b = Inset(box, 1);
    const CtWinding c = CurrentTransformerWinding(box);
    // Three tests: room for the dots, the last turn inside the box, and leads at least 8 long
    // below the turns. Example: w 60 gives x0 - left = 10 ≥ 6 and x1 = left + 46 < left + 59.
    return c.x0 - b.left >= kCtDotRoom && c.x1 < b.right - 1 && c.bottom - static_cast<int>(std::lround(c.cy)) >= 8;
}

// A small pixel font for the names written inside blocks: five by seven
// pixels, a row a string, its width the columns the glyph uses.
struct Glyph {
    char c;
    const char* rows[7];
};
const Glyph kGlyphs[] = {
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'g', {".....", ".....", ".####", "#...#", ".####", "....#", ".###."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
};
// Glyphs are 7 rows tall. There is 1 column between glyphs, a blank is 3 columns, and lines are 4
// rows apart.
constexpr int kGlyphHeight = 7, kGlyphGap = 1, kSpaceWidth = 3, kLineGap = 4;

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// The columns a glyph uses, first and past the last.
void GlyphColumns(const Glyph& g, int& first, int& end) {
    // Glyphs are drawn with their blank columns trimmed, so narrow letters take less width.
    first = 5;
    end = 0;
    for (const char* row : g.rows)
        for (int x = 0; x < 5; ++x)
            if (row[x] == '#') first = std::min(first, x), end = std::max(end, x + 1);
}

// A line's width in pixels; -1 when a character has no glyph.
int TextWidth(const std::string& line) {
    // The width is the sum of the trimmed glyph widths, plus one gap between neighbouring
    // characters. Example: two 5-column glyphs around a blank give 5 + 1 + 3 + 1 + 5 = 15.
    int w = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (i > 0) w += kGlyphGap;
        if (line[i] == ' ') {
            w += kSpaceWidth;
            continue;
        }
        const Glyph* g = FindGlyph(line[i]);
        if (!g) return -1;
        int first, end;
        GlyphColumns(*g, first, end);
        w += end - first;
    }
    return w;
}

// The text broken at blanks into the fewest lines no wider than width;
// empty when a word is wider or a character has no glyph.
std::vector<std::string> TextLines(const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        const int ww = TextWidth(word);
        if (ww < 0 || ww > width) return {};
        // Greedy fill: a word joins the last line if the joined line still fits, otherwise it
        // starts a new line.
        if (!lines.empty() && TextWidth(lines.back() + " " + word) <= width) lines.back() += " " + word;
        else lines.push_back(word);
        // Skips the blank; after the last word, end is text.size(), so at passes the end and the
        // loop stops.
        at = end + 1;
    }
    return lines;
}

// The room inside a block for its text, a few pixels from its outline.
fw::Rect BlockTextRoom(const fw::Rect& box) { return Inset(box, 4); }

bool BlockTextFits(const fw::Rect& box, const std::string& text) {
    // Empty text fits, and the block is drawn as its outline alone.
    if (text.empty()) return true;
    const fw::Rect room = BlockTextRoom(box);
    const std::vector<std::string> lines = TextLines(text, room.Width());
    // Example: 2 lines give 2 * 11 - 4 = 18 pixels, with no gap after the last line.
    const int height = static_cast<int>(lines.size()) * (kGlyphHeight + kLineGap) - kLineGap;
    return !lines.empty() && height <= room.Height();
}

// The text in the middle of the block, each line centred.
void BlockText(fw::Canvas& dc, const fw::Rect& box, const std::string& text) {
    const fw::Rect room = BlockTextRoom(box);
    const std::vector<std::string> lines = TextLines(text, room.Width());
    const int height = static_cast<int>(lines.size()) * (kGlyphHeight + kLineGap) - kLineGap;
    // The text block is centred vertically in the room; each line is centred horizontally below.
    int y = room.top + (room.Height() - height) / 2;
    for (const std::string& line : lines) {
        int x = room.left + (room.Width() - TextWidth(line)) / 2;
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0) x += kGlyphGap;
            if (line[i] == ' ') {
                x += kSpaceWidth;
                continue;
            }
            // Not null here: DrawSymbol calls this only after BlockTextFits succeeded, and its
            // TextLines rejects any character without a glyph.
            const Glyph& g = *FindGlyph(line[i]);
            int first, end;
            GlyphColumns(g, first, end);
            for (int r = 0; r < kGlyphHeight; ++r)
                for (int c = first; c < end; ++c)
                    if (g.rows[r][c] == '#') dc.FillRect({x + c - first, y + r, x + c - first + 1, y + r + 1}, dc.GetPen().color);
            x += end - first;
        }
        y += kGlyphHeight + kLineGap;
    }
}

// The current transformer's winding ends (see its drawing).
void CurrentTransformerEnds(const fw::Rect& box, int& x0, int& x1, int& bottom, int& conductor) {
    const CtWinding c = CurrentTransformerWinding(box);
    x0 = c.x0;
    x1 = c.x1;
    bottom = c.bottom;
    conductor = c.conductor;
}

void Mosfet(fw::Canvas& dc, const fw::Rect& box) {
    const fw::Rect b = Inset(box, 1);
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    // h is half the inner height less 1, at least 3. The gate, the channel and the drain and
    // source leads are placed from it, as in the Mosfet pins.
    const int h = std::max(3, b.Height() / 2 - 1);
    Line(dc, {b.left, cy}, {cx - 3, cy});            // gate lead
    Line(dc, {cx - 3, cy - h + 2}, {cx - 3, cy + h - 2});  // gate
    Line(dc, {cx, cy - h + 1}, {cx, cy + h - 1});    // channel
    // Drain and source leads run from the channel to the right edge, where the Mosfet pins are.
    Line(dc, {cx, cy - h + 2}, {b.right - 1, cy - h + 2});
    Line(dc, {cx, cy + h - 2}, {b.right - 1, cy + h - 2});
    Arrow(dc, {cx + 6, cy}, {cx + 1, cy});
    Line(dc, {cx + 6, cy}, {cx + 6, cy + h - 2});
}

void Bjt(fw::Canvas& dc, const fw::Rect& box, bool photo) {
    const fw::Rect b = Inset(box, 1);
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    const int h = std::max(3, b.Height() / 2 - 1);
    // A phototransistor has no base lead; it gets two light arrows instead when 8 or more pixels
    // are left of the base.
    if (!photo) Line(dc, {b.left, cy}, {cx, cy});
    Line(dc, {cx, cy - h + 1}, {cx, cy + h - 1});
    Line(dc, {cx, cy - 2}, {b.right - 1, b.top});
    Arrow(dc, {cx, cy + 2}, {b.right - 1, b.bottom - 1});
    if (photo && cx - b.left >= 8) {
        Arrow(dc, {b.left, cy - 6}, {cx - 2, cy - 1});
        Arrow(dc, {b.left, cy}, {cx - 2, cy + 4});
    }
}

void Triangle(fw::Canvas& dc, const fw::Rect& box, bool inputs) {
    const fw::Rect b = Inset(box, 1);
    const int cy = (b.top + b.bottom) / 2;
    // With inputs, the triangle starts 3 in, so the input leads have length.
    const int x0 = b.left + (inputs ? 3 : 0), x1 = b.right - 3;
    Line(dc, {x0, b.top}, {x0, b.bottom - 1});
    Line(dc, {x0, b.top}, {x1, cy});
    Line(dc, {x0, b.bottom - 1}, {x1, cy});
    Line(dc, {x1, cy}, {b.right - 1, cy});
    if (inputs) {
        // Inputs sit at a quarter and three quarters of the height, the same places as the OpAmp
        // pins.
        const int y1 = b.top + b.Height() / 4, y2 = b.bottom - 1 - b.Height() / 4;
        Line(dc, {b.left, y1}, {x0, y1});
        Line(dc, {b.left, y2}, {x0, y2});
        // With 10 or more pixels of body, the upper input gets a minus bar and the lower a plus.
        if (x1 - x0 >= 10) {
            Line(dc, {x0 + 2, y1}, {x0 + 5, y1});
            Line(dc, {x0 + 2, y2}, {x0 + 5, y2});
            Line(dc, {x0 + 3, y2 - 1}, {x0 + 3, y2 + 2});
        }
    }
}

void Source(fw::Canvas& dc, const Frame& f, bool current) {
    const double len = f.Len();
    // A source in a narrow room fills its width, or its sign cannot be read.
    const double room = std::min(f.Across() / 2.0, len / 2.0);
    const double r = std::max(2.0, room < 7 ? room : room - 1);
    const double c = len / 2;
    Leads(dc, f, c - r, c + r);
    const fw::Point m = f.Map(c, 0);
    Circle(dc, m.x, m.y, r);
    if (current) {
        // The current arrow points from the second lead's side toward the first.
        Arrow(dc, f.Map(c + r * 0.6, 0), f.Map(c - r * 0.6, 0));
    } else if (r >= 5) {
        // The plus mark sits on the first lead's side and the minus on the second's, drawn only
        // when r is at least 5.
        const fw::Point p = f.Map(c - r / 2, 0), n = f.Map(c + r / 2, 0);
        Line(dc, {p.x - 2, p.y}, {p.x + 2, p.y});
        Line(dc, {p.x, p.y - 2}, {p.x, p.y + 2});
        Line(dc, {n.x - 2, n.y}, {n.x + 2, n.y});
    }
}

void Clock(fw::Canvas& dc, const fw::Rect& box) {
    const fw::Rect b = Inset(box, 1);
    dc.Rectangle(b.left, b.top, b.right, b.bottom);
    const int y0 = b.bottom - 4, y1 = b.top + 4;
    // Three ramps share the width inside a 4-pixel margin; when each would be 1 pixel or less,
    // none is drawn.
    const int w = (b.Width() - 8) / 3;
    for (int i = 0; i < 3 && w > 1; ++i) {
        const int x = b.left + 4 + i * w;
        Line(dc, {x, y0}, {x + w - 1, y1});
        Line(dc, {x + w - 1, y1}, {x + w - 1, y0});
    }
}

void Switch(fw::Canvas& dc, const Frame& f) {
    double u0, u1;
    // No cap on the body: the switch always takes half the axis, and its blade rises up to 6
    // pixels from the first contact.
    Body(f, 0.5, 1e9, u0, u1);
    Leads(dc, f, u0, u1);
    Line(dc, f, u0, 0, u1, -std::min(6.0, f.Across() / 2.0));
}

}  // namespace

// Capacitors stand when their box is wide (the plates lie across it); the
// others lie along the long side, and lie when the box is about square.
bool Upright(Symbol symbol, const fw::Rect& box) {
    // Other symbols stand when the height exceeds 1.2 times the width. Example: 30 by 34 lies (170
    // ≤ 180); 30 by 40 stands (200 > 180).
    if (symbol == Symbol::Capacitor || symbol == Symbol::PolarCapacitor) return box.Width() >= box.Height();
    return box.Height() * 5 > box.Width() * 6;
}

Terminals SymbolTerminals(Symbol symbol, const fw::Rect& box) {
    const bool vertical = Upright(symbol, box);
    const Frame f{box, vertical};
    // The two lead ends of the axis: u = 0 and u = Len on the centre line.
    return {f.Map(0, 0), f.Map(f.Len(), 0), vertical};
}

namespace {

// Drawn on a frame along its leads: turned end for end along that frame.
bool AlongLeads(Symbol symbol) {
    switch (symbol) {
    case Symbol::Resistor:
    case Symbol::Capacitor:
    case Symbol::PolarCapacitor:
    case Symbol::Inductor:
    case Symbol::Diode:
    case Symbol::Led:
    case Symbol::VoltageSource:
    case Symbol::CurrentSource:
    case Symbol::Switch: return true;
    default: return false;
    }
}

bool TurnsUpsideDown(Symbol symbol, const fw::Rect& box) {
    // These symbols flip top to bottom when turned, keeping their leads where they were; an op-amp
    // thus swaps its inputs and keeps its output on the right. The rest mirror left to right.
    return (AlongLeads(symbol) && Upright(symbol, box)) || symbol == Symbol::OpAmp || symbol == Symbol::Comparator;
}

std::vector<Pin> UnturnedPins(Symbol symbol, const fw::Rect& box);

}  // namespace

std::vector<Pin> SymbolPins(Symbol symbol, const fw::Rect& box, bool turned) {
    std::vector<Pin> pins = UnturnedPins(symbol, box);
    if (!turned) return pins;
    const bool upsideDown = TurnsUpsideDown(symbol, box);
    for (Pin& p : pins) {
        if (upsideDown) {
            // The same mapping TransformCanvas gives with sy = -1 and oy = top + bottom, so pins
            // stay on the mirrored drawing. Example: top 10, bottom 30 maps y = 10 to 29.
            p.at.y = box.top + box.bottom - 1 - p.at.y;
            if (p.toward == Toward::Up) p.toward = Toward::Down;
            else if (p.toward == Toward::Down) p.toward = Toward::Up;
        } else {
            p.at.x = box.left + box.right - 1 - p.at.x;
            if (p.toward == Toward::Left) p.toward = Toward::Right;
            else if (p.toward == Toward::Right) p.toward = Toward::Left;
        }
    }
    return pins;
}

namespace {

std::vector<Pin> UnturnedPins(Symbol symbol, const fw::Rect& box) {
    const fw::Rect b = Inset(box, 1);
    const int cy = (b.top + b.bottom) / 2;
    switch (symbol) {
    case Symbol::CoupledWindings:
    case Symbol::Transformer:
    case Symbol::ResetTransformer: {
        const Windings w = TransformerWindings(box, symbol == Symbol::ResetTransformer);
        // Each winding's leads leave on its own side, so that the primary's
        // wires never meet the secondary's above or below the core.
        std::vector<Pin> pins = {{{w.left, w.top}, Toward::Left, true},
                                 {{w.left, w.priBottom}, Toward::Left},
                                 {{w.right, w.top}, Toward::Right, true},
                                 {{w.right, w.bottom}, Toward::Right}};
        if (symbol == Symbol::ResetTransformer) {
            pins.push_back({{w.left, w.resetTop}, Toward::Left, true});
            pins.push_back({{w.left, w.bottom}, Toward::Left});
        }
        return pins;
    }
    case Symbol::CurrentTransformer: {
        int x0, x1, bottom, conductor;
        CurrentTransformerEnds(box, x0, x1, bottom, conductor);
        // Conductor ends on the left and right edges; the winding's two leads end at the bottom,
        // facing down.
        return {{{b.left, conductor}, Toward::Left, true},
                {{b.right - 1, conductor}, Toward::Right},
                {{x0, bottom}, Toward::Down, true},
                {{x1, bottom}, Toward::Down}};
    }
    case Symbol::Mosfet: {
        const int h = std::max(3, b.Height() / 2 - 1);
        return {{{b.right - 1, cy - h + 2}, Toward::Up}, {{b.left, cy}, Toward::Left}, {{b.right - 1, cy + h - 2}, Toward::Down}};
    }
    case Symbol::Bjt:
    case Symbol::PhotoTransistor:
        return {{{b.right - 1, b.top}, Toward::Up}, {{b.left, cy}, Toward::Left}, {{b.right - 1, b.bottom - 1}, Toward::Down}};
    case Symbol::Amplifier: return {{{b.left, cy}, Toward::Left}, {{b.right - 1, cy}, Toward::Right}};
    case Symbol::OpAmp:
    case Symbol::Comparator: {
        const int y1 = b.top + b.Height() / 4, y2 = b.bottom - 1 - b.Height() / 4;
        return {{{b.left, y1}, Toward::Left}, {{b.left, y2}, Toward::Left}, {{b.right - 1, cy}, Toward::Right}};
    }
    case Symbol::Clock: return {{{b.right - 1, cy}, Toward::Right}};
    case Symbol::Block: return {{{b.left, cy}, Toward::Left}, {{b.right - 1, cy}, Toward::Right}};
    default: {
        const Terminals t = SymbolTerminals(symbol, box);
        // Plain two-lead symbols: pins at the axis ends, facing outward up and down or left and
        // right.
        return {{t.a, t.vertical ? Toward::Up : Toward::Left}, {t.b, t.vertical ? Toward::Down : Toward::Right}};
    }
    }
}

}  // namespace

bool SymbolFits(Symbol symbol, const fw::Rect& box, const std::string& text) {
    // Boxes under 3 pixels in either direction hold no symbol.
    if (box.Width() < 3 || box.Height() < 3) return false;
    switch (symbol) {
    case Symbol::CurrentTransformer: return CurrentTransformerFits(box);
    case Symbol::Block: return BlockTextFits(box, text);
    default: return true;
    }
}

void DrawSymbol(fw::Canvas& dc, Symbol symbol, const fw::Rect& box, bool turned, const std::string& text) {
    if (!SymbolFits(symbol, box, text)) return;
    if (turned && symbol != Symbol::Block) {  // a block's outline is the same either way, and its text reads
        const bool upsideDown = TurnsUpsideDown(symbol, box);
        // Horizontal mirror: sx = -1 about left + right. Vertical: sy = -1 about top + bottom. The
        // mirror's destructor restores the canvas state after the recursive draw.
        TransformCanvas mirror(dc, upsideDown ? 1 : -1, upsideDown ? -1 : 1, upsideDown ? 0 : box.left + box.right,
                               upsideDown ? box.top + box.bottom : 0);
        DrawSymbol(mirror, symbol, box, false, text);
        return;
    }
    const Frame f{box, Upright(symbol, box)};
    switch (symbol) {
    case Symbol::Resistor: Resistor(dc, f); break;
    case Symbol::Capacitor: Capacitor(dc, f, false); break;
    case Symbol::PolarCapacitor: Capacitor(dc, f, true); break;
    case Symbol::Inductor: Inductor(dc, f); break;
    case Symbol::CoupledWindings:
    case Symbol::Transformer: Transformer(dc, box, false); break;
    case Symbol::ResetTransformer: Transformer(dc, box, true); break;
    case Symbol::CurrentTransformer: CurrentTransformer(dc, box); break;
    case Symbol::Diode: Diode(dc, f, false); break;
    case Symbol::Led: Diode(dc, f, true); break;
    case Symbol::PhotoTransistor: Bjt(dc, box, true); break;
    case Symbol::Mosfet: Mosfet(dc, box); break;
    case Symbol::Bjt: Bjt(dc, box, false); break;
    case Symbol::Amplifier: Triangle(dc, box, false); break;
    case Symbol::OpAmp:
    case Symbol::Comparator: Triangle(dc, box, true); break;
    case Symbol::VoltageSource: Source(dc, f, false); break;
    case Symbol::CurrentSource: Source(dc, f, true); break;
    case Symbol::Clock: Clock(dc, box); break;
    case Symbol::Switch: Switch(dc, f); break;
    case Symbol::Block: {
        const fw::Rect b = Inset(box, 1);
        dc.Rectangle(b.left, b.top, b.right, b.bottom);
        BlockText(dc, box, text);
        break;
    }
    }
}

void DrawGround(fw::Canvas& dc, fw::Point at) {
    // A short stem 4 pixels long, then three bars 2 pixels apart, each narrower than the one
    // above.
    Line(dc, at, {at.x, at.y + 4});
    Line(dc, {at.x - 6, at.y + 4}, {at.x + 7, at.y + 4});
    Line(dc, {at.x - 4, at.y + 6}, {at.x + 5, at.y + 6});
    Line(dc, {at.x - 2, at.y + 8}, {at.x + 3, at.y + 8});
}

// A 3-by-3 square centred on the point, in the pen colour.
void DrawJunction(fw::Canvas& dc, fw::Point at) { dc.FillRect({at.x - 1, at.y - 1, at.x + 2, at.y + 2}, dc.GetPen().color); }

TransformCanvas::TransformCanvas(fw::Canvas& target, double sx, double sy, double ox, double oy)
    : target_(target), sx_(sx), sy_(sy), ox_(ox), oy_(oy), saved_(target.SaveDC()) {
    SelectPen(target.GetPen());
    SelectBrush(target.GetBrush());
}

TransformCanvas::~TransformCanvas() { target_.RestoreDC(saved_); }

// Example: sx = -1 with ox = left + right maps x = left to right - 1, as SymbolPins does.
fw::Point TransformCanvas::Map(fw::Point p) const {
    // Pixel centres onto pixel centres.
    return {static_cast<int>(std::lround(ox_ + sx_ * (p.x + 0.5) - 0.5)),
            static_cast<int>(std::lround(oy_ + sy_ * (p.y + 0.5) - 0.5))};
}

fw::Rect TransformCanvas::Map(const fw::Rect& r) const {
    // Rectangle edges lie between pixels, so they map without the half-pixel shift. Min and max
    // put them back in order after a negative scale. Example: sx = -1, ox = 20 turns 2..5 into
    // 15..18.
    const int x0 = static_cast<int>(std::lround(ox_ + sx_ * r.left)), x1 = static_cast<int>(std::lround(ox_ + sx_ * r.right));
    const int y0 = static_cast<int>(std::lround(oy_ + sy_ * r.top)), y1 = static_cast<int>(std::lround(oy_ + sy_ * r.bottom));
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

void TransformCanvas::DoLine(fw::Point from, fw::Point to) {
    fw::Pen pen = GetPen();
    // The pen width grows with the smaller scale, and stays at least 1 pixel.
    const double scale = std::min(std::abs(sx_), std::abs(sy_));
    pen.width = std::max(1, static_cast<int>(std::lround(pen.width * scale)));
    target_.SelectPen(pen);
    const fw::Point a = Map(from), b = Map(to);
    target_.MoveTo(a.x, a.y);
    target_.LineTo(b.x, b.y);
    // A wide pen's line stops square at the pixel's middle: the pixel a line
    // starts on is whole, as on the picture, so that corners close.
    if (scale > 1.5 && pen.style != fw::Pen::Null) target_.FillRect(Map(fw::Rect{from.x, from.y, from.x + 1, from.y + 1}), pen.color);
}

void TransformCanvas::DoRectangle(const fw::Rect& r) {
    fw::Pen pen = GetPen();
    // The outline width is scaled as in DoLine; the fill uses the mirror's brush.
    pen.width = std::max(1, static_cast<int>(std::lround(pen.width * std::min(std::abs(sx_), std::abs(sy_)))));
    target_.SelectPen(pen);
    target_.SelectBrush(GetBrush());
    const fw::Rect m = Map(r);
    target_.Rectangle(m.left, m.top, m.right, m.bottom);
}

void TransformCanvas::DoFillRect(const fw::Rect& r, fw::Color c) { target_.FillRect(Map(r), c); }

// Only the destination is mapped; the source rectangle still selects pixels of the unscaled image.
void TransformCanvas::DoDrawImage(const fw::Image& image, const fw::Rect& dest, const fw::Rect& source) {
    target_.StretchImage(image, Map(dest), source);
}

void TransformCanvas::DoClip(const fw::Rect* clip) {
    if (!clip) {
        target_.SetClip(nullptr);
        return;
    }
    // A clip is mapped like any rectangle; a null clip clears the target's clip.
    const fw::Rect m = Map(*clip);
    target_.SetClip(&m);
}

void ImageCanvas::Plot(int x, int y, uint32_t argb) {
    // The ink extent grows for every point inside the clip, even points outside the image. It thus
    // records how far the drawing reaches.
    if (!clipped_ || clip_.PtInRect({x, y})) {
        // An empty extent is seeded with the first point before growing.
        if (ink_.IsEmpty()) ink_ = {x, y, x + 1, y + 1};
        ink_ = {std::min(ink_.left, x), std::min(ink_.top, y), std::max(ink_.right, x + 1), std::max(ink_.bottom, y + 1)};
    }
    // Only in-image points that pass the clip are written.
    if (x < 0 || y < 0 || x >= image_.Width() || y >= image_.Height()) return;
    if (clipped_ && !clip_.PtInRect({x, y})) return;
    image_.SetPixel(x, y, argb);
}

void ImageCanvas::DoLine(fw::Point from, fw::Point to) {
    if (GetPen().style == fw::Pen::Null) return;
    const uint32_t c = GetPen().color.ToArgb();
    int x0 = from.x, y0 = from.y;
    const int dx = std::abs(to.x - x0), sx = x0 < to.x ? 1 : -1;
    const int dy = -std::abs(to.y - y0), sy = y0 < to.y ? 1 : -1;
    // Integer Bresenham stepping on a single error term. A zero-length line plots nothing.
    int err = dx + dy;
    // Like a pen, the end point is not drawn.
    while (x0 != to.x || y0 != to.y) {
        Plot(x0, y0, c);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void ImageCanvas::DoRectangle(const fw::Rect& r) {
    // The brush fills first so that the outline stays on top; a null brush leaves the inside as it
    // was.
    if (!GetBrush().null) DoFillRect(r, GetBrush().color);
    // Each side stops short of its end point, which is the next side's start, so the four sides
    // close without a pixel drawn twice.
    DoLine({r.left, r.top}, {r.right - 1, r.top});
    DoLine({r.right - 1, r.top}, {r.right - 1, r.bottom - 1});
    DoLine({r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1});
    DoLine({r.left, r.bottom - 1}, {r.left, r.top});
}

void ImageCanvas::DoFillRect(const fw::Rect& r, fw::Color c) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) Plot(x, y, c.ToArgb());
}

void ImageCanvas::DoDrawImage(const fw::Image& image, const fw::Rect& dest, const fw::Rect& source) {
    // The source region is scaled to the destination size, then plotted pixel by pixel through the
    // clip and ink bookkeeping.
    fw::Image scaled = image.Scaled(source, dest.Width(), dest.Height());
    for (int y = 0; y < scaled.Height(); ++y)
        for (int x = 0; x < scaled.Width(); ++x) Plot(dest.left + x, dest.top + y, scaled.Pixel(x, y));
}

void ImageCanvas::DoClip(const fw::Rect* clip) {
    // Only a non-null clip replaces the stored rectangle; a null one just turns clipping off.
    clipped_ = clip != nullptr;
    if (clip) clip_ = *clip;
}

}  // namespace schem

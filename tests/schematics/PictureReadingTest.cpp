// What the eye sees on each section picture at its natural size: no wire
// passing so close to a terminal it does not join that the two read as
// joined, no wire through a label, and no part drawn too small to be told
// from the wires round it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "schematics/Pictures.h"
#include "schematics/Symbols.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A terminal: where it is, the net it belongs to (-1: none known), and what it is.
struct Terminal {
    fw::Point at;
    int net;
    std::string what;
};

// The distance from a point to a straight wire segment, in pixels (the larger of the two
// axis gaps, as the eye takes a gap between square strokes).
int Gap(fw::Point q, fw::Point a, fw::Point b) {
    const int dx = q.x < std::min(a.x, b.x) ? std::min(a.x, b.x) - q.x : q.x > std::max(a.x, b.x) ? q.x - std::max(a.x, b.x) : 0;
    const int dy = q.y < std::min(a.y, b.y) ? std::min(a.y, b.y) - q.y : q.y > std::max(a.y, b.y) ? q.y - std::max(a.y, b.y) : 0;
    return std::max(dx, dy);
}

// Every terminal of a picture with its net: the parts' terminals as the nets name them, the
// section's terminals and grounds by the wire they stand on.
std::vector<Terminal> TerminalsOf(const PictureDescription& d) {
    std::vector<Terminal> out;
    for (const PlacedSymbol& p : d.symbols)
        for (const schem::Pin& pin : schem::SymbolPins(p.symbol, p.box, p.turned)) {
            int net = -1;
            for (size_t n = 0; n < d.nets.size(); ++n)
                for (fw::Point t : d.nets[n].terminals)
                    if (t == pin.at) net = static_cast<int>(n);
            out.push_back({pin.at, net, "group " + std::to_string(p.group) + "'s terminal"});
        }
    auto netEnding = [&d](fw::Point at) {
        for (size_t w = 0; w < d.wires.size(); ++w)
            for (size_t i = 0; i + 1 < d.wires[w].size(); ++i)
                if (Gap(at, d.wires[w][i], d.wires[w][i + 1]) == 0) return d.wireNets[w];
        return -1;
    };
    for (fw::Point m : d.marks) out.push_back({m, netEnding(m), "the section's terminal"});
    for (fw::Point g : d.grounds) out.push_back({g, netEnding(g), "a ground"});
    return out;
}

// A wire of one net passes a terminal of another no nearer than this: any nearer, and at
// the picture's natural size the terminal seems to sit on it.
constexpr int kClearOfTerminals = 5;

TEST(PictureReading, NoWirePassesCloseToATerminalItDoesNotJoin) {
    for (UINT id : AllPictureIds()) {
        SCOPED_TRACE(id);
        PictureDescription d;
        ASSERT_TRUE(DescribePicture(id, d));
        const std::vector<Terminal> terminals = TerminalsOf(d);
        for (size_t w = 0; w < d.wires.size(); ++w)
            for (size_t i = 0; i + 1 < d.wires[w].size(); ++i) {
                const fw::Point a = d.wires[w][i], b = d.wires[w][i + 1];
                for (const Terminal& t : terminals) {
                    if (t.net == d.wireNets[w]) continue;
                    // Grounds are one node: a ground wire may pass another ground.
                    const bool bothGround = t.net >= 0 && size_t(t.net) < d.nets.size() && d.nets[size_t(t.net)].ground &&
                                            size_t(d.wireNets[w]) < d.nets.size() && d.nets[size_t(d.wireNets[w])].ground;
                    if (bothGround) continue;
                    EXPECT_GE(Gap(t.at, a, b), kClearOfTerminals)
                        << "net " << d.wireNets[w] << "'s wire " << a.x << "," << a.y << " - " << b.x << "," << b.y
                        << " passes " << t.what << " at " << t.at.x << "," << t.at.y << " (net " << t.net << ")";
                }
            }
    }
}

// No wire crosses a label's text or runs along it closer than a pixel: the label would read
// as struck through, or as the wire's own.
TEST(PictureReading, NoWireRunsThroughALabel) {
    for (UINT id : AllPictureIds()) {
        SCOPED_TRACE(id);
        PictureDescription d;
        ASSERT_TRUE(DescribePicture(id, d));
        for (const fw::Rect& s : d.strips) {
            const fw::Rect near{s.left - 1, s.top - 1, s.right + 1, s.bottom + 1};
            for (const auto& w : d.wires)
                for (size_t i = 0; i + 1 < w.size(); ++i) {
                    const fw::Rect seg{std::min(w[i].x, w[i + 1].x), std::min(w[i].y, w[i + 1].y),
                                       std::max(w[i].x, w[i + 1].x) + 1, std::max(w[i].y, w[i + 1].y) + 1};
                    const bool meets = seg.left < near.right && near.left < seg.right && seg.top < near.bottom && near.top < seg.bottom;
                    EXPECT_FALSE(meets) << "wire " << w[i].x << "," << w[i].y << " - " << w[i + 1].x << "," << w[i + 1].y
                                        << " through the label at " << s.left << "," << s.top;
                }
        }
    }
}

// The size of a part as drawn: its ink measured alone, along its leads and across them,
// and how far along its leads its body reaches (the ink off the leads' line: a diode's
// triangle, a source's circle, a resistor's zigzag; long leads make no part larger).
struct Drawn {
    int along, across, body = 0;
};
Drawn Measure(const PlacedSymbol& p, int width, int height) {
    fw::Image alone(width, height, kWhite);
    schem::ImageCanvas dc(alone);
    schem::DrawSymbol(dc, p.symbol, p.box, p.turned, p.text);
    const fw::Rect ink = dc.InkBounds();
    // Two-terminal parts lie along their leads; the others are measured by their longer side
    // (along) and their shorter one (across).
    const schem::Terminals leads = schem::SymbolTerminals(p.symbol, p.box);
    const bool alongY = leads.vertical;
    switch (p.symbol) {
    case Symbol::Resistor:
    case Symbol::Capacitor:
    case Symbol::PolarCapacitor:
    case Symbol::Inductor:
    case Symbol::Diode:
    case Symbol::Led:
    case Symbol::VoltageSource:
    case Symbol::CurrentSource: {
        Drawn m = alongY ? Drawn{ink.Height(), ink.Width()} : Drawn{ink.Width(), ink.Height()};
        int first = INT_MAX, last = INT_MIN;
        for (int y = std::max(0, ink.top); y < std::min(height, ink.bottom); ++y)
            for (int x = std::max(0, ink.left); x < std::min(width, ink.right); ++x) {
                if (alone.Pixel(x, y) == kWhite || (alongY ? x == leads.a.x : y == leads.a.y)) continue;
                first = std::min(first, alongY ? y : x);
                last = std::max(last, alongY ? y : x);
            }
        m.body = last >= first ? last - first + 1 : 0;
        return m;
    }
    default: return {std::max(ink.Width(), ink.Height()), std::min(ink.Width(), ink.Height())};
    }
}

// The least a part may measure across its leads (a diode's triangle, a source's circle, a
// resistor's zigzag) and along them, in pixels, or for the other parts its shorter and its
// longer side: a diode, a light-emitting diode or a source reads as a part only when it is
// about as large as the pictures' resistors; below that it reads as a kink in a wire.
struct Least {
    Symbol symbol;
    int across, along;
};
const Least kLeast[] = {
    {Symbol::Resistor, 6, 24},        {Symbol::Capacitor, 16, 7},       {Symbol::PolarCapacitor, 16, 8},
    {Symbol::Inductor, 4, 24},        {Symbol::Diode, 8, 24},           {Symbol::Led, 14, 24},
    {Symbol::VoltageSource, 15, 15},  {Symbol::CurrentSource, 15, 15},  {Symbol::PhotoTransistor, 18, 40},
    {Symbol::Mosfet, 12, 30},         {Symbol::Bjt, 20, 20},            {Symbol::Amplifier, 24, 24},
    {Symbol::OpAmp, 20, 30},          {Symbol::Comparator, 20, 30},     {Symbol::CurrentTransformer, 20, 27},
};

TEST(PictureReading, NoPartIsDrawnBelowItsLeastSize) {
    for (UINT id : AllPictureIds()) {
        SCOPED_TRACE(id);
        PictureDescription d;
        ASSERT_TRUE(DescribePicture(id, d));
        for (const PlacedSymbol& p : d.symbols)
            for (const Least& l : kLeast) {
                if (l.symbol != p.symbol) continue;
                const Drawn m = Measure(p, d.width, d.height);
                EXPECT_GE(m.across, l.across) << "group " << p.group << " across its leads";
                EXPECT_GE(m.along, l.along) << "group " << p.group << " along its leads";
            }
    }
}

// A diode, a light-emitting diode or a source is as large as a resistor: its body reaches
// at least as far along its leads as the zigzag of the pictures' smaller resistors does
// (20 to 21 pixels; the error amplifiers' smallest draw 17). Below that a triangle or a
// circle reads as a kink in a wire, whatever length its leads have.
constexpr int kResistorClass = 20;
bool DrawnAsLargeAsAResistor(Symbol s) {
    return s == Symbol::Diode || s == Symbol::Led || s == Symbol::VoltageSource || s == Symbol::CurrentSource;
}
TEST(PictureReading, DiodesAndSourcesAreAsLargeAsAResistor) {
    for (UINT id : AllPictureIds()) {
        SCOPED_TRACE(id);
        PictureDescription d;
        ASSERT_TRUE(DescribePicture(id, d));
        for (const PlacedSymbol& p : d.symbols) {
            if (!DrawnAsLargeAsAResistor(p.symbol)) continue;
            EXPECT_GE(Measure(p, d.width, d.height).body, kResistorClass) << "group " << p.group << "'s body along its leads";
        }
    }
}

// Where a picture has the room, a diode or a light-emitting diode matches the resistors'
// 35 pixels more nearly: the line rectifiers' diodes are their pictures' only parts, and an
// opto-coupler's light-emitting diode faces a photo transistor 40 pixels tall. Their bodies
// reach this far along their leads.
constexpr int kLargeClass = 30;
const struct {
    UINT first, last;
    Symbol symbol;
} kDrawnLarge[] = {{410, 414, Symbol::Diode}, {510, 515, Symbol::Led}};
TEST(PictureReading, RectifierDiodesAndOptoCouplerLedsComeNearAResistor) {
    for (const auto& bar : kDrawnLarge)
        for (UINT id = bar.first; id <= bar.last; ++id) {
            SCOPED_TRACE(id);
            PictureDescription d;
            ASSERT_TRUE(DescribePicture(id, d));
            int seen = 0;
            for (const PlacedSymbol& p : d.symbols) {
                if (p.symbol != bar.symbol) continue;
                ++seen;
                EXPECT_GE(Measure(p, d.width, d.height).body, kLargeClass) << "group " << p.group << "'s body along its leads";
            }
            EXPECT_GT(seen, 0);
        }
}

// The measure sees a small triangle between long leads: a light-emitting diode in a narrow
// box, its triangle squeezed to a few pixels between 40 pixels of leads, is too small.
TEST(PictureReading, AResistorsClassIsMeasuredOnTheBodyNotTheLeads) {
    // Each box against a bar: the resistor's class, or the larger one that a box wide enough
    // for a 30 pixel triangle (and a light-emitting diode's arrows beside it) reaches.
    const struct {
        Symbol symbol;
        fw::Rect box;
        int bar;
        bool reaches;
    } cases[] = {
        {Symbol::Led, {209, 196, 231, 236}, kResistorClass, false},
        {Symbol::Led, {204, 196, 237, 236}, kResistorClass, true},
        {Symbol::Diode, {110, 45, 130, 85}, kResistorClass, false},
        {Symbol::Diode, {107, 45, 133, 85}, kResistorClass, true},
        {Symbol::Diode, {330, 176, 370, 195}, kResistorClass, false},
        {Symbol::VoltageSource, {40, 40, 58, 60}, kResistorClass, false},
        {Symbol::CurrentSource, {40, 40, 66, 66}, kResistorClass, true},
        {Symbol::Resistor, {40, 40, 80, 56}, kResistorClass, true},
        {Symbol::Diode, {107, 45, 133, 85}, kLargeClass, false},
        {Symbol::Diode, {104, 45, 137, 85}, kLargeClass, true},
        {Symbol::Led, {204, 196, 237, 236}, kLargeClass, false},
        {Symbol::Led, {201, 192, 240, 240}, kLargeClass, true},
    };
    for (const auto& c : cases) {
        const int body = Measure({c.symbol, c.box, 0}, 300, 300).body;
        EXPECT_EQ(body >= c.bar, c.reaches) << static_cast<int>(c.symbol) << " at " << c.box.left << "," << c.box.top
                                            << " against " << c.bar << ": " << body;
    }
}

// The ink of an image in 8-connected pieces: each inked pixel's piece, -1 for white.
std::vector<int> Pieces(const fw::Image& img, int& count) {
    const int w = img.Width(), h = img.Height();
    std::vector<int> piece(size_t(w) * h, -1);
    count = 0;
    std::vector<int> todo;
    for (int start = 0; start < w * h; ++start) {
        if (piece[size_t(start)] >= 0 || img.Pixel(start % w, start / w) == kWhite) continue;
        piece[size_t(start)] = count;
        todo.assign(1, start);
        while (!todo.empty()) {
            const int at = todo.back();
            todo.pop_back();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int x = at % w + dx, y = at / w + dy;
                    if (x < 0 || y < 0 || x >= w || y >= h) continue;
                    const size_t k = size_t(y) * w + x;
                    if (piece[k] >= 0 || img.Pixel(x, y) == kWhite) continue;
                    piece[k] = count;
                    todo.push_back(int(k));
                }
        }
        ++count;
    }
    return piece;
}

// How far along a piece of ink each of its pixels lies from the ink at a point (steps to
// any of the 8 neighbours, as a line of pixels runs; -1 off the piece).
std::vector<int> StepsAlong(const std::vector<int>& piece, int w, int h, int which, fw::Point from) {
    std::vector<int> steps(piece.size(), -1);
    std::vector<int> todo;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = from.x + dx, y = from.y + dy;
            if (x < 0 || y < 0 || x >= w || y >= h || piece[size_t(y) * w + x] != which) continue;
            steps[size_t(y) * w + x] = 0;
            todo.push_back(y * w + x);
        }
    for (size_t i = 0; i < todo.size(); ++i) {
        const int at = todo[i];
        for (int dir = 0; dir < 9; ++dir) {
            const int x = at % w + dir % 3 - 1, y = at / w + dir / 3 - 1;
            if (x < 0 || y < 0 || x >= w || y >= h) continue;
            const size_t k = size_t(y) * w + x;
            if (piece[k] != which || steps[k] >= 0) continue;
            steps[k] = steps[size_t(at)] + 1;
            todo.push_back(int(k));
        }
    }
    return steps;
}

// A polarity dot as the eye finds it on the picture: a solid round spot four pixels across
// (a 2 by 2 core with a pixel more on each side), which no line of one pixel makes, alone
// or crossing another. Where it touches a coil it still stands out of it.
struct Spot {
    fw::Rect at;
};
std::vector<Spot> Spots(const fw::Image& img) {
    auto ink = [&img](int x, int y) { return x >= 0 && y >= 0 && x < img.Width() && y < img.Height() && img.Pixel(x, y) != kWhite; };
    std::vector<Spot> spots;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x) {
            bool solid = true;
            for (int dy = -2; dy <= 1 && solid; ++dy)
                for (int dx = -2; dx <= 1 && solid; ++dx) {
                    const bool corner = (dy == -2 || dy == 1) && (dx == -2 || dx == 1);
                    solid = corner || ink(x + dx, y + dy);
                }
            if (solid) spots.push_back({{x - 2, y - 2, x + 2, y + 2}});
        }
    return spots;
}

// Every coupled winding of every picture carries its polarity dot, as drawn: beside the
// winding's own ink (within 6 pixels of it, in the part's box), nearer the winding's dotted
// end than its other end, following the winding's ink. A symbol that left a dot out in a
// narrow box, or a wire drawn over a dot, fails here.
TEST(PictureReading, EveryCoupledWindingHasADrawnDot) {
    int windings = 0;
    for (UINT id : AllPictureIds()) {
        SCOPED_TRACE(id);
        PictureDescription d;
        ASSERT_TRUE(DescribePicture(id, d));
        fw::Image picture;
        ASSERT_TRUE(LoadSectionPicture(id, picture));
        const std::vector<Spot> spots = Spots(picture);
        const int w = d.width, h = d.height;
        for (const PlacedSymbol& p : d.symbols) {
            const std::vector<schem::Pin> pins = schem::SymbolPins(p.symbol, p.box, p.turned);
            // Each winding's two ends are one pair of terminals, one of them dotted.
            for (size_t k = 0; k + 1 < pins.size(); k += 2) {
                if (!pins[k].dotted && !pins[k + 1].dotted) continue;
                ++windings;
                const schem::Pin& dotted = pins[k].dotted ? pins[k] : pins[k + 1];
                const schem::Pin& other = pins[k].dotted ? pins[k + 1] : pins[k];
                // Which ink is this winding: the part drawn alone, the piece its dotted end is on.
                fw::Image alone(w, h, kWhite);
                schem::ImageCanvas dc(alone);
                schem::DrawSymbol(dc, p.symbol, p.box, p.turned, p.text);
                int count = 0;
                const std::vector<int> piece = Pieces(alone, count);
                int which = -1;
                for (int dy = -1; dy <= 1 && which < 0; ++dy)
                    for (int dx = -1; dx <= 1 && which < 0; ++dx) {
                        const int x = dotted.at.x + dx, y = dotted.at.y + dy;
                        if (x >= 0 && y >= 0 && x < w && y < h) which = piece[size_t(y) * w + x];
                    }
                ASSERT_GE(which, 0) << "group " << p.group << ": no ink at its winding's end";
                const std::vector<int> fromDotted = StepsAlong(piece, w, h, which, dotted.at);
                const std::vector<int> fromOther = StepsAlong(piece, w, h, which, other.at);
                bool found = false;
                for (const Spot& s : spots) {
                    if (s.at.left < p.box.left || s.at.top < p.box.top || s.at.right > p.box.right || s.at.bottom > p.box.bottom)
                        continue;
                    // The winding's ink nearest the spot.
                    int best = INT_MAX;
                    size_t nearest = 0;
                    for (size_t q = 0; q < piece.size(); ++q) {
                        if (piece[q] != which) continue;
                        const int x = int(q) % w, y = int(q) / w;
                        const int dx = x < s.at.left ? s.at.left - x : x >= s.at.right ? x - s.at.right + 1 : 0;
                        const int dy = y < s.at.top ? s.at.top - y : y >= s.at.bottom ? y - s.at.bottom + 1 : 0;
                        if (std::max(dx, dy) < best) best = std::max(dx, dy), nearest = q;
                    }
                    if (best > 6 || fromDotted[nearest] < 0) continue;
                    found = found || fromOther[nearest] < 0 || fromDotted[nearest] < fromOther[nearest];
                }
                EXPECT_TRUE(found) << "picture " << id << " group " << p.group << "'s winding dotted at " << dotted.at.x << "," << dotted.at.y
                                   << " has no dot drawn beside that end";
            }
        }
    }
    EXPECT_GT(windings, 0);
}

// A symbol draws all of itself or refuses its box: a current transformer too narrow for its
// dots draws nothing rather than a winding without them, and a box that takes it draws both
// dots; a block too small for its name draws nothing rather than an empty box.
TEST(PictureReading, ASymbolDrawsAllOfItselfOrNothing) {
    const struct {
        Symbol symbol;
        fw::Rect box;
        const char* text;
        bool fits;
        size_t dots;
    } cases[] = {
        {Symbol::CurrentTransformer, {10, 10, 30, 100}, "", false, 0},
        {Symbol::CurrentTransformer, {10, 10, 44, 34}, "", true, 2},
        {Symbol::CurrentTransformer, {10, 10, 90, 58}, "", true, 2},
        {Symbol::CurrentTransformer, {10, 10, 90, 18}, "", false, 0},
        {Symbol::Block, {10, 10, 100, 50}, "Undervoltage Lock Out", true, 0},
        {Symbol::Block, {10, 10, 80, 50}, "Undervoltage Lock Out", false, 0},
        {Symbol::Block, {10, 10, 100, 30}, "Undervoltage Lock Out", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.symbol) << " " << c.box.Width() << "x" << c.box.Height());
        EXPECT_EQ(schem::SymbolFits(c.symbol, c.box, c.text), c.fits);
        fw::Image img(120, 120, kWhite);
        schem::ImageCanvas dc(img);
        schem::DrawSymbol(dc, c.symbol, c.box, false, c.text);
        bool ink = false;
        for (uint32_t px : img.Pixels()) ink = ink || px != kWhite;
        EXPECT_EQ(ink, c.fits);
        EXPECT_EQ(Spots(img).size(), c.dots);
    }
}

}  // namespace

// An opto-coupler reads as one part: its LED stands facing its photo transistor's
// light arrows inside one outline, and no wire of another net crosses that outline's
// inside. The pictures listed are those drawn so; the rest still draw the pair apart.
TEST(PictureReading, OptoCouplerIsDrawnAsOnePart) {
    for (UINT id : {510u, 511u, 512u, 513u, 514u, 515u}) {
        SCOPED_TRACE(id);
        PictureDescription d;
        ASSERT_TRUE(DescribePicture(id, d));
        const auto outline = OptoCouplerOutline(d);
        ASSERT_TRUE(outline.has_value()) << "LED not standing beside its photo transistor";
        std::vector<fw::Point> pins;
        for (const PlacedSymbol& p : d.symbols)
            if (p.symbol == Symbol::Led || p.symbol == Symbol::PhotoTransistor)
                for (const schem::Pin& pin : schem::SymbolPins(p.symbol, p.box, p.turned)) pins.push_back(pin.at);
        auto own = [&](int net) {
            if (net < 0 || net >= static_cast<int>(d.nets.size())) return false;
            for (fw::Point t : d.nets[net].terminals)
                if (std::find(pins.begin(), pins.end(), t) != pins.end()) return true;
            return false;
        };
        const fw::Rect& o = *outline;
        for (size_t w = 0; w < d.wires.size(); ++w) {
            if (own(d.wireNets[w])) continue;
            for (size_t i = 1; i < d.wires[w].size(); ++i) {
                const fw::Point a = d.wires[w][i - 1], b = d.wires[w][i];
                const bool inside = std::max(a.x, b.x) > o.left && std::min(a.x, b.x) < o.right &&
                                    std::max(a.y, b.y) > o.top && std::min(a.y, b.y) < o.bottom;
                EXPECT_FALSE(inside) << "net " << d.wireNets[w] << " wire " << a.x << "," << a.y << " - " << b.x << "," << b.y;
            }
        }
    }
}

namespace {

// How often a wire's runs across change their way (left to right or back).
int TurnsBack(const std::vector<fw::Point>& wire) {
    int turns = 0, way = 0;
    for (size_t i = 0; i + 1 < wire.size(); ++i) {
        const int step = (wire[i + 1].x > wire[i].x) - (wire[i + 1].x < wire[i].x);
        if (step == 0) continue;
        if (way != 0 && step != way) ++turns;
        way = step;
    }
    return turns;
}

// Whether a run across of one wire and a run down of the other cross between their ends.
bool Cross(const std::vector<fw::Point>& a, const std::vector<fw::Point>& b) {
    for (size_t i = 0; i + 1 < a.size(); ++i)
        for (size_t j = 0; j + 1 < b.size(); ++j)
            for (const auto& [h0, h1, v0, v1] : {std::array{a[i], a[i + 1], b[j], b[j + 1]}, std::array{b[j], b[j + 1], a[i], a[i + 1]}}) {
                if (h0.y != h1.y || v0.x != v1.x) continue;
                if (v0.x > std::min(h0.x, h1.x) && v0.x < std::max(h0.x, h1.x) && h0.y > std::min(v0.y, v1.y) &&
                    h0.y < std::max(v0.y, v1.y))
                    return true;
            }
    return false;
}

// What is wrong with a wire that turns back, or "" when it reads: one turn back is a
// feedback path or a branch coming round; a second makes an S the eye must trace, and a
// turn back over another net's wire loops round a neighbour.
std::string DoublesBack(const std::vector<fw::Point>& wire, const std::vector<std::vector<fw::Point>>& others) {
    const int turns = TurnsBack(wire);
    if (turns >= 2) return "turns back twice";
    if (turns == 1)
        for (const auto& o : others)
            if (Cross(wire, o)) return "turns back across another net";
    return "";
}

}  // namespace

// The rule sees the shapes an engineer had to trace: a drive path down, back under its
// part and on again (an S); a branch looping back under its part across the line it
// hangs from; and lets the shapes that read pass: a feedback path round to an input,
// a wire that bends without turning back.
TEST(PictureReading, TheDoublingBackRuleSeesSAndLoops) {
    using W = std::vector<fw::Point>;
    const struct {
        W wire;
        std::vector<W> others;
        bool reads;
    } cases[] = {
        {{{101, 50}, {92, 50}, {92, 92}, {184, 92}, {184, 121}, {174, 121}}, {}, false},
        {{{8, 20}, {296, 20}, {296, 92}, {273, 92}}, {{{184, 38}, {524, 38}}}, false},
        {{{223, 96}, {152, 96}, {152, 144}, {356, 144}, {356, 36}}, {{{275, 104}, {268, 104}, {268, 220}, {292, 220}}}, false},
        {{{490, 154}, {540, 154}, {540, 225}, {447, 225}}, {{{357, 154}, {430, 154}}}, true},
        {{{153, 50}, {217, 50}, {217, 130}}, {{{8, 100}, {300, 100}}}, true},
        {{{312, 111}, {312, 149}}, {}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(DoublesBack(c.wire, c.others).empty(), c.reads) << c.wire.front().x << "," << c.wire.front().y;
}

// Every picture reads from left to right: no wire turns back twice, and none turns back
// across a wire of another net.
TEST(PictureReading, NoWireDoublesBack) {
    for (UINT id : AllPictureIds()) {
        SCOPED_TRACE(id);
        PictureDescription d;
        ASSERT_TRUE(DescribePicture(id, d));
        for (size_t w = 0; w < d.wires.size(); ++w) {
            std::vector<std::vector<fw::Point>> others;
            for (size_t v = 0; v < d.wires.size(); ++v)
                if (d.wireNets[v] != d.wireNets[w]) others.push_back(d.wires[v]);
            const std::string why = DoublesBack(d.wires[w], others);
            EXPECT_EQ(why, "") << "net " << d.wireNets[w] << " from " << d.wires[w].front().x << "," << d.wires[w].front().y;
        }
    }
}

// Everything a picture draws lies inside it: every wire, section terminal and dot, and
// every ground symbol with its bars (a ground below the picture's foot is cut off, and
// the net seems to end in the air).
TEST(PictureReading, EverythingDrawnLiesInsideThePicture) {
    for (UINT id : AllPictureIds()) {
        SCOPED_TRACE(id);
        PictureDescription d;
        ASSERT_TRUE(DescribePicture(id, d));
        auto inside = [&d](int left, int top, int right, int bottom) {
            return left >= 0 && top >= 0 && right <= d.width && bottom <= d.height;
        };
        for (const auto& w : d.wires)
            for (fw::Point p : w) EXPECT_TRUE(inside(p.x, p.y, p.x + 1, p.y + 1)) << "wire at " << p.x << "," << p.y;
        for (fw::Point g : d.grounds) EXPECT_TRUE(inside(g.x - 6, g.y, g.x + 8, g.y + 9)) << "ground at " << g.x << "," << g.y;
        for (fw::Point m : d.marks) EXPECT_TRUE(inside(m.x - 2, m.y - 2, m.x + 3, m.y + 3)) << "terminal at " << m.x << "," << m.y;
        for (fw::Point j : d.junctions) EXPECT_TRUE(inside(j.x - 1, j.y - 1, j.x + 2, j.y + 2)) << "dot at " << j.x << "," << j.y;
    }
}

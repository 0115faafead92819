#include "schematics/Pictures.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "schematics/PictureSteps.h"
#include "schematics/SchemBase.h"
#include "schematics/Symbols.h"

std::optional<fw::Rect> OptoCouplerOutline(const PictureDescription& d) {
    const PlacedSymbol* led = nullptr;
    const PlacedSymbol* photo = nullptr;
    for (const PlacedSymbol& p : d.symbols) {
        if (p.symbol == Symbol::Led) led = &p;
        if (p.symbol == Symbol::PhotoTransistor) photo = &p;
    }
    if (!led || !photo) return std::nullopt;
    const fw::Rect& a = led->box;
    const fw::Rect& b = photo->box;
    // The LED stands on end just left of the transistor's light arrows, level with them.
    const bool standing = a.Height() > a.Width();
    const int gap = b.left - a.right;
    const int cy = (b.top + b.bottom) / 2;
    if (!standing || gap < 0 || gap > kOptoGap || cy < a.top || cy > a.bottom) return std::nullopt;
    // The LED's box leaves room beside its triangle already; on that side the outline
    // keeps close, clear of a label there.
    const int m = 3;
    // A tall LED's leads reach out of the package, as its pins do: the outline keeps
    // clear of the wires round the transistor.
    const int pins = std::max(0, (a.Height() - 40) / 2);
    return fw::Rect{a.left - 1, std::min(a.top + pins, b.top) - m, b.right + m, std::max(a.bottom - pins, b.bottom) + m};
}

namespace {

const SchematicClass* ClassOfPicture(UINT pictureId) {
    for (const SchematicClass* c : AllSchematicClasses())
        if (SchematicPictureId(c->kind, c->topology) == pictureId) return c;
    return nullptr;
}

}  // namespace

const HotSpotList* PictureLayoutList(UINT listId) {
    struct R {
        int l, t, r, b;
    };
    struct L {
        UINT id;
        std::vector<std::vector<R>> groups;
    };
    static const std::vector<HotSpotList> layouts = [] {
        const std::vector<L> table = {
#include "schematics/PictureLayouts.inc"
        };
        std::vector<HotSpotList> out;
        for (const L& l : table) {
            HotSpotList h{l.id, {}};
            for (const auto& g : l.groups) {
                std::vector<fw::Rect> rects;
                for (const R& r : g) rects.push_back({r.l, r.t, r.r, r.b});
                h.groups.push_back(std::move(rects));
            }
            out.push_back(std::move(h));
        }
        return out;
    }();
    for (const HotSpotList& l : layouts)
        if (l.id == listId) return &l;
    return FindHotSpotList(listId);
}

bool DescribePicture(UINT pictureId, PictureDescription& out) {
    static std::map<UINT, PictureDescription> described;
    auto it = described.find(pictureId);
    if (it == described.end()) {
        const SchematicClass* cls = ClassOfPicture(pictureId);
        const HotSpotList* list = cls ? PictureLayoutList(SchematicListId(cls->kind, cls->topology)) : nullptr;
        if (!list) {
            out = {};
            return false;
        }
        PictureDescription d;
        pictures::Describe(*cls, *list, d);
        it = described.emplace(pictureId, std::move(d)).first;
    }
    out = it->second;
    return true;
}

UINT PictureTitleId(UINT pictureId) {
    const SchematicClass* cls = ClassOfPicture(pictureId);
    return cls ? cls->titleId : 0;
}

std::vector<UINT> AllPictureIds() {
    std::vector<UINT> ids;
    for (const SchematicClass* c : AllSchematicClasses()) ids.push_back(SchematicPictureId(c->kind, c->topology));
    std::sort(ids.begin(), ids.end());
    return ids;
}

namespace {

// Capital letters A-H as strokes on a 4 x 6 grid, for the terminal names.
void DrawLetter(fw::Canvas& dc, char letter, int x, int y) {
    struct S {
        int x0, y0, x1, y1;
    };
    static const std::vector<S> strokes[8] = {
        {{0, 6, 2, 0}, {2, 0, 4, 6}, {1, 3, 3, 3}},                                          // A
        {{0, 0, 0, 6}, {0, 0, 3, 0}, {3, 0, 3, 3}, {0, 3, 4, 3}, {4, 3, 4, 6}, {4, 6, 0, 6}},  // B
        {{4, 0, 0, 0}, {0, 0, 0, 6}, {0, 6, 4, 6}},                                          // C
        {{0, 0, 0, 6}, {0, 0, 3, 0}, {3, 0, 4, 2}, {4, 2, 4, 4}, {4, 4, 3, 6}, {3, 6, 0, 6}},  // D
        {{4, 0, 0, 0}, {0, 0, 0, 6}, {0, 6, 4, 6}, {0, 3, 3, 3}},                            // E
        {{4, 0, 0, 0}, {0, 0, 0, 6}, {0, 3, 3, 3}},                                          // F
        {{4, 0, 0, 0}, {0, 0, 0, 6}, {0, 6, 4, 6}, {4, 6, 4, 3}, {4, 3, 2, 3}},              // G
        {{0, 0, 0, 6}, {4, 0, 4, 6}, {0, 3, 4, 3}},                                          // H
    };
    for (const S& st : strokes[letter - 'A']) {
        dc.MoveTo(x + st.x0 * 2, y + st.y0 * 2);
        dc.LineTo(x + st.x1 * 2, y + st.y1 * 2);
        dc.FillRect({x + st.x1 * 2, y + st.y1 * 2, x + st.x1 * 2 + 1, y + st.y1 * 2 + 1}, fw::colors::Black);
    }
}

// The four secondary windings, winding 4 on top, each with its upper and
// lower terminal named.
void DrawWindings(fw::Canvas& dc) {
    const char names[4][2] = {{'H', 'G'}, {'F', 'E'}, {'D', 'C'}, {'B', 'A'}};
    for (int i = 0; i < 4; ++i) {
        const int top = 10 + i * 72;
        const fw::Rect coil{30, top, 50, top + 50};
        schem::DrawSymbol(dc, Symbol::Inductor, coil);
        for (int end = 0; end < 2; ++end) {
            const int y = end == 0 ? top : top + 49;
            dc.MoveTo(40, y);
            dc.LineTo(100, y);
            schem::DrawJunction(dc, {100, y});
            DrawLetter(dc, names[i][end], 110, y - 6);
        }
    }
}

}  // namespace

namespace {

bool PaintPicture(UINT pictureId, fw::Canvas* canvas, int& width, int& height, int symbolPen = 1, double amplifiers = 1);
bool DrawPicture(UINT pictureId, fw::Image& out);

}  // namespace

bool DrawSectionPicture(UINT pictureId, fw::Canvas& dc, const fw::Rect& dest) {
    int width = 0, height = 0;
    if (!PaintPicture(pictureId, nullptr, width, height) || dest.IsEmpty()) return false;
    const double sx = double(dest.Width()) / width, sy = double(dest.Height()) / height;
    schem::TransformCanvas scaled(dc, sx, sy, dest.left, dest.top);
    // Shrunk to a thumbnail, the parts are drawn with a pen two target pixels
    // wide and the wires with a hairline, so that the parts stand out of the
    // wiring instead of merging into it.
    const double scale = std::min(sx, sy);
    const int symbolPen = scale < 0.5 ? static_cast<int>(std::ceil(2 / scale)) : 1;
    // An amplifier of a full-size picture shrinks to a few pixels, no larger
    // than a wire's corner: it is drawn larger than the picture round it.
    const double amplifiers = scale < 0.5 ? std::min(2.5, 0.5 / scale) : 1;
    return PaintPicture(pictureId, &scaled, width, height, symbolPen, amplifiers);
}

bool LoadSectionPicture(UINT pictureId, fw::Image& out) {
    // Drawn once: painting asks for the picture at every repaint. Pictures
    // belong to the user-interface thread.
    static std::map<UINT, fw::Image> drawn;
    auto it = drawn.find(pictureId);
    if (it == drawn.end()) {
        fw::Image image;
        if (!DrawPicture(pictureId, image)) {
            out = fw::Image();
            return false;
        }
        it = drawn.emplace(pictureId, std::move(image)).first;
    }
    out = it->second;
    return true;
}

namespace {

// Where a wire that ends at a pin first leaves the rectangle around it: the
// pin itself when no wire ends there or the wire stays inside.
fw::Point WireExit(const PictureDescription& d, fw::Point pin, const fw::Rect& around) {
    auto inside = [&around](fw::Point q) {
        return q.x >= around.left && q.x < around.right && q.y >= around.top && q.y < around.bottom;
    };
    for (const auto& w : d.wires) {
        for (int dir = 0; dir < 2; ++dir) {
            const size_t first = dir == 0 ? 0 : w.size() - 1;
            if (w[first] != pin) continue;
            for (size_t k = 1; k < w.size(); ++k) {
                const fw::Point a = w[dir == 0 ? k - 1 : w.size() - k], b = w[dir == 0 ? k : w.size() - 1 - k];
                if (inside(b)) continue;
                // Wires run straight across or down: the crossing is on one axis.
                fw::Point x = b;
                if (a.y == b.y) x.x = b.x < a.x ? around.left : around.right - 1;
                else x.y = b.y < a.y ? around.top : around.bottom - 1;
                return x;
            }
        }
    }
    return pin;
}

// An amplifier drawn k times its size about its middle, over the wiring
// there, each pin's wire carried from where it enters to the larger pin.
void DrawEnlargedAmplifier(fw::Canvas& dc, const PictureDescription& d, const PlacedSymbol& p, double k, int symbolPen) {
    const fw::Rect& b = p.box;
    const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
    const double hw = b.Width() * k / 2, hh = b.Height() * k / 2;
    const fw::Rect big{static_cast<int>(std::lround(cx - hw)), static_cast<int>(std::lround(cy - hh)),
                       static_cast<int>(std::lround(cx + hw)), static_cast<int>(std::lround(cy + hh))};
    const std::vector<schem::Pin> pins = schem::SymbolPins(p.symbol, b, p.turned);
    const std::vector<schem::Pin> bigPins = schem::SymbolPins(p.symbol, big, p.turned);
    std::vector<fw::Point> exits;
    for (const schem::Pin& pin : pins) exits.push_back(WireExit(d, pin.at, big));
    dc.FillRect(big, fw::colors::White);
    dc.SelectPen({fw::Pen::Solid, symbolPen, fw::colors::Black});
    schem::DrawSymbol(dc, p.symbol, big, p.turned);
    dc.SelectPen({fw::Pen::Solid, 1, fw::colors::Black});
    for (size_t i = 0; i < pins.size() && i < bigPins.size(); ++i) {
        const fw::Point x = exits[i], to = bigPins[i].at;
        if (x == pins[i].at) continue;
        const bool acrossSide = x.x == big.left || x.x == big.right - 1;
        const fw::Point bend = acrossSide ? fw::Point{x.x, to.y} : fw::Point{to.x, x.y};
        dc.MoveTo(x.x, x.y);
        dc.LineTo(bend.x, bend.y);
        dc.LineTo(to.x, to.y);
        dc.FillRect({to.x, to.y, to.x + 1, to.y + 1}, fw::colors::Black);
    }
}

// The picture's size, and its drawing on a canvas in picture pixels (on
// white, with a black pen of one pixel); false without a picture of the id.
// Shrunk, the parts take a wider pen and the amplifiers are drawn larger.
bool PaintPicture(UINT pictureId, fw::Canvas* canvas, int& width, int& height, int symbolPen, double amplifiers) {
    PictureDescription d;
    if (pictureId == 530) width = 150, height = 300;
    else if (pictureId == 540 || pictureId == 541) width = 120, height = 120;
    else if (DescribePicture(pictureId, d)) width = d.width, height = d.height;
    else return false;
    if (!canvas) return true;
    fw::Canvas& dc = *canvas;
    dc.SelectPen({fw::Pen::Solid, 1, fw::colors::Black});
    dc.SelectBrush({false, fw::colors::White});
    if (pictureId == 530) {
        DrawWindings(dc);
        return true;
    }
    if (pictureId == 540 || pictureId == 541) {
        // 540: a section whose variant has no parts, a wire straight through;
        // 541: a section not chosen, an empty crossed box.
        // Lines three pixels wide, so that they survive the Circuit dialog's shrinking.
        for (int k = -1; k <= 1; ++k) {
            if (pictureId == 540) {
                dc.MoveTo(10, 60 + k);
                dc.LineTo(110, 60 + k);
            } else {
                dc.MoveTo(20, 20 + k);
                dc.LineTo(100, 20 + k);
                dc.MoveTo(20, 99 + k);
                dc.LineTo(100, 99 + k);
                dc.MoveTo(20 + k, 20);
                dc.LineTo(20 + k, 100);
                dc.MoveTo(99 + k, 20);
                dc.LineTo(99 + k, 100);
                dc.MoveTo(20 + k, 20);
                dc.LineTo(99 + k, 99);
                dc.MoveTo(99 + k, 20);
                dc.LineTo(20 + k, 99);
            }
        }
        return true;
    }
    dc.SelectPen({fw::Pen::Solid, symbolPen, fw::colors::Black});
    for (const PlacedSymbol& p : d.symbols) {
        dc.SetClip(&p.box);
        schem::DrawSymbol(dc, p.symbol, p.box, p.turned, p.text);
    }
    dc.SetClip(nullptr);
    dc.SelectPen({fw::Pen::Solid, 1, fw::colors::Black});
    if (const auto pair = OptoCouplerOutline(d)) {
        // One package: the light crosses inside it, so the pair reads as one part.
        dc.SelectBrush({true, fw::colors::White});
        dc.Rectangle(pair->left, pair->top, pair->right, pair->bottom);
    }
    for (const auto& w : d.wires) {
        dc.MoveTo(w[0].x, w[0].y);
        for (size_t i = 1; i < w.size(); ++i) dc.LineTo(w[i].x, w[i].y);
        const fw::Point e = w.back();
        dc.FillRect({e.x, e.y, e.x + 1, e.y + 1}, fw::colors::Black);
    }
    for (const PictureDescription::Hop& hop : d.hops) {
        // A gap in the wire across, bridged by a small arch over the wire down.
        const fw::Point h = hop.at;
        dc.FillRect({hop.left, h.y, hop.right, h.y + 1}, fw::colors::White);
        dc.FillRect({h.x, h.y, h.x + 1, h.y + 1}, fw::colors::Black);
        const int arch[][2] = {{-4, 0}, {-4, -2}, {-2, -4}, {2, -4}, {4, -2}, {4, 0}};
        dc.MoveTo(h.x + arch[0][0], h.y + arch[0][1]);
        for (const auto& q : arch) dc.LineTo(h.x + q[0], h.y + q[1]);
        dc.FillRect({h.x + 4, h.y, h.x + 5, h.y + 1}, fw::colors::Black);
    }
    for (fw::Point j : d.junctions) schem::DrawJunction(dc, j);
    for (fw::Point g : d.grounds) schem::DrawGround(dc, g);
    for (fw::Point m : d.marks) dc.Rectangle(m.x - 2, m.y - 2, m.x + 3, m.y + 3);
    if (amplifiers > 1)
        for (const PlacedSymbol& p : d.symbols)
            if (p.symbol == Symbol::OpAmp || p.symbol == Symbol::Comparator)
                DrawEnlargedAmplifier(dc, d, p, amplifiers, symbolPen);
    return true;
}

bool DrawPicture(UINT pictureId, fw::Image& out) {
    int width = 0, height = 0;
    if (!PaintPicture(pictureId, nullptr, width, height)) {
        out = fw::Image();
        return false;
    }
    out = fw::Image(width, height, 0xFFFFFFFFu);
    schem::ImageCanvas dc(out);
    return PaintPicture(pictureId, &dc, width, height);
}

}  // namespace

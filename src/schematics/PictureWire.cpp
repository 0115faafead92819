#include <algorithm>
#include <climits>
#include <functional>
#include <optional>

#include "schematics/PictureSteps.h"
#include "schematics/Symbols.h"

namespace pictures {

namespace {

// Wires are routed on a grid of kStep pixels, round every rectangle of the
// list and clear of the label strips, with few bends.

struct Grid {
    int cols, rows;
    std::vector<uint8_t> blocked;
    std::vector<uint8_t> used;  // already a wire: crossing is allowed, running along is not wanted
    // With nets: the way another net's wire runs through a cell (1 across,
    // 2 down); such a cell may only be crossed straight, never run along or
    // turned in, so that wires of different nets never seem joined.
    std::vector<uint8_t> runs;
    // The cell outside each terminal belongs to its net: no other net's wire
    // may pass it (-1: free).
    std::vector<int> owner;
    // Cells a few pixels from a part: a crossing there reads as a connection.
    std::vector<uint8_t> nearPart;
    int net = -1;
    bool In(int c, int r) const { return c >= 0 && r >= 0 && c < cols && r < rows; }
    size_t At(int c, int r) const { return static_cast<size_t>(r) * cols + c; }
};

void Block(Grid& g, const fw::Rect& r) {
    for (int row = std::max(0, (r.top - 1) / kStep); row <= (r.bottom + 1) / kStep && row < g.rows; ++row)
        for (int col = std::max(0, (r.left - 1) / kStep); col <= (r.right + 1) / kStep && col < g.cols; ++col)
            g.blocked[g.At(col, row)] = 1;
}

// Cheapest path from any start to any target cell, a bend costing more than
// a step; empty when there is none.
std::vector<fw::Point> Route(const Grid& g, const std::vector<fw::Point>& starts, const std::vector<uint8_t>& target) {
    const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const size_t n = static_cast<size_t>(g.cols) * g.rows * 4;
    std::vector<int> cost(n, INT_MAX), from(n, -1);
    using Item = std::pair<int, int>;  // cost, state
    std::vector<Item> heap;
    auto push = [&heap](int c, int s) {
        heap.push_back({c, s});
        std::push_heap(heap.begin(), heap.end(), std::greater<Item>());
    };
    for (fw::Point p : starts) {
        if (!g.In(p.x, p.y)) continue;
        for (int dir = 0; dir < 4; ++dir) {
            const int st = static_cast<int>(g.At(p.x, p.y)) * 4 + dir;
            cost[size_t(st)] = 0;
            push(0, st);
        }
    }
    int found = -1;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<Item>());
        const auto [c, st] = heap.back();
        heap.pop_back();
        if (c != cost[size_t(st)]) continue;
        const int cell = st / 4, dir = st % 4;
        if (target[size_t(cell)]) {
            found = st;
            break;
        }
        const int col = cell % g.cols, row = cell / g.cols;
        for (int nd = 0; nd < 4; ++nd) {
            const int nc = col + dirs[nd][0], nr = row + dirs[nd][1];
            if (!g.In(nc, nr)) continue;
            const size_t ncell = g.At(nc, nr);
            if (g.blocked[ncell] && !target[ncell]) continue;
            int near = 0;
            if (!g.runs.empty() && !target[ncell]) {
                const uint8_t here = g.runs[size_t(cell)], there = g.runs[ncell];
                if (here && nd != dir) continue;
                if (there & (nd < 2 ? 1 : 2)) continue;
                if (there && !g.In(nc + dirs[nd][0], nr + dirs[nd][1])) continue;
                if (here && there) continue;  // two hops side by side run into one another
                // Hops stacked over one wire a step apart run into one another.
                if (there)
                    for (int side : {-1, 1}) {
                        const int sc = nc + (nd < 2 ? 0 : side), sr = nr + (nd < 2 ? side : 0);
                        if (g.In(sc, sr) && (g.runs[g.At(sc, sr)] & (nd < 2 ? 1 : 2))) near += 200;
                    }
                if (g.owner[ncell] >= 0 && g.owner[ncell] != g.net) continue;
                // Running close beside another wire reads as one thick line.
                const uint8_t along = nd < 2 ? 1 : 2;
                for (int side : {-1, 1}) {
                    const int sc = nc + (nd < 2 ? 0 : side), sr = nr + (nd < 2 ? side : 0);
                    if (g.In(sc, sr) && (g.runs[g.At(sc, sr)] & along)) near += 4;
                }
            }
            // A crossing costs a long way round, and more beside a part.
            int crossing = 0;
            if (g.used[ncell] && !target[ncell]) crossing = !g.nearPart.empty() && g.nearPart[ncell] ? 400 : 40;
            const int step = 1 + (nd != dir ? 12 : 0) + crossing + near;
            const int ns = static_cast<int>(ncell) * 4 + nd;
            if (c + step < cost[size_t(ns)]) {
                cost[size_t(ns)] = c + step;
                from[size_t(ns)] = st;
                push(c + step, ns);
            }
        }
    }
    std::vector<fw::Point> path;
    for (int st = found; st >= 0; st = from[size_t(st)]) {
        const int cell = st / 4;
        const fw::Point p{(cell % g.cols) * kStep, (cell / g.cols) * kStep};
        if (path.empty() || !(path.back() == p)) path.push_back(p);
    }
    // Keep only the corners.
    std::vector<fw::Point> corners;
    for (size_t i = 0; i < path.size(); ++i) {
        if (i > 0 && i + 1 < path.size()) {
            const fw::Point a = path[i - 1], b = path[i], c = path[i + 1];
            if ((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y)) continue;
        }
        corners.push_back(path[i]);
    }
    return corners;
}
}  // namespace

// A picture's connections: each net joins named terminals of its parts
// (group, terminal as SymbolPins numbers them), a ground, or a terminal of
// the section at the picture's left or right edge.
struct NetPin {
    int group;
    int terminal;
};
constexpr int kGround = -1, kLeftMark = -2, kRightMark = -3;
struct PictureNets {
    UINT pictureId;
    std::vector<std::vector<NetPin>> nets;
};

namespace {

const std::vector<PictureNets>& AllPictureNets() {
    // Terminal names, by symbol.
    enum { A = 0, B = 1 };                              // two-terminal parts
    enum { Drain = 0, Gate = 1, Source = 2 };           // MOSFET; and collector, base, emitter of a transistor
    enum { Pri1 = 0, Pri2 = 1, Sec1 = 2, Sec2 = 3, Rst1 = 4, Rst2 = 5 };  // transformers
    enum { Line1 = 0, Line2 = 1, Wnd1 = 2, Wnd2 = 3 };  // current transformer
    enum { Inv = 0, NonInv = 1, Output = 2 };           // op amp; an amplifier: input 0, output 1
    constexpr NetPin Gnd{kGround, 0}, InP{kLeftMark, 0}, OutP{kRightMark, 0};
    static const std::vector<PictureNets> all = {
#include "schematics/PictureNets.inc"
    };
    return all;
}

// A net wired by hand where the automatic wiring makes a maze of it: its
// wires (picture pixels, from terminal to terminal), the junctions, grounds
// and section terminals on them.
struct HandNet {
    UINT pictureId;
    int net;
    std::vector<std::vector<fw::Point>> wires;
    std::vector<fw::Point> junctions, grounds = {}, marks = {};
};

const std::vector<HandNet>& AllHandNets() {
    static const std::vector<HandNet> all = {
#include "schematics/HandNets.inc"
    };
    return all;
}

}  // namespace

const PictureNets* FindPictureNets(UINT pictureId) {
    for (const PictureNets& n : AllPictureNets())
        if (n.pictureId == pictureId) return &n;
    return nullptr;
}

namespace {

// The first free grid cell outside a named terminal, in the way the
// terminal leaves its part, and the stub from the terminal to it; false when
// the way is shut within a few cells.
bool PinOutside(const schem::Pin& pin, const fw::Rect& area, const Grid& g,
                const std::function<bool(const std::vector<fw::Point>&)>& stubOk, fw::Point& cell,
                std::vector<fw::Point>& stub) {
    using schem::Toward;
    const int dx = pin.toward == Toward::Left ? -1 : pin.toward == Toward::Right ? 1 : 0;
    const int dy = pin.toward == Toward::Up ? -1 : pin.toward == Toward::Down ? 1 : 0;
    switch (pin.toward) {
    case Toward::Left: cell = {(area.left - 1) / kStep - 1, (pin.at.y + kStep / 2) / kStep}; break;
    case Toward::Right: cell = {(area.right + 1) / kStep + 1, (pin.at.y + kStep / 2) / kStep}; break;
    case Toward::Up: cell = {(pin.at.x + kStep / 2) / kStep, (area.top - 1) / kStep - 1}; break;
    case Toward::Down: cell = {(pin.at.x + kStep / 2) / kStep, (area.bottom + 1) / kStep + 1}; break;
    }
    const bool alongX = dx != 0;
    // The grid line nearest the lead first, then the ones either side of it.
    const int at = alongX ? pin.at.y : pin.at.x;
    const fw::Point start = cell;
    for (const int cross : {(at + kStep / 2) / kStep, at / kStep, at / kStep + 1}) {
        cell = alongX ? fw::Point{start.x, cross} : fw::Point{cross, start.y};
        for (int tries = 0; tries < 16; ++tries, cell.x += dx, cell.y += dy) {
            if (!g.In(cell.x, cell.y)) break;
            const fw::Point px{cell.x * kStep, cell.y * kStep};
            stub = {pin.at, alongX ? fw::Point{px.x, pin.at.y} : fw::Point{pin.at.x, px.y}, px};
            if (!stubOk(stub)) break;
            const size_t k = g.At(cell.x, cell.y);
            if (!g.blocked[k] && !g.runs[k]) return true;
        }
    }
    return false;
}
}  // namespace

void WireNets(Layout& lay, PictureDescription& d, int maxBottom, const PictureNets& given) {
    PictureNets nets = given;
    bool anyByHand = false;
    for (const HandNet& h : AllHandNets()) anyByHand = anyByHand || h.pictureId == nets.pictureId;
    // A part without sense that the hand wires meet end for end is turned.
    for (const PlacedSymbol& p : d.symbols) {
        if (!anyByHand) break;
        if (p.symbol != Symbol::Resistor && p.symbol != Symbol::Capacitor && p.symbol != Symbol::Inductor) continue;
        const std::vector<schem::Pin> pins = schem::SymbolPins(p.symbol, p.box, p.turned);
        if (pins.size() != 2) continue;
        auto ends = [](const HandNet& h, fw::Point at) {
            for (const auto& w : h.wires)
                if (!w.empty() && (w.front() == at || w.back() == at)) return true;
            return false;
        };
        bool turned = false, kept = false;
        for (const HandNet& h : AllHandNets()) {
            if (h.pictureId != nets.pictureId || h.net < 0 || size_t(h.net) >= nets.nets.size()) continue;
            for (const NetPin& np : nets.nets[size_t(h.net)])
                if (np.group == p.group && (np.terminal == 0 || np.terminal == 1)) {
                    kept = kept || ends(h, pins[size_t(np.terminal)].at);
                    turned = turned || ends(h, pins[size_t(1 - np.terminal)].at);
                }
        }
        if (turned && !kept)
            for (auto& net : nets.nets)
                for (NetPin& np : net)
                    if (np.group == p.group && (np.terminal == 0 || np.terminal == 1)) np.terminal = 1 - np.terminal;
    }
    // A resistor, capacitor or coil has no sense: it is turned end for end
    // where its ends then lie nearer what they join, so that its wires need
    // not loop round it. (Not where nets are wired by hand: their ends are fixed.)
    for (const PlacedSymbol& p : d.symbols) {
        if (anyByHand) break;
        if (p.symbol != Symbol::Resistor && p.symbol != Symbol::Capacitor && p.symbol != Symbol::Inductor) continue;
        const std::vector<schem::Pin> pins = schem::SymbolPins(p.symbol, p.box, p.turned);
        auto reach = [&](int terminal, fw::Point at) {
            int best = INT_MAX;
            for (const auto& net : nets.nets) {
                bool here = false;
                for (const NetPin& np : net) here = here || (np.group == p.group && np.terminal == terminal);
                if (!here) continue;
                for (const NetPin& np : net) {
                    int dist = INT_MAX;
                    if (np.group == kGround) dist = maxBottom + kMargin - at.y;
                    else if (np.group == kLeftMark) dist = at.x;
                    else if (np.group == kRightMark) dist = d.width - at.x;
                    else if (np.group != p.group)
                        for (const PlacedSymbol& q : d.symbols)
                            if (q.group == np.group) {
                                const std::vector<schem::Pin> qp = schem::SymbolPins(q.symbol, q.box, q.turned);
                                if (np.terminal >= 0 && size_t(np.terminal) < qp.size())
                                    dist = std::abs(qp[size_t(np.terminal)].at.x - at.x) + std::abs(qp[size_t(np.terminal)].at.y - at.y);
                            }
                    best = std::min(best, dist);
                }
            }
            return best == INT_MAX ? 0 : best;
        };
        if (pins.size() != 2) continue;
        const int kept = reach(0, pins[0].at) + reach(1, pins[1].at);
        const int turned = reach(0, pins[1].at) + reach(1, pins[0].at);
        if (turned + 8 < kept)
            for (auto& net : nets.nets)
                for (NetPin& np : net)
                    if (np.group == p.group && (np.terminal == 0 || np.terminal == 1)) np.terminal = 1 - np.terminal;
    }
    Grid g{d.width / kStep + 1, d.height / kStep + 1, {}, {}, {}, {}, {}};
    g.blocked.assign(size_t(g.cols) * g.rows, 0);
    g.used.assign(g.blocked.size(), 0);
    g.runs.assign(g.blocked.size(), 0);
    g.owner.assign(g.blocked.size(), -1);
    g.nearPart.assign(g.blocked.size(), 0);
    for (const PlacedSymbol& p : d.symbols) {
        const fw::Rect r = p.box;
        for (int row = std::max(0, (r.top - 10) / kStep); row <= (r.bottom + 10) / kStep && row < g.rows; ++row)
            for (int col = std::max(0, (r.left - 10) / kStep); col <= (r.right + 10) / kStep && col < g.cols; ++col)
                g.nearPart[g.At(col, row)] = 1;
    }
    // A part's further rectangles only widen where a click finds it: wires
    // may cross them (some lie round other parts), but not its first one.
    std::vector<bool> firstOfGroup(lay.all.size(), false);
    for (size_t k = 0; k < lay.all.size(); ++k) firstOfGroup[k] = k == 0 || lay.groupOf[k] != lay.groupOf[k - 1];
    for (size_t k = 0; k < lay.all.size(); ++k)
        if (firstOfGroup[k]) Block(g, lay.all[k]);
    for (const fw::Rect& s : d.strips) Block(g, {s.left - 1, s.top - 1, s.right + 1, s.bottom + 2});
    for (const PlacedSymbol& p : d.symbols) Block(g, p.box);
    for (int c = 0; c < g.cols; ++c) {
        g.blocked[g.At(c, 0)] = 1;
        g.blocked[g.At(c, g.rows - 1)] = 1;
    }
    for (int r = 0; r < g.rows; ++r) {
        g.blocked[g.At(0, r)] = 1;
        g.blocked[g.At(g.cols - 1, r)] = 1;
    }
    const int groundRow = (maxBottom + kMargin) / kStep;
    std::vector<uint8_t> groundCells(g.blocked.size(), 0), leftCells(g.blocked.size(), 0),
        rightCells(g.blocked.size(), 0);
    // The ground row holds grounds only: a wire along it would seem grounded.
    for (int c = 2; c < g.cols - 2; ++c) groundCells[g.At(c, groundRow)] = 1;
    for (int r = groundRow; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) g.blocked[g.At(c, r)] = 1;
    for (int r = 2; r < g.rows - 2; ++r) {
        leftCells[g.At(2, r)] = 1;
        rightCells[g.At(g.cols - 3, r)] = 1;
    }
    // A section's terminal stands where no other net's wire runs, and no
    // other net's wire may pass it later: either would seem joined to it.
    auto freeOf = [&g](std::vector<uint8_t> cells) {
        for (size_t k = 0; k < cells.size(); ++k)
            if (g.runs[k]) cells[k] = 0;
        return cells;
    };
    auto keepMark = [&g](fw::Point at, int net) {
        if (g.In(at.x / kStep, at.y / kStep)) g.owner[g.At(at.x / kStep, at.y / kStep)] = net;
    };
    std::vector<fw::Rect> first(d.symbols.size() + lay.all.size());
    for (size_t k = lay.all.size(); k-- > 0;) first[size_t(lay.groupOf[k])] = lay.all[k];
    // A part drawn beside its first rectangle has its leads leave from round both.
    for (const PlacedSymbol& p : d.symbols) first[size_t(p.group)] = Union(first[size_t(p.group)], p.box);
    auto symbolOf = [&d](int group) -> const PlacedSymbol* {
        for (const PlacedSymbol& p : d.symbols)
            if (p.group == group) return &p;
        return nullptr;
    };

    for (const auto& net : nets.nets) {
        PictureDescription::Net& out = d.nets.emplace_back();
        for (const NetPin& np : net) {
            out.ground = out.ground || np.group == kGround;
            const PlacedSymbol* p = np.group >= 0 ? symbolOf(np.group) : nullptr;
            const std::vector<schem::Pin> pins = p ? schem::SymbolPins(p->symbol, p->box, p->turned) : std::vector<schem::Pin>{};
            if (np.terminal >= 0 && size_t(np.terminal) < pins.size()) out.terminals.push_back(pins[size_t(np.terminal)].at);
        }
    }

    // Every terminal's way out, found first and kept for its net.
    struct Exit {
        bool ok = false;
        fw::Point cell;
        std::vector<fw::Point> stub;
    };
    std::vector<std::vector<Exit>> exitsOf(nets.nets.size());
    // The leads found so far, each with its net: another net's lead must not
    // cross one, or it would seem joined to that part.
    std::vector<std::pair<fw::Rect, size_t>> leads;
    std::vector<const HandNet*> byHand(nets.nets.size(), nullptr);
    for (const HandNet& h : AllHandNets())
        if (h.pictureId == nets.pictureId && h.net >= 0 && size_t(h.net) < byHand.size()) byHand[size_t(h.net)] = &h;
    for (size_t n = 0; n < nets.nets.size(); ++n)
        for (const NetPin& np : nets.nets[n]) {
            Exit e;
            if (byHand[n]) {
                exitsOf[n].push_back(e);
                continue;
            }
            const PlacedSymbol* p = np.group >= 0 ? symbolOf(np.group) : nullptr;
            const std::vector<schem::Pin> pins = p ? schem::SymbolPins(p->symbol, p->box, p->turned) : std::vector<schem::Pin>{};
            if (p && np.terminal >= 0 && size_t(np.terminal) < pins.size()) {
                auto stubOk = [&](const std::vector<fw::Point>& st) {
                    for (size_t i = 0; i + 1 < st.size(); ++i) {
                        const fw::Rect seg = SegmentBox(st[i], st[i + 1]);
                        for (const fw::Rect& sr : d.strips)
                            if (Intersects(seg, sr)) return false;
                        for (size_t k = 0; k < lay.all.size(); ++k)
                            if (firstOfGroup[k] && lay.groupOf[k] != p->group && Intersects(seg, lay.all[k])) return false;
                        for (const PlacedSymbol& q : d.symbols)
                            if (q.group != p->group && Intersects(seg, q.box)) return false;
                        for (const auto& [lead, net] : leads)
                            if (net != n && Intersects(seg, lead)) return false;
                    }
                    return true;
                };
                // A lead may bend to either side where its way is shut.
                const schem::Pin pin = pins[size_t(np.terminal)];
                const bool across = pin.toward == schem::Toward::Left || pin.toward == schem::Toward::Right;
                const schem::Pin ways[3] = {pin,
                                            {pin.at, across ? schem::Toward::Up : schem::Toward::Left},
                                            {pin.at, across ? schem::Toward::Down : schem::Toward::Right}};
                for (const schem::Pin& way : ways) {
                    if (!PinOutside(way, first[size_t(p->group)], g, stubOk, e.cell, e.stub)) continue;
                    const int owner = g.owner[g.At(e.cell.x, e.cell.y)];
                    if (owner >= 0 && owner != int(n)) continue;
                    e.ok = true;
                    g.owner[g.At(e.cell.x, e.cell.y)] = int(n);
                    for (size_t k = 0; k + 1 < e.stub.size(); ++k) leads.push_back({SegmentBox(e.stub[k], e.stub[k + 1]), n});
                    break;
                }
            }
            exitsOf[n].push_back(e);
        }

    // Wires already at ground: a later ground joins the nearest of them
    // rather than standing as one more ground symbol beside the others.
    std::vector<uint8_t> grounded(g.blocked.size(), 0);
    // The nets wired by hand first: the others go round or hop over them.
    for (size_t n = 0; n < nets.nets.size(); ++n) {
        const HandNet* h = byHand[n];
        if (!h) continue;
        bool atGround = false;
        for (const NetPin& np : nets.nets[n]) {
            atGround = atGround || np.group == kGround;
            const PlacedSymbol* p = np.group >= 0 ? symbolOf(np.group) : nullptr;
            if (!p) continue;
            // Each of its terminals ends a wire, or the net is not wired.
            const std::vector<schem::Pin> pins = schem::SymbolPins(p->symbol, p->box, p->turned);
            bool reached = false;
            for (const auto& w : h->wires)
                reached = reached || (np.terminal < int(pins.size()) && !w.empty() &&
                                      (w.front() == pins[size_t(np.terminal)].at || w.back() == pins[size_t(np.terminal)].at));
            if (!reached) ++d.unrouted;
        }
        d.junctions.insert(d.junctions.end(), h->junctions.begin(), h->junctions.end());
        d.grounds.insert(d.grounds.end(), h->grounds.begin(), h->grounds.end());
        d.marks.insert(d.marks.end(), h->marks.begin(), h->marks.end());
        for (fw::Point m : h->marks) keepMark(m, int(n));
        for (const auto& wire : h->wires) {
            d.wires.push_back(wire);
            d.wireNets.push_back(int(n));
            for (size_t i = 0; i + 1 < wire.size(); ++i) {
                const fw::Point a = wire[i], b = wire[i + 1];
                const uint8_t run = a.y == b.y ? 1 : 2;
                // Every grid cell the wire passes nearest to.
                for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
                    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) {
                        const int c = (x + kStep / 2) / kStep, r = (y + kStep / 2) / kStep;
                        if (!g.In(c, r)) continue;
                        g.runs[g.At(c, r)] |= run;
                        g.used[g.At(c, r)] = 1;
                        if (atGround && x % kStep == 0 && y % kStep == 0) grounded[g.At(c, r)] = 1;
                    }
            }
        }
    }
    for (size_t n = 0; n < nets.nets.size(); ++n) {
        if (byHand[n]) continue;
        const std::vector<NetPin>& net = nets.nets[n];
        bool atGround = false;
        g.net = int(n);
        std::vector<uint8_t> tree(g.blocked.size(), 0);
        std::vector<std::vector<fw::Point>> laid;  // this net's wires, marked on the grid when it is done
        bool started = false;
        auto mark = [&](const std::vector<fw::Point>& wire) {
            for (size_t i = 0; i + 1 < wire.size(); ++i) {
                const fw::Point a = wire[i], b = wire[i + 1];
                for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
                    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
                        if (x % kStep == 0 && y % kStep == 0 && g.In(x / kStep, y / kStep)) tree[g.At(x / kStep, y / kStep)] = 1;
            }
            laid.push_back(wire);
        };
        auto startsOf = [&]() {
            std::vector<fw::Point> starts;
            for (int k = 0; k < g.cols * g.rows; ++k)
                if (tree[size_t(k)]) starts.push_back({k % g.cols, k / g.cols});
            return starts;
        };
        // Symbol terminals first, then grounds and section terminals.
        std::vector<size_t> order;
        for (size_t i = 0; i < net.size(); ++i)
            if (net[i].group >= 0) order.push_back(i);
        for (size_t i = 0; i < net.size(); ++i)
            if (net[i].group < 0) order.push_back(i);
        for (const size_t i : order) {
            const NetPin np = net[i];
            if (np.group < 0) {
                if (!started && np.group == kLeftMark) {
                    // A wire straight through from a left terminal to a right one.
                    bool across = false;
                    for (const NetPin& q : net) across = across || q.group == kRightMark;
                    std::vector<fw::Point> starts;
                    for (int r = 2; r < g.rows - 2 && across; ++r)
                        if (!g.blocked[g.At(2, r)] && !g.runs[g.At(2, r)]) starts.push_back({2, r});
                    std::vector<fw::Point> path = starts.empty() ? std::vector<fw::Point>{} : Route(g, starts, freeOf(rightCells));
                    if (path.empty()) {
                        ++d.unrouted;
                        continue;
                    }
                    d.marks.push_back(path.front());
                    d.marks.push_back(path.back());
                    keepMark(path.front(), int(n));
                    keepMark(path.back(), int(n));
                    mark(std::vector<fw::Point>(path.rbegin(), path.rend()));
                    started = true;
                    continue;
                }
                if (!started) {
                    ++d.unrouted;
                    continue;
                }
                if (net.size() == 2 && net[0].group == kLeftMark && np.group == kRightMark) continue;  // drawn above
                std::vector<uint8_t> target =
                    np.group == kGround ? groundCells : freeOf(np.group == kLeftMark ? leftCells : rightCells);
                if (np.group == kGround)
                    for (size_t k = 0; k < target.size(); ++k) target[k] |= grounded[k];
                std::vector<fw::Point> path = Route(g, startsOf(), target);
                if (path.empty()) {
                    ++d.unrouted;
                    continue;
                }
                const fw::Point end = path.front();
                if (np.group != kGround) d.marks.push_back(end), keepMark(end, int(n));
                else if (groundCells[g.At(end.x / kStep, end.y / kStep)]) d.grounds.push_back(end);
                else d.junctions.push_back(end);
                atGround = atGround || np.group == kGround;
                d.junctions.push_back(path.back());
                std::vector<fw::Point> wire(path.rbegin(), path.rend());
                if (wire.size() > 1) mark(wire);
                continue;
            }
            const Exit& e = exitsOf[n][i];
            if (!e.ok) {
                ++d.unrouted;
                continue;
            }
            const fw::Point cell = e.cell;
            const std::vector<fw::Point>& stub = e.stub;
            if (!started) {
                mark(stub);
                tree[g.At(cell.x, cell.y)] = 1;
                started = true;
                continue;
            }
            if (tree[g.At(cell.x, cell.y)]) {
                d.junctions.push_back(stub.back());
                mark(stub);
                continue;
            }
            std::vector<fw::Point> path = Route(g, {cell}, tree);
            if (path.empty()) {
                ++d.unrouted;
                continue;
            }
            d.junctions.push_back(path.front());
            std::vector<fw::Point> wire = stub;
            for (auto it = path.rbegin() + 1; it != path.rend(); ++it) wire.push_back(*it);
            mark(wire);
        }
        // A terminal's stub that a later wire joined short of its end would
        // leave a loose tail: the wire ends at the junction instead.
        std::vector<fw::Point> ends = d.junctions;
        ends.insert(ends.end(), d.grounds.begin(), d.grounds.end());
        ends.insert(ends.end(), d.marks.begin(), d.marks.end());
        for (const PlacedSymbol& p : d.symbols)
            for (const schem::Pin& pin : schem::SymbolPins(p.symbol, p.box, p.turned)) ends.push_back(pin.at);
        auto isEnd = [&ends](fw::Point q) { return std::find(ends.begin(), ends.end(), q) != ends.end(); };
        for (auto& wire : laid) {
            wire.erase(std::unique(wire.begin(), wire.end()), wire.end());
            for (int side = 0; side < 2 && wire.size() >= 2; ++side) {
                if (!isEnd(wire.back())) {
                    const fw::Point a = wire[wire.size() - 2], b = wire.back();
                    const fw::Rect seg = SegmentBox(a, b);
                    std::optional<fw::Point> cut;
                    for (fw::Point q : ends)
                        if (seg.PtInRect(q) && !(q == a) &&
                            (!cut || std::abs(q.x - a.x) + std::abs(q.y - a.y) > std::abs(cut->x - a.x) + std::abs(cut->y - a.y)))
                            cut = q;
                    if (cut) wire.back() = *cut;
                }
                std::reverse(wire.begin(), wire.end());
            }
        }
        std::fill(tree.begin(), tree.end(), 0);
        for (const auto& wire : laid)
            for (size_t i = 0; i + 1 < wire.size(); ++i) {
                const fw::Point a = wire[i], b = wire[i + 1];
                for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
                    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
                        if (x % kStep == 0 && y % kStep == 0 && g.In(x / kStep, y / kStep)) tree[g.At(x / kStep, y / kStep)] = 1;
            }
        if (atGround)
            for (size_t k = 0; k < tree.size(); ++k)
                if (tree[k] && !g.blocked[k]) grounded[k] = 1;
        // Only now is the net an obstacle that others may cross.
        for (const auto& wire : laid) {
            d.wires.push_back(wire);
            d.wireNets.push_back(int(n));
            for (size_t i = 0; i + 1 < wire.size(); ++i) {
                const fw::Point a = wire[i], b = wire[i + 1];
                const uint8_t run = a.y == b.y ? 1 : 2;
                for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
                    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
                        if (x % kStep == 0 && y % kStep == 0 && g.In(x / kStep, y / kStep)) {
                            const size_t at = g.At(x / kStep, y / kStep);
                            g.runs[at] |= run;
                            g.used[at] = 1;
                        }
            }
        }
    }
}

}  // namespace pictures

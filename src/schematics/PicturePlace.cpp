#include <algorithm>
#include <memory>
#include <string>


#include "circuit/CtlSec.h"
#include "circuit/InCap.h"
#include "circuit/LdNet.h"
#include "circuit/LinFil.h"
#include "circuit/LinRec.h"
#include "circuit/OptoIso.h"
#include "circuit/OutChk.h"
#include "circuit/OutFil1.h"
#include "circuit/OutFil2.h"
#include "circuit/PriSec.h"
#include "circuit/SecSec.h"
#include "circuit/VErAmp.h"

#include "schematics/PictureSteps.h"
#include "schematics/SchemBase.h"
#include "schematics/Symbols.h"

namespace pictures {

namespace {

// A part placed by hand where the box its rectangles give reads badly (too
// small to recognise, or its leads pointing away from what they join): its
// box in picture pixels (empty: where its rectangles place it), and whether
// it is turned.
struct HandPlace {
    UINT pictureId;
    int group;
    fw::Rect box;
    bool turned = false;
};

const HandPlace* FindHandPlace(UINT pictureId, int group) {
    static const std::vector<HandPlace> all = {
#include "schematics/HandPlaces.inc"
    };
    for (const HandPlace& h : all)
        if (h.pictureId == pictureId && h.group == group) return &h;
    return nullptr;
}

// A fresh section of a kind, its parts at their presets: what a label
// shows when the dialog first opens.
std::unique_ptr<CSection> PresetSection(SectionKind kind) {
    std::unique_ptr<CSection> s;
    switch (kind) {
    case SectionKind::LineFilter: s = std::make_unique<CLineFilter>(); break;
    case SectionKind::LineRectifier: s = std::make_unique<CLineRectifier>(); break;
    case SectionKind::InputCapacitor: s = std::make_unique<CInputCapacitor>(); break;
    case SectionKind::PrimarySection: s = std::make_unique<CPrimarySection>(); break;
    case SectionKind::SecondarySection: s = std::make_unique<CSecondarySection>(); break;
    case SectionKind::OutputChoke: s = std::make_unique<COutputChoke>(); break;
    case SectionKind::FirstStageOutputFilter: s = std::make_unique<C1StgOutputFilter>(); break;
    case SectionKind::SecondStageOutputFilter: s = std::make_unique<C2StgOutputFilter>(); break;
    case SectionKind::LoadNetwork: s = std::make_unique<CLoadNetwork>(); break;
    case SectionKind::VoltageErrorAmp: s = std::make_unique<CVoltageErrorAmp>(); break;
    case SectionKind::OptoIsolator: s = std::make_unique<COptoIsolator>(); break;
    case SectionKind::ControlSection: s = std::make_unique<CControlSection>(); break;
    }
    return s;
}

// The width of a text in the label font (Arial, 14 pixels), from the
// font's advance widths, rounded up.
int LabelWidth(const std::string& text) {
    int thousandths = 0;  // of the em
    for (char c : text) {
        if (c >= '0' && c <= '9') thousandths += 556;
        else if (c == ' ' || c == '.' || c == 't' || c == 'f' || c == 'I') thousandths += 278;
        else if (c == 'i' || c == 'j' || c == 'l') thousandths += 222;
        else if (c == '-' || c == 'r') thousandths += 333;
        else if (c == '+') thousandths += 584;
        else if (c == 'm' || c == 'M') thousandths += 833;
        else if (c == 'w' || c == 'W') thousandths += 944;
        else if (c == 's' || c == 'v' || c == 'k' || c == 'y' || c == 'z' || c == 'x' || c == 'c') thousandths += 500;
        else if (c >= 'a' && c <= 'z') thousandths += 556;
        else thousandths += 722;
    }
    return (thousandths * 14 + 999) / 1000;
}

// Where a label's text falls: from its rectangle's top-left corner, as wide
// as the preset value's text with room for a minus sign and a longer name,
// and the font's height.
constexpr int kLabelHeight = 16;
fw::Rect LabelRoom(const fw::Rect& at, const std::string& preset) {
    return {at.left, at.top, at.left + LabelWidth(preset) + 6, at.top + kLabelHeight};
}

}  // namespace

void Describe(const SchematicClass& cls, const HotSpotList& list, PictureDescription& d) {
    Layout lay{d, {}, {}};
    std::unique_ptr<CSection> preset = PresetSection(cls.kind);
    if (preset) {
        preset->SetTopology(cls.topology);
        preset->SetDefaults();
        if (cls.extraDefaults) cls.extraDefaults(*preset);
    }
    std::vector<std::string> texts;
    int rec = 0;
    for (size_t g = 0; g < list.groups.size(); ++g)
        for (const fw::Rect& r : list.groups[g]) {
            lay.all.push_back(ToPicture(r));
            lay.groupOf.push_back(static_cast<int>(g));
            for (const SchematicLabel& l : cls.labels)
                if (l.record == rec) {
                    d.strips.push_back(ToPicture(r));
                    texts.push_back(preset ? l.text(*preset) : "");
                    break;
                }
            ++rec;
        }
    // The strips with the text they hold, where the dialog paints it.
    std::vector<int> widths;
    for (const std::string& t : texts) widths.push_back(LabelWidth(t));
    const std::vector<int> starts = LabelStarts(d.strips, widths, 2);
    std::vector<fw::Rect> rooms;
    for (size_t i = 0; i < d.strips.size(); ++i) {
        const fw::Rect& s = d.strips[i];
        rooms.push_back(Union(Union(s, LabelRoom(s, texts[i])), LabelRoom({starts[i], s.top, s.right, s.bottom}, texts[i])));
    }
    int maxRight = 0, maxBottom = 0;
    for (const fw::Rect& r : lay.all) {
        maxRight = std::max(maxRight, r.right);
        maxBottom = std::max(maxBottom, r.bottom);
    }
    for (const fw::Rect& r : rooms) {
        maxRight = std::max(maxRight, r.right);
        maxBottom = std::max(maxBottom, r.bottom);
    }
    // The dialog is as wide as its picture: wide enough for its buttons too.
    d.width = std::max(maxRight + kMargin, kMinWidth);
    d.height = maxBottom + 3 * kMargin;

    // A part's box kept off every label strip, off the rest of each label's
    // text and off the rectangles of the parts before it.
    auto offLabels = [&](fw::Rect box, size_t g) {
        for (const fw::Rect& s : d.strips) {
            if (!Intersects(box, {s.left, s.top, s.right + 2, s.bottom + 4})) continue;
            const int below = box.bottom - s.top, above = s.bottom + 4 - box.top;
            if (below <= above) box.bottom = std::min(box.bottom, s.top - 3);  // room for a wire above the label
            else box.top = std::max(box.top, s.bottom + 4);
        }
        // Cut on the side that loses least.
        for (const fw::Rect& s : rooms) {
            if (!Intersects(box, s)) continue;
            fw::Rect cut[4] = {box, box, box, box};
            cut[0].bottom = s.top - 2;
            cut[1].top = s.bottom + 2;
            cut[2].right = s.left - 2;
            cut[3].left = s.right + 2;
            const fw::Rect* best = nullptr;
            for (const fw::Rect& c : cut)
                if (c.Width() >= 8 && c.Height() >= 8 && (!best || c.Width() * c.Height() > best->Width() * best->Height()))
                    best = &c;
            if (best) box = *best;
        }
        box = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
        // Off the rectangles of the parts before it in the list, which
        // would take a click there.
        for (size_t h = 0; h < g; ++h)
            for (const fw::Rect& r : list.groups[h]) {
                const fw::Rect o = ToPicture(r);
                if (!Intersects(box, o)) continue;
                fw::Rect cut[4] = {box, box, box, box};
                cut[0].bottom = o.top;
                cut[1].top = o.bottom;
                cut[2].right = o.left;
                cut[3].left = o.right;
                const fw::Rect* best = nullptr;
                for (const fw::Rect& c : cut)
                    if (c.Width() >= 3 && c.Height() >= 3 && (!best || c.Width() * c.Height() > best->Width() * best->Height()))
                        best = &c;
                box = best ? *best : fw::Rect{};
            }
        return box;
    };
    // Each part in its group's first rectangle; where the group's other
    // rectangles beside it leave a roomier box, in that: a click anywhere on
    // the part still opens it.
    const UINT pictureId = SchematicPictureId(cls.kind, cls.topology);
    for (size_t g = 0; g < list.groups.size() && g < cls.groups.size(); ++g) {
        const HandPlace* hand = FindHandPlace(pictureId, static_cast<int>(g));
        if (hand && !hand->box.IsEmpty()) {
            d.symbols.push_back({cls.groups[g].symbol, hand->box, static_cast<int>(g), hand->turned});
            continue;
        }
        std::vector<fw::Rect> own;
        for (const fw::Rect& r : list.groups[g]) {
            const fw::Rect p = ToPicture(r);
            bool strip = false;
            for (const fw::Rect& s : d.strips) strip = strip || (s.left == p.left && s.top == p.top && s.right == p.right && s.bottom == p.bottom);
            if (!strip) own.push_back(p);
        }
        std::vector<fw::Rect> candidates = {ToPicture(list.groups[g][0])};
        for (size_t i = 0; i < own.size(); ++i) {
            if (i > 0) candidates.push_back(own[i]);
            for (size_t j = i + 1; j < own.size(); ++j) {
                // The largest boxes inside two rectangles that touch.
                const fw::Rect& a = own[i];
                const fw::Rect& b = own[j];
                if (a.left <= b.right && b.left <= a.right)
                    candidates.push_back({std::max(a.left, b.left), std::min(a.top, b.top), std::min(a.right, b.right), std::max(a.bottom, b.bottom)});
                if (a.top <= b.bottom && b.top <= a.bottom)
                    candidates.push_back({std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right), std::min(a.bottom, b.bottom)});
            }
        }
        const Symbol symbol = cls.groups[g].symbol;
        // A round or boxed symbol grows with its short side; the others with their area.
        const bool round = symbol == Symbol::VoltageSource || symbol == Symbol::CurrentSource || symbol == Symbol::Clock;
        const bool triangle = symbol == Symbol::OpAmp || symbol == Symbol::Comparator || symbol == Symbol::Amplifier;
        auto size = [round, triangle](const fw::Rect& b) {
            if (b.Width() < 3 || b.Height() < 3) return 0;
            if (triangle && b.Width() > 2 * b.Height()) return 0;  // too flat: its inputs crowd together
            return round ? std::min(b.Width(), b.Height()) : b.Width() * b.Height();
        };
        fw::Rect box = offLabels(candidates[0], g);
        const int firstSize = size(box);
        for (size_t c = 1; c < candidates.size(); ++c) {
            const fw::Rect& k = candidates[c];
            if (k.Width() < 3 || k.Height() < 3) continue;
            const fw::Rect b = offLabels(k, g);
            if (size(b) * 3 > firstSize * 4 && size(b) > size(box)) box = b;
        }
        if (box.Width() < 3 || box.Height() < 3) continue;
        // A small two-terminal part grows about its middle into the free room
        // beside it: along its leads, or a capacitor's plates across them.
        // It stays off every other part's rectangles and every label.
        const bool lengthwise = symbol == Symbol::Resistor || symbol == Symbol::Inductor || symbol == Symbol::Diode || symbol == Symbol::Led;
        const bool plates = symbol == Symbol::Capacitor || symbol == Symbol::PolarCapacitor;
        // Whether a grown box, with its margin m, keeps off the other parts' rectangles, the
        // label rooms and the parts already placed.
        const auto Clear = [&](const fw::Rect& m) {
            for (size_t h = 0; h < list.groups.size(); ++h)
                if (h != g)
                    for (const fw::Rect& r : list.groups[h])
                        if (Intersects(m, ToPicture(r))) return false;
            for (const fw::Rect& r : rooms)
                if (Intersects(m, r)) return false;
            for (const PlacedSymbol& q : d.symbols)
                if (Intersects(m, q.box)) return false;
            return true;
        };
        if (((lengthwise && std::max(box.Width(), box.Height()) < 48) || plates) ) {
            const bool vertical = schem::Upright(symbol, box) == lengthwise;  // the way it grows
            const int span = vertical ? box.Height() : box.Width();
            const int most = std::min(24, plates ? std::max(0, 16 - (vertical ? box.Height() : box.Width()) / 2) : span / 4);
            auto free = [&](const fw::Rect& b) {
                if (b.left < 2 * kStep || b.top < 2 * kStep || b.right > d.width - 2 * kStep || b.bottom > maxBottom) return false;
                // Room for a wire to turn beyond its new ends; its sides were kept clear already.
                const fw::Rect m = vertical ? fw::Rect{b.left, b.top - 16, b.right, b.bottom + 16}
                                            : fw::Rect{b.left - 16, b.top, b.right + 16, b.bottom};
                return Clear(m);
            };
            for (int grow = 2; grow <= most; grow += 2) {
                const fw::Rect b = vertical ? fw::Rect{box.left, box.top - 2, box.right, box.bottom + 2}
                                            : fw::Rect{box.left - 2, box.top, box.right + 2, box.bottom};
                if (!free(b)) break;
                box = b;
            }
        }
        // A diode's triangle and a source's circle are as wide as they are long, so a
        // narrow box draws them smaller than a resistor. They grow about their middle into
        // the free room round them, to a box of kPartRoom each way.
        constexpr int kPartRoom = 26;
        const bool upright = schem::Upright(symbol, box);
        auto fits = [&](const fw::Rect& b) {
            return schem::Upright(symbol, b) == upright && b.left >= kStep && b.top >= kStep && b.right <= d.width - kStep &&
                   b.bottom <= maxBottom + kStep && Clear({b.left - 2, b.top - 2, b.right + 2, b.bottom + 2});
        };
        if (round && symbol != Symbol::Clock && (upright ? box.Height() : box.Width()) < kPartRoom) {
            // A short source grows along its leads as well (the hand-drawn wires of the
            // pictures meet its leads where they end then).
            for (;;) {
                const int dx = box.Width() < kPartRoom ? 1 : 0, dy = box.Height() < kPartRoom ? 1 : 0;
                const fw::Rect b{box.left - dx, box.top - dy, box.right + dx, box.bottom + dy};
                if ((dx == 0 && dy == 0) || !fits(b)) break;
                box = b;
            }
        }
        if (symbol == Symbol::Diode || symbol == Symbol::Led || round) {
            // Across its leads' line only: the leads stay where they are.
            const int want = round ? std::min(kPartRoom, upright ? box.Height() : box.Width()) : kPartRoom;
            auto across = [upright](const fw::Rect& b) { return upright ? b.Width() : b.Height(); };
            while (across(box) < want) {
                const fw::Rect b = upright ? fw::Rect{box.left - 1, box.top, box.right + 1, box.bottom}
                                           : fw::Rect{box.left, box.top - 1, box.right, box.bottom + 1};
                if (!fits(b)) break;
                box = b;
            }
        }
        if (symbol == Symbol::Mosfet && box.Height() < 28) {
            // A switch in a flat box stands taller, its drain and source apart.
            auto free = [&](const fw::Rect& b) {
                if (b.top < 2 * kStep || b.bottom > maxBottom) return false;
                const fw::Rect m{b.left, b.top - 8, b.right, b.bottom + 8};
                return Clear(m);
            };
            while (box.Height() < 28 && free({box.left, box.top - 1, box.right, box.bottom + 1})) box = {box.left, box.top - 1, box.right, box.bottom + 1};
        }
        d.symbols.push_back({symbol, box, static_cast<int>(g), hand && hand->turned});
    }
    // A block is a box like any other: it says what it is in words.
    for (PlacedSymbol& p : d.symbols)
        if (p.symbol == Symbol::Block) {
            const SchematicPart& part = cls.groups[size_t(p.group)];
            p.text = part.caption ? part.caption : part.name ? part.name : "";
        }

    // Wires keep off the whole text of each label.
    d.strips = rooms;
    if (const PictureNets* nets = FindPictureNets(SchematicPictureId(cls.kind, cls.topology)))
        WireNets(lay, d, maxBottom, *nets), d.connected = true;
    JoinWiresThroughBareJunctions(d);
    StraightenSteps(d);
    FindHops(d);
}

}  // namespace pictures

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/models/AnalCircuits.h"
#include "schematics/Pictures.h"
#include "schematics/SchemDlg.h"
#include "schematics/Symbols.h"

namespace {

// A circuit reduced to what a drawing shows: its parts (name and kind) and its nets, each a
// sorted list of terminals "part index.terminal", "ground" or a section terminal "<" or ">".
// Every net holding the return is one net.
struct Connectivity {
    std::vector<CircuitPart> parts;
    std::vector<std::vector<std::pair<int, std::string>>> nets;  // part -1: "ground", "<", ">"
};

CircuitSection SectionOf(SectionKind kind) {
    switch (kind) {
    case SectionKind::LineFilter: return CircuitSection::LineFilter;
    case SectionKind::LineRectifier: return CircuitSection::LineRectifier;
    case SectionKind::InputCapacitor: return CircuitSection::InputCapacitor;
    case SectionKind::PrimarySection: return CircuitSection::PrimarySection;
    case SectionKind::SecondarySection: return CircuitSection::SecondarySection;
    case SectionKind::OutputChoke: return CircuitSection::OutputChoke;
    case SectionKind::FirstStageOutputFilter: return CircuitSection::FirstStageFilter;
    case SectionKind::SecondStageOutputFilter: return CircuitSection::SecondStageFilter;
    case SectionKind::LoadNetwork: return CircuitSection::LoadNetwork;
    case SectionKind::VoltageErrorAmp: return CircuitSection::VoltageErrorAmp;
    case SectionKind::OptoIsolator: return CircuitSection::OptoIsolator;
    case SectionKind::ControlSection: return CircuitSection::ControlSection;
    }
    return CircuitSection::LineFilter;
}

CircuitPartKind KindOf(Symbol s) {
    using K = CircuitPartKind;
    switch (s) {
    case Symbol::Resistor: return K::Resistor;
    case Symbol::Capacitor: return K::Capacitor;
    case Symbol::PolarCapacitor: return K::PolarCapacitor;
    case Symbol::Inductor: return K::Inductor;
    case Symbol::CoupledWindings:
    case Symbol::Transformer: return K::Transformer;
    case Symbol::ResetTransformer: return K::ResetTransformer;
    case Symbol::CurrentTransformer: return K::CurrentTransformer;
    case Symbol::Diode: return K::Diode;
    case Symbol::Led: return K::Led;
    case Symbol::PhotoTransistor: return K::PhotoTransistor;
    case Symbol::Mosfet: return K::Mosfet;
    case Symbol::Bjt: return K::Bjt;
    case Symbol::Amplifier: return K::Amplifier;
    case Symbol::OpAmp: return K::OpAmp;
    case Symbol::Comparator: return K::Comparator;
    case Symbol::VoltageSource: return K::VoltageSource;
    case Symbol::CurrentSource: return K::CurrentSource;
    case Symbol::Clock: return K::Clock;
    case Symbol::Switch: return K::Switch;
    case Symbol::Block: return K::Lockout;
    }
    return K::Resistor;
}

// The terminals of a kind, in the order the symbol numbers its pins; "" is either end of a
// part without sense. A coupled winding's ends are told apart by its dot: "*" marks the
// dotted end, in the engine's table as on the drawing, so that a winding drawn or run the
// wrong way round shows as a wrong connection.
std::vector<std::string> TerminalNames(CircuitPartKind kind) {
    using K = CircuitPartKind;
    switch (kind) {
    case K::Resistor:
    case K::Capacitor:
    case K::Inductor:
    case K::Switch: return {"", ""};
    case K::PolarCapacitor:
    case K::VoltageSource: return {"+", "-"};
    case K::Diode:
    case K::Led: return {"anode", "cathode"};
    case K::CurrentSource: return {"out", "in"};  // the arrow points at the first
    case K::Mosfet: return {"drain", "gate", "source"};
    case K::Bjt:
    case K::PhotoTransistor: return {"collector", "base", "emitter"};
    case K::Amplifier:
    case K::Lockout: return {"in", "out"};
    case K::OpAmp:
    case K::Comparator: return {"-", "+", "out"};
    case K::Clock: return {"out"};
    case K::Transformer: return {"primary*", "primary", "secondary*", "secondary"};
    case K::ResetTransformer: return {"primary*", "primary", "secondary*", "secondary", "reset*", "reset"};
    case K::CurrentTransformer: return {"conductor*", "conductor", "winding*", "winding"};
    }
    return {};
}

void Canonical(Connectivity& c) {
    for (auto& n : c.nets) std::sort(n.begin(), n.end());
    std::sort(c.nets.begin(), c.nets.end());
}

// The engine's description as a connectivity; errors name what the table gets wrong.
Connectivity FromDescription(const SimulatedCircuit& sim, std::vector<std::string>& errors) {
    Connectivity c;
    c.parts = sim.parts;
    std::vector<std::pair<int, std::string>> ground;
    std::map<std::pair<int, std::string>, int> uses;
    for (const auto& net : sim.nets) {
        std::vector<std::pair<int, std::string>> out;
        bool grounded = false;
        for (const std::string t : net) {
            if (t == "ground") {
                grounded = true;
                continue;
            }
            if (t[0] == '<' || t[0] == '>') {
                out.push_back({-1, t.substr(0, 1)});
                continue;
            }
            const size_t dot = t.find('.');
            std::string name = t.substr(0, dot), term = dot == std::string::npos ? "" : t.substr(dot + 1);
            int k = 1;
            if (const size_t hash = name.find('#'); hash != std::string::npos) {
                k = std::stoi(name.substr(hash + 1));
                name = name.substr(0, hash);
            }
            int index = -1, seen = 0, same = 0;
            for (size_t p = 0; p < sim.parts.size(); ++p)
                if (name == sim.parts[p].name) {
                    ++same;
                    if (++seen == k) index = int(p);
                }
            if (index < 0 || (same > 1 && t.find('#') == std::string::npos)) {
                errors.push_back("no one part \"" + t + "\"");
                continue;
            }
            const std::vector<std::string> names = TerminalNames(sim.parts[size_t(index)].kind);
            const long ends = std::count(names.begin(), names.end(), term);
            if (ends == 0 || ++uses[{index, term}] > ends) errors.push_back("no free terminal \"" + t + "\"");
            out.push_back({index, term});
        }
        if (grounded) ground.insert(ground.end(), out.begin(), out.end());
        else c.nets.push_back(out);
    }
    if (!ground.empty()) {
        ground.push_back({-1, "ground"});
        c.nets.push_back(ground);
    }
    Canonical(c);
    return c;
}

bool OnSegment(fw::Point q, fw::Point a, fw::Point b) {
    return q.x >= std::min(a.x, b.x) && q.x <= std::max(a.x, b.x) && q.y >= std::min(a.y, b.y) &&
           q.y <= std::max(a.y, b.y) && (a.x == b.x || a.y == b.y);
}
bool OnWire(fw::Point q, const std::vector<fw::Point>& w) {
    for (size_t i = 0; i + 1 < w.size(); ++i)
        if (OnSegment(q, w[i], w[i + 1])) return true;
    return false;
}

// The picture as drawn: what its wires join, read off the drawing alone. A wire joins what
// lies on it and every wire that ends on it; a ground symbol joins its wire to the return.
Connectivity FromDrawing(const SchematicClass& cls, const PictureDescription& d, std::vector<std::string>& errors) {
    Connectivity c;
    for (const SchematicPart& p : cls.groups) c.parts.push_back({p.caption ? p.caption : p.name, KindOf(p.symbol)});
    struct Pin {
        fw::Point at;
        int part;
        std::string term;
    };
    std::vector<Pin> pins;
    for (const PlacedSymbol& s : d.symbols) {
        const std::vector<schem::Pin> at = schem::SymbolPins(s.symbol, s.box, s.turned);
        const std::vector<std::string> names = TerminalNames(KindOf(s.symbol));
        for (size_t i = 0; i < at.size() && i < names.size(); ++i) {
            // The end the drawing dots, whatever the kind's usual order says.
            std::string name = names[i];
            if (!name.empty() && name.back() == '*') name.pop_back();
            pins.push_back({at[i].at, s.group, name + (at[i].dotted ? "*" : "")});
        }
    }
    for (size_t g = 0; g < cls.groups.size(); ++g) {
        bool drawn = false;
        for (const PlacedSymbol& s : d.symbols) drawn = drawn || s.group == int(g);
        if (!drawn) errors.push_back(std::string("part not drawn: ") + c.parts[g].name);
    }
    const size_t wires = d.wires.size(), ground = wires, marks = wires + 1, first = marks + d.marks.size();
    std::vector<size_t> parent(first + pins.size());
    for (size_t i = 0; i < parent.size(); ++i) parent[i] = i;
    std::function<size_t(size_t)> root = [&](size_t i) { return parent[i] == i ? i : parent[i] = root(parent[i]); };
    auto join = [&](size_t a, size_t b) { parent[root(a)] = root(b); };
    for (size_t a = 0; a < wires; ++a) {
        const auto& w = d.wires[a];
        for (size_t b = 0; b < wires; ++b)
            if (a != b && (OnWire(w.front(), d.wires[b]) || OnWire(w.back(), d.wires[b]))) join(a, b);
        for (fw::Point g : d.grounds)
            if (OnWire(g, w)) join(a, ground);
        for (size_t m = 0; m < d.marks.size(); ++m)
            if (OnWire(d.marks[m], w)) join(a, marks + m);
        for (size_t p = 0; p < pins.size(); ++p)
            if (OnWire(pins[p].at, w)) join(a, first + p);
    }
    std::vector<bool> wired(pins.size(), false);  // a terminal on no wire is in no net
    for (size_t p = 0; p < pins.size(); ++p) {
        for (const auto& w : d.wires) wired[p] = wired[p] || OnWire(pins[p].at, w);
        for (size_t q = p + 1; q < pins.size(); ++q)
            if (pins[p].at == pins[q].at) join(first + p, first + q), wired[p] = wired[q] = true;
    }
    std::map<size_t, std::vector<std::pair<int, std::string>>> byRoot;
    for (size_t m = 0; m < d.marks.size(); ++m)
        byRoot[root(marks + m)].push_back({-1, d.marks[m].x < d.width / 2 ? "<" : ">"});
    for (size_t p = 0; p < pins.size(); ++p)
        if (wired[p]) byRoot[root(first + p)].push_back({pins[p].part, pins[p].term});
    if (!d.grounds.empty()) byRoot[root(ground)].push_back({-1, "ground"});
    for (auto& [r, net] : byRoot) c.nets.push_back(net);
    Canonical(c);
    return c;
}

std::string Describe(const Connectivity& c, const std::vector<std::pair<int, std::string>>& net) {
    std::string s = "{";
    for (const auto& [part, term] : net) {
        if (s.size() > 1) s += ", ";
        s += part < 0 ? term : std::string(c.parts[size_t(part)].name) + "[" + std::to_string(part) + "]" +
                                  (term.empty() ? "" : "." + term);
    }
    return s + "}";
}

// Whether the drawing, its parts renumbered in some way that keeps each part's name and kind,
// has the description's nets; otherwise what differs under the closest numbering tried.
bool SameCircuit(const Connectivity& drawn, const Connectivity& sim, std::string& why) {
    const size_t n = sim.parts.size();
    if (drawn.parts.size() != n) {
        why = "the picture has " + std::to_string(drawn.parts.size()) + " parts, the engine " + std::to_string(n);
        return false;
    }
    // Candidates of each drawn part: the description's parts of its name and kind.
    std::vector<std::vector<int>> options(n);
    for (size_t p = 0; p < n; ++p) {
        for (size_t q = 0; q < n; ++q)
            if (std::string(drawn.parts[p].name) == sim.parts[q].name && drawn.parts[p].kind == sim.parts[q].kind)
                options[p].push_back(int(q));
        if (options[p].empty()) {
            why = std::string("the engine has no ") + drawn.parts[p].name + " of that kind";
            return false;
        }
    }
    std::vector<int> map(n, -1);
    std::vector<bool> used(n, false);
    size_t bestMissing = SIZE_MAX;
    std::function<bool(size_t)> tryFrom = [&](size_t p) -> bool {
        if (p == n) {
            Connectivity mapped = drawn;
            mapped.parts = sim.parts;
            for (auto& net : mapped.nets)
                for (auto& t : net)
                    if (t.first >= 0) t.first = map[size_t(t.first)];
            Canonical(mapped);
            if (mapped.nets == sim.nets) return true;
            std::vector<std::string> onlyDrawn, onlySim;
            for (const auto& net : mapped.nets)
                if (std::find(sim.nets.begin(), sim.nets.end(), net) == sim.nets.end())
                    onlyDrawn.push_back(Describe(sim, net));
            for (const auto& net : sim.nets)
                if (std::find(mapped.nets.begin(), mapped.nets.end(), net) == mapped.nets.end())
                    onlySim.push_back(Describe(sim, net));
            if (onlyDrawn.size() + onlySim.size() < bestMissing) {
                bestMissing = onlyDrawn.size() + onlySim.size();
                std::ostringstream s;
                s << "drawn, not run:";
                for (const auto& x : onlyDrawn) s << "\n    " << x;
                s << "\n  run, not drawn:";
                for (const auto& x : onlySim) s << "\n    " << x;
                why = s.str();
            }
            return false;
        }
        for (int q : options[p]) {
            if (used[size_t(q)]) continue;
            used[size_t(q)] = true;
            map[p] = q;
            if (tryFrom(p + 1)) return true;
            used[size_t(q)] = false;
        }
        return false;
    };
    return tryFrom(0);
}

// Every picture draws the circuit the engine runs for its variant: the same parts, and the
// same terminals of them joined, as the engine's description of the variant has them.
TEST(PictureCircuits, EveryPictureDrawsTheCircuitTheEngineRuns) {
    for (const SchematicClass* cls : AllSchematicClasses()) {
        const UINT id = SchematicPictureId(cls->kind, cls->topology);
        SCOPED_TRACE(testing::Message() << "picture " << id);
        const SimulatedCircuit* sim = FindSimulatedCircuit(SectionOf(cls->kind), cls->topology);
        ASSERT_NE(sim, nullptr) << "the engine describes no circuit of the variant";
        std::vector<std::string> errors;
        const Connectivity run = FromDescription(*sim, errors);
        PictureDescription d;
        ASSERT_TRUE(DescribePicture(id, d));
        const Connectivity drawn = FromDrawing(*cls, d, errors);
        for (const std::string& e : errors) ADD_FAILURE() << "picture " << id << ": " << e;
        std::string why;
        EXPECT_TRUE(SameCircuit(drawn, run, why)) << "picture " << id << " (" << sim->model << ")\n  " << why;
    }
}

// A coupled winding turned end for end: its dotted end where the other end belongs.
void TurnWinding(Connectivity& c, const std::string& winding) {
    for (auto& net : c.nets)
        for (auto& t : net)
            if (t.second == winding) t.second = winding + "*";
            else if (t.second == winding + "*") t.second = winding;
}

// The comparison sees a fault of each kind: on the bridge, whose four diodes of one name it
// may renumber, a diode turned, the return lost, a section terminal moved across; on the
// reset-winding primary with its current transformer, each coupled winding turned.
TEST(PictureCircuits, ComparisonSeesAWrongConnection) {
    const struct {
        const char* fault;
        CircuitSection section;
        int variant;
        std::function<void(Connectivity&)> apply;
    } cases[] = {
        {"a diode turned", CircuitSection::LineRectifier, 2, [](Connectivity& c) {
             for (auto& net : c.nets)
                 for (auto& t : net)
                     if (t.first == 0) t.second = t.second == "anode" ? "cathode" : "anode";
         }},
        {"the return not at ground", CircuitSection::LineRectifier, 2, [](Connectivity& c) {
             const std::pair<int, std::string> ground{-1, "ground"};
             for (auto& net : c.nets) net.erase(std::remove(net.begin(), net.end(), ground), net.end());
         }},
        {"the rail taken out at the left", CircuitSection::LineRectifier, 2, [](Connectivity& c) {
             for (auto& net : c.nets)
                 for (auto& t : net)
                     if (t.first < 0 && t.second == ">") t.second = "<";
         }},
        {"the reset winding wound with the primary", CircuitSection::PrimarySection, 2,
         [](Connectivity& c) { TurnWinding(c, "reset"); }},
        {"the primary turned", CircuitSection::PrimarySection, 2, [](Connectivity& c) { TurnWinding(c, "primary"); }},
        {"the sense conductor turned", CircuitSection::PrimarySection, 2,
         [](Connectivity& c) { TurnWinding(c, "conductor"); }},
        {"the sense winding turned", CircuitSection::PrimarySection, 2,
         [](Connectivity& c) { TurnWinding(c, "winding"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const SimulatedCircuit* sim = FindSimulatedCircuit(c.section, c.variant);
        ASSERT_NE(sim, nullptr);
        std::vector<std::string> errors;
        const Connectivity run = FromDescription(*sim, errors);
        ASSERT_TRUE(errors.empty());
        std::string why;
        ASSERT_TRUE(SameCircuit(run, run, why));
        Connectivity wrong = run;
        c.apply(wrong);
        Canonical(wrong);
        EXPECT_FALSE(SameCircuit(wrong, run, why));
    }
}

}  // namespace

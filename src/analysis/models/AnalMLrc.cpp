/*
 * Models a rectifier's line side as a linear nodal network. The rectifier case and the filter
 * switches fix a node numbering, each element is a branch with impedance z and source e stamped
 * into a conductance matrix, and the network is reduced to a Thevenin pair seen from the bulk node
 * P. CalcLineSideCoeffs solves the network twice, once for the sources and once for a unit current
 * drawn from P, and stores both voltage sets in the solution. UpdateLineSide must follow it with
 * the same inputs: it superposes those sets for a given draw and recovers each branch's current
 * and voltage. The layout is built once per thread and reused until the case, the capacitor
 * doubling or either inductor switch changes.
 */
#include "analysis/models/AnalMLrc.h"

#include <cmath>

#include "analysis/context/AnalVariants.h"
#include "analysis/models/AnalMOut.h"

namespace {

// The reference node, M: it is not an unknown and always reads as 0 V.
constexpr int32_t kReturn = -1;

// Where each case's elements sit: node indexes into the unknowns, kReturn for M.
struct LineTopology {
    int32_t nodes = 0;
    int32_t p = 0;
    int32_t c = kReturn;
    int32_t n = kReturn;
    int32_t phases = 1;
    int32_t terminal[kMaxLinePhases] = {kReturn, kReturn, kReturn};  // the rectifier's side
    int32_t source[kMaxLinePhases] = {kReturn, kReturn, kReturn};    // the source branch's end
    int32_t filter[kMaxLinePhases] = {kReturn, kReturn, kReturn};    // the line filter's node
    int32_t anode[kLineDiodes] = {};
    int32_t cathode[kLineDiodes] = {};
};

// Phase count per case, indexed by rectifierCase 0 to 9.
constexpr int32_t kCasePhases[kLineCases] = {1, 1, 2, 3, 1, 1, 2, 2, 3, 3};
static_assert(kLineCaseCount == kLineCases, "a diode set for every case");
// The upper and lower diode of each phase in the two-diodes-per-phase cases.
constexpr int32_t kUpper[kMaxLinePhases] = {0, 4, 6};
constexpr int32_t kLower[kMaxLinePhases] = {1, 5, 7};

// These cases get their own neutral node. Doublers instead share the midpoint, and the remaining
// cases return to M.
bool Bridge(int32_t c) { return c == 4 || c == 6 || c == 8; }

// Numbers the unknowns in order: P first, then the midpoint, the neutral, the terminals, and a
// filter and source node per phase. It returns false for a case outside 0..9, or for a doubler
// without a doubled capacitor, because a doubler's neutral is the midpoint. Example: case 6, no
// doubling, both inductors on gives P=0, n=1, terminals 2 and 3, phase 0 filter 4 and source 5,
// phase 1 filter 6 and source 7, for 8 nodes.
bool MakeTopology(const LineSideInputs& in, LineTopology* t) {
    const int32_t rc = in.rectifierCase;
    if (rc < 0 || rc >= kLineCases) return false;
    if (IsDoublerRectifierCase(rc) && !in.doubledCapacitor) return false;
    t->phases = kCasePhases[rc];
    int32_t next = 0;
    t->p = next++;
    if (in.doubledCapacitor) t->c = next++;
    if (Bridge(rc)) t->n = next++;
    else if (IsDoublerRectifierCase(rc)) t->n = t->c;
    if (rc == 0) {
        // With no rectifier, the single phase's terminal is P itself.
        t->terminal[0] = t->p;
    } else {
        for (int32_t p = 0; p < t->phases; ++p) t->terminal[p] = next++;
    }
    // The line filter: source end -> Inductor In1 -> filter node -> Inductor In2 -> terminal.
    for (int32_t p = 0; p < t->phases; ++p) {
        // A switched-off inductor collapses its two ends into one node, so the filter node becomes
        // the terminal, or the source end becomes the filter node.
        t->filter[p] = in.secondInductorOn ? next++ : t->terminal[p];
        t->source[p] = in.firstInductorOn ? next++ : t->filter[p];
    }
    t->nodes = next;
    if (rc >= 1 && rc <= 3) {
        for (int32_t p = 0; p < t->phases; ++p) {
            // Cases 1 to 3 use only upper diodes, from each terminal to P.
            t->anode[kUpper[p]] = t->terminal[p];
            t->cathode[kUpper[p]] = t->p;
        }
    } else if (rc == 4) {
        // Case 4 is a single-phase bridge: diodes 0 and 1 on the terminal, and diodes 2 and 3 on
        // the neutral, between M and P.
        t->anode[0] = t->terminal[0], t->cathode[0] = t->p;
        t->anode[1] = kReturn, t->cathode[1] = t->terminal[0];
        t->anode[2] = t->n, t->cathode[2] = t->p;
        t->anode[3] = kReturn, t->cathode[3] = t->n;
    } else if (rc >= 5) {
        for (int32_t p = 0; p < t->phases; ++p) {
            // Each phase gets an upper diode to P and a lower diode from M.
            t->anode[kUpper[p]] = t->terminal[p], t->cathode[kUpper[p]] = t->p;
            t->anode[kLower[p]] = kReturn, t->cathode[kLower[p]] = t->terminal[p];
        }
    }
    return true;
}

// The layout of the inputs' case and filter, which a run keeps: made once, not twice a step
// (this thread's last); null for an unknown case.
struct KeptTopology {
    // The four inputs the layout depends on, used as the cache key. The other element switches
    // only add branches between existing nodes. The key starts at case -1, an invalid case, so a
    // first call with a valid case always builds.
    int32_t rectifierCase = -1, doubledCapacitor = 0, firstInductorOn = 0, secondInductorOn = 0;
    bool made = false;
    LineTopology layout;
};
thread_local KeptTopology t_topology;

// (Out of line: the steps that find their layout kept stay a few instructions.)
[[gnu::noinline, gnu::cold]] void MakeKeptTopology(const LineSideInputs& in, KeptTopology& k) {
    LineTopology t;
    k.made = MakeTopology(in, &t);
    k.layout = t;
    k.rectifierCase = in.rectifierCase;
    k.doubledCapacitor = in.doubledCapacitor;
    k.firstInductorOn = in.firstInductorOn;
    k.secondInductorOn = in.secondInductorOn;
}

// Returns the thread's kept layout, rebuilding it only when a key input differs, or null for an
// invalid case.
inline const LineTopology* TopologyOf(const LineSideInputs& in) {
    KeptTopology& k = t_topology;
    if (in.rectifierCase != k.rectifierCase || in.doubledCapacitor != k.doubledCapacitor ||
        in.firstInductorOn != k.firstInductorOn || in.secondInductorOn != k.secondInductorOn)
        MakeKeptTopology(in, k);
    return k.made ? &k.layout : nullptr;
}

// g between a and b, and the branch's constant current g·eb into a and out of b.
void Stamp(double g[kLineNodes][kLineNodes], double* j, int32_t a, int32_t b, const BranchPair& br) {
    const double y = 1.0 / br.z;
    const double i = y * br.e;
    if (a != kReturn) g[a][a] += y, j[a] += i;
    if (b != kReturn) g[b][b] += y, j[b] -= i;
    if (a != kReturn && b != kReturn) g[a][b] -= y, g[b][a] -= y;
}

double At(const double* v, int32_t node) { return node == kReturn ? 0.0 : v[node]; }

// The current from a to b through the branch. It is the same relation Stamp encodes, so it matches
// the solved voltages.
double Current(const BranchPair& br, double va, double vb) { return (va - vb - br.e) / br.z; }

}  // namespace

uint32_t LineDiodesOfRectifierCase(int32_t rectifierCase) {
    return LineCaseDiodes(rectifierCase);
}

bool IsDoublerRectifierCase(int32_t rectifierCase) {
    return rectifierCase == 5 || rectifierCase == 7 || rectifierCase == 9;
}

bool LineRectifierLayoutOf(int32_t rectifierCase, LineRectifierLayout* out) {
    LineSideInputs in;
    in.rectifierCase = rectifierCase;
    // Only doublers get the doubled capacitor, and both inductors stay off, so each terminal is
    // the node the diodes see.
    in.doubledCapacitor = IsDoublerRectifierCase(rectifierCase) ? 1 : 0;
    LineTopology t;
    if (!MakeTopology(in, &t)) return false;
    // The midpoint first: a doubler's neutral is on it.
    auto role = [&t](int32_t node, int32_t* phase) {
        *phase = -1;
        if (node == kReturn) return LineNodeRole::Return;
        if (node == t.p) return LineNodeRole::Bulk;
        if (node == t.c) return LineNodeRole::Midpoint;
        if (node == t.n) return LineNodeRole::Neutral;
        for (int32_t p = 0; p < t.phases; ++p)
            if (node == t.terminal[p]) *phase = p;
        return LineNodeRole::Phase;
    };
    out->phases = t.phases;
    out->diodes = LineCaseDiodes(rectifierCase);
    for (int32_t d = 0; d < kLineDiodes; ++d) {
        out->anode[d] = role(t.anode[d], &out->anodePhase[d]);
        out->cathode[d] = role(t.cathode[d], &out->cathodePhase[d]);
    }
    int32_t none = 0;
    // The neutral's phase index is not kept.
    out->neutral = role(t.n, &none);
    return true;
}

int32_t CalcLineSideCoeffs(const LineSideInputs& in, LineSideSolution* out) {
    const LineTopology* layout = TopologyOf(in);
    if (!layout) return 0;
    const LineTopology& t = *layout;
    const int32_t n = t.nodes;
    // Every branch joins nodes below n: the rest of the arrays is never read.
    double g[kLineNodes][kLineNodes];
    double j[kLineNodes];
    double u[kLineNodes];
    for (int32_t r = 0; r < n; ++r) {
        for (int32_t c = 0; c < n; ++c) g[r][c] = 0.0;
        j[r] = u[r] = 0.0;
    }
    for (int32_t p = 0; p < t.phases; ++p) {
        // The phase source closes through the neutral. That is M for cases 0 to 3, the midpoint
        // for doublers and the floating star point for bridges.
        Stamp(g, j, t.source[p], t.n, in.phase[p]);
        if (in.firstInductorOn) Stamp(g, j, t.source[p], t.filter[p], in.firstInductor[p]);
        if (in.filterCapacitorOn) Stamp(g, j, t.filter[p], t.n, in.filterCapacitor[p]);
        if (in.dampingCapacitorOn) Stamp(g, j, t.filter[p], t.n, in.dampingCapacitor[p]);
        if (in.secondInductorOn) Stamp(g, j, t.filter[p], t.terminal[p], in.secondInductor[p]);
        if (in.dampingBranchOn) Stamp(g, j, t.filter[p], t.terminal[p], in.dampingBranch[p]);
    }
    const uint32_t used = LineCaseDiodes(in.rectifierCase);
    for (int32_t d = 0; d < kLineDiodes; ++d)
        if (used >> d & 1u) Stamp(g, j, t.anode[d], t.cathode[d], in.diode[d]);
    // Without a doubled capacitor, t.c is kReturn, so this single capacitor runs from P to M.
    Stamp(g, j, t.p, t.c, in.upperCapacitor);
    if (in.doubledCapacitor) Stamp(g, j, t.c, kReturn, in.lowerCapacitor);
    if (in.dampedCapacitor) {
        Stamp(g, j, t.p, t.c, in.upperDamping);
        if (in.doubledCapacitor) Stamp(g, j, t.c, kReturn, in.lowerDamping);
    }

    // Both right-hand sides through the same elimination: the second is the draw.
    u[t.p] = -1.0;
    if (!SolveDenseTwo(n, g, j, u, out->v0, out->v1)) return 0;
    out->nodes = n;
    // The open-circuit P voltage and the drop per unit draw form the Thevenin pair. Example: one
    // branch z=2, e=10 from P to M gives g=0.5 and j=5, so v0=10 and v1=−2, which yields e=10 and
    // z=2.
    out->e = out->v0[t.p];
    out->z = -out->v1[t.p];
    return std::isfinite(out->e) && std::isfinite(out->z) ? 1 : 0;
}

// Reads v0 and v1 left by CalcLineSideCoeffs. It returns 0 for an invalid case or a non-finite
// checked current.
int32_t UpdateLineSide(const LineSideInputs& in, double draw, LineSideSolution* out) {
    const LineTopology* layout = TopologyOf(in);
    if (!layout) return 0;
    const LineTopology& t = *layout;
    // Every node read is below t.nodes.
    double v[kLineNodes];
    // Superposition: the network is linear, so the node voltages at any draw are v0 plus draw
    // times v1.
    for (int32_t r = 0; r < t.nodes; ++r) v[r] = out->v0[r] + draw * out->v1[r];
    bool finite = true;
    // Each phase's branches written once: those of a phase or an element the case has not, 0.
    for (int32_t p = 0; p < kMaxLinePhases; ++p) {
        if (p >= t.phases) {
            // Phases the case lacks are zeroed so earlier values never linger.
            out->phaseCurrent[p] = out->phaseTerminalVoltage[p] = 0.0;
            out->firstInductorCurrent[p] = out->filterCapacitorCurrent[p] = out->dampingCapacitorCurrent[p] = 0.0;
            out->secondInductorCurrent[p] = out->dampingBranchCurrent[p] = out->filterNodeVoltage[p] = 0.0;
            continue;
        }
        const double vs = At(v, t.source[p]), vf = At(v, t.filter[p]), va = At(v, t.terminal[p]);
        const double vn = At(v, t.n);
        // Negated to count the current the phase branch delivers into its source end.
        out->phaseCurrent[p] = -Current(in.phase[p], vs, vn);
        out->phaseTerminalVoltage[p] = va - vn;
        out->filterNodeVoltage[p] = vf - vn;
        out->firstInductorCurrent[p] = in.firstInductorOn ? Current(in.firstInductor[p], vs, vf) : 0.0;
        out->filterCapacitorCurrent[p] = in.filterCapacitorOn ? Current(in.filterCapacitor[p], vf, vn) : 0.0;
        out->dampingCapacitorCurrent[p] = in.dampingCapacitorOn ? Current(in.dampingCapacitor[p], vf, vn) : 0.0;
        out->secondInductorCurrent[p] = in.secondInductorOn ? Current(in.secondInductor[p], vf, va) : 0.0;
        out->dampingBranchCurrent[p] = in.dampingBranchOn ? Current(in.dampingBranch[p], vf, va) : 0.0;
        finite = finite && std::isfinite(out->phaseCurrent[p]) && std::isfinite(out->secondInductorCurrent[p]);
    }
    const uint32_t used = LineCaseDiodes(in.rectifierCase);
    out->rectifierCurrent = 0.0;
    for (int32_t d = 0; d < kLineDiodes; ++d) {
        if (!(used >> d & 1u)) {
            out->diodeCurrent[d] = 0.0;
            out->diodeVoltage[d] = 0.0;
            continue;
        }
        const double va = At(v, t.anode[d]), vc = At(v, t.cathode[d]);
        out->diodeCurrent[d] = Current(in.diode[d], va, vc);
        out->diodeVoltage[d] = va - vc;
        // Only diodes ending at P feed the rectifier current; in case 4 these are diodes 0 and 2.
        if (t.cathode[d] == t.p) out->rectifierCurrent += out->diodeCurrent[d];
        finite = finite && std::isfinite(out->diodeCurrent[d]);
    }
    // Without a rectifier the line (through its filter) feeds P directly.
    if (in.rectifierCase == 0)
        out->rectifierCurrent = in.secondInductorOn ? out->secondInductorCurrent[0] + out->dampingBranchCurrent[0]
                                                    : out->phaseCurrent[0];
    out->midpointVoltage = At(v, t.c);
    // P is node 0 and never kReturn, so it is read directly.
    out->upperCapacitorCurrent = Current(in.upperCapacitor, v[t.p], At(v, t.c));
    out->lowerCapacitorCurrent = in.doubledCapacitor ? Current(in.lowerCapacitor, At(v, t.c), 0.0) : 0.0;
    out->upperDampingCurrent = in.dampedCapacitor ? Current(in.upperDamping, v[t.p], At(v, t.c)) : 0.0;
    out->lowerDampingCurrent =
        in.dampedCapacitor && in.doubledCapacitor ? Current(in.lowerDamping, At(v, t.c), 0.0) : 0.0;
    // Only these capacitor currents, with the phase, second-inductor and diode currents above,
    // decide the result.
    finite = finite && std::isfinite(out->upperCapacitorCurrent) && std::isfinite(out->lowerCapacitorCurrent);
    return finite ? 1 : 0;
}

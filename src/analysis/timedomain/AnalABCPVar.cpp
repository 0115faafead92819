#include "analysis/timedomain/AnalABCPVar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalPartNames.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/models/AnalMOut.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMSat.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/models/AnalMXfmr.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalEdge.h"
#include "analysis/timedomain/AnalStepRules.h"
#include "analysis/context/AnalTableIndex.h"
#include "platform/core/Format.h"
#include "records/Utils.h"
#include "resources/StringTable.h"

namespace {

AnalysisContext& Ctx() { return *GetAnalysisContext(); }

// The warnings on the turn-off's drain ring.
constexpr UINT kRingPeak = 59110;
constexpr UINT kRingBreakdown = 59111;
// %1 the reset winding's current at the last turn-on (A), %2 the hand-over's length (us), %3 what
// the run's hand-overs cost beyond the circuit's (W); then %1 that share of what the converter takes (%).
constexpr UINT kTurnOnHandOver = 59145;
constexpr UINT kTurnOnHandOverShare = 59146;
constexpr UINT kRingUnbounded = 59112;
constexpr UINT kRingRectifier = 59113;
constexpr UINT kRingEarlierBreakdown = 59141;

int32_t Checked(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return 0;
    return Ctx().pSettings->loggingOn && CheckFloatingPointStatus() ? 0 : 1;
}

double SwitchResistance(const AnalysisContext& ctx) {
    return ctx.primary.switchState == 2 ? ctx.pPrimaryInput->primarySeriesResistance : ctx.pSettings->openResistance;
}

// The clamp capacitor as the design gives it: its capacitance alone.
CapacitorGroup ClampCapacitor(const AnalysisContext& ctx) {
    return {ctx.pSettings->openResistance, 0.0, 0.0, 0.0, 0.0, ctx.pPrimaryInput->clampCapacitance};
}

// The reset capacitor likewise.
CapacitorGroup ResetCapacitor(const AnalysisContext& ctx) { return ClampCapacitor(ctx); }

BranchPair ActiveClampSwitch(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const PrimaryStateRec& p = ctx.primary;
    return ActiveClampSwitchElement(p.switchState, p.switch1Conducting, p.switch1DiodeConducting,
                                    pi.primarySeriesResistance, ctx.pSettings->openResistance, pi.switch1DiodeParamA,
                                    pi.switch1DiodeParamB);
}

BranchPair ClampSwitch(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    return ClampSwitchElement(ctx.primary.clampSwitchActive, ctx.primary.clampSwitchDiodeConducting,
                              pi.clampSwitchOnResistance, pi.clampSwitchDiodeParamA, pi.clampSwitchDiodeParamB);
}

BranchPair SwitchElement(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    return ResonantSwitchElement(ctx.primary.switchState, ctx.primary.switch1DiodeConducting,
                                 pi.primarySeriesResistance, ctx.pSettings->openResistance, pi.switch1DiodeParamA,
                                 pi.switch1DiodeParamB);
}

}  // namespace

int32_t BuildPriPassiveClampSenseResCoeffs() {
    AnalysisContext& ctx = Ctx();
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    EngineStore& st = ctx.engine;
    const PrimaryStateRec& pri = ctx.primary;
    if (!CalcPassiveClampNetworkCoeffs(ClampCapacitor(ctx), pi.clampResistance, ctx.stepState.inverseTimeStep,
                                       pri.clampCapacitorVoltage, pri.clampCapacitorCurrent, &st.clampCapacitor,
                                       &st.clampNetwork) ||
        !CalcPassiveClampLoop(pri.switchState, SwitchResistance(ctx), st.senseResistor, st.clampNetwork,
                              pi.sectionQuantityParamH, pi.runCheckParamA, &st))
        return 0;
    BuildPrimaryCentre(ctx.pSettings->outputCount, &st);
    return Checked(st.loopA, st.b);
}

int32_t UpdatePriPassiveClampSenseResQuantities() {
    AnalysisContext& ctx = Ctx();
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    EngineStore& st = ctx.engine;
    PrimaryStateRec& pri = ctx.primary;
    const int32_t state = pri.switchState;
    const double ip = st.primaryCurrent;
    // While the clamp conducts the current comes back into the bulk node through it.
    st.bulkDraw = state == 1 ? 0.0 : ip;
    const double vbulk = st.bulk.e - st.bulk.z * st.bulkDraw;
    pri.primaryWindingVoltage = st.loopA * ip + st.loopB;

    const double senseCurrent = state == 1 ? 0.0 : ip;
    const double vsense = state == 1 ? 0.0 : st.senseResistor.z * senseCurrent + st.senseResistor.e;
    pri.currentSenseResistorVoltage = vsense;
    pri.switch1Current = senseCurrent;
    pri.switch1DrainToSourceCurrent = senseCurrent;

    const PassiveClampResult cl =
        UpdatePassiveClamp(state, ip, ClampCapacitor(ctx), pi.clampResistance, ctx.stepState.inverseTimeStep,
                           pri.clampCapacitorVoltage, st.clampCapacitor, st.clampNetwork);
    const double cathode = vbulk + cl.nodeVoltage;
    const double drain =
        state == 1 ? cathode + pi.sectionQuantityParamH + pi.runCheckParamA * ip : vsense + SwitchResistance(ctx) * ip;
    pri.clampCapacitorVoltage = cl.capacitorVoltage;
    pri.clampCapacitorVoltageState = cl.capacitorVoltage;
    pri.capacitorVoltage = cl.capacitorVoltage;
    pri.capacitorVoltageCopy = cl.capacitorVoltage;
    pri.clampCapacitorCurrent = cl.capacitorCurrent;
    pri.clampResistorCurrent = cl.resistorCurrent;
    pri.clampRectifierAnodeToCathodeCurrent = cl.clampCurrent;
    pri.clampDiodeAnodeVoltage = drain;
    pri.clampDiodeCathodeVoltage = cathode;
    // The clamp rectifier's own voltage: what its rating and the run checks compare.
    pri.resetDiodeVoltage = drain - cathode;
    const double vsw = drain - vsense;
    pri.switch1Voltage = vsw;
    pri.switch1VoltageCopy = vsw;
    return Checked(vbulk, cl.capacitorVoltage);
}

int32_t BuildPriResonantResetSenseResCoeffs() {
    AnalysisContext& ctx = Ctx();
    EngineStore& st = ctx.engine;
    const PrimaryStateRec& pri = ctx.primary;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    // The capacitor's current returns through the sense resistor too: it carries the whole
    // primary current, not the switch's alone, and the core-loss resistance's beside the
    // winding's (started from the winding's, its inductance saw that current made anew at every
    // step: at 2689 W of core loss, 195 A beside 67 A, 0.6 % of the line that no part took).
    // Without that resistance the two are one; the winding's is the one every state sets.
    const double start = st.loss.centreConductance > 0.0 && Known(pri.transformerPrimaryCurrent)
                             ? pri.transformerPrimaryCurrent
                             : pri.primaryWindingCurrent;
    if (!pi.currentSenseTransformerOn)
        CalcInductorBranchCoeffs(pi.senseResistorInductance, pi.senseResistance, ctx.stepState.inverseTimeStep, start,
                                 &st.senseResistor);
    CalcCapacitorBranchCoeffs(ResetCapacitor(ctx), ctx.stepState.inverseTimeStep, pri.capacitorVoltage,
                              pri.resetCapacitorCurrent, &st.clampCapacitor);
    st.drainSource = ParallelBranches(st.clampCapacitor, SwitchElement(ctx));
    if (!CalcResonantResetLoop(st.drainSource, st.senseResistor, &st)) return 0;
    BuildPrimaryCentre(ctx.pSettings->outputCount, &st);
    return Checked(st.loopA, st.b);
}

int32_t UpdatePriResonantResetSenseResQuantities() {
    AnalysisContext& ctx = Ctx();
    EngineStore& st = ctx.engine;
    PrimaryStateRec& pri = ctx.primary;
    const double ip = st.primaryCurrent;
    st.bulkDraw = ip;
    const double vbulk = st.bulk.e - st.bulk.z * ip;
    pri.primaryWindingVoltage = st.loopA * ip + st.loopB;
    const double vsense = st.senseResistor.z * ip + st.senseResistor.e;
    pri.currentSenseResistorVoltage = vsense;

    const ResonantResetResult rr = UpdateResonantReset(ip, ResetCapacitor(ctx), ctx.stepState.inverseTimeStep,
                                                       pri.capacitorVoltage, st.clampCapacitor, st.drainSource);
    pri.capacitorVoltage = rr.capacitorVoltage;
    pri.capacitorVoltageCopy = rr.capacitorVoltage;
    pri.resetCapacitorCurrent = rr.capacitorCurrent;
    pri.switch1Current = rr.switchCurrent;
    pri.switch1DrainToSourceCurrent = rr.switchCurrent;
    pri.switch1Voltage = rr.drainSourceVoltage;
    pri.switch1VoltageCopy = rr.drainSourceVoltage;
    return Checked(vbulk, rr.capacitorVoltage);
}

int32_t BuildPriActiveClampSenseResCoeffs() {
    AnalysisContext& ctx = Ctx();
    EngineStore& st = ctx.engine;
    const PrimaryStateRec& pri = ctx.primary;
    CalcCapacitorBranchCoeffs(ClampCapacitor(ctx), ctx.stepState.inverseTimeStep, pri.clampCapacitorVoltage,
                              pri.clampCapacitorCurrent, &st.clampCapacitor);
    if (ClampDiodeBeside(pri)) [[unlikely]] {
        if (!CalcActiveClampBesideLoop(ActiveClampSwitch(ctx), st.senseResistor, st.clampCapacitor, ClampSwitch(ctx), &st))
            return 0;
    } else if (!CalcActiveClampLoop(pri.switchState, ActiveClampSwitch(ctx), st.senseResistor, st.clampCapacitor,
                                    ClampSwitch(ctx), &st)) {
        return 0;
    }
    BuildPrimaryCentre(ctx.pSettings->outputCount, &st);
    return Checked(st.loopA, st.b);
}

int32_t UpdatePriActiveClampSenseResQuantities() {
    AnalysisContext& ctx = Ctx();
    EngineStore& st = ctx.engine;
    PrimaryStateRec& pri = ctx.primary;
    const bool clamping = ResetInterval(pri.switchState);
    const double ip = st.primaryCurrent;
    pri.primaryWindingVoltage = st.loopA * ip + st.loopB;
    const BranchPair sw = ActiveClampSwitch(ctx);
    double switchCurrent = clamping ? 0.0 : ip;
    // Beside switch 1 the clamp's body diode takes what the bulk's ESL does not carry yet.
    if (!clamping && pri.clampSwitchDiodeConducting) [[unlikely]]
        switchCurrent = SwitchPathCurrent(ActiveClampSwitchPath(sw, st.senseResistor, st.bulk), pri.primaryWindingVoltage);
    // While the clamp conducts the current comes back into the bulk node through it.
    st.bulkDraw = switchCurrent;
    const double vbulk = st.bulk.e - st.bulk.z * st.bulkDraw;

    const double senseCurrent = switchCurrent;
    const double vsense = clamping ? 0.0 : st.senseResistor.z * senseCurrent + st.senseResistor.e;
    pri.currentSenseResistorVoltage = vsense;
    pri.switch1Current = senseCurrent;
    pri.switch1DrainToSourceCurrent = senseCurrent;

    const double clampCurrent = ip - switchCurrent;
    const double vc = st.clampCapacitor.z * clampCurrent + st.clampCapacitor.e;
    pri.clampCapacitorVoltage =
        UpdateCapacitorBranch(ClampCapacitor(ctx), ctx.stepState.inverseTimeStep, pri.clampCapacitorVoltage, clampCurrent);
    pri.clampCapacitorVoltageState = pri.clampCapacitorVoltage;
    pri.capacitorVoltage = pri.clampCapacitorVoltage;
    pri.capacitorVoltageCopy = pri.clampCapacitorVoltage;
    pri.clampCapacitorCurrent = clampCurrent;
    pri.clampSwitchCurrent = -clampCurrent;  // drain to source of the clamp switch
    const BranchPair clamp = ClampSwitch(ctx);
    const double drain = clamping ? vbulk + clamp.z * ip + clamp.e + vc : vsense + sw.z * switchCurrent + sw.e;
    const double vsw = drain - vsense;
    pri.clampSwitchAux4 = vbulk + vc - drain;  // the clamp switch's own drain to source
    pri.switch1Voltage = vsw;
    pri.switch1VoltageCopy = vsw;
    return Checked(vbulk, pri.clampCapacitorVoltage);
}

namespace {

// The winding that opens at the switch's edge (the primary at the turn-off, the reset winding
// at the turn-on) drops its current at once. Every winding that goes on conducting keeps its
// flux linkage through that cut: the centre's (the one that takes the core over) and each
// secondary's whose forward and freewheel paths both conduct. With C the inductances of those
// windings and m their mutuals to the opening winding, whose current I stops,
//   C·(i0 - i) = m·I
// gives their currents i0 just after the cut; the energy the cut's spike takes is what the
// stored energy loses. A diode's secondary that the cut drives backwards past zero ends at the
// cut (its rectifier blocks) and keeps no linkage; the others are solved again without it.
// Taking the centre's linkage alone (i0 = i + m·I/L for the centre, the secondaries left as
// they were) left each secondary with the opening winding's flux seen through the centre
// rather than its own: with 2 uH between each pair, reset_winding at 15 MHz kept about the
// primary's 0.26 A in its reset winding on top of the output's current, and the energy that
// made held the core's current trapped at -0.47 A (both output rectifiers on while the core
// rests), the output at twice the circuit's and more power out than in.
struct CutWindings {
    int32_t n = 0;                      // secondaries
    double lc = 0.0;                    // the centre's inductance (H)
    const double* mcs = nullptr;        // centre-secondary mutuals (H)
    double mco = 0.0;                   // centre-opening mutual (H)
    const double* mos = nullptr;        // opening-secondary mutuals (H)
    double esl = 0.0;                   // the bulk capacitor's ESL (H)
    double lo = 0.0;                    // the opening winding's own inductance (H)
};
// Where the energy the flux-keeping cut leaves over goes (AnalMPri.h, "The switch's turn-off").
struct CutEnergy {
    bool hand = false;          // hand it to the centre (the turn-off)
    bool breakdownCharge = true;  // what the switch's breakdown takes, stepped through the ring
    double rest = 0.0;          // V0 (V)
    double capacitance = 0.0;   // at the drain (F)
    double breakdown = 0.0;     // the switch's (V); 0: none given
    double bulk = 0.0;          // (V)
    double bodyDiodeDrop = 0.0; // switch 1's (V)
    double centreClamp = 0.0;   // the centre's voltage while its rectifier returns (V)
    double rectifierBreakdown[kMaxOutputs] = {};  // each forward rectifier's (V); 0: none given
    double freewheelDrop[kMaxOutputs] = {};       // (V)
    double forwardDrop[kMaxOutputs] = {};         // each forward rectifier's (V)
    double coreConductance = 0.0;  // S: the transformer's core-loss resistance across the primary
    double lost = 0.0;          // out: what the flux-keeping cut leaves over (J)
    double coreTaken = 0.0;     // out: what that resistance takes of the ring (J)
    TurnOffRing ring;           // out
    double rectifierTaken[kMaxOutputs] = {};      // out: what each forward rectifier's breakdown takes (J)
    double dropped = 0.0;       // out: the coupled windings' energy the cut took, as it left them (J)
};
// How each secondary's forward path conducts at the edge: not, as a diode (its current's sign
// the forward one), or as a driven channel that carries either way.
// Its current can move at the cut only where the freewheel path conducts beside it and takes
// what the winding drops from the choke's current; with that path open the winding is in series
// with the choke, whose inductance holds it, and it takes no part in the cut. (Kept with the
// freewheel open, a choke's core-loss shunt alone carried the drop: 690 V past the freewheel
// rectifier's knee with 10 % of the output's power lost in the choke.)
struct ForwardPaths {
    int32_t conducting[kMaxOutputs] = {};  // 0 open or held by the choke, 1 diode, 2 channel
    double forward[kMaxOutputs] = {};      // the forward current's sign in the step's terms
};
ForwardPaths ForwardPathsAtTheEdge(const AnalysisContext& ctx) {
    ForwardPaths f;
    for (int32_t j = 0; j < ctx.pSettings->outputCount; ++j) {
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
        const bool freewheel = rs.diodeConducting || rs.switchPathBOn;
        f.conducting[j] = !freewheel ? 0 : rs.switchPathAOn ? 2 : rs.rectifier1On ? 1 : 0;
        // The step's secondary current is the rectifiers' drawn less, whatever the output's sign.
        f.forward[j] = -1.0;
    }
    return f;
}
// (Out of line: it runs at an edge, the step's set-up every step.)
// J the coupled windings hold at the opening winding's current o, the centre's c and the
// secondaries' s (½·I'·L·I, the bulk's ESL apart: the step after the edge moves its current).
double CutWindingsEnergy(const TransformerParams& t, const CutWindings& w, double o, double c, const double* s) {
    double e = 0.5 * (w.lo * o * o + w.lc * c * c) + w.mco * o * c;
    for (int32_t j = 0; j < w.n; ++j) {
        e += 0.5 * t.ls[j] * s[j] * s[j] + (w.mos[j] * o + w.mcs[j] * c) * s[j];
        for (int32_t k = j + 1; k < w.n; ++k) e += t.mss[j][k] * s[j] * s[k];
    }
    return e;
}

[[gnu::noinline]] void CutAtTheEdge(const AnalysisContext& ctx, const CutWindings& w, double opening, double* centre,
                                    double* secondary, bool* ended = nullptr, double* swung = nullptr,
                                    CutEnergy* energy = nullptr) {
    const TransformerParams& t = ctx.engine.xfmr;
    ForwardPaths paths = ForwardPathsAtTheEdge(ctx);
    const double before = energy ? CutWindingsEnergy(t, w, opening, *centre, secondary) : 0.0;
    constexpr int32_t kMost = kMaxOutputs + 1;
    bool kept[kMaxOutputs];
    for (int32_t j = 0; j < w.n; ++j) kept[j] = paths.conducting[j] != 0;
    for (int32_t pass = 0; pass <= w.n; ++pass) {
        // Unknowns: the centre's change, then each kept secondary's.
        int32_t index[kMost] = {-1};
        int32_t size = 1;
        for (int32_t j = 0; j < w.n; ++j)
            if (kept[j]) index[size++] = j;
        // Two right-hand sides: the cut's, and a unit change of the centre's linkage (the centre
        // with the kept secondaries' linkage held: 1/Lc' and how they follow it).
        double a[kMost][kMost + 2] = {};
        const auto mutual = [&](int32_t r, int32_t c) {
            if (r == 0 && c == 0) return w.lc;
            if (r == 0) return w.mcs[index[c]];
            if (c == 0) return w.mcs[index[r]];
            return r == c ? t.ls[index[r]] : t.mss[index[r]][index[c]];
        };
        // A secondary whose rectifier the cut ends drops its current: that change, too, moves
        // the others' linkage.
        const auto toDropped = [&](int32_t r, int32_t j) {
            if (r == 0) return w.mcs[j];
            return index[r] == j ? t.ls[j] : t.mss[index[r]][j];
        };
        for (int32_t r = 0; r < size; ++r) {
            for (int32_t c = 0; c < size; ++c) a[r][c] = mutual(r, c);
            a[r][size] = (r == 0 ? w.mco : w.mos[index[r]]) * opening;
            a[r][size + 1] = r == 0 ? 1.0 : 0.0;
            for (int32_t j = 0; j < w.n; ++j)
                if (!kept[j] && paths.conducting[j] != 0) a[r][size] += toDropped(r, j) * secondary[j];
        }
        // (A solve of at most five rows, once at each edge.)
        for (int32_t k = 0; k < size; ++k) {
            int32_t pivot = k;
            for (int32_t r = k + 1; r < size; ++r)
                if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
            if (!(std::fabs(a[pivot][k]) > 0.0)) return;
            for (int32_t c = 0; c <= size + 1; ++c) std::swap(a[k][c], a[pivot][c]);
            for (int32_t r = 0; r < size; ++r) {
                if (r == k) continue;
                const double f = a[r][k] / a[k][k];
                for (int32_t c = k; c <= size + 1; ++c) a[r][c] -= f * a[k][c];
            }
        }
        double change[kMost], unit[kMost];
        for (int32_t r = 0; r < size; ++r) change[r] = a[r][size] / a[r][r], unit[r] = a[r][size + 1] / a[r][r];
        // The step after the edge drives the bulk capacitor's ESL from the opening winding's
        // draw to the centre's, a linkage esl·ΔI on the centre whatever the step's length; a
        // forward current the cut leaves below what that moves in its winding ends within that
        // step, and ends at the cut instead (1 nH of leakage on reset_winding: 0.17 A left,
        // the step took 0.29 A and ran it 0.12 A backwards).
        const double swing = w.esl * (std::fabs(opening) + std::fabs(*centre + change[0]));
        bool reversed = false;
        for (int32_t r = 1; r < size; ++r) {
            const int32_t j = index[r];
            if (paths.conducting[j] != 1 || !(secondary[j] * paths.forward[j] > 0.0)) continue;
            const double left = (secondary[j] + change[r]) * paths.forward[j];
            const double own = w.lc * t.ls[j] - w.mcs[j] * w.mcs[j];
            const double moved = own > 0.0 ? std::fabs(swing * w.mcs[j] / own) : 0.0;
            if (left < 0.0 || left < moved) kept[j] = false, reversed = true;
            if (swung) swung[j] = moved;
        }
        if (reversed) continue;
        if (!std::isfinite(change[0])) return;
        if (energy) {
            // What the cut leaves over: -½·Σ I·ΔΦ over the windings it opens (the opening one
            // and each secondary it ends), each flux change from every winding's change.
            const auto dropped = [&](int32_t j) { return !kept[j] && paths.conducting[j] != 0; };
            double flux = -w.lo * opening + w.mco * change[0];
            for (int32_t r = 1; r < size; ++r) flux += w.mos[index[r]] * change[r];
            for (int32_t j = 0; j < w.n; ++j)
                if (dropped(j)) flux -= w.mos[j] * secondary[j];
            double lost = opening * flux;
            for (int32_t d = 0; d < w.n; ++d) {
                if (!dropped(d)) continue;
                double fd = -w.mos[d] * opening + w.mcs[d] * change[0];
                for (int32_t r = 1; r < size; ++r) fd += t.mss[d][index[r]] * change[r];
                for (int32_t j = 0; j < w.n; ++j)
                    if (dropped(j)) fd -= (j == d ? t.ls[d] : t.mss[d][j]) * secondary[j];
                lost += secondary[d] * fd;
            }
            energy->lost = std::fmax(-0.5 * lost, 0.0);
            // An output's forward rectifier that the ring drives into its breakdown clamps the
            // ring and takes its share (AnalMPri.h); the drain then rings on the primary's
            // leakage to it and the centre.
            double ringEnergy = energy->lost, ringRest = energy->rest, taken = 0.0;
            RectifierBreakdown bd[kMaxOutputs];
            bool clamped = false;
            for (int32_t j = 0; j < w.n; ++j) {
                energy->rectifierTaken[j] = 0.0;
                if (!energy->hand || paths.conducting[j] == 2) continue;
                bd[j] = SplitRectifierBreakdown(
                    {opening, w.lo, w.lc, w.mcs[j], t.ls[j], w.mco, w.mos[j], secondary[j], paths.forward[j],
                     energy->centreClamp, energy->rectifierBreakdown[j], energy->freewheelDrop[j], energy->bulk});
                // Backwards at the ring's peak, it clamps the ring; reached on the way back only,
                // it takes its share of the ring's return.
                if (!(bd[j].start > 0.0)) continue;
                if (!clamped || bd[j].ringEnergy < ringEnergy) ringEnergy = bd[j].ringEnergy, ringRest = bd[j].rest;
                clamped = true;
            }
            energy->ring = SplitTurnOffRing(ringEnergy, ringRest, energy->capacitance, energy->breakdown);
            if (energy->hand && energy->breakdownCharge && energy->ring.taken > 0.0 && opening > 0.0 &&
                ringEnergy > 0.0) {
                // Through the breakdown every conducting winding is held (AnalMPri.h): the
                // primary, the centre and each output whose forward rectifier carries its choke at
                // the edge, from their currents there.
                RingWindings ring;
                int32_t at[kMaxOutputs];
                ring.n = 2;
                ring.l[0][0] = w.lo, ring.l[1][1] = w.lc, ring.l[0][1] = ring.l[1][0] = w.mco;
                ring.current[0] = opening;
                ring.capacitance = energy->capacitance;
                ring.breakdown = energy->breakdown;
                ring.held[0] = energy->bulk - energy->breakdown;
                ring.forward[0] = 1.0;
                ring.current[1] = *centre;
                ring.held[1] = energy->centreClamp;
                ring.forward[1] = *centre + change[0] < 0.0 ? -1.0 : 1.0;
                for (int32_t j = 0; j < w.n; ++j) {
                    const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
                    if (!(rs.rectifier1On || rs.switchPathAOn) || !(secondary[j] * paths.forward[j] > 0.0)) continue;
                    const int32_t k = ring.n++;
                    at[k - 2] = j;
                    const double f = paths.forward[j];
                    ring.l[k][k] = t.ls[j];
                    ring.l[0][k] = ring.l[k][0] = w.mos[j];
                    ring.l[1][k] = ring.l[k][1] = w.mcs[j];
                    for (int32_t q = 2; q < k; ++q) ring.l[q][k] = ring.l[k][q] = t.mss[at[q - 2]][j];
                    ring.current[k] = secondary[j];
                    ring.forward[k] = f;
                    ring.held[k] = -f * (energy->forwardDrop[j] - energy->freewheelDrop[j]);
                    ring.reverse[k] = energy->rectifierBreakdown[j] > 0.0
                                          ? f * (energy->rectifierBreakdown[j] + energy->freewheelDrop[j])
                                          : 0.0;
                }
                double peak = 0.0;
                const double charge = RingBreakdownCharge(ring, &peak);
                if (std::isfinite(charge)) energy->ring.dissipated = energy->breakdown * charge;
                // With the windings held on its way up the drain may stop short of it.
                if (charge == 0.0 && peak > 0.0) energy->ring = {peak, 0.0, 0.0};
            }
            const double ringLeakage = 2.0 * ringEnergy / (opening * opening);
            for (int32_t j = 0; j < w.n; ++j) {
                energy->rectifierTaken[j] =
                    RectifierBreakdownTaken(bd[j], ringEnergy - energy->ring.taken, ringLeakage, ringRest,
                                            energy->bodyDiodeDrop, energy->rectifierBreakdown[j]);
                taken += energy->rectifierTaken[j];
            }
            // What the breakdowns take cannot pass what the cut leaves over.
            const double room = std::fmax(energy->lost - energy->ring.taken, 0.0);
            // (One whose current does not come back takes all, shared with any other such.)
            if (taken > room) {
                int32_t unbounded = 0;
                for (int32_t j = 0; j < w.n; ++j) unbounded += !std::isfinite(energy->rectifierTaken[j]);
                for (int32_t j = 0; j < w.n; ++j) {
                    double& share = energy->rectifierTaken[j];
                    share = unbounded > 0 ? (std::isfinite(share) ? 0.0 : room / unbounded) : share * room / taken;
                }
            }
            taken = std::fmin(taken, room);
            // A core-loss resistance across the primary damps the ring on its way back (AnalMPri.h).
            const double left = std::fmax(energy->lost - energy->ring.taken - taken, 0.0);
            energy->coreTaken = left * TurnOffRingCoreShare(energy->coreConductance, energy->capacitance, ringLeakage);
            // The centre takes what returns, the kept secondaries' linkage held (unit: 1/Lc'
            // on the centre, each kept secondary's share beside it).
            const double delta = energy->hand ? HandOverChange(*centre + change[0], 1.0 / unit[0],
                                                               left - energy->coreTaken)
                                              : 0.0;
            if (delta != 0.0)
                for (int32_t r = 0; r < size; ++r) change[r] += unit[r] / unit[0] * delta;
            // Beyond the leakage's share the bulk gives the switch's breakdown, through the
            // primary and as the reset's returning the less: the centre alone gives it up, from
            // its linkage (the magnetising energy the reset would return), the secondaries kept.
            const double more = energy->hand ? energy->ring.dissipated - energy->ring.taken : 0.0;
            if (more > 0.0 && w.lc > 0.0) {
                double linkage = w.lc * (*centre + change[0]);
                for (int32_t j = 0; j < w.n; ++j) {
                    int32_t r = 1;
                    while (r < size && index[r] != j) ++r;
                    const bool dropped = r == size && !kept[j] && paths.conducting[j] != 0;
                    linkage += w.mcs[j] * (dropped ? 0.0 : r < size ? secondary[j] + change[r] : secondary[j]);
                }
                change[0] += HandOverChange(linkage / w.lc, w.lc, -more);
            }
        }
        // Raised past its choke's current, a freewheel diode would carry the rest backwards: it
        // blocks at the edge, and the winding, in series with the choke, is held by it. (A reset
        // winding carrying its rectifier's breakdown current into the turn-off hands the
        // secondary more than it carried: the freewheel rectifier of reset_winding at 15 MHz,
        // turned on and off at the edge, ended 119 steps 21.7 V past its knee.)
        bool raised = false;
        for (int32_t r = 1; r < size; ++r) {
            const int32_t j = index[r];
            const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
            if (paths.conducting[j] == 1 && rs.diodeConducting && !rs.switchPathBOn &&
                change[r] * paths.forward[j] > std::fmax(ctx.engine.output[j].freewheelCurrent, 0.0))
                kept[j] = false, paths.conducting[j] = 0, raised = true;
        }
        if (raised) continue;
        *centre += change[0];
        for (int32_t r = 1; r < size; ++r) secondary[index[r]] += change[r];
        // (An open secondary keeps its open resistance's trickle.)
        for (int32_t j = 0; j < w.n; ++j)
            if (!kept[j] && paths.conducting[j] != 0) {
                secondary[j] = 0.0;
                if (ended) ended[j] = true;
            }
        if (energy) energy->dropped = before - CutWindingsEnergy(t, w, 0.0, *centre, secondary);
        return;
    }
}

// The turn-off's drain: its rest is the bulk and the reset's clamp seen through Mpr/Lr; the
// switch's output capacitance and the primary winding's ring with the leakage.
CutEnergy TurnOffEnergy(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const ResetWindingParams& r = ctx.engine.reset;
    const double vin = ctx.inputCapacitor.inputVoltage;
    CutEnergy e;
    e.hand = true;
    e.rest = vin + (vin + Given(pi.sectionQuantityParamJ)) * r.mpr / r.lr;
    e.capacitance = Given(pi.stepSetupParamR) + Given(pi.primaryWindingCapacitance);
    e.breakdown = Given(pi.switchBreakdownVoltage);
    e.bulk = vin;
    e.bodyDiodeDrop = Given(pi.switch1DiodeParamA);
    e.centreClamp = -(vin + Given(pi.sectionQuantityParamJ));
    e.coreConductance = ctx.engine.loss.primaryConductance;
    for (int32_t j = 0; j < std::min(ctx.pSettings->outputCount, kMaxOutputs); ++j) {
        const SecondaryRectifierInputRec* ri = ctx.pSecondaryRectifierInput[j];
        if (!ri) continue;
        e.rectifierBreakdown[j] = Given(ri->rectifier1BreakdownVoltage);
        e.freewheelDrop[j] = Given(ri->forwardVoltage);
        e.forwardDrop[j] = Given(ri->diodeDrop);
    }
    return e;
}

// A current the opening winding carries (not one its record has never been given).
bool Cuts(double current) { return current != 0.0 && current != NOT_SET && !std::isnan(current); }

// The reset's end: its rectifier's own current has reached zero, and what the reset winding
// still carries is the core-loss resistance's current, which the run puts across the centre's
// terminals. The circuit's resistance sits across the core, so nothing is cut there: its current
// moves to the primary by the turns, Np·Δip = Nr·Ir (√(Lr/Lp), the ratio the resistance is
// referred by), and every secondary keeps its current. The windings' ½·I'·L·I is unchanged
// (self terms ½·Lp·(Ir·√(Lr/Lp))² = ½·Lr·Ir², mutuals Mps·√(Lr/Lp) = Mrs where the couplings to
// the reset winding and the primary agree). Cut by the linkages instead, a secondary still
// handing over took the reset winding's current through its leakage, ran backwards and was
// dropped (reset_winding at 20 W: 0.47 A, some 3 uJ a period that no part took).
void HandResetEndToPrimary(const ResetWindingParams& r, const TransformerParams& t, double reset, double* primary) {
    if (!(t.lp > 0.0) || !(r.lr > 0.0)) return;
    *primary += std::copysign(std::sqrt(r.lr / t.lp), r.mpr) * reset;
}

// The switch path's resistance while the switch is on: the primary winding, the switch and the
// sense resistor, or the sense transformer's windings, burden and series resistance referred to
// its primary, as the step had them.
double SwitchPathResistance(const AnalysisContext& ctx) {
    const double r = Given(ctx.engine.xfmr.rp) + Given(SwitchResistance(ctx));
    if (!ctx.pPrimaryInput->currentSenseTransformerOn) return r + Given(ctx.pPrimaryInput->senseResistance);
    const SenseTransformer ct = SteppedSenseTransformer(ctx);
    const double referred =
        (Given(ct.senseResistance) + Given(ct.secondaryResistance) + Given(ct.rectifierResistance)) * ct.ratio * ct.ratio;
    return r + Given(ct.primaryResistance) + (std::isfinite(referred) ? referred : 0.0);
}

// A turn-on that finds the reset winding still carrying the core's current Ir (a core that does
// not reset) cuts it (AnalMPri.h, "The turn-on's hand-over"): `dropped` is what the cut took
// from the coupled windings. In the circuit the reset rectifier conducts on beside the switch
// while the leakage L' = Lp - Mpr²/Lr hands the current over, the primary at +Vbulk against the
// reset winding held at -(Vbulk + Vf), so the core keeps its current and loses nothing; the
// primary ends with Ip = Ir·√(Lr/Lp) after
//     τ = L'·Ip / (Vbulk + (Vbulk + Vf)·√(Lp/Lr)).
// Over τ both currents ramp: the circuit's path (R) and reset winding (Rr) take R·Ip²·τ/3 and
// Rr·Ir²·τ/3, its rectifier Vf·Ir·τ/2; the run's path takes R·Ip²·τ from the start and its reset
// winding nothing, which is
//     ΔW = τ·(2/3·R·Ip² - Rr·Ir²/3 - Vf·Ir/2)
// beyond the circuit's. The drop and ΔW are what the run's hand-over costs: the three-output
// preset's walking core, 52.5 A through 1 uH, drops 1.38 mJ and ΔW is 0.28 mJ in 0.58 us, of the
// 2.2 mJ a period by which its losses exceed the drawn circuit's.
void TurnOnHandOver(AnalysisContext& ctx, double reset, double dropped) {
    EngineStore& st = ctx.engine;
    const ResetWindingParams& r = st.reset;
    const TransformerParams& t = st.xfmr;
    const double ir = std::fabs(reset), ratio = std::sqrt(r.lr / t.lp), ip = ir * ratio;
    const double shorted = t.lp - r.mpr * r.mpr / r.lr;
    const double vin = ctx.inputCapacitor.inputVoltage, vf = Given(ctx.pPrimaryInput->sectionQuantityParamJ);
    const double drive = vin + (vin + vf) / ratio;
    const double tau = drive > 0.0 && shorted > 0.0 ? shorted * ip / drive : 0.0;
    const double extra =
        tau * (2.0 / 3.0 * SwitchPathResistance(ctx) * ip * ip - Given(r.rr) * ir * ir / 3.0 - 0.5 * vf * ir);
    st.turnOnCutDropped = std::isfinite(dropped) ? std::fmax(dropped, 0.0) : 0.0;
    st.turnOnCutExtra = std::isfinite(extra) ? extra : 0.0;
    st.turnOnCutCurrent = ir;
    st.turnOnCutTime = std::isfinite(tau) ? tau : 0.0;
}

// The reset winding held by its rectifier's breakdown beside the conducting primary
// (AnalMPri.h, "The reset rectifier's breakdown"): ir = (q·Ip - Σ d[j]·Is[j] + er)/zrr.
struct ResetClampRow {
    double q, er, zrr, d[kMaxOutputs];
};
ResetClampRow ResetClampRowOf(const AnalysisContext& ctx, double s) {
    const EngineStore& st = ctx.engine;
    const ResetWindingParams& r = st.reset;
    ResetClampRow w;
    w.q = st.bulk.z - r.mpr * s;
    w.zrr = r.rr + r.lr * s + st.bulk.z;
    w.er = ctx.pPrimaryInput->resetRectifierBreakdownVoltage - st.bulk.e + r.lr * s * st.resetCurrentPrev +
           r.mpr * s * st.primaryCurrentPrev;
    for (int32_t j = 0; j < std::min(ctx.pSettings->outputCount, kMaxOutputs); ++j) {
        w.d[j] = r.mrs[j] * s;
        w.er += w.d[j] * st.secondaryCurrentPrev[j];
    }
    return w;
}

// The reset winding's equation eliminated from the step's winding terms (the primary's loop,
// vw = A·Ip + B, then holds with the bulk's share of the reset's current in the winding's).
void ClampResetWindingAtBreakdown(const AnalysisContext& ctx, EngineStore* st) {
    const int32_t n = std::min(ctx.pSettings->outputCount, kMaxOutputs);
    const double s = ctx.stepState.inverseTimeStep;
    const ResetClampRow w = ResetClampRowOf(ctx, s);
    const double k = 1.0 / w.zrr;
    st->zpp -= w.q * w.q * k;
    st->ep -= st->reset.mpr * s * st->resetCurrentPrev + w.q * w.er * k;
    for (int32_t j = 0; j < n; ++j) {
        st->c[j] += w.q * w.d[j] * k;
        st->m[j] += w.d[j] * w.q * k;
        st->es[j] += w.d[j] * (w.er * k - st->resetCurrentPrev);
        for (int32_t i = 0; i < n; ++i) st->zs[j][i] -= w.d[j] * w.d[i] * k;
    }
}

}  // namespace

int32_t BuildPriResetWindingSenseResCoeffs() {
    AnalysisContext& ctx = Ctx();
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    EngineStore& st = ctx.engine;
    const PrimaryStateRec& pri = ctx.primary;
    const int32_t n = ctx.pSettings->outputCount;
    const double s = ctx.stepState.inverseTimeStep;
    ResetWindingParams& r = st.reset;
    const TransformerParams& t = st.xfmr;
    const double sign = pi.primarySign < 0 ? -1.0 : 1.0;
    const double krs[kMaxOutputs] = {pi.couplingResetSec1, pi.couplingResetSec2, pi.couplingResetSec3,
                                     pi.couplingResetSec4};
    // The reset winding saturates in the ratio of the magnetising inductance to its table's
    // first point, as every winding on the core does.
    const TimeMagnitudeTable* core = ctx.pTable[kPowerXfmrTable];
    r.lr = pi.resetWindingNominal * (Saturable(core) ? t.lp / core->points[0].magnitude : 1.0);
    r.rr = st.loss.active ? st.loss.reset.windingResistance : pi.resetWindingResistance;
    r.mpr = pi.couplingPriReset * std::sqrt(t.lp * r.lr);
    for (int32_t j = 0; j < n; ++j) r.mrs[j] = sign * krs[j] * std::sqrt(r.lr * t.ls[j]);
    // A reset winding the records leave without its inductance or coupling fails the step.
    if (!(r.lr > 0.0) || std::isnan(r.mpr)) return 0;
    for (int32_t j = 0; j < n; ++j)
        st.secondaryCurrentPrev[j] = -st.output[j].polarity * ctx.secondaryWinding[j].windingCurrent;

    if (pri.switchState == 1) {
        // The reset winding carries the core's current; the primary is open.
        st.resetCurrentPrev = pri.resetWindingCurrent;
        st.resetCutAtTurnOn = 0.0;
        if (Cuts(pri.primaryWindingCurrent)) {
            bool ended[kMaxOutputs] = {};
            CutEnergy energy = TurnOffEnergy(ctx);
            CutAtTheEdge(ctx, {n, r.lr, r.mrs, r.mpr, t.mps, BulkEsl(ctx), t.lp}, pri.primaryWindingCurrent,
                         &st.resetCurrentPrev, st.secondaryCurrentPrev, ended, nullptr, &energy);
            st.turnOffRingPeak = energy.ring.peak;
            st.turnOffRingTaken = energy.ring.dissipated;
            if (energy.ring.dissipated > 0.0) {
                if (st.turnOffRingBreakdowns++ == 0) st.turnOffRingBreakdownFirst = ctx.stepState.time;
                st.turnOffRingBreakdownLast = ctx.stepState.time;
            }
            st.turnOffCoreTaken = energy.coreTaken;
            for (int32_t j = 0; j < n; ++j) st.turnOffRectifierTaken[j] = energy.rectifierTaken[j];
            // What the cut took beyond the core's share, which its loss books.
            st.turnOffBreakdownBooked = energy.dropped - energy.coreTaken;
            // A forward rectifier the cut ends blocks from the step's start, the freewheel one
            // carrying the choke: left on, the step ran its current backwards from zero.
            for (int32_t j = 0; j < n; ++j)
                if (ended[j]) ctx.secondaryRectifier[j].rectifier1On = 0;
        }
        st.primaryCurrentPrev = 0.0;
        CalcTransformerCoeffs(ResetWindingAsCentre(t, r), s, st.resetCurrentPrev, st.secondaryCurrentPrev, &st);
        // The core's loss resistance referred to the reset winding's turns.
        st.loss.centreConductance = st.loss.primaryConductance * t.lp / r.lr;
        st.loopA = -(st.bulk.z + pi.runCheckParamC);
        st.loopB = -(st.bulk.e + pi.sectionQuantityParamJ);
    } else {
        // The primary carries it; the reset winding is open, or in its rectifier's breakdown.
        st.primaryCurrentPrev = pri.primaryWindingCurrent;
        // A breakdown current the step before left goes on where the breakdown does: the
        // winding's current, not a cut. (Where it ends, its winding opens by the linkages.)
        const bool carried = pri.switchState == 2 && st.resetBreakdownCarried;
        const bool goesOn = carried && st.resetBreakdownOn;
        st.resetCutAtTurnOn =
            pri.switchState == 2 && !carried && Cuts(pri.resetWindingCurrent) ? pri.resetWindingCurrent : 0.0;
        if (!goesOn && Cuts(pri.resetWindingCurrent)) {
            if (pri.switchState == 0) {
                HandResetEndToPrimary(r, t, pri.resetWindingCurrent, &st.primaryCurrentPrev);
            } else {
                const CutWindings w{n, t.lp, t.mps, r.mpr, r.mrs, BulkEsl(ctx), r.lr};
                const double reset = pri.resetWindingCurrent;
                const double before = CutWindingsEnergy(t, w, reset, st.primaryCurrentPrev, st.secondaryCurrentPrev);
                CutAtTheEdge(ctx, w, reset, &st.primaryCurrentPrev, st.secondaryCurrentPrev);
                // A turn-on's hand-over; a breakdown's end is not one.
                if (!carried)
                    TurnOnHandOver(ctx, reset,
                                   before - CutWindingsEnergy(t, w, 0.0, st.primaryCurrentPrev, st.secondaryCurrentPrev));
            }
        }
        st.resetCurrentPrev = goesOn ? pri.resetWindingCurrent : 0.0;
        CalcTransformerCoeffs(t, s, st.primaryCurrentPrev, st.secondaryCurrentPrev, &st);
        st.loopA = -(st.bulk.z + SwitchResistance(ctx) + st.senseResistor.z);
        st.loopB = st.bulk.e - st.senseResistor.e;
        if (pri.switchState == 2 && st.resetBreakdownOn) ClampResetWindingAtBreakdown(ctx, &st);
    }
    if (!std::isfinite(st.loopA) || !std::isfinite(st.loopB) || !std::isfinite(st.ep)) return 0;
    BuildPrimaryCentre(n, &st);
    return Checked(st.loopA, st.b);
}

void ForwardCurrentsAfterResetCut(const AnalysisContext& ctx, double* forward) {
    const EngineStore& st = ctx.engine;
    const PrimaryStateRec& pri = ctx.primary;
    const ResetWindingParams& r = st.reset;
    const TransformerParams& t = st.xfmr;
    const int32_t n = std::min(ctx.pSettings->outputCount, kMaxOutputs);
    double secondary[kMaxOutputs] = {}, swung[kMaxOutputs] = {};
    for (int32_t j = 0; j < n; ++j) {
        forward[j] = ctx.secondaryWinding[j].windingCurrent;
        secondary[j] = -st.output[j].polarity * forward[j];
    }
    if (!(r.lr > 0.0) || std::isnan(r.mpr)) return;
    const bool off = pri.switchState == 1;
    double centre = off ? pri.resetWindingCurrent : pri.primaryWindingCurrent;
    if (off) {
        if (!Cuts(pri.primaryWindingCurrent)) return;
        CutEnergy energy = TurnOffEnergy(ctx);
        // (What the breakdown takes moves the centre alone, not the forward currents.)
        energy.breakdownCharge = false;
        CutAtTheEdge(ctx, {n, r.lr, r.mrs, r.mpr, t.mps, BulkEsl(ctx), t.lp}, pri.primaryWindingCurrent, &centre,
                     secondary, nullptr, swung, &energy);
    } else {
        // (At the reset's end every secondary keeps its current.)
        if (!Cuts(pri.resetWindingCurrent) || pri.switchState == 0) return;
        // (A breakdown that goes on cuts nothing.)
        if (st.resetBreakdownCarried && st.resetBreakdownOn) return;
        CutAtTheEdge(ctx, {n, t.lp, t.mps, r.mpr, r.mrs, BulkEsl(ctx), r.lr}, pri.resetWindingCurrent, &centre, secondary);
    }
    // At the turn-off what the ESL's swing takes in that step is not left for the winding's
    // voltage to hand over.
    for (int32_t j = 0; j < n; ++j) {
        const double left = -st.output[j].polarity * secondary[j];
        forward[j] = std::copysign(std::fmax(std::fabs(left) - swung[j], 0.0), left);
    }
}

int32_t UpdatePriResetWindingSenseResQuantities() {
    AnalysisContext& ctx = Ctx();
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    EngineStore& st = ctx.engine;
    PrimaryStateRec& pri = ctx.primary;
    const int32_t n = ctx.pSettings->outputCount;
    const double s = ctx.stepState.inverseTimeStep;
    const int32_t state = pri.switchState;
    // The loop carries the centre's terminal current, the winding equations its own.
    const double centre = st.primaryCurrent;
    const double ip = state == 1 ? 0.0 : centre;
    const double centreWinding = st.loss.centreWindingCurrent;
    const double ipw = state == 1 ? 0.0 : centreWinding;
    // In its rectifier's breakdown the reset winding carries the clamp's current beside the primary.
    const bool breakdown = state == 2 && st.resetBreakdownOn;
    double irw = state == 1 ? centreWinding : 0.0;
    if (breakdown) {
        const ResetClampRow w = ResetClampRowOf(ctx, s);
        irw = w.q * ipw + w.er;
        for (int32_t j = 0; j < std::min(n, kMaxOutputs); ++j) irw -= w.d[j] * st.secondaryCurrent[j];
        irw /= w.zrr;
    }
    st.resetBreakdownCarried = breakdown ? 1 : 0;
    const double ir = state == 1 ? centre : irw;
    st.loss.centreWindingCurrent = ipw;
    const double ipPrev = st.primaryCurrentPrev;
    const double irPrev = st.resetCurrentPrev;
    st.bulkDraw = state == 1 ? -ir : ip - ir;
    const double vbulk = st.bulk.e - st.bulk.z * st.bulkDraw;

    // Each winding's voltage from its own equation.
    const TransformerParams& t = st.xfmr;
    const ResetWindingParams& r = st.reset;
    double vp = t.rp * ipw + t.lp * s * (ipw - ipPrev) + r.mpr * s * (irw - irPrev);
    double vr = r.rr * irw + r.lr * s * (irw - irPrev) + r.mpr * s * (ipw - ipPrev);
    for (int32_t j = 0; j < n; ++j) {
        const double dis = s * (st.secondaryCurrent[j] - st.secondaryCurrentPrev[j]);
        vp += t.mps[j] * dis;
        vr += r.mrs[j] * dis;
    }
    pri.primaryWindingVoltage = vp;
    pri.resetWindingVoltage = vr;
    pri.resetWindingCurrent = irw;
    pri.resetRectifierAnodeToCathodeCurrent = ir;
    // The reset rectifier's own voltage (not the clamp rectifier's): it returns the winding's
    // negative end to the bulk, so it conducts at vr = -(Vbulk + Vf) and blocks the bulk
    // plus the winding's voltage while the switch is on.
    pri.senseAmpVoltage = state == 1 ? pi.sectionQuantityParamJ + pi.runCheckParamC * ir
                          : breakdown  ? -pi.resetRectifierBreakdownVoltage
                                       : -(vbulk + vr);
    // The step that cut its current at a turn-on stands for the hand-over, through which the
    // circuit's rectifier conducts beside the switch until the switch path takes the current: it
    // ends that step at its knee at most. The step's own winding voltage carries the path's
    // L·dI/h instead (the sense transformer's leakage taking a walking core's 60 A from zero in
    // 1 ns: the rectifier read 12 kV forward).
    if (state == 2 && st.resetCutAtTurnOn != 0.0)
        pri.senseAmpVoltage = std::fmin(pri.senseAmpVoltage, pi.sectionQuantityParamJ);
    st.resetCurrentSlope = (irw - irPrev) * s;
    st.primaryCurrent = ip;  // the transformer pass writes the primary's own current

    const double senseCurrent = state == 1 ? 0.0 : ip;
    const double vsense = state == 1 ? 0.0 : st.senseResistor.z * senseCurrent + st.senseResistor.e;
    pri.currentSenseResistorVoltage = vsense;
    pri.switch1Current = senseCurrent;
    pri.switch1DrainToSourceCurrent = senseCurrent;
    const double vsw = state == 1 ? vbulk - vp : SwitchResistance(ctx) * ip;
    pri.switch1Voltage = vsw;
    pri.switch1VoltageCopy = vsw;
    return Checked(vbulk, vsw);
}

int32_t ReportTurnOffRing(const AnalysisContext& ctx) {
    const EngineStore& st = ctx.engine;
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    if (!IsResetWinding(pi.topology) || !(st.turnOffRingPeak > 0.0)) return 0;
    const double period = ctx.stepState.switchingPeriod > 0.0 ? ctx.stepState.switchingPeriod
                                                                : ctx.pSettings->switchingPeriodSetting;
    const double capacitance = Given(pi.stepSetupParamR) + Given(pi.primaryWindingCapacitance);
    const UINT id = !std::isfinite(st.turnOffRingPeak) ? kRingUnbounded
                    : st.turnOffRingTaken > 0.0         ? kRingBreakdown
                                                        : kRingPeak;
    const char* text = res::FindString(id);
    if (!text) {
        ReportMessage(id, TRUE);
        return 1;
    }
    const std::string sw = LossPartName(LossPart::kPrimarySwitch1, 0);
    std::string all = fw::Substitute(text, sw, fw::Format("%.0f", st.turnOffRingPeak));
    all = ReplaceMark(std::move(all), "%3", fw::Format("%.3g", capacitance * 1e12));
    all = ReplaceMark(std::move(all), "%4",
                      fw::Format("%.3g", period > 0.0 ? st.turnOffRingTaken / period : 0.0));
    // Each output's forward rectifier the ring drives into its breakdown, and what that takes.
    const char* more = res::FindString(kRingRectifier);
    for (int32_t j = 0; more && j < std::min(ctx.pSettings->outputCount, kMaxOutputs); ++j) {
        if (!(st.turnOffRectifierTaken[j] > 0.0) || !ctx.pSecondaryRectifierInput[j]) continue;
        const double breakdown = ctx.pSecondaryRectifierInput[j]->rectifier1BreakdownVoltage;
        std::string line = fw::Substitute(more, OfOutputName("the forward rectifier (D.1)", j + 1),
                                          fw::Format("%.0f", breakdown));
        line = ReplaceMark(std::move(line), "%3",
                           fw::Format("%.3g", period > 0.0 ? st.turnOffRectifierTaken[j] / period : 0.0));
        all += " " + line;
    }
    // The end's ring below the breakdown where earlier ones reached it (a turn-on's), which the
    // switch's stress box names: said, not left to contradict it.
    const char* earlier = res::FindString(kRingEarlierBreakdown);
    if (earlier && id == kRingPeak && st.turnOffRingBreakdowns > 0) {
        std::string line = fw::Substitute(earlier, std::to_string(st.turnOffRingBreakdowns),
                                          fw::Format("%.4g", st.turnOffRingBreakdownFirst * 1e3));
        line = ReplaceMark(std::move(line), "%3", fw::Format("%.4g", st.turnOffRingBreakdownLast * 1e3));
        line = ReplaceMark(std::move(line), "%4", fw::Format("%.0f", pi.switchBreakdownVoltage));
        all += " " + line;
    }
    ReportText(all.c_str(), TRUE);
    return 1;
}

int32_t ReportTurnOnHandOver(const AnalysisContext& ctx) {
    const EngineStore& st = ctx.engine;
    if (!IsResetWinding(ctx.pPrimaryInput->topology) || !(st.loss.check.turnOnCutEnergy > 0.0)) return 0;
    const EnergyLedger ledger = RunEnergyLedger(ctx);
    if (!ledger.measured) return 0;
    const double watts = st.loss.check.turnOnCutEnergy / ledger.span;
    // What the converter takes over the window: the line less what the stores gained.
    const double taken = ledger.line - ledger.stored;
    if (taken > 0.0 && !(watts > kEnergyLedgerShare * taken)) return 0;
    const char* text = res::FindString(kTurnOnHandOver);
    if (!text) {
        ReportMessage(kTurnOnHandOver, TRUE);
        return 1;
    }
    std::string all = fw::Substitute(text, fw::Format("%.3g", st.turnOnCutCurrent),
                                     fw::Format("%.2g", st.turnOnCutTime * 1e6));
    all = ReplaceMark(std::move(all), "%3", fw::Format("%.3g", watts));
    const char* share = res::FindString(kTurnOnHandOverShare);
    if (share && taken > 0.0) all += " " + fw::Substitute(share, fw::Format("%.3g", 100.0 * watts / taken));
    ReportText(all.c_str(), TRUE);
    return 1;
}

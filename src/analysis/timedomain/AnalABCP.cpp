#include "analysis/timedomain/AnalABCP.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalTableIndex.h"
#include "analysis/models/AnalMBranch.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/models/AnalMSat.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/models/AnalMXfmr.h"
#include "analysis/timedomain/AnalDABC.h"
#include "analysis/timedomain/AnalEdge.h"
#include "records/Utils.h"

namespace {

constexpr UINT kModuleAnalDABC = 56006;
constexpr int kCodeTransformerValues = 10410;
constexpr UINT kPrimaryInductanceMessage = 52176;
constexpr UINT kModuleAnalCalc = 56002;

AnalysisContext& Ctx() { return *GetAnalysisContext(); }
int32_t Outputs() { return Ctx().pSettings->outputCount; }
double StepFactor() { return Ctx().stepState.inverseTimeStep; }

int32_t Checked(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return 0;
    return Ctx().pSettings->loggingOn && CheckFloatingPointStatus() ? 0 : 1;
}

double Coupling(double k, double la, double lb) { return k * std::sqrt(la * lb); }

// The switches' resistance in the loop of the present state.
double SwitchResistance(const AnalysisContext& ctx) {
    return ctx.primary.switchState == 2 ? ctx.pPrimaryInput->primarySeriesResistance : ctx.pSettings->openResistance;
}

// The magnetising current the sense transformer's core holds (A): 0 before the first step.
double SenseMagnetizing(const PrimaryStateRec& pri) {
    return Given(pri.senseXfmrCurrent);
}

// The current its switch path carried at the step's start: the loop's, which it joins with
// that current where it was out of the loop (AnalMPri.h).
double SensePathCurrent(const PrimaryStateRec& pri) {
    return Given(pri.transformerPrimaryCurrent);
}

// Whether the path's current at the step's start is forward. Entering the on state the path takes
// on the loop's current, not the open switch's none; the resonant reset's path carries its
// capacitor's current too.
bool SensePathForward(const AnalysisContext& ctx, bool entering) {
    const PrimaryStateRec& pri = ctx.primary;
    const bool loop = entering || IsResonantReset(ctx.pPrimaryInput->topology);
    return (loop ? SensePathCurrent(pri) : pri.switch1Current) >= 0.0;
}

// Its terminals' voltage at the step's start: 0 before the first step.
double SenseTerminalVoltage(const PrimaryStateRec& pri) {
    return Given(pri.senseXfmrVoltage);
}

// Its windings: the primary's inductance from its table, looked up at the magnetising current
// when the core saturates (the chord across the step, as the power transformer's), the secondary's in
// the same ratio to the table's point at 0 A, and their coupling. Records without a table (no
// primary inductance) give an ideal core at the turns' ratio. A lookup that fails, or windings
// that form no transformer, leave the magnetising inductance NOT_SET.
// After the solve (lookUp false) it takes the primary inductance the step took. state: the
// rectifier's in the step to come.
// Its windings' resistances, the burden, the rectifier and the core loss.
SenseTransformer SenseTransformerParts(const AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const InductorLoss* loss = ctx.engine.loss.primarySense;
    SenseTransformer ct{InductorResistance(loss[kLossPrimarySenseWinding], pi.senseXfmrWindingResistance),
                        pi.senseXfmrPrimaryTurnsCount / pi.senseXfmrSecondaryTurnsCount, pi.senseResistance,
                        InductorResistance(loss[kLossPrimarySenseSecondary], pi.senseXfmrSecondaryResistance),
                        pi.senseSeriesResistance};
    ct.rectifierDrop = pi.senseDiodeOn ? pi.senseRectifierForwardVoltage : 0.0;
    ct.coreConductance = loss[kLossPrimarySenseWinding].on ? loss[kLossPrimarySenseWinding].conductance : 0.0;
    return ct;
}

// The windings at the magnetising inductance lp: the secondary saturates in the ratio lp / l0 of
// the core's table, l0 its point at 0 A. False (the magnetising inductance NOT_SET) where they
// form no transformer.
bool SetSenseTransformerWindingsAt(const AnalysisContext& ctx, const TimeMagnitudeTable& table, double lp,
                                   SenseTransformer* ct) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double ls = lp / table.points[0].magnitude * pi.senseXfmrSecondaryNominal;
    if (SetSenseTransformerWindings(lp, ls, pi.senseXfmrCoupling, ct)) return true;
    ct->magnetizingInductance = NOT_SET;
    return false;
}

SenseTransformer SenseTransformerOf(AnalysisContext& ctx, bool lookUp, int32_t state = kSenseCoreReset) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    SenseTransformer ct = SenseTransformerParts(ctx);
    TimeMagnitudeTable* table = ctx.pTable[kSenseXfmrTable];
    if (!table || table->count < 1) return ct;
    const double l0 = table->points[0].magnitude;
    double lp = l0, slope = 0.0;
    if (!lookUp) {
        lp = ctx.primary.senseXfmrInductance;
    } else if (Saturable(table)) {
        // The flux the step is expected to move (AnalMSat.h), in the primary's terms: the core's
        // voltage Lm·dIm/dt of the step before over k² (Lm = k²·Lp), while the path goes on in
        // the state it had; a core that reset holds none.
        const double k = pi.senseXfmrCoupling;
        double flux = 0.0;
        if (ctx.engine.senseRectifierState == state && state != kSenseCoreReset && k > 0.0)
            flux = ctx.engine.senseCoreVoltage / (k * k) / StepFactor();
        if (!std::isfinite(flux)) flux = 0.0;
        if (!LookUpStepInductance(&lp, &slope, *table, SenseMagnetizing(ctx.primary), flux)) {
            ct.magnetizingInductance = NOT_SET;
            return ct;
        }
        ctx.primary.senseXfmrInductanceSlope = slope;
    }
    if (!SetSenseTransformerWindingsAt(ctx, *table, lp, &ct)) return ct;
    ctx.primary.senseXfmrInductance = lp;
    const double ls = lp / l0 * pi.senseXfmrSecondaryNominal;
    ctx.primary.senseXfmrInductance2 = pi.senseXfmrCoupling * std::sqrt(lp * ls);  // the mutual
    return ct;
}

// The windings' inductances with the magnetising inductance lp: every secondary saturates
// in the ratio lp / l0 of the core's table, l0 its point at 0 A (the nominal inductance
// without a table), and the mutuals follow from the coupling coefficients. FALSE when a value
// is not finite.
bool SetTransformerInductances(AnalysisContext& ctx, double lp, double l0) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    TransformerParams& t = ctx.engine.xfmr;
    const double ratio = lp / l0;
    t.lp = lp;
    const double sign = pi.primarySign < 0 ? -1.0 : 1.0;
    const double kps[kMaxOutputs] = {pi.couplingPriSec1, pi.couplingPriSec2, pi.couplingPriSec3, pi.couplingPriSec4};
    const double kss[kMaxOutputs][kMaxOutputs] = {
        {0.0, pi.couplingSec1Sec2, pi.couplingSec1Sec3, pi.couplingSec1Sec4},
        {pi.couplingSec1Sec2, 0.0, pi.couplingSec2Sec3, pi.couplingSec2Sec4},
        {pi.couplingSec1Sec3, pi.couplingSec2Sec3, 0.0, pi.couplingSec3Sec4},
        {pi.couplingSec1Sec4, pi.couplingSec2Sec4, pi.couplingSec3Sec4, 0.0}};
    for (int32_t j = 0; j < t.outputs; ++j) {
        t.ls[j] = ratio * ctx.pSecondaryRectifierInput[j]->nominalWindingInductance;
        t.mps[j] = sign * Coupling(kps[j], t.lp, t.ls[j]);
    }
    for (int32_t j = 0; j < t.outputs; ++j)
        for (int32_t k = 0; k < t.outputs; ++k)
            t.mss[j][k] = j == k ? 0.0 : Coupling(kss[j][k], t.ls[j], t.ls[k]);
    double* mutuals[kMaxOutputs] = {&ctx.primary.mutualPriSec1, &ctx.primary.mutualPriSec2,
                                    &ctx.primary.mutualPriSec3, &ctx.primary.mutualPriSec4};
    bool finite = std::isfinite(t.lp);
    for (int32_t j = 0; j < t.outputs; ++j) {
        *mutuals[j] = t.mps[j];
        ctx.secondaryWinding[j].windingInductance = t.ls[j];
        finite = finite && std::isfinite(t.mps[j]) && std::isfinite(t.ls[j]);
    }
    ctx.primary.magnetizingInductance = t.lp;
    return finite;
}

}  // namespace

int32_t PrepareStepEngine() {
    AnalysisContext& ctx = Ctx();
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    TransformerParams& t = ctx.engine.xfmr;
    t = TransformerParams();
    ctx.engine.stackReady = 0;
    ctx.loadStep.valuesReady = 0;
    t.outputs = ctx.pSettings->outputCount;
    t.rp = pi.primaryWindingResistance;
    ctx.primary.magnetizingInductanceSlope = 0.0;
    bool finite = std::isfinite(t.rp) &&
                  SetTransformerInductances(ctx, pi.magnetizingInductanceNominal, pi.magnetizingInductanceNominal);
    for (int32_t j = 0; j < t.outputs; ++j) {
        t.rs[j] = ctx.pSecondaryRectifierInput[j]->windingResistance;
        ctx.secondaryWinding[j].windingResistance = t.rs[j];
    }
    ctx.primary.primaryWindingResistance = t.rp;
    // The windings' effective resistances and the core-loss resistance the run has reached.
    finite = finite && ApplyMagneticLosses(ctx);
    if (!finite) {
        ReportMessage1(kModuleAnalDABC, kCodeTransformerValues, FALSE);
        ReportMessageFirstBox(52085);
        return 0;
    }
    return 1;
}

namespace {

// A saturable core takes the chord of its magnetising inductance across the flux the step is
// expected to move (AnalMSat.h): the core's voltage of the step before, the primary's less its
// winding's drop, over this step. The windings follow it.
int32_t ComputePrimaryInductance() {
    AnalysisContext& ctx = Ctx();
    TimeMagnitudeTable* table = ctx.pTable[kPowerXfmrTable];
    if (!Saturable(table)) return 1;
    const PrimaryStateRec& pri = ctx.primary;
    const double core = pri.primaryWindingVoltage - ctx.engine.xfmr.rp * pri.primaryWindingCurrent;
    const bool known = pri.primaryWindingVoltage != NOT_SET && pri.primaryWindingCurrent != NOT_SET;
    const double flux = known && std::isfinite(core) ? core / StepFactor() : 0.0;
    double lm = 0.0;
    if (!LookUpStepInductance(&lm, &ctx.primary.magnetizingInductanceSlope, *table, ctx.primary.magnetizingCurrent,
                              flux) ||
        !SetTransformerInductances(ctx, lm, table->points[0].magnitude)) {
        ReportMessage1(kModuleAnalDABC, kCodeTransformerValues, FALSE);
        ReportMessageFirstBox(kPrimaryInductanceMessage);
        return 0;
    }
    return 1;
}

}  // namespace

SenseTransformer SteppedSenseTransformer(const AnalysisContext& ctx) {
    SenseTransformer ct = SenseTransformerParts(ctx);
    const TimeMagnitudeTable* table = ctx.pTable[kSenseXfmrTable];
    if (!table || table->count < 1) return ct;
    SetSenseTransformerWindingsAt(ctx, *table, ctx.primary.senseXfmrInductance, &ct);
    return ct;
}

double SteppedSenseWinding(const AnalysisContext& ctx, const SenseTransformer& ct) {
    const double current =
        IsResonantReset(ctx.pPrimaryInput->topology) ? ctx.engine.primaryCurrent : ctx.primary.switch1Current;
    return SenseWindingCurrent(ct, current, ctx.primary.senseXfmrVoltage);
}

int32_t CalcPrimarySectionQuantitiesPass1() {
    AnalysisContext& ctx = Ctx();
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    EngineStore& st = ctx.engine;
    if (pi.currentSenseTransformerOn) {
        // Its rectifier conducts while the switch is on and its current was forward, unless its
        // current ended within this on-time; then the core holds the path's current. (A clamp's
        // magnetising current handed to switch 1's body diode is backwards from the start.)
        const bool forward = ctx.primary.switchState == 2 && SensePathForward(ctx, st.switchStateChanged);
        if (!forward) st.senseRectifierBlocked = st.senseRectifierReopened = 0;
        const int32_t state =
            !forward ? kSenseCoreReset : st.senseRectifierBlocked ? kSenseHolding : kSenseConducting;
        const SenseTransformer ct = SenseTransformerOf(ctx, true, state);
        if (ct.magnetizingInductance == NOT_SET) {
            ReportMessage1(kModuleAnalCalc, 5942, FALSE);
            ReportMessageFirstBox(kPrimaryInductanceMessage);
            return 0;
        }
        const bool leaving = state != kSenseCoreReset && st.senseRectifierState == kSenseCoreReset;
        // An ideal core has no current of its own to hold.
        st.senseRectifierState = state == kSenseHolding && !(ct.magnetizingInductance > 0.0) ? kSenseConducting : state;
        st.senseTransformerConducting = st.senseRectifierState == kSenseConducting;
        const double windingPrev =
            SenseWindingCurrent(ct, SensePathCurrent(ctx.primary), SenseTerminalVoltage(ctx.primary));
        // Leaving its reset, the core carries on a winding's current that the rectifier cannot,
        // backwards: started from none, the core would take it in one step, or the rectifier carry
        // it backwards (the resonant reset with 0.3 W in its sense core, whose loss shunt leaves the
        // winding at -0.07 A as the path's current turns forward: held open, the rectifier at
        // -420 V; put on, 1.6 % of its most backwards). Held open from the reset with a forward
        // current (its conducting try ended backwards: the core's Lm·I/h short of the drop through
        // the ratio), the core ends the step at the winding's current from either start, which
        // moves that one step's core voltage alone.
        if (leaving && windingPrev < 0.0) ctx.primary.senseXfmrCurrent = windingPrev;
        st.senseResistor = CalcSenseTransformerBranch(ct, st.senseRectifierState, StepFactor(),
                                                      SenseMagnetizing(ctx.primary), windingPrev);
        return Checked(st.senseResistor.z, st.senseResistor.e);
    }
    // The sense resistor carries the switches' current; in the reset it carries none.
    CalcInductorBranchCoeffs(pi.senseResistorInductance, pi.senseResistance, StepFactor(), ctx.primary.switch1Current,
                             &st.senseResistor);
    return Checked(st.senseResistor.z, st.senseResistor.e);
}

double SwitchEdgeTime(const AnalysisContext& ctx) {
    constexpr double kShortestEdge = 1e-9;  // s
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    return std::max(Given(ctx.primary.switchState == 2 ? pi.turnOnDelay : pi.stepSetupParamP), kShortestEdge);
}

double ShapedEslVoltage(double flux, double h, double edge, EslEdgeFlux& pending, EslStepDecay& decay) {
    // Beyond 40 time constants nothing is left to come (and e would underflow); a pending flux
    // that small is none (its decay would underflow too).
    constexpr double kGoneAfter = 40.0, kNoFlux = 1e-200;  // time constants, V·s
    if (!(h > 0.0) || (flux == 0.0 && pending.flux == 0.0)) return 0.0;
    if (h != decay.h || edge != decay.edge) {
        const double x = h / edge;
        decay.e = x < kGoneAfter ? std::exp(-x) : 0.0;
        // (tau/h)·(1 - e), its series where 1 - e would lose its digits.
        decay.share = x < 1e-4 ? 1.0 - x * (0.5 - x / 6.0) : (1.0 - decay.e) / x;
        decay.h = h;
        decay.edge = edge;
    }
    const double e = decay.e, share = decay.share;
    double next = (std::fabs(pending.flux) > kNoFlux ? pending.flux * e : 0.0) + flux * share;
    if (!(std::fabs(next) > kNoFlux)) next = 0.0;
    const double out = pending.flux + flux - next;
    pending.flux = next;
    return out / h;
}

double SenseResistorVoltage(AnalysisContext& ctx, double current) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    EngineStore& st = ctx.engine;
    const double flux = st.senseEslPrimed ? Given(pi.senseResistorInductance) * (current - st.senseEslCurrent) : 0.0;
    st.senseEslCurrent = current;
    st.senseEslPrimed = 1;
    return pi.senseResistance * current + ShapedEslVoltage(flux, 1.0 / StepFactor(), SwitchEdgeTime(ctx), st.senseEsl,
                                                                 st.eslDecay);
}

int32_t CalcPowerTransformerQuantitiesPass1() {
    AnalysisContext& ctx = Ctx();
    EngineStore& st = ctx.engine;
    double isPrev[kMaxOutputs] = {};
    // A winding's current is kept as the current its rectifier draws; the transformer terms
    // take the current into the dotted end.
    for (int32_t j = 0; j < Outputs(); ++j) {
        st.output[j].polarity = ctx.pOutputFilterInput[j]->outputSign < 0 ? -1 : 1;
        isPrev[j] = -st.output[j].polarity * ctx.secondaryWinding[j].windingCurrent;
    }
    if (!ComputePrimaryInductance()) return 0;
    st.loss.centreConductance = st.loss.primaryConductance;
    CalcTransformerCoeffs(st.xfmr, StepFactor(), ctx.primary.primaryWindingCurrent, isPrev, &st);
    return Checked(st.zpp, st.ep);
}

namespace {
[[gnu::noinline]] void TwoSwitchOnLoopCoeffs(AnalysisContext& ctx) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    EngineStore& st = ctx.engine;
    const TwoSwitchOnLoop l = CalcTwoSwitchOnLoop(st.switchedRectifiersOn, st.bulk, SwitchResistance(ctx),
                                                  st.senseResistor, pi.sectionQuantityParamI, pi.runCheckParamB);
    st.loopA = l.loopA;
    st.loopB = l.loopB;
}
}  // namespace

int32_t BuildPriTwoSwitchSenseResCoeffs() {
    AnalysisContext& ctx = Ctx();
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    EngineStore& st = ctx.engine;
    if (ctx.primary.switchState == 1) {
        st.loopA = -(st.bulk.z + 2.0 * pi.runCheckParamB);
        st.loopB = -(st.bulk.e + 2.0 * pi.sectionQuantityParamI);
    } else if (st.switchedRectifiersOn && ctx.primary.switchState == 2) {
        TwoSwitchOnLoopCoeffs(ctx);
    } else {
        st.loopA = -(st.bulk.z + 2.0 * SwitchResistance(ctx) + st.senseResistor.z);
        st.loopB = st.bulk.e - st.senseResistor.e;
    }
    BuildPrimaryCentre(Outputs(), &st);
    return Checked(st.loopA, st.b);
}

int32_t CalcTransformerSecondaryQuantitiesPass2() {
    AnalysisContext& ctx = Ctx();
    EngineStore& st = ctx.engine;
    const int32_t n = Outputs();
    // The centre winding's own current, and the loop's with the core-loss resistance beside it.
    st.loss.centreWindingCurrent = PrimaryCurrentFromRow(n, st, st.secondaryCurrent);
    st.primaryCurrent = CentreTerminalCurrent(st, st.loss.centreWindingCurrent);
    for (int32_t j = n - 1; j >= 0; --j) {
        SecondaryWindingStateRec& w = ctx.secondaryWinding[j];
        const int32_t polarity = st.output[j].polarity;
        w.windingCurrent = -polarity * st.secondaryCurrent[j];
        double vs = st.m[j] * st.loss.centreWindingCurrent + st.es[j];
        for (int32_t k = 0; k < n; ++k) vs += st.zs[j][k] * st.secondaryCurrent[k];
        w.windingVoltage = vs;
    }
    // What each rectifier sees: its own winding and those it is stacked on.
    for (int32_t j = n - 1; j >= 0; --j) {
        double vr = st.stack[j][j] * ctx.secondaryWinding[j].windingVoltage;
        if (st.stackCouples)
            for (int32_t k = 0; k < n; ++k)
                if (k != j) vr += st.stack[j][k] * ctx.secondaryWinding[k].windingVoltage;
        ctx.secondaryRectifier[j].rectifierSectionInputVoltage = vr;
    }
    return Checked(st.primaryCurrent, st.primaryCurrent);
}

namespace {
// The switches on with rectifiers conducting beside them (AnalMPri.h): the winding's current
// splits between each switch and the rectifier beside it, and the bulk gives what the switch
// 2 takes less what rectifier 1 returns.
[[gnu::noinline]] int32_t UpdateTwoSwitchOnWithRectifiers(AnalysisContext& ctx, double ip) {
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    EngineStore& st = ctx.engine;
    PrimaryStateRec& pri = ctx.primary;
    const double ron = SwitchResistance(ctx);
    const TwoSwitchOnLoop l = CalcTwoSwitchOnLoop(st.switchedRectifiersOn, st.bulk, ron, st.senseResistor,
                                                  pi.sectionQuantityParamI, pi.runCheckParamB);
    const double x = l.ax * ip + l.bx, y = l.ay * ip + l.by;  // rectifiers 2 and 1
    const double low = ip - y, high = ip - x;                  // switches 1 and 2
    st.bulkDraw = high - y;
    const double vbulk = st.bulk.e - st.bulk.z * st.bulkDraw;
    pri.primaryWindingVoltage = l.loopA * ip + l.loopB;
    const double vsense = st.senseResistor.z * low + st.senseResistor.e;
    const double vlow = ron * low, vhigh = ron * high;
    pri.currentSenseResistorVoltage = vsense;
    pri.switch1Current = low;
    pri.switch2Current = high;
    pri.switch1DrainToSourceCurrent = low;
    pri.diode1Current = y;
    pri.diode2Current = x;
    pri.diode1Voltage = vsense + vlow - vbulk;  // low-side drain to the bulk
    pri.diode2Voltage = -(vbulk - vhigh);       // return to the high-side source
    pri.switch1Voltage = vlow;
    pri.switch2Voltage = vhigh;
    pri.switch1VoltageCopy = vlow;
    return Checked(vbulk, vlow + vhigh);
}
}  // namespace

namespace {
// The two-switch stage at rest, both switches and both rectifiers open: the switches' even
// share of the loop's voltage puts the sense resistor's L·dI/h at the turn-off on rectifier 1
// alone, which can leave rectifier 2 past its knee and 1 short of it (two_stage with 163 W in its
// transformer: 1.41 V and -0.67 V, the pair 0.74 V, short of two knees). Alone it conducts the
// open loop's trickle and holds at its knee, the other switch taking the rest; a pair forward as
// a whole conducts together, each at half of it (the reset path's rule puts them on). (Out of
// line: at rest the rectifiers block far from their knees.)
[[gnu::noinline]] void ShareOpenSwitches(PrimaryStateRec& pri, double knee, double vbulk, double vsense) {
    double& d1 = pri.diode1Voltage;
    double& d2 = pri.diode2Voltage;
    if ((d1 > knee) == (d2 > knee)) return;
    const double pair = d1 + d2;
    if (pair > 2.0 * knee) d1 = d2 = 0.5 * pair;
    else if (d1 > knee) d1 = knee, d2 = pair - knee;
    else d2 = knee, d1 = pair - knee;
    pri.switch1Voltage = pri.switch1VoltageCopy = d1 + vbulk - vsense;
    pri.switch2Voltage = d2 + vbulk;
}
}  // namespace

int32_t UpdatePriTwoSwitchSenseResQuantities() {
    AnalysisContext& ctx = Ctx();
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    EngineStore& st = ctx.engine;
    PrimaryStateRec& pri = ctx.primary;
    const int32_t state = pri.switchState;
    const double ip = st.primaryCurrent;
    if (st.switchedRectifiersOn && state == 2) return UpdateTwoSwitchOnWithRectifiers(ctx, ip);
    st.bulkDraw = state == 1 ? -ip : ip;
    const double vbulk = st.bulk.e - st.bulk.z * st.bulkDraw;
    pri.primaryWindingVoltage = st.loopA * ip + st.loopB;

    const double senseCurrent = state == 1 ? 0.0 : ip;
    const double vsense = state == 1 ? 0.0 : st.senseResistor.z * senseCurrent + st.senseResistor.e;
    pri.currentSenseResistorVoltage = vsense;
    pri.switch1Current = senseCurrent;
    pri.switch2Current = senseCurrent;
    pri.switch1DrainToSourceCurrent = senseCurrent;
    // Switch 1 is the low-side switch over the sense resistor, switch 2 the high-side one;
    // rectifier 1 returns the low-side drain to the bulk, rectifier 2 the return to the
    // high-side source. Both switches carry the same current, so they share one voltage, but
    // where both are open and that leaves one rectifier past its knee (ShareOpenSwitches).
    double vsw = 0.0;
    if (state == 1) {
        const double vd = pi.sectionQuantityParamI + pi.runCheckParamB * ip;
        pri.diode1Current = ip;
        pri.diode2Current = ip;
        pri.diode1Voltage = vd;
        pri.diode2Voltage = vd;
        vsw = vbulk + vd;
    } else {
        pri.diode1Current = 0.0;
        pri.diode2Current = 0.0;
        vsw = SwitchResistance(ctx) * ip;
        pri.diode1Voltage = vsense + vsw - vbulk;  // low-side drain to the bulk
        pri.diode2Voltage = -(vbulk - vsw);        // return to the high-side source
    }
    pri.switch1Voltage = vsw;
    pri.switch2Voltage = vsw;
    pri.switch1VoltageCopy = vsw;
    if (state == 0 && std::max(pri.diode1Voltage, pri.diode2Voltage) > pi.sectionQuantityParamI)
        ShareOpenSwitches(pri, pi.sectionQuantityParamI, vbulk, vsense);
    return Checked(vbulk, vsw);
}

int32_t CalcPrimarySectionQuantitiesPass2() {
    AnalysisContext& ctx = Ctx();
    PrimaryStateRec& pri = ctx.primary;
    pri.switch1Resistance = SwitchResistance(ctx);
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    if (pi.currentSenseTransformerOn) {
        // No amplifier: the sense resistor's voltage is the sensed signal. The resonant reset's
        // capacitor current passes the sense path too.
        EngineStore& st = ctx.engine;
        const double current = IsResonantReset(pi.topology) ? st.primaryCurrent : pri.switch1Current;
        const double pathVoltage = pri.currentSenseResistorVoltage;  // as the loop solved it
        const SenseTransformer ct = SenseTransformerOf(ctx, false);
        const int32_t state = st.senseRectifierState;
        const double s = StepFactor(), imPrev = SenseMagnetizing(pri);
        const double winding = SenseWindingCurrent(ct, current, pathVoltage);
        const double im = SenseMagnetizingCurrent(ct, state, s, imPrev, winding);
        // Its rectifier and the sense resistor carry the secondary current n·(Iw - Im) while it
        // conducts; otherwise none.
        const double secondary = SenseSecondaryCurrent(ct, state, winding, im);
        const double core = SenseCoreVoltage(ct, state, s, imPrev, im, secondary);
        const double rectifier = SenseRectifierVoltage(ct, state, core, secondary);
        st.senseSecondarySlope = (secondary - Given(pri.senseXfmrSecondaryCurrent)) * s;
        st.senseCoreVoltage = core;
        pri.senseXfmrCurrent = im;
        pri.currentSenseResistorVoltage = ct.senseResistance * secondary;
        pri.senseXfmrInput2 = current;
        pri.senseXfmrSecondaryCurrent = secondary;
        pri.senseXfmrSecondaryCurrentCopy = secondary;
        pri.currentSenseRectifierAnodeToCathodeVoltage = rectifier;
        // The secondary's terminals: the core's voltage over n less its winding's drop, the
        // burden's and the rectifier's; the primary's as the loop solved it.
        pri.senseXfmrVoltage = pathVoltage;
        pri.senseXfmrSecondaryVoltage = ct.senseResistance * secondary + rectifier;
        pri.senseDiodeResistance = state == kSenseConducting ? ct.rectifierResistance : ctx.pSettings->openResistance;
        pri.currentSenseOutput = pri.currentSenseResistorVoltage;
        return AccumulatePrimarySense(ctx, winding, pathVoltage, secondary, pri.senseXfmrSecondaryVoltage);
    }
    // The builders left the loop's voltage; the control sees the resistor's own, its ESL's
    // share shaped by the switch's transition. The resonant reset's capacitor current passes
    // the resistor too.
    const double current = IsResonantReset(pi.topology) ? ctx.engine.primaryCurrent : pri.switch1Current;
    pri.currentSenseResistorVoltage = SenseResistorVoltage(ctx, current);
    pri.currentSenseOutput = pi.senseAmpGain * pri.currentSenseResistorVoltage;
    return 1;
}

int32_t CalcPowerTransformerQuantitiesPass2() {
    AnalysisContext& ctx = Ctx();
    EngineStore& st = ctx.engine;
    PrimaryStateRec& pri = ctx.primary;
    // The winding carries the centre's own current; the terminals the core-loss current too.
    const double winding = st.loss.centreWindingCurrent;
    st.primaryCurrentSlope = (winding - pri.primaryWindingCurrent) * StepFactor();
    pri.primaryWindingCurrent = winding;
    if (st.loss.centreConductance > 0.0)
        st.terminalCurrentSlope = (st.primaryCurrent - pri.transformerPrimaryCurrent) * StepFactor();
    pri.transformerPrimaryCurrent = st.primaryCurrent;
    pri.primaryWindingCurrentSlope = st.primaryCurrentSlope;
    if (!AccumulateTransformerWindings(ctx)) return 0;
    return Checked(st.primaryCurrentSlope, st.primaryCurrentSlope);
}

int32_t SumReflectedSecondaryCurrents() {
    AnalysisContext& ctx = Ctx();
    double reflected = 0.0;
    for (int32_t j = Outputs() - 1; j >= 0; --j)
        reflected += ctx.pOutputFilterInput[j]->outputSign * ctx.pSecondaryRectifierInput[j]->windingTurns *
                     ctx.secondaryWinding[j].windingCurrent / ctx.pPrimaryInput->primaryTurns;
    ctx.primary.reflectedSecondaryCurrent = reflected;
    return Checked(reflected, reflected);
}

int32_t UpdateSenseRectifier() {
    AnalysisContext& ctx = Ctx();
    if (!ctx.pPrimaryInput->currentSenseTransformerOn) return 0;
    EngineStore& st = ctx.engine;
    const PrimaryStateRec& pri = ctx.primary;
    if (st.senseRectifierState == kSenseConducting) {
        // Its current ends where it falls to zero; one that has not risen yet (the step that
        // begins the conduction, the core's voltage still below the drop) is no end, unless it
        // runs on backwards after that step: below the magnetising current (sense_droop's
        // soft start, a sensed current of microamperes against its 50 nH core) the circuit's
        // rectifier blocks, where it went on carrying the core's current backwards, -2.7 mA
        // over the first periods. One put on again from its holding starts at none, not below:
        // a first step that takes it below zero is its end (left to run on, the same cell as
        // the held step's, sense_loop's 10 nH core beside 1 mW, fell to 1.9 % of its most).
        const double before = ctx.primarySnapshot.senseXfmrSecondaryCurrent;
        const bool reopened = std::exchange(st.senseRectifierReopened, 0) != 0;
        if (!(before > 0.0) ? !((before < 0.0 || reopened) && pri.senseXfmrSecondaryCurrent < before)
                            : !CurrentEnded(pri.senseXfmrSecondaryCurrent, st.senseSecondarySlope))
            return 0;
        // A path whose current reversed resets the core in the next step anyway.
        if (pri.switch1Current < 0.0) return 0;
        st.senseRectifierBlocked = 1;
        return 1;
    }
    const PrimaryInputRec& pi = *ctx.pPrimaryInput;
    const double drop = pi.senseDiodeOn ? pi.senseRectifierForwardVoltage : 0.0;
    if (st.senseRectifierState == kSenseHolding && pri.currentSenseRectifierAnodeToCathodeVoltage > drop) {
        st.senseRectifierBlocked = 0;
        st.senseRectifierReopened = 1;
        return 1;
    }
    // The core's reset ends where the path's current turns forward: the rectifier comes on with the
    // next step, which is judged (beside a core-loss shunt, or where its drop drives the core, it
    // may carry backwards throughout it).
    if (st.senseRectifierState == kSenseCoreReset && pri.switchState == 2 && SensePathForward(ctx, false))
        HoldNextStepDevices();
    return 0;
}

void ProposeSenseRectifierEnd(StepStateRec& step) {
    const AnalysisContext& ctx = Ctx();
    const EngineStore& st = ctx.engine;
    if (!ctx.pPrimaryInput->currentSenseTransformerOn || st.senseRectifierState != kSenseConducting) return;
    const double is = ctx.primary.senseXfmrSecondaryCurrent, slope = st.senseSecondarySlope;
    if (is > 0.0 && slope < 0.0) step.LimitTimeStep(-is / slope, 1, 1);
}

// reset_winding's line power against its drawn circuit stepped on the nodal oracle: the bulk, the
// coupled windings (the primary, the reset winding and each output's secondary), the switch with
// its body diode, output capacitance and breakdown, the reset rectifier and each output's forward
// and freewheel rectifiers, each with its junction capacitance and breakdown, the windings'
// capacitances, each output's choke, output capacitor and load, every value the design's records
// give. Started from the engine's operating point at a period's start, the circuit needs only a
// few periods: its line power is what the line gives less what its stored energies gained.
//
// The drain's ring (L' = 2 uH in 0.2 pF, some 250 MHz) needs steps of a picosecond; the steps
// are backward Euler, whose own damping, ½·ΔIᵀ·L·ΔI + ½·C·ΔV² a step, is booked apart and must
// stay small beside the figure compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "resources/StringTable.h"
#include "support/NodalOracle.h"

namespace {

// The drawn circuit's values, as the run's records hold them, for each of its outputs.
struct DrawnOutput {
    double ls, kps, krs, rs;
    double vf1, rd1, bv1, vf2, rd2, bv2;
    double csecondary, cj1, cj2;
    double lchoke, rchoke, cout, resr, rload;
};

struct DrawnCircuit {
    double vin, rline, lline, cbulk, rbulk;
    double lp, lr, kpr, rp, rr;
    double ron, rsense, vbody, rbody, bvSwitch;
    double vreset, rreset, bvReset;
    double cswitch, cprimary, creset, cjReset;
    double period, duty;
    int n = 1;
    DrawnOutput out[kMaxOutputs]{};
    double kss[kMaxOutputs][kMaxOutputs]{};  // between secondaries
    double coreConductance = 0.0;  // S: the core loss's resistance across the primary's terminals
    // A current-sense transformer in the switch's path in place of the sense resistor, taken as its
    // windings' resistances and its burden referred to its primary: its magnetising current, which
    // the run resets at each turn-off, and its diode's drop over the ratio (7 mV) left out.
    bool senseTransformer = false;
    double senseRatio = 1.0, burden = 0.0;
};

double SenseTransformerResistance(const DrawnCircuit& x, double primary, double secondary) {
    return primary + (secondary + x.burden) / (x.senseRatio * x.senseRatio);
}

DrawnCircuit FromRecords(const AnalysisContext& ctx) {
    const LineSourceInputRec& l = *ctx.pLineSourceInput;
    const PrimaryInputRec& p = *ctx.pPrimaryInput;
    DrawnCircuit x{l.lineOffset, l.lineResistance, l.lineInductance, l.outputCapacitance, l.outputCapacitorResistance,
                   p.magnetizingInductanceNominal, p.resetWindingNominal, p.couplingPriReset,
                   p.primaryWindingResistance, p.resetWindingResistance, p.primarySeriesResistance,
                   p.senseResistance, p.switch1DiodeParamA, p.switch1DiodeParamB, p.switchBreakdownVoltage,
                   p.sectionQuantityParamJ, p.runCheckParamC, p.resetRectifierBreakdownVoltage, p.stepSetupParamR,
                   p.primaryWindingCapacitance, p.resetWindingCapacitance, p.stepSetupParamH,
                   ctx.pSettings->switchingPeriodSetting, 0.25 /* the design's control: FirstConfigDesign.cpp */};
    x.burden = p.senseResistance;
    x.senseTransformer = p.topology == CPrimarySection::SINGLE_SWITCH_XFMR;
    if (x.senseTransformer) {
        x.senseRatio = p.senseXfmrSecondaryTurnsCount / p.senseXfmrPrimaryTurnsCount;
        x.rsense = SenseTransformerResistance(x, p.senseXfmrWindingResistance, p.senseXfmrSecondaryResistance);
    }
    // The line filter's series inductor, where it has one alone, carries the line's current.
    if (l.secondInductorOn) {
        x.lline += l.secondInductorInductance;
        x.rline += l.secondInductorResistance;
    }
    x.n = std::min(ctx.pSettings->outputCount, kMaxOutputs);
    const double kps[kMaxOutputs] = {p.couplingPriSec1, p.couplingPriSec2, p.couplingPriSec3, p.couplingPriSec4};
    const double krs[kMaxOutputs] = {p.couplingResetSec1, p.couplingResetSec2, p.couplingResetSec3,
                                     p.couplingResetSec4};
    const double kss[6] = {p.couplingSec1Sec2, p.couplingSec1Sec3, p.couplingSec1Sec4,
                           p.couplingSec2Sec3, p.couplingSec2Sec4, p.couplingSec3Sec4};
    for (int j = 0, pair = 0; j < kMaxOutputs; ++j)
        for (int k = j + 1; k < kMaxOutputs; ++k, ++pair) x.kss[j][k] = x.kss[k][j] = kss[pair];
    for (int j = 0; j < x.n; ++j) {
        const SecondaryRectifierInputRec& s = *ctx.pSecondaryRectifierInput[j];
        const OutputChokeInputRec& c = *ctx.pOutputChokeInput[j];
        const OutputFilterInputRec& f = *ctx.pOutputFilterInput[j];
        x.out[j] = {s.nominalWindingInductance, kps[j], krs[j], s.windingResistance, s.diodeDrop,
                    s.dynamicResistance, s.rectifier1BreakdownVoltage, s.forwardVoltage, s.secondDynamicResistance,
                    s.rectifier2BreakdownVoltage, s.stepSetupParamC, s.stepSetupParamA, s.stepSetupParamB,
                    c.inductance, c.windingResistance + c.seriesResistance, f.capACapacitance, f.rippleResistance,
                    ctx.pLoadNetworkInput[j]->resistance};
    }
    return x;
}

// The windings' resistances the run holds at this step: a winding with an AC resistance above
// its DC one takes its effective resistance from the current it has carried (AnalMLoss.h).
void HeldWindingResistances(const AnalysisContext& ctx, DrawnCircuit* x) {
    x->rp = ctx.engine.xfmr.rp;
    x->rr = ctx.engine.reset.rr;
    for (int j = 0; j < x->n; ++j) x->out[j].rs = ctx.engine.xfmr.rs[j];
    x->coreConductance = ctx.engine.loss.primaryConductance;
    const InductorLoss* sense = ctx.engine.loss.primarySense;
    if (x->senseTransformer && ctx.engine.loss.active)
        x->rsense = SenseTransformerResistance(*x, sense[kLossPrimarySenseWinding].w.windingResistance,
                                               sense[kLossPrimarySenseSecondary].w.windingResistance);
}

// Where a period starts: the switch about to turn on, the freewheel rectifiers carrying the
// chokes, and the core reset or, where the reset winding still carries the core's current,
// that current in it through its rectifier.
struct StartPoint {
    double bulk = 0.0, lineCurrent = 0.0;
    double chokeCurrent[kMaxOutputs] = {}, output[kMaxOutputs] = {};
    double resetCurrent = 0.0;
};

struct CircuitPower {
    double line = 0.0;       // W: what the line gives less what the stored energies gained
    double numerical = 0.0;  // W: the steps' own damping
    double drainPeak = 0.0;  // V
    double secondaryBreakdown = 0.0;  // W: taken by the forward and freewheel rectifiers' breakdowns
    double switchBreakdown = 0.0;     // W: taken by the switch's breakdown
    double resetBreakdown = 0.0;      // W: taken by the reset rectifier's breakdown
    double given = 0.0;      // W: what the line gives
    double bulkEnd = 0.0;    // V: the bulk capacitor at the end
    double output = 0.0;     // W: the loads'
    double resetEnd = -1.0;  // s after the last turn-off where its reset rectifier last stopped; -1: none
};

// Steps `periods` periods at a fixed duty and books the last `measured` of them.
CircuitPower StepDrawnCircuit(const DrawnCircuit& x, const StartPoint& start, int periods, int measured) {
    using test_support::NodalOracle;
    // Nodes: the line and the primary's, then six of each output's.
    enum { SRC = 1, LA, BULK, CB, PW, DRAIN, SW, RDOT, RW, FIRST_OUTPUT };
    enum { SDOT, SW3, KN, CH, OUT, CO, OUTPUT_NODES };
    const int n = x.n, nodes = FIRST_OUTPUT + OUTPUT_NODES * n;
    auto node = [](int j, int which) { return FIRST_OUTPUT + OUTPUT_NODES * j + which; };
    enum { OFF, FORWARD, BREAKDOWN };
    constexpr double kOpen = 1e-9;  // S: an open device's leak, so that no node floats
    constexpr double kBreakdownResistance = 0.01, kMinStep = 1e-12, kMaxStep = 2e-9;
    constexpr double kMaxSwing = 10.0, kMaxCurrentChange = 0.02;
    // Inductors: line, primary (bulk to drain), reset (its rectifier's cathode to the bulk), each
    // secondary (forward rectifier's anode to the return), each choke; the windings coupled.
    const int windings = 3 + n, count = 3 + 2 * n;
    std::vector<double> il(count, 0.0), iNew(count, 0.0);
    std::vector<std::vector<double>> l(count, std::vector<double>(count, 0.0));
    il[0] = start.lineCurrent;
    il[2] = start.resetCurrent;
    l[0][0] = x.lline;
    l[1][1] = x.lp;
    l[2][2] = x.lr;
    l[1][2] = l[2][1] = x.kpr * std::sqrt(x.lp * x.lr);
    for (int j = 0; j < n; ++j) {
        const DrawnOutput& o = x.out[j];
        const int s = 3 + j;
        l[s][s] = o.ls;
        l[1][s] = l[s][1] = o.kps * std::sqrt(x.lp * o.ls);
        l[2][s] = l[s][2] = o.krs * std::sqrt(x.lr * o.ls);
        for (int k = 0; k < j; ++k) l[3 + k][s] = l[s][3 + k] = x.kss[k][j] * std::sqrt(x.out[k].ls * o.ls);
        l[windings + j][windings + j] = o.lchoke;
        il[windings + j] = start.chokeCurrent[j];
    }
    struct Cap {
        int a, b;
        double c, v;
    };
    // Off state: the drain at the bulk and every winding at 0 V, or, with the reset winding
    // carrying the core, every winding at the reset's level referred to its turns.
    const double level = start.resetCurrent > 0.0 ? start.bulk + x.vreset : 0.0;
    std::vector<Cap> caps = {{CB, 0, x.cbulk, start.bulk},
                             {DRAIN, SW, x.cswitch, start.bulk + level * std::sqrt(x.lp / x.lr)},
                             {BULK, DRAIN, x.cprimary, -level * std::sqrt(x.lp / x.lr)},
                             {RDOT, BULK, x.creset, -level},
                             {0, RDOT, x.cjReset, level > 0.0 ? x.vreset : -start.bulk}};
    struct Diode {
        int a, c;
        double vf, r, bv;
        int state;
        double v, i;
    };
    std::vector<Diode> d = {{SW, DRAIN, x.vbody, x.rbody, x.bvSwitch, OFF, 0, 0},
                            {0, RDOT, x.vreset, x.rreset, x.bvReset, level > 0.0 ? FORWARD : OFF, 0, 0}};
    for (int j = 0; j < n; ++j) {
        const DrawnOutput& o = x.out[j];
        const double secondary = -level * std::sqrt(o.ls / x.lr);
        const bool freewheel = start.chokeCurrent[j] > 0.0;
        const double kn = freewheel ? -o.vf2 : 0.0;
        caps.push_back({node(j, CO), 0, o.cout, start.output[j]});
        caps.push_back({node(j, SDOT), 0, o.csecondary, secondary});
        caps.push_back({node(j, SDOT), node(j, KN), o.cj1, secondary - kn});
        caps.push_back({0, node(j, KN), o.cj2, -kn});
        d.push_back({node(j, SDOT), node(j, KN), o.vf1, o.rd1, o.bv1, OFF, 0, 0});
        d.push_back({0, node(j, KN), o.vf2, o.rd2, o.bv2, freewheel ? FORWARD : OFF, 0, 0});
    }
    auto stored = [&] {
        double w = 0.0;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) w += 0.5 * l[i][j] * il[i] * il[j];
        for (const Cap& c : caps) w += 0.5 * c.c * c.v * c.v;
        return w;
    };

    CircuitPower result;
    const double tMeasure = (periods - measured) * x.period, tEnd = periods * x.period;
    double t = 0.0, h = kMinStep, gained = 0.0, given = 0.0, damped = 0.0, broken = 0.0, switchBroken = 0.0,
           resetBroken = 0.0;
    bool measuring = false;
    std::vector<double> v(nodes, 0.0), vc(caps.size());
    std::vector<int> b(count), states(d.size());
    while (t < tEnd * (1.0 - 1e-12)) {
        if (!measuring && t >= tMeasure * (1.0 - 1e-12)) measuring = true, gained = -stored();
        const double m = std::floor(t / x.period + 1e-9);
        const bool on = t - m * x.period < x.duty * x.period * (1.0 - 1e-9);
        double edge = on ? (m + x.duty) * x.period : (m + 1.0) * x.period;
        if (!measuring && tMeasure < edge) edge = std::max(tMeasure, t + kMinStep);
        double step = std::min(h, edge - t);
        if (edge - t - step < 0.5 * kMinStep) step = edge - t;
        for (size_t k = 0; k < d.size(); ++k) states[k] = d[k].state;
        double iLine = 0.0;
        for (;;) {
            bool flipped = false, settled = false;
            for (int pass = 0; pass < 40 && !settled; ++pass) {
                NodalOracle o(1.0 / step);
                for (int k = 1; k < nodes; ++k) o.Node();
                const int source = o.VoltageSource(SRC, 0, x.vin);
                o.Resistor(SRC, LA, x.rline);
                b[0] = o.Inductor(LA, BULK, x.lline, il[0]);
                o.Resistor(BULK, CB, x.rbulk);
                b[1] = o.Inductor(BULK, PW, x.lp, il[1]);
                o.Resistor(PW, DRAIN, x.rp);
                if (x.coreConductance > 0.0) o.Resistor(BULK, DRAIN, 1.0 / x.coreConductance);
                o.Resistor(DRAIN, SW, on ? x.ron : 1.0 / kOpen);
                o.Resistor(SW, 0, x.rsense);
                b[2] = o.Inductor(RDOT, RW, x.lr, il[2]);
                o.Resistor(RW, BULK, x.rr);
                for (int j = 0; j < n; ++j) {
                    const DrawnOutput& w = x.out[j];
                    b[3 + j] = o.Inductor(node(j, SDOT), node(j, SW3), w.ls, il[3 + j]);
                    o.Resistor(node(j, SW3), 0, w.rs);
                    b[windings + j] = o.Inductor(node(j, KN), node(j, CH), w.lchoke, il[windings + j]);
                    o.Resistor(node(j, CH), node(j, OUT), w.rchoke);
                    o.Resistor(node(j, OUT), node(j, CO), w.resr);
                    o.Resistor(node(j, OUT), 0, w.rload);
                }
                for (int i = 1; i < windings; ++i)
                    for (int k = i + 1; k < windings; ++k) o.Mutual(b[i], b[k], l[i][k]);
                for (const Cap& c : caps) o.Capacitor(c.a, c.b, c.c, c.v);
                for (const Diode& x1 : d) {
                    if (x1.state == FORWARD) {
                        o.Resistor(x1.a, x1.c, x1.r);
                        o.CurrentSource(x1.c, x1.a, x1.vf / x1.r);
                    } else if (x1.state == BREAKDOWN) {
                        o.Resistor(x1.a, x1.c, kBreakdownResistance);
                        o.CurrentSource(x1.a, x1.c, x1.bv / kBreakdownResistance);
                    } else {
                        o.Resistor(x1.a, x1.c, 1.0 / kOpen);
                    }
                }
                if (!o.Solve()) {
                    ADD_FAILURE() << "singular at " << t;
                    return result;
                }
                for (int k = 1; k < nodes; ++k) v[k] = o.V(k);
                for (int i = 0; i < count; ++i) iNew[i] = o.Current(b[i]);
                iLine = -o.Current(source);
                settled = true;
                for (Diode& x1 : d) {
                    x1.v = v[x1.a] - v[x1.c];
                    x1.i = x1.state == FORWARD     ? (x1.v - x1.vf) / x1.r
                           : x1.state == BREAKDOWN ? (x1.v + x1.bv) / kBreakdownResistance
                                                   : x1.v * kOpen;
                    int want = x1.state;
                    if (x1.state == FORWARD && x1.i < 0.0) want = OFF;
                    else if (x1.state == BREAKDOWN && x1.i > 0.0) want = OFF;
                    else if (x1.state == OFF && x1.v > x1.vf) want = FORWARD;
                    else if (x1.state == OFF && x1.bv > 0.0 && -x1.v > x1.bv) want = BREAKDOWN;
                    if (want != x1.state) x1.state = want, settled = false, flipped = true;
                }
            }
            double swing = 0.0, change = 0.0;
            for (size_t k = 0; k < caps.size(); ++k) {
                vc[k] = v[caps[k].a] - v[caps[k].b];
                if (caps[k].c < 1e-9) swing = std::max(swing, std::fabs(vc[k] - caps[k].v));
            }
            for (int i = 0; i < count; ++i) change = std::max(change, std::fabs(iNew[i] - il[i]));
            // A device's edge or a fast swing is taken again shorter, down to the shortest step.
            if (step > 1.01 * kMinStep && (flipped || swing > kMaxSwing || change > kMaxCurrentChange)) {
                step = std::max(kMinStep, step / 8.0);
                for (size_t k = 0; k < d.size(); ++k) d[k].state = states[k];
                continue;
            }
            if (measuring) {
                if (states[1] == FORWARD && d[1].state == OFF) result.resetEnd = t + step - (m + x.duty) * x.period;
                given += x.vin * iLine * step;
                for (int i = 0; i < count; ++i)
                    for (int j = 0; j < count; ++j) damped += 0.5 * l[i][j] * (iNew[i] - il[i]) * (iNew[j] - il[j]);
                for (size_t k = 0; k < caps.size(); ++k) damped += 0.5 * caps[k].c * std::pow(vc[k] - caps[k].v, 2);
                for (size_t k = 2; k < d.size(); ++k)
                    if (d[k].state == BREAKDOWN) broken += d[k].v * d[k].i * step;
                if (d[0].state == BREAKDOWN) switchBroken += d[0].v * d[0].i * step;
                if (d[1].state == BREAKDOWN) resetBroken += d[1].v * d[1].i * step;
                result.drainPeak = std::max(result.drainPeak, v[DRAIN]);
                for (int j = 0; j < n; ++j) result.output += std::pow(v[node(j, OUT)], 2) / x.out[j].rload * step;
            }
            il = iNew;
            for (size_t k = 0; k < caps.size(); ++k) caps[k].v = vc[k];
            t += step;
            const bool busy = flipped || swing > 0.5 * kMaxSwing || change > 0.5 * kMaxCurrentChange;
            h = busy ? step : std::min(kMaxStep, 2.0 * step);
            if (std::fabs(t - edge) < 1e-15) t = edge, h = kMinStep;
            break;
        }
    }
    const double span = measured * x.period;
    gained += stored();
    result.line = (given - gained) / span;
    result.given = given / span;
    result.numerical = damped / span;
    result.secondaryBreakdown = broken / span;
    result.switchBreakdown = switchBroken / span;
    result.resetBreakdown = resetBroken / span;
    result.bulkEnd = caps[0].v;
    result.output /= span;
    return result;
}

// The engine's state at a step, as a period's start for the drawn circuit.
StartPoint StartAt(const AnalysisContext& ctx) {
    StartPoint p;
    p.bulk = BulkCapacitorsVoltage(ctx);
    p.lineCurrent = ctx.lineStep.sol.phaseCurrent[0];
    for (int j = 0; j < std::min(ctx.pSettings->outputCount, kMaxOutputs); ++j) {
        p.chokeCurrent[j] = ctx.outputChoke[j].chokeCurrent;
        p.output[j] = ctx.outputFilter[j].capacitorVoltage;
    }
    const double reset = ctx.primary.resetWindingCurrent;
    // (A core reset to a milliampere starts reset.)
    p.resetCurrent = ctx.primary.switchState == 1 && reset > 1e-3 && reset != NOT_SET ? reset : 0.0;
    return p;
}

// The engine from its steady state: its line power, its records and its state just before its
// last turn-on.
struct EngineRun {
    double linePower = 0.0;
    DrawnCircuit circuit{};
    StartPoint start{};
    double ringPeak = 0.0;  // V, as the run's warning names it
    double rectifierBreakdown = 0.0;  // W the warning books to the forward rectifier's breakdown
    double switchBreakdown = 0.0;     // W the warning books to the switch's breakdown
    std::string text;
    std::vector<std::string> boxes;  // the run's other messages
    double outputPower = 0.0;  // W
    double resetEnd = -1.0;    // s after its last turn-off where its reset ended; -1: none
    EnergyLedger ledger{};
};

// The number that follows `mark` in the text; 0 where it is not there.
double After(const std::string& text, const std::string& mark) {
    const size_t at = text.find(mark);
    return at == std::string::npos ? 0.0 : std::atof(text.c_str() + at + mark.size());
}

EngineRun RunEngine(CPwrQuorraDoc& doc) {
    constexpr int kCycles = 60;
    doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    doc.CheckAllSections();
    EngineRun e;
    CRunFigures fig(0.0);
    bool first = true, off = false;
    int32_t state = -1;
    double turnOff = 0.0;
    StartPoint before{};
    const HeadlessRun run = RunDesignHeadless(doc, kCycles, &fig, nullptr, [&](const AnalysisContext& ctx) {
        if (first) first = false, e.circuit = FromRecords(ctx);
        // The core loss's resistance the run holds (found before its first step).
        HeldWindingResistances(ctx, &e.circuit);
        // The last step before a turn-on, the run's last one taken.
        const bool wasOff = off;
        off = std::fabs(ctx.primary.switch1Current) < 1e-3;
        if (off)
            before = StartAt(ctx);
        else if (wasOff)
            e.start = before;
        const int32_t now = ctx.primary.switchState;
        if (now == 1 && state != 1) turnOff = ctx.stepState.time;
        if (now == 0 && state == 1) e.resetEnd = ctx.stepState.time - turnOff;
        state = now;
    });
    e.ledger = LastRunEnergyLedger();
    EXPECT_EQ(run.ran, 1) << run.problem;
    e.start.lineCurrent = fig.InputCurrentAverage();
    e.linePower = fig.InputPower();
    // The drain ring's note among the run's messages (a breakdown box may come first).
    std::string text;
    for (const std::string& m : run.messages) {
        if (m.find("rings the drain") != std::string::npos) text = m;
        else e.boxes.push_back(m);
    }
    e.outputPower = fig.OutputPower();
    e.ringPeak = After(text, "up to ");
    if (e.ringPeak == 0.0) e.ringPeak = After(text, "up to its breakdown voltage of ");
    e.rectifierBreakdown = After(text, "which takes ");
    e.switchBreakdown = After(text, "The breakdown takes ");
    e.text = text;
    return e;
}

// At 0.2 and 2 uH between the primary and the reset winding the drawn circuit returns the
// leakage's energy, ½·L'·Ip² (0.75 W at 2 uH), as the run does (the body diode's interval, the
// secondary's ring on its rectifiers' 0.1 pF); dropped in the switch it would read 3 % high at
// 2 uH. The drain's peak the run names is the closed form's (AnalMPri.h): the circuit's ring
// gives a little of its energy to the secondary's capacitances, so its peak is 1-2 % lower.
// At 20 uH, the secondary 2 uH from the primary and 20 uH from the reset winding, the secondary
// follows the drain's ring into its forward rectifier's 100 V breakdown, which takes some
// 0.96 W of the ring's and the core's energy (25.45 W; the run had 24.68 W without it), and
// holds the drain below the switch's 10 kV.
TEST(ResetWindingCircuit, LinePowerIsTheDrawnCircuitsWithItsCapacitances) {
    struct Case {
        double shorted;    // H, primary to reset winding
        double secondary;  // H, secondary to reset winding
    };
    for (const Case c : {Case{0.2e-6, 2e-6}, Case{2e-6, 2e-6}, Case{20e-6, 20e-6}}) {
        SCOPED_TRACE(c.shorted);
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        BuildResetWinding(doc);
        SetResetWindingLeakage(doc, c.shorted, c.secondary);
        const EngineRun engine = RunEngine(doc);
        ASSERT_GT(engine.start.output[0], 10.0);
        const CircuitPower circuit = StepDrawnCircuit(engine.circuit, engine.start, 12, 10);
        EXPECT_LT(circuit.numerical, 0.002 * circuit.line);
        EXPECT_NEAR(engine.linePower, circuit.line, 0.003 * circuit.line)
            << "load " << circuit.output << " W, steps' damping " << circuit.numerical
            << " W, output rectifiers' breakdowns " << circuit.secondaryBreakdown << " W";
        EXPECT_NEAR(engine.ringPeak, circuit.drainPeak, 0.025 * circuit.drainPeak);
        // What the run books to the forward rectifier's breakdown is the circuit's.
        EXPECT_NEAR(engine.rectifierBreakdown, circuit.secondaryBreakdown, 0.002 * circuit.line);
    }
}


// The switch's breakdown inside the turn-off's ring (AnalMPri.h, "The switch's turn-off"): where
// the ring reaches the rating the breakdown takes the leakage's energy and what the bulk gives
// through the windings while the primary's current falls against every winding held. The run's
// line power is the drawn circuit's within 1 %, the watts its note names within 10 % of what the
// circuit's breakdown takes, and the switch is reported past its rating, from ratings near the
// reset's level to 10 kV, leakages to the reset winding of 0.2-20 uH and 0.2-100 pF at the drain.
TEST(ResetWindingCircuit, SwitchBreakdownInTheTurnOffRingIsTheCircuits) {
    struct Case {
        double rating;  // V
        double pr, sr, ps;  // H: primary to reset, secondary to reset, primary to secondary, the other shorted
        double drain;   // F, the switch's output capacitance
    };
    const Case cases[] = {
        {150.0, 20e-6, 20e-6, 2e-6, 0.1e-12}, {200.0, 2e-6, 2e-6, 2e-6, 0.1e-12},
        {600.0, 2e-6, 2e-6, 2e-6, 0.1e-12},   {400.0, 20e-6, 20e-6, 20e-6, 0.1e-12},
        {1000.0, 0.2e-6, 2e-6, 2e-6, 0.1e-12}, {250.0, 2e-6, 2e-6, 2e-6, 100e-12},
        {150.0, 20e-6, 20e-6, 2e-6, 100e-12}, {1e4, 20e-6, 20e-6, 20e-6, 0.1e-12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rating << " V, " << c.pr << "/" << c.sr << "/" << c.ps << " H, "
                                        << c.drain << " F");
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        BuildResetWinding(doc);
        CPwrTransformer& x = doc.GetPrimarySection()->GetPowerTransformer();
        x.ShortedInductance(CPwrTransformer::kPrimary, CPwrTransformer::kReset) = c.pr;
        x.ShortedInductance(CPwrTransformer::kPrimary + 1, CPwrTransformer::kReset) = c.sr;
        x.ShortedInductance(CPwrTransformer::kPrimary, CPwrTransformer::kPrimary + 1) = c.ps;
        OutputEnables enables;
        enables.flags = {1, 0, 0, 0};
        ASSERT_TRUE(x.ComputeCoupling(enables, TRUE));
        doc.GetPrimarySection()->GetSwitchSW1().m_dBreakdownVoltage = c.rating;
        doc.GetPrimarySection()->GetSwitchSW1().m_dOutputCapacitance = c.drain;
        const EngineRun engine = RunEngine(doc);
        ASSERT_GT(engine.start.output[0], 5.0);
        const CircuitPower circuit = StepDrawnCircuit(engine.circuit, engine.start, 12, 10);
        ASSERT_GT(circuit.switchBreakdown, 0.0) << "the ring reaches the rating";
        EXPECT_LT(circuit.numerical, 0.004 * circuit.line);
        EXPECT_NEAR(engine.linePower, circuit.line, 0.01 * circuit.line);
        EXPECT_NEAR(engine.switchBreakdown, circuit.switchBreakdown, 0.1 * circuit.switchBreakdown) << engine.text;
        const std::string box = res::FindString(51039);
        EXPECT_EQ(std::count_if(engine.boxes.begin(), engine.boxes.end(),
                                [&](const std::string& b) { return b.compare(0, box.size(), box) == 0; }),
                  1);
    }
}

// A new design with the reset winding and three outputs, at every preset (the fixture is the
// design the new-design dialogs leave, tests/app/NewDesignRunTest.cpp): no load, a duty of 0.9
// against a reset that takes half a period, windings of 1 uohm with an AC resistance of 1 ohm,
// and a bulk of 1 mF behind the line filter's 100 uH, which rings for milliseconds after the
// start. The core walks until its windings' effective resistances (AnalMLoss.h) bound it: some
// 50-70 A at each turn-off, whose ring in the 1 uH between the primary and the reset winding
// meets the switch's 10 kV and drives the outputs' forward rectifiers into their 100 V
// breakdowns. The warning names what the run booked at its last turn-off, per period, the
// switch is named past its rating once, in both analysis kinds, and what the breakdown takes at
// a turn-off is the drawn circuit's, stepped with the resistances the run holds from the run's
// state at the turn-on before: where the bulk stays below half the reset rectifier's rating
// (past it, the drawn circuit's reset rectifier breaks down in the on-time, which the run does
// not step), the turn-on run's 150th period (bulk 45 V) and the steady state's 100th (44 V):
// within 0.2 %; without the mutuals between the secondaries in the breakdown's ring, 20 % high.
// The primary's current-sense transformer is drawn as its windings' resistances (DrawnCircuit).
//   Over that period the line gives what the drawn circuit's line gives (within 0.01 %: the
// filter's inductor carries it), but the run takes 10 % (turn-on) and 14 % (steady state) more
// than the circuit, its line less what its stores gained. Most of it (1.38 of 2.2 mJ) is the turn-on: the
// core still carries some 52 A in the reset winding, which the run hands to the primary at once,
// its cut by the windings' linkages dropping the 1 uH leakage's ½·L'·Ir², 1.38 mJ a period,
// which no part took (the ledger's residual was exactly that: 4.3 % of the line, warned in the
// steady state); in the circuit the reset rectifier conducts on beside the switch for some
// 0.6 us while the leakage hands the current over, the core keeping it (AnalMPri.h, "The
// turn-on's hand-over"). The rest is the switch path carrying the whole current from the edge,
// and the forward rectifiers' breakdown currents (6 A each in the circuit, decaying through the
// off-time) that the run's turn-off cuts, which take about as much in the circuit's rectifiers
// as they spare its reset winding. The run does not step that hand-over: it books the drop and
// says what the hand-over costs, whose figure over the period explains the circuit's lower
// losses within half to twice (0.59-0.89 of it; the 200th period of the turn-on, bulk 17 V and
// 24 A, and the steady state's 300th, 68 A, besides), and whose share over the run's end is
// within half to twice of the period's (0.59-0.76). Its energy over the period closes.
TEST(ResetWindingCircuit, ThreeOutputPresetsBreakdownIsTheCircuits) {
    struct Case {
        int32_t kind;
        double periods;  // 0: the design's own analysis time
    };
    const std::string handOver = std::string(res::FindString(59145)).substr(0, 40);
    for (const Case c : {Case{CAnalysisConfig::KIND_TURN_ON, 150.0}, Case{CAnalysisConfig::KIND_TURN_ON, 200.0},
                         Case{CAnalysisConfig::KIND_STEADY_STATE, 0.0}, Case{CAnalysisConfig::KIND_STEADY_STATE, 300.0}}) {
        SCOPED_TRACE(testing::Message() << c.kind << ", " << c.periods << " periods");
        std::string problem;
        const std::unique_ptr<CPwrQuorraDoc> doc = OpenDesignHeadless(
            std::string(PQ_SOURCE_DIR) + "/tests/fixtures/designs/reset_winding_three_outputs_preset.SEF", &problem);
        ASSERT_TRUE(doc) << problem;
        doc->GetAnalysisConfig()->SetAnalysisKind(c.kind);
        doc->CheckAllSections();
        // The run's energies so far (J), from the ledger's first mark.
        struct Energies {
            int32_t taken = 0;
            double line = 0.0, outputs = 0.0, parts = 0.0, stored = 0.0, handOver = 0.0;
        };
        // The state before each turn-on, and what each turn-off's breakdown took (J).
        struct Edge {
            double time;
            StartPoint start;
            DrawnCircuit circuit;
            Energies energies;
        };
        std::vector<Edge> edges;
        std::vector<std::pair<double, double>> turnOffs;
        DrawnCircuit circuit{};
        Edge last{};
        bool first = true, lineAsDrawn = false;
        int32_t state = 0;
        double onTime = 0.0, handOverAtEnd = 0.0;
        const HeadlessRun run = RunDesignHeadless(*doc, c.periods, nullptr, nullptr, [&](const AnalysisContext& ctx) {
            handOverAtEnd = ctx.engine.loss.check.turnOnCutEnergy;
            if (first) {
                first = false, circuit = FromRecords(ctx);
                // The line: its 48 V through the filter's inductor to the bulk, nothing else.
                const LineSourceInputRec& l = *ctx.pLineSourceInput;
                lineAsDrawn = l.secondInductorOn && !l.firstInductorOn && !l.dampingInductorOn &&
                              !l.dampingResistorOn && !l.sourceOn && !l.inputCapacitorOn && !l.diode1Present;
            }
            const double time = ctx.stepState.time;
            const int32_t was = state;
            state = ctx.primary.switchState;
            if (state == 1) {
                if (was == 2 && !edges.empty())
                    turnOffs.push_back({time, ctx.engine.turnOffRingTaken}), onTime = time - edges.back().time;
                HeldWindingResistances(ctx, &circuit);
                const MagneticLossStore::HeldCheck& k = ctx.engine.loss.check;
                Energies e{k.taken, k.lineEnergy, k.outputEnergy, 0.0, LedgerStoredEnergy(ctx), k.turnOnCutEnergy};
                for (const double part : k.partEnergy) e.parts += part;
                last = {time, StartAt(ctx), circuit, e};
            } else if (was == 1 && state == 2) {
                edges.push_back(last);
            }
        });
        ASSERT_EQ(run.ran, 1) << run.problem;
        ASSERT_TRUE(lineAsDrawn);
        ASSERT_GT(edges.size(), size_t(3));
        ASSERT_FALSE(turnOffs.empty());

        // The warning names the last turn-off's figure; the switch's box comes with it.
        std::string note, said;
        int boxes = 0;
        const std::string box = res::FindString(51039);
        for (const std::string& m : run.messages) {
            if (m.find("rings the drain") != std::string::npos) note = m;
            if (m.compare(0, handOver.size(), handOver) == 0) said = m;
            if (m.compare(0, box.size(), box) == 0) ++boxes;
        }
        const double period = circuit.period;
        // (Three digits.)
        EXPECT_NEAR(After(note, "The breakdown takes "), turnOffs.back().second / period,
                    5e-3 * turnOffs.back().second / period)
            << note;
        EXPECT_EQ(After(note, "up to its breakdown voltage of "), circuit.bvSwitch);
        EXPECT_EQ(boxes, 1);

        // The last whole period's turn-off against the drawn circuit's.
        const Edge& from = edges[edges.size() - 2];
        const Edge& to = edges.back();
        double taken = 0.0;
        for (const auto& [at, joules] : turnOffs)
            if (at > from.time && at < to.time) taken = joules;
        DrawnCircuit drawn = from.circuit;
        drawn.duty = onTime / period;
        EXPECT_NEAR(drawn.duty, 0.9, 0.01);
        ASSERT_GT(from.start.resetCurrent, 10.0) << "the core walks";
        ASSERT_LT(2.0 * from.start.bulk, drawn.bvReset);
        const CircuitPower one = StepDrawnCircuit(drawn, from.start, 1, 1);
        EXPECT_NEAR(taken, one.switchBreakdown * period, 0.1 * one.switchBreakdown * period)
            << "bulk " << from.start.bulk << " V, reset winding " << from.start.resetCurrent << " A";

        // The same period's energies: the line's as the circuit's, the run's own closing, and what
        // the run takes beyond the circuit what its hand-overs cost.
        ASSERT_EQ(from.energies.taken, 3) << "the period lies in the ledger's last window";
        ASSERT_EQ(to.energies.taken, 3);
        const double span = to.time - from.time;
        ASSERT_NEAR(span, period, 1e-3 * period);
        const double line = to.energies.line - from.energies.line;
        const double gained = to.energies.stored - from.energies.stored;
        const double takes = line - gained;  // J: the parts' losses and the outputs'
        EXPECT_NEAR(line, one.given * period, 1e-4 * std::fabs(line));
        const double parts = to.energies.parts - from.energies.parts, outputs = to.energies.outputs - from.energies.outputs;
        EXPECT_NEAR(takes, parts + outputs, 0.005 * takes) << "the run's energy over the period";
        const double beyond = takes - one.line * period, cost = to.energies.handOver - from.energies.handOver;
        ASSERT_GT(beyond, 0.05 * takes) << "the circuit takes less";
        EXPECT_GT(cost, 0.5 * beyond) << "the run's " << takes << " J against the circuit's " << one.line * period;
        EXPECT_LT(cost, 2.0 * beyond);

        // The run says so, with what it measured over its end.
        const EnergyLedger ledger = LastRunEnergyLedger();
        ASSERT_TRUE(ledger.measured);
        ASSERT_FALSE(said.empty());
        const double watts = After(said, "through that time: ");
        EXPECT_NEAR(watts, handOverAtEnd / ledger.span, 5e-3 * watts) << said;
        EXPECT_NEAR(After(said, "current ("), from.start.resetCurrent, 0.1 * from.start.resetCurrent);
        const double share = After(said, "That is ");
        EXPECT_NEAR(share, 100.0 * watts / (ledger.line - ledger.stored), 5e-3 * share);
        const double error = 100.0 * beyond / takes;
        EXPECT_GT(share, 0.5 * error) << said;
        EXPECT_LT(share, 2.0 * error) << said;
        EXPECT_LT(std::fabs(ledger.Residual()), kEnergyLedgerShare * (ledger.line - ledger.stored));
    }
}

// A core loss on the transformer is a resistance across the primary's terminals, which the run
// refers to the reset winding while that carries the core. Where the reset rectifier's current
// ends, the magnetising current the resistance takes there goes on through it across the primary:
// dropped at that edge, the core's current came back from the secondary, both its rectifiers on,
// and the run gave out more power than its line (an efficiency of 2.9 at 10 W). From a loss the
// reset interval barely carries to one past the lossless output's power the line gives the load
// and the resistance what the drawn circuit with the same resistance takes. The resistance across
// the primary also damps the drain's ring at the turn-off (Q = R·sqrt(C/L') from 0.01 at 30 W to
// about 1.5 at 0.3 W): handing all the ring's return to the reset winding, the run read 1.5-2.3 %
// low at 3-10 W. Where the reset rectifier stops, the reset winding still carries the
// resistance's current: it moves to the primary by the turns, the secondary still handing over
// keeping its own (cut by the windings' linkages, the secondary's 0.47 A was dropped at 20 W and
// 0.85 % of the line lost that no part took). The reset's end is the circuit's within 20 ns and
// 2.5 % (10 and 20 W 16 ns early: the run takes the turn-off's hand-over at once, where the
// circuit's primary gives its current up through the resistance; 0.3 W 49 ns late of 2.4 us).
TEST(ResetWindingCircuit, ACoreLossTakesWhatItsResistanceTakesInTheDrawnCircuit) {
    const std::string lost = std::string(res::FindString(59133)).substr(0, 60);
    for (const double watts : {0.3, 3.0, 10.0, 20.0, 30.0}) {
        SCOPED_TRACE(watts);
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        BuildResetWinding(doc);
        doc.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = watts;
        doc.CheckAllSections();
        const EngineRun engine = RunEngine(doc);
        ASSERT_GT(engine.circuit.coreConductance, 0.0);
        const CircuitPower circuit = StepDrawnCircuit(engine.circuit, engine.start, 12, 10);
        EXPECT_LT(circuit.numerical, 0.002 * circuit.line);
        EXPECT_NEAR(engine.linePower, circuit.line, 0.01 * circuit.line)
            << "resistance " << 1.0 / engine.circuit.coreConductance << " ohm";
        EXPECT_NEAR(engine.outputPower, circuit.output, 0.01 * circuit.output);
        EXPECT_LT(engine.outputPower, engine.linePower - 0.9 * watts);
        // Its reset ends where the circuit's reset rectifier stops (at 30 W the circuit's conducts
        // some 9 ns and the run's not at all), and the run's energy closes.
        if (watts < 30.0) {
            ASSERT_GT(circuit.resetEnd, 0.0);
            EXPECT_NEAR(engine.resetEnd, circuit.resetEnd, 20e-9 + 0.025 * circuit.resetEnd);
        }
        ASSERT_TRUE(engine.ledger.measured);
        EXPECT_LT(std::fabs(engine.ledger.Residual()), 0.005 * engine.ledger.line);
        for (const std::string& m : engine.boxes) EXPECT_EQ(m.find(lost), std::string::npos) << m;
    }
}

// A reset rectifier rated below what the on-time puts on it (the bulk plus the reset winding's
// 48 V: 96 V) breaks down in every on-time: the reset winding is clamped at its rating less the
// bulk, and the leakage between it and the primary carries a current from the bulk through the
// primary and back through the breakdown, which takes its rating times that current. The run
// steps that state (AnalMPri.h); held open instead, it gave the line power of a rectifier rated
// above 96 V (some 24.5 W, where the circuit takes 162 W at 85 V) and said so. From 75 to 95 V the line
// power is within 0.7 % of the circuit's (the breakdown 4-222 W of a 29-300 W line). Below that the
// run reads low, -1.2 % at 70 V and -2.6 % at 60 V: the breakdown still carries its current at
// the turn-off, and the circuit's rectifier stays in its breakdown into the off-time (at 60 V
// 20.4 W of its 326.5 W, the output's forward rectifier's breakdown in the ring 34.4 W), where the
// run's turn-off ring takes the reset winding to the reset's clamp at once (the ring's rectifier
// breakdown 40.9 W, the reset's none).
TEST(ResetWindingCircuit, ResetRectifierBreakdownInTheOnTimeIsTheCircuits) {
    for (const double rating : {75.0, 85.0, 94.0}) {
        SCOPED_TRACE(rating);
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        BuildResetWinding(doc);
        doc.GetPrimarySection()->GetResetDiode().m_dBreakdownVoltage = rating;
        doc.CheckAllSections();
        const EngineRun engine = RunEngine(doc);
        ASSERT_EQ(engine.circuit.bvReset, rating);
        const CircuitPower circuit = StepDrawnCircuit(engine.circuit, engine.start, 12, 10);
        EXPECT_LT(circuit.numerical, 0.002 * circuit.line);
        ASSERT_GT(circuit.resetBreakdown, 0.0);
        EXPECT_NEAR(engine.linePower, circuit.line, 0.01 * circuit.line)
            << "breakdown " << circuit.resetBreakdown << " W";
        EXPECT_NEAR(engine.outputPower, circuit.output, 0.01 * circuit.output);
        // The breakdown's watts are booked, and the run's energy closes.
        ASSERT_TRUE(engine.ledger.measured);
        EXPECT_LT(std::fabs(engine.ledger.Residual()), 0.005 * engine.ledger.line);
        for (const std::string& m : engine.boxes) EXPECT_FALSE(ParseResetBreakdownNote(m, nullptr)) << m;
        // The turn-on settles on the steady state's figures.
        doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_TURN_ON);
        doc.CheckAllSections();
        CRunFigures fig(0.0);
        const HeadlessRun on = RunDesignHeadless(doc, 1000, &fig, nullptr);
        ASSERT_EQ(on.ran, 1) << on.problem;
        EXPECT_NEAR(fig.InputPower(), engine.linePower, 0.005 * engine.linePower);
        EXPECT_NEAR(fig.OutputPower(), engine.outputPower, 0.005 * engine.outputPower);
    }
}

// The three-output preset's turn-on: its bulk rings up behind the line filter's 100 uH to about
// 61 V, and through the 1:1 reset winding its 100 V reset rectifier would see 121.8 V in the
// on-times from 0.65 ms for 0.48 ms; it breaks down there, and the leakage between the primary and
// the reset winding carries a current from the bulk through the primary and back through the
// breakdown, which drains the bulk's ring. Each period of that window, from the run's own state
// at its turn-on and at its duty, against the drawn circuit: the line's power and the bulk at the
// period's end within 1 %, the breakdown's watts within 10 %. (Held open, the run's bulk rang on
// to 61 V.)
TEST(ResetWindingCircuit, ThreeOutputPresetsResetBreakdownInItsTurnOnIsTheCircuits) {
    std::string problem;
    const std::unique_ptr<CPwrQuorraDoc> doc = OpenDesignHeadless(
        std::string(PQ_SOURCE_DIR) + "/tests/fixtures/designs/reset_winding_three_outputs_preset.SEF", &problem);
    ASSERT_TRUE(doc) << problem;
    doc->GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_TURN_ON);
    doc->CheckAllSections();
    struct Period {
        double time = 0.0, onTime = 0.0;
        StartPoint start;
        DrawnCircuit circuit;
        double line = 0.0;       // J the line gave
        double breakdown = 0.0;  // J the reset rectifier's breakdown took
    };
    std::vector<Period> periods;
    DrawnCircuit circuit{};
    Period next{};
    bool first = true;
    int32_t state = 0;
    double lineBefore = 0.0, breakdownBefore = 0.0;
    const HeadlessRun run = RunDesignHeadless(*doc, 150.0, nullptr, nullptr, [&](const AnalysisContext& ctx) {
        if (first) first = false, circuit = FromRecords(ctx);
        const double time = ctx.stepState.time, h = ctx.stepState.inverseTimeStepTermA;
        const double line = circuit.vin * ctx.lineStep.sol.phaseCurrent[0];
        const PrimaryStateRec& p = ctx.primary;
        const double breakdown = p.switchState == 2 && p.resetRectifierAnodeToCathodeCurrent < 0.0
                                     ? p.senseAmpVoltage * p.resetRectifierAnodeToCathodeCurrent
                                     : 0.0;
        if (!periods.empty()) {
            periods.back().line += 0.5 * (line + lineBefore) * h;
            periods.back().breakdown += 0.5 * (breakdown + breakdownBefore) * h;
        }
        lineBefore = line, breakdownBefore = breakdown;
        const int32_t was = state;
        state = p.switchState;
        if (state == 1) {
            if (was == 2 && !periods.empty()) periods.back().onTime = time - periods.back().time;
            HeldWindingResistances(ctx, &circuit);
            next = {time, 0.0, StartAt(ctx), circuit};
        } else if (was == 1 && state == 2) {
            periods.push_back(next);
        }
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    ASSERT_GT(periods.size(), size_t(100));
    // The periods whose on-time breaks the reset rectifier down (the last one may be cut short).
    std::vector<size_t> broken;
    for (size_t k = 0; k + 1 < periods.size(); ++k)
        if (periods[k].breakdown > 0.0) broken.push_back(k);
    ASSERT_GT(broken.size(), size_t(20));
    EXPECT_NEAR(periods[broken.front()].time, 0.65e-3, 0.02e-3);
    const double period = circuit.period;
    for (size_t pick = 0; pick < 6; ++pick) {
        const Period& at = periods[broken[pick * (broken.size() - 1) / 5]];
        SCOPED_TRACE(at.time);
        DrawnCircuit drawn = at.circuit;
        drawn.duty = at.onTime / period;
        const CircuitPower one = StepDrawnCircuit(drawn, at.start, 1, 1);
        const Period& after = periods[&at - periods.data() + 1];
        // (The line's inductor carries well over 100 A into the ringing bulk: its power turns
        // negative at the window's end.)
        EXPECT_NEAR(at.line / period, one.given, 0.01 * std::fabs(one.given));
        EXPECT_NEAR(after.start.bulk, one.bulkEnd, 0.01 * one.bulkEnd) << "from " << at.start.bulk << " V";
        EXPECT_GT(one.resetBreakdown, 0.0);
        // (At the window's ends the breakdown takes a few tens of milliwatts.)
        EXPECT_NEAR(at.breakdown / period, one.resetBreakdown, 0.1 * one.resetBreakdown + 0.1);
    }
}

}  // namespace

// reset_winding's line power against its drawn circuit stepped on the nodal oracle: the bulk, the
// three coupled windings, the switch with its body diode, output capacitance and breakdown, the
// reset, forward and freewheel rectifiers each with its junction capacitance and breakdown, the
// windings' capacitances, the choke, output capacitor and load, every value the design's records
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
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "resources/StringTable.h"
#include "support/NodalOracle.h"

namespace {

// The drawn circuit's values, as the run's records hold them.
struct DrawnCircuit {
    double vin, rline, lline, cbulk, rbulk;
    double lp, lr, ls, kpr, kps, krs, rp, rr, rs;
    double ron, rsense, vbody, rbody, bvSwitch;
    double vreset, rreset, bvReset, vf1, rd1, bv1, vf2, rd2, bv2;
    double cswitch, cprimary, creset, csecondary, cjReset, cj1, cj2;
    double lchoke, rchoke, cout, resr, rload;
    double period, duty;
    double coreConductance = 0.0;  // S: the core loss's resistance across the primary's terminals
};

DrawnCircuit FromRecords(const AnalysisContext& ctx) {
    const LineSourceInputRec& l = *ctx.pLineSourceInput;
    const PrimaryInputRec& p = *ctx.pPrimaryInput;
    const SecondaryRectifierInputRec& s = *ctx.pSecondaryRectifierInput[0];
    const OutputChokeInputRec& c = *ctx.pOutputChokeInput[0];
    const OutputFilterInputRec& f = *ctx.pOutputFilterInput[0];
    return {l.lineOffset, l.lineResistance, l.lineInductance, l.outputCapacitance, l.outputCapacitorResistance,
            p.magnetizingInductanceNominal, p.resetWindingNominal, s.nominalWindingInductance, p.couplingPriReset,
            p.couplingPriSec1, p.couplingResetSec1, p.primaryWindingResistance, p.resetWindingResistance,
            s.windingResistance, p.primarySeriesResistance, p.senseResistance, p.switch1DiodeParamA,
            p.switch1DiodeParamB, p.switchBreakdownVoltage, p.sectionQuantityParamJ, p.runCheckParamC,
            p.resetRectifierBreakdownVoltage, s.diodeDrop, s.dynamicResistance, s.rectifier1BreakdownVoltage,
            s.forwardVoltage, s.secondDynamicResistance, s.rectifier2BreakdownVoltage, p.stepSetupParamR,
            p.primaryWindingCapacitance, p.resetWindingCapacitance, s.stepSetupParamC, p.stepSetupParamH,
            s.stepSetupParamA, s.stepSetupParamB, c.inductance, c.windingResistance + c.seriesResistance,
            f.capACapacitance, f.rippleResistance, ctx.pLoadNetworkInput[0]->resistance,
            ctx.pSettings->switchingPeriodSetting, 0.25 /* the design's control: FirstConfigDesign.cpp */};
}

// Where a period starts: the switch about to turn on, the core reset, the choke freewheeling.
struct StartPoint {
    double bulk, lineCurrent, chokeCurrent, output;
};

struct CircuitPower {
    double line = 0.0;       // W: what the line gives less what the stored energies gained
    double numerical = 0.0;  // W: the steps' own damping
    double drainPeak = 0.0;  // V
    double secondaryBreakdown = 0.0;  // W: taken by the forward and freewheel rectifiers' breakdowns
    double switchBreakdown = 0.0;     // W: taken by the switch's breakdown
    double output = 0.0;     // W: the load's
};

// Steps `periods` periods at a fixed duty and books the last `measured` of them.
CircuitPower StepDrawnCircuit(const DrawnCircuit& x, const StartPoint& start, int periods, int measured) {
    using test_support::NodalOracle;
    enum { SRC = 1, LA, BULK, CB, PW, DRAIN, SW, RDOT, RW, SDOT, SW3, KN, CH, OUT, CO, NODES };
    enum { OFF, FORWARD, BREAKDOWN };
    constexpr double kOpen = 1e-9;  // S: an open device's leak, so that no node floats
    constexpr double kBreakdownResistance = 0.01, kMinStep = 1e-12, kMaxStep = 2e-9;
    constexpr double kMaxSwing = 10.0, kMaxCurrentChange = 0.02;
    // Inductors: line, primary (bulk to drain), reset (its rectifier's cathode to the bulk),
    // secondary (forward rectifier's anode to the return), choke; the three windings coupled.
    double il[5] = {start.lineCurrent, 0.0, 0.0, 0.0, start.chokeCurrent};
    const double mpr = x.kpr * std::sqrt(x.lp * x.lr), mps = x.kps * std::sqrt(x.lp * x.ls),
                 mrs = x.krs * std::sqrt(x.lr * x.ls);
    const double l[5][5] = {{x.lline, 0, 0, 0, 0},
                            {0, x.lp, mpr, mps, 0},
                            {0, mpr, x.lr, mrs, 0},
                            {0, mps, mrs, x.ls, 0},
                            {0, 0, 0, 0, x.lchoke}};
    struct Cap {
        int a, b;
        double c, v;
    };
    // Off state, core reset: drain at the bulk, every winding at 0 V, the freewheel rectifier on.
    std::vector<Cap> caps = {{CB, 0, x.cbulk, start.bulk},   {CO, 0, x.cout, start.output},
                             {DRAIN, SW, x.cswitch, start.bulk}, {BULK, DRAIN, x.cprimary, 0.0},
                             {RDOT, BULK, x.creset, 0.0},     {SDOT, 0, x.csecondary, 0.0},
                             {0, RDOT, x.cjReset, -start.bulk}, {SDOT, KN, x.cj1, x.vf2},
                             {0, KN, x.cj2, x.vf2}};
    struct Diode {
        int a, c;
        double vf, r, bv;
        int state;
        double v, i;
    };
    std::vector<Diode> d = {{SW, DRAIN, x.vbody, x.rbody, x.bvSwitch, OFF, 0, 0},
                            {0, RDOT, x.vreset, x.rreset, x.bvReset, OFF, 0, 0},
                            {SDOT, KN, x.vf1, x.rd1, x.bv1, OFF, 0, 0},
                            {0, KN, x.vf2, x.rd2, x.bv2, FORWARD, 0, 0}};
    auto stored = [&] {
        double w = 0.0;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) w += 0.5 * l[i][j] * il[i] * il[j];
        for (const Cap& c : caps) w += 0.5 * c.c * c.v * c.v;
        return w;
    };

    CircuitPower result;
    const double tMeasure = (periods - measured) * x.period, tEnd = periods * x.period;
    double t = 0.0, h = kMinStep, gained = 0.0, given = 0.0, damped = 0.0, broken = 0.0, switchBroken = 0.0;
    bool measuring = false;
    std::vector<double> v(NODES, 0.0), vc(caps.size());
    double iNew[5];
    while (t < tEnd * (1.0 - 1e-12)) {
        if (!measuring && t >= tMeasure * (1.0 - 1e-12)) measuring = true, gained = -stored();
        const double m = std::floor(t / x.period + 1e-9);
        const bool on = t - m * x.period < x.duty * x.period * (1.0 - 1e-9);
        double edge = on ? (m + x.duty) * x.period : (m + 1.0) * x.period;
        if (!measuring && tMeasure < edge) edge = std::max(tMeasure, t + kMinStep);
        double step = std::min(h, edge - t);
        if (edge - t - step < 0.5 * kMinStep) step = edge - t;
        std::vector<int> states;
        for (const Diode& x1 : d) states.push_back(x1.state);
        double iLine = 0.0;
        for (;;) {
            bool flipped = false, settled = false;
            for (int pass = 0; pass < 40 && !settled; ++pass) {
                NodalOracle o(1.0 / step);
                for (int n = 1; n < NODES; ++n) o.Node();
                const int source = o.VoltageSource(SRC, 0, x.vin);
                o.Resistor(SRC, LA, x.rline);
                int b[5];
                b[0] = o.Inductor(LA, BULK, x.lline, il[0]);
                o.Resistor(BULK, CB, x.rbulk);
                b[1] = o.Inductor(BULK, PW, x.lp, il[1]);
                o.Resistor(PW, DRAIN, x.rp);
                if (x.coreConductance > 0.0) o.Resistor(BULK, DRAIN, 1.0 / x.coreConductance);
                o.Resistor(DRAIN, SW, on ? x.ron : 1.0 / kOpen);
                o.Resistor(SW, 0, x.rsense);
                b[2] = o.Inductor(RDOT, RW, x.lr, il[2]);
                o.Resistor(RW, BULK, x.rr);
                b[3] = o.Inductor(SDOT, SW3, x.ls, il[3]);
                o.Resistor(SW3, 0, x.rs);
                b[4] = o.Inductor(KN, CH, x.lchoke, il[4]);
                o.Resistor(CH, OUT, x.rchoke);
                o.Resistor(OUT, CO, x.resr);
                o.Resistor(OUT, 0, x.rload);
                o.Mutual(b[1], b[2], mpr);
                o.Mutual(b[1], b[3], mps);
                o.Mutual(b[2], b[3], mrs);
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
                for (int n = 1; n < NODES; ++n) v[n] = o.V(n);
                for (int i = 0; i < 5; ++i) iNew[i] = o.Current(b[i]);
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
                if (k >= 2) swing = std::max(swing, std::fabs(vc[k] - caps[k].v));
            }
            for (int i = 0; i < 5; ++i) change = std::max(change, std::fabs(iNew[i] - il[i]));
            // A device's edge or a fast swing is taken again shorter, down to the shortest step.
            if (step > 1.01 * kMinStep && (flipped || swing > kMaxSwing || change > kMaxCurrentChange)) {
                step = std::max(kMinStep, step / 8.0);
                for (size_t k = 0; k < d.size(); ++k) d[k].state = states[k];
                continue;
            }
            if (measuring) {
                given += x.vin * iLine * step;
                for (int i = 0; i < 5; ++i)
                    for (int j = 0; j < 5; ++j) damped += 0.5 * l[i][j] * (iNew[i] - il[i]) * (iNew[j] - il[j]);
                for (size_t k = 0; k < caps.size(); ++k) damped += 0.5 * caps[k].c * std::pow(vc[k] - caps[k].v, 2);
                for (size_t k = 2; k < 4; ++k)
                    if (d[k].state == BREAKDOWN) broken += d[k].v * d[k].i * step;
                if (d[0].state == BREAKDOWN) switchBroken += d[0].v * d[0].i * step;
                result.drainPeak = std::max(result.drainPeak, v[DRAIN]);
                result.output += v[OUT] * v[OUT] / x.rload * step;
            }
            for (int i = 0; i < 5; ++i) il[i] = iNew[i];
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
    result.numerical = damped / span;
    result.secondaryBreakdown = broken / span;
    result.switchBreakdown = switchBroken / span;
    result.output /= span;
    return result;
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
    StartPoint before{};
    const HeadlessRun run = RunDesignHeadless(doc, kCycles, &fig, nullptr, [&](const AnalysisContext& ctx) {
        if (first) first = false, e.circuit = FromRecords(ctx);
        // The core loss's resistance the run holds (found before its first step).
        e.circuit.coreConductance = ctx.engine.loss.primaryConductance;
        // The last step before a turn-on, the run's last one taken.
        const bool wasOff = off;
        off = std::fabs(ctx.primary.switch1Current) < 1e-3;
        if (off)
            before = {BulkCapacitorsVoltage(ctx), 0.0, ctx.outputChoke[0].chokeCurrent,
                      ctx.outputFilter[0].capacitorVoltage};
        else if (wasOff)
            e.start = before;
    });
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
        ASSERT_GT(engine.start.output, 10.0);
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
        ASSERT_GT(engine.start.output, 5.0);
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

// A core loss on the transformer is a resistance across the primary's terminals, which the run
// refers to the reset winding while that carries the core. Where the reset rectifier's current
// ends, the magnetising current the resistance takes there goes on through it across the primary:
// dropped at that edge, the core's current came back from the secondary, both its rectifiers on,
// and the run gave out more power than its line (an efficiency of 2.9 at 10 W). From a loss the
// reset interval barely carries to one past the lossless output's power the line gives the load
// and the resistance what the drawn circuit with the same resistance takes. The resistance across
// the primary also damps the drain's ring at the turn-off (Q = R·sqrt(C/L') from 0.01 at 30 W to
// about 1.5 at 0.3 W): handing all the ring's return to the reset winding, the run read 1.5-2.3 %
// low at 3-10 W.
TEST(ResetWindingCircuit, ACoreLossTakesWhatItsResistanceTakesInTheDrawnCircuit) {
    for (const double watts : {0.3, 3.0, 10.0, 30.0}) {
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
    }
}

}  // namespace

// The current sense transformer's step against the two coupled windings it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/models/AnalMPri.h"
#include "support/NodalOracle.h"

namespace {

// Backward Euler on the windings themselves, the switch path driving the primary:
//     secondary loop   M·s·(I - Ip) - Ls·s·(Is - Isp) = (Rsec + Rd + Rs)·Is + Vf
//     primary          V = Rp·Iw + Lp·s·(Iw - Ip) - M·s·(Is - Isp),   the path's I = Iw + g·V
// solved by the nodal oracle with a source V across the primary's terminals, the core-loss
// conductance g beside them, the secondary's winding resistance, the rectifier (its drop as a
// source behind its resistance) and the burden in its loop; holding, the secondary is open. The
// model refers them to the primary through n = M/Ls with Im = Iw - Is/n, the leakage (1 - k²)·Lp
// in the switch path from the winding's current Ip: at the oracle's current its branch must give
// the oracle's V, and its winding, secondary, burden, rectifier and core voltages the oracle's
// (the core's V1 = n times the secondary winding's own voltage, which is Lm·dIm/dt over n).
TEST(SenseTransformerWindings, StepIsTheCoupledWindingsStep) {
    struct Case {
        const char* name;
        int32_t state;
        double lp, ls, k, rs, vf, g, h, v, iPrev, isPrev;
    };
    const Case cases[] = {
        {"the part's preset, mid on-time", kSenseConducting, 1e-5, 0.1, 0.98995, 10.0, 0.7, 0.0, 1e-7, 0.05, 2.5,
         0.024},
        {"a loose, small, lossy core at turn-on", kSenseConducting, 5e-9, 5e-5, 0.8, 10.0, 0.7, 0.5, 1e-8, 0.02, 0.0,
         0.0},
        {"a tight core, the current reversing", kSenseConducting, 1e-6, 1e-2, 1.0, 1.0, 0.45, 0.0, 1e-9, -0.3, 0.2,
         0.001},
        {"a loose core joining at a reversed current, no drop", kSenseConducting, 1e-5, 0.1, 0.9, 10.0, 0.0, 0.0, 1e-8,
         2.0, -0.4, 0.0},
        {"a small lossy core holding its current", kSenseHolding, 5e-9, 5e-5, 0.99, 10.0, 0.7, 0.2, 4e-8, 0.004, 2.1,
         0.0},
        {"the preset core holding", kSenseHolding, 1e-5, 0.1, 0.98995, 10.0, 0.7, 0.0, 1e-8, 0.3, 0.05, 0.0},
    };
    const double rp = 0.01, rsec = 0.3, rd = 0.02;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenseTransformer ct{rp, 0.0, c.rs, rsec, rd};
        ct.rectifierDrop = c.vf;
        ct.coreConductance = c.g;
        ASSERT_TRUE(SetSenseTransformerWindings(c.lp, c.ls, c.k, &ct));
        const double s = 1.0 / c.h, m = c.k * std::sqrt(c.lp * c.ls), n = ct.ratio;
        EXPECT_NEAR(n, m / c.ls, 1e-12 * n);
        EXPECT_NEAR(ct.leakageInductance, (1.0 - c.k * c.k) * c.lp, 1e-12 * c.lp);

        test_support::NodalOracle o(s);
        const int top = o.Node(), mid = o.Node(), sec = o.Node();
        const int source = o.VoltageSource(top, 0, c.v);
        if (c.g > 0.0) o.Resistor(top, 0, 1.0 / c.g);
        o.Resistor(top, mid, rp);
        const int primary = o.Inductor(mid, 0, c.lp, c.iPrev);
        const int secondary = o.Inductor(sec, 0, c.ls, -c.isPrev);  // Is leaves the dotted end
        o.Mutual(primary, secondary, m);
        int anode = 0, cathode = 0;
        if (c.state == kSenseConducting) {
            anode = o.Node();
            const int junction = o.Node();
            cathode = o.Node();
            o.Resistor(sec, anode, rsec);
            o.Resistor(anode, junction, rd);
            o.VoltageSource(junction, cathode, c.vf);
            o.Resistor(cathode, 0, c.rs);
        }
        ASSERT_TRUE(o.Solve());
        const double i = -o.Current(source), iw = o.Current(primary), is = -o.Current(secondary);
        const double core = n * o.V(sec);
        const double rectifier = c.state == kSenseConducting ? o.V(anode) - o.V(cathode) : o.V(sec);

        const double imPrev = c.iPrev - c.isPrev / n;
        const BranchPair b = CalcSenseTransformerBranch(ct, c.state, s, imPrev, c.iPrev);
        const double winding = SenseWindingCurrent(ct, i, c.v);
        const double im = SenseMagnetizingCurrent(ct, c.state, s, imPrev, winding);
        const double secondaryCurrent = SenseSecondaryCurrent(ct, c.state, winding, im);
        const double modelCore = SenseCoreVoltage(ct, c.state, s, imPrev, im, secondaryCurrent);
        const auto near = [](double a, double x, double scale) {
            EXPECT_NEAR(a, x, 1e-9 * std::max(std::fabs(x), scale));
        };
        near(b.z * i + b.e, c.v, 1.0);
        near(winding, iw, std::fabs(c.iPrev) + 1e-3);
        // The secondary's current is the difference of two near ones: to the reflected current.
        near(secondaryCurrent, is, n * std::fabs(iw) + 1e-6);
        near(SensedVoltage(ct, c.state, winding, im), c.rs * is, c.rs * (n * std::fabs(iw) + 1e-6));
        near(modelCore, core, std::fabs(c.v));
        near(SenseRectifierVoltage(ct, c.state, modelCore, secondaryCurrent), rectifier, std::fabs(c.v) / n);
    }
}

// While its rectifier does not conduct and the path carries no forward current the core resets
// within the step: the path sees its resistance and its leakage alone (with the core-loss
// conductance across them), and the secondary nothing.
TEST(SenseTransformerWindings, ResettingPathKeepsItsLeakage) {
    SenseTransformer ct{0.01, 0.0, 10.0, 0.0, 0.0};
    ct.rectifierDrop = 0.7;
    ASSERT_TRUE(SetSenseTransformerWindings(1e-5, 0.1, 0.9, &ct));
    const double s = 1e8, ll = 0.19e-5;
    BranchPair b = CalcSenseTransformerBranch(ct, kSenseCoreReset, s, 0.3, 1.5);
    EXPECT_NEAR(b.z, 0.01 + ll * s, 1e-9 * b.z);
    EXPECT_NEAR(b.e, -ll * s * 1.5, 1e-9 * ll * s);
    EXPECT_EQ(SenseMagnetizingCurrent(ct, kSenseCoreReset, s, 0.3, 1.5), 0.0);
    EXPECT_EQ(SenseSecondaryCurrent(ct, kSenseCoreReset, 1.5, 0.0), 0.0);
    ct.coreConductance = 0.01;
    b = CalcSenseTransformerBranch(ct, kSenseCoreReset, s, 0.3, 1.5);
    const double zw = 0.01 + ll * s;
    EXPECT_NEAR(b.z, zw / (1.0 + 0.01 * zw), 1e-9 * b.z);
}

// Windings that transfer no current are no transformer: a secondary inductance that is not
// positive, a coupling of 0 or above 1.
TEST(SenseTransformerWindings, RefusesWindingsThatTransferNothing) {
    const struct {
        double ls, k;
    } cases[] = {{0.0, 0.99}, {-0.1, 0.99}, {0.1, 0.0}, {0.1, 1.01}, {NAN, 0.99}};
    for (const auto& c : cases) {
        SenseTransformer ct{0.01, 0.0, 1.0, 0.0, 0.0};
        EXPECT_FALSE(SetSenseTransformerWindings(1e-5, c.ls, c.k, &ct)) << c.ls << " " << c.k;
    }
}

// The two-switch stage with its switches on and a rectifier conducting beside either or both,
// against the circuit itself: the bulk as its Thevenin source behind zb, switch 2 (Ron) from the
// bulk node to the winding's dotted end T, switch 1 (Ron) from the drain D over the sense branch
// (zsr behind esr) to the return, rectifier 1 (its drop as a source behind Rd) from D to the bulk
// node, rectifier 2 from the return to T, and the winding a current Ip from T to D. At two
// currents (a saturated core's 80 A, a walking core's -3 A) the loop must give the oracle's
// winding voltage, and the rectifiers the oracle's currents; with a bulk rung below the return
// and one well above it. With neither on it is the plain switch-on loop.
// The drawn pair in the off-time (Iw = 0): the core's current returns through the burden and the
// second diode, Lm·dIm/dt = -(r·Im + d), r = n²·R, d = n·Vf, and reaches 0 at
// τ·ln(1 + r·Im0/d), τ = Lm/r (Lm·Im0/d without a burden, never without a drop); there the pair
// blocks and the core keeps none. In the on-time the same with the winding's current and the
// first diode: Im relaxes towards Iw + d/r. Short steps against those closed forms.
TEST(SensePair, CoreReturnsThroughTheBurdenAndTheSecondDiode) {
    struct Case {
        double rs, vf, iw, im0;
    } const cases[] = {{10.0, 0.7, 0.0, 0.05}, {10.0, 0.0, 0.0, 0.05}, {0.0, 0.7, 0.0, 0.05},
                       {10.0, 0.1, 2.0, 0.0}, {100.0, 0.7, 2.0, 0.3}};
    for (const Case& c : cases) {
        SenseTransformer ct{0.0, 0.0, c.rs, 0.0, 0.0};
        ASSERT_TRUE(SetSenseTransformerWindings(1e-6, 1e-2, 1.0, &ct));
        ct.rectifierDrop = c.vf;
        const double lm = ct.magnetizingInductance, r = ct.ratio * ct.ratio * c.rs, d = ct.ratio * c.vf;
        const double h = 1e-10, span = 10e-6;
        double im = c.im0, gain = 1.0, ended = -1.0;
        for (double t = h; t <= span + 0.5 * h; t += h) {
            double g = 0.0;
            im = SensePairMagnetizingCurrent(ct, 1.0 / h, im, c.iw, c.iw, &g);
            gain *= g;
            if (ended < 0.0 && im == c.iw) ended = t;
        }
        SCOPED_TRACE(c.rs);
        SCOPED_TRACE(c.vf);
        if (c.iw > 0.0) {
            // Rising towards Iw + d/r (Iw + d·t/Lm without a burden) from Im0.
            const double target = c.iw + d / r, tau = lm / r;
            EXPECT_NEAR(im, target + (c.im0 - target) * std::exp(-span / tau), 1e-4 * std::fabs(im - c.im0));
            EXPECT_NEAR(gain, std::exp(-span / tau), 1e-3);
            continue;
        }
        const double reset = r > 0.0 ? (d > 0.0 ? lm / r * std::log(1.0 + r * c.im0 / d) : INFINITY) : lm * c.im0 / d;
        if (reset > span) {
            EXPECT_LT(ended, 0.0);
            EXPECT_NEAR(im, c.im0 * std::exp(-span * r / lm), 1e-4 * c.im0);
        } else {
            EXPECT_NEAR(ended, reset, 2e-3 * reset);
            EXPECT_EQ(im, 0.0);
            EXPECT_EQ(gain, 0.0);  // a core that reset forgets where it began
        }
    }
}

// A step is exact for the winding's current linear over it, so it is its own 1024 parts: the
// turn-on's rise through a kept current (the first diode taking over from the second within the
// step), the turn-off's fall, a long ramp, a reset that ends within the step, no burden, no drop
// and a ramp within the drop (blocked throughout). Its gain is the slope of the step's map,
// the change's time moving with the core's start included.
TEST(SensePair, AStepIsItsOwnPartsAndItsGainTheSlopeOfIt) {
    struct Case {
        const char* name;
        double rs, vf, h, im0, iw0, iw1;
    } const cases[] = {
        {"turn-on through a kept current", 10.0, 0.7, 1e-9, 0.02, 0.0, 0.05},
        {"turn-off", 10.0, 0.7, 1e-9, 0.05, 2.86, 0.0},
        {"a long ramp", 10.0, 0.7, 1e-7, 0.05, 2.0, 2.1},
        {"a reset that ends within the step", 10.0, 0.1, 8e-6, 0.004, 0.0, 0.0},
        {"no burden", 0.0, 0.7, 1e-9, 0.02, 0.0, 0.05},
        {"no drop", 10.0, 0.0, 1e-7, 0.5, 0.0, 2.0},
        {"a ramp within the drop", 10.0, 0.7, 1e-6, 0.01, 0.01, 0.010001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SenseTransformer ct{0.0, 0.0, c.rs, 1e-3, 0.01};
        ASSERT_TRUE(SetSenseTransformerWindings(1e-6, 1e-2, 0.99, &ct));
        ct.rectifierDrop = c.vf;
        auto step = [&](double im0, int parts, double* gain) {
            double im = im0, g = 1.0;
            for (int j = 1; j <= parts; ++j) {
                double gj = 0.0;
                const double from = c.iw0 + (c.iw1 - c.iw0) * (j - 1) / parts, to = c.iw0 + (c.iw1 - c.iw0) * j / parts;
                im = SensePairMagnetizingCurrent(ct, parts / c.h, im, from, to, &gj);
                g *= gj;
            }
            *gain = g;
            return im;
        };
        double gain = 0.0, gainParts = 0.0, unused = 0.0;
        const double one = step(c.im0, 1, &gain), parts = step(c.im0, 1024, &gainParts);
        EXPECT_NEAR(one, parts, 1e-9 * std::max(std::fabs(one), 1e-3));
        EXPECT_NEAR(gain, gainParts, 1e-6);
        const double delta = 1e-7;
        const double slope = (step(c.im0 + delta, 1, &unused) - step(c.im0 - delta, 1, &unused)) / (2.0 * delta);
        EXPECT_NEAR(gain, slope, 1e-5);
    }
}

TEST(TwoSwitchOnLoop, RectifiersBesideTheSwitchesAreTheCircuits) {
    const double ron = 0.2, vf = 0.7, rd = 0.02;
    const BranchPair sense{0.1, 0.3};
    for (const BranchPair bulk : {BranchPair{0.05, -19.0}, BranchPair{0.5, 48.0}}) {
        for (int32_t on = 0; on < 4; ++on) {
            const TwoSwitchOnLoop l = CalcTwoSwitchOnLoop(on, bulk, ron, sense, vf, rd);
            for (const double ip : {80.0, -3.0}) {
                SCOPED_TRACE("bulk " + std::to_string(bulk.e) + " on " + std::to_string(on) + " Ip " + std::to_string(ip));
                test_support::NodalOracle o(1.0);
                const int bi = o.Node(), b = o.Node(), t = o.Node(), d = o.Node(), src = o.Node(), s2 = o.Node();
                o.VoltageSource(bi, 0, bulk.e);
                o.Resistor(bi, b, bulk.z);
                o.Resistor(b, t, ron);
                o.Resistor(d, src, ron);
                o.Resistor(src, s2, sense.z);
                o.VoltageSource(s2, 0, sense.e);
                int r1 = -1, r2 = -1;
                if (on & 1) {
                    const int x = o.Node();
                    r1 = o.VoltageSource(d, x, vf);
                    o.Resistor(x, b, rd);
                }
                if (on & 2) {
                    const int x = o.Node();
                    r2 = o.VoltageSource(0, x, vf);
                    o.Resistor(x, t, rd);
                }
                o.CurrentSource(t, d, ip);
                ASSERT_TRUE(o.Solve());
                const double vw = o.V(t) - o.V(d);
                EXPECT_NEAR(l.loopA * ip + l.loopB, vw, 1e-9 * std::max(1.0, std::fabs(vw)));
                const double y = r1 >= 0 ? o.Current(r1) : 0.0, x = r2 >= 0 ? o.Current(r2) : 0.0;
                EXPECT_NEAR(l.ay * ip + l.by, y, 1e-9 * std::max(1.0, std::fabs(y)));
                EXPECT_NEAR(l.ax * ip + l.bx, x, 1e-9 * std::max(1.0, std::fabs(x)));
            }
        }
    }
}


// The active clamp with switch 1 on and the clamp switch's body diode beside it: the bulk (its
// ESL's companion), switch 1 and the sense resistor from the bulk's terminal T through the return
// to the drain D, and the clamp's path from D through the body diode and the clamp capacitor (its
// companion) back to T, the winding a current Ip from T to D. At a turn-on's picosecond step (the
// ESL a hundred ohms) and a settled bulk the loop must give the oracle's winding voltage and
// switch 1 the oracle's share of Ip; without the diode it is the plain switch-on loop.
TEST(ActiveClampOnLoop, ClampDiodeBesideTheSwitchIsTheCircuits) {
    const double ron = 0.05, vf = 0.7, rd = 0.03;
    const BranchPair sense{0.1, 0.02}, capacitor{1e-5, 0.03}, diode{rd, vf}, channel{ron, 0.0};
    for (const BranchPair bulk : {BranchPair{184.0, 5.6}, BranchPair{0.05, 48.0}}) {
        for (const bool beside : {false, true}) {
            EngineStore st;
            st.bulk = bulk;
            ASSERT_TRUE(CalcActiveClampLoop(2, channel, sense, capacitor, diode, &st));
            if (beside) {
                ASSERT_TRUE(CalcActiveClampBesideLoop(channel, sense, capacitor, diode, &st));
            }
            for (const double ip : {0.0146, 5.0}) {
                SCOPED_TRACE("bulk " + std::to_string(bulk.z) + " beside " + std::to_string(beside) + " Ip " +
                             std::to_string(ip));
                test_support::NodalOracle o(1.0);
                const int bi = o.Node(), t = o.Node(), d = o.Node(), src = o.Node(), s2 = o.Node();
                o.VoltageSource(bi, 0, bulk.e);
                o.Resistor(bi, t, bulk.z);
                o.Resistor(d, src, ron);
                o.Resistor(src, s2, sense.z);
                o.VoltageSource(s2, 0, sense.e);
                int body = -1;
                if (beside) {
                    const int x = o.Node(), cd = o.Node(), y = o.Node();
                    body = o.VoltageSource(d, x, vf);
                    o.Resistor(x, cd, rd);
                    o.VoltageSource(cd, y, capacitor.e);
                    o.Resistor(y, t, capacitor.z);
                }
                o.CurrentSource(t, d, ip);
                ASSERT_TRUE(o.Solve());
                const double vw = o.V(t) - o.V(d);
                EXPECT_NEAR(st.loopA * ip + st.loopB, vw, 1e-9 * std::max(1.0, std::fabs(vw)));
                const double clamp = body >= 0 ? o.Current(body) : 0.0;
                const double sw = SwitchPathCurrent(ActiveClampSwitchPath(channel, sense, bulk), vw);
                EXPECT_NEAR(sw, ip - clamp, 1e-9 * std::max(1.0, std::fabs(ip)));
            }
        }
    }
}

}  // namespace

namespace {

// The reset winding's turn-off, stepped finely as drawn: the bulk Vb on the primary's dotted end,
// the primary (Lp, carrying I) to the drain D, the drain's capacitance C to the return, switch 1
// open with its body diode (Vbd behind Rbd, return to D) and, where given, its breakdown (Vbr
// behind 0.1 ohm, D to the return); the reset winding (Lr, mutual M) from its dotted end Q to the
// bulk, the reset rectifier (Vf behind Rd) from the return into Q. Each diode is put on where its
// voltage passes its knee and off where its current ends, the step taken again until none moves.
struct DrainRing {
    double peak = 0.0;        // V
    double breakdown = 0.0;   // J dissipated in the breakdown
    double resetEnd = 0.0;    // the reset winding's current once the primary's has ended (A)
    double primaryEnd = 0.0;  // A
    double diodeDrops = 0.0;  // J in the two diodes' drops and resistances
};
DrainRing StepDrainRing(double lp, double lr, double m, double current, double vb, double c, double vbr) {
    const double vf = 0.7, rd = 0.01, vbd = 0.7, rbd = 0.01, rz = 0.1;
    DrainRing r;
    double ip = current, ir = 0.0, vd = 0.0, t = 0.0;
    bool reset = false, body = false, broke = false, bodyDone = false;
    while (t < 2e-6 && !bodyDone) {
        // Picoseconds through the ring, longer steps once the body diode holds the drain.
        const double h = body ? 2e-11 : 2.5e-13;
        double ipN = 0.0, irN = 0.0, vdN = 0.0, iz = 0.0, ib = 0.0;
        for (int tries = 0; tries < 8; ++tries) {
            test_support::NodalOracle o(1.0 / h);
            const int b = o.Node(), d = o.Node(), q = o.Node();
            o.VoltageSource(b, 0, vb);
            const int lpB = o.Inductor(b, d, lp, ip);
            const int lrB = o.Inductor(q, b, lr, ir);
            o.Mutual(lpB, lrB, m);
            o.Capacitor(d, 0, c, vd);
            o.Resistor(q, 0, 1e9);
            o.Resistor(d, 0, 1e9);
            int rs = -1, bs = -1, zs = -1;
            if (reset) {
                const int x = o.Node();
                rs = o.VoltageSource(0, x, vf);
                o.Resistor(x, q, rd);
            }
            if (body) {
                const int x = o.Node();
                bs = o.VoltageSource(0, x, vbd);
                o.Resistor(x, d, rbd);
            }
            if (broke) {
                const int x = o.Node();
                zs = o.VoltageSource(x, 0, vbr);
                o.Resistor(d, x, rz);
            }
            EXPECT_TRUE(o.Solve());
            ipN = o.Current(lpB), irN = o.Current(lrB), vdN = o.V(d);
            iz = zs >= 0 ? o.Current(zs) : 0.0;
            ib = bs >= 0 ? o.Current(bs) : 0.0;
            const double ix = rs >= 0 ? o.Current(rs) : 0.0;
            bool moved = false;
            if (reset && ix < 0.0) reset = false, moved = true;
            else if (!reset && -o.V(q) > vf) reset = true, moved = true;
            if (body && ib < 0.0) body = false, bodyDone = moved = true;
            else if (!body && vdN < -vbd) body = true, moved = true;
            if (broke && iz < 0.0) broke = false, moved = true;
            else if (!broke && vbr > 0.0 && vdN > vbr) broke = true, moved = true;
            if (!moved) break;
        }
        r.breakdown += vdN * iz * h;
        r.diodeDrops += ((reset ? (vf + rd * irN) * irN : 0.0) + (body ? (vbd + rbd * ib) * ib : 0.0)) * h;
        r.peak = std::max(r.peak, vdN);
        ip = ipN, ir = irN, vd = vdN, t += h;
    }
    r.resetEnd = ir;
    r.primaryEnd = ip;
    return r;
}

// What the drawn circuit does with the primary's leakage energy at the turn-off, against the
// ring's closed forms (AnalMPri.h, "The switch's turn-off"): the drain rings to the peak they
// give, comes back onto the body diode, and the energy returns to the bulk; past the breakdown
// the breakdown dissipates Vbr times the charge of the ring with both windings held. What is left
// in the reset winding once the body
// diode lets go, together with what the primary and the reset winding returned to the bulk on
// the way (the windings' energy before, less the breakdown's and the diodes'), is what the run
// hands the reset winding: the cut's energy less the breakdown's share. reset_winding at its
// 2 uH of leakage to the reset winding and ten times it, with a breakdown the ring reaches and
// one it does not, and 100 pF at the drain.
TEST(ResetWindingTurnOff, DrainRingReturnsTheLeakagesEnergy) {
    struct Case {
        const char* name;
        double k2, c, vbr;
    };
    const Case cases[] = {
        {"2 uH, no breakdown", 0.99, 2e-13, 0.0},
        {"2 uH, 12 kV past the peak", 0.99, 2e-13, 1.2e4},
        {"2 uH, a 5 kV breakdown", 0.99, 2e-13, 5e3},
        {"20 uH, a 10 kV breakdown", 0.9, 2e-13, 1e4},
        {"2 uH, 100 pF, a 200 V breakdown", 0.99, 1e-10, 200.0},
    };
    const double lp = 200e-6, lr = 200e-6, vb = 48.0, vf = 0.7, current = 3.157;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double m = std::sqrt(c.k2 * lp * lr);
        const double leakage = lp - m * m / lr, energy = 0.5 * leakage * current * current;
        const double rest = vb + (vb + vf) * m / lr;
        const TurnOffRing ring = SplitTurnOffRing(energy, rest, c.c, c.vbr);
        const DrainRing o = StepDrainRing(lp, lr, m, current, vb, c.c, c.vbr);
        EXPECT_NEAR(o.peak, ring.peak, 0.005 * ring.peak);
        EXPECT_NEAR(o.primaryEnd, 0.0, 1e-3);
        // The breakdown's charge with both windings held, from the primary's current at the cut
        // and the drain's rise on the capacitance, the reset winding open below V0 (at 100 pF the
        // ring about V0 from 0 V alone would read 5 % high).
        RingWindings held;
        held.l[0][0] = lp, held.l[1][1] = lr, held.l[0][1] = held.l[1][0] = m;
        held.current[0] = current;
        held.held[0] = vb - c.vbr, held.held[1] = -(vb + vf);
        held.forward[0] = held.forward[1] = 1.0;
        held.capacitance = c.c, held.breakdown = c.vbr;
        double peak = 0.0;
        const double charge = c.vbr > 0.0 ? RingBreakdownCharge(held, &peak) : 0.0;
        EXPECT_NEAR(c.vbr * charge, o.breakdown, 0.01 * energy);
        if (charge == 0.0 && c.vbr > 0.0) {
            EXPECT_NEAR(peak, o.peak, 0.005 * o.peak);
        }
        if (c.vbr == 0.0 || c.vbr > ring.peak) {
            EXPECT_EQ(ring.taken, 0.0);
        } else {
            EXPECT_GT(ring.taken, 0.1 * energy);
        }
        // The circuit loses nothing else but the diodes' drops over the body diode's interval,
        // a few per cent of the leakage's energy: the rest is back in the bulk or in the reset
        // winding. The run keeps ½·Lr·(ic + δ)² with ic = M·I/Lr: the windings' energy before
        // less the breakdown's share, for its reset rectifier to return.
        EXPECT_LT(o.diodeDrops, 0.05 * energy);
        EXPECT_GT(o.resetEnd, 0.0);
        const double ic = m * current / lr;
        const double kept = ic + HandOverChange(ic, lr, energy - ring.taken);
        const double before = 0.5 * lp * current * current;
        EXPECT_NEAR(0.5 * lr * kept * kept, before - ring.taken, 1e-9 * before);
    }
    // The cut alone keeps ½·Lr·ic², the energy E short: the centre's hand-over is what moves it.
    EXPECT_EQ(HandOverChange(0.0, 1e-4, 1e-6), 0.0);
    EXPECT_EQ(HandOverChange(1.0, 0.0, 1e-6), 0.0);
    EXPECT_NEAR(HandOverChange(-2.0, 1e-4, 1e-4), -(std::sqrt(6.0) - 2.0), 1e-12);
}

}  // namespace

namespace {

// An output's forward rectifier in the turn-off's ring (AnalMPri.h), on a T of 1 uH to the
// primary and the secondary and 19 uH to the reset winding about 190 uH, 3.16 A stopping: where
// the breakdown is not reached it takes nothing; where it sits below the reset's clamp its current
// never comes back (the run then gives it all the cut leaves); a secondary that the ring's way
// back alone turns backwards reaches it too.
TEST(ResetWindingTurnOff, ForwardRectifiersBreakdownInTheRing) {
    const double lm = 190e-6, current = 3.16, vb = 48.0, vc = -(vb + 0.7);
    RectifierBreakdownCut cut{current, lm + 1e-6, lm + 19e-6, lm, lm + 1e-6, lm, lm, -2.57, -1.0, vc, 100.0, 0.7, vb};
    struct Case {
        const char* name;
        double secondary, breakdown;
        bool reached;
        double taken;  // J; < 0: finite and above zero
    };
    const Case cases[] = {
        {"no breakdown given", -2.57, 0.0, false, 0.0},
        {"the load's current more than the ring can turn", -7.0, 100.0, false, 0.0},
        {"a breakdown below the reset's clamp", -2.57, 30.0, true, INFINITY},
        {"backwards at the peak", -2.57, 100.0, true, -1.0},
        {"backwards on the way back only", -3.5, 100.0, true, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cut.secondary = c.secondary, cut.breakdown = c.breakdown;
        const RectifierBreakdown r = SplitRectifierBreakdown(cut);
        EXPECT_EQ(r.reached, c.reached);
        const double leakage = r.reached ? r.leakage : 0.0;
        const double taken = RectifierBreakdownTaken(r, r.ringEnergy, leakage, r.rest, 0.7, c.breakdown);
        if (c.taken < 0.0) {
            EXPECT_TRUE(std::isfinite(taken) && taken > 0.0) << taken;
        } else {
            EXPECT_EQ(taken, c.taken);
        }
    }
}

}  // namespace

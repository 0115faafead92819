// The current transformer's magnetising droop against the continuous circuit, the sense
// rectifier's drop in its loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalTableIndex.h"
#include "designs/AnalHeadless.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "records/DbParts.h"

namespace {

#ifdef PQ_SANITIZE
constexpr double kCycles = 40;
#else
constexpr double kCycles = 60;
#endif

// While the sense rectifier conducts, the windings Lp, Ls, M = k·sqrt(Lp·Ls) drive the secondary
// loop, R = Rs + Rsec + Rd behind the rectifier's drop Vf, from the switch current I:
//     M·dI/dt = Ls·dIs/dt + R·Is + Vf.
// With n = M/Ls and Im = I - Is/n (so that n²·Ls = k²·Lp = Lm) that is
//     dIm/dt = (I + Vf/(n·R) - Im)/τ,   τ = Ls/R:
// the drop is a further primary current Vf/(n·R) the magnetising current relaxes towards. On each
// straight segment of the switch current, I = a + b·u, with a' = a + Vf/(n·R), exactly
//     Im(u) = a' - b·τ + b·u + (Im0 - a' + b·τ)·exp(-u/τ)
// from Im = 0 at each turn-on (the core resets while the switch is off). The secondary current
// n·(I - Im) ends where Im reaches I: the rectifier blocks, the secondary is open, and the core
// carries the switch current (Im = I) while it rises slower than n·Vf/Lm (b·τ < Vf/(n·R)), the
// secondary's open voltage Lm·b/n below Vf. The test integrates this over the run's own switch
// current. A saturating core (scale: Lp(Im)/L0, the secondary saturating with it, n unchanged)
// has τ(Im) = τ·Lp(Im)/L0; it is integrated in 40 midpoint steps per engine step.
struct Circuit {
    double tau = 0.0;     // Ls/R of the unsaturated core (s)
    double offset = 0.0;  // Vf/(n·R) (A)
    double (*scale)(double im) = nullptr;
    double im = 0.0;
    bool conducting = true;
    double end = -1.0;  // the time the rectifier's current ended (s), -1 while it has not

    void TurnOn() {
        im = 0.0;
        conducting = true;
        end = -1.0;
    }
    double At(double a, double b, double u, double im0) const {
        const double a1 = a + offset;
        return a1 - b * tau + b * u + (im0 - a1 + b * tau) * std::exp(-u / tau);
    }
    // The segment from t0 of length h on which the switch current runs from a at slope b.
    void Advance(double t0, double a, double b, double h) {
        if (!conducting && b * tau > offset) {
            conducting = true;
            end = -1.0;
        }
        if (!conducting) {
            im = a + b * h;
            return;
        }
        if (scale) {
            constexpr int kSub = 40;
            const double dh = h / kSub;
            const auto rate = [&](double u, double m) { return (a + b * u + offset - m) / (tau * scale(m)); };
            for (int k = 0; k < kSub && conducting; ++k) {
                const double u = k * dh, mid = im + 0.5 * dh * rate(u, im);
                im += dh * rate(u + 0.5 * dh, mid);
                if (im >= a + b * (u + dh)) Stop(t0 + u + dh, a + b * h);
            }
            return;
        }
        const double im0 = im;
        if (a + b * h - At(a, b, h, im0) > 0.0) {
            im = At(a, b, h, im0);
            return;
        }
        double lo = 0.0, hi = h;  // I - Im: positive at lo, not at hi
        for (int k = 0; k < 60; ++k) {
            const double mid = 0.5 * (lo + hi);
            (a + b * mid - At(a, b, mid, im0) > 0.0 ? lo : hi) = mid;
        }
        Stop(t0 + hi, a + b * h);
    }
    void Stop(double t, double current) {
        conducting = false;
        end = t;
        im = current;
    }
};

// The run's figures at the end of its last on-time: the engine's droop n·I - Is and the
// circuit's n·Im (with and without the rectifier's drop), the reflected n·I, and where the
// secondary current ended within that on-time (the engine's first step without it, the
// circuit's crossing; -1 where it did not), from that on-time's start.
struct Droop {
    double engine = 0.0, circuit = 0.0, withoutDrop = 0.0, reflected = 0.0;
    double engineEnd = -1.0, circuitEnd = -1.0, onTime = 0.0;
    int64_t steps = 0;
};

struct DroopCase {
    double primaryInductance, secondaryInductance, shorted;  // H; shorted <= 0: the part's coupling
    double (*scale)(double im);                                // a saturating core's Lp(Im)/L0
    double largeFactor, smallFactor;                           // the step attenuation
    double rectifierResistance = -1.0;                         // ohm; < 0: the design's
};

CPwrQuorraDoc* BuildDroop(CPwrQuorraDoc& doc, const DroopCase& c) {
    doc.OnNewDocument();
    BuildSenseDroop(doc);
    CUSData& us = *doc.GetUSData();
    us.m_dLargeStepFactor = c.largeFactor;
    us.m_dSmallStepFactor = c.smallFactor;
    CTransformer& ct = doc.GetPrimarySection()->GetCurrentSenseTransformer();
    ct.m_dPrimaryInductance = c.primaryInductance;
    ct.m_dSecondaryInductance = c.secondaryInductance;
    if (c.shorted > 0.0) {
        ct.m_dSecondaryShortedInductance = c.shorted;
        EXPECT_TRUE(ct.ComputeCoupling());
    }
    if (c.rectifierResistance >= 0.0)
        doc.GetPrimarySection()->GetCurrentSenseDiode().m_dDynamicResistance = c.rectifierResistance;
    doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    doc.CheckAllSections();
    return &doc;
}

Droop RunDroop(CPwrQuorraDoc& doc, const DroopCase& c) {
    Droop result;
    Circuit circuit, bare;  // bare: the same circuit without the rectifier's drop
    circuit.scale = bare.scale = c.scale;
    double n = 0.0, iPrev = 0.0, tPrev = 0.0, onStart = 0.0, lastI = 0.0, lastSensed = 0.0, engineEnd = -1.0;
    bool wasOn = false, sensedSeen = false;
    int32_t onSteps = 0;
    const HeadlessRun run = RunDesignHeadless(doc, kCycles, nullptr, nullptr, [&](const AnalysisContext& ctx) {
        const PrimaryInputRec& pi = *ctx.pPrimaryInput;
        const TimeMagnitudeTable& table = *ctx.pTable[kSenseXfmrTable];
        const double l0 = table.points[0].magnitude, ls = pi.senseXfmrSecondaryNominal;
        n = pi.senseXfmrCoupling * std::sqrt(l0 / ls);
        // The secondary's resistance as the run has it (its AC resistance's share by the means).
        const InductorLoss& sec = ctx.engine.loss.primarySense[kLossPrimarySenseSecondary];
        const double r = pi.senseResistance + (sec.on ? sec.w.windingResistance : pi.senseXfmrSecondaryResistance) +
                         pi.senseSeriesResistance;
        circuit.tau = bare.tau = ls / r;
        circuit.offset = pi.senseRectifierForwardVoltage / (n * r);
        const bool on = ctx.primary.switchState == 2;
        const double i = ctx.primary.switch1Current, t = ctx.stepState.time;
        if (on && !wasOn) {
            circuit.TurnOn();
            bare.TurnOn();
            iPrev = i;  // the current steps up with the turn-on; the segment starts there
            tPrev = t - 1.0 / ctx.stepState.inverseTimeStep;
            onStart = tPrev;
            engineEnd = -1.0;
            sensedSeen = false;
            onSteps = 0;
        }
        if (on) {
            const double h = t - tPrev, b = (i - iPrev) / h;
            circuit.Advance(tPrev, iPrev, b, h);
            bare.Advance(tPrev, iPrev, b, h);
            lastI = i;
            lastSensed = ctx.primary.currentSenseResistorVoltage / pi.senseResistance;
            if (engineEnd < 0.0 && sensedSeen && !(lastSensed > 0.0)) engineEnd = t - onStart;
            sensedSeen = sensedSeen || lastSensed > 0.0;
            result.onTime = t - onStart;
            result.circuitEnd = circuit.end < 0.0 ? -1.0 : circuit.end - onStart;
            result.engineEnd = engineEnd;
            result.circuit = n * circuit.im;
            result.withoutDrop = n * bare.im;
            ++onSteps;
        }
        iPrev = i;
        tPrev = t;
        wasOn = on;
    });
    EXPECT_EQ(run.ran, 1) << run.problem;
    EXPECT_GT(onSteps, 5);
    result.engine = n * lastI - lastSensed;
    result.reflected = n * lastI;
    result.steps = run.steps;
    return result;
}

Droop RunDroop(const DroopCase& c) {
    CPwrQuorraDoc doc;
    return RunDroop(*BuildDroop(doc, c), c);
}

// A core of 50 nH up to 0.2 A of magnetising current, falling linearly to 20 nH at 0.4 A, flat
// beyond: the ratio to its 0 A inductance.
double KneeScale(double im) {
    const double x = std::fabs(im);
    if (x <= 0.2) return 1.0;
    if (x >= 0.4) return 0.4;
    return 1.0 - (x - 0.2) / 0.2 * 0.6;
}

}  // namespace

// The design's core in its steady state (the switch current steps to 1.6 A with the turn-on's
// commutation and rises to 3.0 A): τ = 0.5 mH / 10.76 ohm (the sense resistor, the secondary's
// effective resistance 0.75 ohm from its 1 ohm AC resistance, the rectifier's 10 mohm) = 46 us
// over the 2.5 us on-time, the drop's current Vf/(n·R) = 0.7 V/(0.0099·10.76 ohm) = 6.6 A
// beside the switch's 1.6 to 3 A: the sensed current droops by 15.4 % of n·I at the on-time's
// end, where the burden alone makes 4.0 % (what the engine gave without the drop). The
// windings set the ratio, not the turns: with the part's own coupling (k = 0.990) and with a
// loose one (k = 0.8, 0.18 mH shorted on 0.5 mH: 18.1 %) the sensed current is k·sqrt(Lp/Ls)
// times the primary's share. A saturating core droops faster past its knee (0.2 A, reached a
// fifth into the on-time: 23.4 %). The engine's step takes Im from backward Euler; while the
// rectifier conducts its step is at most a hundredth of τ (0.9 of it after the user's
// attenuation), so the droop's step error, first order in h/τ (about 1.5·h/τ), is some 1.4 %
// of the droop, 0.2 points: each within 1 point of the circuit's (the runs: within 0.04).
TEST(SenseDroop, TheSensedCurrentDroopsAsTheCircuitWithItsRectifierDropSays) {
    struct Case {
        const char* name;
        DroopCase c;
    };
    const Case cases[] = {
        {"the part's coupling", {5e-8, 5e-4, -1.0, nullptr, 0.9, 0.98}},
        {"a loose coupling", {5e-8, 5e-4, 1.8e-4, nullptr, 0.9, 0.98}},
        {"a saturating core", {5e-8, 5e-4, -1.0, &KneeScale, 0.9, 0.98}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPwrQuorraDoc doc;
        BuildDroop(doc, c.c);
        if (c.c.scale) {
            CObArrayCurrentInductance& points =
                doc.GetPrimarySection()->GetCurrentSenseTransformer().m_CoreSatChar.m_arPoints;
            points.DeleteAll();
            points.AddCopy(0, CObCurrentInductance(0.2, 5e-8));
            points.AddCopy(1, CObCurrentInductance(0.4, 2e-8));
            points.AddCopy(2, CObCurrentInductance(100.0, 2e-8));
            doc.CheckAllSections();
        }
        const Droop d = RunDroop(doc, c.c);
        ASSERT_GT(d.reflected, 0.0);
        ASSERT_LT(d.circuitEnd, 0.0);                      // the rectifier conducts to the end
        EXPECT_GT(d.circuit, 2.5 * d.withoutDrop);         // the drop's share dominates
        EXPECT_GT(d.circuit - d.withoutDrop, 0.05 * d.reflected);  // by more than 5 points
        EXPECT_NEAR(d.engine / d.reflected, d.circuit / d.reflected, 0.01);
    }
}

// A core of 10 nH (the least its editor takes) on 25 uH, 1:50 (τ = Ls/R = 2.3 us, R = 10.9 ohm
// the burden with the windings and the rectifier): the drop's N·Vf/R = 3.2 A carries the
// magnetising current up to the switch current within the on-time, where the rectifier stops.
// Referred to the primary, dIm/dt = (I - Im + N·Vf/R)/τ; from the commutation's end (a = 1.6 A,
// b = 0.58 A/us, Im near 0) Im - I = (N·Vf/R - b·τ)·(1 - exp(-t/τ)) - a·exp(-t/τ) reaches 0 at
// 1 - exp(-t/τ) = 1.6/(3.2 + 1.6 - 1.3): t = 1.4 us of the 2.5 us; after it the current rises
// slower than the drop drives the core (b·τ = 1.3 A below 3.2 A), so the rectifier stays off to
// the turn-off. The engine lands a step on the sensed current's end (its falling current's
// predicted zero) and senses nothing after it. The droop's step error (1.4 % of Im, 34 mA) moves
// the end by up to 41 ns (I - Im falls at 0.82 A/us there): within 2 % of the on-time (the run:
// 4 ns).
TEST(SenseDroop, TheRectifierStopsWhereTheDropCarriesTheCoreUpToTheSwitchCurrent) {
    const Droop d = RunDroop({1e-8, 2.5e-5, -1.0, nullptr, 0.9, 0.98});
    ASSERT_GT(d.circuitEnd, 0.5 * d.onTime);
    ASSERT_LT(d.circuitEnd, 0.9 * d.onTime);
    ASSERT_GT(d.engineEnd, 0.0);
    EXPECT_NEAR(d.engineEnd, d.circuitEnd, 0.02 * d.onTime);
    EXPECT_EQ(d.engine, d.reflected);  // nothing sensed at the end of the on-time
}

// The sense transformer's step rule takes the user's step attenuation: factors of 0.5 take
// shorter steps through the on-time than the usual 0.9 and 0.98, and the droop comes closer
// to the continuous one.
TEST(SenseDroop, LowerStepAttenuationMovesTheDroopTowardTheContinuousOne) {
    const Droop usual = RunDroop({5e-8, 5e-4, -1.0, nullptr, 0.9, 0.98});
    const Droop fine = RunDroop({5e-8, 5e-4, -1.0, nullptr, 0.5, 0.8});
    EXPECT_GT(fine.steps, usual.steps);
    EXPECT_LT(std::fabs(fine.engine - fine.circuit), 0.9 * std::fabs(usual.engine - usual.circuit));
}

// The saturating core of the first test behind a rectifier of 40 ohm (four times the burden):
// R = 50.8 ohm, τ = Ls/R = 9.8 us, the drop's current Vf/(n·R) = 1.4 A, and the rectifier's
// R·Is is then some 40 % of the secondary's voltage, which the core's voltage, and with it the
// flux the next step's chord is taken across, holds. Past the knee a step moves the core's
// inductance by several per cent, so the chord decides the droop's step error there: with the
// core's whole voltage the engine's droop lands within 0.1 points of the circuit's (the run:
// 0.002 points, the droop 49.5 % of n·I); a chord across the core's voltage without the
// rectifier's resistance lands 0.25 points off.
TEST(SenseDroop, ASaturatingCoreBehindAResistiveRectifierDroopsAsTheCircuit) {
    const DroopCase c{5e-8, 5e-4, -1.0, &KneeScale, 0.9, 0.98, 40.0};
    CPwrQuorraDoc doc;
    BuildDroop(doc, c);
    CObArrayCurrentInductance& points = doc.GetPrimarySection()->GetCurrentSenseTransformer().m_CoreSatChar.m_arPoints;
    points.DeleteAll();
    points.AddCopy(0, CObCurrentInductance(0.2, 5e-8));
    points.AddCopy(1, CObCurrentInductance(0.4, 2e-8));
    points.AddCopy(2, CObCurrentInductance(100.0, 2e-8));
    doc.CheckAllSections();
    const Droop d = RunDroop(doc, c);
    ASSERT_GT(d.reflected, 0.0);
    ASSERT_LT(d.circuitEnd, 0.0);  // the rectifier conducts to the end
    EXPECT_NEAR(d.circuit / d.reflected, 0.495, 0.01);
    EXPECT_NEAR(d.engine / d.reflected, d.circuit / d.reflected, 0.001);
}

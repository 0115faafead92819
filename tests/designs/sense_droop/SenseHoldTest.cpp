// The current transformer's core holding the switch current once its rectifier has stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalTableIndex.h"
#include "analysis/models/AnalMPri.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "circuit/PriSec.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "records/DbParts.h"

namespace {

// The last on-time's stretch in which the rectifier blocks (the sense resistor's current 0
// after it has carried some): the switch current at its first and last step, their times, and
// the rectifier's mean voltage over the stretch's steps after the first.
struct Hold {
    double t0 = -1.0, t1 = -1.0, i0 = 0.0, i1 = 0.0, voltageArea = 0.0, span = 0.0;
    int steps = 0;
};

// A regression design with its primary set to another topology (one that senses with the
// current transformer), as the editor would leave it.
void BuildWithPrimary(CPwrQuorraDoc& doc, void (*build)(CPwrQuorraDoc&), int32_t topology) {
    doc.OnNewDocument();
    build(doc);
    doc.GetPrimarySection()->SetTopology(WORD(topology));
    doc.CheckAllSections();
}

}  // namespace

// sense_droop's core at 10 nH on 25 uH, 1:50 (k = 0.990): the rectifier's drop carries the
// magnetising current up to the switch current 1.4 us into the 2.5 us on-time, and the
// rectifier stops. The secondary is then open: the core carries the switch current (Im = I),
// and the secondary's terminals show the mutual inductance's M·dI/dt, M = k·sqrt(Lp·Ls) =
// 0.495 uH, on the switch current's slope of about 0.58 A/us: 0.29 V across the blocking
// rectifier, below its 0.7 V, so it stays off to the turn-off. Over the stretch the rectifier's
// mean voltage is M·(I1 - I0)/(t1 - t0) within 2 % (the run: 0.2808 V on both sides, over 18
// steps and 1.09 us). A core that kept the magnetising current it had where the rectifier
// stopped shows none (0 V).
TEST(SenseHold, TheBlockingRectifierSeesTheMutualsVoltage) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildSenseDroop(doc);
    CTransformer& ct = doc.GetPrimarySection()->GetCurrentSenseTransformer();
    ct.m_dPrimaryInductance = 1e-8;
    ct.m_dSecondaryInductance = 2.5e-5;
    doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    doc.CheckAllSections();
    Hold now, last;
    bool wasOn = false, sensed = false;
    double m = 0.0;
    const HeadlessRun run = RunDesignHeadless(doc, 40, nullptr, nullptr, [&](const AnalysisContext& c) {
        const PrimaryStateRec& p = c.primary;
        const PrimaryInputRec& pi = *c.pPrimaryInput;
        m = pi.senseXfmrCoupling * std::sqrt(pi.senseXfmrSecondaryNominal * c.pTable[kSenseXfmrTable]->points[0].magnitude);
        const bool on = p.switchState == 2;
        if (on && !wasOn) {
            now = Hold();
            sensed = false;
        }
        if (on) {
            const bool blocking = sensed && !(p.currentSenseResistorVoltage > 0.0);
            sensed = sensed || p.currentSenseResistorVoltage > 0.0;
            if (blocking) {
                const double h = 1.0 / c.stepState.inverseTimeStep;
                if (now.t0 < 0.0) {
                    now.t0 = c.stepState.time;
                    now.i0 = p.switch1Current;
                } else {
                    now.voltageArea += p.currentSenseRectifierAnodeToCathodeVoltage * h;
                    now.span += h;
                    ++now.steps;
                }
                now.t1 = c.stepState.time;
                now.i1 = p.switch1Current;
            }
        } else if (wasOn && now.steps > 0) {
            last = now;
        }
        wasOn = on;
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    ASSERT_GT(last.steps, 3);
    const double slope = (last.i1 - last.i0) / (last.t1 - last.t0);
    const double expected = m * slope;
    ASSERT_GT(expected, 0.1);
    ASSERT_LT(expected, 0.7);
    EXPECT_NEAR(last.voltageArea / last.span, expected, 0.02 * expected);
}

// The circuit's rectifier carries nothing backwards: no step the run ends with it conducting
// leaves it carrying current backwards past a trickle of the most it has carried, the step it
// comes on in included. Its conduction once started below zero by its core's magnetising
// current, where the sensed current had not yet risen past it, and ran on: sense_droop's soft
// start senses microamperes on its 50 nH core, and the rectifier ended the turn-on's first such
// step at twice the current it started with (-2.3 uA from -1.1 uA at 11 us). The resonant
// reset's ring-back leaves the switch path's current below zero at each turn-on; with 0.3 W in
// the sense core it ended a step 0.67 mA backwards at 501 us, 1.4 % of its most, and the shunt
// left the winding -0.07 A as the path's current turned forward: put on from a core at 0 A, the
// rectifier ended that step 1.6 % of its most backwards.
// With a 0.1 V diode into 100 ohm and 0.3 W in a 10 uH core, the conduction a turn-on brings in
// begins below zero, the held step ending it within the trickle (0.41 % of its most at 21 us),
// and the next step falls further: held to its own rule, which judges a fall only after the
// step, the rectifier ran on to 1.37 % of its most backwards. The resonant reset with a 3 V diode
// on a 10 nH core: where the path's current turns forward in the on-time (21.35 us), the core's
// L·dI/dt stays below the drop, and the step that brings the rectifier in ends it backwards; not
// judged, it ended 20.8 % of its most backwards, and its own rule then blocked it with the core
// taking the current in one step, -51.9 V across it. sense_loop with a 3 V diode into 10 ohm and
// 1 mW in a 10 nH core at 500 kHz: where a conduction's current ends, the first open step reads
// the drop a hair past the knee, and the rectifier was put on again; the core and its shunt then
// took more than the switch's share, and it ended two steps 84 % of its most backwards (14.24
// us), where the circuit's stays open at 0.3 V.
TEST(SenseHold, TheRectifierCarriesNothingBackwards) {
    struct Case {
        const char* name;
        void (*build)(CPwrQuorraDoc&);
        int32_t topology;      // the family's current transformer variant
        double senseCoreLoss;  // W (0: as built)
        double cycles;         // past the first such step
        double drop = 0.0, burden = 0.0, coreInductance = 0.0;  // V, ohm, H (0: as built)
        double frequency = 0.0;                                 // Hz (0: as built)
    };
    const Case cases[] = {
        {"sense_droop", &BuildSenseDroop, CPrimarySection::TWO_SWITCH_XFMR, 0.0, 5},
        {"resonant reset, 0.3 W in its sense core", &BuildResonantReset, CPrimarySection::RESONANT_RESET_XFMR, 0.3, 55},
        {"resonant reset", &BuildResonantReset, CPrimarySection::RESONANT_RESET_XFMR, 0.0, 55},
        {"sense_droop, 0.1 V into 100 ohm, 0.3 W in a 10 uH core", &BuildSenseDroop, CPrimarySection::TWO_SWITCH_XFMR,
         0.3, 3, 0.1, 100.0, 1e-5},
        {"resonant reset, 3 V on a 10 nH core", &BuildResonantReset, CPrimarySection::RESONANT_RESET_XFMR, 0.0, 3, 3.0,
         0.0, 1e-8},
        {"sense_loop, 3 V into 10 ohm, 1 mW in a 10 nH core at 500 kHz", &BuildSenseLoop,
         CPrimarySection::TWO_SWITCH_XFMR, 0.001, 16, 3.0, 10.0, 1e-8, 5e5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPwrQuorraDoc doc;
        BuildWithPrimary(doc, c.build, c.topology);
        CPrimarySection& pri = *doc.GetPrimarySection();
        CTransformer& ct = pri.GetCurrentSenseTransformer();
        if (c.senseCoreLoss > 0.0) ct.m_dCorePowerLoss = c.senseCoreLoss;
        if (c.drop > 0.0) pri.GetCurrentSenseDiode().m_dForwardVoltage = c.drop;
        if (c.burden > 0.0) pri.GetSenseResistor().m_dResistance = c.burden;
        if (c.coreInductance > 0.0) ct.m_dPrimaryInductance = c.coreInductance;
        if (c.frequency > 0.0) {
            doc.GetRequirements()->m_dSwitchingFrequency = c.frequency;
            doc.GetControlSection()->GetSawtoothClock().m_dFrequency = c.frequency;
        }
        doc.CheckAllSections();
        bool wasOn = false;
        double most = 0.0, worst = 0.0, worstAt = 0.0;
        int32_t comeOn = 0;  // steps that put it on
        const HeadlessRun run = RunDesignHeadless(doc, c.cycles, nullptr, nullptr, [&](const AnalysisContext& ctx) {
            const bool on = ctx.engine.senseRectifierState == kSenseConducting;
            const double i = ctx.primary.senseXfmrSecondaryCurrent;
            if (on && !wasOn) ++comeOn;
            if (on && i < -0.01 * most && -i > worst) worst = -i, worstAt = ctx.stepState.time;
            if (on) most = std::max(most, i);
            wasOn = on;
        });
        ASSERT_EQ(run.ran, 1) << run.problem;
        EXPECT_GT(comeOn, 0);
        EXPECT_EQ(worst, 0.0) << worst << " A backwards at " << worstAt << " s";
    }
}

// The sensed current is the path's forward current times the ratio, less the core's share: never
// more. A path that carries current backwards leaves the rectifier off and the core reset, so the
// sense starts from the core at rest where the path's current turns forward. The active clamp
// with its current transformer hands the clamp's -0.75 A of magnetising current to switch 1's
// body diode at each turn-on; the resonant reset's path carries its capacitor's ring-back, below
// zero. Put on with the switch's rise from that current, the rectifier sensed it a step too much,
// 0.3 % of its most (active clamp) and 2.3 % (resonant reset).
TEST(SenseHold, TheSensedCurrentIsNoMoreThanThePathsTimesTheRatio) {
    struct Case {
        const char* name;
        void (*build)(CPwrQuorraDoc&);
        int32_t topology;
        double cycles;
    };
    const Case cases[] = {
        {"active clamp", &BuildActiveClamp, CPrimarySection::ACTIVE_CLAMP_XFMR, 30},
        {"resonant reset", &BuildResonantReset, CPrimarySection::RESONANT_RESET_XFMR, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPwrQuorraDoc doc;
        BuildWithPrimary(doc, c.build, c.topology);
        const bool resonant = c.topology == CPrimarySection::RESONANT_RESET_XFMR;
        double worst = 0.0, worstAt = 0.0, most = 0.0;
        int32_t backwardOnTime = 0;  // on-time steps whose path carried current backwards
        const HeadlessRun run = RunDesignHeadless(doc, c.cycles, nullptr, nullptr, [&](const AnalysisContext& ctx) {
            const PrimaryStateRec& p = ctx.primary;
            const PrimaryInputRec& pi = *ctx.pPrimaryInput;
            const double n = SenseTransformerRatio(ctx.pTable[kSenseXfmrTable]->points[0].magnitude,
                                                   pi.senseXfmrSecondaryNominal, pi.senseXfmrCoupling);
            const double path = resonant ? ctx.engine.primaryCurrent : p.switch1Current;
            if (p.switchState == 2 && path < 0.0) ++backwardOnTime;
            if (ctx.engine.senseRectifierState != kSenseConducting) return;
            const double over = p.senseXfmrSecondaryCurrent - n * std::max(path, 0.0);
            most = std::max(most, p.senseXfmrSecondaryCurrent);
            if (over > worst) worst = over, worstAt = ctx.stepState.time;
        });
        ASSERT_EQ(run.ran, 1) << run.problem;
        EXPECT_GT(backwardOnTime, 0);
        EXPECT_LE(worst, 1e-3 * most) << worst << " A over at " << worstAt << " s";
    }
}

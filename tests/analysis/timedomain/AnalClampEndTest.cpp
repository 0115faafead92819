// The passive clamp's end: the clamp rectifier's current has reached zero and the drain is left to
// the open switch's resistance R. Across the winding the core's current Im then meets the bulk
// through R: the winding shows Vbulk - R·Im at once, and where that is positive, with the choke
// freewheeling, the forward rectifier takes the difference (Vbulk/R - Im, the switch's trickle
// less the core's current) within the leakage's Llk/R, picoseconds; the two rectifiers then hold
// the core at the difference of their drops. Where it is negative the winding falls towards zero
// and the forward rectifier stays open. The oracle shows which state the step after the end is
// consistent in; the switch-state rule must choose the same one before that step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInit.h"
#include "analysis/models/AnalMPri.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalDABC.h"
#include "analysis/timedomain/AnalSetT.h"
#include "analysis/timedomain/AnalTime.h"
#include "platform/core/ReportSink.h"
#include "records/Utils.h"
#include "support/FirstConfigRecords.h"
#include "support/FirstConfigRun.h"
#include "support/NodalOracle.h"

namespace {

// passive_clamp's values: a 1:1 transformer of 200 uH with 2 uH of leakage, the 1 Mohm open
// resistance of every open switch and rectifier, 0.7 V knees behind 10 mohm.
constexpr double kLp = 200e-6, kK = 0.99499, kOpen = 1e6, kBulk = 48.0;
constexpr double kKnee = 0.7, kRd = 0.01, kChoke = 2.2, kOutput = 10.7;

struct OracleStep {
    double forwardCurrent;  // out of the winding's dotted end through the forward rectifier (A)
    double forwardVoltage;  // its anode to cathode (V)
};

// One step of h after the clamp's end: the bulk through the winding into the open switch, the
// secondary's dotted end on the forward rectifier (its knee and resistance, or R), the freewheel
// rectifier from the return carrying the choke into the output. The core's current im at the
// step's start is the forward rectifier's open current reflected, the primary's being zero:
// Lp·Im = Lp·0 + M·I2, I2 = -If the current into the secondary's dotted end.
OracleStep StepAfterTheClampsEnd(bool forwardOn, double im, double h) {
    const double m = kK * kLp;
    test_support::NodalOracle o(1.0 / h);
    const int bulk = o.Node(), drain = o.Node(), dot = o.Node(), node = o.Node(), out = o.Node();
    o.VoltageSource(bulk, 0, kBulk);
    const int primary = o.Inductor(bulk, drain, kLp, 0.0);
    o.Resistor(drain, 0, kOpen);
    const int secondary = o.Inductor(dot, 0, kLp, im * kLp / m);
    o.Mutual(primary, secondary, m);
    int forward = -1;
    if (forwardOn) {
        const int inner = o.Node();
        forward = o.VoltageSource(dot, inner, kKnee);
        o.Resistor(inner, node, kRd);
    } else {
        o.Resistor(dot, node, kOpen);
    }
    const int inner = o.Node();
    o.VoltageSource(0, inner, kKnee);
    o.Resistor(inner, node, kRd);
    o.CurrentSource(node, out, kChoke);
    o.VoltageSource(out, 0, kOutput);
    EXPECT_TRUE(o.Solve());
    const double v = o.V(dot) - o.V(node);
    return {forwardOn ? o.Current(forward) : v / kOpen, v};
}

TEST(ClampEnd, TheOracleHoldsTheForwardRectifierOnWhereTheOpenWindingRises) {
    const double trickle = kBulk / kOpen;  // what the open switch draws with the winding held
    for (const double share : {0.0, 0.9, 1.1}) {
        // The restart step that follows the end, and ten of it. (Over much longer steps the
        // core's current, falling at the rectifiers' drops over Lp, moves by more than the
        // trickle; much shorter ones leave the leakage's current unsettled: the solve decides.)
        for (const double h : {1e-9, 1e-8}) {
            SCOPED_TRACE("Im = " + std::to_string(share) + " Vbulk/R, h = " + std::to_string(h * 1e9) + " ns");
            const double im = share * trickle;
            const bool rises = kBulk - kOpen * im > 0.0;
            const OracleStep on = StepAfterTheClampsEnd(true, im, h);
            const OracleStep off = StepAfterTheClampsEnd(false, im, h);
            // On, it carries forward current only where the winding rises; open, it is then
            // biased past its knee.
            EXPECT_EQ(on.forwardCurrent > 0.0, rises) << on.forwardCurrent;
            EXPECT_EQ(off.forwardVoltage > kKnee, rises) << off.forwardVoltage;
            // Held at -Rd·IL, the winding draws (Vbulk + Rd·IL)/R while the core's current falls
            // by Rd·IL·h/Lp (the jump through the leakage moves it by about 1 % of the trickle).
            const double held = kRd * kChoke;
            EXPECT_NEAR(on.forwardCurrent, (kBulk + held) / kOpen - im + held * h / kLp, 0.02 * trickle);
        }
    }
}

class ClampEndRule : public test_support::FirstConfigRun {
protected:
    void SetUp() override {
        FirstConfigRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Start());
        ctx_->pPrimaryInput->topology = 9;
        ctx_->inputCapacitor.inputVoltage = kBulk;
        ctx_->outputFilter[0].outputVoltage = kOutput;
        ctx_->outputChoke[0].chokeCurrent = kChoke;
    }
};

// The rule takes the oracle's choice at the clamp's end, from the core's current and the open
// resistance, the winding's turns and a core-loss conductance across it only scaling the open
// voltage; it leaves the forward rectifier to the solve where the choke is idle (the node at the
// output: a trickle of microamperes into it ends within picoseconds), where a driven channel
// stands in its place, and at the reset's end of a primary without a clamp.
TEST_F(ClampEndRule, TheForwardRectifierTakesTheCoreWhereTheOpenWindingRises) {
    struct Case {
        const char* name;
        int32_t topology;
        double share;  // the core's current over Vbulk/R
        int32_t freewheel, sync;
        double conductance;  // the core loss across the primary (S)
        int32_t forwardAfter;
    };
    const Case cases[] = {
        {"the core at rest", 9, 0.0, 1, 0, 0.0, 1},
        {"the core under the switch's trickle", 9, 0.9, 1, 0, 0.0, 1},
        {"the core over it", 9, 1.1, 1, 0, 0.0, 0},
        {"under it, a core loss across the winding", 9, 0.9, 1, 0, 0.05, 1},
        {"the choke idle", 9, 0.0, 0, 0, 0.0, 0},
        {"a driven forward channel", 9, 0.0, 1, 1, 0.0, 0},
        {"the two-switch reset's end", 1, 0.0, 1, 0, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ctx_->pPrimaryInput->topology = c.topology;
        ctx_->pSecondaryRectifierInput[0]->frequencyAnalysisFlagA = c.sync;
        ctx_->engine.loss.primaryConductance = c.conductance;
        PrimaryStateRec& pri = ctx_->primary;
        SecondaryRectifierStateRec& rs = ctx_->secondaryRectifier[0];
        pri.switchState = 1;
        pri.switch1Conducting = 0;
        pri.clampRectifierOn = IsPassiveClamp(c.topology);
        pri.clampRectifierOffRequest = IsPassiveClamp(c.topology);
        pri.resetRectifiersOn = !IsPassiveClamp(c.topology);
        pri.resetRectifiersOffRequest = !IsPassiveClamp(c.topology);
        pri.magnetizingCurrent = c.share * kBulk / ctx_->pSettings->openResistance;
        rs.rectifier1On = 0;
        rs.diodeConducting = c.freewheel;
        ASSERT_EQ(DeterminePrimarySwitchState(), 1);
        EXPECT_EQ(pri.switchState, 0);
        EXPECT_EQ(rs.rectifier1On, c.forwardAfter);
    }
}

}  // namespace

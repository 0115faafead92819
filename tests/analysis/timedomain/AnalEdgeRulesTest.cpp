// The rules that put a rectifier on at a switch edge without waiting for a solve, and the step
// rules around the edges, each at the limits it decides by: the freewheel rectifier at the
// turn-off (a choke's core-loss shunt that carries the choke, or whose node takes longer than the
// timers' resolution to fall), the forward one at the turn-on (a diode, not a driven channel, and
// only at the edge), the active clamp's freewheel at its turn-off only; the stub rule of the fast
// runs at its frequency limit, the reset diodes' current end, and the hand-over through a few
// nanohenries of leakage.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalInit.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/timedomain/AnalABCP.h"
#include "analysis/timedomain/AnalDABC.h"
#include "records/Utils.h"
#include "analysis/timedomain/AnalEdge.h"
#include "analysis/timedomain/AnalSetT.h"
#include "analysis/timedomain/AnalStepRules.h"
#include "analysis/timedomain/AnalTime.h"
#include "support/FirstConfigRun.h"

namespace {

class EdgeRules : public test_support::FirstConfigRun {
protected:
    void SetUp() override {
        FirstConfigRun::SetUp();
        ASSERT_NO_FATAL_FAILURE(Start());
        ctx_->inputCapacitor.inputVoltage = 48.0;
        ctx_->outputFilter[0].outputVoltage = 10.7;
        ctx_->outputChoke[0].chokeCurrent = 2.0;
        ctx_->outputChoke[0].windingVoltage = 0.0;
    }
    // The first output's leakage Ls - Mps²/Lp (H).
    double Leakage() const {
        const TransformerParams& t = ctx_->engine.xfmr;
        return t.ls[0] - t.mps[0] * t.mps[0] / t.lp;
    }
    void SetLeakage(double l) {
        TransformerParams& t = ctx_->engine.xfmr;
        t.ls[0] = t.mps[0] * t.mps[0] / t.lp + l;
    }
    // The winding's voltage the reset reverses, n·Vbulk, and the freewheel rectifier's clamp at
    // the choke current.
    double ResetVoltage() const {
        return std::fabs(ctx_->pOutputFilterInput[0]->secondaryTurns) / ctx_->pPrimaryInput->primaryTurns *
               ctx_->inputCapacitor.inputVoltage;
    }
    double Clamp() const {
        const RectifierDiode d = PositionDiode(*ctx_->pSecondaryRectifierInput[0], 1);
        return d.forwardVoltage + d.resistance * std::fabs(ctx_->outputChoke[0].chokeCurrent);
    }
    // A choke core-loss shunt of g (S) across output 1's choke.
    void SetChokeShunt(double g) {
        ctx_->engine.loss.chokeOn[0] = 1;
        ctx_->engine.loss.chokeConductance[0] = g;
    }
    // The switch turns off with the forward rectifier carrying the choke: does the freewheel
    // rectifier take it at once?
    int32_t FreewheelAtTurnOff() {
        RequestTurnOffWithForwardOn();
        SecondaryRectifierStateRec& rs = ctx_->secondaryRectifier[0];
        rs.diodeConducting = 0;
        EXPECT_EQ(DeterminePrimarySwitchState(), 1);
        EXPECT_EQ(ctx_->primary.switchState, 1);
        return rs.diodeConducting;
    }
};

// With a shunt g across the choke the freewheel rectifier conducts only when the choke's current
// is more than the shunt takes between the output and the clamp, I_L > g·(Vo + Vf'); even then
// its node falls to the clamp with tau = Llk·g over tau·ln((Vn + E)/(E - Vf')), and only a fall
// under the timers' resolution is taken at once. Each limit is tried just inside and outside.
TEST_F(EdgeRules, TheFreewheelTakesTheChokeAtTheTurnOffOnlyPastTheShunt) {
    EXPECT_EQ(FreewheelAtTurnOff(), 1);  // no shunt: at once

    // The shunt's limit, with a leakage so small that the fall is no bound.
    SetLeakage(1e-9);
    const double vo = 10.7, il = 2.0;
    const double atLimit = il / (vo + Clamp());
    ASSERT_GT(il, atLimit * (vo - Clamp()));
    SetChokeShunt(1.02 * atLimit);  // the shunt carries the choke: the node stays above the clamp
    EXPECT_EQ(FreewheelAtTurnOff(), 0);
    SetChokeShunt(0.98 * atLimit);
    EXPECT_EQ(FreewheelAtTurnOff(), 1);

    // The fall's limit, at the design's 2 uH of leakage: the node from Vn = Vo (no winding
    // voltage) towards -E, reaching -Vf' at the resolution.
    SetUp();
    const double e = ResetVoltage();
    const double fallPerTau = std::log((vo + e) / (e - Clamp()));
    const double atResolution = kTimerDue / (Leakage() * fallPerTau);
    ASSERT_GT(il, atResolution * (vo + Clamp()));
    SetChokeShunt(1.02 * atResolution);
    EXPECT_EQ(FreewheelAtTurnOff(), 0);
    SetChokeShunt(0.98 * atResolution);
    EXPECT_EQ(FreewheelAtTurnOff(), 1);
}

// The switch's turn-on biases a blocking forward diode past its knee at once; the step that
// takes the edge puts it on. Not a driven channel (its timers turn it on), and not on a later
// step of the on-time, where the solve decides.
TEST_F(EdgeRules, TheForwardDiodeComesOnWithTheSwitchOnlyAtTheEdge) {
    struct Case {
        const char* name;
        int32_t from, onRequest, sync, forwardAfter;
    };
    const Case cases[] = {
        {"turn-on from rest", 0, 1, 0, 1},
        {"turn-on cutting the reset short", 1, 1, 0, 1},
        {"turn-on, a driven forward channel", 0, 1, 1, 0},
        {"a later on-state step", 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PrimaryStateRec& pri = ctx_->primary;
        SecondaryRectifierStateRec& rs = ctx_->secondaryRectifier[0];
        ctx_->pSecondaryRectifierInput[0]->frequencyAnalysisFlagA = c.sync;
        pri.switchState = c.from;
        pri.switch1Conducting = c.from == 2;
        pri.switch1OnRequest = c.onRequest;
        rs.rectifier1On = 0;
        rs.diodeConducting = 1;
        ASSERT_EQ(DeterminePrimarySwitchState(), 1);
        EXPECT_EQ(pri.switchState, 2);
        EXPECT_EQ(rs.rectifier1On, c.forwardAfter);
    }
}

// The active clamp: its capacitor reverses the windings as its switch (or body diode) takes the
// primary current from switch 1, and the freewheel rectifier takes the choke then. Through the
// rest of the reset (the ring-back brings the forward rectifier on again) the solve decides.
TEST_F(EdgeRules, TheActiveClampsFreewheelComesOnAtItsTurnOffOnly) {
    struct Case {
        const char* name;
        int32_t from, offRequest, freewheelAfter;
    };
    const Case cases[] = {
        {"switch 1 turns off, the clamp's body diode takes the current", 2, 1, 1},
        {"a reset step with the forward rectifier on again", 3, 0, 0},
        {"a reset step with the clamp switch on", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ctx_->pPrimaryInput->topology = 7;
        PrimaryStateRec& pri = ctx_->primary;
        SecondaryRectifierStateRec& rs = ctx_->secondaryRectifier[0];
        pri.switchState = c.from;
        pri.switch1Conducting = c.from == 2;
        pri.switch1OffRequest = c.offRequest;
        pri.clampSwitchActive = c.from != 2;
        pri.primaryWindingCurrent = 0.5;
        rs.rectifier1On = 1;
        rs.diodeConducting = 0;
        ASSERT_EQ(DeterminePrimarySwitchState(), 1);
        EXPECT_TRUE(ResetInterval(pri.switchState));
        EXPECT_EQ(rs.diodeConducting, c.freewheelAfter);
    }
}

class StepRules : public EdgeRules {
protected:
    // The step DetermineTimeStep takes after a step of lastStep, the largest step `largest`.
    double Choose(double largest, double lastStep) {
        StepStateRec& step = ctx_->stepState;
        ctx_->pSettings->initialTimeStep = largest;
        step.nextTimeStep = largest;
        step.inverseTimeStepTermA = lastStep;
        const double before = step.time;
        EXPECT_EQ(DetermineTimeStep(), 1);
        return step.time - before;
    }
    void Quiet() {
        ControlStateRec& ctl = ctx_->control;
        ctl.clockVoltage = 2.0;
        ctl.clockSlope = 1e3;  // far from its turn
        ctl.pwmComparatorDifferential = -1.0;
        ctx_->engine.watch = StepWatchStore();
        ctx_->outputChoke[0].currentSlope = 0.0;
        ctx_->secondaryRectifier[0].rectifier1On = ctx_->secondaryRectifier[0].diodeConducting = 0;
    }
};

// A step that would end short of an edge timer by no more than the resolution goes halfway: in
// runs whose largest step is 12.5 ns or less, switching at 800 kHz and faster, the edge of
// 800 kHz itself included. Slower runs leave the stub.
TEST_F(StepRules, AStubBeforeAnEdgeIsLeftOnlyFrom800KilohertzUp) {
    struct Case {
        double largest;  // s: a hundredth of the period
        double expected;
    };
    const double past = 0.3e-9;  // the timer beyond the largest step, under the resolution
    const Case cases[] = {
        {1e-9, (1e-9 + past) / 2.0},            // 10 MHz
        {2.5e-9, (2.5e-9 + past) / 2.0},        // 4 MHz
        {1.0 / 3.05e8, (1.0 / 3.05e8 + past) / 2.0},  // 3.05 MHz
        {12.5e-9, (12.5e-9 + past) / 2.0},      // 800 kHz
        {12.6e-9, 12.6e-9},                     // 794 kHz: left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largest);
        Quiet();
        ctx_->engine.onEdgeTimer = c.largest + past;
        EXPECT_NEAR(Choose(c.largest, c.largest), c.expected, 1e-20);
    }
}

// In the reset the step ends where the reset path's current does: with a core-loss resistance
// across the primary (the two-switch and clamp variants) that is the terminal current, the
// winding's less what the resistance takes, with its own slope where a clamp's capacitor moves
// the voltage, with the winding's where the bulk holds it (two-switch); a reset winding carries
// the reset itself, its current the one that ends.
TEST_F(StepRules, TheResetStepEndsOnTheCurrentItsDiodesCarry) {
    struct Case {
        const char* name;
        int32_t topology;
        double expected;
    };
    // The terminal current 1 A falling at 20 A/us ends in 50 ns, the primary winding's at
    // 10 A/us in 100 ns, the reset winding's at 5 A/us in 200 ns; each proposal stops at 0.7 of
    // its end. The reset winding's own variant: no resistance across the primary's terminals.
    const Case cases[] = {
        {"two-switch: the terminal current at the winding's rate", 1, 0.7 * 1e-7},
        {"passive clamp: the terminal current", 9, 0.7 * 5e-8},
        {"reset winding: the winding's current", 3, 0.7 * 1e-7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Quiet();
        ctx_->pPrimaryInput->topology = c.topology;
        PrimaryStateRec& pri = ctx_->primary;
        EngineStore& st = ctx_->engine;
        st.loss.centreConductance = 1e-3;
        pri.switchState = 1;
        pri.transformerPrimaryCurrent = 1.0;
        st.terminalCurrentSlope = -2e7;
        pri.primaryWindingCurrent = 1.0;
        st.primaryCurrentSlope = -1e7;
        pri.resetWindingCurrent = 1.0;
        st.resetCurrentSlope = -5e6;
        EXPECT_NEAR(Choose(1e-7, 1e-7), c.expected, 1e-20);
    }
}

// At a switch edge with both rectifiers of an output conducting the outgoing one hands its
// current I over through the leakage in tc = Llk·I/(n·Vbulk): under the restart step the first
// step goes half of it. With 2 uH it is 83 ns, and the restart step stands; so it does where a
// reset's ring brings the forward rectifier back on (no switch edge).
TEST_F(StepRules, TheFirstStepOfAShortHandOverGoesHalfOfIt) {
    struct Case {
        const char* name;
        int32_t state;
        double leakage;
    };
    const Case cases[] = {
        {"turn-on, 1 nH", 2, 1e-9},
        {"turn-off, 1 nH", 1, 1e-9},
        {"turn-on, 10 nH", 2, 10e-9},
        {"turn-on, 2 uH", 2, 2e-6},
        {"a reset ringing the forward rectifier back on, 1 nH", 3, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Quiet();
        SetLeakage(c.leakage);
        EngineStore& st = ctx_->engine;
        ctx_->primary.switchState = c.state;
        ctx_->primarySnapshot.switchState = c.state == 1 ? 2 : 1;
        st.switchStateChanged = 1;
        ctx_->secondaryRectifier[0].rectifier1On = ctx_->secondaryRectifier[0].diodeConducting = 1;
        (c.state == 2 ? st.output[0].freewheelCurrent : st.output[0].forwardCurrent) = 2.0;
        const double tc = c.leakage * 2.0 / ResetVoltage();
        const bool edge = c.state != 3;
        EXPECT_NEAR(Choose(1e-7, 1e-7), edge && tc < 1e-9 ? tc / 2.0 : 1e-9, 1e-9 * 1e-9);
    }
}

// After the turn-off the reset diodes carry the forward rectifier's current reflected beside
// the magnetising current until that hand-over is done: their current falls with it, and its
// end is not the reset's. Once the forward current has ended the reset's own end counts.
TEST_F(StepRules, TheResetEndsOnlyOnceTheForwardHandOverIsDone) {
    Quiet();
    PrimaryStateRec& pri = ctx_->primary;
    EngineStore& st = ctx_->engine;
    SecondaryRectifierStateRec& rs = ctx_->secondaryRectifier[0];
    pri.switchState = 1;
    pri.resetRectifiersOn = 1;
    // The primary at 1.9 A falling at 65 A/ns: past its end within the event floor.
    pri.primaryWindingCurrent = 1.9;
    st.primaryCurrentSlope = -6.5e10;
    rs.rectifier1On = rs.diodeConducting = 1;
    st.output[0].forwardCurrent = 1.3;
    st.output[0].forwardSlope = -3e10;
    st.output[0].freewheelCurrent = 2.7;
    ASSERT_EQ(DetermineTimeStepAfterStep(), 1);
    EXPECT_EQ(pri.resetRectifiersOffRequest, 0);
    EXPECT_EQ(rs.rectifier1On, 0);  // the hand-over ends
    // The next step shows the reset's own current ending.
    pri.primaryWindingCurrent = 1e-4;
    st.primaryCurrentSlope = -1e9;
    st.output[0].forwardCurrent = 0.0;
    ASSERT_EQ(DetermineTimeStepAfterStep(), 1);
    EXPECT_EQ(pri.resetRectifiersOffRequest, 1);
}

}  // namespace

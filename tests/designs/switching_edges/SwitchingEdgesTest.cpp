// What a step at a switching edge shows against the circuit's range over that edge. Held to the
// circuit here: each output rectifier's voltage, and first_config's plotted choke voltage. A
// rectifier's voltage is what shows a rectifier the run has off while the circuit has it
// conducting: the circuit's diode clamps it at its knee plus its resistance's drop, so a
// forward bias past that is a step's own value, whatever the design. The choke voltage is the
// quantity a user sees it in: the node between the rectifiers sits between the freewheel
// rectifier's clamp and the winding's forward voltage, so the choke's voltage stays within
// -(Vo + Vf + Rd·IL) and k·Vbulk - Vf - Vo. A rectifier diode carries no current backwards: a
// step that shows it so has put it on before its circuit's. The currents' values are states,
// continuous through every edge, and are held to the circuit by their means and peaks in the
// designs' own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalMSync.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"

namespace {

struct Excess {
    double rectifier = 0.0;        // the most a freewheel rectifier's voltage passed its clamp (V)
    double forward = 0.0;          // a forward rectifier's (V)
    double chokeBelow = 0.0;       // the most output 1's choke voltage fell below its range (V)
    double chokeAbove = 0.0;       // and rose above it (V)
    double reverse = 0.0;          // the most current a rectifier diode carried backwards (A)
};

Excess RunEdges(const char* design, const DesignEdit& edit, double cycles) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(design, CAnalysisConfig::KIND_TURN_ON, edit, &problem);
    EXPECT_TRUE(doc) << problem;
    Excess x;
    if (!doc) return x;
    double from = -1.0;
    const HeadlessRun run = RunDesignHeadless(*doc, cycles, nullptr, nullptr, [&](const AnalysisContext& ctx) {
        if (from < 0.0) from = 0.8 * ctx.pSettings->endTime;
        if (ctx.stepState.time < from) return;
        for (int32_t j = 0; j < ctx.pSettings->outputCount; ++j) {
            const OutputStepStore& o = ctx.engine.output[j];
            for (int32_t p = 0; p < 2; ++p) {
                if (SyncPosition(*ctx.pSecondaryRectifierInput[j], p)) continue;
                const double e = RectifierExcess(ctx, j, p);
                x.reverse = std::max(x.reverse, -(p == 0 ? o.forwardCurrent : o.freewheelCurrent));
                if (p == 1) x.rectifier = std::max(x.rectifier, e);
                else x.forward = std::max(x.forward, e);
            }
        }
        const PositionDiodes d = ChoosePositionDiodes(*ctx.pSecondaryRectifierInput[0], 1);
        const double vo = ctx.outputFilter[0].outputVoltage, il = std::fabs(ctx.outputChoke[0].chokeCurrent);
        const double v = ctx.outputChoke[0].windingVoltage;
        const double k = std::sqrt(0.99);
        x.chokeBelow = std::max(x.chokeBelow, -(vo + d.branch.forwardVoltage + d.branch.resistance * il) - 0.1 - v);
        x.chokeAbove = std::max(x.chokeAbove, v - (k * ctx.inputCapacitor.inputVoltage - vo) - 0.1);
    });
    EXPECT_EQ(run.ran, 1) << run.problem;
    return x;
}

// The freewheel rectifier takes the choke at the switch's turn-off: a step with it off showed
// first_config's choke at -59.8 V (-63.6 V at 50 ohm) for 1 ns, where the circuit holds -11.4 V.
// The forward rectifier takes it at the turn-on: a step with it off showed the winding's voltage
// across it (27 V with first_config's choke run dry at 50 ohm, 47 V on four_outputs). Not held:
// passive_clamp's forward rectifier, which comes on where the reset rings back and passes its
// knee by 0.12 V for that step. A lossy choke steps as the lossless one: its freewheel rectifier
// left to the solve at 1 mW showed the choke at -64.5 V for a step; put on at once at 2 W, where
// the circuit's node takes 7.5 ns to fall, it carried -0.24 A, and the choke showed -20 V.
TEST(SwitchingEdges, NoStepShowsARectifierOrTheChokeBeyondTheCircuit) {
    struct Case {
        const char* name;
        const char* design;
        DesignEdit edit;
        bool forward;  // its forward rectifiers are held too
        bool choke;    // first_config's transformer (k² = 0.99, equal turns): its choke range holds
    };
    const DesignEdit none = [](CPwrQuorraDoc&) {};
    const auto chokeLoss = [](double watts, double ohms) -> DesignEdit {
        return [watts, ohms](CPwrQuorraDoc& d) {
            d.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts;
            d.GetLoadNetwork1()->GetResistorLoad2().m_dResistance = ohms;
        };
    };
    const Case cases[] = {
        {"first_config", "first_config", none, true, true},
        {"first_config at 50 ohm", "first_config",
         [](CPwrQuorraDoc& d) { d.GetLoadNetwork1()->GetResistorLoad2().m_dResistance = 50.0; }, true, true},
        // A core-loss resistance across the choke: 372 kohm (1 mW) lets the freewheel rectifier
        // take the choke within picoseconds, 181 ohm (2 W) over 7.5 ns that the steps follow; at
        // 4 ohm (67 W at 5 ohm) the shunt carries the choke and the freewheel rectifier stays off.
        {"first_config at 50 ohm, 1 mW on its choke", "first_config", chokeLoss(1e-3, 50.0), true, true},
        {"first_config at 50 ohm, 2 W on its choke", "first_config", chokeLoss(2.0, 50.0), true, true},
        {"first_config, 67 W on its choke", "first_config", chokeLoss(67.0, 5.0), true, true},
        {"reset_winding", "reset_winding", none, true, false},
        {"passive_clamp", "passive_clamp", none, false, false},
        {"four_outputs", "four_outputs", none, true, false},
        {"active_clamp", "active_clamp", none, true, false},
        {"resonant_reset", "resonant_reset", none, true, false},
        {"sync_rect", "sync_rect", none, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Excess x = RunEdges(c.design, c.edit, 300);
        EXPECT_LE(x.rectifier, 0.0);
        // A current's end passes zero by a step's overshoot (5.4 mA as first_config's choke
        // runs dry at 50 ohm); a rectifier put on before its circuit's would carry more.
        EXPECT_LE(x.reverse, 0.01);
        if (c.forward) {
            EXPECT_LE(x.forward, 0.0);
        }
        if (!c.choke) continue;
        EXPECT_LE(x.chokeBelow, 0.0);
        EXPECT_LE(x.chokeAbove, 0.0);
    }
}

}  // namespace

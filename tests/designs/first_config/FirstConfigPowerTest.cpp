// Where the first configuration's input power goes. Over whole periods of the steady state
// every stored energy returns, and what the bulk gives is what the load and the dissipating
// parts take:
//   Pin = Vbulk·Idraw = Pout + Pswitches + Psense + Preset diodes + Prect1 + Prect2 + Ptransition
// each part's power the mean of its voltage times its current (the switches' off resistance
// included). The transition loss is the edges' capacitive energy over the period, a figure
// the step computes beside the circuit and never draws from the bulk: with no capacitances
// but what the design's parts carry by default, a fraction of a milliwatt here.
//
// Each power is taken over a step as the mean of its values at the step's two ends. Taking the
// end value alone reads a current that ramps through the step half its rise too high: the
// on-time's primary ramp (0.6 A a step) and the hand-overs through the leakage (up to 1 A a
// step) then read 2 to 3 % more input power than the circuit takes, the whole of an apparent
// step loss L·di²/2 per step (v·i·h = (L·i² - L·i'²)/2 + L·(i - i')²/2 for an inductor stepped
// by L·(i - i') = h·v). The circuit itself loses nothing beside its parts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "designs/AnalHeadless.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/ForwardClosedForm.h"
#include "designs/first_config/FirstConfigLine.h"
#include "designs/PowerBudget.h"
#include "designs/StepEnergy.h"

namespace {

constexpr double kPeriod = 1e-5;

TEST(FirstConfigPower, InputPowerIsOutputAndParts) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("first_config", &problem);
    ASSERT_TRUE(doc) << problem;
    designs::PowerBudget budget(100 * kPeriod);
    double transition = -1.0;
    CRunFigures fig(400 * kPeriod - 100 * kPeriod);
    const HeadlessRun run = RunDesignHeadless(*doc, 400, nullptr, nullptr, [&](const AnalysisContext& ctx) {
        fig.Observe(ctx);
        const double h = ctx.stepState.inverseTimeStepTermA;
        const PrimaryStateRec& p = ctx.primary;
        const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[0];
        const double pin = ctx.inputCapacitor.inputVoltage * ctx.engine.bulkDraw;
        const double pout = ctx.outputFilter[0].outputVoltage * ctx.loadNetwork[0].loadCurrent;
        const double pparts = p.switch1Voltage * p.switch1Current + p.switch2Voltage * p.switch2Current +
                              p.currentSenseResistorVoltage * p.switch1Current + p.diode1Voltage * p.diode1Current +
                              p.diode2Voltage * p.diode2Current +
                              rs.rectifier1AnodeToCathodeVoltage * rs.rectifier1AnodeToCathodeCurrent +
                              rs.rectifierVoltage * rs.diodeCurrent;
        // The last 100 periods, from the first step that ends inside them.
        if (budget.Add(ctx.stepState.time, ctx.pSettings->endTime, h, pin, pout, pparts))
            transition = ctx.engine.periodTransitionLoss;
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    ASSERT_GT(budget.Span(), 99 * kPeriod);
    const double pin = budget.In(), pout = budget.Out(), pparts = budget.Parts();
    EXPECT_GE(transition, 0.0);
    EXPECT_LT(transition, 1e-3);
    EXPECT_NEAR(pin, pout + pparts + transition, 0.005 * pin);
    // The output: (10.69 V)²/5 ohm, some 22.8 W; the
    // parts: the diodes' drops at the 2.1 A load current dominate (0.7 V over the whole period
    // between the two rectifiers), some 1.5 W to 1.8 W.
    EXPECT_GT(pout, 22.0);
    EXPECT_GT(pparts, 1.5);
    EXPECT_LT(pparts, 1.8);

    // The line gives what the bulk passes on, its own resistance's loss beside it, and the
    // figures the user reads are the continuous circuit's.
    const double iline = fig.InputCurrentAverage();
    EXPECT_NEAR(fig.InputPower(), pin + 0.1 * iline * iline, 0.002 * pin);
    const designs::LineBalance cf = designs::FirstConfigLine();
    EXPECT_NEAR(iline, cf.current, 0.005 * cf.current);
    EXPECT_NEAR(fig.Efficiency(), cf.efficiency, 0.005 * cf.efficiency);
    EXPECT_NEAR(fig.DrawAverage(), pin / fig.BulkAverage(), 0.002 * fig.DrawAverage());
}

// Where a step of the size the run takes puts the energy a backward-Euler inductor or
// capacitor takes beyond its stored energy (StepEnergy.h): reading every power at the step's
// end, what the bulk gives is the outputs, the resistive parts and those step losses, to the
// watt's last few hundredths. They sit in the transformer (the magnetising ramps and the
// hand-overs through the leakage) and the choke; the capacitors take next to nothing.
TEST(FirstConfigPower, StepLossesCloseTheEndValueBalance) {
    struct Case {
        const char* design;
        double transformerAtLeast, chokeAtLeast;  // W
    };
    const Case cases[] = {{"first_config", 0.3, 0.1}, {"four_outputs", 0.5, 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign(c.design, &problem);
        ASSERT_TRUE(doc) << problem;
        StepEnergyLedger ledger;
        ledger.windowStart = 300 * kPeriod;
        double pin = 0.0, pout = 0.0, pparts = 0.0;
        const HeadlessRun run = RunDesignHeadless(*doc, 400, nullptr, nullptr, [&](const AnalysisContext& ctx) {
            ledger.Observe(ctx);
            const double h = ctx.stepState.inverseTimeStepTermA;
            if (ctx.stepState.time - h < ledger.windowStart) return;
            const PrimaryStateRec& p = ctx.primary;
            const TransformerParams& t = ctx.engine.xfmr;
            pin += ctx.inputCapacitor.inputVoltage * ctx.engine.bulkDraw * h;
            double parts = p.switch1Voltage * p.switch1Current + p.switch2Voltage * p.switch2Current +
                           p.currentSenseResistorVoltage * p.switch1Current + p.diode1Voltage * p.diode1Current +
                           p.diode2Voltage * p.diode2Current + t.rp * p.primaryWindingCurrent * p.primaryWindingCurrent;
            for (int32_t j = 0; j < ctx.pSettings->outputCount; ++j) {
                const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
                const OutputChokeStateRec& ch = ctx.outputChoke[j];
                const double is = ctx.engine.secondaryCurrent[j], ic = ctx.outputFilter[j].capacitorCurrent;
                parts += rs.rectifier1AnodeToCathodeVoltage * rs.rectifier1AnodeToCathodeCurrent +
                         rs.rectifierVoltage * rs.diodeCurrent + t.rs[j] * is * is +
                         ch.totalResistance * ch.chokeCurrent * ch.chokeCurrent +
                         ctx.pOutputFilterInput[j]->rippleResistance * ic * ic;
                pout += ctx.outputFilter[j].outputVoltage * ctx.loadNetwork[j].loadCurrent * h;
            }
            pparts += parts * h;
        });
        ASSERT_EQ(run.ran, 1) << run.problem;
        ASSERT_GT(ledger.span, 99 * kPeriod);
        pin /= ledger.span, pout /= ledger.span, pparts /= ledger.span;
        EXPECT_NEAR(pin, pout + pparts + ledger.Total(), 0.001 * pin);
        EXPECT_GT(ledger.Power(StepEnergyLedger::kTransformer), c.transformerAtLeast);
        EXPECT_GT(ledger.Power(StepEnergyLedger::kChoke), c.chokeAtLeast);
        EXPECT_LT(ledger.Power(StepEnergyLedger::kOutputCapacitor) + ledger.Power(StepEnergyLedger::kBulkCapacitor),
                  0.01);
    }
}

}  // namespace

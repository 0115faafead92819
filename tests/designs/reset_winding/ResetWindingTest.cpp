// The single switch with a reset winding end to end: the design written and read back, run as
// a turn-on transient until the output has settled, and measured over the last tenth of the
// run against the closed forms below.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "designs/PowerBudget.h"
#include "designs/AnalHeadless.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "resources/StringTable.h"
#include "designs/ForwardClosedForm.h"

namespace {

constexpr double kDuty = 0.25, kVf = 0.7;
constexpr double kTurnsRatio = 1.0;  // Np/Nr

#ifdef PQ_SANITIZE
constexpr double kCycles = 600;
#else
constexpr double kCycles = 1000;
#endif

TEST(ResetWinding, SettlesOnTheClosedForms) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("reset_winding", &problem);
    ASSERT_TRUE(doc) << problem;
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(*doc, kCycles, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;

    // The output is the first configuration's with one switch in the primary path: the reset
    // winding takes the primary's current at turn-off as the two-switch rectifiers do.
    const designs::ForwardSteadyState cf = designs::SolveForward(
        {48.0, 0.1, kDuty, 1e-5, 200e-6, 200e-6, 2e-6, 0.7, 0.01, 1e-3 + 1e-6, 100e-6 + 1e-10, 2e-6, 100e-6, 5.0});
    EXPECT_NEAR(fig.OutputAverage(), cf.vout, 0.01 * cf.vout);
    EXPECT_NEAR(fig.Duty(), kDuty, 0.002);

    // While the core resets, the reset rectifier holds the reset winding at -(Vbulk + Vf) and
    // the open primary follows it by Mpr/Lr = k·Np/Nr (k² = 0.99 here, the same coupling as
    // the secondary's), so the switch sits at
    //   Vsw = Vbulk + k·(Vbulk + Vf)·Np/Nr      (Vin·(1 + Np/Nr) for a tight core, no drop).
    // Its mean over the reset is a little lower: the reset starts with the secondary's
    // commutation, both output rectifiers holding the core lower through the leakage for
    // some 0.1 us of the 2.4 us, about 1 %; its peak is a little higher, by the rectifier's
    // and the winding's resistive drops.
    const double vbulk = fig.BulkAverage();
    const double k = std::sqrt(0.99);
    const double plateau = vbulk + k * (vbulk + kVf) * kTurnsRatio;
    EXPECT_GE(fig.SwitchPlateau(), plateau * 0.98);
    EXPECT_LE(fig.SwitchPlateau(), plateau * 1.002);
    EXPECT_NEAR(fig.SwitchVoltagePeak(), plateau, 0.01 * plateau);
    // The reset ends before the next turn-on: every on-time starts from no magnetising current.
    ASSERT_GT(fig.TurnOns(), 50);
    EXPECT_LT(fig.MagnetizingAtTurnOnSpread(), 1e-3);
    EXPECT_NEAR(fig.MagnetizingAtTurnOnLast(), 0.0, 1e-3);
    // Its reset rectifier blocks the bulk and the reset winding, some 96 V of its 100 V, in the
    // on-time: held open within its
    // rating, the run says nothing of a breakdown there.
    for (const std::string& m : run.messages) EXPECT_FALSE(ParseResetBreakdownNote(m, nullptr)) << m;
}

}  // namespace

namespace {

// The reset-winding converter on the saturating core of SaturatingChokeTest.cpp (200 uH to
// 0.3 A, 50 uH from 0.6 A): the magnetising current rises under the primary voltage Vp as
// dIm/dt = Vp/L(Im) through the knee,
//   t1 = L1·I1/Vp,  t2 = (L1 + L2)/2·(I2 - I1)/Vp,  Im = I2 + Vp·(D·T - t1 - t2)/L2,
// so the peak primary current is k·(IL + dIL/2) + Im, about 0.45 A above the unsaturated one.
// The reset winding saturates with the core in the same ratio and, at the same turns, returns
// the same volt-seconds, so the core still resets within the off-time. Run from its steady
// state; the lookup's lag across the knee as there (3.5 %).
TEST(ResetWinding, SaturatingCoreRaisesTheMagnetisingPeak) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildResetWinding(doc);
    SaturateTransformerCore(doc, 0.3);
    doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    doc.CheckAllSections();
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(doc, 60, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    const designs::ForwardSteadyState cf = designs::SolveForward(
        {48.0, 0.1, kDuty, 1e-5, 200e-6, 200e-6, 2e-6, 0.7, 0.01, 1e-3 + 1e-6, 100e-6 + 1e-10, 2e-6, 100e-6, 5.0});
    const double l1 = 200e-6, l2 = 50e-6, i1 = 0.3, i2 = 0.6, on = kDuty * 1e-5;
    const double t1 = l1 * i1 / cf.vp, t2 = (l1 + l2) / 2.0 * (i2 - i1) / cf.vp;
    ASSERT_LT(t1 + t2, on);
    const double peak = cf.k * (cf.il + cf.dil / 2.0) + i2 + cf.vp * (on - t1 - t2) / l2;
    EXPECT_NEAR(fig.PrimaryPeak(), peak, 0.035 * peak);
    EXPECT_GT(fig.PrimaryPeak(), cf.ipk + 0.3);
    EXPECT_NEAR(fig.OutputAverage(), cf.vout, 0.01 * cf.vout);
    ASSERT_GT(fig.TurnOns(), 3);
    EXPECT_LT(fig.MagnetizingAtTurnOnSpread(), 1e-3);
}

}  // namespace

namespace {

// Where reset_winding's input power goes. At the switch's turn-off the primary's leakage to the
// reset winding (2 uH) holds ½·L'·Ip² = 7.5 uJ, 0.75 W at 100 kHz: the drawn circuit has no
// part that takes it (the drain rings to 8.7 kV on its 0.2 pF, short of the switch's 10 kV
// breakdown, and the body diode and the reset winding return it to the bulk: AnalMPri.h, "The
// switch's turn-off"). So over whole periods of the steady state what the bulk gives is the
// load and the dissipating parts, each the mean of its voltage times its current over a step's
// two ends (as FirstConfigPowerTest.cpp):
//   Pin = Pout + Pswitch + Psense + Preset rectifier + Prect1 + Prect2 + Pwindings, choke, ESR
// Dropped in the switch instead, the leakage's energy leaves Pin 0.73 W (3 %) above the parts.
// The line then gives about 24.5 W: the drawn circuit stepped on the nodal oracle with every
// capacitance and breakdown takes 24.52 W (ResetWindingCircuitTest.cpp).
TEST(ResetWinding, InputPowerIsOutputAndParts) {
    constexpr double kPeriod = 1e-5;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("reset_winding", &problem);
    ASSERT_TRUE(doc) << problem;
    designs::PowerBudget budget(100 * kPeriod);
    CRunFigures fig(400 * kPeriod - 100 * kPeriod);
    const HeadlessRun run = RunDesignHeadless(*doc, 400, nullptr, nullptr, [&](const AnalysisContext& ctx) {
        fig.Observe(ctx);
        const double h = ctx.stepState.inverseTimeStepTermA;
        const PrimaryStateRec& p = ctx.primary;
        const TransformerParams& t = ctx.engine.xfmr;
        const double ir = Known(p.resetWindingCurrent) ? p.resetWindingCurrent : 0.0;
        const double pin = ctx.inputCapacitor.inputVoltage * ctx.engine.bulkDraw;
        double pout = 0.0;
        double pparts = p.switch1Voltage * p.switch1Current + p.currentSenseResistorVoltage * p.switch1Current +
                        p.senseAmpVoltage * p.resetRectifierAnodeToCathodeCurrent +
                        t.rp * p.primaryWindingCurrent * p.primaryWindingCurrent + ctx.engine.reset.rr * ir * ir;
        for (int32_t j = 0; j < ctx.pSettings->outputCount; ++j) {
            const SecondaryRectifierStateRec& rs = ctx.secondaryRectifier[j];
            const OutputChokeStateRec& ch = ctx.outputChoke[j];
            const double is = ctx.engine.secondaryCurrent[j], ic = ctx.outputFilter[j].capacitorCurrent;
            pparts += rs.rectifier1AnodeToCathodeVoltage * rs.rectifier1AnodeToCathodeCurrent +
                      rs.rectifierVoltage * rs.diodeCurrent + t.rs[j] * is * is +
                      ch.totalResistance * ch.chokeCurrent * ch.chokeCurrent +
                      ctx.pOutputFilterInput[j]->rippleResistance * ic * ic;
            pout += ctx.outputFilter[j].outputVoltage * ctx.loadNetwork[j].loadCurrent;
        }
        budget.Add(ctx.stepState.time, ctx.pSettings->endTime, h, pin, pout, pparts);
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    ASSERT_GT(budget.Span(), 99 * kPeriod);
    const double pin = budget.In(), pout = budget.Out(), pparts = budget.Parts();
    EXPECT_NEAR(pin, pout + pparts, 0.005 * pin) << "out " << pout << " parts " << pparts;
    EXPECT_NEAR(fig.InputPower(), 24.52, 0.01 * 24.52);
}

}  // namespace

namespace {

// The line power against the leakage between the primary and the reset winding (at 20 uH the
// reset winding's to the secondary too, which the others' 2 uH requires), the primary-secondary
// pair kept at 2 uH: the drawn circuit stepped on the nodal oracle with every capacitance and
// breakdown (ResetWindingCircuitTest.cpp) takes 24.50 W at 0.2 uH, 24.52 W at 2 uH and 25.45 W at
// 20 uH, where the secondary, tight to the primary, follows the drain's ring into its forward
// rectifier's 100 V breakdown (0.96 W) and holds the drain at about the switch's 10 kV. The run,
// which dropped ½·L'·Ip² in the switch, read 24.61, 25.25 and 25.65 W; handing it all to the reset
// winding, 24.68 W at 20 uH. It books the forward rectifier's breakdown as the circuit's (0.026 W
// at 2 uH, where only the ring's way back reaches it; 0.96 W at 20 uH).
TEST(ResetWinding, LinePowerIsTheCircuitsWhateverThePrimarysLeakageToTheReset) {
    struct Case {
        double shorted;    // H, primary to reset winding
        double secondary;  // H, secondary to reset winding
        double circuit;    // W
        const char* ring;  // what the run says of the drain's ring
        const char* rectifier;  // and of the forward rectifier's breakdown, where the ring reaches it
        bool switchPast;        // the switch reported past its 10 kV by some turn-off's ring
        const char* earlier = nullptr;  // and the turn-offs the ring's note says did so
    };
    // (At 2 uH the start-up's larger currents ring the drain past 10 kV before the steady state's
    // 8749 V: the note, which names the end's ring, says so beside the switch's box.)
    const Case cases[] = {{0.2e-6, 2e-6, 24.50, "up to 3215 V on its 0.2 pF", nullptr, false},
                          {2e-6, 2e-6, 24.52, "up to 8749 V on its 0.2 pF",
                           "drives the forward rectifier (D.1) of output 1 backwards to its breakdown voltage of 100 V, "
                           "which takes 0.0286 W",
                           true,
                           "Earlier in the run the ring was higher: at 52 turn-offs, from 0.1035 ms to 1.024 ms, it "
                           "reached the switch's breakdown voltage of 10000 V"},
                          {20e-6, 20e-6, 25.45, "up to 9914 V on its 0.2 pF",
                           "drives the forward rectifier (D.1) of output 1 backwards to its breakdown voltage of 100 V",
                           true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shorted);
        CPwrQuorraDoc doc;
        doc.OnNewDocument();
        BuildResetWinding(doc);
        SetResetWindingLeakage(doc, c.shorted, c.secondary);
        doc.CheckAllSections();
        CRunFigures fig(0.0);
        HeadlessRun run = RunDesignHeadless(doc, kCycles, &fig, nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        const std::string past = res::FindString(51039);
        EXPECT_EQ(std::erase_if(run.messages, [&](const std::string& m) { return m.rfind(past, 0) == 0; }),
                  c.switchPast ? 1u : 0u);
        EXPECT_NEAR(fig.InputPower(), c.circuit, 0.01 * c.circuit);
        EXPECT_NEAR(fig.OutputAverage(), 10.692, 0.001 * 10.692);
        // The graphs show the drain at the reset's level: the run names the ring's peak (the
        // closed form's, AnalMPri.h; ½·L'·Ip² on the switch's and the primary winding's 0.1 pF
        // each); at 20 uH, the ring clamped by the forward rectifier's breakdown on the primary's
        // leakage to the secondary and the reset winding, 9914 V (the circuit's 9886 V), just short
        // of the switch's 10 kV with the secondary held on the drain's way up.
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_NE(run.messages[0].find(c.ring), std::string::npos) << run.messages[0];
        EXPECT_EQ(run.messages[0].find("forward rectifier") != std::string::npos, c.rectifier != nullptr)
            << run.messages[0];
        if (c.rectifier) {
            EXPECT_NE(run.messages[0].find(c.rectifier), std::string::npos) << run.messages[0];
        }
        EXPECT_EQ(run.messages[0].find("Earlier in the run") != std::string::npos, c.switchPast) << run.messages[0];
        if (c.earlier) {
            EXPECT_NE(run.messages[0].find(c.earlier), std::string::npos) << run.messages[0];
        }
    }
}

}  // namespace

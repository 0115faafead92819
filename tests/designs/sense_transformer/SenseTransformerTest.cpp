// Every primary family sensed by a current transformer instead of a sense resistor: the power
// stage is the same but for the transformer in the switch path: its primary resistance (1 mohm
// beside the resistor's 1 uohm, 3 A for a quarter of the period: a drop under 5 mV in 48 V),
// its leakage (1 - k²)·Lp = 0.02·10 uH = 0.2 uH in series with the power transformer's primary,
// and its rectifier's drop reflected into the path, n·Vf = 0.0099·0.7 V = 7 mV while on. The
// leakage lengthens the turn-on commutation and divides the on-time's voltage
// (ForwardClosedForm.h with Lx = 0.2 uH): the first configuration's closed form puts the
// transformer-sensed output 0.58 % under its resistor twin at the same duty (the drop 0.014 %
// of it).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "designs/AnalHeadless.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/ForwardClosedForm.h"
#include "records/DbParts.h"

namespace {

#ifdef PQ_SANITIZE
constexpr double kCycles = 200;
#else
constexpr double kCycles = 400;
#endif

struct SenseRun {
    double output = 0.0, duty = 0.0;
    double senseDrop = 0.0;         // the sense rectifier's n·Vf in the primary path (V)
    double senseResistance = 0.0;   // the sense primary's effective resistance at the run's end (ohm)
};

SenseRun RunOutput(void (*build)(CPwrQuorraDoc&), int variant, const std::function<void(CTransformer&)>& setSense) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    build(doc);
    doc.GetPrimarySection()->SetTopology(WORD(variant));
    doc.CheckAllSections();
    if (setSense) {
        setSense(doc.GetPrimarySection()->GetCurrentSenseTransformer());
        doc.CheckAllSections();
    }
    CRunFigures fig(0.0);
    SenseRun r;
    const HeadlessRun run = RunDesignHeadless(doc, kCycles, &fig, nullptr, [&](const AnalysisContext& c) {
        const PrimaryInputRec& pi = *c.pPrimaryInput;
        if (!pi.currentSenseTransformerOn) return;
        const double n = pi.senseXfmrCoupling * std::sqrt(c.primary.senseXfmrInductance / pi.senseXfmrSecondaryNominal);
        r.senseDrop = n * pi.senseRectifierForwardVoltage;
        const InductorLoss& w = c.engine.loss.primarySense[kLossPrimarySenseWinding];
        r.senseResistance = w.on ? w.w.windingResistance : pi.senseXfmrWindingResistance;
    });
    EXPECT_EQ(run.ran, 1) << run.problem;
    r.duty = fig.Duty();
    r.output = fig.OutputAverage();
    return r;
}

// The output ratio of the transformer-sensed first configuration to its resistor twin, from
// the closed form: the primary path's resistance 2 mohm of switches plus the resistor's 1 uohm,
// or plus the transformer's primary resistance, its leakage and its rectifier's drop.
double ClosedFormRatio(double senseResistance, double senseDrop) {
    designs::ForwardCircuit resistor{48.0, 0.1, 0.25, 1e-5, 200e-6, 200e-6, 2e-6, 0.7, 0.01, 2e-3 + 1e-6,
                                     100e-6 + 1e-10, 2e-6, 100e-6, 5.0};
    designs::ForwardCircuit transformer = resistor;
    transformer.rpri = 2e-3 + senseResistance;
    transformer.primarySeries = (1.0 - 0.98) * 1e-5;
    transformer.primaryDrop = senseDrop;
    return designs::SolveForward(transformer).vout / designs::SolveForward(resistor).vout;
}

// Its windings' AC resistances down to their DC resistances (the least their editor takes), so
// that the path has its DC resistance.
void DcWindings(CTransformer& ct) {
    ct.m_dPrimaryAcResistance = ct.m_dPrimaryDcResistance;
    ct.m_dSecondaryAcResistance = ct.m_dSecondaryDcResistance;
}

}  // namespace

// The two switch is the closed form's own circuit. The other families share its output stage
// but not its turn-on: the clamps' intervals move the duty the commutation starts from, by up
// to 0.1 % of output. The resonant reset's ring-back also rings with the leakage in the primary
// path and pre-conducts the forward rectifier by more, which shortens the commutation: its
// continuous circuit sits 0.30 % under its twin, not 0.57 % (runs at steps of 1 ns and 0.5 ns,
// and 0.20 % by the resonant reset's closed form with the leakage in the primary).
TEST(SenseTransformer, EveryFamilyRunsAsItsSenseResistorTwinLessTheLeakage) {
    struct Case {
        const char* name;
        void (*build)(CPwrQuorraDoc&);
        int transformerVariant;
        double ownRatio;   // the family's own ratio, where the closed form's does not hold (0: it does)
        double tolerance;  // of the output
    };
    const Case cases[] = {
        {"two switch", &BuildFirstConfiguration, 0, 0.0, 0.0005},
        {"resonant reset", &BuildResonantReset, 4, 1.0 - 0.0030, 0.0015},
        {"active clamp", &BuildActiveClamp, 6, 0.0, 0.0015},
        {"passive clamp", &BuildPassiveClamp, 8, 0.0, 0.0015},
        {"reset winding", &BuildResetWinding, 2, 0.0, 0.0015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SenseRun withResistor = RunOutput(c.build, c.transformerVariant + 1, nullptr);
        const SenseRun withTransformer = RunOutput(c.build, c.transformerVariant, &DcWindings);
        EXPECT_NEAR(withTransformer.senseResistance, 1e-3, 1e-12);
        EXPECT_NEAR(withTransformer.senseDrop, 0.0099 * 0.7, 0.0005);
        const double closedForm = ClosedFormRatio(1e-3, withTransformer.senseDrop);
        EXPECT_NEAR(closedForm, 1.0 - 0.0058, 0.0002);
        const double ratio = c.ownRatio > 0.0 ? c.ownRatio : closedForm;
        EXPECT_NEAR(withTransformer.output, withResistor.output * ratio, c.tolerance * withResistor.output);
        EXPECT_NEAR(withTransformer.duty, withResistor.duty, 0.001);
    }
}

// The part's preset AC resistances (1 ohm on 1 mohm DC): the primary winding carries the switch's
// pulse (a quarter of the period), so its effective resistance (σ²·Rac + m²·Rdc)/b comes to
// 0.79 ohm, in series with the power transformer's primary: the closed form with it in the
// primary path puts the output 4.6 % under the resistor twin's (the run: within 0.01 % of it).
TEST(SenseTransformer, ItsPrimaryAcResistanceStandsInThePrimaryPath) {
    const SenseRun withResistor = RunOutput(&BuildFirstConfiguration, 1, nullptr);
    const SenseRun withTransformer = RunOutput(&BuildFirstConfiguration, 0, nullptr);
    ASSERT_GT(withTransformer.senseResistance, 0.6);
    ASSERT_LT(withTransformer.senseResistance, 0.9);
    const double ratio = ClosedFormRatio(withTransformer.senseResistance, withTransformer.senseDrop);
    EXPECT_LT(ratio, 0.97);
    EXPECT_NEAR(withTransformer.output, withResistor.output * ratio, 0.0005 * withResistor.output);
}

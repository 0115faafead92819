// Every primary family sensed by a current transformer instead of a sense resistor: the power
// stage is the same but for the transformer in the switch path: its primary resistance (1 mohm
// beside the resistor's 1 uohm, 3 A for a quarter of the period: a drop under 5 mV in 48 V)
// and its leakage (1 - k²)·Lp = 0.02·10 uH = 0.2 uH in series with the power transformer's
// primary. The leakage lengthens the turn-on commutation and divides the on-time's voltage
// (ForwardClosedForm.h with Lx = 0.2 uH): the first configuration's closed form puts the
// transformer-sensed output 0.57 % under its resistor twin at the same duty.
#include <gtest/gtest.h>

#include "analysis/timedomain/AnalFigures.h"
#include "designs/AnalHeadless.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/ForwardClosedForm.h"

namespace {

#ifdef PQ_SANITIZE
constexpr double kCycles = 200;
#else
constexpr double kCycles = 400;
#endif

double RunOutput(void (*build)(CPwrQuorraDoc&), int variant, double* duty) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    build(doc);
    doc.GetPrimarySection()->SetTopology(WORD(variant));
    doc.CheckAllSections();
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(doc, kCycles, &fig, nullptr);
    EXPECT_EQ(run.ran, 1) << run.problem;
    *duty = fig.Duty();
    return fig.OutputAverage();
}

// The output ratio of the transformer-sensed first configuration to its resistor twin, from
// the closed form: the primary path's resistance 2 mohm of switches plus the resistor's 1 uohm,
// or plus the transformer's 1 mohm and its leakage.
double ClosedFormRatio() {
    designs::ForwardCircuit resistor{48.0, 0.1, 0.25, 1e-5, 200e-6, 200e-6, 2e-6, 0.7, 0.01, 2e-3 + 1e-6,
                                     100e-6 + 1e-10, 2e-6, 100e-6, 5.0};
    designs::ForwardCircuit transformer = resistor;
    transformer.rpri = 2e-3 + 1e-3;
    transformer.primarySeries = (1.0 - 0.98) * 1e-5;
    return designs::SolveForward(transformer).vout / designs::SolveForward(resistor).vout;
}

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
    const double closedForm = ClosedFormRatio();
    EXPECT_NEAR(closedForm, 1.0 - 0.0057, 0.0002);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double ratio = c.ownRatio > 0.0 ? c.ownRatio : closedForm;
        double dutyResistor = 0.0, dutyTransformer = 0.0;
        const double withResistor = RunOutput(c.build, c.transformerVariant + 1, &dutyResistor);
        const double withTransformer = RunOutput(c.build, c.transformerVariant, &dutyTransformer);
        EXPECT_NEAR(withTransformer, withResistor * ratio, c.tolerance * withResistor);
        EXPECT_NEAR(dutyTransformer, dutyResistor, 0.001);
    }
}

}  // namespace

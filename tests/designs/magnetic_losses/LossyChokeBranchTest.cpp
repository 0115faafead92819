// A choke with a core loss: its winding carries its own current beside the core-loss
// resistance, and the parts in series with it (its sense resistor with that resistor's
// inductance, an unshunted skim inductor) carry the branch's. Fed the winding's current
// instead, each series inductance L sees a jump of g·V at every step, L·g·V/h of voltage that
// is no part of the circuit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "records/DbParts.h"

namespace {


struct Outputs {
    HeadlessRun run;
    double v[2] = {};
    double blocked = 0.0;  // output 1's freewheel rectifier: its largest reverse voltage (V)
};

Outputs RunOutputs(const char* design, int32_t kind, double cycles, const DesignEdit& set) {
    Outputs r;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(design, kind, set, &problem);
    if (!doc) {
        r.run.problem = problem;
        return r;
    }
    CRunFigures fig(FigureWindowStart(cycles * 1e-5));
    r.run = RunDesignHeadless(*doc, cycles, &fig, nullptr, [&r](const AnalysisContext& c) {
        r.blocked = std::max(r.blocked, -c.secondaryRectifier[0].rectifierVoltage);
    });
    for (int k = 0; k < 2; ++k) r.v[k] = fig.OutputAverage(k);
    return r;
}

void SetChokeLoss(CPwrQuorraDoc& doc, double watts) {
    doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts;
    if (doc.GetRequirements()->GetOutput(1)->IsEnabled())
        doc.GetOutputChoke2()->GetInductorOut1().m_dCorePowerLoss = watts;
}

// Output 1's choke of coupled_chokes with a 20 uH skim inductor in series; the mutual
// inductance checked again, as the section's dialog does.
void AddSkim(CPwrQuorraDoc& doc) {
    COutputChoke& choke = *doc.GetOutputChoke1();
    choke.SetTopology(1);
    choke.GetSkimInductor().m_dInductance = 20e-6;
    doc.CheckAllSections();
    doc.GetOutputChokeMutualInd()->CheckMutualInductance(FALSE);
}

}  // namespace

// Each case runs three versions of one circuit: with the choke's core loss; the same with a
// core loss of 1e-9 W on the skim inductor, whose shunt (some 1e11 ohm) is open, so that the
// skim carries its own current through the other code path; and without the choke's loss.
// The first two are the same circuit: within 0.1 %. The choke's shunt (about c/P = 1.3 kohm
// for 0.3 W) moves the output only at the edges, where the current it takes steps through the
// transformer's leakage: the forward edge rises in Llk/Rp, by less than (Von + Vf)·Llk/(Rp·T)
// = 47 V·2 uH/(1.3 kohm·10 us), 7 mV of the output, against the lossless design: within
// 0.5 %. Run as a turn-on, where the spurious L·g·V/h kept skim_choke from coming up at all
// (0.22 V). A rectifier that takes the choke over alone takes the branch's current too: the
// leakage handed the winding's instead, the skim carrying the branch's, the two were forced
// together in one step, 82 V across the blocking rectifier where the circuit puts the
// secondary's forward voltage; the shunt only slows the edges, so the largest reverse voltage
// stays within 2 % of the lossless design's.
TEST(LossyChokeBranch, TheSeriesPartsCarryTheBranchCurrent) {
    struct Case {
        const char* design;
        double cycles;
        int outputs;
        DesignEdit build;
    };
    const Case cases[] = {
        {"skim_choke", 600, 1, [](CPwrQuorraDoc&) {}},
        {"coupled_chokes", 600, 2, AddSkim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        const auto version = [&](double chokeLoss, double skimLoss) {
            return RunOutputs(c.design, CAnalysisConfig::KIND_TURN_ON, c.cycles, [&](CPwrQuorraDoc& doc) {
                c.build(doc);
                SetChokeLoss(doc, chokeLoss);
                doc.GetOutputChoke1()->GetSkimInductor().m_dCorePowerLoss = skimLoss;
            });
        };
        const Outputs lossy = version(0.3, 0.0), skimPath = version(0.3, 1e-9), lossless = version(0.0, 0.0);
        ASSERT_EQ(lossy.run.ran, 1) << lossy.run.problem;
        ASSERT_EQ(skimPath.run.ran, 1) << skimPath.run.problem;
        ASSERT_EQ(lossless.run.ran, 1) << lossless.run.problem;
        for (int k = 0; k < c.outputs; ++k) {
            SCOPED_TRACE(k + 1);
            EXPECT_NEAR(lossy.v[k], skimPath.v[k], 1e-3 * skimPath.v[k]);
            EXPECT_NEAR(lossy.v[k], lossless.v[k], 5e-3 * lossless.v[k]);
        }
        EXPECT_LT(lossy.blocked, 1.02 * lossless.blocked);
    }
}

// The sense resistor's inductance in series with magnetic_losses' lossy choke (0.5 W): 0,
// 0.1 nH (the design's) or 10 nH. Its L·dI/dt averages to nothing over a period, it sits
// outside the rectifiers' commutation loop, and the edge it slows, the shunt's current
// stepping through it, lasts L/Rp (13 ps at 10 nH, Rp about 790 ohm) of a 10 us period: none
// moves the steady output by more than 0.01 %. Fed the winding's current, the 0.1 nH alone
// moved it by 0.35 %.
TEST(LossyChokeBranch, TheSenseResistorsInductanceLeavesTheOutput) {
    const double esl[] = {0.0, 0.1e-9, 10e-9};
    double reference = 0.0;
    for (double l : esl) {
        SCOPED_TRACE(l);
        const Outputs r = RunOutputs("magnetic_losses", CAnalysisConfig::KIND_STEADY_STATE, 200,
                                     [l](CPwrQuorraDoc& doc) { doc.GetOutputChoke1()->GetSenseResistor().m_dEsl = l; });
        ASSERT_EQ(r.run.ran, 1) << r.run.problem;
        if (reference == 0.0) reference = r.v[0];
        EXPECT_NEAR(r.v[0], reference, 1e-4 * reference);
    }
}

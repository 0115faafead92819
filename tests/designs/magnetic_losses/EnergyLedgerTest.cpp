// The run's own energy ledger (AnalLossCheck.h) over a grid of core losses: on the transformer
// and on output 1's choke, from 1 % to 150 % of the design's lossless output power, on a design
// of each primary (two switches, passive clamp, active clamp, resonant reset, reset winding) and
// of each control (voltage mode, peak and average current, hysteretic), in both run kinds. Each
// cell is refused by name before a step, or runs with a ledger that closes: the line gives the
// outputs, the core losses and the stored energy's change, and the parts' other losses, which
// cannot be below zero. A run that makes energy (the reset winding's core at 7.5 W gave out 1.8
// times its line) says so by its gap and carries no core loss.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "resources/StringTable.h"
#include "support/SanitizedShare.h"

namespace {

constexpr double kPeriods = 400.0;

struct LedgerCell {
    const char* design;
    bool choke;    // output 1's choke, else the transformer
    double share;  // of the lossless output power
};

double* LossOf(CPwrQuorraDoc& doc, bool choke) {
    return choke ? &doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss
                 : &doc.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss;
}

struct LedgerRun {
    HeadlessRun run;
    EnergyLedger ledger;
    double output = 0.0;  // W, the run's figure
};

LedgerRun RunWithLoss(const char* design, int32_t kind, bool choke, double watts) {
    LedgerRun r;
    std::string problem;
    auto doc = OpenEditedDesign(design, kind, [&](CPwrQuorraDoc& d) { *LossOf(d, choke) = watts; }, &problem);
    if (!doc) {
        r.run.problem = problem;
        return r;
    }
    CRunFigures fig(0.0);
    r.run = RunDesignHeadless(*doc, kPeriods, &fig, nullptr,
                              [&](const AnalysisContext& ctx) { r.ledger = CoreLossEnergyLedger(ctx); });
    r.output = fig.OutputPower();
    return r;
}

bool SaysGap(const HeadlessRun& run) {
    const std::string mark = std::string(res::FindString(59130)).substr(0, 40);
    for (const std::string& m : run.messages)
        if (m.find(mark) != std::string::npos) return true;
    return false;
}

class EnergyLedgerGrid : public testing::TestWithParam<const char*> {};

TEST_P(EnergyLedgerGrid, ClosesOrTheLossIsRefused) {
    const char* design = GetParam();
    const LedgerRun lossless = RunWithLoss(design, CAnalysisConfig::KIND_TURN_ON, false, 0.0);
    ASSERT_GT(lossless.run.steps, 0) << lossless.run.problem;
    ASSERT_GT(lossless.output, 0.0);
    std::vector<LedgerCell> cells;
    for (const bool choke : {false, true})
        for (const double share : {0.01, 0.3, 1.5}) cells.push_back({design, choke, share});
    for (const LedgerCell& c : test_support::SanitizedShare(cells, 3)) {
        for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            const double watts = c.share * lossless.output;
            SCOPED_TRACE(std::string(c.choke ? "choke " : "transformer ") + std::to_string(watts) + " W, kind " +
                         std::to_string(kind));
            const LedgerRun r = RunWithLoss(design, kind, c.choke, watts);
            if (r.run.steps == 0) {
                // Refused before a step: by the part's name and its core loss.
                ASSERT_EQ(r.run.messages.size(), 1u) << r.run.problem;
                EXPECT_NE(r.run.messages.front().find("core loss"), std::string::npos) << r.run.messages.front();
                continue;
            }
            ASSERT_TRUE(r.ledger.measured);
            EXPECT_GT(r.ledger.core, 0.0);
            EXPECT_LE(r.ledger.Gap(), kEnergyLedgerShare * r.ledger.line)
                << "line " << r.ledger.line << " W, outputs " << r.ledger.outputs << " W, core " << r.ledger.core
                << " W, stored " << r.ledger.stored << " W";
            EXPECT_FALSE(SaysGap(r.run));
        }
    }
}

// Under the sanitizers every third cell of each design (test_support::SanitizedShare).
INSTANTIATE_TEST_SUITE_P(Primaries, EnergyLedgerGrid,
                         testing::Values("reset_winding", "first_config", "passive_clamp", "active_clamp",
                                         "resonant_reset"));
INSTANTIATE_TEST_SUITE_P(Controls, EnergyLedgerGrid,
                         testing::Values("closed_loop", "peak_current", "average_current", "hysteretic"));

}  // namespace

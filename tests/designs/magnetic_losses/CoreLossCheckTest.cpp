// The run checks its own core losses (AnalLossCheck.h): a held resistance that takes more than
// 3 % off its loss over the run's end fails the run, naming the part with both figures; a
// short turn-on still on its way says so instead and stands. A resistance is forced off its
// root through the held-point seam, as a search that ended in the wrong place would leave it.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/context/AnalPartNames.h"
#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/models/AnalMWind.h"
#include "analysis/frequency/AnalFSwp.h"
#include "analysis/timedomain/AnalThrd.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "platform/core/Format.h"
#include "platform/core/ReportSink.h"
#include "records/DbParts.h"
#include "resources/StringTable.h"
#include "support/SanitizedShare.h"

namespace {

// The factor the seam puts on every held resistance (1: as found).
double g_factor = 1.0;
void ScaleHeldPoint(MagneticLossStore::HeldPoint& p) {
    p.primary *= g_factor;
    for (double& r : p.choke) r *= g_factor;
}

struct ForcedPoint {
    explicit ForcedPoint(double factor) {
        g_factor = factor;
        SetHeldPointHook(&ScaleHeldPoint);
    }
    ~ForcedPoint() {
        SetHeldPointHook(nullptr);
        g_factor = 1.0;
    }
};

HeadlessRun RunWith(const char* design, int32_t kind, double cycles, const DesignEdit& edit, double factor,
                    TimeStepObserver observer = nullptr) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(design, kind, edit, &problem);
    if (!doc) {
        HeadlessRun r;
        r.problem = problem;
        return r;
    }
    ForcedPoint seam(factor);
    return RunDesignHeadless(*doc, cycles, nullptr, nullptr, std::move(observer));
}

DesignEdit ChokeLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts; };
}
DesignEdit TransformerLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = watts; };
}
DesignEdit PrimarySenseLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetPrimarySection()->GetCurrentSenseTransformer().m_dCorePowerLoss = watts; };
}

// The message's text up to its first figure the run gives: the part named (the loss entered
// where it comes before that figure).
std::string Opening(UINT id, const std::string& part, double watts) {
    std::string text = fw::Substitute(res::FindString(id), part, fw::Format("%.4g", watts));
    return text.substr(0, text.find('%'));
}

std::string AllMessages(const HeadlessRun& r) {
    std::string all;
    for (const std::string& m : r.messages) all += m + "\n";
    return all;
}

}  // namespace

// first_config's choke with 10 W and its transformer with 5 W, each as the search finds it and
// forced to half or twice its resistance (about twice or half the loss), in a steady state and
// in a turn-on long enough to have settled (its two windows at the end agree).
TEST(CoreLossCheck, AResistanceOffItsRootFailsTheRunByName) {
    struct Case {
        const char* what;
        DesignEdit edit;
        double watts;
        std::string part;
    };
    const Case cases[] = {
        {"choke", ChokeLoss(10.0), 10.0, LossPartName(LossPart::kChoke, 1)},
        {"transformer", TransformerLoss(5.0), 5.0, LossPartName(LossPart::kPowerTransformer, 0)},
    };
    for (const Case& c : cases)
        for (const int32_t kind : {CAnalysisConfig::KIND_STEADY_STATE, CAnalysisConfig::KIND_TURN_ON}) {
            const double cycles = kind == CAnalysisConfig::KIND_TURN_ON ? 1500 : 300;
            SCOPED_TRACE(std::string(c.what) + " kind " + std::to_string(kind));
            const HeadlessRun found = RunWith("first_config", kind, cycles, c.edit, 1.0);
            EXPECT_EQ(found.ran, 1) << found.problem;
            EXPECT_TRUE(found.messages.empty()) << AllMessages(found);
            for (const double factor : {0.5, 2.0}) {
                SCOPED_TRACE(factor);
                const HeadlessRun forced = RunWith("first_config", kind, cycles, c.edit, factor);
                EXPECT_NE(forced.ran, 1);
                ASSERT_EQ(forced.messages.size(), 1u) << AllMessages(forced);
                const std::string opening = Opening(59010, c.part, c.watts);
                EXPECT_EQ(forced.messages.front().substr(0, opening.size()), opening);
            }
        }
}

// load_step's steady state steps its load from 2 A to 3 A at 5 ms. The resistances are found at
// 2 A and held; the check judges the loss before the step, and past it the run's end, where the
// converter runs at 3 A and the core may take another loss, as a core would. A run that ends
// before the step, a turn-on (which plays no table), and the choke at 40 W (its end 0.1 % off)
// carry the loss without a word; the transformer's 30 W past the step, 3.1 % more, is said by
// the part's name to be held from before the step, with what the run's end took, measured here
// from the steps over its last tenth (the run's figures' window). Forced to twice its
// resistance the run fails by name on the figure before the step, and says no more.
TEST(CoreLossCheck, ALoadStepHoldsTheLossFromBeforeItsChangeAndSaysSo) {
    struct Case {
        const char* what;
        LossPart part;
        double watts;
        int32_t kind;
        double cycles;  // 0: the design's 20 ms; the step comes after 500
        bool noted;     // past the step, off by more than the check's share
    };
    const Case cases[] = {
        {"transformer", LossPart::kPowerTransformer, 30.0, CAnalysisConfig::KIND_STEADY_STATE, 0, true},
        {"transformer", LossPart::kPowerTransformer, 30.0, CAnalysisConfig::KIND_STEADY_STATE, 300, false},
        {"choke", LossPart::kChoke, 40.0, CAnalysisConfig::KIND_STEADY_STATE, 1000, false},
        {"choke", LossPart::kChoke, 40.0, CAnalysisConfig::KIND_TURN_ON, 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " kind " + std::to_string(c.kind) + " " + std::to_string(c.cycles));
        const bool choke = c.part == LossPart::kChoke;
        const std::string part = LossPartName(c.part, choke ? 1 : 0);
        double span = 0.0, energy = 0.0;
        const HeadlessRun r = RunWith("load_step", c.kind, c.cycles, choke ? ChokeLoss(c.watts) : TransformerLoss(c.watts),
                                      1.0, [&](const AnalysisContext& ctx) {
            if (ctx.stepState.time <= FigureWindowStart(ctx.pSettings->endTime)) return;
            const WindingLoss& w = choke ? ctx.engine.loss.choke[0] : ctx.engine.loss.primary;
            const double h = ctx.stepState.inverseTimeStepTermA;
            span += h;
            energy += w.conductance * w.voltagePrev * w.voltagePrev * h;
        });
        EXPECT_EQ(r.ran, 1) << r.problem;
        ASSERT_GT(span, 0.0);
        const double taken = energy / span;
        if (!c.noted) {
            EXPECT_TRUE(r.messages.empty()) << AllMessages(r);
            EXPECT_NEAR(taken, c.watts, kCoreLossCheckShare * c.watts);
            continue;
        }
        EXPECT_GT(std::fabs(taken / c.watts - 1.0), kCoreLossCheckShare) << taken;
        ASSERT_EQ(r.messages.size(), 1u) << AllMessages(r);
        const std::string& note = r.messages.front();
        const std::string opening = Opening(59092, part, c.watts);
        EXPECT_EQ(note.substr(0, opening.size()), opening);
        EXPECT_NE(note.find("at 0.005 s"), std::string::npos) << note;
        EXPECT_NE(note.find(fw::Format("the %.4g W entered", c.watts)), std::string::npos) << note;
        const double noted = std::atof(note.c_str() + note.find(" took ") + 6);
        EXPECT_NEAR(noted, taken, 3e-3 * taken) << note;
    }
    const HeadlessRun forced = RunWith("load_step", CAnalysisConfig::KIND_STEADY_STATE, 0, TransformerLoss(30.0), 2.0);
    EXPECT_NE(forced.ran, 1);
    ASSERT_EQ(forced.messages.size(), 1u) << AllMessages(forced);
    const std::string opening = Opening(59091, LossPartName(LossPart::kPowerTransformer, 0), 30.0);
    EXPECT_EQ(forced.messages.front().substr(0, opening.size()), opening);
    EXPECT_NE(forced.messages.front().find("at 0.005 s"), std::string::npos) << forced.messages.front();
}

// A turn-on that has not reached the point its resistance was found at takes another loss, as
// the core would, and the run stands, saying so by name: first_config ended in its soft start
// (40 periods, too short for two windows); closed_loop at 100 periods, its soft start not yet
// switching (duty 0: the choke took 6e-40 W, and nothing moved), and at 400, switching; uvlo
// at 20 ms, its bulk charging through 10 ohm with a 10 ms time constant (the choke takes 1.76 W
// of its 2 W, 1.80 W over the 2 ms before: moving by a seventh of the gap). The figure the note
// gives is what the choke took over the run's last tenth, measured here from the steps (a check over
// the run's last hundredth named closed_loop's figure at 400 periods well off it).
TEST(CoreLossCheck, ATurnOnOnItsWaySaysItHasNotReachedItsOperatingPoint) {
    struct Case {
        const char* design;
        double cycles;
    };
    for (const Case c : {Case{"first_config", 40}, Case{"closed_loop", 100}, Case{"closed_loop", 400},
                         Case{"uvlo", 2000}}) {
        SCOPED_TRACE(std::string(c.design) + " " + std::to_string(c.cycles));
        double span = 0.0, energy = 0.0;
        const HeadlessRun r = RunWith(c.design, CAnalysisConfig::KIND_TURN_ON, c.cycles, ChokeLoss(2.0), 1.0,
                                      [&](const AnalysisContext& ctx) {
            if (ctx.stepState.time <= FigureWindowStart(ctx.pSettings->endTime)) return;
            const WindingLoss& w = ctx.engine.loss.choke[0];
            const double h = ctx.stepState.inverseTimeStepTermA;
            span += h;
            energy += w.conductance * w.voltagePrev * w.voltagePrev * h;
        });
        EXPECT_EQ(r.ran, 1) << r.problem;
        ASSERT_EQ(r.messages.size(), 1u) << AllMessages(r);
        const std::string opening = Opening(59011, LossPartName(LossPart::kChoke, 1), 2.0);
        ASSERT_EQ(r.messages.front().substr(0, opening.size()), opening);
        // The last tenth is the check's window where it holds 16 periods.
        if (c.cycles >= 160 && span > 0.0 && energy / span > 1e-3) {
            const double noted = std::atof(r.messages.front().c_str() + r.messages.front().find(" took ") + 6);
            EXPECT_NEAR(noted, energy / span, 3e-3 * energy / span) << r.messages.front();
        }
    }
}

// A run whose bulk still moves has not reached its operating point, however little what the
// resistance takes moves from quarter to quarter: uvlo's bulk charges through the line's 10 ohm
// with a time constant of some 10 ms, and its choke held at twice its resistance takes some half
// of its 2 W. At 40 ms the bulk still rises over 1 % of itself across the later quarter while the
// loss moves by less than a twentieth of its gap: the run says it is on its way (judged by the
// quarters alone it failed from 30 to 50 ms as a run of another loss, as acl's turn-on with its
// bulk running down failed at 99.96 kHz and was on its way at 100 kHz, one state). At 80 ms it
// has settled and fails by name.
TEST(CoreLossCheck, ARunWhoseBulkStillMovesIsOnItsWay) {
    struct Case {
        double cycles;
        UINT message;
    };
    for (const Case c : {Case{4000, 59011}, Case{8000, 59010}}) {
        SCOPED_TRACE(c.cycles);
        const HeadlessRun r = RunWith("uvlo", CAnalysisConfig::KIND_TURN_ON, c.cycles, ChokeLoss(2.0), 2.0);
        ASSERT_EQ(r.messages.size(), 1u) << AllMessages(r) << r.problem;
        const std::string opening = Opening(c.message, LossPartName(LossPart::kChoke, 1), 2.0);
        EXPECT_EQ(r.messages.front().substr(0, opening.size()), opening) << r.messages.front();
    }
}

// A sweep runs about the operating point: what the held resistance took over the whole sweep
// is judged as a steady state's (first_config's input-to-output response at 1.6 kHz, 5 W on the
// transformer).
TEST(CoreLossCheck, ASweepOffItsRootFailsByName) {
    for (const double factor : {1.0, 0.5}) {
        SCOPED_TRACE(factor);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc =
            OpenEditedDesign("first_config", CAnalysisConfig::KIND_INPUT_TO_OUTPUT, TransformerLoss(5.0), &problem);
        ASSERT_TRUE(doc) << problem;
        CFreqDomainStimulusCfg& stimulus = doc->GetAnalysisConfig()->GetStimulusCfg();
        stimulus.m_dAmplitude = 1.0;
        stimulus.m_dStartFrequency = stimulus.m_dStopFrequency = 1600.0;
        doc->CheckAllSections();
        InstallFrequencyDrivers();
        SweepPoints sink{1600.0, 6400.0};
        ForcedPoint seam(factor);
        const HeadlessRun r = RunDesignHeadless(*doc, 0, nullptr, &sink);
        if (factor == 1.0) {
            EXPECT_EQ(r.ran, 1) << r.problem;
            EXPECT_TRUE(r.messages.empty()) << AllMessages(r);
            continue;
        }
        EXPECT_NE(r.ran, 1);
        ASSERT_EQ(r.messages.size(), 1u) << AllMessages(r);
        const std::string opening = Opening(59010, LossPartName(LossPart::kPowerTransformer, 0), 5.0);
        EXPECT_EQ(r.messages.front().substr(0, opening.size()), opening);
    }
}

// A loss far beyond what any resistance across the winding takes is refused before the run by
// the part's own name, in both kinds, not as a design without an operating point.
// Each cell in each kind is its own test: a cell's searches take up to a minute in a Debug build.
struct BeyondReach {
    const char* design;
    const char* what;
    double watts;
    UINT message;
    std::string part;
    DesignEdit (*loss)(double);
    bool bothKinds;  // refused alike in a turn-on (the search is the same for every kind)
    double least = 0.0;  // W: the figure named at least, near the most the part takes
    double highest = HUGE_VAL;  // W: and at most, where the most is known
    int32_t kind = CAnalysisConfig::KIND_STEADY_STATE;
};
// ctest lists a parameter with its test: its figures, not its bytes (which hold addresses).
void PrintTo(const BeyondReach& c, std::ostream* os) {
    *os << c.design << " " << c.what << " " << c.watts << " W kind " << c.kind;
}

std::vector<BeyondReach> BeyondReachCells() {
    const BeyondReach cases[] = {
        {"first_config", "transformer", 1e5, 58994, LossPartName(LossPart::kPowerTransformer, 0), &TransformerLoss, true},
        {"first_config", "choke", 1e5, 58978, LossPartName(LossPart::kChoke, 1), &ChokeLoss, true},
        {"closed_loop", "choke", 1000.0, 58978, LossPartName(LossPart::kChoke, 1), &ChokeLoss, false, 59.5},
        // 4.03 W at most near 37 ohm while the converter runs; the 16.5 W the least resistances
        // take is its current limit's, which stops the converter (its output at millivolts), and
        // no core loss.
        {"current_limit", "transformer", 20.0, 58994, LossPartName(LossPart::kPowerTransformer, 0), &TransformerLoss,
         false, 3.95, 4.1},
        // Its probes far beyond reach, measured loosely, named 95 W; settled it takes 42.2 W at
        // most, at the edge of a resistance that stops the converter.
        {"uvlo", "transformer", 600.0, 58994, LossPartName(LossPart::kPowerTransformer, 0), &TransformerLoss, false,
         41.0},
        // A trial that pulled its bulk down to the lockout's turn-off level, measured on as the bulk
        // recharged and the drive came back, took 52.6 W on its way, which it named; 52 W was
        // then refused naming 42.1 W.
        {"uvlo", "transformer", 1000.0, 58994, LossPartName(LossPart::kPowerTransformer, 0), &TransformerLoss, false,
         41.0},
        // 65 W at most, near 3.5 ohm; the walk down from it read 377 W once, loosely, near 1.2 mohm
        // (0.06 W 0.1 % away), and refused it as a step between 0 W and 377 W.
        {"resonant_reset", "choke", 65.65, 58978, LossPartName(LossPart::kChoke, 1), &ChokeLoss, false, 64.5, 65.5},
        // 0.2799 W at most, settled from its start (the run itself 0.2796-0.2798 W); trials run on
        // from one another stood at 0.2895 W, and it named 0.29 W. Named with the search's
        // tolerance above what its trial at the top took (0.2806 W): 0.282 W.
        {"sense_droop", "sense transformer", 0.6166, 58994, LossPartName(LossPart::kPrimarySense, 0), &PrimarySenseLoss,
         false, 0.2786, 0.2828},
        // 5.45 W at most (5.40 W carried in both kinds, 5.51 W refused): each trial run on from the
        // last carried its hysteretic window's slow filter where the last resistance balanced it,
        // c drifted 20 % over 15,000 periods, and it named 5.27 W.
        {"hysteretic", "choke", 616.0, 58978, LossPartName(LossPart::kChoke, 1), &ChokeLoss, false, 5.40, 5.50},
        // 61.0 W at most, near 4.8 ohm; the walk down from it measured resistances near a short,
        // whose c was still falling where the load's step ends the windows, as taking up to
        // 186 W, and refused it as a step between 54.7 W and 79.3 W, figures no run carries.
        {"load_step", "choke", 61.7, 58978, LossPartName(LossPart::kChoke, 1), &ChokeLoss, false, 60.5, 61.5},
    };
    std::vector<BeyondReach> cells;
    for (const BeyondReach& c : cases)
        for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            if (kind == CAnalysisConfig::KIND_TURN_ON && !c.bothKinds) continue;
            cells.push_back(c);
            cells.back().kind = kind;
        }
    return cells;
}

class LossBeyondReach : public ::testing::TestWithParam<BeyondReach> {};

TEST_P(LossBeyondReach, IsRefusedByThePartsName) {
    const BeyondReach& c = GetParam();
    const int32_t kind = c.kind;
    const HeadlessRun r = RunWith(c.design, kind, 20, c.loss(c.watts), 1.0);
    EXPECT_NE(r.ran, 1);
    EXPECT_EQ(r.steps, 0);
    ASSERT_EQ(r.messages.size(), 1u) << AllMessages(r);
    // The most a resistance took follows the part's name; the words before it are the part's own.
    std::string part = res::FindString(c.message);
    part = fw::Substitute(part.substr(0, part.find("%2")), c.part);
    const std::string& text = r.messages.front();
    ASSERT_EQ(text.substr(0, part.size()), part);
    // That figure is the most the part takes, whatever the loss: a user who stays a
    // hundredth under it is carried, and one a hundredth over it is refused (it named
    // 60.6 W for closed_loop's choke at 1000 W, the most of the trials that loss needed,
    // and 61 W was carried).
    if (c.bothKinds) return;
    const double most = std::atof(text.c_str() + part.size());
    ASSERT_GT(most, c.least) << text;
    EXPECT_LT(most, c.highest) << text;
    const HeadlessRun under = RunWith(c.design, kind, 20, c.loss(0.99 * most), 1.0);
    EXPECT_GT(under.steps, 0) << AllMessages(under);
    for (const std::string& m : under.messages) EXPECT_EQ(m.find("more than its core can lose"), std::string::npos) << m;
    const HeadlessRun over = RunWith(c.design, kind, 20, c.loss(1.01 * most), 1.0);
    EXPECT_EQ(over.steps, 0) << AllMessages(over);
}

// Named by the design, the part, the loss and the kind: resonant_reset_choke_65p65W_steady.
// Under the sanitizers every third cell (test_support::SanitizedShare).
INSTANTIATE_TEST_SUITE_P(CoreLossCheck, LossBeyondReach,
                         ::testing::ValuesIn(test_support::SanitizedShare(BeyondReachCells(), 3)),
                         [](const ::testing::TestParamInfo<BeyondReach>& info) {
                             std::string name = fw::Format("%s_%s_%gW_%s", info.param.design, info.param.what,
                                                           info.param.watts,
                                                           info.param.kind == CAnalysisConfig::KIND_TURN_ON ? "turn_on"
                                                                                                           : "steady");
                             for (char& ch : name)
                                 if (ch == '.') ch = 'p';
                                 else if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') ch = '_';
                             return name;
                         });

// A search's trial puts the held point across the windings: the state records show the
// resistance the step's conductance stands for, and the open resistance where none is held.
TEST(CoreLossCheck, ATrialsHeldPointIsWhatTheStateShows) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc =
        OpenEditedDesign("first_config", CAnalysisConfig::KIND_STEADY_STATE,
                         [](CPwrQuorraDoc& d) {
                             TransformerLoss(5.0)(d);
                             ChokeLoss(10.0)(d);
                             d.GetOutputChoke1()->GetInductorOut1().m_dAcResistance = 1.0;
                         },
                         &problem);
    ASSERT_TRUE(doc) << problem;
    fw::RecordingSink quiet;
    fw::ScopedReportSink scoped(&quiet);
    ASSERT_TRUE(doc->PrepareAnalysis());
    {
        AnalysisRun run(doc->GetThreadParams());
        AnalysisContext& c = *run.Context();
        const double open = c.pSettings->openResistance;
        struct Point {
            double primary, choke;
        };
        for (const Point p : {Point{700.0, 4.0}, Point{0.0, 0.0}, Point{700.0, 0.0}}) {
            SCOPED_TRACE(std::to_string(p.primary) + " / " + std::to_string(p.choke));
            ResetMagneticLosses(c);
            c.engine.loss.point.primary = p.primary;
            c.engine.loss.point.choke[0] = p.choke;
            HoldCoreLossPoint(c);
            EXPECT_EQ(c.primary.primaryOpenResistance, p.primary > 0.0 ? p.primary : open);
            EXPECT_EQ(c.outputChoke[0].parallelResistance, p.choke > 0.0 ? p.choke : open);
            EXPECT_EQ(c.engine.loss.primaryConductance, p.primary > 0.0 ? 1.0 / p.primary : 0.0);
            EXPECT_EQ(c.engine.loss.chokeConductance[0], p.choke > 0.0 ? 1.0 / p.choke : 0.0);
        }
    }
    doc->EndAnalysis();
}

// hysteretic's choke takes 5.45 W at most, near 63 ohm. Above it every loss is refused naming
// that figure, in either kind: its comparator left the state under a trial creeping a few
// ten-thousandths of its scale a window, the trials ran their windows out, and the search's
// periods ran out before its section narrowed (6.2 W ran and failed its check after the run,
// 13.3 W likewise; others named 4.7 to 5.3 W). A user a hundredth under the figure is carried.
// Some ten seconds in a Release build: the searches near the peak are what is judged.
TEST(CoreLossCheck, AHystereticChokePastItsPeakIsRefusedNamingThePeakInEitherKind) {
    const std::string part = [] {
        const std::string text = res::FindString(58978);
        return fw::Substitute(text.substr(0, text.find("%2")), LossPartName(LossPart::kChoke, 1));
    }();
    const auto named = [&](const HeadlessRun& r) {
        if (r.steps != 0 || r.messages.size() != 1 || r.messages.front().substr(0, part.size()) != part) return 0.0;
        return std::atof(r.messages.front().c_str() + part.size());
    };
    struct Case {
        double watts;
        int32_t kind;
    };
    double most = 0.0;
    for (const Case c : {Case{6.166, CAnalysisConfig::KIND_TURN_ON}, Case{6.166, CAnalysisConfig::KIND_STEADY_STATE},
                         Case{2000.0, CAnalysisConfig::KIND_STEADY_STATE}}) {
        SCOPED_TRACE(std::to_string(c.watts) + " W, kind " + std::to_string(c.kind));
        const HeadlessRun r = RunWith("hysteretic", c.kind, 20, ChokeLoss(c.watts), 1.0);
        const double figure = named(r);
        EXPECT_NEAR(figure, 5.45, 0.05) << AllMessages(r);
        most = std::fmax(most, figure);
    }
    ASSERT_GT(most, 0.0);
    const HeadlessRun under = RunWith("hysteretic", CAnalysisConfig::KIND_STEADY_STATE, 20, ChokeLoss(0.99 * most), 1.0);
    EXPECT_GT(under.steps, 0) << AllMessages(under);
    const HeadlessRun over = RunWith("hysteretic", CAnalysisConfig::KIND_STEADY_STATE, 20, ChokeLoss(1.01 * most), 1.0);
    EXPECT_NEAR(named(over), most, 0.01 * most) << AllMessages(over);
}

// A two-switch converter driven past its reset limit: the two primary rectifiers reset the
// core at the bulk voltage, as fast as the switches set it, so a duty over 0.5 leaves part
// of the magnetising current in the core each cycle and it grows cycle by cycle. The run
// must show that walk, not hide it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "analysis/timedomain/AnalFigures.h"
#include "designs/AnalHeadless.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"
#include "designs/EdgeScan.h"
#include "resources/StringTable.h"

namespace {

TEST(CoreWalk, MagnetisingCurrentGrowsWhenTheDutyExceedsTheResetLimit) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildFirstConfiguration(doc);
    // Duty (VRef - 1 V)·0.9/2 V = 0.6: set for 1.5 us, reset in at most 4 us of the 10 us.
    doc.GetVoltageErrorAmp()->GetVoltageSourceVRef().m_dDCMagnitude = 1.0 + 0.6 * 2.0 / 0.9;
    doc.CheckAllSections();
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(doc, 30, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    EXPECT_NEAR(fig.Duty(), 0.6, 0.01);
    // Each cycle leaves (Vp·D - (Vbulk + 2·Vf)·(1 - D))·T/Lp more in the core, the set at the
    // winding voltage against the reset through both rectifiers: (48·0.6 - 49.4·0.4)·10 us/
    // 200 uH = 0.45 A; the growing current's drop in the line and the switches takes some of
    // the winding voltage, so the bound below is wide. Measured at each turn-on over the last
    // three cycles of the run.
    ASSERT_GE(fig.TurnOns(), 3);
    const double growth = (fig.MagnetizingAtTurnOnLast() - fig.MagnetizingAtTurnOnFirst()) / (fig.TurnOns() - 1);
    EXPECT_GT(growth, 0.45 * 0.85);
    EXPECT_LT(growth, 0.45 * 1.05);
    // The run says so, once, however many cycles it walks.
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], res::FindString(58700));
}

// At the reset limit's safe side the same converter resets every cycle and nothing is said
// (the regression designs show the same through their start-ups).
TEST(CoreWalk, NoWarningWhileTheResetKeepsUp) {
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildFirstConfiguration(doc);
    doc.GetVoltageErrorAmp()->GetVoltageSourceVRef().m_dDCMagnitude = 1.0 + 0.45 * 2.0 / 0.9;
    doc.CheckAllSections();
    const HeadlessRun run = RunDesignHeadless(doc, 30, nullptr, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
}

// A steady state of the same converter: past its reset limit it has no periodic point, and its
// start's stabilisation periods see the core walk from the first period's end on. That is the
// steady state's only word where its sources change within the run (the repeat check judges no
// run past a table's change): the reference steps by a microvolt at 0.1 ms, ten periods into the
// run's 300. Either initialisation walks, each told of its own stabilisation's period starts, and
// the walk is measured from the first period's end (from the last one's, a period's move is no
// walk). At the safe side the core resets every period and nothing is said.
struct SteadyWalk {
    int32_t init;
    double duty;
    bool saysUnsettled;
};

void PrintTo(const SteadyWalk& c, std::ostream* os) {
    *os << (c.init == CAnalysisConfig::INIT_FAST ? "fast" : "precise") << " start, duty " << c.duty;
}

class CoreWalkSteady : public ::testing::TestWithParam<SteadyWalk> {};

TEST_P(CoreWalkSteady, AWalkingCoreIsSaidWhereNoOtherRuleJudges) {
    const SteadyWalk& c = GetParam();
    CPwrQuorraDoc doc;
    doc.OnNewDocument();
    BuildFirstConfiguration(doc);
    CCrntVoltSource& ref = doc.GetVoltageErrorAmp()->GetVoltageSourceVRef();
    ref.m_dDCMagnitude = 1.0 + c.duty * 2.0 / 0.9;
    ref.m_Transient.DeleteAll();
    const double points[][2] = {{0.0, 0.0}, {1e-4, 0.0}, {1.0001e-4, 1e-6}};
    for (int i = 0; i < 3; ++i) {
        CObTimeMagnitude p;
        p.m_dTime = points[i][0];
        p.m_dMagnitude = points[i][1];
        ref.m_Transient.AddCopy(i, p);
    }
    doc.GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_STEADY_STATE);
    doc.GetAnalysisConfig()->m_nInitMode = c.init;
    doc.CheckAllSections();
    const HeadlessRun run = RunDesignHeadless(doc, 300, nullptr, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    std::string all;
    for (const std::string& m : run.messages) all += m + "\n";
    EXPECT_EQ(std::any_of(run.messages.begin(), run.messages.end(), SaysUnsettled), c.saysUnsettled) << all;
}

INSTANTIATE_TEST_SUITE_P(CoreWalk, CoreWalkSteady,
                         ::testing::Values(SteadyWalk{CAnalysisConfig::INIT_SLOW_PRECISE, 0.6, true},
                                           SteadyWalk{CAnalysisConfig::INIT_FAST, 0.6, true},
                                           SteadyWalk{CAnalysisConfig::INIT_SLOW_PRECISE, 0.45, false},
                                           SteadyWalk{CAnalysisConfig::INIT_FAST, 0.45, false}),
                         [](const ::testing::TestParamInfo<SteadyWalk>& info) {
                             return std::string(info.param.init == CAnalysisConfig::INIT_FAST ? "fast" : "precise") +
                                    (info.param.duty > 0.5 ? "_past_reset_limit" : "_resetting");
                         });

// A drive held on through whole periods (a duty of 1) has no turn-on to judge a walk at, and the
// core never resets: the turn-on says so as its steady state does. A clocked loop's sawtooth
// always ends the pulse (its rising share is below 100 %); hysteretic control has no such end:
// hysteretic_caps as stored before its sense's bias (V Bias 1 V through 10 kohm onto 10 ohm, a
// sense diode without drop) sticks its drive on, its primary at some hundred amperes. The design
// as it is regulates and says nothing.
struct HeldOn {
    bool storedBeforeBias;
    bool says;
};

void PrintTo(const HeldOn& c, std::ostream* os) {
    *os << "hysteretic_caps" << (c.storedBeforeBias ? " as stored before its sense's bias" : "");
}

class CoreWalkHeldOn : public ::testing::TestWithParam<HeldOn> {};

TEST_P(CoreWalkHeldOn, ADriveHeldOnSaysTheCoreDoesNotReset) {
    const HeldOn& c = GetParam();
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("hysteretic_caps", &problem);
    ASSERT_TRUE(doc) << problem;
    if (c.storedBeforeBias) {
        C1StgOutputFilter& f1 = *doc->Get1StgOutputFilter1();
        f1.GetResistorCapSense().m_dResistance = 10.0;
        f1.GetResistorBias1().m_dResistance = 10e3;
        f1.GetVoltageSourceVBias().m_dDCMagnitude = 1.0;
        f1.GetCurrentSenseDiode().m_dForwardVoltage = 0.0;
    }
    doc->GetAnalysisConfig()->SetAnalysisKind(CAnalysisConfig::KIND_TURN_ON);
    doc->CheckAllSections();
    CRunFigures fig(0.0);
    const HeadlessRun run = RunDesignHeadless(*doc, 300, &fig, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    std::string all;
    for (const std::string& m : run.messages) all += m + "\n";
    EXPECT_EQ(fig.Duty() > 0.999, c.says) << fig.Duty();
    EXPECT_EQ(std::count(run.messages.begin(), run.messages.end(), std::string(res::FindString(58700))), c.says ? 1 : 0)
        << all;
}

INSTANTIATE_TEST_SUITE_P(HystereticCaps, CoreWalkHeldOn, ::testing::Values(HeldOn{true, true}, HeldOn{false, false}),
                         [](const ::testing::TestParamInfo<HeldOn>& info) {
                             return std::string(info.param.storedBeforeBias ? "stored_before_its_bias" : "as_designed");
                         });

// The three-output reset-winding preset holds its duty at 0.9 against a reset of half a period:
// its core walks from rest in a turn-on, and from the steady state's start (15 A at its first
// turn-on, 50-70 A by the run's end), in either case with more of the core's current left at
// every turn-on. The walk's own losses (the reset winding's current cut at each turn-on, the
// turn-off ring's breakdown) slow it by a few per cent a period, which is no falling duty: both
// kinds say the walk, once.
class CoreWalkPreset : public ::testing::TestWithParam<int32_t> {};

TEST_P(CoreWalkPreset, BothKindsSayTheCoreWalks) {
    std::string problem;
    const std::unique_ptr<CPwrQuorraDoc> doc = OpenDesignHeadless(
        std::string(PQ_SOURCE_DIR) + "/tests/fixtures/designs/reset_winding_three_outputs_preset.SEF", &problem);
    ASSERT_TRUE(doc) << problem;
    doc->GetAnalysisConfig()->SetAnalysisKind(GetParam());
    doc->CheckAllSections();
    const HeadlessRun run = RunDesignHeadless(*doc, 150, nullptr, nullptr);
    ASSERT_EQ(run.ran, 1) << run.problem;
    std::string all;
    for (const std::string& m : run.messages) all += m + "\n";
    EXPECT_EQ(std::count(run.messages.begin(), run.messages.end(), std::string(res::FindString(58700))), 1) << all;
}

INSTANTIATE_TEST_SUITE_P(ResetWindingPreset, CoreWalkPreset,
                         ::testing::Values(CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == CAnalysisConfig::KIND_TURN_ON ? "turn_on" : "steady_state");
                         });

}  // namespace

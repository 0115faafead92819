// What a core loss's refusal names is what the part takes while its converter runs, and the run's
// own check states what the resistance took over the sources' last period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "analysis/context/AnalContext.h"
#include "analysis/context/AnalPartNames.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/models/AnalMLoss.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "circuit/PriSec.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "platform/core/Format.h"
#include "records/DbParts.h"
#include "resources/StringTable.h"

namespace {

DesignEdit TransformerLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = watts; };
}
DesignEdit ChokeLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetOutputChoke1()->GetInductorOut1().m_dCorePowerLoss = watts; };
}
DesignEdit PrimarySenseLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.GetPrimarySection()->GetCurrentSenseTransformer().m_dCorePowerLoss = watts; };
}
DesignEdit CapacitorSenseLoss(double watts) {
    return [watts](CPwrQuorraDoc& doc) { doc.Get1StgOutputFilter1()->GetCurrentSenseTransformer().m_dCorePowerLoss = watts; };
}

struct Outcome {
    HeadlessRun run;
    double output = 0.0;  // V, the output's mean over the run's last tenth
};

Outcome RunWith(const char* design, double cycles, const DesignEdit& edit, TimeStepObserver observer = nullptr,
                int32_t kind = CAnalysisConfig::KIND_STEADY_STATE) {
    Outcome o;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(design, kind, edit, &o.run.problem);
    if (!doc) return o;
    CRunFigures figures(0.0);
    o.run = RunDesignHeadless(*doc, cycles, &figures, nullptr, std::move(observer));
    o.output = figures.OutputAverage();
    return o;
}

std::string AllMessages(const HeadlessRun& r) {
    std::string all;
    for (const std::string& m : r.messages) all += m + "\n";
    return all;
}

// The figure a refusal names as the most the part took (0: not that refusal): a transformer's
// across its primary winding, or another part's across its own.
double Named(const HeadlessRun& r, const std::string& part, uint32_t message = 58994) {
    const std::string text = res::FindString(message);
    const std::string opening = fw::Substitute(text.substr(0, text.find("%2")), part);
    if (r.steps != 0 || r.messages.size() != 1 || r.messages.front().compare(0, opening.size(), opening) != 0)
        return 0.0;
    return std::atof(r.messages.front().c_str() + opening.size());
}

}  // namespace

// current_limit's transformer takes 4.03 W at most while the converter runs (4.0 W with its output
// at 2.18 V, 4.11 V without the loss). Lower resistances take more only where the current limit
// ends every pulse at once: 4.2 W was carried at 1.51 ohm with the output at 2.5 mV. Such a loss is
// refused naming the most taken running, and a hundredth under that runs with the output up.
TEST(CoreLossReach, ALossTakenOnlyByStoppingTheConverterIsRefusedNamingTheMostWhileRunning) {
    const std::string part = LossPartName(LossPart::kPowerTransformer, 0);
    double most = 0.0;
    for (const double watts : {4.2, 10.0}) {
        SCOPED_TRACE(watts);
        const Outcome o = RunWith("current_limit", 20, TransformerLoss(watts));
        const double named = Named(o.run, part);
        EXPECT_GT(named, 3.95) << AllMessages(o.run);
        EXPECT_LT(named, 4.1) << AllMessages(o.run);
        most = std::fmax(most, named);
    }
    ASSERT_GT(most, 0.0);
    const Outcome under = RunWith("current_limit", 200, TransformerLoss(0.99 * most));
    EXPECT_EQ(under.run.ran, 1) << AllMessages(under.run);
    EXPECT_GT(under.output, 1.0);
}

// hysteretic_caps' capacitor-sense transformer carries up to some 1.47 mW (1.94 mW while the sense
// diode's rectifier 2 never conducted and the design's bias was another), its comparator's cycles
// scattering what each stretch of a trial takes by several per cent. Near its first resistance the
// search's probe of the peak once landed 1-4 % above it at 1.8818 mW and 1.93 mW, and the scatter
// held the section above: it named 3.3e-5 W while 1.93 mW ran. Every loss up to the most named
// runs; past it the refusal names no less than a loss that runs (0: carried).
class CapacitorSenseReach : public ::testing::TestWithParam<double> {};

TEST_P(CapacitorSenseReach, ARefusalNamesNoLessThanALossThatRuns) {
    const double watts = GetParam();
    const std::string part = LossPartName(LossPart::kCapacitorSense, 1);
    const Outcome o = RunWith("hysteretic_caps", 20, CapacitorSenseLoss(watts));
    const double named = Named(o.run, part);
    if (watts <= 1.45e-3) {
        EXPECT_GT(o.run.steps, 0) << AllMessages(o.run);
        EXPECT_EQ(named, 0.0);
        return;
    }
    EXPECT_GT(named, 0.97 * 1.45e-3) << AllMessages(o.run);
    EXPECT_LT(named, 1.6e-3) << AllMessages(o.run);
}

INSTANTIATE_TEST_SUITE_P(CoreLossReach, CapacitorSenseReach,
                         ::testing::Values(1.0e-3, 1.4e-3, 1.45e-3, 1.5e-3, 1.8818e-3, 1.93e-3, 1.46));

// hysteretic_caps as stored before its sense's bias runs away even lossless: its duty sits at the
// two-switch reset's limit and its core walks (in the steady state to some 50 A over 2500
// periods, where the search's start carries 1 A; a turn-on holds the drive on). A loss on its
// capacitor sense transformer has no operating point to be set at, and is refused by that, naming
// no figure: the search's trials ran to 250 A in the core or stalled the comparator, and 1.46 W
// was refused naming 0.911 mW, which was itself refused as a step between two figures.
TEST(CoreLossReach, ALossOnAConverterWhoseCoreWalksLosslessIsRefusedNamingNoFigure) {
    const auto older = [](double watts) {
        return [watts](CPwrQuorraDoc& d) {
            C1StgOutputFilter& f1 = *d.Get1StgOutputFilter1();
            f1.GetResistorCapSense().m_dResistance = 10.0;
            f1.GetResistorBias1().m_dResistance = 10e3;
            f1.GetVoltageSourceVBias().m_dDCMagnitude = 1.0;
            f1.GetCurrentSenseDiode().m_dForwardVoltage = 0.0;
            f1.GetCurrentSenseTransformer().m_dCorePowerLoss = watts;
        };
    };
    for (const int32_t kind : {int32_t(CAnalysisConfig::KIND_TURN_ON), int32_t(CAnalysisConfig::KIND_STEADY_STATE)})
        for (const double watts : {1e-5, 0.911e-3, 1.93e-3, 1.46}) {
            SCOPED_TRACE(std::to_string(kind) + ", " + std::to_string(watts) + " W");
            const Outcome o = RunWith("hysteretic_caps", 20, older(watts), nullptr, kind);
            EXPECT_EQ(o.run.steps, 0) << AllMessages(o.run);
            ASSERT_EQ(o.run.messages.size(), 1u) << AllMessages(o.run);
            EXPECT_EQ(o.run.messages.front(), res::FindString(58995));
        }
    // Lossless it runs, and says its core walks.
    const Outcome lossless = RunWith("hysteretic_caps", 300, older(0.0), nullptr, CAnalysisConfig::KIND_TURN_ON);
    EXPECT_EQ(lossless.run.ran, 1) << AllMessages(lossless.run);
    EXPECT_NE(AllMessages(lossless.run).find(std::string(res::FindString(58700)).substr(0, 40)), std::string::npos)
        << AllMessages(lossless.run);
}

// A refusal names a most that bounds every loss that runs. A trial within the search's tolerance
// of a loss takes it: closed_loop's choke takes 60.98 W at most near 4.8 ohm, was named "61 W" at
// 1000 W, and 61.2 W ran at a resistance that took 60.97 W; the figure named is the most and the
// tolerance above it. Near its top load_step's choke reads 59.56 W at 5.41 ohm and 59.0 W at
// 5.34 ohm, a fall within the top's own scatter, and 61.1 W near 4 ohm: its section opened above
// that fall alone, and 60 W was refused naming 59.6 W while 61 W runs. Far beyond reach the loose
// probes, measured to a share of their distance from the loss, ordered closed_loop's top wrongly:
// at 500 W it closed on 4.54 ohm (60.35 W settled) and named 60.7 W, at 80 W on 4.63 ohm (60.72 W)
// and named 61 W, while 61.2 W runs at 4.91 ohm. The hysteretic choke's comparator leaves its
// converter, far below the top, in cycles whose c never settles: at 26.25 W the search's confirmed
// point moved to the end of its windows and its settled section named 4.67 W (20 W: 5.26 W; 50 W,
// its section run on from states far above the top, 5.37 W) while 5.40 W runs; begun again from
// the lossless point for a loss a fifth above, it names the top.
struct ReachCase {
    const char* design;
    double refused;      // W: a loss past the choke's reach
    double runs[2];      // W: losses the choke carries
};

void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.design << " at " << c.refused << " W"; }

constexpr uint32_t kWindingMessage = 58978;

class ChokeReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(ChokeReach, ARefusalNamesAMostNoLossThatRunsLiesAbove) {
    const ReachCase& c = GetParam();
    const std::string part = LossPartName(LossPart::kChoke, 1);
    const Outcome o = RunWith(c.design, 20, ChokeLoss(c.refused));
    const double named = Named(o.run, part, kWindingMessage);
    ASSERT_GT(named, 0.0) << AllMessages(o.run);
    for (const double watts : c.runs) {
        SCOPED_TRACE(watts);
        const Outcome carried = RunWith(c.design, 20, ChokeLoss(watts));
        EXPECT_GT(carried.run.steps, 0) << AllMessages(carried.run);
        EXPECT_EQ(Named(carried.run, part, kWindingMessage), 0.0);
        EXPECT_GE(named, watts) << AllMessages(o.run);
    }
    // And no more than the top's scatter above them.
    EXPECT_LT(named, 1.03 * std::fmax(c.runs[0], c.runs[1])) << AllMessages(o.run);
}

INSTANTIATE_TEST_SUITE_P(CoreLossReach, ChokeReach,
                         ::testing::Values(ReachCase{"closed_loop", 1000.0, {60.0, 61.2}},
                                           ReachCase{"closed_loop", 500.0, {60.8, 61.2}},
                                           ReachCase{"closed_loop", 80.0, {60.8, 61.2}},
                                           ReachCase{"load_step", 63.0, {60.0, 61.0}},
                                           ReachCase{"hysteretic", 26.25, {5.0, 5.4}},
                                           ReachCase{"hysteretic", 20.0, {5.0, 5.4}},
                                           ReachCase{"hysteretic", 50.0, {5.0, 5.4}}),
                         [](const ::testing::TestParamInfo<ReachCase>& info) {
                             return std::string(info.param.design) + "_" + std::to_string(int(info.param.refused)) + "W";
                         });

// The figure a refusal names is a loss that runs, and a loss above it is refused: one tolerance
// for both. The figure is rounded down (closed_loop's choke named 61.3 W for 61.285 W, and 61.3 W
// was refused naming 61.3 W; current_limit's transformer 4.05 W likewise), and a search that runs
// out while narrowing on its top carries nothing beyond the figure it would name (the run's own
// check passes a resistance that takes a loss within 3 %, and ac_bridge's transformer named
// 2792 W while 2847.84 W ran). The figure runs in both kinds: load_step's choke named 61.3 W at
// 63 W, and 61.3 W, whose trials climbed to its top from below, was refused as a loss that could
// not be set before the load's step. Searches read one top a settled measure's share apart:
// closed_loop's choke at 61.5 W named 61.3 W, and 61.3 W was refused naming 61.2 W. Refusals of
// one part name one top, whatever the loss beyond it: sense_droop's sense transformer, whose top's
// slow state drifts for thousands of periods from where a trial starts, named 0.281 W at 0.2862 W
// and 0.29 W at 61.66 W and 132.8 W (its section ran on from a state still drifting and halved its
// gap to ends whose measure still moved as if the converter stopped there), and 0.285 W at
// 28.62 W, where 0.285 W is refused.
struct EdgeCase {
    const char* design;
    LossPart part;
    DesignEdit (*edit)(double);
    double far[4];  // W: losses past the part's reach (0: none more)
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.design << " at " << c.far[0] << " W"; }

class RefusalEdge : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(RefusalEdge, TheFigureNamedRunsAndALossAboveItIsRefused) {
    const EdgeCase& c = GetParam();
    const std::string part = LossPartName(c.part, c.part == LossPart::kChoke ? 1 : 0);
    const uint32_t message = c.part == LossPart::kChoke ? kWindingMessage : 58994;
    double named = 0.0, least = HUGE_VAL;
    for (const double watts : c.far) {
        if (!(watts > 0.0)) break;
        SCOPED_TRACE(watts);
        const Outcome far = RunWith(c.design, 20, c.edit(watts));
        const double figure = Named(far.run, part, message);
        ASSERT_GT(figure, 0.0) << AllMessages(far.run);
        named = std::fmax(named, figure);
        least = std::fmin(least, figure);
    }
    // One top, within the search's tolerance and the figure's rounding down to three digits.
    const double unit = std::pow(10.0, std::floor(std::log10(named)) - 2.0);
    EXPECT_LE(named, least * std::exp(kCoreLossTolerance) + unit) << least << " W to " << named << " W";
    for (const int32_t kind : {int32_t(CAnalysisConfig::KIND_TURN_ON), int32_t(CAnalysisConfig::KIND_STEADY_STATE)}) {
        SCOPED_TRACE(kind);
        const Outcome at = RunWith(c.design, 20, c.edit(named), nullptr, kind);
        EXPECT_GT(at.run.steps, 0) << named << " W: " << AllMessages(at.run);
        EXPECT_EQ(at.run.ran, 1) << named << " W: " << AllMessages(at.run);
    }
    // A hundredth above it lies past the figure before it was rounded down.
    const Outcome above = RunWith(c.design, 20, c.edit(1.01 * named));
    const double again = Named(above.run, part, message);
    EXPECT_GT(again, 0.0) << 1.01 * named << " W: " << AllMessages(above.run);
    EXPECT_LE(again, 1.01 * named);
}

INSTANTIATE_TEST_SUITE_P(CoreLossReach, RefusalEdge,
                         ::testing::Values(EdgeCase{"closed_loop", LossPart::kChoke, &ChokeLoss, {500.0}},
                                           EdgeCase{"current_limit", LossPart::kPowerTransformer, &TransformerLoss, {10.0}},
                                           EdgeCase{"closed_loop", LossPart::kChoke, &ChokeLoss, {61.5}},
                                           EdgeCase{"load_step", LossPart::kChoke, &ChokeLoss, {63.0}},
                                           EdgeCase{"sense_droop", LossPart::kPrimarySense, &PrimarySenseLoss,
                                                    {0.2862, 61.66, 132.8, 28.61980475501707}}),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) {
                             const double far = info.param.far[0];
                             return std::string(info.param.design) + "_" +
                                    (far >= 1.0 ? std::to_string(int(far)) + "W" : std::to_string(int(1e3 * far)) + "mW");
                         });

// The search's trials are no part of the run: where their clock passed the run's end a step landed
// there, the comparator's cycle took another course, and 0.3 mW on the capacitor-sense transformer
// was refused naming 2.6e-5 W in a run of 500 periods while it runs in one of 2000. The run's own
// check judges its end's windows, which the comparator's cycles still scatter in a short run: at
// 0.1 mW both quarters of 500 periods took 2 % over the loss and the last 50 periods 6.2 %, and the
// run failed as one of another core loss, while 700 to 6000 periods take it within 2 %. Such a
// run stands, saying by name at most that it ended on its way.
TEST(CoreLossReach, TheSearchsVerdictDoesNotMoveWithTheRunsLength) {
    const std::string part = LossPartName(LossPart::kCapacitorSense, 1);
    const std::string otherLoss = [&part] {
        const std::string text = res::FindString(59010);
        return fw::Substitute(text.substr(0, text.find("%2")), part);
    }();
    struct Case {
        double watts, cycles;
    };
    for (const Case c : {Case{0.3e-3, 20.0}, Case{0.3e-3, 500.0}, Case{0.1e-3, 500.0}}) {
        SCOPED_TRACE(std::to_string(c.watts) + " W, " + std::to_string(c.cycles) + " periods");
        const Outcome o = RunWith("hysteretic_caps", c.cycles, CapacitorSenseLoss(c.watts));
        EXPECT_EQ(Named(o.run, part), 0.0) << AllMessages(o.run);
        EXPECT_GT(o.run.steps, 0) << AllMessages(o.run);
        EXPECT_EQ(o.run.ran, 1) << AllMessages(o.run);
        for (const std::string& m : o.run.messages) EXPECT_NE(m.substr(0, otherLoss.size()), otherLoss);
    }
}

// The check's figure is what the resistance took over the sources' last period, not over the
// switching periods that repeat with them: load_source's sine at 3 kHz repeats with the 100 kHz
// switching over three of its periods (100 switching periods), a turn-on of 300 periods is still
// settling 100 periods from its end, and its transformer held at twice its resistance says what it
// took over the last 33.3 periods. Measured here from the steps, g·V² of the winding over them.
TEST(CoreLossReach, TheChecksFigureIsTakenOverTheSourcesLastPeriod) {
    constexpr double kSine = 3000.0, kCycles = 300.0;
    const DesignEdit edit = [](CPwrQuorraDoc& doc) {
        TransformerLoss(5.0)(doc);
        doc.GetLoadNetwork1()->GetCurrentSourceILoad().m_dACFrequency = kSine;
    };
    struct Doubled {
        static void Hook(MagneticLossStore::HeldPoint& p) { p.primary *= 2.0; }
    };
    SetHeldPointHook(&Doubled::Hook);
    double span = 0.0, energy = 0.0, end = 0.0;
    const Outcome o = RunWith(
        "load_source", kCycles, edit,
        [&](const AnalysisContext& ctx) {
            end = ctx.pSettings->endTime;
            if (ctx.stepState.time <= end - 1.0 / kSine) return;
            const WindingLoss& w = ctx.engine.loss.primary;
            const double h = ctx.stepState.inverseTimeStepTermA;
            span += h;
            energy += w.conductance * w.voltagePrev * w.voltagePrev * h;
        },
        CAnalysisConfig::KIND_TURN_ON);
    SetHeldPointHook(nullptr);
    ASSERT_EQ(o.run.messages.size(), 1u) << AllMessages(o.run) << o.run.problem;
    ASSERT_GT(span, 0.0);
    EXPECT_NEAR(span, 1.0 / kSine, 1e-3 / kSine);
    const std::string& text = o.run.messages.front();
    const size_t at = text.find(" took ");
    ASSERT_NE(at, std::string::npos) << text;
    const double stated = std::atof(text.c_str() + at + 6);
    EXPECT_NEAR(stated, energy / span, 3e-3 * energy / span) << text;
}

// sense_loop sensing its switch with a current transformer whose core is 10 nH, its rectifier a
// 3 V drop into 10 ohm at 500 kHz, takes a milliwatt or two in that core while the converter
// runs. A trial still settling had its operating point searched with its resistance in place,
// and that search ended away from its point with the power core run away (the switch at up to
// 300 A where the lossless point carries 2.2 A); the trial took up to 20 W, and the trials after
// it started there: 0.3 W was refused naming 0.338 W or 19.7 W, or carried, as a hair's change
// of the burden or the clock took the search there. The figure named runs as a turn-on. (As a
// steady state the run's own start, searched with that resistance in place, ends away from its
// point as well, and the run says it has not settled and that its energy does not balance.)
// Near the top such trials stop and restart the converter over some 20 windows, and a loose trial
// is read by where its window lands: a search begun again named one (2.57 mW at 520 kHz, 2.58 mW
// at 10.1 ohm and 550 kHz, where settled trials take 1.2-1.5 mW), which was refused when entered.
// The figure named runs in both kinds; a loss past it is refused, or its run says it has not
// reached its point (the trials took it on the regulating side where the run's own start runs
// away). At 480 kHz the figure was 1.36 mW, refused when entered naming 1.24 mW; it names 1.35 mW
// now, which runs.
struct RunAwayCell {
    double burden, watts, frequency;  // ohm, W, Hz
    int32_t kind;
    const char* name;
};

void PrintTo(const RunAwayCell& c, std::ostream* os) { *os << c.name; }

DesignEdit SenseLoopOnA10nHCore(const RunAwayCell& c, double watts) {
    return [c, watts](CPwrQuorraDoc& doc) {
        CPrimarySection& pri = *doc.GetPrimarySection();
        pri.SetTopology(WORD(CPrimarySection::TWO_SWITCH_XFMR));
        pri.GetCurrentSenseTransformer().m_dPrimaryInductance = 1e-8;
        pri.GetCurrentSenseTransformer().m_dCorePowerLoss = watts;
        pri.GetCurrentSenseDiode().m_dForwardVoltage = 3.0;
        pri.GetSenseResistor().m_dResistance = c.burden;
        doc.GetRequirements()->m_dSwitchingFrequency = c.frequency;
        doc.GetControlSection()->GetSawtoothClock().m_dFrequency = c.frequency;
    };
}

class SenseCoreRunAway : public ::testing::TestWithParam<RunAwayCell> {};

// A core loss's run that ended on its way, the steady state not settled, the power core walking.
constexpr uint32_t kNotReachedMessage = 59011, kUnsettledMessage = 59040, kCoreWalkMessage = 58700;

TEST_P(SenseCoreRunAway, TheRefusalNamesWhatItTakesRunning) {
    const RunAwayCell& c = GetParam();
    const std::string part = LossPartName(LossPart::kPrimarySense, 0);
    const Outcome far = RunWith("sense_loop", 20, SenseLoopOnA10nHCore(c, c.watts), nullptr, c.kind);
    const double named = Named(far.run, part);
    ASSERT_GT(named, 0.0) << AllMessages(far.run);
    // Some milliwatts: what the core takes with its converter running.
    EXPECT_LT(named, 0.01) << AllMessages(far.run);
    for (const int32_t kind : {int32_t(CAnalysisConfig::KIND_TURN_ON), int32_t(CAnalysisConfig::KIND_STEADY_STATE)}) {
        SCOPED_TRACE(kind);
        const Outcome at = RunWith("sense_loop", 20, SenseLoopOnA10nHCore(c, named), nullptr, kind);
        EXPECT_GT(at.run.steps, 0) << named << " W: " << AllMessages(at.run);
        EXPECT_EQ(at.run.ran, 1) << named << " W: " << AllMessages(at.run);
        EXPECT_EQ(AllMessages(at.run).find("Problem"), std::string::npos) << named << " W: " << AllMessages(at.run);
    }
    // The figure is printed rounded down to three digits: the next printed figure, and the
    // search's tolerance beyond it, lies past the most a resistance takes.
    const double unit = std::pow(10.0, std::floor(std::log10(named)) - 2.0);
    const double past = (named + unit) * std::exp(0.01);
    // Past it the loss is refused, naming no more; or, where the trials near the top took it on
    // the regulating side of a converter whose own start runs away (the power core walking),
    // the run says it has not reached its point (not mended: see ENGINE.md).
    const Outcome above = RunWith("sense_loop", 20, SenseLoopOnA10nHCore(c, past), nullptr, c.kind);
    const double again = Named(above.run, part);
    if (again > 0.0) {
        EXPECT_LE(again, past) << AllMessages(above.run);
        return;
    }
    const std::string all = AllMessages(above.run);
    const auto says = [&all](uint32_t id) {
        const std::string text = res::FindString(id);
        return all.find(text.substr(0, std::min<size_t>(40, text.find('%')))) != std::string::npos;
    };
    EXPECT_TRUE(says(kNotReachedMessage) || says(kUnsettledMessage) || says(kCoreWalkMessage)) << past << " W: " << all;
}

constexpr int32_t kSteady = CAnalysisConfig::KIND_STEADY_STATE, kTurnOn = CAnalysisConfig::KIND_TURN_ON;
INSTANTIATE_TEST_SUITE_P(
    CoreLossReach, SenseCoreRunAway,
    ::testing::Values(RunAwayCell{10.0, 0.3, 5e5, kSteady, "steady_10ohm_500kHz"},      // names 1.53 mW
                      RunAwayCell{9.9, 0.3, 5e5, kSteady, "steady_9_9ohm_500kHz"},       // 1.53 mW
                      RunAwayCell{10.1, 0.3, 5e5, kTurnOn, "turnon_10_1ohm_500kHz"},     // 1.53 mW
                      RunAwayCell{10.0, 0.3, 5.5e5, kTurnOn, "turnon_10ohm_550kHz"},     // 1.54 mW
                      RunAwayCell{10.0, 0.3, 5.2e5, kSteady, "steady_10ohm_520kHz"},     // 1.25 mW (2.57)
                      RunAwayCell{10.1, 0.3, 5.5e5, kSteady, "steady_10_1ohm_550kHz"},   // 1.54 mW (2.58)
                      RunAwayCell{10.0, 0.3, 4.5e5, kSteady, "steady_10ohm_450kHz"},     // 1.52 mW
                      RunAwayCell{10.0, 0.3, 4.8e5, kSteady, "steady_10ohm_480kHz"},     // 1.35 mW (1.36)
                      RunAwayCell{10.0, 0.3, 4.8e5, kTurnOn, "turnon_10ohm_480kHz"}),    // 1.35 mW
    [](const ::testing::TestParamInfo<RunAwayCell>& info) { return std::string(info.param.name); });

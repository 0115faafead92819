// The run's own energy ledger (AnalLossCheck.h) over a grid of core losses: on the transformer
// and on output 1's choke, from 1 % to 150 % of the design's lossless output power, on a design
// of each primary (two switches, passive clamp, active clamp, resonant reset, reset winding) and
// of each control (voltage mode, peak and average current, hysteretic), in both run kinds. Each
// cell is refused by name before a step, or runs with a ledger that closes: the line gives the
// outputs, the core losses and the stored energy's change, and the parts' other losses, which
// cannot be below zero. A run that makes energy (the reset winding's core at 7.5 W gave out 1.8
// times its line) says so by its gap and carries no core loss.
//   Every run keeps the ledger, with or without a core loss: a table of designs of every
// primary, control and line kind, both run kinds, short and long, and a sweep of each frequency
// kind, closes; a fault seeded to make energy (a phantom current into the bulk, through the
// step's seam) is said by its gap, in a run, a sweep and in the core-loss search's trials.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/models/AnalLossCheck.h"
#include "analysis/timedomain/AnalFigures.h"
#include "analysis/timedomain/AnalLossPoint.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "circuit/LinFil.h"
#include "circuit/LinRec.h"
#include "circuit/PriSec.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "platform/core/Format.h"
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
                              [&](const AnalysisContext& ctx) { r.ledger = RunEnergyLedger(ctx); });
    // The run's end judged the ledger once more, at its last step.
    r.ledger = LastRunEnergyLedger();
    r.output = fig.OutputPower();
    return r;
}

// The parts' losses by kind, for a failure's message.
std::string PartsOf(const EnergyLedger& l) {
    std::string text;
    for (int32_t k = 0; k < kLedgerPartKinds; ++k)
        text += std::string(" ") + LedgerPartName(k) + " " + std::to_string(l.parts[k]);
    return text + ", residual " + std::to_string(l.Residual()) + " W";
}

bool SaysGap(const HeadlessRun& run) {
    // 59130 and 59131 open alike.
    const std::string mark = std::string(res::FindString(59130)).substr(0, 40);
    for (const std::string& m : run.messages)
        if (m.find(mark) != std::string::npos) return true;
    return false;
}

// The other side's warning (59133): the line gave more than every part booked took.
bool SaysLost(const HeadlessRun& run) {
    const std::string mark = std::string(res::FindString(59133)).substr(0, 60);
    for (const std::string& m : run.messages)
        if (m.find(mark) != std::string::npos) return true;
    return false;
}

// The message 59133 gave, or empty.
std::string LostMessage(const HeadlessRun& run) {
    const std::string mark = std::string(res::FindString(59133)).substr(0, 60);
    for (const std::string& m : run.messages)
        if (m.find(mark) != std::string::npos) return m;
    return {};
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
    // 20 W on reset_winding's transformer ends its reset within the turn-off's hand-over, its
    // core-loss resistance's current in the reset winding (reset_winding-transformer-20W).
    if (std::string(design) == "reset_winding") cells.push_back({design, false, 20.0 / lossless.output});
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
            EXPECT_EQ(SaysLost(r.run), r.ledger.Loses()) << "residual " << r.ledger.Residual() << " W";
            // With every part's loss booked it closes both ways; a turn-on's window still in its
            // soft start (its stores taking a tenth of the line or more), where the parts' few
            // milliwatts that hold at every load weigh more, within 1 % (closed_loop with 1.6 W on
            // its transformer at 400 periods: 14.6 mW of 2.9 W, 0.50 %).
            const bool starting = r.ledger.stored > 0.1 * r.ledger.line;
            EXPECT_LE(std::fabs(r.ledger.Residual()), (starting ? 0.01 : kEnergyLedgerShare) * r.ledger.line)
                << "line " << r.ledger.line << " W, outputs " << r.ledger.outputs << " W, core " << r.ledger.core
                << " W, stored " << r.ledger.stored << " W, parts" << PartsOf(r.ledger);
        }
    }
}

// Under the sanitizers every third cell of each design (test_support::SanitizedShare).
INSTANTIATE_TEST_SUITE_P(Primaries, EnergyLedgerGrid,
                         testing::Values("reset_winding", "first_config", "passive_clamp", "active_clamp",
                                         "resonant_reset"));
INSTANTIATE_TEST_SUITE_P(Controls, EnergyLedgerGrid,
                         testing::Values("closed_loop", "peak_current", "average_current", "hysteretic"));

// The seam's fault: a current into the bulk that no source gives (A), in the run's steps, the
// search's windows or both. Held for a test's scope.
struct PhantomCurrent {
    static inline double amps = 0.0;
    static inline bool inRun = false, inSearch = false;
    static void Step(AnalysisContext& ctx, bool search) {
        if (search ? !inSearch : !inRun) return;
        const double c = ctx.pLineSourceInput->outputCapacitance;
        ctx.inputCapacitor.capacitorVoltage1 += amps * ctx.stepState.inverseTimeStepTermA / c;
    }
    PhantomCurrent(double a, bool run, bool search) {
        amps = a;
        inRun = run;
        inSearch = search;
        SetStepEnergyFault(&Step);
    }
    ~PhantomCurrent() {
        SetStepEnergyFault(nullptr);
        amps = 0.0;
        inRun = inSearch = false;
    }
    PhantomCurrent(const PhantomCurrent&) = delete;
    PhantomCurrent& operator=(const PhantomCurrent&) = delete;
};

// Designs of every primary (two switches, passive and active clamp, resonant reset, reset
// winding), control (voltage mode, peak and average current, hysteretic on the choke and on the
// capacitors, current limit, feed-forward), line (AC bridge and doubler, a line filter, a line
// that drops out) and load (a step, a source) kind, and a converter the undervolt lockout
// stops, and a second filter stage, chokes on one core or saturating, the sense networks: each
// run from 30 periods (a turn-on's soft start, its last window the 16 periods the check takes at
// least) to 400. A turn-on's overshoot gives the filters' energy to the load over its window:
// two_stage at 64 periods, its second stage left out of the stored energy, was 7 W short. On an AC line a steady state shorter than the line's period
// has no window the ledger can judge (the line filter gives back over part of a period what it
// took over another), and says nothing; a turn-on is judged from its rest.
class EnergyLedgerEveryRun : public testing::TestWithParam<const char*> {};

TEST_P(EnergyLedgerEveryRun, ClosesWithoutACoreLoss) {
    const char* design = GetParam();
    for (const double periods : {30.0, 64.0, 101.0, 400.0})
        for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            SCOPED_TRACE(std::to_string(periods) + " periods, kind " + std::to_string(kind));
            std::string problem;
            auto doc = OpenEditedDesign(design, kind, [](CPwrQuorraDoc&) {}, &problem);
            ASSERT_TRUE(doc) << problem;
            CLineFilter& line = *doc->GetLineFilter();
            // A line whose sine is 0 V (line_dropout's) is a DC line.
            const double linePeriods = line.GetLineSourceType() == CLineFilter::SOURCE_DC ||
                                               !(line.GetLineVoltage().m_dACPeakMagnitude > 0.0)
                                           ? 0.0
                                           : doc->GetRequirements()->m_dSwitchingFrequency /
                                                 line.GetLineVoltage().m_dACFrequency;
            const HeadlessRun run = RunDesignHeadless(*doc, periods, nullptr, nullptr);
            ASSERT_EQ(run.ran, 1) << run.problem;
            const EnergyLedger l = LastRunEnergyLedger();
            EXPECT_FALSE(SaysGap(run));
            EXPECT_FALSE(SaysLost(run)) << LostMessage(run);
            const bool steady = kind == CAnalysisConfig::KIND_STEADY_STATE;
            if (steady && periods < linePeriods) {
                EXPECT_FALSE(l.measured);
            }
            if (!steady || periods >= 400.0) {
                ASSERT_TRUE(l.measured);
            }
            if (!l.measured) continue;
            EXPECT_EQ(l.core, 0.0);
            EXPECT_LE(l.Gap(), kEnergyLedgerShare * l.Scale())
                << "line " << l.line << " W, outputs " << l.outputs << " W, stored " << l.stored << " W";
            // With every part's loss and every store's own step loss booked it closes both ways,
            // to a thousandth of what the window moves (most to some 1e-5).
            EXPECT_LE(std::fabs(l.Residual()), 1e-3 * l.Scale())
                << "line " << l.line << " W, outputs " << l.outputs << " W, stored " << l.stored << " W, parts"
                << PartsOf(l);
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EnergyLedgerEveryRun,
                         testing::Values("first_config", "passive_clamp", "active_clamp", "resonant_reset",
                                         "reset_winding", "closed_loop", "peak_current", "average_current",
                                         "hysteretic", "hysteretic_caps", "current_limit", "feed_forward",
                                         "ac_bridge", "ac_doubler", "line_filter", "line_dropout", "load_step",
                                         "load_source", "uvlo", "sync_rect", "four_outputs", "two_stage",
                                         "skim_choke", "coupled_chokes", "saturating_choke", "capacitor_sense",
                                         "sense_droop", "sense_loop", "opto_loop", "voltage_loop", "breakdown",
                                         "ac_loop"));

// The power transformer's core is one of the ledger's stores: a linear core holds Lm·im²/2, a
// saturable one ∫ i dλ = ∫ i·L(i) di over the curve entered (first_config's Lp at 0 A, 200 uH at
// 0.3 A, 50 uH at 0.6 A and on to 20 A), integrated here by Simpson's rule on each segment, where
// i·L(i) is a quadratic. Every step of both kinds, the magnetising current past the knee (some
// 1.05 A at the on-time's end), and the ledger closes. At 1.05 A the core holds 43.3 uJ, where
// L(im)·im²/2 reads 27.6 uJ and the unsaturated Lm·im²/2 110 uJ.
TEST(EnergyLedgerEveryRun, HoldsTheCoresMagnetisingEnergyOfItsCurve) {
    for (const bool saturating : {false, true})
        for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            SCOPED_TRACE(std::string(saturating ? "saturating, kind " : "linear, kind ") + std::to_string(kind));
            std::string problem;
            auto doc = OpenEditedDesign(
                "first_config", kind, [saturating](CPwrQuorraDoc& d) { if (saturating) SaturateTransformerCore(d, 0.3); },
                &problem);
            ASSERT_TRUE(doc) << problem;
            const double l0 = doc->GetPrimarySection()->GetPowerTransformer().m_dOpenInductance[CPwrTransformer::kPrimary];
            struct Point {
                double i, l;
            };
            const std::vector<Point> curve = saturating
                                                 ? std::vector<Point>{{0.0, l0}, {0.3, 200e-6}, {0.6, 50e-6}, {20.0, 50e-6}}
                                                 : std::vector<Point>{{0.0, l0}};
            const auto energy = [&curve](double current) {
                const double x = std::fabs(current);
                double w = 0.0;
                for (size_t k = 0; k < curve.size(); ++k) {
                    const double a = curve[k].i, b = k + 1 < curve.size() ? std::fmin(curve[k + 1].i, x) : x;
                    if (!(b > a)) break;
                    const double slope = k + 1 < curve.size()
                                             ? (curve[k + 1].l - curve[k].l) / (curve[k + 1].i - curve[k].i)
                                             : 0.0;
                    const auto f = [&](double i) { return i * (curve[k].l + slope * (i - a)); };
                    w += (b - a) / 6.0 * (f(a) + 4.0 * f(0.5 * (a + b)) + f(b));
                }
                return w;
            };
            double most = 0.0, worst = 0.0;
            const HeadlessRun run = RunDesignHeadless(*doc, 64, nullptr, nullptr, [&](const AnalysisContext& ctx) {
                const double im = ctx.primary.magnetizingCurrent, want = energy(im);
                most = std::fmax(most, std::fabs(im));
                worst = std::fmax(worst, std::fabs(MagnetisingEnergy(ctx) - want) / std::fmax(want, 1e-12));
            });
            ASSERT_EQ(run.ran, 1) << run.problem;
            EXPECT_GT(most, saturating ? 0.6 : 0.1);
            EXPECT_LT(worst, 1e-9);
            const EnergyLedger l = LastRunEnergyLedger();
            ASSERT_TRUE(l.measured);
            EXPECT_LE(l.Gap(), kEnergyLedgerShare * l.Scale())
                << "line " << l.line << " W, outputs " << l.outputs << " W, stored " << l.stored << " W";
        }
}

// A walking core hands its magnetising energy back through the bulk to the line: hysteretic_caps
// as stored before its sense's bias, its duty at the two-switch reset's limit. Lossless over 2500
// periods the stores give the outputs half of what they take in the steady state (the core's
// current falling from its walk), which the ledger weighs as the line's; the turn-on, its drive
// held on, is judged too and closes. (It ran before with 0.1 mW on its capacitor sense
// transformer, the line taking 3.78 J back over the steady state's window; a loss there is now
// refused, the converter having no operating point to carry it at.)
TEST(EnergyLedgerEveryRun, AWalkingCoreHandingItsEnergyToTheLineCloses) {
    for (const int32_t kind : {CAnalysisConfig::KIND_STEADY_STATE, CAnalysisConfig::KIND_TURN_ON}) {
        SCOPED_TRACE(kind);
        std::string problem;
        auto doc = OpenEditedDesign(
            "hysteretic_caps", kind,
            [](CPwrQuorraDoc& d) {
                C1StgOutputFilter& f1 = *d.Get1StgOutputFilter1();
                f1.GetResistorCapSense().m_dResistance = 10.0;
                f1.GetResistorBias1().m_dResistance = 10e3;
                f1.GetVoltageSourceVBias().m_dDCMagnitude = 1.0;
                f1.GetCurrentSenseDiode().m_dForwardVoltage = 0.0;
            },
            &problem);
        ASSERT_TRUE(doc) << problem;
        double most = 0.0;
        const HeadlessRun run = RunDesignHeadless(*doc, 2500, nullptr, nullptr, [&most](const AnalysisContext& ctx) {
            most = std::fmax(most, std::fabs(ctx.primary.magnetizingCurrent));
        });
        EXPECT_FALSE(SaysGap(run)) << run.problem;
        const EnergyLedger l = LastRunEnergyLedger();
        ASSERT_TRUE(l.measured);
        const std::string figures = "line " + std::to_string(l.line) + " W, outputs " + std::to_string(l.outputs) +
                                    " W, stored " + std::to_string(l.stored) + " W, core's most " + std::to_string(most) + " A";
        // The walk: the lossless point's search starts the core at about 1 A.
        EXPECT_GT(most, 20.0) << figures;
        if (kind == CAnalysisConfig::KIND_STEADY_STATE) {
            EXPECT_LT(l.stored, -0.3 * l.outputs) << figures;
        }
        EXPECT_LE(l.Gap(), kEnergyLedgerShare * l.Scale()) << figures;
    }
}

// Lines of two and three phases (each phase's source voltage times its current): ac_bridge's
// bridge on 20 V peak a phase at 400 Hz, unfiltered, over four line periods, both kinds.
TEST(EnergyLedgerEveryRun, ClosesOnLinesOfSeveralPhases) {
    for (const WORD source : {CLineFilter::SOURCE_2_PHASE_AC, CLineFilter::SOURCE_3_PHASE_AC})
        for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            SCOPED_TRACE(std::to_string(source) + " phases, kind " + std::to_string(kind));
            std::string problem;
            auto doc = OpenEditedDesign(
                "ac_bridge", kind,
                [source](CPwrQuorraDoc& d) {
                    CLineFilter& filter = *d.GetLineFilter();
                    filter.SetLineSourceType(source);
                    filter.SetTopology(CLineFilter::FILTER_NONE);
                    filter.SetDefaults();
                    filter.GetLineVoltage().m_dDCMagnitude = 0.0;
                    filter.GetLineVoltage().m_dACPeakMagnitude = 20.0;
                    filter.GetLineVoltage().m_dACFrequency = 400.0;
                    CLineRectifier& rect = *d.GetLineRectifier();
                    rect.SetTopology(CLineRectifier::RECT_FULL_WAVE_SINGLE_CAP);
                    rect.SetDefaults();
                },
                &problem);
            ASSERT_TRUE(doc) << problem;
            const HeadlessRun run = RunDesignHeadless(*doc, 1000, nullptr, nullptr);
            ASSERT_EQ(run.ran, 1) << run.problem;
            const EnergyLedger l = LastRunEnergyLedger();
            ASSERT_TRUE(l.measured);
            EXPECT_GT(l.line, 0.9 * l.outputs);
            EXPECT_LE(l.Gap(), kEnergyLedgerShare * l.Scale())
                << "line " << l.line << " W, outputs " << l.outputs << " W, stored " << l.stored << " W";
        }
}

// The parts' losses booked one by one, against a part whose loss is known in closed form:
// first_config's steady state with its choke's winding resistance R raised, the choke then
// taking R·(I² + ΔI²/12) at the load's current I and the ripple ΔI, and with its line's
// resistance raised, the line then taking R·Iline² at the line's mean current (the bulk
// takes its ripple). The booked part follows within 0.5 %, the line gives more by as much, and
// the residual, what no part books, stays where it was.
TEST(EnergyLedgerParts, AKnownLossyPartVariedLeavesTheResidual) {
    struct Case {
        const char* part;
        double ohms;
    };
    const Case cases[] = {{"choke", 0.0}, {"choke", 0.05}, {"choke", 0.3}, {"line", 1.0}, {"line", 3.0}};
    double base = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.ohms) + " ohm");
        const bool choke = std::string(c.part) == "choke";
        std::string problem;
        auto doc = OpenEditedDesign(
            "first_config", CAnalysisConfig::KIND_STEADY_STATE,
            [&c, choke](CPwrQuorraDoc& d) {
                // Its AC resistance no less than the DC one, and no more: no share beside it.
                if (choke && c.ohms > 0.0)
                    d.GetOutputChoke1()->GetInductorOut1().m_dDcResistance =
                        d.GetOutputChoke1()->GetInductorOut1().m_dAcResistance = c.ohms;
                if (!choke) d.GetLineFilter()->GetLineResistance().m_dResistance = c.ohms;
            },
            &problem);
        ASSERT_TRUE(doc) << problem;
        CRunFigures fig(270 * 1e-5);
        const HeadlessRun run = RunDesignHeadless(*doc, 300, &fig, nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        const EnergyLedger l = LastRunEnergyLedger();
        ASSERT_TRUE(l.measured);
        const double share = l.Residual() / l.line;
        if (c.ohms == 0.0) base = share;
        EXPECT_NEAR(share, base, 2e-4) << "line " << l.line << " W, parts" << PartsOf(l);
        if (c.ohms == 0.0) continue;
        if (choke) {
            const double i = fig.OutputPower() / fig.OutputAverage(), ripple = fig.ChokePeakToPeak();
            EXPECT_NEAR(l.parts[kLedgerChokes], c.ohms * (i * i + ripple * ripple / 12.0), 0.005 * l.parts[kLedgerChokes]);
        } else {
            const double i = fig.InputCurrentAverage();
            EXPECT_NEAR(l.parts[kLedgerLineSide], c.ohms * i * i, 0.005 * l.parts[kLedgerLineSide]);
        }
    }
}

// The resonant reset's sense resistor carries its whole primary current, the core-loss
// resistance's with it: booked at R·i² of the step's current, never below none, with its ESL a
// store. Booked as the control's signal times the current, its edge-shaped ESL share read
// 0.67 W for 0.017 W at 2689 W on the transformer, 8.5 W with 1 nH and 0.1 mohm (the residual
// -6 W), and below none in a longer run: a resistor taking power out. The residual stays within
// a thousandth of the line, whatever the ESL.
TEST(EnergyLedgerParts, TheResonantResetsSenseResistorTakesRTimesItsCurrentSquared) {
    struct Case {
        int32_t kind;
        double ohms;     // 0: the design's
        double henries;  // its ESL, < 0: the design's
    };
    const Case cases[] = {{CAnalysisConfig::KIND_TURN_ON, 0.0, -1.0},
                          {CAnalysisConfig::KIND_STEADY_STATE, 0.0, -1.0},
                          {CAnalysisConfig::KIND_STEADY_STATE, 1e-4, 1e-9}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + std::to_string(c.ohms) + " ohm, " +
                     std::to_string(c.henries) + " H");
        std::string problem;
        double ohms = 0.0;
        auto doc = OpenEditedDesign(
            "resonant_reset", c.kind,
            [&](CPwrQuorraDoc& d) {
                d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = 2689.0;
                CResistor& r = d.GetPrimarySection()->GetSenseResistor();
                if (c.ohms > 0.0) r.m_dResistance = c.ohms;
                if (c.henries >= 0.0) r.m_dEsl = c.henries;
                ohms = r.m_dResistance;
            },
            &problem);
        ASSERT_TRUE(doc) << problem;
        // Each step's end: its time, length and the terminal current the resistor carried.
        std::vector<double> time, length, current;
        const HeadlessRun run = RunDesignHeadless(*doc, 300, nullptr, nullptr, [&](const AnalysisContext& ctx) {
            time.push_back(ctx.stepState.time);
            length.push_back(ctx.stepState.inverseTimeStepTermA);
            current.push_back(ctx.primary.transformerPrimaryCurrent);
        });
        ASSERT_EQ(run.ran, 1) << run.problem;
        const EnergyLedger l = LastRunEnergyLedger();
        ASSERT_TRUE(l.measured);
        ASSERT_GT(time.size(), 2u);
        // R·i² over the ledger's window, the mean of each step's ends.
        const double from = time.back() - l.span * (1.0 + 1e-9);
        double energy = 0.0, span = 0.0;
        for (size_t k = 1; k < time.size(); ++k) {
            if (time[k] <= from) continue;
            energy += 0.5 * ohms * (current[k] * current[k] + current[k - 1] * current[k - 1]) * length[k];
            span += length[k];
        }
        ASSERT_GT(span, 0.0);
        EXPECT_GT(l.parts[kLedgerSense], 0.0) << PartsOf(l);
        EXPECT_NEAR(l.parts[kLedgerSense], energy / span, 0.01 * energy / span) << PartsOf(l);
        EXPECT_LE(std::fabs(l.Residual()), 1e-3 * l.line) << "line " << l.line << " W, parts" << PartsOf(l);
        EXPECT_FALSE(SaysLost(run)) << LostMessage(run);
    }
}

// The ledger is one-sided: energy made is seen where it exceeds what the parts lose (first_config
// loses 1.7 W of the 24.6 W its line gives). A phantom 60 mA into its 48 V bulk makes some 2.9 W:
// the run says the gap (59131, no core loss held), below what the fault made, and fails. A fault
// of 15 mA, 0.7 W, hides within the parts' losses, and the run stands; the residual, with the
// parts' losses booked, shows either.
TEST(EnergyLedgerFault, AFaultThatMakesEnergyIsSaid) {
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE})
        for (const double amps : {0.06, 0.015}) {
            SCOPED_TRACE(std::to_string(amps) + " A, kind " + std::to_string(kind));
            std::string problem;
            auto doc = OpenEditedDesign("first_config", kind, [](CPwrQuorraDoc&) {}, &problem);
            ASSERT_TRUE(doc) << problem;
            const PhantomCurrent fault(amps, true, false);
            const HeadlessRun run = RunDesignHeadless(*doc, 400, nullptr, nullptr);
            const EnergyLedger l = LastRunEnergyLedger();
            ASSERT_TRUE(l.measured);
            const bool large = amps > 0.03;
            EXPECT_EQ(run.ran, large ? 0 : 1) << run.problem;
            EXPECT_EQ(SaysGap(run), large);
            // With the parts booked the residual shows what the fault made, hidden or not.
            EXPECT_NEAR(l.Residual(), -amps * 48.0, 0.1 * amps * 48.0) << "parts" << PartsOf(l);
            if (!large) continue;
            // The gap is what the fault made less what the parts' losses took of it: above
            // nothing, below the fault's own watts.
            EXPECT_GT(l.Gap(), kEnergyLedgerShare * l.Scale());
            EXPECT_LT(l.Gap(), amps * 48.5);
            const std::string said = std::string(res::FindString(59131)).substr(0, 60);
            EXPECT_NE(run.problem.find(said), std::string::npos) << run.problem;
        }
}

// The ledger's other side: energy lost that no part books. A phantom current out of first_config's
// 48 V bulk, 15 mA (0.72 W, 2.9 % of its line) and 60 mA, loses what the one-sided check cannot
// see (a loss hides among the parts' losses, which cannot be below zero): the run stands, warns
// with its figures and the residual, the fault's watts within a tenth; 3 mA (0.14 W, 0.6 %) is
// said too, and none is silent only where the fault is none.
TEST(EnergyLedgerFault, AFaultThatLosesEnergyIsWarned) {
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE})
        for (const double amps : {0.0, -0.003, -0.015, -0.06}) {
            SCOPED_TRACE(std::to_string(amps) + " A, kind " + std::to_string(kind));
            std::string problem;
            auto doc = OpenEditedDesign("first_config", kind, [](CPwrQuorraDoc&) {}, &problem);
            ASSERT_TRUE(doc) << problem;
            const PhantomCurrent fault(amps, true, false);
            const HeadlessRun run = RunDesignHeadless(*doc, 400, nullptr, nullptr);
            const EnergyLedger l = LastRunEnergyLedger();
            ASSERT_TRUE(l.measured);
            EXPECT_EQ(run.ran, 1) << run.problem;
            EXPECT_FALSE(SaysGap(run));
            const bool lost = amps < 0.0;
            EXPECT_EQ(SaysLost(run), lost) << "residual " << l.Residual() << " W of " << l.line << " W";
            if (!lost) continue;
            EXPECT_NEAR(l.Residual(), -amps * 48.0, 0.1 * -amps * 48.0 + 0.004 * l.line) << "parts" << PartsOf(l);
            // The message states the line and the residual as the ledger holds them.
            const std::string said = LostMessage(run);
            EXPECT_NE(said.find(fw::Format("%.4g", l.line) + " W"), std::string::npos) << said;
            EXPECT_NE(said.find(fw::Format("%.4g", l.Residual()) + " W"), std::string::npos) << said;
            EXPECT_NE(said.find(fw::Format("%.2f", 100.0 * l.Residual() / l.line) + " %"), std::string::npos) << said;
        }
}

// A reset-winding forward with 20 W of core loss on its transformer (reset_winding-transformer-20W),
// which closes (EnergyLedgerGrid), with a phantom 15 mA out of its 48 V bulk (0.72 W, 1.6 % of
// its line) lost where no part takes it: the run carries its core loss and warns with the
// residual, the fault's watts within a tenth; without the fault it is silent.
TEST(EnergyLedgerFault, AResetWindingsLossBesideItsCoreLossIsWarned) {
    for (const double amps : {0.0, -0.015}) {
        SCOPED_TRACE(std::to_string(amps) + " A");
        const PhantomCurrent fault(amps, true, false);
        const LedgerRun r = RunWithLoss("reset_winding", CAnalysisConfig::KIND_STEADY_STATE, false, 20.0);
        ASSERT_GT(r.run.steps, 0) << r.run.problem;
        ASSERT_TRUE(r.ledger.measured);
        EXPECT_FALSE(SaysGap(r.run));
        EXPECT_GT(r.ledger.core, 19.0);
        const bool lost = amps < 0.0;
        EXPECT_EQ(SaysLost(r.run), lost) << "residual " << r.ledger.Residual() << " W of " << r.ledger.line
                                         << " W, parts" << PartsOf(r.ledger);
        EXPECT_NEAR(r.ledger.Residual(), -amps * 48.0, 0.1 * -amps * 48.0 + 0.004 * r.ledger.line)
            << "parts" << PartsOf(r.ledger);
    }
}

// The steps' own loss, booked store by store: far from a design's own clock backward Euler takes
// several per cent of the line that no part takes (an active clamp's or a resonant reset's ring
// stepped over at an eighth of its clock, an AC line of 200 kHz stepped a few dozen times a
// period, a bridge switched at 610 Hz), and the ledger books it, so the run closes to a
// thousandth of its line and says no unbooked loss. The ring watch read the clamp's 1.1 % short
// there, and the clamp switch's own loss (its channel and body diode, some 0.1 ohm) was left
// unbooked; the 200 kHz line left 2.2 %, the 610 Hz bridge 3.1 %.
struct SteppingCell {
    const char* name;
    const char* design;
    double clock;  // the switching frequency's divisor (0: the design's)
    double line;   // Hz, the AC line's frequency (0: the design's)
    double hz;     // Hz, the switching frequency (0: from the divisor)
    bool steady;   // a steady state runs too
    double least;  // the least share of the line the steps take there
};

TEST(EnergyLedgerStepping, TheStepsOwnLossFarFromADesignsClockIsBooked) {
    const SteppingCell cells[] = {
        {"active clamp at an eighth", "active_clamp", 8.0, 0.0, 0.0, true, 0.01},
        {"active clamp at a twelfth", "active_clamp", 12.0, 0.0, 0.0, true, 0.01},
        {"resonant reset at a sixth", "resonant_reset", 6.0, 0.0, 0.0, true, 0.01},
        {"passive clamp at its own", "passive_clamp", 0.0, 0.0, 0.0, true, 0.01},
        {"AC bridge on a 200 kHz line", "ac_bridge", 0.0, 200e3, 0.0, true, 0.01},
        {"AC bridge switched at 610 Hz", "ac_bridge", 0.0, 0.0, 610.0, false, 0.002},
    };
    for (const SteppingCell& c : cells)
        for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
            if (kind == CAnalysisConfig::KIND_STEADY_STATE && !c.steady) continue;
            SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(kind));
            std::string problem;
            auto doc = OpenEditedDesign(
                c.design, kind,
                [&c](CPwrQuorraDoc& d) {
                    double& hz = d.GetRequirements()->m_dSwitchingFrequency;
                    if (c.clock > 0.0) hz /= c.clock;
                    if (c.hz > 0.0) hz = c.hz;
                    if (c.line > 0.0) d.GetLineFilter()->GetLineVoltage().m_dACFrequency = c.line;
                },
                &problem);
            ASSERT_TRUE(doc) << problem;
            const HeadlessRun run = RunDesignHeadless(*doc, c.hz > 0.0 ? 100 : 400, nullptr, nullptr);
            ASSERT_EQ(run.ran, 1) << run.problem;
            const EnergyLedger l = LastRunEnergyLedger();
            ASSERT_TRUE(l.measured);
            EXPECT_GT(l.parts[kLedgerStepping], c.least * l.line) << PartsOf(l);
            EXPECT_LE(std::fabs(l.Residual()), 1e-3 * l.line) << "line " << l.line << " W, parts" << PartsOf(l);
            EXPECT_FALSE(SaysLost(run)) << LostMessage(run);
            EXPECT_FALSE(SaysGap(run));
        }
}

// A sweep of each frequency kind keeps the ledger over its whole length: at one frequency it
// closes; with the fault, it says the gap.
TEST(EnergyLedgerFault, ASweepClosesOrSaysTheGap) {
    for (const int32_t kind : {CAnalysisConfig::KIND_VOLTAGE_LOOP, CAnalysisConfig::KIND_CURRENT_LOOP,
                               CAnalysisConfig::KIND_INPUT_TO_OUTPUT, CAnalysisConfig::KIND_AMPLIFIER})
        for (const bool faulty : {false, true}) {
            SCOPED_TRACE(std::string(faulty ? "fault, kind " : "kind ") + std::to_string(kind));
            std::string problem;
            auto doc = OpenRegressionDesign("peak_current", &problem);
            ASSERT_TRUE(doc) << problem;
            const PhantomCurrent fault(faulty ? 0.06 : 0.0, true, false);
            SweepPoints sink(5e3, 5e3);
            const HeadlessRun run = RunFrequencySweep(*doc, kind, {5e3, 5e3, 3, 0.02}, &sink);
            const EnergyLedger l = LastRunEnergyLedger();
            ASSERT_TRUE(l.measured) << run.problem;
            EXPECT_EQ(run.ran, faulty ? 0 : 1) << run.problem;
            EXPECT_EQ(SaysGap(run), faulty);
            EXPECT_EQ(l.Gap() > kEnergyLedgerShare * l.Scale(), faulty)
                << "line " << l.line << " W, outputs " << l.outputs << " W, stored " << l.stored << " W";
        }
}

// The core-loss search takes no trial that makes energy: with the fault in its windows alone
// (the run's own steps sound), first_config's 1 W on its transformer, which it carries without
// the fault, is refused, saying that the trial that took it made energy (59132).
TEST(EnergyLedgerFault, ATrialThatMakesEnergyCarriesNoLoss) {
    const auto run = [](bool faulty) {
        std::string problem;
        auto doc = OpenEditedDesign(
            "first_config", CAnalysisConfig::KIND_STEADY_STATE,
            [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetPowerTransformer().m_dCorePowerLoss = 1.0; }, &problem);
        EXPECT_TRUE(doc) << problem;
        const PhantomCurrent fault(faulty ? 0.06 : 0.0, false, true);
        return doc ? RunDesignHeadless(*doc, 400, nullptr, nullptr) : HeadlessRun();
    };
    const HeadlessRun sound = run(false);
    ASSERT_EQ(sound.ran, 1) << sound.problem;
    const HeadlessRun faulty = run(true);
    EXPECT_EQ(faulty.ran, 0);
    const std::string said = std::string(res::FindString(59132)).substr(0, 30);
    bool says = false;
    for (const std::string& m : faulty.messages) says = says || m.find(said) != std::string::npos;
    EXPECT_TRUE(says) << faulty.problem;
}

}  // namespace

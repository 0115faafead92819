// The first configuration switched fast, with its switches' times at 1 ns and its comparators'
// at 2 ns (the delay rule takes it up to 25 MHz), against the closed form of its circuit, where
// the secondary's hand-over through the leakage takes most of the on-time. Its capacitors are
// made small (2 uF out, 20 uF bulk) so that a turn-on settles in a few thousand periods; the
// closed form holds no capacitance but the ripple's.
//
// The circuit, per period T, duty D = 0.25 of the clock (VRef = 1.5556 V on the 1-3 V ramp
// rising over 0.9·T; the clock's fall inhibits the drive):
// - The switch turns on the drive's rise plus its delays (turn-on delay, rise time, comparator)
//   and off the drive's fall plus its delays (turn-off delay, fall time, comparator); the sums
//   are equal, so it conducts t_on = D·T.
// - At turn-on the freewheel rectifier carries the choke's valley current Iv = IL - dIL/2. The
//   winding's open voltage E = k·Vp drives the forward rectifier's current up through the
//   leakage Llk = Ls·(1 - k²) with both rectifiers on, the choke node held at -Vf: their drops
//   cancel round the loop, di/dt = E/Llk, and the hand-over takes tc = Llk·Iv/E.
// - At turn-off the reset diodes reverse the winding at once; the freewheel rectifier takes the
//   node at -Vf while the forward current runs down through the leakage: no volt-seconds.
// So the node stands at Von only for t_on - tc, an effective duty Deff = D - tc/T, and
//   Vo = Deff·Von + (1 - Deff)·Voff - Rchoke·IL,  IL = Vo/R,
//   Von = (E - Vf - Rd·IL)·L/(L + Llk) + Vo·Llk/(L + Llk),  Voff = -(Vf + Rd·IL),
//   Vp = Vbulk - (k·IL + Im/2)·Rpri,  Vbulk = Vin - Rline·Deff·k·IL,  Im = Vp·D·T/Lp,
//   dIL = (Von - Vo)·Deff·T/L, peak primary current k·(IL + dIL/2) + Im.
// With tc proportional to IL the output falls with the frequency as 1/(1 + a),
// a = Llk·(Von - Voff)/(R·E·T): a = 0.4 at 1 MHz, 4 at 10 MHz, 8 at 20 MHz, where Vo is
// 1.25 V and the hand-over takes 10.4 of the 12.5 ns on-time. Vo against the residual of the
// balance rises monotonically, so a bisection solves it.
//
// A general-purpose circuit simulator run on the same stage (switches ideal at the end of their
// delays, piecewise-linear diodes, coupled windings, fixed 0.05 ns steps) agrees with this closed
// form within 0.05 % on output and peak current at 1, 5, 7, 10, 15 and 20 MHz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "circuit/AnalCfg.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/SteadyStart.h"
#include "resources/StringTable.h"

namespace {

constexpr double kVin = 48.0, kRline = 0.1, kDuty = 0.25;
constexpr double kLp = 200e-6, kLs = 200e-6, kLeakage = 2e-6;
constexpr double kVf = 0.7, kRd = 0.01, kRpri = 2e-3 + 1e-6;
constexpr double kL = 100e-6, kRchoke = 2e-6, kR = 5.0;

struct Expected {
    double vout, ipk;
};

Expected ClosedForm(double f) {
    const double t = 1.0 / f, k = std::sqrt(1.0 - kLeakage / kLs);
    double ipk = 0.0;
    auto residual = [&](double vo) {
        const double il = vo / kR;
        double vp = kVin, im = 0.0, dil = 0.0, deff = kDuty, von = 0.0;
        for (int pass = 0; pass < 30; ++pass) {
            const double vbulk = kVin - kRline * deff * k * il;
            im = vp * kDuty * t / kLp;
            vp = vbulk - (k * il + im / 2.0) * kRpri;
            const double e = k * vp;
            von = (e - kVf - kRd * il) * kL / (kL + kLeakage) + vo * kLeakage / (kL + kLeakage);
            dil = (von - vo) * deff * t / kL;
            deff = kDuty - kLeakage * (il - dil / 2.0) / e / t;
        }
        ipk = k * (il + dil / 2.0) + im;
        return deff * von - (1.0 - deff) * (kVf + kRd * il) - kRchoke * il - vo;
    };
    double lo = 0.0, hi = kVin;
    for (int i = 0; i < 100; ++i) (residual(0.5 * (lo + hi)) > 0.0 ? lo : hi) = 0.5 * (lo + hi);
    residual(lo);
    return {lo, ipk};
}

void SwitchFast(CPwrQuorraDoc& d, double f) {
    d.GetRequirements()->m_dSwitchingFrequency = f;
    d.GetControlSection()->GetSawtoothClock().m_dFrequency = f;
    CTransistorFE& sw = d.GetPrimarySection()->GetSwitchSW1();
    sw.m_dTurnOnDelay = sw.m_dRiseTime = sw.m_dTurnOffDelay = sw.m_dFallTime = 1e-9;
    d.GetControlSection()->GetComparator1().m_dDelay = 2e-9;
    d.GetControlSection()->GetComparator2().m_dDelay = 2e-9;
    d.Get1StgOutputFilter1()->GetCapacitorOut1().m_dCapacitance = 2e-6;
    d.GetInputCapacitor()->GetCapacitorIn().m_dCapacitance = 20e-6;
}

// Up to the fastest switching the run takes, the output and the peak primary current are
// within 3 % of the circuit's (the hand-over takes 17.5 of 25 ns at 10 MHz), and the drive's
// duty is the clock's.
TEST(FastSwitching, FirstConfigurationFollowsItsCircuitUpTo20MHz) {
    struct Case {
        double frequency, cycles;
    };
    const Case cases[] = {{1e6, 300}, {1e7, 2000}, {2e7, 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
            "first_config", CAnalysisConfig::KIND_TURN_ON, [&](CPwrQuorraDoc& d) { SwitchFast(d, c.frequency); },
            &problem);
        ASSERT_TRUE(doc) << problem;
        CRunFigures fig(0.0);
        const HeadlessRun run = RunDesignHeadless(*doc, c.cycles, &fig, nullptr);
        ASSERT_EQ(run.ran, 1) << run.problem;
        const Expected cf = ClosedForm(c.frequency);
        EXPECT_NEAR(fig.OutputAverage(), cf.vout, 0.03 * cf.vout);
        EXPECT_NEAR(fig.PrimaryPeak(), cf.ipk, 0.03 * cf.ipk);
        EXPECT_NEAR(fig.Duty(), kDuty, 0.001);
    }
}

// The stage as the first configuration has it, with its 100 uF output: a turn-on settles only
// over the output's R·C = 500 us (5000 periods at 10 MHz), so the steady state must start at the
// operating point. The output capacitor's mean current is zero in a settled period, so the
// settled output is that of the 2 uF stage above, whose turn-on settles within the cycles given
// (its closed form within 3 %: the test above).
std::unique_ptr<CPwrQuorraDoc> FastStage(double frequency, int32_t kind, double outputCapacitance,
                                         double comparatorDelay, std::string* problem) {
    return OpenEditedDesign(
        "first_config", kind,
        [&](CPwrQuorraDoc& d) {
            SwitchFast(d, frequency);
            d.Get1StgOutputFilter1()->GetCapacitorOut1().m_dCapacitance = outputCapacitance;
            d.GetControlSection()->GetComparator1().m_dDelay = comparatorDelay;
            d.GetControlSection()->GetComparator2().m_dDelay = comparatorDelay;
        },
        problem);
}

bool SaysNotSettled(const HeadlessRun& run) {
    const char* text = res::FindString(59040);
    for (const std::string& m : run.messages)
        if (text && m == text) return true;
    return false;
}

// The estimate puts the output at its 10.7 V target; the hand-over through the leakage holds it
// at 2.26 V (10 MHz) and 1.28 V (20 MHz). Both starts walk there (each Newton step cut to a fifth
// of the target, past the choke current where the hand-over takes the whole on-time and the
// period map bends): a run of 1000 periods averages within 1 % of the settled output, where the
// quick start's three Newton steps, each cut short, had stopped at 4.30 V (3.89 V and 4.04 V over
// the run, drifting down with the filter's 500 us), and says nothing of an unsettled start. At
// 17 MHz, and at 19 MHz with 3 ns comparators, a whole Newton step from below the point lands
// past that bend, and the search ends in it unless the period map is smooth (its edges and
// current ends landed on, not rounded to the resolution).
TEST(FastSwitching, SteadyStateStartsAtTheOperatingPointAt10And20MHz) {
    struct Case {
        double frequency, cycles, comparatorDelay;
    };
    const Case cases[] = {{1e7, 2000, 2e-9}, {1.7e7, 4000, 2e-9}, {1.9e7, 5000, 3e-9}, {2e7, 5000, 2e-9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        std::string problem;
        std::unique_ptr<CPwrQuorraDoc> small =
            FastStage(c.frequency, CAnalysisConfig::KIND_TURN_ON, 2e-6, c.comparatorDelay, &problem);
        ASSERT_TRUE(small) << problem;
        const TurnOnRun settled = RunTurnOn(*small, c.cycles);
        ASSERT_EQ(settled.run.ran, 1) << settled.run.problem;
        for (const int32_t init : {CAnalysisConfig::INIT_SLOW_PRECISE, CAnalysisConfig::INIT_FAST}) {
            SCOPED_TRACE(init);
            std::unique_ptr<CPwrQuorraDoc> doc =
                FastStage(c.frequency, CAnalysisConfig::KIND_STEADY_STATE, 100e-6, c.comparatorDelay, &problem);
            ASSERT_TRUE(doc) << problem;
            const SteadyStartRun ss = RunSteadyStart(*doc, init, 1000.0);
            ASSERT_EQ(ss.run.ran, 1) << ss.run.problem;
            EXPECT_NEAR(ss.firstAverage.vout, settled.settled.vout, 0.01 * settled.settled.vout);
            EXPECT_NEAR(ss.start.vout, settled.settled.vout, 0.01 * settled.settled.vout);
            // Above 10 MHz the stage draws a few per cent of the estimate's power and the line's
            // current, 11 to 14 mA, still moves by 2 % of itself per tenth of the run at its end
            // (the bulk charging behind the line): the run says it has not settled.
            if (c.frequency <= 1e7) {
                EXPECT_FALSE(SaysNotSettled(ss.run));
            }
        }
    }
}

// Per switching period of a run's last `periods`: the output's step-weighted average and the
// primary current's peak.
struct PeriodFigures {
    std::vector<double> vout, ipk;
};
PeriodFigures LastPeriods(CPwrQuorraDoc& doc, double cycles, size_t periods) {
    PeriodFigures all;
    double span = 0.0, v = 0.0, pk = 0.0;
    RunDesignHeadless(doc, cycles, nullptr, nullptr, [&](const AnalysisContext& c) {
        const double h = c.stepState.inverseTimeStepTermA;
        span += h;
        v += c.outputFilter[0].outputVoltage * h;
        pk = std::max(pk, c.primary.primaryWindingCurrent);
        if (c.stepState.cycleTime == 0.0 && span > 0.0) {
            all.vout.push_back(v / span);
            all.ipk.push_back(pk);
            span = v = pk = 0.0;
        }
    });
    const size_t n = std::min(periods, all.vout.size());
    return {std::vector<double>(all.vout.end() - n, all.vout.end()), std::vector<double>(all.ipk.end() - n, all.ipk.end())};
}

double Spread(const std::vector<double>& x) {
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    return (*hi - *lo) / *hi;
}

// The comparators' common delay shifts the drive's rise and fall alike: the switch's on-time
// stays D·T (16.67 ns at 15 MHz) and so does the circuit's output (1.602 V; closed form above).
// Of that on-time the hand-over through the leakage takes 13.5 ns: the node's volt-seconds are
// the 3.2 ns left, and an edge or a rectifier's current end taken 0.1 ns off moves the output
// by 3 %. The run times its edges to half a nanosecond, but no event may be taken early or passed
// for another within that: at 0.5 to 3 ns of delay the outputs are within 0.5 % of each other
// (before, -0.5 % to +1.95 % of the circuit: the drive's fall taken a third of a nanosecond
// early where a current end had cut the step, and current ends taken up to 0.15 ns early), and
// every period of a settled run is the last one (at 14 MHz a freewheel current end passed into
// reverse current once in seven periods, its primary peak 0.3566 A against 0.3488 A; at 12.5 MHz
// the drive's fall came 0.3 ns early in one period of four).
TEST(FastSwitching, ComparatorDelayMovesNeitherTheOutputNorThePeriodAt14And15MHz) {
    struct Case {
        double frequency;
        std::vector<double> delays;
    };
    const Case cases[] = {
        {1.25e7, {2e-9}}, {1.4e7, {1e-9, 3e-9}}, {1.5e7, {0.5e-9, 1e-9, 1.5e-9, 2e-9, 2.5e-9, 3e-9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        const double circuit = ClosedForm(c.frequency).vout;
        std::vector<double> outputs;
        for (const double delay : c.delays) {
            SCOPED_TRACE(delay);
            std::string problem;
            std::unique_ptr<CPwrQuorraDoc> doc = FastStage(c.frequency, CAnalysisConfig::KIND_TURN_ON, 2e-6, delay, &problem);
            ASSERT_TRUE(doc) << problem;
            // The 2 uF output settles within 1500 periods; 14 periods hold two of the 7-period
            // beat between the 71.4 ns period and the 0.5 ns resolution.
            const PeriodFigures last = LastPeriods(*doc, 3000, 14);
            ASSERT_EQ(last.vout.size(), 14u);
            EXPECT_LT(Spread(last.ipk), 0.002);
            EXPECT_LT(Spread(last.vout), 0.0005);
            const double vout = last.vout.back();
            EXPECT_NEAR(vout, circuit, 0.03 * circuit);
            outputs.push_back(vout);
        }
        EXPECT_LT(Spread(outputs), 0.005);
    }
}

// A target the design cannot reach (the first configuration at its own 100 kHz): the loop's
// gain is turned down and the reference's duty holds the output where a turn-on settles
// (10.69 V). The estimate takes the duty the held control voltage sets, not the 1 V target's,
// so both starts begin at the settled point.
TEST(FastSwitching, AStartAtATargetTheLoopCannotReachBeginsWhereTheDutyHoldsIt) {
    const DesignEdit farTarget = [](CPwrQuorraDoc& d) { d.GetRequirements()->GetOutput(0)->SetTargetVoltage(1.0); };
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> turnOn = OpenEditedDesign("first_config", CAnalysisConfig::KIND_TURN_ON, farTarget, &problem);
    ASSERT_TRUE(turnOn) << problem;
    const TurnOnRun reference = RunTurnOn(*turnOn, 1000);
    ASSERT_EQ(reference.run.ran, 1) << reference.run.problem;
    const double settled = reference.settled.vout;
    for (const int32_t init : {CAnalysisConfig::INIT_SLOW_PRECISE, CAnalysisConfig::INIT_FAST}) {
        SCOPED_TRACE(init);
        std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign("first_config", CAnalysisConfig::KIND_STEADY_STATE, farTarget, &problem);
        ASSERT_TRUE(doc) << problem;
        const SteadyStartRun ss = RunSteadyStart(*doc, init, 10.0);
        ASSERT_EQ(ss.run.ran, 1) << ss.run.problem;
        const bool there = std::fabs(ss.start.vout - settled) < 0.005 * settled;
        EXPECT_TRUE(there) << ss.start.vout << " against " << settled;
        // The quick start's settling may still say it is on its way at 0.1 %; the precise one may not.
        if (init == CAnalysisConfig::INIT_SLOW_PRECISE) {
            EXPECT_FALSE(SaysNotSettled(ss.run));
        }
    }
}

}  // namespace

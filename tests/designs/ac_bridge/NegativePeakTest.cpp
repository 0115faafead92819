// A negative AC peak, which every source's editor and the line's take, is the sine in
// opposite phase: -A·sin(wt + p) = A·sin(wt + p + 180°). A design carrying one is checked,
// refused and run as the same design with +A half a period on:
// - the checks: an AC frequency outside its form is named, whichever the peak's sign;
// - the line through a full-wave bridge: the bulk sees |v| either way, so a run from -A is
//   the run from +A in every figure;
// - the control sources: the value played at every step is DC + A·sin(wt) with the signed A,
//   and a fast sine ends the pulse where the circuit's comparator does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// One AC source of a design: where its peak and frequency live, and the value it plays in a step.
struct PeakSource {
    const char* name;
    const char* design;
    std::function<void(CPwrQuorraDoc&, double peak, double frequency)> set;
    double peak, frequency;  // a peak the design takes, at a frequency inside the form (V or A, Hz)
    // The value it plays in the step just taken; null where the circuit takes it through a
    // limit of its own (the load source never outruns its choke).
    std::function<double(const AnalysisContext&)> played;
};

// What a reference reads while the lockout holds it (AnalSetT.cpp).
constexpr double kLockedReference = 1e-6;  // V

CCrntVoltSource& VeaReference(CPwrQuorraDoc& d) { return d.GetVoltageErrorAmp()->GetVoltageSourceVRef(); }
CCrntVoltSource& ErrorInjection(CPwrQuorraDoc& d) { return d.GetControlSection()->GetVoltageSourceUE(); }
CCrntVoltSource& CurrentInjection(CPwrQuorraDoc& d) { return d.GetControlSection()->GetVoltageSourceUI(); }
CCrntVoltSource& OptoReference(CPwrQuorraDoc& d) { return d.GetOptoIsolator()->GetVoltageSourceVRef(); }
CCrntVoltSource& LoadSource(CPwrQuorraDoc& d) { return d.GetLoadNetwork1()->GetCurrentSourceILoad(); }

void SetSource(CCrntVoltSource& s, double peak, double frequency) {
    s.m_dACPeakMagnitude = peak;
    s.m_dACFrequency = frequency;
}

const PeakSource kSources[] = {
    {"line", "ac_bridge",
     [](CPwrQuorraDoc& d, double a, double f) {
         d.GetLineFilter()->GetLineVoltage().m_dACPeakMagnitude = a;
         d.GetLineFilter()->GetLineVoltage().m_dACFrequency = f;
     },
     60.0, 400.0, [](const AnalysisContext& c) { return c.linePhase[0].lineVoltage; }},
    {"VRef", "closed_loop", [](CPwrQuorraDoc& d, double a, double f) { SetSource(VeaReference(d), a, f); }, 0.03,
     2000.0, [](const AnalysisContext& c) { return c.control.veaReference; }},
    {"UE", "closed_loop", [](CPwrQuorraDoc& d, double a, double f) { SetSource(ErrorInjection(d), a, f); }, 0.01,
     2000.0, [](const AnalysisContext& c) { return c.control.errorInjection; }},
    {"UI", "average_current", [](CPwrQuorraDoc& d, double a, double f) { SetSource(CurrentInjection(d), a, f); },
     0.01, 2000.0, [](const AnalysisContext& c) { return c.control.currentSourceInjection; }},
    {"opto VRef", "opto_loop", [](CPwrQuorraDoc& d, double a, double f) { SetSource(OptoReference(d), a, f); }, 0.05,
     2000.0, [](const AnalysisContext& c) { return c.control.optoReferenceVoltage; }},
    {"I Load", "load_source", [](CPwrQuorraDoc& d, double a, double f) { SetSource(LoadSource(d), a, f); }, 1.0,
     5000.0, nullptr},
};

struct Outcome {
    BOOL complete = FALSE;  // Start not greyed
    HeadlessRun run;
};

Outcome RunWith(const PeakSource& s, double peak, double frequency, double cycles, CRunFigures* fig,
                TimeStepObserver observer = nullptr, int32_t kind = CAnalysisConfig::KIND_TURN_ON) {
    Outcome o;
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc =
        OpenEditedDesign(s.design, kind, [&](CPwrQuorraDoc& d) { s.set(d, peak, frequency); }, &problem);
    if (!doc) {
        o.run.problem = problem;
        return o;
    }
    o.complete = doc->GetCircuitComplete();
    o.run = RunDesignHeadless(*doc, cycles, fig, nullptr, std::move(observer));
    return o;
}

// The same frequencies are taken or refused, with the same words, whichever the peak's sign:
// one inside the form, 0 (no sine without a frequency) and one below the form's range.
TEST(NegativeAcPeak, IsCheckedAndRefusedAsThePositivePeak) {
    for (const PeakSource& s : kSources) {
        for (const double f : {s.frequency, 0.0, -50.0}) {
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(f) + " Hz");
            const Outcome plus = RunWith(s, s.peak, f, 3.0, nullptr);
            const Outcome minus = RunWith(s, -s.peak, f, 3.0, nullptr);
            EXPECT_EQ(minus.complete, plus.complete);
            EXPECT_EQ(minus.run.ran, plus.run.ran);
            EXPECT_EQ(minus.run.problem, plus.run.problem);
            if (f == s.frequency) {
                EXPECT_TRUE(plus.complete);
                EXPECT_EQ(plus.run.ran, 1) << plus.run.problem;
            } else {
                // Start greyed by the section's check, or the run refused naming the frequency.
                EXPECT_FALSE(plus.complete && plus.run.ran);
                if (!plus.run.ran) {
                    EXPECT_NE(plus.run.problem.find("frequency"), std::string::npos) << plus.run.problem;
                }
            }
        }
    }
}

// Each source plays DC + A·sin(2·pi·f·t) with its signed peak from a turn-on's start (a
// reference from the lockout's release): the opposite-phase sine, step by step.
TEST(NegativeAcPeak, PlaysTheOppositePhaseSine) {
    for (const PeakSource& s : kSources) {
        if (!s.played) continue;
        for (const double a : {s.peak, -s.peak}) {
            SCOPED_TRACE(std::string(s.name) + " peak " + std::to_string(a));
            double low = 1e300, high = -1e300, start = -1.0, previous = 0.0;
            int64_t seen = 0;
            const Outcome o = RunWith(s, a, s.frequency, 100.0, nullptr, [&](const AnalysisContext& c) {
                const double v = s.played(c), t = c.stepState.time;
                // A reference's sine starts with the lockout's release, from the step before.
                if (v != kLockedReference) {
                    if (start < 0.0) start = previous;
                    const double dc = v - a * std::sin(kTwoPi * s.frequency * (t - start));
                    low = std::min(low, dc);
                    high = std::max(high, dc);
                    ++seen;
                }
                previous = t;
            });
            ASSERT_EQ(o.run.ran, 1) << o.run.problem;
            EXPECT_GT(seen, 100);
            EXPECT_LT(high - low, 1e-6 * std::fabs(a)) << "the value less the sine is not its DC part";
        }
    }
}

// The full-wave bridge sees |v| of the line: a turn-on and a steady state from -A are those
// from +A in every figure (the sine's own rounding aside).
TEST(NegativeAcPeak, TheBridgedLineRunsAsThePositivePeak) {
    const PeakSource& line = kSources[0];
    for (const int32_t kind : {CAnalysisConfig::KIND_TURN_ON, CAnalysisConfig::KIND_STEADY_STATE}) {
        SCOPED_TRACE(kind == CAnalysisConfig::KIND_TURN_ON ? "turn-on" : "steady state");
        CRunFigures plus(0.0), minus(0.0);
        const Outcome p = RunWith(line, line.peak, line.frequency, 400.0, &plus, nullptr, kind);
        const Outcome m = RunWith(line, -line.peak, line.frequency, 400.0, &minus, nullptr, kind);
        ASSERT_EQ(p.run.ran, 1) << p.run.problem;
        ASSERT_EQ(m.run.ran, 1) << m.run.problem;
        struct Figure {
            const char* name;
            double plus, minus;
        };
        const Figure figures[] = {
            {"output average", plus.OutputAverage(), minus.OutputAverage()},
            {"output ripple", plus.OutputPeakToPeak(), minus.OutputPeakToPeak()},
            {"bulk average", plus.BulkAverage(), minus.BulkAverage()},
            {"bulk minimum", plus.BulkMin(), minus.BulkMin()},
            {"bulk maximum", plus.BulkMax(), minus.BulkMax()},
            {"input power", plus.InputPower(), minus.InputPower()},
            {"output power", plus.OutputPower(), minus.OutputPower()},
            {"line conduction", plus.LineConduction(), minus.LineConduction()},
            {"primary peak", plus.PrimaryPeak(), minus.PrimaryPeak()},
            {"choke ripple", plus.ChokePeakToPeak(), minus.ChokePeakToPeak()},
            {"duty", plus.Duty(), minus.Duty()},
            {"switch voltage peak", plus.SwitchVoltagePeak(), minus.SwitchVoltagePeak()},
        };
        for (const Figure& f : figures) EXPECT_NEAR(f.minus, f.plus, 1e-6 * std::fabs(f.plus) + 1e-12) << f.name;
    }
}

// A fast sine injected at the error voltage: the PWM comparator's difference of the circuit is
//     d(t) = Vc(t) + A·sin(phi(t)) - clock(t),
// Vc the amplifier's slow output, the clock's ramp straight over the on-time, and the drive
// turns off where d first reaches 0, which a 5 MHz sine of 50 mV (1.6 V/us, eight times the
// clock's 0.2 V/us) can bring at any of its troughs. The engine's turn-off lands on that first
// crossing within a step near it, which the sine holds to a twentieth of its period (8 ns seen,
// against 20 ns allowed); whichever the peak's sign, or the engine steps over a trough and turns
// off up to a sine period late.
TEST(NegativeAcPeak, AFastSineEndsThePulseWhereTheCircuitDoes) {
    constexpr double kPeak = 0.05, kFrequency = 5e6;  // V, Hz
    constexpr double kW = kTwoPi * kFrequency;
    const PeakSource& ue = kSources[2];
    for (const double a : {kPeak, -kPeak}) {
        SCOPED_TRACE(a);
        double worst = 0.0, onTime = 0.0, onPhase = 0.0, previousTime = 0.0;
        int64_t offs = 0;
        int32_t drive = 0;
        const Outcome o = RunWith(
            ue, a, kFrequency, 100.0, nullptr,
            [&](const AnalysisContext& c) {
                const ControlStateRec& ctl = c.control;
                const double t = c.stepState.time;
                const int32_t now = c.stepState.driveOn;
                if (now && !drive) {
                    onTime = t;
                    onPhase = ctl.errorInjectionPhase;
                }
                if (drive && !now && onTime > 0.0 && ctl.clockSlope > 0.0) {
                    // The circuit's d over the on-time, from the values at the turn-off step.
                    const double vc = ctl.pwmControlVoltage - ctl.errorInjection;
                    const auto d = [&](double u) {
                        return vc + a * std::sin(onPhase + kW * (u - onTime)) -
                               (ctl.clockVoltage + ctl.clockSlope * (u - t));
                    };
                    double crossing = -1.0;
                    for (double u = onTime; u <= t + 1e-6 && crossing < 0.0; u += 0.25e-9)
                        if (d(u) <= 0.0) crossing = u;
                    if (crossing > 0.0) {
                        // The engine turns off within the step that took d past 0.
                        const double late = std::max(previousTime - crossing, crossing - t);
                        worst = std::max(worst, late);
                        ++offs;
                    }
                }
                drive = now;
                previousTime = t;
            },
            CAnalysisConfig::KIND_STEADY_STATE);
        ASSERT_EQ(o.run.ran, 1) << o.run.problem;
        EXPECT_GT(offs, 90);
        EXPECT_LT(worst, 0.1 / kFrequency) << "turn-off against the circuit's first crossing (s)";
    }
}

}  // namespace

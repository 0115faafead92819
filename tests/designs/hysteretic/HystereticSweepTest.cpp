// The frequency analyses of the hysteretic design against its averaged small-signal model.
//
// Averaged model (hysteretic current control sensing the choke, continuous conduction). The
// comparator holds the sensed current x_b (the sense x_c = Ks·i_L plus the current loop's sine,
// filtered by tau = R7·C6) inside its window, so over each switching period x_b's mean sits on
// the window's centre, which follows the control voltage x_a through the R9/R10/C8 loop
// (StartHystereticWindow's network, C8 a series element):
//   centre = Kw·x_a,   Kw = 1 - R9/(R10 + R9 + 1/(s·C8))
// less the part of the valley the leakage's commutation eats: after each turn-on the choke
// falls on at b for tc = Llk·I_valley/E' (E' = k·Vbulk - 2·Vf - rd·IL), so the mean lies
// b·tc/2 under the centre, and one ampere more in the choke lowers it by
//   kappa = b·Llk/(2·E')   (in sense volts per sense volt; 0.0023 here)
// So  x_b/(1 + s·tau) = Kw·x_a - kappa·x_c.
// Outer loop: x_a = Gc·Kfb·vo (the integrating amplifier Gc = -1/(s·R1·C3), no opto-isolator),
// vo = Zo·i_L, Zo = R || (ESR + s·ESL + 1/(s·C)). With T0 = Gc·Kfb·Zo·Kw/Ks:
//   current loop   x_c/x_b = 1/((1 + s·tau)·(T0 - kappa))            (kind 3, 1 and 2)
//                  x_a/x_b = (T0/Kw)/((1 + s·tau)·(T0 - kappa))        (3 and 4)
//                  x_c/x_a = Kw/T0                                     (5 and 6)
//   voltage loop   x1/x3 = T0·(1 + s·tau)/(1 + kappa),  x1/x2 = Gc     (kind 2)
//   amplifier      vo/x2 = Gc·Zo·Kw·(1 + s·tau)/(Ks·(1 + kappa))        (kind 5)
// The current loop's x_b is the small difference of the sense and the sine (30 dB under the
// sine at 1 kHz, where kappa moves it by 0.6 dB): it is the measurement the switching ripple
// (a window of 78.7 mV, four times the sine) would spoil if it leaked into the windows, and
// the one the commutation term shows. The points, 464 Hz and 1 kHz, lie well under the
// frequency (about 4 kHz) where T0 falls to kappa and x_b vanishes. The model leaves out the
// modulator's own delay (about half a switching period, 1.8 degrees at 1 kHz), which the
// current loop's phases show; the gains are measured within 0.1 dB.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

#include "analysis/context/AnalGraphSink.h"
#include "analysis/frequency/AnalFSwp.h"
#include "circuit/AnalCfg.h"
#include "circuit/Doc.h"
#include "designs/AnalHeadless.h"
#include "designs/Designs.h"
#include "designs/SweepMath.h"
#include "designs/ForwardClosedForm.h"
#include "resources/StringTable.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kStop = 1000.0;
#ifdef PQ_SANITIZE
constexpr double kStart = kStop;  // one point under the sanitizers
#else
constexpr double kStart = 464.1588833612779;  // a third of a decade under 1 kHz
#endif

struct Model {
    double r1, c3, kfb, ks, r10, r9, c8, tau, c, esr, esl, r, kappa, line;
    static cd S(double f) { return cd(0, 2 * kPi * f); }
    cd Zo(double f) const {
        const cd zc = esr + S(f) * esl + 1.0 / (S(f) * c);
        return r * zc / (r + zc);
    }
    cd Gc(double f) const { return -1.0 / (S(f) * r1 * c3); }
    cd Kw(double f) const { return 1.0 - r9 / (r10 + r9 + 1.0 / (S(f) * c8)); }
    cd T0(double f) const { return Gc(f) * kfb * Zo(f) * Kw(f) / ks; }
    cd Filter(double f) const { return 1.0 + S(f) * tau; }
    cd CurrentLoop(double f) const { return 1.0 / (Filter(f) * (T0(f) - kappa)); }
    cd ControlOverSum(double f) const { return T0(f) / Kw(f) / (Filter(f) * (T0(f) - kappa)); }
    cd SenseOverControl(double f) const { return Kw(f) / T0(f); }
    cd VoltageLoop(double f) const { return T0(f) * Filter(f) / (1.0 + kappa); }
    cd Amplifier(double f) const { return Gc(f) * Zo(f) * Kw(f) * Filter(f) / (ks * (1.0 + kappa)); }
    cd LineToOutput(double f) const { return line * Zo(f) / (1.0 - VoltageLoop(f)); }
};

Model ModelOf(CPwrQuorraDoc& doc) {
    const ControlInputRec& ci = *doc.GetControlInput();
    const OutputFilterInputRec& of = *doc.GetOutputFilterInput(0);
    const OutputChokeInputRec& ch = *doc.GetOutputChokeInput(0);
    const LoadNetworkInputRec& ld = *doc.GetLoadNetworkInput(0);
    Model m{};
    m.r1 = ci.veaResistor1;
    m.c3 = ci.veaCapacitor3;
    m.kfb = ci.feedbackGain * ld.rippleWeight / ld.outputVoltage;
    m.ks = ch.senseWeight * ch.seriesResistance * ch.seriesElementFactor;
    m.r10 = ci.hystFilterResistance;
    m.r9 = ci.hystDividerResistance;
    m.c8 = ci.hystFilterCapacitance;
    m.tau = ci.rampResistance * ci.rampCapacitance;
    m.c = of.capACapacitance;
    m.esr = of.rippleResistance;
    m.esl = of.rippleInductance;
    m.r = ld.resistance;
    // The commutation term from the power stage the design's closed form uses (coupling
    // sqrt(0.99), leakage 2 uH, choke 100 uH with 2 mohm, rectifiers 0.7 V and 10 mohm).
    const double vo = ld.outputVoltage, il = vo / m.r, vbulk = doc.GetLineSourceInput()->lineOffset;
    const double b = (vo + 0.7 + (0.01 + 2e-3) * il) / 100e-6;
    const double k = std::sqrt(0.99), e = k * vbulk - 2.0 * 0.7 - 0.01 * il;
    m.kappa = b * 2e-6 / (2.0 * e);
    const double valley = il - designs::HystereticWindowClosedForm(0.1, 5.0 * m.r9 / (m.r10 + m.r9), m.tau, vo, il,
                                                                  vbulk).ripple / 2.0;
    m.line = (m.tau + 30e-9) * k / (2.0 * (100e-6 + 2e-6)) + b * 2e-6 * valley * k / (2.0 * e * e);
    return m;
}


struct Expected {
    int quantity;  // the gain's; its phase follows
    cd (Model::*value)(double) const;
    double db, degrees;  // tolerances
};

struct LoopCase {
    const char* name;
    int32_t kind;
    int quantities;
    double amplitude;
    Expected expected[3];
};

const LoopCase kLoopCases[] = {
    {"CurrentLoop", CAnalysisConfig::KIND_CURRENT_LOOP, 6, 0.02,
     {{1, &Model::CurrentLoop, 0.3, 2.5}, {3, &Model::ControlOverSum, 0.3, 2.5},
      {5, &Model::SenseOverControl, 0.2, 1.0}}},
    {"VoltageLoop", CAnalysisConfig::KIND_VOLTAGE_LOOP, 6, 0.02,
     {{1, &Model::VoltageLoop, 0.2, 1.0}, {5, &Model::Gc, 0.1, 0.5}, {0, nullptr, 0, 0}}},
    {"Amplifier", CAnalysisConfig::KIND_AMPLIFIER, 2, 0.02,
     {{1, &Model::Amplifier, 0.1, 0.3}, {0, nullptr, 0, 0}, {0, nullptr, 0, 0}}},
};

class HystereticLoop : public ::testing::TestWithParam<LoopCase> {};

// Kinds 3, 2 and 5 on the design read back from its file, each against its quantities' model.
TEST_P(HystereticLoop, FollowsTheAveragedModel) {
    const LoopCase& c = GetParam();
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("hysteretic", &problem);
    ASSERT_TRUE(doc) << problem;
    SweepPoints sink(kStart, kStop, c.quantities);
    const HeadlessRun run = RunFrequencySweep(*doc, c.kind, {kStart, kStop, 3, c.amplitude}, &sink);
    ASSERT_EQ(run.ran, 1) << run.problem;
    // A small sine keeps the duty off its extremes and the periods regular: no box.
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    const Model m = ModelOf(*doc);
    for (const Expected& e : c.expected) {
        if (!e.value) continue;
        const auto& gain = sink.points[e.quantity];
#ifdef PQ_SANITIZE
        ASSERT_EQ(gain.size(), 1u);
#else
        ASSERT_EQ(gain.size(), 2u);
#endif
        for (const auto& [f, db] : gain) {
            const cd h = (m.*e.value)(f);
            EXPECT_NEAR(db, Db(h), e.db) << "quantity " << e.quantity << " at " << f;
            EXPECT_NEAR(PhaseOff(sink.points[e.quantity + 1][f], Deg(h)), 0.0, e.degrees)
                << "quantity " << e.quantity + 1 << " at " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HystereticLoop, ::testing::ValuesIn(kLoopCases),
                         [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// The input-to-output analysis: the window holds the choke current whatever the bulk does, but
// not its overshoots past the window's edges. The peak overshoot a·(tau + t_off) grows with the
// rising slope a = (k·Vbulk - ...)/(L + Llk), and the valley's commutation loss b·tc shrinks as
// tc = Llk·I_valley/E' does, so the choke's mean follows the bulk by
//   g = (tau + t_off)·k/(2·(L + Llk)) + b·tc·k/(2·E')    (1.95e-4 + 0.79e-4 A/V here)
// and the output, the loop closed around it, by  vo/vbulk = g·Zo/(1 - T),  T the voltage loop
// above. The overshoots are known only as well as the closed form's 1 % ripple fit pins them
// (they are 3 % of the ripple): the measured g is 1.9e-4, 3.4 dB under the estimate, so the
// level is held to 4 dB while the shape between the points, which g does not enter, is held to
// 0.5 dB and the phase to 5 degrees. A volt on the bulk moves the output by 0.6 mV at 464 Hz,
// under its 10 mV switching ripple: the same figures with 2 V show that none of it leaks.
TEST(HystereticSweep, LineToOutputFollowsTheWindowsOvershoots) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("hysteretic", &problem);
    ASSERT_TRUE(doc) << problem;
    SweepPoints sink(kStart, kStop);
    const HeadlessRun run =
        RunFrequencySweep(*doc, CAnalysisConfig::KIND_INPUT_TO_OUTPUT, {kStart, kStop, 3, 1.0}, &sink);
    ASSERT_EQ(run.ran, 1) << run.problem;
    EXPECT_TRUE(run.messages.empty()) << run.messages.front();
    const Model m = ModelOf(*doc);
    const auto& gain = sink.points[3];  // output over bulk
#ifdef PQ_SANITIZE
    ASSERT_EQ(gain.size(), 1u);
#else
    ASSERT_EQ(gain.size(), 2u);
    const double low = gain.begin()->first, high = gain.rbegin()->first;
    EXPECT_NEAR(gain.at(high) - gain.at(low), Db(m.LineToOutput(high)) - Db(m.LineToOutput(low)), 0.5);
#endif
    for (const auto& [f, db] : gain) {
        EXPECT_NEAR(db, Db(m.LineToOutput(f)), 4.0) << f;
        EXPECT_NEAR(PhaseOff(sink.points[4][f], Deg(m.LineToOutput(f))), 0.0, 5.0) << f;
    }
}

// Hysteretic control has no clock to count pulses against: its duty-extreme warning comes from a
// period ten times longer or shorter than the mean. A current-loop sine of 0.3 V, four times
// the 79 mV window, makes the choke current chase it beyond what the window can hold: the sweep
// warns once, and still plots its point.
TEST(HystereticSweep, ASineBeyondTheWindowWarnsOnce) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("hysteretic", &problem);
    ASSERT_TRUE(doc) << problem;
    SweepPoints sink(kStop, kStop);
    const HeadlessRun run =
        RunFrequencySweep(*doc, CAnalysisConfig::KIND_CURRENT_LOOP, {kStop, kStop, 3, 0.3}, &sink);
    ASSERT_EQ(run.ran, 1) << run.problem;
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], res::FindString(53022));
    EXPECT_EQ(sink.points[1].size(), 1u);
}

}  // namespace

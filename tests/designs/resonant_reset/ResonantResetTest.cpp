// The single switch with resonant reset end to end: the design written and read back, run as
// a turn-on transient until the output has settled, and measured over the last tenth of the
// run against the closed forms below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "analysis/context/AnalContext.h"
#include "analysis/timedomain/AnalFigures.h"
#include "designs/AnalHeadless.h"
#include "circuit/Doc.h"
#include "designs/Designs.h"

namespace {

constexpr double kVin = 48.0, kRline = 0.1, kDuty = 0.25, kPeriod = 1e-5;
constexpr double kLp = 200e-6, kLs = 200e-6, kLeakage = 2e-6;
constexpr double kCr = 22e-9;
constexpr double kVf = 0.7, kRd = 0.01;
constexpr double kL = 100e-6 + 1e-10, kRchoke = 2e-6, kR = 5.0;

// The continuous circuit's periodic state, every value its own.
struct ResonantCycle {
    double vout, vbulk;
    double magnetizingAtTurnOn;  // Im0
    double preConducted;         // Ipre: the forward rectifier's current at the turn-on
    double magnetizingMin;       // the ring's most negative magnetising current
    double switchPeak;           // the ring's peak switch voltage
};

// The windings are equal (n = 1) with the coupling k = sqrt(1 - Llk/Ls). As a T: the mutual
// M = k·Lp between the primary's own leakage L1 = Lp - M and the secondary's L2 = Ls - M, an
// ideal 1:1 ratio, so the primary current is the magnetising current (in M) plus the forward
// rectifier's. Seen from the secondary the primary at V is E = k·V behind Lsec = Ls(1 - k²);
// seen from Cr while both output rectifiers conduct (their drops cancel round the secondary
// loop) the windings are Le = L1 + L2·M/(L2 + M). Rings: Cr with Lp (wp, Zp = sqrt(Lp/Cr))
// and with Le (we, Ze = sqrt(Le/Cr)). From the turn-on, V the bulk:
// 1. Commutation: the forward rectifier takes the choke's valley current ILv from Ipre at
//    E/Lsec, tc = Lsec·(ILv - Ipre)/E; with the secondary shorted the magnetising current
//    rises at V·L2/(L1·M + L1·L2 + M·L2) meanwhile.
// 2. On until D·T: the node at Von = (E - Vf - Rd·IL)·g + Vo·(1 - g), g = L/(L + Lsec); the
//    choke rises at s = (Von - Vo)/L to ILpk, the magnetising current at (V - L1·s)/Lp to Im1.
// 3. Ramp: Ip = Im1 + ILpk charges Cr and the winding falls from V to -d, where the freewheel
//    rectifier takes over (the node at Voff: d = (Vo + Vf + Rd·IL)·(1 - g)/(k·g), 0.25 V).
//    Meanwhile the magnetising current grows by V·tr/(2·Lp) (the winding falls linearly) and
//    the choke by ((Von + Voff)/2 - Vo)·tr/L: together a growth G shaped G·(2u - u²), u = t/tr,
//    so Cr·(V + d) = tr·(Ip + 2G/3) and the winding's area above -d is
//    (V + d)·tr - tr²·(Ip/2 + G/4)/Cr; the node follows the winding k·g times.
// 4. Hand-over: both output rectifiers on, Cr rings with Le from Iph = Imh + IFh (the values
//    at the ramp's end). The magnetising and forward currents share the primary current's
//    fall as L2 : M, so the forward current is out at Ipe = Imh - IFh·L2/M, after
//    th = (acos(Ipe/X) - atan(d/(Ze·Iph)))/we, X = sqrt(Iph² + (d/Ze)²); the winding then
//    stands at V1 = -Ze·sqrt(X² - Ipe²).
// 5. Ring: Cr with Lp from (V1, Ipe): amplitude A = sqrt(V1² + Zp²·Ipe²). The switch peaks at
//    V + A; the magnetising current is most negative, Immin = -A/Zp, where the winding returns
//    through zero, after tring = (pi - atan2(|V1|, Zp·Ipe))/wp.
// 6. Ring-back: the forward rectifier conducts again beside the freewheel one and Cr rings
//    with Le from Immin: the primary current Immin·cos(we·t), of whose change the forward
//    rectifier takes M/(M + L2) and the magnetising L2/(M + L2). At the turn-on, after
//    ton = T - D·T - tr - th - tring:
//      Ipre = M/(M + L2)·|Immin|·(1 - cos(we·ton)),  Im0 = Immin + L2/(M + L2)·|Immin|·(1 - cos(we·ton)),
//    and the switch discharges Cr from V + |Immin|·Ze·sin(we·ton).
// The output: Vo = Voff + ((Von - Voff)·(D·T - tc) + k·g·(the ramp's winding area))/T - Rchoke·IL,
// IL = Vo/R, Voff = -(Vf + Rd·IL); the ripple is the rise while on and in the ramp until the node
// meets Vo, ILv = IL - ripple/2. The bulk is the line less Rline times the power drawn over V:
// the output, its rectifiers' drops and Cr·Von²/(2T) dumped at each turn-on. A fixed point
// over all of it. (Against runs at steps of 1 ns and 0.5 ns, extrapolated to none, it is within
// 0.05 % for the output and the peak, 0.1 % for the magnetising current.)
ResonantCycle SolveResonantCycle() {
    const double k = std::sqrt(1.0 - kLeakage / kLs), m = k * kLp;
    const double l1 = kLp - m, l2 = kLs - m, le = l1 + l2 * m / (l2 + m), lsec = kLs * (1.0 - k * k);
    const double we = 1.0 / std::sqrt(le * kCr), ze = std::sqrt(le / kCr);
    const double wp = 1.0 / std::sqrt(kLp * kCr), zp = std::sqrt(kLp / kCr);
    const double g = kL / (kL + lsec), on = kDuty * kPeriod, pi = std::acos(-1.0);
    ResonantCycle c{10.0, kVin, -0.3, 0.5, -0.3, kVin};
    double ripple = 0.0, vdump = kVin;
    for (int pass = 0; pass < 300; ++pass) {
        const double vo = c.vout, v = c.vbulk, il = vo / kR, ilv = il - ripple / 2.0;
        const double e = k * v;
        const double von = (e - kVf - kRd * il) * g + vo * (1.0 - g), voff = -(kVf + kRd * il);
        const double tc = lsec * (ilv - c.preConducted) / e;
        const double s = (von - vo) / kL;
        const double im1 = c.magnetizingAtTurnOn + v * tc * l2 / (l1 * m + l1 * l2 + m * l2) +
                           (v - l1 * s) * (on - tc) / kLp;
        const double ilpk = ilv + s * (on - tc);
        const double ip = im1 + ilpk;
        const double d = (vo + kVf + kRd * il) * (1.0 - g) / (k * g);
        double tr = kCr * (v + d) / ip, grownM = 0.0, grownL = 0.0;
        for (int i = 0; i < 10; ++i) {
            grownM = v * tr / (2.0 * kLp);
            grownL = ((von + voff) / 2.0 - vo) * tr / kL;
            tr = kCr * (v + d) / (ip + 2.0 * (grownM + grownL) / 3.0);
        }
        const double rampArea = k * g * ((v + d) * tr - tr * tr * (ip / 2.0 + (grownM + grownL) / 4.0) / kCr);
        const double imh = im1 + grownM, ifh = ilpk + grownL;
        const double x = std::hypot(imh + ifh, d / ze), ipe = imh - ifh * l2 / m;
        const double th = (std::acos(ipe / x) - std::atan2(d / ze, imh + ifh)) / we;
        const double v1 = ze * std::sqrt(x * x - ipe * ipe);
        const double a = std::hypot(v1, zp * ipe);
        c.magnetizingMin = -a / zp;
        c.switchPeak = v + a;
        const double tring = (pi - std::atan2(v1, zp * ipe)) / wp;
        const double ton = kPeriod - on - tr - th - tring;
        const double back = -c.magnetizingMin * (1.0 - std::cos(we * ton));
        c.preConducted = m / (m + l2) * back;
        c.magnetizingAtTurnOn = c.magnetizingMin + l2 / (m + l2) * back;
        vdump = v - c.magnetizingMin * ze * std::sin(we * ton);
        ripple = s * (on - tc) + (von - vo) / 2.0 * (von - vo) / (von - voff) * tr / kL;
        const double next = voff + ((von - voff) * (on - tc) + rampArea) / kPeriod - kRchoke * il;
        const double drawn = vo * il + (kVf + kRd * il) * il + kCr * vdump * vdump / (2.0 * kPeriod);
        c.vbulk = kVin - kRline * drawn / v;
        c.vout = 0.5 * (vo + next);
    }
    return c;
}

#ifdef PQ_SANITIZE
constexpr double kCycles = 800;
#else
constexpr double kCycles = 1000;
#endif

// The reset's step rules set these figures' error. At the default steps the run reads -2.0 %
// (the most negative magnetising current), -1.9 % (at the turn-on), -0.46 % (the peak) and
// -0.24 % (the output). Without the reset's quarter step (the ring and its ring-back at the
// largest step): -4.4 %, -4.1 %, -0.36 %, -0.48 %. With the turn-off transition at the quarter
// instead of its sixteenth: -4.3 %, -4.2 %, -1.46 %, -0.57 %.
TEST(ResonantReset, SettlesOnTheClosedForms) {
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenRegressionDesign("resonant_reset", &problem);
    ASSERT_TRUE(doc) << problem;
    CRunFigures fig(0.0);
    double magnetizingMin = 0.0;
    const HeadlessRun run = RunDesignHeadless(*doc, kCycles, &fig, nullptr, [&](const AnalysisContext& c) {
        if (c.stepState.time > FigureWindowStart(c.pSettings->endTime))
            magnetizingMin = std::min(magnetizingMin, c.primary.magnetizingCurrent);
    });
    ASSERT_EQ(run.ran, 1) << run.problem;

    // The core resets by resonance: the magnetising current swings below zero in the ring and
    // every on-time starts from the same value.
    ASSERT_GT(fig.TurnOns(), 50);
    EXPECT_LT(fig.MagnetizingAtTurnOnSpread(), 1e-3);
    EXPECT_NEAR(fig.Duty(), kDuty, 0.002);

    const ResonantCycle cf = SolveResonantCycle();
    struct Figure {
        const char* name;
        double measured, expected, tolerance;  // relative
    };
    const Figure figures[] = {
        {"most negative magnetising current", magnetizingMin, cf.magnetizingMin, 0.03},
        {"magnetising current at the turn-on", fig.MagnetizingAtTurnOnLast(), cf.magnetizingAtTurnOn, 0.03},
        {"switch voltage peak", fig.SwitchVoltagePeak(), cf.switchPeak, 0.01},
        {"average output voltage", fig.OutputAverage(), cf.vout, 0.003},
    };
    for (const Figure& f : figures)
        EXPECT_NEAR(f.measured, f.expected, f.tolerance * std::fabs(f.expected)) << f.name;
}

// The sense resistor is in the primary's return, below the switch and the reset capacitor
// across it: while the switch is off the ring's current passes it through the capacitor, so the
// sensed voltage follows R times the primary current and is most negative at the ring's trough,
// R·Immin of the closed form above (di/dt is 0 there, so the resistor's inductance adds nothing).
// The design's 1 uohm resistor is raised to 10 mohm, a drop of 0.06 % of the line.
TEST(ResonantReset, TheSenseResistorCarriesTheRingWhileTheSwitchIsOff) {
    constexpr double kSense = 0.01;  // ohm
    std::string problem;
    std::unique_ptr<CPwrQuorraDoc> doc = OpenEditedDesign(
        "resonant_reset", CAnalysisConfig::KIND_TURN_ON,
        [](CPwrQuorraDoc& d) { d.GetPrimarySection()->GetSenseResistor().m_dResistance = kSense; }, &problem);
    ASSERT_TRUE(doc) << problem;
    double senseMin = 0.0, senseResistance = 0.0;
    const HeadlessRun run = RunDesignHeadless(*doc, kCycles, nullptr, nullptr, [&](const AnalysisContext& c) {
        if (c.stepState.time > FigureWindowStart(c.pSettings->endTime) && c.primary.switchState != 2)
            senseMin = std::min(senseMin, c.primary.currentSenseResistorVoltage);
        senseResistance = c.pPrimaryInput->senseResistance;
    });
    ASSERT_EQ(run.ran, 1) << run.problem;
    ASSERT_NEAR(senseResistance, kSense, 1e-12);
    const double expected = kSense * SolveResonantCycle().magnetizingMin;
    EXPECT_NEAR(senseMin, expected, 0.03 * std::fabs(expected)) << "most negative sensed voltage, switch off";
}

}  // namespace
